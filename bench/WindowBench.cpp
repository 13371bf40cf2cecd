// The window's commands on a 10 MB form file (CORVALEN_BENCH_MB for another size), on the real
// widgets (offscreen), each beside the widget's own time to take the same text; the comparison; and
// start-up of the real program beside a Qt program that only shows an empty window; and the same
// file as one single line read into the pane, beside the widget alone taking that line (as the
// pane once did), with the peak memory of each read. Run it from a Release build.
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "FormFileGenerator.h"
#include "PaneCompare.h"
#include "PaneFile.h"
#include "QtCommon.h"
#include "Unit1.h"

extern char** environ;

namespace {

QWidget* Widget(const TControl& control) {
    return static_cast<QWidget*>(control.Handle());
}

QPlainTextEdit* Editor(const TMemo* pane) {
    return static_cast<QPlainTextEdit*>(pane->Handle());
}

// 10 MB unless CORVALEN_BENCH_MB says otherwise: the coded form is all ASCII.
std::size_t FileUnits() {
    static const std::size_t units = [] {
        const int megabytes = qEnvironmentVariableIntValue("CORVALEN_BENCH_MB");
        return static_cast<std::size_t>(megabytes > 0 ? megabytes : 10) * 1024 * 1024;
    }();
    return units;
}

// The seconds each benchmark took per iteration, for the ratios printed at the end.
std::map<std::string, double>& Seconds() {
    static std::map<std::string, double> seconds;
    return seconds;
}

// The peak resident memory since the last ResetPeakMemory, in bytes.
double PeakMemory() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024;
    }
    return 0;
}

// Gives freed memory back to the system and starts a new peak from what is resident now.
void ResetPeakMemory() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The peak memory each benchmark's step added, in bytes, for the figures printed at the end.
std::map<std::string, double>& PeakGrowth() {
    static std::map<std::string, double> growth;
    return growth;
}

// Times one step per iteration, until the window has caught up with it (its layout and first
// paint done, as a command's own end waits for them before it drops the input that came
// meanwhile); set-up work between steps is left out of the time.
template <class Prepare, class Step>
void TimeSteps(benchmark::State& state, const char* key, Prepare prepare, Step step) {
    double total = 0;
    double growth = 0;
    for (auto _ : state) {
        prepare();
        ResetPeakMemory();
        const double resident = PeakMemory();
        const auto start = std::chrono::steady_clock::now();
        step();
        QApplication::processEvents();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        total += took.count();
        growth = std::max(growth, PeakMemory() - resident);
    }
    Seconds()[key] = total / static_cast<double>(state.iterations());
    PeakGrowth()[key] = growth;
    state.counters["peak_MB"] = growth / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileUnits()));
}

struct Setting {
    TForm1 form;
    corvalen::bench::FormFile file = corvalen::bench::FormFileGenerator(2024).Generate(FileUnits());
    QString coded = ToQString(file.coded);
    QString decoded = ToQString(file.decoded);
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("form.dfm"));
    // The same file with its line breaks made spaces: one line of the same size.
    std::u16string oneLine = OneLine(file.coded);
    QString longLinePath = folder.filePath(QStringLiteral("one-line.dfm"));

    Setting() {
        form.ShowNormal(1014, 711);
        if (!QTest::qWaitForWindowExposed(Widget(form))) std::fprintf(stderr, "window not shown\n");
        corvalen::SavePaneText(FileSystemPath(ToU16String(path)), file.coded);
        corvalen::SavePaneText(FileSystemPath(ToU16String(longLinePath)), oneLine);
    }

    static std::u16string OneLine(std::u16string text) {
        for (std::size_t at = text.find(u"\r\n"); at != std::u16string::npos;
             at = text.find(u"\r\n", at))
            text.replace(at, 2, u"  ");
        return text;
    }
};

std::unique_ptr<Setting>& SharedSetting() {
    static std::unique_ptr<Setting> setting;
    return setting;
}

Setting& Shared() {
    if (!SharedSetting()) SharedSetting() = std::make_unique<Setting>();
    return *SharedSetting();
}

