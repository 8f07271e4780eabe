// The command-line debugger on the simulated chip: SCI 0 output on the standard output, the
// call chain of `where`, and the derivative (with its family) chosen by an option.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "platform/wirebox/library.h"
#include "sim/run.h"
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
    const SldRun x = sld(
        {"--derivative", "MC9S12XDP512", s19, "break", "p.c:7", "run", "run", "print", "count"});
    EXPECT_EQ(x.status, 0) << x.err;
    EXPECT_EQ(x.out, "at p.c:3\nat p.c:7\ncount = 5\n");
    const SldRun bad = sld({"--derivative", "MC9S12XYZ", s19});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "sld: unknown derivative 'MC9S12XYZ'\n");
    const SldRun none = sld({"--derivative"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err.substr(0, 31), "sld: --derivative needs a name\n");
}

// A target descriptor names the chip, and with it the family; its console on SCI 0 shows
// the program's output.
TEST(Target, TheSetupOptionPicksTheChipOfTheDescriptor) {
    const std::string s19 = program("wide_setup", kPrinting, "-m-12x");
    const std::string x =
        std::string(KIT_SOURCE_DIR) + "/runtime/config/targets/xdp512_ports.hc12sim";
    const SldRun r = sld({"--setup", x, s19, "break", "p.c:6", "run", "run", "print", "n"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "at p.c:15\nhello\nat p.c:6\nn = 0\n");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } bad[] = {
        {{"--setup", "no/such.hc12sim", s19}, "sld: can't open 'no/such.hc12sim': "},
        {{"--setup", x, "--derivative", "MC9S12XDP512", s19},
         "sld: --setup names the chip; give no --derivative with it\n"},
        {{"--setup"}, "sld: --setup needs a file\n"},
    };
    for (const Case& c : bad) {
        const SldRun b = sld(c.args);
        EXPECT_EQ(b.status, 1);
        EXPECT_EQ(b.err.substr(0, c.err.size()), c.err);
    }
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The address of a symbol in a map file, or -1.
long map_address(const std::string& map, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(map, m, std::regex("([0-9A-F]{8}) '" + name + "'"))) return -1;
    return std::stol(m[1], nullptr, 16);
}

// The timer template on the board: the monitor in flash loads the program through SCI 0, the
// vector's bytes go into the monitor's RAM vector table, and the RTI counts through it.
TEST(Target, TheMonitorLoadsTheVectorsOfANamedInterruptFunction) {
    const std::string dir = kit::testing::fresh_dir("board_rti");
    std::string log;
    ASSERT_TRUE(sldtest::build(
        dir, {std::string(KIT_BINARY_DIR) + "/templates/vek12_timer_interrupt/main.c"}, &log))
        << log;
    const std::string map = read_text(dir + "/prog.map");
    const long isr = map_address(map, "_rti_isr"), ticks = map_address(map, "_ticks");
    ASSERT_GT(isr, 0) << map;
    ASSERT_GT(ticks, 0) << map;
    std::string records;  // the terminal sends each record with a CR
    for (char c : read_text(dir + "/prog.s19"))
        if (c != '\r') records += c == '\n' ? '\r' : c;

    wbox::Library box;
    kit::StringSink out, messages;
    sim::Cpu12Target t(box, out, messages);
    auto* console = box.device_as<wbox::Console>(t.connect_device(wbox::kConsole, sim::kSci0));
    ASSERT_NE(console, nullptr);
    console->set_key_gap(1000);
    ASSERT_EQ(t.sim_preload_monitor((std::string(KIT_BINARY_DIR) + "/apps").c_str()), 0)
        << messages.text();
    t.onchip.sim_device_reset(true);
    auto run_until = [&](const std::string& text) {
        sim::RunLimit limit;
        limit.max_instructions = 2000;
        limit.breakpoints = false;
        for (int done = 0; done < 4000000; done += 2000) {
            if (console->screen().find(text) != std::string::npos) return true;
            t.run.sim_run(limit);
        }
        return console->screen().find(text) != std::string::npos;
    };
    ASSERT_TRUE(run_until("> ")) << console->screen();
    console->type_text("l\r");
    ASSERT_TRUE(run_until("Loading\r\n")) << console->screen();
    console->type_text(records);
    ASSERT_TRUE(run_until("start ")) << console->screen();
    ASSERT_TRUE(run_until("> ")) << console->screen();
    // the flash keeps the monitor's vector; the RAM table has the program's
    uint8_t hi = 0, lo = 0;
    t.sim.bus().sim_mem_peek(0xFFF0, &hi);
    t.sim.bus().sim_mem_peek(0xFFF1, &lo);
    EXPECT_NE(hi << 8 | lo, isr);
    EXPECT_GE(hi << 8 | lo, 0xF000);
    t.sim.bus().sim_mem_peek(0x3D70, &hi);
    t.sim.bus().sim_mem_peek(0x3D71, &lo);
    EXPECT_EQ(hi << 8 | lo, isr);
    console->clear_screen();
    console->type_text("g\r");
    run_until("never");
    t.sim.bus().sim_mem_peek(static_cast<uint32_t>(ticks), &hi);
    t.sim.bus().sim_mem_peek(static_cast<uint32_t>(ticks) + 1, &lo);
    EXPECT_GT(hi << 8 | lo, 5) << console->screen();
    EXPECT_EQ(console->screen().find("without a handler"), std::string::npos) << console->screen();
}

}  // namespace
