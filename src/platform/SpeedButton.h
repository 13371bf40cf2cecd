// A toolbar button that never takes the keyboard focus and has no keyboard accelerator: a
// raised button face with an optional glyph beside its caption, the two centred together.
#pragma once

#include <optional>

#include "Control.h"
#include "Glyph.h"
#include "KeyDown.h"

class TSpeedButton : public TControl {
  public:
    TSpeedButton(TControl& parent, std::string name);

    const std::u16string& Caption() const { return caption_; }
    void SetCaption(std::u16string caption);

    // The glyph's bottom-left colour is transparent; right: the glyph right of the caption.
    void SetGlyph(TGlyph glyph, bool right);
    const TGlyph* Glyph() const { return glyph_ ? &*glyph_ : nullptr; }
    bool GlyphRight() const { return glyphRight_; }

    TNotifyEvent OnClick;
    // From the back end, and for a click by program: runs OnClick, guarded.
    void Click();

    static constexpr int kSpacing = 4;  // pixels between glyph and caption

  private:
    NativeSpeedButton& Button() const;

    std::u16string caption_;
    std::optional<TGlyph> glyph_;
    bool glyphRight_ = false;
};