void ClearPanes() {
    Editor(Shared().form.Memo1)->setPlainText(QString());
    Editor(Shared().form.Memo2)->setPlainText(QString());
}

// The left pane holding the coded file, the right one empty: where decoding starts.
void ReadyToDecode() {
    ClearPanes();
    Editor(Shared().form.Memo1)->setPlainText(Shared().coded);
}

// The baselines: the widget alone taking each text.
void BM_WidgetTakesCodedText(benchmark::State& state) {
    Setting& s = Shared();
    TimeSteps(state, "WidgetTakesCodedText", ClearPanes,
              [&] { Editor(s.form.Memo1)->setPlainText(s.coded); });
}

void BM_WidgetTakesDecodedText(benchmark::State& state) {
    Setting& s = Shared();
    TimeSteps(state, "WidgetTakesDecodedText", ReadyToDecode,
              [&] { Editor(s.form.Memo2)->setPlainText(s.decoded); });
}

// "#Unicode转汉字": from the click to the decoded text in Memo2.
void BM_DecodeClick(benchmark::State& state) {
    Setting& s = Shared();
    TimeSteps(state, "DecodeClick", ReadyToDecode,
              [&] { QTest::mouseClick(Widget(*s.form.SpeedButton6), Qt::LeftButton); });
    if (s.form.Memo2->Text() != s.file.decoded) state.SkipWithError("wrong decoded text");
}

// The right pane holding the decoded file, the left one empty: where encoding starts.
void ReadyToEncode() {
    ClearPanes();
    Editor(Shared().form.Memo2)->setPlainText(Shared().decoded);
}

// "汉字转#Unicode": from the click to the coded text in Memo1.
void BM_EncodeClick(benchmark::State& state) {
    Setting& s = Shared();
    TimeSteps(state, "EncodeClick", ReadyToEncode,
              [&] { QTest::mouseClick(Widget(*s.form.SpeedButton7), Qt::LeftButton); });
    if (s.form.Memo1->Text() != s.file.coded) state.SkipWithError("wrong coded text");
}

// Reading the file into an empty pane.
void BM_ReadFileIntoPane(benchmark::State& state) {
    Setting& s = Shared();
    TimeSteps(state, "ReadFileIntoPane", ClearPanes,
              [&] { s.form.Memo1->LoadFromFile(ToU16String(s.path)); });
    if (s.form.Memo1->Text() != s.file.coded) state.SkipWithError("wrong text read");
}

// The same size of text as one single line, read into an empty pane.
void BM_ReadLongLineIntoPane(benchmark::State& state) {
    Setting& s = Shared();
    TimeSteps(state, "ReadLongLineIntoPane", ClearPanes,
              [&] { s.form.Memo1->LoadFromFile(ToU16String(s.longLinePath)); });
    if (s.form.Memo1->Text() != s.oneLine) state.SkipWithError("wrong text read");
}

// The widget alone taking that line, as the pane took every text before it showed a long line
// in rows: the figure the pane started from.
void BM_WidgetTakesLongLine(benchmark::State& state) {
    Setting& s = Shared();
    const QString line = ToQString(s.oneLine);
    TimeSteps(state, "WidgetTakesLongLine", ClearPanes,
              [&] { Editor(s.form.Memo1)->setPlainText(line); });
}

// Closes every message box as soon as it shows.
class BoxCloser : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
        }
        return false;
    }
};

void SetIdenticalPanes() {
    Setting& s = Shared();
    if (Editor(s.form.Memo1)->document()->characterCount() <= 1) {
        Editor(s.form.Memo1)->setPlainText(s.coded);
        Editor(s.form.Memo2)->setPlainText(s.coded);
    }
}

// "比较文件" on two identical panes, its box closed as soon as it shows.
void BM_CompareClick(benchmark::State& state) {
    Setting& s = Shared();
    BoxCloser closer;
    qApp->installEventFilter(&closer);
    TimeSteps(state, "CompareClick", SetIdenticalPanes,
              [&] { QTest::mouseClick(Widget(*s.form.SpeedButton10), Qt::LeftButton); });
    qApp->removeEventFilter(&closer);
}

