// A text pane. Its text is the pane text: UTF-16 with CR LF line breaks, every other code unit
// exactly as it was put in, and selection offsets count in that text (a line break counts
// two). The widget itself keeps a line break as one position; the mapping lives here.
#pragma once

#include <QPlainTextEdit>
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

class TMemo : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit TMemo(QWidget* parent = nullptr);

    std::u16string Text() const;
    // Replaces the whole text in one step. Each line break (CR LF, or a lone CR or LF) becomes
    // one of the widget's line breaks and reads back as CR LF.
    void SetText(std::u16string_view text);

    std::size_t SelStart() const;
    std::size_t SelLength() const;
    // An empty selection at offset, without scrolling.
    void SetSelStart(std::size_t offset);
    // Extends the selection from its start over length units and scrolls the caret, at the
    // selection's end, into view.
    void SetSelLength(std::size_t length);
    // Selects the whole text, leaving the scroll position as it is.
    void SelectAll();

    // Reads a file into the pane; a text equal to the pane's own changes nothing at all.
    // Throws the file layer's failures, and then the pane keeps its text.
    void LoadFromFile(const QString& path);
    void SaveToFile(const QString& path) const;

    // Widget positions and pane-text offsets. An offset inside a line break (at its LF) has
    // no position of its own: it goes to the break's start, or past it with roundUp.
    int PositionOf(std::size_t offset, bool roundUp = false) const;
    std::size_t OffsetOf(int position) const;

  signals:
    // A local file was dropped on the pane.
    void FileDropped(const QString& path);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void SetSelection(int anchor, int position, bool scroll);
};
