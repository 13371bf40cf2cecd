// What only the Win32 back end can be asked: the EDIT control's styles and length limit, the
// file dialog's window while it shows, a pane whose control refuses a text, and a clipboard that
// another window holds open.
#include <windows.h>
// clang-format off
#include <commctrl.h>
#include <dlgs.h>
#include <oleacc.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Backend.h"
#include "FindDialog.h"
#include "MessageBoxes.h"
#include "Win32Testing.h"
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

// The font a control was given, as the system holds it.
LOGFONTW FontOf(const TControl& control) {
    const auto font = reinterpret_cast<HFONT>(SendMessageW(WindowOf(control), WM_GETFONT, 0, 0));
    LOGFONTW description{};
    GetObjectW(font, sizeof description, &description);
    return description;
}

// Each control's font is the one its description names, at its height, of normal weight and
// any character set (the panes show Chinese in Tahoma by the system's font links); one font is
// made for each name and height, and a name longer than the system keeps is cut to its room.
TEST_F(Win32Test, ControlsHaveTheFontsTheyAreGiven) {
    for (const TControl* control :
         {static_cast<const TControl*>(form_->Memo1), static_cast<const TControl*>(form_->Memo2),
          static_cast<const TControl*>(form_->SpeedButton6)}) {
        SCOPED_TRACE(control->Name());
        const LOGFONTW font = FontOf(*control);
        EXPECT_STREQ(font.lfFaceName, L"Tahoma");
        EXPECT_EQ(font.lfHeight, -11);
        EXPECT_EQ(font.lfWeight, FW_NORMAL);
        EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(font.lfItalic, 0);
        EXPECT_EQ(SendMessageW(WindowOf(*control), WM_GETFONT, 0, 0),
                  SendMessageW(WindowOf(*form_->Memo1), WM_GETFONT, 0, 0))
            << "not the one font of its name and height";
    }
    const std::u16string longName(40, u'n');
    form_->Memo1->SetFont(TFont{longName, -13});
    form_->Memo2->SetFont(TFont{longName, -16});
    const LOGFONTW cut = FontOf(*form_->Memo1);
    EXPECT_EQ(std::wstring(cut.lfFaceName), std::wstring(31, L'n'));
    EXPECT_EQ(cut.lfHeight, -13);
    EXPECT_EQ(FontOf(*form_->Memo2).lfHeight, -16);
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

// Tab and Shift+Tab move the focus to the other pane and type nothing; Ctrl+Tab is left to the
// pane, which keeps the focus.
TEST_F(Win32Test, TabMovesBetweenThePanesAndCtrlTabStays) {
    ShowAt(1014);
    const struct {
        const char* what;
        TShiftState shift;
        TMemo* from;
        TMemo* to;
    } cases[] = {
        {"Tab", TShiftState(), form_->Memo1, form_->Memo2},
        {"Shift+Tab", TShiftState(ssShift), form_->Memo2, form_->Memo1},
        {"Ctrl+Tab", TShiftState(ssCtrl), form_->Memo1, form_->Memo1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.from->SetFocus();
        driver::PressKey(*c.from, VK_TAB, c.shift);
        EXPECT_EQ(GetFocus(), WindowOf(*c.to));
        EXPECT_EQ(form_->Memo1->Text() + form_->Memo2->Text(), u"");
    }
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

// An EDIT control that refuses every new text, as one out of memory does: by its answer (the
// subclass's data 0), or by keeping its text while it answers that it took the new one.
LRESULT CALLBACK RefuseText(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                            DWORD_PTR answer) {
    if (message == WM_SETTEXT) return static_cast<LRESULT>(answer);
    return DefSubclassProc(window, message, wParam, lParam);
}

TEST_F(Win32Test, APaneThatRefusesATextKeepsItsOwnAndTheErrorBoxSaysSo) {
    ShowAt(1014);
    for (const DWORD_PTR answer : {FALSE, TRUE}) {
        SCOPED_TRACE(answer ? "refused by keeping its text" : "refused by its answer");
        form_->Memo1->SetText(u"#20013");
        form_->Memo2->SetText(u"kept");
        HWND edit = WindowOf(*form_->Memo2);
        ASSERT_TRUE(SetWindowSubclass(edit, RefuseText, 7, answer));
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

// While it lives, this program's calls of one function it imports from a system DLL go to a
// stand-in; the original is put back after.
class ImportReplaced {
  public:
    ImportReplaced(const char* dll, const char* function, const void* replacement) {
        auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
        const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(
            base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports =
            headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto* from =
                 reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
             from->Name != 0 && slot_ == nullptr; ++from) {
            if (_stricmp(reinterpret_cast<const char*>(base + from->Name), dll) != 0) continue;
            const auto* name =
                reinterpret_cast<const IMAGE_THUNK_DATA*>(base + from->OriginalFirstThunk);
            auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + from->FirstThunk);
            for (; name->u1.AddressOfData != 0; ++name, ++slot) {
                if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) continue;
                const auto* byName =
                    reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) {
                    slot_ = &slot->u1.Function;
                    break;
                }
            }
        }
        if (slot_ == nullptr) return;
        original_ = *slot_;
        Write(reinterpret_cast<ULONG_PTR>(replacement));
    }
    ~ImportReplaced() {
        if (slot_ != nullptr) Write(original_);
    }
    bool Replaced() const { return slot_ != nullptr; }
    template <typename Function>
    Function Original() const {
        return reinterpret_cast<Function>(original_);
    }

  private:
    void Write(ULONG_PTR function) {
        DWORD protection = 0;
        VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &protection);
        *slot_ = function;
        VirtualProtect(slot_, sizeof *slot_, protection, &protection);
    }
    ULONG_PTR* slot_ = nullptr;
    ULONG_PTR original_ = 0;
};

// The system failing one step of putting the text on the clipboard, the block of memory that
// step was given (none when the block could not be made), and the blocks freed meanwhile.
HGLOBAL failedBlock = nullptr;
std::vector<HGLOBAL> freedBlocks;
HANDLE WINAPI RefuseClipboardData(UINT, HANDLE data) {
    failedBlock = data;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}
HGLOBAL WINAPI FailGlobalAlloc(UINT, SIZE_T) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}
LPVOID WINAPI FailGlobalLock(HGLOBAL block) {
    failedBlock = block;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}
decltype(&GlobalFree) systemGlobalFree = nullptr;
HGLOBAL WINAPI RecordGlobalFree(HGLOBAL block) {
    freedBlocks.push_back(block);
    return systemGlobalFree(block);
}

