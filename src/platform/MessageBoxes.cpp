#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

#include "Messages.h"
#include "QtText.h"

QWidget* ActiveOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() == Qt::Window) return window;
    }
    return nullptr;
}

namespace {

void ShowBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, ActiveOwner());
    box.setTextFormat(Qt::PlainText);  // a path or message is never markup
    box.exec();
}

}  // namespace

void ShowErrorBox(std::u16string_view message) {
    const QString text = ToQString(corvalen::ErrorBoxText(message));
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    const QString title = QString::fromStdString(
        corvalen::ApplicationTitle(QCoreApplication::applicationFilePath().toStdString()));
    ShowBox(QMessageBox::Critical, title, text);
}

void ShowInformationBox(std::u16string_view text, std::u16string_view caption) {
    ShowBox(QMessageBox::Information, ToQString(caption), ToQString(text));
}
