#include "FormValues.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FormScanner.h"
#include "FormWriters.h"

namespace corvalen {
namespace {

struct Token {
    enum class Kind : std::uint8_t { Word, Mark, String } kind;
    std::size_t begin;
    std::size_t end;
    // String: its units in the value units, from first to last.
    std::size_t first = 0;
    std::size_t last = 0;
};

// What a unit outside the literals and codes is to the parser.
enum class UnitClass : std::uint8_t { Blank, Word, Mark };

constexpr std::array<UnitClass, 128> kUnitClasses = [] {
    std::array<UnitClass, 128> classes{};
    for (std::size_t c = 0; c < classes.size(); ++c) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '.';
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0;
        classes[c] = word ? UnitClass::Word : blank ? UnitClass::Blank : UnitClass::Mark;
    }
    return classes;
}();

UnitClass ClassOf(char16_t c) {
    return c < kUnitClasses.size() ? kUnitClasses[c] : UnitClass::Word;
}

// The text as words, marks and string pieces: the scanner tells the literals and codes apart,
// the units outside them make the words and marks. The pieces' units, and where each comes from,
// stand one after another in three arrays that the whole text shares.
class Tokens {
  public:
    // Reads the text into the arrays of an earlier text, their room kept.
    void Read(std::u16string_view text) {
        text_ = text;
        tokens_.clear();
        units_.clear();
        from_.clear();
        to_.clear();
        inPiece_ = false;
        FormScanner<char16_t, kValueScan> scanner;
        scanner.Scan(text.data(), text.size(), true, [this](const FormSpan<char16_t>& span) {
            const std::size_t at = static_cast<std::size_t>(span.begin - text_.data());
            switch (span.kind) {
                case SpanKind::Plain:
                    inPiece_ = false;
                    SplitPlain(at, at + span.size());
                    return;
                case SpanKind::Code:
                case SpanKind::SmallCode:
                    PutUnit(at, span.unit, at + span.size());
                    break;
                case SpanKind::Quote:
                    PutUnit(at, kFormApostrophe, at + span.size());
                    break;
                case SpanKind::Text:
                case SpanKind::High:
                    OpenPiece(at);
                    PutText(at, span.begin, span.end);
                    break;
                case SpanKind::Open:
                case SpanKind::Close:
                    OpenPiece(at);
                    break;
            }
            tokens_.back().end = at + span.size();
            tokens_.back().last = units_.size();
        });
    }

    // The room the arrays hold, in bytes.
    std::size_t Room() const {
        return tokens_.capacity() * sizeof(Token) + units_.capacity() * sizeof(char16_t) +
               (from_.capacity() + to_.capacity()) * sizeof(std::size_t);
    }

    const std::vector<Token>& list() const { return tokens_; }
    // A string piece's units, and where each comes from and ends in the text.
    std::u16string_view Units(const Token& t) const {
        return std::u16string_view(units_).substr(t.first, t.last - t.first);
    }
    const std::size_t* From(const Token& t) const { return from_.data() + t.first; }
    const std::size_t* To(const Token& t) const { return to_.data() + t.first; }

  private:
    // Begins a string piece at at unless one is being read.
    void OpenPiece(std::size_t at) {
        if (inPiece_) return;
        tokens_.push_back({Token::Kind::String, at, at, units_.size(), units_.size()});
        inPiece_ = true;
    }

    void PutUnit(std::size_t at, char16_t unit, std::size_t end) {
        OpenPiece(at);
        units_.push_back(unit);
        from_.push_back(at);
        to_.push_back(end);
    }

    // Units that stand for themselves, one after another from at.
    void PutText(std::size_t at, const char16_t* begin, const char16_t* end) {
        const std::size_t n = static_cast<std::size_t>(end - begin);
        const std::size_t first = from_.size();
        units_.append(begin, end);
        from_.resize(first + n);
        to_.resize(first + n);
        std::size_t* from = from_.data() + first;
        std::size_t* to = to_.data() + first;
        for (std::size_t i = 0; i < n; ++i) {
            from[i] = at + i;
            to[i] = at + i + 1;
        }
    }

