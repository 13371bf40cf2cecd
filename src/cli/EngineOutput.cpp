#include "EngineOutput.h"

#include <stdexcept>

#include "CodePage.h"
#include "TextEncoding.h"
#include "Utf16.h"

namespace corvalen::cli::engine {

Output::Output(std::string& bytes, std::string& transcoded, std::u16string& units, ByteSink* sink,
               std::size_t flushAt, Scan scan, TextEncoding encoding, bool direct,
               const Failures& failures)
    : bytes_(bytes),
      transcoded_(transcoded),
      units_(units),
      sink_(sink),
      flushAt_(flushAt),
      scan_(scan),
      encoding_(encoding),
      direct_(direct),
      failures_(failures),
      joins_(AnsiCodePageJoins()) {
    bytes_.clear();
    units_.clear();
    transcoded_.clear();
    if (WritesMark(encoding_)) transcoded_.append(MarkOf(encoding_));
}

Position Output::EndPosition() const {
    if (!positions_) throw std::logic_error("the output's positions are not counted");
    Position p = flushed_;
    p.AdvanceBytes(bytes_, scan_);
    return p;
}

void Output::Flush(bool final) {
    if (direct_) {
        if (!transcoded_.empty()) {
            Deliver(transcoded_);
            transcoded_.clear();
        }
        if (!bytes_.empty()) Deliver(bytes_);
    } else {
        Transcode(final);
        if (!transcoded_.empty()) Deliver(transcoded_);
        transcoded_.clear();
    }
    if (positions_) flushed_.AdvanceBytes(bytes_, scan_);
    if (!bytes_.empty()) lastByte_ = bytes_.back();
    bytes_.clear();
}

void Output::Deliver(std::string_view bytes) {
    if (!sink_) return;
    sink_->Write(bytes);
    wroteSome_ = wroteSome_ || sink_->Streams();
}

// The working bytes in the output's encoding. A high surrogate at the end waits for the unit
// that may pair with it; in a code page that joins letters and accents, so does the text from
// the last unit that no accent can join on to.
void Output::Transcode(bool final) {
    const bool carried = !units_.empty();
    if (scan_ == Scan::Utf8) {
        AppendUtf8AsUnits(units_, bytes_);
    } else {
        std::size_t bad = 0;
        auto converted = AnsiToUtf16Exact(bytes_, &bad);
        if (!converted) failures_.NotAnsi(bad);  // not reached: the input was checked
        units_ += *converted;
    }
    std::size_t take = units_.size();
    if (!final && take > 0 && IsHighSurrogate(units_[take - 1])) --take;
    if (!final && encoding_ == TextEncoding::Ansi && joins_) {
        // Cut before a unit that is no accent; the last unit's follower is not known yet.
        if (take > 0 && take == units_.size()) --take;
        while (take > 0 && IsCombiningAccent(units_[take]))
            --take;
    }
    const std::u16string_view units = std::u16string_view(units_).substr(0, take);
    // Where the units begin: after what was carried over, or where the bytes began.
    const Position start = carried ? carriedAt_ : flushed_;
    std::size_t bad = 0;
    std::optional<std::string> bytes;
    const EncodingFamily family = FamilyOf(encoding_);
    switch (family) {
        case EncodingFamily::Utf16LE:
        case EncodingFamily::Utf16BE: {
            const std::size_t at = transcoded_.size();
            transcoded_.resize(at + 2 * units.size());
            char* out = transcoded_.data() + at;
            for (const char16_t unit : units) {
                PutUtf16Unit(out, unit, family == EncodingFamily::Utf16BE);
                out += 2;
            }
            break;
        }
        case EncodingFamily::Utf8:
            bytes = Utf16ToUtf8(units, &bad);
            if (!bytes) failures_.Unencodable(units, bad, start, encoding_, wroteSome_);
            transcoded_ += *bytes;
            break;
        case EncodingFamily::Ansi:
            bytes = Utf16ToAnsiExact(units, &bad);
            if (!bytes) failures_.Unencodable(units, bad, start, encoding_, wroteSome_);
            transcoded_ += *bytes;
            break;
    }
    if (take < units_.size()) {
        carriedAt_ = start;
        carriedAt_.AdvanceUnits(units);
    }
    units_.erase(0, take);
}

}  // namespace corvalen::cli::engine
