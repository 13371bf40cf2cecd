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
    // doubleSize, where there is one, is the same image drawn at twice the size, for screens
    // of twice the density and more.
    void SetGlyph(TGlyph glyph, bool right, std::optional<TGlyph> doubleSize = std::nullopt);
    const TGlyph* Glyph() const { return glyph_ ? &*glyph_ : nullptr; }
    bool GlyphRight() const { return glyphRight_; }
    // The glyph as the button draws it at the screen's density: the image drawn for that size
    // where there is one, otherwise the larger image resampled (24 pixels at 96 pixels per
    // inch, 36 at 144, 48 at 192).
    const TGlyph* ShownGlyph() const { return glyph_ ? &shownGlyph_ : nullptr; }
    // The pixels between glyph and caption at the screen's density.
    int Spacing() const { return Scaled(kSpacing); }

    TNotifyEvent OnClick;
    // From the back end, and for a click by program: runs OnClick, guarded.
    void Click();

    static constexpr int kSpacing = 4;  // pixels between glyph and caption, at 96 pixels per inch

  protected:
    void Rescaled() override { ShowGlyph(); }

  private:
    NativeSpeedButton& Button() const;
    void ShowGlyph();

    std::u16string caption_;
    std::optional<TGlyph> glyph_;
    std::optional<TGlyph> doubleGlyph_;
    TGlyph shownGlyph_;
    bool glyphRight_ = false;
};
