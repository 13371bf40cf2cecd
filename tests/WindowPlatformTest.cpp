// The platform layer on its own: the pane's text and selection offsets, key codes, the
// command guard and its error box, the clipboard text.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Clipboard.h"
#include "CommandGuard.h"
#include "KeyDown.h"
#include "Memo.h"
#include "WindowTestSupport.h"

namespace {

// The caption of every error box in this program: the title made from its file name.
const QString kTitle = QStringLiteral("Windowplatformtest");

struct TextCase {
    const char* name;
    std::u16string text;
};

// A bare pane with no form must keep each text exactly, the same cases as on the form.
TEST(MemoText, ComesBackExactlyAsPutIn) {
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
    TMemo pane;
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        pane.SetText(c.text);
        EXPECT_EQ(pane.Text(), c.text) << Show(pane.Text());
    }
}

// Besides CR and LF, U+2029 also becomes a CR LF, while U+2028 stays as text. Expected results are
// matched by index.
TEST(MemoText, EveryLineBreakReadsBackAsCrLf) {
    const TextCase cases[] = {
        {"lone CR", u"a\rb"},
        {"lone LF", u"a\nb"},
        {"LF CR", u"a\n\rb"},
        {"CR CR LF", u"a\r\r\nb"},
        {"paragraph separator", u"a\u2029b"},
    };
    const std::u16string expected[] = {u"a\r\nb", u"a\r\nb", u"a\r\n\r\nb", u"a\r\n\r\nb",
                                       u"a\r\nb"};
    TMemo pane;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        pane.SetText(cases[i].text);
        EXPECT_EQ(pane.Text(), expected[i]) << Show(pane.Text());
    }
}

TEST(MemoText, SetTextReplacesTheWholeTextInOneChange) {
    TMemo pane;
    pane.SetText(u"old\r\ntext");
    // The spy counts textChanged after the old text is in, so only the replacement is seen, and it
    // must come as one change.
    QSignalSpy changes(&pane, &QPlainTextEdit::textChanged);
    pane.SetText(u"new\r\ntext\r\nof three lines");
    EXPECT_EQ(pane.Text(), u"new\r\ntext\r\nof three lines");
    EXPECT_EQ(changes.count(), 1);
}

// Offsets in the pane text, where a line break counts two, against the widget's positions,
// where it counts one: the offset of every position, found by counting line breaks.
TEST(MemoOffsets, MatchAReferenceCountAtEveryPosition) {
    const std::u16string text = u"ab\r\n\r\ncd\u00A0e\r\nf\r\n";
    TMemo pane;
    pane.SetText(text);
    // Walks every widget position, with the offset advancing 2 over a CR LF and 1 otherwise.
    // Position 2 is the first break at offset 2, and position 3 is offset 4.
    const int positions = pane.document()->characterCount();  // the last one is the end
    std::size_t offset = 0;
    for (int position = 0; position < positions; ++position) {
        SCOPED_TRACE("position " + std::to_string(position));
        EXPECT_EQ(pane.OffsetOf(position), offset);
        EXPECT_EQ(pane.PositionOf(offset), position);
        if (offset < text.size() && text[offset] == u'\r') {
            // The LF has no position of its own: down to the break, or up past it.
            EXPECT_EQ(pane.PositionOf(offset + 1), position);
            EXPECT_EQ(pane.PositionOf(offset + 1, true), position + 1);
            offset += 2;
        } else {
            ++offset;
        }
    }
    // The 15-unit text has 12 positions, the last one being the end. Its offset is 15, so the walk
    // stops at 16.
    EXPECT_EQ(offset, text.size() + 1);
    // An offset beyond the text is clamped to the end position.
    EXPECT_EQ(pane.PositionOf(text.size() + 5), positions - 1) << "past the end: the end";
}

struct SelectionCase {
    std::size_t start;
    std::size_t length;
    std::size_t readStart;  // what SelStart and SelLength read back
    std::size_t readLength;
    const char16_t* selected;  // the selected pane text
};

// Offsets that split a CR LF are widened to take the whole break. {3, 1} starts on the LF and
// reads back as {2, 2}, and {6, 3} ends inside the second break and reads back as length 4.
TEST(MemoOffsets, SelectionsCountLineBreaksAsTwo) {
    const std::u16string text = u"ab\r\ncd\r\n\r\nef";
    const SelectionCase cases[] = {
        {0, 2, 0, 2, u"ab"},
        {4, 2, 4, 2, u"cd"},
        {1, 4, 1, 4, u"b\r\nc"},
        {10, 2, 10, 2, u"ef"},
        {0, 12, 0, 12, u"ab\r\ncd\r\n\r\nef"},
        {5, 0, 5, 0, u""},
        // Half a line break cannot be selected: the selection grows over the whole break.
        {2, 1, 2, 2, u"\r\n"},
        {3, 1, 2, 2, u"\r\n"},
        {6, 3, 6, 4, u"\r\n\r\n"},
    };
    TMemo pane;
    pane.SetText(text);
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE("start " + std::to_string(c.start) + " length " + std::to_string(c.length));
        pane.SetSelStart(c.start);
        EXPECT_EQ(pane.SelLength(), 0u);
        pane.SetSelLength(c.length);
        EXPECT_EQ(pane.SelStart(), c.readStart);
        EXPECT_EQ(pane.SelLength(), c.readLength);
        EXPECT_EQ(text.substr(pane.SelStart(), pane.SelLength()), c.selected);
    }
}

