// The main window: the two panes, the toolbar of ten commands and the file dialog.
#pragma once

#include <QObject>
#include <QString>

#include "Clipboard.h"
#include "FileDialog.h"
#include "Form.h"
#include "KeyDown.h"
#include "Memo.h"
#include "Panel.h"
#include "SpeedButton.h"
#include "Splitter.h"
#include "ui_Unit1.h"

// The controls come from the form description (Unit1.ui): Panel2, Memo1, Memo2, Splitter1,
// SpeedButton1 to SpeedButton10.
class TForm1 : public TForm, public Ui::TForm1 {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);

    TOpenDialog* OpenDialog1;

    void FormResize(QObject* sender);
    void SpeedButton2Click(QObject* sender);
    void SpeedButton3Click(QObject* sender);
    void SpeedButton1Click(QObject* sender);
    void SpeedButton4Click(QObject* sender);
    void OpenDialog1Show(QObject* sender);
    void SpeedButton5Click(QObject* sender);
    void SpeedButton6Click(QObject* sender);
    void SpeedButton7Click(QObject* sender);
    void Memo1KeyDown(QObject* sender, quint16& key, ShiftState shift);
    void SpeedButton8Click(QObject* sender);
    void SpeedButton9Click(QObject* sender);
    void SpeedButton10Click(QObject* sender);

  private:
    // The four file commands are one routine; each is a row of this data.
    struct FileCommand {
        const char16_t* title;
        TMemo* Ui_TForm1::*pane;
        enum { Read, Save } operation;
    };
    static const FileCommand kReadLeft, kReadRight, kSaveLeft, kSaveRight;

    void RunFileCommand(const FileCommand& command);
    // A file dropped on a pane is read as that pane's read command reads it.
    void ReadDroppedFile(TMemo* pane, const QString& path);
};

// The one window, set before its constructor lays anything out.
extern TForm1* Form1;
