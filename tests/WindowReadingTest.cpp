// Reading the two panes together on the real window: the panes scroll as one while their line
// counts match, Ctrl+F, F3 and Shift+F3 find in a pane, and Ctrl+J goes to the same place in
// the other pane.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "WindowTestSupport.h"

namespace {

constexpr std::uint16_t kEnter = 13;
constexpr std::uint16_t kBackspace = 8;
constexpr std::uint16_t kPageDown = 34;
constexpr std::uint16_t kEnd = 35;
constexpr std::uint16_t kDown = 40;

class ReadingTest : public FormTest {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        ShowAt(1014);
    }

    // Both panes hold the same number of lines: a coded text and what it decodes to.
    void FillLineForLine(int lines = 300) {
        std::u16string coded;
        for (int i = 0; i < lines; ++i) {
            coded += u"  Caption = 'line " + std::u16string(1, char16_t(u'0' + i % 10)) +
                     u"'#20013#25991' long enough to need the horizontal scroll bar of a pane, "
                     u"and more, and more, to pass the right edge of the pane'\r\n";
        }
        form_->Memo1->SetText(coded);
        driver::Click(*form_->SpeedButton6);
        ASSERT_EQ(form_->Memo1->LineCount(), form_->Memo2->LineCount());
    }

    // Both panes at the top, the caret at the start of each.
    void BothAtTheTop() {
        for (TMemo* pane : {form_->Memo1, form_->Memo2}) {
            pane->SetSelStart(0);
            pane->SetFirstVisibleLine(0);
        }
        ASSERT_EQ(driver::FirstVisibleLine(*form_->Memo1), 0);
        ASSERT_EQ(driver::FirstVisibleLine(*form_->Memo2), 0);
    }
};

struct ScrollCase {
    const char* name;
    std::function<void(TMemo&)> scroll;
};

TEST_F(ReadingTest, TheOtherPaneFollowsEveryVerticalScroll) {
    FillLineForLine();
    // Sideways each pane scrolls alone.
    BothAtTheTop();
    driver::ScrollToRightEnd(*form_->Memo1);
    EXPECT_GT(driver::HorizontalScroll(*form_->Memo1), 0);
    EXPECT_EQ(driver::HorizontalScroll(*form_->Memo2), 0);
    const ScrollCase cases[] = {
        {"the wheel", [](TMemo& pane) { driver::Wheel(pane, 3); }},
        {"the scroll bar", [](TMemo& pane) { driver::ClickScrollBarBelowThumb(pane); }},
        {"Page Down", [](TMemo& pane) { driver::PressKey(pane, kPageDown, TShiftState()); }},
        {"Ctrl+End", [](TMemo& pane) { driver::PressKey(pane, kEnd, ssCtrl); }},
        {"the caret moved down past the view",
         [](TMemo& pane) {
             for (int i = 0; i < 80; ++i)
                 driver::PressKey(pane, kDown, TShiftState());
         }},
        {"a command's selection",
         [](TMemo& pane) {
             pane.SetSelStart(pane.Text().size() - 5);
             pane.SetSelLength(1);
         }},
    };
    for (TMemo* pane : {form_->Memo1, form_->Memo2}) {
        TMemo& other = form_->PaneLink().Other(*pane);
        for (const ScrollCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in " + pane->Name());
            BothAtTheTop();
            pane->SetFocus();
            c.scroll(*pane);
            driver::ProcessEvents();
            EXPECT_GT(driver::FirstVisibleLine(*pane), 0) << "the pane did not scroll";
            EXPECT_EQ(driver::FirstVisibleLine(other), driver::FirstVisibleLine(*pane));
        }
    }
}

