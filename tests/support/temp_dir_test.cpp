// The folders the other tests stand on: unique, gone afterwards, and left alone by a forked
// child that ends normally.
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using kit::testing::TempDir;

// The two folders share a prefix, so only the letters mkdtemp fills in tell them apart. Taking the
// write right from the outer one checks that the destructor gives the owner rights back before it
// removes the tree.
TEST(TempDir, UniqueEnteredAndRemovedWithItsContents) {
    const fs::path before = fs::current_path();
    fs::path kept;
    {
        const TempDir a("kit_t_"), b("kit_t_");
        EXPECT_NE(a.path(), b.path());
        EXPECT_TRUE(fs::is_directory(a.path()));
        kit::testing::write_file(a.path() / "sub" / "x.txt", "x");
        fs::permissions(a.path(), fs::perms::owner_read | fs::perms::owner_exec);
        kept = a.path();
        {
            const TempDir c("kit_t_", TempDir::kEnter);
            EXPECT_EQ(fs::current_path(), c.path());
        }
        EXPECT_EQ(fs::current_path(), before);
    }
    EXPECT_FALSE(fs::exists(kept));  // even with its write right taken away
}

TEST(TempDir, ShortRootIsSlashTmpWhateverTmpdirSays) {
    const char* old = std::getenv("TMPDIR");
    // The value is copied because the setenv below may overwrite the text getenv points to.
    const std::string saved = old != nullptr ? old : "";
    // This folder is made before TMPDIR changes, so it holds the long folder and removes it at the
    // end.
    const TempDir deep("kit_t_");
    const fs::path long_tmp = deep.path() / std::string(100, 'd');
    fs::create_directories(long_tmp);
    ::setenv("TMPDIR", long_tmp.c_str(), 1);
    {
        const TempDir plain("kit_t_"), short_one("kit_t_", TempDir::kStay, TempDir::kShort);
        EXPECT_EQ(plain.path().parent_path(), long_tmp);
        EXPECT_EQ(short_one.path().parent_path(), fs::path("/tmp"));
    }
    // TMPDIR is put back before `deep` goes, else later tests would be sent to a removed folder.
    if (old != nullptr)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

// The process must already run in the program's folder: program_dir() makes it with kStay and does
// not enter it.
TEST(ProgramDir, IsTheCurrentFolderAndFreshDirEmptiesItsFolder) {
    EXPECT_EQ(fs::current_path(), kit::testing::program_dir().path());
    const std::string d = kit::testing::fresh_dir("fresh/one");
    EXPECT_EQ(fs::path(d).parent_path().parent_path(), kit::testing::program_dir().path());
    kit::testing::write_file(fs::path(d) / "old.txt", "x");
    EXPECT_EQ(kit::testing::fresh_dir("fresh/one"), d);
    EXPECT_TRUE(fs::is_empty(d));
}

TEST(ProgramDir, AForkedChildThatEndsNormallyLeavesItAlone) {
    // The folder must exist before the fork, so that its owner is the parent and the child's exit
    // skips the removal.
    const fs::path dir = kit::testing::program_dir().path();
    const pid_t child = ::fork();
    if (child == 0) std::exit(0);  // runs the destructors of the statics, the folder's included
    // -1 does not read as a normal exit, so a failed waitpid fails the test.
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_TRUE(fs::is_directory(dir));
}

}  // namespace
