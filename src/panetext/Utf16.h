// UTF-16 code units: surrogates, pairs, code points, and how the messages name characters and
// encodings.
#pragma once

#include <cstddef>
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
        default:
            return "UTF-16";
    }
}

}  // namespace corvalen
