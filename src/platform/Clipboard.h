// The clipboard.
#pragma once

#include <string_view>

// Empties the clipboard and puts the pane text on it as its only item, with the system's own
// line breaks (CR LF on Windows, LF elsewhere). Throws when the clipboard cannot be opened
// ("Cannot open clipboard: <reason>") or refuses the data ("Out of system resources").
void SetClipboardText(std::u16string_view paneText);
