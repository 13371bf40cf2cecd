/*
 * Writes PO templates and reads translated PO catalogues. PoTemplate::Add merges entries by
 * context and text in first-added order, and Text prints the fixed header, then each entry's
 * references, a msgctxt, a msgid and an empty msgstr, quoted by PutString and AppendPoEscaped.
 * ReadPoCatalog runs a PoReader, a line-by-line state machine in which the current field decides
 * where quoted continuation lines go. Flags and references seen before an entry are attached when
 * it opens, and Finish closes the entry, checking the header's charset instead of returning the
 * header. Bad input throws PoError naming the file and the line.
 */
#include "PoCatalog.h"

#include <algorithm>
#include <optional>

namespace corvalen::cli {
namespace {

// The header a template starts with: the fields that msginit fills in and msgfmt --check wants.
constexpr std::string_view kHeader =
    "# Strings of Object Pascal forms, for translation.\n"
    "#, fuzzy\n"
    "msgid \"\"\n"
    "msgstr \"\"\n"
    "\"Project-Id-Version: PACKAGE VERSION\\n\"\n"
    "\"Report-Msgid-Bugs-To: \\n\"\n"
    "\"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n\"\n"
    "\"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\n\"\n"
    "\"Language-Team: LANGUAGE <LL@li.org>\\n\"\n"
    "\"Language: \\n\"\n"
    "\"MIME-Version: 1.0\\n\"\n"
    "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
    "\"Content-Transfer-Encoding: 8bit\\n\"\n";

// keyword "text", or keyword "" and one line for each line of text when it holds a line break
// before its end, as gettext's own tools write it.
void PutString(std::string& out, std::string_view keyword, std::string_view text) {
    out += keyword;
    const std::size_t lf = text.find('\n');
    // One line when the text has no line break, or only a final one: "OK" with a final line break
    // stays a single msgid line.
    if (lf == text.npos || lf + 1 == text.size()) {
        out += " \"";
        AppendPoEscaped(out, text);
        out += "\"\n";
        return;
    }
    out += " \"\"\n";
    for (std::size_t at = 0; at < text.size();) {
        // Each piece runs through its line break, the last one to the end. For "a", line break,
        // "b": find gives 1, so the first piece ends at 2. Then find gives npos, clamped to size 3
        // minus 1 = 2, plus 1 gives 3, so the second piece is "b".
        const std::size_t next = std::min(text.find('\n', at), text.size() - 1) + 1;
        // Appended piece by piece: GCC 12 warns falsely about "\"" + std::string.
        out += '"';
        AppendPoEscaped(out, text.substr(at, next - at));
        out += "\"\n";
        at = next;
    }
}

// Lowers ASCII letters only; used to compare the header's charset.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return out;
}

// A trailing CR is removed too, so a file with CRLF line ends reads like one with LF.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Reads a PO file line by line into entries.
class PoReader {
  public:
    PoReader(std::string_view bytes, const std::string& name) : bytes_(bytes), name_(name) {}

    std::vector<PoEntry> Read() {
        // A UTF-8 byte order mark before the first line is skipped.
        if (bytes_.starts_with("\xEF\xBB\xBF")) bytes_.remove_prefix(3);
        std::size_t at = 0;
        while (at < bytes_.size()) {
            const std::size_t lf = bytes_.find('\n', at);
            const std::size_t end = lf == bytes_.npos ? bytes_.size() : lf;
            ++line_;
            Line(Trimmed(bytes_.substr(at, end - at)));
            at = end + 1;
        }
        // Closes the last entry, which no later keyword or comment would end.
        Finish();
        return std::move(entries_);
    }

  private:
    enum class Field { None, Context, Id, Plural, Str, OtherStr };

    [[noreturn]] void Fail(const std::string& message) const {
        throw PoError(name_ + ":" + std::to_string(line_) + ": " + message);
    }

