// The native controls on Qt Widgets: each is the widget itself.
#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QPixmap>
#include <QSize>
#include <QWidget>

#include "Backend.h"

QFont ToQFont(const TFont& font);

class QtForm : public QWidget, public NativeForm {
  public:
    explicit QtForm(TForm& owner);

    void* Handle() const override { return const_cast<QtForm*>(this); }
    void SetBounds(const TRect&) override {}
    void SetFont(const TFont& font) override { setFont(ToQFont(font)); }
    void SetCaption(std::u16string_view caption) override;
    void SetOuterMinimumSize(int width, int height) override;
    void ShowMaximizedCentred() override;
    void ShowNormal(int clientWidth, int clientHeight) override;
    bool IsMaximized() const override { return isMaximized(); }
    TRect OuterRect() const override;
    TRect ScreenWorkArea() const override;
    void Close() override { close(); }

    // The frame the window system puts around the client area.
    QSize FrameSize() const;

  protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void UpdateMinimumSize();
    void CentreOnScreen();

    TForm& owner_;
    QSize outerMinimum_;
};

class QtPanel : public QFrame, public NativePanel {
  public:
    explicit QtPanel(QWidget* parent);
    void* Handle() const override { return const_cast<QtPanel*>(this); }
    void SetBounds(const TRect& bounds) override;
    void SetFont(const TFont& font) override { setFont(ToQFont(font)); }
};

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
    QSize sizeHint() const override;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap glyph_;
    QPixmap doubleGlyph_;
    bool glyphRight_ = false;
};

class QtSplitter : public QWidget, public NativeSplitter {
  public:
    QtSplitter(TSplitter& owner, QWidget* parent);
    void* Handle() const override { return const_cast<QtSplitter*>(this); }
    void SetBounds(const TRect& bounds) override;
    void SetFont(const TFont&) override {}

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    int BarX(QMouseEvent* event) const;

    TSplitter& owner_;
    int grabOffset_ = 0;
    QWidget* line_ = nullptr;  // the hatched line while dragging
};
