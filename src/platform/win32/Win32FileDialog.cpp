// The file dialog: the system's open-file dialog with a hook, which raises the show event once
// the dialog is set up. Any name is accepted (no check that the file or folder exists), no
// extension is added, and there is no read-only box.

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "CommandGuard.h"
#include "Win32Common.h"

namespace {

// Room for the longest path the system's wide calls take.
constexpr std::size_t kFileNameRoom = 32768;

class Win32FileDialog final : public NativeFileDialog {
  public:
    std::optional<std::u16string> Execute(std::u16string_view title,
                                          const std::vector<FileDialogFilter>& filters,
                                          std::u16string_view fileName,
                                          const std::function<void()>& onShow) override {
        // "description\0patterns\0" for each filter, then one more 0.
        std::wstring filter;
        for (const FileDialogFilter& entry : filters) {
            filter += win32::ToWide(entry.description);
            filter += L'\0';
            filter += win32::ToWide(entry.patterns);
            filter += L'\0';
        }
        filter += L'\0';
        const std::wstring caption = win32::ToWide(title);

        std::vector<wchar_t> file(kFileNameRoom, L'\0');
        const std::size_t offered = std::min(fileName.size(), kFileNameRoom - 1);
        std::copy(fileName.begin(), fileName.begin() + static_cast<std::ptrdiff_t>(offered),
                  file.begin());

        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = GetActiveWindow();
        dialog.lpstrFilter = filters.empty() ? nullptr : filter.c_str();
        dialog.nFilterIndex = 1;
        dialog.lpstrFile = file.data();
        dialog.nMaxFile = static_cast<DWORD>(file.size());
        dialog.lpstrTitle = caption.empty() ? nullptr : caption.c_str();
        dialog.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_ENABLESIZING;
        dialog.lpfnHook = &Win32FileDialog::Hook;
        dialog.lCustData = reinterpret_cast<LPARAM>(this);

        // The dialog hosts the shell's folder views, which want a single-threaded apartment;
        // made on first use, to keep it out of the program's start.
        static const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        (void)apartment;
        onShow_ = &onShow;
        const BOOL confirmed = GetOpenFileNameW(&dialog);
        onShow_ = nullptr;
        hook_ = nullptr;
        if (confirmed) return win32::FromWide(file.data(), wcsnlen(file.data(), file.size()));
        const DWORD failure = CommDlgExtendedError();
        if (failure == 0) return std::nullopt;  // cancelled
        char message[64];
        std::snprintf(message, sizeof message, "The file dialog failed (error 0x%04lX)",
                      static_cast<unsigned long>(failure));
        throw std::runtime_error(message);
    }

    // The dialog box is the parent of the hook's window; its confirming button is IDOK.
    void SetAcceptCaption(std::u16string_view caption) override {
        if (hook_ == nullptr) return;
        SetWindowTextW(GetDlgItem(GetParent(hook_), IDOK), win32::ToWide(caption).c_str());
    }

    void* Handle() const override { return hook_ != nullptr ? GetParent(hook_) : nullptr; }

  private:
    static UINT_PTR CALLBACK Hook(HWND hook, UINT message, WPARAM, LPARAM lParam) {
        if (message == WM_INITDIALOG) {
            auto* self = reinterpret_cast<Win32FileDialog*>(
                reinterpret_cast<OPENFILENAMEW*>(lParam)->lCustData);
            SetWindowLongPtrW(hook, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            self->hook_ = hook;
        } else if (message == WM_NOTIFY &&
                   reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(CDN_INITDONE)) {
            auto* self = reinterpret_cast<Win32FileDialog*>(GetWindowLongPtrW(hook, GWLP_USERDATA));
            // Nothing may unwind through the system's dialog code: a failure is shown here.
            if (self != nullptr && self->onShow_ != nullptr && *self->onShow_)
                RunGuarded(*self->onShow_);
        }
        return 0;
    }

    const std::function<void()>* onShow_ = nullptr;
    HWND hook_ = nullptr;
};

}  // namespace

std::unique_ptr<NativeFileDialog> CreateNativeFileDialog() {
    return std::make_unique<Win32FileDialog>();
}
