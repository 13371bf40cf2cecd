// A form's strings for translators: the values a person reads, out into a PO template, and
// translated values back into the form's text.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "PaneFile.h"
#include "PoCatalog.h"

namespace corvalen::cli {

using Warn = std::function<void(const std::string&)>;

// Which properties hold text for people. A rule names a property as written (Items.Strings,
// EditLabel.Caption) or, without a dot, the last part of one (Caption); a property's own rule
// wins over its last part's, and a later rule over an earlier one. Names are compared without
// case, as Object Pascal does.
class PropertyFilter {
  public:
    PropertyFilter();  // the default rules
    void Keep(std::string_view property) { Set(property, true); }
    void Skip(std::string_view property) { Set(property, false); }
    bool Exports(std::u16string_view property) const;

  private:
    void Set(std::string_view property, bool keep);
    std::unordered_map<std::u16string, bool> rules_;
};

// Adds the form's exported values to the template, referenced as name:line. A value that a PO
// file cannot hold (a control character other than CR, LF and tab, a lone surrogate) is left out
// and reported through warn.
void AddFormStrings(const std::string& name, std::u16string_view text, const PropertyFilter& filter,
                    PoTemplate& catalogue, const Warn& warn);

// What a translation did, value by value; unknown counts catalogue entries.
struct TranslationCounts {
    TranslationCounts& operator+=(const TranslationCounts& more);
    std::size_t applied = 0;       // translated (a translation equal to the value included)
    std::size_t untranslated = 0;  // an entry without a translation
    std::size_t fuzzy = 0;         // an entry marked fuzzy: not applied
    std::size_t stale = 0;         // the entry's msgid is no longer the form's value
    std::size_t unknown = 0;       // entries that match no value of the forms
};

// A stretch of a form's text and the text that takes its place.
struct TextReplacement {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::u16string text;
};

// Applies a catalogue's translations to forms, one after another.
class FormTranslator {
  public:
    // Throws PoError for an entry that is not UTF-8 and for two entries of one context and text.
    FormTranslator(std::vector<PoEntry> entries, const std::string& catalogueName);

    // The replacements that translate the form's text, in the text's order, with what was
    // done added to counts; a stale value is reported through warn.
    std::vector<TextReplacement> Translate(const std::string& name, std::u16string_view text,
                                           TranslationCounts& counts, const Warn& warn);

    // Reports each entry that no form given so far has a value for, among those whose
    // references name one of the files (or that have no reference); returns how many. Entries
    // for other files are not this run's.
    std::size_t ReportUnknown(const std::vector<std::string>& files, const Warn& warn);

  private:
    struct Entry {
        PoEntry po;
        std::u16string translation;
        bool seen = false;  // a value with its context was found
    };
    std::string catalogueName_;
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::vector<std::size_t>> byContext_;
    std::map<std::pair<std::string, std::string>, std::size_t> byKey_;
};

// The file's bytes with the replacements made: every byte outside them as it was, each
// replacement in the file's encoding. Throws EUnencodableError when the encoding cannot hold a
// replacement, and ConversionError when the file's bytes cannot be kept exactly around them.
std::string ReplacedBytes(std::string_view bytes, const DecodedText& decoded,
                          const std::vector<TextReplacement>& replacements,
                          const std::filesystem::path& path);

}  // namespace corvalen::cli
