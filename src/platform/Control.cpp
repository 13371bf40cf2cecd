/*
 * Keeps the geometry of the control tree: each control holds its current and design bounds, passes
 * them to its native control, and places its aligned children inside its align area. SetBounds
 * realigns the container of an aligned control, while ApplyBounds never does, so layout code can
 * place children without the container laying itself out again. The alignment order is cached in
 * alignOrder_ and cleared whenever a child is added or an alignment changes; the next
 * AlignChildren rebuilds it from the children's current positions. Density reaches every control
 * through PixelsPerInch from the root, and RescaleChildren reapplies design bounds and fonts from
 * the top down.
 */
#include "Control.h"

#include <algorithm>

TControl::TControl(TControl* parent, std::string name) : parent_(parent), name_(std::move(name)) {}

// Children go first: a native child must not outlive its native parent.
TControl::~TControl() {
    children_.clear();
    native_.reset();
}

void TControl::SetNative(std::unique_ptr<NativeControl> native) {
    native_ = std::move(native);
    // The native control is used at once, so it must be non-null; it gets the font at the current
    // density.
    native_->SetFont(ScaledFont());
}

void* TControl::Handle() const {
    // Null until SetNative has run.
    return native_ ? native_->Handle() : nullptr;
}

void TControl::ApplyBounds(const TRect& bounds) {
    // Only a change of size lays out the children again; a move alone leaves them, since they are
    // placed in this control's own coordinates. For example, {0,0,100,50} to {10,0,100,50} gives
    // resized false.
    const bool resized = bounds.Width != bounds_.Width || bounds.Height != bounds_.Height;
    bounds_ = bounds;
    if (native_) native_->SetBounds(bounds_);
    if (resized && !children_.empty()) AlignChildren();
}

void TControl::SetBounds(const TRect& bounds) {
    ApplyBounds(bounds);
    // An unaligned control, or the root, is placed without touching its container.
    if (align_ != TAlign::alNone && parent_) parent_->Realign();
}

void TControl::SetLeft(int left) {
    SetBounds({left, bounds_.Top, bounds_.Width, bounds_.Height});
}

void TControl::SetWidth(int width) {
    // A negative width is stored as 0.
    SetBounds({bounds_.Left, bounds_.Top, std::max(width, 0), bounds_.Height});
}

void TControl::SetAlign(TAlign align) {
    align_ = align;
    // Clearing the container's cached order makes its next AlignChildren sort again by current
    // places.
    if (parent_) parent_->alignOrder_.clear();
}

void TControl::SetFont(const TFont& font) {
    font_ = font;
    if (native_) native_->SetFont(ScaledFont());
}

TFont TControl::ScaledFont() const {
    return {font_.Name, ScaleFontHeight(font_.Height, PixelsPerInch())};
}

int TControl::PixelsPerInch() const {
    // Walks up to the root; a parentless control without an override reports the design density.
    return parent_ ? parent_->PixelsPerInch() : kDesignPixelsPerInch;
}

TRect TControl::ScaledDesignBounds() const {
    const TRect d = designBounds_;
    TRect scaled{Scaled(d.Left), Scaled(d.Top), Scaled(d.Width), Scaled(d.Height)};
    if (!parent_) return scaled;
    const TRect designArea = parent_->InsideBorder(parent_->designBounds_);
    const TRect area = parent_->AlignArea();
    // An edge-to-edge span is tested against the parent's design area in the parent's own
    // coordinates. For example, a parent 200 wide with a border of 2 has a design area of Left 2
    // and Width 196; a child at Left 2 and Width 196 ends at 198, so it takes the parent's current
    // AlignArea across. The parent's bounds_ must already be set.
    if (d.Left == designArea.Left && d.Right() == designArea.Right()) {
        scaled.Left = area.Left;
        scaled.Width = area.Width;
    }
    if (d.Top == designArea.Top && d.Bottom() == designArea.Bottom()) {
        scaled.Top = area.Top;
        scaled.Height = area.Height;
    }
    return scaled;
}

TRect TControl::InsideBorder(const TRect& bounds) const {
    const int border = BorderWidth();
    // The origin sits at the border itself; for example, a width of 3 with a border of 2 gives 3 -
    // 4 = -1, which is clamped to 0.
    return {border, border, std::max(bounds.Width - 2 * border, 0),
            std::max(bounds.Height - 2 * border, 0)};
}

void TControl::RescaleChildren() {
    for (const auto& child : children_) {
        // The child's bounds are set before its font, its Rescaled hook and its own children.
        // Grandchildren therefore measure against the child's new size, and the final
        // AlignChildren places them at their rescaled sizes.
        child->ApplyBounds(child->ScaledDesignBounds());
        child->SetFont(child->font_);
        child->Rescaled();
        child->RescaleChildren();
        child->AlignChildren();
    }
}

void TControl::Realign() {
    AlignChildren();
}

void TControl::AlignChildren() {
    // A call that arrives during a pass returns at once; the flag is cleared only at the end.
    if (aligning_) return;
    aligning_ = true;
    if (alignOrder_.empty()) {
        for (const auto& child : children_) {
            if (child->align_ != TAlign::alNone) alignOrder_.push_back(child.get());
        }
        // Along each side by place; a right-aligned child further right is placed first, as
        // is a bottom-aligned child further down.
        std::stable_sort(alignOrder_.begin(), alignOrder_.end(), [](TControl* a, TControl* b) {
            // Groups are ordered by the enum's underlying value, and within a group by the place.
            if (a->align_ != b->align_) return a->align_ < b->align_;
            switch (a->align_) {
                case TAlign::alTop:
                    return a->Top() < b->Top();
                case TAlign::alBottom:
                    return a->Top() > b->Top();
                case TAlign::alLeft:
                    return a->Left() < b->Left();
                case TAlign::alRight:
                    return a->Left() > b->Left();
                default:
                    return false;
            }
        });
    }
    // Each aligned child takes a strip off one side of a shrinking rectangle. For example, with an
    // area of {0,0,400,300}, an alTop child 30 high gets {0,0,400,30} and top becomes 30. An
    // alLeft child 100 wide then gets {0,30,100,270}, and an alClient child gets {100,30,300,270}.
    TRect area = AlignArea();
    int left = area.Left;
    int top = area.Top;
    int right = area.Right();
    int bottom = area.Bottom();
    for (TControl* child : alignOrder_) {
        const TRect b = child->bounds_;
        switch (child->align_) {
            case TAlign::alTop:
                // If earlier strips have used up the space, the width is clamped to 0 rather than
                // going negative.
                child->ApplyBounds({left, top, std::max(right - left, 0), b.Height});
                top += b.Height;
                break;
            case TAlign::alBottom:
                child->ApplyBounds({left, bottom - b.Height, std::max(right - left, 0), b.Height});
                bottom -= b.Height;
                break;
            case TAlign::alLeft:
                child->ApplyBounds({left, top, b.Width, std::max(bottom - top, 0)});
                left += b.Width;
                break;
            case TAlign::alRight:
                child->ApplyBounds({right - b.Width, top, b.Width, std::max(bottom - top, 0)});
                right -= b.Width;
                break;
            case TAlign::alClient:
                child->ApplyBounds(
                    {left, top, std::max(right - left, 0), std::max(bottom - top, 0)});
                break;
            case TAlign::alNone:
                break;
        }
    }
    aligning_ = false;
}
