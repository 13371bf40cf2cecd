#include "CliTool.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

#include "CliArguments.h"
#include "CodePage.h"
#include "ConversionEngine.h"
#include "FileSystem.h"
#include "FormGrep.h"
#include "FormWalk.h"
#include "PaneFile.h"
#include "PaneTextErrors.h"
#include "StringsCommands.h"
#include "TextEncoding.h"

namespace corvalen::cli {
namespace {

// check shows at most this many characters of a line on each side of the difference.
constexpr std::size_t kContextCharacters = 200;
// grep's name for standard input in its output.
constexpr std::string_view kStandardInputName = "(standard input)";

// What a binary form file starts with.
constexpr std::string_view kBinaryFormSignature = "TPF0";

[[noreturn]] void ThrowBinaryForm(const std::string& name) {
    throw ConversionError(name + " is a binary form file; only form files in text form are read");
}

std::string QuotedFullPath(const std::filesystem::path& path) {
    std::string quoted = "\"";
    quoted += FullPathText(path);
    quoted += '"';
    return quoted;
}

// Refuses a binary form file by its first bytes, whatever reads it.
// The name for its message is made only when it refuses: a run over many files pays nothing
// for it.
class BinaryFormGuard {
  public:
    explicit BinaryFormGuard(std::function<std::string()> name) : name_(std::move(name)) {}
    void Look(std::string_view bytes) {
        const std::size_t more =
            std::min(kBinaryFormSignature.size() - start_.size(), bytes.size());
        if (more == 0) return;
        start_.append(bytes.substr(0, more));
        if (start_ == kBinaryFormSignature) ThrowBinaryForm(name_());
        if (!kBinaryFormSignature.starts_with(start_)) start_ = kBinaryFormSignature;  // settled
    }

  private:
    std::function<std::string()> name_;
    std::string start_;
};

// The engine reads standard input through this.
class ConsoleSource : public ByteSource {
  public:
    explicit ConsoleSource(Console& console) : console_(console) {}
    std::size_t Read(std::span<char> buffer) override {
        const std::size_t n = console_.ReadInput(buffer);
        guard_.Look(std::string_view(buffer.data(), n));
        return n;
    }

  private:
    Console& console_;
    BinaryFormGuard guard_{[] { return std::string(kStandardInput); }};
};

class FileSource : public ByteSource {
  public:
    explicit FileSource(FileReader& reader) : reader_(reader) {}
    std::size_t Read(std::span<char> buffer) override {
        const std::size_t n = reader_.Read(buffer);
        guard_.Look(std::string_view(buffer.data(), n));
        return n;
    }

  private:
    FileReader& reader_;
    BinaryFormGuard guard_{[this] { return QuotedFullPath(reader_.Path()); }};
};

// Bytes already read, handed to the engine again.
class BytesSource : public ByteSource {
  public:
    explicit BytesSource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t Read(std::span<char> buffer) override {
        const std::size_t n = std::min(buffer.size(), bytes_.size());
        std::copy_n(bytes_.data(), n, buffer.data());
        bytes_.remove_prefix(n);
        return n;
    }

  private:
    std::string_view bytes_;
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
// writes nothing of itself. A small file's output is held in memory, which asks nothing of
// standard output. Past that, standard output that is a regular file (not the file being read)
// takes the output as it is made and is cut back should the conversion fail; any other output is
// held in memory up to a limit and past it in a spool file. A file is converted once, whatever
// its size, and its output written once.
class HeldSink : public ByteSink {
    static constexpr std::size_t kSmallOutput = std::size_t{64} << 10;

