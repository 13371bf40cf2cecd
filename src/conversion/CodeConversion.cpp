#include "CodeConversion.h"

#include <algorithm>
#include <cstring>

namespace corvalen {
namespace {

constexpr char16_t kApostrophe = u'\'';
constexpr char16_t kHash = u'#';
constexpr char16_t kBlank = u' ';
constexpr char16_t kFirstEncoded = 128;  // units below this are never turned into codes

// What a candidate reads as when it is no number.
constexpr int kNoNumber = -1;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int HexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads up to five units as a number: blanks, at most one sign, then a decimal number or a
// hexadecimal one behind $, x, X, 0x or 0X, and nothing after the last digit.
int ReadNumber(const char16_t* units, int count) {
    int i = 0;
    while (i < count && units[i] == kBlank) ++i;
    bool negative = false;
    if (i < count && (units[i] == u'-' || units[i] == u'+')) {
        negative = units[i] == u'-';
        ++i;
    }
    if (i >= count) return kNoNumber;

    int base = 10;
    if (units[i] == u'$' || units[i] == u'x' || units[i] == u'X') {
        base = 16;
        ++i;
    } else if (units[i] == u'0' && i + 1 < count && (units[i + 1] == u'x' || units[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= count) return kNoNumber;

    int value = 0;
    for (; i < count; ++i) {
        const int digit = base == 16 ? HexDigitValue(units[i]) : (IsDigit(units[i]) ? units[i] - u'0' : -1);
        if (digit < 0) return kNoNumber;
        value = value * base + digit;  // five units at most: no overflow
    }
    return negative ? -value : value;
}

struct Code {
    char16_t unit;  // the decoded unit (value mod 65536)
    int consumed;   // text units taken after the '#'
};

// Looks for a code after the '#' at position p: the longest of the readings of 5, 4 and 3
// units that reaches 128 wins. A unit 0, or the end of the text, ends the candidate; the code
// then consumes only the units before it.
bool FindCode(std::u16string_view text, std::size_t p, Code& code) {
    char16_t candidate[5];
    int length = 0;
    while (length < 5 && p + 1 + length < text.size() && text[p + 1 + length] != 0) {
        candidate[length] = text[p + 1 + length];
        ++length;
    }
    for (int k = 5; k >= 3; --k) {
        const int taken = std::min(k, length);
        const int value = ReadNumber(candidate, taken);
        if (value >= kFirstEncoded) {
            code.unit = static_cast<char16_t>(static_cast<unsigned>(value) & 0xFFFFu);
            code.consumed = taken;
            return true;
        }
    }
    return false;
}

// Index of the first apostrophe or '#' at or after p, or the text's length.
std::size_t FindApostropheOrHash(std::u16string_view text, std::size_t p) {
    const std::size_t n = text.size();
    while (p < n && text[p] != kApostrophe && text[p] != kHash) ++p;
    return p;
}

std::size_t FindApostrophe(std::u16string_view text, std::size_t p) {
    const std::size_t n = text.size();
    while (p < n && text[p] != kApostrophe) ++p;
    return p;
}

// Index of the first apostrophe or unit of 128 or more at or after p, or the text's length.
std::size_t FindApostropheOrEncoded(std::u16string_view text, std::size_t p) {
    const std::size_t n = text.size();
    while (p < n && text[p] != kApostrophe && text[p] < kFirstEncoded) ++p;
    return p;
}

}  // namespace

std::u16string CodesToChars(std::u16string_view text) {
    const std::size_t n = text.size();
    // Every rule writes at most what it consumes, except a run's closing apostrophe, which the
    // code that opened the run paid for; so the text's length always suffices.
    std::u16string result(n, u'\0');
    char16_t* const begin = result.data();
    char16_t* out = begin;
    bool inLiteral = false;
    bool openRun = false;
    std::size_t p = 0;

    while (p < n) {
        if (inLiteral) {
            const std::size_t q = FindApostrophe(text, p);
            std::memcpy(out, text.data() + p, (q - p) * sizeof(char16_t));
            out += q - p;
            p = q;
            if (p >= n) break;
            if (p + 1 < n && text[p + 1] == kApostrophe) {
                // A doubled apostrophe stands for one apostrophe of the literal: keep it whole.
                *out++ = kApostrophe;
                *out++ = kApostrophe;
                p += 2;
                continue;
            }
            if (!openRun) *out++ = kApostrophe;
            inLiteral = false;
            ++p;
            continue;
        }

        const char16_t t = text[p];
        if (t == kApostrophe) {
            if (!openRun) *out++ = kApostrophe;
            inLiteral = true;
            ++p;
            continue;
        }
        Code code;
        if (t == kHash && FindCode(text, p, code)) {
            if (!openRun) {
                if (out != begin && out[-1] == kApostrophe) {
                    --out;  // the decoded unit takes the closing apostrophe's place
                } else {
                    *out++ = kApostrophe;
                }
                openRun = true;
            }
            *out++ = code.unit;
            p += 1 + static_cast<std::size_t>(code.consumed);
            continue;
        }

        // Any other unit ends an open run; a stretch of plain units is copied in one piece.
        if (openRun) {
            *out++ = kApostrophe;
            openRun = false;
        }
        const std::size_t q = std::max(FindApostropheOrHash(text, p + 1), p + 1);
        std::memcpy(out, text.data() + p, (q - p) * sizeof(char16_t));
        out += q - p;
        p = q;
    }
    if (openRun && !inLiteral) *out++ = kApostrophe;

    result.resize(static_cast<std::size_t>(out - begin));
    return result;
}

namespace {

// An output buffer that grows geometrically, written through a raw pointer.
class UnitWriter {
public:
    explicit UnitWriter(std::size_t capacity) : buffer_(std::max<std::size_t>(capacity, 16), u'\0') {
        out_ = buffer_.data();
        end_ = out_ + buffer_.size();
    }

    void Reserve(std::size_t count) {
        if (static_cast<std::size_t>(end_ - out_) >= count) return;
        const std::size_t used = static_cast<std::size_t>(out_ - buffer_.data());
        buffer_.resize(std::max(buffer_.size() * 2, used + count));
        out_ = buffer_.data() + used;
        end_ = buffer_.data() + buffer_.size();
    }

    // Callers reserve first.
    void Put(char16_t unit) { *out_++ = unit; }
    void Put(const char16_t* units, std::size_t count) {
        std::memcpy(out_, units, count * sizeof(char16_t));
        out_ += count;
    }

    std::u16string Finish() {
        buffer_.resize(static_cast<std::size_t>(out_ - buffer_.data()));
        return std::move(buffer_);
    }

private:
    std::u16string buffer_;
    char16_t* out_;
    char16_t* end_;
};

// What the unit before the current one inside a literal was, which decides the apostrophes
// around a code: the literal's opening apostrophe, a unit below 128 (the result is inside a
// literal), or a unit of 128 or more (written as a code, so the result is outside).
enum class Previous { Opening, Low, High };

// Writes '#' and the decimal digits of unit: no sign, no leading zero.
void PutCode(UnitWriter& writer, char16_t unit) {
    char16_t digits[5];
    int count = 0;
    unsigned value = unit;
    do {
        digits[4 - count] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
        ++count;
    } while (value != 0);
    writer.Put(kHash);
    writer.Put(digits + 5 - count, static_cast<std::size_t>(count));
}

}  // namespace

std::u16string CharsToCodes(std::u16string_view text) {
    const std::size_t n = text.size();
    UnitWriter writer(n + n / 8 + 16);
    bool inLiteral = false;
    Previous previous = Previous::Opening;
    std::size_t p = 0;

    while (p < n) {
        if (!inLiteral) {
            // Outside a literal every unit is copied, up to the apostrophe that opens one.
            const std::size_t q = FindApostrophe(text, p);
            writer.Reserve(q - p + 1);
            writer.Put(text.data() + p, q - p);
            p = q;
            if (p >= n) break;
            // The opening apostrophe is dropped when a unit of 128 or more follows it.
            if (!(p + 1 < n && text[p + 1] >= kFirstEncoded)) writer.Put(kApostrophe);
            inLiteral = true;
            previous = Previous::Opening;
            ++p;
            continue;
        }

        const char16_t t = text[p];
        writer.Reserve(8);  // an apostrophe, '#' and five digits at most
        if (t == kApostrophe) {
            if (p + 1 < n && text[p + 1] == kApostrophe) {
                // A doubled apostrophe is one unit of the literal below 128: reopen the result's
                // literal after a code, then keep the pair whole.
                if (previous == Previous::High) writer.Put(kApostrophe);
                writer.Put(kApostrophe);
                writer.Put(kApostrophe);
                previous = Previous::Low;
                p += 2;
                continue;
            }
            // The closing apostrophe is dropped after a code: the result is outside already.
            if (previous != Previous::High) writer.Put(kApostrophe);
            inLiteral = false;
            ++p;
            continue;
        }
        if (t >= kFirstEncoded) {
            if (previous == Previous::Low) writer.Put(kApostrophe);  // close the result's literal
            PutCode(writer, t);
            previous = Previous::High;
            ++p;
            continue;
        }
        // A stretch of units below 128 inside the literal, reopened after a code.
        if (previous == Previous::High) writer.Put(kApostrophe);
        const std::size_t q = FindApostropheOrEncoded(text, p);
        writer.Reserve(q - p);
        writer.Put(text.data() + p, q - p);
        previous = Previous::Low;
        p = q;
    }
    return writer.Finish();
}

}  // namespace corvalen
