// What the test driver may change in this back end.
#pragma once

#include <functional>
#include <string_view>

// While set, links go to handler instead of the system's shell (the tests catch them there);
// its answer stands for whether a program took the link.
void SetLinkHandlerForTests(std::function<bool(std::u16string_view)> handler);

// With windows7, the functions that tell a window's own density are taken as missing, as on
// Windows 7 and 8; without, they are looked up again.
void UseWindows7DensityForTests(bool windows7);
