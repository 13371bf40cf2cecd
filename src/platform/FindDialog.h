// The find dialog: modeless, with the text to find, match case and the direction. On Windows it
// is the system's own; elsewhere a small dialog of the back end's with the same fields. The form
// decides which pane it searches; the dialog only reports "find next".
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "Control.h"
#include "KeyDown.h"

class TForm;
class TMemo;

// The dialog's captions.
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

class TFindDialog;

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
};

// The back end's dialog over the form's window; it reports to owner (TFindDialog::FindNext).
std::unique_ptr<NativeFindDialog> CreateNativeFindDialog(TFindDialog& owner, TForm& form);

// Case folding by the system's rules, each unit (or surrogate pair) to one of the same length,
// so that offsets in the folded text are offsets in the text.
std::u16string FoldCase(std::u16string_view text);

class TFindDialog : public TObject {
  public:
    explicit TFindDialog(TForm& form);
    ~TFindDialog() override;

    TFindDialogTexts Texts;
    // The fields: what the dialog shows, and what it held when "find next" was last pressed.
    std::u16string FindText;
    bool MatchCase = false;
    bool Down = true;
    // "Find next" was pressed in the dialog; the fields hold what it showed.
    TNotifyEvent OnFind;

    // Shows the dialog, or brings it to the front, with the fields.
    void Execute();
    void CloseDialog();
    bool Visible() const;
    void* Handle() const;

    // From the back end: "find next" with the dialog's fields.
    void FindNext(std::u16string text, bool matchCase, bool down);

  private:
    std::unique_ptr<NativeFindDialog> native_;
};

// Finds text in the pane after its selection (down) or before it (up), selects the match and
// scrolls it into view; false when there is none, and then the pane is left as it was.
bool FindInPane(TMemo& pane, std::u16string_view text, bool matchCase, bool down);