TEST_F(ReadingTest, EachPaneScrollsAloneWhileTheLineCountsDiffer) {
    FillLineForLine();
    BothAtTheTop();
    TMemo& left = *form_->Memo1;
    TMemo& right = *form_->Memo2;
    right.SetFocus();
    driver::PressKey(right, kEnter, TShiftState());  // one line more on the right
    ASSERT_EQ(right.LineCount(), left.LineCount() + 1);

    driver::Wheel(left, 3);
    EXPECT_GT(driver::FirstVisibleLine(left), 0);
    EXPECT_EQ(driver::FirstVisibleLine(right), 0);
    const int leftLine = driver::FirstVisibleLine(left);
    driver::Wheel(right, 5);
    EXPECT_GT(driver::FirstVisibleLine(right), leftLine);
    EXPECT_EQ(driver::FirstVisibleLine(left), leftLine);

    // The line typed is gone again: the lock is back.
    driver::PressKey(right, kBackspace, TShiftState());
    ASSERT_EQ(right.LineCount(), left.LineCount());
    driver::Wheel(left, 2);
    EXPECT_EQ(driver::FirstVisibleLine(right), driver::FirstVisibleLine(left));
    driver::Wheel(right, 4);
    EXPECT_EQ(driver::FirstVisibleLine(left), driver::FirstVisibleLine(right));
}

// While a pause of the link lives (a command that shows a place in each pane), each pane
// scrolls alone; after it the panes scroll together again.
TEST_F(ReadingTest, EachPaneScrollsAloneWhileTheLinkIsPaused) {
    FillLineForLine();
    BothAtTheTop();
    {
        const TPaneLink::Pause pause(form_->PaneLink());
        driver::Wheel(*form_->Memo1, 3);
        EXPECT_GT(driver::FirstVisibleLine(*form_->Memo1), 0);
        EXPECT_EQ(driver::FirstVisibleLine(*form_->Memo2), 0);
    }
    driver::Wheel(*form_->Memo2, 6);
    EXPECT_GT(driver::FirstVisibleLine(*form_->Memo2), 0);
    EXPECT_EQ(driver::FirstVisibleLine(*form_->Memo1), driver::FirstVisibleLine(*form_->Memo2));
}

// A link between the panes ties them while it lives and not after: then each pane scrolls,
// and has its text replaced, alone.
TEST_F(ReadingTest, ALinkThatIsGoneTiesNothing) {
    FillLineForLine();
    auto link = std::make_unique<TPaneLink>(*form_->Memo1, *form_->Memo2);
    BothAtTheTop();
    driver::Wheel(*form_->Memo1, 3);
    ASSERT_GT(driver::FirstVisibleLine(*form_->Memo1), 0);
    EXPECT_EQ(driver::FirstVisibleLine(*form_->Memo2), driver::FirstVisibleLine(*form_->Memo1));
    link.reset();
    BothAtTheTop();
    driver::Wheel(*form_->Memo1, 3);
    EXPECT_GT(driver::FirstVisibleLine(*form_->Memo1), 0);
    EXPECT_EQ(driver::FirstVisibleLine(*form_->Memo2), 0);
    const int line = driver::FirstVisibleLine(*form_->Memo1);
    form_->Memo2->SetText(form_->Memo2->Text());
    EXPECT_EQ(driver::FirstVisibleLine(*form_->Memo2), 0);
    EXPECT_EQ(driver::FirstVisibleLine(*form_->Memo1), line);
}

TEST_F(ReadingTest, AReplacedTextShowsTheLinesTheOtherPaneShows) {
    FillLineForLine();
    BothAtTheTop();
    driver::Wheel(*form_->Memo1, 10);
    const int line = driver::FirstVisibleLine(*form_->Memo1);
    ASSERT_GT(line, 0);
    driver::Click(*form_->SpeedButton6);  // decode again: the right pane's text is replaced
    EXPECT_EQ(driver::FirstVisibleLine(*form_->Memo1), line);
    EXPECT_EQ(driver::FirstVisibleLine(*form_->Memo2), line);
}

