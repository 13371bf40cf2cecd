#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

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

ModalAnswer::ModalAnswer(std::function<void(QWidget*)> answer)
    : timer_(std::make_unique<QTimer>()), answer_(std::move(answer)) {
    timer_->setInterval(5);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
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
    return std::make_unique<ModalAnswer>([&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            ADD_FAILURE() << "expected a message box, got " << modal->metaObject()->className();
            modal->close();
            return;
        }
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
    return std::make_unique<ModalAnswer>([&seen, fileName](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            ADD_FAILURE() << "expected the file dialog, got " << modal->metaObject()->className();
            modal->close();
            return;
        }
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
        nameEdit->setFocus();
        nameEdit->selectAll();
        QTest::keyClicks(nameEdit, fileName);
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
    form_->show();
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    ASSERT_EQ(form_->ClientWidth(), clientWidth);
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
