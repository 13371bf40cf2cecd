#include "EngineText.h"

#include <cstring>

#include "ScanKernels.h"
#include "Utf16.h"

namespace corvalen::cli::engine {

bool IsAscii(const char* s, std::size_t n) {
    std::size_t i = 0;
#ifdef CORVALEN_HAVE_SSE2
    for (; i + 16 <= n; i += 16) {
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))) != 0)
            return false;
    }
#endif
    for (; i < n; ++i) {
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    }
    return true;
}

std::size_t FindNul(const char* s, std::size_t n) {
    const void* nul = std::memchr(s, 0, n);
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - s) : n;
}

std::size_t CheckUtf8Scalar(const char* text, std::size_t n, bool final, std::size_t& whole) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    whole = n;
    while (i < n) {
#ifdef CORVALEN_HAVE_SSE2
        while (i + 16 <= n &&
               _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))) == 0)
            i += 16;
#endif
        while (i < n && s[i] < 0x80)
            ++i;
        if (i >= n) break;
        // A byte that starts no sequence fails below, where Utf8SequenceAt gives 0.
        const Utf8Lead lead = Utf8LeadOf(s[i]);
        if (n - i < lead.length) {
            // Cut short by the piece's end: ill-formed if what is there already is.
            for (std::size_t k = 1; i + k < n; ++k) {
                const unsigned char b = s[i + k];
                if (k == 1 ? (b < lead.low || b > lead.high) : !IsUtf8Continuation(b)) return i;
            }
            if (final) return i;
            whole = i;
            return n;
        }
        const std::size_t length = Utf8SequenceAt(s, i, n);
        if (length == 0) return i;
        i += length;
    }
    return n;
}

namespace {

#ifdef CORVALEN_HAVE_AVX2
__attribute__((target("avx2"))) inline __m256i HighNibbles(__m256i bytes) {
    return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
}

// Thirty-two bytes at a time, each byte judged by the three before it through three tables
// looked up by nibbles: the high nibble of the byte before, its low nibble, and the high nibble
// of the byte itself. Each entry is the set of faults its nibble can be part of; a fault is a
// bit set in all three. The bytes that must be the second or third continuation byte of a
// sequence are found apart, from the bytes two and three before.
// Returns where the blocks stopped: the end of the last block without a fault, so that whatever
// follows (a faulty block, or the tail of fewer than 32 bytes) is judged by the reference.
__attribute__((target("avx2"))) std::size_t WellFormedBlocksAvx2(const unsigned char* s,
                                                                 std::size_t n) {
    // The faults, one bit each; bits 6 and 7 name two faults apiece, told apart by the tables.
    constexpr char kTooShort = 1 << 0;   // a lead byte or ASCII, then no continuation byte
    constexpr char kTooLong = 1 << 1;    // ASCII, then a continuation byte
    constexpr char kOverlong3 = 1 << 2;  // E0 80..9F
    constexpr char kTooLarge = 1 << 3;   // F4 90..BF, F5..FF
    constexpr char kSurrogate = 1 << 4;  // ED A0..BF
    constexpr char kOverlong2 = 1 << 5;  // C0, C1
    constexpr char kTooLarge1000 = 1 << 6;
    constexpr char kOverlong4 = 1 << 6;                    // F0 80..8F
    constexpr char kTwoConts = static_cast<char>(1 << 7);  // a continuation byte after another
    constexpr char kCarry = kTooShort | kTooLong | kTwoConts;
    const __m256i highOfPrevious = _mm256_setr_epi8(
        kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts,
        kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
        kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4,
        kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts,
        kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
        kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4);
    constexpr char kLarge = kCarry | kTooLarge | kTooLarge1000;
    const __m256i lowOfPrevious = _mm256_setr_epi8(
        kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
        kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge,
        kLarge | kSurrogate, kLarge, kLarge, kCarry | kOverlong3 | kOverlong2 | kOverlong4,
        kCarry | kOverlong2, kCarry, kCarry, kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge,
        kLarge, kLarge, kLarge, kLarge, kLarge | kSurrogate, kLarge, kLarge);
    constexpr char kCont80 =
        kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4;
    constexpr char kCont90 = kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge;
    constexpr char kContA0 = kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge;
    const __m256i highOfByte = _mm256_setr_epi8(
        kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
        kCont80, kCont90, kContA0, kContA0, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
        kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kCont80,
        kCont90, kContA0, kContA0, kTooShort, kTooShort, kTooShort, kTooShort);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    // A lead byte near the block's end whose sequence the block does not finish.
    const __m256i incompleteAbove =
        _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                         static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
    __m256i previous = _mm256_setzero_si256();
    __m256i incomplete = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        __m256i fault;
        if (_mm256_movemask_epi8(block) == 0) {
            fault = incomplete;
            incomplete = _mm256_setzero_si256();
        } else {
            // The block shifted by one, two and three bytes, the previous block's end in front.
            const __m256i joined = _mm256_permute2x128_si256(previous, block, 0x21);
            const __m256i before1 = _mm256_alignr_epi8(block, joined, 16 - 1);
            const __m256i before2 = _mm256_alignr_epi8(block, joined, 16 - 2);
            const __m256i before3 = _mm256_alignr_epi8(block, joined, 16 - 3);
            const __m256i faults = _mm256_and_si256(
                _mm256_and_si256(
                    _mm256_shuffle_epi8(highOfPrevious, HighNibbles(before1)),
                    _mm256_shuffle_epi8(lowOfPrevious, _mm256_and_si256(before1, nibble))),
                _mm256_shuffle_epi8(highOfByte, HighNibbles(block)));
            // Bytes two after E0..FF or three after F0..FF must be continuations: there the
            // two-continuations bit is expected, anywhere else a fault.
            const __m256i third = _mm256_subs_epu8(before2, _mm256_set1_epi8(0xE0 - 0x80));
            const __m256i fourth = _mm256_subs_epu8(before3, _mm256_set1_epi8(0xF0 - 0x80));
            const __m256i must = _mm256_and_si256(_mm256_or_si256(third, fourth),
                                                  _mm256_set1_epi8(static_cast<char>(0x80)));
            fault = _mm256_xor_si256(must, faults);
            incomplete = _mm256_subs_epu8(block, incompleteAbove);
        }
        if (!_mm256_testz_si256(fault, fault)) break;
        previous = block;
    }
    return i;
}
#endif

}  // namespace