    void SplitPlain(std::size_t begin, std::size_t end) {
        const char16_t* const text = text_.data();
        for (std::size_t p = begin; p < end;) {
            const UnitClass unitClass = ClassOf(text[p]);
            if (unitClass == UnitClass::Blank) {
                ++p;
                continue;
            }
            const std::size_t start = p++;
            if (unitClass == UnitClass::Word) {
                while (p < end && ClassOf(text[p]) == UnitClass::Word)
                    ++p;
            }
            tokens_.push_back(
                {unitClass == UnitClass::Word ? Token::Kind::Word : Token::Kind::Mark, start, p});
        }
    }

    std::u16string_view text_;
    std::vector<Token> tokens_;
    std::u16string units_;
    std::vector<std::size_t> from_;
    std::vector<std::size_t> to_;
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

// Appends "[i]".
void AppendIndex(std::u16string& path, std::size_t i) {
    char digits[24];
    const int length = std::snprintf(digits, sizeof digits, "%zu", i);
    path.push_back(u'[');
    path.append(digits, digits + length);
    path.push_back(u']');
}

// Objects, properties, lists and collections, read leniently: what it does not understand it
// steps over. The path grows and shrinks as objects and properties open and close, and one value
// is filled again for each string value.
class Parser {
  public:
    Parser(std::u16string_view text, const Tokens& tokens,
           const std::function<void(const FormValue&)>& each)
        : text_(text), lines_(text), tokens_(tokens.list()), pieces_(tokens), each_(each) {}

    void Run() {
        while (at_ < tokens_.size()) {
            if (IsObjectStart()) {
                Object();
            } else {
                Member();
            }
        }
    }

  private:
    // Restores the path's length when it goes out of scope.
    class PathMark {
      public:
        explicit PathMark(std::u16string& path) : path_(path), size_(path.size()) {}
        ~PathMark() { path_.resize(size_); }
        PathMark(const PathMark&) = delete;
        PathMark& operator=(const PathMark&) = delete;

      private:
        std::u16string& path_;
        std::size_t size_;
    };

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
    void Object() {
        ++at_;
        std::u16string_view name;
        if (PeekIs(0, Token::Kind::Word) && MarkAt(1, u':')) {
            name = Word(Peek());
            at_ += 2;
        }
        if (PeekIs(0, Token::Kind::Word)) {
            if (name.empty()) name = Word(Peek());
            ++at_;
        }
        if (MarkAt(0, u'[')) SkipTo(u']');
        const PathMark mark(path_);
        path_.append(name);
        path_.push_back(u'.');
        while (More()) {
            if (WordAt(0, u"end")) {
                ++at_;
                return;
            }
            if (IsObjectStart()) {
                Object();
            } else {
                Member();
            }
        }
    }

    // Name = value, a string where no property is named, or a token stepped over.
    void Member() {
        if (PeekIs(0, Token::Kind::Word) && MarkAt(1, u'=')) {
            const std::u16string_view property = Word(Peek());
            at_ += 2;
            const PathMark mark(path_);
            path_.append(property);
            Value(property);
        } else if (PeekIs(0, Token::Kind::String)) {
            StringValue(u"", false);
        } else {
            ++at_;
        }
    }

