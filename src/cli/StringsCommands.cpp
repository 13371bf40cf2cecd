/*
 * Implements the strings and translate commands. RunStrings reads each named file once, in sorted
 * order, decodes it strictly and gathers its form strings into one PO template, which is written
 * only when every file was read. RunTranslate loads the PO catalogue first, then takes each file
 * in the order given. For each file it builds the whole translated text before writing it, either
 * to the output or, in place, over the file it read under an exclusive lock. Both report each
 * failed file through Messages on standard error, go on with the rest, and return the failure
 * status when any file failed.
 */
#include "StringsCommands.h"

#include <algorithm>
#include <set>

#include "FileSystem.h"
#include "FormStrings.h"
#include "PaneFile.h"
#include "PoCatalog.h"

namespace corvalen::cli {
namespace {

// The files as given, each once, in the order first given.
std::vector<std::string> EachOnce(const std::vector<std::string>& files) {
    std::vector<std::string> once;
    std::set<std::string> seen;
    for (const std::string& file : files) {
        // The insert's second member is false for a repeat, so "b a b" gives "b a" and later
        // copies are dropped.
        if (seen.insert(file).second) once.push_back(file);
    }
    return once;
}

std::string ReadAll(FileReader& reader) {
    std::string bytes;
    std::size_t size = 0;
    do {
        // Each pass adds 64 KiB and reads into the unfilled tail; the loop ends at the first read
        // that leaves room, which is taken as the end. A 100 KiB file fills the first 64 KiB, then
        // reads 36 KiB into 128 KiB, and is trimmed to 102400 bytes.
        bytes.resize(bytes.size() + (std::size_t{64} << 10));
        size += reader.Read(std::span<char>(bytes).subspan(size));
    } while (size == bytes.size());
    bytes.resize(size);
    return bytes;
}

// Messages, on standard error.
class Messages {
  public:
    explicit Messages(Console& console) : console_(console) {}
    void Report(const std::string& message) {
        console_.WriteError(std::string(kProgram) + ": " + message + "\n");
    }
    Warn Warnings() {
        // The callback holds a pointer to this Messages, so it must not be used after the Messages
        // is gone.
        return [this](const std::string& message) { Report("warning: " + message); };
    }

  private:
    Console& console_;
};

// Writes bytes to -o OUT, or to standard output without it or for "-".
void WriteOutput(const Options& options, Console& console, std::string_view bytes) {
    // A missing -o and one naming the standard stream both go to the console.
    if (!options.output || *options.output == kStandardStream) {
        console.WriteOutput(bytes);
        return;
    }
    WriteOptions write;
    write.streams = true;  // a device or a pipe is written as it is
    FileReplacement replacement(PathFromArgument(*options.output), write);
    replacement.Write(bytes);
    replacement.Commit();
}

std::string Counted(std::size_t n, std::string_view what) {
    return std::to_string(n) + " " + std::string(what);
}

}  // namespace

int RunStrings(const Options& options, Console& console) {
    Messages messages(console);
    PropertyFilter filter;
    // Each property named in the options is kept or skipped according to its flag.
    for (const auto& [property, keep] : options.properties) {
        if (keep) {
            filter.Keep(property);
        } else {
            filter.Skip(property);
        }
    }
    // Sorted, so that the same files give the same template in whatever order they are named.
    std::vector<std::string> files = EachOnce(options.files);
    std::sort(files.begin(), files.end());
    PoTemplate catalogue;
    // A failing file is counted, not fatal: the loop goes on so that every failure is reported
    // before the template is refused.
    std::size_t failed = 0;
    for (const std::string& file : files) {
        try {
            const std::filesystem::path path = PathFromArgument(file);
            const std::string bytes = ReadFileBytes(path);
            const DecodedText decoded = DecodeFileBytes(bytes, path, options.from, Reading::Strict);
            AddFormStrings(file, decoded.text, filter, catalogue, messages.Warnings());
        } catch (...) {
            messages.Report(FailureText(file));
            ++failed;
        }
    }
    // A template without a file's strings would lose them: none is written.
    if (failed > 0) {
        messages.Report("no template written: " + Counted(failed, "of the files failed"));
        return kExitFailure;
    }
    try {
        WriteOutput(options, console, catalogue.Text());
    } catch (...) {
        // The message names OUT, or the standard stream's name when there is no -o.
        messages.Report(FailureText(options.output.value_or(std::string(kStandardStream))));
        return kExitFailure;
    }
    if (options.verbose) {
        // Only with verbose, for example "1 file read, 12 strings".
        messages.Report(Counted(files.size(), files.size() == 1 ? "file" : "files") + " read, " +
                        Counted(catalogue.size(), "strings"));
    }
    return kExitSuccess;
}

int RunTranslate(const Options& options, Console& console) {
    Messages messages(console);
    const Warn warn = messages.Warnings();
    std::optional<FormTranslator> translator;
    try {
        const std::filesystem::path path = PathFromArgument(*options.po);
        translator.emplace(ReadPoCatalog(ReadFileBytes(path), *options.po), *options.po);
    } catch (...) {
        // Without a readable catalogue no file is read or touched: the command stops here.
        messages.Report(FailureText(*options.po));
        return kExitFailure;
    }
    TranslationCounts counts;
    std::size_t failed = 0;
    const std::vector<std::string> files = EachOnce(options.files);
    for (const std::string& file : files) {
        try {
            const std::filesystem::path path = PathFromArgument(file);
            // In place: a regular file only, locked from this read until it is replaced.
            FileReader reader(
                path, options.inPlace ? ReadOptions{FileLock::Exclusive, true} : ReadOptions{});
            const std::string bytes = ReadAll(reader);
            const DecodedText decoded = DecodeFileBytes(bytes, path, options.from, Reading::Strict);
            TranslationCounts done;
            const std::vector<TextReplacement> replacements =
                translator->Translate(file, decoded.text, done, warn);
            // Everything is made before anything is written: a failure leaves the target as it was.
            const std::string translated = ReplacedBytes(bytes, decoded, replacements, path);
            // Not in place, every file's translation goes to the output even when nothing changed;
            // in place, a file with no replacements is not rewritten.
            if (!options.inPlace) {
                WriteOutput(options, console, translated);
            } else if (!replacements.empty()) {
                WriteOptions write;
                // The replacement is given the identity the reader saw and the reader that holds
                // the lock.
                write.expected = reader.Identity();
                write.lockedBy = &reader;
                FileReplacement replacement(path, write);
                replacement.Write(translated);
                replacement.Commit();
            }
            // Counts are added only after the write succeeds, so a failed file adds nothing to
            // them.
            counts += done;
        } catch (...) {
            messages.Report(FailureText(file));
            ++failed;
        }
    }
    // Unknown entries are reported once, after all files, over the deduplicated list, failed files
    // included.
    counts.unknown = translator->ReportUnknown(files, warn);
    messages.Report(
        Counted(counts.applied, "applied, ") + Counted(counts.untranslated, "untranslated, ") +
        Counted(counts.fuzzy, "fuzzy, ") + Counted(counts.stale, "stale, ") +
        Counted(counts.unknown, "unknown") +
        (failed > 0
             ? "; " + Counted(failed, failed == 1 ? "file" : "files") + " failed, left as they were"
             : ""));
    // The summary is always written; the status is failure when any file failed.
    return failed > 0 ? kExitFailure : kExitSuccess;
}

}  // namespace corvalen::cli
