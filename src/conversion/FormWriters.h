// The two conversions as writers over a form scanner's spans: the rules of what each writes,
// once, for every output. The output (Out) says how units land where they go:
//
//   void Copy(const Unit* begin, const Unit* end)   units of the text as they stand
//   void Put(char16_t apostrophe)                   an apostrophe the conversion adds or keeps
//   void PutUnit(char16_t unit)                     decoding: the unit a code names
//   void PutCodes(const Unit* begin, const Unit* end)
//                                                   encoding: a High span's characters as codes
//                                                   (PutCode below writes one)
//   void BodyStarts()                               a span's own output begins: what was put
//                                                   for it before are apostrophes it moved
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FormScanner.h"

namespace corvalen {

// The longest code: '#' and five digits.
inline constexpr std::size_t kLongestCode = 6;

namespace form_detail {

// The two decimal digits of each number from 0 to 99.
inline constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

template <typename Unit>
void PutDigitPair(Unit* out, unsigned value) {
    out[0] = static_cast<Unit>(kDigitPairs[2 * value]);
    out[1] = static_cast<Unit>(kDigitPairs[2 * value + 1]);
}

}  // namespace form_detail

// Writes the code of unit (128 or more): '#' and its decimal digits, no sign and no leading zero,
// so three to five digits. Returns the end of what it wrote (kLongestCode units at most).
template <typename Unit>
Unit* PutCode(Unit* out, unsigned unit) {
    using form_detail::PutDigitPair;
    *out++ = static_cast<Unit>('#');
    if (unit >= 10000) {
        const unsigned head = unit / 10000;  // a multiplication, not a division, once compiled
        *out++ = static_cast<Unit>('0' + head);
        unit -= head * 10000;
    } else if (unit < 1000) {
        *out++ = static_cast<Unit>('0' + unit / 100);
        PutDigitPair(out, unit % 100);
        return out + 2;
    }
    PutDigitPair(out, unit / 100);
    PutDigitPair(out + 2, unit % 100);
    return out + 4;
}

// PutCode for a unit from 10000 to 65535, the units of CJK text: '#' and five digits, the last four
// worked out side by side in the lanes of one number and stored at once with the '#'. Writes
// eight bytes, of which the last two are room the caller leaves.
inline char* PutFiveDigitCode(char* out, unsigned unit) {
    if constexpr (std::endian::native != std::endian::little) return PutCode(out, unit);
    const unsigned head = unit / 10000;
    const unsigned rest = unit - head * 10000;
    const unsigned hundreds = (rest * 5243) >> 19;  // rest / 100, for rest below 43,699
    // The two pairs of digits in two 16-bit lanes; a lane's tens by x * 103 >> 10 (x below 179).
    const std::uint64_t pairs = hundreds | (std::uint64_t{rest - hundreds * 100} << 16);
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F;
    const std::uint64_t digits = tens | ((pairs - tens * 10) << 8);
    const std::uint64_t code =
        '#' | (std::uint64_t{'0' + head} << 8) | ((digits + 0x30303030) << 16);
    std::memcpy(out, &code, sizeof code);
    return out + 6;
}

// Decoding: every code of 128 or more outside the literals becomes the unit it names, inside a
// quoted literal joined with the literals that touch it ('abc'#20013'def' gives 'abc中def').
// A run is a literal of the result that holds a decoded unit; while it is open the text's own
// apostrophes are dropped, and the first unit outside the literals that is no code closes it.
template <typename Unit, typename Out>
class DecodeWriter {
  public:
    static constexpr unsigned kScan = kDecodeScan;

    explicit DecodeWriter(Out& out) : out_(out) {}

    // Whether a code was decoded: the result differs from the text.
    bool changed() const { return changed_; }

