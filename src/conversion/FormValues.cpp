#include "FormValues.h"

#include <algorithm>
#include <string>

#include "FormScanner.h"
#include "FormWriters.h"

namespace corvalen {
namespace {

struct Token {
    enum class Kind { Word, Mark, String } kind;
    std::size_t begin;
    std::size_t end;
    std::size_t piece = 0;  // String: its index in the pieces
};

// A string piece: its units and where each comes from.
struct Piece {
    std::u16string text;
    std::vector<std::size_t> from;
    std::vector<std::size_t> to;
};

bool IsWordUnit(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'.' || c >= 0x80;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == 0;
}

// The text as words, marks and string pieces: the scanner tells the literals and codes apart,
// the units outside them make the words and marks.
class Tokens {
  public:
    explicit Tokens(std::u16string_view text) : text_(text) {
        FormScanner<char16_t, kValueScan> scanner;
        scanner.Scan(text.data(), text.size(), true, [this](const FormSpan<char16_t>& span) {
            const std::size_t at = static_cast<std::size_t>(span.begin - text_.data());
            switch (span.kind) {
                case SpanKind::Plain:
                    EndPiece();
                    SplitPlain(at, at + span.size());
                    return;
                case SpanKind::Code:
                case SpanKind::SmallCode:
                    OpenPiece(at).text.push_back(span.unit);
                    OpenPiece(at).from.push_back(at);
                    OpenPiece(at).to.push_back(at + span.size());
                    break;
                case SpanKind::Quote:
                    OpenPiece(at).text.push_back(kFormApostrophe);
                    OpenPiece(at).from.push_back(at);
                    OpenPiece(at).to.push_back(at + span.size());
                    break;
                case SpanKind::Text:
                case SpanKind::High:
                    OpenPiece(at).text.append(span.begin, span.end);
                    for (std::size_t i = 0; i < span.size(); ++i) {
                        OpenPiece(at).from.push_back(at + i);
                        OpenPiece(at).to.push_back(at + i + 1);
                    }
                    break;
                case SpanKind::Open:
                case SpanKind::Close:
                    OpenPiece(at);
                    break;
            }
            tokens_.back().end = at + span.size();
        });
        EndPiece();
    }

    const std::vector<Token>& list() const { return tokens_; }
    const Piece& piece(std::size_t i) const { return pieces_[i]; }
    std::u16string_view Of(const Token& t) const { return text_.substr(t.begin, t.end - t.begin); }

  private:
    // The piece being read, begun at at when none is.
    Piece& OpenPiece(std::size_t at) {
        if (!inPiece_) {
            pieces_.emplace_back();
            tokens_.push_back({Token::Kind::String, at, at, pieces_.size() - 1});
            inPiece_ = true;
        }
        return pieces_.back();
    }
    void EndPiece() { inPiece_ = false; }

    void SplitPlain(std::size_t p, std::size_t end) {
        while (p < end) {
            const char16_t c = text_[p];
            if (IsBlank(c)) {
                ++p;
            } else if (IsWordUnit(c)) {
                const std::size_t start = p;
                while (p < end && IsWordUnit(text_[p]))
                    ++p;
                tokens_.push_back({Token::Kind::Word, start, p});
            } else {
                tokens_.push_back({Token::Kind::Mark, p, p + 1});
                ++p;
            }
        }
    }

    std::u16string_view text_;
    std::vector<Token> tokens_;
    std::vector<Piece> pieces_;
    bool inPiece_ = false;
};

bool SameWord(std::u16string_view word, std::u16string_view lowerAscii) {
    if (word.size() != lowerAscii.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char16_t c = word[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != lowerAscii[i]) return false;
    }
    return true;
}

std::u16string Index(std::size_t i) {
    std::u16string index = u"[";
    for (const char c : std::to_string(i))
        index.push_back(static_cast<char16_t>(c));
    return index + u"]";
}

// Objects, properties, lists and collections, read leniently: what it does not understand it
// steps over.
class Parser {
  public:
    Parser(std::u16string_view text, const Tokens& tokens,
           const std::function<void(const FormValue&)>& each)
        : text_(text), lines_(text), tokens_(tokens.list()), pieces_(tokens), each_(each) {}

    void Run() {
        while (at_ < tokens_.size()) {
            if (IsObjectStart()) {
                Object(u"");
            } else {
                Member(u"");
            }
        }
    }

