#include "TextEncoding.h"

#include "Utf16.h"
#include "Utf8Replacing.h"

#include <cstdint>
#include <cstring>

namespace corvalen {
namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the well-formed sequence starting at bytes[i], or 0 when it is ill-formed there.
// Follows the table of well-formed byte sequences of the Unicode Standard: it rejects
// overlong forms (C0, C1, E0 80..9F, F0 80..8F), surrogates (ED A0..BF) and values above
// U+10FFFF (F4 90..BF, F5..FF), and sequences cut short by the end of the input.
std::size_t SequenceLength(const unsigned char* bytes, std::size_t i, std::size_t size) {
    const unsigned char lead = bytes[i];
    const std::size_t left = size - i;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        return left >= 2 && IsContinuation(bytes[i + 1]) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3) return 0;
        const unsigned char second = bytes[i + 1];
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        if (second < low || second > high || !IsContinuation(bytes[i + 2])) return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4) return 0;
        const unsigned char second = bytes[i + 1];
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        if (second < low || second > high || !IsContinuation(bytes[i + 2]) ||
            !IsContinuation(bytes[i + 3])) {
            return 0;
        }
        return 4;
    }
    return 0;
}

// Bytes of the ill-formed start at bytes[i] that one U+FFFD replaces: the lead byte and the
// continuation bytes after it that could still have begun a well-formed sequence.
std::size_t MaximalSubpart(const unsigned char* bytes, std::size_t i, std::size_t size) {
    const unsigned char lead = bytes[i];
    std::size_t need;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 1;
    }
    std::size_t taken = 1;
    while (taken < need && i + taken < size) {
        const unsigned char next = bytes[i + taken];
        if (taken == 1 ? (next < low || next > high) : !IsContinuation(next)) break;
        ++taken;
    }
    return taken;
}

// Decodes UTF-8. Strict: stops at the first ill-formed sequence and returns false with its
// offset. Replacing: writes U+FFFD for each maximal ill-formed subpart and never fails.
template <bool Replacing>
bool DecodeUtf8(std::string_view bytes, std::u16string& text, std::size_t& errorOffset) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    // Size it once, fill it through a raw pointer, trim at the end. Replacing: never more units
    // than bytes. Strict: exactly one unit for each byte that starts a sequence and two for each
    // that starts a four-byte one, since decoding stops at the first byte that is no part of a
    // well-formed sequence; text of several bytes a character then takes no more room than it
    // needs.
    std::size_t units = size;
    if constexpr (!Replacing) {
        units = 0;
        for (std::size_t i = 0; i < size; ++i)
            units += !IsContinuation(in[i]) + (in[i] >= 0xF0);
    }
    text.assign(units, u'\0');
    char16_t* out = text.data();
    std::size_t i = 0;
    while (i < size) {
        // ASCII runs, eight bytes at a time.
        while (i + 8 <= size) {
            std::uint64_t chunk;
            std::memcpy(&chunk, in + i, 8);
            if (chunk & 0x8080808080808080ull) break;
            for (int k = 0; k < 8; ++k)
                out[k] = in[i + k];
            out += 8;
            i += 8;
        }
        if (i >= size) break;
        const unsigned char lead = in[i];
        if (lead < 0x80) {
            *out++ = lead;
            ++i;
            continue;
        }
        const std::size_t length = SequenceLength(in, i, size);
        if (length == 0) {
            if constexpr (Replacing) {
                *out++ = u'\uFFFD';
                i += MaximalSubpart(in, i, size);
                continue;
            } else {
                errorOffset = i;
                return false;
            }
        }
        if (length == 2) {
            *out++ = static_cast<char16_t>(((lead & 0x1F) << 6) | (in[i + 1] & 0x3F));
        } else if (length == 3) {
            *out++ = static_cast<char16_t>(((lead & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) |
                                           (in[i + 2] & 0x3F));
        } else {
            const std::uint32_t code = ((lead & 0x07u) << 18) | ((in[i + 1] & 0x3Fu) << 12) |
                                       ((in[i + 2] & 0x3Fu) << 6) | (in[i + 3] & 0x3Fu);
            *out++ = HighSurrogateOf(code);
            *out++ = LowSurrogateOf(code);
        }
        i += length;
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return true;
}

// Encodes UTF-16 as UTF-8. Strict: stops at the first lone surrogate and returns false with
// its index. Replacing: writes the substitute byte for each lone surrogate.
template <bool Replacing>
bool EncodeUtf8(std::u16string_view text, std::string& bytes, std::size_t& errorIndex,
                char substitute) {
    const std::size_t size = text.size();
    // At most three bytes a unit (a surrogate pair: four bytes for two units).
    bytes.assign(size * 3, '\0');
    char* out = bytes.data();
    const char16_t* in = text.data();
    std::size_t i = 0;
    while (i < size) {
        const char16_t unit = in[i];
        if (unit < 0x80) {
            *out++ = static_cast<char>(unit);
            ++i;
        } else if (unit < 0x800) {
            *out++ = static_cast<char>(0xC0 | (unit >> 6));
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
            ++i;
        } else if (StartsPair(text, i)) {
            const std::uint32_t code = PairCodePoint(unit, in[i + 1]);
            *out++ = static_cast<char>(0xF0 | (code >> 18));
            *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (code & 0x3F));
            i += 2;
        } else if (IsSurrogate(unit)) {
            if constexpr (Replacing) {
                *out++ = substitute;
                ++i;
            } else {
                errorIndex = i;
                return false;
            }
        } else {
            *out++ = static_cast<char>(0xE0 | (unit >> 12));
            *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
            ++i;
        }
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    return true;
}

}  // namespace

