// Screen density on every Windows from 7 on. The functions that tell a window's own density
// came with Windows 10; they are looked up when first needed, so that the program still starts
// where they are missing, and then the system's density (one for all screens) stands in.
#include "Win32Common.h"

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

int SystemPixelsPerInch() {
    HDC screen = GetDC(nullptr);
    const int density = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return density;
}

}  // namespace

int WindowPixelsPerInch(HWND window) {
    static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    const int density = getDpiForWindow != nullptr && window != nullptr
                            ? static_cast<int>(getDpiForWindow(window))
                            : SystemPixelsPerInch();
    return SanePixelsPerInch(density);
}

RECT OuterRectForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle,
                        int pixelsPerInch) {
    static const auto adjustForDpi =
        User32Function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
    RECT outer{0, 0, clientWidth, clientHeight};
    if (adjustForDpi != nullptr) {
        adjustForDpi(&outer, style, FALSE, exStyle, static_cast<UINT>(pixelsPerInch));
    } else {
        AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    }
    return outer;
}

}  // namespace win32
