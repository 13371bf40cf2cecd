// Screen density on every Windows from 7 on. The functions that tell a window's own density
// came with Windows 10; they are looked up when first needed, so that the program still starts
// where they are missing, and then the system's density (one for all screens) stands in.
#include "Win32Common.h"
#include "Win32Testing.h"

namespace win32 {

namespace {

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

template <class F>
F User32Function(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 != nullptr
               ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
               : nullptr;
}

// The functions of Windows 10 this file uses; null where the system lacks them.
struct DensityFunctions {
    GetDpiForWindowFunction getDpiForWindow = nullptr;
    AdjustWindowRectExForDpiFunction adjustWindowRectExForDpi = nullptr;
};

DensityFunctions LookUpDensityFunctions() {
    return {User32Function<GetDpiForWindowFunction>("GetDpiForWindow"),
            User32Function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi")};
}

DensityFunctions& Functions() {
    static DensityFunctions functions = LookUpDensityFunctions();
    return functions;
}

int SystemPixelsPerInch() {
    HDC screen = GetDC(nullptr);
    const int density = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return density;
}

}  // namespace

int WindowPixelsPerInch(HWND window) {
    const auto getDpiForWindow = Functions().getDpiForWindow;
    const int density = getDpiForWindow != nullptr && window != nullptr
                            ? static_cast<int>(getDpiForWindow(window))
                            : SystemPixelsPerInch();
    return SanePixelsPerInch(density);
}

RECT OuterRectForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle,
                        int pixelsPerInch) {
    const auto adjustForDpi = Functions().adjustWindowRectExForDpi;
    RECT outer{0, 0, clientWidth, clientHeight};
    if (adjustForDpi != nullptr) {
        adjustForDpi(&outer, style, FALSE, exStyle, static_cast<UINT>(pixelsPerInch));
    } else {
        AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    }
    return outer;
}

}  // namespace win32

void UseWindows7DensityForTests(bool windows7) {
    win32::Functions() = windows7 ? win32::DensityFunctions{} : win32::LookUpDensityFunctions();
}