// The system cannot make, fill or take the text for the clipboard, as when it is out of
// memory: the copy command says so, and a block made for the text is freed, not left behind.
TEST_F(Win32Test, AClipboardThatRefusesTheTextGivesTheErrorBoxAndFreesTheText) {
    ShowAt(1014);
    form_->Memo1->SetText(u"left");
    const struct {
        const char* dll;
        const char* function;
        const void* standIn;
        bool blockMade;
    } cases[] = {
        {"user32.dll", "SetClipboardData", reinterpret_cast<const void*>(&RefuseClipboardData),
         true},
        {"kernel32.dll", "GlobalAlloc", reinterpret_cast<const void*>(&FailGlobalAlloc), false},
        {"kernel32.dll", "GlobalLock", reinterpret_cast<const void*>(&FailGlobalLock), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        failedBlock = nullptr;
        freedBlocks.clear();
        BoxSeen box;
        {
            const ImportReplaced fail(c.dll, c.function, c.standIn);
            const ImportReplaced record("kernel32.dll", "GlobalFree",
                                        reinterpret_cast<const void*>(&RecordGlobalFree));
            ASSERT_TRUE(fail.Replaced() && record.Replaced());
            systemGlobalFree = record.Original<decltype(&GlobalFree)>();
            ModalAnswers answers;
            answers.Box(box);
            driver::Click(*form_->SpeedButton4);
        }
        ASSERT_TRUE(box.shown);
        EXPECT_EQ(box.icon, TBoxIcon::Error);
        EXPECT_EQ(box.text, u"Out of system resources.") << Show(box.text);
        EXPECT_EQ(failedBlock != nullptr, c.blockMade);
        EXPECT_EQ(freedBlocks,
                  (c.blockMade ? std::vector<HGLOBAL>{failedBlock} : std::vector<HGLOBAL>{}));
        EXPECT_EQ(form_->Memo1->Text(), u"left");
    }
}

// The program's path as the stand-in for GetModuleFileNameW gives it: cut to a buffer too
// small, with its terminating 0, and the buffer's size as the answer, as the system does.
std::wstring modulePath;
int moduleNameCalls = 0;
DWORD WINAPI ModuleFileNameOfLength(HMODULE, LPWSTR buffer, DWORD size) {
    // A caller that asks again and again with a buffer too small would never end: stop it.
    if (++moduleNameCalls > 16 || size == 0) return 0;
    const std::size_t length = std::min<std::size_t>(modulePath.size(), size - 1);
    std::copy_n(modulePath.begin(), length, buffer);
    buffer[length] = L'\0';
    if (length == modulePath.size()) return static_cast<DWORD>(length);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

// The program's own path whatever its length: below, at and past the 260 units of MAX_PATH
// and far past them (a folder deep down, or a \\?\ path).
TEST(Win32Application, TheProgramsPathIsReadWhole) {
    for (const std::size_t length : {1u, 259u, 260u, 261u, 520u, 521u, 2000u}) {
        SCOPED_TRACE(std::to_string(length) + " units");
        modulePath.clear();
        for (std::size_t i = 0; i < length; ++i)
            modulePath += static_cast<wchar_t>(L'a' + i % 26);
        moduleNameCalls = 0;
        std::u16string path;
        {
            const ImportReplaced replaced("kernel32.dll", "GetModuleFileNameW",
                                          reinterpret_cast<const void*>(&ModuleFileNameOfLength));
            ASSERT_TRUE(replaced.Replaced());
            path = ApplicationExePath();
        }
        EXPECT_LE(moduleNameCalls, 16) << "the path was asked for without end";
        EXPECT_EQ(path.size(), length);
        EXPECT_TRUE(path == std::u16string(modulePath.begin(), modulePath.end()));
    }
}

// The stand-in for the system's file dialog: what it was handed, and how it answers.
struct FileDialogCall {
    std::wstring title;
    std::wstring filter;  // every 0 of the list, its last two included
    std::wstring offered;
    DWORD filterIndex = 0;
    DWORD flags = 0;
    DWORD room = 0;
    HWND owner = nullptr;
};
std::vector<FileDialogCall> fileDialogCalls;
std::wstring fileDialogChoice;  // confirmed when not empty
DWORD fileDialogError = 0;

BOOL WINAPI AnswerFileDialog(OPENFILENAMEW* dialog) {
    FileDialogCall call;
    call.title = dialog->lpstrTitle != nullptr ? dialog->lpstrTitle : L"(none)";
    if (dialog->lpstrFilter != nullptr) {
        const wchar_t* end = dialog->lpstrFilter;
        while (end[0] != L'\0' || end[1] != L'\0')
            ++end;
        call.filter.assign(dialog->lpstrFilter, end + 2);
    }
    call.offered = dialog->lpstrFile;
    call.filterIndex = dialog->nFilterIndex;
    call.flags = dialog->Flags;
    call.room = dialog->nMaxFile;
    call.owner = dialog->hwndOwner;
    fileDialogCalls.push_back(call);
    if (fileDialogChoice.empty()) return FALSE;
    wcscpy(dialog->lpstrFile, fileDialogChoice.c_str());
    return TRUE;
}
DWORD WINAPI FileDialogError() {
    return fileDialogError;
}

// The read command hands the system's dialog the list of filters, the title and the name it
// offers, accepts any name and adds no extension; it reads the name confirmed, does nothing
// when the dialog is cancelled, and says so when the dialog fails, with the system's code.
TEST_F(Win32Test, TheFileDialogIsAskedAndAnsweredAsTheSystemsDialog) {
    ShowAt(1014);
    const std::u16string file = PathIn(u"chosen.dfm");
    WriteBytes(file, "chosen");
    form_->Memo1->SetText(u"kept");
    form_->OpenDialog1->FileName = u"C:\\forms\\offered.dfm";
    struct Case {
        const char* what;
        std::wstring choice;
        DWORD error;
        std::u16string box;  // the error box, if any (a full stop follows no parenthesis)
        std::u16string left;
    };
    const Case cases[] = {
        {"cancelled", L"", 0, u"", u"kept"},
        {"failed", L"", 0x3003, u"The file dialog failed (error 0x3003)", u"kept"},
        {"failed otherwise", L"", 0xFFFF, u"The file dialog failed (error 0xFFFF)", u"kept"},
        {"confirmed", std::wstring(file.begin(), file.end()), 0, u"", u"chosen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fileDialogCalls.clear();
        fileDialogChoice = c.choice;
        fileDialogError = c.error;
        BoxSeen box;
        {
            const ImportReplaced dialog("comdlg32.dll", "GetOpenFileNameW",
                                        reinterpret_cast<const void*>(&AnswerFileDialog));
            const ImportReplaced error("comdlg32.dll", "CommDlgExtendedError",
                                       reinterpret_cast<const void*>(&FileDialogError));
            ASSERT_TRUE(dialog.Replaced() && error.Replaced());
            ModalAnswers answers;
            answers.Box(box);
            driver::Click(*form_->SpeedButton3);
        }
        ASSERT_EQ(fileDialogCalls.size(), 1u);
        const FileDialogCall& call = fileDialogCalls.front();
        const std::u16string& title = form_->OpenDialog1->Title;
        EXPECT_TRUE(call.title == std::wstring(title.begin(), title.end()));
        EXPECT_TRUE(call.filter == std::wstring(L"所有文件(*.*)\0*.*\0\0", 15));
        EXPECT_EQ(call.filterIndex, 1u);
        EXPECT_EQ(call.flags,
                  DWORD{OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_ENABLESIZING});
        EXPECT_EQ(call.room, 32768u);
        EXPECT_EQ(call.owner, WindowOf(*form_));
        EXPECT_TRUE(call.offered == L"C:\\forms\\offered.dfm");
        EXPECT_EQ(box.shown, !c.box.empty());
        EXPECT_EQ(box.text, c.box);
        EXPECT_EQ(form_->Memo1->Text(), c.left);
    }
    EXPECT_EQ(form_->OpenDialog1->FileName, file) << "the name confirmed, offered next time";
}

// The command line the stand-in for GetCommandLineW gives.
const wchar_t* commandLine = L"";
LPWSTR WINAPI GiveCommandLine() {
    return const_cast<LPWSTR>(commandLine);
}

// The program's arguments are the command line's words after the program's own, quoted ones
// whole, in any language.
TEST(Win32Application, TheArgumentsAreTheCommandLinesWordsAfterTheProgram) {
    const struct {
        const wchar_t* line;
        std::vector<std::u16string> arguments;
    } cases[] = {
        {L"corvalen.exe", {}},
        {L"\"C:\\Program Files\\corvalen.exe\" form.dfm", {u"form.dfm"}},
        {L"corvalen.exe \"C:\\中文 目录\\a b.dfm\" c.dfm   d.dfm",
         {u"C:\\中文 目录\\a b.dfm", u"c.dfm", u"d.dfm"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.line)));
        commandLine = c.line;
        std::vector<std::u16string> arguments;
        {
            const ImportReplaced replaced("kernel32.dll", "GetCommandLineW",
                                          reinterpret_cast<const void*>(&GiveCommandLine));
            ASSERT_TRUE(replaced.Replaced());
            arguments = ApplicationArguments();
        }
        EXPECT_EQ(arguments, c.arguments);
    }
}

// A window of the test's own that counts the WM_APP messages it is sent.
int appMessages = 0;
LRESULT CALLBACK CountAppMessages(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) ++appMessages;
    return DefWindowProcW(window, message, wParam, lParam);
}

// A quit asked for while a command runs (and its messages are handled meanwhile) ends the
// message loop as soon as the command returns to it, before it handles anything else; the
// loop after that runs as ever until the next quit.
TEST(Win32Application, AQuitSeenDuringACommandEndsTheMessageLoopAtOnce) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = CountAppMessages;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"CorvalenTestCounter";
    RegisterClassW(&windowClass);
    HWND counter = CreateWindowExW(0, L"CorvalenTestCounter", L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(counter, nullptr);
    appMessages = 0;
    PostQuitMessage(0);
    ProcessMessages();  // as a command does
    PostMessageW(counter, WM_APP, 0, 0);
    PostQuitMessage(0);
    RunApplication();
    ASSERT_EQ(appMessages, 0) << "the loop went on after the quit";
    RunApplication();
    EXPECT_EQ(appMessages, 1) << "the next loop did not run";
    DestroyWindow(counter);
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
    // The form takes its windows with it.
    std::vector<HWND> windows;
    for (const TControl* control :
         {static_cast<const TControl*>(form_.get()), static_cast<const TControl*>(form_->Panel2),
          static_cast<const TControl*>(form_->SpeedButton6),
          static_cast<const TControl*>(form_->Splitter1),
          static_cast<const TControl*>(form_->Memo1)})
        windows.push_back(WindowOf(*control));
    accessViolations = 0;
    PVOID handler = AddVectoredExceptionHandler(1, CountAccessViolation);
    form_.reset();
    Form1 = nullptr;
    driver::ProcessEvents();
    RemoveVectoredExceptionHandler(handler);
    EXPECT_EQ(accessViolations, 0);
    for (HWND window : windows)
        EXPECT_FALSE(IsWindow(window)) << "a window left behind";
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
    // Whether the menu's first item, of this command, is enabled once the pane readied it.
    const auto enabledAsFirst = [edit](UINT first) {
        HMENU menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING | MF_GRAYED, first, L"first");
        AppendMenuW(menu, MF_STRING, WM_CUT, L"Cut");
        SendMessageW(edit, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        const bool enabled = !(GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED);
        DestroyMenu(menu);
        return enabled;
    };
    const auto undoEnabled = [&] { return enabledAsFirst(WM_UNDO); };
    EXPECT_FALSE(undoEnabled()) << "nothing to undo yet";
    pane->SetText(u"before");
    pane->SetText(u"after");  // as a read or a conversion replaces it
    EXPECT_TRUE(undoEnabled());
    // Some systems' menus give Undo the command EM_UNDO; a menu whose first item is another
    // command is left alone.
    EXPECT_TRUE(enabledAsFirst(EM_UNDO));
    EXPECT_FALSE(enabledAsFirst(WM_PASTE));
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

// A stand-in for the system's annotation service, registered in this process while it lives:
// it keeps the names given to windows (wine's own service keeps none).
class RecordingAnnotations final : public IAccPropServices {
  public:
    struct Name {
        HWND window;
        DWORD object;
        DWORD child;
        std::wstring name;
        bool operator==(const Name&) const = default;
    };
    std::vector<Name> names;

    RecordingAnnotations() {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        registered_ = SUCCEEDED(CoRegisterClassObject(
            CLSID_AccPropServices, &factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_));
    }
    ~RecordingAnnotations() {
        if (registered_) CoRevokeClassObject(cookie_);
    }
    bool Registered() const { return registered_; }

    HRESULT WINAPI QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IAccPropServices) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG WINAPI AddRef() override { return 2; }  // lives as long as the test
    ULONG WINAPI Release() override { return 1; }
    HRESULT WINAPI SetHwndPropStr(HWND window, DWORD object, DWORD child, MSAAPROPID property,
                                  LPCWSTR text) override {
        if (property == PROPID_ACC_NAME) names.push_back({window, object, child, text});
        return S_OK;
    }
    HRESULT WINAPI SetPropValue(const BYTE*, DWORD, MSAAPROPID, VARIANT) override {
        return E_NOTIMPL;
    }
    HRESULT WINAPI SetPropServer(const BYTE*, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                 AnnoScope) override {
        return E_NOTIMPL;
    }
    HRESULT WINAPI ClearProps(const BYTE*, DWORD, const MSAAPROPID*, int) override {
        return E_NOTIMPL;
    }
    HRESULT WINAPI SetHwndProp(HWND, DWORD, DWORD, MSAAPROPID, VARIANT) override {
        return E_NOTIMPL;
    }
    HRESULT WINAPI SetHwndPropServer(HWND, DWORD, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                     AnnoScope) override {
        return E_NOTIMPL;
    }
    HRESULT WINAPI ClearHwndProps(HWND, DWORD, DWORD, const MSAAPROPID*, int) override {
        return E_NOTIMPL;
    }
    HRESULT WINAPI ComposeHwndIdentityString(HWND, DWORD, DWORD, BYTE**, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT WINAPI DecomposeHwndIdentityString(const BYTE*, DWORD, HWND*, DWORD*, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT WINAPI SetHmenuProp(HMENU, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
    HRESULT WINAPI SetHmenuPropStr(HMENU, DWORD, MSAAPROPID, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT WINAPI SetHmenuPropServer(HMENU, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                      AnnoScope) override {
        return E_NOTIMPL;
    }
    HRESULT WINAPI ClearHmenuProps(HMENU, DWORD, const MSAAPROPID*, int) override {
        return E_NOTIMPL;
    }
    HRESULT WINAPI ComposeHmenuIdentityString(HMENU, DWORD, BYTE**, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT WINAPI DecomposeHmenuIdentityString(const BYTE*, DWORD, HMENU*, DWORD*) override {
        return E_NOTIMPL;
    }

  private:
    // What CoCreateInstance asks for the class: this object.
    class Factory final : public IClassFactory {
      public:
        explicit Factory(RecordingAnnotations& made) : made_(made) {}
        HRESULT WINAPI QueryInterface(REFIID iid, void** out) override {
            if (iid == IID_IUnknown || iid == IID_IClassFactory) {
                *out = this;
                return S_OK;
            }
            *out = nullptr;
            return E_NOINTERFACE;
        }
        ULONG WINAPI AddRef() override { return 2; }
        ULONG WINAPI Release() override { return 1; }
        HRESULT WINAPI CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
            if (outer != nullptr) return CLASS_E_NOAGGREGATION;
            return made_.QueryInterface(iid, out);
        }
        HRESULT WINAPI LockServer(BOOL) override { return S_OK; }

      private:
        RecordingAnnotations& made_;
    };
    Factory factory_{*this};
    DWORD cookie_ = 0;
    bool registered_ = false;
};

// A screen reader asks a pane for its accessible object: the pane gives the annotation service
// its name then, once, and a new name once more.
TEST_F(Win32Test, AScreenReaderAskingAPaneGetsItsName) {
    RecordingAnnotations annotations;
    ASSERT_TRUE(annotations.Registered());
    ShowAt(1014);
    const auto ask = [](TMemo* pane) {
        IAccessible* accessible = nullptr;
        if (SUCCEEDED(AccessibleObjectFromWindow(WindowOf(*pane), static_cast<DWORD>(OBJID_CLIENT),
                                                 __uuidof(IAccessible),
                                                 reinterpret_cast<void**>(&accessible))))
            accessible->Release();
    };
    for (int round = 0; round < 2; ++round) {
        for (TMemo* pane : {form_->Memo1, form_->Memo2})
            ask(pane);
    }
    // A new name is given on the next question, once; a pane without a name gives none.
    form_->Memo2->SetAccessibleName(u"新名");
    form_->Memo1->SetAccessibleName(u"");
    for (int round = 0; round < 2; ++round) {
        for (TMemo* pane : {form_->Memo1, form_->Memo2})
            ask(pane);
    }
    const auto client = static_cast<DWORD>(OBJID_CLIENT);
    EXPECT_EQ(annotations.names, (std::vector<RecordingAnnotations::Name>{
                                     {WindowOf(*form_->Memo1), client, CHILDID_SELF, L"左窗"},
                                     {WindowOf(*form_->Memo2), client, CHILDID_SELF, L"右窗"},
                                     {WindowOf(*form_->Memo2), client, CHILDID_SELF, L"新名"}}));
}

// Registers command as the program that opens mailto: links while it lives (in
// HKEY_CLASSES_ROOT, as the system looks it up), and puts the old one back.
class MailProgram {
  public:
    explicit MailProgram(const std::wstring& command) {
        ok_ = RegCreateKeyExW(HKEY_CLASSES_ROOT, L"mailto\\shell\\open\\command", 0, nullptr, 0,
                              KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                              nullptr) == ERROR_SUCCESS;
        if (!ok_) return;
        wchar_t old[2048] = {};
        DWORD size = sizeof old - sizeof(wchar_t);
        had_ = RegQueryValueExW(key_, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old),
                                &size) == ERROR_SUCCESS;
        old_ = old;
        Set(command);
    }
    ~MailProgram() {
        if (!ok_) return;
        if (had_) {
            Set(old_);
        } else {
            RegDeleteValueW(key_, nullptr);
        }
        RegCloseKey(key_);
    }
    bool ok() const { return ok_; }

  private:
    void Set(const std::wstring& command) {
        RegSetValueExW(key_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    }
    HKEY key_ = nullptr;
    bool ok_ = false;
    bool had_ = false;
    std::wstring old_;
};

// What a file holds as UTF-16, once it appears (within 20 seconds); empty when it does not.
std::u16string WaitForUtf16File(const std::filesystem::path& file) {
    for (int waited = 0; waited < 2000 && !std::filesystem::exists(file); ++waited)
        Sleep(10);
    const std::string bytes = ReadBytes(file.u16string());
    return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
}

// The contact link goes to the mail program the system has for mailto: links, as the system
// starts it; whether one took it decides whether the contact box shows the address instead.
TEST_F(Win32Test, TheMailLinkGoesToTheSystemsMailProgram) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::filesystem::path record = folder_.Path() / "link.txt";
    const std::u16string link = u"mailto:someone@example.org?Subject=关于Corvalen";
    {
        MailProgram mailer(L"\"" + std::wstring(self) + L"\" --record-link \"" + record.wstring() +
                           L"\" \"%1\"");
        if (!mailer.ok()) GTEST_SKIP() << "the links' programs cannot be set here";
        EXPECT_TRUE(OpenLink(link));
        EXPECT_EQ(WaitForUtf16File(record), link);
    }
    {
        MailProgram none(L"\"C:\\no such folder\\mailer.exe\" \"%1\"");
        EXPECT_FALSE(OpenLink(link)) << "no program took the link";
    }
}

// The stand-in for the system's shell: what it was asked to open, and its answer.
struct ShellCall {
    std::wstring verb;
    std::wstring file;
    int show;
};
std::vector<ShellCall> shellCalls;
INT_PTR shellAnswer = 0;
HINSTANCE WINAPI AnswerShell(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, INT show) {
    shellCalls.push_back({verb != nullptr ? verb : L"(none)", file, show});
    return reinterpret_cast<HINSTANCE>(shellAnswer);
}

// The shell's answer tells whether a program took the link: above 32 it did; 32 and below
// are the shell's failures (32 itself: a library missing).
TEST(Win32Services, ALinkIsTakenWhenTheShellsAnswerIsAbove32) {
    const std::u16string link = u"mailto:someone@example.org?Subject=关于";
    const struct {
        INT_PTR answer;
        bool taken;
    } cases[] = {{33, true}, {42, true}, {32, false}, {31, false}, {2, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("the shell answers " + std::to_string(c.answer));
        shellCalls.clear();
        shellAnswer = c.answer;
        bool taken = false;
        {
            const ImportReplaced shell("shell32.dll", "ShellExecuteW",
                                       reinterpret_cast<const void*>(&AnswerShell));
            ASSERT_TRUE(shell.Replaced());
            taken = OpenLink(link);
        }
        EXPECT_EQ(taken, c.taken);
        ASSERT_EQ(shellCalls.size(), 1u);
        EXPECT_TRUE(shellCalls[0].verb == L"open");
        EXPECT_TRUE(shellCalls[0].file == std::wstring(link.begin(), link.end()));
        EXPECT_EQ(shellCalls[0].show, SW_SHOWNORMAL);
    }
}

// The find dialog's own keys, pressed in its text box, reach it through the program's message
// loop: Enter finds the next match (once more after Ctrl+F in the pane brought the open dialog
// back), F3 and Shift+F3 find again, Tab moves to its next control, Esc closes it.
TEST_F(Win32Test, TheFindDialogsOwnKeys) {
    ShowAt(1014);
    TMemo& pane = *form_->Memo2;
    pane.SetText(u"one two one one");
    pane.SetFocus();
    pane.SetSelStart(1);
    driver::PressKey(pane, 'F', ssCtrl);
    TFindDialog& find = form_->FindDialog();
    ASSERT_TRUE(driver::LookAtFindDialog(find).shown);
    auto* dialog = static_cast<HWND>(find.Handle());
    HWND box = GetDlgItem(dialog, edt1);
    ASSERT_EQ(GetFocus(), box);
    SetWindowTextW(box, L"one");  // as typed: the box tells the dialog, which enables its button

    driver::PressKeyInFindDialog(find, VK_RETURN, TShiftState());
    EXPECT_EQ(pane.SelStart(), 8u);
    EXPECT_EQ(pane.SelLength(), 3u);
    EXPECT_EQ(TextOf(box), u"one") << "Enter typed into the box";
    pane.SetFocus();
    driver::PressKey(pane, 'F', ssCtrl);
    ASSERT_EQ(GetFocus(), box);
    driver::PressKeyInFindDialog(find, VK_RETURN, TShiftState());
    EXPECT_EQ(pane.SelStart(), 12u);

    // F3 finds again what the box holds now, as it is ticked (Shift+F3 upwards); with Ctrl or
    // Alt held it finds nothing.
    SetWindowTextW(box, L"TWO");
    for (const TShiftState held : {TShiftState(ssCtrl), TShiftState(ssAlt)}) {
        driver::PressKeyInFindDialog(find, VK_F3, held | ssShift);
        EXPECT_EQ(pane.SelStart(), 12u);
    }
    driver::PressKeyInFindDialog(find, VK_F3, TShiftState(ssShift));
    EXPECT_EQ(pane.SelStart(), 4u);
    EXPECT_EQ(pane.SelLength(), 3u);
    EXPECT_EQ(GetFocus(), box);

    driver::PressKeyInFindDialog(find, VK_TAB, TShiftState());
    EXPECT_NE(GetFocus(), box);
    EXPECT_TRUE(IsChild(dialog, GetFocus()));

    driver::PressKeyInFindDialog(find, VK_ESCAPE, TShiftState());
    EXPECT_FALSE(driver::LookAtFindDialog(find).shown);
    EXPECT_EQ(find.Handle(), nullptr);
}

// A button pressed runs its command only when the mouse is let go over it: moved off first, it
// runs nothing.
TEST_F(Win32Test, AButtonLetGoElsewhereDoesNothing) {
    ShowAt(1014);
    int clicks = 0;
    form_->SpeedButton6->OnClick = [&](TObject*) { ++clicks; };
    HWND button = WindowOf(*form_->SpeedButton6);
    const LPARAM inside = MAKELPARAM(5, 5);
    const LPARAM outside = MAKELPARAM(5, form_->SpeedButton6->Height() + 40);
    PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, inside);
    PostMessageW(button, WM_MOUSEMOVE, MK_LBUTTON, outside);
    PostMessageW(button, WM_LBUTTONUP, 0, outside);
    driver::ProcessEvents();
    EXPECT_EQ(clicks, 0);
    driver::Click(*form_->SpeedButton6);
    EXPECT_EQ(clicks, 1);
}

// A control's pixels as it shows them, row by row.
class Pixels {
  public:
    explicit Pixels(const TControl& control) : width_(control.Width()) {
        HWND window = WindowOf(control);
        HDC dc = GetDC(window);
        for (int y = 0; y < control.Height(); ++y) {
            for (int x = 0; x < width_; ++x)
                colours_.push_back(GetPixel(dc, x, y));
        }
        ReleaseDC(window, dc);
    }
    COLORREF At(int x, int y) const { return colours_[static_cast<std::size_t>(y * width_ + x)]; }
    int Count(COLORREF colour) const {
        return static_cast<int>(std::count(colours_.begin(), colours_.end(), colour));
    }

  private:
    int width_;
    std::vector<COLORREF> colours_;
};

int Brightness(COLORREF colour) {
    return GetRValue(colour) + GetGValue(colour) + GetBValue(colour);
}

// The panel's face has a raised bevel one pixel wide: its top and left edges in the system's
// highlight, its bottom and right ones in its shadow.
TEST_F(Win32Test, ThePanelHasARaisedBevel) {
    ShowAt(1014);
    const TPanel& panel = *form_->Panel2;
    RedrawWindow(WindowOf(panel), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const Pixels pixels(panel);
    const int right = panel.Width() - 1;
    const int bottom = panel.Height() - 1;
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    for (int x = 0; x < right; ++x) {
        EXPECT_EQ(pixels.At(x, 0), light) << "top, at " << x;
        EXPECT_EQ(pixels.At(x + 1, bottom), shadow) << "bottom, at " << x + 1;
    }
    for (int y = 0; y < bottom; ++y) {
        EXPECT_EQ(pixels.At(0, y), light) << "left, at " << y;
        EXPECT_EQ(pixels.At(right, y + 1), shadow) << "right, at " << y + 1;
    }
    // No frame of the system's around it: the bevel is its whole edge.
    RECT client{};
    GetClientRect(WindowOf(panel), &client);
    EXPECT_EQ(client.right, panel.Width());
    EXPECT_EQ(client.bottom, panel.Height());
    EXPECT_EQ(GetWindowLongW(WindowOf(panel), GWL_EXSTYLE) &
                  (WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_WINDOWEDGE),
              0);
}

// A button's face is raised, in the system's button colour, and its caption stands on it:
// nothing inside the edges is lighter than the face. It sinks as soon as the mouse goes down on
// it, and is raised again before its command runs (a long command would otherwise show it held
// down throughout), or when the mouse is let go elsewhere. Each look is taken at once, before
// any other message is handled.
TEST_F(Win32Test, AButtonsFaceSinksWhileHeldDownAndRisesBeforeItsCommandRuns) {
    ShowAt(1014);
    TSpeedButton& control = *form_->SpeedButton10;
    HWND button = WindowOf(control);
    const int right = control.Width() - 1;
    const int bottom = control.Height() - 1;
    const LPARAM inside = MAKELPARAM(2, 2);
    const LPARAM outside = MAKELPARAM(2, bottom + 40);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const auto expectFace = [&](const char* state, bool sunken) {
        SCOPED_TRACE(state);
        const Pixels pixels(control);
        EXPECT_EQ(pixels.At(3, 3), face) << "inside the edges, left of the caption";
        int lighter = 0;
        for (int y = 2; y < bottom - 1; ++y) {
            for (int x = 2; x < right - 1; ++x) {
                const COLORREF c = pixels.At(x, y);
                lighter += GetRValue(c) > GetRValue(face) || GetGValue(c) > GetGValue(face) ||
                           GetBValue(c) > GetBValue(face);
            }
        }
        EXPECT_EQ(lighter, 0) << "pixels inside the edges lighter than the face";
        const int topLeft = Brightness(pixels.At(0, 0));
        const int bottomRight = Brightness(pixels.At(right, bottom));
        if (sunken) {
            EXPECT_LT(topLeft, bottomRight);
        } else {
            EXPECT_GT(topLeft, bottomRight);
        }
    };
    expectFace("raised", false);
    int clicks = 0;
    control.OnClick = [&](TObject*) {
        ++clicks;
        expectFace("while the command runs", false);
    };
    for (const LPARAM release : {inside, outside}) {
        SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, inside);
        expectFace("held down", true);
        driver::ProcessEvents();
        SendMessageW(button, WM_LBUTTONUP, 0, release);
        expectFace("let go", false);
    }
    EXPECT_EQ(clicks, 1) << "let go elsewhere, the button runs nothing";
}

// Whether a button's face shows sunken: its top left corner darker than its bottom right one.
bool LooksSunken(const TControl& button) {
    const Pixels pixels(button);
    return Brightness(pixels.At(0, 0)) <
           Brightness(pixels.At(button.Width() - 1, button.Height() - 1));
}

// The face follows the mouse only while the button is held down: a mouse merely passing over
// it leaves it raised, dragged off it rises and back on it sinks again; a button that lost the
// mouse (another window took it) rises, and letting go then runs nothing.
TEST_F(Win32Test, AButtonsFaceFollowsTheMouseOnlyWhileHeldDown) {
    ShowAt(1014);
    TSpeedButton& control = *form_->SpeedButton10;
    HWND button = WindowOf(control);
    int clicks = 0;
    control.OnClick = [&](TObject*) { ++clicks; };
    constexpr UINT kCaptureTaken = 0;  // not a message: the mouse's capture released
    const LPARAM inside = MAKELPARAM(2, 2);
    const LPARAM outside = MAKELPARAM(2, control.Height() + 40);
    struct Step {
        const char* what;
        UINT message;
        LPARAM where;
        bool sunken;
        int clicks;
        bool holdsMouse;  // the button has the mouse's capture
    };
    const Step steps[] = {
        {"passing over", WM_MOUSEMOVE, inside, false, 0, false},
        {"pressed", WM_LBUTTONDOWN, inside, true, 0, true},
        {"dragged off", WM_MOUSEMOVE, outside, false, 0, true},
        {"dragged back", WM_MOUSEMOVE, inside, true, 0, true},
        {"let go", WM_LBUTTONUP, inside, false, 1, false},
        {"passing over after the click", WM_MOUSEMOVE, inside, false, 1, false},
        {"let go without a press", WM_LBUTTONUP, inside, false, 1, false},
        {"pressed again", WM_LBUTTONDOWN, inside, true, 1, true},
        {"the mouse taken away", kCaptureTaken, 0, false, 1, false},
        {"moved after that", WM_MOUSEMOVE, inside, false, 1, false},
        {"let go after that", WM_LBUTTONUP, inside, false, 1, false},
    };
    ASSERT_FALSE(LooksSunken(control));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.message == kCaptureTaken) {
            ReleaseCapture();
        } else {
            // The button is down in a press, and in a move while the button has the mouse.
            const bool down = step.message == WM_LBUTTONDOWN ||
                              (step.message == WM_MOUSEMOVE && GetCapture() == button);
            SendMessageW(button, step.message, down ? MK_LBUTTON : 0, step.where);
        }
        EXPECT_EQ(LooksSunken(control), step.sunken);
        EXPECT_EQ(clicks, step.clicks);
        EXPECT_EQ(GetCapture() == button, step.holdsMouse);
    }
}

// A button without a glyph shows its caption in the middle of its face: pixel for pixel the
// face and the caption drawn there with the button's font.
TEST_F(Win32Test, AButtonWithoutAGlyphShowsItsCaptionInTheMiddle) {
    ShowAt(1014);
    const TSpeedButton& button = *form_->SpeedButton3;
    ASSERT_EQ(button.ShownGlyph(), nullptr);
    HWND window = WindowOf(button);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const Pixels shown(button);
    const int width = button.Width();
    const int height = button.Height();
    const std::wstring caption(button.Caption().begin(), button.Caption().end());
    HDC screen = GetDC(window);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
    RECT face{0, 0, width, height};
    DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH);
    SIZE text{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
    RECT place{(width - text.cx + 1) / 2, (height - text.cy + 1) / 2, width, height};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &place,
              DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP | DT_NOCLIP);
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            differing += GetPixel(dc, x, y) != shown.At(x, y);
    }
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(window, screen);
    ASSERT_GT(text.cx, 0);
    EXPECT_EQ(differing, 0);
}

