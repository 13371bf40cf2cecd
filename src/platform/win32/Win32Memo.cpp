// The pane: a multiline EDIT control with both scroll bars and no word wrap. Its text is CR LF,
// so its selection offsets are pane-text offsets.

#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "Form.h"
#include "Memo.h"
#include "Win32Common.h"

#include <oleacc.h>

namespace {

constexpr char kCapacityFailure[] = "Text exceeds memo capacity";

// Every line break as CR LF, up to the first code unit 0 (the EDIT control ends its text
// there).
std::wstring PaneTextForEdit(std::u16string_view text) {
    const std::size_t end = std::min(text.find(u'\0'), text.size());
    std::wstring wide;
    wide.reserve(end);
    for (std::size_t i = 0; i < end; ++i) {
        const char16_t unit = text[i];
        if (unit == u'\r') {
            wide += L"\r\n";
            if (i + 1 < end && text[i + 1] == u'\n') ++i;
        } else if (unit == u'\n') {
            wide += L"\r\n";
        } else {
            wide += static_cast<wchar_t>(unit);
        }
    }
    return wide;
}

TShiftState KeyboardShiftState() {
    TShiftState shift;
    if (GetKeyState(VK_SHIFT) < 0) shift = shift | ssShift;
    if (GetKeyState(VK_MENU) < 0) shift = shift | ssAlt;
    if (GetKeyState(VK_CONTROL) < 0) shift = shift | ssCtrl;
    return shift;
}

TForm* FormOf(TControl& control) {
    for (TControl* up = control.Parent(); up != nullptr; up = up->Parent()) {
        if (auto* form = dynamic_cast<TForm*>(up)) return form;
    }
    return nullptr;
}

class Win32Memo final : public NativeMemo {
  public:
    Win32Memo(TMemo& owner, NativeControl& parent) : owner_(owner) {
        window_ = CreateWindowExW(
            WS_EX_CLIENTEDGE, L"EDIT", L"",
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL | ES_LEFT | ES_MULTILINE |
                ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL,
            0, 0, 0, 0, win32::WindowOf(parent), nullptr, GetModuleHandleW(nullptr), nullptr);
        if (window_ == nullptr) throw std::runtime_error("Cannot create a pane");
        // No length limit: by default the control refuses typing past 30,000 units.
        SendMessageW(window_, EM_SETLIMITTEXT, 0, 0);
        SetWindowSubclass(window_, &Win32Memo::SubclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
        DragAcceptFiles(window_, TRUE);
    }
    ~Win32Memo() override {
        RemoveWindowSubclass(window_, &Win32Memo::SubclassProc, 1);
        DestroyWindow(window_);
    }

    void* Handle() const override { return window_; }
    void SetBounds(const TRect& bounds) override { win32::MoveChild(window_, bounds); }
    void SetFont(const TFont& font) override {
        SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(win32::FontFor(font)), TRUE);
    }

    std::u16string Text() const override { return win32::WindowText(window_); }

