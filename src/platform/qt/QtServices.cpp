// Boxes, the clipboard and the shell on Qt.
#include "QtServices.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include <cstdio>

#include "Clipboard.h"
#include "MessageBoxes.h"
#include "QtText.h"
#include "Shell.h"

QWidget* ActiveOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() == Qt::Window) return window;
    }
    return nullptr;
}

void ShowMessageBox(TBoxIcon icon, std::u16string_view text, std::u16string_view caption) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No window can be shown: the message still reaches the user.
        std::fprintf(stderr, "%s\n", ToQString(text).toLocal8Bit().constData());
        return;
    }
    QMessageBox box(icon == TBoxIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                    ToQString(caption), ToQString(text), QMessageBox::Ok, ActiveOwner());
    box.setTextFormat(Qt::PlainText);  // a path or message is never markup
    box.exec();
}

void SetClipboardText(std::u16string_view paneText) {
    QString text = ToQString(paneText);
#ifndef _WIN32
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
#endif
    QGuiApplication::clipboard()->setText(text);
}

void OpenLink(std::u16string_view link) {
    QDesktopServices::openUrl(QUrl(ToQString(link)));
}
