// What stops a text's bytes from being read, worded once for the window and the tool. A file's
// message reads "Cannot read file "PATH". Contains a NUL character at byte 6; ...", a stream's
// "standard input: contains a NUL character at byte 6; ...".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace corvalen {

// The faults, each as a file's message gives it (a capital first).
std::string NulFault(std::uint64_t byte);
std::string NotUtf8Fault(std::uint64_t byte);
// bytes: the count of UTF-16 bytes; afterMark: a file's, counted after its mark.
std::string OddUtf16Fault(std::uint64_t bytes, bool afterMark);
// "is not valid CP at byte N", after the name of what was read.
std::string NotInCodePageFault(std::uint64_t byte);

// The fault as a stream's message gives it, after its name and a colon: a small first letter.
std::string InStreamMessage(std::string fault);

// EFReadError "Cannot read file "<full path>". <fault>".
[[noreturn]] void ThrowUnreadableText(const std::filesystem::path& path, const std::string& fault);
// EInvalidBytesError ""<full path>" is not valid CP at byte N".
[[noreturn]] void ThrowNotInCodePage(const std::filesystem::path& path, std::uint64_t byte);

}  // namespace corvalen
