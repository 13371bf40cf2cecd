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

std::size_t CheckUtf8(const char* text, std::size_t n, bool final, std::size_t& whole) {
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
        const Utf8Lead lead = Utf8LeadOf(s[i]);
        if (lead.length == 0) return i;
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
