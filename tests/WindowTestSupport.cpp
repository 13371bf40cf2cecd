#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <cstdio>
#include <stdexcept>

std::string Show(std::u16string_view text) {
    std::string shown = "\"";
    for (const char16_t unit : text) {
        if (unit >= 32 && unit < 127 && unit != u'<') {
            shown += static_cast<char>(unit);
        } else {
            char buffer[12];
            std::snprintf(buffer, sizeof buffer, "<%X>", static_cast<unsigned>(unit));
            shown += buffer;
        }
    }
    return shown + "\"";
}

ModalAnswer::ModalAnswer(const QMetaObject& kind, std::function<void(QWidget*)> answer)
    : timer_(std::make_unique<QTimer>()), answer_(std::move(answer)) {
    timer_->setInterval(5);
    QObject::connect(timer_.get(), &QTimer::timeout, [this, &kind] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !modal->inherits(kind.className())) return;
        timer_->stop();
        answered_ = true;
        answer_(modal);
        // Whatever the answer did, the modal must not stay up and hang the test.
        if (modal->isVisible()) {
            ADD_FAILURE() << "the answer left " << modal->metaObject()->className() << " open";
            modal->close();
        }
    });
    timer_->start();
}

ModalAnswer::~ModalAnswer() = default;

std::unique_ptr<ModalAnswer> CloseNextBox(BoxSeen& seen) {
    return std::make_unique<ModalAnswer>(QMessageBox::staticMetaObject, [&seen](QWidget* modal) {
        auto* box = static_cast<QMessageBox*>(modal);
        seen.shown = true;
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.owner = box->parentWidget();
        for (QAbstractButton* button : box->buttons())
            seen.buttons << button->text();
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            ok->click();
        } else {
            box->reject();
        }
    });
}

std::unique_ptr<ModalAnswer> AnswerFileDialog(DialogSeen& seen, const QString& fileName) {
    return std::make_unique<ModalAnswer>(
        QFileDialog::staticMetaObject, [&seen, fileName](QWidget* modal) {
            auto* dialog = static_cast<QFileDialog*>(modal);
            seen.shown = true;
            seen.title = dialog->windowTitle();
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            QAbstractButton* accept = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
            seen.acceptLabel = accept ? accept->text() : QString();
            if (auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
                for (int i = 0; i < combo->count(); ++i)
                    seen.filters << combo->itemText(i);
            }
            const QStringList selected = dialog->selectedFiles();
            auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (nameEdit && !nameEdit->text().isEmpty() && !selected.isEmpty())
                seen.offeredPath = selected.first();
            if (fileName.isEmpty() || !nameEdit || !accept) {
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
            nameEdit->setText(fileName);
            accept->click();
        });
}

void FormTest::SetUp() {
    ASSERT_TRUE(folder_.isValid());
    form_ = std::make_unique<TForm1>();
}

void FormTest::TearDown() {
    form_.reset();
    Form1 = nullptr;
}

void FormTest::ShowAt(int clientWidth, int clientHeight) {
    form_->resize(clientWidth, clientHeight);
    ActivateWindow(form_.get());
    ASSERT_EQ(form_->ClientWidth(), clientWidth);
}

void ActivateWindow(QWidget* window) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Without a window manager (Xvfb, say) nothing activates a window but the program.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

bool DropFile(TMemo* pane, const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane->viewport(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane->viewport(), &drop);
    return drop.isAccepted();
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}
