/*
 * Holds the find fields and moves the native find dialog. The back end reports "find next" or F3
 * through FindNext or FindAgain, which store the fields and run OnFind as a guarded command with
 * the busy cursor. FindInPane searches a memo's text from its selection and selects the match.
 * KeepOff moves a showing dialog off the pane it covers.
 */
#include "FindDialog.h"

#include <algorithm>

#include "CaseFolding.h"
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

void TFindDialog::KeepOff(const TMemo& pane, const TMemo& other, const TRect& windowRect,
                          const TRect& workArea) {
    if (!Visible()) return;
    const TRect dialog = native_->ScreenRect();
    // Nothing moves unless the dialog overlaps the pane; both memos' native controls are taken as
    // NativeMemo.
    if (!Intersect(dialog, static_cast<const NativeMemo&>(pane.Native()).ScreenRect())) return;
    const TRect over = static_cast<const NativeMemo&>(other.Native()).ScreenRect();
    // Centred across the other pane: for example, Left 500, Width 400 and a dialog 300 wide give
    // 500 + 50 = 550.
    int left = over.Left + (over.Width - dialog.Width) / 2;
    int top = windowRect.Top + windowRect.Height / 2;
    // On the screen where it fits there: the window may reach past the work area.
    left = std::max(std::min(left, workArea.Right() - dialog.Width), workArea.Left);
    // The right edge is clamped first, then the left edge, so if the dialog is wider than the work
    // area its left edge wins. For example, a work area ending at 1920 and a dialog 300 wide turn
    // 1800 into 1620.
    top = std::max(std::min(top, workArea.Bottom() - dialog.Height), workArea.Top);
    native_->MoveTo(left, top);
}

void TFindDialog::FindNext(std::u16string text, bool matchCase, bool down) {
    // Only "find next" stores the direction; FindAgain leaves Down as the dialog shows it.
    Down = down;
    Find(std::move(text), matchCase, down);
}

void TFindDialog::FindAgain(std::u16string text, bool matchCase, bool down) {
    Find(std::move(text), matchCase, down);
}

void TFindDialog::Find(std::u16string text, bool matchCase, bool down) {
    FindText = std::move(text);
    MatchCase = matchCase;
    // down is captured by value; the handler reads the text and match case from the fields.
    if (OnFind) RunCommand([this, down] { OnFind(this, down); });
}

bool FindInPane(TMemo& pane, std::u16string_view text, bool matchCase, bool down, bool formText) {
    const std::u16string paneText = pane.Text();
    // Searching down starts at the end of the selection and searching up starts at its start, so
    // the current match is not found again. For example, a selection at 10 of length 5 searches
    // down from 15 and up from 10.
    const std::size_t from = down ? pane.SelStart() + pane.SelLength() : pane.SelStart();
    const auto direction =
        down ? corvalen::SearchDirection::Forward : corvalen::SearchDirection::Backward;
    // Without case, both back ends and the tool's grep fold by Unicode's simple case folding.
    const auto fold = [](std::u16string_view units) { return corvalen::SimpleCaseFold(units); };
    std::optional<corvalen::TextMatch> found;
    if (formText) {
        found = matchCase ? corvalen::FindInFormText(paneText, text, from, direction)
                          : corvalen::FindInFormText(paneText, text, from, direction, fold);
    } else if (const std::optional<std::size_t> at =
                   matchCase ? corvalen::FindInText(paneText, text, from, direction)
                             : corvalen::FindInText(fold(paneText), fold(text), from, direction)) {
        // The match length is taken from the needle as given.
        found = corvalen::TextMatch{*at, text.size()};
    }
    if (!found) return false;
    pane.SetSelStart(found->start);
    pane.SetSelLength(found->length);
    return true;
}
