#include "Memo.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

#include "PaneFile.h"
#include "QtText.h"

namespace {

constexpr char16_t kParagraphSeparator = 0x2029;  // the widget's line break in its raw text

QString DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) return url.toLocalFile();
    }
    return {};
}

}  // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    // The selection shows only while the pane has the focus.
    QPalette colours = palette();
    colours.setBrush(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
    colours.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     colours.brush(QPalette::Inactive, QPalette::Text));
    setPalette(colours);
}

std::u16string TMemo::Text() const {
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

void TMemo::SetText(std::u16string_view text) {
    setPlainText(ToQString(text));
}

int TMemo::PositionOf(std::size_t offset, bool roundUp) const {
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

std::size_t TMemo::OffsetOf(int position) const {
    const QTextBlock block = document()->findBlock(position);
    return static_cast<std::size_t>(position) + static_cast<std::size_t>(block.blockNumber());
}

std::size_t TMemo::SelStart() const {
    return OffsetOf(textCursor().selectionStart());
}

std::size_t TMemo::SelLength() const {
    const QTextCursor cursor = textCursor();
    return OffsetOf(cursor.selectionEnd()) - OffsetOf(cursor.selectionStart());
}

void TMemo::SetSelection(int anchor, int position, bool scroll) {
    const int horizontal = horizontalScrollBar()->value();
    const int vertical = verticalScrollBar()->value();
    QTextCursor cursor(document());
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    if (scroll) {
        ensureCursorVisible();
    } else {
        horizontalScrollBar()->setValue(horizontal);
        verticalScrollBar()->setValue(vertical);
    }
}

void TMemo::SetSelStart(std::size_t offset) {
    const int position = PositionOf(offset);
    SetSelection(position, position, false);
}

void TMemo::SetSelLength(std::size_t length) {
    const std::size_t start = SelStart();
    SetSelection(PositionOf(start), PositionOf(start + length, true), true);
}

void TMemo::SelectAll() {
    const int end = document()->characterCount() - 1;
    SetSelection(0, end, false);
}

void TMemo::LoadFromFile(const QString& path) {
    std::u16string text = corvalen::LoadPaneText(ToFileSystemPath(path));
    if (text != Text()) SetText(text);
}

void TMemo::SaveToFile(const QString& path) const {
    corvalen::SavePaneText(ToFileSystemPath(path), Text());
}

void TMemo::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragEnterEvent(event);
}

void TMemo::dragMoveEvent(QDragMoveEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragMoveEvent(event);
}

void TMemo::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty()) {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    emit FileDropped(path);
}