TEST_F(ReadingTest, CtrlFOpensTheFindDialogInChinese) {
    TMemo& pane = *form_->Memo1;
    pane.SetText(u"Caption = 'abc'");
    pane.SetFocus();
    pane.SetSelStart(11);
    pane.SetSelLength(3);
    driver::PressKey(pane, kVirtualKeyF, ssCtrl);
    const FindDialogSeen seen = driver::LookAtFindDialog(form_->FindDialog());
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, u"查找");
    EXPECT_EQ(seen.findWhat, u"查找内容");
    EXPECT_EQ(seen.matchCase, u"区分大小写");
    EXPECT_EQ(seen.up, u"向上");
    EXPECT_EQ(seen.down, u"向下");
    EXPECT_EQ(seen.findNext, u"查找下一个");
    EXPECT_EQ(seen.cancel, u"取消");
    EXPECT_EQ(seen.text, u"abc") << "a one-line selection is offered";
    EXPECT_EQ(pane.Text(), u"Caption = 'abc'") << "the key typed nothing";
    driver::CancelFindDialog(form_->FindDialog());
    EXPECT_FALSE(driver::LookAtFindDialog(form_->FindDialog()).shown);
    // With nothing selected, the dialog offers the text it had.
    pane.SetFocus();
    pane.SetSelStart(3);
    driver::PressKey(pane, kVirtualKeyF, ssCtrl);
    EXPECT_EQ(driver::LookAtFindDialog(form_->FindDialog()).text, u"abc");
    driver::CancelFindDialog(form_->FindDialog());
    // One character selected is offered too.
    pane.SetFocus();
    pane.SetSelStart(1);
    pane.SetSelLength(1);
    driver::PressKey(pane, kVirtualKeyF, ssCtrl);
    EXPECT_EQ(driver::LookAtFindDialog(form_->FindDialog()).text, u"a");
    driver::CancelFindDialog(form_->FindDialog());
    // F3 and Shift+F3 with nothing to find open the dialog, and find nothing.
    for (const TShiftState shift : {TShiftState(), TShiftState(ssShift)}) {
        form_->FindDialog().FindText.clear();
        pane.SetFocus();
        pane.SetSelStart(3);
        BoxSeen box;
        {
            ModalAnswers answers;
            answers.Box(box);
            driver::PressKey(pane, kVirtualKeyF3, shift);
        }
        EXPECT_FALSE(box.shown);
        EXPECT_TRUE(driver::LookAtFindDialog(form_->FindDialog()).shown);
        EXPECT_EQ(pane.SelStart(), 3u);
        EXPECT_EQ(pane.SelLength(), 0u);
        driver::CancelFindDialog(form_->FindDialog());
    }
}

// One step of a search and where it leaves the selection, or the box that says none.
struct FindStep {
    enum { Dialog, F3, ShiftF3 } how;
    std::u16string text;  // what the dialog is given
    bool matchCase;
    bool down;
    std::size_t start;  // in the searched lines
    std::size_t length;
    bool notFound;
};

TEST_F(ReadingTest, FindsForwardAndBackwardWithAndWithoutCase) {
    // The searched lines come after enough lines that a match must be scrolled to.
    std::u16string filler;
    for (int i = 0; i < 200; ++i)
        filler += u"object Label1: TLabel\r\n";
    const std::u16string lines = u"Caption = 'Abc'\r\nabc 中文 ABC\r\nx\U0001F600y\U0001F600\r\n";
    TMemo& pane = *form_->Memo2;
    pane.SetText(filler + lines);
    pane.SetFocus();
    pane.SetSelStart(0);
    driver::PressKey(pane, kVirtualKeyF, ssCtrl);
    const std::size_t base = filler.size();
    const FindStep steps[] = {
        {FindStep::Dialog, u"abc", false, true, 11, 3, false},
        {FindStep::F3, u"", false, true, 17, 3, false},
        {FindStep::F3, u"", false, true, 24, 3, false},
        {FindStep::F3, u"", false, true, 24, 3, true},  // no more: 找不到"abc"
        {FindStep::ShiftF3, u"", false, true, 17, 3, false},
        {FindStep::ShiftF3, u"", false, true, 11, 3, false},
        {FindStep::Dialog, u"ABC", true, false, 11, 3, true},  // none before, with case
        {FindStep::Dialog, u"ABC", true, true, 24, 3, false},
        {FindStep::Dialog, u"Abc", true, false, 11, 3, false},
        {FindStep::Dialog, u"\U0001F600", false, true, 30, 2, false},  // a pair, whole
        {FindStep::F3, u"", false, true, 33, 2, false},
        {FindStep::ShiftF3, u"", false, true, 30, 2, false},
        {FindStep::Dialog, u"中文", false, true, 30, 2, true},  // none after the pairs
        {FindStep::ShiftF3, u"", false, true, 21, 2, false},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const FindStep& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1));
        BoxSeen box;
        {
            ModalAnswers answers;
            answers.Box(box);
            if (step.how == FindStep::Dialog) {
                driver::FindWithDialog(form_->FindDialog(), step.text, step.matchCase, step.down);
            } else {
                pane.SetFocus();
                driver::PressKey(
                    pane, kVirtualKeyF3,
                    step.how == FindStep::ShiftF3 ? TShiftState(ssShift) : TShiftState());
            }
        }
        EXPECT_EQ(box.shown, step.notFound);
        if (step.notFound) {
            EXPECT_EQ(box.caption, u"报告");
            EXPECT_EQ(box.text, u"找不到\"" + form_->FindDialog().FindText + u"\"")
                << Show(box.text);
            EXPECT_EQ(box.icon, TBoxIcon::Information);
        }
        EXPECT_EQ(pane.SelStart(), base + step.start);
        EXPECT_EQ(pane.SelLength(), step.length);
        EXPECT_TRUE(driver::CaretVisible(pane)) << "the match is in view";
    }
    driver::CancelFindDialog(form_->FindDialog());
}

