#include "PaneFile.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "CodePage.h"
#include "FileSystem.h"
#include "PaneTextErrors.h"
#include "TextFaults.h"
#include "Utf16.h"

namespace corvalen {
namespace {

const std::string_view kUtf16LEMark = MarkOf(TextEncoding::Utf16LE);
const std::string_view kUtf16BEMark = MarkOf(TextEncoding::Utf16BE);
const std::string_view kUtf8Mark = MarkOf(TextEncoding::Utf8);

[[noreturn]] void ThrowNul(const std::filesystem::path& path, std::size_t byte) {
    ThrowUnreadableText(path, NulFault(byte));
}

[[noreturn]] void ThrowUnencodable(std::u16string_view text, std::size_t index,
                                   TextEncoding encoding) {
    throw EUnencodableError("The text holds " + CharacterNameAt(text, index) + " at code unit " +
                                std::to_string(index) + ", which " + EncodingName(encoding) +
                                " cannot hold",
                            index);
}

std::size_t FindUnit(std::u16string_view text, char16_t unit) {
    const std::size_t at = text.find(unit);
    return at == std::u16string_view::npos ? text.size() : at;
}

// Whether the text holds U+FFFD; looked for without branches inside each block, so that the
// compiler can take many units at a time.
bool HoldsReplacementCharacter(std::u16string_view text) {
    constexpr std::size_t kBlock = 4096;
    const char16_t* in = text.data();
    for (std::size_t start = 0; start < text.size(); start += kBlock) {
        const std::size_t end = std::min(text.size(), start + kBlock);
        unsigned found = 0;
        for (std::size_t i = start; i < end; ++i)
            found |= in[i] == u'\uFFFD';
        if (found != 0) return true;
    }
    return false;
}

// The units that making every line break CR LF adds: one for each lone CR and each lone LF,
// that is every CR and every LF less two for each CR LF. Counted without branches, so that the
// compiler can take many units at a time.
std::size_t CountLoneBreaks(std::u16string_view text) {
    const std::size_t size = text.size();
    if (size == 0) return 0;
    const char16_t* in = text.data();
    std::size_t breaks = 0, pairs = 0;
    for (std::size_t i = 0; i + 1 < size; ++i) {
        const bool cr = in[i] == u'\r';
        breaks += cr | (in[i] == u'\n');
        pairs += cr & (in[i + 1] == u'\n');
    }
    breaks += in[size - 1] == u'\r' || in[size - 1] == u'\n';
    return breaks - 2 * pairs;
}

// The text with every lone CR and lone LF made CR LF; added is what CountLoneBreaks said, so
// that the result is sized once and the runs between breaks are copied whole.
std::u16string ExpandLoneBreaks(std::u16string_view text, std::size_t added) {
    const std::size_t size = text.size();
    const char16_t* in = text.data();
    std::u16string result(size + added, u'\0');
    char16_t* out = result.data();
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t unit = in[i];
        if (unit > u'\r' || (unit != u'\r' && unit != u'\n')) continue;
        if (unit == u'\r' && i + 1 < size && in[i + 1] == u'\n') {
            ++i;  // CR LF stays as it is, inside the run
            continue;
        }
        std::memcpy(out, in + runStart, (i - runStart) * sizeof(char16_t));
        out += i - runStart;
        *out++ = u'\r';
        *out++ = u'\n';
        runStart = i + 1;
    }
    std::memcpy(out, in + runStart, (size - runStart) * sizeof(char16_t));
    return result;
}

// The text with every line break CR LF; kept as it is when all are (moved, when given a string).
template <typename Text>
std::u16string WithCrLfBreaks(Text&& text) {
    const std::size_t added = CountLoneBreaks(text);
    if (added == 0) return std::u16string(std::forward<Text>(text));
    return ExpandLoneBreaks(text, added);
}

}  // namespace

