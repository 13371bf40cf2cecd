#include "QtForm.h"

#include <QBitmap>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWindow>

#include <algorithm>

#include "Form.h"
#include "Glyph.h"
#include "QtCommon.h"
#include "SpeedButton.h"
#include "Splitter.h"

namespace {

// The frame of a Windows 10 window (8-pixel borders, 31-pixel caption), assumed until the
// window system tells the real one.
const QSize kAssumedFrame(16, 39);

QWidget* ParentWidget(NativeControl& parent) {
    return static_cast<QWidget*>(parent.Handle());
}

QRect ToQRect(const TRect& r) {
    return QRect(r.Left, r.Top, std::max(r.Width, 0), std::max(r.Height, 0));
}

}  // namespace

QFont ToQFont(const TFont& font) {
    QFont qfont(ToQString(font.Name));
    if (font.Height < 0) {
        qfont.setPixelSize(-font.Height);
    } else if (font.Height > 0) {
        qfont.setPixelSize(font.Height);
    }
    return qfont;
}

// The form.

QtForm::QtForm(TForm& owner) : owner_(owner) {}

void QtForm::SetCaption(std::u16string_view caption) {
    setWindowTitle(ToQString(caption));
}

void QtForm::SetOuterMinimumSize(int width, int height) {
    outerMinimum_ = QSize(width, height);
    UpdateMinimumSize();
}

QSize QtForm::FrameSize() const {
    const QWindow* window = windowHandle();
    if (!window || !isVisible()) return kAssumedFrame;
    const QMargins m = window->frameMargins();
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

void QtForm::UpdateMinimumSize() {
    // Qt limits the client area: the outer limit less the frame.
    const QSize minimum = outerMinimum_.isEmpty()
                              ? QSize(0, 0)
                              : (outerMinimum_ - FrameSize()).expandedTo(QSize(0, 0));
    if (minimum != minimumSize()) setMinimumSize(minimum);
}

void QtForm::CentreOnScreen() {
    if (QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        const QSize outer = size() + FrameSize();
        move(available.x() + (available.width() - outer.width()) / 2,
             available.y() + (available.height() - outer.height()) / 2);
    }
}

void QtForm::ShowMaximizedCentred() {
    // Restored, the window comes back to its designed size, centred.
    resize(owner_.ClientWidth(), owner_.ClientHeight());
    CentreOnScreen();
    showMaximized();
}

void QtForm::ShowNormal(int clientWidth, int clientHeight) {
    resize(clientWidth, clientHeight);
    show();
}

TRect QtForm::OuterRect() const {
    const QRect r = frameGeometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

TRect QtForm::ScreenWorkArea() const {
    const QScreen* screen = this->screen();
    const QRect r = screen ? screen->availableGeometry() : QRect();
    return {r.x(), r.y(), r.width(), r.height()};
}

bool QtForm::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::WindowStateChange:
        case QEvent::Show:
        case QEvent::Move:
            // The window system tells the frame only once the window is up.
            UpdateMinimumSize();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void QtForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    UpdateMinimumSize();
    owner_.ClientResized(width(), height());
}

std::unique_ptr<NativeForm> CreateNativeForm(TForm& owner) {
    return std::make_unique<QtForm>(owner);
}

// The panel.

QtPanel::QtPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    show();
}

void QtPanel::SetBounds(const TRect& bounds) {
    setGeometry(ToQRect(bounds));
}

std::unique_ptr<NativePanel> CreateNativePanel(TPanel&, NativeControl& parent) {
    return std::make_unique<QtPanel>(ParentWidget(parent));
}

// The speed button.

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
    const QImage image(reinterpret_cast<const uchar*>(glyph->Pixels.data()), glyph->Width,
                       glyph->Height, glyph->Width * 4, QImage::Format_ARGB32);
    QPixmap pixmap = QPixmap::fromImage(image.copy());
    pixmap.setDevicePixelRatio(pixelRatio);
    return pixmap;
}

}  // namespace

void QtSpeedButton::SetGlyph(const TGlyph* glyph, const TGlyph* doubleGlyph, bool glyphRight) {
    glyphRight_ = glyphRight;
    glyph_ = GlyphImage(glyph, 1);
    doubleGlyph_ = glyph ? GlyphImage(doubleGlyph, 2) : QPixmap();
    update();
}

const QPixmap& QtSpeedButton::GlyphPixmap() const {
    return devicePixelRatioF() > 1 && !doubleGlyph_.isNull() ? doubleGlyph_ : glyph_;
}

QSize QtSpeedButton::sizeHint() const {
    const QSize textSize = fontMetrics().size(Qt::TextSingleLine, text());
    int width = textSize.width() + 8;
    int height = textSize.height() + 8;
    if (!glyph_.isNull()) {
        width += glyph_.width() + TSpeedButton::kSpacing;
        height = std::max(height, glyph_.height() + 4);
    }
    return QSize(width, height);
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
    const int x = (width() - total) / 2 + shift;
    const int centreY = height() / 2 + shift;

    // The image for this screen, in the place of the 96-pixels-per-inch one; smoothed where
    // the screen's ratio is not a whole number.
    auto drawGlyph = [&](int left) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(
            QRect(left, centreY - glyph_.height() / 2, glyph_.width(), glyph_.height()),
            GlyphPixmap());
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

std::unique_ptr<NativeSpeedButton> CreateNativeSpeedButton(TSpeedButton& owner,
                                                           NativeControl& parent) {
    return std::make_unique<QtSpeedButton>(owner, ParentWidget(parent));
}

// The splitter.

namespace {

// The hatched line that follows the mouse while the bar is dragged.
class DragLine : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QBrush(Qt::darkGray, Qt::Dense4Pattern));
    }
};

}  // namespace

QtSplitter::QtSplitter(TSplitter& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setCursor(Qt::SplitHCursor);
    setFocusPolicy(Qt::NoFocus);
    show();
}

void QtSplitter::SetBounds(const TRect& bounds) {
    setGeometry(ToQRect(bounds));
}

int QtSplitter::BarX(QMouseEvent* event) const {
    return mapToParent(event->position().toPoint()).x() - grabOffset_;
}

void QtSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !owner_.ResizedControl()) return;
    grabOffset_ = event->position().toPoint().x();
    line_ = new DragLine(parentWidget());
    line_->setGeometry(geometry());
    line_->show();
    line_->raise();
}

void QtSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (!line_) return;
    line_->move(owner_.LineLeftFor(BarX(event)), y());
}

void QtSplitter::mouseReleaseEvent(QMouseEvent* event) {
    if (!line_ || event->button() != Qt::LeftButton) return;
    delete line_;
    line_ = nullptr;
    owner_.Released(BarX(event));
}

std::unique_ptr<NativeSplitter> CreateNativeSplitter(TSplitter& owner, NativeControl& parent) {
    return std::make_unique<QtSplitter>(owner, ParentWidget(parent));
}
