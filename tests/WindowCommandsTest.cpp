// The ten commands end to end on the real window: the real file dialog and message boxes are
// answered from a timer, as a user would answer them.
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>

#include "CodeConversion.h"
#include "WindowTestSupport.h"

namespace {

const QString kTitle = QStringLiteral("Windowcommandstest");  // the error boxes' caption

// A failure message ends with the system's own reason text; these tests know POSIX's.
#ifdef _WIN32
#define SKIP_WITHOUT_POSIX_MESSAGES() GTEST_SKIP() << "the reason texts checked are POSIX's"
#else
#define SKIP_WITHOUT_POSIX_MESSAGES()
#endif

class CommandTest : public FormTest {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        ShowAt(1014);
    }

    // Runs the command of button with the file dialog answered by typing fileName (an empty
    // one cancels); returns what the dialog showed.
    DialogSeen RunFileCommand(TSpeedButton* button, const QString& fileName) {
        DialogSeen seen;
        auto answer = AnswerFileDialog(seen, fileName);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(seen.shown) << "no file dialog";
        return seen;
    }

    // Runs the command of button and closes the one box it shows.
    BoxSeen RunBoxCommand(TSpeedButton* button) {
        BoxSeen seen;
        auto answer = CloseNextBox(seen);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(seen.shown) << "no message box";
        return seen;
    }
};

// The four file commands: which button, which dialog title, which pane, read or save.
struct FileCommandCase {
    TSpeedButton* Ui_TForm1::*button;
    const char16_t* title;
    TMemo* Ui_TForm1::*pane;
    bool reads;
};

const FileCommandCase kFileCommands[] = {
    {&Ui_TForm1::SpeedButton3, u"左窗读取文件", &Ui_TForm1::Memo1, true},
    {&Ui_TForm1::SpeedButton9, u"右窗读取文件", &Ui_TForm1::Memo2, true},
    {&Ui_TForm1::SpeedButton8, u"左窗存入文件", &Ui_TForm1::Memo1, false},
    {&Ui_TForm1::SpeedButton1, u"右窗存入文件", &Ui_TForm1::Memo2, false},
};

TEST_F(CommandTest, FileCommandsReadAndSaveTheirPane) {
    int n = 0;
    for (const FileCommandCase& c : kFileCommands) {
        SCOPED_TRACE(QString::fromUtf16(c.title).toStdString());
        TMemo* pane = form_.get()->*c.pane;
        TMemo* other = pane == form_->Memo1 ? form_->Memo2 : form_->Memo1;
        pane->SetText(u"pane before");
        other->SetText(u"other pane");
        // A file without an extension: none is added.
        const QString path = PathIn(QStringLiteral("file%1").arg(++n));
        if (c.reads) WriteFile(path, "line 1\nline 2 #20013");

        const DialogSeen seen = RunFileCommand(form_.get()->*c.button, path);
        EXPECT_EQ(seen.title, QString::fromUtf16(c.title));
        EXPECT_EQ(seen.acceptLabel, QStringLiteral("确定"));
        EXPECT_EQ(seen.filters, QStringList{QStringLiteral("所有文件(*.*)")});
        if (c.reads) {
            EXPECT_EQ(pane->Text(), u"line 1\r\nline 2 #20013");
        } else {
            EXPECT_EQ(ReadFile(path), QByteArray("pane before"));
            EXPECT_EQ(pane->Text(), u"pane before");
        }
        EXPECT_EQ(other->Text(), u"other pane");
        EXPECT_EQ(form_->OpenDialog1->FileName, path);
    }
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files).size(), 4) << "no other file made";
}

TEST_F(CommandTest, TheLastConfirmedPathIsOfferedByEveryFileCommand) {
    const QString path = PathIn(QStringLiteral("form.dfm"));
    WriteFile(path, "left text");
    EXPECT_TRUE(RunFileCommand(form_->SpeedButton3, path).offeredPath.isEmpty());
    form_->Memo2->SetText(u"right text");
    // Saving over the file that was read asks nothing and replaces it.
    EXPECT_EQ(RunFileCommand(form_->SpeedButton1, path).offeredPath, path);
    EXPECT_EQ(ReadFile(path), QByteArray("right text"));
    for (const FileCommandCase& c : kFileCommands) {
        SCOPED_TRACE(QString::fromUtf16(c.title).toStdString());
        EXPECT_EQ(RunFileCommand(form_.get()->*c.button, QString()).offeredPath, path);
    }
}

