// Properties of CodesToChars and CharsToCodes on many generated texts, and the fast code checked
// against the slow reference on random texts of every shape and on every short text over small
// alphabets. Texts come from a seeded generator: a failure names the seed that makes the text
// again (CORVALEN_SEED moves the whole run to other seeds) and shows the text cut down to a
// smallest one that still fails.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CodeConversion.h"
#include "CodeConversionReference.h"
#include "UnitText.h"

namespace corvalen {
namespace {

using test::Show;

// Units that matter to one of the two conversions, and some that matter to neither.
constexpr char16_t kInterestingUnits[] = {u'\'', u'#', u'0',  u'1',  u'2',  u'3',  u'5', u'8', u'9',
                                          u'$',  u'x', u'X',  u'+',  u'-',  u' ',  u'a', u'f', u'A',
                                          u'F',  u'g', u'\t', u'\r', u'\n', 0,     127,  128,  255,
                                          999,   1000, 20013, 25991, 55357, 56832, 65535};

class TextMaker {
  public:
    explicit TextMaker(std::uint64_t seed) : random_(seed) {}

    // A text of any shape: units and pieces that the conversions react to, mixed at random.
    std::u16string AnyText() {
        std::u16string text;
        const std::size_t pieces = Below(4) == 0 ? Below(200) : Below(30);
        for (std::size_t i = 0; i < pieces; ++i) {
            switch (Below(10)) {
                case 0:
                case 1:
                case 2:
                case 3:
                    text += InterestingUnit();
                    break;
                case 4:
                case 5:
                    text += u'#' + CodeBody();
                    break;
                case 6:
                    text += Literal();
                    break;
                case 7:
                    text += HighUnits();
                    break;
                case 8:
                    text += Separator();
                    break;
                default:
                    text += static_cast<char16_t>(Below(65536));
                    break;
            }
        }
        return text;
    }

    // Form-file lines: property names, '=' and closed literals holding any units (apostrophes
    // doubled), with a non-empty stretch of blanks, '+' and line breaks between any two.
    std::u16string FormFileText() {
        std::u16string text;
        if (Below(4) == 0) text += Separator();
        const std::size_t tokens = 1 + Below(12);
        for (std::size_t i = 0; i < tokens; ++i) {
            if (i > 0) text += Separator();
            switch (Below(4)) {
                case 0:
                    text += Name();
                    break;
                case 1:
                    text += u'=';
                    break;
                default:
                    text += ClosedLiteral();
                    break;
            }
        }
        if (Below(4) == 0) text += Separator();
        return text;
    }

  private:
    std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(random_() % bound); }

    char16_t InterestingUnit() { return kInterestingUnits[Below(std::size(kInterestingUnits))]; }

    char16_t HighUnit() {
        switch (Below(4)) {
            case 0:
                return static_cast<char16_t>(128 + Below(128));
            case 1:
                return static_cast<char16_t>(0x4E00 + Below(0x5200));
            case 2:
                return static_cast<char16_t>(0xD800 + Below(0x800));  // surrogates
            default:
                return static_cast<char16_t>(128 + Below(65536 - 128));
        }
    }

    std::u16string HighUnits() {
        std::u16string units;
        for (std::size_t i = 1 + Below(4); i > 0; --i)
            units += HighUnit();
        return units;
    }

    std::u16string Digits(std::u16string_view digits, std::size_t count) {
        std::u16string text;
        for (std::size_t i = 0; i < count; ++i)
            text += digits[Below(digits.size())];
        return text;
    }

    // What may follow a '#': blanks, a sign, a decimal or hexadecimal number, often near the
    // limits that matter (128, 65536, five units).
    std::u16string CodeBody() {
        static constexpr unsigned kTelling[] = {0,     127,   128,   129,   255,   999,
                                                1000,  9999,  10000, 20013, 55357, 56832,
                                                65535, 65536, 70000, 99999};
        std::u16string body;
        if (Below(5) == 0) body.append(1 + Below(3), u' ');
        if (Below(5) == 0) body += Below(2) == 0 ? u'+' : u'-';
        if (Below(3) == 0) {
            static constexpr std::u16string_view kPrefixes[] = {u"$", u"x", u"X", u"0x", u"0X"};
            body += kPrefixes[Below(std::size(kPrefixes))];
            body += Digits(u"0123456789abcdefABCDEFg", Below(6));
        } else {
            if (Below(5) == 0) body.append(1 + Below(2), u'0');
            if (Below(2) == 0) {
                const unsigned value = kTelling[Below(std::size(kTelling))];
                for (const char digit : std::to_string(value))
                    body += static_cast<char16_t>(digit);
            } else {
                body += Digits(u"0123456789", Below(7));
            }
        }
        return body;
    }

    // The units of a string value: any units at all, apostrophes included.
    std::u16string StringValue() {
        std::u16string value;
        for (std::size_t i = Below(8); i > 0; --i) {
            switch (Below(6)) {
                case 0:
                    value += u'\'';
                    break;
                case 1:
                    value += HighUnits();
                    break;
                case 2:
                    value += static_cast<char16_t>(Below(65536));
                    break;
                default:
                    value += InterestingUnit();
                    break;
            }
        }
        return value;
    }