// The glyph stands beside the caption, left or right of it as set, the button's spacing apart;
// the two are centred together across the button and the glyph from top to bottom. Held down,
// both move a pixel right and down.
TEST_F(Win32Test, TheGlyphStandsBesideTheCaptionCentredWithIt) {
    ShowAt(1014);
    TSpeedButton& button = *form_->SpeedButton6;
    HWND window = WindowOf(button);
    SIZE text{};
    {
        const std::wstring caption(button.Caption().begin(), button.Caption().end());
        HDC dc = GetDC(window);
        HGDIOBJ font =
            SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
        SelectObject(dc, font);
        ReleaseDC(window, dc);
    }
    ASSERT_GT(text.cx, 0);
    const int spacing = button.Spacing();
    const int margin = (button.Width() - (8 + spacing + text.cx) + 1) / 2;
    const int top = (button.Height() - 8 + 1) / 2;
    struct Case {
        bool right;
        bool held;
        int left;
        int top;
    };
    const Case cases[] = {
        {false, false, margin, top},
        {true, false, margin + text.cx + spacing, top},
        {true, true, margin + text.cx + spacing + 1, top + 1},
    };
    const COLORREF colour = RGB(0x20, 0x40, 0xC0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.right ? "right" : "left") + (c.held ? ", held down" : ""));
        button.SetGlyph(TGlyph{8, 8, std::vector<std::uint32_t>(8 * 8, 0xFF2040C0)}, c.right);
        if (c.held) SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const Pixels pixels(button);
        int left = button.Width();
        int glyphTop = button.Height();
        for (int y = 0; y < button.Height(); ++y) {
            for (int x = 0; x < button.Width(); ++x) {
                if (pixels.At(x, y) != colour) continue;
                left = std::min(left, x);
                glyphTop = std::min(glyphTop, y);
            }
        }
        EXPECT_EQ(pixels.Count(colour), 8 * 8);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(glyphTop, c.top);
        if (c.held) SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(2, 100));
    }
}

