// The command-line debugger on the simulated chip: SCI 0 output on the standard output, the
// call chain of `where`, and the derivative (with its family) chosen by an option.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "sld/driver.h"
#include "tests/sld/build.h"
#include "tests/support/temp_dir.h"

namespace {

struct SldRun {
    int status = 0;
    std::string out, err;
};

SldRun sld(const std::vector<std::string>& args) {
    kit::StringSink o, e;
    SldRun r;
    r.status = sld::sld_driver(args, o, e);
    r.out = o.text();
    r.err = e.text();
    return r;
}

// `source` as dir/p.c, built with `options`; the load file's path.
std::string program(const std::string& name, const std::string& source,
                    const std::string& options = "") {
    const std::string dir = kit::testing::fresh_dir(name);
    { std::ofstream(dir + "/p.c", std::ios::binary) << source; }
    std::string log;
    EXPECT_TRUE(sldtest::build(dir, {dir + "/p.c"}, &log, options)) << log;
    return dir + "/prog.s19";
}

constexpr const char* kPrinting = R"(#include <stdio.h>
int n;
void show(int v)
{
    putchar('0' + v);
    n = v;
}
int fact(int k)
{
    if (k <= 1)
        return 1;
    return k * fact(k - 1);
}
int main(void)
{
    int i;
    puts("hello");
    for (i = 0; i < 3; i++)
        show(i);
    return fact(4);
}
)";

TEST(Target, Sci0OutputComesBeforeEachStopAndWhereShowsTheCallChain) {
    const std::string s19 = program("printing", kPrinting);
    const SldRun r = sld({s19, "break", "p.c:6", "run", "run", "where", "run", "run"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "at p.c:15\n"
              "hello\nat p.c:6\n"
              "at p.c:6\n#0 show at p.c:6\n#1 main at p.c:19\n"
              "0\nat p.c:6\n"  // a byte still in the transmitter shows at the next stop
              "1\nat p.c:6\n");
    // a recursion: every level its own frame, each caller at its call
    const SldRun f = sld({s19, "break", "p.c:11", "run", "run", "where"});
    EXPECT_EQ(f.out.substr(f.out.find("#0")),
              "#0 fact at p.c:11\n#1 fact at p.c:12\n#2 fact at p.c:12\n#3 fact at p.c:12\n"
              "#4 main at p.c:20\n");
}

TEST(Target, TheDerivativeOptionPicksTheFamily) {
    const std::string s19 = program("wide", R"(int count;
int main(void)
{
    int i;
    for (i = 0; i < 5; i++)
        count++;
    return count;
}
)",
                                    "-m-12x");
    const SldRun x = sld({"--derivative", "MC9S12XDP512", s19, "break", "p.c:7", "run", "run",
                       "print", "count"});
    EXPECT_EQ(x.status, 0) << x.err;
    EXPECT_EQ(x.out, "at p.c:3\nat p.c:7\ncount = 5\n");
    const SldRun bad = sld({"--derivative", "MC9S12XYZ", s19});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "sld: unknown derivative 'MC9S12XYZ'\n");
    const SldRun none = sld({"--derivative"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err.substr(0, 31), "sld: --derivative needs a name\n");
}

}  // namespace
