// What the Win32 controls share: text crossing as UTF-16, the fonts, window classes, and a
// window procedure that reaches the C++ object behind a window.
#pragma once

// windows.h first: the others need its types.
#include <windows.h>
// clang-format off
#include <commctrl.h>
#include <commdlg.h>
#include <objbase.h>
#include <shellapi.h>
#include <windowsx.h>
// clang-format on
#undef IsMaximized  // windowsx.h's macros would rename NativeForm's members
#undef IsMinimized

#include <string>
#include <string_view>

#include "Backend.h"
#include "Geometry.h"

namespace win32 {

// wchar_t is a UTF-16 code unit on Windows: the pane text crosses as it is.
inline std::wstring ToWide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}
inline std::u16string FromWide(const wchar_t* text, std::size_t length) {
    return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

// A window's text, as long as it is.
std::u16string WindowText(HWND window);

// The font of a control, made once per name and height and kept for the program's life.
HFONT FontFor(const TFont& font);

// The native window of a parent control.
inline HWND WindowOf(const NativeControl& control) {
    return static_cast<HWND>(control.Handle());
}

// Registers a window class of this program once; its procedure reaches the object passed to
// CreateWindowExW.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HCURSOR cursor, UINT style);

// A window whose messages go to an object: T has `HWND window_` and
// `LRESULT WindowProc(UINT, WPARAM, LPARAM)`. The object is found through GWLP_USERDATA,
// set at WM_NCCREATE from CreateWindowExW's last argument; once the object clears it, the
// window is left to DefWindowProcW.
template <class T>
LRESULT CALLBACK ObjectWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self != nullptr ? self->WindowProc(message, wParam, lParam)
                           : DefWindowProcW(window, message, wParam, lParam);
}

// Detaches a window from its object and destroys it.
void DestroyObjectWindow(HWND window);

// Moves a child window to bounds in its parent's client area.
void MoveChild(HWND window, const TRect& bounds);

// A hidden window of the program, made on first use: the clipboard's owner.
HWND ApplicationWindow();

// True when message went to a find dialog that shows, which has handled it (its keys).
bool IsFindDialogMessage(MSG* message);
// The density of the screen a window is on, in pixels per inch; 0 or absurd counts as 96.
int WindowPixelsPerInch(HWND window);
// The outer rectangle of a window of this style around a client area, with the frame's sizes at
// a density.
RECT OuterRectForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle,
                        int pixelsPerInch);

}  // namespace win32