// A glyph's pixels over the face: a transparent one leaves the face, an opaque one replaces
// it, and a partly covered one (of a resampled glyph) mixes the two in its proportion, each
// colour rounded to the nearest (the last two pixels' colours lie half a step from one value).
TEST_F(Win32Test, AGlyphsPartlyCoveredPixelsAreMixedWithTheFace) {
    ShowAt(1014);
    TSpeedButton& button = *form_->SpeedButton6;
    button.SetCaption(u"");
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const int faceRed = GetRValue(face);
    const int faceGreen = GetGValue(face);
    const int faceBlue = GetBValue(face);
    struct Shade {
        int alpha, red, green, blue;
    };
    const Shade shades[] = {
        {0x00, 0x20, 0x40, 0xC0},
        {0xFF, 0x20, 0x40, 0xC0},
        {0x80, 0x20, 0x40, 0xC0},
        {0xFE, 0x20, 0x40, 0xC0},
        // One 255th of a colour whose difference from the face's is 127 or 128 (modulo 255):
        // the exact mix ends in a half less or more than one 255th.
        {0x01, (faceRed + 127) % 255, (faceGreen + 128) % 255, faceBlue},
        {0x01, (faceRed + 128) % 255, (faceGreen + 127) % 255, 0},
    };
    std::vector<std::uint32_t> pixels;
    for (const Shade& s : shades)
        pixels.push_back(
            static_cast<std::uint32_t>(s.alpha << 24 | s.red << 16 | s.green << 8 | s.blue));
    const int width = static_cast<int>(pixels.size());
    button.SetGlyph(TGlyph{width, 1, pixels}, false);
    RedrawWindow(WindowOf(button), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const Pixels shown(button);
    const auto mix = [](int top, int bottom, int alpha) {
        return (top * alpha + bottom * (255 - alpha) + 127) / 255;
    };
    const int left = (button.Width() - width + 1) / 2;
    const int top = button.Height() / 2;
    for (int i = 0; i < width; ++i) {
        const Shade& s = shades[i];
        SCOPED_TRACE("pixel " + std::to_string(i));
        const COLORREF expected =
            RGB(mix(s.red, faceRed, s.alpha), mix(s.green, faceGreen, s.alpha),
                mix(s.blue, faceBlue, s.alpha));
        EXPECT_EQ(shown.At(left + i, top), expected) << std::hex << shown.At(left + i, top);
    }
}

// A shown button's new glyph, font or caption is drawn by the message loop, without anything
// else asking for it: the glyph shows, moves left as the caption beside it widens, and stands
// in the middle once the caption is gone.
TEST_F(Win32Test, AButtonsNewGlyphFontAndCaptionAreDrawn) {
    ShowAt(1014);
    TSpeedButton& button = *form_->SpeedButton6;
    const COLORREF colour = RGB(0x20, 0x40, 0xC0);
    // The glyph's leftmost column, or -1 where it does not show.
    const auto glyphLeft = [&] {
        const Pixels pixels(button);
        for (int x = 0; x < button.Width(); ++x) {
            for (int y = 0; y < button.Height(); ++y) {
                if (pixels.At(x, y) == colour) return x;
            }
        }
        return -1;
    };
    driver::ProcessEvents();
    button.SetGlyph(TGlyph{8, 8, std::vector<std::uint32_t>(8 * 8, 0xFF2040C0)}, false);
    driver::ProcessEvents();
    const int beside = glyphLeft();
    EXPECT_GE(beside, 0) << "the new glyph is not drawn";
    button.SetFont(TFont{u"Tahoma", -20});
    driver::ProcessEvents();
    EXPECT_LT(glyphLeft(), beside) << "the wider caption is not drawn";
    button.SetCaption(u"");
    driver::ProcessEvents();
    EXPECT_EQ(glyphLeft(), (button.Width() - 8 + 1) / 2) << "the caption is still drawn";
}

// A glyph larger than its button is cut at the button's edges, raised and held down: it covers
// the whole face, and nothing is drawn beyond it.
TEST_F(Win32Test, AGlyphLargerThanItsButtonIsCutAtItsEdges) {
    ShowAt(1014);
    TSpeedButton& button = *form_->SpeedButton6;
    HWND window = WindowOf(button);
    button.SetCaption(u"");
    button.SetGlyph(TGlyph{72, 24, std::vector<std::uint32_t>(72 * 24, 0xFF2040C0)}, false);
    // 64 by 16 pixels of 4 bytes: the face's bitmap fills one page, and a row below it would be
    // written past its end.
    button.SetBounds({button.Left(), 0, 64, 16});
    accessViolations = 0;
    PVOID handler = AddVectoredExceptionHandler(1, CountAccessViolation);
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held down" : "raised");
        if (held) SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        EXPECT_EQ(Pixels(button).Count(RGB(0x20, 0x40, 0xC0)), 64 * 16);
    }
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(2, 100));
    RemoveVectoredExceptionHandler(handler);
    EXPECT_EQ(accessViolations, 0);
}

