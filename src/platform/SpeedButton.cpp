/*
 * Keeps a toolbar button's caption and glyphs and passes them on to its native button. The shown
 * glyph is rebuilt from the stored images each time a glyph is set and each time the control is
 * rescaled. Clicks run OnClick through RunCommand.
 */
#include "SpeedButton.h"

#include "CommandGuard.h"

TSpeedButton::TSpeedButton(TControl& parent, std::string name)
    : TControl(&parent, std::move(name)) {
    SetNative(CreateNativeSpeedButton(*this, parent.Native()));
}

NativeSpeedButton& TSpeedButton::Button() const {
    return static_cast<NativeSpeedButton&>(Native());
}

void TSpeedButton::SetCaption(std::u16string caption) {
    caption_ = std::move(caption);
    Button().SetCaption(caption_);
}

void TSpeedButton::SetGlyph(TGlyph glyph, bool right, std::optional<TGlyph> doubleSize) {
    glyph_ = std::move(glyph);
    doubleGlyph_ = std::move(doubleSize);
    glyphRight_ = right;
    ShowGlyph();
}

void TSpeedButton::ShowGlyph() {
    if (!glyph_) return;
    const int width = Scaled(glyph_->Width);
    const int height = Scaled(glyph_->Height);
    // Larger than the image drawn for 96 pixels per inch: from the double-size image.
    const TGlyph& source = doubleGlyph_ && width > glyph_->Width ? *doubleGlyph_ : *glyph_;
    shownGlyph_ = source.Width == width && source.Height == height
                      ? source
                      : ResampleGlyph(source, width, height);
    Button().SetGlyph(&shownGlyph_, doubleGlyph_ ? &*doubleGlyph_ : nullptr, glyphRight_);
}

void TSpeedButton::Click() {
    if (OnClick) RunCommand([this] { OnClick(this); });
}
