// The failures of the file layer, thrown alike on every system: the message names the file by
// its full path and gives the system's reason.
#pragma once

#include <chrono>
#include <filesystem>

namespace corvalen {

// error is an errno value on POSIX and a system error code on Windows.
[[noreturn]] void ThrowOpenError(const std::filesystem::path& path, int error);
[[noreturn]] void ThrowReadError(const std::filesystem::path& path, int error);
[[noreturn]] void ThrowCreateError(const std::filesystem::path& path, int error);
[[noreturn]] void ThrowWriteError(const std::filesystem::path& path, int error);
// A FIFO, socket, device or console where a regular file was asked for.
[[noreturn]] void ThrowNotRegularOpen(const std::filesystem::path& path);
[[noreturn]] void ThrowNotRegularCreate(const std::filesystem::path& path);
// Another of our processes held its lock on the file for all of wait.
[[noreturn]] void ThrowLockedOpen(const std::filesystem::path& path,
                                  std::chrono::milliseconds wait);
[[noreturn]] void ThrowLockedCreate(const std::filesystem::path& path,
                                    std::chrono::milliseconds wait);
// The file is no longer the one that was read; it was left as it now is.
[[noreturn]] void ThrowChanged(const std::filesystem::path& path);

}  // namespace corvalen
