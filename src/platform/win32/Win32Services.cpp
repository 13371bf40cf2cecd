// The message boxes, the clipboard and the mail link.

#include <cstring>
#include <stdexcept>

#include "Backend.h"
#include "CodePage.h"
#include "Win32Common.h"

#include "Win32Testing.h"

namespace {

// A function-local static, so the handler is empty until a test sets one; OpenLink checks it on
// every call.
std::function<bool(std::u16string_view)>& LinkHandler() {
    static std::function<bool(std::u16string_view)> handler;
    return handler;
}

}  // namespace

void ShowMessageBox(TBoxIcon icon, std::u16string_view text, std::u16string_view caption) {
    MessageBoxW(GetActiveWindow(), win32::ToWide(text).c_str(), win32::ToWide(caption).c_str(),
                MB_OK | (icon == TBoxIcon::Error ? MB_ICONERROR : MB_ICONINFORMATION));
}

// Closer closes the clipboard on every way out after a successful open, including each throw
// below.
void SetClipboardText(std::u16string_view paneText) {
    if (!OpenClipboard(win32::ApplicationWindow())) {
        throw std::runtime_error("Cannot open clipboard: " +
                                 corvalen::SystemErrorText(static_cast<int>(GetLastError())));
    }
    struct Closer {
        ~Closer() { CloseClipboard(); }
    } closer;
    // Emptying the clipboard also makes the window that opened it the owner, and it must happen
    // before SetClipboardData.
    EmptyClipboard();
    // The units and a terminating 0.
    const std::size_t bytes = (paneText.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    void* units = memory != nullptr ? GlobalLock(memory) : nullptr;
    if (units == nullptr) {
        if (memory != nullptr) GlobalFree(memory);
        throw std::runtime_error("Out of system resources");
    }
    // The char16_t units are copied as wchar_t, which relies on both being two bytes, as they are
    // on Windows.
    std::memcpy(units, paneText.data(), paneText.size() * sizeof(wchar_t));
    static_cast<wchar_t*>(units)[paneText.size()] = L'\0';
    GlobalUnlock(memory);
    // Once SetClipboardData succeeds, the system owns memory, so it is freed here only when that
    // call fails.
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
        GlobalFree(memory);
        throw std::runtime_error("Out of system resources");
    }
}

bool OpenLink(std::u16string_view link) {
    if (LinkHandler()) return LinkHandler()(link);
    // Above 32: a program took the link.
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(
        nullptr, L"open", win32::ToWide(link).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

// Passing an empty function sends links to the shell again.
void SetLinkHandlerForTests(std::function<bool(std::u16string_view)> handler) {
    LinkHandler() = std::move(handler);
}
