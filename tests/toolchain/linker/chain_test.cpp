// Programs through the whole chain (cpp, dorn12, sel12, trl with the start-up module and the
// default script) run in the simulator: far calls into banked pages, ROM links, and what the
// debugger reads of an assembly source with an include file.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "sld/sld.h"
#include "tests/runtime/program.h"
#include "tests/sld/helpers.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "util/path.h"

namespace {

using kit::testing::read_file;

const std::string kApps = std::string(KIT_BINARY_DIR) + "/apps/";

// Compiles C source into assembly text in `dir`; empty with *log set when a step fails.
std::string compile(const std::string& dir, const std::string& source, std::string* log) {
    sldtest::write_file(dir + "/p.c", source);
    if (rttest::run_command("\"" + kApps + "cpp\" \"" + dir + "/p.c\" \"" + dir + "/p.i\"", log) !=
            0 ||
        rttest::run_command("cd \"" + dir + "\" && \"" + kApps + "dorn12\" p.i p.s12", log) != 0)
        return {};
    return read_file(dir + "/p.s12");
}

// The address after "'name', but referenced at " in a ROM link's map, or 0.
uint32_t referenced_at(const std::string& map, const std::string& name) {
    const std::string key = "'" + name + "', but referenced at ";
    const size_t at = map.find(key);
    return at == std::string::npos
               ? 0u
               : static_cast<uint32_t>(std::stoul(map.substr(at + key.size(), 8), nullptr, 16));
}

// Two far functions in two banked pages of the MC9S12DG256 FLASH; the second calls the first.
const char* const kBankedCalls =
    "#pragma CODE_SEG far bank1\n"
    "int f1(int a, int b) { return a * 3 + b; }\n"
    "#pragma CODE_SEG far bank2\n"
    "int f2(int a) { return f1(a, 1) + 100; }\n"
    "#pragma CODE_SEG default\n"
    "int main(void) { return f1(4, 5) + f2(2); }\n";
const char* const kBankedScript =
    "group(x, BANK1) { bank1 }\n"
    "group(x, BANK2) { bank2 }\n"
    "layout { 0x388000, 0x38BFFF <= BANK1, 0x398000, 0x39BFFF <= BANK2 }\n";

struct ChainRun {
    const char* name;
    const char* source;
    const char* link_options;
    int16_t result;    // main's value
    const char* data;  // with -P: the initialised variable read back from its RAM copy
    uint16_t value;
};

void PrintTo(const ChainRun& r, std::ostream* os) { *os << r.name; }

class Chain : public ::testing::TestWithParam<ChainRun> {};

TEST_P(Chain, MainReturnsItsValue) {
    const ChainRun& c = GetParam();
    const std::string dir = rttest::fresh_dir(std::string("chain_") + c.name);
    sldtest::write_file(dir + "/banked.lsc", kBankedScript);
    std::string log;
    const std::string assembly = compile(dir, c.source, &log);
    ASSERT_FALSE(assembly.empty()) << log;
    rttest::Program p;
    p.link_options = c.link_options;
    p.ram_fill = 0x5A;  // what the start-up code does not copy reads as garbage
    rttest::build_and_run(&p, dir, {{"p", assembly}}, {"libc.e12"});
    ASSERT_EQ(p.error, "") << assembly;
    EXPECT_EQ(static_cast<int16_t>(p.sim.regs().d()), c.result) << assembly << p.map;
    if (c.data != nullptr) {
        const uint32_t copy = referenced_at(p.map, c.data);
        EXPECT_GE(copy, 0x3400u) << p.map;  // in RAM, after bss (never the register block)
        EXPECT_EQ(p.word(copy), c.value) << p.map;
    }
}

const ChainRun kRuns[] = {
    {"banked_far_calls", kBankedCalls, "-i banked.lsc", 17 + 107, nullptr, 0},
    {"rom_empty_bss", "short g = 5;\nshort main(void) { return g; }\n", "-P", 5, "_g", 5},
    {"rom_with_bss",
     "short g = 5, h = 7;\nshort b;\nshort main(void) { b = g + 1; return b + h; }\n", "-P", 13,
     "_h", 7},
};

INSTANTIATE_TEST_SUITE_P(Programs, Chain, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<ChainRun>& i) { return i.param.name; });

