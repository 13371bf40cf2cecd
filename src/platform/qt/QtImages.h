// Images of the program's own, read without asking Qt's image plugins: finding a reader among
// the plugins loads every one of them, a cost at every start.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// A PNG image; null when it cannot be read.
QPixmap LoadPng(const QString& path);

// An icon of PNG images of several sizes; pattern holds "%1" for the size.
QIcon LoadPngIcon(const QString& pattern, std::initializer_list<int> sizes);
