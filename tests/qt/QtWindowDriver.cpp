// The window driver on Qt: QTest's mouse and key events, the modal widgets found from a timer.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "Application.h"
#include "QtCommon.h"
#include "WindowDriver.h"

namespace {

// Treats the control's native handle as its widget, so every helper below relies on Handle
// returning a QWidget pointer in this build.
QWidget* WidgetOf(const TControl& control) {
    return static_cast<QWidget*>(control.Handle());
}

QPlainTextEdit* EditorOf(const TMemo& pane) {
    return static_cast<QPlainTextEdit*>(pane.Handle());
}

std::u16string U16(const QString& text) {
    return ToU16String(text);
}

// Records what the box showed, then dismisses it: OK is clicked when the box has one, otherwise
// the box is rejected, so its modal loop returns either way. Only Critical maps to Error; every
// other icon is recorded as Information. buttons counts all of the box's buttons.
void AnswerBox(QMessageBox* box, BoxSeen& seen) {
    seen.shown = true;
    seen.caption = U16(box->windowTitle());
    seen.text = U16(box->text());
    seen.icon = box->icon() == QMessageBox::Critical ? TBoxIcon::Error : TBoxIcon::Information;
    seen.owner = box->parentWidget();
    seen.buttons = static_cast<int>(box->buttons().size());
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
        ok->click();
    } else {
        box->reject();
    }
}

// Records the file dialog's title, its Open button label, each filter in the type combo and the
// suggested path, then either cancels or enters fileName and accepts. Children are looked up by
// object name; when one is absent, its fields in seen stay empty.
void AnswerDialog(QFileDialog* dialog, DialogSeen& seen, const std::u16string& fileName) {
    seen.shown = true;
    seen.title = U16(dialog->windowTitle());
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QAbstractButton* accept = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    seen.acceptLabel = accept ? U16(accept->text()) : std::u16string();
    if (auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        for (int i = 0; i < combo->count(); ++i)
            seen.filters.push_back(U16(combo->itemText(i)));
    }
    // offeredPath is set only when the name field already holds text, and then it takes the first
    // selected file as the full path.
    const QStringList selected = dialog->selectedFiles();
    auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (nameEdit && !nameEdit->text().isEmpty() && !selected.isEmpty())
        seen.offeredPath = U16(selected.first());
    // An empty fileName asks for a cancel. A missing name field or accept button also ends here,
    // so the dialog is never left open. Cancel is clicked when it exists, so the dialog's own
    // cancel path runs; otherwise the dialog is rejected.
    if (fileName.empty() || !nameEdit || !accept) {
        if (buttons && buttons->button(QDialogButtonBox::Cancel)) {
            buttons->button(QDialogButtonBox::Cancel)->click();
        } else {
            dialog->reject();
        }
        return;
    }
    // As a user types: in the active dialog, into the name field that has the focus.
    QApplication::setActiveWindow(dialog);
    nameEdit->setFocus();
    nameEdit->selectAll();
    nameEdit->setText(ToQString(fileName));
    // The click lets the dialog check and accept the entered name through its own accept path, as
    // a user's click would.
    accept->click();
}

}  // namespace

// Owned through watch_, so the timer lives exactly as long as the ModalAnswers object and stops
// when it is destroyed.
struct ModalAnswers::Watch {
    QTimer timer;
};

