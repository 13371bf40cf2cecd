// The ANSI code page on POSIX: the character set of the user's locale (LC_CTYPE), converted
// with iconv; UTF-8, and the C/POSIX locale taken as UTF-8, with our own converter.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "CodePage.h"
#include "TextEncoding.h"
#include "Utf16.h"
#include "Utf8Replacing.h"

namespace corvalen {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';
constexpr char kSubstitute = '?';
// iconv's name for char16_t text in this machine's byte order.
constexpr const char* kInternalUtf16 =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// The user's locale character set, read from the environment (LC_ALL, LC_CTYPE, LANG) with
// newlocale rather than setlocale: the process's global locale is left alone, and nothing
// here races with other threads. Empty means UTF-8: the C/POSIX locale ("ANSI_X3.4-1968"),
// a locale that is not installed, and UTF-8 itself.
std::string ReadLocaleCharset() {
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return {};
    std::string charset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    if (strcasecmp(charset.c_str(), "UTF-8") == 0 || strcasecmp(charset.c_str(), "UTF8") == 0 ||
        charset == "ANSI_X3.4-1968" || charset.empty()) {
        return {};
    }
    return charset;
}

// The same, remembered for the environment it was read for: loading a locale can take a
// fifth of a millisecond, far more than converting a short text.
std::string LocaleCharset() {
    std::string environment;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        environment += value ? value : "";
        environment += '\n';
    }
    // The first of the three that is set decides; when it names UTF-8 itself, or the C
    // locale, no locale needs loading to know the character set.
    std::string_view deciding;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            deciding = value;
            break;
        }
    }
    if (deciding.empty() || deciding == "C" || deciding == "POSIX") return {};
    if (const std::size_t dot = deciding.find('.'); dot != std::string_view::npos) {
        std::string_view codeset = deciding.substr(dot + 1);
        codeset = codeset.substr(0, codeset.find('@'));
        if (strncasecmp(codeset.data(), "UTF-8", codeset.size()) == 0 && codeset.size() == 5)
            return {};
        if (strncasecmp(codeset.data(), "utf8", codeset.size()) == 0 && codeset.size() == 4)
            return {};
    }
    static std::mutex mutex;
    static std::optional<std::pair<std::string, std::string>> known;  // environment, charset
    const std::lock_guard lock(mutex);
    if (!known || known->first != environment) known.emplace(environment, ReadLocaleCharset());
    return known->second;
}

class Converter {
  public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; returns false with errno on the first failure.
    bool Convert(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft) {
        char* input = const_cast<char*>(in);  // iconv's signature lacks the const
        const std::size_t result = iconv(handle_, &input, &inLeft, &out, &outLeft);
        in = input;
        return result != static_cast<std::size_t>(-1);
    }
    void Finish(char*& out, std::size_t& outLeft) {
        iconv(handle_, nullptr, nullptr, &out, &outLeft);
    }
    void Reset() { iconv(handle_, nullptr, nullptr, nullptr, nullptr); }

  private:
    iconv_t handle_;
};

// Runs a whole conversion. On a sequence that cannot be converted, onBad writes its
// substitute and says how many input bytes to skip. The output grows as needed.
template <typename Output, typename OnBad>
Output ConvertAll(Converter& converter, std::string_view input, std::size_t initialBytes,
                  OnBad onBad) {
    using Unit = typename Output::value_type;
    std::string buffer(initialBytes + 16, '\0');
    char* out = buffer.data();
    std::size_t outLeft = buffer.size();
    const char* in = input.data();
    std::size_t inLeft = input.size();
    auto grow = [&] {
        const std::size_t used = buffer.size() - outLeft;
        buffer.resize(buffer.size() * 2);
        out = buffer.data() + used;
        outLeft = buffer.size() - used;
    };
    while (inLeft > 0) {
        if (converter.Convert(in, inLeft, out, outLeft)) break;
        if (errno == E2BIG) {
            grow();
            continue;
        }
        // EILSEQ, or EINVAL for a sequence cut short by the end: substitute it and go on.
        while (outLeft < 8)
            grow();
        const std::size_t skip = onBad(in, inLeft, out, outLeft);
        in += skip;
        inLeft -= skip;
    }
    while (outLeft < 16)
        grow();
    converter.Finish(out, outLeft);
    const std::size_t used = buffer.size() - outLeft;
    Output result(used / sizeof(Unit), Unit{});
    std::memcpy(result.data(), buffer.data(), used - used % sizeof(Unit));
    return result;
}