TEST_F(CommandTest, CancellingChangesNothing) {
    const QString kept = PathIn(QStringLiteral("kept.txt"));
    WriteFile(kept, "kept");
    RunFileCommand(form_->SpeedButton3, kept);
    form_->Memo1->SetText(u"left");
    form_->Memo2->SetText(u"right");
    for (const FileCommandCase& c : kFileCommands) {
        SCOPED_TRACE(QString::fromUtf16(c.title).toStdString());
        RunFileCommand(form_.get()->*c.button, QString());
        EXPECT_EQ(form_->Memo1->Text(), u"left");
        EXPECT_EQ(form_->Memo2->Text(), u"right");
        EXPECT_EQ(form_->OpenDialog1->FileName, kept);
        EXPECT_EQ(ReadFile(kept), QByteArray("kept"));
    }
}

TEST_F(CommandTest, TheDialogListsNamesWithoutADot) {
    WriteFile(PathIn(QStringLiteral("with.dot")), "");
    WriteFile(PathIn(QStringLiteral("nodot")), "");
    form_->OpenDialog1->FileName = PathIn(QStringLiteral("with.dot"));
    QStringList listed;
    ModalAnswer answer(QFileDialog::staticMetaObject, [&](QWidget* modal) {
        auto* view = modal->findChild<QListView*>(QStringLiteral("listView"));
        // The folder is read in the background: wait until both names are there.
        for (int i = 0; view && i < 200 && listed.size() < 2; ++i) {
            QTest::qWait(10);
            listed.clear();
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row)
                listed << view->model()->index(row, 0, root).data().toString();
        }
        static_cast<QDialog*>(modal)->reject();
    });
    QTest::mouseClick(form_->SpeedButton3, Qt::LeftButton);
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"nodot", "with.dot"}));
}

TEST_F(CommandTest, TheAcceptButtonKeepsItsLabelWithAFolderSelected) {
    QDir(folder_.path()).mkdir(QStringLiteral("folder"));
    form_->OpenDialog1->FileName = PathIn(QStringLiteral("file"));
    QString label;
    ModalAnswer answer(QFileDialog::staticMetaObject, [&](QWidget* modal) {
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
        static_cast<QDialog*>(modal)->reject();
    });
    QTest::mouseClick(form_->SpeedButton9, Qt::LeftButton);
    EXPECT_EQ(label, QStringLiteral("确定"));
}

TEST_F(CommandTest, AFailingReadShowsTheErrorAndKeepsThePanes) {
    SKIP_WITHOUT_POSIX_MESSAGES();
    form_->Memo1->SetText(u"left");
    form_->Memo2->SetText(u"right");
    const QString missing = PathIn(QStringLiteral("missing.txt"));
    BoxSeen box;
    auto answerBox = CloseNextBox(box);
    RunFileCommand(form_->SpeedButton3, missing);  // a name that does not exist is accepted
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.caption, kTitle);
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons.size(), 1);
    EXPECT_EQ(box.owner, form_.get());
    EXPECT_EQ(box.text, "Cannot open file \"" + missing + "\". No such file or directory.");
    EXPECT_EQ(form_->Memo1->Text(), u"left");
    EXPECT_EQ(form_->Memo2->Text(), u"right");
    EXPECT_EQ(form_->OpenDialog1->FileName, missing);
}

TEST_F(CommandTest, AFailingSaveShowsTheErrorAndKeepsThePanes) {
    SKIP_WITHOUT_POSIX_MESSAGES();
    form_->Memo1->SetText(u"left");
    form_->Memo2->SetText(u"right");
    const QString inMissingFolder = PathIn(QStringLiteral("no such folder/out.txt"));
    BoxSeen box;
    auto answerBox = CloseNextBox(box);
    RunFileCommand(form_->SpeedButton1, inMissingFolder);
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.caption, kTitle);
    EXPECT_EQ(box.text,
              "Cannot create file \"" + inMissingFolder + "\". No such file or directory.");
    EXPECT_EQ(form_->Memo1->Text(), u"left");
    EXPECT_EQ(form_->Memo2->Text(), u"right");
    EXPECT_FALSE(QFileInfo::exists(inMissingFolder));
}

