// The built corvalen-cli run as a process: its real standard streams, exit statuses, writes
// cut short by a file size limit, and git showing form files decoded through it.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "PaneTestSupport.h"

namespace {

namespace fs = std::filesystem;
using corvalen::testing::ReadBytes;
using corvalen::testing::TempFolder;
using corvalen::testing::WriteBytes;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

const std::string kCli = CORVALEN_CLI_PATH;

struct Finished {
    int status;  // the exit status, or 128 + the signal that ended it
    std::string output;
    std::string errors;
};

struct Launch {
    std::vector<std::string> args;  // the program (looked up on PATH) and its arguments
    std::string input;
    std::vector<std::pair<std::string, std::string>> environment;  // set on top of ours
    std::optional<rlim_t> fileSizeLimit;  // RLIMIT_FSIZE, with SIGXFSZ ignored
};

// More of the child's setting, for the few tests that need it.
struct Limits {
    bool defaultSigxfsz = false;        // leave SIGXFSZ to end the program, as a shell does
    std::optional<rlim_t> memoryLimit;  // RLIMIT_AS
};

class CliProcess : public ::testing::Test {
  protected:
    CliProcess() { fs::create_directories(folder_ / "streams"); }

    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    std::string Write(const std::string& name, std::string_view bytes) const {
        WriteBytes(folder_ / name, bytes);
        return PathOf(name);
    }

    static std::string Read(const fs::path& path) { return ReadBytes(path); }

    // Starts the tool converting a file in place, its output thrown away, without waiting.
    static pid_t StartInPlaceDecode(const std::string& file) {
        const pid_t child = fork();
        if (child == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            execl(kCli.c_str(), kCli.c_str(), "decode", "-i", file.c_str(), nullptr);
            _exit(127);
        }
        return child;
    }

