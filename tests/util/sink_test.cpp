#include "util/sink.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(kit::exit_code(256), 255);
    EXPECT_EQ(kit::exit_code(-4), 1);
}

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tmp.emplace("kit_atomic_");
        dir = tmp->path();
        target = (dir / "out.txt").string();
        std::ofstream(target) << "old";
    }
    void TearDown() override { tmp.reset(); }
    std::string read() {
        std::ifstream in(target);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    size_t entries() { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
    std::optional<kit::testing::TempDir> tmp;
    fs::path dir;
    std::string target;
};

TEST_F(AtomicFileTest, CommitReplacesTarget) {
    kit::AtomicFile f;
    ASSERT_TRUE(f.open(target, "M1"));
    EXPECT_EQ(fs::path(f.temp_path()).filename().string().rfind("M1", 0), 0u);
    std::fputs("new", f.file());
    ASSERT_TRUE(f.commit());
    EXPECT_EQ(read(), "new");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, DiscardKeepsOldTargetAndLeavesNoTemporary) {
    {
        kit::AtomicFile f;
        ASSERT_TRUE(f.open(target));
        std::fputs("half", f.file());
    }
    EXPECT_EQ(read(), "old");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, DanglingLinkCreatesTheFileItNames) {
    fs::create_directory(dir / "sub");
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
    EXPECT_FALSE(f.commit());
    EXPECT_TRUE(fs::exists("/dev/full"));
}
