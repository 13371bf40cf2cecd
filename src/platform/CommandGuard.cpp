#include "CommandGuard.h"

#include <QString>

#include <exception>
#include <string>

#include "MessageBoxes.h"
#include "QtText.h"

void RunGuarded(const std::function<void()>& command) noexcept {
    std::exception_ptr failure;
    try {
        command();
        return;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        std::u16string message;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& known) {
            message = ToU16String(QString::fromUtf8(known.what()));
        } catch (...) {
        }
        ShowErrorBox(message);
    } catch (...) {
        // Nothing is left to tell the user with; the program goes on.
    }
}
