// The find dialog: modeless, with the text to find, match case and the direction. On Windows it
// is the system's own; elsewhere a small dialog of the back end's with the same fields. The form
// decides which pane it searches; the dialog only reports "find next".
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Control.h"
#include "KeyDown.h"

class TForm;
class TMemo;

class TFindDialog : public TObject {
  public:
    explicit TFindDialog(TForm& form);
    ~TFindDialog() override;

    TFindDialogTexts Texts;
    // The fields: what the dialog shows, and what it held when "find next" was last pressed.
    std::u16string FindText;
    bool MatchCase = false;
    bool Down = true;
    // "Find next" was pressed in the dialog, or F3 or Shift+F3 there: the fields hold what it
    // showed, and down says which way to search.
    std::function<void(TObject* sender, bool down)> OnFind;

    // Shows the dialog, or brings it to the front, with the fields.
    void Execute();
    void CloseDialog();
    bool Visible() const;
    void* Handle() const;

    // While it shows: moves it off pane when it covers any of it, over the other pane,
    // centred across it, its top at the window's middle height (as far as the screen's work
    // area allows). Neither the match nor the pane's first lines are then hidden.
    void KeepOff(const TMemo& pane, const TMemo& other, const TRect& windowRect,
                 const TRect& workArea);

    // From the back end: "find next" with the dialog's fields.
    void FindNext(std::u16string text, bool matchCase, bool down);
    // From the back end: F3 (down) or Shift+F3 in the dialog, with its text and match case; its
    // own direction stays as it is.
    void FindAgain(std::u16string text, bool matchCase, bool down);

  private:
    void Find(std::u16string text, bool matchCase, bool down);

    std::unique_ptr<NativeFindDialog> native_;
};

// Finds text in the pane after its selection (down) or before it (up), selects the match and
// scrolls it into view; false when there is none, and then the pane is left as it was. A form's
// text is also searched through its codes (FindInFormText).
bool FindInPane(TMemo& pane, std::u16string_view text, bool matchCase, bool down,
                bool formText = false);
