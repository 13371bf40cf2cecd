// The whole-text conversions as the engine must reproduce them piece by piece: a slow, obvious
// reference for the engine's tests and its fuzzer.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "CodeConversion.h"
#include "ConversionEngine.h"
#include "PaneFile.h"
#include "TextEncoding.h"

namespace corvalen::cli {

// Bytes in memory as the engine's input.
class StringSource : public ByteSource {
  public:
    explicit StringSource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t Read(std::span<char> buffer) override {
        const std::size_t n = std::min(buffer.size(), bytes_.size() - at_);
        std::copy_n(bytes_.data() + at_, n, buffer.data());
        at_ += n;
        return n;
    }

  private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// The engine's output gathered in memory.
class StringSink : public ByteSink {
  public:
    void Write(std::string_view bytes) override { out.append(bytes); }
    std::string out;
};

// The file decoded whole, converted whole and encoded whole. Throws as DecodeFileBytes and
// EncodeText do.
inline std::string WholeText(Command command, std::string_view bytes, const EngineOutput& output,
                             std::optional<TextEncoding> forced = std::nullopt) {
    const DecodedText decoded = DecodeFileBytes(bytes, "form.dfm", forced, Reading::Strict);
    const std::u16string converted =
        command == Command::Decode ? CodesToChars(decoded.text) : CharsToCodes(decoded.text);
    const TextEncoding to =
        output.to ? *output.to : output.keepInput ? decoded.encoding : output.fallback;
    return EncodeText(converted, to);
}

// The whole-text check, with its report: the first difference's line and column (from 1, in
// characters) and the line around it on both sides, cut at contextCharacters.
inline std::optional<CheckDifference> WholeCheck(std::u16string_view text, std::size_t context) {
    const std::u16string back = CharsToCodes(CodesToChars(text));
    if (back == text) return std::nullopt;
    std::size_t at = static_cast<std::size_t>(
        std::mismatch(text.begin(), text.end(), back.begin(), back.end()).first - text.begin());
    const auto low = [](char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
    const auto high = [](char16_t u) { return u >= 0xD800 && u <= 0xDBFF; };
    if (at > 0 && at < text.size() && low(text[at]) && high(text[at - 1])) --at;
    std::size_t lineStart = at;
    if (at > 0 && at < text.size() && text[at] == u'\n' && text[at - 1] == u'\r') --lineStart;
    while (lineStart > 0 && text[lineStart - 1] != u'\r' && text[lineStart - 1] != u'\n')
        --lineStart;
    CheckDifference d;
    for (std::size_t i = 0; i < lineStart; ++i) {
        if (text[i] == u'\n' ? i == 0 || text[i - 1] != u'\r' : text[i] == u'\r') ++d.line;
    }
    for (std::size_t i = lineStart; i < at; ++i) {
        if (!(low(text[i]) && i > lineStart && high(text[i - 1]))) ++d.column;
    }
    const auto around = [&](std::u16string_view t) {
        std::size_t start = at;
        for (std::size_t shown = 0; start > lineStart && shown < context; ++shown) {
            --start;
            if (start > lineStart && low(t[start]) && high(t[start - 1])) --start;
        }
        std::size_t end = at;
        const auto atEnd = [&] { return end >= t.size() || t[end] == u'\r' || t[end] == u'\n'; };
        for (std::size_t shown = 0; !atEnd() && shown < context; ++shown)
            end += end + 1 < t.size() && high(t[end]) && low(t[end + 1]) ? 2 : 1;
        std::u16string shownText(t.substr(start, end - start));
        for (std::size_t i = 0; i < shownText.size(); ++i) {
            if (high(shownText[i]) && i + 1 < shownText.size() && low(shownText[i + 1])) {
                ++i;
            } else if (high(shownText[i]) || low(shownText[i])) {
                shownText[i] = u'\uFFFD';
            }
        }
        return (start > lineStart ? "…" : "") + *Utf16ToUtf8(shownText) + (atEnd() ? "" : "…");
    };
    d.text = around(text);
    d.back = around(back);
    return d;
}

}  // namespace corvalen::cli
