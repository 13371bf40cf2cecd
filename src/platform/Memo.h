// A text pane. Its text is the pane text: UTF-16 with CR LF line breaks, every other code unit
// exactly as it was put in, and selection offsets count in that text (a line break counts
// two).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Control.h"
#include "KeyDown.h"
#include "PaneFile.h"

class TMemo : public TControl {
  public:
    TMemo(TControl& parent, std::string name);

    std::u16string Text() const;
    // Replaces the whole text in one step. Each line break (CR LF, or a lone CR or LF) reads
    // back as CR LF. Throws when the pane cannot take the text; it then keeps its own.
    // Ctrl+Z in the pane then brings back the text it had before (and Ctrl+Z again the new
    // one), once no edit typed since is left to undo.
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

    void SetFocus();
    bool Focused() const;

    // The lines of the text (one more than its line breaks) and the first one in view, from 0.
    int LineCount() const;
    int FirstVisibleLine() const;
    void SetFirstVisibleLine(int line);

    // The name accessibility tools give the pane.
    void SetAccessibleName(std::u16string_view name);

    // Reads a file into the pane; a text equal to the pane's own changes nothing at all.
    // Throws the file layer's failures, and then the pane keeps its text. Says where the file
    // held bytes that the code page does not define, which the pane shows as U+FFFD.
    std::optional<corvalen::UndefinedBytes> LoadFromFile(const std::u16string& path);
    // Returns what the save wrote: the encoding, and why it is not the ANSI code page.
    corvalen::SaveOutcome SaveToFile(const std::u16string& path) const;

    TKeyEvent OnKeyDown;
    std::function<void(TObject* sender, const std::u16string& path)> OnFileDropped;
    // The first line in view changed: scrolled by the user, or by the caret or a selection.
    // Not raised while SetText replaces the text; OnTextReplaced follows that.
    TNotifyEvent OnVerticalScroll;
    TNotifyEvent OnTextReplaced;

    // From the back end: a key went down in the pane. True when the handler swallowed it (set
    // the key to 0), so that the pane does nothing more with it.
    bool KeyDown(std::uint16_t key, TShiftState shift);
    // From the back end: a local file was dropped on the pane.
    void FileDropped(const std::u16string& path);
    // From the back end: the first line in view changed.
    void VerticallyScrolled();
    // From the back end: the pane's Undo was asked for (Ctrl+Z, its context menu). True when it
    // brought back the text a command replaced; false leaves the undo to the control's own.
    bool Undo();
    // Whether Undo has something to undo, of a command's or of the control's own.
    bool CanUndo() const;

  private:
    NativeMemo& Pane() const;
    void UndoReplacement();

    std::optional<std::u16string> replacedText_;  // the text before the last SetText
    bool replacing_ = false;                      // inside SetText
};

// A path as the file layer opens it: UTF-16 on Windows, UTF-8 bytes elsewhere.
std::filesystem::path FileSystemPath(std::u16string_view path);