// While it lives, this program's calls that make, delete, borrow and give back GDI objects and
// device contexts are recorded: what drawing makes must be deleted again, and a device context
// deleted or given back with the objects it came with selected into it (an object left
// selected cannot be deleted, and so is lost: a program that loses one at each paint runs out).
class GdiLedger {
  public:
    GdiLedger() {
        ledger_ = this;
        Replace("gdi32.dll", "CreateDIBSection", &MadeDibSection, createDibSection_);
        Replace("gdi32.dll", "CreateBitmap", &MadeBitmap, createBitmap_);
        Replace("gdi32.dll", "CreatePatternBrush", &MadePatternBrush, createPatternBrush_);
        Replace("gdi32.dll", "CreateCompatibleDC", &MadeDc, createCompatibleDc_);
        Replace("gdi32.dll", "DeleteDC", &DeletedDc, deleteDc_);
        Replace("gdi32.dll", "DeleteObject", &DeletedObject, deleteObject_);
        Replace("user32.dll", "GetDC", &BorrowedDc, getDc_);
        Replace("user32.dll", "GetDCEx", &BorrowedDcEx, getDcEx_);
        Replace("user32.dll", "ReleaseDC", &GaveBackDc, releaseDc_);
    }
    ~GdiLedger() { ledger_ = nullptr; }
    GdiLedger(const GdiLedger&) = delete;
    GdiLedger& operator=(const GdiLedger&) = delete;