// The exact conversions check pieces of at most this many units on their own, so that the
// check needs little memory besides the result.
constexpr std::size_t kCheckedPiece = std::size_t{1} << 16;

// Converts a whole piece, appending to out. False on a sequence that cannot be converted, with
// failedAt set to its offset in the piece. The converter is reset first: the character sets of
// locales carry no state from one character to the next.
bool ConvertPiece(Converter& converter, std::string_view input, std::string& out,
                  std::size_t& failedAt) {
    converter.Reset();
    const std::size_t start = out.size();
    out.resize(start + input.size() * 2 + 16);
    const char* in = input.data();
    std::size_t inLeft = input.size();
    char* to = out.data() + start;
    std::size_t outLeft = out.size() - start;
    for (;;) {
        if (converter.Convert(in, inLeft, to, outLeft)) {
            if (outLeft < 16) {  // room for what Finish may write
                const std::size_t used = out.size() - outLeft;
                out.resize(out.size() + 16);
                to = out.data() + used;
                outLeft = out.size() - used;
            }
            converter.Finish(to, outLeft);
            out.resize(out.size() - outLeft);
            return true;
        }
        if (errno != E2BIG) {
            failedAt = static_cast<std::size_t>(in - input.data());
            out.resize(start);
            return false;
        }
        const std::size_t used = out.size() - outLeft;
        out.resize(out.size() * 2);
        to = out.data() + used;
        outLeft = out.size() - used;
    }
}

// Opening a converter costs far more than converting a short text, and the tool converts many:
// one converter each way is kept for the character set in use, per thread, and reset for each
// use.
Converter& CachedConverter(const std::string& charset, bool toUtf16) {
    struct Kept {
        std::string charset;
        std::unique_ptr<Converter> toUtf16;
        std::unique_ptr<Converter> fromUtf16;
    };
    thread_local Kept kept;
    if (!kept.toUtf16 || kept.charset != charset) {
        kept.toUtf16 = std::make_unique<Converter>(kInternalUtf16, charset.c_str());
        kept.fromUtf16 = std::make_unique<Converter>(charset.c_str(), kInternalUtf16);
        kept.charset = charset;
    }
    Converter& converter = toUtf16 ? *kept.toUtf16 : *kept.fromUtf16;
    if (converter.ok()) converter.Reset();
    return converter;
}

std::string_view BytesOf(std::u16string_view text) {
    return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)};
}

}  // namespace

std::u16string AnsiToUtf16(std::string_view bytes) {
    const std::string charset = LocaleCharset();
    if (charset.empty()) return Utf8ToUtf16Replacing(bytes);
    Converter converter(kInternalUtf16, charset.c_str());
    if (!converter.ok()) return Utf8ToUtf16Replacing(bytes);
    // Bytes the character set does not define become U+FFFD, one byte at a time.
    return ConvertAll<std::u16string>(
        converter, bytes, bytes.size() * 2,
        [](const char*, std::size_t, char*& out, std::size_t& outLeft) -> std::size_t {
            std::memcpy(out, &kReplacement, sizeof kReplacement);
            out += sizeof kReplacement;
            outLeft -= sizeof kReplacement;
            return 1;
        });
}

