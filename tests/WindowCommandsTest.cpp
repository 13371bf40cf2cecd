// The ten commands end to end on the real window: the real file dialog and message boxes are
// answered from a timer, as a user would answer them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CodePage.h"
#include "CommandGuard.h"
#include "FormRuleCases.h"
#include "WindowTestSupport.h"

namespace {

// The system's reason for a missing file, as the error box ends it. Windows words it its own way
// in the system's language: there only the part before the reason is checked.
#ifdef _WIN32
constexpr const char16_t* kNoSuchFile = nullptr;
#else
constexpr const char16_t* kNoSuchFile = u"No such file or directory.";
#endif

void ExpectFailureText(const std::u16string& text, const std::u16string& start) {
    EXPECT_EQ(text.substr(0, start.size()), start) << Show(text);
    if (kNoSuchFile) {
        EXPECT_EQ(text, start + kNoSuchFile) << Show(text);
    } else {
        EXPECT_GT(text.size(), start.size()) << "the system's reason is missing";
    }
}

class CommandTest : public FormTest {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        ShowAt(1014);
    }

    // Runs the command of button with the file dialog answered by typing fileName (an empty
    // one cancels); returns what the dialog showed.
    DialogSeen RunFileCommand(TSpeedButton* button, const std::u16string& fileName) {
        DialogSeen seen;
        ModalAnswers answers;
        answers.FileDialog(seen, fileName);
        driver::Click(*button);
        EXPECT_TRUE(seen.shown) << "no file dialog";
        return seen;
    }

    // Runs the file command of button, typing fileName into its dialog, and closes the box
    // that tells why the command failed; returns what the box showed.
    BoxSeen RunFailingFileCommand(TSpeedButton* button, const std::u16string& fileName) {
        DialogSeen dialog;
        BoxSeen box;
        ModalAnswers answers;
        answers.FileDialog(dialog, fileName).Box(box);
        driver::Click(*button);
        EXPECT_TRUE(dialog.shown) << "no file dialog";
        return box;
    }

    // Runs the command of button and closes the one box it shows.
    BoxSeen RunBoxCommand(TSpeedButton* button) {
        BoxSeen seen;
        ModalAnswers answers;
        answers.Box(seen);
        driver::Click(*button);
        EXPECT_TRUE(seen.shown) << "no message box";
        return seen;
    }
};

// The four file commands: which button, which dialog title, which pane, read or save.
struct FileCommandCase {
    TSpeedButton* TForm1::*button;
    const char16_t* title;
    TMemo* TForm1::*pane;
    bool reads;
};

const FileCommandCase kFileCommands[] = {
    {&TForm1::SpeedButton3, u"左窗读取文件", &TForm1::Memo1, true},
    {&TForm1::SpeedButton9, u"右窗读取文件", &TForm1::Memo2, true},
    {&TForm1::SpeedButton8, u"左窗存入文件", &TForm1::Memo1, false},
    {&TForm1::SpeedButton1, u"右窗存入文件", &TForm1::Memo2, false},
};

TEST_F(CommandTest, FileCommandsReadAndSaveTheirPane) {
    int n = 0;
    for (const FileCommandCase& c : kFileCommands) {
        SCOPED_TRACE(Show(c.title));
        TMemo* pane = form_.get()->*c.pane;
        TMemo* other = pane == form_->Memo1 ? form_->Memo2 : form_->Memo1;
        pane->SetText(u"pane before");
        other->SetText(u"other pane");
        // A file without an extension: none is added.
        const std::u16string path = PathIn(u"file" + std::u16string(1, u'0' + char16_t(++n)));
        if (c.reads) WriteBytes(path, "line 1\nline 2 #20013");

        const DialogSeen seen = RunFileCommand(form_.get()->*c.button, path);
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.acceptLabel, u"确定");
        EXPECT_EQ(seen.filters, std::vector<std::u16string>{u"所有文件(*.*)"});
        if (c.reads) {
            EXPECT_EQ(pane->Text(), u"line 1\r\nline 2 #20013");
        } else {
            EXPECT_EQ(ReadBytes(path), "pane before");
            EXPECT_EQ(pane->Text(), u"pane before");
        }
        EXPECT_EQ(other->Text(), u"other pane");
        EXPECT_EQ(form_->OpenDialog1->FileName, path);
    }
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 4) << "no other file made";
}

