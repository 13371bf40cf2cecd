#include "MessageBoxes.h"

#include "Application.h"
#include "CommandGuard.h"
#include "Messages.h"

void ShowErrorBox(std::u16string_view message) {
    const TBusyPause pause;
    ShowMessageBox(TBoxIcon::Error, corvalen::ErrorBoxText(message), ApplicationTitle());
}

void ShowInformationBox(std::u16string_view text, std::u16string_view caption) {
    const TBusyPause pause;
    ShowMessageBox(TBoxIcon::Information, text, caption);
}
