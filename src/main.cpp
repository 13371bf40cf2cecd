// Corvalen: starts the one window and runs until it is closed. A failure on the way is shown
// in the error box; the program always ends with 0.
#include <QApplication>

#include <memory>
#include <optional>

#include "CommandGuard.h"
#include "Images.h"
#include "Unit1.h"

#ifdef CORVALEN_STARTUP_PROBE
#include "StartupProbe.h"  // only in the start-up benchmark's build of this file
#endif

int main(int argc, char* argv[]) {
    std::optional<QApplication> application;
    std::unique_ptr<TForm1> form;
    RunGuarded([&] {
        application.emplace(argc, argv);
        QApplication::setWindowIcon(
            LoadPngIcon(QStringLiteral(":/corvalen-%1.png"), {16, 24, 32, 48}));
        form = std::make_unique<TForm1>();
#ifdef CORVALEN_STARTUP_PROBE
        new StartupProbe(form.get());
#endif
        form->ShowMaximizedCentred();
        QApplication::exec();
    });
    form.reset();
    Form1 = nullptr;
    return 0;
}
