// The speed button on Qt: a flat button of its own drawing, glyph and caption centred together.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

#include "Backend.h"
#include "QtCommon.h"

class QtSpeedButton : public QAbstractButton, public NativeSpeedButton {
  public:
    QtSpeedButton(TSpeedButton& owner, QWidget* parent);
    void* Handle() const override { return const_cast<QtSpeedButton*>(this); }
    void SetBounds(const TRect& bounds) override;
    void SetFont(const TFont& font) override { setFont(ToQFont(font)); }
    void SetCaption(std::u16string_view caption) override;
    void SetGlyph(const TGlyph* glyph, const TGlyph* doubleGlyph, bool glyphRight) override;

    // The glyph as drawn on this widget's screen: on a screen denser than 96 pixels per inch,
    // the image drawn at twice the size (its device pixel ratio 2), where there is one.
    const QPixmap& GlyphPixmap() const;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap glyph_;
    QPixmap doubleGlyph_;
    bool glyphRight_ = false;
};
