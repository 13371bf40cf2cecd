// The find dialog on Qt: a small modeless dialog of our own with the fields of the system's find
// dialog on Windows (the text, match case, up or down), made when it first shows.
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "FindDialog.h"
#include "Form.h"
#include "QtCommon.h"

namespace {

// The dialog window: it builds its widgets once, takes its texts and state from Fill on each
// showing, and reports searches to the owning TFindDialog.
class FindWindow : public QDialog {
  public:
    FindWindow(TFindDialog& owner, QWidget* parent) : QDialog(parent), owner_(owner) {
        // Not modal, so the form stays usable while the dialog is open; all widgets are children
        // of the dialog, so Qt deletes them with it.
        setModal(false);
        label_ = new QLabel(this);
        text_ = new QLineEdit(this);
        label_->setBuddy(text_);
        matchCase_ = new QCheckBox(this);
        direction_ = new QGroupBox(this);
        up_ = new QRadioButton(direction_);
        down_ = new QRadioButton(direction_);
        auto* directions = new QHBoxLayout(direction_);
        directions->addWidget(up_);
        directions->addWidget(down_);
        findNext_ = new QPushButton(this);
        // The default button, so Return in the text field presses Find Next.
        findNext_->setDefault(true);
        cancel_ = new QPushButton(this);

        // As the system's dialog: the fields on the left, the two buttons on the right.
        auto* grid = new QGridLayout(this);
        // Row 0 holds the label and the text across columns 1–2; row 1 holds match case across 0–1
        // and the direction box in column 2; the buttons fill column 3 over both rows.
        grid->addWidget(label_, 0, 0);
        grid->addWidget(text_, 0, 1, 1, 2);
        grid->addWidget(matchCase_, 1, 0, 1, 2, Qt::AlignBottom);
        grid->addWidget(direction_, 1, 2);
        auto* buttons = new QVBoxLayout;
        buttons->addWidget(findNext_);
        buttons->addWidget(cancel_);
        buttons->addStretch();
        grid->addLayout(buttons, 0, 3, 2, 1);

        // The object names make the widgets findable by name, as Show finds "findText".
        for (auto [widget, name] :
             std::initializer_list<std::pair<QWidget*, const char*>>{{label_, "findWhat"},
                                                                     {text_, "findText"},
                                                                     {matchCase_, "matchCase"},
                                                                     {direction_, "direction"},
                                                                     {up_, "up"},
                                                                     {down_, "down"},
                                                                     {findNext_, "findNext"},
                                                                     {cancel_, "cancel"}})
            widget->setObjectName(QString::fromLatin1(name));

        // Nothing to find in an empty text.
        connect(text_, &QLineEdit::textChanged, this,
                [this](const QString& text) { findNext_->setEnabled(!text.isEmpty()); });
        // The direction passed is true for down; Fill always checks one of the two radios.
        connect(findNext_, &QPushButton::clicked, this, [this, &owner] {
            owner.FindNext(ToU16String(text_->text()), matchCase_->isChecked(), down_->isChecked());
        });
        connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    }

    // Sets every caption on each showing, then sets the find text selected in full so that typing
    // replaces it. Find Next is enabled here by the same rule as the textChanged connection.
    void Fill(const TFindDialogTexts& texts, std::u16string_view text, bool matchCase, bool down) {
        setWindowTitle(ToQString(texts.title));
        label_->setText(ToQString(texts.findWhat));
        matchCase_->setText(ToQString(texts.matchCase));
        direction_->setTitle(ToQString(texts.direction));
        up_->setText(ToQString(texts.up));
        down_->setText(ToQString(texts.down));
        findNext_->setText(ToQString(texts.findNext));
        cancel_->setText(ToQString(texts.cancel));
        text_->setText(ToQString(text));
        text_->selectAll();
        findNext_->setEnabled(!text.empty());
        matchCase_->setChecked(matchCase);
        (down ? down_ : up_)->setChecked(true);
    }

  protected:
    // F3 and Shift+F3 in the dialog find again with what it shows, as they do in a pane.
    void keyPressEvent(QKeyEvent* event) override {
        // The keypad flag is dropped so it never blocks F3.
        const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
        // Only F3 alone or with Shift alone: F3 searches down, Shift+F3 up; other combinations go
        // to QDialog.
        if (event->key() == Qt::Key_F3 && (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier) {
            owner_.FindAgain(ToU16String(text_->text()), matchCase_->isChecked(),
                             !(modifiers & Qt::ShiftModifier));
            return;
        }
        // Other keys keep QDialog's handling, such as Escape rejecting the dialog.
        QDialog::keyPressEvent(event);
    }

  private:
    TFindDialog& owner_;
    QLabel* label_;
    QLineEdit* text_;
    QCheckBox* matchCase_;
    QGroupBox* direction_;
    QRadioButton* up_;
    QRadioButton* down_;
    QPushButton* findNext_;
    QPushButton* cancel_;
};

// Creates its FindWindow on the first Show, parented to the form's widget, and Close only hides
// it, so later Shows reuse the same window.
class QtFindDialog final : public NativeFindDialog {
  public:
    QtFindDialog(TFindDialog& owner, TForm& form) : owner_(owner), form_(form) {}
    // window_ is a QPointer, so if Qt has already deleted the window with its parent it reads null
    // and delete does nothing.
    ~QtFindDialog() override { delete window_; }

    void Show(const TFindDialogTexts& texts, std::u16string_view text, bool matchCase,
              bool down) override {
        if (!window_) {
            window_ = new FindWindow(owner_, static_cast<QWidget*>(form_.Handle()));
            window_->setFont(static_cast<QWidget*>(form_.Handle())->font());
        }
        window_->Fill(texts, text, matchCase, down);
        window_->show();
        window_->raise();
        window_->activateWindow();
        // Focus goes to the text field on every Show, found by the object name the constructor
        // gave it.
        window_->findChild<QLineEdit*>(QStringLiteral("findText"))->setFocus();
    }
    void Close() override {
        if (window_) window_->hide();
    }
    bool Visible() const override { return window_ && window_->isVisible(); }
    void* Handle() const override { return window_.data(); }
    TRect ScreenRect() const override {
        // An empty rectangle before the first Show; otherwise the outer frame in screen
        // coordinates, title bar included.
        if (!window_) return {};
        const QRect outer = window_->frameGeometry();
        return {outer.x(), outer.y(), outer.width(), outer.height()};
    }
    void MoveTo(int left, int top) override {
        if (window_) window_->move(left, top);
    }

  private:
    TFindDialog& owner_;
    TForm& form_;
    QPointer<FindWindow> window_;
};

}  // namespace

std::unique_ptr<NativeFindDialog> CreateNativeFindDialog(TFindDialog& owner, TForm& form) {
    return std::make_unique<QtFindDialog>(owner, form);
}