TEST_F(CommandTest, TheLastConfirmedPathIsOfferedByEveryFileCommand) {
    const std::u16string path = PathIn(u"form.dfm");
    WriteBytes(path, "left text");
    EXPECT_TRUE(RunFileCommand(form_->SpeedButton3, path).offeredPath.empty());
    form_->Memo2->SetText(u"right text");
    // Saving over the file that was read asks nothing and replaces it.
    EXPECT_EQ(RunFileCommand(form_->SpeedButton1, path).offeredPath, path);
    EXPECT_EQ(ReadBytes(path), "right text");
    for (const FileCommandCase& c : kFileCommands) {
        SCOPED_TRACE(Show(c.title));
        EXPECT_EQ(RunFileCommand(form_.get()->*c.button, u"").offeredPath, path);
    }
}

TEST_F(CommandTest, CancellingChangesNothing) {
    const std::u16string kept = PathIn(u"kept.txt");
    WriteBytes(kept, "kept");
    RunFileCommand(form_->SpeedButton3, kept);
    form_->Memo1->SetText(u"left");
    form_->Memo2->SetText(u"right");
    for (const FileCommandCase& c : kFileCommands) {
        SCOPED_TRACE(Show(c.title));
        RunFileCommand(form_.get()->*c.button, u"");
        EXPECT_EQ(form_->Memo1->Text(), u"left");
        EXPECT_EQ(form_->Memo2->Text(), u"right");
        EXPECT_EQ(form_->OpenDialog1->FileName, kept);
        EXPECT_EQ(ReadBytes(kept), "kept");
    }
}

TEST_F(CommandTest, AFailingReadShowsTheErrorAndKeepsThePanes) {
    form_->Memo1->SetText(u"left");
    form_->Memo2->SetText(u"right");
    const std::u16string missing = PathIn(u"missing.txt");
    const BoxSeen box = RunFailingFileCommand(form_->SpeedButton3,
                                              missing);  // a name that does not exist is accepted
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.caption, TestProgramTitle());
    EXPECT_EQ(box.icon, TBoxIcon::Error);
    EXPECT_EQ(box.buttons, 1);
    EXPECT_EQ(box.owner, form_->Handle());
    ExpectFailureText(box.text, u"Cannot open file \"" + missing + u"\". ");
    EXPECT_EQ(form_->Memo1->Text(), u"left");
    EXPECT_EQ(form_->Memo2->Text(), u"right");
    EXPECT_EQ(form_->OpenDialog1->FileName, missing);
}

// The box's full-stop rule gives the refusal of a binary file one clean ending.
TEST_F(CommandTest, ABinaryFileIsRefusedWithOneCleanSentence) {
    const std::u16string path = PathIn(u"binary.dfm");
    WriteBytes(path, std::string("TPF0\0\x06", 6));
    form_->Memo1->SetText(u"left");
    const BoxSeen box = RunFailingFileCommand(form_->SpeedButton3, path);
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.text,
              u"Cannot read file \"" + path +
                  u"\". Contains a NUL character at byte 4; a binary form file is not text.")
        << Show(box.text);
    EXPECT_EQ(form_->Memo1->Text(), u"left");
}

// Half a UTF-16 unit at the end: refused, naming the file, as the command-line tool refuses it,
// rather than read without its last byte.
TEST_F(CommandTest, AnOddLengthUtf16FileIsRefused) {
    const std::u16string path = PathIn(u"odd.dfm");
    WriteBytes(path, std::string("\xFF\xFE"
                                 "C\0=\0x",
                                 7));
    form_->Memo2->SetText(u"right");
    const BoxSeen box = RunFailingFileCommand(form_->SpeedButton9, path);
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.text, u"Cannot read file \"" + path +
                            u"\". UTF-16 text with an odd number of bytes (5 after the mark)")
        << Show(box.text);
    EXPECT_EQ(form_->Memo2->Text(), u"right");
}

