// For the start-up benchmark on Windows, linked into a probe build of the program (never into
// the program itself): once the form's window and all its controls have been drawn for the
// first time, the program ends. A hook set before main() finds the form's window as it is made,
// so the program's own code knows nothing of it.
#include <windows.h>
// clang-format off
#include <commctrl.h>
// clang-format on

#include <cwchar>

namespace {

// The class of the form's window, as the Win32 back end registers it.
constexpr wchar_t kFormClass[] = L"CorvalenForm";

HHOOK creationHook = nullptr;

// Ends the program after the first paint of window, its children's paint included.
LRESULT CALLBACK EndAfterFirstPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR id, DWORD_PTR) {
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    if (message == WM_PAINT) {
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        RemoveWindowSubclass(window, EndAfterFirstPaint, id);
        PostQuitMessage(0);
    }
    return result;
}

// Watches the windows this thread makes until the form's is among them.
LRESULT CALLBACK WatchCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (std::wcscmp(name, kFormClass) == 0) {
            SetWindowSubclass(window, EndAfterFirstPaint, 1, 0);
            UnhookWindowsHookEx(creationHook);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

[[maybe_unused]] const bool hooked = [] {
    creationHook = SetWindowsHookExW(WH_CBT, WatchCreation, nullptr, GetCurrentThreadId());
    return creationHook != nullptr;
}();

}  // namespace
