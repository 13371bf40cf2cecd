// Draws the window at its designed size with a real form file read into the left pane and
// decoded into the right one, and saves the picture:
//     xvfb-run -s "-screen 0 1280x800x24" window_screenshot <picture.png> [form file]
// With "--compare" before the picture's name: the panes made to differ and the screen taken
// while the comparison's box shows. With "--find": the screen taken with the find dialog open
// over the left pane, its first "Caption" found.
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "Application.h"
#include "QtCommon.h"
#include "Unit1.h"

int main(int argc, char* argv[]) {
    InitializeApplication(argc, argv);
    const bool compare = argc > 1 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--compare");
    const bool find = argc > 1 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--find");
    if (compare || find) {
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_screenshot <picture.png> [form file]\n");
        return 2;
    }
    const QString picture = QString::fromLocal8Bit(argv[1]);
    const QString formFile =
        argc > 2 ? QString::fromLocal8Bit(argv[2])
                 : QStringLiteral(CORVALEN_CORPUS_DIR "/oudream__design-patterns__ClientForm.dfm");

    TForm1 form;
    form.ShowNormal(1014, 711);
    auto* window = static_cast<QWidget*>(form.Handle());
    if (!QTest::qWaitForWindowExposed(window)) return 1;
    form.Memo1->LoadFromFile(ToU16String(formFile));
    form.SpeedButton6->Click();
    form.Memo1->SetFocus();
    QTest::qWait(200);
    if (compare) {
        std::u16string changed = form.Memo1->Text();
        changed[changed.find(u"Caption")] = u'c';
        form.Memo2->SetText(changed);
        bool saved = false;
        QTimer::singleShot(500, [&] {
            saved = QGuiApplication::primaryScreen()->grabWindow(0).save(picture);
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
        });
        form.SpeedButton10->Click();
        return saved ? 0 : 1;
    }
    if (find) {
        // Ctrl+F with "Caption" selected, then the dialog's "find next".
        const std::size_t at = form.Memo1->Text().find(u"Caption");
        form.Memo1->SetSelStart(at);
        form.Memo1->SetSelLength(7);
        form.Memo1->KeyDown(kVirtualKeyF, ssCtrl);
        form.FindDialog().FindNext(u"Caption", false, true);
        QTest::qWait(500);
        return QGuiApplication::primaryScreen()->grabWindow(0).save(picture) ? 0 : 1;
    }
    if (!window->grab().save(picture)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