#ifndef _WIN32
// Bytes that the code page (here UTF-8) does not define: the pane shows U+FFFD for them, and a
// box names the file, where the first one is, the code page, and what a save will write.
TEST_F(CommandTest, ReadingUndefinedBytesSaysSo) {
    const std::u16string path = PathIn(u"latin.dfm");
    WriteBytes(path, "Caption = 'caf\xE9'\n");
    DialogSeen dialog;
    BoxSeen box;
    {
        ModalAnswers answers;
        answers.FileDialog(dialog, path).Box(box);
        driver::Click(*form_->SpeedButton3);
    }
    ASSERT_TRUE(box.shown) << "no box";
    EXPECT_EQ(box.icon, TBoxIcon::Information);
    EXPECT_EQ(box.caption, u"读取文件");
    EXPECT_EQ(box.text, u"文件“" + path +
                            u"”从第 14 字节起有 UTF-8 未定义的字节，窗格中显示为替换字符 U+FFFD"
                            u"（\uFFFD）。\n存入文件时写入的是替换字符，原来的字节不会保留。")
        << Show(box.text);
    EXPECT_EQ(form_->Memo1->Text(), u"Caption = 'caf\uFFFD'\r\n");
}
#endif

TEST_F(CommandTest, AFailingSaveShowsTheErrorAndKeepsThePanes) {
    form_->Memo1->SetText(u"left");
    form_->Memo2->SetText(u"right");
    const std::u16string inMissingFolder = PathIn(u"no such folder") + kPathSeparator + u"out.txt";
    const BoxSeen box = RunFailingFileCommand(form_->SpeedButton1, inMissingFolder);
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.caption, TestProgramTitle());
    ExpectFailureText(box.text, u"Cannot create file \"" + inMissingFolder + u"\". ");
    EXPECT_EQ(form_->Memo1->Text(), u"left");
    EXPECT_EQ(form_->Memo2->Text(), u"right");
    EXPECT_FALSE(std::filesystem::exists(ToPath(inMissingFolder)));
}

// A save that cannot write the ANSI code page says in which encoding it wrote instead, and why:
// the first character the code page cannot hold, with its line and column.
TEST_F(CommandTest, ASaveOutsideTheCodePageSaysWhatItWrote) {
    const std::string codePage = corvalen::AnsiCodePageName();
    const std::u16string name(codePage.begin(), codePage.end());
    struct SaveCase {
        std::u16string text;
        std::u16string box;
        std::string bytesStart;
    };
    std::vector<SaveCase> cases = {
        // A lone surrogate: neither the code page nor UTF-8 holds it.
        {u"ab\r\ncd\xD800",
         u"已用 UTF-16LE（带字节顺序标记）保存，因为ANSI 代码页（" + name +
             u"）无法保存第 2 行第 3 列的字符孤立的代理项 U+D800。",
         "\xFF\xFE"},
    };
    if (!corvalen::Utf16ToAnsiExact(u"한")) {
        cases.push_back({u"x\r\n\r\nab한",
                         u"已用 UTF-8（带字节顺序标记）保存，因为ANSI 代码页（" + name +
                             u"）无法保存第 3 行第 3 列的字符“한”（U+D55C）。",
                         "\xEF\xBB\xBF"});
    }
    if (!corvalen::Utf16ToAnsiExact(u"\u0100")) {  // a code point of three digits: four shown
        cases.push_back({u"\u0100",
                         u"已用 UTF-8（带字节顺序标记）保存，因为ANSI 代码页（" + name +
                             u"）无法保存第 1 行第 1 列的字符“\u0100”（U+0100）。",
                         "\xEF\xBB\xBF"});
    }
    if (!corvalen::Utf16ToAnsiExact(u"\U00010000")) {  // a surrogate pair: one character
        cases.push_back({u"a\U00010000",
                         u"已用 UTF-8（带字节顺序标记）保存，因为ANSI 代码页（" + name +
                             u"）无法保存第 1 行第 2 列的字符“\U00010000”（U+10000）。",
                         "\xEF\xBB\xBF"});
    }
    if (codePage == "UTF-8") {  // its bytes of U+FEFF are the mark itself
        cases.push_back(
            {u"\uFEFFx",
             u"已用 UTF-8（带字节顺序标记）保存，因为按 ANSI 代码页写出的字节会以字节顺序"
             u"标记开头，读取时会被当作标记。",
             "\xEF\xBB\xBF\xEF\xBB\xBF"});
    }
    const std::u16string path = PathIn(u"saved.dfm");
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(Show(c.text));
        form_->Memo2->SetText(c.text);
        DialogSeen dialog;
        BoxSeen box;
        {
            ModalAnswers answers;
            answers.FileDialog(dialog, path).Box(box);
            driver::Click(*form_->SpeedButton1);
        }
        ASSERT_TRUE(box.shown);
        EXPECT_EQ(box.icon, TBoxIcon::Information);
        EXPECT_EQ(box.caption, u"报告");
        EXPECT_EQ(box.text, c.box) << Show(box.text);
        EXPECT_TRUE(ReadBytes(path).starts_with(c.bytesStart));
    }
    // Text the code page holds is saved in it without a word.
    form_->Memo2->SetText(u"plain");
    RunFileCommand(form_->SpeedButton1, path);
    EXPECT_EQ(ReadBytes(path), "plain");
}

