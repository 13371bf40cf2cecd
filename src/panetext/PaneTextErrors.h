// The failures of loading and saving pane text. Each message is the text the user sees
// (UTF-8), before the error box's full-stop rule.
#pragma once

#include <stdexcept>
#include <string>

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

// "Stream write error"
class EWriteError : public PaneTextError {
public:
    using PaneTextError::PaneTextError;
};

// "Cannot read file "<full path>". <why and where>": a file whose text the pane cannot hold
// without losing part of it (malformed UTF-8 behind a UTF-8 mark, a NUL character).
class EFReadError : public PaneTextError {
public:
    using PaneTextError::PaneTextError;
};

}  // namespace corvalen
