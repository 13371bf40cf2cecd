/*
 * The Qt form and panel behind the platform's form and panel. The form gets an outer minimum size
 * and turns it into a client minimum by subtracting the window frame. It assumes the frame until
 * the window is shown, then reads it from the window system. It recomputes the minimum on showing,
 * moving, state changes and resizes, and reports each resize's client size to its TForm. The panel
 * is a raised one-pixel frame that shows itself as soon as it is made.
 */
#include "QtForm.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

#include "Form.h"
#include "QtCommon.h"

namespace {

// The frame of a Windows 10 window (8-pixel borders, 31-pixel caption), assumed until the
// window system tells the real one.
const QSize kAssumedFrame(16, 39);

}  // namespace

QtForm::QtForm(TForm& owner) : owner_(owner) {}

void QtForm::SetCaption(std::u16string_view caption) {
    setWindowTitle(ToQString(caption));
}

void QtForm::SetOuterMinimumSize(int width, int height) {
    outerMinimum_ = QSize(width, height);
    UpdateMinimumSize();
}

QSize QtForm::FrameSize() const {
    const QWindow* window = windowHandle();
    // With no native window, or while hidden, the assumed frame is used: an outer minimum of
    // 400×300 gives a client minimum of 384×261.
    if (!window || !isVisible()) return kAssumedFrame;
    const QMargins m = window->frameMargins();
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

void QtForm::UpdateMinimumSize() {
    // Qt limits the client area: the outer limit less the frame.
    const QSize minimum = outerMinimum_.isEmpty()
                              ? QSize(0, 0)
                              : (outerMinimum_ - FrameSize()).expandedTo(QSize(0, 0));
    // An empty outer minimum means no limit, and a negative difference is held at 0; the size is
    // set only when it changes, since this runs on every resize.
    if (minimum != minimumSize()) setMinimumSize(minimum);
}

void QtForm::CentreOnScreen() {
    if (QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        // Client size plus frame, so the whole window, title bar included, is centred in the
        // screen's available area.
        const QSize outer = size() + FrameSize();
        move(available.x() + (available.width() - outer.width()) / 2,
             available.y() + (available.height() - outer.height()) / 2);
    }
}

void QtForm::ShowMaximizedCentred() {
    // Restored, the window comes back to its designed size, centred.
    resize(owner_.ClientWidth(), owner_.ClientHeight());
    CentreOnScreen();
    showMaximized();
}

void QtForm::ShowNormal(int clientWidth, int clientHeight) {
    resize(clientWidth, clientHeight);
    show();
}

TRect QtForm::OuterRect() const {
    const QRect r = frameGeometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

TRect QtForm::ScreenWorkArea() const {
    const QScreen* screen = this->screen();
    const QRect r = screen ? screen->availableGeometry() : QRect();
    return {r.x(), r.y(), r.width(), r.height()};
}

bool QtForm::event(QEvent* event) {
    switch (event->type()) {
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

void QtForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    UpdateMinimumSize();
    // Reports the client size after Qt has handled the resize and the minimum has been brought up
    // to date.
    owner_.ClientResized(width(), height());
}

std::unique_ptr<NativeForm> CreateNativeForm(TForm& owner) {
    return std::make_unique<QtForm>(owner);
}

// The panel.

QtPanel::QtPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setFocusPolicy(Qt::NoFocus);
    // Filling its background paints the panel opaque over its parent.
    setAutoFillBackground(true);
    // A child made after its parent is visible stays hidden until it is shown.
    show();
}

void QtPanel::SetBounds(const TRect& bounds) {
    setGeometry(ToQRect(bounds));
}

std::unique_ptr<NativePanel> CreateNativePanel(TPanel&, NativeControl& parent) {
    return std::make_unique<QtPanel>(ParentWidget(parent));
}
