// Translation catalogues in gettext's PO format: a template written from a form's strings, and a
// translated catalogue read back. Strings are UTF-8 throughout.
#pragma once

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvalen::cli {

// A catalogue that cannot be read; the message names the file and the line.
class PoError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A template's entries, merged: one entry per context and text, its references in the order
// they were added.
class PoTemplate {
  public:
    void Add(const std::string& context, const std::string& id, const std::string& reference);
    std::size_t size() const { return entries_.size(); }
    // The whole template: a header (charset UTF-8), then the entries in the order first added.
    std::string Text() const;

  private:
    struct Entry {
        std::string context;
        std::string id;
        std::vector<std::string> references;
    };
    std::vector<Entry> entries_;
    std::map<std::pair<std::string, std::string>, std::size_t> index_;
};

// One entry of a catalogue as read.
struct PoEntry {
    std::string context;
    std::string id;
    std::string str;                 // msgstr; for an entry with plural forms, msgstr[0]
    std::vector<std::string> files;  // the files its #: references name
    bool hasContext = false;
    bool fuzzy = false;
    bool plural = false;
    std::size_t line = 0;  // of its first keyword, from 1
};

// The entries of a PO file, without its header and its obsolete (#~) entries. The header must
// name UTF-8 as the charset, or none. Throws PoError.
std::vector<PoEntry> ReadPoCatalog(std::string_view bytes, const std::string& name);

// A string as a PO file writes it between quotes: \\, \", \n, \r and \t escaped.
std::string PoEscaped(std::string_view text);
// The same, appended to out.
void AppendPoEscaped(std::string& out, std::string_view text);

}  // namespace corvalen::cli