// While the find dialog has the focus, each match it finds shows: drawn selected, in view, and
// not under the dialog, which covers none of the pane's first lines either. F3 and Shift+F3
// find from the dialog as they do from the pane.
TEST_F(ReadingTest, FoundMatchesShowWhileTheFindDialogIsOpen) {
    // Matches near the top, in the middle of the first view, and far below it.
    std::u16string text;
    for (int line = 0; line < 400; ++line) {
        const bool match =
            line == 2 || line == 20 || line == 24 || line == 28 || line == 33 || line == 300;
        text += match ? u"  Caption = 'needle'\r\n" : u"object Label1: TLabel\r\n";
    }
    const auto lineStart = [&text](int line) {
        std::size_t at = 0;
        for (int i = 0; i < line; ++i)
            at = text.find(u"\r\n", at) + 2;
        return at;
    };
    struct Step {
        enum { Dialog, F3, ShiftF3 } how;
        int line;  // of the match
    };
    const Step steps[] = {{Step::Dialog, 2},   {Step::F3, 20},     {Step::F3, 24},
                          {Step::F3, 28},      {Step::F3, 33},     {Step::F3, 300},
                          {Step::ShiftF3, 33}, {Step::ShiftF3, 28}};
    for (TMemo* pane : {form_->Memo1, form_->Memo2}) {
        SCOPED_TRACE(pane->Name());
        pane->SetText(text);
        pane->SetFocus();
        pane->SetSelStart(0);
        driver::PressKey(*pane, kVirtualKeyF, ssCtrl);
        ASSERT_TRUE(driver::LookAtFindDialog(form_->FindDialog()).shown);
        const TRect paneRect = driver::ScreenRect(*pane);
        const TRect firstLines{paneRect.Left, paneRect.Top, paneRect.Width, 80};
        EXPECT_FALSE(Intersect(driver::FindDialogScreenRect(form_->FindDialog()), firstLines))
            << "the dialog covers the pane's first lines";
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            const Step& step = steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            if (step.how == Step::Dialog) {
                driver::FindWithDialog(form_->FindDialog(), u"needle", false, true);
            } else {
                driver::PressKeyInFindDialog(
                    form_->FindDialog(), kVirtualKeyF3,
                    step.how == Step::ShiftF3 ? TShiftState(ssShift) : TShiftState());
            }
            EXPECT_EQ(pane->SelStart(), lineStart(step.line) + 13);
            EXPECT_EQ(pane->SelLength(), 6u);
            EXPECT_FALSE(pane->Focused()) << "the dialog keeps the focus";
            EXPECT_TRUE(driver::CaretVisible(*pane)) << "the match is in view";
            EXPECT_TRUE(driver::SelectionDrawn(*pane)) << "the match is drawn selected";
            EXPECT_FALSE(Intersect(driver::FindDialogScreenRect(form_->FindDialog()),
                                   driver::SelectionScreenRect(*pane)))
                << "the dialog covers the match";
        }
        driver::CancelFindDialog(form_->FindDialog());
    }
}

