#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

#include "Messages.h"
#include "QtText.h"

namespace {

void ShowBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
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