// Every 5 ms the timer takes the next pending answer and applies it by kind to the visible modal
// widget. A QTimer also fires inside a nested event loop, so answers arrive even while the code
// under test is blocked in a modal exec(). A modal of the wrong kind is reported as a test failure
// and is not answered.
ModalAnswers::ModalAnswers() : watch_(std::make_unique<Watch>()) {
    watch_->timer.setInterval(5);
    QObject::connect(&watch_->timer, &QTimer::timeout, [this] {
        Answer* next = Next();
        // An answer is consumed only once a visible modal widget exists; until then each tick
        // returns and tries again.
        if (!next) return;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        // The answer is marked before acting, so it counts as used even when the modal turns out
        // to be the wrong kind.
        next->answered = true;
        switch (next->kind) {
            case Answer::Kind::Dialog:
                if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                    AnswerDialog(dialog, *next->dialogSeen, next->fileName);
                } else {
                    ADD_FAILURE() << "a file dialog was expected, "
                                  << modal->metaObject()->className() << " came";
                }
                break;
            case Answer::Kind::Box:
                if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                    AnswerBox(box, *next->boxSeen);
                } else {
                    ADD_FAILURE() << "a box was expected, " << modal->metaObject()->className()
                                  << " came";
                }
                break;
            case Answer::Kind::Custom:
                // A custom answer receives the raw modal widget and must close it itself; the
                // visibility check below catches it if it does not.
                next->custom(modal);
                break;
        }
        // Whatever the answer did, the modal must not stay up and hang the test.
        if (modal->isVisible()) {
            ADD_FAILURE() << "the answer left " << modal->metaObject()->className() << " open";
            // Closing it lets the blocked exec() return, so the rest of the test can run.
            modal->close();
        }
    });
    watch_->timer.start();
}

// Defined here, where Watch is complete, because unique_ptr's deleter needs the full type.
ModalAnswers::~ModalAnswers() = default;