    void operator()(const FormSpan<Unit>& span) {
        switch (span.kind) {
            case SpanKind::Code:
                if (!openRun_) {
                    // A literal that ends right before the code gives up its closing apostrophe.
                    if (!closeTaken_) out_.Put(kFormApostrophe);
                    openRun_ = true;
                    changed_ = true;
                }
                closeTaken_ = false;
                out_.BodyStarts();
                out_.PutUnit(span.unit);
                return;
            case SpanKind::Plain:
            case SpanKind::SmallCode:
                if (openRun_) {
                    out_.Put(kFormApostrophe);
                    openRun_ = false;
                }
                break;
            case SpanKind::Open:
                out_.BodyStarts();
                if (!openRun_) out_.Put(kFormApostrophe);
                return;
            case SpanKind::Close:
                out_.BodyStarts();
                if (openRun_) return;
                if (span.unit != 0) {
                    closeTaken_ = true;
                } else {
                    out_.Put(kFormApostrophe);
                }
                return;
            case SpanKind::Quote:
            case SpanKind::Text:
            case SpanKind::High:
                break;
        }
        out_.BodyStarts();
        out_.Copy(span.begin, span.end);
    }

    // At the end of the text: a run still open closes, unless the text ends inside a literal.
    void Finish(bool inLiteral) {
        if (openRun_ && !inLiteral) out_.Put(kFormApostrophe);
        openRun_ = false;
    }

  private:
    Out& out_;
    bool openRun_ = false;
    bool closeTaken_ = false;
    bool changed_ = false;
};

// Encoding: every unit of 128 or more inside a quoted literal becomes its code, the apostrophes
// moved so that the codes stand outside the literals while the other units stay quoted
// ('abc中文def' gives 'abc'#20013#25991'def'). A doubled apostrophe is one unit below 128.
template <typename Unit, typename Out>
class EncodeWriter {
  public:
    static constexpr unsigned kScan = kEncodeScan;

    explicit EncodeWriter(Out& out) : out_(out) {}

    // Whether a unit was encoded: the result differs from the text.
    bool changed() const { return changed_; }

    void operator()(const FormSpan<Unit>& span) {
        switch (span.kind) {
            case SpanKind::Plain:
            case SpanKind::Code:
            case SpanKind::SmallCode:
                break;
            case SpanKind::Open:
                // Dropped when a unit of 128 or more follows: the code stands outside.
                out_.BodyStarts();
                if (span.unit < kFirstEncoded) out_.Put(kFormApostrophe);
                previous_ = Previous::Opening;
                return;
            case SpanKind::Close:
                // Dropped after a code: the result is outside a literal already.
                out_.BodyStarts();
                if (previous_ != Previous::High) out_.Put(kFormApostrophe);
                return;
            case SpanKind::Quote:
            case SpanKind::Text:
                if (previous_ == Previous::High) out_.Put(kFormApostrophe);  // reopen
                previous_ = Previous::Low;
                break;
            case SpanKind::High:
                if (previous_ == Previous::Low) out_.Put(kFormApostrophe);  // close
                previous_ = Previous::High;
                changed_ = true;
                out_.BodyStarts();
                out_.PutCodes(span.begin, span.end);
                return;
        }
        out_.BodyStarts();
        out_.Copy(span.begin, span.end);
    }

    // Nothing is added at the end, whatever the state.
    void Finish(bool /*inLiteral*/) {}

  private:
    // The unit before the current one inside a literal: the opening apostrophe, a unit below 128
    // (the result is inside a literal) or one of 128 or more (written as a code: outside).
    enum class Previous { Opening, Low, High };

    Out& out_;
    Previous previous_ = Previous::Opening;
    bool changed_ = false;
};

// Runs a writer over a whole text at once.
template <template <typename, typename> class Writer, typename Unit, typename Out>
bool ConvertWhole(const Unit* text, std::size_t n, Out& out) {
    Writer<Unit, Out> writer(out);
    FormScanner<Unit, Writer<Unit, Out>::kScan> scanner;
    scanner.Scan(text, n, true, writer);
    writer.Finish(scanner.InLiteral());
    return writer.changed();
}

}  // namespace corvalen