  private:
    bool More() const { return at_ < tokens_.size(); }
    const Token& Peek(std::size_t ahead = 0) const { return tokens_[at_ + ahead]; }
    bool PeekIs(std::size_t ahead, Token::Kind kind) const {
        return at_ + ahead < tokens_.size() && tokens_[at_ + ahead].kind == kind;
    }
    bool MarkAt(std::size_t ahead, char16_t mark) const {
        return PeekIs(ahead, Token::Kind::Mark) && text_[tokens_[at_ + ahead].begin] == mark;
    }
    bool WordAt(std::size_t ahead, std::u16string_view lower) const {
        return PeekIs(ahead, Token::Kind::Word) && SameWord(Word(tokens_[at_ + ahead]), lower);
    }
    std::u16string_view Word(const Token& t) const {
        return text_.substr(t.begin, t.end - t.begin);
    }

    bool IsObjectStart() const {
        return WordAt(0, u"object") || WordAt(0, u"inherited") || WordAt(0, u"inline");
    }

    // object Name: Class [n] ... end
    void Object(const std::u16string& prefix) {
        ++at_;
        std::u16string name;
        if (PeekIs(0, Token::Kind::Word) && MarkAt(1, u':')) {
            name = Word(Peek());
            at_ += 2;
        }
        if (PeekIs(0, Token::Kind::Word)) {
            if (name.empty()) name = Word(Peek());
            ++at_;
        }
        if (MarkAt(0, u'[')) SkipTo(u']');
        const std::u16string path = prefix + name + u".";
        while (More()) {
            if (WordAt(0, u"end")) {
                ++at_;
                return;
            }
            if (IsObjectStart()) {
                Object(path);
            } else {
                Member(path);
            }
        }
    }

    // Name = value, a string where no property is named, or a token stepped over.
    void Member(const std::u16string& path) {
        if (PeekIs(0, Token::Kind::Word) && MarkAt(1, u'=')) {
            const std::u16string property(Word(Peek()));
            at_ += 2;
            Value(path + property, property);
        } else if (PeekIs(0, Token::Kind::String)) {
            StringValue(path, u"", false);
        } else {
            ++at_;
        }
    }

    void Value(const std::u16string& path, const std::u16string& property) {
        if (!More()) return;
        if (PeekIs(0, Token::Kind::String)) {
            StringValue(path, property, false);
        } else if (MarkAt(0, u'(')) {
            ++at_;
            for (std::size_t index = 0; More() && !MarkAt(0, u')'); ++index) {
                if (PeekIs(0, Token::Kind::String)) {
                    StringValue(path + Index(index), property, true);
                } else {
                    ++at_;
                }
            }
            if (More()) ++at_;
        } else if (MarkAt(0, u'<')) {
            ++at_;
            for (std::size_t index = 0; More() && !MarkAt(0, u'>');) {
                if (WordAt(0, u"item")) {
                    ++at_;
                    Item(path + Index(index++));
                } else {
                    ++at_;
                }
            }
            if (More()) ++at_;
        } else if (MarkAt(0, u'{')) {
            SkipTo(u'}');
        } else if (MarkAt(0, u'[')) {
            SkipTo(u']');
        } else {
            ++at_;
        }
    }

    // item ... end, inside a collection.
    void Item(const std::u16string& path) {
        while (More()) {
            if (WordAt(0, u"end")) {
                ++at_;
                return;
            }
            if (PeekIs(0, Token::Kind::Word) && MarkAt(1, u'=')) {
                const std::u16string property(Word(Peek()));
                at_ += 2;
                Value(path + u"." + property, property);
            } else if (IsObjectStart() || MarkAt(0, u'>')) {
                return;  // a collection item left open
            } else {
                ++at_;
            }
        }
    }

    void SkipTo(char16_t mark) {
        while (More() && !MarkAt(0, mark))
            ++at_;
        if (More()) ++at_;
    }

    // Pieces joined by '+'.
    void StringValue(const std::u16string& path, const std::u16string& property, bool listItem) {
        FormValue value;
        value.path = path;
        value.property = property;
        value.listItem = listItem;
        for (;;) {
            const Token& t = Peek();
            const Piece& piece = pieces_.piece(t.piece);
            value.pieces.push_back({t.begin, t.end, value.text.size()});
            value.text += piece.text;
            value.from.insert(value.from.end(), piece.from.begin(), piece.from.end());
            value.to.insert(value.to.end(), piece.to.begin(), piece.to.end());
            ++at_;
            if (!(MarkAt(0, u'+') && PeekIs(1, Token::Kind::String))) break;
            ++at_;
        }
        value.begin = value.pieces.front().begin;
        value.end = value.pieces.back().end;
        value.from.push_back(value.end);
        value.line = lines_.LineOf(value.begin);
        each_(value);
    }

