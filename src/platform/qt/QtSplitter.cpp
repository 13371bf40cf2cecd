/*
 * Provides a bar that drags a hatched line instead of moving itself. A left-button press, taken
 * only when the owner has a control to resize, puts a DragLine over the bar in the parent. Each
 * mouse move places the line where the owner's LineLeftFor says. On release the line is deleted
 * and the final position goes to the owner's Released.
 */
#include "QtSplitter.h"

#include <QMouseEvent>
#include <QPainter>

#include "QtCommon.h"
#include "Splitter.h"

namespace {

// The hatched line that follows the mouse while the bar is dragged.
class DragLine : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QBrush(Qt::darkGray, Qt::Dense4Pattern));
    }
};

}  // namespace

QtSplitter::QtSplitter(TSplitter& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setCursor(Qt::SplitHCursor);
    setFocusPolicy(Qt::NoFocus);
    show();
}

void QtSplitter::SetBounds(const TRect& bounds) {
    setGeometry(ToQRect(bounds));
}

int QtSplitter::BarX(QMouseEvent* event) const {
    // The bar's left edge in parent coordinates: grabbed 3 pixels in and released at parent x 203,
    // the result is 200.
    return mapToParent(event->position().toPoint()).x() - grabOffset_;
}

void QtSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !owner_.ResizedControl()) return;
    grabOffset_ = event->position().toPoint().x();
    line_ = new DragLine(parentWidget());
    line_->setGeometry(geometry());
    line_->show();
    line_->raise();
}

void QtSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (!line_) return;
    line_->move(owner_.LineLeftFor(BarX(event)), y());
}

void QtSplitter::mouseReleaseEvent(QMouseEvent* event) {
    // A null line_ also covers a press that was refused, so such a release does nothing.
    if (!line_ || event->button() != Qt::LeftButton) return;
    delete line_;
    line_ = nullptr;
    owner_.Released(BarX(event));
}

std::unique_ptr<NativeSplitter> CreateNativeSplitter(TSplitter& owner, NativeControl& parent) {
    return std::make_unique<QtSplitter>(owner, ParentWidget(parent));
}
