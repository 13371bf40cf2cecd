#include "PaneFile.h"

#include <cstring>

#include "CodePage.h"
#include "FileSystem.h"
#include "PaneTextErrors.h"

namespace corvalen {
namespace {

constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

std::string_view MarkOf(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf16LE:
            return kUtf16LEMark;
        case TextEncoding::Utf16BE:
            return kUtf16BEMark;
        case TextEncoding::Utf8:
        case TextEncoding::Utf8Bom:
            return kUtf8Mark;
        case TextEncoding::Ansi:
            break;
    }
    return {};
}

// The mark decides, in this order; no mark means the ANSI code page.
TextEncoding DetectEncoding(std::string_view bytes) {
    if (bytes.starts_with(kUtf16LEMark)) return TextEncoding::Utf16LE;
    if (bytes.starts_with(kUtf16BEMark)) return TextEncoding::Utf16BE;
    if (bytes.starts_with(kUtf8Mark)) return TextEncoding::Utf8Bom;
    return TextEncoding::Ansi;
}

[[noreturn]] void ThrowReadError(const std::filesystem::path& path, const std::string& why) {
    throw EFReadError("Cannot read file \"" + FullPathText(path) + "\". " + why);
}

[[noreturn]] void ThrowNul(const std::filesystem::path& path, std::size_t byte) {
    ThrowReadError(path, "Contains a NUL character at byte " + std::to_string(byte) +
                             "; is it a binary form file?");
}

std::size_t FindUnit(std::u16string_view text, char16_t unit) {
    const std::size_t at = text.find(unit);
    return at == std::u16string_view::npos ? text.size() : at;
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

}  // namespace

DecodedText DecodeFileBytes(std::string_view bytes, const std::filesystem::path& path,
                            std::optional<TextEncoding> forced) {
    const TextEncoding encoding = forced ? *forced : DetectEncoding(bytes);
    const std::string_view mark = MarkOf(encoding);
    const std::size_t skipped = bytes.starts_with(mark) ? mark.size() : 0;
    const std::string_view body = bytes.substr(skipped);

    // Byte offsets in the messages count from the file's first byte, the mark included, as a
    // hex viewer shows them.
    DecodedText decoded{{}, encoding};
    switch (encoding) {
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE: {
            decoded.text = Utf16BytesToUnits(body, encoding == TextEncoding::Utf16BE);
            const std::size_t nul = FindUnit(decoded.text, u'\0');
            if (nul < decoded.text.size()) ThrowNul(path, skipped + 2 * nul);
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
            if (!text && bad < nul) {
                ThrowReadError(path, "Not valid UTF-8 at byte " + std::to_string(skipped + bad));
            }
            if (nul < body.size()) ThrowNul(path, skipped + nul);
            decoded.text = std::move(*text);
            break;
        }
        case TextEncoding::Ansi: {
            // Every locale character set keeps the byte 0 for NUL and NUL for the byte 0.
            const void* nulByte = std::memchr(body.data(), 0, body.size());
            if (nulByte)
                ThrowNul(path, skipped + (static_cast<const char*>(nulByte) - body.data()));
            decoded.text = AnsiToUtf16(body);
            break;
        }
    }
    return decoded;
}

std::u16string NormalizeLineBreaks(std::u16string_view text) {
    const std::size_t added = CountLoneBreaks(text);
    return added == 0 ? std::u16string(text) : ExpandLoneBreaks(text, added);
}

std::string EncodeText(std::u16string_view text, TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Ansi:
            return Utf16ToAnsi(text);
        case TextEncoding::Utf8:
        case TextEncoding::Utf8Bom: {
            std::size_t bad = 0;
            auto bytes = Utf16ToUtf8(text, &bad);
            if (!bytes) {
                throw PaneTextError("The text holds a lone surrogate at code unit " +
                                    std::to_string(bad) + ", which UTF-8 cannot hold");
            }
            if (encoding == TextEncoding::Utf8Bom) bytes->insert(0, kUtf8Mark);
            return std::move(*bytes);
        }
        case TextEncoding::Utf16LE:
            return UnitsToUtf16Bytes(text, false);
        case TextEncoding::Utf16BE:
            return UnitsToUtf16Bytes(text, true);
    }
    return {};
}

std::u16string LoadPaneText(const std::filesystem::path& path) {
    const std::string bytes = ReadFileBytes(path);
    std::u16string text = DecodeFileBytes(bytes, path).text;
    const std::size_t added = CountLoneBreaks(text);
    // A file whose line breaks are all CR LF already keeps its decoded text as it is.
    if (added == 0) return text;
    return ExpandLoneBreaks(text, added);
}

void SavePaneText(const std::filesystem::path& path, std::u16string_view text) {
    WriteFileAtomically(path, Utf16ToAnsi(text));
}

}  // namespace corvalen