    std::vector<std::string> Names(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs a program with its standard streams on files of the test's folder.
    Finished Run(const Launch& launch, const Limits& limits = {}) const {
        const fs::path streams = folder_ / "streams";
        const std::string input = Write("streams/in", launch.input);
        const std::string output = (streams / "out").string();
        const std::string errors = (streams / "err").string();
        std::vector<char*> argv;
        for (const std::string& arg : launch.args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);

        const pid_t child = fork();
        if (child == 0) {
            const int in = open(input.c_str(), O_RDONLY);
            const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || out < 0 || err < 0) _exit(126);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            for (const auto& [name, value] : launch.environment) {
                setenv(name.c_str(), value.c_str(), 1);
            }
            if (limits.memoryLimit) {
                const rlimit limit{*limits.memoryLimit, *limits.memoryLimit};
                setrlimit(RLIMIT_AS, &limit);
            }
            if (launch.fileSizeLimit) {
                signal(SIGXFSZ, limits.defaultSigxfsz ? SIG_DFL : SIG_IGN);
                const rlimit limit{*launch.fileSizeLimit, *launch.fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            execvp(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), Read(output),
                Read(errors)};
    }

    Finished RunCli(std::vector<std::string> args, std::string input = "") const {
        args.insert(args.begin(), kCli);
        return Run({args, std::move(input), {}, std::nullopt});
    }

    TempFolder folder_;
};

std::string Repeat(std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST_F(CliProcess, ExitStatusesAndStreams) {
    const std::string hex = Write("hex.dfm", "C = #$4E2D\r\n");
    const std::string same = Write("same.dfm", "C = #20013\r\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string outputStart;
        std::string errorsStart;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: corvalen-cli", ""},
        {{"decode"}, 0, "C = '中'\n", ""},
        {{"check", same}, 0, "", ""},
        {{"check", same, hex}, 1, hex + ":1:6: ", ""},
        {{"check", hex, PathOf("missing.dfm")}, 2, hex + ":1:6: ", "corvalen-cli: Cannot open"},
        {{"decode", "--from", "utf-32"}, 2, "", "corvalen-cli: unknown encoding \"utf-32\""},
        {{"unknown"}, 2, "", "corvalen-cli: unknown command \"unknown\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Finished finished = RunCli(c.args, "C = #20013\n");
        EXPECT_EQ(finished.status, c.status);
        EXPECT_THAT(finished.output, StartsWith(c.outputStart));
        EXPECT_THAT(finished.errors, StartsWith(c.errorsStart));
        if (c.errorsStart.empty()) {
            EXPECT_EQ(finished.errors, "");
        }
    }
}

// check reads each file to its end: one that decode refuses (an odd byte of UTF-16 beyond the
// first piece) is a failure even after a difference. In a code page that joins an accent to the
// letter before it, the message says that the two cannot be kept apart.
TEST_F(CliProcess, RefusedFilesAfterADifferenceAndJoinedAccents) {
    std::string utf16 = "\xFF\xFE";
    for (const char c : Repeat("C = #$4E2D\r\n", 1) + Repeat("C = #20013\r\n", 20000)) {
        utf16 += c;
        utf16 += '\0';
    }
    const std::string odd = Write("odd.dfm", utf16 + "x");  // over 128 KiB
    const std::string joined = Write("joined.dfm", "C = 'a'#769\r\n");
    struct Case {
        std::vector<std::string> args;
        std::string locale;
        int status;
        std::string errors;
    };
    const Case cases[] = {
        {{"check", odd},
         "C.UTF-8",
         2,
         "corvalen-cli: Cannot read file \"" + odd +
             "\". UTF-16 text with an odd number of bytes (480025 after the mark)\n"},
        {{"decode", joined},
         "vi_VN.CP1258",
         2,
         "corvalen-cli: " + joined +
             ": the converted text holds U+0301 on line 1, column 7, which CP1258 cannot keep "
             "apart from the U+0061 before it; nothing was written (--to utf-8-bom keeps it)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), kCli);
        const Finished finished = Run({args, "", {{"LC_ALL", c.locale}}, std::nullopt});
        EXPECT_EQ(finished.status, c.status);
        EXPECT_EQ(finished.errors, c.errors);
    }
}

TEST_F(CliProcess, StandardStreamsCarryEveryByteExactly) {
    // Units whose bytes a text mode would change: CR, LF, 26 (end of file on Windows), and
    // one whose second byte is 0.
    const std::string units = std::string("\x0D\x00\x0A\x00\x1A\x00\x00\x01\x0A\x0D", 10);
    const Finished file = RunCli({"decode", "--from", "utf-16le", "--to", "utf-16le"}, units);
    EXPECT_EQ(file.status, 0);
    EXPECT_EQ(file.output, units);

    // Through a pipe, larger than the first block read.
    const std::string big = Repeat("  Caption = #20013#25991\r\n", 100000);
    const std::string bigInput = Write("big.txt", big);
    const Finished piped =
        Run({{"sh", "-c", "cat \"$0\" | \"$1\" decode | cat", bigInput, kCli}, "", {}, {}});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.errors, "");
    EXPECT_TRUE(piped.output == Repeat("  Caption = '中文'\r\n", 100000))
        << "output of " << piped.output.size() << " bytes differs";
}

// Standard output that is a regular file: a file that fails leaves nothing of itself, even past
// the output written while it was converted, whether the shell opened the file to append or to
// write from its start, and what was there before stays.
TEST_F(CliProcess, AFailedFileIsCutFromStandardOutputThatIsAFile) {
    const std::string big = Repeat("C = #20013\n", 200000);
    const std::string decoded = Repeat("C = '\xE4\xB8\xAD'\n", 200000);
    const std::string good = Write("good.dfm", big);
    const std::string bad = Write("bad.dfm", big + "C = #55296\n");
    const std::string out = PathOf("out.txt");
    struct Case {
        std::string redirect;
        std::vector<std::string> files;
        std::string expected;
    };
    // With 1<> the shell leaves the offset at the start, before bytes that a cut could not
    // bring back: the tool holds the output back instead.
    const Case cases[] = {
        {">>", {good, bad, good}, "old\n" + decoded + decoded},
        {">>", {bad}, "old\n"},
        {">", {bad}, ""},  // cut back to nothing
        {">", {good, bad}, decoded},
        {"1<>", {bad}, "old\n"},
        {"1<>", {bad, good}, decoded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.redirect + " " + std::to_string(c.files.size()) + " files");
        WriteBytes(out, "old\n");
        std::vector<std::string> args{
            "sh", "-c", "out=$1; shift; \"$0\" decode \"$@\" " + c.redirect + " \"$out\"", kCli,
            out};
        args.insert(args.end(), c.files.begin(), c.files.end());
        const Finished finished = Run({args, "", {}, {}});
        EXPECT_EQ(finished.status, 2);
        EXPECT_THAT(finished.errors, HasSubstr("nothing was written"));
        EXPECT_TRUE(Read(out) == c.expected) << Read(out).size() << " bytes";
    }
}

// Standard input that cannot be read and standard output that cannot be written are reported,
// whichever command meets them.
TEST_F(CliProcess, StandardStreamsThatFailAreReported) {
    const std::string form = Write("f.dfm", "object F: TF\n  Caption = #20013\nend\n");
    const std::string folder = folder_.path().string();
    const std::string unread = "corvalen-cli: Cannot read standard input. Is a directory\n";
    const std::string unwritten =
        "corvalen-cli: Cannot write standard output. No space left on device\n";
    struct Case {
        std::string command;  // after the tool's path; $1 is the form, $2 a folder
        std::string errors;
    };
    const Case cases[] = {
        {"decode <\"$2\"", unread},
        {"check - <\"$2\"", unread},
        {"grep x <\"$2\"", unread},
        {"decode --to utf-8 \"$1\" >/dev/full", unwritten},
        {"decode --to utf-8 <\"$1\" >/dev/full", unwritten},
        {"grep 中 \"$1\" >/dev/full", unwritten},
        {"strings \"$1\" >/dev/full", unwritten},
        {"--help >/dev/full", unwritten},
        {"--version >/dev/full", unwritten},
        {"translate --po /dev/null -o - \"$1\" >/dev/full",
         unwritten + "corvalen-cli: 0 applied, 0 untranslated, 0 fuzzy, 0 stale, 0 unknown; 1 file "
                     "failed, left as they were\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const Finished finished =
            Run({{"sh", "-c", "\"$0\" " + c.command, kCli, form, folder}, "", {}, std::nullopt});
        EXPECT_EQ(finished.status, 2);
        EXPECT_EQ(finished.errors, c.errors);
    }
}

// Standard output that is a file and fills up part way: the message says so, and what was written
// stays, as it would of output held back and written at the end.
TEST_F(CliProcess, StandardOutputFileThatFillsUpKeepsWhatWasWritten) {
    const std::string form = Write("f.dfm", Repeat("C = #20013\n", 20000));
    const std::string out = PathOf("out.txt");
    const Finished finished =
        Run({{"sh", "-c", "\"$0\" decode --to utf-8 \"$1\" >\"$2\"", kCli, form, out},
             "",
             {},
             rlim_t{100} << 10});
    EXPECT_EQ(finished.status, 2);
    EXPECT_EQ(finished.errors, "corvalen-cli: Cannot write standard output. File too large\n");
    EXPECT_EQ(fs::file_size(out), std::uintmax_t{100} << 10);
}

// Standard output appending to the file being read: the output is held back until the file is
// read to its end, or the file would grow under its own reading without end.
TEST_F(CliProcess, StandardOutputAppendingToTheFileRead) {
    const std::string text = Repeat("  Caption = '\xE4\xB8\xAD\xE6\x96\x87'\r\n", 50000);
    const std::string form = Write("form.txt", text);
    const Launch append{{"sh", "-c", "\"$0\" encode \"$1\" >> \"$1\"", kCli, form},
                        "",
                        {},
                        std::uint64_t{64} << 20};
    const Finished finished = Run(append);
    EXPECT_EQ(finished.status, 0) << finished.errors;
    EXPECT_TRUE(Read(form) == text + Repeat("  Caption = #20013#25991\r\n", 50000))
        << Read(form).size() << " bytes";
}

// With SIGXFSZ ignored by whoever starts it, and at its default as a shell leaves it: the tool
// ignores it itself, so the limit is a message, never the end of the program.
TEST_F(CliProcess, AWriteCutShortLeavesTheOldFileWhole) {
    for (const bool defaultSigxfsz : {false, true}) {
        SCOPED_TRACE(defaultSigxfsz ? "SIGXFSZ at its default" : "SIGXFSZ ignored");
        const Limits limits{defaultSigxfsz, std::nullopt};
        const std::string form = Write("form.dfm", Repeat("  Caption = #20013#25991\r\n", 4000));
        const std::string out = Write("out.txt", "old content");
        const Launch toFile{{kCli, "decode", "-o", out, form}, "", {}, 4096};
        const Finished finished = Run(toFile, limits);
        EXPECT_EQ(finished.status, 2);
        EXPECT_EQ(finished.errors, "corvalen-cli: cannot write \"" + out + "\": File too large\n");
        EXPECT_EQ(Read(out), "old content");

        const std::string before = Read(form);
        const Launch inPlace{{kCli, "decode", "--in-place", form}, "", {}, 4096};
        const Finished replaced = Run(inPlace, limits);
        EXPECT_EQ(replaced.status, 2);
        EXPECT_EQ(replaced.errors, "corvalen-cli: cannot write \"" + form + "\": File too large\n");
        EXPECT_EQ(Read(form), before);
        EXPECT_EQ(Names(folder_.path()),
                  (std::vector<std::string>{"form.dfm", "out.txt", "streams"}));

        const Launch toOutput{{kCli, "decode", form}, "", {}, 4096};
        const Finished output = Run(toOutput, limits);
        EXPECT_EQ(output.status, 2);
        EXPECT_THAT(output.errors, StartsWith("corvalen-cli: Cannot write standard output. "));
        EXPECT_EQ(output.output.size(), 4096u);
    }
}

// The repro of a write in place beyond the file size limit: a folder the user may not write, and
// SIGXFSZ at its default as a shell leaves it. The tool refuses before touching the file.
TEST_F(CliProcess, SizeLimitInPlaceIsAMessageAndTheFileStays) {
    fs::create_directory(folder_ / "d");
    const std::string form = Write("d/f.dfm", Repeat("  Caption = #20013#25991\r\n", 4000));
    const std::string before = Read(form);
    fs::permissions(folder_ / "d", fs::perms(0555));
    Launch launch{{kCli, "decode", "-i", form}, "", {}, 4096};
    // As root, the folder's mode binds only in a user namespace of its own.
    if (geteuid() == 0) {
        launch.args.insert(launch.args.begin(), {"unshare", "-U", "--"});
    }
    const Finished finished = Run(launch, {true, std::nullopt});
    fs::permissions(folder_ / "d", fs::perms::owner_all);
    EXPECT_EQ(finished.status, 2);
    EXPECT_EQ(finished.errors, "corvalen-cli: cannot write \"" + form + "\": File too large\n");
    EXPECT_EQ(Read(form), before);
    EXPECT_EQ(Names(folder_ / "d"), std::vector<std::string>{"f.dfm"});
}

// Killed while it writes, the tool leaves the old file or the new one whole, and no temporary
// file behind.
TEST_F(CliProcess, KillsDuringAWriteLeaveNoTemporaryFile) {
    const std::string old = Repeat("  Caption = #20013#25991'abc'\r\n", 1 << 20);  // 32 MiB
    fs::create_directory(folder_ / "forms");
    const std::string form = Write("forms/form.dfm", old);
    const auto start = [&] { return StartInPlaceDecode(form); };
    // One whole run gives the new content and how long a run takes; the kills then fall in its
    // second half, where the file is written.
    const auto began = std::chrono::steady_clock::now();
    int status = 0;
    waitpid(start(), &status, 0);
    const auto whole = std::chrono::steady_clock::now() - began;
    const std::string converted = Read(form);
    ASSERT_NE(converted, old);
    for (const int signal : {SIGKILL, SIGTERM, SIGINT}) {
        for (const int percent : {50, 65, 80, 90, 97}) {
            SCOPED_TRACE("signal " + std::to_string(signal) + " at " + std::to_string(percent) +
                         "% of a run");
            Write("forms/form.dfm", old);
            const pid_t child = start();
            std::this_thread::sleep_for(whole * percent / 100);
            kill(child, signal);
            waitpid(child, &status, 0);
            const std::string now = Read(form);
            EXPECT_TRUE(now == old || now == converted) << "the file is neither old nor new";
            EXPECT_EQ(Names(folder_ / "forms"), std::vector<std::string>{"form.dfm"});
        }
    }
}

// Killed at the moment it writes the new content, the tool leaves no file behind: the new
// content goes to a file without a name until it is complete.
TEST_F(CliProcess, KilledWhileWritingLeavesNoFileBehind) {
    const std::string old = Repeat("  Caption = #20013#25991'abc'\r\n", 2 << 20);  // 64 MiB
    fs::create_directory(folder_ / "forms");
    const std::string form = Write("forms/form.dfm", old);
    const std::string folder = (folder_ / "forms").string() + "/";
    // The descriptor of a file in the folder other than the form itself: the new content.
    const auto writing = [&](pid_t child) {
        std::error_code error;
        for (const auto& entry :
             fs::directory_iterator("/proc/" + std::to_string(child) + "/fd", error)) {
            const std::string target = fs::read_symlink(entry.path(), error).string();
            if (!error && target.starts_with(folder) && target != form) return true;
        }
        return false;
    };
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
        Write("forms/form.dfm", old);
        const pid_t child = StartInPlaceDecode(form);
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (writing(child)) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                caught = true;
                break;
            }
        }
    }
    ASSERT_TRUE(caught) << "the tool was never seen writing";
    EXPECT_EQ(Read(form), old);
    EXPECT_EQ(Names(folder_ / "forms"), std::vector<std::string>{"form.dfm"});
}

// Starts the tool with arguments, its output thrown away, without waiting.
pid_t StartCli(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(kCli.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        execv(kCli.c_str(), argv.data());
        _exit(127);
    }
    return child;
}

int Wait(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A run over a folder of many forms, killed at random moments, leaves each form old or new:
// never empty, never cut short.
TEST_F(CliProcess, KilledDuringARunOverManyFilesLeavesEachFileOldOrNew) {
    constexpr int kFiles = 150;
    const auto old = [](int i) {
        return "object Form" + std::to_string(i) + ": TForm\r\n" +
               Repeat("  Caption = #20013#25991'abc'\r\n", 50 + static_cast<std::size_t>(i)) +
               "end\r\n";
    };
    const auto name = [](int i) { return "forms/f" + std::to_string(1000 + i) + ".dfm"; };
    const auto fill = [&] {
        fs::remove_all(folder_ / "forms");
        fs::create_directory(folder_ / "forms");
        for (int i = 0; i < kFiles; ++i)
            Write(name(i), old(i));
    };
    fill();
    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(Wait(StartCli({"decode", "-i", PathOf("forms")})), 0);
    const auto whole = std::chrono::steady_clock::now() - began;
    std::vector<std::string> converted;
    for (int i = 0; i < kFiles; ++i) {
        converted.push_back(Read(PathOf(name(i))));
        ASSERT_NE(converted.back(), old(i));
    }
    std::mt19937 random(20240611);
    for (int round = 0; round < 8; ++round) {
        fill();
        const auto delay = whole * std::uniform_int_distribution<int>(5, 95)(random) / 100;
        const pid_t child = StartCli({"decode", "-i", PathOf("forms")});
        std::this_thread::sleep_for(delay);
        kill(child, SIGKILL);
        Wait(child);
        SCOPED_TRACE("round " + std::to_string(round));
        for (int i = 0; i < kFiles; ++i) {
            const std::string now = Read(PathOf(name(i)));
            ASSERT_TRUE(now == old(i) || now == converted[static_cast<std::size_t>(i)])
                << name(i) << " is neither old nor new (" << now.size() << " bytes)";
        }
        // (A kill between an exchange of names and the removal of the old content may leave
        // that old content under its temporary name beside the file: nothing is lost.)
    }
}

// A file written in place (it has a second link) is whole, old or new, whichever signal that
// ends a program comes while it is written: the signal waits for the write, then ends the tool.
TEST_F(CliProcess, SignalsDuringAnInPlaceWriteWaitForIt) {
    const std::string old = Repeat("  Caption = #20013#25991'abc'\r\n", 1 << 19);  // 16 MiB
    const std::string form = Write("form.dfm", old);
    fs::create_hard_link(form, PathOf("link.dfm"));
    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(Wait(StartCli({"decode", "-i", form})), 0);
    const auto whole = std::chrono::steady_clock::now() - began;
    const std::string converted = Read(form);
    ASSERT_NE(converted, old);
    int ended = 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                             SIGXCPU, SIGRTMIN}) {
        for (const int percent : {55, 70, 85, 95}) {
            SCOPED_TRACE("signal " + std::to_string(signal) + " at " + std::to_string(percent) +
                         "% of a run");
            Write("form.dfm", old);
            const pid_t child = StartCli({"decode", "-i", form});
            std::this_thread::sleep_for(whole * percent / 100);
            kill(child, signal);
            const int status = Wait(child);
            const std::string now = Read(form);
            EXPECT_TRUE(now == old || now == converted) << "the file is neither old nor new";
            EXPECT_TRUE(Read(PathOf("link.dfm")) == now) << "the link sees another file";
            ended += status == 128 + signal;
        }
    }
    EXPECT_GT(ended, 0) << "no signal ended a run";
    EXPECT_EQ(Names(folder_.path()), (std::vector<std::string>{"form.dfm", "link.dfm", "streams"}));
}

// A group member converts the owner's 0660 file in a shared folder. The file
// keeps its owner, group and mode.
TEST_F(CliProcess, AnotherUsersFileKeepsItsOwnerGroupAndMode) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make files of two other users here";
    if (Run({{"setpriv", "--version"}, "", {}, std::nullopt}).status != 0) {
        GTEST_SKIP() << "setpriv is not installed";
    }
    fs::permissions(folder_.path(), fs::perms(0755));
    fs::create_directory(folder_ / "s");
    ASSERT_EQ(chown(PathOf("s").c_str(), 0, 2000), 0);
    fs::permissions(folder_ / "s", fs::perms(0770));
    const std::string form = Write("s/f.dfm", "C = #20013\r\n");
    ASSERT_EQ(chown(form.c_str(), 1001, 2000), 0);
    fs::permissions(form, fs::perms(0660));
    const Finished finished = Run(
        {{"setpriv", "--reuid=1002", "--regid=1002", "--groups=2000", kCli, "decode", "-i", form},
         "",
         {},
         std::nullopt});
    EXPECT_EQ(finished.status, 0) << finished.errors;
    struct stat info;
    ASSERT_EQ(stat(form.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 1001u);
    EXPECT_EQ(info.st_gid, 2000u);
    EXPECT_EQ(info.st_mode & 07777, 0660u);
    EXPECT_EQ(Read(form), "C = '中'\r\n");
    EXPECT_EQ(Names(folder_ / "s"), std::vector<std::string>{"f.dfm"});
}

// A user saves their own file with set-user-ID or set-group-ID bits: the write of the content
// would clear them, so the new file gets its mode after it.
TEST_F(CliProcess, SetIdBitsAreKept) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user here";
    if (Run({{"setpriv", "--version"}, "", {}, std::nullopt}).status != 0) {
        GTEST_SKIP() << "setpriv is not installed";
    }
    fs::permissions(folder_.path(), fs::perms(0755));
    fs::create_directory(folder_ / "u");
    ASSERT_EQ(chown(PathOf("u").c_str(), 1001, 1001), 0);
    for (const mode_t mode : {04664, 02674, 06775}) {
        SCOPED_TRACE(mode);
        const std::string form = Write("u/f.dfm", "C = #20013\r\n");
        ASSERT_EQ(chown(form.c_str(), 1001, 1001), 0);
        ASSERT_EQ(chmod(form.c_str(), mode), 0);
        const Finished finished = Run({{"setpriv", "--reuid=1001", "--regid=1001", "--clear-groups",
                                        kCli, "decode", "-i", form},
                                       "",
                                       {},
                                       std::nullopt});
        EXPECT_EQ(finished.status, 0) << finished.errors;
        struct stat info;
        ASSERT_EQ(stat(form.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(Read(form), "C = '中'\r\n");
    }
}

// On a file system without fallocate (ext2), a write in place reserves its size by writing:
// a hard-linked file there converts. Needs a loop device, which containers often lack.
TEST_F(CliProcess, WritesInPlaceOnAFileSystemWithoutFallocate) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting an ext2 image needs root";
    const std::string image = PathOf("ext2.img");
    const std::string mount = PathOf("mnt");
    fs::create_directory(mount);
    const auto quiet = [&](std::vector<std::string> args) {
        return Run({std::move(args), "", {}, std::nullopt}).status == 0;
    };
    if (!quiet({"truncate", "-s", "4M", image}) || !quiet({"mkfs.ext2", "-q", "-F", image})) {
        GTEST_SKIP() << "cannot make an ext2 image (mkfs.ext2 from e2fsprogs)";
    }
    if (!quiet({"mount", "-o", "loop", image, mount})) {
        GTEST_SKIP() << "cannot mount an ext2 image here (no loop device?)";
    }
    const std::string form = mount + "/f.dfm";
    WriteBytes(form, Repeat("  Caption = #20013#25991\r\n", 2000));
    fs::create_hard_link(form, mount + "/link.dfm");
    const Finished finished = RunCli({"decode", "-i", form});
    const std::string now = Read(form);
    const std::string linked = Read(mount + "/link.dfm");
    quiet({"umount", mount});
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.errors, "");
    EXPECT_TRUE(now == Repeat("  Caption = '中文'\r\n", 2000));
    EXPECT_EQ(linked, now);
}

// A file's output to a device or a pipe is held in memory up to a MiB and spooled to a temporary
// file past it: with files limited to 64 KiB, only the output one byte past the MiB fails.
TEST_F(CliProcess, OutputIsHeldInMemoryUpToAMiB) {
    constexpr std::size_t kHeld = std::size_t{1} << 20;
    std::string text = Repeat("C = 'abcdefghij'\n", kHeld / 20);
    text += std::string(kHeld - 1 - text.size(), 'D') + "\n";  // decoded as it is
    const auto decode = [&](const std::string& bytes) {
        const std::string form = Write("f.dfm", bytes);
        return Run({{"sh", "-c", "\"$0\" decode --to utf-8 \"$1\" >/dev/null", kCli, form},
                    "",
                    {},
                    rlim_t{64} << 10});
    };
    const Finished held = decode(text);
    EXPECT_EQ(held.status, 0) << held.errors;
    const Finished spooled = decode(text + "E");
    EXPECT_EQ(spooled.status, 2);
    EXPECT_THAT(spooled.errors, HasSubstr("cannot write"));
}

// grep colours its matches only when standard output is a terminal, and not on one that says it
// shows no colour (TERM=dumb). script(1) gives the tool a terminal.
TEST_F(CliProcess, GrepColoursOnlyOnATerminal) {
    const std::string form = Write("f.dfm", "C = #20013'x'\n");
    const std::string line = form + ":1:C = '\xE4\xB8\xAD";
    struct Case {
        std::string term;
        bool terminal;
        std::string output;  // a terminal ends lines with CR LF
    };
    const Case cases[] = {
        {"xterm", true, line + "\x1b[01;31m\x1b[Kx\x1b[m\x1b[K'\r\n"},
        {"dumb", true, line + "x'\r\n"},
        {"xterm", false, line + "x'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("TERM=" + c.term + (c.terminal ? " on a terminal" : " to a file"));
        const std::vector<std::string> args =
            c.terminal ? std::vector<std::string>{"script", "-qec", "\"$CLI\" grep x \"$FORM\"",
                                                  "/dev/null"}
                       : std::vector<std::string>{kCli, "grep", "x", form};
        const Finished finished =
            Run({args, "", {{"TERM", c.term}, {"CLI", kCli}, {"FORM", form}}, std::nullopt});
        EXPECT_EQ(finished.status, 0) << finished.errors;
        EXPECT_EQ(finished.output, c.output);
    }
}

// Only regular files are read or replaced in place; a FIFO given as input is still read, and -o
// still writes a character device.
TEST_F(CliProcess, FifosAndDevices) {
    const std::string fifo = PathOf("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Finished inPlace = RunCli({"decode", "-i", fifo});
    EXPECT_EQ(inPlace.status, 2);
    EXPECT_EQ(inPlace.errors,
              "corvalen-cli: Cannot open file \"" + fifo + "\". Not a regular file\n");

    std::thread writer([&] { WriteBytes(fifo, "C = #20013\n"); });
    const Finished read = RunCli({"decode", "--to", "utf-8", fifo});
    writer.join();
    EXPECT_EQ(read.status, 0) << read.errors;
    EXPECT_EQ(read.output, "C = '中'\n");

    const std::string form = Write("f.dfm", "C = #20013\n");
    EXPECT_EQ(RunCli({"decode", "-o", "/dev/null", form}).status, 0);
    const Finished noReader = RunCli({"decode", "-o", fifo, form});
    EXPECT_EQ(noReader.status, 2);
    EXPECT_THAT(noReader.errors, StartsWith("corvalen-cli: Cannot create file \"" + fifo));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A file that another program holds open for writing is not replaced: that program could write
// into the old file after the last look at it, and its writing would be lost.
TEST_F(CliProcess, AFileOpenForWritingElsewhereIsLeftAlone) {
    const std::string form = Write("f.dfm", "C = #20013\n");
    const int writer = open(form.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(writer, 0);
    const Finished held = RunCli({"decode", "-i", form});
    close(writer);
    EXPECT_EQ(held.status, 2);
    EXPECT_EQ(held.errors, "corvalen-cli: \"" + form +
                               "\" is open for writing in another program; it was left as it is\n");
    EXPECT_EQ(Read(form), "C = #20013\n");
    // Once it is closed, the file is replaced.
    EXPECT_EQ(RunCli({"decode", "-i", form}).status, 0);
    EXPECT_EQ(Read(form), "C = '中'\n");
}

// A run of ours waits while another holds the file's lock, then converts what that one left.
TEST_F(CliProcess, SecondRunWaitsForTheLock) {
    const std::string form = Write("f.dfm", "C = #20013\n");
    const std::string holder = "sleep 0.4; printf 'D = #25991\\n' >>\"$0\"";
    const Finished finished =
        Run({{"sh", "-c",
              "flock -x \"$1\" sh -c \"$2\" \"$1\" & sleep 0.1; \"$0\" decode -i \"$1\"; wait",
              kCli, form, holder},
             "",
             {},
             std::nullopt});
    EXPECT_EQ(finished.status, 0) << finished.errors;
    EXPECT_EQ(Read(form), "C = '中'\nD = '文'\n");
}

// Two runs of ours and a program that appends without a lock, 200 times on one file that is
// replaced by exchange: the file holds what some order of the runs that succeeded and all the
// appends gives, and every run that failed said why. A file written in place is left out here:
// whenever it must get shorter (a shorter text, or one put back after a change), an append made
// in the instant between the last look at its size and the cut is lost, since no system call
// cuts a file only if it has not grown. The fault-hook tests show each step of that path.
TEST_F(CliProcess, TwoRunsAndAnAppenderLoseNothing) {
#if defined(__SANITIZE_ADDRESS__)
    const int rounds = 100;  // each start of the tool costs several times more under ASan
#else
    const int rounds = 200;
#endif
    // Each line as the runs leave it: as written, decoded, encoded.
    enum Form { Raw, Decoded, Encoded };
    const auto line = [](const std::string& name, Form form) {
        switch (form) {
            case Raw:
                return name + " = #20013'中'\n";
            case Decoded:
                return name + " = '中中'\n";
            case Encoded:
                break;
        }
        return name + " = #20013#20013\n";
    };
    const std::vector<std::string> appended = {"L0", "L1", "L2"};
    // Every content that some order of the decode (writes a mark), the encode (keeps the mark)
    // and the appends gives.
    const auto candidates = [&](bool decoded, bool encoded) {
        std::vector<std::string> all;
        for (int at = 0; at <= 3; ++at) {
            for (int bt = 0; bt <= 3; ++bt) {
                for (const bool decodeFirst : {true, false}) {
                    std::vector<std::pair<std::string, Form>> lines = {{"A", Raw}};
                    bool mark = false;
                    const auto apply = [&](bool decode) {
                        for (auto& l : lines)
                            l.second = decode ? Decoded : Encoded;
                        mark = mark || decode;
                    };
                    for (int step = 0; step <= 3; ++step) {
                        for (const bool decode : {decodeFirst, !decodeFirst}) {
                            if (decode && decoded && at == step) apply(true);
                            if (!decode && encoded && bt == step) apply(false);
                        }
                        if (step < 3) lines.push_back({appended[step], Raw});
                    }
                    std::string text = mark ? "\xEF\xBB\xBF" : "";
                    for (const auto& [name, form] : lines)
                        text += line(name, form);
                    all.push_back(text);
                }
            }
        }
        return all;
    };
    const std::string form = PathOf("f.dfm");
    std::mt19937 random(15);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Write("f.dfm", line("A", Raw));
        const pid_t decode = StartCli({"decode", "-i", "--to", "utf-8-bom", form});
        const pid_t encode = StartCli({"encode", "-i", form});
        std::vector<int> pauses;
        for (std::size_t i = 0; i < appended.size(); ++i)
            pauses.push_back(static_cast<int>(random() % 3000));
        for (std::size_t i = 0; i < appended.size(); ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(pauses[i]));
            const int fd = open(form.c_str(), O_WRONLY | O_APPEND);
            const std::string text = line(appended[i], Raw);
            ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
            close(fd);
        }
        const int decoded = Wait(decode);
        const int encoded = Wait(encode);
        ASSERT_TRUE((decoded == 0 || decoded == 2) && (encoded == 0 || encoded == 2))
            << decoded << " " << encoded;
        const std::string now = Read(form);
        const std::vector<std::string> possible = candidates(decoded == 0, encoded == 0);
        ASSERT_NE(std::find(possible.begin(), possible.end(), now), possible.end())
            << "decode " << decoded << ", encode " << encoded << ", the file holds:\n"
            << now;
        ASSERT_EQ(Names(folder_.path()), (std::vector<std::string>{"f.dfm", "streams"}));
    }
}

// Ended by a signal while it writes a named temporary file (on a file system without
// unnamed files), the tool removes that file and ends by the signal; the file is old or new.
TEST_F(CliProcess, SignalsEndingAWriteRemoveTheNamedTemporaryFile) {
    const std::string old = Repeat("  Caption = #20013#25991'abc'\r\n", 2 << 20);  // 64 MiB
    fs::create_directory(folder_ / "forms");
    const std::string converted = Repeat("  Caption = '中文abc'\r\n", 2 << 20);
    const std::string form = PathOf("forms/form.dfm");
    for (const int signal : {SIGTERM, SIGINT, SIGUSR1, SIGALRM, SIGXCPU}) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        bool caught = false;
        int status = 0;
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            Write("forms/form.dfm", old);
            const pid_t child = fork();
            if (child == 0) {
                const int null = open("/dev/null", O_RDWR);
                dup2(null, 1);
                dup2(null, 2);
                setenv("LD_PRELOAD", CORVALEN_NO_UNNAMED_FILES, 1);
                setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
                execl(kCli.c_str(), kCli.c_str(), "decode", "-i", form.c_str(), nullptr);
                _exit(127);
            }
            while (waitpid(child, &status, WNOHANG) == 0) {
                if (Names(folder_ / "forms").size() > 1) {
                    kill(child, signal);
                    waitpid(child, &status, 0);
                    caught = true;
                    break;
                }
            }
        }
        ASSERT_TRUE(caught) << "the tool was never seen writing a named temporary file";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        const std::string now = Read(form);
        EXPECT_TRUE(now == old || now == converted) << "the file is neither old nor new";
        EXPECT_EQ(Names(folder_ / "forms"), std::vector<std::string>{"form.dfm"});
    }
}

// The tool's memory does not grow with the input: a file larger than all the memory the
// process may have converts, and so does the next one.
// grep and strings read a file whole: one larger than the memory left fails alone, by its name,
// and the next file is still searched.
TEST_F(CliProcess, AFileTooLargeToHoldFailsByItsName) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#endif
    const std::string huge = PathOf("huge.dfm");
    WriteBytes(huge, "");
    fs::resize_file(huge, std::uintmax_t{1} << 30);  // sparse: nothing is written
    const std::string small = Write("small.dfm", "C = 'x'\n");
    const std::string failed = "corvalen-cli: " + huge + ": not enough memory\n";
    const Finished grep =
        Run({{kCli, "grep", "x", huge, small}, "", {}, std::nullopt}, {false, rlim_t{256} << 20});
    EXPECT_EQ(grep.status, 2);
    EXPECT_EQ(grep.output, small + ":1:C = 'x'\n");
    EXPECT_EQ(grep.errors, failed);
    const Finished strings =
        Run({{kCli, "strings", huge}, "", {}, std::nullopt}, {false, rlim_t{256} << 20});
    EXPECT_EQ(strings.status, 2);
    EXPECT_EQ(strings.errors,
              failed + "corvalen-cli: no template written: 1 of the files failed\n");
}