    // The functions found in the program's imports, of those asked for.
    int replaced = 0;
    // How many objects and device contexts were made or borrowed.
    int made = 0;
    // Each rule broken, and each object or device context still held.
    std::vector<std::string> Problems() const {
        std::vector<std::string> problems = problems_;
        if (!objects_.empty())
            problems.push_back(std::to_string(objects_.size()) + " objects never deleted");
        if (!dcs_.empty())
            problems.push_back(std::to_string(dcs_.size()) + " device contexts kept");
        return problems;
    }

  private:
    // The objects of each kind a device context holds.
    struct Selected {
        HGDIOBJ bitmap, font, brush, pen;
        explicit Selected(HDC dc)
            : bitmap(GetCurrentObject(dc, OBJ_BITMAP)),
              font(GetCurrentObject(dc, OBJ_FONT)),
              brush(GetCurrentObject(dc, OBJ_BRUSH)),
              pen(GetCurrentObject(dc, OBJ_PEN)) {}
        bool operator==(const Selected&) const = default;
    };

    template <class Function>
    void Replace(const char* dll, const char* name, Function standIn, Function& original) {
        imports_.push_back(
            std::make_unique<ImportReplaced>(dll, name, reinterpret_cast<const void*>(standIn)));
        if (!imports_.back()->Replaced()) return;
        original = imports_.back()->Original<Function>();
        ++replaced;
    }

    static void Made(HGDIOBJ object) {
        if (object == nullptr) return;
        ++ledger_->made;
        ledger_->objects_.insert(object);
    }
    static void Took(HDC dc) {
        if (dc == nullptr) return;
        ++ledger_->made;
        ledger_->dcs_.emplace(dc, Selected(dc));
    }
    static void Gave(HDC dc, const char* how) {
        const auto found = ledger_->dcs_.find(dc);
        if (found == ledger_->dcs_.end()) return;
        if (!(Selected(dc) == found->second))
            ledger_->problems_.push_back(std::string(how) +
                                         " with an object of its own still selected");
        ledger_->dcs_.erase(found);
    }

    static HBITMAP WINAPI MadeDibSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                         HANDLE section, DWORD offset) {
        HBITMAP made = ledger_->createDibSection_(dc, info, usage, bits, section, offset);
        Made(made);
        return made;
    }
    static HBITMAP WINAPI MadeBitmap(int width, int height, UINT planes, UINT depth,
                                     const void* bits) {
        HBITMAP made = ledger_->createBitmap_(width, height, planes, depth, bits);
        Made(made);
        return made;
    }
    static HBRUSH WINAPI MadePatternBrush(HBITMAP pattern) {
        HBRUSH made = ledger_->createPatternBrush_(pattern);
        Made(made);
        return made;
    }
    static HDC WINAPI MadeDc(HDC like) {
        HDC dc = ledger_->createCompatibleDc_(like);
        Took(dc);
        return dc;
    }
    static HDC WINAPI BorrowedDc(HWND window) {
        HDC dc = ledger_->getDc_(window);
        Took(dc);
        return dc;
    }
    static HDC WINAPI BorrowedDcEx(HWND window, HRGN clip, DWORD flags) {
        HDC dc = ledger_->getDcEx_(window, clip, flags);
        Took(dc);
        return dc;
    }
    static BOOL WINAPI DeletedDc(HDC dc) {
        Gave(dc, "a device context deleted");
        return ledger_->deleteDc_(dc);
    }
    static int WINAPI GaveBackDc(HWND window, HDC dc) {
        Gave(dc, "a device context given back");
        return ledger_->releaseDc_(window, dc);
    }
    static BOOL WINAPI DeletedObject(HGDIOBJ object) {
        for (const auto& [dc, before] : ledger_->dcs_) {
            const Selected now(dc);
            if (now.bitmap == object || now.font == object || now.brush == object ||
                now.pen == object)
                ledger_->problems_.push_back("an object deleted while it is selected");
        }
        ledger_->objects_.erase(object);
        const BOOL deleted = ledger_->deleteObject_(object);
        if (!deleted) ledger_->problems_.push_back("an object that could not be deleted");
        return deleted;
    }

    static inline GdiLedger* ledger_ = nullptr;
    std::vector<std::unique_ptr<ImportReplaced>> imports_;
    decltype(&CreateDIBSection) createDibSection_ = nullptr;
    decltype(&CreateBitmap) createBitmap_ = nullptr;
    decltype(&CreatePatternBrush) createPatternBrush_ = nullptr;
    decltype(&CreateCompatibleDC) createCompatibleDc_ = nullptr;
    decltype(&DeleteDC) deleteDc_ = nullptr;
    decltype(&DeleteObject) deleteObject_ = nullptr;
    decltype(&GetDC) getDc_ = nullptr;
    decltype(&GetDCEx) getDcEx_ = nullptr;
    decltype(&ReleaseDC) releaseDc_ = nullptr;
    std::set<HGDIOBJ> objects_;
    std::map<HDC, Selected> dcs_;
    std::vector<std::string> problems_;
};

// Drawing keeps nothing: a button's face raised and held down, with its glyph and caption, the
// splitter's line while it is dragged, the panel's bevel, and the system's density asked where
// the window cannot tell its own.
TEST_F(Win32Test, DrawingLeavesNoObjectOrDeviceContextBehind) {
    ShowAt(1014);
    TSpeedButton& button = *form_->SpeedButton6;
    button.SetGlyph(TGlyph{8, 8, std::vector<std::uint32_t>(8 * 8, 0xFF2040C0)}, false);
    HWND face = WindowOf(button);
    HWND bar = WindowOf(*form_->Splitter1);
    std::vector<std::string> problems;
    {
        GdiLedger ledger;
        ASSERT_EQ(ledger.replaced, 9);
        RedrawWindow(face, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        SendMessageW(face, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        SendMessageW(face, WM_LBUTTONUP, 0, MAKELPARAM(2, 200));
        SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 100));
        SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-200, 100));
        SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(3, 100));
        RedrawWindow(WindowOf(*form_->Panel2), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        UseWindows7DensityForTests(true);
        EXPECT_EQ(form_->Window().PixelsPerInch(), 96);
        UseWindows7DensityForTests(false);
        // Each of the face's three paints makes a bitmap and a device context; each of the
        // four lines drawn borrows one and makes a pattern and a brush; the density borrows the
        // screen's.
        EXPECT_GE(ledger.made, 3 * 2 + 4 * 3 + 1);
        problems = ledger.Problems();
    }
    EXPECT_EQ(problems, std::vector<std::string>{});
}

// Ctrl+F while the find dialog shows brings it back with the dialog's fields: what was typed,
// ticked or chosen in it without finding is set back, and the text is selected for typing over.
TEST_F(Win32Test, CtrlFBringsTheOpenFindDialogBackWithItsFields) {
    ShowAt(1014);
    TMemo& pane = *form_->Memo2;
    pane.SetText(u"abc");
    pane.SetFocus();
    driver::PressKey(pane, 'F', ssCtrl);
    TFindDialog& find = form_->FindDialog();
    auto* dialog = static_cast<HWND>(find.Handle());
    ASSERT_NE(dialog, nullptr);
    const auto checked = [dialog](int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; };
    struct Fields {
        bool matchCase;
        bool down;
    };
    for (const Fields& fields : {Fields{false, true}, Fields{true, false}, Fields{false, false}}) {
        SCOPED_TRACE(std::string("match case ") + (fields.matchCase ? "on" : "off") +
                     (fields.down ? ", down" : ", up"));
        find.MatchCase = fields.matchCase;
        find.Down = fields.down;
        SetDlgItemTextW(dialog, edt1, L"typed");
        if (checked(chx2) == fields.matchCase) SendDlgItemMessageW(dialog, chx2, BM_CLICK, 0, 0);
        SendDlgItemMessageW(dialog, fields.down ? rad1 : rad2, BM_CLICK, 0, 0);
        pane.SetFocus();
        pane.SetSelStart(0);
        pane.SetSelLength(3);
        driver::PressKey(pane, 'F', ssCtrl);
        ASSERT_EQ(find.Handle(), dialog) << "the same dialog, brought back";
        EXPECT_EQ(driver::LookAtFindDialog(find).text, u"abc");
        EXPECT_EQ(checked(chx2), fields.matchCase);
        EXPECT_EQ(checked(rad2), fields.down);
        EXPECT_EQ(checked(rad1), !fields.down);
        // The text has the focus, selected whole: what is typed next replaces it.
        HWND box = GetDlgItem(dialog, edt1);
        EXPECT_EQ(GetFocus(), box);
        DWORD start = 1;
        DWORD end = 0;
        SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, 3u);
    }
    // Its find button is enabled only with a text to find.
    for (const std::u16string text : {u"", u"b"}) {
        SCOPED_TRACE(text.empty() ? "no text" : "a text");
        find.FindText = text;
        pane.SetFocus();
        pane.SetSelStart(0);
        driver::PressKey(pane, 'F', ssCtrl);
        EXPECT_EQ(driver::LookAtFindDialog(find).text, text);
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE, !text.empty());
    }
    driver::CancelFindDialog(find);
}

