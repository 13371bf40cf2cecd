// The one reader of a form's text: where its quoted literals are, what a character code is, which
// apostrophes a conversion moves. Every other part of the program (the two conversions, the
// place mapping, the tool's engine, searching, the catalogue of strings, the form description)
// reads a form's text through the spans this scanner hands on.
//
// Units are UTF-16 code units (char16_t) or bytes (char) of an encoding whose bytes below 0x40
// are always the ASCII characters they look like: UTF-8 and the system's code pages. In a code
// page of more bytes a character a trail byte may be a letter, never an apostrophe, '#', a digit,
// a blank or a sign, so literals and codes are found exactly there too; only the split of a
// literal at units of 128 or more (ScanHigh) needs UTF-8 or a single-byte code page.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "ScanKernels.h"

namespace corvalen {

inline constexpr char16_t kFormApostrophe = u'\'';
inline constexpr char16_t kFormHash = u'#';
// Units below this are never turned into codes, and codes below it are never decoded.
inline constexpr char16_t kFirstEncoded = 128;
// A code's number is read from at most this many units after its '#'.
inline constexpr std::size_t kCodeCandidate = 5;
// The most units a scan holds back at the end of a piece: a literal's closing apostrophe, a '#'
// and its candidate.
inline constexpr std::size_t kScanHoldBack = 2 + kCodeCandidate;

// The unit a code's value names: its low 16 bits. From 65536 on only five decimal digits reach,
// and a value whose unit would fall below 128 (65536 to 65663) names no code at all: decoding it
// would put a NUL or an apostrophe into the text.
constexpr bool CodeNamesUnit(int value) {
    return value >= 128 && (static_cast<unsigned>(value) & 0xFFFFu) >= 128;
}

// A unit's value: bytes count from 0 to 255.
template <typename Unit>
constexpr char16_t UnitValue(Unit unit) {
    if constexpr (sizeof(Unit) == 1) {
        return static_cast<unsigned char>(unit);
    } else {
        return static_cast<char16_t>(unit);
    }
}

namespace form_detail {

constexpr int kNoNumber = -1;

template <typename Unit>
constexpr bool IsDigit(Unit c) {
    return UnitValue(c) >= u'0' && UnitValue(c) <= u'9';
}

template <typename Unit>
constexpr int HexDigit(Unit unit) {
    const char16_t c = UnitValue(unit);
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads up to five units as a number: blanks, at most one sign, then a decimal number or a
// hexadecimal one behind $, x, X, 0x or 0X, and nothing after the last digit.
template <typename Unit>
constexpr int ReadNumber(const Unit* units, int count) {
    int i = 0;
    while (i < count && UnitValue(units[i]) == u' ')
        ++i;
    bool negative = false;
    if (i < count && (UnitValue(units[i]) == u'-' || UnitValue(units[i]) == u'+')) {
        negative = UnitValue(units[i]) == u'-';
        ++i;
    }
    if (i >= count) return kNoNumber;
    int base = 10;
    const char16_t first = UnitValue(units[i]);
    if (first == u'$' || first == u'x' || first == u'X') {
        base = 16;
        ++i;
    } else if (first == u'0' && i + 1 < count &&
               (UnitValue(units[i + 1]) == u'x' || UnitValue(units[i + 1]) == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= count) return kNoNumber;
    int value = 0;
    for (; i < count; ++i) {
        const int digit =
            base == 16 ? HexDigit(units[i]) : (IsDigit(units[i]) ? UnitValue(units[i]) - u'0' : -1);
        if (digit < 0) return kNoNumber;
        value = value * base + digit;  // five units at most: no overflow
    }
    return negative ? -value : value;
}

#ifdef CORVALEN_HAVE_SSE2
// The decimal digits at the start of eight units (up to five of them), with their value: one
// vector step instead of a step per digit.
template <typename Unit>
inline int DecimalDigits(const Unit* units, int& value) {
    __m128i wide;
    if constexpr (sizeof(Unit) == 1) {
        wide = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(units)),
                                 _mm_setzero_si128());
    } else {
        wide = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    }
    const __m128i d = _mm_sub_epi16(wide, _mm_set1_epi16('0'));
    // A digit's lane is 0 to 9; others wrap to 10 or more.
    const __m128i isDigit =
        _mm_cmpeq_epi16(_mm_subs_epu16(d, _mm_set1_epi16(9)), _mm_setzero_si128());
    const unsigned notDigits = ~static_cast<unsigned>(_mm_movemask_epi8(isDigit)) & 0xFFFFu;
    int digits = std::countr_zero(notDigits | 0x10000u) / 2;
    if (digits > static_cast<int>(kCodeCandidate)) digits = static_cast<int>(kCodeCandidate);
    alignas(16) static constexpr short kWeights[6][8] = {
        {0, 0, 0, 0, 0, 0, 0, 0},       {1, 0, 0, 0, 0, 0, 0, 0},
        {10, 1, 0, 0, 0, 0, 0, 0},      {100, 10, 1, 0, 0, 0, 0, 0},
        {1000, 100, 10, 1, 0, 0, 0, 0}, {10000, 1000, 100, 10, 1, 0, 0, 0},
    };
    __m128i sum =
        _mm_madd_epi16(d, _mm_load_si128(reinterpret_cast<const __m128i*>(kWeights[digits])));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    value = _mm_cvtsi128_si32(sum);
    return digits;
}
#endif

}  // namespace form_detail

// The character code whose '#' stands right before after, read from the units that follow it (at
// most five are looked at; available may be fewer when the text ends sooner): how many units
// after the '#' it takes, and the unit it names; 0 when the '#' gives no code. The longest of the
// readings of 5, 4 and 3 units that reaches 128 decides; a unit 0 or the text's end cuts the
// candidate short, and the code then takes only the units before it.
template <typename Unit>
constexpr int ReadCode(const Unit* after, std::size_t available, char16_t& unit) {
    using form_detail::IsDigit;
    const int n = static_cast<int>(available < kCodeCandidate ? available : kCodeCandidate);
    // The usual shape, decimal digits right after the '#', read at once: a shorter reading gives
    // a smaller value, and one that goes past the digits is no number. Only "0x" and "0X" start
    // otherwise.
#ifdef CORVALEN_HAVE_SSE2
    if (!std::is_constant_evaluated() && available >= 8) {
        int value = 0;
        const int digits = form_detail::DecimalDigits(after, value);
        if (digits > 0 && !(digits == 1 && UnitValue(after[0]) == u'0' &&
                            (UnitValue(after[1]) == u'x' || UnitValue(after[1]) == u'X'))) {
            if (!CodeNamesUnit(value)) return 0;
            unit = static_cast<char16_t>(static_cast<unsigned>(value) & 0xFFFFu);
            return digits;
        }
    }
#endif
    if (n > 0 && IsDigit(after[0]) &&
        !(UnitValue(after[0]) == u'0' && n > 1 &&
          (UnitValue(after[1]) == u'x' || UnitValue(after[1]) == u'X'))) {
        int digits = 0;
        int value = 0;
        while (digits < n && IsDigit(after[digits])) {
            value = value * 10 + (UnitValue(after[digits]) - u'0');
            ++digits;
        }
        if (!CodeNamesUnit(value)) return 0;
        unit = static_cast<char16_t>(static_cast<unsigned>(value) & 0xFFFFu);
        return digits;
    }
    int length = 0;
    while (length < n && UnitValue(after[length]) != 0)
        ++length;
    for (int k = static_cast<int>(kCodeCandidate); k >= 3; --k) {
        const int taken = k < length ? k : length;
        const int value = form_detail::ReadNumber(after, taken);
        if (value >= kFirstEncoded) {
            // The longest reading that reaches 128 decides, even when it names no unit.
            if (!CodeNamesUnit(value)) return 0;
            unit = static_cast<char16_t>(static_cast<unsigned>(value) & 0xFFFFu);
            return taken;
        }
    }
    return 0;
}

// A code below 128 as a form writes control characters and apostrophes (#13, #$0A, #39): '#'
// and decimal digits, or '$' and hexadecimal ones, the value below 128 and no digit after. How
// many units after the '#' it takes (0 when none), and its value. Only values read it; the
// conversions copy such codes as they stand.
template <typename Unit>
constexpr int ReadSmallCode(const Unit* after, std::size_t available, char16_t& unit) {
    std::size_t i = 0;
    const bool hex = available > 0 && UnitValue(after[0]) == u'$';
    if (hex) ++i;
    const std::size_t first = i;
    int value = 0;
    for (; i < available; ++i) {
        const int digit = hex ? form_detail::HexDigit(after[i])
                              : (form_detail::IsDigit(after[i]) ? UnitValue(after[i]) - u'0' : -1);
        if (digit < 0) break;
        value = value * (hex ? 16 : 10) + digit;
        if (value >= kFirstEncoded) return 0;
    }
    if (i == first) return 0;
    unit = static_cast<char16_t>(value);
    return static_cast<int>(i);
}

// What a span of a form's text is. A text is the spans in order, with nothing between them.
enum class SpanKind : std::uint8_t {
    Plain,      // units outside the literals: no apostrophe and no code that the scan reads
    Code,       // '#' and the units of a code of 128 or more, outside the literals; unit: its unit
    SmallCode,  // with ScanSmallCodes: a code below 128 (#13, #$27); unit: its value
    Open,       // the apostrophe that opens a literal; unit: the unit after it (0 at the end)
    Close,      // the apostrophe that closes a literal; unit: 1 when a code (Code) comes right
                // after it, else 0 (decoding puts the code's unit in its place)
    Quote,      // a doubled apostrophe inside a literal: one apostrophe of the value
    Text,       // units inside a literal; with ScanHigh only units below 128
    High,       // with ScanHigh: units of 128 or more inside a literal (bytes: whole characters)
};

template <typename Unit>
struct FormSpan {
    SpanKind kind;
    const Unit* begin;
    const Unit* end;
    char16_t unit = 0;
    std::size_t size() const { return static_cast<std::size_t>(end - begin); }
};

// What a scan tells apart beyond literals.
enum ScanFeature : unsigned {
    ScanCodes = 1,       // codes of 128 or more outside the literals (Code)
    ScanHigh = 2,        // a literal's units of 128 or more apart from the others (High)
    ScanSmallCodes = 4,  // codes below 128 outside the literals (SmallCode)
};

// Decoding reads the codes; encoding the literals' units of 128 or more; a value's reader both
// kinds of code.
inline constexpr unsigned kDecodeScan = ScanCodes;
inline constexpr unsigned kEncodeScan = ScanHigh;
inline constexpr unsigned kValueScan = ScanCodes | ScanSmallCodes;

// Scans a form's text piece by piece, its state carried from one piece to the next.
template <typename Unit, unsigned Features>
class FormScanner {
  public:
    static constexpr bool kCodes = (Features & ScanCodes) != 0;
    static constexpr bool kHigh = (Features & ScanHigh) != 0;
    static constexpr bool kSmallCodes = (Features & ScanSmallCodes) != 0;

