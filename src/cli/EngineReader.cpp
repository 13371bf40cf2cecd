#include "EngineReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "CodePage.h"
#include "Utf16.h"

namespace corvalen::cli::engine {

Reader::Reader(const EngineInput& input, const Failures& failures, std::string& raw,
               std::string& work, std::size_t pieceSize)
    : input_(input), failures_(failures), raw_(raw), work_(work), pieceSize_(pieceSize) {
    work_.clear();
}

std::string_view Reader::Peek(std::size_t n) {
    while (Raw().size() < n && !ended_)
        ReadMore();
    return Raw();
}

void Reader::Start(TextEncoding found, std::size_t markBytes, Scan scan, Front front) {
    if (front == Front::CodePage || front == Front::CodePageText || front == Front::CodePageAll) {
        const std::array<std::int32_t, 256> units = AnsiByteUnits();
        asciiIsAscii_ = true;
        for (int byte = 0; byte < 0x80; ++byte)
            asciiIsAscii_ = asciiIsAscii_ && units[byte] == byte;
        joins_ = AnsiCodePageJoins();
        for (int byte = 0; byte < 0x100; ++byte)
            accent_[byte] =
                units[byte] >= 0 && IsCombiningAccent(static_cast<char32_t>(units[byte]));
    }
    found_ = found;
    scan_ = scan;
    front_ = front;
    skipped_ = markBytes;
    rawStart_ += markBytes;
    offset_ = markBytes;
}

std::string_view Reader::Next(std::size_t kept, bool& final) {
    // The tail moves to the front of work first: a read may move the bytes it lies in.
    if (viewIsWork_) {
        work_.erase(0, work_.size() - kept);
    } else {
        work_.assign(view_.substr(view_.size() - kept));
    }
    viewIsWork_ = true;
    if (!ended_) ReadMore();
    final = false;
    if (Raw().empty()) {
        FinishFront();
        final = true;
        return view_ = work_;
    }
    // Where this piece's whole characters end; the rest waits for the next read.
    const bool last = ended_;
    std::size_t used = 0;
    switch (front_) {
        case Front::Same:
            used = CheckSame(last);
            if (work_.empty()) {
                // Nothing carried over: the bytes are used where they were read.
                view_ = Raw().substr(0, used);
                viewIsWork_ = false;
            } else {
                work_.append(Raw().substr(0, used));
            }
            break;
        case Front::Utf16:
            used = FromUtf16(last);
            break;
        case Front::CodePage:
        case Front::CodePageText:
        case Front::CodePageAll:
            used = FromCodePage(last);
            break;
    }
    offset_ += used;
    rawStart_ += used;
    if (viewIsWork_) view_ = work_;
    return view_;
}

// Reads a piece after what is left; the buffer only grows, and is never cleared.
void Reader::ReadMore() {
    if (rawStart_ > 0) {
        std::memmove(raw_.data(), raw_.data() + rawStart_, rawEnd_ - rawStart_);
        rawEnd_ -= rawStart_;
        rawStart_ = 0;
    }
    if (raw_.size() < rawEnd_ + pieceSize_) raw_.resize(rawEnd_ + pieceSize_);
    const std::size_t got = input_.source->Read(std::span<char>(raw_.data() + rawEnd_, pieceSize_));
    rawEnd_ += got;
    if (got == 0) ended_ = true;
}

// UTF-8 or a single-byte code page: checked, used as it is.
std::size_t Reader::CheckSame(bool last) {
    const char* s = Raw().data();
    const std::size_t n = Raw().size();
    const std::size_t nul = FindNul(s, n);
    if (scan_ == Scan::Utf8) {
        std::size_t whole = n;
        const std::size_t bad = CheckUtf8(s, n, last, whole);
        // Whichever fault comes first in the file is the one reported.
        if (bad < n && bad < nul) {
            if (found_ == TextEncoding::Ansi) failures_.NotAnsi(offset_ + bad);
            failures_.NotUtf8(offset_ + bad);
        }
        if (nul < whole) failures_.Nul(offset_ + nul);
        return whole;
    }
    if (!table_) table_ = &AnsiTable();
    for (std::size_t i = 0; i < n; ++i) {
        if (!table_->valid[static_cast<unsigned char>(s[i])]) {
            if (nul < i) failures_.Nul(offset_ + nul);
            failures_.NotAnsi(offset_ + i);
        }
    }
    if (nul < n) failures_.Nul(offset_ + nul);
    return n;
}

std::size_t Reader::FromUtf16(bool last) {
    const bool big = IsBigEndian(found_);
    std::size_t n = Raw().size() & ~std::size_t{1};
    const auto* s = reinterpret_cast<const unsigned char*>(Raw().data());
    // A high surrogate at the end waits for its partner.
    if (!last && n >= 2 && IsHighSurrogate(Utf16UnitAt(s + n - 2, big))) n -= 2;
    units_.resize(n / 2);
    for (std::size_t i = 0; i < n; i += 2) {
        const char16_t unit = Utf16UnitAt(s + i, big);
        if (unit == 0) failures_.Nul(offset_ + i);
        units_[i / 2] = unit;
    }
    AppendUnitsAsUtf8(work_, units_);
    // At the end an odd last byte is taken too, for the message that refuses it.
    return last ? Raw().size() : n;
}

std::size_t Reader::FromCodePage(bool last) {
    const char* s = Raw().data();
    std::size_t n = Raw().size();
    const std::size_t nul = FindNul(s, n);
    if (!last) {
        // Cut after the last byte below 0x30, which no longer character holds.
        std::size_t cut = n;
        while (cut > 0 && static_cast<unsigned char>(s[cut - 1]) >= 0x30)
            --cut;
        if (cut == 0) {
            // No such byte: cut where a character is left incomplete, if one is (a fault further
            // on is reported below).
            std::size_t bad = 0;
            cut = AnsiToUtf16Exact(std::string_view(s, n), &bad) || bad + 4 < n ? n : bad;
            // A code page that joins a letter with an accent after it: the last letter and its
            // accents wait for the bytes after them, which may hold another accent.
            if (joins_) {
                while (cut > 0 && accent_[static_cast<unsigned char>(s[cut - 1])])
                    --cut;
                if (cut > 0) --cut;
            }
        }
        n = cut;
    }
    // A piece of ASCII alone, where the code page reads ASCII as ASCII, needs no converter.
    if (nul >= n && asciiIsAscii_ && IsAscii(s, n) && front_ != Front::CodePageText) {
        work_.append(s, n);
        return n;
    }
    std::size_t bad = 0;
    auto units = AnsiToUtf16Exact(std::string_view(s, n), &bad);
    if (!units || nul < n) {
        if (nul < n && (units || nul < bad)) failures_.Nul(offset_ + nul);
        failures_.NotAnsi(offset_ + bad);
    }
    switch (front_) {
        case Front::CodePage:
            work_.append(s, n);
            return n;
        case Front::CodePageAll:
            AppendUnitsAsUtf8(work_, *units);
            return n;
        case Front::CodePageText:
            return LiteralsAsUtf8(std::string_view(s, n), last);
        case Front::Same:
        case Front::Utf16:
            break;
    }
    return n;
}

// Outside the literals the bytes stay; inside, a stretch with any byte that is no ASCII
// character of its own is made UTF-8, which encoding reads. Returns how far the literals are
// known: an apostrophe at the end waits for the byte after it.
std::size_t Reader::LiteralsAsUtf8(std::string_view bytes, bool last) {
    const auto convert = [&](const FormSpan<char>& span) {
        const std::string_view stretch(span.begin, span.size());
        if (span.kind == SpanKind::Text && std::any_of(stretch.begin(), stretch.end(), [](char c) {
                const auto b = static_cast<unsigned char>(c);
                return b >= 0x80 || (b < 0x20 && b != '\t' && b != '\r' && b != '\n');
            })) {
            AppendUnitsAsUtf8(work_, *AnsiToUtf16Exact(stretch));
        } else {
            work_.append(stretch);
        }
    };
    return literals_.Scan(bytes.data(), bytes.size(), last, convert);
}

// At the end: a last odd byte of UTF-16.
void Reader::FinishFront() {
    if (front_ == Front::Utf16 && bodyBytes() % 2 != 0) failures_.OddUtf16(bodyBytes());
}

TextEncoding OutputEncoding(const EngineOutput& output, TextEncoding found) {
    return output.to ? *output.to : output.keepInput ? found : output.fallback;
}

Plan PlanInput(Reader& reader, const EngineInput& input, Command command,
               const EngineOutput& output) {
    const std::string_view start = reader.Peek(3);
    const TextEncoding found = input.forced ? *input.forced : EncodingByMark(start);
    // The one difference of standard input: with no mark to look for, a mark at its start is
    // text unless the encoding named has one.
    const std::string_view mark = input.isFile || WritesMark(found) ? MarkOf(found) : "";
    const bool marked = !mark.empty() && start.starts_with(mark);
    Plan plan{AsWritten(found, marked), marked ? mark.size() : 0, Scan::Utf8, Front::Same};
    const TextEncoding to = OutputEncoding(output, plan.found);
    switch (FamilyOf(found)) {
        case EncodingFamily::Utf8:
            return plan;
        case EncodingFamily::Utf16LE:
        case EncodingFamily::Utf16BE:
            plan.front = Front::Utf16;
            return plan;
        case EncodingFamily::Ansi:
            break;
    }
    switch (AnsiCodePageKind()) {
        case CodePageKind::Utf8:
            return plan;
        case CodePageKind::SingleByte:
            if (to != TextEncoding::Ansi) break;
            plan.scan = Scan::SingleByte;
            return plan;
        case CodePageKind::MultiByte:
            if (to != TextEncoding::Ansi) break;
            plan.scan = Scan::MultiByte;
            plan.front = command == Command::Decode ? Front::CodePage : Front::CodePageText;
            return plan;
    }
    plan.front = Front::CodePageAll;
    return plan;
}

}  // namespace corvalen::cli::engine
