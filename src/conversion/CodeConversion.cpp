#include "CodeConversion.h"

#include <algorithm>
#include <cstring>

#include "FormWriters.h"

namespace corvalen {
namespace {

// Writes into a buffer made large enough beforehand.
class UnitsOut {
  public:
    // text ends at textEnd and the buffer at limit: a short copy may read and write a whole
    // block past its end where both have room.
    UnitsOut(char16_t* at, char16_t* limit, const char16_t* textEnd)
        : at_(at), limit_(limit), textEnd_(textEnd) {}
    char16_t* at() const { return at_; }

    void Copy(const char16_t* begin, const char16_t* end) {
        const std::size_t n = static_cast<std::size_t>(end - begin);
#ifdef CORVALEN_HAVE_SSE2
        constexpr std::size_t kBlock = 8;  // units in 16 bytes
        if (n <= 2 * kBlock && textEnd_ - begin >= static_cast<std::ptrdiff_t>(2 * kBlock) &&
            limit_ - at_ >= static_cast<std::ptrdiff_t>(2 * kBlock)) {
            const auto* from = reinterpret_cast<const __m128i*>(begin);
            auto* to = reinterpret_cast<__m128i*>(at_);
            _mm_storeu_si128(to, _mm_loadu_si128(from));
            _mm_storeu_si128(to + 1, _mm_loadu_si128(from + 1));
            at_ += n;
            return;
        }
#endif
        std::memcpy(at_, begin, n * sizeof(char16_t));
        at_ += n;
    }
    void Put(char16_t unit) {
        *at_++ = unit;
    }
    void PutUnit(char16_t unit) {
        *at_++ = unit;
    }
    void PutCodes(const char16_t* begin, const char16_t* end) {
        for (; begin < end; ++begin)
            at_ = PutCode(at_, *begin);
    }
    void BodyStarts() {}

  private:
    char16_t* at_;
    char16_t* const limit_;
    const char16_t* const textEnd_;
};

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

// A new text of at most capacity units, written by write(UnitsOut&) without filling it first.
template <typename Write>
std::u16string WriteText(std::u16string_view text, std::size_t capacity, Write write) {
    std::u16string result;
    const auto fill = [&](char16_t* data, std::size_t size) {
        UnitsOut out(data, data + size, text.data() + text.size());
        write(out);
        return static_cast<std::size_t>(out.at() - data);
    };
#ifdef __cpp_lib_string_resize_and_overwrite
    result.resize_and_overwrite(capacity, fill);
#else
    result.resize(capacity);
    result.resize(fill(result.data(), capacity));
#endif
    return result;
}

}  // namespace

bool ReadCharacterCode(std::u16string_view afterHash, char16_t& unit, int& consumed) {
    consumed = ReadCode(afterHash.data(), afterHash.size(), unit);
    return consumed > 0;
}

std::u16string CodesToChars(std::u16string_view text) {
    // Every span writes at most what it takes, except a run's closing apostrophe, which the code
    // that opened the run paid for (it took at least four units and wrote at most two): the
    // text's length always suffices.
    return WriteText(text, text.size(), [&](UnitsOut& out) {
        ConvertWhole<DecodeWriter>(text.data(), text.size(), out);
    });
}

std::u16string CharsToCodes(std::u16string_view text) {
    // Room: every unit writes at most itself, except a unit of 128 or more, which writes '#' and
    // at most five digits; and each row of such units inside a literal may add two apostrophes,
    // one closing the result's literal before it and one reopening it after. A row needs a unit
    // below 128 right before it (an apostrophe or another unit of the literal), so there are no
    // more rows than units below 128. Made once with that bound, the result never grows.
    const std::size_t n = text.size();
    const std::size_t encodable = CountEncodable(text);
    return WriteText(
        text, n + 5 * encodable + 2 * std::min(encodable, n - encodable),
        [&](UnitsOut& out) { ConvertWhole<EncodeWriter>(text.data(), text.size(), out); });
}

std::size_t ConversionPieceEnd(std::u16string_view text, std::size_t start, std::size_t length) {
    // After a line break outside the literals neither conversion carries anything over: no
    // literal and no run is open, and no code takes in a line break. The text is scanned in
    // pieces, so that a cut near start costs no more than its piece.
    constexpr std::size_t kPiece = 4096;
    const std::size_t n = text.size();
    const char16_t* const base = text.data();
    std::size_t cut = n;
    const auto lookForCut = [&](const FormSpan<char16_t>& span) {
        if (span.kind != SpanKind::Plain || cut != n) return;
        for (const char16_t* p = span.begin; p < span.end; ++p) {
            const std::size_t i = static_cast<std::size_t>(p - base);
            if (i + 1 - start < length) continue;
            if (*p == u'\n' || (*p == u'\r' && (i + 1 == n || base[i + 1] != u'\n'))) {
                cut = i + 1;
                return;
            }
        }
    };
    FormScanner<char16_t, kDecodeScan> scanner;
    for (std::size_t at = start; at < n && cut == n;) {
        const std::size_t piece = std::min(kPiece, n - at);
        const bool final = at + piece == n;
        // A piece that is not the last is far longer than what a scan holds back.
        at += scanner.Scan(base + at, piece, final, lookForCut);
    }
    return cut;
}

}  // namespace corvalen
