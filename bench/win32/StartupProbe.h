// For the start-up benchmark on Windows: once the window and all its controls have been drawn
// for the first time, the program ends.
#pragma once

#include <windows.h>
// clang-format off
#include <commctrl.h>
// clang-format on

#include "Form.h"

namespace startup_probe {

// Ends the program after the first paint of window, its children's paint included.
inline LRESULT CALLBACK EndAfterFirstPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR id, DWORD_PTR) {
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    if (message == WM_PAINT) {
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        RemoveWindowSubclass(window, EndAfterFirstPaint, id);
        PostQuitMessage(0);
    }
    return result;
}

}  // namespace startup_probe

inline void StartStartupProbe(TForm& form) {
    SetWindowSubclass(static_cast<HWND>(form.Handle()), startup_probe::EndAfterFirstPaint, 1, 0);
}
