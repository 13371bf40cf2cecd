// The bar between two aligned controls. Dragging it shows a hatched line that follows the
// mouse; on release the control on its left takes the new width. The control on the other
// side keeps at least MinSize pixels; the left control closes to 0 when dragged to MinSize
// pixels or less.
#pragma once

#include "Control.h"

class TSplitter : public TControl {
  public:
    TSplitter(TControl& parent, std::string name);

    static constexpr int kMinSize = 30;  // at 96 pixels per inch
    // kMinSize at the screen's density.
    int MinSize() const { return Scaled(kMinSize); }

    // The width the control on the left would get with the bar dragged to x (the bar's left
    // edge, in the container's coordinates).
    int WidthForBarAt(int x) const;
    // Where the hatched line stands while the bar is dragged to x.
    int LineLeftFor(int x) const;
    // From the back end: the bar was released at x.
    void Released(int x);

    // The left-aligned control that ends where the bar begins, and the client-aligned one that
    // begins where it ends; null when there is none.
    TControl* ResizedControl() const;
    TControl* OppositeControl() const;
};
