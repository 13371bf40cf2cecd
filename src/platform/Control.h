// The controls of a form, without a toolkit: each holds its name, its place and its alignment,
// and owns the native control of the back end that shows it. Alignment is computed here, the
// same on every back end; the back end only moves its native controls where this says.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Backend.h"
#include "Geometry.h"

class TObject {
  public:
    virtual ~TObject() = default;
};

class TControl : public TObject {
  public:
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;
    ~TControl() override;

    const std::string& Name() const { return name_; }
    TControl* Parent() const { return parent_; }
    // The children in the order the form description creates them.
    const std::vector<std::unique_ptr<TControl>>& Controls() const { return children_; }

    TRect BoundsRect() const { return bounds_; }
    int Left() const { return bounds_.Left; }
    int Top() const { return bounds_.Top; }
    int Width() const { return bounds_.Width; }
    int Height() const { return bounds_.Height; }
    // Moving or sizing an aligned control realigns its container, as it would by hand.
    void SetBounds(const TRect& bounds);
    void SetLeft(int left);
    void SetWidth(int width);

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

    // The font as the description gives it; the native control gets it at the screen's density.
    const TFont& Font() const { return font_; }
    virtual void SetFont(const TFont& font);

    // The screen density the control is laid out for: its form's. Every size above is in pixels
    // at that density.
    virtual int PixelsPerInch() const;
    // A size of the description in pixels at PixelsPerInch.
    int Scaled(int designPixels) const { return ScalePixels(designPixels, PixelsPerInch()); }

    // The width and height of the client area: the whole control, its border drawn inside.
    int ClientWidth() const { return bounds_.Width; }
    int ClientHeight() const { return bounds_.Height; }
    // The area inside the control's border in which its aligned children are placed, in its
    // own coordinates.
    TRect AlignArea() const { return InsideBorder(bounds_); }
    // The border's width, in pixels at every density (a panel's bevel).
    virtual int BorderWidth() const { return 0; }

    // The back end's control: a QWidget* or an HWND.
    void* Handle() const;
    NativeControl& Native() const { return *native_; }

    // Places the aligned children inside the client area and moves every native child.
    void Realign();
    // Destroys the children, before a derived control's own members go.
    void DestroyControls() {
        alignOrder_.clear();
        children_.clear();
    }

  protected:
    TControl(TControl* parent, std::string name);
    void SetNative(std::unique_ptr<NativeControl> native);
    // Takes a new child; it is destroyed with this control.
    template <class T>
    T* Adopt(std::unique_ptr<T> child) {
        T* raw = child.get();
        children_.push_back(std::move(child));
        alignOrder_.clear();
        return raw;
    }

    // Places the control without realigning its container (alignment itself does this).
    void ApplyBounds(const TRect& bounds);
    // Gives the children (all the way down) their description's places and fonts at the
    // density now in force; the caller realigns.
    void RescaleChildren();
    // The font at the density in force.
    TFont ScaledFont() const;
    // After RescaleChildren gave the control its sizes at a new density.
    virtual void Rescaled() {}
    // The description's bounds at the density in force. The parent's border keeps its width
    // while the rest scales, so a child that spans the parent's align area across or down in
    // the description spans it at every density, as its aligned siblings do.
    TRect ScaledDesignBounds() const;

  private:
    friend class TFormReader;
    void AlignChildren();
    TRect InsideBorder(const TRect& bounds) const;

    TControl* parent_;
    std::string name_;
    TRect bounds_;
    TRect designBounds_;  // as the description gives it, at 96 pixels per inch
    TAlign align_ = TAlign::alNone;
    TFont font_;
    std::unique_ptr<NativeControl> native_;
    std::vector<std::unique_ptr<TControl>> children_;
    std::vector<TControl*> alignOrder_;  // taken once, from the places the description gives
    bool aligning_ = false;
};
