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
// scrolls it into view; false when there is none, and then the pane is left as it was. A form's
// text is also searched through its codes (FindInFormText).
bool FindInPane(TMemo& pane, std::u16string_view text, bool matchCase, bool down,
                bool formText = false);
