// What only the Qt back end has to get right: its widget counts a line break as one position,
// Qt's key codes, its own file dialog, its clipboard's formats, its window geometry.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Application.h"
#include "Backend.h"
#include "CommandGuard.h"
#include "Glyph.h"
#include "MessageBoxes.h"
#include "QtForm.h"
#include "QtMemo.h"
#include "QtSpeedButton.h"
#include "Resources.h"
#include "WindowTestSupport.h"

namespace {

using QtBackendTest = FormTest;

QtMemo& Widget(TMemo* pane) {
    return *static_cast<QtMemo*>(pane->Handle());
}

// Offsets in the pane text, where a line break counts two, against the widget's positions,
// where it counts one: the offset of every position, found by counting line breaks.
TEST_F(QtBackendTest, OffsetsMatchAReferenceCountAtEveryPosition) {
    const std::u16string text = u"ab\r\n\r\ncd\u00A0e\r\nf\r\n";
    QtMemo& pane = Widget(form_->Memo1);
    pane.SetText(text);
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
    EXPECT_EQ(offset, text.size() + 1);
    EXPECT_EQ(pane.PositionOf(text.size() + 5), positions - 1) << "past the end: the end";
}

// A line longer than a row, with a pair outside the BMP where each row would end (so each row
// is a unit short): in turn the first pair, the last and one between, so that each end of the
// surrogate ranges stands there.
std::u16string RowsLongLine(std::size_t units) {
    const char16_t* const pairs[] = {u"\U00010000", u"\U0010FFFF", u"\U0001F600"};
    constexpr std::size_t kShortRow = QtMemo::kRowUnits - 1;
    std::u16string line;
    for (std::size_t i = 0; line.size() < units; ++i)
        line += line.size() > 0 && line.size() % kShortRow == 0
                    ? std::u16string(pairs[(line.size() / kShortRow - 1) % 3])
                    : std::u16string(1, char16_t(u'a' + i % 7));
    line.resize(units);
    return line;
}

// A long line is shown in rows, blocks of their own whose breaks are no part of the pane text:
// every widget position against a reference walk of the pane text beside the widget's.
TEST_F(QtBackendTest, OffsetsInRowsMatchAReferenceWalk) {
    const std::u16string text = u"ab\r\n" + RowsLongLine(2500) + u"\r\n\r\n" +
                                RowsLongLine(QtMemo::kRowUnits + 1) + u"\r\nz";
    QtMemo& pane = Widget(form_->Memo1);
    pane.SetText(u"what the pane held before\r\n");  // replaced whole
    pane.SetText(text);
    ASSERT_TRUE(pane.Text() == text);
    EXPECT_EQ(pane.LineCount(), 5);
    EXPECT_EQ(pane.document()->blockCount(), 8) << "the long lines in 3 and 2 rows";
    for (QTextBlock block = pane.document()->begin(); block.isValid(); block = block.next()) {
        EXPECT_LE(static_cast<std::size_t>(block.length()), QtMemo::kRowUnits + 1);
        const QString row = block.text();
        EXPECT_FALSE(!row.isEmpty() && row.back().isHighSurrogate()) << "a pair cut in two";
    }
    const QString raw = pane.document()->toRawText();
    std::size_t offset = 0;
    for (int position = 0; position <= raw.size(); ++position) {
        SCOPED_TRACE("position " + std::to_string(position));
        ASSERT_EQ(pane.OffsetOf(position), offset);
        const bool rowBreak =
            position < raw.size() && raw[position] == QChar(0x2029) && text[offset] != u'\r';
        if (!rowBreak) {
            EXPECT_EQ(pane.PositionOf(offset), position);
        }
        if (position < raw.size() && raw[position] == QChar(0x2029)) {
            if (!rowBreak) {
                EXPECT_EQ(pane.PositionOf(offset + 1, true), position + 1);
                offset += 2;
            }
        } else {
            ++offset;
        }
    }
    EXPECT_EQ(offset, text.size() + 1);
    // A text in rows replaced whole by another.
    const std::u16string again = RowsLongLine(3000);
    pane.SetText(again);
    EXPECT_TRUE(pane.Text() == again);
    EXPECT_EQ(pane.LineCount(), 1);
}

// Edits in rows through keys and the clipboard, then undone and redone step by step: the pane
// text exact at each step.
TEST_F(QtBackendTest, EditsInRowsUndoAndRedoExactly) {
    ShowAt(1014);
    const auto letters = [](std::size_t units) {
        std::u16string line;
        for (std::size_t i = 0; i < units; ++i)
            line += char16_t(u'a' + i % 26);
        return line;
    };
    const std::u16string line = letters(5000);  // rows of exactly kRowUnits
    QtMemo& pane = Widget(form_->Memo1);
    form_->Memo1->SetText(line);
    pane.setFocus();
    std::vector<std::u16string> texts = {line};
    // Puts the caret at a widget position, runs the edit, and checks the text against the last
    // one with erase units at offset replaced by put.
    const auto step = [&](int position, auto edit, std::size_t offset, std::size_t erase,
                          const std::u16string& put) {
        QTextCursor cursor = pane.textCursor();
        cursor.setPosition(position);
        pane.setTextCursor(cursor);
        edit();
        std::u16string expected = texts.back();
        expected.replace(offset, erase, put);
        EXPECT_TRUE(pane.Text() == expected) << "after step " << texts.size();
        texts.push_back(expected);
    };
    const std::size_t row = QtMemo::kRowUnits;
    const auto rowStart = [&](int block) {
        return pane.document()->findBlockByNumber(block).position();
    };
    // Backspace at a row's start and Delete at a row's end take the character across the row
    // break.
    step(
        rowStart(1), [&] { QTest::keyClick(&pane, Qt::Key_Backspace); }, row - 1, 1, u"");
    step(
        rowStart(3) - 1, [&] { QTest::keyClick(&pane, Qt::Key_Delete); }, 3 * row - 1, 1, u"");
    step(
        rowStart(2) + 5, [&] { QTest::keyClick(&pane, Qt::Key_Return); }, 2 * row + 4, 0, u"\r\n");
    // Rows 0 to 3 now hold 1023, 1024, 1024 and 1023 units, and a CR LF breaks row 2.
    const std::u16string pasted = RowsLongLine(3000) + letters(2000);
    step(
        rowStart(4) + 100,
        [&] {
            QApplication::clipboard()->setText(
                QString::fromStdU16String(u"p\nq" + pasted + u"\r\nr"));
            pane.paste();
        },
        3 * row + 101, 0, u"p\r\nq" + pasted + u"\r\nr");
    for (QTextBlock block = pane.document()->begin(); block.isValid(); block = block.next())
        EXPECT_LE(static_cast<std::size_t>(block.length()), row + 1) << "a pasted line in rows";
    step(
        2, [&] { QTest::keyClicks(&pane, QStringLiteral("typed")); }, 2, 0, u"typed");
    EXPECT_EQ(form_->Memo1->LineCount(), 4);
    for (std::size_t i = texts.size() - 1; i > 0; --i) {
        pane.undo();
        EXPECT_TRUE(pane.Text() == texts[i - 1]) << "undone to step " << i - 1;
    }
    EXPECT_EQ(form_->Memo1->LineCount(), 1);
    for (std::size_t i = 1; i < texts.size(); ++i) {
        pane.redo();
        EXPECT_TRUE(pane.Text() == texts[i]) << "redone to step " << i;
    }
}

// After a paste the caret, at the end of what was pasted, is in view: pasted in rows (a long
// line) as much as pasted as the widget pastes it.
TEST_F(QtBackendTest, APasteLeavesTheCaretInView) {
    ShowAt(1014);
    std::u16string lines;
    for (int i = 0; i < 300; ++i)
        lines += u"line\n";
    for (const bool inRows : {false, true}) {
        SCOPED_TRACE(inRows ? "in rows" : "as the widget pastes");
        QtMemo& pane = Widget(form_->Memo1);
        form_->Memo1->SetText(u"start");
        pane.setFocus();
        QApplication::clipboard()->setText(QString::fromStdU16String(
            lines + (inRows ? RowsLongLine(2 * QtMemo::kRowUnits) : u"end of a short line")));
        pane.paste();
        QApplication::processEvents();
        EXPECT_GT(driver::FirstVisibleLine(*form_->Memo1), 0);
        EXPECT_TRUE(driver::CaretVisible(*form_->Memo1));
    }
}

// A pane scrolled to a line shows it first, a long line in rows counting as one; a line before
// the first or past the last scrolls to that end.
TEST_F(QtBackendTest, ScrollingToALineCountsALongLineAsOne) {
    ShowAt(1014);
    for (const bool inRows : {false, true}) {
        SCOPED_TRACE(inRows ? "a long line in rows" : "no long line");
        std::u16string text;
        for (int i = 0; i < 300; ++i)
            text += (inRows && i == 150 ? RowsLongLine(3000) : u"line") + u"\r\n";
        TMemo& pane = *form_->Memo2;
        pane.SetText(text);
        const QScrollBar& bar = *Widget(&pane).verticalScrollBar();
        const int rowsBefore = inRows ? 2 : 0;  // the long line's rows after its first
        const std::pair<int, int> cases[] = {{120, 120}, {200, 200 + rowsBefore}, {0, 0}};
        for (const auto& [line, block] : cases) {
            pane.SetFirstVisibleLine(line);
            EXPECT_EQ(bar.value(), block) << "line " << line;
            EXPECT_EQ(pane.FirstVisibleLine(), line);
        }
        pane.SetFirstVisibleLine(100000);
        EXPECT_EQ(bar.value(), bar.maximum());
        EXPECT_GT(bar.value(), 200);
        pane.SetFirstVisibleLine(-5);
        EXPECT_EQ(bar.value(), 0);
    }
}

TEST_F(QtBackendTest, HalfALineBreakSelectsTheWholeBreak) {
    const std::u16string text = u"ab\r\ncd\r\n\r\nef";
    TMemo* pane = form_->Memo1;
    pane->SetText(text);
    const std::tuple<std::size_t, std::size_t, std::size_t, std::size_t> cases[] = {
        {2, 1, 2, 2}, {3, 1, 2, 2}, {6, 3, 6, 4}};
    for (const auto& [start, length, readStart, readLength] : cases) {
        SCOPED_TRACE("start " + std::to_string(start) + " length " + std::to_string(length));
        pane->SetSelStart(start);
        pane->SetSelLength(length);
        EXPECT_EQ(pane->SelStart(), readStart);
        EXPECT_EQ(pane->SelLength(), readLength);
    }
}

TEST_F(QtBackendTest, SetTextReplacesTheWholeTextInOneChange) {
    QtMemo& pane = Widget(form_->Memo1);
    form_->Memo1->SetText(u"old\r\ntext");
    QSignalSpy changes(&pane, &QPlainTextEdit::textChanged);
    form_->Memo1->SetText(u"new\r\ntext\r\nof three lines");
    EXPECT_EQ(form_->Memo1->Text(), u"new\r\ntext\r\nof three lines");
    EXPECT_EQ(changes.count(), 1);
    // A paragraph separator is the widget's own line break.
    form_->Memo1->SetText(u"a\u2029b");
    EXPECT_EQ(form_->Memo1->Text(), u"a\r\nb");
}

TEST_F(QtBackendTest, LoadingTheSameTextChangesNothing) {
    const std::u16string path = PathIn(u"same.txt");
    WriteBytes(path, "first\nsecond");
    form_->Memo1->SetText(u"first\r\nsecond");
    QSignalSpy changes(&Widget(form_->Memo1), &QPlainTextEdit::textChanged);
    form_->Memo1->LoadFromFile(path);
    EXPECT_EQ(changes.count(), 0);
}

struct KeyCodeCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::uint16_t code;
};

