/*
 * Hands a link to the desktop's handler through Qt's desktop services.
 */
#include "Shell.h"

#include <QDesktopServices>
#include <QUrl>

#include "QtText.h"

void OpenLink(std::u16string_view link) {
    QDesktopServices::openUrl(QUrl(ToQString(link)));
}
