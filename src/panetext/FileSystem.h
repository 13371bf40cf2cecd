// The few file operations the program needs, on the operating system's own calls.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvalen {

// The path as the messages show it: expanded to a full path, UTF-8.
std::string FullPathText(const std::filesystem::path& path);

// Reads the whole file with one read, opened for reading only (others may read, not write).
// Throws EFOpenError.
std::string ReadFileBytes(const std::filesystem::path& path);

// Replaces the file's content with bytes so that a failure never destroys the old content:
// a regular file (a symbolic link followed) is written to a temporary file beside it, flushed
// and renamed over it, keeping its permission bits; devices and pipes, and files in folders
// where no temporary file can be made, are written in place.
// Throws EFCreateError or EWriteError.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// The system's description of an error code, with blanks, control characters and full stops
// removed at its end.
std::string SystemErrorText(int error);

}  // namespace corvalen
