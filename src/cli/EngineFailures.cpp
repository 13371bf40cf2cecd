/*
 * Turns the engine's faults into thrown errors whose messages name the input: a file's full path
 * through the file helpers, or "standard input" in a ConversionError. Every method ends by
 * throwing.
 */
#include "EngineFailures.h"

#include "FileSystem.h"
#include "TextFaults.h"
#include "Utf16.h"

namespace corvalen::cli::engine {

std::string Failures::Name() const {
    return input_.isFile ? FullPathText(input_.path) : std::string(kStandardInput);
}

void Failures::Unreadable(const std::string& fault) const {
    if (input_.isFile) ThrowUnreadableText(input_.path, fault);
    // This line is reached for standard input, whose message uses the stream wording of the fault.
    throw ConversionError(std::string(kStandardInput) + ": " + InStreamMessage(fault));
}

void Failures::Nul(std::uint64_t byte) const {
    Unreadable(NulFault(byte));
}

void Failures::NotUtf8(std::uint64_t byte) const {
    Unreadable(NotUtf8Fault(byte));
}

void Failures::NotAnsi(std::uint64_t byte) const {
    if (input_.isFile) ThrowNotInCodePage(input_.path, byte);
    // Standard input has no byte-order mark to read, so the message asks for its encoding to be
    // named.
    throw ConversionError(std::string(kStandardInput) + " " + NotInCodePageFault(byte) +
                          "; name its encoding with --from");
}

void Failures::OddUtf16(std::uint64_t bodyBytes) const {
    Unreadable(OddUtf16Fault(bodyBytes, input_.isFile));
}

void Failures::Unencodable(std::u16string_view units, std::size_t index, Position position,
                           TextEncoding output, bool wroteSome, char16_t joinedTo) const {
    // Position is advanced over the units before index, so the line and column are those of the
    // failing character; the column is reported 1-based.
    position.AdvanceUnits(units.substr(0, index));
    // A lone surrogate leads the message to suggest utf-16le-bom; any other character leads it to
    // suggest utf-8-bom.
    const bool lone = IsSurrogate(units[index]) && !StartsPair(units, index);
    const std::string fault =
        joinedTo != 0 ? " cannot keep apart from the " + CodePointName(joinedTo) + " before it; "
                      : " cannot hold; ";
    throw ConversionError(Name() + ": the converted text holds " + CharacterNameAt(units, index) +
                          " on line " + std::to_string(position.line) + ", column " +
                          std::to_string(position.column + 1) + ", which " + EncodingName(output) +
                          fault +
                          (wroteSome ? "the output stops before it" : "nothing was written") +
                          " (--to " + (lone ? "utf-16le-bom" : "utf-8-bom") + " keeps it)");
}

}  // namespace corvalen::cli::engine
