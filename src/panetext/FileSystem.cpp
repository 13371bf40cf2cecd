// What the file layer does alike on every system; the system calls are in FileSystemPosix.cpp
// and FileSystemWin32.cpp.
#include "FileSystem.h"

#include <string>

#include "CodePage.h"
#include "FileSystemErrors.h"
#include "PaneTextErrors.h"

namespace corvalen {
namespace {

namespace fs = std::filesystem;

// Wraps FullPathText in double quotes, so every message shows the full UTF-8 path.
std::string Quoted(const fs::path& path) {
    return "\"" + FullPathText(path) + "\"";
}

// Rounds the wait up to whole seconds: 10000 ms reads "10 s", 1500 ms "2 s" and 1 ms "1 s", so a
// short wait never shows as 0.
std::string LockedMessage(std::chrono::milliseconds wait) {
    return "Another Corvalen program is writing it (waited " +
           std::to_string((wait.count() + 999) / 1000) + " s)";
}

}  // namespace

void ThrowOpenError(const fs::path& path, int error) {
    // SystemErrorText drops trailing blanks and full stops, so ". " joins the two parts cleanly.
    throw EFOpenError("Cannot open file " + Quoted(path) + ". " + SystemErrorText(error));
}

void ThrowReadError(const fs::path& path, int error) {
    throw EFReadError("Cannot read file " + Quoted(path) + ". " + SystemErrorText(error));
}

void ThrowCreateError(const fs::path& path, int error) {
    throw EFCreateError("Cannot create file " + Quoted(path) + ". " + SystemErrorText(error));
}

void ThrowWriteError(const fs::path& path, int error) {
    // Unlike the other errors, the path and the system's text go to EWriteError separately rather
    // than as one message.
    throw EWriteError(FullPathText(path), SystemErrorText(error));
}

void ThrowNotRegularOpen(const fs::path& path) {
    throw EFOpenError("Cannot open file " + Quoted(path) + ". Not a regular file");
}

void ThrowNotRegularCreate(const fs::path& path) {
    throw EFCreateError("Cannot create file " + Quoted(path) + ". Not a regular file");
}

void ThrowLockedOpen(const fs::path& path, std::chrono::milliseconds wait) {
    throw EFOpenError("Cannot open file " + Quoted(path) + ". " + LockedMessage(wait));
}

void ThrowLockedCreate(const fs::path& path, std::chrono::milliseconds wait) {
    throw EFCreateError("Cannot create file " + Quoted(path) + ". " + LockedMessage(wait));
}

void ThrowChanged(const fs::path& path) {
    throw EFChangedError(Quoted(path) + " changed after it was read; it was left as it now is");
}

// The pieces go to one replacement in order. If a Write throws, Commit is never reached and the
// replacement is destroyed uncommitted, leaving the target as it was.
void WriteFileAtomically(const fs::path& path, std::span<const std::string_view> pieces,
                         const WriteOptions& options) {
    FileReplacement replacement(path, options);
    for (const std::string_view piece : pieces)
        replacement.Write(piece);
    replacement.Commit();
}

void WriteFileAtomically(const fs::path& path, std::string_view bytes,
                         const WriteOptions& options) {
    // A one-element array lets the single buffer pass as a span, so both overloads take the same
    // path.
    const std::string_view pieces[] = {bytes};
    WriteFileAtomically(path, pieces, options);
}

}  // namespace corvalen