    // Whether the text so far ends inside a literal.
    bool InLiteral() const { return inLiteral_; }

    // Hands the spans of text[0, n) to sink (a callable taking const FormSpan<Unit>&), in
    // order, and returns how many units they cover. Unless final, it stops short of units whose
    // meaning depends on what follows them (an apostrophe, a '#' and its candidate: at most
    // kScanHoldBack units); the caller hands those on again at the start of the next piece.
    template <typename Sink>
    std::size_t Scan(const Unit* text, std::size_t n, bool final, Sink&& sink) {
        const Unit* p = text;
        const Unit* const e = text + n;
        codeAt_ = nullptr;
        using scan::Find;
        using scan::Stop;
        while (p < e) {
            if (inLiteral_) {
                const Unit* q =
                    kHigh ? Find<Stop::ApostropheOrHigh>(p, e) : Find<Stop::Apostrophe>(p, e);
                if (q > p) sink(FormSpan<Unit>{SpanKind::Text, p, q});
                p = q;
                if (p == e) break;
                if constexpr (kHigh) {
                    if (UnitValue(*p) != kFormApostrophe) {
                        q = Find<Stop::Low>(p + 1, e);
                        sink(FormSpan<Unit>{SpanKind::High, p, q});
                        p = q;
                        continue;
                    }
                }
                if (p + 1 == e && !final) break;  // a doubled apostrophe?
                if (p + 1 < e && UnitValue(p[1]) == kFormApostrophe) {
                    sink(FormSpan<Unit>{SpanKind::Quote, p, p + 2});
                    p += 2;
                    continue;
                }
                // The closing apostrophe: whether a code follows it decides what decoding does
                // with it.
                char16_t codeAfter = 0;
                if constexpr (kCodes) {
                    const std::size_t rest = static_cast<std::size_t>(e - p) - 1;
                    if (rest > 0 && UnitValue(p[1]) == kFormHash) {
                        if (rest <= kCodeCandidate && !final) break;
                        // Read once: the code is handed on next, from this reading.
                        codeTaken_ = ReadCode(p + 2, rest - 1, codeUnit_);
                        codeAt_ = p + 1;
                        codeAfter = codeTaken_ > 0 ? 1 : 0;
                    }
                }
                sink(FormSpan<Unit>{SpanKind::Close, p, p + 1, codeAfter});
                inLiteral_ = false;
                ++p;
                continue;
            }

            // Outside the literals: plain units up to an apostrophe or a code.
            const Unit* plain = p;
            for (;;) {
                // A '#' right here (the next code of a run) needs no search.
                if (!(kCodes && p < e && UnitValue(*p) == kFormHash)) {
                    p = kCodes ? Find<Stop::ApostropheOrHash>(p, e) : Find<Stop::Apostrophe>(p, e);
                }
                if (p == e || UnitValue(*p) == kFormApostrophe) break;
                // A '#': a code, or a plain unit.
                const std::size_t rest = static_cast<std::size_t>(e - p) - 1;
                if (rest <= kCodeCandidate && !final) {
                    if (p > plain) sink(FormSpan<Unit>{SpanKind::Plain, plain, p});
                    return static_cast<std::size_t>(p - text);
                }
                char16_t unit = codeUnit_;
                const int taken = p == codeAt_ ? codeTaken_ : ReadCode(p + 1, rest, unit);
                if (taken > 0) {
                    if (p > plain) sink(FormSpan<Unit>{SpanKind::Plain, plain, p});
                    sink(FormSpan<Unit>{SpanKind::Code, p, p + 1 + taken, unit});
                    p += 1 + taken;
                    plain = p;
                    continue;
                }
                if constexpr (kSmallCodes) {
                    const std::size_t available = rest < kCodeCandidate ? rest : kCodeCandidate;
                    if (const int taken = ReadSmallCode(p + 1, available, unit)) {
                        if (p > plain) sink(FormSpan<Unit>{SpanKind::Plain, plain, p});
                        sink(FormSpan<Unit>{SpanKind::SmallCode, p, p + 1 + taken, unit});
                        p += 1 + taken;
                        plain = p;
                        continue;
                    }
                }
                ++p;
            }
            if (p > plain) sink(FormSpan<Unit>{SpanKind::Plain, plain, p});
            if (p == e) break;
            // The opening apostrophe, with the unit after it.
            if (p + 1 == e && !final) break;
            sink(FormSpan<Unit>{SpanKind::Open, p, p + 1,
                                p + 1 < e ? UnitValue(p[1]) : char16_t{0}});
            inLiteral_ = true;
            ++p;
        }
        return static_cast<std::size_t>(p - text);
    }

  private:
    bool inLiteral_ = false;
    // The code read after a closing apostrophe, at codeAt_ (its '#') in this piece.
    const Unit* codeAt_ = nullptr;
    int codeTaken_ = 0;
    char16_t codeUnit_ = 0;
};

}  // namespace corvalen
