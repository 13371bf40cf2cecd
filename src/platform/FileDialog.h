// The one file dialog of the window, for reading and for saving. It accepts any name (the file
// need not exist; no extension is added) and offers the last confirmed path again.
#pragma once

#include <memory>
#include <string>

#include "Control.h"
#include "KeyDown.h"

class TOpenDialog : public TObject {
  public:
    explicit TOpenDialog(std::string name);
    ~TOpenDialog() override;

    const std::string& Name() const { return name_; }

    std::u16string Title;
    // Pairs of description and patterns, each part ended by '|': "All files (*.*)|*.*".
    std::u16string Filter;
    // The full path last confirmed; offered again by the next Execute.
    std::u16string FileName;
    // Raised when the dialog is set up and about to show.
    TNotifyEvent OnShow;

    // Shows the dialog modally over the active window; true when a name was confirmed.
    bool Execute();
    // While the dialog shows (in OnShow): the caption of its confirming button.
    void SetAcceptCaption(std::u16string_view caption);
    NativeFileDialog& Native() const { return *native_; }

  private:
    std::string name_;
    std::unique_ptr<NativeFileDialog> native_;
};

// The filter's pairs; a last description without patterns (a '|' after it or not) is dropped.
std::vector<FileDialogFilter> ParseFileFilter(std::u16string_view filter);
