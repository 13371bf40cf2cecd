// The pane on Qt: a plain-text editor. The widget keeps a line break as one position, the pane
// text as two (CR LF); the mapping lives here.
#pragma once

#include <QPlainTextEdit>

#include <cstddef>

#include "Backend.h"

class QtMemo : public QPlainTextEdit, public NativeMemo {
  public:
    QtMemo(TMemo& owner, QWidget* parent);

    void* Handle() const override { return const_cast<QtMemo*>(this); }
    void SetBounds(const TRect& bounds) override;
    void SetFont(const TFont& font) override;
    std::u16string Text() const override;
    void SetText(std::u16string_view text) override;
    std::pair<std::size_t, std::size_t> Selection() const override;
    void SetSelection(std::size_t anchor, std::size_t caret, bool scroll) override;
    void SetFocus() override { setFocus(); }
    bool Focused() const override { return hasFocus(); }
    bool CanUndo() const override { return document()->isUndoAvailable(); }
    void SetAccessibleName(std::u16string_view name) override;
    // Without word wrap a block is a line, and the vertical scroll bar counts lines.
    int LineCount() const override { return document()->blockCount(); }
    int FirstVisibleLine() const override;
    void SetFirstVisibleLine(int line) override;
    TRect ScreenRect() const override;

    // Widget positions and pane-text offsets. An offset inside a line break (at its LF) has
    // no position of its own: it goes to the break's start, or past it with roundUp.
    int PositionOf(std::size_t offset, bool roundUp = false) const;
    std::size_t OffsetOf(int position) const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // Tells the owner when the first line in view is not the one it was last told.
    void CheckScrolled();

    TMemo& owner_;
    int firstLineTold_ = 0;
};

// The virtual-key code of a Qt key: letters 65-90 (the upper-case code whatever the case),
// digits 48-57, keypad digits 96-105 (so the keypad's 1 is 97), function keys 112-135. 0 for
// every other key.
std::uint16_t VirtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);