    // The value of the property whose path path_ holds.
    void Value(std::u16string_view property) {
        if (!More()) return;
        if (PeekIs(0, Token::Kind::String)) {
            StringValue(property, false);
        } else if (MarkAt(0, u'(')) {
            ++at_;
            for (std::size_t index = 0; More() && !MarkAt(0, u')'); ++index) {
                if (PeekIs(0, Token::Kind::String)) {
                    const PathMark mark(path_);
                    AppendIndex(path_, index);
                    StringValue(property, true);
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
                    const PathMark mark(path_);
                    AppendIndex(path_, index++);
                    Item();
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
    void Item() {
        while (More()) {
            if (WordAt(0, u"end")) {
                ++at_;
                return;
            }
            if (PeekIs(0, Token::Kind::Word) && MarkAt(1, u'=')) {
                const std::u16string_view property = Word(Peek());
                at_ += 2;
                const PathMark mark(path_);
                path_.push_back(u'.');
                path_.append(property);
                Value(property);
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
    void StringValue(std::u16string_view property, bool listItem) {
        FormValue& value = value_;
        value.path = path_;
        value.property = property;
        value.listItem = listItem;
        value.text.clear();
        value.from.clear();
        value.to.clear();
        value.pieces.clear();
        for (;;) {
            const Token& t = Peek();
            const std::u16string_view units = pieces_.Units(t);
            value.pieces.push_back({t.begin, t.end, value.text.size()});
            value.text += units;
            value.from.insert(value.from.end(), pieces_.From(t), pieces_.From(t) + units.size());
            value.to.insert(value.to.end(), pieces_.To(t), pieces_.To(t) + units.size());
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
    LineCounter lines_;
    const std::vector<Token>& tokens_;
    const Tokens& pieces_;
    const std::function<void(const FormValue&)>& each_;
    std::size_t at_ = 0;
    std::u16string path_;
    FormValue value_;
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

// The most room in bytes that the value reader keeps from one text for the next.
constexpr std::size_t kKeptRoom = std::size_t{64} << 20;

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
    // The arrays of one text serve the next: fresh memory costs more than reading the text. A
    // reading inside a reading (from each) has its own.
    thread_local Tokens kept;
    thread_local bool keptInUse = false;
    if (keptInUse) {
        Tokens tokens;
        tokens.Read(text);
        Parser(text, tokens, each).Run();
        return;
    }
    keptInUse = true;
    struct Release {
        ~Release() {
            keptInUse = false;
            // The room of a very large text is not kept.
            if (kept.Room() > kKeptRoom) kept = Tokens();
        }
    } release;
    kept.Read(text);
    Parser(text, kept, each).Run();
}

std::uint32_t CharactersWritten(std::string_view bytes,
                                const std::vector<WrittenCharacter>& characters) {
    const std::uint32_t all =
        characters.size() >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << characters.size()) - 1;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::uint32_t found = 0;
    for (std::size_t i = 0; i < size && found != all; ++i) {
        // Only a '#' and a byte of 128 or more can start a way of writing a character.
#ifdef CORVALEN_HAVE_SSE2
        for (; i + 16 <= size; i += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            const unsigned starts = static_cast<unsigned>(_mm_movemask_epi8(block)) |
                                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                                        block, _mm_set1_epi8(static_cast<char>(kFormHash)))));
            if (starts != 0) {
                i += static_cast<std::size_t>(std::countr_zero(starts));
                break;
            }
        }
        if (i >= size) break;
#endif
        if (data[i] == kFormHash) {
            char16_t unit = 0;
            if (ReadCode(bytes.data() + i + 1, size - i - 1, unit) == 0) continue;
            for (std::size_t k = 0; k < characters.size(); ++k) {
                if (characters[k].units.find(unit) != std::u16string::npos)
                    found |= std::uint32_t{1} << k;
            }
        } else if (data[i] >= 0x80) {
            const std::string_view rest = bytes.substr(i);
            for (std::size_t k = 0; k < characters.size(); ++k) {
                for (const std::string& way : characters[k].bytes) {
                    if (rest.starts_with(way)) found |= std::uint32_t{1} << k;
                }
            }
        }
    }
    return found;
}

std::size_t LineCounter::LineOf(std::size_t offset) {
    const char16_t* text = text_.data();
    const std::size_t size = text_.size();
    const std::size_t to = std::min(offset, size);
    if (to <= at_) return line_;
    const auto ends = [&](std::size_t i) {
        return text[i] == u'\n' || (text[i] == u'\r' && (i + 1 == size || text[i + 1] != u'\n'));
    };
    // Counted without a branch per unit, the unit after each in reach, in blocks that a 32-bit
    // count holds: the compiler makes it vector steps.
    std::size_t breaks = 0;
    const std::size_t paired = std::min(to, size - 1);
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    for (std::size_t block = at_; block < paired; block += kBlock) {
        const std::size_t end = std::min(paired, block + kBlock);
        std::uint32_t counted = 0;
        for (std::size_t i = block; i < end; ++i) {
            const char16_t unit = text[i], next = text[i + 1];
            counted += (unit == u'\n') + ((unit == u'\r') & (next != u'\n'));
        }
        breaks += counted;
    }
    for (std::size_t i = std::max(paired, at_); i < to; ++i)
        breaks += ends(i);
    if (breaks > 0) {
        line_ += breaks;
        std::size_t i = to;
        while (!ends(i - 1))
            --i;
        start_ = i;
    }
    at_ = to;
    return line_;
}

std::size_t LineCounter::LineEnd() const {
    const std::size_t end = text_.find_first_of(u"\r\n", start_);
    return end == std::u16string_view::npos ? text_.size() : end;
}

}  // namespace corvalen