DecodedText DecodeFileBytes(std::string_view bytes, const std::filesystem::path& path,
                            std::optional<TextEncoding> forced, Reading reading) {
    const TextEncoding found = forced ? *forced : EncodingByMark(bytes);
    const std::string_view mark = MarkOf(found);
    const bool marked = !mark.empty() && bytes.starts_with(mark);
    const std::size_t skipped = marked ? mark.size() : 0;
    const std::string_view body = bytes.substr(skipped);
    const bool strict = reading == Reading::Strict;

    // Byte offsets in the messages count from the file's first byte, the mark included, as a
    // hex viewer shows them.
    DecodedText decoded{{}, AsWritten(found, marked)};
    switch (found) {
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE:
        case TextEncoding::Utf16LEBom:
        case TextEncoding::Utf16BEBom: {
            decoded.text = Utf16BytesToUnits(body, IsBigEndian(found));
            // A NUL comes before the odd last byte in the file.
            const std::size_t nul = FindUnit(decoded.text, u'\0');
            if (nul < decoded.text.size()) ThrowNul(path, skipped + 2 * nul);
            // A last byte without its pair is half a character: refused, never dropped.
            if (body.size() % 2 != 0) ThrowUnreadableText(path, OddUtf16Fault(body.size(), true));
            break;
        }
        case TextEncoding::Utf8:
        case TextEncoding::Utf8Bom: {
            const void* nulByte = std::memchr(body.data(), 0, body.size());
            const std::size_t nul =
                nulByte ? static_cast<const char*>(nulByte) - body.data() : body.size();
            std::size_t bad = 0;
            auto text = Utf8ToUtf16(body, &bad);
            // Whichever fault comes first in the file is the one reported.
            if (!text && bad < nul) ThrowUnreadableText(path, NotUtf8Fault(skipped + bad));
            if (nul < body.size()) ThrowNul(path, skipped + nul);
            decoded.text = std::move(*text);
            break;
        }
        case TextEncoding::Ansi: {
            // Every locale character set keeps the byte 0 for NUL and NUL for the byte 0.
            const void* nulByte = std::memchr(body.data(), 0, body.size());
            const std::size_t nul =
                nulByte ? static_cast<const char*>(nulByte) - body.data() : body.size();
            std::size_t bad = 0;
            if (!strict) {
                if (nul < body.size()) ThrowNul(path, skipped + nul);
                decoded.text = AnsiToUtf16(body);
                // Undefined bytes come out as U+FFFD: only a text holding one is read again,
                // strictly, to find where the first was (a U+FFFD of the file's own is none).
                if (HoldsReplacementCharacter(decoded.text) && !AnsiToUtf16Exact(body, &bad)) {
                    decoded.undefinedByte = skipped + bad;
                }
                break;
            }
            auto text = AnsiToUtf16Exact(body, &bad);
            // Whichever fault comes first in the file is the one reported.
            if (!text && bad < nul) ThrowNotInCodePage(path, skipped + bad);
            if (nul < body.size()) ThrowNul(path, skipped + nul);
            decoded.text = std::move(*text);
            break;
        }
    }
    return decoded;
}

std::u16string NormalizeLineBreaks(std::u16string_view text) {
    return WithCrLfBreaks(text);
}

std::string EncodeText(std::u16string_view text, TextEncoding encoding) {
    std::size_t bad = 0;
    switch (encoding) {
        case TextEncoding::Ansi: {
            auto bytes = Utf16ToAnsiExact(text, &bad);
            if (!bytes) ThrowUnencodable(text, bad, encoding);
            return std::move(*bytes);
        }
        case TextEncoding::Utf8:
        case TextEncoding::Utf8Bom: {
            auto bytes = Utf16ToUtf8(text, &bad);
            if (!bytes) ThrowUnencodable(text, bad, encoding);
            if (encoding == TextEncoding::Utf8Bom) bytes->insert(0, kUtf8Mark);
            return std::move(*bytes);
        }
        case TextEncoding::Utf16LE:
            return UnitsToUtf16Bytes(text, false);
        case TextEncoding::Utf16BE:
            return UnitsToUtf16Bytes(text, true);
        case TextEncoding::Utf16LEBom:
            return std::string(kUtf16LEMark) + UnitsToUtf16Bytes(text, false);
        case TextEncoding::Utf16BEBom:
            return std::string(kUtf16BEMark) + UnitsToUtf16Bytes(text, true);
    }
    return {};
}

SavedBytes PaneTextBytes(std::u16string_view text) {
    // The code page, unless it cannot hold the text or its bytes would begin like a mark, which
    // a load would take for one.
    std::size_t unheld = std::u16string_view::npos;
    if (auto bytes = Utf16ToAnsiExact(text, &unheld)) {
        unheld = std::u16string_view::npos;
        const std::string_view view = *bytes;
        if (!view.starts_with(kUtf16LEMark) && !view.starts_with(kUtf16BEMark) &&
            !view.starts_with(kUtf8Mark)) {
            return {std::move(*bytes), TextEncoding::Ansi};
        }
    }
    // UTF-8 holds every text but one with a lone surrogate; UTF-16 holds every text.
    if (auto bytes = Utf16ToUtf8(text)) {
        bytes->insert(0, kUtf8Mark);
        return {std::move(*bytes), TextEncoding::Utf8Bom, unheld};
    }
    return {std::string(kUtf16LEMark) + UnitsToUtf16Bytes(text, false), TextEncoding::Utf16LEBom,
            unheld};
}

std::u16string LoadPaneText(const std::filesystem::path& path,
                            std::optional<UndefinedBytes>* undefined) {
    // A shared lock: never a file that one of our own processes is writing in place.
    const std::string bytes = ReadFileBytes(path, nullptr, ReadOptions{FileLock::Shared, true});
    DecodedText decoded = DecodeFileBytes(bytes, path);
    if (undefined) {
        undefined->reset();
        if (decoded.undefinedByte)
            *undefined = UndefinedBytes{*decoded.undefinedByte, AnsiCodePageName()};
    }
    return WithCrLfBreaks(std::move(decoded.text));
}

SaveOutcome SavePaneText(const std::filesystem::path& path, std::u16string_view text) {
    const SavedBytes saved = PaneTextBytes(text);
    WriteFileAtomically(path, saved.bytes);
    return {saved.encoding, saved.unheldByCodePage};
}

}  // namespace corvalen
