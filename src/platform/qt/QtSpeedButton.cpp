/*
 * Draws a push button that never takes focus: the style's bevel first, then a glyph and a caption
 * placed as one centred group. SetGlyph turns the owner's pixel data into a pixmap for ordinary
 * screens and, optionally, one at twice the size. paintEvent asks GlyphPixmap which of the two to
 * draw and puts the glyph left or right of the caption as glyphRight_ says. A click is passed on
 * to the owner's Click.
 */
#include "QtSpeedButton.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "Glyph.h"
#include "QtCommon.h"
#include "SpeedButton.h"

QtSpeedButton::QtSpeedButton(TSpeedButton& owner, QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [&owner] { owner.Click(); });
    show();
}

void QtSpeedButton::SetBounds(const TRect& bounds) {
    setGeometry(ToQRect(bounds));
}

void QtSpeedButton::SetCaption(std::u16string_view caption) {
    setText(ToQString(caption));
}

namespace {

QPixmap GlyphImage(const TGlyph* glyph, qreal pixelRatio) {
    if (!glyph) return QPixmap();
    // The QImage only wraps the glyph's own pixels, four bytes per pixel as ARGB32, hence the
    // stride of Width * 4.
    const QImage image(reinterpret_cast<const uchar*>(glyph->Pixels.data()), glyph->Width,
                       glyph->Height, glyph->Width * 4, QImage::Format_ARGB32);
    // copy() gives the pixmap pixels of its own, so nothing keeps pointing into the glyph's buffer
    // after this returns.
    QPixmap pixmap = QPixmap::fromImage(image.copy());
    pixmap.setDevicePixelRatio(pixelRatio);
    return pixmap;
}

}  // namespace

void QtSpeedButton::SetGlyph(const TGlyph* glyph, const TGlyph* doubleGlyph, bool glyphRight) {
    glyphRight_ = glyphRight;
    glyph_ = GlyphImage(glyph, 1);
    // A double-size image is kept only with an ordinary one: with glyph_ null, paintEvent draws no
    // glyph at all.
    doubleGlyph_ = glyph ? GlyphImage(doubleGlyph, 2) : QPixmap();
    update();
}

const QPixmap& QtSpeedButton::GlyphPixmap() const {
    return devicePixelRatioF() > 1 && !doubleGlyph_.isNull() ? doubleGlyph_ : glyph_;
}

bool QtSpeedButton::event(QEvent* event) {
    // A caption's '&' is a plain character here: no mnemonic, no shortcut.
    if (event->type() == QEvent::Shortcut) return true;
    return QAbstractButton::event(event);
}

void QtSpeedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    option.state &= ~QStyle::State_HasFocus;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);

    // Glyph and caption centred together; pressed, both move one pixel down and right.
    const QFontMetrics metrics = fontMetrics();
    const int textWidth = metrics.horizontalAdvance(text());
    const int glyphWidth = glyph_.isNull() ? 0 : glyph_.width();
    const int gap = glyph_.isNull() || text().isEmpty() ? 0 : TSpeedButton::kSpacing;
    const int total = glyphWidth + gap + textWidth;
    const int shift = isDown() ? 1 : 0;
    // Example: width 80, a glyph 16 wide and no caption make the gap 0 and total 16, so x = 32, or
    // 33 while pressed.
    const int x = (width() - total) / 2 + shift;
    const int centreY = height() / 2 + shift;

    // The image for this screen, in the place of the 96-pixels-per-inch one; smoothed where
    // the screen's ratio is not a whole number.
    auto drawGlyph = [&](int left) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The target rectangle takes the ordinary glyph's size, so a double-size pixmap is drawn
        // into the same place, at twice the density.
        painter.drawPixmap(
            QRect(left, centreY - glyph_.height() / 2, glyph_.width(), glyph_.height()),
            GlyphPixmap());
    };
    auto drawCaption = [&](int left) {
        const QRect box(left, 0, textWidth, height());
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::ButtonText));
        // Only the vertical shift is added here, because left already carries the horizontal one.
        painter.drawText(box.translated(0, shift), Qt::AlignVCenter | Qt::AlignLeft, text());
    };
    if (glyphRight_) {
        drawCaption(x);
        if (glyphWidth) drawGlyph(x + textWidth + gap);
    } else {
        if (glyphWidth) drawGlyph(x);
        drawCaption(x + glyphWidth + gap);
    }
}

std::unique_ptr<NativeSpeedButton> CreateNativeSpeedButton(TSpeedButton& owner,
                                                           NativeControl& parent) {
    return std::make_unique<QtSpeedButton>(owner, ParentWidget(parent));
}
