// The start-up baseline: a Qt program that only shows an empty window, maximised.
#include <QApplication>
#include <QWidget>

#include "StartupProbe.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(1014, 711);
    new StartupProbe(&window);
    window.showMaximized();
    return QApplication::exec();
}