std::optional<TextEncoding> ParseTextEncoding(std::string_view name) {
    if (name == "ansi") return TextEncoding::Ansi;
    if (name == "utf-8") return TextEncoding::Utf8;
    if (name == "utf-8-bom") return TextEncoding::Utf8Bom;
    if (name == "utf-16le") return TextEncoding::Utf16LE;
    if (name == "utf-16be") return TextEncoding::Utf16BE;
    if (name == "utf-16le-bom") return TextEncoding::Utf16LEBom;
    if (name == "utf-16be-bom") return TextEncoding::Utf16BEBom;
    return std::nullopt;
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view bytes, std::size_t* errorOffset) {
    std::u16string text;
    std::size_t offset = 0;
    if (!DecodeUtf8<false>(bytes, text, offset)) {
        if (errorOffset) *errorOffset = offset;
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view text, std::size_t* errorIndex) {
    std::string bytes;
    std::size_t index = 0;
    if (!EncodeUtf8<false>(text, bytes, index, '?')) {
        if (errorIndex) *errorIndex = index;
        return std::nullopt;
    }
    return bytes;
}

std::u16string Utf8ToUtf16Replacing(std::string_view bytes) {
    std::u16string text;
    std::size_t unused = 0;
    DecodeUtf8<true>(bytes, text, unused);
    return text;
}

std::string Utf16ToUtf8Replacing(std::u16string_view text, char substitute) {
    std::string bytes;
    std::size_t unused = 0;
    EncodeUtf8<true>(text, bytes, unused, substitute);
    return bytes;
}

std::u16string Utf16BytesToUnits(std::string_view bytes, bool bigEndian) {
    const std::size_t count = bytes.size() / 2;  // a last odd byte is dropped
    std::u16string text(count, u'\0');
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char16_t* out = text.data();
    if (bigEndian) {
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = static_cast<char16_t>((in[2 * i] << 8) | in[2 * i + 1]);
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = static_cast<char16_t>(in[2 * i] | (in[2 * i + 1] << 8));
        }
    }
    return text;
}

std::string UnitsToUtf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string bytes(text.size() * 2, '\0');
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    const char16_t* in = text.data();
    const int high = bigEndian ? 0 : 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        out[2 * i + high] = static_cast<unsigned char>(in[i] >> 8);
        out[2 * i + 1 - high] = static_cast<unsigned char>(in[i] & 0xFF);
    }
    return bytes;
}

std::string_view MarkOf(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16LEBom:
            return "\xFF\xFE";
        case TextEncoding::Utf16BE:
        case TextEncoding::Utf16BEBom:
            return "\xFE\xFF";
        case TextEncoding::Utf8:
        case TextEncoding::Utf8Bom:
            return "\xEF\xBB\xBF";
        case TextEncoding::Ansi:
            break;
    }
    return {};
}

bool WritesMark(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8Bom || encoding == TextEncoding::Utf16LEBom ||
           encoding == TextEncoding::Utf16BEBom;
}

TextEncoding AsWritten(TextEncoding encoding, bool marked) {
    switch (encoding) {
        case TextEncoding::Utf8:
        case TextEncoding::Utf8Bom:
            return marked ? TextEncoding::Utf8Bom : TextEncoding::Utf8;
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16LEBom:
            return marked ? TextEncoding::Utf16LEBom : TextEncoding::Utf16LE;
        case TextEncoding::Utf16BE:
        case TextEncoding::Utf16BEBom:
            return marked ? TextEncoding::Utf16BEBom : TextEncoding::Utf16BE;
        case TextEncoding::Ansi:
            break;
    }
    return TextEncoding::Ansi;
}

TextEncoding EncodingByMark(std::string_view start) {
    for (const TextEncoding encoding :
         {TextEncoding::Utf16LEBom, TextEncoding::Utf16BEBom, TextEncoding::Utf8Bom}) {
        if (start.starts_with(MarkOf(encoding))) return encoding;
    }
    return TextEncoding::Ansi;
}

}  // namespace corvalen
