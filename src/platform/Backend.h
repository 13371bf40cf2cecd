// What a back end provides: one native control for each control of the form, and the
// functions that make them. A back end lives in a folder of its own (qt/, win32/) and
// implements exactly this; the controls (Control.h and the rest) use nothing else of it.
// A native control reports the user's actions by calling its control's public handlers
// (TSpeedButton::Click, TMemo::KeyDown, TForm::ClientResized, ...).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Geometry.h"

class TForm;
class TPanel;
class TSpeedButton;
class TSplitter;
class TMemo;
struct TGlyph;

class NativeControl {
  public:
    virtual ~NativeControl() = default;
    // The toolkit's own object: a QWidget* or an HWND.
    virtual void* Handle() const = 0;
    // Places the control in its parent's client area.
    virtual void SetBounds(const TRect& bounds) = 0;
    virtual void SetFont(const TFont& font) = 0;
    // The name screen readers and accessibility tools give the control.
    virtual void SetAccessibleName(std::u16string_view name) { (void)name; }
};

class NativeForm : public NativeControl {
  public:
    virtual void SetCaption(std::u16string_view caption) = 0;
    // The smallest outer size, frame included; 0 by 0 removes the limit.
    virtual void SetOuterMinimumSize(int width, int height) = 0;
    // Shows the window maximised; restored, it has its client size, centred on its screen.
    virtual void ShowMaximizedCentred() = 0;
    // Shows the window restored with the given client size (tests, benchmarks).
    virtual void ShowNormal(int clientWidth, int clientHeight) = 0;
    virtual bool IsMaximized() const = 0;
    // The outer rectangle on the screen, frame included.
    virtual TRect OuterRect() const = 0;
    // The available area of the screen the window is on.
    virtual TRect ScreenWorkArea() const = 0;
    virtual void Close() = 0;
    // The density of the screen the window is on, in pixels per inch: the form's sizes are
    // scaled to it. A toolkit that scales by itself (in device-independent pixels) answers 96.
    virtual int PixelsPerInch() const { return kDesignPixelsPerInch; }
};

class NativePanel : public NativeControl {};

class NativeSpeedButton : public NativeControl {
  public:
    virtual void SetCaption(std::u16string_view caption) = 0;
    // The glyph at the control's density, its transparent pixels already clear; null removes
    // the glyph. doubleGlyph (or null) is the image drawn at twice the size, for a toolkit that
    // draws on a denser screen by itself.
    virtual void SetGlyph(const TGlyph* glyph, const TGlyph* doubleGlyph, bool glyphRight) = 0;
};

class NativeSplitter : public NativeControl {};

class NativeMemo : public NativeControl {
  public:
    // The pane text: UTF-16, CR LF line breaks.
    virtual std::u16string Text() const = 0;
    // Replaces the whole text; throws when the control refuses it (the pane then keeps its
    // text).
    virtual void SetText(std::u16string_view text) = 0;
    // Offsets in the pane text, start before end.
    virtual std::pair<std::size_t, std::size_t> Selection() const = 0;
    // Selects from anchor to caret; with scroll, brings the caret into view, otherwise the
    // view stays where it is.
    virtual void SetSelection(std::size_t anchor, std::size_t caret, bool scroll) = 0;
    virtual void SetFocus() = 0;
    virtual bool Focused() const = 0;
    // True when the control's own undo has something to undo (an edit typed since the text
    // was last set).
    virtual bool CanUndo() const { return false; }
    // The lines the control keeps (one more than the line breaks) and the first one in view,
    // from 0; both without looking at the text. The control tells its owner
    // (TMemo::VerticallyScrolled) whenever the first line in view changes.
    virtual int LineCount() const = 0;
    virtual int FirstVisibleLine() const = 0;
    // Scrolls vertically so that line, as far as the text reaches, is the first in view.
    virtual void SetFirstVisibleLine(int line) = 0;
};

struct FileDialogFilter {
    std::u16string description;
    std::u16string patterns;  // "*.*", "*.dfm;*.txt"
};

class NativeFileDialog {
  public:
    virtual ~NativeFileDialog() = default;
    // Shows the dialog modally over the active window, offering fileName; onShow runs once it
    // is set up and about to show. The confirmed full path, or nothing when cancelled.
    virtual std::optional<std::u16string> Execute(std::u16string_view title,
                                                  const std::vector<FileDialogFilter>& filters,
                                                  std::u16string_view fileName,
                                                  const std::function<void()>& onShow) = 0;
    // While the dialog shows: the caption of its confirming button.
    virtual void SetAcceptCaption(std::u16string_view caption) = 0;
    // The dialog's window while it shows, otherwise null.
    virtual void* Handle() const = 0;
};

std::unique_ptr<NativeForm> CreateNativeForm(TForm& owner);
std::unique_ptr<NativePanel> CreateNativePanel(TPanel& owner, NativeControl& parent);
std::unique_ptr<NativeSpeedButton> CreateNativeSpeedButton(TSpeedButton& owner,
                                                           NativeControl& parent);
std::unique_ptr<NativeSplitter> CreateNativeSplitter(TSplitter& owner, NativeControl& parent);
std::unique_ptr<NativeMemo> CreateNativeMemo(TMemo& owner, NativeControl& parent);
std::unique_ptr<NativeFileDialog> CreateNativeFileDialog();
