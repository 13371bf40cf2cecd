// Corvalen: starts the one window and runs until it is closed. A failure on the way is shown
// in the error box; the program always ends with 0.
#include <QApplication>
#include <QIcon>

#include <memory>
#include <optional>

#include "CommandGuard.h"
#include "Unit1.h"

int main(int argc, char* argv[]) {
    std::optional<QApplication> application;
    std::unique_ptr<TForm1> form;
    RunGuarded([&] {
        application.emplace(argc, argv);
        QIcon icon;
        for (int size : {16, 24, 32, 48})
            icon.addFile(QStringLiteral(":/corvalen-%1.png").arg(size));
        QApplication::setWindowIcon(icon);
        form = std::make_unique<TForm1>();
        form->ShowMaximizedCentred();
        QApplication::exec();
    });
    form.reset();
    Form1 = nullptr;
    return 0;
}