TEST(ChainFarCall, TheLoadFileHoldsEachCalleesPage) {
    const std::string dir = rttest::fresh_dir("chain_far_pages");
    sldtest::write_file(dir + "/banked.lsc", kBankedScript);
    std::string log;
    const std::string assembly = compile(dir, kBankedCalls, &log);
    ASSERT_FALSE(assembly.empty()) << log;
    rttest::Program p;
    p.link_options = "-i banked.lsc";
    rttest::build_and_run(&p, dir, {{"p", assembly}}, {"libc.e12"});
    ASSERT_EQ(p.error, "");
    // CALL $8000,$38 from main and from bank2, CALL $8000,$39 from main.
    const std::string s19 = read_file(dir + "/prog.s19");
    size_t calls38 = 0;
    for (size_t at = s19.find("4A800038"); at != std::string::npos;
         at = s19.find("4A800038", at + 1))
        ++calls38;
    EXPECT_EQ(calls38, 2u) << s19;
    EXPECT_NE(s19.find("4A800039"), std::string::npos) << s19;
    EXPECT_NE(p.map.find("00388000 "), std::string::npos) << p.map;
}

TEST(ChainFrame, ALargestFrameAssembles) {
    // 65535 bytes of locals are accepted and assemble (SP wraps at 16 bits, so the frame is one
    // LEAS of the offset's 16-bit form; such a frame covers the whole address space, so it cannot
    // run); one byte more ends the compilation.
    const std::string dir = rttest::fresh_dir("chain_frame");
    std::string log;
    const std::string assembly =
        compile(dir, "int main(void) { char a[65535]; a[0] = 1; return a[0]; }\n", &log);
    ASSERT_FALSE(assembly.empty()) << log;
    EXPECT_EQ(log.find("Internal Error"), std::string::npos) << log;
    EXPECT_NE(assembly.find("\tLEAS\t1,SP\n\tLDAB\t#1\n\tSTAB\t0,SP\n"), std::string::npos)
        << assembly;
    EXPECT_EQ(rttest::run_command("cd \"" + dir + "\" && \"" + kApps + "sel12\" p.s12", &log), 0)
        << log;
    log.clear();
    EXPECT_TRUE(
        compile(dir, "int main(void) { char a[65536]; a[0] = 1; return a[0]; }\n", &log).empty());
    EXPECT_NE(log.find("Out of local stack, (1 bytes)"), std::string::npos) << log;
}

TEST(ChainDebug, AnIncludedFileIsASourceOfItsOwn) {
    // An assembly program whose subroutine comes from an include file: the debugger opens the
    // include file at the subroutine's own lines and finds the static table at its address.
    const std::string dir = rttest::fresh_dir("chain_debug");
    std::string log;
    sldtest::write_file(dir + "/lib.inc",
                        "sub:\tldd #1\n\taddd tab\n\trts\nsub_end:\n\tfunction sub, sub_end\n");
    rttest::Program p;
    p.asm_options = "-g";
    p.link_options = "-g";
    rttest::build_and_run(&p, dir,
                          {{"m",
                            "\texport _main\n\ttext\n_main:\tjsr sub\n\trts\nmain_end:\n"
                            "\tinclude \"lib.inc\"\n\tfunction _main, main_end\n"
                            "\tsegment data\ntab:\tfdb 41\narr:\tfcb 1,2,3\n"}},
                          {});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.sim.regs().d(), 42);
    const std::string s19 = read_file(dir + "/prog.s19");
    const uint32_t sub = p.symbols["sub"];
    EXPECT_NE(s19.find(kit::format("SX:A:F:lib:sub:%X:1\n", sub)), std::string::npos) << s19;
    EXPECT_NE(s19.find(kit::format("SX:A:X:lib:2:%X\n", sub + 3)), std::string::npos) << s19;

    // The debugger starts at the start-up code's entry: link again after its debug build.
    const std::string root = KIT_BINARY_DIR;
    ASSERT_EQ(rttest::run_command("cd \"" + dir + "\" && \"" RT_TRL "\" -g -I \"" + root +
                                      "/config/vek12\" -i default.lsc -o dbg.s19 \"" + root +
                                      "/runtime/obj/debug/_startup.o12\" m.o12",
                                  &log),
              0)
        << log;
    sldtest::FakeTarget t;
    sldtest::RecordingHost host;
    sld::Debugger d{t, host};
    ASSERT_EQ(d.sld_read_debug_info(dir + "/dbg.s19"), 1) << host.output;
    const sld::SldModule* lib = d.sld_find_module("lib");
    ASSERT_NE(lib, nullptr) << s19;
    EXPECT_TRUE(lib->source_loaded) << lib->source_path;
    EXPECT_EQ(lib->file_name, "lib.inc");
    ASSERT_EQ(lib->functions.size(), 1u);
    EXPECT_EQ(lib->functions[0]->label, "sub");
    EXPECT_EQ(lib->functions[0]->start_line, 1);
    EXPECT_EQ(lib->functions[0]->start_address, sub);
    ASSERT_EQ(lib->points.size(), 3u);
    EXPECT_EQ(lib->lines[1].point->address, sub + 3);  // addd tab
    const sld::SldModule* m = d.sld_find_module("m");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->points.size(), 2u);  // the include's lines are not the main file's
    int found = 0;
    for (const sld::SldGlobal& g : d.sld_global_list()) {
        if (g.shown_name() == "m:tab") {
            ++found;
            EXPECT_EQ(p.word(g.address), 41);
        }
        if (g.shown_name() == "m:arr") {
            ++found;
            EXPECT_EQ(p.byte(g.address + 2), 3);
            EXPECT_NE(g.type_id, sld::kNoType);
        }
    }
    EXPECT_EQ(found, 2) << s19;
}

}  // namespace

