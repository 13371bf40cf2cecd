/*
 * Turns a form description's text into a tree of TObjectDescription by recursive descent. One
 * Reader holds the text, a position in it and the current line number, and every reading method
 * advances them. ReadRoot reads a single object. ReadObject reads its header and then its
 * properties and nested objects until end. ReadValue sorts each value by its first character and
 * hands strings to the form scanner. Any failure throws std::runtime_error carrying the line the
 * reader has reached.
 */
#include "FormDescription.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>

#include "FormScanner.h"

namespace {

class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    TObjectDescription ReadRoot() {
        SkipBlank();
        TObjectDescription root = ReadObject();
        SkipBlank();
        // Only blanks may follow the root's end, so a second top-level object is an error rather
        // than being ignored.
        if (at_ < text_.size()) Fail("text after the last end");
        return root;
    }

  private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error("form description, line " + std::to_string(line_) + ": " + what);
    }

    void SkipBlank() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            // Line breaks are counted only here, between tokens; SkipSpaces stops at a break, so a
            // token that must stay on its line cannot move line_ past it.
            if (c == '\n') {
                ++line_;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                return;
            }
            ++at_;
        }
    }

    // Blanks within a line only.
    void SkipSpaces() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t'))
            ++at_;
    }

    static bool IsNameChar(char c) {
        // The dot keeps a dotted property name such as Font.Height as one name.
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.';
    }

    std::string ReadName() {
        const std::size_t start = at_;
        while (at_ < text_.size() && IsNameChar(text_[at_]))
            ++at_;
        if (start == at_) Fail("a name was expected");
        return std::string(text_.substr(start, at_ - start));
    }

    void Expect(char c) {
        SkipSpaces();
        if (at_ >= text_.size() || text_[at_] != c) Fail(std::string("'") + c + "' was expected");
        ++at_;
    }

    TObjectDescription ReadObject() {
        TObjectDescription object;
        // The line is taken after the caller's SkipBlank and before the keyword is read, so it is
        // the line holding 'object'.
        object.line = line_;
        if (ReadName() != "object") Fail("'object' was expected");
        SkipSpaces();
        object.name = ReadName();
        Expect(':');
        SkipSpaces();
        object.className = ReadName();
        // Each round reads one word: end closes this object, object starts a child, and any other
        // word is a property name that must be followed by '='. A property therefore cannot be
        // called end or object.
        for (;;) {
            SkipBlank();
            if (at_ >= text_.size()) Fail("'end' is missing");
            const std::size_t start = at_;
            const std::string word = ReadName();
            if (word == "end") return object;
            if (word == "object") {
                at_ = start;
                object.children.push_back(ReadObject());
                continue;
            }
            Expect('=');
            SkipSpaces();
            object.properties.emplace_back(word, ReadValue());
        }
    }

    TPropertyValue ReadValue() {
        TPropertyValue value;
        if (at_ >= text_.size()) Fail("a value was expected");
        const char c = text_[at_];
        // Strings are tried first because the scanner decides whether the value starts one;
        // ReadString consumes nothing when it does not.
        if (std::optional<std::u16string> string = ReadString()) {
            value.kind = TPropertyValue::Kind::String;
            value.string = std::move(*string);
        } else if (c == '[') {
            // The set's text is kept raw up to the first ']', so [fsBold, fsItalic] keeps 'fsBold,
            // fsItalic' with its spaces.
            const std::size_t close = text_.find(']', at_);
            if (close == std::string_view::npos) Fail("']' is missing");
            value.kind = TPropertyValue::Kind::Set;
            value.identifier = std::string(text_.substr(at_ + 1, close - at_ - 1));
            at_ = close + 1;
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            value.kind = TPropertyValue::Kind::Integer;
            value.integer = ReadInteger();
        } else if (IsNameChar(c)) {
            value.kind = TPropertyValue::Kind::Identifier;
            value.identifier = ReadName();
        } else {
            Fail("a value was expected");
        }
        return value;
    }

    long long ReadInteger() {
        const bool negative = text_[at_] == '-';
        if (negative) ++at_;
        const std::size_t start = at_;
        long long number = 0;
        while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
            number = number * 10 + (text_[at_] - '0');
            // The check runs after each digit, so long long never overflows. The range is
            // -1000000000 to 1000000000, and a lone '-' fails below for want of digits.
            if (number > 1'000'000'000) Fail("number out of range");
            ++at_;
        }
        if (start == at_) Fail("a number was expected");
        return negative ? -number : number;
    }

    // Quoted literals ('' for an apostrophe, ASCII only) and #codes side by side, read by the
    // form scanner up to the first unit that is neither; a string stays on its line. Nothing
    // when the value is no string.
    std::optional<std::u16string> ReadString() {
        // The scan stops at the end of the current line, so a string never takes in a line break
        // and line_ stays right.
        const std::size_t lineEnd = std::min(text_.find('\n', at_), text_.size());
        std::u16string result;
        std::size_t end = lineEnd;
        bool done = false;
        corvalen::FormScanner<char, corvalen::kValueScan> scanner;
        scanner.Scan(text_.data() + at_, lineEnd - at_, true,
                     [&](const corvalen::FormSpan<char>& span) {
                         if (done) return;
                         switch (span.kind) {
                             // A Plain span is the first unit that belongs to no string. The
                             // string ends at its start, and later spans are ignored.
                             case corvalen::SpanKind::Plain:
                                 end = static_cast<std::size_t>(span.begin - text_.data());
                                 done = true;
                                 return;
                             case corvalen::SpanKind::Code:
                             case corvalen::SpanKind::SmallCode:
                                 result.push_back(span.unit);
                                 return;
                             case corvalen::SpanKind::Quote:
                                 result.push_back(u'\'');
                                 return;
                             case corvalen::SpanKind::Text:
                             case corvalen::SpanKind::High:
                                 for (const char* c = span.begin; c < span.end; ++c) {
                                     // Literal characters must be ASCII, so each byte widens
                                     // unchanged to one UTF-16 unit.
                                     if (static_cast<unsigned char>(*c) > 127)
                                         Fail("characters above 127 are written as #codes");
                                     result.push_back(static_cast<char16_t>(*c));
                                 }
                                 return;
                             case corvalen::SpanKind::Open:
                             case corvalen::SpanKind::Close:
                                 return;
                         }
                     });
        // A literal still open at the line's end, such as 'abc with no closing quote, is an error.
        if (scanner.InLiteral() && !done) Fail("unclosed string");
        // With no span before the first Plain one, the value is not a string; with no Plain span
        // at all, the string runs to the end of the line.
        if (end == at_) return std::nullopt;
        at_ = end;
        return result;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    int line_ = 1;
};

}  // namespace

TObjectDescription ReadFormDescription(std::string_view text) {
    return Reader(text).ReadRoot();
}
