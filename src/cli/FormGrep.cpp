/*
 * Searches a form's string values as they read once decoded, and prints grep-style lines for the
 * matches. The constructor picks up to four of the pattern's rarest units and records every way
 * each can stand in a file's bytes, so MayMatch can pass over a file that cannot match before it
 * is decoded. Search walks the values ReadFormValues yields and finds the pattern in each, folded
 * when case is ignored. It maps each hit back to offsets in the form's text, groups hits by line,
 * and writes the name, the line number, an optional column and the decoded line, with hits marked
 * in colour when asked.
 */
#include "FormGrep.h"

#include <algorithm>

#include "CaseFolding.h"
#include "CliTool.h"
#include "CodeConversion.h"
#include "CodePage.h"
#include "ConversionPlace.h"
#include "FormValues.h"
#include "TextEncoding.h"
#include "Utf16.h"

namespace corvalen::cli {
namespace {

// What grep marks a match with on a terminal, and what ends the mark.
constexpr std::string_view kMatchColour = "\x1b[01;31m\x1b[K";
constexpr std::string_view kColourEnd = "\x1b[m\x1b[K";

// Units that most form texts hold many of: a poor choice to tell files apart.
constexpr std::u16string_view kCommonUnits =
    u" eEaAtToOiInNsSrRhHlLdDcCuUmM'=0123456789pPfFgGwWyYbBvV.,:-";

// A sort key where lower means rarer. Units at or above kFirstEncoded score 0 and units outside
// kCommonUnits score 1. Listed units score more the earlier they stand, so the space, first in the
// list, scores highest.
std::size_t Rarity(char16_t unit) {
    if (unit >= kFirstEncoded) return 0;
    const std::size_t at = kCommonUnits.find(unit);
    return at == std::u16string_view::npos ? 1 : 2 + kCommonUnits.size() - at;
}

// The pattern's characters that MayMatch looks for: its rarest few.
constexpr std::size_t kCharactersLookedFor = 4;

}  // namespace

// The pattern is folded once here, so Search folds only the values and then compares folded text
// with folded text.
FormGrep::FormGrep(std::u16string_view pattern, const GrepOptions& options)
    : pattern_(options.ignoreCase ? SimpleCaseFold(pattern) : std::u16string(pattern)),
      options_(options) {
    // The distinct units that are no half of a surrogate pair, rarest first; without one every
    // file is read.
    std::u16string units;
    for (const char16_t unit : pattern_) {
        if (!IsSurrogate(unit) && units.find(unit) == std::u16string::npos) units.push_back(unit);
    }
    // A stable sort keeps units of equal rarity in pattern order, so the same pattern always picks
    // the same keys.
    std::stable_sort(units.begin(), units.end(),
                     [](char16_t a, char16_t b) { return Rarity(a) < Rarity(b); });
    // At most four keys are kept, which gives MayMatch one bit per key in its masks.
    units.resize(std::min(units.size(), kCharactersLookedFor));
    for (const char16_t key : units) {
        // With case ignored, each case variant is a separate way the key can appear, and finding
        // any one of them is enough.
        const std::vector<char32_t> variants =
            options.ignoreCase ? CaseVariants(key) : std::vector<char32_t>{key};
        std::string plain;
        WrittenCharacter written;
        bool told = true;  // every way of writing it is one that MayMatch looks for
        for (const char32_t variant : variants) {
            const char16_t unit = static_cast<char16_t>(variant);
            // Codes below 128 are never decoded: such a unit stands in the file as it is.
            if (unit < kFirstEncoded) {
                plain.push_back(static_cast<char>(unit));
                continue;
            }
            written.units.push_back(unit);
            const std::u16string one(1, unit);
            // Each unit of 128 or more is recorded as its UTF-8 bytes and as its exact code-page
            // bytes, whichever exist; a conversion that fails adds nothing.
            for (std::optional<std::string> bytes : {Utf16ToUtf8(one), Utf16ToAnsiExact(one)}) {
                if (!bytes) continue;
                // A way whose bytes start below 0x80 cannot be found by the byte scan, so it
                // clears told.
                told = told && !bytes->empty() && static_cast<unsigned char>((*bytes)[0]) >= 0x80;
                written.bytes.push_back(std::move(*bytes));
            }
        }
        // Such a key is dropped entirely, because missing one way of writing it could make
        // MayMatch reject a file that matches.
        if (!told) continue;
        // plainWays_ and writtenWays_ grow together, so index k names the same key in both.
        plainWays_.push_back(std::move(plain));
        writtenWays_.push_back(std::move(written));
    }
}

bool FormGrep::MayMatch(std::string_view bytes) const {
    // With no usable key, nothing rules a file out.
    if (writtenWays_.empty()) return true;
    // One bit per key: with four keys, all is 0b1111.
    const std::uint32_t all = (std::uint32_t{1} << writtenWays_.size()) - 1;
    std::uint32_t found = 0;
    for (std::size_t k = 0; k < plainWays_.size(); ++k) {
        // A key's plain way is found when any of its ASCII variants appears as a byte. An empty
        // plain string never sets the bit.
        if (bytes.find_first_of(plainWays_[k]) != std::string_view::npos)
            found |= std::uint32_t{1} << k;
    }
    // CharactersWritten runs only while some key is still missing, and it adds the bits of keys
    // found as encoded bytes or codes.
    if (found != all) found |= CharactersWritten(bytes, writtenWays_);
    return found == all;
}

std::size_t FormGrep::Search(std::u16string_view text, std::string_view name,
                             std::string& out) const {
    struct Match {
        std::size_t begin;
        std::size_t end;
    };
    std::vector<Match> matches;
    std::u16string folded;
    // Matches are recorded as offsets in text: value.from and value.to map each unit of the
    // decoded value back to where it stands in the form.
    ReadFormValues(text, [&](const FormValue& value) {
        std::u16string_view hay = value.text;
        if (options_.ignoreCase) {
            folded = SimpleCaseFold(value.text);
            hay = folded;
        }
        // Each search resumes past the previous match, so matches never overlap. After a skipped
        // hit, the search moves on by one unit only.
        for (std::size_t at = hay.find(pattern_); at != std::u16string_view::npos;
             at = hay.find(pattern_, at + 1)) {
            // A hit that starts or ends inside a surrogate pair does not match whole characters.
            if (SplitsPair(hay, at) || SplitsPair(hay, at + pattern_.size())) continue;
            // end is the last source unit of the last matched unit, so it can lie on a later line
            // when the value is joined from pieces.
            matches.push_back({value.from[at], value.to[at + pattern_.size() - 1]});
            at += pattern_.size() - 1;
        }
    });
    if (matches.empty()) {
        // With count but not filesWithMatches, a file without matches still reports a zero count.
        if (options_.count && !options_.filesWithMatches) {
            out.append(name);
            out += ":0\n";
        }
        return 0;
    }

    // The matches come in the text's order.
    LineCounter lines(text);
    std::size_t count = 0;
    for (std::size_t m = 0; m < matches.size();) {
        // LineStart and LineEnd describe the line that LineOf has just found.
        const std::size_t line = lines.LineOf(matches[m].begin);
        const std::size_t start = lines.LineStart();
        const std::size_t end = lines.LineEnd();
        std::size_t last = m + 1;
        // Every later match that begins before this line's end shares its output line. count
        // counts lines, not matches.
        while (last < matches.size() && matches[last].begin < end)
            ++last;
        ++count;
        if (!options_.count && !options_.filesWithMatches) {
            const std::u16string_view source = text.substr(start, end - start);
            const std::u16string decoded = CodesToChars(source);
            out.append(name);
            out += ':' + std::to_string(line) + ':';
            // The column counts units of the undecoded source line from 1, not decoded characters.
            if (options_.column) out += std::to_string(matches[m].begin - start + 1) + ':';
            if (!options_.colour) {
                out += InLocaleCharacters(decoded);
            } else {
                std::size_t shown = 0;
                for (std::size_t i = m; i < last; ++i) {
                    const auto place = [&](std::size_t offset) {
                        // Offsets are clamped to the line end, because a match can run on into a
                        // later line, and then mapped into the decoded line.
                        return ConvertedOffset(source, std::min(offset, end) - start,
                                               ConversionDirection::Decode);
                    };
                    // from and to never move back before what is already shown, so every decoded
                    // character is written once even when marks overlap.
                    const std::size_t from = std::max(place(matches[i].begin), shown);
                    const std::size_t to = std::max(place(matches[i].end), from);
                    out += InLocaleCharacters(
                        std::u16string_view(decoded).substr(shown, from - shown));
                    out += kMatchColour;
                    out += InLocaleCharacters(std::u16string_view(decoded).substr(from, to - from));
                    out += kColourEnd;
                    shown = to;
                }
                out += InLocaleCharacters(std::u16string_view(decoded).substr(shown));
            }
            out += '\n';
        }
        m = last;
    }
    // filesWithMatches prints the name once per file and takes precedence over count.
    if (options_.filesWithMatches) {
        out.append(name);
        out += '\n';
    } else if (options_.count) {
        out.append(name);
        out += ':' + std::to_string(count) + '\n';
    }
    return count;
}

}  // namespace corvalen::cli
