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
    show();
}

void QtMemo::CheckScrolled() {
    const int line = FirstVisibleLine();
    if (line == firstLineTold_) return;
    firstLineTold_ = line;
    owner_.VerticallyScrolled();
}

int QtMemo::FirstVisibleLine() const {
    return verticalScrollBar()->value();
}

void QtMemo::SetFirstVisibleLine(int line) {
    verticalScrollBar()->setValue(line);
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
    std::u16string text;
    text.reserve(units.size() + breaks);
    std::size_t start = 0;
    for (std::size_t at = units.find(kParagraphSeparator); at != std::u16string_view::npos;
         at = units.find(kParagraphSeparator, start)) {
        text.append(units.substr(start, at - start));
        text.append(u"\r\n");
        start = at + 1;
    }
    text.append(units.substr(start));
    return text;
}

void QtMemo::SetText(std::u16string_view text) {
    setPlainText(ToQString(text));
}

int QtMemo::PositionOf(std::size_t offset, bool roundUp) const {
    // Block n starts at offset position + n: each earlier line break has one unit more in the
    // pane text than in the widget. Find the last block that starts at or before offset.
    const QTextDocument* doc = document();
    int low = 0;
    int high = doc->blockCount() - 1;
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        const auto start = static_cast<std::size_t>(doc->findBlockByNumber(middle).position());
        if (start + static_cast<std::size_t>(middle) <= offset) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    const QTextBlock block = doc->findBlockByNumber(low);
    const auto blockStart =
        static_cast<std::size_t>(block.position()) + static_cast<std::size_t>(low);
    const std::size_t length = static_cast<std::size_t>(block.length()) - 1;  // without its break
    const std::size_t into = offset - blockStart;
    if (into <= length) return block.position() + static_cast<int>(into);
    if (!block.next().isValid())
        return block.position() + static_cast<int>(length);  // past the end
    // At the LF of the break that ends this block.
    return block.position() + static_cast<int>(length) + (roundUp ? 1 : 0);
}

std::size_t QtMemo::OffsetOf(int position) const {
    const QTextBlock block = document()->findBlock(position);
    return static_cast<std::size_t>(position) + static_cast<std::size_t>(block.blockNumber());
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
