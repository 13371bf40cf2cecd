/*
 * Runs one decode or encode. PlanInput looks at the start of the input to settle its encoding,
 * mark, scan and front, and the Reader is then started with that plan. Pieces go through either an
 * Encoding or a Decoding into an Output, which flushes to the sink. The buffers are reused from
 * one call to the next.
 */
#include "ConversionEngine.h"

#include <algorithm>

#include "CodePage.h"
#include "EngineBuffers.h"
#include "EngineReader.h"
#include "EngineWriters.h"

namespace corvalen::cli {

using namespace engine;

// A piece size of 0 is raised to 1 so that each read can still make progress.
ConversionEngine::ConversionEngine(std::size_t pieceSize)
    : pieceSize_(std::max<std::size_t>(pieceSize, 1)), buffers_(new Buffers) {}

ConversionEngine::~ConversionEngine() = default;

ConvertResult ConversionEngine::Convert(Command command, const EngineInput& input,
                                        const EngineOutput& output, ByteSink& sink) {
    Buffers& b = *buffers_;
    const Failures failures(input);
    Reader reader(input, failures, b.raw, b.work, pieceSize_);
    const Plan plan = PlanInput(reader, input, command, output);
    reader.Start(plan.found, plan.markBytes, plan.scan, plan.front);

    ConvertResult result;
    result.input = plan.found;
    result.output = OutputEncoding(output, plan.found);
    // The working bytes are written as they are when they are the output's bytes already.
    const bool ansiIsUtf8 = AnsiCodePageKind() == CodePageKind::Utf8;
    const bool outputUtf8 =
        IsUtf8(result.output) || (result.output == TextEncoding::Ansi && ansiIsUtf8);
    // For a UTF-8 scan, the bytes pass through directly only when the front is unchanged and the
    // output is UTF-8. For any other scan, they pass through only when the output is the code
    // page.
    const bool direct = plan.scan == Scan::Utf8 ? plan.front == Front::Same && outputUtf8
                                                : result.output == TextEncoding::Ansi;
    Output out(b.out, b.transcoded, b.units, &sink, pieceSize_, plan.scan, result.output, direct,
               failures);
    // One of the two, made for the run.
    const auto run = [&](auto& conversion) {
        std::size_t kept = 0;
        for (bool final = false; !final;) {
            const std::string_view piece = reader.Next(kept, final);
            // Bytes that Process did not consume go back to Next so they come first in the next
            // piece. For example, a 10-byte piece of which 8 are used keeps 2.
            kept = piece.size() - conversion.Process(piece.data(), piece.size(), final);
            out.FlushIfFull();
        }
        conversion.Finish();
        out.Flush(true);
        return conversion.changed();
    };
    bool changed = false;
    if (command == Command::Encode) {
        if (direct) out.SkipPositions();
        Encoding encoding(out);
        changed = run(encoding);
    } else {
        Decoding decoding(out, b.run, !direct);
        changed = run(decoding);
    }
    // The result also counts as changed when the output encoding differs from the input's as
    // found, such as when a mark is added or dropped.
    result.changed = changed || result.output != plan.found;
    return result;
}

}  // namespace corvalen::cli
