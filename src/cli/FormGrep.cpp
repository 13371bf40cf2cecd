#include "FormGrep.h"

#include <algorithm>
#include <cstdio>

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

std::size_t Rarity(char16_t unit) {
    if (unit >= kFirstEncoded) return 0;
    const std::size_t at = kCommonUnits.find(unit);
    return at == std::u16string_view::npos ? 1 : 2 + kCommonUnits.size() - at;
}

// Every way of writing the hexadecimal digits of value with each letter in either case.
void AddHexNeedles(char16_t value, std::vector<std::string>& needles) {
    char digits[8];
    const int length = std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(value));
    std::vector<std::size_t> letters;
    for (int i = 0; i < length; ++i) {
        if (digits[i] >= 'A') letters.push_back(static_cast<std::size_t>(i));
    }
    for (unsigned mask = 0; mask < (1u << letters.size()); ++mask) {
        std::string needle(digits, static_cast<std::size_t>(length));
        for (std::size_t bit = 0; bit < letters.size(); ++bit) {
            if (mask & (1u << bit))
                needle[letters[bit]] = static_cast<char>(needle[letters[bit]] + 32);
        }
        needles.push_back(needle);
    }
}

}  // namespace

FormGrep::FormGrep(std::u16string_view pattern, const GrepOptions& options)
    : pattern_(options.ignoreCase ? SimpleCaseFold(pattern) : std::u16string(pattern)),
      options_(options) {
    // The rarest unit that is no half of a surrogate pair; without one every file is read.
    std::size_t key = std::u16string::npos;
    for (std::size_t i = 0; i < pattern_.size(); ++i) {
        if (IsSurrogate(pattern_[i])) continue;
        if (key == std::u16string::npos || Rarity(pattern_[i]) < Rarity(pattern_[key])) key = i;
    }
    if (key == std::u16string::npos) return;
    const std::vector<char32_t> variants =
        options.ignoreCase ? CaseVariants(pattern_[key]) : std::vector<char32_t>{pattern_[key]};
    for (const char32_t variant : variants) {
        const char16_t unit = static_cast<char16_t>(variant);
        if (unit < kFirstEncoded) {
            // Codes below 128 are never decoded: such a unit stands in the file as it is.
            needles_.push_back(std::string(1, static_cast<char>(unit)));
            continue;
        }
        // A code names a unit by its decimal or hexadecimal number, or by that number plus 65536.
        needles_.push_back(std::to_string(unit));
        if (unit + 65536 <= 99999) needles_.push_back(std::to_string(unit + 65536));
        AddHexNeedles(unit, needles_);
        const std::u16string one(1, unit);
        if (std::optional<std::string> bytes = Utf16ToUtf8(one)) needles_.push_back(*bytes);
        if (std::optional<std::string> bytes = Utf16ToAnsiExact(one)) needles_.push_back(*bytes);
    }
}

bool FormGrep::MayMatch(std::string_view bytes) const {
    if (needles_.empty()) return true;
    return std::any_of(needles_.begin(), needles_.end(), [&](const std::string& needle) {
        return bytes.find(needle) != std::string_view::npos;
    });
}

std::size_t FormGrep::Search(std::u16string_view text, std::string_view name,
                             std::string& out) const {
    struct Match {
        std::size_t begin;
        std::size_t end;
    };
    std::vector<Match> matches;
    std::u16string folded;
    ReadFormValues(text, [&](const FormValue& value) {
        std::u16string_view hay = value.text;
        if (options_.ignoreCase) {
            folded = SimpleCaseFold(value.text);
            hay = folded;
        }
        for (std::size_t at = hay.find(pattern_); at != std::u16string_view::npos;
             at = hay.find(pattern_, at + 1)) {
            if (SplitsPair(hay, at) || SplitsPair(hay, at + pattern_.size())) continue;
            matches.push_back({value.from[at], value.to[at + pattern_.size() - 1]});
            at += pattern_.size() - 1;
        }
    });
    if (matches.empty()) {
        if (options_.count && !options_.filesWithMatches) {
            out.append(name);
            out += ":0\n";
        }
        return 0;
    }

    const LineIndex lines(text);
    std::size_t count = 0;
    for (std::size_t m = 0; m < matches.size();) {
        const std::size_t line = lines.LineOf(matches[m].begin);
        const std::size_t start = lines.LineStart(line);
        const std::size_t end = lines.LineEnd(line);
        std::size_t last = m;
        while (last < matches.size() && lines.LineOf(matches[last].begin) == line)
            ++last;
        ++count;
        if (!options_.count && !options_.filesWithMatches) {
            const std::u16string_view source = text.substr(start, end - start);
            const std::u16string decoded = CodesToChars(source);
            out.append(name);
            out += ':' + std::to_string(line) + ':';
            if (options_.column) out += std::to_string(matches[m].begin - start + 1) + ':';
            if (!options_.colour) {
                out += InLocaleCharacters(decoded);
            } else {
                std::size_t shown = 0;
                for (std::size_t i = m; i < last; ++i) {
                    const auto place = [&](std::size_t offset) {
                        return ConvertedOffset(source, std::min(offset, end) - start,
                                               ConversionDirection::Decode);
                    };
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