// A find dialog over the searched pane moves over the middle of the other pane, at the window's
// half height, where the screen's work area leaves it room.
TEST_F(ReadingTest, TheFindDialogMovesOverTheMiddleOfTheOtherPane) {
    form_->Memo1->SetText(u"needle");
    form_->Memo1->SetFocus();
    driver::PressKey(*form_->Memo1, kVirtualKeyF, ssCtrl);
    ASSERT_TRUE(driver::LookAtFindDialog(form_->FindDialog()).shown);
    const TRect window = driver::ScreenRect(*form_);
    const TRect everywhere{-100000, -100000, 200000, 200000};
    // Over the left pane first (from wherever it stands over the right one), then back.
    form_->FindDialog().KeepOff(*form_->Memo2, *form_->Memo1, window, everywhere);
    form_->FindDialog().KeepOff(*form_->Memo1, *form_->Memo2, window, everywhere);
    const TRect dialog = driver::FindDialogScreenRect(form_->FindDialog());
    const TRect other = driver::ScreenRect(*form_->Memo2);
    EXPECT_NEAR(dialog.Left + dialog.Width / 2, other.Left + other.Width / 2, 1);
    EXPECT_EQ(dialog.Top, window.Top + window.Height / 2);
    driver::CancelFindDialog(form_->FindDialog());
}

// Where the work area leaves no room for that place, the dialog stands as near it as the work
// area allows, each side at a time; the work area's left and top edges come first. A dialog
// that does not cover the searched pane stays where it is.
TEST_F(ReadingTest, TheFindDialogStaysOnTheWorkArea) {
    form_->Memo1->SetText(u"needle");
    form_->Memo1->SetFocus();
    driver::PressKey(*form_->Memo1, kVirtualKeyF, ssCtrl);
    ASSERT_TRUE(driver::LookAtFindDialog(form_->FindDialog()).shown);
    TFindDialog& find = form_->FindDialog();
    const TRect window = driver::ScreenRect(*form_);
    const TRect everywhere{-100000, -100000, 200000, 200000};
    const TRect size = driver::FindDialogScreenRect(find);
    const TRect other = driver::ScreenRect(*form_->Memo2);
    const int left = other.Left + (other.Width - size.Width) / 2;
    const int top = window.Top + window.Height / 2;
    const int w = size.Width;
    const int h = size.Height;
    const struct {
        const char* name;
        TRect workArea;
        int left, top;
    } cases[] = {
        {"room everywhere", everywhere, left, top},
        {"the right edge short", {left - 500, top - 500, 500 + w - 10, 2000}, left - 10, top},
        {"the right edge just there", {left - 500, top - 500, 500 + w, 2000}, left, top},
        {"the left edge past", {left + 7, top - 500, 2000, 2000}, left + 7, top},
        {"the bottom edge short", {left - 500, top - 500, 2000, 500 + h - 10}, left, top - 10},
        {"the bottom edge just there", {left - 500, top - 500, 2000, 500 + h}, left, top},
        {"the top edge past", {left - 500, top + 7, 2000, 2000}, left, top + 7},
        {"narrower and lower than the dialog",
         {left + 3, top + 5, w - 20, h - 20},
         left + 3,
         top + 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Over the left pane, then off it.
        find.KeepOff(*form_->Memo2, *form_->Memo1, window, everywhere);
        ASSERT_TRUE(
            Intersect(driver::FindDialogScreenRect(find), driver::ScreenRect(*form_->Memo1)));
        find.KeepOff(*form_->Memo1, *form_->Memo2, window, c.workArea);
        const TRect dialog = driver::FindDialogScreenRect(find);
        EXPECT_EQ(dialog.Left, c.left);
        EXPECT_EQ(dialog.Top, c.top);
        // Not over the left pane now: kept off it again, it does not move.
        find.KeepOff(*form_->Memo1, *form_->Memo2, window, everywhere);
        EXPECT_EQ(driver::FindDialogScreenRect(find), dialog);
    }
    const TRect last = driver::FindDialogScreenRect(find);
    driver::CancelFindDialog(find);
    // Closed, it is not moved: F3 over the right pane, then Ctrl+F in the left one shows it
    // where it was.
    form_->Memo2->SetText(u"needle");
    form_->Memo2->SetFocus();
    find.FindText = u"needle";
    driver::PressKey(*form_->Memo2, kVirtualKeyF3, TShiftState());
    ASSERT_EQ(form_->Memo2->SelLength(), 6u);
    form_->Memo1->SetFocus();
    driver::PressKey(*form_->Memo1, kVirtualKeyF, ssCtrl);
    EXPECT_EQ(driver::FindDialogScreenRect(find), last);
    driver::CancelFindDialog(find);
}

TEST_F(ReadingTest, FindInTheLeftPaneMatchesThroughTheCodes) {
    const std::u16string text = u"  Caption = 'Xa'#20013'b'\r\n  Hint = #20013'''' +\r\n    'Q'";
    TMemo& pane = *form_->Memo1;
    pane.SetText(text);
    pane.SetFocus();
    pane.SetSelStart(0);
    driver::PressKey(pane, kVirtualKeyF, ssCtrl);
    const std::size_t caption = text.find(u"'Xa'");
    const std::size_t hint = text.find(u"#20013''");
    struct Step {
        std::u16string text;
        bool matchCase;
        bool down;
        std::size_t caret;  // where the search starts
        std::size_t start;
        std::size_t length;
    };
    const Step steps[] = {
        {u"中", true, true, 0, caption + 4, 6},       // the code, selected whole
        {u"中", true, true, caption + 5, hint, 6},    // the next one
        {u"中", true, false, hint, caption + 4, 6},   // and back
        {u"a中b", true, true, 0, caption + 2, 10},    // from the a to the b
        {u"xA中B", false, true, 0, caption + 1, 11},  // case ignored through the code
        {u"中'Q", true, true, caption + 12, hint, text.size() - 1 - hint},  // over "' +"
        {u"Hint", true, false, text.size(), text.find(u"Hint"), 4},         // the text as it stands
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1));
        pane.SetSelStart(step.caret);
        pane.SetSelLength(0);
        BoxSeen box;
        {
            ModalAnswers answers;
            answers.Box(box);
            driver::FindWithDialog(form_->FindDialog(), step.text, step.matchCase, step.down);
        }
        EXPECT_FALSE(box.shown);
        EXPECT_EQ(pane.SelStart(), step.start);
        EXPECT_EQ(pane.SelLength(), step.length);
    }
    driver::CancelFindDialog(form_->FindDialog());

    // The right pane matches its text as it stands: no code is read there.
    form_->Memo2->SetText(u"  Caption = 'a'#20013'b'");
    form_->Memo2->SetFocus();
    form_->Memo2->SetSelStart(0);
    driver::PressKey(*form_->Memo2, kVirtualKeyF, ssCtrl);
    BoxSeen box;
    {
        ModalAnswers answers;
        answers.Box(box);
        driver::FindWithDialog(form_->FindDialog(), u"中", true, true);
    }
    EXPECT_TRUE(box.shown);
    driver::CancelFindDialog(form_->FindDialog());
}

