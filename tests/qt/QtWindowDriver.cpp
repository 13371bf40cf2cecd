// The window driver on Qt: QTest's mouse and key events, the modal widgets found from a timer.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <deque>

#include "Application.h"
#include "QtText.h"
#include "WindowDriver.h"

namespace {

QWidget* WidgetOf(const TControl& control) {
    return static_cast<QWidget*>(control.Handle());
}

QPlainTextEdit* EditorOf(const TMemo& pane) {
    return static_cast<QPlainTextEdit*>(pane.Handle());
}

std::u16string U16(const QString& text) {
    return ToU16String(text);
}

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
    const QStringList selected = dialog->selectedFiles();
    auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (nameEdit && !nameEdit->text().isEmpty() && !selected.isEmpty())
        seen.offeredPath = U16(selected.first());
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
    accept->click();
}

}  // namespace

struct ModalAnswers::Watch {
    QTimer timer;
};

ModalAnswers::ModalAnswers() : watch_(std::make_unique<Watch>()) {
    watch_->timer.setInterval(5);
    QObject::connect(&watch_->timer, &QTimer::timeout, [this] {
        Answer* next = Next();
        if (!next) return;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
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
                next->custom(modal);
                break;
        }
        // Whatever the answer did, the modal must not stay up and hang the test.
        if (modal->isVisible()) {
            ADD_FAILURE() << "the answer left " << modal->metaObject()->className() << " open";
            modal->close();
        }
    });
    watch_->timer.start();
}

ModalAnswers::~ModalAnswers() = default;

namespace driver {

void ProcessEvents() {
    QApplication::processEvents();
}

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
    QApplication::processEvents();
}

TRect OuterRect(TForm& form) {
    QApplication::processEvents();
    return form.Window().OuterRect();
}

void Click(TSpeedButton& button) {
    QTest::mouseClick(WidgetOf(button), Qt::LeftButton);
}

void PressKey(TMemo& pane, std::uint16_t virtualKey, TShiftState shift) {
    Qt::KeyboardModifiers modifiers;
    if (shift.Contains(ssShift)) modifiers |= Qt::ShiftModifier;
    if (shift.Contains(ssAlt)) modifiers |= Qt::AltModifier;
    if (shift.Contains(ssCtrl)) modifiers |= Qt::ControlModifier;
    Qt::Key key = Qt::Key_unknown;
    QString text;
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
        key = shift.Contains(ssShift) ? Qt::Key_Backtab : Qt::Key_Tab;
    } else if (virtualKey == 35) {  // End, as the keypad's 1 sends it with Num Lock off
        key = Qt::Key_End;
        modifiers |= Qt::KeypadModifier;
    }
    QTest::sendKeyEvent(QTest::Click, EditorOf(pane), key, text, modifiers);
}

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
    if (const QMimeData* data = QApplication::clipboard()->mimeData()) {
        for (const QString& format : data->formats())
            formats.push_back(format.toStdString());
    }
    return formats;
}

void PutOtherOnClipboard() {
    auto* other = new QMimeData;
    other->setHtml(QStringLiteral("<b>before</b>"));
    QApplication::clipboard()->setMimeData(other);
}

bool ClipboardHoldsOther() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasHtml();
}

int FirstVisibleLine(TMemo& pane) {
    return EditorOf(pane)->verticalScrollBar()->value();
}

int HorizontalScroll(TMemo& pane) {
    return EditorOf(pane)->horizontalScrollBar()->value();
}

void ScrollToRightEnd(TMemo& pane) {
    QScrollBar* bar = EditorOf(pane)->horizontalScrollBar();
    bar->setValue(bar->maximum());
}

bool CaretVisible(TMemo& pane) {
    QPlainTextEdit* editor = EditorOf(pane);
    return editor->viewport()->rect().contains(editor->cursorRect().center());
}

}  // namespace driver
