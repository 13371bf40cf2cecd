// The program's arguments, and what a long command shows and drops on Windows: the busy
// cursor, and the clicks and keys that reached the program while it ran.
#include "Application.h"
#include "Win32Common.h"

std::vector<std::u16string> ApplicationArguments() {
    // The UTF-16 command line: a path in any language arrives exactly.
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::u16string> result;
    if (!arguments) return result;
    for (int i = 1; i < count; ++i)
        result.push_back(win32::FromWide(arguments[i], wcslen(arguments[i])));
    LocalFree(arguments);
    return result;
}

void SetBusyCursor(bool busy) {
    // No message is handled while a command runs, so nothing sets the cursor back meanwhile;
    // afterwards the next mouse move asks the window under it for its own.
    SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

void DiscardPendingInput() {
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}

void FinalizeApplication() {
    // The windows are gone with their controls; the system frees the rest with the process.
}
