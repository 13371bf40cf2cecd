// The pane, the guard and the clipboard on the real controls: the pane text exactly as put in,
// selection offsets in the pane text, scrolling, files, drops and keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "Backend.h"
#include "CommandGuard.h"
#include "Memo.h"
#include "PaneFile.h"
#include "WindowTestSupport.h"

namespace {

struct TextCase {
    const char* name;
    std::u16string text;
};

using PaneTest = FormTest;

// Each case goes into each of two panes and must read back unit for unit. This includes lone and
// reversed surrogates, U+2028 and the byte-order mark, which no line-break or encoding rule here
// may alter.
TEST_F(PaneTest, TextComesBackExactlyAsPutIn) {
    const TextCase cases[] = {
        {"empty", u""},
        {"one line", u"object Form1: TForm1"},
        {"CR LF between lines", u"a\r\nb\r\nc"},
        {"only line breaks", u"\r\n\r\n\r\n"},
        {"line break at the end", u"a\r\n"},
        {"non-breaking space", u"a\u00A0b\u00A0"},
        {"line separator", u"a\u2028b"},
        {"lone high surrogate", std::u16string{u'a', char16_t(0xD800), u'b'}},
        {"lone low surrogate at the end", std::u16string{u'a', char16_t(0xDC00)}},
        {"surrogates the wrong way round", std::u16string{char16_t(0xDC00), char16_t(0xD800)}},
        {"pair outside the BMP", u"x\U0001F600y"},
        {"byte-order mark character", u"\uFEFFabc"},
        {"tab and soft hyphen", u"a\tb\u00ADc"},
        {"Han text with codes", u"Caption = '中文'#20013\r\n"},
    };
    // The same cases run in both panes of the form, so a difference in how the two are set up
    // would show up as a failure in one of them.
    for (TMemo* pane : {form_->Memo1, form_->Memo2}) {
        for (const TextCase& c : cases) {
            // The trace names the case and the pane, since the loop body is shared by every
            // combination.
            SCOPED_TRACE(std::string(c.name) + " in " + pane->Name());
            pane->SetText(c.text);
            EXPECT_EQ(pane->Text(), c.text) << Show(pane->Text());
        }
    }
}

// Each break becomes one CR LF, however it was written. So "a\n\rb" holds two breaks and reads
// back as "a\r\n\r\nb", and "a\r\r\nb" is a lone CR followed by a CR LF, giving two breaks as
// well.
TEST_F(PaneTest, EveryLineBreakReadsBackAsCrLf) {
    const std::pair<TextCase, std::u16string> cases[] = {
        {{"lone CR", u"a\rb"}, u"a\r\nb"},
        {{"lone LF", u"a\nb"}, u"a\r\nb"},
        {{"LF CR", u"a\n\rb"}, u"a\r\n\r\nb"},
        {{"CR CR LF", u"a\r\r\nb"}, u"a\r\n\r\nb"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input.name);
        form_->Memo1->SetText(input.text);
        EXPECT_EQ(form_->Memo1->Text(), expected) << Show(form_->Memo1->Text());
    }
}

struct SelectionCase {
    std::size_t start;
    std::size_t length;
    const char16_t* selected;  // the selected pane text
};

// Offsets count CR LF as two units, matching the string. In the 12-unit text, offset 4 is the "c"
// after the first break, and {6, 4} covers the two adjacent breaks.
TEST_F(PaneTest, SelectionsCountLineBreaksAsTwo) {
    const std::u16string text = u"ab\r\ncd\r\n\r\nef";
    const SelectionCase cases[] = {
        {0, 2, u"ab"},
        {4, 2, u"cd"},
        {1, 4, u"b\r\nc"},
        {10, 2, u"ef"},
        {0, 12, u"ab\r\ncd\r\n\r\nef"},
        {5, 0, u""},
        {2, 2, u"\r\n"},
        {6, 4, u"\r\n\r\n"},
    };
    ShowAt(1014);
    TMemo* pane = form_->Memo1;
    pane->SetText(text);
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE("start " + std::to_string(c.start) + " length " + std::to_string(c.length));
        // Placing the start must leave an empty selection, checked before the length is set.
        pane->SetSelStart(c.start);
        EXPECT_EQ(pane->SelStart(), c.start);
        EXPECT_EQ(pane->SelLength(), 0u);
        // Setting the length must not move the start. The substring check ties both offsets to the
        // text itself, not only to each other.
        pane->SetSelLength(c.length);
        EXPECT_EQ(pane->SelStart(), c.start);
        EXPECT_EQ(pane->SelLength(), c.length);
        EXPECT_EQ(text.substr(pane->SelStart(), pane->SelLength()), c.selected);
    }
}

