// Handing a link to the system's handler for it.
#pragma once

#include <string_view>

// Hands link (a mailto: link, say) to the system's handler. False when no program took it.
bool OpenLink(std::u16string_view link);