    std::u16string_view text_;
    LineIndex lines_;
    const std::vector<Token>& tokens_;
    const Tokens& pieces_;
    const std::function<void(const FormValue&)>& each_;
    std::size_t at_ = 0;
};

// Gathers what the encode rules write.
class TextOut {
  public:
    explicit TextOut(std::u16string& out) : out_(out) {}
    void Copy(const char16_t* begin, const char16_t* end) { out_.append(begin, end); }
    void Put(char16_t apostrophe) { out_.push_back(apostrophe); }
    void PutUnit(char16_t unit) { out_.push_back(unit); }
    void PutCodes(const char16_t* begin, const char16_t* end) {
        char16_t code[kLongestCode];
        for (; begin != end; ++begin)
            out_.append(code, PutCode(code, *begin));
    }
    void BodyStarts() {}

  private:
    std::u16string& out_;
};

bool IsQuotable(char16_t unit) {
    return unit >= u' ' && unit != 0x7F;
}

// Where the next piece of newText, from at, ends: after at most limit units, a surrogate pair
// and CR LF kept whole.
std::size_t PieceEnd(std::u16string_view newText, std::size_t at, std::size_t limit) {
    std::size_t end = std::min(newText.size(), at + std::max<std::size_t>(limit, 1));
    const auto splits = [&](std::size_t i) {
        return i > at && i < newText.size() &&
               ((newText[i - 1] >= 0xD800 && newText[i - 1] <= 0xDBFF && newText[i] >= 0xDC00 &&
                 newText[i] <= 0xDFFF) ||
                (newText[i - 1] == u'\r' && newText[i] == u'\n'));
    };
    if (splits(end)) {
        // Cut before the pair, unless the pair alone fills the piece.
        end = end - 1 > at ? end - 1 : end + 1;
    }
    return end;
}

}  // namespace

std::u16string WriteFormPiece(std::u16string_view value) {
    // The value as one quoted literal, units below space as codes outside it; the encode rules
    // then put the units of 128 or more outside as codes.
    std::u16string quoted;
    bool inLiteral = false;
    for (const char16_t unit : value) {
        if (IsQuotable(unit)) {
            if (!inLiteral) quoted.push_back(kFormApostrophe);
            inLiteral = true;
            quoted.push_back(unit);
            if (unit == kFormApostrophe) quoted.push_back(unit);
            continue;
        }
        if (inLiteral) quoted.push_back(kFormApostrophe);
        inLiteral = false;
        quoted.push_back(kFormHash);
        for (const char digit : std::to_string(static_cast<unsigned>(unit)))
            quoted.push_back(static_cast<char16_t>(digit));
    }
    if (inLiteral || quoted.empty()) {
        if (quoted.empty()) quoted.push_back(kFormApostrophe);
        quoted.push_back(kFormApostrophe);
    }
    std::u16string out;
    out.reserve(quoted.size());
    TextOut sink(out);
    ConvertWhole<EncodeWriter>(quoted.data(), quoted.size(), sink);
    return out;
}

std::u16string RewriteFormValue(std::u16string_view text, const FormValue& value,
                                std::u16string_view newText) {
    std::size_t limit = 0;
    for (std::size_t i = 0; i < value.pieces.size(); ++i) {
        const std::size_t next =
            i + 1 < value.pieces.size() ? value.pieces[i + 1].first : value.text.size();
        limit = std::max(limit, next - value.pieces[i].first);
    }
    if (value.pieces.size() == 1) limit = newText.size();
    std::u16string out;
    std::size_t at = 0;
    std::size_t piece = 0;
    do {
        const std::size_t end = PieceEnd(newText, at, limit);
        if (piece > 0) {
            const std::size_t separator = std::min(piece, value.pieces.size() - 1);
            out.append(
                text.substr(value.pieces[separator - 1].end,
                            value.pieces[separator].begin - value.pieces[separator - 1].end));
        }
        out += WriteFormPiece(newText.substr(at, end - at));
        at = end;
        ++piece;
    } while (at < newText.size());
    return out;
}

void ReadFormValues(std::u16string_view text, const std::function<void(const FormValue&)>& each) {
    const Tokens tokens(text);
    Parser(text, tokens, each).Run();
}

LineIndex::LineIndex(std::u16string_view text) : text_(text) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' ||
            (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')))
            starts_.push_back(i + 1);
    }
}

std::size_t LineIndex::LineOf(std::size_t offset) const {
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                                    starts_.begin());
}

std::size_t LineIndex::LineStart(std::size_t line) const {
    return starts_[std::min(line, starts_.size()) - 1];
}

std::size_t LineIndex::LineEnd(std::size_t line) const {
    std::size_t end = line < starts_.size() ? starts_[line] : text_.size();
    while (end > LineStart(line) && (text_[end - 1] == u'\n' || text_[end - 1] == u'\r'))
        --end;
    return end;
}

}  // namespace corvalen
