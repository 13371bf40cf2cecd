// The one boundary where a failure inside a command ends that command and reaches the user:
// no exception may leave a toolkit's event handler.
#pragma once

#include <functional>

// Runs command; whatever it throws is shown in the error box (the message of a
// std::exception, an empty message for anything else) and the program goes on.
void RunGuarded(const std::function<void()>& command) noexcept;
