/*
 * Converts a form font to a QFont, using the height's magnitude as a pixel size.
 */
#include "QtCommon.h"

QFont ToQFont(const TFont& font) {
    QFont qfont(ToQString(font.Name));
    if (font.Height < 0) {
        qfont.setPixelSize(-font.Height);
    } else if (font.Height > 0) {
        qfont.setPixelSize(font.Height);
    }
    return qfont;
}
