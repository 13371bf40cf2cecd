// The tool's conversion engine: bytes in, bytes out, in fixed pieces. Bytes that no conversion
// touches leave it exactly as they came; only a run of codes that becomes characters, or
// characters that become codes, is written anew. Memory stays the same whatever the input's
// size or shape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "TextEncoding.h"

namespace corvalen::cli {

enum class Command { Decode, Encode, Check, Grep, Strings, Translate };

// How the messages name standard input.
inline constexpr std::string_view kStandardInput = "standard input";

// Where the engine reads from; 0 at the end.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::size_t Read(std::span<char> buffer) = 0;
};

// Where the engine writes to.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void Write(std::string_view bytes) = 0;
    // Whether what is written leaves the tool at once (a stream), so that a failure later
    // cannot take it back; otherwise nothing counts as written until the run succeeds.
    virtual bool Streams() const { return false; }
};

// An input or output that the tool refuses; the message names it.
class ConversionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct EngineInput {
    ByteSource* source = nullptr;
    // The file, for messages, which show its full path; empty for standard input.
    std::filesystem::path path;
    // A file is read by its byte-order mark unless forced; standard input has no mark to look
    // for, and its messages read "standard input: ..." instead of "Cannot read file ...".
    bool isFile = true;
    std::optional<TextEncoding> forced;
};

struct EngineOutput {
    // The output's encoding; without it, the input's own (keepInput) or fallback.
    std::optional<TextEncoding> to;
    bool keepInput = false;
    TextEncoding fallback = TextEncoding::Ansi;
};

struct ConvertResult {
    TextEncoding input = TextEncoding::Ansi;  // as found, with its mark when it had one
    TextEncoding output = TextEncoding::Ansi;
    bool changed = false;  // whether the bytes written differ from the bytes read
};

// check's finding: where encoding the decoded text first differs from the text, and that line
// around it on both sides (UTF-8, at most contextCharacters on each side, "…" where cut).
struct CheckDifference {
    std::uint64_t line = 1;
    std::uint64_t column = 1;
    std::string text;
    std::string back;
};

// The size of a piece read at a time, and of the output gathered before it is written.
inline constexpr std::size_t kDefaultPieceSize = std::size_t{128} << 10;

class ConversionEngine {
  public:
    // pieceSize is a parameter so that tests can cut the input anywhere.
    explicit ConversionEngine(std::size_t pieceSize = kDefaultPieceSize);
    ~ConversionEngine();
    ConversionEngine(const ConversionEngine&) = delete;
    ConversionEngine& operator=(const ConversionEngine&) = delete;

    // Decodes or encodes the input into sink. Throws EFReadError, EInvalidBytesError or
    // ConversionError for what the input holds and the output cannot, and whatever the source
    // and the sink throw; what reached the sink by then is not taken back.
    ConvertResult Convert(Command command, const EngineInput& input, const EngineOutput& output,
                          ByteSink& sink);

    // Whether encoding the decoded input gives it back exactly; the first difference if not.
    std::optional<CheckDifference> Check(const EngineInput& input,
                                         std::size_t contextCharacters = 200);

  private:
    struct Buffers;
    std::size_t pieceSize_;
    std::unique_ptr<Buffers> buffers_;
};

}  // namespace corvalen::cli
