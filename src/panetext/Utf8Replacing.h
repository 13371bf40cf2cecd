// UTF-8 conversions that never fail, for the code page layer when the locale's character set
// is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace corvalen {

// Like Utf8ToUtf16, but each maximal ill-formed subpart becomes one U+FFFD.
std::u16string Utf8ToUtf16Replacing(std::string_view bytes);

// Like Utf16ToUtf8, but each lone surrogate is written as the byte substitute.
std::string Utf16ToUtf8Replacing(std::u16string_view text, char substitute);

}  // namespace corvalen
