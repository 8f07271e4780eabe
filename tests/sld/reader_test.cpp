// The reader on hand-made load files and on a program of several modules and a library.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "sld/sld.h"
#include "tests/sld/helpers.h"
#include "tests/support/mutate.h"

namespace {

// The debugger is built on t and host, so they are declared before it and outlive it. Each test
// gets a new fixture, but several reads within one test share the same debugger, and the host's
// text adds up.
struct Reader : ::testing::Test {
    sldtest::FakeTarget t;
    sldtest::RecordingHost host;
    sld::Debugger d{t, host};
    std::string dir;

    // Puts a 30-line source m.c beside the load file p.s19 and returns the reader's result, which
    // the tests expect to be 1 for a session and -1 for none.
    int read(const std::string& text) {
        dir = sldtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        sldtest::write_file(dir + "/m.c", sldtest::lines_text(30));
        std::string body = text;
        // Replaces each "$DIR" with the test's directory. In "$$DIR/m.c" the match starts at the
        // second '$', so the first one survives as the mark that the reader wants before a
        // module's path.
        for (size_t at; (at = body.find("$DIR")) != std::string::npos;) body.replace(at, 4, dir);
        sldtest::write_file(dir + "/p.s19", body);
        return d.sld_read_debug_info(dir + "/p.s19");
    }
};

TEST_F(Reader, NoDebugInfoAsks) {
    EXPECT_EQ(read("S9030000FC\n"), -1);
    EXPECT_EQ(host.output, "Reading debug info\nNo debug info found\n");
    EXPECT_EQ(host.boxes, "Module has no symbolic information, debug anyway?\n");
    EXPECT_EQ(host.posted, 0);
    // Agreeing to go on posts a command to the host, yet the read itself still returns -1.
    host.answer = true;
    EXPECT_EQ(read("SX:C:M:m\n"), -1);  // no '$': not a module
    EXPECT_EQ(host.posted, 42097);
    // The output of the earlier reads is still in the host, so the message is searched for instead
    // of compared whole.
    EXPECT_EQ(d.sld_read_debug_info("/nonexistent/p.s19"), -1);
    EXPECT_NE(host.output.find("Can't open file '/nonexistent/p.s19'\n"), std::string::npos);
}

TEST_F(Reader, FilesPointsFunctionsAndTheEntry) {
    // One file mixes good records with a repeated point, an address with a bad digit (40G0) and a
    // point for the unknown module zz. The type record comes last, so symbols naming typ11 must be
    // resolved after it is read. One line ends in "\r\n", the others in "\n".
    ASSERT_EQ(read("SX:C:s:_f\r\nSX:C:M:m$$DIR/m.c\r\n"
                   "SX:C:X:m:10:4:4000\nSX:C:X:m:12:4:4000\nSX:C:X:m:12:9:4000\n"
                   "SX:C:X:m:13:4:40G0\nSX:C:X:zz:1:1:1\n"
                   "SX:C:F:m:_f:00004000:10\nSX:C:E:m:_f:00004100:20\n"
                   "SX:C:Z:m:19:0:4100\nSX:C:Z:m:18:0:40F0\n"
                   "SX:C:S:F:m:f:_f:(typ11)\nSX:C:S:L:m:f:i:-2:(typ11)\n"
                   "SX:C:S:G:m:g:_g:00003000:(typ11)\nSX:C:S:S:m:s:00003002:(typ99-m)\n"
                   "SX:C:T: typ11 I (2)\n"),
              1)
        << host.output;
    // The count rules out further complaints: the three messages looked for below are among these
    // four lines.
    EXPECT_EQ(std::count(host.output.begin(), host.output.end(), '\n'), 4) << host.output;
    EXPECT_NE(host.output.find("Warning: Bad address in symdebug info\n"), std::string::npos);
    EXPECT_NE(host.output.find("SLD: Failed  insert execution point at 1 (1,1) in zz\n"),
              std::string::npos);
    EXPECT_NE(host.output.find("Entry point '_f'\n"), std::string::npos);
    const sld::SldModule* m = d.sld_find_module("m");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->source_loaded);
    EXPECT_EQ(m->line_count, 31);
    // line 12 col 9 repeats line and address; the Z at the end address is the first byte after
    // the function, no code of line 19
    EXPECT_EQ(m->points.size(), 4u);
    for (const auto& p : m->points) EXPECT_NE(p->line, 19);
    const sld::SldFunction& f = *m->functions[0];
    EXPECT_EQ(f.first->line, 12);        // the last point at the start address
    EXPECT_EQ(f.exit_address, 0x40F0u);  // the Z at the end address is no exit
    EXPECT_EQ(f.exit->line, 18);
    ASSERT_EQ(f.locals.size(), 1u);
    EXPECT_EQ(f.locals[0].frame_offset, -2);
    EXPECT_EQ(f.locals[0].type_id, 11);
    EXPECT_EQ(d.code_low(), 0x4000u);
    // The function's end address, 0x4100, still belongs to the debugged code.
    EXPECT_TRUE(d.sld_pc_in_debugged_code(0x4100));
    ASSERT_EQ(d.sld_global_list().size(), 2u);
    // The symbol from the S:S record is shown with its module in front, and typ99-m, which no
    // record defines, leaves it without a type.
    EXPECT_EQ(d.sld_global_list()[1].shown_name(), "m:s");
    EXPECT_EQ(d.sld_global_list()[1].type_id, sld::kNoType);
    EXPECT_EQ(d.exec_point(), f.first);
    EXPECT_EQ(m->entry_line, 10);
    EXPECT_EQ(m->lines[11].point, m->points[1].get());
}

