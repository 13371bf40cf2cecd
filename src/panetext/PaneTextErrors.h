// The failures of loading and saving pane text. Each message is the text the user sees
// (UTF-8), before the error box's full-stop rule.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

namespace corvalen {

class PaneTextError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "Cannot open file "<full path>". <system reason>"
class EFOpenError : public PaneTextError {
  public:
    using PaneTextError::PaneTextError;
};

// "Cannot create file "<full path>". <system reason>"
class EFCreateError : public PaneTextError {
  public:
    using PaneTextError::PaneTextError;
};

// What a failed write left of the target.
enum class WriteOutcome {
    Untouched,       // the target is as it was
    Damaged,         // written in place in part: neither the old content nor the new
    NewTextThenOld,  // written in place whole, but the old content's end could not be cut off
    WholeWritten     // written in place whole, but the system reported an error making it durable
};

// "Stream write error": the system wrote fewer bytes than asked, or a write could not start
// without risking the old content. It also keeps the file's full path and the system's reason,
// for the messages that say more than the window's. When a write in place was cut short, the
// message goes on to say what the file now holds.
class EWriteError : public PaneTextError {
  public:
    EWriteError(std::string path, std::string reason,
                WriteOutcome outcome = WriteOutcome::Untouched)
        : PaneTextError(MessageFor(path, reason, outcome)),
          path_(std::move(path)),
          reason_(std::move(reason)),
          outcome_(outcome) {}
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }
    WriteOutcome outcome() const { return outcome_; }

  private:
    static std::string MessageFor(const std::string& path, const std::string& reason,
                                  WriteOutcome outcome) {
        switch (outcome) {
            case WriteOutcome::Untouched:
                break;
            case WriteOutcome::Damaged:
                return "Stream write error: \"" + path +
                       "\" is damaged, it holds only part of the new text (" + reason + ")";
            case WriteOutcome::NewTextThenOld:
                return "Stream write error: \"" + path +
                       "\" is damaged, it holds the whole new text followed by the end of the old "
                       "text, which could not be cut off (" +
                       reason + ")";
            case WriteOutcome::WholeWritten:
                return "Stream write error: \"" + path +
                       "\" holds the whole new text, but the system could not confirm that it "
                       "is on the disk (" +
                       reason + ")";
        }
        return "Stream write error";
    }

    std::string path_;
    std::string reason_;
    WriteOutcome outcome_;
};

// The file changed (was replaced, written or touched) between reading it and replacing it; it
// was left as it now is.
class EFChangedError : public PaneTextError {
  public:
    using PaneTextError::PaneTextError;
};

// "Cannot read file "<full path>". <why and where>": a file whose text the pane cannot hold
// without losing part of it (malformed UTF-8 behind a UTF-8 mark, a NUL character).
class EFReadError : public PaneTextError {
  public:
    using PaneTextError::PaneTextError;
};

// A strict reading found bytes that are not valid in the ANSI code page:
// ""<full path>" is not valid <code page> at byte <offset>".
class EInvalidBytesError : public EFReadError {
  public:
    using EFReadError::EFReadError;
};

// A text that an encoding cannot hold exactly; index is the code unit where the first such
// character starts.
class EUnencodableError : public PaneTextError {
  public:
    EUnencodableError(const std::string& message, std::size_t index)
        : PaneTextError(message), index_(index) {}
    std::size_t index() const { return index_; }

  private:
    std::size_t index_;
};

}  // namespace corvalen
