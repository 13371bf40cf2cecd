#include "FileDialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QPushButton>
#include <QStringList>

#include "MessageBoxes.h"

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

struct NameFilter {
    QString description;
    QString patterns;
};

QList<NameFilter> ParseFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QList<NameFilter> filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // On Windows "*.*" matches every name; here it would hide names without a dot.
        for (QString& pattern : patterns) {
            if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
        }
        filters.append({parts[i], patterns.join(QLatin1Char(' '))});
    }
    return filters;
}

}  // namespace

TOpenDialog::TOpenDialog(QObject* parent) : QObject(parent) {}

bool TOpenDialog::Execute() {
    QFileDialog dialog(ActiveOwner(), Title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);

    // Qt shows a filter as it parses it, "description (patterns)"; show the description alone.
    const QList<NameFilter> filters = ParseFilter(Filter);
    if (!filters.isEmpty()) {
        QStringList qtFilters;
        for (const NameFilter& f : filters)
            qtFilters << f.description + " (" + f.patterns + ")";
        dialog.setNameFilters(qtFilters);
        if (auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            for (int i = 0; i < combo->count() && i < filters.size(); ++i)
                combo->setItemText(i, filters[i].description);
        }
    }
    if (!FileName.isEmpty()) dialog.selectFile(FileName);

    dialog_ = &dialog;
    struct Reset {
        QFileDialog*& dialog;
        ~Reset() { dialog = nullptr; }
    } reset{dialog_};
    if (OnShow) OnShow(this);
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
        if (QAbstractButton* accept = buttons->button(QDialogButtonBox::Open))
            new LabelKeeper(accept);
    }
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;
    FileName = chosen.first();
    return true;
}
