/*
 * Shared Win32 helpers: reading a window's text as UTF-16, a cache of fonts, registering window
 * classes, detaching and destroying object windows, moving children, and a hidden window of the
 * program. The font cache and the hidden window are function-local statics, made on their first
 * call and kept for the process's life.
 */
#include "Win32Common.h"

#include <map>
#include <utility>
#include <vector>

namespace win32 {

std::u16string WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) return {};
    // One more unit than the length, for the terminating 0; fewer units may be copied if the text
    // shrank in between, and a failed copy gives an empty string.
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
    const int copied = GetWindowTextW(window, buffer.data(), length + 1);
    return FromWide(buffer.data(), static_cast<std::size_t>(copied > 0 ? copied : 0));
}

HFONT FontFor(const TFont& font) {
    static std::map<std::pair<std::u16string, int>, HFONT> fonts;
    const auto key = std::make_pair(font.Name, font.Height);
    // A second request for the same name and height returns the same HFONT, so callers must not
    // delete it.
    const auto found = fonts.find(key);
    if (found != fonts.end()) return found->second;
    LOGFONTW description{};
    description.lfHeight = font.Height;
    description.lfWeight = FW_NORMAL;
    description.lfCharSet = DEFAULT_CHARSET;
    description.lfOutPrecision = OUT_DEFAULT_PRECIS;
    description.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    description.lfQuality = DEFAULT_QUALITY;
    description.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    // lfFaceName holds 32 units: a name of 40 is cut to 31, and the last unit stays 0 from the
    // zeroed structure.
    const std::size_t length = std::min(font.Name.size(), std::size(description.lfFaceName) - 1);
    for (std::size_t i = 0; i < length; ++i)
        description.lfFaceName[i] = font.Name[i];
    HFONT made = CreateFontIndirectW(&description);
    fonts.emplace(key, made);
    return made;
}

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HCURSOR cursor, UINT style) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    // A class already registered is left as it is, so the first caller's procedure, cursor and
    // style stay.
    if (GetClassInfoExW(GetModuleHandleW(nullptr), name, &existing)) return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = style;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = cursor != nullptr ? cursor : LoadCursorW(nullptr, IDC_ARROW);
    // A system colour index plus one stands for that colour's brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    // The program's icon where it has one (the test programs have none).
    windowClass.hIcon =
        static_cast<HICON>(LoadImageW(windowClass.hInstance, L"MAINICON", IMAGE_ICON,
                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(windowClass.hInstance, L"MAINICON",
                                                        IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    RegisterClassExW(&windowClass);
}

void DestroyObjectWindow(HWND window) {
    if (window == nullptr) return;
    // Cleared first, so the messages DestroyWindow sends go to DefWindowProcW instead of an object
    // being taken apart.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
}

void MoveChild(HWND window, const TRect& bounds) {
    SetWindowPos(window, nullptr, bounds.Left, bounds.Top, bounds.Width, bounds.Height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND ApplicationWindow() {
    // The lambda runs once, on the first call; later calls return the same window.
    static HWND window = [] {
        RegisterWindowClass(L"CorvalenApplication", DefWindowProcW, nullptr, 0);
        return CreateWindowExW(0, L"CorvalenApplication", L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    }();
    return window;
}

}  // namespace win32
