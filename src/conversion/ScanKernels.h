// The searches the form scanner spends its time in: the first unit of a small set, in text whose
// units are UTF-16 code units or bytes whose ASCII bytes are ASCII characters. Short stretches
// are looked at inline, sixteen bytes at a time with SSE2 (which every x86-64 processor has);
// longer ones go to a loop chosen once at run time, with AVX2 where the processor has it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define CORVALEN_HAVE_SSE2 1
#endif

namespace corvalen::scan {

// What stops a search.
enum class Stop : std::uint8_t {
    Apostrophe,        // '
    ApostropheOrHash,  // ' or #
    ApostropheOrHigh,  // ' or a unit of 128 or more
    Low,               // a unit below 128
};

template <typename Unit>
constexpr bool Stops(Stop stop, Unit unit) {
    const auto u = static_cast<std::make_unsigned_t<Unit>>(unit);
    switch (stop) {
        case Stop::Apostrophe:
            return u == '\'';
        case Stop::ApostropheOrHash:
            return u == '\'' || u == '#';
        case Stop::ApostropheOrHigh:
            return u == '\'' || u >= 0x80;
        case Stop::Low:
            return u < 0x80;
    }
    return true;
}

// The long-stretch loops, chosen at the first call: p + 16 bytes <= e on entry.
const char* FindLong(Stop stop, const char* p, const char* e);
const char16_t* FindLong(Stop stop, const char16_t* p, const char16_t* e);

// The name of the loops in use ("avx2", "sse2" or "scalar"), for benchmarks.
const char* LongLoopName();

// The long-stretch loops one by one, for tests that hold each to the plain search: whether this
// build and processor run a loop, and FindLong with a loop that runs.
enum class LongLoop : std::uint8_t { Scalar, Sse2, Avx2 };
bool CanRun(LongLoop loop);
const char* FindLongWith(LongLoop loop, Stop stop, const char* p, const char* e);
const char16_t* FindLongWith(LongLoop loop, Stop stop, const char16_t* p, const char16_t* e);

#ifdef CORVALEN_HAVE_SSE2
// The stop bits of sixteen bytes: one bit per byte, or two per UTF-16 unit.
template <Stop S, typename Unit>
inline unsigned StopBits(__m128i block) {
    constexpr bool wide = sizeof(Unit) == 2;
    const __m128i apostrophe = wide ? _mm_set1_epi16('\'') : _mm_set1_epi8('\'');
    const auto eq = [&](__m128i x, __m128i y) {
        return wide ? _mm_cmpeq_epi16(x, y) : _mm_cmpeq_epi8(x, y);
    };
    // Set in the lanes of units of 128 or more.
    const auto high = [&] {
        if constexpr (wide) {
            const __m128i bits = _mm_and_si128(block, _mm_set1_epi16(static_cast<short>(0xFF80)));
            return _mm_xor_si128(_mm_cmpeq_epi16(bits, _mm_setzero_si128()), _mm_set1_epi16(-1));
        } else {
            return _mm_cmplt_epi8(block, _mm_setzero_si128());
        }
    };
    __m128i hits;
    if constexpr (S == Stop::Apostrophe) {
        hits = eq(block, apostrophe);
    } else if constexpr (S == Stop::ApostropheOrHash) {
        const __m128i hash = wide ? _mm_set1_epi16('#') : _mm_set1_epi8('#');
        hits = _mm_or_si128(eq(block, apostrophe), eq(block, hash));
    } else if constexpr (S == Stop::ApostropheOrHigh) {
        hits = _mm_or_si128(eq(block, apostrophe), high());
    } else {
        hits = _mm_xor_si128(high(), _mm_set1_epi8(-1));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

// The first unit in [p, e) that S stops at, or e. The first 32 bytes are looked at here, the
// rest by the long loop.
template <Stop S, typename Unit>
inline const Unit* Find(const Unit* p, const Unit* e) {
    constexpr std::size_t perBlock = 16 / sizeof(Unit);
#ifdef CORVALEN_HAVE_SSE2
    for (int block = 0; block < 2; ++block) {
        if (static_cast<std::size_t>(e - p) < perBlock) break;
        const unsigned bits =
            StopBits<S, Unit>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        if (bits != 0) return p + std::countr_zero(bits) / sizeof(Unit);
        p += perBlock;
    }
    if (static_cast<std::size_t>(e - p) >= perBlock) return FindLong(S, p, e);
#else
    if (static_cast<std::size_t>(e - p) >= 2 * perBlock) return FindLong(S, p, e);
#endif
    while (p < e && !Stops(S, *p))
        ++p;
    return p;
}

}  // namespace corvalen::scan