// The copy commands: the pane's whole text, whatever is selected, and nothing else.
struct CopyCase {
    const char* name;
    TSpeedButton* TForm1::*button;
    TMemo* TForm1::*pane;
    std::u16string text;
};

TEST_F(CommandTest, CopyPutsTheWholePaneOnTheClipboard) {
    const CopyCase cases[] = {
        {"left", &TForm1::SpeedButton4, &TForm1::Memo1, u"a\r\n中文\r\n"},
        {"right", &TForm1::SpeedButton2, &TForm1::Memo2, u"x\u00A0y"},
        {"empty left", &TForm1::SpeedButton4, &TForm1::Memo1, u""},
        {"empty right", &TForm1::SpeedButton2, &TForm1::Memo2, u""},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        form_->Memo1->SetText(u"left pane");
        form_->Memo2->SetText(u"right pane");
        TMemo* pane = form_.get()->*c.pane;
        pane->SetText(c.text);
        pane->SetSelStart(1);
        pane->SetSelLength(1);
        driver::PutOtherOnClipboard();
        driver::Click(*(form_.get()->*c.button));
        const std::u16string expected = WithSystemLineBreaks(c.text);
        EXPECT_EQ(driver::ClipboardText(), expected) << Show(driver::ClipboardText());
        EXPECT_FALSE(driver::ClipboardHoldsOther()) << "the clipboard was not emptied";
    }
}

TEST_F(CommandTest, DecodeAndEncodeReplaceTheOtherPane) {
    const std::u16string coded = u"Caption = #20013#25991'(x)'\r\nName = 'a'";
    form_->Memo1->SetText(coded);
    form_->Memo2->SetText(u"unsaved edits");
    driver::Click(*form_->SpeedButton6);
    EXPECT_EQ(form_->Memo2->Text(), u"Caption = '中文(x)'\r\nName = 'a'");
    EXPECT_EQ(form_->Memo1->Text(), coded);

    form_->Memo2->SetText(u"Caption = '汉字'");
    form_->Memo1->SetText(u"unsaved edits");
    driver::Click(*form_->SpeedButton7);
    EXPECT_EQ(form_->Memo1->Text(), u"Caption = #27721#23383");
    EXPECT_EQ(form_->Memo2->Text(), u"Caption = '汉字'");

    // An empty source empties the target.
    form_->Memo1->SetText(u"");
    driver::Click(*form_->SpeedButton6);
    EXPECT_EQ(form_->Memo2->Text(), u"");
    form_->Memo1->SetText(u"x");
    driver::Click(*form_->SpeedButton7);
    EXPECT_EQ(form_->Memo1->Text(), u"");
}

// The buttons apply the conversions' rules at their edges.
TEST_F(CommandTest, TheConversionButtonsFollowTheRulesAtTheirEdges) {
    for (const corvalen::test::FormRuleCase& c : corvalen::test::kDecodeRuleCases) {
        form_->Memo1->SetText(c.text);
        driver::Click(*form_->SpeedButton6);
        EXPECT_EQ(form_->Memo2->Text(), c.converted) << Show(c.text);
    }
    for (const corvalen::test::FormRuleCase& c : corvalen::test::kEncodeRuleCases) {
        form_->Memo2->SetText(c.text);
        driver::Click(*form_->SpeedButton7);
        EXPECT_EQ(form_->Memo1->Text(), c.converted) << Show(c.text);
    }
}