    void Line(std::string_view text) {
        if (text.empty()) return;
        if (text.starts_with("#~")) {
            // An obsolete entry: its flags and references are not the next entry's.
            Finish();
            fuzzy_ = false;
            pendingFiles_.clear();
            return;
        }
        if (text.starts_with("#,")) {
            // A flag comment after an entry's strings closes that entry, so the flag belongs to
            // the next one.
            if (field_ != Field::None) Finish();
            std::string_view flags = text.substr(2);
            while (!flags.empty()) {
                const std::size_t comma = std::min(flags.find(','), flags.size());
                // Only the fuzzy flag is kept: "#, fuzzy, c-format" sets it, and other flags are
                // passed over.
                if (Trimmed(flags.substr(0, comma)) == "fuzzy") fuzzy_ = true;
                flags.remove_prefix(std::min(comma + 1, flags.size()));
            }
            return;
        }
        // Other comments ("#.", "#|", translator comments) also close an open entry; only "#:"
        // references are read.
        if (text.front() == '#') {
            if (field_ != Field::None) Finish();
            if (text.starts_with("#:")) References(text.substr(2));
            return;
        }
        if (text.front() == '"') {
            if (field_ == Field::None) Fail("a string without a keyword before it");
            // A line that is only a string continues the current field, and its text is appended.
            Target() += Unquoted(text);
            return;
        }
        const std::size_t space = std::min(text.find_first_of(" \t"), text.size());
        const std::string_view keyword = text.substr(0, space);
        const std::string_view rest = Trimmed(text.substr(space));
        Field field = Field::None;
        if (keyword == "msgctxt") {
            field = Field::Context;
        } else if (keyword == "msgid") {
            field = Field::Id;
        } else if (keyword == "msgid_plural") {
            field = Field::Plural;
        } else if (keyword == "msgstr" || keyword == "msgstr[0]") {
            field = Field::Str;
        } else if (keyword.starts_with("msgstr[")) {
            field = Field::OtherStr;
        } else {
            Fail("unknown keyword \"" + std::string(keyword) + "\"");
        }
        // A new entry starts at msgctxt, or at msgid when no msgctxt came before it.
        if (field == Field::Context || (field == Field::Id && field_ != Field::Context)) Finish();
        // A msgid after a msgctxt belongs to the entry that the msgctxt opened. Opening an entry
        // takes the references gathered since the last entry.
        if (field == Field::Context || (field == Field::Id && !open_)) {
            open_ = true;
            entry_.line = line_;
            entry_.files = std::move(pendingFiles_);
            pendingFiles_.clear();
        }
        // A msgstr or msgid_plural with no entry open, such as one after a comment closed its
        // entry, fails here.
        if (!open_) Fail("\"" + std::string(keyword) + "\" without a msgid before it");
        field_ = field;
        if (field == Field::Context) entry_.hasContext = true;
        if (field == Field::Plural) entry_.plural = true;
        // The keyword's string must start on the keyword's own line, so a bare msgid fails.
        if (rest.empty() || rest.front() != '"') Fail("a string in quotes must follow");
        Target() += Unquoted(rest);
    }

    // "file:line" references, separated by blanks; a name with blanks between U+2068 and U+2069.
    void References(std::string_view text) {
        constexpr std::string_view kOpen = "\u2068";
        constexpr std::string_view kClose = "\u2069";
        while (!(text = Trimmed(text)).empty()) {
            std::size_t end = std::min(text.find_first_of(" \t"), text.size());
            std::string_view file = text.substr(0, end);
            // A name written between U+2068 and U+2069 may hold blanks. The reference then ends at
            // the first blank after the closing mark, and the file is only what lies between the
            // marks.
            if (text.starts_with(kOpen)) {
                const std::size_t close = text.find(kClose);
                if (close == text.npos) Fail("a reference without its closing U+2069");
                file = text.substr(kOpen.size(), close - kOpen.size());
                end = std::min(text.find_first_of(" \t", close), text.size());
            }
            // A trailing ':' followed by digits is cut off, so "Main.dfm:12" gives "Main.dfm";
            // "a:b" and "x:" are kept whole.
            if (const std::size_t colon = file.rfind(':');
                colon != file.npos && colon + 1 < file.size() &&
                file.find_first_not_of("0123456789", colon + 1) == file.npos)
                file = file.substr(0, colon);
            pendingFiles_.emplace_back(file);
            text.remove_prefix(end);
        }
    }

    // Where a string's text goes. msgid_plural and the msgstr[n] forms beyond 0 collect into
    // ignored_, which nothing reads.
    std::string& Target() {
        switch (field_) {
            case Field::Context:
                return entry_.context;
            case Field::Id:
                return entry_.id;
            case Field::Str:
                return entry_.str;
            case Field::Plural:
            case Field::OtherStr:
            case Field::None:
                break;
        }
        return ignored_;
    }

