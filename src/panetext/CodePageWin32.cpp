// The ANSI code page on Windows: the system's own, through the system's conversions with no
// flags, so that undefined bytes and characters the code page cannot hold come out exactly as
// the system maps them (its best-fit substitutes, else its default character).
#include <windows.h>

#include <climits>
#include <cstddef>
#include <string>

#include "CodePage.h"

namespace corvalen {
namespace {

// The conversions take int lengths. Larger texts go in pieces of at most this many units or
// bytes, each cut where no character spans the cut.
constexpr std::size_t kLargestPiece = INT_MAX / 4;

// Where to cut bytes.substr(0, limit): after the last byte below 0x40, which in every ANSI
// code page (single-byte, double-byte, UTF-8) is a character by itself, never a lead or
// trail byte.
std::size_t AnsiPieceLength(std::string_view bytes, std::size_t limit) {
    if (bytes.size() <= limit) return bytes.size();
    for (std::size_t end = limit; end > limit / 2; --end) {
        if (static_cast<unsigned char>(bytes[end - 1]) < 0x40) return end;
    }
    return limit;
}

// Where to cut text.substr(0, limit): never between the two units of a surrogate pair.
std::size_t UnitPieceLength(std::u16string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    const char16_t last = text[limit - 1];
    return last >= 0xD800 && last <= 0xDBFF ? limit - 1 : limit;
}

}  // namespace

std::u16string AnsiToUtf16(std::string_view bytes) {
    std::u16string text;
    while (!bytes.empty()) {
        const std::size_t piece = AnsiPieceLength(bytes, kLargestPiece);
        const int length = static_cast<int>(piece);
        // First the number of units, then the units.
        const int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
        const std::size_t start = text.size();
        text.resize(start + static_cast<std::size_t>(units));
        if (units > 0) {
            MultiByteToWideChar(CP_ACP, 0, bytes.data(), length,
                                reinterpret_cast<wchar_t*>(text.data() + start), units);
        }
        bytes.remove_prefix(piece);
    }
    return text;
}

std::string Utf16ToAnsi(std::u16string_view text) {
    std::string bytes;
    while (!text.empty()) {
        const std::size_t piece = UnitPieceLength(text, kLargestPiece);
        const auto* units = reinterpret_cast<const wchar_t*>(text.data());
        const int length = static_cast<int>(piece);
        // First the number of bytes, then the bytes.
        const int needed =
            WideCharToMultiByte(CP_ACP, 0, units, length, nullptr, 0, nullptr, nullptr);
        const std::size_t start = bytes.size();
        bytes.resize(start + static_cast<std::size_t>(needed));
        if (needed > 0) {
            WideCharToMultiByte(CP_ACP, 0, units, length, bytes.data() + start, needed, nullptr,
                                nullptr);
        }
        text.remove_prefix(piece);
    }
    return bytes;
}

}  // namespace corvalen
