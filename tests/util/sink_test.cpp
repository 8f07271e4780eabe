/*
 * Covers formatted output to a string, the limits on an exit status, and replacing a file through
 * a temporary. The fixture gives each test a folder with one target holding "old"; tests then
 * write, commit or abandon, and compare contents and the number of folder entries, which exposes
 * leftovers. Failures are provoked with a file size limit in a child process and with a device
 * that is always full.
 */
#include "util/sink.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "util/atomic_file.h"

namespace fs = std::filesystem;

TEST(Sink, FormatsLongerThanItsBuffer) {
    kit::StringSink s;
    std::string big(2000, 'x');
    s.printf("\"%s\" (%d): error: %s\n", "a.s12", 12, big.c_str());
    EXPECT_EQ(s.text(), "\"a.s12\" (12): error: " + big + "\n");
}

TEST(Sink, ExitCodeNeverWrapsToSuccess) {
    EXPECT_EQ(kit::exit_code(0), 0);
    EXPECT_EQ(kit::exit_code(3), 3);
    // An exit status keeps eight bits, so 256 would reach the shell as 0. Large values stop at 255
    // and negative ones become 1.
    EXPECT_EQ(kit::exit_code(256), 255);
    EXPECT_EQ(kit::exit_code(-4), 1);
}

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tmp.emplace("kit_atomic_");
        dir = tmp->path();
        target = (dir / "out.txt").string();
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // it, so the text is on file before the test goes on.
        std::ofstream(target) << "old";
    }
    void TearDown() override { tmp.reset(); }
    // A target that cannot be opened reads as empty text, so the comparison fails instead of
    // throwing.
    std::string read() {
        std::ifstream in(target);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Counts names, not files: a hard link adds one, and a temporary without a name adds none.
    size_t entries() { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
    std::optional<kit::testing::TempDir> tmp;
    fs::path dir;
    std::string target;
};

// The temporary is unnamed where the file system allows it and a named one from the prefix where
// it does not; either way the target gets the new contents and the folder nothing else. A target
// with another hard link keeps its inode.
TEST_F(AtomicFileTest, CommitPutsTheNewContentsInPlace) {
    struct Case {
        bool unnamed;
        bool exists;
        bool linked;
    } cases[] = {{true, false, false},  {true, true, false},  {true, true, true},
                 {false, false, false}, {false, true, false}, {false, true, true}};
    for (const Case& c : cases) {
        const std::string what = std::string(c.unnamed ? "unnamed" : "named") +
                                 (c.exists ? " exists" : " new") + (c.linked ? " linked" : "");
        // Each case starts from what the last one left, so both names go first; removing a missing
        // file is not an error here.
        fs::remove(target);
        fs::remove(dir / "other.txt");
        if (c.exists) std::ofstream(target) << "old";
        if (c.linked) fs::create_hard_link(target, dir / "other.txt");
        // Taken after the case is set up and before the open, so it already includes the target
        // and the link where the case has them.
        const size_t before = entries();
        kit::use_unnamed_temporaries(c.unnamed);
        kit::AtomicFile f;
        const bool opened = f.open(target, "M1");
        // Set back before the assertion below, which may leave the test and would otherwise pass
        // the setting on to later tests.
        kit::use_unnamed_temporaries(true);
        ASSERT_TRUE(opened) << what;
        if (c.unnamed) {
            EXPECT_EQ(f.temp_path(), "") << what;
            EXPECT_EQ(entries(), before) << what;
        } else {
            // Searching backwards from position 0 can match only at the start, so this tests for
            // the prefix.
            EXPECT_EQ(fs::path(f.temp_path()).filename().string().rfind("M1", 0), 0u) << what;
            EXPECT_EQ(entries(), before + 1) << what;
        }
        std::fputs("new", f.file());
        ASSERT_TRUE(f.commit()) << what;
        EXPECT_EQ(read(), "new") << what;
        // Renaming a temporary over the target would leave the other name on the old file, hence a
        // linked target is written in place.
        EXPECT_EQ(f.in_place(), c.linked) << what;
        if (c.linked) {
            EXPECT_TRUE(fs::equivalent(target, dir / "other.txt")) << what;
        }
        // Just a target that did not exist adds a name. Any other growth would be a temporary left
        // behind.
        EXPECT_EQ(entries(), c.exists ? before : before + 1) << what;
    }
}

// A write in place that fails half-way (here a file size limit that the temporary, filled by
// another process, did not meet) puts the old contents back into every name of the file.
TEST_F(AtomicFileTest, FailedWriteInPlacePutsTheOldContentsBack) {
    // The second name is what makes the install write in place.
    fs::create_hard_link(target, dir / "other.txt");
    const std::string temp = kit::make_temp_file(dir.string(), "C1");
    ASSERT_FALSE(temp.empty());
    std::ofstream(temp) << std::string(4096, 'n');
    // The size limit lasts for the life of a process, so it is set in a child and does not touch
    // the rest of the tests.
    const pid_t pid = ::fork();
    // With SIGXFSZ ignored, a write past the limit returns an error instead of killing the child.
    // _exit skips the exit handlers and the stream buffers copied from the parent.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit r {
            1024, 1024
        };
        ::setrlimit(RLIMIT_FSIZE, &r);
        ::_exit(kit::install_temp_file(temp, target) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(read(), "old");
    EXPECT_EQ(kit::testing::read_file(dir / "other.txt"), "old");
    EXPECT_TRUE(fs::exists(temp));  // kept for the caller, as after any failure
    // The target, its second name and the kept temporary.
    EXPECT_EQ(entries(), 3u);
    kit::remove_temp_file(temp);
}

TEST_F(AtomicFileTest, DiscardKeepsOldTargetAndLeavesNoTemporary) {
    {
        // Leaving the block destroys the object without a commit, and that is the discard under
        // test.
        kit::AtomicFile f;
        ASSERT_TRUE(f.open(target));
        std::fputs("half", f.file());
    }
    EXPECT_EQ(read(), "old");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, DanglingLinkCreatesTheFileItNames) {
    fs::create_directory(dir / "sub");
    // The link text is relative to the folder of the link, not to the working directory. The
    // folder it names exists, the file does not.
    fs::create_symlink("sub/made.txt", dir / "link.txt");
    kit::AtomicFile f;
    ASSERT_TRUE(f.open((dir / "link.txt").string()));
    std::fputs("new", f.file());
    ASSERT_TRUE(f.commit());
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(kit::testing::read_file(dir / "sub/made.txt"), "new");
}

TEST_F(AtomicFileTest, WriteThroughReportsAFailedDevice) {
    kit::AtomicFile f;
    ASSERT_TRUE(f.open("/dev/full"));
    EXPECT_TRUE(f.writes_through());
    std::fputs("lost", f.file());
    // The result of fputs proves nothing, since the few bytes may still sit in the stream buffer;
    // commit has to report the loss.
    EXPECT_FALSE(f.commit());
    EXPECT_TRUE(fs::exists("/dev/full"));
}
