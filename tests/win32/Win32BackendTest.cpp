// What only the Win32 back end can be asked: the EDIT control's styles and length limit, the
// file dialog's window while it shows, a pane whose control refuses a text, and a clipboard that
// another window holds open.
#include <windows.h>
// clang-format off
#include <commctrl.h>
#include <oleacc.h>
// clang-format on

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "MessageBoxes.h"
#include "WindowTestSupport.h"

namespace {

HWND WindowOf(const TControl& control) {
    return static_cast<HWND>(control.Handle());
}

std::u16string TextOf(HWND window) {
    wchar_t text[256] = {};
    const int length = GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    return std::u16string(text, text + length);
}

using Win32Test = FormTest;

TEST_F(Win32Test, PanesAreMultilineEditControlsWithBothScrollBarsAndNoWrap) {
    for (TMemo* pane : {form_->Memo1, form_->Memo2}) {
        SCOPED_TRACE(pane->Name());
        HWND edit = WindowOf(*pane);
        wchar_t className[32] = {};
        GetClassNameW(edit, className, 32);
        EXPECT_STREQ(className, L"Edit");
        const auto style = static_cast<DWORD>(GetWindowLongW(edit, GWL_STYLE));
        // ES_AUTOHSCROLL with a horizontal scroll bar: long lines scroll, never wrap.
        // ES_NOHIDESEL: the selection shows without the focus too (a match the find dialog
        // found while it has the focus).
        for (DWORD wanted :
             {DWORD{ES_MULTILINE}, DWORD{ES_AUTOHSCROLL}, DWORD{ES_AUTOVSCROLL}, DWORD{WS_HSCROLL},
              DWORD{WS_VSCROLL}, DWORD{WS_TABSTOP}, DWORD{ES_NOHIDESEL}})
            EXPECT_EQ(style & wanted, wanted) << std::hex << wanted;
        EXPECT_EQ(style & ES_READONLY, 0u);
        EXPECT_TRUE(GetWindowLongW(edit, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    }
    // Neither the panel nor a speed button is a stop of the Tab key.
    for (TControl* control :
         {static_cast<TControl*>(form_->Panel2), static_cast<TControl*>(form_->SpeedButton6)}) {
        EXPECT_EQ(GetWindowLongW(WindowOf(*control), GWL_STYLE) & WS_TABSTOP, 0) << control->Name();
    }
}

// Accessibility tools find each pane by its name.
TEST_F(Win32Test, PanesHaveAccessibleNames) {
    ShowAt(1014);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The names go through the system's annotation service; where it only pretends (wine 8
    // answers E_NOTIMPL), there is nothing to read back.
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void**>(&services)))) {
        GTEST_SKIP() << "no annotation service";
    }
    const HRESULT annotated =
        services->SetHwndPropStr(WindowOf(*form_->Panel2), static_cast<DWORD>(OBJID_CLIENT),
                                 CHILDID_SELF, PROPID_ACC_NAME, L"probe");
    services->Release();
    if (FAILED(annotated)) GTEST_SKIP() << "the annotation service keeps no names here";
    const std::pair<TMemo*, const wchar_t*> cases[] = {{form_->Memo1, L"左窗"},
                                                       {form_->Memo2, L"右窗"}};
    for (const auto& [pane, name] : cases) {
        SCOPED_TRACE(pane->Name());
        IAccessible* accessible = nullptr;
        ASSERT_TRUE(SUCCEEDED(AccessibleObjectFromWindow(
            WindowOf(*pane), static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
            reinterpret_cast<void**>(&accessible))));
        VARIANT self;
        VariantInit(&self);
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR text = nullptr;
        const HRESULT got = accessible->get_accName(self, &text);
        accessible->Release();
        ASSERT_TRUE(SUCCEEDED(got) && text != nullptr);
        EXPECT_STREQ(text, name);
        SysFreeString(text);
    }
}

// The control's default limit of 30,000 units refuses typing past it; the pane has none.
TEST_F(Win32Test, TypingGoesOnPastThirtyThousandUnits) {
    ShowAt(1014);
    TMemo& pane = *form_->Memo1;
    pane.SetText(std::u16string(30000, u'x'));
    pane.SetFocus();
    pane.SetSelStart(30000);
    driver::TypeText(pane, u"yz");
    const std::u16string text = pane.Text();
    ASSERT_EQ(text.size(), 30002u);
    EXPECT_EQ(text.substr(29999), u"xyz");
}

