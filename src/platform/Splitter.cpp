#include "Splitter.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "Align.h"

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

TSplitter::TSplitter(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::SplitHCursor);
    setFocusPolicy(Qt::NoFocus);
}

QWidget* TSplitter::ResizedControl() const {
    // The left-aligned sibling that ends where the bar begins.
    QWidget* found = nullptr;
    for (QObject* child : parentWidget()->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (control && control != this && AlignOf(control) == TAlign::Left &&
            control->geometry().x() + control->width() == x()) {
            found = control;
        }
    }
    return found;
}

QWidget* TSplitter::OppositeControl() const {
    for (QObject* child : parentWidget()->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (control && control != this && AlignOf(control) == TAlign::Client &&
            control->x() == x() + width()) {
            return control;
        }
    }
    return nullptr;
}

int TSplitter::WidthForBarAt(int barX) const {
    const QWidget* resized = ResizedControl();
    if (!resized) return 0;
    const QWidget* opposite = OppositeControl();
    const int room = resized->width() + (opposite ? opposite->width() : 0);
    int newWidth = std::clamp(barX - resized->x(), 0, std::max(room - kMinSize, 0));
    if (newWidth <= kMinSize) newWidth = 0;
    return newWidth;
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !ResizedControl()) return;
    grabOffset_ = event->position().toPoint().x();
    line_ = new DragLine(parentWidget());
    line_->setGeometry(geometry());
    line_->show();
    line_->raise();
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (!line_) return;
    const int barX = mapToParent(event->position().toPoint()).x() - grabOffset_;
    line_->move(ResizedControl()->x() + WidthForBarAt(barX), y());
}

void TSplitter::mouseReleaseEvent(QMouseEvent* event) {
    if (!line_ || event->button() != Qt::LeftButton) return;
    delete line_;
    line_ = nullptr;
    const int barX = mapToParent(event->position().toPoint()).x() - grabOffset_;
    if (QWidget* resized = ResizedControl()) SetControlWidth(resized, WidthForBarAt(barX));
}
