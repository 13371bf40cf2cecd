// Helpers for the tests on the real window: a fresh form shown at a chosen size, answers to
// the modal dialogs and boxes a command opens, and readable texts for failure messages.
#pragma once

#include <QByteArray>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Unit1.h"

// Every unit visible: printable ASCII as itself, others as <hex>.
std::string Show(std::u16string_view text);
inline std::string Show(const QString& text) {
    return Show(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                    static_cast<std::size_t>(text.size())));
}

// Answers the next modal widget of a kind (a dialog or a message box) that appears: answer
// runs with it from a timer inside the modal's own event loop and must close it.
class ModalAnswer {
  public:
    ModalAnswer(const QMetaObject& kind, std::function<void(QWidget*)> answer);
    ~ModalAnswer();
    bool Answered() const { return answered_; }

  private:
    std::unique_ptr<QTimer> timer_;
    std::function<void(QWidget*)> answer_;
    bool answered_ = false;
};

// What a message box showed.
struct BoxSeen {
    bool shown = false;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QWidget* owner = nullptr;
};

// Records the next message box and presses its OK button.
std::unique_ptr<ModalAnswer> CloseNextBox(BoxSeen& seen);

// What the file dialog showed.
struct DialogSeen {
    bool shown = false;
    QString title;
    QString acceptLabel;
    QStringList filters;  // the texts of the filter list
    QString offeredPath;  // the full path it offered, empty when none
};

// Records the next file dialog; then types fileName into its name field and presses its
// accepting button, or with an empty fileName presses Cancel.
std::unique_ptr<ModalAnswer> AnswerFileDialog(DialogSeen& seen, const QString& fileName);

// A new TForm1, shown normal (not maximised) with the given client size and active.
class FormTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    void ShowAt(int clientWidth, int clientHeight = 711);
    QString PathIn(const QString& name) const { return folder_.filePath(name); }

    std::unique_ptr<TForm1> form_;
    QTemporaryDir folder_;
};

// Shows a window and makes it the active one.
void ActivateWindow(QWidget* window);

// Drags a local file onto the pane and drops it there; true when the pane took the drop.
bool DropFile(TMemo* pane, const QString& path);

QByteArray ReadFile(const QString& path);
void WriteFile(const QString& path, const QByteArray& bytes);