// The comparison: the box it shows and the unit it selects.
struct CompareCase {
    const char* name;
    std::u16string left;
    std::u16string right;
    const char16_t* message;
    std::size_t selected;  // with a difference: its offset in both panes
};

TEST_F(CommandTest, CompareReportsAndSelectsTheFirstDifference) {
    constexpr std::size_t kUnchanged = std::u16string::npos;
    const CompareCase cases[] = {
        {"both empty", u"", u"", u"文件完全一致!", kUnchanged},
        {"identical", u"a\r\nb", u"a\r\nb", u"文件完全一致!", kUnchanged},
        {"an extra line break", u"ab", u"ab\r\n", u"两边文件长度不一致!", kUnchanged},
        {"ab and ac", u"ab", u"ac", u"发现不一致之处!\n左窗第 1 行，第 2 列", 1},
        {"letter case", u"Caption", u"CAPTION", u"发现不一致之处!\n左窗第 1 行，第 2 列", 1},
        {"first unit", u"xbc", u"ybc", u"发现不一致之处!\n左窗第 1 行，第 1 列", 0},
        {"after line breaks", u"ab\r\ncd\r\nef", u"ab\r\ncd\r\neX",
         u"发现不一致之处!\n左窗第 3 行，第 2 列", 9},
        {"several differences", u"a\r\n12345", u"a\r\n1x3x5",
         u"发现不一致之处!\n左窗第 2 行，第 2 列", 4},
        {"a CR against a letter", u"a\r\nb", u"ab\r\n", u"发现不一致之处!\n左窗第 1 行，第 2 列",
         1},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.name);
        form_->Memo1->SetText(c.left);
        form_->Memo2->SetText(c.right);
        form_->Memo1->SetSelStart(0);
        form_->Memo2->SetSelStart(0);
        const BoxSeen box = RunBoxCommand(form_->SpeedButton10);
        EXPECT_EQ(box.caption, u"报告");
        EXPECT_EQ(box.text, c.message) << Show(box.text);
        EXPECT_EQ(box.icon, TBoxIcon::Information);
        EXPECT_EQ(box.buttons, 1);
        for (TMemo* pane : {form_->Memo1, form_->Memo2}) {
            SCOPED_TRACE(pane->Name());
            if (c.selected == kUnchanged) {
                EXPECT_EQ(pane->SelStart(), 0u);
                EXPECT_EQ(pane->SelLength(), 0u);
            } else {
                // A selected CR may take its LF along: a pane whose widget keeps a line break
                // as one position cannot select half of it.
                const bool lineBreak = pane->Text()[c.selected] == u'\r';
                EXPECT_EQ(pane->SelStart(), c.selected);
                if (lineBreak) {
                    EXPECT_GE(pane->SelLength(), 1u);
                    EXPECT_LE(pane->SelLength(), 2u);
                } else {
                    EXPECT_EQ(pane->SelLength(), 1u);
                }
            }
        }
    }
}

// The second line of the box: where the first difference stands in the left pane.
TEST_F(CommandTest, CompareTellsTheLineAndColumnOfTheDifference) {
    const std::tuple<const char*, std::u16string, std::u16string, const char16_t*> cases[] = {
        {"first unit", u"xbc", u"ybc", u"左窗第 1 行，第 1 列"},
        {"third line", u"ab\r\ncd\r\nef", u"ab\r\ncd\r\neX", u"左窗第 3 行，第 2 列"},
        {"a CR against a letter", u"a\r\nb", u"ab\r\n", u"左窗第 1 行，第 2 列"},
        {"after a character outside the BMP", u"\U0001F600ab", u"\U0001F600aX",
         u"左窗第 1 行，第 4 列"},
    };
    for (const auto& [name, left, right, where] : cases) {
        SCOPED_TRACE(name);
        form_->Memo1->SetText(left);
        form_->Memo2->SetText(right);
        const BoxSeen box = RunBoxCommand(form_->SpeedButton10);
        EXPECT_EQ(box.text, u"发现不一致之处!\n" + std::u16string(where)) << Show(box.text);
    }
}

