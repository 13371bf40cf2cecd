#include "QtMemo.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <memory>

#include "Memo.h"
#include "QtCommon.h"

namespace {

constexpr char16_t kParagraphSeparator = 0x2029;  // the widget's line break in its raw text

// The block format property that marks a row continuing the line before it. A block format
// goes with its block through edits, undo and redo; a merge keeps the first block's format.
constexpr int kContinuesLine = QTextFormat::UserProperty + 1;

bool ContinuesLine(const QTextBlock& block) {
    return block.blockFormat().boolProperty(kContinuesLine);
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The end of the row that starts at start in a line ending at end: kRowUnits on, or one less
// so that a surrogate pair stays in one row.
std::size_t RowEnd(std::u16string_view text, std::size_t start, std::size_t end) {
    std::size_t rowEnd = std::min(end, start + QtMemo::kRowUnits);
    if (rowEnd < end && IsHighSurrogate(text[rowEnd - 1]) && IsLowSurrogate(text[rowEnd])) --rowEnd;
    return rowEnd;
}

// Where the line starting at start ends, and the length of the line break after it (0 at the
// end of the text).
std::pair<std::size_t, std::size_t> LineEnd(std::u16string_view text, std::size_t start) {
    const std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) return {text.size(), 0};
    const bool crLf = text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n';
    return {end, crLf ? 2 : 1};
}

bool HasLongLine(std::u16string_view text) {
    for (std::size_t start = 0;;) {
        const auto [end, breakLength] = LineEnd(text, start);
        if (end - start > QtMemo::kRowUnits) return true;
        if (breakLength == 0) return false;
        start = end + breakLength;
    }
}

QString ToQString(std::u16string_view text, std::size_t start, std::size_t end) {
    return ::ToQString(text.substr(start, end - start));
}

QString DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) return url.toLocalFile();
    }
    return {};
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers) {
    TShiftState state;
    if (modifiers & Qt::ShiftModifier) state = state | ssShift;
    if (modifiers & Qt::AltModifier) state = state | ssAlt;
    if (modifiers & Qt::ControlModifier) state = state | ssCtrl;
    return state;
}

}  // namespace

std::uint16_t VirtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<std::uint16_t>(qtKey);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        const int digit = qtKey - Qt::Key_0;
        return static_cast<std::uint16_t>((modifiers & Qt::KeypadModifier) ? 96 + digit
                                                                           : 48 + digit);
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return static_cast<std::uint16_t>(112 + (qtKey - Qt::Key_F1));
    return 0;
}

QtMemo::QtMemo(TMemo& owner, QWidget* parent) : QPlainTextEdit(parent), owner_(owner) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    // The widget moves its view with the scroll bar's signals blocked (keys, the caret, page
    // steps), but asks for the view to be drawn again each time.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { CheckScrolled(); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this] { CheckScrolled(); });
    connect(document(), &QTextDocument::contentsChange, this, [this] { lineStartsValid_ = false; });
    show();
}

void QtMemo::CheckScrolled() {
    const int line = FirstVisibleLine();
    if (line == firstLineTold_) return;
    firstLineTold_ = line;
    owner_.VerticallyScrolled();
}

const std::vector<int>& QtMemo::LineStarts() const {
    if (!hasRows_) {
        lineStarts_.clear();
        return lineStarts_;
    }
    if (!lineStartsValid_) {
        lineStarts_.clear();
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            if (!ContinuesLine(block) || block.blockNumber() == 0)
                lineStarts_.push_back(block.blockNumber());
        }
        lineStartsValid_ = true;
    }
    return lineStarts_;
}

int QtMemo::LineOfBlock(int block) const {
    const std::vector<int>& starts = LineStarts();
    if (starts.empty()) return block;
    return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), block) -
                            starts.begin()) -
           1;
}

int QtMemo::LineCount() const {
    const std::vector<int>& starts = LineStarts();
    return starts.empty() ? document()->blockCount() : static_cast<int>(starts.size());
}

int QtMemo::FirstVisibleLine() const {
    return LineOfBlock(verticalScrollBar()->value());
}

void QtMemo::SetFirstVisibleLine(int line) {
    const std::vector<int>& starts = LineStarts();
    if (starts.empty()) {
        verticalScrollBar()->setValue(line);
    } else if (line >= 0 && static_cast<std::size_t>(line) < starts.size()) {
        verticalScrollBar()->setValue(starts[static_cast<std::size_t>(line)]);
    } else {
        verticalScrollBar()->setValue(line < 0 ? 0 : verticalScrollBar()->maximum());
    }
}

