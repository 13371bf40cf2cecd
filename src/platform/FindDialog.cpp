#include "FindDialog.h"

#include "CommandGuard.h"
#include "Memo.h"
#include "PaneSearch.h"

TFindDialog::TFindDialog(TForm& form) : native_(CreateNativeFindDialog(*this, form)) {}

TFindDialog::~TFindDialog() = default;

void TFindDialog::Execute() {
    native_->Show(Texts, FindText, MatchCase, Down);
}

void TFindDialog::CloseDialog() {
    native_->Close();
}

bool TFindDialog::Visible() const {
    return native_->Visible();
}

void* TFindDialog::Handle() const {
    return native_->Handle();
}

void TFindDialog::FindNext(std::u16string text, bool matchCase, bool down) {
    FindText = std::move(text);
    MatchCase = matchCase;
    Down = down;
    if (OnFind) RunCommand([this] { OnFind(this); });
}

bool FindInPane(TMemo& pane, std::u16string_view text, bool matchCase, bool down) {
    const std::u16string paneText = pane.Text();
    const std::size_t from = down ? pane.SelStart() + pane.SelLength() : pane.SelStart();
    const auto direction =
        down ? corvalen::SearchDirection::Forward : corvalen::SearchDirection::Backward;
    const std::optional<std::size_t> found =
        matchCase ? corvalen::FindInText(paneText, text, from, direction)
                  : corvalen::FindInText(FoldCase(paneText), FoldCase(text), from, direction);
    if (!found) return false;
    pane.SetSelStart(*found);
    pane.SetSelLength(text.size());
    return true;
}
