// The one boundary where a failure inside a command ends that command and reaches the user:
// no exception may leave a toolkit's event handler.
#pragma once

#include <functional>

// Runs command; whatever it throws is shown in the error box (the message of a
// std::exception, an empty message for anything else) and the program goes on.
void RunGuarded(const std::function<void()>& command) noexcept;

// Runs a command the user started: guarded, with the busy cursor while it runs, and the mouse
// and key input that arrived meanwhile dropped afterwards.
void RunCommand(const std::function<void()>& command) noexcept;

// While it lives, inside a command, the cursor is the normal one: a modal dialog or box waits
// for the user.
class TBusyPause {
  public:
    TBusyPause();
    ~TBusyPause();
    TBusyPause(const TBusyPause&) = delete;
    TBusyPause& operator=(const TBusyPause&) = delete;

  private:
    bool paused_;
};
