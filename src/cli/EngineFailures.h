// The engine's refusals: of the input (a NUL, bytes not valid in its encoding, half a UTF-16
// unit) and of the output (a character its encoding cannot hold), each naming what was read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ConversionEngine.h"
#include "EnginePosition.h"

namespace corvalen::cli::engine {

class Failures {
  public:
    explicit Failures(const EngineInput& input) : input_(input) {}

    // The file's full path, or "standard input".
    std::string Name() const;

    [[noreturn]] void Nul(std::uint64_t byte) const;
    [[noreturn]] void NotUtf8(std::uint64_t byte) const;
    [[noreturn]] void NotAnsi(std::uint64_t byte) const;
    [[noreturn]] void OddUtf16(std::uint64_t bodyBytes) const;

    // units[index] starts a character that output cannot hold, at position (of the converted
    // text) when units begins there; wroteSome: part of the output has left already. joinedTo:
    // the character before it, when the code page holds it but would read it back joined with
    // that one.
    [[noreturn]] void Unencodable(std::u16string_view units, std::size_t index, Position position,
                                  TextEncoding output, bool wroteSome, char16_t joinedTo = 0) const;

  private:
    // A fault of the input, worded for a file or for standard input.
    [[noreturn]] void Unreadable(const std::string& fault) const;

    const EngineInput& input_;
};

}  // namespace corvalen::cli::engine
