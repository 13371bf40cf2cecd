/*
 * Wraps the back end's file dialog. Execute passes it the title, the parsed filter and the last
 * path, and stores a confirmed path in FileName; ParseFileFilter splits the '|' string into pairs
 * of description and patterns.
 */
#include "FileDialog.h"

#include "CommandGuard.h"

TOpenDialog::TOpenDialog(std::string name)
    : name_(std::move(name)), native_(CreateNativeFileDialog()) {}

TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute() {
    // The normal cursor shows while the modal dialog waits, even inside a busy command.
    const TBusyPause pause;
    const std::optional<std::u16string> chosen =
        native_->Execute(Title, ParseFileFilter(Filter), FileName, [this] {
            if (OnShow) OnShow(this);
        });
    // A cancelled dialog or an empty name leaves FileName as it was.
    if (!chosen || chosen->empty()) return false;
    FileName = *chosen;
    return true;
}

void TOpenDialog::SetAcceptCaption(std::u16string_view caption) {
    native_->SetAcceptCaption(caption);
}

std::vector<FileDialogFilter> ParseFileFilter(std::u16string_view filter) {
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    while (start < filter.size()) {
        const std::size_t bar = filter.find(u'|', start);
        if (bar == std::u16string_view::npos) {
            parts.push_back(filter.substr(start));
            break;
        }
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<FileDialogFilter> filters;
    // Parts are taken two at a time. For example, "A|*.a|B" splits into A, *.a and B, which gives
    // one pair, and B is dropped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        filters.push_back({std::u16string(parts[i]), std::u16string(parts[i + 1])});
    return filters;
}
