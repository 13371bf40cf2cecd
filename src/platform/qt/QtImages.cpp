/*
 * Reads PNG files with the built-in reader only, and builds an icon from one file for each size,
 * filling the size into the pattern.
 */
#include "QtImages.h"

#include <QImageReader>

QPixmap LoadPng(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);  // the built-in PNG reader, no plugin search
    return QPixmap::fromImage(reader.read());
}

QIcon LoadPngIcon(const QString& pattern, std::initializer_list<int> sizes) {
    QIcon icon;
    for (int size : sizes)
        icon.addPixmap(LoadPng(pattern.arg(size)));
    return icon;
}