// An inner block's local is shown between its block's lines only; of two same names the inner
// block's, whose list is another one.
TEST_F(Reader, InnerBlockLocalsByTheLineOfThePc) {
    ASSERT_EQ(read("SX:C:s:_f\nSX:C:M:m$$DIR/m.c\n"
                   "SX:C:X:m:10:4:4000\nSX:C:X:m:12:4:4010\nSX:C:X:m:14:4:4020\n"
                   "SX:C:X:m:17:4:4030\nSX:C:F:m:_f:00004000:10\nSX:C:E:m:_f:00004100:20\n"
                   "SX:C:Z:m:19:0:4040\nSX:C:S:F:m:f:_f:(typ11)\n"
                   "SX:C:S:L:m:f:x:6:(typ11)\nSX:C:S:L:m:f:x:4:(typ11):11,15\n"
                   "SX:C:S:L:m:f:y:2:(typ11):13,16\nSX:C:T: typ11 I (2)\n"),
              1)
        << host.output;
    const sld::SldModule* m = d.sld_find_module("m");
    ASSERT_NE(m, nullptr);
    // Joins name and frame offset in list order, which tells the two x apart: "x4 y2 " is the
    // inner x at 4 followed by y at 2.
    const auto shown = [&](uint16_t pc) {
        t.pc = pc;
        std::string names;
        for (const sld::SldLocal& l : *d.sld_current_locals(m))
            names += l.name + std::to_string(l.frame_offset) + " ";
        return names;
    };
    EXPECT_EQ(shown(0x4000), "x6 ");
    EXPECT_EQ(shown(0x4012), "x4 ");  // inside the statement of line 12
    EXPECT_EQ(shown(0x4020), "x4 y2 ");
    EXPECT_EQ(shown(0x4030), "x6 ");
    EXPECT_EQ(shown(0x4040), "x6 ");  // the exit
    t.pc = 0x4010;
    const std::vector<sld::SldLocal>* inner = d.sld_current_locals(m);
    t.pc = 0x4014;
    EXPECT_EQ(d.sld_current_locals(m), inner);
    t.pc = 0x4000;
    EXPECT_NE(d.sld_current_locals(m), inner);
}

// The second F record replaces the start address and line of the first instead of adding a
// function. The low end of the code still keeps the first address, 0x1000.
TEST_F(Reader, RepeatedFunctionLinesUpdateOneFunction) {
    ASSERT_EQ(read("SX:C:s:_f\nSX:C:M:m$$DIR/m.c\nSX:C:F:m:_f:1000:1\nSX:C:F:m:_f:1004:3\n"
                   "SX:C:E:m:_f:1010:5\nSX:C:X:m:3:1:1004\n"),
              1);
    const sld::SldModule* m = d.sld_find_module("m");
    ASSERT_EQ(m->functions.size(), 1u);
    EXPECT_EQ(m->functions[0]->start_address, 0x1004u);
    EXPECT_EQ(m->functions[0]->start_line, 3);
    EXPECT_EQ(d.code_low(), 0x1000u);
}