  public:
    HeldSink(Console& console, std::size_t limit, const FileIdentity& read)
        : console_(console), limit_(limit), read_(read) {}
    void Write(std::string_view bytes) override {
        if (!spool_ && !cutBackTo_) {
            const std::size_t held = held_.size() + bytes.size();
            // Asked once, when the output outgrows a small file's.
            if (held > kSmallOutput && !asked_) {
                asked_ = true;
                cutBackTo_ = console_.OutputFileEnd(read_.device, read_.file);
            }
            if (!cutBackTo_ && held <= limit_) {
                held_.append(bytes);
                return;
            }
            if (cutBackTo_) {
                WriteThrough(held_);
            } else {
                spool_.emplace();
                spool_->Write(held_);
            }
            held_.clear();
        }
        if (cutBackTo_) {
            WriteThrough(bytes);
        } else {
            spool_->Write(bytes);
        }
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
    // After a failed conversion: takes back what went out to standard output. A write that
    // failed leaves what it wrote, as a held output's would.
    void Abandon() {
        if (cutBackTo_ && !writeFailed_) console_.CutOutputBack(*cutBackTo_);
    }

  private:
    void WriteThrough(std::string_view bytes) {
        writeFailed_ = true;
        console_.WriteOutput(bytes);
        writeFailed_ = false;
    }

    Console& console_;
    std::size_t limit_;
    const FileIdentity& read_;
    std::string held_;
    std::optional<SpoolFile> spool_;
    std::optional<std::uint64_t> cutBackTo_;
    bool asked_ = false;
    bool writeFailed_ = false;
};

// The output held in memory before it goes to a spool file.
constexpr std::size_t kHeldOutput = std::size_t{1} << 20;

std::string SourceName(std::string_view file) {
    return file == kStandardStream ? std::string(kStandardInput)
                                   : FullPathText(PathFromArgument(std::string(file)));
}

// check's report (UTF-8) as the tool writes it for reading.
std::string Utf8InLocaleCharacters(const std::string& text) {
    const std::optional<std::u16string> units = Utf8ToUtf16(text);
    return units ? InLocaleCharacters(*units) : text;
}

// One run of the tool: its options, its console and what has happened so far.
class Run {
  public:
    Run(const Options& options, Console& console) : options_(options), console_(console) {}

    int Execute() {
        FormWalk walk = WalkFormFiles(options_.files, options_.includes);
        for (const std::string& failure : walk.failures) {
            Report(failure);
            ++failed_;
        }
        files_ = std::move(walk.files);
        // strings writes one template of all its inputs.
        if (options_.output && files_.size() > 1 && options_.command != Command::Strings) {
            Report("option \"-o\" writes one input, but the folder holds " +
                   std::to_string(files_.size()) + " files");
            return kExitFailure;
        }
        if (options_.command == Command::Grep) return Grep();
        if (options_.command == Command::Strings || options_.command == Command::Translate) {
            Options walked = options_;
            walked.files = files_;
            const int status = options_.command == Command::Strings
                                   ? RunStrings(walked, console_)
                                   : RunTranslate(walked, console_);
            return failed_ > 0 ? kExitFailure : status;
        }
        if (options_.command == Command::Check) {
            for (const std::string& file : files_)
                Guarded(file, [&] { CheckFile(file); });
        } else if (options_.files.empty()) {
            Guarded(kStandardStream, [&] { ConvertStandardInput(); });
        } else {
            for (const std::string& file : files_)
                Guarded(file, [&] { ConvertFile(file); });
        }
        // Every file written and every new name on the disk before the run says it is done.
        FlushWaiting();
        if (options_.verbose) ReportSummary();
        if (failed_ > 0) return kExitFailure;
        if (differ_ > 0) return kExitDiffers;
        return kExitSuccess;
    }

  private:
    // Runs one input's work; a failure is reported and counted, and the next input goes on.
    template <typename Work>
    bool Guarded(std::string_view file, Work work, bool counts = true) {
        try {
            work();
            if (counts) ++done_;
            return true;
        } catch (...) {
            Report(FailureText(file));
        }
        ++failed_;
        return false;
    }

    // A replacement committed with the batch, and the reader that holds its file's lock: both
    // live until the batch has put it in place.
    struct Waiting {
        std::string file;
        std::unique_ptr<FileReader> reader;
        std::unique_ptr<FileReplacement> replacement;
    };

