// The one file dialog of the window, for reading and for saving: Qt's own dialog, so that it
// looks and behaves the same everywhere. It accepts any name (the file need not exist; no
// extension is added) and offers the last confirmed path again.
#pragma once

#include <QFileDialog>
#include <QObject>
#include <QString>

#include <functional>

class TOpenDialog : public QObject {
    Q_OBJECT
  public:
    explicit TOpenDialog(QObject* parent = nullptr);

    QString Title;
    // Pairs of description and patterns, each part ended by '|': "All files (*.*)|*.*".
    // Only the descriptions show; "*.*" matches every name, one without a dot too.
    QString Filter;
    // The full path last confirmed; offered again by the next Execute.
    QString FileName;
    // Raised when the dialog is set up and about to show; Dialog() is valid then.
    std::function<void(QObject* sender)> OnShow;

    // Shows the dialog modally over the active window; true when a name was confirmed.
    bool Execute();
    // The dialog while Execute runs, otherwise null.
    QFileDialog* Dialog() const { return dialog_; }

  private:
    QFileDialog* dialog_ = nullptr;
};
