// The window driver on Win32: mouse and key messages through the thread's message queue, the
// system's modal dialogs and boxes found from a thread timer, which keeps firing inside their
// own message loops.
#include <windows.h>
// clang-format off
#include <commdlg.h>
#include <dlgs.h>
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "Application.h"
#include "Win32Testing.h"
#include "WindowDriver.h"

namespace {

HWND WindowOf(const TControl& control) {
    return static_cast<HWND>(control.Handle());
}

std::u16string TextOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    return std::u16string(text.begin(), text.begin() + (copied > 0 ? copied : 0));
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return name;
}

// The control ids of the system's dialogs.
constexpr int kBoxTextId = 0xFFFF;    // a message box's text
constexpr int kFilterListId = 0x470;  // cmb1: the file dialog's list of filters
constexpr int kNameComboId = 0x47C;   // cmb13: its file name box
constexpr int kNameEditId = 0x480;    // edt1: its file name box in the older layout

HWND FileNameBox(HWND dialog) {
    HWND box = GetDlgItem(dialog, kNameComboId);
    return box != nullptr ? box : GetDlgItem(dialog, kNameEditId);
}

bool IsFileDialog(HWND dialog) {
    return FileNameBox(dialog) != nullptr && GetDlgItem(dialog, kFilterListId) != nullptr;
}

// The system's find dialog: modeless, never one a command waits for.
bool IsFindDialog(HWND dialog) {
    return GetDlgItem(dialog, rad1) != nullptr && GetDlgItem(dialog, rad2) != nullptr &&
           GetDlgItem(dialog, chx2) != nullptr;
}

void AnswerBox(HWND box, BoxSeen& seen) {
    seen.shown = true;
    seen.caption = TextOf(box);
    seen.text = TextOf(GetDlgItem(box, kBoxTextId));
    seen.owner = GetWindow(box, GW_OWNER);
    seen.buttons = 0;
    bool iconKnown = false;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if (!(style & WS_VISIBLE)) continue;
        if (ClassOf(child) == L"Button") ++seen.buttons;
        if (ClassOf(child) == L"Static" && (style & SS_TYPEMASK) == SS_ICON) {
            const auto icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
            if (icon == LoadIconW(nullptr, IDI_ERROR)) {
                seen.icon = TBoxIcon::Error;
                iconKnown = true;
            } else if (icon == LoadIconW(nullptr, IDI_INFORMATION)) {
                seen.icon = TBoxIcon::Information;
                iconKnown = true;
            }
        }
    }
    if (!iconKnown) ADD_FAILURE() << "the box shows neither the error nor the information icon";
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
}

