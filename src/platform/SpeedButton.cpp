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

void TSpeedButton::SetGlyph(TGlyph glyph, bool right) {
    glyph_ = std::move(glyph);
    glyphRight_ = right;
    Button().SetGlyph(&*glyph_, glyphRight_);
}

void TSpeedButton::Click() {
    if (OnClick) RunCommand([this] { OnClick(this); });
}
