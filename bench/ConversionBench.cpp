// Speed of the two conversions on a generated form file of 8 MiB (as a file; 16 MiB of units),
// beside baselines on the same units: memcpy (the limit); the floor, a scalar loop that copies
// the units one by one with one data-dependent branch each (the least any pass that decides
// something about every unit must spend); and the same loop made branch-free by the compiler, a
// lower reference where units of 128 or more are frequent. Also CharsToCodes on one long literal
// of CJK units, whose time must grow linearly with its length. Each benchmark runs five times;
// the summary after the table takes the fastest repetition of each and gives each conversion's
// time per unit as a multiple of the floor's. Every buffer stays under 32 MiB, so that freed
// blocks are reused instead of fresh pages being faulted in on every call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "CodeConversion.h"
#include "FormFileGenerator.h"

#if defined(__clang__)
#define CORVALEN_NO_VECTORIZE
#define CORVALEN_SCALAR_LOOP _Pragma("clang loop vectorize(disable) interleave(disable)")
#define CORVALEN_KEEP_BRANCH(value) asm volatile("" : "+r"(value))
#elif defined(__GNUC__)
#define CORVALEN_NO_VECTORIZE __attribute__((optimize("no-tree-vectorize")))
#define CORVALEN_SCALAR_LOOP
#define CORVALEN_KEEP_BRANCH(value) asm volatile("" : "+r"(value))
#else
#define CORVALEN_NO_VECTORIZE
#define CORVALEN_SCALAR_LOOP
#define CORVALEN_KEEP_BRANCH(value) benchmark::DoNotOptimize(value)
#endif

namespace corvalen {
namespace {

constexpr std::size_t kFormFileUnits = std::size_t{8} << 20;  // the coded form: 16 MiB
constexpr std::int64_t kShortLiteral = 100'000;
constexpr std::int64_t kLongLiteral = 1'000'000;

// The floor: each unit copied on its own, after a branch on its value. Kept scalar (a vectorised
// loop would no longer be the floor of a pass that decides something about every unit), and kept
// a branch: the empty asm statement in it stops the compiler from turning the count into
// branch-free arithmetic, so units of 128 or more cost what a real decision on them costs.
[[gnu::noinline]] CORVALEN_NO_VECTORIZE std::size_t FloorCopy(const char16_t* in, std::size_t n,
                                                              char16_t* out) {
    std::size_t high = 0;
    CORVALEN_SCALAR_LOOP
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t unit = in[i];
        if (unit >= 128) {
            ++high;
            CORVALEN_KEEP_BRANCH(high);
        }
        out[i] = unit;
    }
    return high;
}

// The same loop with the count left to the compiler, which GCC and Clang make branch-free: a
// lower reference for texts with many units of 128 or more.
[[gnu::noinline]] CORVALEN_NO_VECTORIZE std::size_t BranchFreeCopy(const char16_t* in,
                                                                   std::size_t n, char16_t* out) {
    std::size_t high = 0;
    CORVALEN_SCALAR_LOOP
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t unit = in[i];
        if (unit >= 128) ++high;
        out[i] = unit;
    }
    return high;
}

