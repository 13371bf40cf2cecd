// The application on Qt: one QApplication for the program's life, its translations, the window
// icon, the loop, the busy cursor.
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

#include "Application.h"
#include "QtCommon.h"
#include "QtImages.h"

namespace {

// Swallows mouse and key input while it is installed.
class InputSwallower : public QObject {
  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Wheel:
            case QEvent::ShortcutOverride:
                return true;
            default:
                return false;
        }
    }
};

}  // namespace

void InitializeApplication(int& argc, char** argv) {
    if (QCoreApplication::instance()) return;
    // The icons live in this static library: register them with the program.
    Q_INIT_RESOURCE(resources);
    // Lives until FinalizeApplication, after every window is gone.
    auto* application = new QApplication(argc, argv);
    QApplication::setWindowIcon(LoadPngIcon(QStringLiteral(":/corvalen-%1.png"), {16, 24, 32, 48}));
    // Qt's own texts (the file dialog's, the boxes' buttons) in the user's language.
    auto* translator = new QTranslator(application);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    }
    // The program keeps no settings; Qt's file dialog would write its folder history to the
    // user's configuration. A folder below a device cannot be made, so nothing is ever written.
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null/corvalen"));
}

void FinalizeApplication() {
    delete QCoreApplication::instance();
}

void RunApplication() {
    QApplication::exec();
}

void ProcessMessages() {
    QApplication::processEvents();
}

std::vector<std::u16string> ApplicationArguments() {
    // Qt has taken its own options (-platform, -style, ...) out already.
    QStringList arguments = QCoreApplication::arguments();
    std::vector<std::u16string> result;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        result.push_back(ToU16String(arguments[i]));
    return result;
}

void SetBusyCursor(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void DiscardPendingInput() {
    // Input that reached the program while the command ran is handled now, into the filter.
    InputSwallower swallower;
    QCoreApplication::instance()->installEventFilter(&swallower);
    QApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&swallower);
}

std::u16string ApplicationExePath() {
    return ToU16String(QCoreApplication::applicationFilePath());
}
