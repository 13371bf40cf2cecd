#include "CodeConversion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

// SSE2, which every x86-64 processor has, lets the stretch copiers look at eight units at once;
// elsewhere they go unit by unit.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define CORVALEN_HAVE_SSE2 1
#endif

namespace corvalen {
namespace {

constexpr char16_t kApostrophe = u'\'';
constexpr char16_t kHash = u'#';
constexpr char16_t kBlank = u' ';
constexpr char16_t kFirstEncoded = 128;  // units below this are never turned into codes

bool NamesUnit(int value) {
    return CodeNamesUnit(value);
}

// What a candidate reads as when it is no number.
constexpr int kNoNumber = -1;

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

int HexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads up to five units as a number: blanks, at most one sign, then a decimal number or a
// hexadecimal one behind $, x, X, 0x or 0X, and nothing after the last digit.
int ReadNumber(const char16_t* units, int count) {
    int i = 0;
    while (i < count && units[i] == kBlank)
        ++i;
    bool negative = false;
    if (i < count && (units[i] == u'-' || units[i] == u'+')) {
        negative = units[i] == u'-';
        ++i;
    }
    if (i >= count) return kNoNumber;

    int base = 10;
    if (units[i] == u'$' || units[i] == u'x' || units[i] == u'X') {
        base = 16;
        ++i;
    } else if (units[i] == u'0' && i + 1 < count &&
               (units[i + 1] == u'x' || units[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= count) return kNoNumber;

    int value = 0;
    for (; i < count; ++i) {
        const int digit =
            base == 16 ? HexDigitValue(units[i]) : (IsDigit(units[i]) ? units[i] - u'0' : -1);
        if (digit < 0) return kNoNumber;
        value = value * base + digit;  // five units at most: no overflow
    }
    return negative ? -value : value;
}

struct Code {
    char16_t unit;  // the decoded unit (value mod 65536)
    int consumed;   // text units taken after the '#'
};

// Looks for a code after the '#' at position p: the longest of the readings of 5, 4 and 3
// units that reaches 128 wins. A unit 0, or the end of the text, ends the candidate; the code
// then consumes only the units before it.
bool FindCode(std::u16string_view text, std::size_t p, Code& code) {
    const std::size_t n = text.size();
    // The usual shape, decimal digits right after the '#', read at once: a shorter reading gives
    // a smaller value, and a reading that goes past the digits is no number (or, when the
    // candidate ends there, the same number). Only "0x" and "0X" start otherwise.
    if (p + 1 < n && IsDigit(text[p + 1]) &&
        !(text[p + 1] == u'0' && p + 2 < n && (text[p + 2] == u'x' || text[p + 2] == u'X'))) {
        int value = 0;
        int digits = 0;
        while (digits < 5 && p + 1 + digits < n && IsDigit(text[p + 1 + digits])) {
            value = value * 10 + (text[p + 1 + digits] - u'0');
            ++digits;
        }
        if (!NamesUnit(value)) return false;
        code.unit = static_cast<char16_t>(static_cast<unsigned>(value) & 0xFFFFu);
        code.consumed = digits;
        return true;
    }

    char16_t candidate[5];
    int length = 0;
    while (length < 5 && p + 1 + length < text.size() && text[p + 1 + length] != 0) {
        candidate[length] = text[p + 1 + length];
        ++length;
    }
    for (int k = 5; k >= 3; --k) {
        const int taken = std::min(k, length);
        const int value = ReadNumber(candidate, taken);
        if (value >= kFirstEncoded) {
            // The longest reading that reaches 128 decides, even when it names no unit.
            if (!NamesUnit(value)) return false;
            code.unit = static_cast<char16_t>(static_cast<unsigned>(value) & 0xFFFFu);
            code.consumed = taken;
            return true;
        }
    }
    return false;
}

// The stretch copiers below copy text[p...] to out up to the first unit that stops them (or the
// end of the text), advance out past the copied units and return the stopping unit's index.
// They move eight units at a time and may store up to eight units past the copied ones, so out
// must have room for eight more units wherever p + 8 <= n.

// Stops at `a` or `b`.
std::size_t CopyUntil(const char16_t* text, std::size_t p, std::size_t n, char16_t a, char16_t b,
                      char16_t*& out) {
#ifdef CORVALEN_HAVE_SSE2
    const __m128i wantA = _mm_set1_epi16(static_cast<short>(a));
    const __m128i wantB = _mm_set1_epi16(static_cast<short>(b));
    while (p + 8 <= n) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi16(block, wantA), _mm_cmpeq_epi16(block, wantB))));
        if (stops != 0) {
            const std::size_t k = static_cast<std::size_t>(std::countr_zero(stops)) / 2;
            out += k;
            return p + k;
        }
        out += 8;
        p += 8;
    }
#endif
    while (p < n && text[p] != a && text[p] != b)
        *out++ = text[p++];
    return p;
}

