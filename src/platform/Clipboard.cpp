/*
 * Puts pane text on the Qt clipboard, turning CR LF breaks into LF outside Windows.
 */
#include "Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "QtText.h"

void SetClipboardText(std::u16string_view paneText) {
    QString text = ToQString(paneText);
#ifndef _WIN32
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
#endif
    QGuiApplication::clipboard()->setText(text);
}