// A pane with enough text to scroll both ways, shown.
class ScrollingPane : public FormTest {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        for (int i = 0; i < 300; ++i) {
            text += u"line ";
            text += char16_t(u'0' + i % 10);
            text +=
                u" long enough to need the horizontal scroll bar of the pane, and more,"
                u" and more, much more, to pass the right edge of a wide pane\r\n";
        }
        // The form is shown before the text is set, so the scroll bars exist when the text
        // arrives.
        ShowAt(1014);
        form_->Memo1->SetText(text);
    }
    std::u16string text;
};

// Scrolls down and to the right first, then checks that SelectAll changes the selection but leaves
// both scroll positions where they were.
TEST_F(ScrollingPane, SelectAllKeepsTheScrollPosition) {
    TMemo& pane = *form_->Memo1;
    pane.SetSelStart(text.size() / 2);
    pane.SetSelLength(0);
    driver::ScrollToRightEnd(pane);
    const int vertical = driver::FirstVisibleLine(pane);
    const int horizontal = driver::HorizontalScroll(pane);
    // Both must be positive, or the comparison after SelectAll would pass even if SelectAll reset
    // the view.
    ASSERT_GT(vertical, 0);
    ASSERT_GT(horizontal, 0);
    pane.SelectAll();
    EXPECT_EQ(pane.SelStart(), 0u);
    // The selected length is the whole text size, with every CR LF counted as two.
    EXPECT_EQ(pane.SelLength(), text.size());
    EXPECT_EQ(driver::FirstVisibleLine(pane), vertical);
    EXPECT_EQ(driver::HorizontalScroll(pane), horizontal);
}

TEST_F(ScrollingPane, SelLengthScrollsTheCaretIntoView) {
    TMemo& pane = *form_->Memo1;
    // 20 units before the end lies inside the last of the long lines.
    const std::size_t offset = text.size() - 20;
    pane.SetSelStart(offset);
    EXPECT_EQ(driver::FirstVisibleLine(pane), 0) << "placing the start does not scroll";
    pane.SetSelLength(1);
    EXPECT_GT(driver::FirstVisibleLine(pane), 0);
    EXPECT_TRUE(driver::CaretVisible(pane));
}

// The file has LF breaks and the pane holds CR LF. Loading it again counts as the same text, so
// selection and view stay; a file with different lines replaces the text.
TEST_F(PaneTest, LoadingTheSameTextKeepsSelectionAndView) {
    ShowAt(1014);
    const std::u16string path = PathIn(u"same.txt");
    std::string lines;
    for (int i = 0; i < 300; ++i)
        lines += "line " + std::to_string(i) + "\n";
    WriteBytes(path, lines);  // LF: the pane holds CR LF, still the same text
    TMemo& pane = *form_->Memo1;
    pane.LoadFromFile(path);
    pane.SetSelStart(pane.Text().size() - 10);
    pane.SetSelLength(3);
    const int vertical = driver::FirstVisibleLine(pane);
    // SetSelLength scrolls the caret into view near the end, so the view must have moved for the
    // check after reloading to mean anything.
    ASSERT_GT(vertical, 0);
    pane.LoadFromFile(path);
    EXPECT_EQ(pane.SelStart(), pane.Text().size() - 10);
    EXPECT_EQ(pane.SelLength(), 3u);
    EXPECT_EQ(driver::FirstVisibleLine(pane), vertical);

    // A changed file with no final break is taken over exactly, with its LFs read as CR LF.
    WriteBytes(path, "first\nsecond\nfourth");
    pane.LoadFromFile(path);
    EXPECT_EQ(pane.Text(), u"first\r\nsecond\r\nfourth");
}

