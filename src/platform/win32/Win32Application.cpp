// The application: common controls, COM for the file dialog, the message loop.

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