// The copy commands: the pane's whole text, whatever is selected, and nothing else.
struct CopyCase {
    const char* name;
    TSpeedButton* Ui_TForm1::*button;
    TMemo* Ui_TForm1::*pane;
    std::u16string text;
    QString expected;
};

TEST_F(CommandTest, CopyPutsTheWholePaneOnTheClipboard) {
    const CopyCase cases[] = {
        {"left", &Ui_TForm1::SpeedButton4, &Ui_TForm1::Memo1, u"a\r\n中文\r\n", "a\n中文\n"},
        {"right", &Ui_TForm1::SpeedButton2, &Ui_TForm1::Memo2, u"x\u00A0y", "x\u00A0y"},
        {"empty left", &Ui_TForm1::SpeedButton4, &Ui_TForm1::Memo1, u"", ""},
        {"empty right", &Ui_TForm1::SpeedButton2, &Ui_TForm1::Memo2, u"", ""},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        form_->Memo1->SetText(u"left pane");
        form_->Memo2->SetText(u"right pane");
        TMemo* pane = form_.get()->*c.pane;
        pane->SetText(c.text);
        pane->SetSelStart(1);
        pane->SetSelLength(1);
        auto* old = new QMimeData;
        old->setHtml(QStringLiteral("<b>before</b>"));
        QApplication::clipboard()->setMimeData(old);
        QTest::mouseClick(form_.get()->*c.button, Qt::LeftButton);
        const QMimeData* data = QApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->formats(), QStringList{"text/plain"});
        QString expected = c.expected;
#ifdef _WIN32
        expected.replace("\n", "\r\n");
#endif
        EXPECT_EQ(data->text(), expected) << Show(data->text());
    }
}

TEST_F(CommandTest, DecodeAndEncodeReplaceTheOtherPane) {
    const std::u16string coded = u"Caption = #20013#25991'(x)'\r\nName = 'a'";
    form_->Memo1->SetText(coded);
    form_->Memo2->SetText(u"unsaved edits");
    QTest::mouseClick(form_->SpeedButton6, Qt::LeftButton);
    EXPECT_EQ(form_->Memo2->Text(), u"Caption = '中文(x)'\r\nName = 'a'");
    EXPECT_EQ(form_->Memo1->Text(), coded);

    form_->Memo2->SetText(u"Caption = '汉字'");
    form_->Memo1->SetText(u"unsaved edits");
    QTest::mouseClick(form_->SpeedButton7, Qt::LeftButton);
    EXPECT_EQ(form_->Memo1->Text(), u"Caption = #27721#23383");
    EXPECT_EQ(form_->Memo2->Text(), u"Caption = '汉字'");

    // An empty source empties the target.
    form_->Memo1->SetText(u"");
    QTest::mouseClick(form_->SpeedButton6, Qt::LeftButton);
    EXPECT_EQ(form_->Memo2->Text(), u"");
    form_->Memo1->SetText(u"x");
    QTest::mouseClick(form_->SpeedButton7, Qt::LeftButton);
    EXPECT_EQ(form_->Memo1->Text(), u"");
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
        {"ab and ac", u"ab", u"ac", u"发现不一致之处!", 1},
        {"letter case", u"Caption", u"CAPTION", u"发现不一致之处!", 1},
        {"first unit", u"xbc", u"ybc", u"发现不一致之处!", 0},
        {"after line breaks", u"ab\r\ncd\r\nef", u"ab\r\ncd\r\neX", u"发现不一致之处!", 9},
        {"several differences", u"a\r\n12345", u"a\r\n1x3x5", u"发现不一致之处!", 4},
        {"a CR against a letter", u"a\r\nb", u"ab\r\n", u"发现不一致之处!", 1},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.name);
        form_->Memo1->SetText(c.left);
        form_->Memo2->SetText(c.right);
        form_->Memo1->SetSelStart(0);
        form_->Memo2->SetSelStart(0);
        const BoxSeen box = RunBoxCommand(form_->SpeedButton10);
        EXPECT_EQ(box.caption, QStringLiteral("报告"));
        EXPECT_EQ(box.text, QString::fromUtf16(c.message));
        EXPECT_EQ(box.icon, QMessageBox::Information);
        EXPECT_EQ(box.buttons.size(), 1);
        for (TMemo* pane : {form_->Memo1, form_->Memo2}) {
            SCOPED_TRACE(pane->objectName().toStdString());
            if (c.selected == kUnchanged) {
                EXPECT_EQ(pane->SelStart(), 0u);
                EXPECT_EQ(pane->SelLength(), 0u);
            } else {
                // A selected CR takes its LF along: half a line break cannot be selected.
                const bool lineBreak = pane->Text()[c.selected] == u'\r';
                EXPECT_EQ(pane->SelStart(), c.selected);
                EXPECT_EQ(pane->SelLength(), lineBreak ? 2u : 1u);
            }
        }
    }
}

