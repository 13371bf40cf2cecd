#include "Form.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

namespace {
const QSize kAssumedFrame(16, 39);
}

TForm::TForm(QWidget* parent) : QWidget(parent) {}

void TForm::SetOuterMinimumSize(QSize outer) {
    outerMinimum_ = outer;
    UpdateMinimumSize();
}

QSize TForm::FrameSize() const {
    const QWindow* window = windowHandle();
    if (!window || !isVisible()) return kAssumedFrame;
    const QMargins m = window->frameMargins();
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

void TForm::UpdateMinimumSize() {
    const QSize minimum = outerMinimum_.isEmpty()
                              ? QSize(0, 0)
                              : (outerMinimum_ - FrameSize()).expandedTo(QSize(0, 0));
    if (minimum != minimumSize()) setMinimumSize(minimum);
}

void TForm::CentreOnScreen() {
    if (QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        const QSize outer = size() + FrameSize();
        move(available.x() + (available.width() - outer.width()) / 2,
             available.y() + (available.height() - outer.height()) / 2);
    }
}

void TForm::ShowMaximizedCentred() {
    // Restored, the window comes back to this place: centred, with the frame assumed when the
    // window system has not told it yet.
    CentreOnScreen();
    showMaximized();
}

bool TForm::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::LayoutRequest:
            aligned_.Arrange(this, rect());
            return true;
        case QEvent::WindowStateChange:
        case QEvent::Show:
        case QEvent::Move:
            // The window system tells the frame only once the window is up.
            UpdateMinimumSize();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void TForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    aligned_.Arrange(this, rect());
    UpdateMinimumSize();
    emit Resized();
}
