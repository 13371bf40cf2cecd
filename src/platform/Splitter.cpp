/*
 * Implements the splitter bar. It finds its neighbours among the parent's controls by their
 * alignment and touching edges, and turns a drag position into a width for the left neighbour; the
 * same width drives both the drag line and the release.
 */
#include "Splitter.h"

#include <algorithm>

TSplitter::TSplitter(TControl& parent, std::string name) : TControl(&parent, std::move(name)) {
    SetAlign(TAlign::alLeft);  // a splitter's own default
    SetNative(CreateNativeSplitter(*this, parent.Native()));
}

TControl* TSplitter::ResizedControl() const {
    TControl* found = nullptr;
    for (const auto& control : Parent()->Controls()) {
        // If several controls match, the last one in the parent's list wins.
        if (control.get() != this && control->Align() == TAlign::alLeft &&
            control->Left() + control->Width() == Left()) {
            found = control.get();
        }
    }
    return found;
}

TControl* TSplitter::OppositeControl() const {
    for (const auto& control : Parent()->Controls()) {
        if (control.get() != this && control->Align() == TAlign::alClient &&
            control->Left() == Left() + Width()) {
            return control.get();
        }
    }
    return nullptr;
}

int TSplitter::WidthForBarAt(int x) const {
    const TControl* resized = ResizedControl();
    if (!resized) return 0;
    const TControl* opposite = OppositeControl();
    const int room = resized->Width() + (opposite ? opposite->Width() : 0);
    const int minSize = MinSize();
    // Example: left control at 0 with width 200, opposite width 300, MinSize 30: room is 500, so x
    // = 600 clamps to 470, and x = 20 gives 20, which is at most 30 and so closes to 0.
    int width = std::clamp(x - resized->Left(), 0, std::max(room - minSize, 0));
    if (width <= minSize) width = 0;
    return width;
}

int TSplitter::LineLeftFor(int x) const {
    const TControl* resized = ResizedControl();
    // With no control to resize, the line stays where the bar is.
    return resized ? resized->Left() + WidthForBarAt(x) : Left();
}

void TSplitter::Released(int x) {
    if (TControl* resized = ResizedControl()) resized->SetWidth(WidthForBarAt(x));
}