std::string Utf16ToAnsi(std::u16string_view text) {
    const std::string charset = LocaleCharset();
    if (charset.empty()) return Utf16ToUtf8Replacing(text, kSubstitute);
    Converter converter(charset.c_str(), kInternalUtf16);
    if (!converter.ok()) return Utf16ToUtf8Replacing(text, kSubstitute);
    const std::string_view bytes(reinterpret_cast<const char*>(text.data()),
                                 text.size() * sizeof(char16_t));
    // A character the character set cannot hold, or a lone surrogate, is written as "?".
    return ConvertAll<std::string>(
        converter, bytes, text.size() * 2,
        [](const char* in, std::size_t inLeft, char*& out, std::size_t& outLeft) -> std::size_t {
            *out++ = kSubstitute;
            --outLeft;
            char16_t unit;
            std::memcpy(&unit, in, sizeof unit);
            const bool pair = IsHighSurrogate(unit) && inLeft >= 4 && [&] {
                char16_t next;
                std::memcpy(&next, in + 2, sizeof next);
                return IsLowSurrogate(next);
            }();
            return pair ? 4 : (inLeft >= 2 ? 2 : inLeft);
        });
}

namespace {

struct ByteProbe {
    CodePageKind kind = CodePageKind::Utf8;
    bool joins = false;
    std::array<std::int32_t, 256> units{};
};

// Reads each byte alone, once for each character set: whether the code page is a single-byte
// one, and what each byte reads as.
ByteProbe ProbeBytes(const std::string& charset) {
    ByteProbe probe;
    probe.units.fill(-1);
    if (charset.empty()) return probe;
    Converter converter(kInternalUtf16, charset.c_str());
    if (!converter.ok()) return probe;  // as the conversions above fall back
    // Vietnamese code pages join a letter and a following accent into one character.
    const bool joins =
        charset.find("1258") != std::string::npos || strncasecmp(charset.c_str(), "TCVN", 4) == 0;
    probe.kind = joins ? CodePageKind::MultiByte : CodePageKind::SingleByte;
    probe.joins = joins;
    for (unsigned byte = 0; byte < 256; ++byte) {
        converter.Reset();
        const char one = static_cast<char>(byte);
        const char* in = &one;
        std::size_t inLeft = 1;
        char16_t units[4];
        char* out = reinterpret_cast<char*>(units);
        std::size_t outLeft = sizeof units;
        bool converted = converter.Convert(in, inLeft, out, outLeft);
        const int error = errno;
        if (converted) converter.Finish(out, outLeft);
        const std::size_t count = (sizeof units - outLeft) / sizeof(char16_t);
        // A byte that starts a longer sequence is cut short here (EINVAL); an undefined byte
        // (EILSEQ) is fine: strict reading refuses it.
        if (!converted && error != EILSEQ) probe.kind = CodePageKind::MultiByte;
        if (converted && (count != 1 || (byte < 0x80 && units[0] != byte)))
            probe.kind = CodePageKind::MultiByte;
        if (!converted && byte < 0x80) probe.kind = CodePageKind::MultiByte;
        if (converted && count == 1) probe.units[byte] = units[0];
    }
    return probe;
}

ByteProbe CachedProbe() {
    const std::string charset = LocaleCharset();
    static std::mutex mutex;
    static std::optional<std::pair<std::string, ByteProbe>> known;  // charset, probe
    const std::lock_guard lock(mutex);
    if (!known || known->first != charset) known.emplace(charset, ProbeBytes(charset));
    return known->second;
}

}  // namespace

CodePageKind AnsiCodePageKind() {
    return CachedProbe().kind;
}

bool AnsiCodePageJoins() {
    return CachedProbe().joins;
}

std::array<std::int32_t, 256> AnsiByteUnits() {
    return CachedProbe().units;
}

std::string AnsiCodePageName() {
    const std::string charset = LocaleCharset();
    return charset.empty() ? "UTF-8" : charset;
}

