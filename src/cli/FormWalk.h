// The form files of the tool's FILE and FOLDER arguments: each folder walked for them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvalen::cli {

struct FormWalk {
    // The files, in the arguments' order; a folder's files in the order of their names (bytes,
    // or UTF-16 units on Windows), a subfolder's files at its place. Paths as arguments are
    // written: the system's bytes, UTF-8 on Windows.
    std::vector<std::string> files;
    // Each folder that could not be read, with the reason, as the messages show it.
    std::vector<std::string> failures;
};

// Whether a file name matches a glob: '*' any run of characters, '?' one character, "[...]"
// one of a set ("[!...]" or "[^...]" none of it, "a-z" a range); anything else itself.
bool GlobMatches(std::string_view glob, std::string_view name);

// The arguments with each folder replaced by the form files below it: those whose name ends in
// .dfm, .lfm or .fmx in any case, or with includes those whose name matches one of the globs.
// Hidden folders (a name starting with '.') are skipped, and a symbolic link to a folder is not
// followed; a folder named as an argument is walked even when it is one of those. Anything else
// ("-", a file, a missing path) is kept as it is, to be read or to fail as a file.
FormWalk WalkFormFiles(const std::vector<std::string>& arguments,
                       const std::vector<std::string>& includes);

}  // namespace corvalen::cli
