// Small C programs through the whole chain (cpp, dorn12, sel12 -e -g, trl with the start-up
// code and the libraries) run in the simulator, against the same source built for the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/runtime/asop_table.h"
#include "tests/runtime/program.h"
#include "tests/support/files.h"

namespace {

// Return value (as int16) and res[] as the host computes them (KIT_HOST defined).
bool host_results(const std::string& dir, const std::string& src, std::vector<long>* out,
                  std::string* log) {
    std::ofstream(dir + "/driver.c")
        << "#define KIT_HOST 1\n#include <stdio.h>\n#define main prog_main\n#include \"" << src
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

// The program `src` built in `dir` with `options` leaves the host's return value and res[].
void expect_host_results(const std::string& dir, const std::string& src, const char* options) {
    std::vector<long> want;
    std::string log;
    ASSERT_TRUE(host_results(dir, src, &want, &log)) << log;

    rttest::Program p;
    std::string assembly;
    rttest::compile_and_run_c(&p, dir, src, options, &assembly);
    ASSERT_EQ(p.error, "") << assembly;
    ASSERT_TRUE(p.symbols.count("_res")) << p.map;
    const uint32_t res = p.symbols["_res"];
    EXPECT_EQ(static_cast<int16_t>(p.sim.regs().d()), want[0]) << "return value\n" << assembly;
    for (size_t i = 1; i < want.size(); ++i)
        EXPECT_EQ(static_cast<int32_t>(p.quad(res + static_cast<uint32_t>(4 * (i - 1)))), want[i])
            << "res[" << i - 1 << "]\n"
            << assembly;
}

class E2e : public ::testing::TestWithParam<Build> {};

TEST_P(E2e, ResultsEqualTheHost) {
    const std::string src = std::string(KIT_FIXTURES) + "/e2e/" + GetParam().program + ".c";
    expect_host_results(rttest::fresh_dir("e2e_" + label(GetParam())), src, GetParam().options);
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
        for (const char* options : rttest::kCompilerModes) out.push_back({program, options});
    for (const Build& b : kMoreBuilds) out.push_back(b);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Programs, E2e, ::testing::ValuesIn(all_builds()), build_name);

// The compound-assignment table, one program per left type and group of right types ("int_2"),
// in each mode.
class AsopTable : public ::testing::TestWithParam<Build> {};

TEST_P(AsopTable, ResultsEqualTheHost) {
    const std::string& name = GetParam().program;
    const size_t cut = name.rfind('_');
    int left = 0;
    while (name.compare(0, cut, rttest::kAsopLeftTypes[left]) != 0) ++left;
    const std::string dir = rttest::fresh_dir("asop_" + label(GetParam()));
    const std::string src = dir + "/table.c";
    std::ofstream(src) << rttest::asop_table_program(left, std::stoi(name.substr(cut + 1)));
    expect_host_results(dir, src, GetParam().options);
}

std::vector<Build> table_builds() {
    std::vector<Build> out;
    for (const char* left : rttest::kAsopLeftTypes)
        for (int group = 0; group < rttest::kAsopRightGroups; ++group)
            for (const char* options : rttest::kCompilerModes)
                out.push_back({std::string(left) + "_" + std::to_string(group), options});
    return out;
}

INSTANTIATE_TEST_SUITE_P(LeftTypes, AsopTable, ::testing::ValuesIn(table_builds()), build_name);

}  // namespace