// Folders as deep as the system lets a path go: a C program and an assembly include build, run,
// and the debugger finds both sources, even where a module record is longer than 1 KiB.
TEST(ChainDeepFolder, BuildsRunsAndDebugs) {
    for (const size_t depth : {600, 2100}) {
        const std::string dir =
            kit::testing::long_dir(rttest::fresh_dir("chain_deep"), depth) + "/prog";
        std::filesystem::create_directories(dir);
        std::string log;
        const std::string assembly =
            compile(dir, "int add(int a, int b) { return a + b; }\n", &log);
        ASSERT_FALSE(assembly.empty()) << depth << log;
        ASSERT_NE(assembly.find(dir + "/p.c"), std::string::npos) << depth << assembly;
        sldtest::write_file(dir + "/lib.inc", "sub:\tldd #40\n\trts\n");
        rttest::Program p;
        p.asm_options = "-g";
        p.link_options = "-g";
        rttest::build_and_run(&p, dir,
                              {{"p", assembly},
                               {"m",
                                "\texport _main\n\ttext\n_main:\tjsr sub\n\taddd #2\n\trts\n"
                                "\tinclude \"" +
                                    dir + "/lib.inc\"\n"}},
                              {});
        ASSERT_EQ(p.error, "") << depth;
        EXPECT_EQ(p.sim.regs().d(), 42) << depth;

        // the debugger starts at the debug start-up code's entry
        const std::string root = KIT_BINARY_DIR;
        ASSERT_EQ(rttest::run_command("cd \"" + dir + "\" && \"" RT_TRL "\" -g -I \"" + root +
                                          "/config/vek12\" -i default.lsc -o dbg.s19 \"" + root +
                                          "/runtime/obj/debug/_startup.o12\" p.o12 m.o12",
                                      &log),
                  0)
            << depth << log;
        sldtest::FakeTarget t;
        sldtest::RecordingHost host;
        sld::Debugger d{t, host};
        ASSERT_EQ(d.sld_read_debug_info(dir + "/dbg.s19"), 1) << depth << host.output;
        for (const auto& [module, source] :
             {std::pair{"p", "/p.c"}, {"m", "/m.s12"}, {"lib", "/lib.inc"}}) {
            const sld::SldModule* m = d.sld_find_module(module);
            ASSERT_NE(m, nullptr) << depth << module;
            EXPECT_EQ(m->source_path, dir + source) << depth;
            EXPECT_TRUE(m->source_loaded) << depth << module;
        }
    }
}

// A path longer than the system allows is refused by name, and nothing is written.
TEST(ChainDeepFolder, APathPastTheSystemLimitIsRefused) {
    const std::string dir = rttest::fresh_dir("chain_too_deep");
    const std::string source = dir + "/" + std::string(kit::kPathMax, 'x') + ".s12";
    std::string log;
    rttest::run_command("cd \"" + dir + "\" && \"" RT_SEL12 "\" \"" + source + "\"", &log);
    EXPECT_NE(log.find("Can't open '" + source + "': File name too long"), std::string::npos)
        << log;
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}
