// The engine's output: the converted working bytes gathered, then written in the output's
// encoding.
#pragma once

#include <cstddef>
#include <string>

#include "ConversionEngine.h"
#include "EngineFailures.h"
#include "EnginePosition.h"
#include "EngineText.h"

namespace corvalen::cli::engine {

class Output {
  public:
    // direct: the working bytes are the output's bytes already. Without a sink the output is
    // gathered only (check reads it from bytes()).
    Output(std::string& bytes, std::string& transcoded, std::u16string& units, ByteSink* sink,
           std::size_t flushAt, Scan scan, TextEncoding encoding, bool direct,
           const Failures& failures);

    std::string& bytes() { return bytes_; }
    Scan scan() const { return scan_; }
    TextEncoding encoding() const { return encoding_; }
    bool wroteSome() const { return wroteSome_; }
    const Failures& failures() const { return failures_; }

    // The position in the converted text where bytes() ends; only while positions are counted.
    Position EndPosition() const;

    // For a run that no character can fail (encoding straight into the working bytes): no
    // message needs a position, and the flushes no longer count lines and columns.
    void SkipPositions() { positions_ = false; }

    // The last byte written before bytes(), or 0 when none was.
    char LastByte() const { return lastByte_; }

    void FlushIfFull() {
        if (bytes_.size() >= flushAt_) Flush(false);
    }
    void Flush(bool final);

  private:
    void Deliver(std::string_view bytes);
    void Transcode(bool final);

    std::string& bytes_;
    std::string& transcoded_;
    std::u16string& units_;
    ByteSink* sink_;
    std::size_t flushAt_;
    Scan scan_;
    TextEncoding encoding_;
    bool direct_;
    const Failures& failures_;
    bool joins_;
    bool positions_ = true;
    Position flushed_;
    Position carriedAt_;  // where the units carried over to the next time begin
    char lastByte_ = '\0';
    bool wroteSome_ = false;
};

}  // namespace corvalen::cli::engine
