// A toolbar button that never takes the keyboard focus and has no keyboard accelerator: a
// raised button face with an optional glyph beside its caption, the two centred together.
#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QString>

class TSpeedButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit TSpeedButton(QWidget* parent = nullptr);

    // The glyph's colour at its bottom-left pixel is drawn transparent.
    void setGlyph(const QPixmap& glyph);
    // The glyph from a PNG file (a resource, say).
    void setGlyphFile(const QString& path);
    QPixmap Glyph() const { return glyph_; }
    // The glyph right of the caption instead of left of it.
    void setGlyphRight(bool right);
    bool GlyphRight() const { return glyphRight_; }

    QSize sizeHint() const override;

    static constexpr int kSpacing = 4;  // pixels between glyph and caption

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap glyph_;
    bool glyphRight_ = false;
};
