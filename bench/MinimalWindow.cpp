// The start-up baseline: a Qt program that only shows an empty window, maximised. Built with the
// same probe as the real program's start-up build.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(1014, 711);
    window.showMaximized();
    return QApplication::exec();
}
