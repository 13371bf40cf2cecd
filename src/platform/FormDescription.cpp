#include "FormDescription.h"

#include <cctype>
#include <stdexcept>

namespace {

class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    TObjectDescription ReadRoot() {
        SkipBlank();
        TObjectDescription root = ReadObject();
        SkipBlank();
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
        object.line = line_;
        if (ReadName() != "object") Fail("'object' was expected");
        SkipSpaces();
        object.name = ReadName();
        Expect(':');
        SkipSpaces();
        object.className = ReadName();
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
        if (c == '\'' || c == '#') {
            value.kind = TPropertyValue::Kind::String;
            value.string = ReadString();
        } else if (c == '[') {
            const std::size_t close = text_.find(']', at_);
            if (close == std::string_view::npos) Fail("']' is missing");
            value.kind = TPropertyValue::Kind::Set;
            value.identifier = std::string(text_.substr(at_ + 1, close - at_ - 1));
            at_ = close + 1;
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            value.kind = TPropertyValue::Kind::Integer;
            value.integer = ReadInteger();
        } else {
            value.kind = TPropertyValue::Kind::Identifier;
            value.identifier = ReadName();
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
            if (number > 1'000'000'000) Fail("number out of range");
            ++at_;
        }
        if (start == at_) Fail("a number was expected");
        return negative ? -number : number;
    }

    // Quoted literals ('' for an apostrophe, ASCII only) and #codes, side by side.
    std::u16string ReadString() {
        std::u16string result;
        for (;;) {
            if (at_ < text_.size() && text_[at_] == '\'') {
                ++at_;
                for (;;) {
                    if (at_ >= text_.size() || text_[at_] == '\n') Fail("unclosed string");
                    const char c = text_[at_++];
                    if (c == '\'') {
                        if (at_ < text_.size() && text_[at_] == '\'') {
                            ++at_;
                        } else {
                            break;
                        }
                    } else if (static_cast<unsigned char>(c) > 127) {
                        Fail("characters above 127 are written as #codes");
                    }
                    result.push_back(static_cast<char16_t>(c));
                }
            } else if (at_ < text_.size() && text_[at_] == '#') {
                ++at_;
                const long long code = ReadInteger();
                if (code < 0 || code > 0xFFFF) Fail("character code out of range");
                result.push_back(static_cast<char16_t>(code));
            } else {
                return result;
            }
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    int line_ = 1;
};

}  // namespace

TObjectDescription ReadFormDescription(std::string_view text) {
    return Reader(text).ReadRoot();
}