TEST(QtKeys, QtKeysToVirtualKeyCodes) {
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
        {Qt::Key_F1, Qt::NoModifier, 112},
        {Qt::Key_F3, Qt::ShiftModifier, 114},
        {Qt::Key_F24, Qt::NoModifier, 135},
    };
    for (const KeyCodeCase& c : cases) {
        SCOPED_TRACE("Qt key " + std::to_string(c.key) + " modifiers " +
                     std::to_string(c.modifiers.toInt()));
        EXPECT_EQ(VirtualKeyCode(c.key, c.modifiers), c.code);
    }
}

// The find dialog as the user meets it: no field over another, Enter finds the next match, and
// Esc closes it. A search without case finds a letter beyond U+FFFF in its other case.
TEST_F(QtBackendTest, TheFindDialogsOwnLayoutAndKeys) {
    ShowAt(1014);
    TMemo& pane = *form_->Memo1;
    pane.SetText(u"x\U00010428 ab X\U00010400");
    pane.SetFocus();
    pane.SetSelStart(0);
    driver::PressKey(pane, kVirtualKeyF, ssCtrl);
    auto* dialog = static_cast<QWidget*>(form_->FindDialog().Handle());
    ASSERT_TRUE(dialog && dialog->isVisible());
    QApplication::processEvents();
    const char* const names[] = {"findWhat",  "findText", "matchCase",
                                 "direction", "findNext", "cancel"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        auto* part = dialog->findChild<QWidget*>(QString::fromLatin1(names[i]));
        ASSERT_TRUE(part) << names[i];
        EXPECT_TRUE(dialog->rect().contains(part->geometry())) << names[i];
        for (std::size_t j = 0; j < i; ++j) {
            auto* other = dialog->findChild<QWidget*>(QString::fromLatin1(names[j]));
            EXPECT_FALSE(part->geometry().intersects(other->geometry()))
                << names[i] << " overlaps " << names[j];
        }
    }

    auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("findText"));
    ASSERT_TRUE(text);
    text->selectAll();
    // Typed as an input method sends a character beyond U+FFFF: one event with its text.
    QTest::sendKeyEvent(QTest::Click, text, Qt::Key_unknown, QString::fromUtf16(u"X\U00010400"),
                        Qt::NoModifier);
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(pane.SelStart(), 0u);
    EXPECT_EQ(pane.SelLength(), 3u);
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(pane.SelStart(), 7u);
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(text, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
}