    // A literal as it comes: its apostrophes not doubled, sometimes never closed.
    std::u16string Literal() {
        std::u16string literal = u'\'' + StringValue();
        if (Below(4) != 0) literal += u'\'';
        return literal;
    }

    // A literal as a form file writes it: closed, every apostrophe of the value doubled.
    std::u16string ClosedLiteral() {
        std::u16string literal = u"'";
        for (const char16_t unit : StringValue()) {
            literal += unit;
            if (unit == u'\'') literal += unit;
        }
        return literal + u"'";
    }

    std::u16string Separator() {
        static constexpr std::u16string_view kPieces[] = {u" ", u"  ", u"+", u" + ", u"\r\n"};
        std::u16string separator;
        for (std::size_t i = 1 + Below(3); i > 0; --i)
            separator += kPieces[Below(5)];
        return separator;
    }

    std::u16string Name() {
        static constexpr std::u16string_view kNames[] = {
            u"Caption", u"Hint", u"Font.Name", u"Lines.Strings", u"Items", u"Text", u"_a1"};
        return std::u16string(kNames[Below(std::size(kNames))]);
    }

    std::mt19937_64 random_;
};

std::uint64_t BaseSeed() {
    const char* seed = std::getenv("CORVALEN_SEED");
    return seed != nullptr ? std::strtoull(seed, nullptr, 10) : 20240611;
}

// A property of one text: empty when it holds, otherwise what went wrong.
using Property = std::function<std::string(std::u16string_view)>;

// Drops units from a failing text as long as it keeps failing.
std::u16string Shrink(std::u16string text, const Property& property) {
    for (bool smaller = true; smaller;) {
        smaller = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            std::u16string shorter = text;
            shorter.erase(i, 1);
            if (!property(shorter).empty()) {
                text = shorter;
                smaller = true;
                break;
            }
        }
    }
    return text;
}

// Checks `property` on `count` generated texts; reports the first failure with its seed, and
// the smallest failing text found from it with what went wrong there.
void CheckTexts(std::size_t count, std::u16string (TextMaker::*make)(), const Property& property) {
    const std::uint64_t base = BaseSeed();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t seed = base + i;
        TextMaker maker(seed);
        const std::u16string text = (maker.*make)();
        if (!property(text).empty()) {
            const std::u16string smallest = Shrink(text, property);
            ADD_FAILURE() << "seed " << seed << ", text " << Show(text)
                          << "\n  smallest failing text: " << Show(smallest) << "\n  "
                          << property(smallest);
            return;
        }
    }
}

// Checks `property` on every text of 0 to maxLength units over `alphabet`, each in the shapes
// that `frame` makes of it; reports the first five failures.
void CheckEveryText(std::u16string_view alphabet, std::size_t maxLength,
                    const std::function<std::vector<std::u16string>(const std::u16string&)>& frame,
                    const Property& property) {
    std::size_t failures = 0;
    std::u16string units;
    const std::function<void()> extend = [&] {
        for (const std::u16string& text : frame(units)) {
            const std::string wrong = failures < 5 ? property(text) : std::string();
            if (!wrong.empty()) {
                ++failures;
                ADD_FAILURE() << "text " << Show(text) << "\n  " << wrong;
            }
        }
        if (units.size() == maxLength) return;
        for (const char16_t unit : alphabet) {
            units.push_back(unit);
            extend();
            units.pop_back();
        }
    };
    extend();
}

std::vector<std::u16string> Itself(const std::u16string& text) {
    return {text};
}

// ---- The fast code against the reference ----

std::string DecodesAsReference(std::u16string_view text) {
    const std::u16string fast = CodesToChars(text);
    const std::u16string slow = reference::CodesToChars(text);
    return fast == slow ? "" : "CodesToChars gives " + Show(fast) + ", the reference " + Show(slow);
}

std::string EncodesAsReference(std::u16string_view text) {
    const std::u16string fast = CharsToCodes(text);
    const std::u16string slow = reference::CharsToCodes(text);
    return fast == slow ? "" : "CharsToCodes gives " + Show(fast) + ", the reference " + Show(slow);
}

TEST(CodesToCharsProperty, MatchesReferenceOnTextsOfAnyShape) {
    CheckTexts(30000, &TextMaker::AnyText, DecodesAsReference);
}

TEST(CharsToCodesProperty, MatchesReferenceOnTextsOfAnyShape) {
    CheckTexts(30000, &TextMaker::AnyText, EncodesAsReference);
    CheckTexts(10000, &TextMaker::FormFileText, EncodesAsReference);
}

