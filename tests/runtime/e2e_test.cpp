// Small C programs through the whole chain (cpp, dorn12, sel12 -e -g, trl with the start-up
// code and the libraries) run in the simulator, against the same source built for the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/runtime/program.h"
#include "tests/support/files.h"

namespace {

using kit::testing::read_file;

// Return value (as int16) and res[] as the host computes them.
bool host_results(const std::string& dir, const std::string& src, std::vector<long>* out,
                  std::string* log) {
    std::ofstream(dir + "/driver.c")
        << "#include <stdio.h>\n#define main prog_main\n#include \"" << src
        << "\"\n#undef main\nint main(void) {\n  int r = prog_main();\n"
           "  printf(\"%d\", (int)(int16_t)r);\n"
           "  for (unsigned i = 0; i < sizeof res / sizeof res[0]; ++i) printf(\" %ld\", "
           "(long)res[i]);\n"
           "  printf(\"\\n\");\n  return 0;\n}\n";
    if (rttest::run_command("gcc -w -O0 -o \"" + dir + "/host\" \"" + dir + "/driver.c\"", log) !=
        0)
        return false;
    std::string text;
    if (rttest::run_command("\"" + dir + "/host\"", &text) != 0) return false;
    std::istringstream in(text);
    long v;
    while (in >> v) out->push_back(v);
    return !out->empty();
}

// A program and the compiler options of one build of it.
struct Build {
    std::string program;
    const char* options;
};

std::string label(const Build& b) {
    std::string mode = b.options;
    for (char& ch : mode)
        if (ch == '-' || ch == ' ') ch = '_';
    return b.program + (mode.empty() ? "_plain" : mode);
}

std::string build_name(const ::testing::TestParamInfo<Build>& info) { return label(info.param); }
void PrintTo(const Build& b, std::ostream* os) { *os << label(b); }

class E2e : public ::testing::TestWithParam<Build> {};

TEST_P(E2e, ResultsEqualTheHost) {
    const std::string name = GetParam().program;
    const std::string src = std::string(KIT_FIXTURES) + "/e2e/" + name + ".c";
    const std::string dir = rttest::fresh_dir("e2e_" + label(GetParam()));
    const std::string bin = std::string(KIT_BINARY_DIR) + "/apps/";
    std::string log;
    ASSERT_EQ(rttest::run_command("\"" + bin + "cpp\" \"" + src + "\" \"" + dir + "/p.i\"", &log),
              0)
        << log;
    ASSERT_EQ(rttest::run_command("cd \"" + dir + "\" && \"" + bin + "dorn12\" " +
                                      GetParam().options + " p.i p.s12",
                                  &log),
              0)
        << log;
    const std::string assembly = read_file(dir + "/p.s12");
    EXPECT_EQ(assembly.find("OP_ERROR"), std::string::npos) << assembly;
    EXPECT_EQ(assembly.find("CGERR"), std::string::npos) << assembly;
    EXPECT_EQ(assembly.find("INVALID MODE"), std::string::npos) << assembly;

    std::vector<long> want;
    ASSERT_TRUE(host_results(dir, src, &want, &log)) << log;

    rttest::Program p;
    p.asm_options = "-g";
    p.link_options = "-g";
    p.ram_fill = 0x5A;  // data the program does not set reads as garbage, not as zeros
    p.hcs12x = std::string(GetParam().options).find("-m-12x") != std::string::npos;
    rttest::build_and_run(&p, dir, {{"p", assembly}}, {"libc.e12", "libe.e12", "libcc.e12"},
                          5000000);
    ASSERT_EQ(p.error, "") << assembly;
    ASSERT_TRUE(p.symbols.count("_res")) << p.map;
    const uint32_t res = p.symbols["_res"];
    EXPECT_EQ(static_cast<int16_t>(p.sim.regs().d()), want[0]) << "return value\n" << assembly;
    for (size_t i = 1; i < want.size(); ++i)
        EXPECT_EQ(static_cast<int32_t>(p.quad(res + static_cast<uint32_t>(4 * (i - 1)))), want[i])
            << "res[" << i - 1 << "]\n"
            << assembly;
}

// Every program of the fixture folder, in name order.
std::vector<std::string> programs() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(std::string(KIT_FIXTURES) + "/e2e"))
        if (e.path().extension() == ".c") out.push_back(e.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Builds in other modes where a program's area depends on them (char arithmetic without
// promotion).
const Build kMoreBuilds[] = {{"reload", "-Oni"},  {"reload", "-O -Oni"}, {"bytes", "-Oni"},
                             {"opforms", "-Oni"}, {"byteshift", "-Oni"}, {"byteshift", "-O -Oni"}};

// Every program in each optimisation mode.
std::vector<Build> all_builds() {
    std::vector<Build> out;
    for (const std::string& program : programs())
        for (const char* options : {"", "-O", "-Osp", "-m-12x"}) out.push_back({program, options});
    for (const Build& b : kMoreBuilds) out.push_back(b);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Programs, E2e, ::testing::ValuesIn(all_builds()), build_name);

}  // namespace
