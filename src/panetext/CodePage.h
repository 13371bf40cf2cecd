// The system's ANSI code page: on Windows the system's own, on POSIX the character set of the
// user's locale (LC_CTYPE), the C/POSIX locale taken as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace corvalen {

// Never fails: bytes the code page does not define become U+FFFD on POSIX, and what the
// system's conversion makes of them on Windows.
std::u16string AnsiToUtf16(std::string_view bytes);

// Never fails: a character the code page cannot hold (a lone surrogate included) is written as
// the code page's substitute.
std::string Utf16ToAnsi(std::u16string_view text);

}  // namespace corvalen
