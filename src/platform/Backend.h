// Everything a back end defines: one native control for each control of the form and the
// functions that make them, the dialogs, the application (loop, arguments, busy cursor), the
// message box, the clipboard, the shell and case folding. A back end lives in a folder of its
// own (qt/, win32/) and implements exactly this; the shared code uses nothing else of it. Each
// back end's backend.cmake opens with the list of what it provides and where it differs from
// the other.
// A native control reports the user's actions by calling its control's public handlers
// (TSpeedButton::Click, TMemo::KeyDown, TForm::ClientResized, ...).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Geometry.h"

class TFindDialog;
class TForm;
class TPanel;
class TSpeedButton;
class TSplitter;
class TMemo;
struct TGlyph;

// The controls.

class NativeControl {
  public:
    virtual ~NativeControl() = default;
    // The toolkit's own object: a QWidget* or an HWND.
    virtual void* Handle() const = 0;
    // Places the control in its parent's client area.
    virtual void SetBounds(const TRect& bounds) = 0;
    virtual void SetFont(const TFont& font) = 0;
    // The name screen readers and accessibility tools give the control.
    virtual void SetAccessibleName(std::u16string_view name) { (void)name; }
};

class NativeForm : public NativeControl {
  public:
    virtual void SetCaption(std::u16string_view caption) = 0;
    // The smallest outer size, frame included; 0 by 0 removes the limit.
    virtual void SetOuterMinimumSize(int width, int height) = 0;
    // Shows the window maximised; restored, it has its client size, centred on its screen.
    virtual void ShowMaximizedCentred() = 0;
    // Shows the window restored with the given client size (tests, benchmarks).
    virtual void ShowNormal(int clientWidth, int clientHeight) = 0;
    virtual bool IsMaximized() const = 0;
    // The outer rectangle on the screen, frame included.
    virtual TRect OuterRect() const = 0;
    // The available area of the screen the window is on.
    virtual TRect ScreenWorkArea() const = 0;
    virtual void Close() = 0;
    // The density of the screen the window is on, in pixels per inch: the form's sizes are
    // scaled to it. A toolkit that scales by itself (in device-independent pixels) answers 96.
    virtual int PixelsPerInch() const { return kDesignPixelsPerInch; }
};

class NativePanel : public NativeControl {};

class NativeSpeedButton : public NativeControl {
  public:
    virtual void SetCaption(std::u16string_view caption) = 0;
    // The glyph at the control's density, its transparent pixels already clear; null removes
    // the glyph. doubleGlyph (or null) is the image drawn at twice the size, for a toolkit that
    // draws on a denser screen by itself.
    virtual void SetGlyph(const TGlyph* glyph, const TGlyph* doubleGlyph, bool glyphRight) = 0;
};

class NativeSplitter : public NativeControl {};

class NativeMemo : public NativeControl {
  public:
    // The pane text: UTF-16, CR LF line breaks.
    virtual std::u16string Text() const = 0;
    // Replaces the whole text; throws when the control refuses it (the pane then keeps its
    // text).
    virtual void SetText(std::u16string_view text) = 0;
    // Offsets in the pane text, start before end.
    virtual std::pair<std::size_t, std::size_t> Selection() const = 0;
    // Selects from anchor to caret; with scroll, brings the caret into view, otherwise the
    // view stays where it is.
    virtual void SetSelection(std::size_t anchor, std::size_t caret, bool scroll) = 0;
    virtual void SetFocus() = 0;
    virtual bool Focused() const = 0;
    // True when the control's own undo has something to undo (an edit typed since the text
    // was last set).
    virtual bool CanUndo() const { return false; }
    // The lines the control keeps (one more than the line breaks) and the first one in view,
    // from 0; both without looking at the text. The control tells its owner
    // (TMemo::VerticallyScrolled) whenever the first line in view changes.
    virtual int LineCount() const = 0;
    virtual int FirstVisibleLine() const = 0;
    // Scrolls vertically so that line, as far as the text reaches, is the first in view.
    virtual void SetFirstVisibleLine(int line) = 0;
    // The control's outer rectangle on the screen.
    virtual TRect ScreenRect() const = 0;
};

// The dialogs.

