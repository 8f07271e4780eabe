/*
 * Runs real shell commands and small programs and checks what comes back, after a table test of
 * how a command line is split into words. The fixture connects one runner to a sink that records
 * each printed piece, a list of status texts and a pump counter; tests read these next to the
 * returned exit code. A program that can't be started gives -1, and so does a run begun from
 * inside another. The sink gathers text across runs, so it is cleared before a later run's text is
 * compared.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

using plat::split_command_line;

// Pieces are stored apart so that a test can check the size of each as well as the joined text.
// Each view is copied into a string, so it stays valid after print returns.
struct ChunkSink : kit::MessageSink {
    std::vector<std::string> chunks;
    void print(std::string_view t) override { chunks.emplace_back(t); }
    std::string all() const {
        std::string s;
        for (auto& c : chunks) s += c;
        return s;
    }
};

// C++ escaping hides the real text: the fifth row is "a\\" b, where two backslashes before a quote
// give one backslash and the quote closes the word, leaving b as a second word.
TEST(SplitCommandLine, WindowsQuotingRules) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"  a  b\tc ", {"a", "b", "c"}},
        {"\"C:\\Program Files\\trl.exe\" -o x", {"C:\\Program Files\\trl.exe", "-o", "x"}},
        {"a\\\\b", {"a\\\\b"}},                  // backslashes without a quote stay
        {"\"a\\\\\" b", {"a\\", "b"}},           // 2n backslashes + quote: n, quote ends
        {"a\\\"b", {"a\"b"}},                    // 2n+1: literal quote
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},  // doubled quote inside quotes
        {"-I\"my dir\"/x", {"-Imy dir/x"}},      // quotes inside a word
        {"\"\"", {""}},                          // an empty quoted word is a word
        {"\"open", {"open"}},                    // unterminated quote runs to the end
    };
    for (const auto& c : cases) EXPECT_EQ(split_command_line(c.line), c.words) << c.line;
}

class Runner : public ::testing::Test {
  protected:
    ChunkSink sink;
    plat::ProcessRunner runner;
    std::vector<std::string> statuses;
    int pumps = 0;
    // The runner gets a plain pointer to the sink and callbacks that capture the fixture, so it
    // must not be used beyond the fixture's life.
    void SetUp() override {
        runner.output = &sink;
        runner.cycle_ms = 50;
        runner.status = [this](std::string_view s) { statuses.emplace_back(s); };
        runner.pump = [this] { ++pumps; };
    }
    // The script is placed between double quotes, so it must contain none itself; the scripts here
    // quote with single quotes.
    int sh(const std::string& script) {
        return plat::ide_run_piped(runner, nullptr, "sh -c \"" + script + "\"");
    }
};

TEST_F(Runner, ExitCodeAndBothStreams) {
    EXPECT_EQ(sh("echo out; echo err 1>&2; exit 3"), 3);
    EXPECT_EQ(sink.all(), "out\nerr\n");
    EXPECT_GT(pumps, 0);
    EXPECT_EQ(sh("true"), 0);
}

TEST_F(Runner, OutputArrivesInChunksAndWhole) {
    // 5000 bytes while running, then 5000 more left in the pipe at exit
    std::string expect(10000, 'x');
    // The pause splits the output in two bursts. tr turns the zero bytes into x, so that lost or
    // altered bytes show up in the comparison.
    ASSERT_EQ(sh("head -c 5000 /dev/zero | tr '\\0' x; sleep 0.2; "
                 "head -c 5000 /dev/zero | tr '\\0' x"),
              0);
    ASSERT_EQ(sink.all().size(), expect.size());
    // Compared as a bool, so a mismatch doesn't print two strings of 10000 characters.
    EXPECT_TRUE(sink.all() == expect);
    for (const auto& c : sink.chunks) EXPECT_LE(c.size(), plat::kRunChunk);
    EXPECT_GE(sink.chunks.size(), 5u);
}

TEST_F(Runner, MissingProgram) {
    EXPECT_EQ(plat::ide_run_piped(runner, nullptr, "\"/no/such/tool\" a b"), -1);
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(sink.all().rfind("\nFailed to create process, system message is: ", 0), 0u)
        << sink.all();
    EXPECT_GT(sink.all().size(), 48u);  // the system's text follows
    EXPECT_NE(sink.all().find(" ('/no/such/tool')\n"), std::string::npos) << sink.all();
    sink.chunks.clear();
    EXPECT_EQ(plat::ide_run_piped(runner, nullptr, "   "), -1);
}

TEST_F(Runner, ChildRunsInItsWorkingFolder) {
    const std::filesystem::path here = std::filesystem::current_path();
    const kit::testing::TempDir tmp("platform_cwd_");
    // pwd prints the resolved path, so links in the temporary path must be resolved before
    // comparing.
    const std::string dir = std::filesystem::canonical(tmp.path());
    EXPECT_EQ(plat::ide_run_piped(runner, nullptr, "/bin/pwd", dir), 0);
    EXPECT_EQ(sink.all(), dir + "\n");
    // The folder applies to the child alone; the test program's own must not move.
    EXPECT_EQ(std::filesystem::current_path(), here);
    sink.chunks.clear();
    EXPECT_EQ(plat::ide_run_piped(runner, nullptr, "/bin/pwd", "/no/such/folder"), -1);
    EXPECT_NE(sink.all().find("Failed to create process"), std::string::npos) << sink.all();
}

// cat without arguments reads until its input ends. If the child's input stayed open, cat would
// wait and "done" would not be printed.
TEST_F(Runner, ChildGetsEndOfInput) {
    EXPECT_EQ(sh("cat; echo done"), 0);
    EXPECT_EQ(sink.all(), "done\n");
}

// The background sleep inherits the shell's output and holds it open for 5 seconds. Returning
// within 3 shows that the run ends with the shell, not with the last holder of the pipe.
TEST_F(Runner, BackgroundGrandchildDoesNotHoldTheRunner) {
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(sh("sleep 5 & echo started"), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    EXPECT_EQ(sink.all(), "started\n");
}

TEST_F(Runner, NotReenteredAndStoppable) {
    int inner = 99;
    bool stopped = false;
    runner.pump = [&] {
        // 99 marks "not tried yet". The first pump call starts a nested run, which must be refused
        // with -1 while the outer one is active.
        if (inner == 99) inner = sh("echo nested");
        if (!stopped) {
            runner.request_stop();
            stopped = true;
        }
    };
    auto t0 = std::chrono::steady_clock::now();
    runner.stop_grace_ms = 200;
    // The shell ignores TERM, and its sleep inherits that, so a polite request alone can't end the
    // run before the 20 seconds are up.
    int rc = sh("trap '' TERM; echo go; sleep 20");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    EXPECT_EQ(inner, -1);
    EXPECT_NE(rc, 0);
    EXPECT_FALSE(runner.busy());
    // the runner is usable again afterwards
    runner.pump = nullptr;
    sink.chunks.clear();
    EXPECT_EQ(sh("echo again"), 0);
    EXPECT_EQ(sink.all(), "again\n");
}

TEST_F(Runner, RunToolFromStartFolder) {
    const kit::testing::TempDir tmp("platform_tool_");
    const std::string dir = tmp.str();
    const std::string tool = dir + "/echoargs";
    kit::testing::write_file(tool, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done\nexit 7\n");
    // The script needs the execute permission before it can be started as a program.
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    runner.start_dir = dir;
    statuses.clear();
    // a Windows tool name runs the program without the suffix
    EXPECT_EQ(plat::ide_run_tool(runner, "echoargs.exe", "\"-o\" \"a b.o\" c", "Linking"), 7);
    EXPECT_EQ(sink.all(), "[-o]\n[a b.o]\n[c]\n");
    EXPECT_EQ(statuses, (std::vector<std::string>{"Linking", "Ready"}));
}

}  // namespace