TRect QtMemo::ScreenRect() const {
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    return {origin.x(), origin.y(), width(), height()};
}

void QtMemo::SetBounds(const TRect& bounds) {
    setGeometry(bounds.Left, bounds.Top, std::max(bounds.Width, 0), std::max(bounds.Height, 0));
}

void QtMemo::SetAccessibleName(std::u16string_view name) {
    setAccessibleName(ToQString(name));
}

void QtMemo::SetFont(const TFont& font) {
    setFont(ToQFont(font));
}

std::u16string QtMemo::Text() const {
    const QString raw = document()->toRawText();
    const std::u16string_view units(reinterpret_cast<const char16_t*>(raw.utf16()),
                                    static_cast<std::size_t>(raw.size()));
    const auto breaks =
        static_cast<std::size_t>(std::count(units.begin(), units.end(), kParagraphSeparator));
    // A break before a line start is CR LF; one before a row that continues a line is nothing.
    const std::vector<int>& starts = LineStarts();
    auto nextStart = starts.begin();
    std::u16string text;
    text.reserve(units.size() + breaks);
    std::size_t start = 0;
    int block = 0;
    for (std::size_t at = units.find(kParagraphSeparator); at != std::u16string_view::npos;
         at = units.find(kParagraphSeparator, start)) {
        text.append(units.substr(start, at - start));
        ++block;
        if (starts.empty()) {
            text.append(u"\r\n");
        } else {
            while (nextStart != starts.end() && *nextStart < block)
                ++nextStart;
            if (nextStart != starts.end() && *nextStart == block) text.append(u"\r\n");
        }
        start = at + 1;
    }
    text.append(units.substr(start));
    return text;
}