// The find dialog opens with the text, case and direction the search last had, the text
// selected so that typing replaces it; "find next" works only while there is a text.
TEST_F(QtBackendTest, TheFindDialogShowsTheLastSearchAndFindsOnlyWithAText) {
    ShowAt(1014);
    TFindDialog& find = form_->FindDialog();
    const auto part = [&find](const char* name) {
        return static_cast<QWidget*>(find.Handle())->findChild<QWidget*>(QString::fromLatin1(name));
    };
    const struct {
        const char16_t* text;
        bool matchCase;
        bool down;
    } states[] = {{u"", false, true}, {u"abc", true, false}, {u"x", false, false}};
    for (const auto& state : states) {
        SCOPED_TRACE(Show(state.text));
        find.FindText = state.text;
        find.MatchCase = state.matchCase;
        find.Down = state.down;
        find.Execute();
        auto* text = static_cast<QLineEdit*>(part("findText"));
        auto* next = static_cast<QPushButton*>(part("findNext"));
        ASSERT_TRUE(text && next);
        EXPECT_EQ(text->text(), QString::fromStdU16String(state.text));
        EXPECT_EQ(text->selectedText(), QString::fromStdU16String(state.text));
        EXPECT_EQ(static_cast<QCheckBox*>(part("matchCase"))->isChecked(), state.matchCase);
        EXPECT_EQ(static_cast<QRadioButton*>(part("down"))->isChecked(), state.down);
        EXPECT_EQ(static_cast<QRadioButton*>(part("up"))->isChecked(), !state.down);
        EXPECT_EQ(next->isEnabled(), state.text[0] != u'\0');
        QTest::keyClicks(text, QStringLiteral("q"));
        EXPECT_EQ(text->text(), QStringLiteral("q"));
        EXPECT_TRUE(next->isEnabled());
        QTest::keyClick(text, Qt::Key_Backspace);
        EXPECT_FALSE(next->isEnabled());
        find.CloseDialog();
        EXPECT_FALSE(find.Visible());
    }
    // Opened again while it shows, it takes the new text, selected.
    find.FindText = u"first";
    find.Execute();
    find.FindText = u"second";
    find.Execute();
    auto* text = static_cast<QLineEdit*>(part("findText"));
    EXPECT_EQ(text->text(), QStringLiteral("second"));
    EXPECT_EQ(text->selectedText(), QStringLiteral("second"));
    find.CloseDialog();
}