    void Wait(const std::string& file, std::unique_ptr<FileReader> reader,
              std::unique_ptr<FileReplacement> replacement) {
        waiting_.push_back({file, std::move(reader), std::move(replacement)});
        if (waiting_.size() >= filesPerFlush_) FlushWaiting();
    }

    // Puts the waiting replacements in place, durably; a file that could not be is reported
    // and counted as failed.
    void FlushWaiting() {
        Guarded(
            "", [&] { batch_.Flush(); }, false);
        for (Waiting& waiting : waiting_) {
            if (!Guarded(
                    waiting.file, [&] { waiting.replacement->Placed(); }, false)) {
                --done_;
            }
        }
        waiting_.clear();
    }

    // Reads a file to replace in place, locked. A file given twice is still locked by its
    // waiting replacement: the batch is put in place first.
    std::unique_ptr<FileReader> LockedReader(const std::filesystem::path& path) {
        if (!waiting_.empty()) {
            try {
                return std::make_unique<FileReader>(
                    path, ReadOptions{FileLock::Exclusive, true, std::chrono::milliseconds(0)});
            } catch (const EFOpenError&) {
                FlushWaiting();
            }
        }
        return std::make_unique<FileReader>(path, ReadOptions{FileLock::Exclusive, true});
    }

    void Report(std::string_view message) {
        console_.WriteError(std::string(kProgram) + ": " + std::string(message) + "\n");
    }

    bool OutputIsStandard() const {
        return !options_.output || *options_.output == kStandardStream;
    }

    // -o writes a character device (/dev/null) or a pipe that a program reads as it is.
    WriteOptions OutputOptions() {
        WriteOptions write;
        write.streams = true;
        write.batch = &batch_;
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
        auto replacement =
            std::make_unique<FileReplacement>(PathFromArgument(*options_.output), OutputOptions());
        ReplacementSink sink(*replacement);
        engine_.Convert(options_.command, StandardInput(), output, sink);
        replacement->Commit();
        Wait(std::string(kStandardStream), nullptr, std::move(replacement));
    }

    void ConvertFile(const std::string& file) {
        if (file == kStandardStream) return ConvertStandardInput();
        const std::filesystem::path path = PathFromArgument(file);
        // In place: a regular file only, locked from this read until it is replaced.
        std::unique_ptr<FileReader> reader =
            options_.inPlace ? LockedReader(path) : std::make_unique<FileReader>(path);
        FileSource source(*reader);
        const EngineInput input{&source, path, true, options_.from};
        // To a file the text keeps its own encoding and mark; standard output is for reading.
        const EngineOutput output{options_.to, options_.inPlace || !OutputIsStandard(),
                                  TextEncoding::Ansi};
        if (options_.inPlace) {
            WriteOptions write;
            write.expected = reader->Identity();
            write.lockedBy = reader.get();
            write.batch = &batch_;
            auto replacement = std::make_unique<FileReplacement>(path, write);
            ReplacementSink sink(*replacement);
            const ConvertResult result = engine_.Convert(options_.command, input, output, sink);
            // A file that does not change keeps its time stamp.
            if (!result.changed) return;
            replacement->Commit();
            return Wait(file, std::move(reader), std::move(replacement));
        }
        if (!OutputIsStandard()) {
            auto replacement = std::make_unique<FileReplacement>(PathFromArgument(*options_.output),
                                                                 OutputOptions());
            ReplacementSink sink(*replacement);
            engine_.Convert(options_.command, input, output, sink);
            replacement->Commit();
            return Wait(file, std::move(reader), std::move(replacement));
        }
        HeldSink sink(console_, kHeldOutput, reader->Identity());
        try {
            engine_.Convert(options_.command, input, output, sink);
        } catch (...) {
            sink.Abandon();
            throw;
        }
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
                             Utf8InLocaleCharacters(difference->text) + "\n  + " +
                             Utf8InLocaleCharacters(difference->back) + "\n");
    }