namespace driver {

void ProcessEvents() {
    QApplication::processEvents();
}

// Input is sent only after the window is both exposed and active, so events reach it. If either
// wait fails, ASSERT_TRUE ends the test at that point.
void ShowAt(TForm& form, int clientWidth, int clientHeight) {
    form.ShowNormal(clientWidth, clientHeight);
    QWidget* window = WidgetOf(form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Without a window manager (Xvfb, say) nothing activates a window but the program.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

void ResizeClient(TForm& form, int clientWidth, int clientHeight) {
    WidgetOf(form)->resize(clientWidth, clientHeight);
    // Handles the resize before returning, so callers read the new layout.
    QApplication::processEvents();
}

TRect OuterRect(TForm& form) {
    // Pending events are handled first, so the rectangle reflects any recent resize or move.
    QApplication::processEvents();
    return form.Window().OuterRect();
}

TRect ShownBounds(const TControl& control) {
    // geometry is relative to the parent widget; ScreenRect below gives screen coordinates.
    const QRect shown = WidgetOf(control)->geometry();
    return {shown.x(), shown.y(), shown.width(), shown.height()};
}

void Click(TSpeedButton& button) {
    QTest::mouseClick(WidgetOf(button), Qt::LeftButton);
}

// Turns a virtual key code and shift state into a Qt key, modifiers and the text a keyboard would
// send with it, then sends one press and release to the editor.
void PressKey(TMemo& pane, std::uint16_t virtualKey, TShiftState shift) {
    Qt::KeyboardModifiers modifiers;
    if (shift.Contains(ssShift)) modifiers |= Qt::ShiftModifier;
    if (shift.Contains(ssAlt)) modifiers |= Qt::AltModifier;
    if (shift.Contains(ssCtrl)) modifiers |= Qt::ControlModifier;
    Qt::Key key = Qt::Key_unknown;
    QString text;
    // 65..90 map to Key_A..Key_Z. With Ctrl but no Alt, the text is the control character: 67
    // gives 67 - 64 = 3. Ctrl+Alt sends no text. Without Ctrl, the letter is lowercased unless
    // Shift is held.
    if (virtualKey >= 65 && virtualKey <= 90) {
        key = static_cast<Qt::Key>(Qt::Key_A + (virtualKey - 65));
        const QChar letter(static_cast<char16_t>(virtualKey));
        if (shift.Contains(ssCtrl)) {
            if (!shift.Contains(ssAlt)) text = QChar(static_cast<char16_t>(virtualKey - 64));
        } else {
            text = shift.Contains(ssShift) ? letter : letter.toLower();
        }
    } else if (virtualKey >= 96 && virtualKey <= 105) {
        key = static_cast<Qt::Key>(Qt::Key_0 + (virtualKey - 96));
        modifiers |= Qt::KeypadModifier;
        text = QChar(static_cast<char16_t>(u'0' + (virtualKey - 96)));
    } else if (virtualKey == 9) {
        // Shift+Tab becomes Key_Backtab and carries no text.
        key = shift.Contains(ssShift) ? Qt::Key_Backtab : Qt::Key_Tab;
        if (!shift.Contains(ssShift)) text = QStringLiteral("\t");  // as the keyboard sends it
    } else if (virtualKey == 35) {  // End, as the keypad's 1 sends it with Num Lock off
        key = Qt::Key_End;
        modifiers |= Qt::KeypadModifier;
    } else if (virtualKey == 8) {
        key = Qt::Key_Backspace;
    } else if (virtualKey == 13) {
        key = Qt::Key_Return;
        text = QStringLiteral("\r");
    } else if (virtualKey >= 33 && virtualKey <= 40) {
        // 33..40 index this table in order, so 37 gives index 4, Key_Left. 35 never reaches it,
        // because the branch above handles it with the keypad modifier.
        static const Qt::Key kNavigation[] = {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_End,
                                              Qt::Key_Home,   Qt::Key_Left,     Qt::Key_Up,
                                              Qt::Key_Right,  Qt::Key_Down};
        key = kNavigation[virtualKey - 33];
    } else if (virtualKey >= 112 && virtualKey <= 135) {
        key = static_cast<Qt::Key>(Qt::Key_F1 + (virtualKey - 112));
    }
    QTest::sendKeyEvent(QTest::Click, EditorOf(pane), key, text, modifiers);
}

// Each UTF-16 unit goes out as its own press and release carrying only text, with key code 0. The
// editor therefore inserts it as typed text, and a character outside the BMP arrives as two
// separate surrogate events.
void TypeText(TMemo& pane, std::u16string_view text) {
    for (const char16_t unit : text) {
        const QString typed(QChar(static_cast<char16_t>(unit)));
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
        QApplication::sendEvent(EditorOf(pane), &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, typed);
        QApplication::sendEvent(EditorOf(pane), &release);
    }
}

void* FocusedHandle() {
    return QApplication::focusWidget();
}

// Drags the bar with mouse events sent straight to it, keeping the grab point's offset, so the
// bar's left edge ends at x in parent coordinates. With the bar at 200 and x = 250, the end point
// is (53, 100) in bar coordinates, a move of 50. One midway move comes before the final one, and
// the release reports no buttons held.
void DragSplitter(TSplitter& splitter, int x) {
    QWidget* bar = WidgetOf(splitter);
    const QPoint grab(3, 100);
    const QPoint end(x - bar->x() + grab.x(), grab.y());
    auto send = [bar](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, bar->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    };
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
    send(QEvent::MouseMove, (grab + end) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, end, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, end, Qt::NoButton);
}

// Offers one local file to the editor's viewport. Returns false if the drag-enter is refused,
// otherwise whether the drop was accepted. No drag-move is sent between them.
bool DropFile(TMemo& pane, std::u16string_view path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(ToQString(path))});
    const QPoint at(5, 5);
    QWidget* target = EditorOf(pane)->viewport();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

std::u16string ClipboardText() {
    return U16(QApplication::clipboard()->text());
}

std::vector<std::string> ClipboardFormats() {
    std::vector<std::string> formats;
    // Empty when the clipboard has no data.
    if (const QMimeData* data = QApplication::clipboard()->mimeData()) {
        for (const QString& format : data->formats())
            formats.push_back(format.toStdString());
    }
    return formats;
}

// Puts HTML on the clipboard, which takes ownership of the QMimeData. ClipboardHoldsOther can then
// tell whether later code replaced it.
void PutOtherOnClipboard() {
    auto* other = new QMimeData;
    other->setHtml(QStringLiteral("<b>before</b>"));
    QApplication::clipboard()->setMimeData(other);
}

bool ClipboardHoldsOther() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Stays true only while HTML is still present, meaning nothing without HTML has replaced the
    // marker.
    return data && data->hasHtml();
}

int FirstVisibleLine(TMemo& pane) {
    // In a QPlainTextEdit the vertical scroll bar counts lines, so its value is the index of the
    // first visible line.
    return EditorOf(pane)->verticalScrollBar()->value();
}

int HorizontalScroll(TMemo& pane) {
    return EditorOf(pane)->horizontalScrollBar()->value();
}

void ScrollToRightEnd(TMemo& pane) {
    QScrollBar* bar = EditorOf(pane)->horizontalScrollBar();
    bar->setValue(bar->maximum());
}

// Each notch is one wheel event at the viewport's centre with an angle delta of -120, one standard
// notch; the negative sign scrolls downward. Zero or negative notches send nothing.
void Wheel(TMemo& pane, int notches) {
    QWidget* viewport = EditorOf(pane)->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    for (int i = 0; i < notches; ++i) {
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    QApplication::processEvents();
}

void ClickScrollBarBelowThumb(TMemo& pane) {
    // Adds one page step, as a click in the trough below the thumb does, without a real mouse
    // event.
    EditorOf(pane)->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QApplication::processEvents();
}

namespace {

// Finds a named child of the find dialog's window. A missing window or child is recorded as a test
// failure and yields null, so callers can stop instead of dereferencing it.
template <class T>
T* FindPart(TFindDialog& dialog, const char* name) {
    auto* window = static_cast<QWidget*>(dialog.Handle());
    T* part = window ? window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!part) ADD_FAILURE() << "the find dialog has no " << name;
    return part;
}

}  // namespace

FindDialogSeen LookAtFindDialog(TFindDialog& dialog) {
    QApplication::processEvents();
    FindDialogSeen seen;
    auto* window = static_cast<QWidget*>(dialog.Handle());
    // With no window, or a hidden one, seen comes back with shown false. Otherwise each part
    // missing below adds one failure.
    if (!window || !window->isVisible()) return seen;
    seen.shown = true;
    seen.title = U16(window->windowTitle());
    if (auto* label = FindPart<QLabel>(dialog, "findWhat")) seen.findWhat = U16(label->text());
    if (auto* box = FindPart<QCheckBox>(dialog, "matchCase")) seen.matchCase = U16(box->text());
    if (auto* up = FindPart<QRadioButton>(dialog, "up")) seen.up = U16(up->text());
    if (auto* down = FindPart<QRadioButton>(dialog, "down")) seen.down = U16(down->text());
    if (auto* next = FindPart<QPushButton>(dialog, "findNext")) seen.findNext = U16(next->text());
    if (auto* cancel = FindPart<QPushButton>(dialog, "cancel")) seen.cancel = U16(cancel->text());
    if (auto* text = FindPart<QLineEdit>(dialog, "findText")) seen.text = U16(text->text());
    return seen;
}

// Replaces the search text, then uses mouse clicks so the dialog's own handlers run: the
// match-case box when needed, the direction button, then Find Next. If any part is missing,
// nothing is done; FindPart has already reported it.
void FindWithDialog(TFindDialog& dialog, std::u16string_view text, bool matchCase, bool down) {
    auto* edit = FindPart<QLineEdit>(dialog, "findText");
    auto* box = FindPart<QCheckBox>(dialog, "matchCase");
    auto* direction = FindPart<QRadioButton>(dialog, down ? "down" : "up");
    auto* next = FindPart<QPushButton>(dialog, "findNext");
    if (!edit || !box || !direction || !next) return;
    // As typed (or pasted) over what the field held.
    edit->selectAll();
    edit->insert(ToQString(text));
    // A click toggles the box, so it is clicked only when its state differs.
    if (box->isChecked() != matchCase) QTest::mouseClick(box, Qt::LeftButton);
    QTest::mouseClick(direction, Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    QApplication::processEvents();
}

void CancelFindDialog(TFindDialog& dialog) {
    if (auto* cancel = FindPart<QPushButton>(dialog, "cancel"))
        QTest::mouseClick(cancel, Qt::LeftButton);
    QApplication::processEvents();
}

void PressKeyInFindDialog(TFindDialog& dialog, std::uint16_t virtualKey, TShiftState shift) {
    auto* edit = FindPart<QLineEdit>(dialog, "findText");
    if (!edit) return;
    // Only F1..F24 are allowed; any other code fails the test and returns. Of the shift state,
    // only Shift is passed on.
    ASSERT_TRUE(virtualKey >= 112 && virtualKey <= 135) << "only function keys";
    const auto key = static_cast<Qt::Key>(Qt::Key_F1 + (virtualKey - 112));
    QTest::keyClick(edit, key, shift.Contains(ssShift) ? Qt::ShiftModifier : Qt::NoModifier);
    QApplication::processEvents();
}

// Opens the editor's context menu and reports whether its Undo action, found by object name
// edit-undo, is enabled, choosing it when choose is set. The menu is inspected by a timer while
// the event is still being handled. The timer stops at the first visible menu, and the menu is
// always closed.
bool ContextMenuUndo(TMemo& pane, bool choose) {
    QPlainTextEdit* editor = EditorOf(pane);
    bool seen = false;
    bool enabled = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        watch.stop();
        QAction* undo = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->objectName() == QStringLiteral("edit-undo")) undo = action;
        }
        seen = undo != nullptr;
        enabled = undo && undo->isEnabled();
        if (choose && enabled) {
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                              menu->actionGeometry(undo).center());
        }
        if (menu->isVisible()) menu->close();
    });
    watch.start();
    // What a right click in the pane sends it once the button is up.
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, editor->viewport()->mapToGlobal(at));
    QApplication::sendEvent(editor->viewport(), &event);
    QApplication::processEvents();
    // If no menu appeared, seen stays false, enabled stays false and the test records a failure.
    if (!seen) ADD_FAILURE() << "no context menu with Undo opened";
    return enabled;
}