// The same without the box: reading both panes and comparing them.
void BM_CompareWithoutBox(benchmark::State& state) {
    Setting& s = Shared();
    TimeSteps(state, "CompareWithoutBox", SetIdenticalPanes, [&] {
        const auto result = corvalen::ComparePaneTexts(s.form.Memo1->Text(), s.form.Memo2->Text());
        benchmark::DoNotOptimize(result);
    });
}

// The left pane holding the coded file; the right one the decoded file (same lines), or empty.
void ReadyToScroll(bool bothPanes) {
    Setting& s = Shared();
    QPlainTextEdit* left = Editor(s.form.Memo1);
    static int codedCount = -1;  // the widget's count of characters with the coded file
    if (left->document()->characterCount() != codedCount) {
        left->setPlainText(s.coded);
        codedCount = left->document()->characterCount();
    }
    const bool rightFilled = Editor(s.form.Memo2)->document()->characterCount() > 1;
    if (bothPanes != rightFilled)
        Editor(s.form.Memo2)->setPlainText(bothPanes ? s.decoded : QString());
    // Back to the top, untimed, before the view reaches the end.
    if (left->verticalScrollBar()->value() > left->verticalScrollBar()->maximum() - 100)
        s.form.Memo1->SetFirstVisibleLine(0);
    QApplication::processEvents();
}

