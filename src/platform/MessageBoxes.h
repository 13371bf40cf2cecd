// The program's modal message boxes, owned by the active window, with a single OK button.
#pragma once

#include <string>
#include <string_view>

#include "Backend.h"

// The error box's text: the failure's message with "." appended when it is not empty and its
// last unit is above 46.
std::u16string ErrorBoxText(std::u16string_view message);

// The error box: the error icon, the application's title as caption, ErrorBoxText(message).
void ShowErrorBox(std::u16string_view message);

// An information box with the given caption.
void ShowInformationBox(std::u16string_view text, std::u16string_view caption);
