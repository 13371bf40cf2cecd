// The bar between two aligned controls. Dragging it shows a hatched line that follows the
// mouse; on release the control on its left takes the new width. The control on the other
// side keeps at least kMinSize pixels; the left control closes to 0 when dragged to kMinSize
// pixels or less.
#pragma once

#include <QWidget>

class TSplitter : public QWidget {
    Q_OBJECT
  public:
    explicit TSplitter(QWidget* parent = nullptr);

    static constexpr int kMinSize = 30;

    // The width the control on the left would get with the bar dragged to x (in the
    // container's coordinates, the bar's left edge).
    int WidthForBarAt(int x) const;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QWidget* ResizedControl() const;
    QWidget* OppositeControl() const;

    int grabOffset_ = 0;
    QWidget* line_ = nullptr;  // the hatched line while dragging
};
