/*
 * Builds the error box's text and shows the two kinds of box. Each box is shown while a TBusyPause
 * lives, and the error box's caption is the title found from the executable's path.
 */
#include "MessageBoxes.h"

#include "Application.h"
#include "CommandGuard.h"

namespace {

constexpr char16_t kFullStop = u'.';  // 46: units above it get a full stop after them

}  // namespace

std::u16string ErrorBoxText(std::u16string_view message) {
    std::u16string text(message);
    // A message ending in a letter or a digit gains a full stop; one ending in '.', '!' or ')'
    // stays as it is.
    if (!text.empty() && text.back() > kFullStop) text += kFullStop;
    return text;
}

void ShowErrorBox(std::u16string_view message) {
    const TBusyPause pause;
    ShowMessageBox(TBoxIcon::Error, ErrorBoxText(message), ApplicationTitle(ApplicationExePath()));
}

void ShowInformationBox(std::u16string_view text, std::u16string_view caption) {
    const TBusyPause pause;
    ShowMessageBox(TBoxIcon::Information, text, caption);
}
