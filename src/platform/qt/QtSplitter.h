// The splitter on Qt: a bar that shows a hatched line while it is dragged.
#pragma once

#include <QWidget>

#include "Backend.h"
#include "QtCommon.h"

class QtSplitter : public QWidget, public NativeSplitter {
  public:
    QtSplitter(TSplitter& owner, QWidget* parent);
    void* Handle() const override { return const_cast<QtSplitter*>(this); }
    void SetBounds(const TRect& bounds) override;
    void SetFont(const TFont&) override {}

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    int BarX(QMouseEvent* event) const;

    TSplitter& owner_;
    int grabOffset_ = 0;
    QWidget* line_ = nullptr;  // the hatched line while dragging
};
