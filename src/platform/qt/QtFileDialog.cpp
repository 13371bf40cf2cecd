// The file dialog on Qt: Qt's own dialog, so that it looks and behaves the same everywhere.
#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QPushButton>
#include <QStringList>

#include "Backend.h"
#include "QtCommon.h"
#include "QtServices.h"

namespace {

// Qt relabels the accepting button "Open" while a folder is selected; this puts the label the
// dialog was shown with back before the button is drawn.
class LabelKeeper : public QObject {
  public:
    explicit LabelKeeper(QAbstractButton* button) : QObject(button), label_(button->text()) {
        button->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = static_cast<QAbstractButton*>(watched);
        if (event->type() == QEvent::Paint && button->text() != label_) button->setText(label_);
        return false;
    }

  private:
    QString label_;
};

class QtFileDialog : public NativeFileDialog {
  public:
    std::optional<std::u16string> Execute(std::u16string_view title,
                                          const std::vector<FileDialogFilter>& filters,
                                          std::u16string_view fileName,
                                          const std::function<void()>& onShow) override {
        QFileDialog dialog(ActiveOwner(), ToQString(title));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);

        // Qt shows a filter as it parses it, "description (patterns)"; show the description
        // alone. On Windows "*.*" matches every name; here it would hide names without a dot.
        if (!filters.empty()) {
            QStringList qtFilters;
            for (const FileDialogFilter& f : filters) {
                QStringList patterns =
                    ToQString(f.patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts);
                for (QString& pattern : patterns) {
                    if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
                }
                qtFilters << ToQString(f.description) + " (" + patterns.join(' ') + ")";
            }
            dialog.setNameFilters(qtFilters);
            if (auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
                for (int i = 0; i < combo->count() && i < static_cast<int>(filters.size()); ++i)
                    combo->setItemText(i,
                                       ToQString(filters[static_cast<std::size_t>(i)].description));
            }
        }
        if (!fileName.empty()) dialog.selectFile(ToQString(fileName));

        dialog_ = &dialog;
        struct Reset {
            QFileDialog*& dialog;
            ~Reset() { dialog = nullptr; }
        } reset{dialog_};
        if (onShow) onShow();
        if (auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
            if (QAbstractButton* accept = buttons->button(QDialogButtonBox::Open))
                new LabelKeeper(accept);
        }
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty()) return std::nullopt;
        return ToU16String(chosen.first());
    }

    void SetAcceptCaption(std::u16string_view caption) override {
        if (dialog_) dialog_->setLabelText(QFileDialog::Accept, ToQString(caption));
    }

    void* Handle() const override { return dialog_; }

  private:
    QFileDialog* dialog_ = nullptr;
};

}  // namespace

std::unique_ptr<NativeFileDialog> CreateNativeFileDialog() {
    return std::make_unique<QtFileDialog>();
}
