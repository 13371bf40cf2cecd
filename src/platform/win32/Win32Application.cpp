// The application: common controls, the message loop, the program's arguments and file, and
// what a long command shows and drops: the busy cursor, and the clicks and keys that reached the
// program while it ran.

#include <vector>

#include "Application.h"
#include "Win32Common.h"

namespace {

// A quit request met by ProcessMessages, for RunApplication to honour.
bool quitSeen = false;

}  // namespace

void InitializeApplication(int&, char**) {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);
}

void FinalizeApplication() {
    // The windows are gone with their controls; the system frees the rest with the process.
}

void RunApplication() {
    if (quitSeen) {
        quitSeen = false;
        return;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (win32::IsFindDialogMessage(&message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void ProcessMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quitSeen = true;
            break;
        }
        if (win32::IsFindDialogMessage(&message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::u16string ApplicationExePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length < buffer.size()) return win32::FromWide(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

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
