// The find dialog on Windows: the system's own (FindTextW), modeless, owned by the form. Its
// reports come to the form's window as the registered FINDMSGSTRING message, and the message
// loop hands it its keys (IsDialogMessageW). Its captions are set in its hook as it starts.

#include <algorithm>
#include <map>
#include <optional>

#include "FindDialog.h"
#include "Form.h"
#include "Win32Common.h"

// clang-format off
#include <dlgs.h>
// clang-format on

namespace {

// Room for the text to find, in units, its terminating 0 included.
constexpr std::size_t kFindTextRoom = 1024;

UINT FindMessage() {
    static const UINT message = RegisterWindowMessageW(FINDMSGSTRINGW);
    return message;
}

class Win32FindDialog;

// The find dialogs that show, for the message loop.
std::map<HWND, Win32FindDialog*>& Dialogs() {
    static std::map<HWND, Win32FindDialog*> dialogs;
    return dialogs;
}

void SetText(HWND window, const std::u16string& text) {
    if (window != nullptr) SetWindowTextW(window, win32::ToWide(text).c_str());
}

class Win32FindDialog final : public NativeFindDialog {
  public:
    Win32FindDialog(TFindDialog& owner, TForm& form) : owner_(owner), form_(form) {}
    ~Win32FindDialog() override {
        if (dialog_ != nullptr) {
            Dialogs().erase(dialog_);
            DestroyWindow(dialog_);
        }
        if (ownerWindow_ != nullptr)
            RemoveWindowSubclass(ownerWindow_, &Win32FindDialog::OwnerProc, 1);
    }

    void Show(const TFindDialogTexts& texts, std::u16string_view text, bool matchCase,
              bool down) override {
        texts_ = texts;
        const std::size_t length = std::min(text.size(), kFindTextRoom - 1);
        std::copy_n(text.begin(), length, findWhat_);
        findWhat_[length] = L'\0';
        if (dialog_ != nullptr) {
            SetDlgItemTextW(dialog_, edt1, findWhat_);
            CheckDlgButton(dialog_, chx2, matchCase ? BST_CHECKED : BST_UNCHECKED);
            CheckRadioButton(dialog_, rad1, rad2, down ? rad2 : rad1);
            EnableWindow(GetDlgItem(dialog_, IDOK), length > 0);
            SetActiveWindow(dialog_);
            SetFocus(GetDlgItem(dialog_, edt1));
            SendDlgItemMessageW(dialog_, edt1, EM_SETSEL, 0, -1);
            return;
        }
        if (ownerWindow_ == nullptr) {
            ownerWindow_ = static_cast<HWND>(form_.Handle());
            SetWindowSubclass(ownerWindow_, &Win32FindDialog::OwnerProc, 1,
                              reinterpret_cast<DWORD_PTR>(this));
        }
        find_ = FINDREPLACEW{};
        find_.lStructSize = sizeof find_;
        find_.hwndOwner = ownerWindow_;
        find_.lpstrFindWhat = findWhat_;
        find_.wFindWhatLen = static_cast<WORD>(sizeof findWhat_);
        find_.Flags = FR_HIDEWHOLEWORD | FR_ENABLEHOOK | (down ? FR_DOWN : 0) |
                      (matchCase ? FR_MATCHCASE : 0);
        find_.lpfnHook = &Win32FindDialog::Hook;
        find_.lCustData = reinterpret_cast<LPARAM>(this);
        dialog_ = FindTextW(&find_);
        if (dialog_ != nullptr) Dialogs()[dialog_] = this;
    }

