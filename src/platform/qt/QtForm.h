// The form and the panel on Qt: each is the widget itself.
#pragma once

#include <QFrame>
#include <QSize>
#include <QWidget>

#include "Backend.h"
#include "QtCommon.h"

// The native form is the top-level QWidget itself; it keeps its TForm to read the designed client
// size and to report resizes.
class QtForm : public QWidget, public NativeForm {
  public:
    explicit QtForm(TForm& owner);

    // The handle is the widget itself, passed around as an opaque pointer and cast back to
    // QWidget* by the find dialog.
    void* Handle() const override { return const_cast<QtForm*>(this); }
    // Bounds are ignored: the form's size and place come from ShowNormal, ShowMaximizedCentred and
    // the window system.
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
    // The outer minimum size, frame included; empty means no limit.
    QSize outerMinimum_;
};

// The native panel is the QFrame itself.
class QtPanel : public QFrame, public NativePanel {
  public:
    explicit QtPanel(QWidget* parent);
    void* Handle() const override { return const_cast<QtPanel*>(this); }
    void SetBounds(const TRect& bounds) override;
    void SetFont(const TFont& font) override { setFont(ToQFont(font)); }
};