std::optional<std::u16string> AnsiToUtf16Exact(std::string_view bytes, std::size_t* errorOffset) {
    const std::string charset = LocaleCharset();
    if (charset.empty()) return Utf8ToUtf16(bytes, errorOffset);
    Converter& converter = CachedConverter(charset, true);
    if (!converter.ok()) return Utf8ToUtf16(bytes, errorOffset);
    // Straight into the text, one unit a byte to begin with (enough for every locale character
    // set but a rare few), so that no second copy of the text is made.
    std::u16string text(bytes.size() + 8, u'\0');
    char* out = reinterpret_cast<char*>(text.data());
    std::size_t outLeft = text.size() * sizeof(char16_t);
    const char* in = bytes.data();
    std::size_t inLeft = bytes.size();
    const auto grow = [&] {
        const std::size_t used = text.size() * sizeof(char16_t) - outLeft;
        text.resize(text.size() * 2);
        out = reinterpret_cast<char*>(text.data()) + used;
        outLeft = text.size() * sizeof(char16_t) - used;
    };
    while (!converter.Convert(in, inLeft, out, outLeft)) {
        if (errno != E2BIG) {
            if (errorOffset) *errorOffset = static_cast<std::size_t>(in - bytes.data());
            return std::nullopt;
        }
        grow();
    }
    // Character sets that join a letter with an accent after it (TCVN, CP1258) hold the last
    // letter back until they know: it comes out only here.
    if (outLeft < 16) grow();
    converter.Finish(out, outLeft);
    text.resize((text.size() * sizeof(char16_t) - outLeft) / sizeof(char16_t));
    // A character set of two bytes a character leaves half the room unused: give it back.
    if (text.capacity() - text.size() > text.size() / 4) text.shrink_to_fit();
    return text;
}

std::optional<std::string> Utf16ToAnsiExact(std::u16string_view text, std::size_t* errorIndex) {
    const std::string charset = LocaleCharset();
    if (charset.empty()) return Utf16ToUtf8(text, errorIndex);
    Converter& to = CachedConverter(charset, false);
    Converter& back = CachedConverter(charset, true);
    if (!to.ok() || !back.ok()) return Utf16ToUtf8(text, errorIndex);

    std::string bytes;
    std::string piece;
    std::string check;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(text.size(), start + kCheckedPiece);
        if (end < text.size() && IsHighSurrogate(text[end - 1])) {
            --end;  // a surrogate pair stays in one piece
        }
        const std::u16string_view units = text.substr(start, end - start);
        piece.clear();
        check.clear();
        std::size_t failedAt = 0;
        if (!ConvertPiece(to, BytesOf(units), piece, failedAt)) {
            if (errorIndex) *errorIndex = start + failedAt / sizeof(char16_t);
            return std::nullopt;
        }
        // Reading the bytes back must give the same units: some conversions map a character to
        // a neighbour without a failure.
        if (!ConvertPiece(back, piece, check, failedAt) || check != BytesOf(units)) {
            const auto* backUnits = reinterpret_cast<const char16_t*>(check.data());
            const std::size_t common = std::min(check.size() / sizeof(char16_t), units.size());
            std::size_t i = 0;
            while (i < common && units[i] == backUnits[i])
                ++i;
            i = std::min(i, units.size() - 1);
            if (i > 0 && IsLowSurrogate(units[i])) --i;  // the pair's start
            if (errorIndex) *errorIndex = start + i;
            return std::nullopt;
        }
        bytes += piece;
        start = end;
    }
    return bytes;
}

std::string SystemErrorText(int error) {
    char buffer[256] = {};
    // strerror_r is the XSI one (int) or the GNU one (char*) depending on the C library.
    struct Pick {
        const char* buffer;
        const char* operator()(int result) const { return result == 0 ? buffer : ""; }
        const char* operator()(const char* result) const { return result ? result : ""; }
    };
    std::string text = Pick{buffer}(::strerror_r(error, buffer, sizeof buffer));
    // The text is in the language and character set of the running locale, which need not be
    // the one the environment names: converted from that one.
    const char* charset = nl_langinfo(CODESET);
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii && charset != nullptr && strcasecmp(charset, "UTF-8") != 0) {
        Converter converter(kInternalUtf16, charset);
        std::string units;
        std::size_t failedAt = 0;
        if (converter.ok() && ConvertPiece(converter, text, units, failedAt)) {
            text = Utf16ToUtf8Replacing(
                std::u16string_view(reinterpret_cast<const char16_t*>(units.data()),
                                    units.size() / sizeof(char16_t)),
                kSubstitute);
        }
    }
    while (!text.empty()) {
        const auto last = static_cast<unsigned char>(text.back());
        if (last > ' ' && last != '.' && last != 0x7F) break;
        text.pop_back();
    }
    return text;
}

}  // namespace corvalen
