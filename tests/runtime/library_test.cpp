// Start-up code and the C library modules, run from small assembled programs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/runtime/program.h"
#include "tests/support/files.h"

namespace {

using rttest::Program;

// The start-up code clears bss, keeps loaded data and ends at __lowexit with main's value in D.
TEST(Startup, ClearsBssAndReturnsMainsValue) {
    const char* prog =
        "        export  _main, cnt, tab\n"
        "        text\n"
        "_main:  ldd     cnt\n"    // 0 after the start-up code
        "        addd    tab+2\n"  // initialised data
        "        addd    #$1200\n"
        "        rts\n"
        "        segment data\n"
        "tab:    fdb     $1111,$0034\n"
        "        segment bss\n"
        "cnt:    ds      2\n"
        "        ds      40\n";
    Program p;
    p.ram_fill = 0xA5;  // what an earlier run may have left
    rttest::build_and_run(&p, rttest::fresh_dir("startup"), {{"prog", prog}}, {});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.sim.regs().d(), 0x1234);
    EXPECT_EQ(p.sim.regs().sp, 0x4000);
    const uint32_t pad = p.symbols["cnt"] + 2;
    for (uint32_t a = pad; a < pad + 40; ++a) ASSERT_EQ(p.byte(a), 0) << std::hex << a;
    EXPECT_EQ(p.byte(pad + 40), 0xA5) << "bss clearing stops at its end";
}

// A ROM link (-P) relocates data for the RAM after bss; the start-up code copies it there.
TEST(Startup, CopiesDataOfARomLink) {
    const char* prog =
        "        export  _main, tab, cnt\n"
        "        text\n"
        "_main:  ldd     tab+2\n"
        "        addd    cnt\n"
        "        rts\n"
        "        segment data\n"
        "tab:    fdb     $1111,$4321\n"
        "        segment bss\n"
        "cnt:    ds      2\n";
    Program p;
    p.link_options = "-P";
    p.ram_fill = 0xA5;
    rttest::build_and_run(&p, rttest::fresh_dir("romdata"), {{"prog", prog}}, {});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.sim.regs().d(), 0x4321);
    const uint32_t copy = p.symbols["cnt"] + 2;  // data runs right after bss
    EXPECT_EQ(p.word(copy), 0x1111);
    EXPECT_EQ(p.word(copy + 2), 0x4321);
    EXPECT_NE(p.map.find("'tab', but referenced at"), std::string::npos) << p.map;
}

// C library routines called with the compiler's argument layout (first argument lowest).
TEST(CLibrary, StringAndMemoryFunctions) {
    const char* prog =
        "        export  _main, out, buf, res\n"
        "        text\n"
        "_main:  ldd     #5\n"  // memcpy(buf, src, 5)
        "        pshd\n"
        "        ldd     #src\n"
        "        pshd\n"
        "        ldd     #buf\n"
        "        pshd\n"
        "        jsr     _memcpy\n"
        "        leas    6,sp\n"
        "        ldd     #src\n"  // strlen(src)
        "        pshd\n"
        "        jsr     _strlen\n"
        "        leas    2,sp\n"
        "        std     res\n"
        "        ldd     #src\n"  // strcmp(src, oth) < 0
        "        pshd\n"
        "        ldd     #oth\n"
        "        pshd\n"
        "        jsr     _strcmp\n"  // strcmp(oth, src): 'h' > 'e'
        "        leas    4,sp\n"
        "        std     res+2\n"
        "        ldd     #3\n"  // memset(out, 'z', 3)
        "        pshd\n"
        "        ldd     #$7A\n"
        "        pshd\n"
        "        ldd     #out\n"
        "        pshd\n"
        "        jsr     _memset\n"
        "        leas    6,sp\n"
        "        ldd     #src\n"  // strcat(out, src)
        "        pshd\n"
        "        ldd     #out\n"
        "        pshd\n"
        "        jsr     _strcat\n"
        "        leas    4,sp\n"
        "        ldd     #4\n"  // memmove(out+1, out, 4): overlapping upwards
        "        pshd\n"
        "        ldd     #out\n"
        "        pshd\n"
        "        ldd     #out+10\n"
        "        pshd\n"
        "        jsr     _memmove\n"
        "        leas    6,sp\n"
        "        ldd     #$63\n"  // strchr(src, 'c')
        "        pshd\n"
        "        ldd     #src\n"
        "        pshd\n"
        "        jsr     _strchr\n"
        "        leas    4,sp\n"
        "        subd    #src\n"
        "        std     res+4\n"
        "        ldd     #3\n"  // memcmp(src, oth, 3)
        "        pshd\n"
        "        ldd     #oth\n"
        "        pshd\n"
        "        ldd     #src\n"
        "        pshd\n"
        "        jsr     _memcmp\n"
        "        leas    6,sp\n"
        "        std     res+6\n"
        "        rts\n"
        "        segment rodata\n"
        "src:    fcb     $61,$62,$63,$64,$65,$66,$67,0\n"
        "oth:    fcb     $61,$62,$68,0\n"
        "        segment bss\n"
        "buf:    ds      8\n"
        "out:    ds      16\n"
        "res:    ds      8\n";
    Program p;
    rttest::build_and_run(&p, rttest::fresh_dir("clib"), {{"prog", prog}}, {"libc.e12"});
    ASSERT_EQ(p.error, "");
    const uint32_t buf = p.symbols["buf"], out = p.symbols["out"], res = p.symbols["res"];
    std::string b, o;
    for (int i = 0; i < 5; ++i) b += static_cast<char>(p.byte(buf + i));
    EXPECT_EQ(b, "abcde");
    EXPECT_EQ(p.byte(buf + 5), 0) << "memcpy copies n bytes only";
    EXPECT_EQ(p.word(res), 7);      // strlen
    EXPECT_EQ(p.word(res + 2), 1);  // strcmp("abh", "abcdefg")
    for (uint32_t i = 0; i < 10; ++i) o += static_cast<char>(p.byte(out + i));
    EXPECT_EQ(o, std::string("zzzabcdefg"));  // memset, then strcat
    EXPECT_EQ(p.byte(out + 10), 'z');         // memmove copied "zzza"
    EXPECT_EQ(p.byte(out + 13), 'a');
    EXPECT_EQ(p.word(res + 4), 2);       // strchr found 'c' at index 2
    EXPECT_EQ(p.word(res + 6), 0xFFFF);  // memcmp("abc", "abh") < 0
}