    // The pattern's text: UTF-8 on Windows, the locale's character set elsewhere.
    static std::optional<std::u16string> PatternText(const std::string& pattern) {
#ifdef _WIN32
        return Utf8ToUtf16(pattern);
#else
        return AnsiToUtf16Exact(pattern);
#endif
    }

    int Grep() {
        const std::optional<std::u16string> pattern = PatternText(options_.pattern);
        if (!pattern) {
            Report("PATTERN is not valid in the locale's character set (" + AnsiCodePageName() +
                   ")");
            return kExitFailure;
        }
        GrepOptions grepOptions = options_.grep;
        grepOptions.colour = console_.OutputIsTerminal();
        const FormGrep grep(*pattern, grepOptions);
        std::size_t found = 0;
        if (options_.files.empty()) {
            Guarded(kStandardStream,
                    [&] { found += GrepFile(grep, std::string(kStandardStream)); });
        }
        for (const std::string& file : files_)
            Guarded(file, [&] { found += GrepFile(grep, file); });
        if (options_.verbose) {
            Report(std::to_string(done_ + failed_) + (done_ + failed_ == 1 ? " file" : " files") +
                   " searched: " + std::to_string(found) + " matching lines, " +
                   std::to_string(failed_) + " failed");
        }
        if (failed_ > 0) return kExitFailure;
        return found > 0 ? kExitSuccess : kExitDiffers;
    }

    // Standard input's text, read as a file is read. A fault is reported as decode reports it
    // for standard input: the engine reads the bytes again to word it.
    std::u16string StandardInputText(std::string_view bytes, TextEncoding encoding) {
        try {
            return DecodeFileBytes(bytes, {}, encoding, Reading::Strict).text;
        } catch (const EFReadError&) {
            BytesSource source(bytes);
            engine_.Check(EngineInput{&source, {}, false, encoding});
            throw;
        }
    }

    std::size_t GrepFile(const FormGrep& grep, const std::string& file) {
        std::string bytes;
        std::u16string text;
        std::string output;
        if (file == kStandardStream) {
            std::vector<char> buffer(std::size_t{1} << 16);
            while (const std::size_t n = console_.ReadInput(buffer))
                bytes.append(buffer.data(), n);
            if (bytes.starts_with(kBinaryFormSignature))
                ThrowBinaryForm(std::string(kStandardInput));
            text = StandardInputText(bytes, options_.from.value_or(TextEncoding::Utf8));
            const std::size_t count = grep.Search(text, kStandardInputName, output);
            console_.WriteOutput(output);
            return count;
        }
        const std::filesystem::path path = PathFromArgument(file);
        bytes = ReadFileBytes(path);
        if (bytes.starts_with(kBinaryFormSignature)) ThrowBinaryForm(QuotedFullPath(path));
        const TextEncoding encoding = options_.from.value_or(EncodingByMark(bytes));
        const bool bytewise = encoding == TextEncoding::Ansi || encoding == TextEncoding::Utf8 ||
                              encoding == TextEncoding::Utf8Bom;
        // A file that cannot hold the pattern is not decoded.
        if (!bytewise || grep.MayMatch(bytes)) {
            text = DecodeFileBytes(bytes, path, options_.from, Reading::Strict).text;
        }
        const std::size_t count = grep.Search(text, file, output);
        console_.WriteOutput(output);
        return count;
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
    SyncBatch batch_;
    std::vector<Waiting> waiting_;  // after batch_: gone before it
    // Files replaced together by one flush of the batch.
    const std::size_t filesPerFlush_ = SyncBatch::Capacity();
    std::vector<std::string> files_;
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

std::string InLocaleCharacters(std::u16string_view text) {
#ifndef _WIN32
    if (AnsiCodePageKind() != CodePageKind::Utf8) return Utf16ToAnsi(text);
#endif
    // A lone surrogate, which UTF-8 cannot hold, shows as the system's substitute.
    std::optional<std::string> bytes = Utf16ToUtf8(text);
    return bytes ? std::move(*bytes) : Utf16ToAnsi(text);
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
