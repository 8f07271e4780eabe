/*
 * Pins the exact text of object and debug records. The tables pair a writer call with the line it
 * must give; check runs the call into a string output and compares the whole text. In the debug
 * table the same structs feed both the SX and the SY writers, so the differences between the two
 * forms stand next to each other. One test leaves the tables to try long lines, and the last goes
 * through FileOut to a real file and to a device that refuses data.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "util/debugrec.h"
#include "util/objrec.h"

using namespace kit;

namespace {

// The callable sees nothing but the output; each lambda binds its own arguments, which lets
// writers with different parameter types share one table. The name serves the failure message
// alone.
struct Golden {
    const char* name;
    std::function<void(TextOut&)> write;
    const char* line;
};

// Each case gets a fresh output, so the comparison also catches extra text before or after the
// line. A mismatch does not stop the loop, and one run reports all the failing cases by name.
void check(const Golden* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        StringOut out;
        cases[i].write(out);
        EXPECT_EQ(out.text(), cases[i].line) << cases[i].name;
    }
}

}  // namespace

TEST(ObjectRecords, GoldenLines) {
    // Five bytes must come out as ten upper-case hex digits with no separators, after a tab:
    // 8601B71000.
    static const uint8_t code[] = {0x86, 0x01, 0xB7, 0x10, 0x00};
    const Golden cases[] = {
        {"archive begin", [](TextOut& o) { obj_write_archive_begin(o); }, "A\n"},
        {"archive end", [](TextOut& o) { obj_write_archive_end(o); }, "E\n"},
        {"end", [](TextOut& o) { obj_write_end(o); }, "e\n"},
        {"es", [](TextOut& o) { obj_write_es(o, "text"); }, "ES:text\n"},
        {"mod",
         [](TextOut& o) {
             // Designated initializers must follow the order in which the struct declares its
             // fields, so reordering the fields stops these tables from compiling.
             obj_write_mod(o, {.module = "main", .type = "O12", .file = "main.o12"});
         },
         "mod:main:O12:main.o12\n"},
        {"xmod",
         [](TextOut& o) { obj_write_xmod(o, {.module = "lib", .type = "O12", .file = "a.o12"}); },
         "xmod:lib:O12:a.o12\n"},
        {"seg", [](TextOut& o) { obj_write_seg(o, {.name = "text", .size = 300}); },
         "seg:text:300\n"},
        {"seg far",
         [](TextOut& o) { obj_write_seg(o, {.name = "text", .size = 300, .far = true}); },
         "seg:!text:300\n"},
        {"seg hex far",
         [](TextOut& o) { obj_write_seg_hex(o, {.name = "text", .size = 300, .far = true}); },
         "seg:!text:0x12C\n"},
        {"seg hex", [](TextOut& o) { obj_write_seg_hex(o, {.name = "bank1", .size = 0x120}); },
         "seg:bank1:0x120\n"},
        {"code", [](TextOut& o) { obj_write_code(o, "text", code, sizeof code); },
         "C:text\t8601B71000\n"},
        {"rl",
         [](TextOut& o) {
             obj_write_rl(o, {.segment = "text",
                              .module = "m",
                              .offset = 0x10,
                              .kind = 'A',
                              .size = 'W',
                              .target_offset = 0x20,
                              .target_segment = "data",
                              .line = 12});
         },
         "RL:text:m:00000010:A:W:00000020:data:12\n"},
        {"rg",
         [](TextOut& o) {
             // RG names a symbol where RL gives a target offset and a target segment, so it has
             // one field fewer. 0xABC pads to 00000ABC.
             obj_write_rg(o, {.segment = "text",
                              .module = "m",
                              .offset = 0xABC,
                              .kind = 'P',
                              .size = 'B',
                              .symbol = "_printf",
                              .line = 7});
         },
         "RG:text:m:00000ABC:P:B:_printf:7\n"},
        {"g",
         [](TextOut& o) {
             obj_write_g(o, {.segment = "text", .module = "m", .value = 0x100, .name = "start"});
         },
         "G:text:m:00000100:start\n"},
    };
    check(cases, std::size(cases));
}

TEST(ObjectRecords, LongCodeLineAndLongTexts) {
    // The values 0 to 99 make every byte distinct, so a dropped or repeated one would show.
    uint8_t bytes[100];
    for (int i = 0; i < 100; ++i) bytes[i] = static_cast<uint8_t>(i);
    StringOut out;
    obj_write_code(out, "s", bytes, sizeof bytes);
    // Two for "C:", one for the segment name, one for the tab, 200 hex digits and the newline make
    // 205: the record is neither wrapped nor cut.
    ASSERT_EQ(out.text().size(), 2 + 1 + 1 + 200 + 1);
    // The last two bytes are 98 and 99, which is 0x62 and 0x63.
    EXPECT_EQ(out.text().substr(out.text().size() - 5), "6263\n");
    // The output collects text from call to call; without the clear, the G line would follow the
    // code line.
    out.clear();
    std::string name(3000, 'n');
    obj_write_g(out, {.segment = "text", .module = "m", .value = 1, .name = name});
    EXPECT_EQ(out.text(), "G:text:m:00000001:" + name + "\n");
}

TEST(DebugRecords, GoldenLinesInBothForms) {
    const DbgAsmLine line{.module = "main", .line = 12, .segment = "text", .address = 0x1003};
    // The address width is not uniform: 0x40 prints as 40 in both SX lines and in the SY end line,
    // but as 00000040 in the SY start line. Keep that difference when merging the formatting code.
    const DbgAsmFunc func{
        .module = "main", .segment = "text", .name = "loop", .address = 0x40, .line = 5};
    // One point serves two records, X for a statement and Z for a function exit. The SY form puts
    // the segment in front of the address: 3:14:2A becomes 3:14:text:2A.
    const DbgCPoint pt{.module = "m", .first = 3, .second = 14, .segment = "text", .address = 0x2A};
    const DbgCFunc cf{
        .module = "m", .segment = "text", .symbol = "_f", .address = 0x2040, .line = 30};
    // The block number and value are decimal, so -1 keeps its sign, and '$' separates the fields
    // after the file name. The segment appears in neither form, which leaves the two lines
    // differing in their prefix only.
    const DbgCBlock blk{
        .file = "a.c", .block = 2, .kind = 'L', .value = -1, .segment = "text", .address = 0x10};
    // The rest field brings its own newline and the writer adds none; a rest without one would run
    // into the next record.
    const DbgCSym sym{.kind = 'S',
                      .module = "m",
                      .segment = "data",
                      .symbol = "x",
                      .value = 0x800,
                      .rest = "x:(typ4)\n"};
    // The lambdas with [&] refer to the structs above instead of copying them, so the table must
    // be run before this test returns.
    const Golden cases[] = {
        {"module",
         [](TextOut& o) {
             obj_write_dbg_module(o, {.kind = 'C', .module = "m", .path = "/src/m.c"});
         },
         "SX:C:M:m$/src/m.c\n"},
        {"module sy",
         [](TextOut& o) { sel_write_dbg_module(o, {.kind = 'A', .module = "m", .path = "m.s"}); },
         "SY:A:M:m$m.s\n"},
        {"asm line", [&](TextOut& o) { obj_dbg_asm_line(o, line); }, "SX:A:X:main:12:1003\n"},
        {"asm line sy", [&](TextOut& o) { sel_write_sy_asm_line(o, line); },
         "SY:A:X:main:12:text:1003\n"},
        {"asm fstart", [&](TextOut& o) { obj_write_sx_asm_fstart(o, func); },
         "SX:A:F:main:loop:40:5\n"},
        {"asm fstart sy", [&](TextOut& o) { sel_write_sy_asm_fstart(o, func); },
         "SY:A:F:main:text:loop:00000040:5\n"},
        {"asm fend", [&](TextOut& o) { obj_dbg_asm_fend(o, func); }, "SX:A:E:main:loop:40:5\n"},
        {"asm fend sy", [&](TextOut& o) { sel_write_sy_asm_fend(o, func); },
         "SY:A:E:main:text:loop:40:5\n"},
        {"c stmt", [&](TextOut& o) { obj_dbg_c_stmt(o, pt); }, "SX:C:X:m:3:14:2A\n"},
        {"c stmt sy", [&](TextOut& o) { sel_write_sy_c_stmt(o, pt); }, "SY:C:X:m:3:14:text:2A\n"},
        {"c fexit", [&](TextOut& o) { obj_write_sx_c_fexit(o, pt); }, "SX:C:Z:m:3:14:2A\n"},
        {"c fexit sy", [&](TextOut& o) { sel_write_sy_c_fexit(o, pt); }, "SY:C:Z:m:3:14:text:2A\n"},
        {"c block", [&](TextOut& o) { obj_write_sx_c_block(o, blk); },
         "SX:C:B:a.c$2$L$-1$00000010\n"},
        {"c block sy", [&](TextOut& o) { sel_write_sy_c_block(o, blk); },
         "SY:C:B:a.c$2$L$-1$00000010\n"},
        {"c sym", [&](TextOut& o) { obj_write_sx_c_sym(o, sym); },
         "SX:C:S:S:m:data:x:00000800:x:(typ4)\n"},
        {"c sym sy", [&](TextOut& o) { sel_write_sy_c_sym(o, sym); },
         "SY:C:S:S:m:data:x:00000800:x:(typ4)\n"},
        {"c sym other",
         [](TextOut& o) { obj_write_sx_c_sym_other(o, {.module = "mod", .entry = "G x:y\n"}); },
         "SX:C:S:G:mod:x:y\n"},
        {"c sym other sy",
         [](TextOut& o) {
             // The first character of the entry moves in front of the module name, and the second,
             // a colon here and a blank in the SX case, is dropped: "L:f:i" turns into "L:m:f:i".
             // An entry of one character leaves nothing after the module, not even a newline.
             sel_write_sy_c_sym_other(o, {.module = "m", .entry = "L:f:i:2:(typ2)\n"});
         },
         "SY:C:S:L:m:f:i:2:(typ2)\n"},
        {"c type", [](TextOut& o) { obj_write_sx_c_type(o, " typ2 l (4)\n"); },
         "SX:C:T: typ2 l (4)\n"},
        {"c type sy", [](TextOut& o) { sel_write_sy_c_type(o, "main:typ20-main x\n"); },
         "SY:C:T:main:typ20-main x\n"},
        {"c fstart", [&](TextOut& o) { obj_dbg_c_fstart(o, cf); }, "SX:C:F:m:_f:00002040:30\n"},
        {"c fend", [&](TextOut& o) { obj_dbg_c_fend(o, cf); }, "SX:C:E:m:_f:00002040:30\n"},
        {"c fstart sy", [&](TextOut& o) { sel_write_sy_c_fstart(o, cf); },
         "SY:C:F:m:text:_f:00002040:30\n"},
        {"c fend sy", [&](TextOut& o) { sel_write_sy_c_fend(o, cf); },
         "SY:C:E:m:text:_f:00002040:30\n"},
        {"start", [](TextOut& o) { dbg_write_c_start(o, "main"); }, "SX:C:s:main\n"},
        {"start default", [](TextOut& o) { dbg_write_c_start(o, ""); }, "SX:C:s:start\n"},
        {"sym other short",
         [](TextOut& o) { obj_write_sx_c_sym_other(o, {.module = "m", .entry = "G"}); },
         "SX:C:S:G:m:"},
    };
    check(cases, std::size(cases));
}

TEST(TextOutput, FileOutWritesAndReportsFailure) {
    FILE* fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    FileOut out(fp);
    obj_write_mod(out, {.module = "m", .type = "O12", .file = "m.o12"});
    out.printf("%s\n", std::string(2000, 'x').c_str());
    EXPECT_FALSE(out.failed());
    // A stream that was written needs a repositioning call before it is read. Rewind does that and
    // also flushes what was written.
    std::rewind(fp);
    char buf[64];
    ASSERT_NE(std::fgets(buf, sizeof buf, fp), nullptr);
    EXPECT_STREQ(buf, "mod:m:O12:m.o12\n");
    // fgets stops after the first newline, so the position equals the length of the mod line, 16
    // bytes.
    EXPECT_EQ(std::ftell(fp), 16);
    std::fseek(fp, 0, SEEK_END);
    // 2000 characters and a newline follow the first line: a total of 2017 shows that the long
    // text was neither cut nor padded.
    EXPECT_EQ(std::ftell(fp), 16 + 2001);
    std::fclose(fp);

    // Writes to this Linux device fail as if the disk were full. Where it cannot be opened, the
    // check is skipped.
    FILE* full = std::fopen("/dev/full", "w");
    if (full) {
        // Without buffering, the write error appears during the call. A buffered record this short
        // could wait until fclose, after failed() was asked. The mode must be set before the
        // stream is used.
        std::setvbuf(full, nullptr, _IONBF, 0);
        FileOut f(full);
        obj_write_end(f);
        EXPECT_TRUE(f.failed());
        std::fclose(full);
    }
}