// The program's own path is no argument: only what follows it (Qt's own options taken out) is.
TEST(QtApplication, TheArgumentsAreWhatFollowsTheProgram) {
    QStringList given = QCoreApplication::arguments();
    ASSERT_FALSE(given.isEmpty());
    EXPECT_EQ(ApplicationExePath(), QCoreApplication::applicationFilePath().toStdU16String());
    std::vector<std::u16string> expected;
    for (qsizetype i = 1; i < given.size(); ++i)
        expected.push_back(given[i].toStdU16String());
    EXPECT_EQ(ApplicationArguments(), expected);
    EXPECT_EQ(ApplicationArguments().size(), static_cast<std::size_t>(given.size() - 1));
}

// The desktop's opener neither reads the program's input nor writes into its output: both are
// the null device for it.
TEST(QtServices, TheOpenerGetsNeitherTheProgramsInputNorItsOutput) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString read = folder.filePath(QStringLiteral("read"));
    {
        QFile script(folder.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\nif read line; then echo \"$line\" > '" + read.toUtf8() +
                      "'; fi\necho printed\nexit 0\n"));
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(folder.path()) + ":" + oldPath);
    // For the call, the program's input is a pipe that holds a line, its output a file.
    std::fflush(stdout);
    const int savedInput = ::dup(0);
    const int savedOutput = ::dup(1);
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    ASSERT_EQ(::write(input[1], "typed\n", 6), 6);
    ::close(input[1]);
    ::dup2(input[0], 0);
    ::close(input[0]);
    const QString printed = folder.filePath(QStringLiteral("printed"));
    const int output = ::open(QFile::encodeName(printed).constData(), O_WRONLY | O_CREAT, 0600);
    ::dup2(output, 1);
    ::close(output);
    const bool taken = OpenLink(u"https://corvalen.test/a");
    ::dup2(savedInput, 0);
    ::dup2(savedOutput, 1);
    ::close(savedInput);
    ::close(savedOutput);
    qputenv("PATH", oldPath);
    EXPECT_TRUE(taken);
    EXPECT_FALSE(QFile::exists(read)) << "the opener read the program's input";
    QFile file(printed);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray()) << "the opener wrote into the program's output";
}

// The desktop's opener is waited for wherever the program was started with child signals
// ignored, which makes the system reap children on its own: its verdict still counts.
TEST(QtServices, OpenLinkWithChildSignalsIgnored) {
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &old), 0);
    for (const bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "refused" : "taken");
        driver::LinkCatcher catcher(refuse);
        ::alarm(20);  // ends the test program should the call not return
        const bool taken = OpenLink(u"https://corvalen.test/a");
        ::alarm(0);
        EXPECT_EQ(taken, !refuse);
        EXPECT_EQ(catcher.Links(), std::vector<std::u16string>{u"https://corvalen.test/a"});
    }
    ::sigaction(SIGCHLD, &old, nullptr);
}

// The selection shows with the focus and without it (as the EDIT control with ES_NOHIDESEL
// draws it), so that a match the find dialog found shows while the dialog has the focus.
TEST_F(QtBackendTest, SelectionShowsWithAndWithoutTheFocus) {
    ShowAt(1014);
    QtMemo& pane = Widget(form_->Memo1);
    form_->Memo1->SetText(u"some text to select");
    form_->Memo2->SetFocus();
    form_->Memo1->SetSelStart(0);
    const QImage unselected = pane.viewport()->grab().toImage();
    form_->Memo1->SetSelLength(9);
    EXPECT_NE(pane.viewport()->grab().toImage(), unselected) << "no selection drawn without focus";
    form_->Memo1->SetFocus();
    EXPECT_NE(pane.viewport()->grab().toImage(), unselected) << "no selection drawn with focus";
}

TEST_F(QtBackendTest, TheDialogListsNamesWithoutADot) {
    ShowAt(1014);
    WriteBytes(PathIn(u"with.dot"), "");
    WriteBytes(PathIn(u"nodot"), "");
    form_->OpenDialog1->FileName = PathIn(u"with.dot");
    QStringList listed;
    ModalAnswers answers;
    answers.Custom([&](void* handle) {
        auto* modal = static_cast<QDialog*>(handle);
        auto* view = modal->findChild<QListView*>(QStringLiteral("listView"));
        // The folder is read in the background: wait until both names are there.
        for (int i = 0; view && i < 200 && listed.size() < 2; ++i) {
            QTest::qWait(10);
            listed.clear();
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row)
                listed << view->model()->index(row, 0, root).data().toString();
        }
        modal->reject();
    });
    driver::Click(*form_->SpeedButton3);
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"nodot", "with.dot"}));
}

