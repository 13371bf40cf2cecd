#include "CommandGuard.h"

#include <exception>
#include <string>

#include "Application.h"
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

namespace {

int busyDepth = 0;  // commands running (a box's OK may not start another, but be safe)
bool busyPaused = false;

}  // namespace

void RunCommand(const std::function<void()>& command) noexcept {
    if (busyDepth++ == 0) SetBusyCursor(true);
    RunGuarded(command);
    if (--busyDepth == 0) {
        SetBusyCursor(false);
        DiscardPendingInput();
    }
}

TBusyPause::TBusyPause() : paused_(busyDepth > 0 && !busyPaused) {
    if (paused_) {
        busyPaused = true;
        SetBusyCursor(false);
    }
}

TBusyPause::~TBusyPause() {
    if (paused_) {
        busyPaused = false;
        SetBusyCursor(true);
    }
}