// Stops at an apostrophe or a unit of 128 or more.
std::size_t CopyUntilApostropheOrEncoded(const char16_t* text, std::size_t p, std::size_t n,
                                         char16_t*& out) {
#ifdef CORVALEN_HAVE_SSE2
    const __m128i apostrophe = _mm_set1_epi16(kApostrophe);
    const __m128i highBits = _mm_set1_epi16(static_cast<short>(0xFF80));  // set only from 128 on
    while (p + 8 <= n) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        const __m128i below128 =
            _mm_cmpeq_epi16(_mm_and_si128(block, highBits), _mm_setzero_si128());
        const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
            _mm_cmpeq_epi16(block, apostrophe), _mm_xor_si128(below128, _mm_set1_epi16(-1)))));
        if (stops != 0) {
            const std::size_t k = static_cast<std::size_t>(std::countr_zero(stops)) / 2;
            out += k;
            return p + k;
        }
        out += 8;
        p += 8;
    }
#endif
    while (p < n && text[p] != kApostrophe && text[p] < kFirstEncoded)
        *out++ = text[p++];
    return p;
}

}  // namespace

bool ReadCharacterCode(std::u16string_view afterHash, char16_t& unit, int& consumed) {
    // FindCode looks at the units after the '#' at position p; here that '#' is implied.
    const std::u16string_view text = afterHash.substr(0, 5);
    char16_t units[6] = {kHash};
    std::copy(text.begin(), text.end(), units + 1);
    Code code;
    if (!FindCode(std::u16string_view(units, text.size() + 1), 0, code)) return false;
    unit = code.unit;
    consumed = code.consumed;
    return true;
}

std::u16string CodesToChars(std::u16string_view text) {
    const std::size_t n = text.size();
    // Every rule writes at most what it consumes, except a run's closing apostrophe, which the
    // code that opened the run paid for; so the text's length always suffices, and the units
    // written never run ahead of the units read, which leaves the stretch copiers their room.
    std::u16string result(n, u'\0');
    const char16_t* const in = text.data();
    char16_t* const begin = result.data();
    char16_t* out = begin;
    bool inLiteral = false;
    bool openRun = false;
    std::size_t p = 0;

    while (p < n) {
        if (inLiteral) {
            p = CopyUntil(in, p, n, kApostrophe, kApostrophe, out);
            if (p >= n) break;
            if (p + 1 < n && text[p + 1] == kApostrophe) {
                // A doubled apostrophe stands for one apostrophe of the literal: keep it whole.
                *out++ = kApostrophe;
                *out++ = kApostrophe;
                p += 2;
                continue;
            }
            if (!openRun) *out++ = kApostrophe;
            inLiteral = false;
            ++p;
            continue;
        }

        const char16_t t = text[p];
        if (t == kApostrophe) {
            if (!openRun) *out++ = kApostrophe;
            inLiteral = true;
            ++p;
            continue;
        }
        Code code;
        if (t == kHash && FindCode(text, p, code)) {
            if (!openRun) {
                if (out != begin && out[-1] == kApostrophe) {
                    --out;  // the decoded unit takes the closing apostrophe's place
                } else {
                    *out++ = kApostrophe;
                }
                openRun = true;
            }
            *out++ = code.unit;
            p += 1 + static_cast<std::size_t>(code.consumed);
            continue;
        }

        // Any other unit ends an open run; the plain units after it are copied as a stretch.
        if (openRun) {
            *out++ = kApostrophe;
            openRun = false;
        }
        *out++ = t;
        p = CopyUntil(in, p + 1, n, kApostrophe, kHash, out);
    }
    if (openRun && !inLiteral) *out++ = kApostrophe;

    result.resize(static_cast<std::size_t>(out - begin));
    return result;
}

namespace {

// What the unit before the current one inside a literal was, which decides the apostrophes
// around a code: the literal's opening apostrophe, a unit below 128 (the result is inside a
// literal), or a unit of 128 or more (written as a code, so the result is outside).
enum class Previous { Opening, Low, High };

// The two decimal digits of each number from 0 to 99.
constexpr std::array<char16_t, 200> kDigitPairs = [] {
    std::array<char16_t, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char16_t>(u'0' + i / 10);
        pairs[2 * i + 1] = static_cast<char16_t>(u'0' + i % 10);
    }
    return pairs;
}();

void PutDigitPair(char16_t* out, unsigned value) {
    out[0] = kDigitPairs[2 * value];
    out[1] = kDigitPairs[2 * value + 1];
}