// Each filter of a file dialog is offered by its description alone, and matches its patterns,
// "*.*" matching every name as it does on Windows.
TEST_F(QtBackendTest, TheDialogOffersEachFilterByItsDescription) {
    ShowAt(1014);
    TOpenDialog& dialog = *form_->OpenDialog1;
    dialog.Title = u"Pick";
    dialog.Filter = u"Forms (*.dfm)|*.dfm;*.txt;|Everything|*.*|Last|a*";
    QStringList shown;
    QStringList patterns;
    QString title;
    ModalAnswers answers;
    answers.Custom([&](void* handle) {
        auto* modal = static_cast<QFileDialog*>(handle);
        title = modal->windowTitle();
        patterns = modal->nameFilters();
        if (auto* combo = modal->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            for (int i = 0; i < combo->count(); ++i)
                shown << combo->itemText(i);
        }
        modal->reject();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(title, QStringLiteral("Pick"));
    EXPECT_EQ(shown, (QStringList{"Forms (*.dfm)", "Everything", "Last"}));
    EXPECT_EQ(patterns,
              (QStringList{"Forms (*.dfm) (*.dfm *.txt)", "Everything (*)", "Last (a*)"}));
}

TEST_F(QtBackendTest, TheAcceptButtonKeepsItsLabelWithAFolderSelected) {
    ShowAt(1014);
    std::filesystem::create_directory(folder_.Path() / "folder");
    form_->OpenDialog1->FileName = PathIn(u"file");
    QString label;
    ModalAnswers answers;
    answers.Custom([&](void* handle) {
        auto* modal = static_cast<QDialog*>(handle);
        auto* view = modal->findChild<QListView*>(QStringLiteral("listView"));
        auto* buttons = modal->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        for (int i = 0; view && i < 200 && view->model()->rowCount(view->rootIndex()) == 0; ++i)
            QTest::qWait(10);
        if (view && view->model()->rowCount(view->rootIndex()) == 1) {
            view->setFocus();
            view->setCurrentIndex(view->model()->index(0, 0, view->rootIndex()));
            QTest::qWait(50);  // the button is drawn again
            label = buttons->button(QDialogButtonBox::Open)->text();
        }
        modal->reject();
    });
    driver::Click(*form_->SpeedButton9);
    EXPECT_EQ(label, QStringLiteral("确定"));
}

// Text dragged from another program (a link among it, or none) is the widget's own drop: it is
// taken on entering and moving and inserted where it lands; only a local file is read, wherever
// it stands among the links.
TEST_F(QtBackendTest, DraggedTextIsInsertedNotRead) {
    ShowAt(1014);
    TMemo& pane = *form_->Memo1;
    bool fileDropped = false;
    pane.OnFileDropped = [&](TObject*, const std::u16string&) { fileDropped = true; };
    QWidget* target = Widget(&pane).viewport();
    for (const bool withLink : {false, true}) {
        SCOPED_TRACE(withLink ? "text and a web link" : "text alone");
        pane.SetText(u"");
        QMimeData data;
        data.setText(QStringLiteral("dragged"));
        if (withLink) data.setUrls({QUrl(QStringLiteral("https://corvalen.test/a"))});
        const QPoint at(5, 5);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        EXPECT_TRUE(move.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(pane.Text(), u"dragged");
    }
    EXPECT_FALSE(fileDropped);

    // A local file among links is the one read.
    std::u16string dropped;
    pane.OnFileDropped = [&](TObject*, const std::u16string& path) { dropped = path; };
    QMimeData data;
    const std::u16string path = PathIn(u"dropped.dfm");
    data.setUrls({QUrl(QStringLiteral("https://corvalen.test/a")),
                  QUrl::fromLocalFile(QString::fromStdU16String(path))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_EQ(dropped, path);
}

TEST_F(QtBackendTest, TheClipboardHoldsPlainTextAlone) {
    driver::PutOtherOnClipboard();
    form_->Memo1->SetText(u"a\r\nb");
    driver::Click(*form_->SpeedButton4);
    EXPECT_EQ(driver::ClipboardFormats(), std::vector<std::string>{"text/plain"});
}

TEST_F(QtBackendTest, RestoresToTheDesignedSizeCentred) {
    form_->Show();
    auto* window = static_cast<QWidget*>(form_->Handle());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(window->isMaximized());
    // Restoring is the window system's work; the place it restores is the designed size,
    // centred (within the frame the form assumes before the window system tells it).
    const QRect normal = window->normalGeometry();
    EXPECT_EQ(normal.size(), QSize(1014, 711));
    const QRect available = window->screen()->availableGeometry();
    EXPECT_NEAR(normal.center().x(), available.center().x(), 16);
    EXPECT_NEAR(normal.center().y(), available.center().y(), 39);
    // Exactly: the outer size with the assumed frame (16 by 39 pixels) centred; the client area
    // stands there or inside the frame the window system gives.
    const QMargins frame = window->windowHandle()->frameMargins();
    EXPECT_NEAR(normal.x(), available.x() + (available.width() - 1014 - 16) / 2, frame.left());
    EXPECT_NEAR(normal.y(), available.y() + (available.height() - 711 - 39) / 2, frame.top());
}

// While a command runs the cursor is the busy one, and normal again over a box it shows.
TEST_F(QtBackendTest, CommandsShowTheBusyCursor) {
    ShowAt(1014);
    std::vector<Qt::CursorShape> seen;
    auto cursor = [] {
        const QCursor* override = QApplication::overrideCursor();
        return override ? override->shape() : Qt::ArrowCursor;
    };
    BoxSeen box;
    ModalAnswers answers;
    answers.Custom([&](void* modal) {
        seen.push_back(cursor());
        static_cast<QDialog*>(modal)->accept();
    });
    form_->SpeedButton6->OnClick = [&](TObject*) {
        seen.push_back(cursor());
        ShowInformationBox(u"a box", u"caption");
        seen.push_back(cursor());
    };
    driver::Click(*form_->SpeedButton6);
    EXPECT_EQ(seen,
              (std::vector<Qt::CursorShape>{Qt::WaitCursor, Qt::ArrowCursor, Qt::WaitCursor}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor stays after the command";

    // Pauses inside a pause (a box over a dialog) and commands inside a command: the cursor is
    // busy again only when the outer pause ends, and normal only when the outer command ends.
    seen.clear();
    form_->SpeedButton6->OnClick = [&](TObject*) {
        {
            const TBusyPause outer;
            {
                const TBusyPause inner;
                seen.push_back(cursor());
            }
            seen.push_back(cursor());
        }
        seen.push_back(cursor());
        RunCommand([&] { seen.push_back(cursor()); });
        seen.push_back(cursor());
    };
    driver::Click(*form_->SpeedButton6);
    EXPECT_EQ(seen, (std::vector<Qt::CursorShape>{Qt::ArrowCursor, Qt::ArrowCursor, Qt::WaitCursor,
                                                  Qt::WaitCursor, Qt::WaitCursor}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Outside a command a pause changes nothing.
    {
        const TBusyPause pause;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A click made while a command runs is dropped, not run after it.
TEST_F(QtBackendTest, InputDuringACommandIsDropped) {
    ShowAt(1014);
    bool secondRan = false;
    form_->SpeedButton7->OnClick = [&](TObject*) { secondRan = true; };
    form_->SpeedButton6->OnClick = [&](TObject*) {
        // The user clicks the other button and types while this command still runs.
        auto* other = static_cast<QWidget*>(form_->SpeedButton7->Handle());
        const QPoint at(5, 5);
        QCoreApplication::postEvent(
            other, new QMouseEvent(QEvent::MouseButtonPress, at, other->mapToGlobal(at),
                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            other, new QMouseEvent(QEvent::MouseButtonRelease, at, other->mapToGlobal(at),
                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            static_cast<QWidget*>(form_->Memo1->Handle()),
            new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
    };
    form_->Memo1->SetFocus();
    driver::Click(*form_->SpeedButton6);
    QTest::qWait(50);
    EXPECT_FALSE(secondRan);
    EXPECT_EQ(form_->Memo1->Text(), u"");
    // Input after the command is handled as ever.
    driver::Click(*form_->SpeedButton7);
    EXPECT_TRUE(secondRan);
}

// Under a Chinese locale Qt's own texts around "确定" are Chinese too (run with LC_ALL set).
TEST_F(QtBackendTest, TheDialogSpeaksTheUsersLanguage) {
    if (QLocale().language() != QLocale::Chinese) GTEST_SKIP() << "not under a Chinese locale";
    ShowAt(1014);
    QString cancel;
    ModalAnswers answers;
    answers.Custom([&](void* handle) {
        auto* modal = static_cast<QDialog*>(handle);
        if (auto* buttons = modal->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
            cancel = buttons->button(QDialogButtonBox::Cancel)->text();
        modal->reject();
    });
    driver::Click(*form_->SpeedButton3);
    EXPECT_EQ(cancel, QStringLiteral("取消"));
}

// The contact box's address can be selected and copied.
TEST_F(QtBackendTest, BoxTextCanBeSelected) {
    ShowAt(1014);
    driver::LinkCatcher catcher(/*refuse=*/true);
    Qt::TextInteractionFlags flags;
    ModalAnswers answers;
    answers.Custom([&](void* handle) {
        auto* box = static_cast<QMessageBox*>(handle);
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            flags = label->textInteractionFlags();
        box->accept();
    });
    driver::Click(*form_->SpeedButton5);
    EXPECT_TRUE(flags.testFlag(Qt::TextSelectableByMouse));
}

TEST_F(QtBackendTest, PanesHaveAccessibleNames) {
    EXPECT_EQ(Widget(form_->Memo1).accessibleName(), QStringLiteral("左窗"));
    EXPECT_EQ(Widget(form_->Memo2).accessibleName(), QStringLiteral("右窗"));
}

// Qt's file dialog keeps its history in the user's settings; the program writes none.
TEST_F(QtBackendTest, NothingIsPersisted) {
    ShowAt(1014);
    const std::u16string path = PathIn(u"x.dfm");
    WriteBytes(path, "x");
    DialogSeen seen;
    {
        ModalAnswers answers;
        answers.FileDialog(seen, path);
        driver::Click(*form_->SpeedButton3);
    }
    ASSERT_TRUE(seen.shown);
    QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
    settings.setValue(QStringLiteral("probe"), 1);
    settings.sync();
    EXPECT_TRUE(settings.fileName().startsWith(QStringLiteral("/dev/null/")))
        << settings.fileName().toStdString();
    EXPECT_NE(settings.status(), QSettings::NoError) << "a settings file was written";
}

// The form's own pane order, which the Win32 panes follow on Tab (Qt's focus chain does it
// here): from each pane to the other, either way.
TEST_F(QtBackendTest, TheFocusMovesToTheNextPaneInTabOrder) {
    ShowAt(1014);
    TMemo* const memo1 = form_->Memo1;
    TMemo* const memo2 = form_->Memo2;
    const struct {
        TMemo* from;
        bool backwards;
        TMemo* to;
    } moves[] = {
        {memo1, false, memo2}, {memo2, false, memo1}, {memo1, true, memo2}, {memo2, true, memo1}};
    for (const auto& m : moves) {
        SCOPED_TRACE(m.from->Name() + (m.backwards ? " backwards" : " forwards"));
        m.from->SetFocus();
        ASSERT_EQ(driver::FocusedHandle(), m.from->Handle());
        form_->FocusNextPane(m.backwards);
        EXPECT_EQ(driver::FocusedHandle(), m.to->Handle());
    }
}

// Drawn where a pixel of the screen is not a whole number of pixels of the image (a ratio of
// 1.5), the glyph is smoothed: its edges take blended colours, where a plain stretch would only
// repeat the colours the image has at 1.
TEST_F(QtBackendTest, AGlyphDrawnAtAFractionalRatioIsSmoothed) {
    ShowAt(1014);
    form_->SpeedButton6->SetCaption(u"");  // the glyph alone, in the middle
    auto& widget = *static_cast<QtSpeedButton*>(form_->SpeedButton6->Handle());
    if (widget.devicePixelRatioF() != 1) GTEST_SKIP() << "the screen is scaled already";
    const int side = widget.GlyphPixmap().width();
    const auto coloursAt = [&](qreal ratio) {
        QImage image((QSizeF(widget.size()) * ratio).toSize(), QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        widget.render(&image);
        const QRectF glyph((widget.width() - side) / 2, widget.height() / 2 - side / 2, side, side);
        const QRect pixels = QRectF(glyph.topLeft() * ratio, glyph.size() * ratio).toRect();
        std::set<QRgb> colours;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                colours.insert(image.pixel(x, y));
        }
        return colours.size();
    };
    const std::size_t whole = coloursAt(1);
    const std::size_t fractional = coloursAt(1.5);
    EXPECT_GT(fractional, 2 * whole) << whole << " colours at 1";
}

// A button draws its caption in the button text's colour (near enough, for the smoothed edges),
// beside a glyph on either side and alone: taking the caption away takes those pixels away.
TEST_F(QtBackendTest, ButtonsDrawTheirCaptions) {
    ShowAt(1014);
    for (TSpeedButton* button : {form_->SpeedButton3, form_->SpeedButton6, form_->SpeedButton7}) {
        SCOPED_TRACE(button->Name());
        auto& widget = *static_cast<QtSpeedButton*>(button->Handle());
        const int ink = qGray(widget.palette().color(QPalette::Active, QPalette::ButtonText).rgb());
        const auto inkPixels = [&] {
            QImage image(widget.size(), QImage::Format_RGB32);
            image.fill(Qt::white);
            widget.render(&image);
            int count = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    count += std::abs(qGray(image.pixel(x, y)) - ink) < 64 ? 1 : 0;
            }
            return count;
        };
        const std::u16string caption = button->Caption();
        const int captioned = inkPixels();
        button->SetCaption(u"");
        const int bare = inkPixels();
        button->SetCaption(caption);
        EXPECT_GT(captioned, bare + 20)
            << captioned << " pixels with the caption, " << bare << " without";
    }
}

// The tool bar's panel has a raised one-pixel bevel: its top and left edges lighter than its
// face, its bottom and right ones darker.
TEST_F(QtBackendTest, ThePanelHasARaisedBevel) {
    ShowAt(1014);
    auto& panel = *static_cast<QtPanel*>(form_->Panel2->Handle());
    QImage image(panel.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    panel.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);  // no children
    const int w = image.width();
    const int h = image.height();
    const int face = qGray(image.pixel(w / 2, h / 2));
    for (const QPoint lighter : {QPoint(w / 2, 0), QPoint(0, h / 2)}) {
        EXPECT_GT(qGray(image.pixel(lighter)), face) << lighter.x() << "," << lighter.y();
    }
    for (const QPoint darker : {QPoint(w / 2, h - 1), QPoint(w - 1, h / 2)}) {
        EXPECT_LT(qGray(image.pixel(darker)), face) << darker.x() << "," << darker.y();
    }
    EXPECT_EQ(qGray(image.pixel(w / 2, 1)), face) << "one pixel wide";
}

// The glyph stands on its side of the caption, the spacing between them, and the two are
// centred together. The caption's place is seen with the glyph made clear.
TEST_F(QtBackendTest, AGlyphStandsBesideItsCaptionCentredWithIt) {
    ShowAt(1014);
    for (TSpeedButton* button : {form_->SpeedButton6, form_->SpeedButton7}) {
        SCOPED_TRACE(button->Name());
        auto& widget = *static_cast<QtSpeedButton*>(button->Handle());
        if (widget.devicePixelRatioF() != 1) GTEST_SKIP() << "drawn at a scale of 1 only";
        const int ink = qGray(widget.palette().color(QPalette::Active, QPalette::ButtonText).rgb());
        // The first and last columns inside the bevel with a pixel that is.
        const auto columns = [&widget](auto is) {
            QImage image(widget.size(), QImage::Format_RGB32);
            image.fill(Qt::white);
            widget.render(&image);
            std::pair<int, int> found{image.width(), -1};
            for (int y = 3; y < image.height() - 3; ++y) {
                for (int x = 3; x < image.width() - 3; ++x) {
                    if (is(image.pixel(x, y))) {
                        found.first = std::min(found.first, x);
                        found.second = std::max(found.second, x);
                    }
                }
            }
            return found;
        };
        const auto [glyphLeft, glyphRight] = columns(
            [](QRgb pixel) { return qGreen(pixel) - std::max(qRed(pixel), qBlue(pixel)) > 60; });
        TGlyph clear = *button->Glyph();
        std::fill(clear.Pixels.begin(), clear.Pixels.end(), 0u);
        button->SetGlyph(clear, button->GlyphRight());
        const auto [captionLeft, captionRight] =
            columns([ink](QRgb pixel) { return std::abs(qGray(pixel) - ink) < 64; });
        ASSERT_LT(glyphLeft, glyphRight);
        ASSERT_LT(captionLeft, captionRight);
        EXPECT_EQ(glyphRight - glyphLeft + 1, 24) << "the whole glyph";
        // Between them the spacing, and a column or two of the caption's own margin.
        const int gap =
            button->GlyphRight() ? glyphLeft - captionRight - 1 : captionLeft - glyphRight - 1;
        EXPECT_GE(gap, button->Spacing());
        EXPECT_LE(gap, button->Spacing() + 2);
        const int left = std::min(glyphLeft, captionLeft);
        const int right = widget.width() - 1 - std::max(glyphRight, captionRight);
        EXPECT_NEAR(left, right, 3) << "centred together";
    }
}

// The window carries the program's icon, drawn at each size the desktop asks for.
TEST_F(QtBackendTest, TheWindowHasTheProgramsIconAtEverySize) {
    const QIcon icon = static_cast<QWidget*>(form_->Handle())->windowIcon();
    std::vector<std::pair<int, int>> sizes, drawn;
    for (const QSize& size : icon.availableSizes()) {
        sizes.emplace_back(size.width(), size.height());
        const QSize pixmap = icon.pixmap(size, 1.0).size();
        drawn.emplace_back(pixmap.width(), pixmap.height());
    }
    const std::vector<std::pair<int, int>> expected = {{16, 16}, {24, 24}, {32, 32}, {48, 48}};
    EXPECT_EQ(sizes, expected);
    EXPECT_EQ(drawn, expected);
}

// Qt lays the form out in device-independent pixels, so the form keeps its 96-pixel sizes at any
// scale (QT_SCALE_FACTOR 1.5 and 2 run these tests too); the glyphs come from the image drawn at
// twice the size wherever the screen is denser, not from the 24-pixel one enlarged.
TEST_F(QtBackendTest, GlyphsAreDrawnForTheScreensScale) {
    ShowAt(1014);
    EXPECT_EQ(form_->PixelsPerInch(), 96);
    EXPECT_EQ(form_->SpeedButton6->BoundsRect(), (TRect{372, 1, 130, 28}));
    for (TSpeedButton* button : {form_->SpeedButton6, form_->SpeedButton7}) {
        SCOPED_TRACE(button->Name());
        const auto& widget = *static_cast<QtSpeedButton*>(button->Handle());
        const qreal scale = widget.devicePixelRatioF();
        const QPixmap& glyph = widget.GlyphPixmap();
        EXPECT_EQ(glyph.deviceIndependentSize(), QSizeF(24, 24));
        EXPECT_EQ(glyph.devicePixelRatio(), scale > 1 ? 2.0 : 1.0) << "screen scale " << scale;
        EXPECT_EQ(glyph.width(), scale > 1 ? 48 : 24);
    }
}

// A new density (the Win32 window takes one when it moves to another screen; Qt never asks for
// it) gives every control, the toolbar's buttons inside the panel too, its scaled sizes and its
// font, and the design density gives the first ones back.
TEST_F(QtBackendTest, ANewDensityRescalesEveryControlAndItsFont) {
    ShowAt(1014);
    const struct {
        int pixelsPerInch;
        int panelHeight;
        int buttonHeight;
        int leftGroup[4][2];  // left and width of SpeedButton3, 4, 8, 5
        int fontPixels;
    } densities[] = {
        {192, 60, 58, {{1, 148}, {149, 232}, {381, 148}, {529, 148}}, 21},
        {144, 45, 43, {{1, 111}, {112, 174}, {286, 111}, {397, 111}}, 16},
        {96, 30, 28, {{1, 74}, {75, 116}, {191, 74}, {265, 74}}, 11},
    };
    TForm1& f = *form_;
    for (const auto& d : densities) {
        SCOPED_TRACE(std::to_string(d.pixelsPerInch) + " pixels per inch");
        f.ChangePixelsPerInch(d.pixelsPerInch);
        EXPECT_EQ(f.Panel2->Height(), d.panelHeight);
        TSpeedButton* const left[] = {f.SpeedButton3, f.SpeedButton4, f.SpeedButton8,
                                      f.SpeedButton5};
        TSpeedButton* const right[] = {f.SpeedButton1, f.SpeedButton2, f.SpeedButton9,
                                       f.SpeedButton10};
        int rightEdge = f.Panel2->Width() - 1;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const int width = d.leftGroup[i][1];
            EXPECT_EQ(left[i]->BoundsRect(), (TRect{d.leftGroup[i][0], 1, width, d.buttonHeight}));
            EXPECT_EQ(right[i]->BoundsRect(), (TRect{rightEdge - width, 1, width, d.buttonHeight}));
            rightEdge -= width;
        }
        for (const TControl* control :
             {static_cast<const TControl*>(&f), static_cast<const TControl*>(f.Panel2),
              static_cast<const TControl*>(f.Memo1), static_cast<const TControl*>(f.Memo2),
              static_cast<const TControl*>(f.SpeedButton3),
              static_cast<const TControl*>(f.SpeedButton6)}) {
            EXPECT_EQ(static_cast<const QWidget*>(control->Handle())->font().pixelSize(),
                      d.fontPixels)
                << control->Name();
        }
        // The glyphs: as drawn at 96 and at 192 pixels per inch, between them the larger image
        // resampled.
        const std::pair<TSpeedButton*, const char*> glyphs[] = {{f.SpeedButton6, "arrow-right"},
                                                                {f.SpeedButton7, "arrow-left"}};
        for (const auto& [button, name] : glyphs) {
            SCOPED_TRACE(name);
            const TGlyph single = ReadBitmapGlyph(EmbeddedResource(std::string(name) + ".bmp"));
            const TGlyph twice = ReadBitmapGlyph(EmbeddedResource(std::string(name) + "-2x.bmp"));
            const int size = d.pixelsPerInch / 4;
            const TGlyph expected = d.pixelsPerInch == 96    ? single
                                    : d.pixelsPerInch == 192 ? twice
                                                             : ResampleGlyph(twice, size, size);
            ASSERT_NE(button->ShownGlyph(), nullptr);
            EXPECT_EQ(button->ShownGlyph()->Width, size);
            EXPECT_EQ(button->ShownGlyph()->Height, size);
            EXPECT_EQ(button->ShownGlyph()->Pixels, expected.Pixels);
        }
    }
}

}  // namespace
