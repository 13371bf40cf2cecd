// grep through a form's string values as a person reads them: codes decoded, doubled
// apostrophes single, "' +" pieces joined, list items one by one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

    // False only when the bytes of a file (with no UTF-16 mark) can hold no match: none of them
    // can give the pattern's rarest character, neither written as it is nor as a code.
    bool MayMatch(std::string_view bytes) const;

    // The lines of a form's text where matches begin, as output for the file name: name:LINE:text
    // (name:LINE:COLUMN:text with the column), each line once, its text decoded. Returns the
    // number of those lines.
    std::size_t Search(std::u16string_view text, std::string_view name, std::string& out) const;

  private:
    std::u16string pattern_;  // folded when case is ignored
    GrepOptions options_;
    // MayMatch's needles: bytes of which one must occur for the rarest character of the
    // pattern, and whether codes in hexadecimal or with blanks could give it too.
    std::vector<std::string> needles_;
    bool codesMatter_ = false;
};

}  // namespace corvalen::cli
