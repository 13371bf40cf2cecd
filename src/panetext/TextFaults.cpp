/*
 * Words the faults that stop a text's bytes from being read and throws them as read errors. Each
 * fault function returns a capitalised fragment built from the byte offset or count.
 * InStreamMessage adapts a fragment to follow a stream's name, and the two Throw functions put the
 * file's full path in front of it.
 */
#include "TextFaults.h"

#include "CodePage.h"
#include "FileSystem.h"
#include "PaneTextErrors.h"

namespace corvalen {

std::string NulFault(std::uint64_t byte) {
    return "Contains a NUL character at byte " + std::to_string(byte) +
           "; a binary form file is not text";
}

std::string NotUtf8Fault(std::uint64_t byte) {
    return "Not valid UTF-8 at byte " + std::to_string(byte);
}

std::string OddUtf16Fault(std::uint64_t bytes, bool afterMark) {
    return std::string("UTF-16 ") + (afterMark ? "text" : "input") +
           " with an odd number of bytes (" + std::to_string(bytes) +
           (afterMark ? " after the mark)" : ")");
}

std::string NotInCodePageFault(std::uint64_t byte) {
    return "is not valid " + AnsiCodePageName() + " at byte " + std::to_string(byte);
}

std::string InStreamMessage(std::string fault) {
    // Only a capital followed by a non-capital is lowered: "Contains a NUL..." becomes "contains a
    // NUL...", while "UTF-16 input..." keeps its acronym and "is not valid..." is already small.
    // An empty fault comes back empty.
    if (!fault.empty() && fault[0] >= 'A' && fault[0] <= 'Z' &&
        !(fault.size() > 1 && fault[1] >= 'A' && fault[1] <= 'Z')) {
        fault[0] = static_cast<char>(fault[0] - 'A' + 'a');
    }
    return fault;
}

void ThrowUnreadableText(const std::filesystem::path& path, const std::string& fault) {
    throw EFReadError("Cannot read file \"" + FullPathText(path) + "\". " + fault);
}

void ThrowNotInCodePage(const std::filesystem::path& path, std::uint64_t byte) {
    throw EInvalidBytesError("\"" + FullPathText(path) + "\" " + NotInCodePageFault(byte));
}

}  // namespace corvalen