// A find dialog deleted while it shows takes its window with it, and the form goes on.
TEST_F(Win32Test, AFindDialogDeletedWhileItShowsTakesItsWindowWithIt) {
    ShowAt(1014);
    auto find = std::make_unique<TFindDialog>(*form_);
    find->Execute();
    auto* dialog = static_cast<HWND>(find->Handle());
    ASSERT_TRUE(dialog != nullptr && IsWindowVisible(dialog));
    find.reset();
    EXPECT_FALSE(IsWindow(dialog));
    driver::ProcessEvents();
    driver::TypeText(*form_->Memo1, u"x");
    EXPECT_EQ(form_->Memo1->Text(), u"x");
}

// The find dialog's box holds 1,023 units: a longer selection is offered cut to that, in a new
// dialog and in one that shows.
TEST_F(Win32Test, TheFindDialogOffersALongSelectionCutToItsRoom) {
    ShowAt(1014);
    std::u16string text;
    for (int i = 0; text.size() < 1500; ++i)
        text += static_cast<char16_t>(u'a' + i % 26);
    TMemo& pane = *form_->Memo1;
    pane.SetText(text);
    TFindDialog& find = form_->FindDialog();
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "the dialog shows" : "a new dialog");
        pane.SetFocus();
        pane.SelectAll();
        driver::PressKey(pane, 'F', ssCtrl);
        const FindDialogSeen seen = driver::LookAtFindDialog(find);
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.text.size(), 1023u);
        EXPECT_TRUE(seen.text == text.substr(0, 1023)) << "not the selection's first units";
    }
    driver::CancelFindDialog(find);
}

// Shown restored, the window has the client size asked for, centred on its screen's work area,
// and is laid out for it; from maximised too.
TEST_F(Win32Test, ShownRestoredTheWindowHasTheClientSizeCentred) {
    form_->SetOuterMinimumSize(0, 0);
    struct Case {
        bool maximisedFirst;
        int width;
        int height;
    };
    for (const Case& c : {Case{false, 800, 600}, Case{true, 700, 500}}) {
        SCOPED_TRACE(c.maximisedFirst ? "from maximised" : "from restored");
        if (c.maximisedFirst) {
            form_->Show();
            driver::ProcessEvents();
            ASSERT_TRUE(form_->Window().IsMaximized());
        }
        form_->ShowNormal(c.width, c.height);
        // Drawn at once, before the program goes on (a command that follows, such as reading
        // the files named on the command line, would leave it undrawn meanwhile).
        EXPECT_FALSE(GetUpdateRect(WindowOf(*form_), nullptr, FALSE));
        const TRect outer = driver::OuterRect(*form_);
        EXPECT_FALSE(form_->Window().IsMaximized());
        EXPECT_EQ(form_->ClientWidth(), c.width);
        EXPECT_EQ(form_->ClientHeight(), c.height);
        EXPECT_EQ(form_->Memo1->Width(), (c.width - 6) / 2);
        const TRect work = form_->Window().ScreenWorkArea();
        EXPECT_EQ(outer.Left, work.Left + (work.Width - outer.Width) / 2);
        EXPECT_EQ(outer.Top, work.Top + (work.Height - outer.Height) / 2);
    }
}

// Laid out anew, the window is drawn anew: after a resize the bar shows its face where it now
// stands, over what the panes showed there before.
TEST_F(Win32Test, AResizedWindowIsDrawnAtItsNewLayout) {
    ShowAt(1014);
    form_->SetOuterMinimumSize(0, 0);
    driver::ResizeClient(*form_, 800, 600);
    const TSplitter& bar = *form_->Splitter1;
    ASSERT_EQ(bar.Left(), (800 - bar.Width()) / 2);
    HWND form = WindowOf(*form_);
    HDC dc = GetDCEx(form, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    int face = 0;
    for (int x = bar.Left(); x < bar.Left() + bar.Width(); ++x)
        face += GetPixel(dc, x, bar.Top() + 100) == GetSysColor(COLOR_BTNFACE);
    ReleaseDC(form, dc);
    EXPECT_EQ(face, bar.Width());
}

// Shown maximised, the window is restored (by its caption's button) to the client size it had,
// centred on the work area of its screen; a size given while it is maximised leaves it so, and
// one given once it is restored is its new client size.
TEST_F(Win32Test, AWindowShownMaximisedIsRestoredCentred) {
    form_->SetOuterMinimumSize(0, 0);
    {
        // Without a smallest size of its own, the window keeps the system's.
        MINMAXINFO limits{};
        limits.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        SendMessageW(WindowOf(*form_), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        EXPECT_EQ(limits.ptMinTrackSize.x, GetSystemMetrics(SM_CXMINTRACK));
        EXPECT_EQ(limits.ptMinTrackSize.y, GetSystemMetrics(SM_CYMINTRACK));
    }
    form_->SetBounds({0, 0, 800, 600});
    form_->Show();
    driver::ProcessEvents();
    HWND window = WindowOf(*form_);
    ASSERT_TRUE(IsZoomed(window));
    const TRect maximised = driver::OuterRect(*form_);
    form_->SetBounds({0, 0, 500, 400});
    EXPECT_TRUE(IsZoomed(window));
    EXPECT_EQ(driver::OuterRect(*form_), maximised);
    SendMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    driver::ProcessEvents();
    ASSERT_FALSE(IsZoomed(window));
    EXPECT_EQ(form_->ClientWidth(), 800);
    EXPECT_EQ(form_->ClientHeight(), 600);
    const TRect outer = driver::OuterRect(*form_);
    const TRect work = form_->Window().ScreenWorkArea();
    EXPECT_EQ(outer.Left, work.Left + (work.Width - outer.Width) / 2);
    EXPECT_EQ(outer.Top, work.Top + (work.Height - outer.Height) / 2);
    // Restored, a size given is the window's client size, with one side changed or the other.
    for (const TRect& size : {TRect{0, 0, 800, 500}, TRect{0, 0, 700, 500}}) {
        form_->SetBounds(size);
        driver::ProcessEvents();
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, size.Width);
        EXPECT_EQ(client.bottom, size.Height);
    }
}

// The form is laid out (its OnResize runs) once for each change of its size or density while it
// shows, at its new client size; never while it is hidden, before it first shows, minimised
// or after it was closed; and once again when it shows again. Closed, its window is hidden and,
// the last form of the program, the program is told to end.
TEST_F(Win32Test, TheFormIsLaidOutOnceForEachChangeOnlyWhileItShows) {
    form_->SetOuterMinimumSize(0, 0);
    HWND window = WindowOf(*form_);
    std::vector<int> layouts;  // the client width at each
    bool quitAsked = false;    // the program's end, with its last form closed
    const auto resize = form_->OnResize;
    form_->OnResize = [&](TObject* sender) {
        layouts.push_back(form_->ClientWidth());
        resize(sender);
    };
    // The system tells the window of a screen of this density, suggesting a rectangle wider or
    // narrower by grow pixels where it stands.
    const auto moveToDensity = [window](int pixelsPerInch, int grow) {
        RECT suggested{};
        GetWindowRect(window, &suggested);
        suggested.right += grow;
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(pixelsPerInch, pixelsPerInch),
                     reinterpret_cast<LPARAM>(&suggested));
        driver::ProcessEvents();
    };
    const auto resizeHidden = [window](int width) {
        SetWindowPos(window, nullptr, 0, 0, width, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        driver::ProcessEvents();
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<int> layouts;
        bool shows;
    };
    const Step steps[] = {
        {"resized before it shows", [&] { resizeHidden(640); }, {}, false},
        {"a density before it shows", [&] { moveToDensity(96, 20); }, {}, false},
        {"shown", [&] { ShowAt(800, 600); }, {800}, true},
        {"resized", [&] { driver::ResizeClient(*form_, 700, 500); }, {700}, true},
        {"a new density and size", [&] { moveToDensity(144, -10); }, {690}, true},
        {"a new density, the same size", [&] { moveToDensity(96, 0); }, {690}, true},
        {"minimised", [&] { ShowWindow(window, SW_MINIMIZE); }, {}, true},
        {"restored", [&] { ShowWindow(window, SW_RESTORE); }, {690}, true},
        {"closed",
         [&] {
             form_->Close();
             MSG quit;
             quitAsked = PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
         },
         {},
         false},
        {"resized while closed", [&] { resizeHidden(660); }, {}, false},
        {"a density while closed", [&] { moveToDensity(96, 30); }, {}, false},
        {"shown again", [&] { ShowAt(900, 600); }, {900}, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        layouts.clear();
        step.act();
        EXPECT_EQ(layouts, step.layouts);
        EXPECT_EQ(IsWindowVisible(window) != FALSE, step.shows);
    }
    EXPECT_TRUE(quitAsked);
}

#ifdef CORVALEN_WINDOW_EXE
// The text of a window of another process: only the window itself answers with it.
std::u16string TextOfOtherProcess(HWND window) {
    wchar_t text[256] = {};
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG, 5000, &length))
        return {};
    return std::u16string(text, text + length);
}

bool IsOfClass(HWND window, const wchar_t* name) {
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    return std::wstring(className) == name;
}

// A process, and its form window once found.
struct FormSearch {
    DWORD process;
    HWND form = nullptr;
};

BOOL CALLBACK FindFormOfProcess(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<FormSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->process || !IsOfClass(window, L"CorvalenForm")) return TRUE;
    search->form = window;
    return FALSE;
}

