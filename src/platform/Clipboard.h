// The clipboard.
#pragma once

#include <string_view>

// Puts a pane text on the clipboard as its only item, with the platform's own line breaks
// (CR LF on Windows, LF elsewhere).
void SetClipboardText(std::u16string_view paneText);
