// The window of a form: its aligned children, a resize notification after they are placed,
// an outer minimum size, and the maximised, centred start.
#pragma once

#include <QSize>
#include <QWidget>

#include "Align.h"

class TForm : public QWidget {
    Q_OBJECT
  public:
    explicit TForm(QWidget* parent = nullptr);

    int ClientWidth() const { return width(); }
    int ClientHeight() const { return height(); }

    // The smallest outer size, frame included. Qt limits the client area, so the limit is
    // the outer size less the window system's frame, once the frame is known; before that,
    // less the usual frame of a Windows 10 window (8-pixel borders, 31-pixel caption).
    // An empty size removes the limit.
    void SetOuterMinimumSize(QSize outer);

    // Shows the window maximised; restored, it has its designed size, centred on its screen.
    void ShowMaximizedCentred();

  signals:
    // After every change of size, once the aligned children have been placed.
    void Resized();

  protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QSize FrameSize() const;
    void UpdateMinimumSize();
    void CentreOnScreen();

    AlignedChildren aligned_;
    QSize outerMinimum_;
};