// No function matches the named symbol or the first default, so the search ends at 'start'.
// Finding a name is not enough: with no X record there is no point to start from, and the read
// gives -1 after asking.
TEST_F(Reader, EntryFallsBackAndAsks) {
    EXPECT_EQ(read("SX:C:s:_nothere\nSX:C:M:m$$DIR/m.c\nSX:C:F:m:start:1000:1\n"
                   "SX:C:E:m:start:1010:2\n"),
              -1);
    EXPECT_NE(host.output.find("No user defined program entry, trying default 'startuplabel'\n"
                               "trying default 'start'\nEntry point 'start'\n"),
              std::string::npos)
        << host.output;
    // 'start' has no execution points, so there is no entry.
    EXPECT_EQ(host.boxes, "No entry symbol found, debug with Visual Simulator?\n");
}

TEST_F(Reader, StructuresOnContinuationLines) {
    // A backslash at the end of a line carries the record on to the next, so the four lines of
    // typ20-m make one structure with members at offsets 0 and 2.
    ASSERT_EQ(read("SX:C:s:_f\nSX:C:M:m$$DIR/m.c\nSX:C:F:m:_f:1000:1\nSX:C:E:m:_f:1010:2\n"
                   "SX:C:X:m:1:1:1000\nSX:C:T: typ5 S (2)\n"
                   "SX:C:T:m:typ20-m Z (4)S pt {\\\nx:(0):(typ5);\\\ny:(2):(typ5);\\\n}\n"
                   "SX:C:T:m:typ21-m a *(typ20-m)\n"
                   "SX:C:S:G:m:p:_p:00003000:(typ21-m)\n"),
              1)
        << host.output;
    const int s = d.types().sld_type_id("typ20-m");
    ASSERT_NE(d.types().sld_type_entry(s), nullptr);
    EXPECT_EQ(d.types().sld_type_entry(s)->members.size(), 2u);
    // The pointer to the structure is defined once the structure is.
    EXPECT_EQ(d.types().sld_pointee_type(d.sld_global_list()[0].type_id), s);
}

// The file stops after a continuation mark with the brace still open. Only the warning is checked,
// not the result of the read.
TEST_F(Reader, CutStructureWarns) {
    read(
        "SX:C:s:_f\nSX:C:M:m$$DIR/m.c\nSX:C:F:m:_f:1000:1\nSX:C:E:m:_f:1010:2\n"
        "SX:C:X:m:1:1:1000\nSX:C:T:m:typ20-m Z (4)S pt {\\\nx:(0):(typ5);\\\n");
    EXPECT_NE(host.output.find("Warning: Incomplete struct type description\n"), std::string::npos);
}

// Every line of a rich file cut at every length: the reader files what it can, never more.
TEST_F(Reader, CutLinesAreTolerated) {
    const std::vector<std::string> rows = {
        "SX:C:s:_f",
        "SX:C:M:m$$DIR/m.c",
        "SX:C:F:m:_f:00004000:10",
        "SX:C:E:m:_f:00004100:20",
        "SX:C:X:m:10:4:4000",
        "SX:C:Z:m:18:0:40F0",
        "SX:C:S:F:m:f:_f:(typ11)",
        "SX:C:S:L:m:f:i:-2:(typ11)",
        "SX:C:S:G:m:g:_g:00003000:(typ16-m)",
        "SX:C:S:S:m:s:00003002:(typ11)",
        "SX:C:T: typ11 I (2)",
        "SX:C:T:m:typ17-m a **(typ11)",
        "SX:C:T:m:typ18-m A (6)*(typ11)",
        "SX:C:T:m:typ19-m B (2,3:4)",
        "SX:C:T:m:typ16-m Z (4)S pt {\\",
        "x:(0,1:2):(typ19-m);\\",
        "}",
    };
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t cut = 0; cut <= rows[i].size(); ++cut) {
            // Only row i is shortened; the others stay whole and each keeps its newline. Cut 0
            // leaves an empty line and the last cut the whole row. Losing the final backslash of
            // the typ16-m row makes the member row after it stand alone.
            std::string text;
            for (size_t j = 0; j < rows.size(); ++j)
                text += (j == i ? rows[j].substr(0, cut) : rows[j]) + "\n";
            const int r = read(text);
            // Which of the two results comes back depends on the row that was cut, so both are
            // accepted.
            EXPECT_TRUE(r == 1 || r == -1) << rows[i].substr(0, cut);
        }
}