// A line of units units: ASCII with Han characters and a pair outside the BMP every few units,
// so that pairs fall across every place a control might cut the line.
std::u16string LongLine(std::size_t units) {
    // The piece is 23 units, with a high surrogate at index 20. Repeating it and cutting at any
    // length makes pairs land on every cut point in turn.
    const std::u16string piece = u"Caption = '中文'#20013\U0001F600 ";
    std::u16string line;
    while (line.size() < units)
        line += piece;
    line.resize(units);
    // A cut right after a high surrogate would leave half a pair. For example, 21 units ends on
    // index 20, so that unit becomes "x" and the line never ends in a lone high surrogate.
    if (line.back() >= 0xD800 && line.back() <= 0xDBFF) line.back() = u'x';
    return line;
}

// The long texts are compared with == inside EXPECT_TRUE, so a failure does not print strings of
// 100000 units.
TEST_F(PaneTest, ALongLineComesBackExactly) {
    const std::u16string line = LongLine(100000);
    const std::u16string other = LongLine(5001);
    const std::pair<TextCase, std::u16string> cases[] = {
        {{"alone", line}, line},
        {{"between lines", u"a\r\n" + line + u"\r\nb"}, u"a\r\n" + line + u"\r\nb"},
        {{"with a break at the end", line + u"\r\n"}, line + u"\r\n"},
        {{"two long lines", line + u"\r\n" + other}, line + u"\r\n" + other},
        {{"empty lines around", u"\r\n" + line + u"\r\n\r\n"}, u"\r\n" + line + u"\r\n\r\n"},
        {{"lone LF and CR", u"a\n" + line + u"\r" + other}, u"a\r\n" + line + u"\r\n" + other},
    };
    for (TMemo* pane : {form_->Memo1, form_->Memo2}) {
        for (const auto& [input, expected] : cases) {
            SCOPED_TRACE(std::string(input.name) + " in " + pane->Name());
            pane->SetText(input.text);
            EXPECT_TRUE(pane->Text() == expected);
            // The line count is the number of LFs plus one, so a trailing break adds an empty last
            // line. "empty lines around" has 3 LFs and 4 lines.
            const auto breaks =
                static_cast<int>(std::count(expected.begin(), expected.end(), u'\n'));
            EXPECT_EQ(pane->LineCount(), breaks + 1);
        }
    }
}

TEST_F(PaneTest, ALongLineReadFromAFileComesBackExactly) {
    // A 3,000,000-unit line is written by corvalen::SavePaneText, loaded, saved again and compared
    // byte for byte with the first file.
    const std::u16string line = LongLine(3000000);
    const std::u16string path = PathIn(u"one-line.dfm");
    corvalen::SavePaneText(FileSystemPath(path), u"object Form1\r\n" + line + u"\r\nend");
    TMemo& pane = *form_->Memo1;
    pane.LoadFromFile(path);
    EXPECT_TRUE(pane.Text() == u"object Form1\r\n" + line + u"\r\nend");
    EXPECT_EQ(pane.LineCount(), 3);
    const std::u16string saved = PathIn(u"saved.dfm");
    pane.SaveToFile(saved);
    EXPECT_EQ(ReadBytes(saved), ReadBytes(path));
}

TEST_F(PaneTest, SelectionsInALongLineAreOffsetsInItsText) {
    ShowAt(1014);
    const std::u16string text = u"ab\r\n" + LongLine(20000) + u"\r\ncd";
    TMemo& pane = *form_->Memo1;
    pane.SetText(text);
    // Starts 4 and 5 are the first units of the long line. The others lie around 1024, 2048, 4096,
    // 10000 and 17000 units into it, each offset by the 4 units of "ab\r\n" before it.
    for (std::size_t start : {4u, 5u, 1027u, 1028u, 1029u, 2051u, 4100u, 10003u, 17003u}) {
        for (std::size_t length : {0u, 1u, 3000u}) {
            SCOPED_TRACE("start " + std::to_string(start) + " length " + std::to_string(length));
            pane.SetSelStart(start);
            EXPECT_EQ(pane.SelStart(), start);
            pane.SetSelLength(length);
            EXPECT_EQ(pane.SelStart(), start);
            EXPECT_EQ(pane.SelLength(), length);
        }
    }
    pane.SetSelStart(2);
    // 2 + 20006 = 20008, the size of the whole text, so the selection runs from the first break to
    // the end.
    pane.SetSelLength(20006);
    EXPECT_EQ(pane.SelLength(), 20006u) << "the whole line with the breaks around it";
    EXPECT_TRUE(driver::CaretVisible(pane));
}