// Ctrl+J from a selection in one pane, and the selection it gives in the other.
// The reading keys with the modifiers they want, and not with others: Alt with Ctrl (AltGr)
// leaves a key to type; F3 does not search with Ctrl.
TEST_F(ReadingTest, TheReadingKeysWantTheirOwnModifiers) {
    const struct {
        const char* name;
        std::uint16_t key;
        TShiftState shift;
        bool findsNext;
        bool opensTheDialog;
        bool jumps;
    } cases[] = {
        {"F3", kVirtualKeyF3, TShiftState(), true, false, false},
        {"Ctrl+F3", kVirtualKeyF3, ssCtrl, false, false, false},
        {"Alt+F3", kVirtualKeyF3, ssAlt, false, false, false},
        {"Ctrl+J", kVirtualKeyJ, ssCtrl, false, false, true},
        {"Ctrl+Shift+J", kVirtualKeyJ, ssCtrl | ssShift, false, false, true},
        {"Ctrl+Alt+J", kVirtualKeyJ, ssCtrl | ssAlt, false, false, false},
        // Last: the dialog takes the focus from the window.
        {"Ctrl+Alt+F", kVirtualKeyF, ssCtrl | ssAlt, false, false, false},
        {"Ctrl+F", kVirtualKeyF, ssCtrl, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemo& pane = *form_->Memo1;
        pane.SetText(u"a needle");
        form_->Memo2->SetText(u"a needle");
        form_->FindDialog().FindText = u"needle";
        pane.SetFocus();
        pane.SetSelStart(0);
        driver::PressKey(pane, c.key, c.shift);
        EXPECT_EQ(pane.SelStart() == 2 && pane.SelLength() == 6, c.findsNext);
        EXPECT_EQ(form_->FindDialog().Visible(), c.opensTheDialog);
        EXPECT_EQ(form_->Memo2->Focused(), c.jumps);
        form_->FindDialog().CloseDialog();
    }
}

struct JumpCase {
    const char* what;
    TMemo* TForm1::*pane;
    std::size_t start;
    std::size_t length;
    std::size_t otherStart;
    std::size_t otherLength;
};

// Selects in the case's pane, presses Ctrl+J there, and checks the other pane's selection.
void ExpectJump(TForm1& form, const JumpCase& c) {
    TMemo& pane = *(form.*c.pane);
    TMemo& other = form.PaneLink().Other(pane);
    SCOPED_TRACE(std::string(c.what) + " in " + pane.Name());
    pane.SetFocus();
    pane.SetSelStart(c.start);
    pane.SetSelLength(c.length);
    driver::PressKey(pane, kVirtualKeyJ, ssCtrl);
    EXPECT_TRUE(other.Focused());
    EXPECT_EQ(other.SelStart(), c.otherStart);
    EXPECT_EQ(other.SelLength(), c.otherLength);
}

TEST_F(ReadingTest, CtrlJGoesToTheSamePlaceInTheOtherPane) {
    // "  Caption = 'abc中def'" and "  Hint = 'it''s文'" on the right.
    form_->Memo1->SetText(u"  Caption = 'abc'#20013'def'\r\n  Hint = 'it''s'#25991");
    driver::Click(*form_->SpeedButton6);
    ASSERT_EQ(form_->Memo2->Text(), u"  Caption = 'abc中def'\r\n  Hint = 'it''s文'");
    const JumpCase cases[] = {
        {"start of the text", &TForm1::Memo1, 0, 0, 0, 0},
        {"on a literal", &TForm1::Memo1, 14, 0, 14, 0},
        {"before a code", &TForm1::Memo1, 17, 0, 16, 0},
        {"inside a code", &TForm1::Memo1, 20, 0, 16, 0},
        {"a code selected", &TForm1::Memo1, 17, 6, 16, 1},
        {"on a doubled apostrophe", &TForm1::Memo1, 43, 0, 36, 0},
        {"end of the text", &TForm1::Memo1, 52, 0, 40, 0},
        {"after a character, inside the literal", &TForm1::Memo2, 17, 0, 24, 0},
        {"a character selected: just its code", &TForm1::Memo2, 38, 1, 46, 6},
        {"a line selected", &TForm1::Memo2, 0, 21, 0, 28},
        {"start of the right pane", &TForm1::Memo2, 0, 0, 0, 0},
        {"end of the right pane", &TForm1::Memo2, 40, 0, 52, 0},
    };
    for (const JumpCase& c : cases)
        ExpectJump(*form_, c);
    // A right pane edited since, shorter than the place: the place stops at its end.
    form_->Memo2->SetText(u"x");
    form_->Memo1->SetText(u"#20013#20013#20013");
    ExpectJump(*form_, {"past the other pane's end", &TForm1::Memo1, 12, 6, 1, 0});
}

TEST_F(ReadingTest, CtrlJKeepsLineAndColumnWhileTheLineCountsDiffer) {
    form_->Memo1->SetText(u"abc\r\ndefgh\r\nij");
    form_->Memo2->SetText(u"12345\r\n123");
    const JumpCase cases[] = {
        {"same line and column", &TForm1::Memo1, 6, 0, 8, 0},
        {"a column past the line", &TForm1::Memo1, 10, 0, 10, 0},
        {"a line past the last", &TForm1::Memo1, 13, 0, 8, 0},
        {"back", &TForm1::Memo2, 4, 0, 3, 0},
        {"a selection across lines", &TForm1::Memo1, 1, 6, 1, 8},
        {"a selection back", &TForm1::Memo2, 0, 9, 0, 7},
        {"a selection past the other's lines", &TForm1::Memo1, 6, 7, 8, 0},
    };
    for (const JumpCase& c : cases)
        ExpectJump(*form_, c);
    EXPECT_EQ(form_->Memo1->Text(), u"abc\r\ndefgh\r\nij") << "the key typed nothing";

    // A text that starts with a line break: its second line starts after the whole CR LF.
    form_->Memo1->SetText(u"q\r\nabc");
    form_->Memo2->SetText(u"\r\nabc\r\nmore");
    ExpectJump(*form_, {"a text that starts with a line break", &TForm1::Memo1, 3, 0, 2, 0});
}

}  // namespace