// Grabs the viewport and searches for any pixel whose RGB exactly matches the highlight colour for
// the current focus state. A fully transparent highlight counts as not drawn.
bool SelectionDrawn(TMemo& pane) {
    QPlainTextEdit* editor = EditorOf(pane);
    QApplication::processEvents();
    // The selection's colours as the widget paints them: the inactive ones without the focus.
    const QPalette::ColorGroup group = editor->hasFocus() ? QPalette::Active : QPalette::Inactive;
    const QColor colour = editor->palette().color(group, QPalette::Highlight);
    if (colour.alpha() == 0) return false;
    const QImage image = editor->viewport()->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).rgb() == colour.rgb()) return true;
        }
    }
    return false;
}

TRect ScreenRect(const TControl& control) {
    const QWidget* widget = WidgetOf(control);
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    return {origin.x(), origin.y(), widget->width(), widget->height()};
}

// Runs from the caret rectangle at the selection's start to the one at its end, mapped from
// viewport to screen coordinates. The height is one line's. The width is at least 1, so an empty
// selection, or one whose end lies left of its start on a later line, still gives a rectangle.
TRect SelectionScreenRect(TMemo& pane) {
    QPlainTextEdit* editor = EditorOf(pane);
    QTextCursor cursor = editor->textCursor();
    QTextCursor start(cursor);
    start.setPosition(cursor.selectionStart());
    QTextCursor end(cursor);
    end.setPosition(cursor.selectionEnd());
    const QRect first = editor->cursorRect(start);
    const QRect last = editor->cursorRect(end);
    const QPoint origin = editor->viewport()->mapToGlobal(first.topLeft());
    return {origin.x(), origin.y(), std::max(last.right() - first.left(), 1), first.height()};
}

TRect FindDialogScreenRect(TFindDialog& dialog) {
    auto* window = static_cast<QWidget*>(dialog.Handle());
    if (!window) return {};
    // frameGeometry includes the window frame; without a window the rectangle is empty.
    const QRect outer = window->frameGeometry();
    return {outer.x(), outer.y(), outer.width(), outer.height()};
}

bool CaretVisible(TMemo& pane) {
    QPlainTextEdit* editor = EditorOf(pane);
    // True when the centre of the caret rectangle lies inside the viewport, meaning the caret is
    // scrolled into view; it says nothing about blinking.
    return editor->viewport()->rect().contains(editor->cursorRect().center());
}

}  // namespace driver
