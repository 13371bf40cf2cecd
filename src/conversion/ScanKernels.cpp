/*
 * Implements the long-stretch searches declared in ScanKernels.h: a plain loop, an SSE2 loop that
 * looks at 32 bytes a step, and an AVX2 loop built with a per-function target attribute, so the
 * rest of the build needs no AVX2 flag. Chosen picks AVX2 when the processor reports it, else SSE2
 * when the build has it, else the plain loop. FindAny turns the run-time Stop into a template
 * argument, so each loop is compiled once per stop set. FindLong always uses the chosen loop;
 * FindLongWith uses whichever loop the caller names. Every vector loop hands its short tail to
 * FindScalar.
 */
#include "ScanKernels.h"

#if defined(CORVALEN_HAVE_SSE2) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Defined only under SSE2 with GCC or Clang, because the AVX2 code needs the target attribute and
// __builtin_cpu_supports.
#define CORVALEN_HAVE_AVX2 1
#endif

namespace corvalen::scan {
namespace {

template <Stop S, typename Unit>
const Unit* FindScalar(const Unit* p, const Unit* e) {
    while (p < e && !Stops(S, *p))
        ++p;
    return p;
}

#ifdef CORVALEN_HAVE_SSE2
template <Stop S, typename Unit>
const Unit* FindSse2(const Unit* p, const Unit* e) {
    constexpr std::size_t perBlock = 16 / sizeof(Unit);
    // Two 16-byte blocks a step; fewer than 32 bytes left go to the plain loop.
    for (; static_cast<std::size_t>(e - p) >= 2 * perBlock; p += 2 * perBlock) {
        const auto* at = reinterpret_cast<const __m128i*>(p);
        const unsigned low = StopBits<S, Unit>(_mm_loadu_si128(at));
        const unsigned high = StopBits<S, Unit>(_mm_loadu_si128(at + 1));
        if ((low | high) != 0) {
            // The second block's bits are shifted up 16 so the mask covers 32 bytes in order. A
            // UTF-16 unit sets two bits, so the lowest set bit divided by 2 is the unit's index:
            // bits 0b1100 gives countr_zero 2, so unit 1.
            const unsigned bits = low | (high << 16);
            return p + std::countr_zero(bits) / sizeof(Unit);
        }
    }
    return FindScalar<S>(p, e);
}
#endif

#ifdef CORVALEN_HAVE_AVX2
template <bool Wide>
__attribute__((target("avx2"))) inline __m256i Equal256(__m256i x, __m256i y) {
    return Wide ? _mm256_cmpeq_epi16(x, y) : _mm256_cmpeq_epi8(x, y);
}

// The stop bits of 32 bytes.
template <Stop S, typename Unit>
__attribute__((target("avx2"))) inline unsigned StopBits256(__m256i block) {
    constexpr bool wide = sizeof(Unit) == 2;
    const __m256i apostrophe = wide ? _mm256_set1_epi16('\'') : _mm256_set1_epi8('\'');
    const __m256i ones = _mm256_set1_epi8(-1);
    __m256i high;
    if constexpr (wide) {
        // A UTF-16 unit is 128 or more exactly when it has a bit in 0xFF80; comparing with zero
        // and inverting marks those lanes.
        const __m256i bits = _mm256_and_si256(block, _mm256_set1_epi16(static_cast<short>(0xFF80)));
        high = _mm256_xor_si256(_mm256_cmpeq_epi16(bits, _mm256_setzero_si256()), ones);
    } else {
        // Signed compare: 0 > byte holds just for bytes with the top bit set, those of 128 or
        // more.
        high = _mm256_cmpgt_epi8(_mm256_setzero_si256(), block);
    }
    __m256i hits;
    if constexpr (S == Stop::Apostrophe) {
        hits = Equal256<wide>(block, apostrophe);
    } else if constexpr (S == Stop::ApostropheOrHash) {
        const __m256i hash = wide ? _mm256_set1_epi16('#') : _mm256_set1_epi8('#');
        hits = _mm256_or_si256(Equal256<wide>(block, apostrophe), Equal256<wide>(block, hash));
    } else if constexpr (S == Stop::ApostropheOrHigh) {
        hits = _mm256_or_si256(Equal256<wide>(block, apostrophe), high);
    } else {
        // Low stops are the lanes that are not high.
        hits = _mm256_xor_si256(high, ones);
    }
    return static_cast<unsigned>(_mm256_movemask_epi8(hits));
}

template <Stop S, typename Unit>
__attribute__((target("avx2"))) const Unit* FindAvx2(const Unit* p, const Unit* e) {
    constexpr std::size_t perBlock = 32 / sizeof(Unit);
    for (; static_cast<std::size_t>(e - p) >= perBlock; p += perBlock) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        // The 32-bit movemask has one bit per byte, so the same division by sizeof(Unit) turns it
        // into a unit index.
        if (const unsigned bits = StopBits256<S, Unit>(block))
            return p + std::countr_zero(bits) / sizeof(Unit);
    }
    return FindScalar<S>(p, e);
}
#endif

bool HasAvx2() {
#ifdef CORVALEN_HAVE_AVX2
    // The processor is asked on the first call only; the static keeps the answer for every later
    // call.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

LongLoop Chosen() {
    if (HasAvx2()) return LongLoop::Avx2;
#ifdef CORVALEN_HAVE_SSE2
    return LongLoop::Sse2;
#else
    return LongLoop::Scalar;
#endif
}

template <Stop S, typename Unit>
const Unit* FindWith(LongLoop loops, const Unit* p, const Unit* e) {
#ifdef CORVALEN_HAVE_AVX2
    if (loops == LongLoop::Avx2) return FindAvx2<S>(p, e);
#endif
#ifdef CORVALEN_HAVE_SSE2
    // Any loop other than Scalar lands here, so Avx2 asked of a build without AVX2 runs SSE2.
    if (loops != LongLoop::Scalar) return FindSse2<S>(p, e);
#endif
    (void)loops;
    return FindScalar<S>(p, e);
}

template <typename Unit>
const Unit* FindAny(LongLoop loops, Stop stop, const Unit* p, const Unit* e) {
    switch (stop) {
        case Stop::Apostrophe:
            return FindWith<Stop::Apostrophe>(loops, p, e);
        case Stop::ApostropheOrHash:
            return FindWith<Stop::ApostropheOrHash>(loops, p, e);
        case Stop::ApostropheOrHigh:
            return FindWith<Stop::ApostropheOrHigh>(loops, p, e);
        case Stop::Low:
            return FindWith<Stop::Low>(loops, p, e);
    }
    // Reached only for a value outside the enum: treated as finding no stop.
    return e;
}

}  // namespace

const char* FindLong(Stop stop, const char* p, const char* e) {
    return FindAny(Chosen(), stop, p, e);
}

const char16_t* FindLong(Stop stop, const char16_t* p, const char16_t* e) {
    return FindAny(Chosen(), stop, p, e);
}

// Avx2 depends on both the build and the processor, Sse2 on the build alone.
bool CanRun(LongLoop loop) {
    switch (loop) {
        case LongLoop::Avx2:
            return HasAvx2();
        case LongLoop::Sse2:
#ifdef CORVALEN_HAVE_SSE2
            return true;
#else
            return false;
#endif
        case LongLoop::Scalar:
            return true;
    }
    return false;
}

const char* FindLongWith(LongLoop loop, Stop stop, const char* p, const char* e) {
    return FindAny(loop, stop, p, e);
}

const char16_t* FindLongWith(LongLoop loop, Stop stop, const char16_t* p, const char16_t* e) {
    return FindAny(loop, stop, p, e);
}

const char* LongLoopName() {
    switch (Chosen()) {
        case LongLoop::Avx2:
            return "avx2";
        case LongLoop::Sse2:
            return "sse2";
        case LongLoop::Scalar:
            return "scalar";
    }
    return "scalar";
}

}  // namespace corvalen::scan
