// Alignment of child controls the way the form description states it: a child with the
// dynamic property "align" set to "top", "left", "right" or "client" is placed against that
// side of its container's client area, in the order of the children's places in the
// description; children without it stay where they are put.
#pragma once

#include <QRect>
#include <QWidget>

#include <vector>

enum class TAlign { None, Top, Left, Right, Client };

TAlign AlignOf(const QWidget* control);

class AlignedChildren {
  public:
    // Places the aligned children of container inside area. The order along each side is
    // taken once, from the children's positions at the first call.
    void Arrange(QWidget* container, QRect area);

  private:
    std::vector<QWidget*> order_;
};

// Sets a control's width and realigns its container at once, as changing the width of an
// aligned control does.
void SetControlWidth(QWidget* control, int width);