// Writes '#' and the decimal digits of unit (128 or more, so three to five digits): no sign, no
// leading zero.
char16_t* PutCode(char16_t* out, unsigned unit) {
    *out++ = kHash;
    if (unit >= 10000) {
        *out++ = static_cast<char16_t>(u'0' + unit / 10000);
        unit %= 10000;
    } else if (unit < 1000) {
        *out++ = static_cast<char16_t>(u'0' + unit / 100);
        PutDigitPair(out, unit % 100);
        return out + 2;
    }
    PutDigitPair(out, unit / 100);
    PutDigitPair(out + 2, unit % 100);
    return out + 4;
}

// The number of units of 128 or more in the text. Counted in chunks small enough for a 16-bit
// tally, which the compiler can keep in vector registers.
std::size_t CountEncodable(std::u16string_view text) {
    std::size_t count = 0;
    for (std::size_t start = 0; start < text.size(); start += 4096) {
        const std::size_t stop = std::min(text.size(), start + 4096);
        std::uint16_t chunk = 0;
        for (std::size_t p = start; p < stop; ++p)
            chunk += text[p] >= kFirstEncoded ? 1 : 0;
        count += chunk;
    }
    return count;
}

}  // namespace

std::u16string CharsToCodes(std::u16string_view text) {
    const std::size_t n = text.size();
    // Room: every unit writes at most itself, except a unit of 128 or more, which writes '#' and
    // at most five digits; and each row of such units inside a literal may add two apostrophes,
    // one closing the result's literal before it and one reopening it after. A row needs a unit
    // below 128 right before it (an apostrophe or another unit of the literal), so there are no
    // more rows than units below 128. Made once with that bound, the result never grows, and it
    // always has at least as many free units as units left to read, as the stretch copiers need.
    const std::size_t encodable = CountEncodable(text);
    std::u16string result(n + 5 * encodable + 2 * std::min(encodable, n - encodable), u'\0');
    const char16_t* const in = text.data();
    char16_t* const begin = result.data();
    char16_t* out = begin;
    bool inLiteral = false;
    Previous previous = Previous::Opening;
    std::size_t p = 0;

    while (p < n) {
        if (!inLiteral) {
            // Outside a literal every unit is copied, up to the apostrophe that opens one.
            p = CopyUntil(in, p, n, kApostrophe, kApostrophe, out);
            if (p >= n) break;
            // The opening apostrophe is dropped when a unit of 128 or more follows it.
            if (!(p + 1 < n && in[p + 1] >= kFirstEncoded)) *out++ = kApostrophe;
            inLiteral = true;
            previous = Previous::Opening;
            ++p;
            continue;
        }

        const char16_t t = in[p];
        if (t == kApostrophe) {
            if (p + 1 < n && in[p + 1] == kApostrophe) {
                // A doubled apostrophe is one unit of the literal below 128: reopen the result's
                // literal after a code, then keep the pair whole.
                if (previous == Previous::High) *out++ = kApostrophe;
                *out++ = kApostrophe;
                *out++ = kApostrophe;
                previous = Previous::Low;
                p += 2;
                continue;
            }
            // The closing apostrophe is dropped after a code: the result is outside already.
            if (previous != Previous::High) *out++ = kApostrophe;
            inLiteral = false;
            ++p;
            continue;
        }
        if (t >= kFirstEncoded) {
            if (previous == Previous::Low) *out++ = kApostrophe;  // close the result's literal
            do {
                out = PutCode(out, in[p++]);
            } while (p < n && in[p] >= kFirstEncoded);
            previous = Previous::High;
            continue;
        }
        // A stretch of units below 128 inside the literal, reopened after a code.
        if (previous == Previous::High) *out++ = kApostrophe;
        p = CopyUntilApostropheOrEncoded(in, p, n, out);
        previous = Previous::Low;
    }

    result.resize(static_cast<std::size_t>(out - begin));
    return result;
}

std::size_t ConversionPieceEnd(std::u16string_view text, std::size_t start, std::size_t length) {
    // Both conversions follow literals by toggling on every apostrophe, and no code they read or
    // write takes in an apostrophe or a line break; so after a line break outside a literal
    // neither carries anything over: no literal and no run is open.
    const std::size_t n = text.size();
    bool inLiteral = false;
    for (std::size_t i = start; i < n; ++i) {
        const char16_t unit = text[i];
        if (unit == kApostrophe) {
            inLiteral = !inLiteral;
            continue;
        }
        if (inLiteral || i + 1 - start < length) continue;
        if (unit == u'\n' || (unit == u'\r' && (i + 1 == n || text[i + 1] != u'\n'))) {
            return i + 1;
        }
    }
    return n;
}

}  // namespace corvalen