// A pane with enough text to scroll both ways, shown.
class ScrollingPane : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < 300; ++i) {
            text += u"line ";
            text += char16_t(u'0' + i % 10);
            text += u" long enough to need the horizontal scroll bar of the pane\r\n";
        }
        // A 300 by 200 pane is smaller than the text both ways. The wait makes sure it is exposed,
        // so the scroll bars have ranges.
        pane.resize(300, 200);
        pane.SetText(text);
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    }
    std::u16string text;
    TMemo pane;
};

TEST_F(ScrollingPane, SelectAllKeepsTheScrollPosition) {
    // Both bars are set to fixed values so the check after SelectAll can compare exact numbers.
    pane.verticalScrollBar()->setValue(120);
    pane.horizontalScrollBar()->setValue(40);
    pane.SelectAll();
    EXPECT_EQ(pane.SelStart(), 0u);
    EXPECT_EQ(pane.SelLength(), text.size());
    EXPECT_EQ(pane.verticalScrollBar()->value(), 120);
    EXPECT_EQ(pane.horizontalScrollBar()->value(), 40);
}

TEST_F(ScrollingPane, SelLengthScrollsTheCaretIntoView) {
    const std::size_t offset = text.size() - 20;
    pane.SetSelStart(offset);
    EXPECT_EQ(pane.verticalScrollBar()->value(), 0) << "placing the start does not scroll";
    pane.SetSelLength(1);
    EXPECT_GT(pane.verticalScrollBar()->value(), 0);
    // The caret rectangle's centre must lie inside the viewport, not merely somewhere in the text.
    EXPECT_TRUE(pane.viewport()->rect().contains(pane.cursorRect().center()));
}

// The selection shows while the pane has the focus, and only then.
TEST(MemoSelection, ShowsOnlyWhileFocused) {
    // Two panes share a window. The selection is made while the other pane has the focus, then an
    // image of the viewport is compared before and after focusing.
    QWidget window;
    auto* pane = new TMemo(&window);
    auto* other = new TMemo(&window);
    pane->setGeometry(0, 0, 200, 100);
    other->setGeometry(0, 100, 200, 100);
    pane->SetText(u"some text to select");
    ActivateWindow(&window);

    other->setFocus();
    pane->SetSelStart(0);
    const QImage unselected = pane->viewport()->grab().toImage();
    pane->SetSelLength(9);
    EXPECT_EQ(pane->viewport()->grab().toImage(), unselected) << "selection drawn without focus";
    pane->setFocus();
    EXPECT_NE(pane->viewport()->grab().toImage(), unselected) << "no selection drawn with focus";
}

class PaneFiles : public ::testing::Test {
  protected:
    // Each test gets its own temporary folder, and the test stops if the folder could not be made.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QTemporaryDir folder;
};

TEST_F(PaneFiles, LoadingTheSameTextChangesNothing) {
    const QString path = folder.filePath("same.txt");
    // An LF file against a pane holding CR LF counts as the same text. So loading emits no
    // textChanged and keeps the selection, while the changed third line brings exactly one change.
    WriteFile(path, "first\nsecond\nthird");  // LF: the pane holds CR LF, still the same text
    TMemo pane;
    pane.SetText(u"first\r\nsecond\r\nthird");
    pane.SetSelStart(7);
    pane.SetSelLength(3);
    QSignalSpy changes(&pane, &QPlainTextEdit::textChanged);
    pane.LoadFromFile(path);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(pane.SelStart(), 7u);
    EXPECT_EQ(pane.SelLength(), 3u);

    WriteFile(path, "first\nsecond\nfourth");
    pane.LoadFromFile(path);
    EXPECT_EQ(pane.Text(), u"first\r\nsecond\r\nfourth");
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(PaneFiles, SaveWritesThePaneTextExactly) {
    const QString path = folder.filePath("saved");
    TMemo pane;
    pane.SetText(u"a\r\n中文\r\nlast line");
    pane.SaveToFile(path);
    // The expected bytes are the pane text encoded, with CR LF unchanged and no final break added.
    EXPECT_EQ(ReadFile(path), QByteArray("a\r\n\xE4\xB8\xAD\xE6\x96\x87\r\nlast line"));
}

TEST_F(PaneFiles, DroppingAFileReportsItsPath) {
    const QString path = folder.filePath("dropped.dfm");
    WriteFile(path, "x");
    TMemo pane;
    // The drop is reported by the FileDropped signal, and its single argument is the path.
    QSignalSpy drops(&pane, &TMemo::FileDropped);
    EXPECT_TRUE(DropFile(&pane, path));
    ASSERT_EQ(drops.count(), 1);
    EXPECT_EQ(drops.at(0).at(0).toString(), path);
    EXPECT_TRUE(pane.Text().empty()) << "the pane does not insert the dropped path itself";
}

struct KeyCodeCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    quint16 code;
};