// A type record cut at its end, with or without a line end or a continuation mark.
TEST_F(Reader, TruncatedTypeRecordsEnd) {
    // Each tail is the very end of the file, since read() adds nothing after it. In the last one
    // the cut record falls inside a structure that is still open.
    for (const char* tail : {"SX:C:T", "SX:C:T\\\n", "SX:C:T\\", "SX:C:T:", "SX:C:T:\\\n",
                             "SX:C:T:m:typ16-m Z (4)S pt {\\\nSX:C:T\\\n"}) {
        const int r = read(std::string("S9030000FC\nSX:C:M:m$$DIR/m.c\n") + tail);
        EXPECT_TRUE(r == 1 || r == -1) << tail;
    }
}

// Load files and module sources that are no regular files are refused at once.
TEST_F(Reader, NonRegularFilesAreRefused) {
    // Reading /dev/zero to its end would never finish. The module is still filed, only without its
    // source.
    read("SX:C:s:_f\nSX:C:M:m$/dev/zero\nSX:C:F:m:_f:1000:1\nSX:C:X:m:1:1:1000\n");
    const sld::SldModule* m = d.sld_find_module("m");
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->source_loaded);
    const std::string fifo = dir + "/fifo.s19";
    ::mkfifo(fifo.c_str(), 0666);
    for (const std::string& path : {fifo, std::string("/dev/zero"), dir}) {
        host.output.clear();
        EXPECT_EQ(d.sld_read_debug_info(path), -1) << path;
        // The whole output is compared, so the refusal must come before the usual "Reading debug
        // info" line.
        EXPECT_EQ(host.output, "Can't open file '" + path + "': Not a regular file\n");
    }
}

// Mutated load files: every read ends with a session or a refusal.
TEST_F(Reader, MutatedFilesEnd) {
    const std::string golden =
        "S10B4000CF400086054220FDBB\nS9034000BC\nSX:C:s:_f\nSX:C:M:m$$DIR/m.c\n"
        "SX:A:M:a$$DIR/m.c\nSX:C:F:m:_f:00004000:10\nSX:C:E:m:_f:00004100:20\n"
        "SX:C:X:m:10:4:4000\nSX:A:X:a:3:4002\nSX:C:Z:m:18:0:40F0\n"
        "SX:C:S:F:m:f:_f:(typ11)\nSX:C:S:L:m:f:i:-2:(typ11)\n"
        "SX:C:S:G:m:g:_g:00003000:(typ16-m)\nSX:C:S:S:m:s:00003002:(typ17-m)\n"
        "SX:C:T: typ11 I (2)\nSX:C:T:m:typ17-m a **(typ11)\nSX:C:T:m:typ18-m A (6)*(typ11)\n"
        "SX:C:T:m:typ19-m B (2,3:4)\nSX:C:T:m:typ16-m Z (4)S pt {\\\nx:(0,1:2):(typ19-m);\\\n"
        "y:(2):(typ18-m);\\\n}\n";
    // The unchanged text must give a session first; otherwise the mutations would start from a
    // file that is refused anyway.
    ASSERT_EQ(read(golden), 1) << host.output;
    kit::testing::Mutator mutate(4242, "SX:CAMTXZFEsLG$\\(){};*-0123456789abcdef\r\n ");
    const int runs = kit::testing::mutation_runs();
    for (int i = 0; i < runs; ++i) {
        // The mutation comes before read() fills in the directory, so it can also damage the
        // "$DIR" placeholder and leave a path that names no source.
        const int r = read(mutate(golden));
        // Seed and run number go into the message so that a failing input can be produced again.
        EXPECT_TRUE(r == 1 || r == -1) << "seed " << mutate.seed() << " run " << i;
    }
}

TEST_F(Reader, RelativeSourcePaths) {
    // Paths starting with a dot are taken from the host's start directory, "/start". A leading "."
    // is dropped and its backslash kept, "../" is appended without being resolved, and an absolute
    // path stays as it is.
    read("SX:C:M:a$.\\x.c\nSX:C:M:b$../y.c\nSX:C:M:c$/abs/z.c\n");
    EXPECT_EQ(d.sld_find_module("a")->source_path, "/start\\x.c");
    EXPECT_EQ(d.sld_find_module("b")->source_path, "/start/../y.c");
    EXPECT_EQ(d.sld_find_module("c")->source_path, "/abs/z.c");
    // A source that can't be loaded doesn't remove its module.
    EXPECT_FALSE(d.sld_find_module("c")->source_loaded);
}

}  // namespace
