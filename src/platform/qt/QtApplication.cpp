// The application on Qt: one QApplication for the program's life, the window icon, the loop.
#include <QApplication>

#include "Application.h"
#include "Images.h"
#include "QtText.h"

void InitializeApplication(int& argc, char** argv) {
    if (QCoreApplication::instance()) return;
    // The icons live in this static library: register them with the program.
    Q_INIT_RESOURCE(resources);
    // Lives as long as the program: widgets may be destroyed after main's last statement.
    new QApplication(argc, argv);
    QApplication::setWindowIcon(LoadPngIcon(QStringLiteral(":/corvalen-%1.png"), {16, 24, 32, 48}));
}

void RunApplication() {
    QApplication::exec();
}

void ProcessMessages() {
    QApplication::processEvents();
}

std::u16string ApplicationExePath() {
    return ToU16String(QCoreApplication::applicationFilePath());
}