TEST(KeyCodes, QtKeysToVirtualKeyCodes) {
    // Letters give their uppercase codes whatever the modifiers are. Keypad digits give 96 plus
    // the digit, so 1 gives 97 and 9 gives 105. End from the keypad, Tab and Ä give 0.
    const KeyCodeCase cases[] = {
        {Qt::Key_A, Qt::NoModifier, 65},
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, 65},
        {Qt::Key_Z, Qt::NoModifier, 90},
        {Qt::Key_0, Qt::NoModifier, 48},
        {Qt::Key_1, Qt::NoModifier, 49},
        {Qt::Key_1, Qt::KeypadModifier, 97},
        {Qt::Key_9, Qt::KeypadModifier | Qt::ControlModifier, 105},
        {Qt::Key_End, Qt::KeypadModifier, 0},  // the keypad's 1 with Num Lock off
        {Qt::Key_Tab, Qt::NoModifier, 0},
        {Qt::Key_Adiaeresis, Qt::NoModifier, 0},
    };
    for (const KeyCodeCase& c : cases) {
        SCOPED_TRACE("Qt key " + std::to_string(c.key) + " modifiers " +
                     std::to_string(c.modifiers.toInt()));
        EXPECT_EQ(VirtualKeyCode(c.key, c.modifiers), c.code);
    }
}

TEST(KeyCodes, ShiftStateFromModifiers) {
    EXPECT_EQ(ShiftStateOf(Qt::NoModifier), ShiftState());
    // The keypad modifier is not part of the shift state; only Shift, Alt and Ctrl are.
    EXPECT_EQ(ShiftStateOf(Qt::ControlModifier | Qt::KeypadModifier), ShiftState(ssCtrl));
    EXPECT_EQ(ShiftStateOf(Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier),
              ssShift | ssAlt | ssCtrl);
}

TEST(KeyCodes, AKeySetToZeroGoesNoFurther) {
    TMemo pane;
    quint16 seen = 0;
    SetOnKeyDown(&pane, [&](QObject* sender, quint16& key, ShiftState) {
        EXPECT_EQ(sender, &pane);
        seen = key;
        if (key == 66) key = 0;  // swallow B
    });
    // Real key events pass through the handler, which swallows B by setting it to 0.
    QTest::keyClicks(&pane, "abc");
    EXPECT_EQ(pane.Text(), u"ac");
    EXPECT_EQ(seen, 67);
}

// A failure inside a command and the box it gives.
struct GuardCase {
    const char* name;
    std::function<void()> command;
    const char16_t* text;
};

TEST(CommandGuard, ShowsTheFailureInTheErrorBoxAndGoesOn) {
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
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        BoxSeen seen;
        // The returned object is kept alive in answer while RunGuarded runs, so it can close the
        // box that shows.
        auto answer = CloseNextBox(seen);
        RunGuarded(c.command);
        ASSERT_TRUE(seen.shown);
        // The caption is kTitle, the test program's title, with a critical icon and a single
        // button.
        EXPECT_EQ(seen.caption, kTitle);
        EXPECT_EQ(seen.text, QString::fromUtf16(c.text)) << Show(seen.text);
        EXPECT_EQ(seen.icon, QMessageBox::Critical);
        EXPECT_EQ(seen.buttons.size(), 1);
    }
}

TEST(CommandGuard, ACommandThatSucceedsShowsNothing) {
    BoxSeen seen;
    auto answer = CloseNextBox(seen);
    bool ran = false;
    RunGuarded([&] { ran = true; });
    // The wait gives a box time to appear, so that seen.shown being false means no box was shown.
    QTest::qWait(50);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(seen.shown);
}

TEST(Clipboard, HoldsThePaneTextWithTheSystemsLineBreaks) {
    const TextCase cases[] = {
        {"empty", u""},
        {"lines", u"a\r\nb\r\n"},
        {"no line break", u"中文\u00A0x"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Other text is placed on the clipboard first, so the check proves that SetClipboardText
        // replaced it.
        QApplication::clipboard()->setText(QStringLiteral("something else"));
        SetClipboardText(c.text);
        QString expected = QString::fromStdU16String(c.text);
#ifndef _WIN32
        // Outside Windows, each CR LF is expected as a single LF on the clipboard.
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
        const QMimeData* data = QApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        // Only plain text is offered, no other formats.
        EXPECT_EQ(data->formats(), QStringList{"text/plain"});
        EXPECT_EQ(data->text(), expected) << Show(data->text());
    }
}

}  // namespace
