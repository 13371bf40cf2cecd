#include "CliTool.h"

#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>

#include "CliArguments.h"
#include "CodePage.h"
#include "ConversionEngine.h"
#include "FileSystem.h"
#include "PaneTextErrors.h"
#include "StringsCommands.h"
#include "TextEncoding.h"

namespace corvalen::cli {
namespace {

// check shows at most this many characters of a line on each side of the difference.
constexpr std::size_t kContextCharacters = 200;

// The engine reads standard input through this.
class ConsoleSource : public ByteSource {
  public:
    explicit ConsoleSource(Console& console) : console_(console) {}
    std::size_t Read(std::span<char> buffer) override { return console_.ReadInput(buffer); }

  private:
    Console& console_;
};

class FileSource : public ByteSource {
  public:
    explicit FileSource(FileReader& reader) : reader_(reader) {}
    std::size_t Read(std::span<char> buffer) override { return reader_.Read(buffer); }

  private:
    FileReader& reader_;
};

class ConsoleSink : public ByteSink {
  public:
    explicit ConsoleSink(Console& console) : console_(console) {}
    void Write(std::string_view bytes) override { console_.WriteOutput(bytes); }
    bool Streams() const override { return true; }

  private:
    Console& console_;
};

class ReplacementSink : public ByteSink {
  public:
    explicit ReplacementSink(FileReplacement& replacement) : replacement_(replacement) {}
    void Write(std::string_view bytes) override { replacement_.Write(bytes); }

  private:
    FileReplacement& replacement_;
};

// Holds a file's output back until its conversion has succeeded, so that a file that fails
// writes nothing of itself: in memory up to a limit, past it in a spool file. A file is
// converted once, whatever its size.
class HeldSink : public ByteSink {
  public:
    HeldSink(Console& console, std::size_t limit) : console_(console), limit_(limit) {}
    void Write(std::string_view bytes) override {
        if (!spool_ && held_.size() + bytes.size() <= limit_) {
            held_.append(bytes);
            return;
        }
        if (!spool_) {
            spool_.emplace();
            spool_->Write(held_);
            held_.clear();
        }
        spool_->Write(bytes);
    }
    void Release() {
        if (spool_) {
            held_.resize(limit_);
            spool_->ReadBack(held_, [&](std::string_view piece) { console_.WriteOutput(piece); });
            spool_.reset();
        } else if (!held_.empty()) {
            console_.WriteOutput(held_);
        }
        held_.clear();
    }

  private:
    Console& console_;
    std::size_t limit_;
    std::string held_;
    std::optional<SpoolFile> spool_;
};

// The output held in memory before it goes to a spool file.
constexpr std::size_t kHeldOutput = std::size_t{1} << 20;

std::string SourceName(std::string_view file) {
    return file == kStandardStream ? std::string(kStandardInput)
                                   : FullPathText(PathFromArgument(std::string(file)));
}

// check's report in the locale's character set, as the file names it shows; on Windows the
// names are UTF-8, and so is the report.
std::string InLocaleCharacters(const std::string& text) {
#ifdef _WIN32
    return text;
#endif
    if (AnsiCodePageKind() == CodePageKind::Utf8) return text;
    const std::optional<std::u16string> units = Utf8ToUtf16(text);
    return units ? Utf16ToAnsi(*units) : text;
}

// One run of the tool: its options, its console and what has happened so far.
class Run {
  public:
    Run(const Options& options, Console& console) : options_(options), console_(console) {}

    int Execute() {
        if (options_.command == Command::Strings) return RunStrings(options_, console_);
        if (options_.command == Command::Translate) return RunTranslate(options_, console_);
        if (options_.command == Command::Check) {
            for (const std::string& file : options_.files)
                Guarded(file, [&] { CheckFile(file); });
        } else if (options_.files.empty()) {
            Guarded(kStandardStream, [&] { ConvertStandardInput(); });
        } else {
            for (const std::string& file : options_.files)
                Guarded(file, [&] { ConvertFile(file); });
        }
        if (options_.verbose) ReportSummary();
        if (failed_ > 0) return kExitFailure;
        if (differ_ > 0) return kExitDiffers;
        return kExitSuccess;
    }

  private:
    // Runs one input's work; a failure is reported and counted, and the next input goes on.
    template <typename Work>
    void Guarded(std::string_view file, Work work) {
        try {
            work();
            ++done_;
            return;
        } catch (...) {
            Report(FailureText(file));
        }
        ++failed_;
    }

    void Report(std::string_view message) {
        console_.WriteError(std::string(kProgram) + ": " + std::string(message) + "\n");
    }

    bool OutputIsStandard() const {
        return !options_.output || *options_.output == kStandardStream;
    }

    // -o writes a character device (/dev/null) or a pipe that a program reads as it is.
    static WriteOptions OutputOptions() {
        WriteOptions write;
        write.streams = true;
        return write;
    }

    EngineInput StandardInput() {
        return EngineInput{&consoleSource_, {}, false, options_.from.value_or(TextEncoding::Utf8)};
    }

