/*
 * Lays out a container's aligned children by reading each one's "align" property and cutting its
 * slot from a shrinking area rectangle. Arrange gathers and sorts the children only while order_
 * is empty, so the order stays fixed after the first call. SetControlWidth resizes a control and
 * then asks its parent to lay out again.
 */
#include "Align.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

TAlign AlignOf(const QWidget* control) {
    const QString align = control->property("align").toString();
    if (align == QLatin1String("top")) return TAlign::Top;
    if (align == QLatin1String("left")) return TAlign::Left;
    if (align == QLatin1String("right")) return TAlign::Right;
    if (align == QLatin1String("client")) return TAlign::Client;
    return TAlign::None;
}

void AlignedChildren::Arrange(QWidget* container, QRect area) {
    if (order_.empty()) {
        for (QObject* child : container->children()) {
            auto* control = qobject_cast<QWidget*>(child);
            if (control && !control->isWindow() && AlignOf(control) != TAlign::None)
                order_.push_back(control);
        }
        // Along each side by position; a right-aligned child further right is placed first.
        std::stable_sort(order_.begin(), order_.end(), [](QWidget* a, QWidget* b) {
            // Comparing the enum values first groups every Top child before every Left, Right and
            // Client one, so top children take their full width before the sides are cut.
            if (AlignOf(a) != AlignOf(b)) return AlignOf(a) < AlignOf(b);
            if (AlignOf(a) == TAlign::Right) return a->x() > b->x();
            return AlignOf(a) == TAlign::Top ? a->y() < b->y() : a->x() < b->x();
        });
    }
    for (QWidget* control : order_) {
        switch (AlignOf(control)) {
            case TAlign::Top:
                control->setGeometry(area.left(), area.top(), area.width(), control->height());
                area.setTop(area.top() + control->height());
                break;
            case TAlign::Left:
                control->setGeometry(area.left(), area.top(), control->width(), area.height());
                area.setLeft(area.left() + control->width());
                break;
            case TAlign::Right:
                // A QRect's right() is inclusive, hence the +1. With an area from 0 to 99, a
                // 20-wide control lands at x 80 and the area's right becomes 79.
                control->setGeometry(area.right() + 1 - control->width(), area.top(),
                                     control->width(), area.height());
                area.setRight(area.right() - control->width());
                break;
            case TAlign::Client:
                // The client child takes whatever is left. The clamps keep its size at 0 when the
                // sides have taken more than the area.
                control->setGeometry(area.left(), area.top(), std::max(area.width(), 0),
                                     std::max(area.height(), 0));
                break;
            case TAlign::None:
                break;
        }
    }
}

void SetControlWidth(QWidget* control, int width) {
    control->resize(std::max(width, 0), control->height());
    if (QWidget* container = control->parentWidget()) {
        // sendEvent delivers the layout request synchronously, so the container has realigned
        // before this returns.
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(container, &request);
    }
}
