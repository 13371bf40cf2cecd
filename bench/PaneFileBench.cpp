// Load and save of an 8 MiB form file and of its decoded form, in UTF-8 with a mark, UTF-16LE
// and the locale's code page, beside iconv converting the same bytes in the same run.
//
// "memory" figures convert bytes already in memory (the load: mark detection, decoding, the
// NUL check and the line breaks; the save: the conversion to the code page). "file" figures
// are the whole LoadPaneText / SavePaneText on /dev/shm (tmpfs), so they add the read, and
// for the save the temporary file, its fsync and the rename. At the end a table sets each
// load and save beside its iconv baseline; the target is at most 1.5 times iconv's time.
//
// Run with LC_ALL=C.UTF-8 (or any UTF-8 locale) so that the code page is UTF-8.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include "CodeConversion.h"
#if __has_include("FormFileGenerator.h")
#include "FormFileGenerator.h"
#endif
#include "CodePage.h"
#include "FileSystem.h"
#include "PaneFile.h"

namespace {

using namespace corvalen;
namespace fs = std::filesystem;

constexpr std::size_t kFormBytes = 8 << 20;
constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

#if !__has_include("FormFileGenerator.h")
// Real form files one after another, their line breaks CR LF, up to 8 MiB; a generated form
// when the corpus is not there.
std::string FormFileBytes() {
    std::string form;
    std::error_code error;
    for (int round = 0; form.size() < kFormBytes && round < 1000; ++round) {
        bool any = false;
        for (const auto& entry : fs::directory_iterator(CORVALEN_CORPUS_DIR, error)) {
            if (entry.path().extension() != ".dfm") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string bytes(std::istreambuf_iterator<char>(in), {});
            if (bytes.starts_with("\xEF\xBB\xBF")) continue;  // a mark mid-file would be odd
            for (char c : bytes) {
                if (c == '\n' && (form.empty() || form.back() != '\r')) form += '\r';
                form += c;
            }
            any = true;
            if (form.size() >= kFormBytes) break;
        }
        if (!any) break;
    }
    if (form.empty()) {
        std::mt19937 random(1);
        std::uniform_int_distribution<int> cjk(0x4E00, 0x9FA5), pick(0, 3);
        form = "object Form1: TForm1\r\n";
        while (form.size() < kFormBytes) {
            form += "  object Label1: TLabel\r\n    Left = 16\r\n    Caption = ";
            for (int i = pick(random) + 1; i > 0; --i)
                form += '#' + std::to_string(cjk(random));
            form += "'abc'\r\n  end\r\n";
        }
        form += "end\r\n";
    }
    return form.substr(0, kFormBytes);
}
#endif

struct Texts {
    std::u16string form;     // with character codes, ASCII only
    std::u16string decoded;  // the same after CodesToChars: Chinese inside the literals
};

// The project's form file generator where it is there; otherwise real form files.
const Texts& TheTexts() {
    static const Texts texts = [] {
        Texts t;
#if __has_include("FormFileGenerator.h")
        bench::FormFile file = bench::FormFileGenerator(2024).Generate(kFormBytes);
        t.form = std::move(file.coded);
        t.decoded = std::move(file.decoded);
#else
        t.form = AnsiToUtf16(FormFileBytes());
        t.decoded = CodesToChars(t.form);
#endif
        return t;
    }();
    return texts;
}

const std::u16string& TextOf(int which) {
    return which == 0 ? TheTexts().form : TheTexts().decoded;
}
const char* NameOf(int which) {
    return which == 0 ? "form" : "decoded";
}

TextEncoding EncodingOf(int which) {
    const TextEncoding encodings[] = {TextEncoding::Utf8Bom, TextEncoding::Utf16LE,
                                      TextEncoding::Ansi};
    return encodings[which];
}
const char* EncodingName(int which) {
    const char* names[] = {"utf8bom", "utf16le", "ansi"};
    return names[which];
}
// iconv's name for the bytes after the mark; the code page is UTF-8 here.
const char* IconvName(int which) {
    return which == 1 ? "UTF-16LE" : "UTF-8";
}
std::size_t MarkLength(int which) {
    return which == 0 ? 3 : which == 1 ? 2 : 0;
}

// A file's bytes: the text in the encoding, behind the mark that makes a load choose it.
std::string FileBytes(int text, int which) {
    const std::string bytes = EncodeText(TextOf(text), EncodingOf(which));
    return which == 1 ? "\xFF\xFE" + bytes : bytes;
}

// Runs iconv over the whole input into a buffer made once, outside the timing.
void IconvConvert(benchmark::State& state, const char* to, const char* from, std::string_view input,
                  std::size_t outputBytes) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("iconv_open failed");
        return;
    }
    std::string output(outputBytes + 64, '\0');
    for (auto _ : state) {
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        char* out = output.data();
        std::size_t outLeft = output.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
            state.SkipWithError("iconv failed");
            break;
        }
        benchmark::DoNotOptimize(output.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

// Figures for the table at the end: name -> real time of one iteration in ns.
std::map<std::string, double>& Figures() {
    static std::map<std::string, double> figures;
    return figures;
}

fs::path ShmFolder() {
    static const fs::path folder = [] {
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path dir = base / ("corvalen-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        return dir;
    }();
    return folder;
}

void RegisterAll() {
    for (int text = 0; text < 2; ++text) {
        for (int enc = 0; enc < 3; ++enc) {
            const std::string suffix = std::string(NameOf(text)) + "/" + EncodingName(enc);
            benchmark::RegisterBenchmark(
                ("load/memory/" + suffix).c_str(), [=](benchmark::State& state) {
                    const std::string bytes = FileBytes(text, enc);
                    for (auto _ : state) {
                        DecodedText decoded = DecodeFileBytes(bytes, "bench.dfm");
                        benchmark::DoNotOptimize(NormalizeLineBreaks(decoded.text));
                    }
                    state.SetBytesProcessed(state.iterations() *
                                            static_cast<std::int64_t>(bytes.size()));
                });
            benchmark::RegisterBenchmark(
                ("load/iconv/" + suffix).c_str(), [=](benchmark::State& state) {
                    const std::string bytes = FileBytes(text, enc);
                    const std::string_view body = std::string_view(bytes).substr(MarkLength(enc));
                    IconvConvert(state, kUtf16, IconvName(enc), body, 2 * body.size());
                });
            benchmark::RegisterBenchmark(
                ("load/file/" + suffix).c_str(), [=](benchmark::State& state) {
                    const std::string bytes = FileBytes(text, enc);
                    const fs::path path = ShmFolder() / ("load-" + std::to_string(text) +
                                                         std::to_string(enc) + ".dfm");
                    std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
                    for (auto _ : state)
                        benchmark::DoNotOptimize(LoadPaneText(path));
                    state.SetBytesProcessed(state.iterations() *
                                            static_cast<std::int64_t>(bytes.size()));
                });
            // The read alone, the part of the file figure that no conversion has.
            benchmark::RegisterBenchmark(
                ("load/read/" + suffix).c_str(), [=](benchmark::State& state) {
                    const std::string bytes = FileBytes(text, enc);
                    const fs::path path = ShmFolder() / ("read-" + std::to_string(text) +
                                                         std::to_string(enc) + ".dfm");
                    std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
                    for (auto _ : state)
                        benchmark::DoNotOptimize(ReadFileBytes(path));
                    state.SetBytesProcessed(state.iterations() *
                                            static_cast<std::int64_t>(bytes.size()));
                });
            benchmark::RegisterBenchmark(
                ("save/memory/" + suffix).c_str(), [=](benchmark::State& state) {
                    const std::u16string& units = TextOf(text);
                    for (auto _ : state) {
                        benchmark::DoNotOptimize(EncodeText(units, EncodingOf(enc)));
                    }
                    state.SetBytesProcessed(state.iterations() *
                                            static_cast<std::int64_t>(2 * units.size()));
                });
            benchmark::RegisterBenchmark(
                ("save/iconv/" + suffix).c_str(), [=](benchmark::State& state) {
                    const std::u16string& units = TextOf(text);
                    const std::string_view input(reinterpret_cast<const char*>(units.data()),
                                                 2 * units.size());
                    IconvConvert(state, IconvName(enc), kUtf16, input, 3 * units.size());
                });
        }
        // The pane's save writes the code page only.
        benchmark::RegisterBenchmark(
            (std::string("save/file/") + NameOf(text) + "/ansi").c_str(),
            [=](benchmark::State& state) {
                const std::u16string& units = TextOf(text);
                const fs::path path = ShmFolder() / ("save-" + std::to_string(text) + ".dfm");
                for (auto _ : state)
                    SavePaneText(path, units);
                state.SetBytesProcessed(state.iterations() *
                                        static_cast<std::int64_t>(2 * units.size()));
            });
    }
}

class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                Figures()[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void PrintTable() {
    const auto& figures = Figures();
    std::printf("\n%-28s %12s %12s %12s %8s\n", "conversion (memory)", "ours ms", "iconv ms",
                "file ms", "ratio");
    for (const char* op : {"load", "save"}) {
        for (int text = 0; text < 2; ++text) {
            for (int enc = 0; enc < 3; ++enc) {
                const std::string suffix = std::string(NameOf(text)) + "/" + EncodingName(enc);
                const auto ours = figures.find(std::string(op) + "/memory/" + suffix);
                const auto iconv = figures.find(std::string(op) + "/iconv/" + suffix);
                const auto file = figures.find(std::string(op) + "/file/" + suffix);
                if (ours == figures.end() || iconv == figures.end()) continue;
                const double fileMs = file == figures.end() ? 0 : file->second / 1e6;
                std::printf("%-28s %12.2f %12.2f %12.2f %7.2fx %s\n",
                            (std::string(op) + " " + suffix).c_str(), ours->second / 1e6,
                            iconv->second / 1e6, fileMs, ours->second / iconv->second,
                            ours->second <= 1.5 * iconv->second ? "ok" : "OVER 1.5x");
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("form text: %zu units, decoded text: %zu units\n", TheTexts().form.size(),
                TheTexts().decoded.size());
    RegisterAll();
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTable();
    std::error_code ignored;
    fs::remove_all(ShmFolder(), ignored);
    benchmark::Shutdown();
    return 0;
}