// The file dialog's window is the dialog box the user sees, only while it shows; its confirming
// button carries the caption the show event gave it.
TEST_F(Win32Test, TheFileDialogsWindowWhileItShows) {
    ShowAt(1014);
    TOpenDialog& dialog = *form_->OpenDialog1;
    EXPECT_EQ(dialog.Native().Handle(), nullptr);
    bool answered = false;
    {
        ModalAnswers answers;
        answers.Custom([&](void* modal) {
            answered = true;
            auto* box = static_cast<HWND>(modal);
            EXPECT_EQ(dialog.Native().Handle(), box);
            EXPECT_EQ(TextOf(GetDlgItem(box, IDOK)), u"确定");
            EXPECT_EQ(GetWindow(box, GW_OWNER), WindowOf(*form_));
            PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
        });
        driver::Click(*form_->SpeedButton3);
    }
    EXPECT_TRUE(answered);
    EXPECT_EQ(dialog.Native().Handle(), nullptr);
    EXPECT_EQ(form_->Memo1->Text(), u"");
}

// An EDIT control that refuses every new text, as one out of memory does.
LRESULT CALLBACK RefuseText(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                            DWORD_PTR) {
    if (message == WM_SETTEXT) return FALSE;
    return DefSubclassProc(window, message, wParam, lParam);
}

TEST_F(Win32Test, APaneThatRefusesATextKeepsItsOwnAndTheErrorBoxSaysSo) {
    ShowAt(1014);
    form_->Memo1->SetText(u"#20013");
    form_->Memo2->SetText(u"kept");
    HWND edit = WindowOf(*form_->Memo2);
    ASSERT_TRUE(SetWindowSubclass(edit, RefuseText, 7, 0));
    BoxSeen box;
    {
        ModalAnswers answers;
        answers.Box(box);
        driver::Click(*form_->SpeedButton6);
    }
    RemoveWindowSubclass(edit, RefuseText, 7);
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.icon, TBoxIcon::Error);
    EXPECT_EQ(box.text, u"Text exceeds memo capacity.");
    EXPECT_EQ(box.caption, TestProgramTitle());
    EXPECT_EQ(box.owner, form_->Handle());
    EXPECT_EQ(form_->Memo2->Text(), u"kept");
}

// Another program's window holds the clipboard open: the copy command fails with the system's
// reason, and the pane stays as it was.
TEST_F(Win32Test, AClipboardHeldOpenElsewhereGivesTheErrorBox) {
    ShowAt(1014);
    form_->Memo1->SetText(u"left");
    std::atomic<int> stage{0};
    std::thread holder([&stage] {
        HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                      nullptr, nullptr);
        stage = OpenClipboard(window) ? 1 : -1;
        while (stage == 1)
            Sleep(5);
        CloseClipboard();
        DestroyWindow(window);
    });
    while (stage == 0)
        Sleep(5);
    ASSERT_EQ(stage, 1);
    BoxSeen box;
    {
        ModalAnswers answers;
        answers.Box(box);
        driver::Click(*form_->SpeedButton4);
    }
    stage = 2;
    holder.join();
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.icon, TBoxIcon::Error);
    const std::u16string start = u"Cannot open clipboard: ";
    EXPECT_EQ(box.text.substr(0, start.size()), start) << Show(box.text);
    EXPECT_EQ(box.text.back(), u'.') << Show(box.text);
    EXPECT_EQ(form_->Memo1->Text(), u"left");
}

// Counts the access violations raised in this thread, even those the system swallows inside a
// window procedure.
LONG CALLBACK CountAccessViolation(EXCEPTION_POINTERS* exception);
std::atomic<int> accessViolations{0};
LONG CALLBACK CountAccessViolation(EXCEPTION_POINTERS* exception) {
    if (exception->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) ++accessViolations;
    return EXCEPTION_CONTINUE_SEARCH;
}

