#include "ConversionPlace.h"

#include <algorithm>

#include "FormWriters.h"

namespace corvalen {
namespace {

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The length of a unit's code: '#' and three to five digits.
std::size_t CodeLength(char16_t unit) {
    return unit >= 10000 ? 6 : unit >= 1000 ? 5 : 4;
}

// An output that writes nothing: it counts what a conversion writes, and notes where the span
// that holds the target place puts its apostrophes and its own units.
class PlaceOut {
  public:
    explicit PlaceOut(const char16_t* target) : target_(target) {}

    bool found() const { return found_; }
    const ConvertedPlace& place() const { return place_; }
    std::size_t count() const { return count_; }

    // The span the writer takes next.
    void Span(const FormSpan<char16_t>& span) {
        holds_ = !found_ && span.begin <= target_ && target_ < span.end;
        if (!holds_) return;
        found_ = true;
        atStart_ = target_ == span.begin;
        place_.before = count_;
    }

    void BodyStarts() {
        if (!holds_) return;
        place_.after = count_;
        if (!atStart_) place_.before = count_;  // inside a code: the start of what it gives
        // Between the two codes of a pair: before the pair.
        nextCode_ = true;
    }
    void Copy(const char16_t* begin, const char16_t* end) {
        if (holds_ && target_ > begin) {
            std::size_t at = count_ + static_cast<std::size_t>(target_ - begin);
            if (IsHighSurrogate(target_[-1]) && IsLowSurrogate(target_[0])) --at;
            place_ = {at, at};
        }
        nextCode_ = false;
        Wrote(end - begin, end[-1]);
    }
    void Put(char16_t unit) {
        nextCode_ = false;
        Wrote(1, unit);
    }
    void PutUnit(char16_t unit) {
        if (nextCode_ && IsHighSurrogate(last_) && IsLowSurrogate(unit)) {
            place_.before = place_.after = count_ - 1;
        }
        nextCode_ = false;
        Wrote(1, unit);
    }
    void PutCodes(const char16_t* begin, const char16_t* end) {
        for (const char16_t* p = begin; p < end; ++p) {
            if (holds_ && p == target_ && p > begin) place_.before = place_.after = count_;
            count_ += CodeLength(*p);
        }
        nextCode_ = false;
        last_ = u'0';
    }

  private:
    void Wrote(std::ptrdiff_t n, char16_t last) {
        count_ += static_cast<std::size_t>(n);
        last_ = last;
    }

    const char16_t* target_;
    ConvertedPlace place_;
    std::size_t count_ = 0;
    char16_t last_ = 0;
    bool holds_ = false;
    bool atStart_ = false;
    bool found_ = false;
    bool nextCode_ = false;
};

template <template <typename, typename> class Writer>
ConvertedPlace PlaceWith(std::u16string_view text, std::size_t offset) {
    // Scanned in pieces, so that a place near the start costs no more than its piece.
    constexpr std::size_t kPiece = 1 << 14;
    const char16_t* const base = text.data();
    PlaceOut out(base + offset);
    Writer<char16_t, PlaceOut> writer(out);
    FormScanner<char16_t, Writer<char16_t, PlaceOut>::kScan> scanner;
    const auto sink = [&](const FormSpan<char16_t>& span) {
        out.Span(span);
        writer(span);
    };
    for (std::size_t at = 0; at < text.size() && !out.found();) {
        const std::size_t piece = std::min(kPiece, text.size() - at);
        at += scanner.Scan(base + at, piece, at + piece == text.size(), sink);
    }
    if (out.found()) return out.place();
    // The end of the text: before and after what the end adds (a run's closing apostrophe).
    ConvertedPlace end;
    end.before = out.count();
    writer.Finish(scanner.InLiteral());
    end.after = out.count();
    return end;
}

}  // namespace

ConvertedPlace ConvertedPlaceOf(std::u16string_view text, std::size_t offset,
                                ConversionDirection direction) {
    offset = std::min(offset, text.size());
    return direction == ConversionDirection::Decode ? PlaceWith<DecodeWriter>(text, offset)
                                                    : PlaceWith<EncodeWriter>(text, offset);
}

std::size_t ConvertedOffset(std::u16string_view text, std::size_t offset,
                            ConversionDirection direction) {
    return ConvertedPlaceOf(text, offset, direction).after;
}

std::pair<std::size_t, std::size_t> ConvertedRange(std::u16string_view text, std::size_t start,
                                                   std::size_t end, ConversionDirection direction) {
    const std::size_t first = ConvertedOffset(text, start, direction);
    if (end <= start) return {first, first};
    return {first, std::max(first, ConvertedPlaceOf(text, end, direction).before)};
}

}  // namespace corvalen
