// What the window's behaviour tests need of a back end to act as a user: real clicks and keys,
// answers to the modal dialogs and boxes a command opens, the clipboard, the scroll position.
// The tests (WindowLayoutTest, WindowCommandsTest, WindowPaneTest) are written once against
// this and the form; each back end implements it (qt/QtWindowDriver.cpp,
// win32/Win32WindowDriver.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FindDialog.h"
#include "Form.h"
#include "KeyDown.h"
#include "Memo.h"
#include "MessageBoxes.h"
#include "SpeedButton.h"
#include "Splitter.h"

// What a message box showed.
struct BoxSeen {
    bool shown = false;
    std::u16string caption;
    std::u16string text;
    TBoxIcon icon = TBoxIcon::Information;
    int buttons = 0;        // how many buttons it had
    void* owner = nullptr;  // the window that owns it (a QWidget* or an HWND)
};

// What the find dialog shows.
struct FindDialogSeen {
    bool shown = false;
    std::u16string title;
    std::u16string findWhat;  // the label of the text
    std::u16string matchCase;
    std::u16string up;
    std::u16string down;
    std::u16string findNext;
    std::u16string cancel;
    std::u16string text;  // the text to find it holds
};

// What the file dialog showed.
struct DialogSeen {
    bool shown = false;
    std::u16string title;
    std::u16string acceptLabel;
    std::vector<std::u16string> filters;  // the descriptions of the filter list
    std::u16string offeredPath;           // the full path it offered, empty when none
};

// Answers the modal dialogs and boxes that appear while it lives, in the order they were
// added: a file dialog with a typed name (an empty name cancels), a box with its OK button.
// The back end watches for them from a timer inside the modal's own message loop.
class ModalAnswers {
  public:
    ModalAnswers();
    ~ModalAnswers();
    ModalAnswers& FileDialog(DialogSeen& seen, std::u16string fileName);
    ModalAnswers& Box(BoxSeen& seen);
    // Any other answer: runs with the modal window's handle and must close it.
    ModalAnswers& Custom(std::function<void(void* modal)> answer);
    // True once every answer has run.
    bool AllAnswered() const;

    // One answer waiting for its modal window.
    struct Answer {
        enum class Kind { Dialog, Box, Custom } kind = Kind::Box;
        DialogSeen* dialogSeen = nullptr;
        BoxSeen* boxSeen = nullptr;
        std::u16string fileName;
        std::function<void(void*)> custom;
        bool answered = false;
    };
    // The first answer not given yet, or null.
    Answer* Next();

  private:
    std::vector<std::unique_ptr<Answer>> answers_;
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

namespace driver {

// Sets the toolkit up once for the test program (offscreen or headless).
void StartApplication(int& argc, char** argv);
// Handles waiting events.
void ProcessEvents();

// Shows the form restored with this client size, as the active window.
void ShowAt(TForm& form, int clientWidth, int clientHeight);
// Resizes the form's client area as the user would, by the window's frame.
void ResizeClient(TForm& form, int clientWidth, int clientHeight);
// The form's outer size once the toolkit settled (frame included).
TRect OuterRect(TForm& form);

// Where the toolkit shows a control: its window's rectangle in its parent's client area.
TRect ShownBounds(const TControl& control);
// A real left click on a button.
void Click(TSpeedButton& button);
// Presses a key in a pane that has the focus: a virtual-key code with modifiers, as the
// keyboard sends it (a letter, keypad, Tab, Enter, Backspace, F3, arrow, Page Up or Down, Home or
// End key), typing what the key types.
void PressKey(TMemo& pane, std::uint16_t virtualKey, TShiftState shift);
// Types text into the pane that has the focus.
void TypeText(TMemo& pane, std::u16string_view text);
// The control that has the keyboard focus (a QWidget* or an HWND).
void* FocusedHandle();
// Drags a splitter's bar so that its left edge ends at x, in its container's coordinates.
void DragSplitter(TSplitter& bar, int x);
// Drops a local file on a pane; true when the pane took it.
bool DropFile(TMemo& pane, std::u16string_view path);

// The clipboard's text, with its own line breaks; and the formats it holds (the system's names).
std::u16string ClipboardText();
std::vector<std::string> ClipboardFormats();
// Puts something other than text on the clipboard (an HTML fragment); true while it is there.
void PutOtherOnClipboard();
bool ClipboardHoldsOther();

// The first visible line and the horizontal scroll position of a pane.
int FirstVisibleLine(TMemo& pane);
int HorizontalScroll(TMemo& pane);
// Scrolls a pane sideways to its far right.
void ScrollToRightEnd(TMemo& pane);
// Turns the mouse wheel over a pane by notches, towards the end of the text.
void Wheel(TMemo& pane, int notches);
// Clicks a pane's vertical scroll bar below its thumb: a page down.
void ClickScrollBarBelowThumb(TMemo& pane);

// Opens the pane's context menu as a right click does and looks at its Undo item: true when
// it is enabled. With choose, clicks it when it is; otherwise closes the menu. A failure when no
// menu with Undo opens.
bool ContextMenuUndo(TMemo& pane, bool choose);
// True when the pane draws its selection as it is now shown: some of its pixels have the
// selection's colour.
bool SelectionDrawn(TMemo& pane);
// On the screen: a control's outer rectangle, the first line of a pane's selection, the find
// dialog's outer rectangle.
TRect ScreenRect(const TControl& control);
TRect SelectionScreenRect(TMemo& pane);
TRect FindDialogScreenRect(TFindDialog& dialog);

// The find dialog's captions and text, as it shows them.
FindDialogSeen LookAtFindDialog(TFindDialog& dialog);
// Fills the find dialog as a user would (the text typed, match case ticked or not, a direction
// chosen) and clicks its "find next" button.
void FindWithDialog(TFindDialog& dialog, std::u16string_view text, bool matchCase, bool down);
// Presses a key in the find dialog's text box (F3, Shift+F3).
void PressKeyInFindDialog(TFindDialog& dialog, std::uint16_t virtualKey, TShiftState shift);
// Clicks the find dialog's cancel button.
void CancelFindDialog(TFindDialog& dialog);
// True when the pane's caret is within its visible area.
bool CaretVisible(TMemo& pane);

// Catches the links handed to the system's handler while it lives: a stand-in handler that
// takes each link, or with refuse, one that takes none (no mail program on the system).
class LinkCatcher {
  public:
    explicit LinkCatcher(bool refuse = false);
    ~LinkCatcher();
    // The links handed over so far.
    std::vector<std::u16string> Links() const;
    std::vector<std::u16string> links;  // where a back end collects them in process
    bool refuse;
};

}  // namespace driver
