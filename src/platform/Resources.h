// Files compiled into the program (the form description, the glyphs), found by file name.
#pragma once

#include <string_view>

// The bytes of the named resource ("Unit1.dfm", "arrow-right.bmp"); throws std::runtime_error
// when there is none.
std::string_view EmbeddedResource(std::string_view name);
