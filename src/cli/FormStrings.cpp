/*
 * Extracts a form's translatable string values into a PO template and applies a PO catalogue's
 * translations back to forms. PropertyFilter decides which properties count as text, by the full
 * property name or by its last dotted part. AddFormStrings gives the catalogue each exported
 * value, with the value's path as its context. FormTranslator indexes catalogue entries by context
 * and msgid; Translate builds replacements for a form's text and marks contexts seen, and
 * ReportUnknown afterwards warns about entries no form reached. ReplacedBytes splices the
 * replacements into the file's original bytes and checks the result by decoding it again.
 */
#include "FormStrings.h"

#include <algorithm>
#include <optional>
#include <set>

#include "CliTool.h"
#include "ConversionEngine.h"
#include "FormValues.h"
#include "PaneTextErrors.h"
#include "TextEncoding.h"

namespace corvalen::cli {
namespace {

// Text for people, and names and values that are not, whatever their last part.
constexpr std::string_view kKept[] = {"Caption", "Hint",         "Text",
                                      "Title",   "DisplayLabel", "Strings"};
constexpr std::string_view kSkipped[] = {"Name",
                                         "Font.Name",
                                         "ImeName",
                                         "FieldName",
                                         "DataField",
                                         "KeyField",
                                         "ListField",
                                         "IndexFieldNames",
                                         "MasterFields",
                                         "LookupKeyFields",
                                         "LookupResultField",
                                         "SQL.Strings",
                                         "ConnectionString",
                                         "Filter",
                                         "DisplayFormat",
                                         "EditMask"};

// Only A to Z change, so property names compare without regard to case and without locale rules.
std::u16string LowerAscii(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return out;
}

// Each byte becomes one unit, which reads correctly only for ASCII input such as the names in
// kKept and kSkipped.
std::u16string Widened(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::string Narrowed(std::u16string_view text) {
    // A text that cannot be UTF-8, such as one holding a lone surrogate, is shown as a single '?'.
    return Utf16ToUtf8(text).value_or("?");
}

// Why a PO file cannot hold the text; empty when it can.
std::string UnholdableInPo(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Carriage returns, line feeds and tabs are allowed, while other units below the space,
        // and DEL, are refused. For example, unit 7 gives "control character #7".
        if ((c < u' ' && c != u'\r' && c != u'\n' && c != u'\t') || c == 0x7F)
            return "control character #" + std::to_string(static_cast<unsigned>(c));
    }
    std::size_t at = 0;
    // at is where the conversion failed, and the message reports that unit's number.
    if (!Utf16ToUtf8(text, &at)) return "lone surrogate #" + std::to_string(text[at]);
    return {};
}

// A path that names the same file as another path of the same file, if both exist.
std::filesystem::path SameFileKey(const std::string& file) {
    std::error_code error;
    const std::filesystem::path given = PathFromArgument(file);
    // weakly_canonical resolves as much of the path as exists. On any error the given path is used
    // as it stands, so two spellings of one file may then compare unequal.
    std::filesystem::path path = std::filesystem::weakly_canonical(given, error);
    return error ? given : path;
}

}  // namespace

TranslationCounts& TranslationCounts::operator+=(const TranslationCounts& more) {
    applied += more.applied;
    untranslated += more.untranslated;
    fuzzy += more.fuzzy;
    stale += more.stale;
    unknown += more.unknown;
    return *this;
}

PropertyFilter::PropertyFilter() {
    // Kept names are set first and skipped names second, so a name in both lists would end up
    // skipped, since Set overwrites.
    for (const std::string_view name : kKept)
        Keep(name);
    for (const std::string_view name : kSkipped)
        Skip(name);
}

void PropertyFilter::Set(std::string_view property, bool keep) {
    // Keys are lower-cased, so rules match property names in any case, and setting a name again
    // replaces its rule.
    rules_[LowerAscii(Widened(property))] = keep;
}

bool PropertyFilter::Exports(std::u16string_view property) const {
    const std::u16string lower = LowerAscii(property);
    // A rule for the whole property wins, so "SQL.Strings" is skipped even though "Strings" is
    // kept.
    if (const auto rule = rules_.find(lower); rule != rules_.end()) return rule->second;
    const std::size_t dot = lower.rfind(u'.');
    // A property with no dot and no rule for its whole name is not exported.
    if (dot == lower.npos) return false;
    // Otherwise the rule for the last part decides: "Items.Strings" is kept through "Strings", and
    // "Font.Name" would be skipped through "Name" even without its own rule.
    const auto rule = rules_.find(lower.substr(dot + 1));
    return rule != rules_.end() && rule->second;
}

void AddFormStrings(const std::string& name, std::u16string_view text, const PropertyFilter& filter,
                    PoTemplate& catalogue, const Warn& warn) {
    ReadFormValues(text, [&](const FormValue& value) {
        if (value.text.empty() || !filter.Exports(value.property)) return;
        const std::string where = name + ":" + std::to_string(value.line);
        // A value a PO file cannot hold is reported through warn and left out of the catalogue.
        if (const std::string why = UnholdableInPo(value.text); !why.empty()) {
            warn(where + ": " + Narrowed(value.path) + " left out: it holds a " + why +
                 ", which a PO file cannot hold");
            return;
        }
        // The dereference relies on UnholdableInPo having just shown that the text converts to
        // UTF-8.
        catalogue.Add(Narrowed(value.path), *Utf16ToUtf8(value.text), where);
    });
}

FormTranslator::FormTranslator(std::vector<PoEntry> entries, const std::string& catalogueName)
    : catalogueName_(catalogueName) {
    entries_.reserve(entries.size());
    for (PoEntry& po : entries) {
        const std::string where = catalogueName + ":" + std::to_string(po.line);
        std::optional<std::u16string> translation = Utf8ToUtf16(po.str);
        // The msgstr, msgid and context must all be valid UTF-8. The translation is kept as UTF-16
        // so Translate can compare it with form values.
        if (!translation || !Utf8ToUtf16(po.id) || !Utf8ToUtf16(po.context))
            throw PoError(where + ": the entry is not valid UTF-8");
        // try_emplace fails on a repeated pair of context and msgid, which is an error. The index
        // recorded is the entry's place in entries_, where it is pushed just below.
        if (!byKey_.try_emplace({po.context, po.id}, entries_.size()).second)
            throw PoError(where + ": a second entry for " + po.context + " with the same msgid");
        // byContext_ lists every entry of a context, so Translate can mark them all seen.
        byContext_[po.context].push_back(entries_.size());
        entries_.push_back({std::move(po), std::move(*translation), false});
    }
}

std::vector<TextReplacement> FormTranslator::Translate(const std::string& name,
                                                       std::u16string_view text,
                                                       TranslationCounts& counts,
                                                       const Warn& warn) {
    std::vector<TextReplacement> replacements;
    ReadFormValues(text, [&](const FormValue& value) {
        const std::optional<std::string> context = Utf16ToUtf8(value.path);
        const std::optional<std::string> id = Utf16ToUtf8(value.text);
        // A value that cannot be UTF-8 can be in no catalogue, and it is passed over.
        if (!context || !id) return;
        const auto sameContext = byContext_.find(*context);
        // Values whose path the catalogue does not know are neither counted nor warned about.
        if (sameContext == byContext_.end()) return;
        // Every entry of the context counts as seen even when its msgid no longer matches, so
        // ReportUnknown warns only about contexts that no form has.
        for (const std::size_t i : sameContext->second)
            entries_[i].seen = true;
        const auto key = byKey_.find({*context, *id});
        // When the context is known but the text differs, the value is counted as stale and kept
        // as it is.
        if (key == byKey_.end()) {
            ++counts.stale;
            warn(name + ":" + std::to_string(value.line) + ": " + *context +
                 " is not translated: its value is not the catalogue's msgid (the form changed "
                 "since the template)");
            return;
        }
        const Entry& entry = entries_[key->second];
        // Fuzzy entries, and entries that are empty or plural, are counted but never applied.
        if (entry.po.fuzzy) {
            ++counts.fuzzy;
        } else if (entry.translation.empty() || entry.po.plural) {
            ++counts.untranslated;
        } else {
            ++counts.applied;
            // A translation equal to the value leaves its bytes as they are.
            if (entry.translation != value.text) {
                replacements.push_back(
                    {value.begin, value.end, RewriteFormValue(text, value, entry.translation)});
            }
        }
    });
    return replacements;
}

std::size_t FormTranslator::ReportUnknown(const std::vector<std::string>& files, const Warn& warn) {
    std::set<std::filesystem::path> given;
    for (const std::string& file : files)
        given.insert(SameFileKey(file));
    const auto named = [&](const Entry& entry) {
        // An entry that names no files could come from any form, so it is always considered.
        return entry.po.files.empty() ||
               std::any_of(entry.po.files.begin(), entry.po.files.end(),
                           [&](const std::string& file) { return given.count(SameFileKey(file)); });
    };
    std::size_t unknown = 0;
    for (Entry& entry : entries_) {
        // Only entries that no Translate call has marked are reported, and marking them here keeps
        // a second call from warning again.
        if (entry.seen || !named(entry)) continue;
        entry.seen = true;
        ++unknown;
        warn(catalogueName_ + ":" + std::to_string(entry.po.line) +
             ": no form given has a value at " + entry.po.context);
    }
    return unknown;
}

std::string ReplacedBytes(std::string_view bytes, const DecodedText& decoded,
                          const std::vector<TextReplacement>& replacements,
                          const std::filesystem::path& path) {
    // Byte lengths of the unchanged stretches are those of their encoding; the result is read
    // back to make sure, as a code page may write a character in more than one way.
    const TextEncoding plain = AsWritten(decoded.encoding, false);
    const std::u16string_view text = decoded.text;
    // The mark, if the encoding writes one, is copied unchanged and is not counted in text
    // offsets.
    std::size_t byteAt = WritesMark(decoded.encoding) ? MarkOf(decoded.encoding).size() : 0;
    std::string out(bytes.substr(0, byteAt));
    std::u16string expected;
    std::size_t unitAt = 0;
    // Replacements must come in text order and must not overlap, because unitAt only moves
    // forward.
    for (const TextReplacement& replacement : replacements) {
        const std::u16string_view before = text.substr(unitAt, replacement.begin - unitAt);
        // Encoding the unchanged stretch again gives its byte length; for example, five ASCII
        // units give five bytes. Those bytes are copied from the original rather than taken from
        // the new encoding.
        const std::size_t kept = EncodeText(before, plain).size();
        out.append(bytes.substr(byteAt, kept));
        // The old value's bytes are skipped by the length its text encodes to.
        byteAt +=
            kept +
            EncodeText(text.substr(replacement.begin, replacement.end - replacement.begin), plain)
                .size();
        out += EncodeText(replacement.text, plain);
        expected.append(before);
        expected.append(replacement.text);
        unitAt = replacement.end;
    }
    // min keeps the tail within bytes if the measured lengths run past its end.
    out.append(bytes.substr(std::min(byteAt, bytes.size())));
    expected.append(text.substr(unitAt));
    // A strict decoding of the new bytes must give exactly the expected text. If a measured length
    // differs from the original bytes, the stretches shift and the comparison fails.
    if (DecodeFileBytes(out, path, decoded.encoding, Reading::Strict).text != expected) {
        throw ConversionError("\"" + path.string() +
                              "\": its bytes around the translated values cannot be kept exactly "
                              "in its encoding");
    }
    return out;
}

}  // namespace corvalen::cli
