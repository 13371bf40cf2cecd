// The tool's engine on any input, cut into pieces of any size, against the whole-text
// conversions: the same bytes, the same refusals, the same check verdict and place.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ConversionEngine.h"
#include "EngineReference.h"
#include "FuzzInput.h"
#include "PaneTextErrors.h"

namespace {

using namespace corvalen;
using namespace corvalen::cli;


const TextEncoding kEncodings[] = {
    TextEncoding::Ansi,    TextEncoding::Utf8,       TextEncoding::Utf8Bom,
    TextEncoding::Utf16LE, TextEncoding::Utf16BEBom, TextEncoding::Utf16LEBom,
};

void Compare(Command command, std::string_view bytes, std::size_t pieceSize,
             const EngineOutput& output, std::optional<TextEncoding> forced,
             std::u16string_view shown) {
    std::optional<std::string> expected;
    std::string expectedError;
    try {
        expected = WholeText(command, bytes, output, forced);
    } catch (const std::exception& error) {
        expectedError = error.what();
    }
    ConversionEngine engine(pieceSize);
    StringSource source(bytes);
    StringSink sink;
    std::string error;
    try {
        engine.Convert(command, EngineInput{&source, "form.dfm", true, forced}, output, sink);
    } catch (const std::exception& e) {
        error = e.what();
    }
    fuzz::Require(expected.has_value() == error.empty(), "the engine refuses what the whole does",
                  shown);
    if (expected) fuzz::Require(sink.out == *expected, "the engine gives the whole's bytes", shown);
    // A refusal of the input itself reads the same. The engine may meet a character that the
    // output cannot hold before a fault of the input further on, which the whole text finds
    // first; that refusal is worded for the tool.
    const auto ofInput = [](const std::string& message) {
        return message.starts_with("Cannot read file") || message.find(" is not valid ") != message.npos;
    };
    if (!expected && ofInput(expectedError) && ofInput(error)) {
        fuzz::Require(error == expectedError, "the same refusal", shown);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t pieceSize = 1 + data[0] % 13;
    const Command command = data[1] & 1 ? Command::Encode : Command::Decode;
    const TextEncoding inputEncoding = kEncodings[(data[1] >> 1) % std::size(kEncodings)];
    const EngineOutput output{(data[1] & 0x40) ? std::optional(kEncodings[(data[1] >> 4) % 4])
                                               : std::nullopt,
                              (data[1] & 0x80) != 0, TextEncoding::Utf8};
    const std::u16string text = fuzz::UnitsFromBytes(data + 2, size - 2);

    // A text in an encoding, converted and checked.
    std::string bytes;
    try {
        bytes = EncodeText(text, inputEncoding);
    } catch (const EUnencodableError&) {
        bytes.clear();
    }
    if (!bytes.empty() || text.empty()) {
        const std::optional<TextEncoding> forced =
            inputEncoding == TextEncoding::Utf16LE ? std::optional(inputEncoding) : std::nullopt;
        Compare(command, bytes, pieceSize, output, forced, text);
        // check reads by the mark: only texts with one are read as they were written.
        const bool marked = inputEncoding == TextEncoding::Utf8Bom ||
                            inputEncoding == TextEncoding::Utf16BEBom ||
                            inputEncoding == TextEncoding::Utf16LEBom;
        if (marked && text.find(u'\0') == text.npos) {
            ConversionEngine engine(pieceSize);
            StringSource source(bytes);
            std::optional<CheckDifference> found;
            try {
                found = engine.Check(EngineInput{&source, "form.dfm", true, std::nullopt}, 20);
            } catch (const std::exception&) {
                fuzz::Require(false, "check reads what converting reads", text);
            }
            const std::optional<CheckDifference> whole = WholeCheck(text, 20);
            fuzz::Require(found.has_value() == whole.has_value(), "check's verdict", text);
            if (found) {
                fuzz::Require(found->line == whole->line && found->column == whole->column &&
                                  found->text == whole->text && found->back == whole->back,
                              "check's report", text);
            }
        }
    }
    // The bytes as they come, as a file: marks, bad bytes and NULs anywhere.
    const std::string_view raw(reinterpret_cast<const char*>(data + 2), size - 2);
    Compare(command, raw, pieceSize, output, std::nullopt, fuzz::UnitsFromBytes(data + 2, size - 2));
    return 0;
}
