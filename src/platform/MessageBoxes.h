// The program's modal message boxes, owned by the active window, with a single OK button.
#pragma once

#include <string_view>

class QWidget;

// The window a modal dialog or box belongs to: the active modal dialog or window. Some
// platforms activate the window under a closed dialog only later; then the visible main
// window.
QWidget* ActiveOwner();

// The error box: the critical icon, the application's title as caption, the message with
// the full-stop rule. Without a running application it writes to standard error instead.
void ShowErrorBox(std::u16string_view message);

// An information box with the given caption.
void ShowInformationBox(std::u16string_view text, std::u16string_view caption);
