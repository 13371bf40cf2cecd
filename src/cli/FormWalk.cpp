/*
 * Turns the tool's arguments into a list of form files. WalkFormFiles keeps each argument that is
 * not a folder as it stands and hands each folder to a Walker. The Walker reads the folder's
 * entries, sorts them by name and, in that order, descends into subfolders and appends matching
 * files to the shared FormWalk. A folder that cannot be read is recorded in failures, and the walk
 * goes on.
 */
#include "FormWalk.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "CliTool.h"
#include "CodePage.h"
#include "FileSystem.h"

namespace corvalen::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 3> kFormExtensions = {".dfm", ".lfm", ".fmx"};

// On Windows the native path is UTF-16, so its UTF-8 form is copied byte for byte; elsewhere the
// path's own bytes are used.
std::string ArgumentFromPath(const fs::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

bool IsFormFileName(std::string_view name, const std::vector<std::string>& includes) {
    if (!includes.empty()) {
        return std::any_of(includes.begin(), includes.end(),
                           [&](const std::string& glob) { return GlobMatches(glob, name); });
    }
    return std::any_of(kFormExtensions.begin(), kFormExtensions.end(), [&](std::string_view ext) {
        // The name must be longer than the extension, so a file named just ".dfm" is not taken.
        // Only the name's ASCII capitals are lowered, so "Main.DFM" matches; globs, by contrast,
        // compare case exactly.
        return name.size() > ext.size() &&
               std::equal(ext.begin(), ext.end(), name.end() - ext.size(),
                          [](char e, char n) { return e == (n >= 'A' && n <= 'Z' ? n + 32 : n); });
    });
}

class Walker {
  public:
    Walker(const std::vector<std::string>& includes, FormWalk& walk)
        : includes_(includes), walk_(walk) {}

    void Folder(const fs::path& folder) {
        std::vector<fs::directory_entry> entries;
        std::error_code error;
        // Entries are gathered first so that they can be sorted; at the first error the loop stops
        // and none of them are used.
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            entries.push_back(*it);
        }
        if (error) {
            walk_.failures.push_back("Cannot read folder \"" + FullPathText(folder) + "\". " +
                                     SystemErrorText(error.value()));
            return;
        }
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.path().filename().native() < b.path().filename().native();
        });
        for (const fs::directory_entry& entry : entries) {
            const std::string name = ArgumentFromPath(entry.path().filename());
            std::error_code statusError;
            // A link to a folder fails both branches, since is_directory follows the link, so it
            // is dropped. A status error makes both tests false, so the entry is kept as a file
            // when its name matches. Only folders are checked for a leading dot.
            if (!entry.is_symlink(statusError) && entry.is_directory(statusError)) {
                if (!name.starts_with('.')) Folder(entry.path());
            } else if (!entry.is_directory(statusError) && IsFormFileName(name, includes_)) {
                // A file, a link to one, or what fails when it is read.
                walk_.files.push_back(ArgumentFromPath(entry.path()));
            }
        }
    }

  private:
    const std::vector<std::string>& includes_;
    FormWalk& walk_;
};

}  // namespace

bool GlobMatches(std::string_view glob, std::string_view name) {
    // Backtracking to the last '*' suffices: each '*' only has to take more characters.
    std::size_t g = 0, n = 0;
    std::size_t starGlob = std::string_view::npos, starName = 0;
    const auto matchOne = [&](std::size_t& at, char c) {
        if (glob[at] == '?') {
            ++at;
            return true;
        }
        if (glob[at] == '[') {
            std::size_t i = at + 1;
            const bool negated = i < glob.size() && (glob[i] == '!' || glob[i] == '^');
            if (negated) ++i;
            bool found = false;
            const std::size_t first = i;
            // A ']' right after "[" or "[!" is a member of the set, not its end, so "[]a]" matches
            // ']' or 'a'.
            while (i < glob.size() && (glob[i] != ']' || i == first)) {
                // A '-' just before the closing ']' is a member itself, not a range.
                if (i + 2 < glob.size() && glob[i + 1] == '-' && glob[i + 2] != ']') {
                    found = found || (c >= glob[i] && c <= glob[i + 2]);
                    i += 3;
                } else {
                    found = found || c == glob[i];
                    ++i;
                }
            }
            if (i < glob.size()) {  // a closed set
                at = i + 1;
                return found != negated;
            }
        }
        if (glob[at] != c) return false;
        ++at;
        return true;
    };
    while (n < name.size()) {
        if (g < glob.size() && glob[g] == '*') {
            starGlob = g++;
            starName = n;
            continue;
        }
        std::size_t at = g;
        if (g < glob.size() && matchOne(at, name[n])) {
            g = at;
            ++n;
            continue;
        }
        if (starGlob == std::string_view::npos) return false;
        // On a mismatch after a '*', the star takes one more name character and matching resumes
        // after it. With "*.dfm" and "a.dfm", '.' fails against 'a', the star takes 'a', and the
        // rest matches.
        g = starGlob + 1;
        n = ++starName;
    }
    // Trailing stars match an empty rest, so "a*" matches "a".
    while (g < glob.size() && glob[g] == '*')
        ++g;
    return g == glob.size();
}

FormWalk WalkFormFiles(const std::vector<std::string>& arguments,
                       const std::vector<std::string>& includes) {
    FormWalk walk;
    Walker walker(includes, walk);
    for (const std::string& argument : arguments) {
        std::error_code error;
        const fs::path path = PathFromArgument(argument);
        if (argument != "-" && fs::is_directory(path, error)) {
            walker.Folder(path);
        } else {
            walk.files.push_back(argument);
        }
    }
    return walk;
}

}  // namespace corvalen::cli