// Typing, Backspace and Enter anywhere in a long line change the pane text exactly as they would
// in a short one.
TEST_F(PaneTest, EditingALongLineChangesItsTextExactly) {
    ShowAt(1014);
    const std::u16string line = LongLine(20000);
    TMemo& pane = *form_->Memo1;
    for (std::size_t at : {1u, 1023u, 1024u, 1025u, 2048u, 4096u, 12345u, 20000u}) {
        SCOPED_TRACE("at " + std::to_string(at));
        pane.SetText(u"a\r\n" + line);
        // The long line starts after the 3 units of "a\r\n". With at = 20000 the offset is the end
        // of the line.
        const std::size_t offset = 3 + at;
        std::u16string expected = u"a\r\n" + line;
        pane.SetFocus();
        pane.SetSelStart(offset);
        driver::TypeText(pane, u"xy");
        expected.insert(offset, u"xy");
        ASSERT_TRUE(pane.Text() == expected) << "typed";
        // Three Backspaces remove "y", "x" and the unit before the offset. For at = 1 the offset
        // is 4, so units 3 to 5 go. Each of these erased units is a single-unit character of the
        // piece.
        driver::PressKey(pane, 8, TShiftState());  // Backspace
        driver::PressKey(pane, 8, TShiftState());
        driver::PressKey(pane, 8, TShiftState());
        expected.erase(offset - 1, 3);
        ASSERT_TRUE(pane.Text() == expected) << "erased";
        // Enter puts CR LF where the caret sits at offset - 1, giving three lines, with the caret
        // after the break at offset - 1 + 2 = offset + 1.
        driver::PressKey(pane, 13, TShiftState());  // Enter
        expected.insert(offset - 1, u"\r\n");
        ASSERT_TRUE(pane.Text() == expected) << "broken";
        EXPECT_EQ(pane.LineCount(), 3);
        EXPECT_EQ(pane.SelStart(), offset + 1);
    }
}

// Panes that hold the same lines, a long one among them, scroll together line by line.
TEST_F(PaneTest, PanesWithALongLineScrollTogether) {
    ShowAt(1014);
    // One long line and 300 short ones make 301 lines.
    std::u16string text = LongLine(5000);
    for (int i = 0; i < 300; ++i)
        text += u"\r\nline " + std::u16string(1, char16_t(u'0' + i % 10));
    form_->Memo1->SetText(text);
    form_->Memo2->SetText(text);
    ASSERT_EQ(form_->Memo1->LineCount(), 301);
    // Scrolling one pane with the wheel, and setting the other's first line directly, must each
    // move both panes.
    driver::Wheel(*form_->Memo1, 10);
    EXPECT_GT(form_->Memo1->FirstVisibleLine(), 0);
    EXPECT_EQ(form_->Memo2->FirstVisibleLine(), form_->Memo1->FirstVisibleLine());
    form_->Memo2->SetFirstVisibleLine(100);
    EXPECT_EQ(form_->Memo2->FirstVisibleLine(), 100);
    EXPECT_EQ(form_->Memo1->FirstVisibleLine(), 100);
}

// Saving writes the text as held, keeping CR LF and adding no break after the last line.
TEST_F(PaneTest, SaveWritesThePaneTextExactly) {
    const std::u16string path = PathIn(u"saved");
    form_->Memo2->SetText(u"a\r\nb\r\nlast line");
    form_->Memo2->SaveToFile(path);
    EXPECT_EQ(ReadBytes(path), "a\r\nb\r\nlast line");
}