TEST_F(CliProcess, AFileLargerThanItsMemoryLimitConverts) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#endif
    const std::string big = Write("big.dfm", Repeat("  Caption = #20013#25991\r\n", 4 << 20));
    const std::string small = Write("small.dfm", "C = #20013\n");
    const Launch launch{{kCli, "decode", "--to", "utf-8", big, small}, "", {}, std::nullopt};
    const Finished finished = Run(launch, {false, rlim_t{96} << 20});  // the file is 100 MiB
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.errors, "");
    const std::string expected = Repeat("  Caption = '中文'\r\n", 4 << 20) + "C = '中'\n";
    EXPECT_TRUE(finished.output == expected)
        << finished.output.size() << " bytes written, " << expected.size() << " expected";
}

// git shows form files decoded when a diff driver's textconv is corvalen-cli decode.
TEST_F(CliProcess, GitDiffShowsFormFilesDecoded) {
    const fs::path repo = folder_ / "repo";
    fs::create_directories(repo);
    const std::vector<std::pair<std::string, std::string>> environment = {
        {"HOME", folder_.path().string()},
        {"XDG_CONFIG_HOME", folder_.path().string()},
        {"GIT_CONFIG_NOSYSTEM", "1"},
        {"GIT_AUTHOR_NAME", "Test"},
        {"GIT_AUTHOR_EMAIL", "test@example.invalid"},
        {"GIT_COMMITTER_NAME", "Test"},
        {"GIT_COMMITTER_EMAIL", "test@example.invalid"},
        {"GIT_PAGER", "cat"},
    };
    const auto git = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"git", "-C", repo.string()});
        const Finished finished = Run({args, "", environment, std::nullopt});
        EXPECT_EQ(finished.status, 0) << "git " << args[3] << ": " << finished.errors;
        return finished;
    };
    if (Run({{"git", "--version"}, "", environment, std::nullopt}).status != 0) {
        GTEST_SKIP() << "git is not installed";
    }

    git({"init", "-q"});
    git({"config", "diff.dfm.textconv", "'" + kCli + "' decode"});
    Write("repo/.gitattributes", "*.dfm diff=dfm\n");
    Write("repo/Unit1.dfm",
          "object Form1: TForm1\r\n  Caption = 'Version 1'\r\n  Hint = #20013\r\nend\r\n");
    git({"add", "."});
    git({"commit", "-q", "-m", "first"});
    Write("repo/Unit1.dfm",
          "object Form1: TForm1\r\n  Caption = #29256#26412' 2'\r\n  Hint = #20013\r\nend\r\n");

    const Finished diff = git({"diff", "--no-color"});
    EXPECT_THAT(diff.output, HasSubstr("\n-  Caption = 'Version 1'\r\n"));
    EXPECT_THAT(diff.output, HasSubstr("\n+  Caption = '版本 2'\r\n"));
    EXPECT_THAT(diff.output, HasSubstr("\n   Hint = '中'\r\n"));
    EXPECT_THAT(diff.output, Not(HasSubstr("#")));
}

}  // namespace
