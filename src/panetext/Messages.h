// Texts of the error box.
#pragma once

#include <string>
#include <string_view>

namespace corvalen {

// The failure's message with "." appended when it is not empty and its last unit is above 46.
std::u16string ErrorBoxText(std::u16string_view message);

// The application's title from the program's path: the file name without its folder, cut
// before its first full stop, every character after the first in lower case.
std::string ApplicationTitle(std::string_view programPath);

}  // namespace corvalen
