// The main window: the two panes, the toolbar of ten commands and the file dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FileDialog.h"
#include "FindDialog.h"
#include "Form.h"
#include "KeyDown.h"
#include "Memo.h"
#include "PaneLink.h"
#include "Panel.h"
#include "SpeedButton.h"
#include "Splitter.h"

// The controls come from the form description (Unit1.dfm) and are owned by the form.
class TForm1 : public TForm {
  public:
    TForm1();

    TPanel* Panel2 = nullptr;
    TMemo* Memo1 = nullptr;
    TMemo* Memo2 = nullptr;
    TSplitter* Splitter1 = nullptr;
    TSpeedButton* SpeedButton2 = nullptr;
    TSpeedButton* SpeedButton1 = nullptr;
    TSpeedButton* SpeedButton3 = nullptr;
    TSpeedButton* SpeedButton4 = nullptr;
    TOpenDialog* OpenDialog1 = nullptr;
    TSpeedButton* SpeedButton5 = nullptr;
    TSpeedButton* SpeedButton6 = nullptr;
    TSpeedButton* SpeedButton7 = nullptr;
    TSpeedButton* SpeedButton8 = nullptr;
    TSpeedButton* SpeedButton9 = nullptr;
    TSpeedButton* SpeedButton10 = nullptr;

    void FormResize(TObject* sender);
    void SpeedButton2Click(TObject* sender);
    void SpeedButton3Click(TObject* sender);
    void SpeedButton1Click(TObject* sender);
    void SpeedButton4Click(TObject* sender);
    void OpenDialog1Show(TObject* sender);
    void SpeedButton5Click(TObject* sender);
    void SpeedButton6Click(TObject* sender);
    void SpeedButton7Click(TObject* sender);
    void Memo1KeyDown(TObject* sender, std::uint16_t& key, TShiftState shift);
    void SpeedButton8Click(TObject* sender);
    void SpeedButton9Click(TObject* sender);
    void SpeedButton10Click(TObject* sender);

    // A file named when the program starts: read into the left pane as the left read command
    // reads it, shown decoded in the right pane, and offered by the next file dialog.
    void OpenFile(const std::u16string& path);
    // The files named when the program starts: one as OpenFile; two read into the left and the
    // right pane as they are, nothing converted, ready to compare. Each file is a command of
    // its own (a failure shows its error box and the other is still read); names past the
    // second are not read, and a box says so.
    void OpenFiles(const std::vector<std::u16string>& paths);

    // The panes scroll together while their line counts match.
    TPaneLink& PaneLink() { return *paneLink_; }
    // The find dialog (Ctrl+F), searching the pane it was last opened from.
    TFindDialog& FindDialog() { return *findDialog_; }

  private:
    // The four file commands are one routine; each is a row of this data.
    struct FileCommand {
        const char16_t* title;
        TMemo* TForm1::*pane;
        enum { Read, Save } operation;
    };
    static const FileCommand kReadLeft, kReadRight, kSaveLeft, kSaveRight;

    void RunFileCommand(const FileCommand& command);
    // A file dropped on a pane is read as that pane's read command reads it.
    void ReadDroppedFile(TObject* sender, const std::u16string& path);

    // Ctrl+F: the find dialog for pane, offering the pane's selection when it is one line.
    void ShowFindDialog(TMemo& pane);
    // F3, Shift+F3 and the dialog's "find next": the next match in pane, or a box saying none.
    void FindNext(TMemo& pane, bool down);
    // The find dialog, while it shows, off the pane it searches.
    void KeepFindDialogOff(TMemo& pane);
    // Ctrl+J: the caret and selection at the same place in the other pane, which gets the focus.
    void GoToOtherPane(TMemo& pane);

    std::unique_ptr<TPaneLink> paneLink_;
    std::unique_ptr<TFindDialog> findDialog_;
    TMemo* findPane_ = nullptr;
    // Reads a file into a pane, and says so when the code page left some of its bytes undefined.
    void ReadIntoPane(TMemo* pane, const std::u16string& path);
};

// The one window, set before its constructor lays anything out.
extern TForm1* Form1;