TEST_F(CommandTest, CompareScrollsBothPanesToTheDifference) {
    std::u16string text;
    for (int i = 0; i < 300; ++i)
        text += u"Caption = #20013#25991 and some more text\r\n";
    std::u16string other = text;
    const std::size_t at = text.size() - 10;
    other[at] = u'!';
    form_->Memo1->SetText(text);
    form_->Memo2->SetText(other);
    RunBoxCommand(form_->SpeedButton10);
    for (TMemo* pane : {form_->Memo1, form_->Memo2}) {
        SCOPED_TRACE(pane->Name());
        EXPECT_EQ(pane->SelStart(), at);
        EXPECT_EQ(pane->SelLength(), 1u);
        EXPECT_GT(driver::FirstVisibleLine(*pane), 0);
        EXPECT_TRUE(driver::CaretVisible(*pane));
    }
}

// The contact command as this build has it: with the address it was built with (the sanitizer
// build of the test command has one), or without one.
constexpr bool kHasContactAddress = sizeof(CORVALEN_CONTACT_ADDRESS) > 1;

TEST_F(CommandTest, ContactOpensTheMailLink) {
    if (!kHasContactAddress) GTEST_SKIP() << "this build has no contact address";
    driver::LinkCatcher catcher;
    form_->Memo1->SetText(u"left");
    driver::Click(*form_->SpeedButton5);
    const std::vector<std::u16string> links = catcher.Links();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0], u"mailto:" CORVALEN_CONTACT_ADDRESS "?Subject=关于Corvalen");
    EXPECT_EQ(form_->Memo1->Text(), u"left");
}

TEST_F(CommandTest, ContactWithoutAnAddressSaysSoAndMailsNobody) {
    if (kHasContactAddress) GTEST_SKIP() << "this build has a contact address";
    driver::LinkCatcher catcher;
    const BoxSeen box = RunBoxCommand(form_->SpeedButton5);
    EXPECT_TRUE(catcher.Links().empty());
    EXPECT_EQ(box.icon, TBoxIcon::Information);
    EXPECT_EQ(box.caption, u"联系作者");
    EXPECT_EQ(box.text, u"这个版本的程序没有作者的联系地址。");
}

TEST_F(CommandTest, ContactWithoutAMailProgramShowsTheAddress) {
    if (!kHasContactAddress) GTEST_SKIP() << "this build has no contact address";
    driver::LinkCatcher catcher(/*refuse=*/true);
    const BoxSeen box = RunBoxCommand(form_->SpeedButton5);
    EXPECT_EQ(catcher.Links().size(), 1u) << "the link was offered first";
    EXPECT_EQ(box.icon, TBoxIcon::Information);
    EXPECT_EQ(box.caption, u"联系作者");
    EXPECT_NE(box.text.find(u"" CORVALEN_CONTACT_ADDRESS), std::u16string::npos) << Show(box.text);
}

TEST_F(CommandTest, DroppingAFileReadsItLikeTheReadCommand) {
    const std::u16string path = PathIn(u"dropped.dfm");
    WriteBytes(path,
               "\xEF\xBB\xBF"
               "dropped\n");
    form_->Memo1->SetText(u"left");
    ASSERT_TRUE(driver::DropFile(*form_->Memo2, path));
    EXPECT_EQ(form_->Memo2->Text(), u"dropped\r\n");
    EXPECT_EQ(form_->Memo1->Text(), u"left");
    EXPECT_EQ(RunFileCommand(form_->SpeedButton8, u"").offeredPath, path);

    // The file vanishes between the drag and the drop.
    const std::u16string missing = PathIn(u"gone.dfm");
    BoxSeen box;
    {
        ModalAnswers answers;
        answers.Box(box);
        ASSERT_TRUE(driver::DropFile(*form_->Memo1, missing));
        for (int i = 0; i < 100 && !box.shown; ++i)
            driver::ProcessEvents();
    }
    EXPECT_TRUE(box.shown);
    ExpectFailureText(box.text, u"Cannot open file \"" + missing + u"\". ");
    EXPECT_EQ(form_->Memo1->Text(), u"left");
}

