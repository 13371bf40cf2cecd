// Slow, obvious versions of CodesToChars and CharsToCodes, written rule by rule with positions
// counted from 1 and every unit handled on its own, so that the fast code can be checked against
// them on any text. Every read and write is bounds-checked (std::out_of_range on a fault).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace corvalen::reference {

namespace detail {

constexpr char16_t kApostrophe = 39;
constexpr char16_t kHash = 35;

// The value of a digit in `base`, or -1 when the unit is no such digit.
inline int DigitValue(char16_t unit, int base) {
    int value = -1;
    if (unit >= u'0' && unit <= u'9') value = unit - u'0';
    if (unit >= u'a' && unit <= u'f') value = unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F') value = unit - u'A' + 10;
    return value < base ? value : -1;
}

// Reads the units of a candidate that stand before its first unit 0: blanks, at most one sign,
// then a hexadecimal number behind one of its prefixes or a decimal number, and nothing else.
// Returns -1 when they are no number.
inline long ReadCandidate(const std::array<char16_t, 5>& candidate) {
    std::u16string units;
    for (const char16_t unit : candidate) {
        if (unit == 0) break;
        units += unit;
    }
    std::u16string_view rest = units;
    while (rest.starts_with(u" "))
        rest.remove_prefix(1);
    long sign = 1;
    if (rest.starts_with(u"-")) sign = -1;
    if (rest.starts_with(u"-") || rest.starts_with(u"+")) rest.remove_prefix(1);
    int base = 10;
    for (const std::u16string_view prefix : {u"0x", u"0X", u"$", u"x", u"X"}) {
        if (rest.starts_with(prefix)) {
            base = 16;
            rest.remove_prefix(prefix.size());
            break;
        }
    }
    if (rest.empty()) return -1;
    long value = 0;
    for (const char16_t unit : rest) {
        const int digit = DigitValue(unit, base);
        if (digit < 0) return -1;
        value = value * base + digit;
    }
    return sign * value;
}

struct Code {
    char16_t unit;
    std::size_t consumed;  // candidate units taken after the '#'
};

// The code after the '#' at position p (from 1), if any: readings of 5, 4 and 3 units, the
// first that reaches 128 wins; it gives no code when its unit would be below 128. Only the units
// before the candidate's first 0 are consumed.
inline bool FindCode(const std::u16string& text, std::size_t p, Code& code) {
    const std::size_t n = text.size();
    std::array<char16_t, 5> candidate{};
    for (std::size_t i = 1; i <= 5; ++i)
        candidate[i - 1] = p + i <= n ? text.at(p + i - 1) : 0;
    for (std::size_t k = 5; k >= 3; --k) {
        if (k < 5) candidate[k] = 0;  // the candidate's unit k + 1
        const long value = ReadCandidate(candidate);
        if (value >= 128) {
            // A value whose unit would fall below 128 (65536 to 65663) gives no code.
            if (value % 65536 < 128) return false;
            std::size_t beforeZero = 0;
            while (beforeZero < 5 && candidate[beforeZero] != 0)
                ++beforeZero;
            code.unit = static_cast<char16_t>(value % 65536);
            code.consumed = beforeZero;
            return true;
        }
    }
    return false;
}

}  // namespace detail

inline std::u16string CodesToChars(std::u16string_view view) {
    using namespace detail;
    const std::u16string text(view);
    const std::size_t n = text.size();
    const auto at = [&](std::size_t position) { return text.at(position - 1); };
    std::u16string buffer(n, u'\0');  // never grows: .at throws if the result would be longer
    std::size_t w = 1;
    const auto write = [&](char16_t unit) { buffer.at(w++ - 1) = unit; };
    bool inLiteral = false;
    bool openRun = false;
    std::size_t p = 1;
    while (p <= n) {
        const char16_t t = at(p);
        Code code{};
        if (inLiteral && t == kApostrophe && p < n && at(p + 1) == kApostrophe) {
            // A doubled apostrophe: both are written and the literal goes on.
            write(kApostrophe);
            write(kApostrophe);
            p += 2;
        } else if (inLiteral && t == kApostrophe) {  // rule A
            inLiteral = false;
            if (!openRun) write(kApostrophe);
            p += 1;
        } else if (inLiteral) {  // rule B
            write(t);
            p += 1;
        } else if (t == kApostrophe) {  // rule C
            if (!openRun) write(kApostrophe);
            inLiteral = true;
            p += 1;
        } else if (t == kHash && FindCode(text, p, code)) {  // rule D
            if (!openRun) {
                if (w == 1) {
                    write(kApostrophe);
                } else if (buffer.at(w - 2) == kApostrophe) {
                    w -= 1;
                } else {
                    write(kApostrophe);
                }
            }
            openRun = true;
            write(code.unit);
            p += 1 + code.consumed;
        } else {  // rule E
            if (openRun) {
                write(kApostrophe);
                openRun = false;
            }
            write(t);
            p += 1;
        }
    }
    if (openRun && !inLiteral) write(kApostrophe);
    buffer.resize(w - 1);
    return buffer;
}

inline std::u16string CharsToCodes(std::u16string_view view) {
    using namespace detail;
    const std::u16string text(view);
    const std::size_t length = text.size();
    const auto at = [&](std::size_t position) -> unsigned { return text.at(position - 1); };
    std::u16string result;
    bool inLiteral = false;
    std::size_t opening = 0;  // the position of the apostrophe that opened the literal
    std::size_t p = 1;
    while (p <= length) {
        const unsigned t = at(p);
        if (t == kApostrophe && inLiteral && p < length && at(p + 1) == kApostrophe) {
            // A doubled apostrophe is one character of the literal below 128.
            if (at(p - 1) >= 128) result += kApostrophe;
            result += u"''";
            p += 2;
        } else if (t == kApostrophe && inLiteral) {  // closing rule
            inLiteral = false;
            if (!(at(p - 1) >= 128)) result += kApostrophe;
            p += 1;
        } else if (t == kApostrophe) {  // opening rule
            inLiteral = true;
            opening = p;
            if (!(p < length && at(p + 1) >= 128)) result += kApostrophe;
            p += 1;
        } else if (!inLiteral) {  // outside rule
            result += static_cast<char16_t>(t);
            p += 1;
        } else if (t >= 128) {  // code rule
            const unsigned before = at(p - 1);
            const bool beforeIsOpening = p - 1 == opening;
            if (before < 128 && !beforeIsOpening) result += kApostrophe;
            result += kHash;
            for (const char digit : std::to_string(t))
                result += static_cast<char16_t>(digit);
            p += 1;
        } else {  // inside rule
            if (at(p - 1) >= 128) result += kApostrophe;
            result += static_cast<char16_t>(t);
            p += 1;
        }
    }
    return result;
}

}  // namespace corvalen::reference
