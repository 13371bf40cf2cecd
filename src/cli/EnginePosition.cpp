#include "EnginePosition.h"

#include <bit>
#include <optional>
#include <string>

#include "CodePage.h"
#include "ScanKernels.h"
#include "Utf16.h"

namespace corvalen::cli::engine {
namespace {

constexpr bool IsBreak(char c) {
    return c == '\n' || c == '\r';
}

#ifdef CORVALEN_HAVE_AVX2
// The sum of the 32 byte counters.
__attribute__((target("avx2"))) std::uint64_t SumBytes(__m256i counts) {
    const __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
    const __m128i half =
        _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(half)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half)));
}

// The line breaks and the CR LF pairs of the 32-byte blocks from i on that have a byte after
// them; i is left after the last.
__attribute__((target("avx2"))) void CountLineBreaksAvx2(const char* s, std::size_t n,
                                                         std::size_t& i, std::uint64_t& breaks,
                                                         std::uint64_t& pairs) {
    // Byte counters, each taking one from every block, summed before they can overflow.
    const __m256i wantLf = _mm256_set1_epi8('\n');
    const __m256i wantCr = _mm256_set1_epi8('\r');
    while (i + 33 <= n) {
        __m256i breakCounts = _mm256_setzero_si256();
        __m256i pairCounts = _mm256_setzero_si256();
        for (int round = 0; round < 255 && i + 33 <= n; ++round, i += 32) {
            const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
            const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 1));
            const __m256i cr = _mm256_cmpeq_epi8(block, wantCr);
            const __m256i lf = _mm256_cmpeq_epi8(block, wantLf);
            breakCounts = _mm256_sub_epi8(breakCounts, _mm256_or_si256(cr, lf));
            pairCounts =
                _mm256_sub_epi8(pairCounts, _mm256_and_si256(cr, _mm256_cmpeq_epi8(next, wantLf)));
        }
        breaks += SumBytes(breakCounts);
        pairs += SumBytes(pairCounts);
    }
}
#endif

// CR LF, a lone CR and a lone LF, each once; afterCr: the byte before s was a CR.
std::uint64_t CountLineBreaks(const char* s, std::size_t n, bool afterCr) {
    std::uint64_t breaks = 0;
    std::uint64_t pairs = afterCr && s[0] == '\n' ? 1 : 0;
    std::size_t i = 0;
#ifdef CORVALEN_HAVE_AVX2
    if (HasAvx2()) CountLineBreaksAvx2(s, n, i, breaks, pairs);
#endif
#ifdef CORVALEN_HAVE_SSE2
    // Byte counters, each taking one from every block, summed before they can overflow.
    const __m128i wantLf = _mm_set1_epi8('\n');
    const __m128i wantCr = _mm_set1_epi8('\r');
    const auto sum = [](__m128i counts) {
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        return static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
               static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    };
    while (i + 17 <= n) {
        __m128i breakCounts = _mm_setzero_si128();
        __m128i pairCounts = _mm_setzero_si128();
        for (int round = 0; round < 255 && i + 17 <= n; ++round, i += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
            const __m128i cr = _mm_cmpeq_epi8(block, wantCr);
            const __m128i lf = _mm_cmpeq_epi8(block, wantLf);
            breakCounts = _mm_sub_epi8(breakCounts, _mm_or_si128(cr, lf));
            pairCounts = _mm_sub_epi8(pairCounts, _mm_and_si128(cr, _mm_cmpeq_epi8(next, wantLf)));
        }
        breaks += sum(breakCounts);
        pairs += sum(pairCounts);
    }
#endif
    for (; i < n; ++i) {
        breaks += IsBreak(s[i]);
        pairs += s[i] == '\r' && i + 1 < n && s[i + 1] == '\n';
    }
    return breaks - pairs;
}

// Where the bytes after the last line break start; 0 when there is none.
std::size_t AfterLastBreak(const char* s, std::size_t n) {
    std::size_t end = n;
#ifdef CORVALEN_HAVE_SSE2
    const __m128i wantLf = _mm_set1_epi8('\n');
    const __m128i wantCr = _mm_set1_epi8('\r');
    while (end >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + end - 16));
        const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, wantLf), _mm_cmpeq_epi8(block, wantCr))));
        if (hits != 0) return end - 16 + 32 - static_cast<std::size_t>(std::countl_zero(hits));
        end -= 16;
    }
#endif
    while (end > 0 && !IsBreak(s[end - 1]))
        --end;
    return end;
}

// The bytes that start a UTF-8 sequence (a pair's four bytes and a lone surrogate's three are
// one character each).
std::uint64_t CountSequences(const char* s, std::size_t n) {
    std::uint64_t count = 0;
    std::size_t i = 0;
#ifdef CORVALEN_HAVE_SSE2
    // A continuation byte is below -64 as a signed byte.
    const __m128i limit = _mm_set1_epi8(-65);
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const unsigned starts =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(block, limit)));
        count += static_cast<std::uint64_t>(std::popcount(starts));
    }
#endif
    for (; i < n; ++i)
        count += !IsUtf8Continuation(static_cast<unsigned char>(s[i]));
    return count;
}

}  // namespace

void Position::AdvanceUnits(std::u16string_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit == u'\n') {
            if (!afterCr) ++line;
            column = 0;
        } else if (unit == u'\r') {
            ++line;
            column = 0;
        } else if (!SplitsPair(units, i)) {
            ++column;
        }
        afterCr = unit == u'\r';
    }
}

void Position::AdvanceBytes(std::string_view bytes, Scan scan) {
    const char* s = bytes.data();
    const std::size_t n = bytes.size();
    if (n == 0) return;
    line += CountLineBreaks(s, n, afterCr);
    const std::size_t from = AfterLastBreak(s, n);
    if (from > 0) column = 0;
    column += CountCharacters(bytes.substr(from), scan);
    afterCr = s[n - 1] == '\r';
}

std::uint64_t Position::CountCharacters(std::string_view bytes, Scan scan) {
    switch (scan) {
        case Scan::SingleByte:
            return bytes.size();
        case Scan::Utf8:
            return CountSequences(bytes.data(), bytes.size());
        case Scan::MultiByte:
            break;
    }
    const auto units = AnsiToUtf16Exact(bytes);
    if (!units) return bytes.size();
    Position p;
    p.AdvanceUnits(*units);
    return p.column;
}

}  // namespace corvalen::cli::engine