    // The text of "...", its escapes read.
    std::string Unquoted(std::string_view text) const {
        // The shortest string accepted is the two quotes alone.
        if (text.size() < 2 || text.back() != '"') Fail("a string must end with a quote");
        text = text.substr(1, text.size() - 2);
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            // An unescaped quote inside fails, so two strings on one line are refused.
            if (c == '"') Fail("a quote inside a string must be written \\\"");
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (++i == text.size()) Fail("a string must not end with a backslash");
            switch (text[i]) {
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'a':
                    out.push_back('\a');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'v':
                    out.push_back('\v');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case '"':
                    out.push_back('"');
                    break;
                default:
                    // Up to three octal digits are read: "\101" is 1·64 + 0·8 + 1 = 65, the letter
                    // A.
                    if (text[i] >= '0' && text[i] <= '7') {
                        int value = 0;
                        for (int n = 0;
                             n < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++n, ++i)
                            value = value * 8 + (text[i] - '0');
                        // The digit loop leaves i past the last digit; stepping back lets the
                        // outer loop's ++i land on the next character.
                        --i;
                        out.push_back(static_cast<char>(value));
                        break;
                    }
                    // Any other escape, \x included, fails.
                    Fail(std::string("unknown escape \\") + text[i]);
            }
        }
        return out;
    }

    // Ends the open entry, if one is.
    void Finish() {
        if (!open_) return;
        entry_.fuzzy = fuzzy_;
        // An entry with no msgctxt and an empty msgid is the header: its msgstr is checked, not
        // returned.
        if (!entry_.hasContext && entry_.id.empty()) {
            Header(entry_.str);
        } else {
            entries_.push_back(std::move(entry_));
        }
        // Resetting fuzzy_ keeps one entry's flag off the next one; entry_ may have been moved
        // from, so it is reset to empty.
        entry_ = PoEntry{};
        open_ = false;
        fuzzy_ = false;
        field_ = Field::None;
    }

    // Only UTF-8 is read: the charset must say so, or say nothing.
    void Header(std::string_view header) const {
        const std::string lower = Lower(header);
        const std::size_t at = lower.find("charset=");
        if (at == lower.npos) return;
        const std::size_t start = at + 8;
        const std::size_t end = std::min(lower.find_first_of(" ;\n", start), lower.size());
        const std::string charset = lower.substr(start, end - start);
        // "charset" is what an unfilled template's charset=CHARSET lowers to, and it is accepted
        // as naming no charset.
        if (charset == "utf-8" || charset == "utf8" || charset == "charset") return;
        // The message shows the header's own case; this works because Lower keeps every offset.
        throw PoError(name_ + ": the catalogue's charset is " +
                      std::string(header.substr(start, end - start)) +
                      "; only UTF-8 is read (msgconv --to-code=UTF-8 converts it)");
    }

    std::string_view bytes_;
    const std::string& name_;
    std::size_t line_ = 0;
    std::vector<PoEntry> entries_;
    PoEntry entry_;
    std::string ignored_;
    // Files from #: lines seen since the last entry opened, handed to the next one.
    std::vector<std::string> pendingFiles_;
    Field field_ = Field::None;
    bool open_ = false;
    bool fuzzy_ = false;
};

}  // namespace

void PoTemplate::Add(const std::string& context, const std::string& id,
                     const std::string& reference) {
    // On a repeated context and text, the existing index is found and only the reference is
    // appended; duplicate references are kept.
    const auto [at, added] = index_.try_emplace({context, id}, entries_.size());
    if (added) entries_.push_back({context, id, {}});
    entries_[at->second].references.push_back(reference);
}

std::string PoTemplate::Text() const {
    std::string out(kHeader);
    for (const Entry& entry : entries_) {
        // A blank line goes before each entry, including the first one after the header.
        out += "\n";
        for (const std::string& reference : entry.references) {
            out += "#: ";
            out += reference;
            out += '\n';
        }
        PutString(out, "msgctxt", entry.context);
        PutString(out, "msgid", entry.id);
        out += "msgstr \"\"\n";
    }
    return out;
}

std::vector<PoEntry> ReadPoCatalog(std::string_view bytes, const std::string& name) {
    return PoReader(bytes, name).Read();
}

std::string PoEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendPoEscaped(out, text);
    return out;
}

void AppendPoEscaped(std::string& out, std::string_view text) {
    // Runs without a character to escape go in whole.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view escape;
        switch (text[i]) {
            case '\\':
                escape = "\\\\";
                break;
            case '"':
                escape = "\\\"";
                break;
            case '\n':
                escape = "\\n";
                break;
            case '\r':
                escape = "\\r";
                break;
            case '\t':
                escape = "\\t";
                break;
            default:
                continue;
        }
        out.append(text.substr(run, i - run));
        out.append(escape);
        run = i + 1;
    }
    // The stretch after the last escape, or the whole text when nothing needed escaping.
    out.append(text.substr(run));
}

}  // namespace corvalen::cli
