// Handing a link to the system's handler for it.
#pragma once

#include <string_view>

// Opens link (a mailto: link, say) with the system's handler; the outcome is not examined.
void OpenLink(std::u16string_view link);