TEST_F(CommandTest, CompareScrollsBothPanesToTheDifference) {
    std::u16string text;
    for (int i = 0; i < 2000; ++i)
        text += u"Caption = #20013#25991 and some more text\r\n";
    std::u16string other = text;
    const std::size_t at = text.size() - 10;
    other[at] = u'!';
    form_->Memo1->SetText(text);
    form_->Memo2->SetText(other);
    RunBoxCommand(form_->SpeedButton10);
    for (TMemo* pane : {form_->Memo1, form_->Memo2}) {
        SCOPED_TRACE(pane->objectName().toStdString());
        EXPECT_EQ(pane->SelStart(), at);
        EXPECT_EQ(pane->SelLength(), 1u);
        EXPECT_GT(pane->verticalScrollBar()->value(), 0);
        EXPECT_TRUE(pane->viewport()->rect().contains(pane->cursorRect().center()));
    }
}

// Catches the links handed to the system's handler.
class LinkCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> links;
  public slots:
    void Open(const QUrl& url) { links << url; }
};

TEST_F(CommandTest, ContactOpensTheMailLink) {
    LinkCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "Open");
    form_->Memo1->SetText(u"left");
    QTest::mouseClick(form_->SpeedButton5, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    ASSERT_EQ(catcher.links.size(), 1);
    EXPECT_EQ(catcher.links[0].toString(),
              QStringLiteral("mailto:" CORVALEN_CONTACT_ADDRESS "?Subject=关于Corvalen"));
    EXPECT_EQ(form_->Memo1->Text(), u"left");
}

TEST_F(CommandTest, DroppingAFileReadsItLikeTheReadCommand) {
    SKIP_WITHOUT_POSIX_MESSAGES();
    const QString path = PathIn(QStringLiteral("dropped.dfm"));
    WriteFile(path,
              "\xEF\xBB\xBF"
              "dropped\n");
    form_->Memo1->SetText(u"left");
    ASSERT_TRUE(DropFile(form_->Memo2, path));
    EXPECT_EQ(form_->Memo2->Text(), u"dropped\r\n");
    EXPECT_EQ(form_->Memo1->Text(), u"left");
    EXPECT_EQ(RunFileCommand(form_->SpeedButton8, QString()).offeredPath, path);

    BoxSeen box;
    auto answerBox = CloseNextBox(box);
    const QString missing = PathIn(QStringLiteral("gone.dfm"));
    WriteFile(missing, "");
    QFile::remove(missing);
    // The file vanishes between the drag and the drop.
    ASSERT_TRUE(DropFile(form_->Memo1, missing));
    EXPECT_TRUE(box.shown);
    EXPECT_EQ(box.text, "Cannot open file \"" + missing + "\". No such file or directory.");
    EXPECT_EQ(form_->Memo1->Text(), u"left");
}

// A real form file through the whole round: read, decode, encode, save.
TEST_F(CommandTest, CorpusFileRoundTrip) {
    const QString source =
        QStringLiteral(CORVALEN_CORPUS_DIR "/oudream__design-patterns__ClientForm.dfm");
    const QByteArray original = ReadFile(source);
    ASSERT_FALSE(original.isEmpty());
    RunFileCommand(form_->SpeedButton3, source);
    QTest::mouseClick(form_->SpeedButton6, Qt::LeftButton);
    EXPECT_NE(form_->Memo2->Text().find(u"观察者(Observer)模式"), std::u16string::npos);
    form_->Memo1->SetText(u"");
    QTest::mouseClick(form_->SpeedButton7, Qt::LeftButton);
    const QString saved = PathIn(QStringLiteral("saved.dfm"));
    RunFileCommand(form_->SpeedButton8, saved);
    EXPECT_EQ(ReadFile(saved), original);
}

}  // namespace

#include "WindowCommandsTest.moc"
