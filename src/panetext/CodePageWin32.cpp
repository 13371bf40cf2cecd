// The ANSI code page on Windows: the system's own, through the system's conversions with no
// flags, so that undefined bytes and characters the code page cannot hold come out exactly as
// the system maps them (its best-fit substitutes, else its default character).
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>

#include "CodePage.h"
#include "TextEncoding.h"
#include "Utf16.h"
#include "Utf8Replacing.h"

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
    return IsHighSurrogate(text[limit - 1]) ? limit - 1 : limit;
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

namespace {

// Pieces of at most this many units are checked on their own.
constexpr std::size_t kCheckedPiece = std::size_t{1} << 16;

// The units of bytes in the code page, strictly; nullopt when a byte sequence is not valid.
std::optional<std::u16string> StrictPiece(std::string_view bytes) {
    if (bytes.empty()) return std::u16string();
    const int length = static_cast<int>(bytes.size());
    const int units =
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (units <= 0) return std::nullopt;
    std::u16string text(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), length,
                        reinterpret_cast<wchar_t*>(text.data()), units);
    return text;
}

// The bytes of units in the code page, only when they read back as the same units: no
// best-fit neighbour, no default character.
std::optional<std::string> ExactPiece(std::u16string_view units) {
    if (units.empty()) return std::string();
    const auto* wide = reinterpret_cast<const wchar_t*>(units.data());
    const int length = static_cast<int>(units.size());
    BOOL usedDefault = FALSE;
    const int needed = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0,
                                           nullptr, &usedDefault);
    if (needed <= 0 || usedDefault) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, bytes.data(), needed, nullptr,
                        &usedDefault);
    if (usedDefault) return std::nullopt;
    const std::optional<std::u16string> back = StrictPiece(bytes);
    if (!back || *back != units) return std::nullopt;
    return bytes;
}

bool AnsiIsUtf8() {
    return GetACP() == CP_UTF8;
}

}  // namespace

CodePageKind AnsiCodePageKind() {
    const UINT codePage = GetACP();
    if (codePage == CP_UTF8) return CodePageKind::Utf8;
    CPINFO info{};
    // Code page 1258 joins a letter and a following accent into one character.
    if (codePage == 1258 || !GetCPInfo(CP_ACP, &info) || info.MaxCharSize != 1)
        return CodePageKind::MultiByte;
    return CodePageKind::SingleByte;
}

bool AnsiCodePageJoins() {
    return GetACP() == 1258;
}

std::array<std::int32_t, 256> AnsiByteUnits() {
    std::array<std::int32_t, 256> units;
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char one = static_cast<char>(byte);
        wchar_t unit[2];
        const int count = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &one, 1, unit, 2);
        units[byte] = count == 1 ? static_cast<std::int32_t>(unit[0]) : -1;
    }
    return units;
}

std::string AnsiCodePageName() {
    return "code page " + std::to_string(GetACP());
}

std::optional<std::u16string> AnsiToUtf16Exact(std::string_view bytes, std::size_t* errorOffset) {
    if (AnsiIsUtf8()) return Utf8ToUtf16(bytes, errorOffset);
    std::u16string text;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t piece = AnsiPieceLength(bytes.substr(done), kLargestPiece);
        std::optional<std::u16string> units = StrictPiece(bytes.substr(done, piece));
        if (!units) {
            // Found character by character: the first that does not convert alone.
            std::size_t at = done;
            while (at < done + piece) {
                const std::size_t length =
                    IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(bytes[at])) && at + 1 < bytes.size()
                        ? 2
                        : 1;
                if (!StrictPiece(bytes.substr(at, length))) break;
                at += length;
            }
            if (errorOffset) *errorOffset = at;
            return std::nullopt;
        }
        text += *units;
        done += piece;
    }
    return text;
}

std::optional<std::string> Utf16ToAnsiExact(std::u16string_view text, std::size_t* errorIndex) {
    if (AnsiIsUtf8()) return Utf16ToUtf8(text, errorIndex);
    std::string bytes;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(text.size(), start + kCheckedPiece);
        if (end < text.size() && IsHighSurrogate(text[end - 1]))
            --end;  // a pair stays in one piece
        std::optional<std::string> piece = ExactPiece(text.substr(start, end - start));
        if (!piece) {
            // Found character by character: the first that does not come back alone.
            std::size_t at = start;
            while (at < end) {
                const std::size_t length = at + 1 < end && StartsPair(text, at) ? 2 : 1;
                if (!ExactPiece(text.substr(at, length))) break;
                at += length;
            }
            if (errorIndex) *errorIndex = at < end ? at : start;
            return std::nullopt;
        }
        bytes += *piece;
        start = end;
    }
    return bytes;
}

std::string SystemErrorText(int error) {
    wchar_t* buffer = nullptr;
    // Language 0: the system's own language, as the user reads it.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::u16string text(buffer != nullptr ? reinterpret_cast<const char16_t*>(buffer) : u"",
                        length);
    LocalFree(buffer);
    // Blanks, control characters and full stops at the end go; the Chinese full stop too.
    while (!text.empty()) {
        const char16_t last = text.back();
        if (last > u' ' && last != u'.' && last != 0x7F && last != 0x3000 && last != 0x3002) break;
        text.pop_back();
    }
    return Utf16ToUtf8Replacing(text, '?');
}

}  // namespace corvalen
