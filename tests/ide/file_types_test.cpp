#include "ide/file_types.h"

#include <gtest/gtest.h>

namespace {

TEST(FileTypes, TypesAndKinds) {
    struct Case {
        const char* path;
        int type;
        int kind;
    } cases[] = {
        {"PROG.S12", 1, 13},   {"x/lib.ASM", 1, 13},   {"a.s", 0, 13},    {"a.S", 0, 13},
        {"main.c", 2, 12},     {"io.h", 3, 18},        {"ld.lsc", 4, 19}, {"p.adb", 10, 0},
        {"p.ads", 11, 0},      {"readme", 0, 0},       {"x.o12", 0, 10},  {"x.e12", 0, 11},
        {"x.m12", 0, 14},      {"x.w12", 0, 15},       {"x.prep", 0, 16}, {"x.s19", 0, 17},
        {"release.old/readme", 0, 0},                  {"\"my dir/main.c\"", 2, 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ide::ide_doc_type(c.path), c.type) << c.path;
        EXPECT_EQ(ide::ide_file_kind(c.path), c.kind) << c.path;
    }
    EXPECT_EQ(ide::ide_ext_equals("a.s12", ".S12"), 1);
    EXPECT_EQ(ide::ide_ext_equals("release.old/readme", "old/readme"), 1);
    EXPECT_EQ(ide::ide_is_asm_source("t.txt"), 0);
}

TEST(FileTypes, CommandLinePath) {
    EXPECT_EQ(ide::ide_command_line_path(""), "");
    EXPECT_EQ(ide::ide_command_line_path("\"/my dir/a.s12\""), "/my dir/a.s12");
    EXPECT_EQ(ide::ide_command_line_path("/x/a.s12"), "/x/a.s12");
}

}  // namespace
