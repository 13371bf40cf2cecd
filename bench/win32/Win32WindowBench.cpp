// The window's commands on a 1 MB form file (CORVALEN_BENCH_MB for another size) in the Win32
// window, each beside WM_SETTEXT of the same text into the same pane: read (a file into the left
// pane), decode (left pane to right) and encode (right pane to left). Each step is timed until the
// pane has been drawn again; the pane is emptied, untimed, before each step. Then the same file
// as one single line read into the pane. Prints the median of the runs in milliseconds and the
// ratio.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Application.h"
#include "FormFileGenerator.h"
#include "Unit1.h"

namespace {

constexpr int kRuns = 7;

HWND WindowOf(const TControl& control) {
    return static_cast<HWND>(control.Handle());
}

// Median milliseconds of step, each run after prepare and until the window is drawn.
double Time(const std::function<void()>& prepare, const std::function<void()>& step, TForm& form) {
    std::vector<double> runs;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        ProcessMessages();
        const auto start = std::chrono::steady_clock::now();
        step();
        RedrawWindow(WindowOf(form), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        runs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

void SetEditText(const TMemo& pane, const std::u16string& text) {
    SendMessageW(WindowOf(pane), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void Report(const char* step, double command, double baseline) {
    std::printf("%-8s %9.1f ms   WM_SETTEXT %9.1f ms   ratio %.2f\n", step, command, baseline,
                command / baseline);
}

}  // namespace

int main(int argc, char* argv[]) {
    InitializeApplication(argc, argv);
    const char* megabytes = std::getenv("CORVALEN_BENCH_MB");
    const std::size_t units =
        static_cast<std::size_t>(megabytes != nullptr ? std::max(std::atoi(megabytes), 1) : 1) *
        1024 * 1024;
    const corvalen::bench::FormFile file = corvalen::bench::FormFileGenerator(1).Generate(units);

    // The coded form is all ASCII: its units are the file's bytes.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "corvalen-bench-form.dfm";
    {
        std::ofstream out(path, std::ios::binary);
        for (const char16_t unit : file.coded)
            out.put(static_cast<char>(unit));
    }
    const std::wstring widePath = path.wstring();
    const std::u16string panePath(widePath.begin(), widePath.end());

    TForm1 form;
    form.ShowNormal(1014, 711);
    ProcessMessages();
    TMemo& left = *form.Memo1;
    TMemo& right = *form.Memo2;
    std::printf("form file: %zu units\n", file.coded.size());

    const auto emptyLeft = [&] { left.SetText(u""); };
    const auto emptyRight = [&] { right.SetText(u""); };
    Report("read",
           Time(
               emptyLeft, [&] { left.LoadFromFile(panePath); }, form),
           Time(
               emptyLeft, [&] { SetEditText(left, file.coded); }, form));
    Report("decode",
           Time(
               emptyRight, [&] { form.SpeedButton6->Click(); }, form),
           Time(
               emptyRight, [&] { SetEditText(right, file.decoded); }, form));
    if (right.Text() != file.decoded) std::printf("decode: unexpected text\n");
    Report("encode",
           Time(
               emptyLeft, [&] { form.SpeedButton7->Click(); }, form),
           Time(
               emptyLeft, [&] { SetEditText(left, file.coded); }, form));
    if (left.Text() != file.coded) std::printf("encode: unexpected text\n");

    // The same text as one line, its line breaks made spaces: the control measures a line whole.
    std::u16string oneLine = file.coded;
    for (std::size_t at = oneLine.find(u"\r\n"); at != std::u16string::npos;
         at = oneLine.find(u"\r\n", at))
        oneLine.replace(at, 2, u"  ");
    const std::filesystem::path oneLinePath =
        std::filesystem::temp_directory_path() / "corvalen-bench-one-line.dfm";
    {
        std::ofstream out(oneLinePath, std::ios::binary);
        for (const char16_t unit : oneLine)
            out.put(static_cast<char>(unit));
    }
    const std::wstring wideOneLinePath = oneLinePath.wstring();
    const std::u16string paneOneLinePath(wideOneLinePath.begin(), wideOneLinePath.end());
    Report("one line",
           Time(
               emptyLeft, [&] { left.LoadFromFile(paneOneLinePath); }, form),
           Time(
               emptyLeft, [&] { SetEditText(left, oneLine); }, form));
    left.LoadFromFile(paneOneLinePath);
    if (left.Text() != oneLine) std::printf("one line: unexpected text\n");

    std::filesystem::remove(path);
    std::filesystem::remove(oneLinePath);
    return 0;
}
