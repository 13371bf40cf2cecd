/*
 * Implements the text pane over its native back-end pane and adds an undo of whole-text
 * replacements. SetText stores the previous text in replacedText_ and raises OnTextReplaced. Undo,
 * reached through KeyDown's Ctrl+Z or from the back end, restores that text through SetText, but
 * only while the native pane has nothing of its own to undo. That SetText stores the text it
 * replaced, so a later Undo can swap back.
 */
#include "Memo.h"

#include "CommandGuard.h"
#include "PaneFile.h"
#include "TextEncoding.h"
#include "Utf8Replacing.h"

TMemo::TMemo(TControl& parent, std::string name) : TControl(&parent, std::move(name)) {
    SetNative(CreateNativeMemo(*this, parent.Native()));
}

NativeMemo& TMemo::Pane() const {
    return static_cast<NativeMemo&>(Native());
}

std::u16string TMemo::Text() const {
    return Pane().Text();
}

void TMemo::SetText(std::u16string_view text) {
    std::u16string previous = Text();
    // While replacing_ is set, VerticallyScrolled raises no OnVerticalScroll. On failure the flag
    // is reset and replacedText_ keeps its old value.
    replacing_ = true;
    try {
        Pane().SetText(text);
    } catch (...) {
        replacing_ = false;
        throw;
    }
    replacing_ = false;
    replacedText_ = std::move(previous);
    if (OnTextReplaced) OnTextReplaced(this);
}

void TMemo::UndoReplacement() {
    // The text is moved out before SetText overwrites replacedText_ with the current text; Undo
    // checks that a value is present before calling this.
    const std::u16string text = std::move(*replacedText_);
    SetText(text);
}

void TMemo::SetAccessibleName(std::u16string_view name) {
    Pane().SetAccessibleName(name);
}

std::size_t TMemo::SelStart() const {
    return Pane().Selection().first;
}

std::size_t TMemo::SelLength() const {
    const auto [start, end] = Pane().Selection();
    return end - start;
}

void TMemo::SetSelStart(std::size_t offset) {
    Pane().SetSelection(offset, offset, false);
}

void TMemo::SetSelLength(std::size_t length) {
    const std::size_t start = SelStart();
    Pane().SetSelection(start, start + length, true);
}

void TMemo::SelectAll() {
    Pane().SetSelection(0, Text().size(), false);
}

void TMemo::SetFocus() {
    Pane().SetFocus();
}

bool TMemo::Focused() const {
    return Pane().Focused();
}

int TMemo::LineCount() const {
    return Pane().LineCount();
}

int TMemo::FirstVisibleLine() const {
    return Pane().FirstVisibleLine();
}

void TMemo::SetFirstVisibleLine(int line) {
    Pane().SetFirstVisibleLine(line);
}

void TMemo::VerticallyScrolled() {
    if (!replacing_ && OnVerticalScroll) OnVerticalScroll(this);
}

std::optional<corvalen::UndefinedBytes> TMemo::LoadFromFile(const std::u16string& path) {
    std::optional<corvalen::UndefinedBytes> undefined;
    std::u16string text = corvalen::LoadPaneText(FileSystemPath(path), &undefined);
    // Skipping an equal text keeps the stored undo text and raises no OnTextReplaced.
    if (text != Text()) SetText(text);
    return undefined;
}

corvalen::SaveOutcome TMemo::SaveToFile(const std::u16string& path) const {
    return corvalen::SavePaneText(FileSystemPath(path), Text());
}

bool TMemo::KeyDown(std::uint16_t key, TShiftState shift) {
    if (key == 0) return false;
    if (OnKeyDown) {
        RunGuarded([&] { OnKeyDown(this, key, shift); });
        // A handler that sets the key to 0 swallows it before Ctrl+Z is checked.
        if (key == 0) return true;
    }
    // Only Ctrl alone counts: Ctrl+Shift+Z is not an undo here.
    if (key == kVirtualKeyZ && shift == TShiftState(ssCtrl)) return Undo();
    return false;
}

// With nothing typed to undo, the text a command replaced comes back.
bool TMemo::Undo() {
    if (!replacedText_ || Pane().CanUndo()) return false;
    RunCommand([this] { UndoReplacement(); });
    return true;
}

bool TMemo::CanUndo() const {
    return replacedText_.has_value() || Pane().CanUndo();
}

void TMemo::FileDropped(const std::u16string& path) {
    if (OnFileDropped) RunCommand([&] { OnFileDropped(this, path); });
}

std::filesystem::path FileSystemPath(std::u16string_view path) {
#ifdef _WIN32
    // Each UTF-16 unit becomes one wchar_t unchanged.
    return std::filesystem::path(std::wstring(path.begin(), path.end()));
#else
    // A lone surrogate cannot come from a file name the system gave; should one be typed, it
    // becomes "?" and the open fails naming the rest of the path.
    return std::filesystem::path(corvalen::Utf16ToUtf8Replacing(path, '?'));
#endif
}
