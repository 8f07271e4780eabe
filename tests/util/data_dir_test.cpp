// Where the programs find the kit's files: the build tree's layout and an installed tree's.
#include "util/data_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(DataDir, BuildTreeAndInstalledTree) {
    kit::testing::TempDir tmp("data_dir");
    const std::string root = tmp.str();
    // The build tree has no share folder, so its data folder is the parent of apps, while help and
    // tools stay beside the program.
    fs::create_directories(root + "/build/apps");
    fs::create_directories(root + "/usr/bin");
    fs::create_directories(root + "/usr/share/valdor-kit");
    fs::create_directories(root + "/usr/libexec/valdor-kit");
    fs::create_directories(root + "/opt/bin");
    fs::create_directories(root + "/opt/share/valdor-kit");  // no libexec folder

    // Paths are relative to the temporary root. The second "/usr/bin/" row matters because
    // std::filesystem takes the parent of a path with a trailing slash to be the same folder,
    // which would look for /usr/bin/share. The /opt row has data but no libexec, so tools fall
    // back to /opt/bin.
    struct Case {
        const char* program_dir;
        const char *data, *help, *tools;
    } cases[] = {
        {"/build/apps", "/build", "/build/apps/help", "/build/apps"},
        {"/usr/bin", "/usr/share/valdor-kit", "/usr/share/valdor-kit/help",
         "/usr/libexec/valdor-kit"},
        {"/usr/bin/", "/usr/share/valdor-kit", "/usr/share/valdor-kit/help",
         "/usr/libexec/valdor-kit"},
        {"/opt/bin", "/opt/share/valdor-kit", "/opt/share/valdor-kit/help", "/opt/bin"},
    };
    for (const Case& c : cases) {
        const std::string dir = root + c.program_dir;
        EXPECT_EQ(kit::kit_data_dir(dir), root + c.data) << c.program_dir;
        EXPECT_EQ(kit::kit_help_dir(dir), root + c.help) << c.program_dir;
        EXPECT_EQ(kit::kit_tool_dir(dir), root + c.tools) << c.program_dir;
    }
    // An unknown program folder gives an empty result, not a path relative to the current folder.
    EXPECT_EQ(kit::kit_data_dir(""), "");
    EXPECT_EQ(kit::kit_help_dir(""), "");
}

TEST(DataDir, ProgramFileIsTheRunningProgram) {
    // A regular file coming back shows that the running program was found and the fallback
    // argument wasn't used.
    const std::string file = kit::program_file("fallback/x");
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_EQ(kit::program_dir("fallback/x"), fs::path(file).parent_path().string());
}

}  // namespace