void AnswerDialog(HWND dialog, DialogSeen& seen, const std::u16string& fileName) {
    seen.shown = true;
    seen.title = TextOf(dialog);
    seen.acceptLabel = TextOf(GetDlgItem(dialog, IDOK));
    HWND filters = GetDlgItem(dialog, kFilterListId);
    const LRESULT count = SendMessageW(filters, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::wstring item(
            static_cast<std::size_t>(SendMessageW(filters, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
        const LRESULT length =
            SendMessageW(filters, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
        seen.filters.emplace_back(item.begin(), item.begin() + (length > 0 ? length : 0));
    }
    // The offered name, as the dialog makes a full path of it in its current folder.
    if (!TextOf(FileNameBox(dialog)).empty()) {
        std::wstring path(32768, L'\0');
        const LRESULT length = SendMessageW(dialog, CDM_GETFILEPATH, path.size(),
                                            reinterpret_cast<LPARAM>(path.data()));
        if (length > 1) seen.offeredPath.assign(path.begin(), path.begin() + wcslen(path.c_str()));
    }
    if (fileName.empty()) {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return;
    }
    // As a user types the name into the name box, with the system's separators (the dialog
    // refuses '/'), and confirms.
    std::wstring typed(fileName.begin(), fileName.end());
    std::replace(typed.begin(), typed.end(), L'/', L'\\');
    SetWindowTextW(FileNameBox(dialog), typed.c_str());
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

BOOL CALLBACK AddModalDialog(HWND window, LPARAM list) {
    if (IsWindowVisible(window) && IsWindowEnabled(window) && ClassOf(window) == L"#32770" &&
        !IsFindDialog(window))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// The visible, enabled dialogs of this thread, top-level ones only.
std::vector<HWND> ThreadDialogs() {
    std::vector<HWND> found;
    EnumThreadWindows(GetCurrentThreadId(), AddModalDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::map<UINT_PTR, ModalAnswers*>& Watches() {
    static std::map<UINT_PTR, ModalAnswers*> watches;
    return watches;
}

}  // namespace

struct ModalAnswers::Watch {
    UINT_PTR timer = 0;
    bool busy = false;
    std::set<HWND> answered;  // closing, perhaps still visible for a moment
    HWND unexpected = nullptr;
    DWORD unexpectedSince = 0;

    static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD) {
        const auto found = Watches().find(timer);
        if (found != Watches().end()) found->second->watch_->AnswerNext(*found->second);
    }

    // Answers the next modal window with the first answer still due.
    void AnswerNext(ModalAnswers& owner);
};

ModalAnswers::ModalAnswers() : watch_(std::make_unique<Watch>()) {
    watch_->timer = SetTimer(nullptr, 0, 10, &Watch::Tick);
    Watches()[watch_->timer] = this;
}

ModalAnswers::~ModalAnswers() {
    KillTimer(nullptr, watch_->timer);
    Watches().erase(watch_->timer);
}

void ModalAnswers::Watch::AnswerNext(ModalAnswers& owner) {
    if (busy) return;
    Answer* next = owner.Next();
    HWND modal = nullptr;
    for (HWND dialog : ThreadDialogs()) {
        if (!answered.count(dialog)) modal = dialog;
    }
    if (modal == nullptr) return;
    if (next == nullptr) {
        // A modal window no answer expects would hang the test: close it after a while.
        const DWORD now = GetTickCount();
        if (modal != unexpected) {
            unexpected = modal;
            unexpectedSince = now;
        } else if (now - unexpectedSince > 3000) {
            ADD_FAILURE() << "an unexpected modal window: " << testing::PrintToString(TextOf(modal))
                          << " " << testing::PrintToString(TextOf(GetDlgItem(modal, kBoxTextId)));
            answered.insert(modal);
            PostMessageW(modal, WM_COMMAND, IDCANCEL, 0);
        }
        return;
    }
    busy = true;
    answered.insert(modal);
    next->answered = true;
    switch (next->kind) {
        case Answer::Kind::Dialog:
            if (IsFileDialog(modal)) {
                AnswerDialog(modal, *next->dialogSeen, next->fileName);
            } else {
                ADD_FAILURE() << "a file dialog was expected, a box came: "
                              << testing::PrintToString(TextOf(GetDlgItem(modal, kBoxTextId)));
                PostMessageW(modal, WM_COMMAND, IDCANCEL, 0);
            }
            break;
        case Answer::Kind::Box:
            if (!IsFileDialog(modal)) {
                AnswerBox(modal, *next->boxSeen);
            } else {
                ADD_FAILURE() << "a box was expected, a file dialog came";
                PostMessageW(modal, WM_COMMAND, IDCANCEL, 0);
            }
            break;
        case Answer::Kind::Custom:
            next->custom(modal);
            break;
    }
    busy = false;
}

namespace {

// Handles the messages waiting, as the program's loop does. A modal window that the test gives
// no answer for would wait for ever: one that shows while no answers are set up is closed after
// a while, as an unexpected one among them is, and the test fails at once.
void Pump() {
    if (!Watches().empty()) {
        ProcessMessages();
        return;
    }
    const ModalAnswers none;
    ProcessMessages();
}

}  // namespace

namespace driver {

void ProcessEvents() {
    Pump();
}

void ShowAt(TForm& form, int clientWidth, int clientHeight) {
    form.ShowNormal(clientWidth, clientHeight);
    SetForegroundWindow(WindowOf(form));
    SetActiveWindow(WindowOf(form));
    Pump();
    ASSERT_EQ(GetActiveWindow(), WindowOf(form));
}

void ResizeClient(TForm& form, int clientWidth, int clientHeight) {
    HWND window = WindowOf(form);
    RECT outer{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
    // As the system does while the frame is dragged: the window's smallest size holds. Its
    // largest is the screen's, which wine's display-less driver makes 1024 by 768; the tests
    // stand for a larger screen, so that limit is left out.
    MINMAXINFO limits{};
    limits.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    limits.ptMaxTrackSize = {65535, 65535};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    const int width = std::max<int>(outer.right - outer.left, limits.ptMinTrackSize.x);
    const int height = std::max<int>(outer.bottom - outer.top, limits.ptMinTrackSize.y);
    SetWindowPos(window, nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
    Pump();
}

TRect OuterRect(TForm& form) {
    Pump();
    return form.Window().OuterRect();
}

TRect ShownBounds(const TControl& control) {
    HWND window = WindowOf(control);
    RECT shown{};
    GetWindowRect(window, &shown);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&shown), 2);
    return {shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top};
}

void Click(TSpeedButton& button) {
    HWND window = WindowOf(button);
    const LPARAM centre = MAKELPARAM(button.Width() / 2, button.Height() / 2);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    PostMessageW(window, WM_LBUTTONUP, 0, centre);
    Pump();
}

namespace {

// Posts a key's down and up to a window with the modifiers held, as the keyboard sends them.
void PostKey(HWND window, std::uint16_t virtualKey, TShiftState shift) {
    // The modifiers as the keyboard holds them while the key goes down; Num Lock on.
    BYTE saved[256];
    GetKeyboardState(saved);
    BYTE state[256];
    std::memcpy(state, saved, sizeof state);
    const auto hold = [&state](std::initializer_list<int> keys, bool down) {
        for (int key : keys)
            state[key] = down ? 0x80 : 0;
    };
    hold({VK_SHIFT, VK_LSHIFT}, shift.Contains(ssShift));
    hold({VK_CONTROL, VK_LCONTROL}, shift.Contains(ssCtrl));
    hold({VK_MENU, VK_LMENU}, shift.Contains(ssAlt));
    state[VK_NUMLOCK] = 0x01;
    SetKeyboardState(state);
    // Alt without Ctrl makes it a system key.
    const bool system = shift.Contains(ssAlt) && !shift.Contains(ssCtrl);
    const UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    const LPARAM down = 1 | static_cast<LPARAM>(scan << 16) | (shift.Contains(ssAlt) ? 1 << 29 : 0);
    PostMessageW(window, system ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, down);
    Pump();  // translating the key-down queues what it types
    PostMessageW(window, system ? WM_SYSKEYUP : WM_KEYUP, virtualKey,
                 down | static_cast<LPARAM>(0xC0000000u));
    Pump();
    SetKeyboardState(saved);
}

// The pane's selection: its start and its end, where the caret stands.
std::pair<DWORD, DWORD> SelectionOf(HWND pane) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(pane, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

TRect RectOf(const RECT& r) {
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The context menu's watch: a thread timer, which keeps firing inside the menu's own loop.
struct MenuWatch {
    bool choose = false;
    bool seen = false;
    bool enabled = false;
    DWORD started = 0;
};
MenuWatch* menuWatch = nullptr;

void CALLBACK WatchMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    MenuWatch& watch = *menuWatch;
    HWND menuWindow = FindWindowW(L"#32768", nullptr);
    if (menuWindow == nullptr || !IsWindowVisible(menuWindow)) {
        if (GetTickCount() - watch.started > 3000) KillTimer(nullptr, timer);
        return;
    }
    KillTimer(nullptr, timer);
    const auto menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
    const UINT first = menu != nullptr ? GetMenuItemID(menu, 0) : 0;
    watch.seen = first == WM_UNDO || first == EM_UNDO;
    watch.enabled =
        watch.seen && !(GetMenuState(menu, 0, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED));
    if (watch.choose && watch.enabled) {
        // Down to the first item, Undo, and Enter, as on the keyboard.
        PostMessageW(menuWindow, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(menuWindow, WM_KEYDOWN, VK_RETURN, 0);
    } else {
        EndMenu();
    }
}

}  // namespace

void PressKey(TMemo& pane, std::uint16_t virtualKey, TShiftState shift) {
    PostKey(WindowOf(pane), virtualKey, shift);
}

bool ContextMenuUndo(TMemo& pane, bool choose) {
    HWND window = WindowOf(pane);
    MenuWatch watch;
    watch.choose = choose;
    watch.started = GetTickCount();
    menuWatch = &watch;
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, &WatchMenu);
    // A right click: the control's window procedure turns the button's release into
    // WM_CONTEXTMENU, and the control opens its menu.
    const LPARAM at = MAKELPARAM(10, 10);
    PostMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, at);
    PostMessageW(window, WM_RBUTTONUP, 0, at);
    Pump();
    KillTimer(nullptr, timer);
    menuWatch = nullptr;
    if (!watch.seen) ADD_FAILURE() << "no context menu with Undo opened";
    return watch.enabled;
}

bool SelectionDrawn(TMemo& pane) {
    HWND window = WindowOf(pane);
    Pump();
    RECT client{};
    GetClientRect(window, &client);
    // The control draws itself into a bitmap of ours, as it draws on the screen.
    HDC screen = GetDC(window);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    bool drawn = false;
    for (int y = 0; y < client.bottom && !drawn; ++y) {
        for (int x = 0; x < client.right && !drawn; ++x)
            drawn = GetPixel(dc, x, y) == highlight;
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(window, screen);
    return drawn;
}

TRect ScreenRect(const TControl& control) {
    RECT outer{};
    GetWindowRect(WindowOf(control), &outer);
    return RectOf(outer);
}

TRect SelectionScreenRect(TMemo& pane) {
    HWND window = WindowOf(pane);
    const auto [start, end] = SelectionOf(window);
    const LRESULT first = SendMessageW(window, EM_POSFROMCHAR, start, 0);
    const LRESULT last = SendMessageW(window, EM_POSFROMCHAR, end, 0);
    POINT from{static_cast<short>(LOWORD(first)), static_cast<short>(HIWORD(first))};
    const int right = last == -1 ? from.x + 1 : static_cast<short>(LOWORD(last));
    TEXTMETRICW metrics{};
    HDC dc = GetDC(window);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    const int width = std::max<int>(right - from.x, 1);
    ClientToScreen(window, &from);
    return {from.x, from.y, width, metrics.tmHeight};
}

TRect FindDialogScreenRect(TFindDialog& dialog) {
    RECT outer{};
    if (auto* window = static_cast<HWND>(dialog.Handle())) GetWindowRect(window, &outer);
    return RectOf(outer);
}

void PressKeyInFindDialog(TFindDialog& dialog, std::uint16_t virtualKey, TShiftState shift) {
    auto* window = static_cast<HWND>(dialog.Handle());
    ASSERT_NE(window, nullptr) << "no find dialog";
    PostKey(GetDlgItem(window, edt1), virtualKey, shift);
}

void TypeText(TMemo& pane, std::u16string_view text) {
    HWND window = WindowOf(pane);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        // The Enter key types a line break (CR LF in the pane).
        if (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        if (unit == u'\n') unit = u'\r';
        // A key of the keyboard's layout goes down and the message loop translates it into what
        // it types; what no key types (Chinese, say) comes as an input method sends it.
        const SHORT key = VkKeyScanW(static_cast<wchar_t>(unit));
        if (key != -1) {
            TShiftState shift;
            if (HIBYTE(key) & 1) shift = shift | ssShift;
            if (HIBYTE(key) & 2) shift = shift | ssCtrl;
            if (HIBYTE(key) & 4) shift = shift | ssAlt;
            PostKey(window, LOBYTE(key), shift);
        } else {
            PostMessageW(window, WM_CHAR, unit, 1);
            Pump();
        }
    }
}

void* FocusedHandle() {
    return GetFocus();
}

void DragSplitter(TSplitter& bar, int x) {
    HWND window = WindowOf(bar);
    const POINT grab{3, 100};
    const int endX = x - bar.Left() + grab.x;
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grab.x, grab.y));
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((grab.x + endX) / 2, grab.y));
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(endX, grab.y));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(endX, grab.y));
    Pump();
}

bool DropFile(TMemo& pane, std::u16string_view path) {
    HWND window = WindowOf(pane);
    if (!(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) return false;
    // What the shell hands over: DROPFILES, then the wide names, each ended by 0, then 0.
    const std::size_t bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = POINT{5, 5};
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path.data(),
                path.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    Pump();
    return true;
}

std::u16string ClipboardText() {
    std::u16string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const char16_t*>(GlobalLock(data))) {
            text = units;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

std::vector<std::string> ClipboardFormats() {
    static const std::map<UINT, std::string> kStandard{{CF_TEXT, "CF_TEXT"},
                                                       {CF_OEMTEXT, "CF_OEMTEXT"},
                                                       {CF_UNICODETEXT, "CF_UNICODETEXT"},
                                                       {CF_LOCALE, "CF_LOCALE"}};
    std::vector<std::string> formats;
    if (!OpenClipboard(nullptr)) return formats;
    for (UINT format = EnumClipboardFormats(0); format != 0;
         format = EnumClipboardFormats(format)) {
        const auto known = kStandard.find(format);
        char name[256] = {};
        if (known != kStandard.end()) {
            formats.push_back(known->second);
        } else if (GetClipboardFormatNameA(format, name, sizeof name) > 0) {
            formats.emplace_back(name);
        } else {
            formats.push_back(std::to_string(format));
        }
    }
    CloseClipboard();
    return formats;
}

static UINT HtmlFormat() {
    return RegisterClipboardFormatW(L"HTML Format");
}

void PutOtherOnClipboard() {
    const char fragment[] =
        "Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:0000000071\r\n"
        "EndFragment:0000000085\r\n<b>before</b>";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof fragment);
    std::memcpy(GlobalLock(memory), fragment, sizeof fragment);
    GlobalUnlock(memory);
    SetClipboardData(HtmlFormat(), memory);
    CloseClipboard();
}

bool ClipboardHoldsOther() {
    return IsClipboardFormatAvailable(HtmlFormat()) != FALSE;
}

int FirstVisibleLine(TMemo& pane) {
    return static_cast<int>(SendMessageW(WindowOf(pane), EM_GETFIRSTVISIBLELINE, 0, 0));
}

int HorizontalScroll(TMemo& pane) {
    return GetScrollPos(WindowOf(pane), SB_HORZ);
}

void ScrollToRightEnd(TMemo& pane) {
    SendMessageW(WindowOf(pane), WM_HSCROLL, MAKEWPARAM(SB_RIGHT, 0), 0);
    Pump();
}

void Wheel(TMemo& pane, int notches) {
    HWND window = WindowOf(pane);
    RECT client{};
    GetClientRect(window, &client);
    POINT centre{client.right / 2, client.bottom / 2};
    ClientToScreen(window, &centre);
    for (int i = 0; i < notches; ++i) {
        PostMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                     MAKELPARAM(centre.x, centre.y));
        Pump();
    }
}

void ClickScrollBarBelowThumb(TMemo& pane) {
    // What the scroll bar sends its window for the click.
    HWND window = WindowOf(pane);
    PostMessageW(window, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    PostMessageW(window, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    Pump();
}

FindDialogSeen LookAtFindDialog(TFindDialog& dialog) {
    Pump();
    FindDialogSeen seen;
    auto* window = static_cast<HWND>(dialog.Handle());
    if (window == nullptr || !IsWindowVisible(window)) return seen;
    seen.shown = true;
    wchar_t title[64] = {};  // the window's own text, as its caption shows it
    seen.title.assign(title, title + InternalGetWindowText(window, title, std::size(title)));
    seen.findWhat = TextOf(GetWindow(GetDlgItem(window, edt1), GW_HWNDPREV));
    seen.matchCase = TextOf(GetDlgItem(window, chx2));
    seen.up = TextOf(GetDlgItem(window, rad1));
    seen.down = TextOf(GetDlgItem(window, rad2));
    seen.findNext = TextOf(GetDlgItem(window, IDOK));
    seen.cancel = TextOf(GetDlgItem(window, IDCANCEL));
    seen.text = TextOf(GetDlgItem(window, edt1));
    return seen;
}

void FindWithDialog(TFindDialog& dialog, std::u16string_view text, bool matchCase, bool down) {
    auto* window = static_cast<HWND>(dialog.Handle());
    ASSERT_NE(window, nullptr) << "no find dialog";
    // Typed into its box: the box tells the dialog, which enables its "find next" button.
    SetDlgItemTextW(window, edt1, std::wstring(text.begin(), text.end()).c_str());
    if ((IsDlgButtonChecked(window, chx2) == BST_CHECKED) != matchCase)
        SendDlgItemMessageW(window, chx2, BM_CLICK, 0, 0);
    SendDlgItemMessageW(window, down ? rad2 : rad1, BM_CLICK, 0, 0);
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(window, IDOK))) << "find next is disabled";
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
    Pump();
}

void CancelFindDialog(TFindDialog& dialog) {
    auto* window = static_cast<HWND>(dialog.Handle());
    if (window == nullptr) return;
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
    Pump();
}

bool CaretVisible(TMemo& pane) {
    HWND window = WindowOf(pane);
    const DWORD end = SelectionOf(window).second;
    // The caret stands at the selection's end; past the last unit, the control gives no place,
    // so the unit before it stands in.
    LRESULT place = SendMessageW(window, EM_POSFROMCHAR, end, 0);
    if (place == -1 && end > 0) place = SendMessageW(window, EM_POSFROMCHAR, end - 1, 0);
    if (place == -1) return false;
    const POINT at{static_cast<short>(LOWORD(place)), static_cast<short>(HIWORD(place))};
    RECT view{};
    SendMessageW(window, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&view));
    return PtInRect(&view, at) != FALSE;
}

LinkCatcher::LinkCatcher(bool refuseLinks) : refuse(refuseLinks) {
    SetLinkHandlerForTests([this](std::u16string_view link) {
        links.emplace_back(link);
        return !refuse;
    });
}

LinkCatcher::~LinkCatcher() {
    SetLinkHandlerForTests(nullptr);
}

std::vector<std::u16string> LinkCatcher::Links() const {
    return links;
}

}  // namespace driver