using kit::testing::read_file;

// Names of the G: records of an archive, and its count of debug lines.
std::vector<std::string> archive_globals(const std::string& text, int* debug_lines) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    *debug_lines = 0;
    while (std::getline(in, line)) {
        if (line.rfind("G:", 0) == 0) out.push_back(line.substr(line.rfind(':') + 1));
        if (line.rfind("SY:", 0) == 0) ++*debug_lines;
    }
    return out;
}

// A C program links all four libraries of a set (the C IDE always adds libcc): no symbol may
// stand in two of them, or the link warns of multiple instances. The debug set carries the
// modules' debug lines and the same definitions.
TEST(Libraries, EachRoutineInOneLibraryDebugSetWithDebugLines) {
    const std::string dir = std::string(KIT_BINARY_DIR) + "/lib/vek12/";
    const std::pair<const char*, const char*> sets[] = {
        {"libc", "libcd"}, {"libe", "libed"}, {"libcc", "libccd"}, {"librtk", "librtkd"}};
    std::map<std::string, std::string> owner;
    for (const auto& [plain, debug] : sets) {
        int plain_debug = 0, debug_lines = 0;
        const std::vector<std::string> p =
            archive_globals(read_file(dir + plain + ".e12"), &plain_debug);
        const std::vector<std::string> d =
            archive_globals(read_file(dir + debug + ".e12"), &debug_lines);
        EXPECT_FALSE(p.empty()) << plain;
        EXPECT_EQ(p, d) << debug;
        EXPECT_EQ(plain_debug, 0) << plain;
        EXPECT_GT(debug_lines, 0) << debug;
        for (const std::string& name : p) {
            const auto [it, fresh] = owner.emplace(name, plain);
            EXPECT_TRUE(fresh) << name << " in " << it->second << " and " << plain;
        }
    }
    for (const char* routine : {"mulf", "divf", "mulu32", "divs32", "_strlen", "_putchar"})
        EXPECT_TRUE(owner.count(routine)) << routine;
}

// The preprocessor wrapper: no host macros or headers, the kit's headers and names.
TEST(CppWrapper, TargetNamesAndHeadersOnly) {
    const std::string dir = rttest::fresh_dir("cpp");
    std::ofstream(dir + "/t.c")
        << "#include <stdint.h>\n#include <stdarg.h>\n"
           "int16_t a = __VEK12;\n"
           "#if defined(__GNUC__) || defined(__x86_64__) || defined(__linux__)\n"
           "host\n#endif\n"
           "int32_t b = INT16_MAX;\n"
           "int c = __STDC__;\n";
    std::string log;
    const std::string cpp = std::string(KIT_BINARY_DIR) + "/apps/cpp";
    // The names the C IDE passes; the preprocessor defines __STDC__ itself, without a warning.
    ASSERT_EQ(
        rttest::run_command("\"" + cpp + "\" -D_DEBUG -D__VEK -D__IIS -D__VEK12 -D_C_COMPILED \"" +
                                dir + "/t.c\" \"" + dir + "/t.i\"",
                            &log),
        0)
        << log;
    EXPECT_EQ(log, "");
    const std::string out = read_file(dir + "/t.i");
    EXPECT_NE(out.find("short int16_t"), std::string::npos) << out;
    EXPECT_NE(out.find("int16_t a = 1;"), std::string::npos) << out;
    EXPECT_NE(out.find("int32_t b = 32767;"), std::string::npos) << out;
    EXPECT_NE(out.find("int c = 1;"), std::string::npos) << out;
    EXPECT_EQ(out.find("host"), std::string::npos) << out;
    EXPECT_NE(out.find("# 1 \""), std::string::npos) << "line markers for the compiler";
    log.clear();
    std::ofstream(dir + "/bad.c") << "#include <stdlib_none.h>\n";
    EXPECT_NE(
        rttest::run_command("\"" + cpp + "\" \"" + dir + "/bad.c\" \"" + dir + "/bad.i\"", &log),
        0);
}

}  // namespace