// The two EDIT controls of a process's form window, left to right, once it has them (within 20
// seconds); fewer when it does not.
std::vector<HWND> PanesOfProcess(DWORD process) {
    std::vector<HWND> panes;
    for (int waited = 0; waited < 2000 && panes.size() != 2; ++waited) {
        Sleep(10);
        FormSearch search{process};
        EnumWindows(FindFormOfProcess, reinterpret_cast<LPARAM>(&search));
        panes.clear();
        for (HWND child = search.form != nullptr ? GetWindow(search.form, GW_CHILD) : nullptr;
             child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            if (IsOfClass(child, L"Edit")) panes.push_back(child);
        }
    }
    std::sort(panes.begin(), panes.end(), [](HWND a, HWND b) {
        RECT ra{}, rb{};
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        return ra.left < rb.left;
    });
    return panes;
}

// The program started with form files named on its command line (as "Open with" starts it)
// reads one into the left pane and decodes it into the right one, and two side by side.
TEST_F(Win32Test, TheProgramReadsTheFilesNamedOnItsCommandLine) {
    const std::u16string first = PathIn(u"中文 form.dfm");
    const std::u16string second = PathIn(u"second.dfm");
    WriteBytes(first, "  Caption = 'a'#20013");
    WriteBytes(second, "  Hint = #25991");
    struct Case {
        std::vector<std::u16string> files;
        std::u16string left;
        std::u16string right;
    };
    const Case cases[] = {
        {{first}, u"  Caption = 'a'#20013", u"  Caption = 'a中'"},
        {{first, second}, u"  Caption = 'a'#20013", u"  Hint = #25991"},
    };
    const std::string path = CORVALEN_WINDOW_EXE;  // the build's path, in ASCII
    std::wstring program(path.begin(), path.end());
    std::replace(program.begin(), program.end(), L'/', L'\\');
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.files.size()) + " files");
        std::wstring commandLine = L"\"" + program + L"\"";
        for (const std::u16string& file : c.files)
            commandLine += L" \"" + std::wstring(file.begin(), file.end()) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &started))
            << GetLastError();
        const std::vector<HWND> panes = PanesOfProcess(started.dwProcessId);
        std::u16string left;
        std::u16string right;
        if (panes.size() == 2) {
            // The files are read once the window shows.
            for (int waited = 0; waited < 2000 && (left.empty() || right.empty()); ++waited) {
                left = TextOfOtherProcess(panes[0]);
                right = TextOfOtherProcess(panes[1]);
                if (left.empty() || right.empty()) Sleep(10);
            }
        }
        EXPECT_EQ(panes.size(), 2u) << "the program's window with its two panes";
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
        // Closing the window ends the program, with success.
        const bool ended = !panes.empty() &&
                           PostMessageW(GetAncestor(panes[0], GA_ROOT), WM_CLOSE, 0, 0) &&
                           WaitForSingleObject(started.hProcess, 20000) == WAIT_OBJECT_0;
        EXPECT_TRUE(ended) << "the program goes on after its window was closed";
        DWORD status = 1;
        if (ended) {
            GetExitCodeProcess(started.hProcess, &status);
        } else {
            TerminateProcess(started.hProcess, 1);
            WaitForSingleObject(started.hProcess, 20000);
        }
        EXPECT_EQ(status, 0u);
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    }
}
#endif

// The pane that had the focus has it again once a box the command showed is closed.
TEST_F(Win32Test, APaneKeepsTheFocusAcrossABox) {
    ShowAt(1014);
    form_->Memo2->SetFocus();
    BoxSeen box;
    {
        ModalAnswers answers;
        answers.Box(box);
        driver::Click(*form_->SpeedButton10);
    }
    ASSERT_TRUE(box.shown);
    driver::ProcessEvents();
    EXPECT_EQ(GetFocus(), WindowOf(*form_->Memo2));
}

// An EDIT control whose EM_SETSEL leaves the view where it was, as some systems' controls do
// (wine's brings the caret into view itself).
LRESULT CALLBACK KeepViewOnSelect(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR) {
    if (message != EM_SETSEL) return DefSubclassProc(window, message, wParam, lParam);
    const LRESULT first = SendMessageW(window, EM_GETFIRSTVISIBLELINE, 0, 0);
    const int across = GetScrollPos(window, SB_HORZ);
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    const LRESULT now = SendMessageW(window, EM_GETFIRSTVISIBLELINE, 0, 0);
    if (now != first) DefSubclassProc(window, EM_LINESCROLL, 0, first - now);
    if (GetScrollPos(window, SB_HORZ) != across)
        DefSubclassProc(window, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, across), 0);
    return result;
}

// A match found far down and far right comes into view on such a control too.
TEST_F(Win32Test, AMatchComesIntoViewWhereSelectingDoesNotScroll) {
    ShowAt(1014);
    TMemo& pane = *form_->Memo1;
    std::u16string text;
    for (int line = 0; line < 300; ++line)
        text += u"line\r\n";
    text += std::u16string(400, u' ') + u"needle";
    pane.SetText(text);
    pane.SetFocus();
    pane.SetSelStart(0);
    HWND edit = WindowOf(pane);
    ASSERT_TRUE(SetWindowSubclass(edit, KeepViewOnSelect, 7, 0));
    driver::PressKey(pane, 'F', ssCtrl);
    driver::FindWithDialog(form_->FindDialog(), u"needle", false, true);
    driver::CancelFindDialog(form_->FindDialog());
    RemoveWindowSubclass(edit, KeepViewOnSelect, 7);
    EXPECT_EQ(pane.SelStart(), text.size() - 6);
    EXPECT_TRUE(driver::CaretVisible(pane));
    EXPECT_GT(driver::FirstVisibleLine(pane), 0);
    EXPECT_GT(driver::HorizontalScroll(pane), 0);
}

// Two rows of the form's client area, over its children too, from x for count pixels.
using Rows = std::vector<std::vector<COLORREF>>;
Rows RowsOf(HWND form, int x, int y, int count) {
    HDC dc = GetDCEx(form, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    Rows rows(2);
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < count; ++i)
            rows[row].push_back(GetPixel(dc, x + i, y + row));
    }
    ReleaseDC(form, dc);
    return rows;
}

// Between two columns left alone on either side, a line width pixels wide with every other
// pixel inverted, as a checkerboard.
void ExpectHatchedLine(const Rows& now, const Rows& before, int width) {
    const bool firstInverted = now[0][2] != before[0][2];
    for (std::size_t row = 0; row < now.size(); ++row) {
        for (std::size_t i = 0; i < now[row].size(); ++i) {
            SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(i));
            const bool inside = i >= 2 && i < static_cast<std::size_t>(width) + 2;
            const bool inverted = inside && ((i + row) % 2 == 0) == firstInverted;
            EXPECT_EQ(now[row][i], inverted ? before[row][i] ^ 0xFFFFFF : before[row][i]);
        }
    }
}

// While the bar is dragged, a hatched line of the bar's size stands where the bar would go,
// over the panes; where the mouse leaves a place, and when the drag ends, the line there goes.
TEST_F(Win32Test, TheDraggedBarShowsAHatchedLine) {
    ShowAt(1014);
    HWND form = WindowOf(*form_);
    HWND bar = WindowOf(*form_->Splitter1);
    const int width = form_->Splitter1->Width();
    const int barX = form_->Splitter1->Left();
    const int lineX = 300;
    const int y = form_->Splitter1->Top() + 100;
    const auto area = [&](int x) { return RowsOf(form, x - 2, y, width + 4); };
    const auto at = [&](int x) { return MAKELPARAM(x - barX + 3, 100); };  // grabbed at 3, 100
    const Rows lineBefore = area(lineX);
    const Rows barBefore = area(barX);
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, at(barX));
    SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, at(lineX));
    ExpectHatchedLine(area(lineX), lineBefore, width);
    EXPECT_EQ(area(barX), barBefore) << "the line stays where the drag started";
    SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, at(barX));
    EXPECT_EQ(area(lineX), lineBefore) << "the line stays where the mouse was";
    ExpectHatchedLine(area(barX), barBefore, width);
    SendMessageW(bar, WM_LBUTTONUP, 0, at(barX));
    EXPECT_EQ(area(barX), barBefore) << "the line stays after the drag";
    EXPECT_EQ(form_->Splitter1->Left(), barX);
    EXPECT_EQ(GetCapture(), nullptr) << "the bar keeps the mouse after the drag";
    // A drag that loses the mouse (another window takes it) ends there: its line goes, and the
    // mouse let go afterwards moves nothing.
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, at(barX));
    SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, at(lineX));
    ASSERT_EQ(GetCapture(), bar);
    ReleaseCapture();
    EXPECT_EQ(area(lineX), lineBefore) << "the line stays after the drag lost the mouse";
    SendMessageW(bar, WM_LBUTTONUP, 0, at(lineX));
    EXPECT_EQ(form_->Splitter1->Left(), barX);
    EXPECT_EQ(area(lineX), lineBefore);
}

// The bar shows the cursor for sizing left and right, and the face of a button; the panel and
// the buttons the arrow.
TEST_F(Win32Test, TheBarShowsTheSizingCursorAndTheButtonFace) {
    ShowAt(1014);
    const struct {
        const TControl* control;
        LPCWSTR cursor;
    } cases[] = {{form_->Splitter1, IDC_SIZEWE},
                 {form_->Panel2, IDC_ARROW},
                 {form_->SpeedButton6, IDC_ARROW}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control->Name());
        HWND window = WindowOf(*c.control);
        SetCursor(nullptr);
        SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.cursor));
    }
    const TControl& bar = *form_->Splitter1;
    RedrawWindow(WindowOf(bar), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const Pixels pixels(bar);
    EXPECT_EQ(pixels.Count(GetSysColor(COLOR_BTNFACE)), bar.Width() * bar.Height());
}

}  // namespace
