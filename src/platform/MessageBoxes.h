// The program's modal message boxes, owned by the active window, with a single OK button.
#pragma once

#include <string_view>

enum class TBoxIcon { Error, Information };

// The back end's box: modal over the active window, the icon, one OK button.
void ShowMessageBox(TBoxIcon icon, std::u16string_view text, std::u16string_view caption);

// The error box: the error icon, the application's title as caption, the message with the
// full-stop rule.
void ShowErrorBox(std::u16string_view message);

// An information box with the given caption.
void ShowInformationBox(std::u16string_view text, std::u16string_view caption);
