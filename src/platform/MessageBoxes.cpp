#include "MessageBoxes.h"

#include "Application.h"
#include "Messages.h"

void ShowErrorBox(std::u16string_view message) {
    ShowMessageBox(TBoxIcon::Error, corvalen::ErrorBoxText(message), ApplicationTitle());
}

void ShowInformationBox(std::u16string_view text, std::u16string_view caption) {
    ShowMessageBox(TBoxIcon::Information, text, caption);
}
