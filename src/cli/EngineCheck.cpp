// check: whether encoding the decoded text gives it back, and where it first does not.
#include <algorithm>
#include <cstring>

#include "ConversionEngine.h"
#include "EngineBuffers.h"
#include "EngineReader.h"
#include "EngineWriters.h"
#include "Utf16.h"

namespace corvalen::cli {

using namespace engine;

namespace {

// Text for a report: the working bytes (UTF-8, surrogates allowed) with each lone surrogate
// shown as U+FFFD.
std::string Displayed(std::string_view bytes) {
    std::string shown;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto* s = reinterpret_cast<const unsigned char*>(bytes.data()) + i;
        if (s[0] == 0xED && i + 2 < bytes.size() &&
            IsSurrogate(static_cast<char16_t>(Utf8CodePoint(s, 3)))) {
            shown += "\xEF\xBF\xBD";
            i += 2;
        } else {
            shown.push_back(bytes[i]);
        }
    }
    return shown;
}

bool IsContinuation(char c) {
    return IsUtf8Continuation(static_cast<unsigned char>(c));
}

// The line around at, at most context characters on each side of it, "…" where it is cut.
// The line starts at lineStart; the text starts early enough before at to show the context
// in full.
std::string ContextAround(std::string_view text, std::size_t lineStart, std::size_t at,
                          std::size_t context) {
    std::size_t start = at;
    for (std::size_t shown = 0; start > lineStart && shown < context; ++shown) {
        --start;
        while (start > lineStart && IsContinuation(text[start]))
            --start;
    }
    std::size_t end = at;
    const auto atLineEnd = [&] {
        return end >= text.size() || text[end] == '\r' || text[end] == '\n';
    };
    for (std::size_t shown = 0; !atLineEnd() && shown < context; ++shown) {
        ++end;
        while (end < text.size() && IsContinuation(text[end]))
            ++end;
    }
    return (start > lineStart ? "…" : "") + Displayed(text.substr(start, end - start)) +
           (atLineEnd() ? "" : "…");
}

}  // namespace

std::optional<CheckDifference> ConversionEngine::Check(const EngineInput& input,
                                                       std::size_t contextCharacters) {
    Buffers& b = *buffers_;
    const Failures failures(input);
    Reader reader(input, failures, b.raw, b.work, pieceSize_);
    const EngineOutput toUtf8{TextEncoding::Utf8, false, TextEncoding::Utf8};
    const Plan plan = PlanInput(reader, input, Command::Check, toUtf8);
    reader.Start(plan.found, plan.markBytes, plan.scan, plan.front);

    // The text (UTF-8, surrogates allowed) is decoded into middle and encoded again into out,
    // which is compared with the text as it comes. history holds the text from historyStart
    // on: what is not compared yet, and some before it for the report.
    Output middle(b.middle, b.transcoded, b.units, nullptr, 0, Scan::Utf8, TextEncoding::Utf8, true,
                  failures);
    Output back(b.out, b.transcoded, b.units, nullptr, 0, Scan::Utf8, TextEncoding::Utf8, true,
                failures);
    // Surrogates are allowed and UTF-8 holds every other unit: neither fails on a character.
    middle.SkipPositions();
    back.SkipPositions();
    Decoding decoder(middle, b.run, true);
    Encoding encoder(back);
    std::string& history = b.history;
    history.clear();
    std::uint64_t historyStart = 0;
    Position historyPosition;   // where history starts
    std::uint64_t matched = 0;  // the text before this comes back the same
    // Bytes kept before matched: the report's context in full, at four bytes a character at most.
    const std::size_t kept = 4 * contextCharacters + 64;

    std::size_t unused = 0;
    bool final = false;
    std::optional<std::uint64_t> difference;
    // Runs one piece through both conversions; false at the end.
    const auto step = [&] {
        if (final) return false;
        const std::string_view piece = reader.Next(unused, final);
        const std::size_t n = piece.size();
        history.append(piece.substr(unused));
        const std::size_t used = decoder.Process(piece.data(), n, final);
        unused = n - used;
        if (final) decoder.Finish();
        const std::size_t encoded = encoder.Process(b.middle.data(), b.middle.size(), final);
        b.middle.erase(0, encoded);
        return true;
    };

    while (!difference && step()) {
        const std::size_t from = static_cast<std::size_t>(matched - historyStart);
        const std::size_t common = std::min(b.out.size(), history.size() - from);
        std::size_t same = common;
        if (std::memcmp(b.out.data(), history.data() + from, common) != 0) {
            same = static_cast<std::size_t>(
                std::mismatch(b.out.begin(), b.out.begin() + static_cast<std::ptrdiff_t>(common),
                              history.begin() + static_cast<std::ptrdiff_t>(from))
                    .first -
                b.out.begin());
        }
        if (same < common) {
            difference = matched + same;
            break;
        }
        matched += same;
        b.out.erase(0, same);
        if (final) {
            if (!b.out.empty() || matched < historyStart + history.size()) difference = matched;
            break;
        }
        // Drop what the report can no longer need, at a character's start.
        std::size_t drop = static_cast<std::size_t>(matched - historyStart);
        if (drop > kept + (std::size_t{64} << 10)) {
            drop -= kept;
            while (drop > 0 && IsContinuation(history[drop]))
                --drop;
            historyPosition.AdvanceBytes(std::string_view(history).substr(0, drop), Scan::Utf8);
            history.erase(0, drop);
            historyStart += drop;
        }
    }
    if (!difference) return std::nullopt;

    // Enough of both texts after the difference for the report.
    const std::uint64_t d = *difference;
    while (history.size() - (d - historyStart) < kept || b.out.size() - (d - matched) < kept) {
        if (!step()) break;
    }
    // Both texts as they stand from historyStart: equal up to the difference.
    const std::size_t at0 = static_cast<std::size_t>(d - historyStart);
    const std::string backText =
        history.substr(0, at0) + b.out.substr(static_cast<std::size_t>(d - matched));
    std::size_t at = at0;
    while (at > 0 && at < history.size() && IsContinuation(history[at]))
        --at;  // the character's start
    // A difference at the LF of a CR LF belongs to the line that the CR LF ends.
    std::size_t lineStart = at;
    if (at > 0 && at < history.size() && history[at] == '\n' && history[at - 1] == '\r')
        --lineStart;
    while (lineStart > 0 && history[lineStart - 1] != '\r' && history[lineStart - 1] != '\n')
        --lineStart;
    // Up to the line's start, which ends in a line break unless the line began before history.
    Position position = historyPosition;
    position.AdvanceBytes(std::string_view(history).substr(0, lineStart), Scan::Utf8);
    position.column += Position::CountCharacters(
        std::string_view(history).substr(lineStart, at - lineStart), Scan::Utf8);

    CheckDifference report;
    report.line = position.line;
    report.column = position.column + 1;
    report.text = ContextAround(history, lineStart, at, contextCharacters);
    report.back = ContextAround(backText, lineStart, at, contextCharacters);
    // The rest is read too: a file that decode would refuse (an odd byte of UTF-16 at its end,
    // a read error) fails here as well, whatever difference came before.
    while (step()) {
        history.clear();
        b.out.clear();
    }
    return report;
}

}  // namespace corvalen::cli