    void SetText(std::u16string_view text) override {
        std::wstring wide;
        try {
            wide = PaneTextForEdit(text);
        } catch (const std::bad_alloc&) {
            throw std::runtime_error(kCapacityFailure);
        }
        // The control may refuse by its answer, or (under some systems) by keeping its text.
        undone_ = false;
        const LRESULT taken =
            SendMessageW(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
        if (taken == FALSE ||
            static_cast<std::size_t>(GetWindowTextLengthW(window_)) != wide.size())
            throw std::runtime_error(kCapacityFailure);
    }

    std::pair<std::size_t, std::size_t> Selection() const override {
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(window_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }

    void SetSelection(std::size_t anchor, std::size_t caret, bool scroll) override {
        const auto clamp = [](std::size_t offset) {
            return static_cast<WPARAM>(
                std::min<std::size_t>(offset, std::numeric_limits<LONG>::max()));
        };
        if (scroll) {
            SendMessageW(window_, EM_SETSEL, clamp(anchor), static_cast<LPARAM>(clamp(caret)));
            SendMessageW(window_, EM_SCROLLCARET, 0, 0);
            return;
        }
        // Some EDIT controls bring the caret into view on EM_SETSEL: put the view back.
        const LRESULT firstLine = SendMessageW(window_, EM_GETFIRSTVISIBLELINE, 0, 0);
        const int across = GetScrollPos(window_, SB_HORZ);
        SendMessageW(window_, EM_SETSEL, clamp(anchor), static_cast<LPARAM>(clamp(caret)));
        const LRESULT nowFirst = SendMessageW(window_, EM_GETFIRSTVISIBLELINE, 0, 0);
        if (nowFirst != firstLine)
            SendMessageW(window_, EM_LINESCROLL, 0, static_cast<LPARAM>(firstLine - nowFirst));
        if (GetScrollPos(window_, SB_HORZ) != across)
            SendMessageW(window_, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, across), 0);
    }

    // The control's undo is one step that toggles: once it undid the last edit, it has nothing
    // of its own left to undo until the next edit (which sets the modified flag again).
    bool CanUndo() const override {
        if (undone_ && SendMessageW(window_, EM_GETMODIFY, 0, 0) == FALSE) return false;
        return SendMessageW(window_, EM_CANUNDO, 0, 0) != FALSE;
    }

    void SetFocus() override { ::SetFocus(window_); }
    bool Focused() const override { return GetFocus() == window_; }

    int LineCount() const override {
        return static_cast<int>(SendMessageW(window_, EM_GETLINECOUNT, 0, 0));
    }
    int FirstVisibleLine() const override {
        return static_cast<int>(SendMessageW(window_, EM_GETFIRSTVISIBLELINE, 0, 0));
    }
    void SetFirstVisibleLine(int line) override {
        SendMessageW(window_, EM_LINESCROLL, 0, static_cast<LPARAM>(line - FirstVisibleLine()));
    }
    TRect ScreenRect() const override {
        RECT outer{};
        GetWindowRect(window_, &outer);
        return {outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top};
    }

    // Given to accessibility tools once one first asks the pane (WM_GETOBJECT), so that
    // start-up loads nothing for it.
    void SetAccessibleName(std::u16string_view name) override {
        accessibleName_ = win32::ToWide(name);
        annotated_ = false;
    }

  private:
    void Annotate() {
        annotated_ = true;
        // The same apartment the file dialog asks for; S_FALSE when it is set up already.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        IAccPropServices* services = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IAccPropServices,
                                       reinterpret_cast<void**>(&services)))) {
            services->SetHwndPropStr(window_, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                     PROPID_ACC_NAME, accessibleName_.c_str());
            services->Release();
        }
    }

    // The messages after which the first line in view may have changed: the control tells its
    // parent of no scroll made by the keyboard, the caret or a program.
    static bool MayScroll(UINT message) {
        switch (message) {
            case WM_VSCROLL:
            case WM_MOUSEWHEEL:
            case WM_KEYDOWN:
            case WM_CHAR:
            case WM_LBUTTONDOWN:
            case WM_MOUSEMOVE:
            case WM_TIMER:
            case WM_SIZE:
            case WM_PASTE:
            case WM_CUT:
            case WM_CLEAR:
            case WM_UNDO:
            case WM_SETTEXT:
            case EM_SETSEL:
            case EM_SCROLLCARET:
            case EM_LINESCROLL:
            case EM_SCROLL:
            case EM_REPLACESEL:
            case EM_UNDO:
                return true;
            default:
                return false;
        }
    }

    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR data) {
        auto* self = reinterpret_cast<Win32Memo*>(data);
        if (!self->watchingScroll_ && MayScroll(message)) {
            self->watchingScroll_ = true;
            const int firstLine = self->FirstVisibleLine();
            const LRESULT result = SubclassProc(window, message, wParam, lParam, id, data);
            self->watchingScroll_ = false;
            if (self->FirstVisibleLine() != firstLine) self->owner_.VerticallyScrolled();
            return result;
        }
        switch (message) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN: {
                const TShiftState shift = KeyboardShiftState();
                if (self->owner_.KeyDown(static_cast<std::uint16_t>(wParam), shift)) {
                    DropCharacterOfKey(window);
                    return 0;
                }
                // Tab moves the focus between the panes; Ctrl+Tab is left to the control.
                if (message == WM_KEYDOWN && wParam == VK_TAB && !shift.Contains(ssCtrl) &&
                    !shift.Contains(ssAlt)) {
                    DropCharacterOfKey(window);
                    if (TForm* form = FormOf(self->owner_))
                        form->FocusNextPane(shift.Contains(ssShift));
                    return 0;
                }
                break;
            }
            case WM_UNDO:
            case EM_UNDO:
                // The context menu's Undo as Ctrl+Z: a command's replacement too.
                if (self->owner_.Undo()) return TRUE;
                [[fallthrough]];
            case WM_CHAR:
                if (message != WM_CHAR || wParam == 0x1A) {  // Ctrl+Z types 0x1A
                    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
                    SendMessageW(window, EM_SETMODIFY, FALSE, 0);
                    self->undone_ = true;
                    return result;
                }
                break;
            case WM_INITMENUPOPUP:
                // The control's context menu enables Undo only for its own undo.
                EnableUndoItem(reinterpret_cast<HMENU>(wParam), self->owner_.CanUndo());
                break;
            case WM_CONTEXTMENU: {
                // Some systems' controls ready their menu without WM_INITMENUPOPUP: its Undo is
                // set as the menu's window is made and shown, watched by a hook on this thread.
                menuPane_ = self;
                HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROCRET, &Win32Memo::MenuWindowCalled,
                                               nullptr, GetCurrentThreadId());
                const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
                if (hook != nullptr) UnhookWindowsHookEx(hook);
                menuPane_ = nullptr;
                return result;
            }
            case WM_GETOBJECT:
                if (!self->annotated_ && !self->accessibleName_.empty()) self->Annotate();
                break;
            case WM_DROPFILES: {
                auto* drop = reinterpret_cast<HDROP>(wParam);
                std::u16string path;
                if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
                    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
                    std::vector<wchar_t> buffer(length + 1);
                    const UINT copied = DragQueryFileW(drop, 0, buffer.data(), length + 1);
                    path = win32::FromWide(buffer.data(), copied);
                }
                DragFinish(drop);
                if (!path.empty()) self->owner_.FileDropped(path);
                return 0;
            }
            default:
                break;
        }
        return DefSubclassProc(window, message, wParam, lParam);
    }

    // After a menu window (class #32768) was made or is about to show: its menu's Undo item.
    static LRESULT CALLBACK MenuWindowCalled(int code, WPARAM wParam, LPARAM lParam) {
        const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (code == HC_ACTION && menuPane_ != nullptr &&
            (call->message == WM_CREATE || call->message == WM_WINDOWPOSCHANGING)) {
            wchar_t className[16] = {};
            GetClassNameW(call->hwnd, className, 16);
            if (std::wstring_view(className) == L"#32768") {
                Win32Memo* pane = std::exchange(menuPane_, nullptr);  // no hook inside the hook
                const auto menu =
                    reinterpret_cast<HMENU>(SendMessageW(call->hwnd, MN_GETHMENU, 0, 0));
                if (menu != nullptr) EnableUndoItem(menu, pane->owner_.CanUndo());
                menuPane_ = pane;
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    // The context menu's first item is Undo (its command WM_UNDO, or EM_UNDO in some systems).
    static void EnableUndoItem(HMENU menu, bool canUndo) {
        const UINT first = GetMenuItemID(menu, 0);
        if (canUndo && (first == WM_UNDO || first == EM_UNDO))
            EnableMenuItem(menu, 0, MF_BYPOSITION | MF_ENABLED);
    }

    // The character that translating a swallowed key-down queued for this control.
    static void DropCharacterOfKey(HWND window) {
        MSG queued;
        if (!PeekMessageW(&queued, window, WM_CHAR, WM_CHAR, PM_REMOVE | PM_NOYIELD))
            PeekMessageW(&queued, window, WM_SYSCHAR, WM_SYSCHAR, PM_REMOVE | PM_NOYIELD);
    }

    // The pane whose context menu is up (one at a time: the menu is modal).
    static inline Win32Memo* menuPane_ = nullptr;

    TMemo& owner_;
    HWND window_ = nullptr;
    bool undone_ = false;  // the control's own undo was used, and nothing edited since
    std::wstring accessibleName_;
    bool annotated_ = false;
    // Inside a message after which the first line in view is compared.
    bool watchingScroll_ = false;
};

}  // namespace

std::unique_ptr<NativeMemo> CreateNativeMemo(TMemo& owner, NativeControl& parent) {
    return std::make_unique<Win32Memo>(owner, parent);
}
