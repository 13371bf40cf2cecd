// What the Qt back end's files share: Qt's strings and the pane text of the plain C++ layers,
// fonts, rectangles, and the widget behind a parent control.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <string>
#include <string_view>

#include "Backend.h"
#include "Geometry.h"

inline QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

inline std::u16string ToU16String(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

// The form's font as Qt's: the height in pixels (negative, as the form gives it, or positive).
QFont ToQFont(const TFont& font);

inline QRect ToQRect(const TRect& r) {
    return QRect(r.Left, r.Top, std::max(r.Width, 0), std::max(r.Height, 0));
}

// Each native control on Qt is the widget itself.
inline QWidget* ParentWidget(NativeControl& parent) {
    return static_cast<QWidget*>(parent.Handle());
}