    void Close() override {
        if (dialog_ != nullptr) SendMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
    }
    bool Visible() const override {
        return dialog_ != nullptr && IsWindowVisible(dialog_) != FALSE;
    }
    void* Handle() const override { return dialog_; }
    TRect ScreenRect() const override {
        RECT outer{};
        if (dialog_ != nullptr) GetWindowRect(dialog_, &outer);
        return {outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top};
    }
    void MoveTo(int left, int top) override {
        if (dialog_ != nullptr)
            SetWindowPos(dialog_, nullptr, left, top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // F3 and Shift+F3 in the dialog find again with what it shows, as they do in a pane.
    bool FindAgainKey(const MSG& message) {
        if (message.message != WM_KEYDOWN || message.wParam != VK_F3 ||
            GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0)
            return false;
        owner_.FindAgain(win32::WindowText(GetDlgItem(dialog_, edt1)),
                         IsDlgButtonChecked(dialog_, chx2) == BST_CHECKED,
                         GetKeyState(VK_SHIFT) >= 0);
        return true;
    }

  private:
    // The captions, as the dialog starts. The label of the text has no id of its own: it is
    // the control before the text's box.
    static UINT_PTR CALLBACK Hook(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
        if (message != WM_INITDIALOG) return 0;
        auto* self =
            reinterpret_cast<Win32FindDialog*>(reinterpret_cast<FINDREPLACEW*>(lParam)->lCustData);
        const TFindDialogTexts& texts = self->texts_;
        // Straight to the window's own text: some systems make this dialog an ANSI window,
        // whose WM_SETTEXT would pass the caption through the ANSI code page.
        DefWindowProcW(dialog, WM_SETTEXT, 0,
                       reinterpret_cast<LPARAM>(win32::ToWide(texts.title).c_str()));
        SetText(GetWindow(GetDlgItem(dialog, edt1), GW_HWNDPREV), texts.findWhat);
        SetDlgItemTextW(dialog, edt1, self->findWhat_);
        SetText(GetDlgItem(dialog, chx2), texts.matchCase);
        SetText(GetDlgItem(dialog, grp1), texts.direction);
        SetText(GetDlgItem(dialog, rad1), texts.up);
        SetText(GetDlgItem(dialog, rad2), texts.down);
        SetText(GetDlgItem(dialog, IDOK), texts.findNext);
        SetText(GetDlgItem(dialog, IDCANCEL), texts.cancel);
        // The system makes a new dialog each time: shown again, it stands where the last stood.
        if (self->place_) {
            SetWindowPos(dialog, nullptr, self->place_->x, self->place_->y, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return TRUE;
    }

    static LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR, DWORD_PTR data) {
        if (message == FindMessage()) {
            auto* self = reinterpret_cast<Win32FindDialog*>(data);
            const auto* find = reinterpret_cast<const FINDREPLACEW*>(lParam);
            if (find->Flags & FR_DIALOGTERM) {
                RECT outer{};
                if (GetWindowRect(self->dialog_, &outer))
                    self->place_ = POINT{outer.left, outer.top};
                Dialogs().erase(self->dialog_);
                self->dialog_ = nullptr;
            } else if (find->Flags & FR_FINDNEXT) {
                // The text as its box holds it: the structure's copy may have passed through
                // the ANSI code page, and is cut at the structure's room.
                HWND box = self->dialog_ != nullptr ? GetDlgItem(self->dialog_, edt1) : nullptr;
                self->owner_.FindNext(
                    box != nullptr
                        ? win32::WindowText(box)
                        : win32::FromWide(find->lpstrFindWhat, wcslen(find->lpstrFindWhat)),
                    (find->Flags & FR_MATCHCASE) != 0, (find->Flags & FR_DOWN) != 0);
            }
            return 0;
        }
        return DefSubclassProc(window, message, wParam, lParam);
    }

    TFindDialog& owner_;
    TForm& form_;
    TFindDialogTexts texts_;
    FINDREPLACEW find_{};
    wchar_t findWhat_[kFindTextRoom] = {};
    HWND ownerWindow_ = nullptr;
    HWND dialog_ = nullptr;
    // Where the dialog stood when it was last closed.
    std::optional<POINT> place_;
};

}  // namespace

namespace win32 {

bool IsFindDialogMessage(MSG* message) {
    // Handling it may end the dialog: nothing is looked at after that.
    for (const auto& [dialog, native] : Dialogs()) {
        if (message->hwnd == dialog || IsChild(dialog, message->hwnd))
            return native->FindAgainKey(*message) || IsDialogMessageW(dialog, message) != FALSE;
    }
    return false;
}

}  // namespace win32

std::unique_ptr<NativeFindDialog> CreateNativeFindDialog(TFindDialog& owner, TForm& form) {
    return std::make_unique<Win32FindDialog>(owner, form);
}
