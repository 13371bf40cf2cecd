#include "SpeedButton.h"

#include <QBitmap>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "Images.h"

TSpeedButton::TSpeedButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void TSpeedButton::setGlyph(const QPixmap& glyph) {
    glyph_ = glyph;
    if (!glyph_.isNull()) {
        const QImage image = glyph_.toImage();
        const QColor background = image.pixelColor(0, image.height() - 1);
        glyph_.setMask(QBitmap::fromImage(image.createMaskFromColor(background.rgb())));
    }
    update();
}

void TSpeedButton::setGlyphFile(const QString& path) {
    setGlyph(LoadPng(path));
}

void TSpeedButton::setGlyphRight(bool right) {
    glyphRight_ = right;
    update();
}

QSize TSpeedButton::sizeHint() const {
    const QSize textSize = fontMetrics().size(Qt::TextSingleLine, text());
    int width = textSize.width() + 8;
    int height = textSize.height() + 8;
    if (!glyph_.isNull()) {
        width += glyph_.width() + kSpacing;
        height = std::max(height, glyph_.height() + 4);
    }
    return QSize(width, height);
}

bool TSpeedButton::event(QEvent* event) {
    // A caption's '&' is a plain character here: no mnemonic, no shortcut.
    if (event->type() == QEvent::Shortcut) return true;
    return QAbstractButton::event(event);
}

void TSpeedButton::paintEvent(QPaintEvent*) {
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
    const int gap = glyph_.isNull() || text().isEmpty() ? 0 : kSpacing;
    const int total = glyphWidth + gap + textWidth;
    const int shift = isDown() ? 1 : 0;
    int x = (width() - total) / 2 + shift;
    const int centreY = height() / 2 + shift;

    auto drawGlyph = [&](int left) {
        painter.drawPixmap(left, centreY - glyph_.height() / 2, glyph_);
    };
    auto drawCaption = [&](int left) {
        const QRect box(left, 0, textWidth, height());
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::ButtonText));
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