void WheelStep(QPlainTextEdit* editor) {
    QWidget* viewport = editor->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

// One notch of the wheel over the left pane: alone (the right pane empty), and with the right
// pane holding the same lines, which then scrolls with it.
void BM_WheelStepOnePane(benchmark::State& state) {
    Setting& s = Shared();
    TimeSteps(
        state, "WheelStepOnePane", [] { ReadyToScroll(false); },
        [&] { WheelStep(Editor(s.form.Memo1)); });
    state.SetBytesProcessed(0);
}

void BM_WheelStepBothPanes(benchmark::State& state) {
    Setting& s = Shared();
    TimeSteps(
        state, "WheelStepBothPanes", [] { ReadyToScroll(true); },
        [&] { WheelStep(Editor(s.form.Memo1)); });
    if (s.form.Memo2->FirstVisibleLine() != s.form.Memo1->FirstVisibleLine())
        state.SkipWithError("the right pane did not follow");
    state.SetBytesProcessed(0);
}

// Ctrl+J with the caret at the end of the left pane: the right pane's caret goes to its end.
void BM_CtrlJAtTheEnd(benchmark::State& state) {
    Setting& s = Shared();
    TimeSteps(
        state, "CtrlJAtTheEnd",
        [&] {
            ReadyToScroll(true);
            s.form.Memo1->SetFocus();
            s.form.Memo1->SetSelStart(s.file.coded.size());
        },
        [&] { QTest::keyClick(Editor(s.form.Memo1), Qt::Key_J, Qt::ControlModifier); });
    if (s.form.Memo2->SelStart() != s.file.decoded.size()) state.SkipWithError("wrong place");
}

// Finding a text that the left pane does not hold, ignoring case and matching it (the box that
// says so is left out).
void FindAbsent(benchmark::State& state, const char* key, bool matchCase) {
    Setting& s = Shared();
    bool found = true;
    TimeSteps(
        state, key,
        [&] {
            ReadyToScroll(false);
            s.form.Memo1->SetSelStart(0);
        },
        [&] {
            found = FindInPane(*s.form.Memo1, u"Caption = 'not in this text'", matchCase, true);
        });
    if (found) state.SkipWithError("found");
}
void BM_FindAbsentIgnoringCase(benchmark::State& state) {
    FindAbsent(state, "FindAbsentIgnoringCase", false);
}
void BM_FindAbsentMatchingCase(benchmark::State& state) {
    FindAbsent(state, "FindAbsentMatchingCase", true);
}

std::int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Starts a probe program; returns the seconds from just before its start to its window first
// drawn, as the probe reports it, or a negative number when it reports nothing.
double StartUpSeconds(const char* program) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char* argv[] = {const_cast<char*>(program), nullptr};
    const std::int64_t start = MonotonicNanoseconds();
    pid_t child = 0;
    const int failed = posix_spawn(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string output;
    char buffer[64];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    if (!failed) waitpid(child, &status, 0);
    if (failed || output.empty()) return -1;
    return static_cast<double>(std::stoll(output) - start) / 1e9;
}

void StartUp(benchmark::State& state, const char* key, const char* program) {
    double total = 0;
    for (auto _ : state) {
        const double seconds = StartUpSeconds(program);
        if (seconds < 0) {
            state.SkipWithError("the probe reported nothing");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    Seconds()[key] = total / static_cast<double>(state.iterations());
}

void BM_StartUpMinimalQt(benchmark::State& state) {
    StartUp(state, "StartUpMinimalQt", MINIMAL_PROBE);
}
void BM_StartUpCorvalen(benchmark::State& state) {
    StartUp(state, "StartUpCorvalen", CORVALEN_PROBE);
}

BENCHMARK(BM_WidgetTakesCodedText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadFileIntoPane)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadLongLineIntoPane)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WidgetTakesLongLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WidgetTakesDecodedText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DecodeClick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EncodeClick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CompareClick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CompareWithoutBox)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WheelStepOnePane)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_WheelStepBothPanes)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_CtrlJAtTheEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FindAbsentIgnoringCase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FindAbsentMatchingCase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartUpMinimalQt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StartUpCorvalen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void PrintRatio(const char* what, const std::string& measured, const std::string& baseline,
                double target) {
    const auto& seconds = Seconds();
    const auto m = seconds.find(measured);
    const auto b = seconds.find(baseline);
    if (m == seconds.end() || b == seconds.end()) return;
    const double ratio = m->second / b->second;
    std::printf("%-34s %6.2fx  (target %.1fx: %s)\n", what, ratio, target,
                ratio <= target ? "met" : "MISSED");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
    // The window needs no display; the probes started from here inherit this too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n");
    PrintRatio("read file / widget takes text", "ReadFileIntoPane", "WidgetTakesCodedText", 1.5);
    PrintRatio("one line read / ordinary read", "ReadLongLineIntoPane", "ReadFileIntoPane", 2.0);
    for (const char* key : {"ReadFileIntoPane", "ReadLongLineIntoPane", "WidgetTakesLongLine"}) {
        const auto growth = PeakGrowth().find(key);
        if (growth == PeakGrowth().end()) continue;
        // The pane text is UTF-16: two bytes a unit (the file, all ASCII, is half that).
        const double ratio = growth->second / (2.0 * static_cast<double>(FileUnits()));
        std::printf("%-34s %6.2fx the pane text (%.0f MB", (std::string(key) + " peak").c_str(),
                    ratio, growth->second / 1e6);
        if (std::string(key) == "ReadLongLineIntoPane")
            std::printf("; target 4x: %s", ratio <= 4 ? "met" : "MISSED");
        std::printf(")\n");
    }
    PrintRatio("decode click / widget takes text", "DecodeClick", "WidgetTakesDecodedText", 1.5);
    PrintRatio("start-up / minimal Qt window", "StartUpCorvalen", "StartUpMinimalQt", 2.0);
    const auto both = Seconds().find("WheelStepBothPanes");
    const auto one = Seconds().find("WheelStepOnePane");
    if (both != Seconds().end() && one != Seconds().end()) {
        std::printf("%-34s %6.2fx  (%.2f ms against %.2f ms)\n",
                    "wheel step, both panes / one pane", both->second / one->second,
                    both->second * 1000, one->second * 1000);
    }
    const auto compare = Seconds().find("CompareClick");
    if (compare != Seconds().end()) {
        std::printf("%-34s %6.1f ms (target under 100 ms: %s)\n", "compare two identical panes",
                    compare->second * 1000, compare->second < 0.1 ? "met" : "MISSED");
    }
    std::fflush(stdout);
    SharedSetting().reset();  // the window goes before the application
    benchmark::Shutdown();
    return 0;
}