void QtMemo::SetText(std::u16string_view text) {
    if (!HasLongLine(text)) {
        setPlainText(ToQString(text));
        hasRows_ = false;
        lineStartsValid_ = false;
        return;
    }
    // As setPlainText does: the text replaced in one change, nothing of it to undo, the caret
    // and the view at the start.
    QTextDocument* doc = document();
    doc->setUndoRedoEnabled(false);
    hasRows_ = true;
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    InsertInRows(cursor, text);
    cursor.endEditBlock();
    lineStartsValid_ = false;
    doc->setUndoRedoEnabled(true);
    doc->setModified(false);
    setTextCursor(QTextCursor(doc));
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void QtMemo::InsertInRows(QTextCursor& cursor, std::u16string_view text) {
    // Breaks inserted by QTextCursor take the format of the block they split, which may be a
    // row: a run of ordinary lines goes in whole only from a line's own block.
    const auto insertLines = [&](std::size_t start, std::size_t end) {
        if (start == end) return;
        if (ContinuesLine(cursor.block())) {
            const auto [lineEnd, breakLength] = LineEnd(text, start);
            if (lineEnd >= end) {
                cursor.insertText(ToQString(text, start, end));
                return;
            }
            cursor.insertText(ToQString(text, start, lineEnd));
            cursor.insertBlock(QTextBlockFormat());
            start = lineEnd + breakLength;
        }
        cursor.insertText(ToQString(text, start, end));
    };
    QTextBlockFormat continuing;
    continuing.setProperty(kContinuesLine, true);
    std::size_t ordinaryFrom = 0;  // the start of the ordinary lines not inserted yet
    for (std::size_t start = 0;;) {
        const auto [end, breakLength] = LineEnd(text, start);
        if (end - start > kRowUnits) {
            insertLines(ordinaryFrom, start);
            for (std::size_t row = start; row < end;) {
                const std::size_t rowEnd = RowEnd(text, row, end);
                if (row != start) cursor.insertBlock(continuing);
                cursor.insertText(ToQString(text, row, rowEnd));
                row = rowEnd;
            }
            if (breakLength != 0) cursor.insertBlock(QTextBlockFormat());
            ordinaryFrom = end + breakLength;
        }
        if (breakLength == 0) break;
        start = end + breakLength;
    }
    insertLines(ordinaryFrom, text.size());
}

int QtMemo::PositionOf(std::size_t offset, bool roundUp) const {
    // Block n of line l starts at offset position - n + 2l: each earlier line break has one
    // unit more in the pane text than in the widget, each break before a row one unit less.
    // Find the last block that starts at or before offset.
    const QTextDocument* doc = document();
    const auto blockStart = [&](int number) {
        return static_cast<std::size_t>(doc->findBlockByNumber(number).position()) -
               static_cast<std::size_t>(number) + 2 * static_cast<std::size_t>(LineOfBlock(number));
    };
    int low = 0;
    int high = doc->blockCount() - 1;
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (blockStart(middle) <= offset) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    const QTextBlock block = doc->findBlockByNumber(low);
    const std::size_t length = static_cast<std::size_t>(block.length()) - 1;  // without its break
    const std::size_t into = offset - blockStart(low);
    if (into <= length) return block.position() + static_cast<int>(into);
    if (!block.next().isValid())
        return block.position() + static_cast<int>(length);  // past the end
    // At the LF of the break that ends this block.
    return block.position() + static_cast<int>(length) + (roundUp ? 1 : 0);
}

std::size_t QtMemo::OffsetOf(int position) const {
    const int block = document()->findBlock(position).blockNumber();
    return static_cast<std::size_t>(position) - static_cast<std::size_t>(block) +
           2 * static_cast<std::size_t>(LineOfBlock(block));
}

std::pair<std::size_t, std::size_t> QtMemo::Selection() const {
    const QTextCursor cursor = textCursor();
    return {OffsetOf(cursor.selectionStart()), OffsetOf(cursor.selectionEnd())};
}

void QtMemo::SetSelection(std::size_t anchor, std::size_t caret, bool scroll) {
    const int horizontal = horizontalScrollBar()->value();
    const int vertical = verticalScrollBar()->value();
    QTextCursor cursor(document());
    cursor.setPosition(PositionOf(anchor));
    cursor.setPosition(PositionOf(caret, caret > anchor), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    if (scroll) {
        ensureCursorVisible();
    } else {
        horizontalScrollBar()->setValue(horizontal);
        verticalScrollBar()->setValue(vertical);
    }
}

void QtMemo::keyPressEvent(QKeyEvent* event) {
    const std::uint16_t key = VirtualKeyCode(event->key(), event->modifiers());
    if (key != 0 && owner_.KeyDown(key, ShiftStateOf(event->modifiers()))) {
        event->accept();
        return;
    }
    if (hasRows_) {
        QTextCursor cursor = textCursor();
        if (event->matches(QKeySequence::InsertParagraphSeparator)) {
            // The widget's own break would take the format of the block it splits, a row's
            // among them, and then be no line break at all.
            cursor.beginEditBlock();
            cursor.removeSelectedText();
            cursor.insertBlock(QTextBlockFormat());
            cursor.endEditBlock();
            setTextCursor(cursor);
            ensureCursorVisible();
            event->accept();
            return;
        }
        // A row's start and the end of the row before it are one place in the line: deleting
        // from there deletes the character on the other side of the row break.
        if (!cursor.hasSelection()) {
            const bool back = event->key() == Qt::Key_Backspace;
            const bool forward = event->key() == Qt::Key_Delete;
            bool moved = false;
            while (back && cursor.atBlockStart() && cursor.blockNumber() > 0 &&
                   ContinuesLine(cursor.block())) {
                moved = cursor.movePosition(QTextCursor::PreviousBlock) &&
                        cursor.movePosition(QTextCursor::EndOfBlock);
            }
            while (forward && cursor.atBlockEnd() && ContinuesLine(cursor.block().next())) {
                moved = cursor.movePosition(QTextCursor::NextBlock);
            }
            if (moved) setTextCursor(cursor);
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

// The widget's own menu, whose Undo is what Ctrl+Z does: a command's replacement too.
void QtMemo::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    if (auto* item = menu->findChild<QAction*>(QStringLiteral("edit-undo"))) {
        disconnect(item, &QAction::triggered, nullptr, nullptr);
        item->setEnabled(owner_.CanUndo());
        connect(item, &QAction::triggered, this, [this] {
            if (!owner_.Undo()) undo();
        });
    }
    menu->exec(event->globalPos());
}

void QtMemo::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QString pasted = source->text();
    const std::u16string_view units(reinterpret_cast<const char16_t*>(pasted.utf16()),
                                    static_cast<std::size_t>(pasted.size()));
    if (!hasRows_ && !HasLongLine(units)) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    hasRows_ = true;
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    InsertInRows(cursor, units);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void QtMemo::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragEnterEvent(event);
}

void QtMemo::dragMoveEvent(QDragMoveEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragMoveEvent(event);
}

void QtMemo::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty()) {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    owner_.FileDropped(ToU16String(path));
}

std::unique_ptr<NativeMemo> CreateNativeMemo(TMemo& owner, NativeControl& parent) {
    return std::make_unique<QtMemo>(owner, static_cast<QWidget*>(parent.Handle()));
}
