// The engine's working bytes: UTF-8 (a lone surrogate as its three bytes, so that UTF-16 with
// lone surrogates passes through exactly), the single-byte code page, or a code page of more
// bytes a character. In all three every byte below 0x30 is a character of its own, and '#', the
// apostrophe, digits, blanks, signs, '$', 'x' and line breaks are the ASCII bytes of those
// characters: the form scanner reads them all alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ScanKernels.h"

// AVX2 loops, compiled for the processors that have it and chosen at run time (HasAvx2).
#if defined(CORVALEN_HAVE_SSE2) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define CORVALEN_HAVE_AVX2 1
#endif

namespace corvalen::cli::engine {

// How the working bytes make characters.
enum class Scan { Utf8, SingleByte, MultiByte };

// The combining accents that code pages join with the letter before them.
inline bool IsCombiningAccent(char32_t unit) {
    return unit >= 0x0300 && unit <= 0x036F;
}

// Whether the processor has AVX2; asked once.
bool HasAvx2();

// Whether the bytes are all below 0x80.
bool IsAscii(const char* s, std::size_t n);

// The first NUL byte in [s, s + n), as an offset; n when there is none.
std::size_t FindNul(const char* s, std::size_t n);

// Strict UTF-8: the offset of the first ill-formed sequence, or n. A sequence cut short by n is
// ill-formed when its bytes so far already are, or when final; otherwise whole is where it
// starts (n when none is cut).
// Blocks of 32 bytes at a time where the processor has AVX2.
std::size_t CheckUtf8(const char* text, std::size_t n, bool final, std::size_t& whole);
// The same a byte at a time: the reference the tests hold the fast one to.
std::size_t CheckUtf8Scalar(const char* text, std::size_t n, bool final, std::size_t& whole);

// UTF-16 units as working bytes; the working bytes (whole sequences) as units.
void AppendUnitsAsUtf8(std::string& out, std::u16string_view units);
void AppendUtf8AsUnits(std::u16string& out, std::string_view bytes);

}  // namespace corvalen::cli::engine