TEST(CodesToCharsProperty, MatchesReferenceOnEveryCandidate) {
    // Every '#' followed by up to five units of this alphabet, at the end of the text or before
    // a unit that a code could swallow, after a literal or not.
    CheckEveryText(
        u" +-$xX0128Fg'" + test::Unit(0) + u"中", 5,
        [](const std::u16string& after) -> std::vector<std::u16string> {
            return {u"#" + after, u"'a'#" + after + u"9", u"#" + after + u"'b"};
        },
        DecodesAsReference);
}

TEST(CodesToCharsProperty, MatchesReferenceOnEveryShortText) {
    CheckEveryText(u"'#2018 a中", 7, Itself, DecodesAsReference);
}

TEST(CharsToCodesProperty, MatchesReferenceOnEveryShortText) {
    CheckEveryText(u"'a中\n", 9, Itself, EncodesAsReference);
}

// ---- Properties of each conversion ----

TEST(CodesToCharsProperty, NeverLengthensTheText) {
    CheckTexts(30000, &TextMaker::AnyText, [](std::u16string_view text) {
        const std::u16string decoded = CodesToChars(text);
        return decoded.size() <= text.size() ? "" : "decoded to the longer " + Show(decoded);
    });
}

TEST(CodesToCharsProperty, TextWithoutHashDecodesToItself) {
    CheckTexts(30000, &TextMaker::AnyText, [](std::u16string_view anyText) {
        std::u16string text(anyText);
        std::erase(text, u'#');
        const std::u16string decoded = CodesToChars(text);
        return decoded == text ? "" : Show(text) + " decoded to " + Show(decoded);
    });
}

TEST(CharsToCodesProperty, TextWithoutUnitsAbove127EncodesToItself) {
    CheckTexts(30000, &TextMaker::AnyText, [](std::u16string_view anyText) {
        std::u16string text(anyText);
        for (char16_t& unit : text)
            unit = static_cast<char16_t>(unit % 128);
        const std::u16string encoded = CharsToCodes(text);
        return encoded == text ? "" : Show(text) + " encoded to " + Show(encoded);
    });
}

TEST(RoundTripProperty, DecodingAnEncodedFormFileTextGivesItBack) {
    CheckTexts(30000, &TextMaker::FormFileText, [](std::u16string_view text) {
        const std::u16string encoded = CharsToCodes(text);
        const std::u16string back = CodesToChars(encoded);
        return back == text ? "" : "encoded to " + Show(encoded) + ", decoded to " + Show(back);
    });
}

// Converting a text piece by piece, cut where ConversionPieceEnd says, gives the whole text's
// conversion, for every piece length down to one unit.
std::string PiecesConvertAsWhole(std::u16string_view text) {
    for (const auto convert : {&CodesToChars, &CharsToCodes}) {
        const std::u16string whole = convert(text);
        for (const std::size_t length : {std::size_t{1}, std::size_t{3}, std::size_t{17}}) {
            std::u16string joined;
            for (std::size_t start = 0; start < text.size();) {
                const std::size_t end = ConversionPieceEnd(text, start, length);
                if (end <= start) return "no progress at " + std::to_string(start);
                joined += convert(text.substr(start, end - start));
                start = end;
            }
            if (joined != whole) {
                return "pieces of " + std::to_string(length) + " give " + Show(joined) +
                       ", the whole text " + Show(whole);
            }
        }
    }
    return "";
}

TEST(PiecesProperty, PiecesConvertAsTheWholeText) {
    CheckTexts(30000, &TextMaker::AnyText, PiecesConvertAsWhole);
    CheckTexts(10000, &TextMaker::FormFileText, PiecesConvertAsWhole);
    CheckEveryText(u"'#2018\r\n中", 7, Itself, PiecesConvertAsWhole);
}

// ---- Several threads at once ----

TEST(Concurrency, ThreadsGetTheResultsOfOneThread) {
    std::vector<std::u16string> texts;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        TextMaker maker(seed);
        texts.push_back(maker.AnyText());
        texts.push_back(maker.FormFileText());
    }
    texts.push_back(test::Quote(test::Repeat(u"中Жa", 20000)));
    texts.push_back(test::Repeat(u"'abc'#20013#1046'def' + ", 5000));

    std::vector<std::u16string> decoded;
    std::vector<std::u16string> encoded;
    for (const std::u16string& text : texts) {
        decoded.push_back(CodesToChars(text));
        encoded.push_back(CharsToCodes(text));
    }

    constexpr std::size_t kThreads = 8;
    std::atomic<std::size_t> mismatches{0};
    std::mutex firstMutex;
    std::string first;
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t round = 0; round < 5; ++round) {
                for (std::size_t j = 0; j < texts.size(); ++j) {
                    const std::size_t i = (j + t * 37) % texts.size();  // each thread its order
                    const bool same = CodesToChars(texts[i]) == decoded[i] &&
                                      CharsToCodes(texts[i]) == encoded[i];
                    if (!same && mismatches++ == 0) {
                        const std::lock_guard<std::mutex> lock(firstMutex);
                        first = Show(texts[i]);
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0u) << "first differing text: " << first;
}

}  // namespace
}  // namespace corvalen
