// The system's ANSI code page: on Windows the system's own, on POSIX the character set of the
// user's locale (LC_CTYPE), the C/POSIX locale taken as UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvalen {

// Never fails: bytes the code page does not define become U+FFFD on POSIX, and what the
// system's conversion makes of them on Windows.
std::u16string AnsiToUtf16(std::string_view bytes);

// Never fails: a character the code page cannot hold (a lone surrogate included) is written as
// the code page's substitute.
std::string Utf16ToAnsi(std::u16string_view text);

// How the code page's bytes make characters, which decides how its text may be scanned bytewise.
enum class CodePageKind {
    Utf8,        // UTF-8 itself
    SingleByte,  // each byte one character, those below 128 ASCII, none joined with another
    MultiByte,   // the rest: double-byte code pages, and those that join accents with letters
};
CodePageKind AnsiCodePageKind();

// Whether the code page joins a letter and an accent after it into one character (CP1258,
// TCVN), so that what a text's bytes read as depends on their neighbours.
bool AnsiCodePageJoins();

// For a single-byte code page: the unit each byte reads as, or -1 where it defines none.
std::array<std::int32_t, 256> AnsiByteUnits();

// The code page's name for messages: the locale's character set on POSIX ("GBK", "UTF-8"),
// "code page 936" and the like on Windows.
std::string AnsiCodePageName();

// Strict reading: nullopt when the bytes are not valid in the code page, with *errorOffset (if
// given) set to the first byte of the first sequence that is not.
std::optional<std::u16string> AnsiToUtf16Exact(std::string_view bytes,
                                               std::size_t* errorOffset = nullptr);

// Exact writing: the bytes only when reading them back in the code page gives the text exactly;
// otherwise nullopt, with *errorIndex (if given) set to the code unit where the first character
// that the code page cannot hold starts (a lone surrogate included).
std::optional<std::string> Utf16ToAnsiExact(std::u16string_view text,
                                            std::size_t* errorIndex = nullptr);

// The system's description of an error code (an errno value on POSIX, a system error code on
// Windows) in UTF-8, converted from the running locale's character set, with blanks, control
// characters and full stops removed at its end.
std::string SystemErrorText(int error);

}  // namespace corvalen