bool HasAvx2() {
#ifdef CORVALEN_HAVE_AVX2
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

std::size_t CheckUtf8(const char* text, std::size_t n, bool final, std::size_t& whole) {
    if (!HasAvx2() || n < 64) return CheckUtf8Scalar(text, n, final, whole);
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t from = 0;
#ifdef CORVALEN_HAVE_AVX2
    from = WellFormedBlocksAvx2(s, n);
#endif
    // Everything before from is well-formed but the last sequence, which its end may cut: the
    // reference goes on from that sequence's first byte, at most four bytes back.
    const std::size_t blocks = from;
    while (from > 0 && blocks - from < 4) {
        --from;
        if (!IsUtf8Continuation(s[from])) break;
    }
    const std::size_t bad = CheckUtf8Scalar(text + from, n - from, final, whole);
    whole += from;
    return bad + from;
}

void AppendUnitsAsUtf8(std::string& out, std::u16string_view units) {
    // At most three bytes a unit: a pair's four bytes stand for two units.
    const std::size_t start = out.size();
    out.resize(start + 3 * units.size());
    char* to = out.data() + start;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (StartsPair(units, i)) {
            to = PutUtf8(to, PairCodePoint(units[i], units[i + 1]));
            ++i;
        } else {
            to = PutUtf8(to, units[i]);
        }
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
}

void AppendUtf8AsUnits(std::u16string& out, std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t start = out.size();
    out.resize(start + bytes.size());  // never more units than bytes
    char16_t* to = out.data() + start;
    for (std::size_t i = 0; i < bytes.size();) {
        if (s[i] < 0x80) {
            *to++ = s[i++];
            continue;
        }
        const std::size_t length = Utf8LengthOf(s[i]);
        to += PutUnits(to, Utf8CodePoint(s + i, length));
        i += length;
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
}

}  // namespace corvalen::cli::engine