    // Standard input cannot be read twice: its output streams, and a failure part way ends it.
    void ConvertStandardInput() {
        const EngineOutput output{options_.to, false, TextEncoding::Utf8};
        if (OutputIsStandard()) {
            ConsoleSink sink(console_);
            engine_.Convert(options_.command, StandardInput(), output, sink);
            return;
        }
        FileReplacement replacement(PathFromArgument(*options_.output), OutputOptions());
        ReplacementSink sink(replacement);
        engine_.Convert(options_.command, StandardInput(), output, sink);
        replacement.Commit();
    }

    void ConvertFile(const std::string& file) {
        if (file == kStandardStream) return ConvertStandardInput();
        const std::filesystem::path path = PathFromArgument(file);
        // In place: a regular file only, locked from this read until it is replaced.
        FileReader reader(
            path, options_.inPlace ? ReadOptions{FileLock::Exclusive, true} : ReadOptions{});
        FileSource source(reader);
        const EngineInput input{&source, path, true, options_.from};
        // To a file the text keeps its own encoding and mark; standard output is for reading.
        const EngineOutput output{options_.to, options_.inPlace || !OutputIsStandard(),
                                  TextEncoding::Ansi};
        if (options_.inPlace) {
            WriteOptions write;
            write.expected = reader.Identity();
            write.lockedBy = &reader;
            FileReplacement replacement(path, write);
            ReplacementSink sink(replacement);
            const ConvertResult result = engine_.Convert(options_.command, input, output, sink);
            // A file that does not change keeps its time stamp.
            if (result.changed) replacement.Commit();
            return;
        }
        if (!OutputIsStandard()) {
            FileReplacement replacement(PathFromArgument(*options_.output), OutputOptions());
            ReplacementSink sink(replacement);
            engine_.Convert(options_.command, input, output, sink);
            replacement.Commit();
            return;
        }
        HeldSink sink(console_, kHeldOutput);
        engine_.Convert(options_.command, input, output, sink);
        sink.Release();
    }

    void CheckFile(const std::string& file) {
        std::optional<CheckDifference> difference;
        if (file == kStandardStream) {
            difference = engine_.Check(StandardInput(), kContextCharacters);
        } else {
            const std::filesystem::path path = PathFromArgument(file);
            FileReader reader(path);
            FileSource source(reader);
            difference =
                engine_.Check(EngineInput{&source, path, true, options_.from}, kContextCharacters);
        }
        if (!difference) return;
        ++differ_;
        console_.WriteOutput(file + ":" + std::to_string(difference->line) + ":" +
                             std::to_string(difference->column) +
                             ": decoding and encoding change this line\n  - " +
                             InLocaleCharacters(difference->text) + "\n  + " +
                             InLocaleCharacters(difference->back) + "\n");
    }

    void ReportSummary() {
        const auto files = [](std::size_t n) {
            return std::to_string(n) + (n == 1 ? " file" : " files");
        };
        if (options_.command == Command::Check) {
            Report(files(done_ + failed_) + " checked: " + std::to_string(done_ - differ_) +
                   " come back the same, " + std::to_string(differ_) + " differ, " +
                   std::to_string(failed_) + " failed");
        } else {
            Report(files(done_) + " converted, " + std::to_string(failed_) + " failed");
        }
    }

    const Options& options_;
    Console& console_;
    ConsoleSource consoleSource_{console_};
    ConversionEngine engine_;
    std::size_t done_ = 0;
    std::size_t differ_ = 0;
    std::size_t failed_ = 0;
};

}  // namespace

std::string FailureText(std::string_view file) {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return SourceName(file) + ": not enough memory";
    } catch (const EWriteError& e) {
        // A write in place cut short says what the file now holds.
        return e.outcome() == WriteOutcome::Untouched
                   ? "cannot write \"" + e.path() + "\": " + e.reason()
                   : std::string(e.what());
    } catch (const EInvalidBytesError& e) {
        return std::string(e.what()) + "; name its encoding with --from";
    } catch (const std::exception& e) {
        return e.what();
    }
}

std::filesystem::path PathFromArgument(const std::string& argument) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(argument.begin(), argument.end()));
#else
    return std::filesystem::path(argument);
#endif
}

int RunCli(const std::vector<std::string>& args, Console& console) {
    CommandLine line;
    try {
        line = ParseArguments(args);
    } catch (const UsageError& e) {
        console.WriteError(std::string(kProgram) + ": " + e.what() + "\n" +
                           std::string(HelpHint()));
        return kExitFailure;
    }
    try {
        switch (line.action) {
            case CommandLine::Action::Help:
                console.WriteOutput(UsageText());
                return kExitSuccess;
            case CommandLine::Action::Version:
                console.WriteOutput(VersionText());
                return kExitSuccess;
            case CommandLine::Action::Run:
                break;
        }
    } catch (const std::exception& e) {
        console.WriteError(std::string(kProgram) + ": " + e.what() + "\n");
        return kExitFailure;
    }
    return Run(line.options, console).Execute();
}

}  // namespace corvalen::cli