// Taking the window apart moves the focus out of a pane that is already gone: nothing may reach
// the form's controls then.
// While a command runs the cursor is the busy one, the normal one over a box it shows, and
// the normal one again afterwards.
TEST_F(Win32Test, CommandsShowTheBusyCursor) {
    ShowAt(1014);
    const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    std::vector<bool> busy;
    BoxSeen box;
    ModalAnswers answers;
    answers.Custom([&](void* modal) {
        busy.push_back(GetCursor() == wait);
        PostMessageW(static_cast<HWND>(modal), WM_COMMAND, IDOK, 0);
    });
    form_->SpeedButton6->OnClick = [&](TObject*) {
        busy.push_back(GetCursor() == wait);
        ShowInformationBox(u"a box", u"caption");
        busy.push_back(GetCursor() == wait);
    };
    driver::Click(*form_->SpeedButton6);
    EXPECT_EQ(busy, (std::vector<bool>{true, false, true}));
    EXPECT_NE(GetCursor(), wait) << "the busy cursor stays after the command";
}

// A click made while a command runs is dropped, not run after it.
TEST_F(Win32Test, InputDuringACommandIsDropped) {
    ShowAt(1014);
    bool secondRan = false;
    form_->SpeedButton7->OnClick = [&](TObject*) { secondRan = true; };
    form_->SpeedButton6->OnClick = [&](TObject*) {
        // The user clicks the other button and types while this command still runs.
        HWND other = WindowOf(*form_->SpeedButton7);
        PostMessageW(other, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(other, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        PostMessageW(WindowOf(*form_->Memo1), WM_CHAR, L'x', 0);
    };
    driver::Click(*form_->SpeedButton6);
    driver::ProcessEvents();
    EXPECT_FALSE(secondRan);
    EXPECT_EQ(form_->Memo1->Text(), u"");
    // Input after the command is handled as ever.
    driver::Click(*form_->SpeedButton7);
    EXPECT_TRUE(secondRan);
}

TEST_F(Win32Test, ClosingTheWindowWithAPaneFocusedTouchesNoControlThatIsGone) {
    ShowAt(1014);
    form_->Memo2->SetFocus();
    ASSERT_EQ(GetFocus(), WindowOf(*form_->Memo2));
    accessViolations = 0;
    PVOID handler = AddVectoredExceptionHandler(1, CountAccessViolation);
    form_.reset();
    Form1 = nullptr;
    driver::ProcessEvents();
    RemoveVectoredExceptionHandler(handler);
    EXPECT_EQ(accessViolations, 0);
}

// The EDIT control's context menu: its Undo is enabled, and does, what Ctrl+Z does, a command's
// replacement of the pane included (the control alone knows only its own undo). Where a system's
// control readies its menu through WM_INITMENUPOPUP, the test hands it one like it, as the
// control asks its window to ready it (the menu that a right click opens is in the shared
// commands test).
TEST_F(Win32Test, TheContextMenusUndoDoesWhatCtrlZDoes) {
    ShowAt(1014);
    TMemo* pane = form_->Memo2;
    HWND edit = WindowOf(*pane);
    const auto undoEnabled = [edit] {
        HMENU menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING | MF_GRAYED, WM_UNDO, L"Undo");
        AppendMenuW(menu, MF_STRING, WM_CUT, L"Cut");
        SendMessageW(edit, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        const bool enabled = !(GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED);
        DestroyMenu(menu);
        return enabled;
    };
    EXPECT_FALSE(undoEnabled()) << "nothing to undo yet";
    pane->SetText(u"before");
    pane->SetText(u"after");  // as a read or a conversion replaces it
    EXPECT_TRUE(undoEnabled());
    SendMessageW(edit, WM_UNDO, 0, 0);
    EXPECT_EQ(pane->Text(), u"before");
    SendMessageW(edit, WM_UNDO, 0, 0);
    EXPECT_EQ(pane->Text(), u"after") << "Undo again brings the new text back";
    // An edit typed since is undone first, by the control's own undo.
    pane->SetFocus();
    pane->SetSelStart(5);
    driver::TypeText(*pane, u"x");
    ASSERT_EQ(pane->Text(), u"afterx");
    EXPECT_TRUE(undoEnabled());
    SendMessageW(edit, WM_UNDO, 0, 0);
    EXPECT_EQ(pane->Text(), u"after");
    SendMessageW(edit, WM_UNDO, 0, 0);
    EXPECT_EQ(pane->Text(), u"before");
}

}  // namespace