struct FileDialogFilter {
    std::u16string description;
    std::u16string patterns;  // "*.*", "*.dfm;*.txt"
};

class NativeFileDialog {
  public:
    virtual ~NativeFileDialog() = default;
    // Shows the dialog modally over the active window, offering fileName; onShow runs once it
    // is set up and about to show. The confirmed full path, or nothing when cancelled.
    virtual std::optional<std::u16string> Execute(std::u16string_view title,
                                                  const std::vector<FileDialogFilter>& filters,
                                                  std::u16string_view fileName,
                                                  const std::function<void()>& onShow) = 0;
    // While the dialog shows: the caption of its confirming button.
    virtual void SetAcceptCaption(std::u16string_view caption) = 0;
    // The dialog's window while it shows, otherwise null.
    virtual void* Handle() const = 0;
};

// The find dialog's captions.
struct TFindDialogTexts {
    std::u16string title;
    std::u16string findWhat;
    std::u16string matchCase;
    std::u16string direction;
    std::u16string up;
    std::u16string down;
    std::u16string findNext;
    std::u16string cancel;
};

class NativeFindDialog {
  public:
    virtual ~NativeFindDialog() = default;
    // Shows the dialog with these fields and gives it the focus; when it shows already, sets
    // its fields and brings it to the front.
    virtual void Show(const TFindDialogTexts& texts, std::u16string_view text, bool matchCase,
                      bool down) = 0;
    virtual void Close() = 0;
    virtual bool Visible() const = 0;
    // The dialog's window (a QWidget* or an HWND), null before it first shows.
    virtual void* Handle() const = 0;
    // While it shows: its outer rectangle on the screen, and a move of it there.
    virtual TRect ScreenRect() const = 0;
    virtual void MoveTo(int left, int top) = 0;
};

// The makers of the native controls and dialogs.
std::unique_ptr<NativeForm> CreateNativeForm(TForm& owner);
std::unique_ptr<NativePanel> CreateNativePanel(TPanel& owner, NativeControl& parent);
std::unique_ptr<NativeSpeedButton> CreateNativeSpeedButton(TSpeedButton& owner,
                                                           NativeControl& parent);
std::unique_ptr<NativeSplitter> CreateNativeSplitter(TSplitter& owner, NativeControl& parent);
std::unique_ptr<NativeMemo> CreateNativeMemo(TMemo& owner, NativeControl& parent);
std::unique_ptr<NativeFileDialog> CreateNativeFileDialog();
// The find dialog over the form's window; it reports to owner (TFindDialog::FindNext, and
// FindAgain for F3 and Shift+F3 pressed in it).
std::unique_ptr<NativeFindDialog> CreateNativeFindDialog(TFindDialog& owner, TForm& form);

// The application.

// Sets the toolkit up; argc and argv are the program's (a toolkit may take its own options).
void InitializeApplication(int& argc, char** argv);
// Ends what InitializeApplication set up, once every window is gone.
void FinalizeApplication();
// Runs the message loop until the last window is closed.
void RunApplication();
// Handles the events that are waiting, then returns (tests, benchmarks).
void ProcessMessages();
// The program's arguments after its own name (and after a toolkit's own options), as given.
std::vector<std::u16string> ApplicationArguments();
// The full path of the program's file.
std::u16string ApplicationExePath();
// Shows the busy cursor over the program's windows, or the normal one again.
void SetBusyCursor(bool busy);
// Drops the mouse and key input that arrived while a command ran, so that no click made
// during a long command runs after it.
void DiscardPendingInput();

// The services.

enum class TBoxIcon { Error, Information };

// The message box: modal over the active window, the icon, one OK button.
void ShowMessageBox(TBoxIcon icon, std::u16string_view text, std::u16string_view caption);

// Empties the clipboard and puts the pane text on it as its only item, with the system's own
// line breaks (CR LF on Windows, LF elsewhere). Throws when the clipboard cannot be opened
// ("Cannot open clipboard: <reason>") or refuses the data ("Out of system resources").
void SetClipboardText(std::u16string_view paneText);

// Hands link (a mailto: link, say) to the system's handler. False when no program took it.
bool OpenLink(std::u16string_view link);
