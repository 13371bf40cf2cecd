// The program's application: what the back end defines (Backend.h), and its title.
#pragma once

#include <string>
#include <string_view>

#include "Backend.h"

// The application's title from the program's path: the file name without its folder, cut
// before its first full stop, every character after the first in lower case.
std::u16string ApplicationTitle(std::u16string_view programPath);