// A file named on the command line: read into the left pane, decoded into the right one, and
// offered by the next dialog; a failure shows the error box.
TEST_F(CommandTest, OpeningAFileReadsAndDecodesIt) {
    const std::u16string path = PathIn(u"named.dfm");
    WriteBytes(path, "Caption = #20013#25991\n");
    form_->OpenFiles({path});  // as the program hands on its arguments
    EXPECT_EQ(form_->Memo1->Text(), u"Caption = #20013#25991\r\n");
    EXPECT_EQ(form_->Memo2->Text(), u"Caption = '中文'\r\n");
    EXPECT_EQ(RunFileCommand(form_->SpeedButton9, u"").offeredPath, path);

    const std::u16string missing = PathIn(u"missing.dfm");
    BoxSeen box;
    {
        ModalAnswers answers;
        answers.Box(box);
        form_->OpenFiles({missing});
    }
    ASSERT_TRUE(box.shown);
    ExpectFailureText(box.text, u"Cannot open file \"" + missing + u"\". ");
    EXPECT_EQ(form_->Memo1->Text(), u"Caption = #20013#25991\r\n");
    EXPECT_EQ(form_->OpenDialog1->FileName, missing);
}

// Two files on the command line: read into the two panes as they are, nothing converted, so
// that the compare command compares them at once; a failure of one leaves the other read; names
// past the second are reported, not read.
TEST_F(CommandTest, OpeningTwoFilesReadsThemSideBySide) {
    const std::u16string left = PathIn(u"left.dfm");
    const std::u16string right = PathIn(u"right.dfm");
    WriteBytes(left, "Caption = #20013\n");
    WriteBytes(right,
               "\xEF\xBB\xBF"
               "Caption = '中'\n");
    form_->OpenFiles({left, right});
    EXPECT_EQ(form_->Memo1->Text(), u"Caption = #20013\r\n");
    EXPECT_EQ(form_->Memo2->Text(), u"Caption = '中'\r\n");
    EXPECT_EQ(RunBoxCommand(form_->SpeedButton10).text, u"两边文件长度不一致!");

    const std::u16string missing = PathIn(u"missing.dfm");
    WriteBytes(left, "other");
    BoxSeen failed;
    {
        ModalAnswers answers;
        answers.Box(failed);
        form_->OpenFiles({missing, left});
    }
    ASSERT_TRUE(failed.shown);
    ExpectFailureText(failed.text, u"Cannot open file \"" + missing + u"\". ");
    EXPECT_EQ(form_->Memo1->Text(), u"Caption = #20013\r\n");
    EXPECT_EQ(form_->Memo2->Text(), u"other") << "the second file is read all the same";

    const std::u16string third = PathIn(u"third.dfm");
    WriteBytes(third, "third");  // it could be read: it is not
    BoxSeen extra;
    {
        ModalAnswers answers;
        answers.Box(extra);
        form_->OpenFiles({right, left, third});
    }
    ASSERT_TRUE(extra.shown);
    EXPECT_EQ(extra.text, u"一次只读取两个文件；没有读取：\n" + third) << Show(extra.text);
    EXPECT_EQ(form_->Memo1->Text(), u"Caption = '中'\r\n");
    EXPECT_EQ(form_->Memo2->Text(), u"other");
}

// Ctrl+Z in a pane that a command replaced brings its text back, and Ctrl+Z again the new one;
// an edit typed since is undone first, by the pane's own undo.
TEST_F(CommandTest, UndoBringsBackWhatACommandReplaced) {
    form_->Memo1->SetText(u"Caption = #20013");
    form_->Memo2->SetText(u"");
    driver::TypeText(*form_->Memo2, u"hand edits");
    ASSERT_EQ(form_->Memo2->Text(), u"hand edits");
    driver::Click(*form_->SpeedButton6);
    ASSERT_EQ(form_->Memo2->Text(), u"Caption = '中'");
    form_->Memo2->SetFocus();
    driver::PressKey(*form_->Memo2, 90, ssCtrl);
    EXPECT_EQ(form_->Memo2->Text(), u"hand edits");
    EXPECT_EQ(form_->Memo1->Text(), u"Caption = #20013") << "the other pane is untouched";
    driver::PressKey(*form_->Memo2, 90, ssCtrl);
    EXPECT_EQ(form_->Memo2->Text(), u"Caption = '中'");

    // A read replaces the pane as well.
    const std::u16string path = PathIn(u"read.dfm");
    WriteBytes(path, "from the file");
    RunFileCommand(form_->SpeedButton9, path);
    ASSERT_EQ(form_->Memo2->Text(), u"from the file");
    form_->Memo2->SetFocus();
    driver::TypeText(*form_->Memo2, u"x");
    driver::PressKey(*form_->Memo2, 90, ssCtrl);
    EXPECT_EQ(form_->Memo2->Text(), u"from the file") << "the typed x is undone first";
    driver::PressKey(*form_->Memo2, 90, ssCtrl);
    EXPECT_EQ(form_->Memo2->Text(), u"Caption = '中'");
}

