// The one kernel of the Unicode encodings: UTF-16 code units (surrogates, pairs, code points),
// the UTF-8 rules (lead bytes, well-formed sequences), the byte order of UTF-16 bytes, and how
// the messages name characters and encodings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "CodePage.h"
#include "TextEncoding.h"

namespace corvalen {

constexpr bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
constexpr bool IsSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// Whether text[index] and the unit after it are a surrogate pair.
constexpr bool StartsPair(std::u16string_view text, std::size_t index) {
    return index + 1 < text.size() && IsHighSurrogate(text[index]) &&
           IsLowSurrogate(text[index + 1]);
}

// Whether offset falls between the two units of a pair.
constexpr bool SplitsPair(std::u16string_view text, std::size_t offset) {
    return offset > 0 && offset < text.size() && IsHighSurrogate(text[offset - 1]) &&
           IsLowSurrogate(text[offset]);
}

// The code point of a pair (high, low).
constexpr char32_t PairCodePoint(char16_t high, char16_t low) {
    return 0x10000 + ((char32_t{high} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
}

// The two units of a code point beyond the first plane.
constexpr char16_t HighSurrogateOf(char32_t code) {
    return static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
}
constexpr char16_t LowSurrogateOf(char32_t code) {
    return static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
}

// ---- UTF-8

constexpr bool IsUtf8Continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// What a lead byte starts, by the table of well-formed byte sequences of the Unicode Standard:
// the sequence's length (0 for a byte that starts none: a continuation byte, C0, C1, F5 to FF)
// and the range of the byte after it, which rules out overlong forms (E0 80..9F, F0 80..8F),
// surrogates (ED A0..BF) and values above U+10FFFF (F4 90..BF). The bytes after the second are
// continuation bytes.
struct Utf8Lead {
    unsigned length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

constexpr Utf8Lead Utf8LeadOf(unsigned char lead) {
    if (lead < 0x80) return {1};
    if (lead >= 0xC2 && lead <= 0xDF) return {2};
    if (lead >= 0xE0 && lead <= 0xEF) {
        return {3, static_cast<unsigned char>(lead == 0xE0 ? 0xA0 : 0x80),
                static_cast<unsigned char>(lead == 0xED ? 0x9F : 0xBF)};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return {4, static_cast<unsigned char>(lead == 0xF0 ? 0x90 : 0x80),
                static_cast<unsigned char>(lead == 0xF4 ? 0x8F : 0xBF)};
    }
    return {};
}

// The length of the sequence at bytes[i] when it is well-formed and whole before size, else 0.
constexpr std::size_t Utf8SequenceAt(const unsigned char* bytes, std::size_t i, std::size_t size) {
    const Utf8Lead lead = Utf8LeadOf(bytes[i]);
    if (lead.length <= 1 || size - i < lead.length) return lead.length <= 1 ? lead.length : 0;
    if (bytes[i + 1] < lead.low || bytes[i + 1] > lead.high) return 0;
    for (std::size_t k = 2; k < lead.length; ++k) {
        if (!IsUtf8Continuation(bytes[i + k])) return 0;
    }
    return lead.length;
}

// The length of a sequence known to be whole (a surrogate's three bytes too) from its lead.
constexpr std::size_t Utf8LengthOf(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The code point of a whole sequence of length bytes.
constexpr char32_t Utf8CodePoint(const unsigned char* s, std::size_t length) {
    switch (length) {
        case 1:
            return s[0];
        case 2:
            return ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu);
        case 3:
            return ((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
        default:
            return ((s[0] & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) |
                   (s[3] & 0x3Fu);
    }
}

// Writes the code point's UTF-8 bytes (a surrogate as its three bytes, which strict UTF-8
// refuses) and returns the end of what it wrote.
template <typename Byte>
constexpr Byte* PutUtf8(Byte* out, char32_t code) {
    if (code < 0x80) {
        *out++ = static_cast<Byte>(code);
    } else if (code < 0x800) {
        *out++ = static_cast<Byte>(0xC0 | (code >> 6));
        *out++ = static_cast<Byte>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = static_cast<Byte>(0xE0 | (code >> 12));
        *out++ = static_cast<Byte>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<Byte>(0x80 | (code & 0x3F));
    } else {
        *out++ = static_cast<Byte>(0xF0 | (code >> 18));
        *out++ = static_cast<Byte>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<Byte>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<Byte>(0x80 | (code & 0x3F));
    }
    return out;
}

// Writes the UTF-16 units of a code point (two beyond the first plane) and returns their count.
constexpr std::size_t PutUnits(char16_t* out, char32_t code) {
    if (code < 0x10000) {
        out[0] = static_cast<char16_t>(code);
        return 1;
    }
    out[0] = HighSurrogateOf(code);
    out[1] = LowSurrogateOf(code);
    return 2;
}

// ---- The byte order of UTF-16 bytes

constexpr char16_t Utf16UnitAt(const unsigned char* bytes, bool bigEndian) {
    return static_cast<char16_t>(bigEndian ? (bytes[0] << 8) | bytes[1]
                                           : bytes[0] | (bytes[1] << 8));
}

template <typename Byte>
constexpr void PutUtf16Unit(Byte* out, char16_t unit, bool bigEndian) {
    out[bigEndian ? 0 : 1] = static_cast<Byte>(unit >> 8);
    out[bigEndian ? 1 : 0] = static_cast<Byte>(unit & 0xFF);
}

// ---- Names in messages

// "U+4E2D", "U+1F600": at least four hexadecimal digits.
inline std::string CodePointName(char32_t code) {
    char name[12];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
    return name;
}

// The character that starts at text[index] as the messages name it: "U+4E2D", a pair by its
// code point ("U+1F600"), and "a lone surrogate (U+D800)".
inline std::string CharacterNameAt(std::u16string_view text, std::size_t index) {
    const char16_t unit = text[index];
    if (StartsPair(text, index)) return CodePointName(PairCodePoint(unit, text[index + 1]));
    if (IsSurrogate(unit)) return "a lone surrogate (" + CodePointName(unit) + ")";
    return CodePointName(unit);
}

// An encoding as the messages name it: the code page's own name, "UTF-8" or "UTF-16".
inline std::string EncodingName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Ansi:
            return AnsiCodePageName();
        case TextEncoding::Utf8:
        case TextEncoding::Utf8Bom:
            return "UTF-8";
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE:
        case TextEncoding::Utf16LEBom:
        case TextEncoding::Utf16BEBom:
            return "UTF-16";
    }
    return {};
}

}  // namespace corvalen
