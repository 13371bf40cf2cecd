#include "CommandGuard.h"

#include <exception>
#include <string>

#include "MessageBoxes.h"
#include "TextEncoding.h"
#include "Utf8Replacing.h"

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
            message = corvalen::Utf8ToUtf16Replacing(known.what());
        } catch (...) {
        }
        ShowErrorBox(message);
    } catch (...) {
        // Nothing is left to tell the user with; the program goes on.
    }
}