// The pane's context menu, as a right click opens it, offers Undo whenever Ctrl+Z would undo:
// after a conversion, a read or a drop replaced the pane, not only after typing.
TEST_F(CommandTest, TheContextMenusUndoIsEnabledWheneverCtrlZWouldUndo) {
    TMemo& pane = *form_->Memo2;
    EXPECT_FALSE(driver::ContextMenuUndo(pane, false)) << "nothing to undo yet";
    pane.SetFocus();
    driver::TypeText(pane, u"typed");
    EXPECT_TRUE(driver::ContextMenuUndo(pane, true)) << "after typing";
    EXPECT_EQ(pane.Text(), u"");

    form_->Memo1->SetText(u"Caption = #20013");
    driver::Click(*form_->SpeedButton6);
    ASSERT_EQ(pane.Text(), u"Caption = '中'");
    EXPECT_TRUE(driver::ContextMenuUndo(pane, true)) << "after a conversion";
    EXPECT_EQ(pane.Text(), u"");
    EXPECT_TRUE(driver::ContextMenuUndo(pane, true)) << "undo again";
    EXPECT_EQ(pane.Text(), u"Caption = '中'");

    const std::u16string read = PathIn(u"read.dfm");
    WriteBytes(read, "from the file");
    RunFileCommand(form_->SpeedButton9, read);
    ASSERT_EQ(pane.Text(), u"from the file");
    EXPECT_TRUE(driver::ContextMenuUndo(pane, true)) << "after a read";
    EXPECT_EQ(pane.Text(), u"Caption = '中'");

    const std::u16string dropped = PathIn(u"dropped.dfm");
    WriteBytes(dropped, "dropped");
    ASSERT_TRUE(driver::DropFile(pane, dropped));
    ASSERT_EQ(pane.Text(), u"dropped");
    EXPECT_TRUE(driver::ContextMenuUndo(pane, true)) << "after a drop";
    EXPECT_EQ(pane.Text(), u"Caption = '中'");
    EXPECT_EQ(form_->Memo1->Text(), u"Caption = #20013") << "the other pane is untouched";

    // It takes back one step, as Ctrl+Z does: of two typings apart, the last.
    pane.SetSelStart(pane.Text().size());
    driver::TypeText(pane, u"ab");
    pane.SetSelStart(0);
    pane.SetSelLength(0);
    driver::TypeText(pane, u"cd");
    ASSERT_EQ(pane.Text(), u"cdCaption = '中'ab");
    EXPECT_TRUE(driver::ContextMenuUndo(pane, true)) << "after two typings";
    EXPECT_EQ(pane.Text(), u"Caption = '中'ab");
}

// A real form file through the whole round: read, decode, encode, save.
TEST_F(CommandTest, CorpusFileRoundTrip) {
    const std::string corpus = CORVALEN_CORPUS_DIR "/oudream__design-patterns__ClientForm.dfm";
    const std::u16string source(corpus.begin(), corpus.end());
    const std::string original = ReadBytes(source);
    ASSERT_FALSE(original.empty());
    RunFileCommand(form_->SpeedButton3, source);
    driver::Click(*form_->SpeedButton6);
    EXPECT_NE(form_->Memo2->Text().find(u"观察者(Observer)模式"), std::u16string::npos);
    form_->Memo1->SetText(u"");
    driver::Click(*form_->SpeedButton7);
    const std::u16string saved = PathIn(u"saved.dfm");
    RunFileCommand(form_->SpeedButton8, saved);
    EXPECT_EQ(ReadBytes(saved), original);
}

}  // namespace
