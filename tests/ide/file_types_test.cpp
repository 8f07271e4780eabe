/*
 * Checks how file names are sorted into document types and file kinds, and how paths are compared,
 * split and normalised. Type and kind are separate answers, so one table lists both for the same
 * path. These are string checks: the paths named need not exist on disk.
 */
#include "ide/file_types.h"

#include <gtest/gtest.h>

namespace {

// Letter case is ignored, surrounding quotes are tolerated, and a dot in a folder name is no
// extension. A name can have a kind without a type, as a.s does with 0 and 13.
TEST(FileTypes, TypesAndKinds) {
    struct Case {
        const char* path;
        int type;
        int kind;
    } cases[] = {
        {"PROG.S12", 1, 13},
        {"x/lib.ASM", 1, 13},
        {"a.s", 0, 13},
        {"a.S", 0, 13},
        {"main.c", 2, 12},
        {"io.h", 3, 18},
        {"ld.lsc", 4, 19},
        {"p.adb", 10, 0},
        {"p.ads", 11, 0},
        {"readme", 0, 0},
        {"x.o12", 0, 10},
        {"x.e12", 0, 11},
        {"x.m12", 0, 14},
        {"x.w12", 0, 15},
        {"x.prep", 0, 16},
        {"x.s19", 0, 17},
        {"release.old/readme", 0, 0},
        {"\"my dir/main.c\"", 2, 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ide::ide_doc_type(c.path), c.type) << c.path;
        EXPECT_EQ(ide::ide_file_kind(c.path), c.kind) << c.path;
    }
    EXPECT_EQ(ide::ide_ext_equals("a.s12", ".S12"), 1);
    // The comparison itself doesn't stop at a folder separator, so the slash counts as ordinary
    // text here.
    EXPECT_EQ(ide::ide_ext_equals("release.old/readme", "old/readme"), 1);
    EXPECT_EQ(ide::ide_is_asm_source("t.txt"), 0);
}

TEST(FileTypes, CommandLinePath) {
    EXPECT_EQ(ide::ide_command_line_path(""), "");
    EXPECT_EQ(ide::ide_command_line_path("\"/my dir/a.s12\""), "/my dir/a.s12");
    EXPECT_EQ(ide::ide_command_line_path("/x/a.s12"), "/x/a.s12");
}

}  // namespace

#include "ide/doc_file.h"
#include "ide/paths.h"

namespace {

// The result is 0 when the path lies under the prefix, with either kind of slash and with or
// without a trailing one. A null on either side also gives 0. "/w/pr" is shorter than the prefix
// and therefore differs.
TEST(Paths, PrefixAndParts) {
    struct Case {
        const char* path;
        const char* prefix;
        int differs;
    } cases[] = {
        {"/w/prj/src/a.c", "/w/prj", 0},
        {"\\w\\prj\\a.c", "/w/prj/", 0},
        {"/w/pr", "/w/prj", 1},
        {"/w/other/a.c", "/w/prj", 1},
        {nullptr, "/w", 0},
        {"/w", nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ide::edit_path_differs_nocase(c.path, c.prefix), c.differs)
            << (c.path ? c.path : "null");
    EXPECT_EQ(kit::path_dir_name("/a/b.s12"), "/a");
    EXPECT_EQ(kit::path_dir_name("b.s12"), "");
    EXPECT_EQ(kit::path_file_name("c:\\x\\b.s12"), "b.s12");
    // A file in the root folder keeps its backup there.
    EXPECT_EQ(ide::backup_path_for("/b.s12"), "/~b.s12~");
    EXPECT_EQ(ide::backup_path_for("/a/b.s12"), "/a/~b.s12~");
    EXPECT_EQ(ide::backup_path_for("b.s12"), "~b.s12~");
    EXPECT_EQ(ide::canonical_path("/a/./b/../c.s12"), "/a/c.s12");
    EXPECT_TRUE(ide::same_path("/a/b/../c", "\\a\\c"));
    ide::IdePaths p;
    p.init("/opt/kit/bin/br6_vu12");
    EXPECT_STREQ(p.ide_start_dir(), "/opt/kit/bin");
    EXPECT_EQ(p.ide_settings_dir(), nullptr);
}

}  // namespace
