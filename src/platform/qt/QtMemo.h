// The pane on Qt: a plain-text editor. The widget keeps a line break as one position, the pane
// text as two (CR LF); the mapping lives here.
//
// The widget lays out a whole line (every glyph shaped and measured) as soon as any of it shows,
// which for a line of megabytes takes seconds and gigabytes. So a line longer than kRowUnits is
// shown in rows of kRowUnits: each row after the first is a block of its own, marked as
// continuing the line, whose break before it is no part of the pane text. Only the rows in view
// are laid out.
#pragma once

#include <QPlainTextEdit>

#include <cstddef>
#include <vector>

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
    // Without word wrap a block is a row, and the vertical scroll bar counts rows.
    int LineCount() const override;
    int FirstVisibleLine() const override;
    void SetFirstVisibleLine(int line) override;
    TRect ScreenRect() const override;

    // Widget positions and pane-text offsets. An offset inside a line break (at its LF) has
    // no position of its own: it goes to the break's start, or past it with roundUp.
    int PositionOf(std::size_t offset, bool roundUp = false) const;
    std::size_t OffsetOf(int position) const;

    // The units of a row of a long line; a longer line is shown in rows.
    static constexpr std::size_t kRowUnits = 1024;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Pasted and dropped text: its line breaks start lines, its long lines are shown in rows.
    void insertFromMimeData(const QMimeData* source) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // Tells the owner when the first line in view is not the one it was last told.
    void CheckScrolled();
    // Inserts text at the cursor, each line break (CR LF, lone CR or LF) starting a line and
    // each long line in rows.
    void InsertInRows(QTextCursor& cursor, std::u16string_view text);
    // The block numbers where lines start, while the text has rows; empty when every block is
    // a line.
    const std::vector<int>& LineStarts() const;
    // The line a block belongs to.
    int LineOfBlock(int block) const;

    TMemo& owner_;
    int firstLineTold_ = 0;
    bool hasRows_ = false;  // some block may continue a line; false while none can
    mutable std::vector<int> lineStarts_;
    mutable bool lineStartsValid_ = false;  // cleared by every change to the document
};

// The virtual-key code of a Qt key: letters 65-90 (the upper-case code whatever the case),
// digits 48-57, keypad digits 96-105 (so the keypad's 1 is 97), function keys 112-135. 0 for
// every other key.
std::uint16_t VirtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);