void Conversion(benchmark::State& state, std::u16string (*convert)(std::u16string_view),
                const std::u16string* text) {
    for (auto _ : state) {
        std::u16string result = convert(*text);
        benchmark::DoNotOptimize(result.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(text->size()));
}

void Memcpy(benchmark::State& state, const std::u16string* text) {
    std::u16string copy(text->size(), u'\0');  // touched once, outside the timing
    for (auto _ : state) {
        std::memcpy(copy.data(), text->data(), text->size() * sizeof(char16_t));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(text->size()));
}

void Scalar(benchmark::State& state,
            std::size_t (*copyUnits)(const char16_t*, std::size_t, char16_t*),
            const std::u16string* text) {
    std::u16string copy(text->size(), u'\0');
    for (auto _ : state) {
        benchmark::DoNotOptimize(copyUnits(text->data(), text->size(), copy.data()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(text->size()));
}

void CjkLiteral(benchmark::State& state) {
    std::u16string text(static_cast<std::size_t>(state.range(0)) + 2, u'\u4E2D');
    text.front() = text.back() = u'\'';
    for (auto _ : state) {
        std::u16string result = CharsToCodes(text);
        benchmark::DoNotOptimize(result.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// The console table, and each benchmark's best time per unit over its repetitions kept for the
// summary: on a busy machine the fastest repetition is the one least disturbed.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (run.run_type == Run::RT_Iteration && !run.error_occurred &&
                rate != run.counters.end() && rate->second.value > 0) {
                const std::string& args = run.run_name.args;
                const std::string name =
                    run.run_name.function_name + (args.empty() ? "" : "/" + args);
                const double perUnit = 1e9 / rate->second.value;
                const auto [entry, added] = nanosecondsPerUnit_.emplace(name, perUnit);
                if (!added) entry->second = std::min(entry->second, perUnit);
            }
        }
    }

    // Nanoseconds per unit of a run, or 0 when it did not run.
    double PerUnit(const std::string& name) const {
        const auto found = nanosecondsPerUnit_.find(name);
        return found == nanosecondsPerUnit_.end() ? 0 : found->second;
    }

  private:
    std::map<std::string, double> nanosecondsPerUnit_;
};

std::size_t LinesWithCodes(std::u16string_view coded, std::size_t& lines) {
    std::size_t withCodes = 0;
    lines = 0;
    for (std::size_t start = 0; start < coded.size();) {
        std::size_t end = coded.find(u"\r\n", start);
        if (end == std::u16string_view::npos) end = coded.size();
        const std::u16string_view line = coded.substr(start, end - start);
        ++lines;
        // A code of 128 or more has three digits at least.
        for (std::size_t at = line.find(u'#'); at != std::u16string_view::npos;
             at = line.find(u'#', at + 1)) {
            if (at + 3 < line.size() && line.substr(at + 1, 3).find_first_not_of(u"0123456789") ==
                                            std::u16string_view::npos) {
                ++withCodes;
                break;
            }
        }
        start = end + 2;
    }
    return withCodes;
}

void PrintSummary(const SummaryReporter& reporter) {
    std::printf(
        "\nSummary, from the fastest repetition of each: time per unit of input, and as a "
        "multiple of the floor's (target for the conversions: at most 3) and of the branch-free "
        "loop's on the same units\n");
    for (const char* form : {"coded", "decoded"}) {
        const std::string suffix = std::string("/") + form;
        const double floor = reporter.PerUnit("Floor" + suffix);
        const double branchFree = reporter.PerUnit("BranchFree" + suffix);
        for (const char* name : {"CodesToChars", "CharsToCodes", "Floor", "BranchFree", "Memcpy"}) {
            const double perUnit = reporter.PerUnit(name + suffix);
            if (perUnit <= 0 || floor <= 0 || branchFree <= 0) continue;
            std::printf("  %-22s %7.3f ns/unit %8.1f Mu/s %6.2f x floor %6.2f x branch-free\n",
                        (name + suffix).c_str(), perUnit, 1e3 / perUnit, perUnit / floor,
                        perUnit / branchFree);
        }
    }
    const double shortLiteral =
        reporter.PerUnit("CharsToCodes/cjk_literal/" + std::to_string(kShortLiteral));
    const double longLiteral =
        reporter.PerUnit("CharsToCodes/cjk_literal/" + std::to_string(kLongLiteral));
    if (shortLiteral > 0 && longLiteral > 0) {
        std::printf(
            "  CharsToCodes on one CJK literal: %.1f Mu/s at 100,000 units, %.1f Mu/s at "
            "1,000,000; time per unit at 1,000,000 / at 100,000 = %.2f (target: at most "
            "1.3)\n",
            1e3 / shortLiteral, 1e3 / longLiteral, longLiteral / shortLiteral);
    }
}

}  // namespace
}  // namespace corvalen

int main(int argc, char** argv) {
    using namespace corvalen;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    static const bench::FormFile file = bench::GenerateFormFile(kFormFileUnits);
    if (CodesToChars(file.coded) != file.decoded || CharsToCodes(file.decoded) != file.coded) {
        std::fprintf(stderr, "The generated form file does not convert into its other form.\n");
        return 1;
    }
    std::size_t lines = 0;
    const std::size_t withCodes = LinesWithCodes(file.coded, lines);
    std::printf(
        "Form file: %zu units coded (%.1f MiB as UTF-16), %zu decoded; %zu lines, %.0f%% "
        "of them with codes of 128 or more\n",
        file.coded.size(), file.coded.size() * 2.0 / (1 << 20), file.decoded.size(), lines,
        100.0 * static_cast<double>(withCodes) / static_cast<double>(lines));

    const std::vector<benchmark::internal::Benchmark*> runs = {
        benchmark::RegisterBenchmark("CodesToChars/coded", Conversion, CodesToChars, &file.coded),
        benchmark::RegisterBenchmark("Memcpy/coded", Memcpy, &file.coded),
        benchmark::RegisterBenchmark("Floor/coded", Scalar, FloorCopy, &file.coded),
        benchmark::RegisterBenchmark("BranchFree/coded", Scalar, BranchFreeCopy, &file.coded),
        benchmark::RegisterBenchmark("CharsToCodes/decoded", Conversion, CharsToCodes,
                                     &file.decoded),
        benchmark::RegisterBenchmark("Memcpy/decoded", Memcpy, &file.decoded),
        benchmark::RegisterBenchmark("Floor/decoded", Scalar, FloorCopy, &file.decoded),
        benchmark::RegisterBenchmark("BranchFree/decoded", Scalar, BranchFreeCopy, &file.decoded),
        benchmark::RegisterBenchmark("CharsToCodes/cjk_literal", CjkLiteral)
            ->Arg(kShortLiteral)
            ->Arg(kLongLiteral),
    };
    for (benchmark::internal::Benchmark* run : runs)
        run->Unit(benchmark::kMillisecond)->Repetitions(5);

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
