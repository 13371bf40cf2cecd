// A panel with a raised one-pixel bevel; its aligned children are placed inside the bevel.
#pragma once

#include <QFrame>

#include "Align.h"

class TPanel : public QFrame {
    Q_OBJECT
  public:
    explicit TPanel(QWidget* parent = nullptr);

  protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    AlignedChildren aligned_;
};