TEST_F(PaneTest, DroppingAFileReportsItsPath) {
    ShowAt(1014);
    const std::u16string path = PathIn(u"dropped.dfm");
    WriteBytes(path, "x");
    std::vector<std::u16string> drops;
    form_->Memo1->OnFileDropped = [&](TObject* sender, const std::u16string& dropped) {
        EXPECT_EQ(sender, form_->Memo1);
        drops.push_back(dropped);
    };
    // The drop may be reported later, so events are pumped up to 50 times, stopping as soon as one
    // report arrives.
    EXPECT_TRUE(driver::DropFile(*form_->Memo1, path));
    for (int i = 0; i < 50 && drops.empty(); ++i)
        driver::ProcessEvents();
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0], path);
    EXPECT_TRUE(form_->Memo1->Text().empty()) << "the pane does not insert the dropped path";
}

// The handler sees A (65), B (66) and C (67), and sets B to 0, so only "a" and "c" are typed. Keys
// with code 0 must not reach the handler at all.
TEST_F(PaneTest, AKeySetToZeroGoesNoFurther) {
    ShowAt(1014);
    TMemo& pane = *form_->Memo2;
    std::uint16_t seen = 0;
    int calls = 0;
    pane.OnKeyDown = [&](TObject* sender, std::uint16_t& key, TShiftState) {
        EXPECT_EQ(sender, &pane);
        seen = key;
        ++calls;
        if (key == 66) key = 0;  // swallow B
    };
    pane.SetFocus();
    for (std::uint16_t key : {65, 66, 67})
        driver::PressKey(pane, key, TShiftState());
    EXPECT_EQ(pane.Text(), u"ac");
    EXPECT_EQ(seen, 67);
    // A key without a virtual-key code stays the pane's own: no handler sees it, and it is not
    // reported as swallowed.
    EXPECT_FALSE(pane.KeyDown(0, TShiftState()));
    // Neither call reports the key as swallowed, and the handler count stays at the 3 real key
    // presses.
    EXPECT_FALSE(pane.KeyDown(0, TShiftState(ssCtrl)));
    EXPECT_EQ(calls, 3);
}

// A failure inside a command and the box it gives.
struct GuardCase {
    const char* name;
    std::function<void()> command;
    const char16_t* text;
};

// The cases show the text rule: a full stop is added after a final letter or Han character but not
// after a full stop or a blank. A failure that is not a std::exception gives empty text, and
// markup is shown literally.
TEST_F(PaneTest, TheGuardShowsTheFailureInTheErrorBoxAndGoesOn) {
    const GuardCase cases[] = {
        {"message ending in a letter", [] { throw std::runtime_error("Stream write error"); },
         u"Stream write error."},
        {"message ending in a full stop", [] { throw std::runtime_error("Already ended."); },
         u"Already ended."},
        {"message ending in a blank", [] { throw std::runtime_error("Cannot open file \"x\". "); },
         u"Cannot open file \"x\". "},
        {"UTF-8 message", [] { throw std::runtime_error("无法打开"); }, u"无法打开."},
        {"not a std::exception", [] { throw 42; }, u""},
        {"markup is shown as text", [] { throw std::runtime_error("<b>x</b>"); }, u"<b>x</b>."},
    };
    ShowAt(1014);
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        BoxSeen seen;
        {
            // The answers live only in this block, so each case sets up its own box answer.
            ModalAnswers answers;
            answers.Box(seen);
            RunGuarded(c.command);
        }
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.caption, TestProgramTitle());
        EXPECT_EQ(seen.text, c.text) << Show(seen.text);
        EXPECT_EQ(seen.icon, TBoxIcon::Error);
        EXPECT_EQ(seen.buttons, 1);
    }
    // After all the failures, the guard still runs a command that succeeds.
    bool ran = false;
    RunGuarded([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(PaneTest, ClipboardHoldsThePaneTextWithTheSystemsLineBreaks) {
    ShowAt(1014);
    const TextCase cases[] = {
        {"empty", u""},
        {"lines", u"a\r\nb\r\n"},
        {"no line break", u"中文\u00A0x"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Something else is put on the clipboard first, so a value left over from an earlier case
        // cannot pass, and it must be gone afterwards.
        driver::PutOtherOnClipboard();
        SetClipboardText(c.text);
        const std::u16string expected = WithSystemLineBreaks(c.text);
        EXPECT_EQ(driver::ClipboardText(), expected) << Show(driver::ClipboardText());
        EXPECT_FALSE(driver::ClipboardHoldsOther());
    }
}

}  // namespace
