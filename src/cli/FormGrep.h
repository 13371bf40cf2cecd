// grep through a form's string values as a person reads them: codes decoded, doubled
// apostrophes single, "' +" pieces joined, list items one by one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "FormValues.h"

namespace corvalen::cli {

struct GrepOptions {
    bool ignoreCase = false;  // Unicode simple case folding
    bool filesWithMatches = false;
    bool count = false;
    bool column = false;
    bool colour = false;  // the matches marked with the terminal's colour
};

class FormGrep {
  public:
    FormGrep(std::u16string_view pattern, const GrepOptions& options);

    // False only when the bytes of a file (with no UTF-16 mark) can hold no match: for one of
    // the pattern's characters (its rarest few), none of the ways of writing it occurs, neither
    // the character as it is nor a code for it. One pass over the bytes.
    bool MayMatch(std::string_view bytes) const;
    // The lines of a form's text where matches begin, as output for the file name: name:LINE:text
    // (name:LINE:COLUMN:text with the column), each line once, its text decoded. Returns the
    // number of those lines.
    std::size_t Search(std::u16string_view text, std::string_view name, std::string& out) const;

  private:
    std::u16string pattern_;  // folded when case is ignored
    GrepOptions options_;
    // MayMatch's characters, each as the units below 128 that stand for it in a file as they
    // are, and as the units of 128 or more with the bytes that write them.
    std::vector<std::string> plainWays_;
    std::vector<WrittenCharacter> writtenWays_;
};

}  // namespace corvalen::cli
