#include "Panel.h"

#include <QEvent>

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
}

bool TPanel::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        aligned_.Arrange(this, contentsRect());
        return true;
    }
    return QFrame::event(event);
}

void TPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    aligned_.Arrange(this, contentsRect());
}
