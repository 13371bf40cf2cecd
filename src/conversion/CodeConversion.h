// The two conversions between form-file text with character codes (#20013) and readable text.
// Both are pure, never fail, keep no state between calls and may run on several threads at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvalen {

// Replaces every character code of 128 or more outside the quoted literals by the code unit it
// names, inside a quoted literal joined with the literals that touch it:
// 'abc'#20013'def' becomes 'abc中def'. The result is never longer than the text.
std::u16string CodesToChars(std::u16string_view text);

// Replaces every code unit of 128 or more inside a quoted literal by its character code, moving
// apostrophes so that the codes stand outside the literals: 'abc中def' becomes 'abc'#20013'def'.
std::u16string CharsToCodes(std::u16string_view text);

// The unit a code's value names: its low 16 bits. From 65536 on only five decimal digits reach,
// and a value whose unit would fall below 128 (65536 to 65663) names no code at all: decoding it
// would put a NUL or an apostrophe into the text.
constexpr bool CodeNamesUnit(int value) {
    return value >= 128 && (static_cast<unsigned>(value) & 0xFFFFu) >= 128;
}

// The usual shape of a code, decimal digits right after the '#' (but not "0x" or "0X", which
// start a hexadecimal one), read at once: how many digits there are, at most five, with their
// value; 0 when the units after the '#' have another shape. For this shape the longest reading
// decides: a shorter one gives a smaller value, and one that goes past the digits is no number.
// Unit is char16_t, or char for text whose bytes below 128 are its ASCII characters.
template <typename Unit>
constexpr int DecimalCodeDigits(const Unit* after, std::size_t available, int& value) {
    const auto digit = [](Unit c) { return c >= '0' && c <= '9'; };
    const std::size_t n = available < 5 ? available : 5;
    if (n == 0 || !digit(after[0]) ||
        (after[0] == '0' && n > 1 && (after[1] == 'x' || after[1] == 'X')))
        return 0;
    int digits = 0;
    value = 0;
    while (static_cast<std::size_t>(digits) < n && digit(after[digits])) {
        value = value * 10 + (after[digits] - '0');
        ++digits;
    }
    return digits;
}

// The character code after a '#' that stands outside the quoted literals, read from the units
// that follow it (at most five are looked at; fewer when the text ends sooner): on success the
// unit it names and how many units after the '#' it takes. CodesToChars decodes exactly these.
bool ReadCharacterCode(std::u16string_view afterHash, char16_t& unit, int& consumed);

// Where a text may be cut so that converting the pieces one by one, either way, gives the
// pieces of the whole text's conversion: right after a line break (an LF, or a CR that no LF
// follows) that stands outside the quoted literals. Returns the end of the piece that begins at
// start, a cut (start excluded) at least length units on, or the text's end when none comes.
// start must itself be 0 or such a cut.
std::size_t ConversionPieceEnd(std::u16string_view text, std::size_t start, std::size_t length);

}  // namespace corvalen
