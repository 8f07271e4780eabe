// A whole TUVA program: assembled, loaded, run to a breakpoint, saved and restored.
#include "tuva/machine.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_wirebox.h"
#include "tests/tuva/tuva_tools.h"

namespace tuva {
namespace {

// Sums the bytes of a table into SUM, shows the total on port FE, then stops at DONE.
constexpr const char* kProgram =
    "; sum of a table\n"
    "COUNT\tEQU\t5\n"
    "\tORG\t$00\n"
    "START\tLDS\t#$F0\n"
    "\tLDX\t#TABLE\n"
    "\tCLRA\n"
    "\tLDAB\t#COUNT\n"
    "LOOP\tADDA\t,X\n"
    "\tINX\n"
    "\tDECB\n"
    "\tBNE\tLOOP\n"
    "\tSTAA\tSUM\n"
    "\tJSR\tSHOW\n"
    "DONE\tBRA\tDONE\n"
    "SHOW\tPSHA\n"
    "\tSTAA\t$FE\n"
    "\tPULA\n"
    "\tRTS\n"
    "TABLE\tFCB\t1,2,3,$10,%100000\n"
    "SUM\tRMB\t1\n"
    "\tEND\tSTART\n";

TEST(TuvaMachine, AssembleLoadRunToBreakpointSaveAndRestore) {
    const testing::AsmRun r = testing::assemble("sum", kProgram);
    ASSERT_EQ(r.result, 1) << r.messages;

    kit::StringSink out;
    kit::testing::FakeWirebox lib{kit::testing::FakeWirebox::kHex};
    Machine m(out, &lib);
    TuvaWboxChoices c;
    c.drill = false;
    c.fe_led = true;
    m.bus().tuva_devices_connect(c);
    lib.calls.clear();

    ASSERT_TRUE(m.load("sum.s19")) << out.text();
    EXPECT_EQ(m.cpu().tuva_get_pc(), 0x00);
    // DONE: after LDS, LDX, CLRA, LDAB, ADDA, INX, DECB, BNE, STAA, JSR (2+2+1+2+1+1+1+2+2+2).
    const int done = 16;
    m.breakpoints().sim_bp_set(done, false);
    EXPECT_EQ(m.run(1000), StopReason::kBreakpoint);
    EXPECT_EQ(m.cpu().tuva_get_pc(), done);
    EXPECT_EQ(m.cpu().tuva_get_reg(kA), 1 + 2 + 3 + 0x10 + 0x20);
    EXPECT_EQ(m.cpu().tuva_get_reg(kSP), 0xF0);
    const int sum_at = 0x1C;  // SHOW at 0x12 (5 bytes), TABLE at 0x17 (5 bytes)
    EXPECT_EQ(m.bus().tuva_mem_peek(sum_at), 0x36);
    EXPECT_EQ(lib.calls, (std::vector<std::string>{"Out 2 $36 0"}));

    ASSERT_TRUE(m.save_state("sum.tvstate")) << out.text();
    EXPECT_EQ(testing::read_file("sum.tvstate").size(), 262u);

    // Run on (the loop at DONE), then restore the saved state.
    m.breakpoints().sim_bp_remove(done);
    EXPECT_EQ(m.run(10), StopReason::kLimit);
    m.cpu().tuva_set_reg(kA, 0);
    m.bus().tuva_mem_poke(sum_at, 0);
    ASSERT_TRUE(m.load_state("sum.tvstate")) << out.text();
    EXPECT_EQ(m.cpu().tuva_get_pc(), done);
    EXPECT_EQ(m.cpu().tuva_get_reg(kA), 0x36);
    EXPECT_EQ(m.bus().tuva_mem_peek(sum_at), 0x36);
    EXPECT_EQ(out.text(), "");
}

TEST(TuvaMachine, RunStops) {
    kit::StringSink out;
    kit::testing::FakeWirebox lib{kit::testing::FakeWirebox::kHex};
    Machine m(out, &lib);
    m.bus().tuva_mem_poke(0x00, 0x00);  // NOP
    m.bus().tuva_mem_poke(0x01, 0x99);  // undefined
    EXPECT_EQ(m.run(100), StopReason::kUndefined);
    EXPECT_EQ(m.cpu().tuva_get_pc(), 0x01);
    EXPECT_EQ(out.text(), "Undefined opcode $99 at $01, run halted\n");

    // Break-on-IO: LDAA $FD halts, A = 0, no device call.
    TuvaWboxChoices c;
    m.bus().tuva_devices_connect(c);
    lib.calls.clear();
    m.bus().tuva_mem_poke(0x10, 0x0B);
    m.bus().tuva_mem_poke(0x11, 0xFD);
    m.bus().tuva_mem_poke(0x12, 0x5A);
    m.bus().tuva_mem_poke(0x13, 0xFE);
    m.cpu().tuva_set_reg(kPC, 0x10);
    m.cpu().tuva_set_reg(kA, 0x44);
    m.bus().set_break_on_io(true);
    EXPECT_EQ(m.run(100), StopReason::kIoBreak);
    EXPECT_EQ(m.cpu().tuva_get_reg(kA), 0);
    EXPECT_TRUE(lib.calls.empty());
    EXPECT_FALSE(m.bus().running());

    // A temporary breakpoint is consumed by its hit.
    m.bus().set_break_on_io(false);
    m.cpu().tuva_set_reg(kPC, 0x12);
    m.breakpoints().sim_bp_set(0x12, true);
    EXPECT_EQ(m.run(5), StopReason::kBreakpoint);
    EXPECT_FALSE(m.breakpoints().sim_bp_exists(0x12));
    EXPECT_EQ(m.run(5), StopReason::kLimit);
}

// A piece of a run over a branch to itself (2 bytes, 5 cycles) ends where its limit says.
TEST(TuvaMachine, RunPiecesStopAtTheirLimit) {
    sim::TickPacer spent;  // its tick time is over at the first look
    spent.set_clock([] { return uint64_t{1}; });
    struct Case {
        const char* what;
        uint64_t max_steps;
        uint64_t cycles;  // the cycle end, from the start; 0: none
        const sim::TickPacer* pacer;
        bool bp_at_pc, check_first;
        StopReason why;
        uint64_t steps;
    };
    const Case cases[] = {
        {"steps", 5, 0, nullptr, false, true, StopReason::kLimit, 5},
        {"breakpoint on the PC", 5, 0, nullptr, true, true, StopReason::kBreakpoint, 0},
        {"first left unchecked", 5, 0, nullptr, true, false, StopReason::kBreakpoint, 1},
        {"cycle end", 100, 7, nullptr, false, true, StopReason::kLimit, 2},
        {"wall time", 100000, 0, &spent, false, true, StopReason::kLimit,
         sim::TickPacer::kStepsPerClockLook},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        kit::StringSink out;
        Machine m(out, nullptr);
        m.bus().tuva_mem_poke(0x40, 0x5A);  // BRA *
        m.bus().tuva_mem_poke(0x41, 0xFE);
        m.cpu().tuva_set_reg(kPC, 0x40);
        if (k.bp_at_pc) m.breakpoints().sim_bp_set(0x40, false);
        RunLimit limit;
        limit.budget.max_steps = k.max_steps;
        if (k.cycles != 0) limit.budget.cycle_end = m.cycles() + k.cycles;
        if (k.pacer != nullptr) limit.budget.deadline = 1;
        limit.pacer = k.pacer;
        limit.check_first = k.check_first;
        RunTally t;
        m.run_begin();
        EXPECT_EQ(m.run_on(limit, &t), k.why);
        m.run_end();
        EXPECT_EQ(t.steps, k.steps);
        EXPECT_EQ(t.bytes, 2 * k.steps);
        EXPECT_EQ(t.cycles, 5 * k.steps);
        EXPECT_EQ(m.cycles(), t.cycles);
        EXPECT_FALSE(m.bus().running());
    }
}

TEST(TuvaMachine, LoadErrors) {
    kit::StringSink out;
    Machine m(out, nullptr);
    testing::write_file("port.s19", "S10400FD00FE\nS9030000FC\n");
    EXPECT_FALSE(m.load("port.s19"));
    EXPECT_EQ(out.text(),
              "VM: Can't write to simulator memory at 0x000000FD\n"
              "There were Load-errors, check simulator settings and/or loadfile");
    out.clear();
    testing::write_file("bad.s19", "S1040010AA00\n");
    EXPECT_FALSE(m.load("bad.s19"));
    EXPECT_EQ(m.cpu().tuva_get_pc(), 0);
    out.clear();
    testing::write_file("start.s19", "S1040020AA31\n");
    EXPECT_TRUE(m.load("start.s19")) << out.text();
    EXPECT_EQ(m.cpu().tuva_get_pc(), 0x20);
    EXPECT_EQ(m.bus().tuva_mem_peek(0x20), 0xAA);
    EXPECT_FALSE(m.load("none.s19"));
    // a load that fails at a port loads nothing, not even the records before it
    testing::write_file("half.s19", "S1040030BB00\nS10B00F8010203040506070800\nS9030030CC\n");
    EXPECT_FALSE(m.load("half.s19"));
    EXPECT_EQ(m.bus().tuva_mem_peek(0x30), 0);
    EXPECT_EQ(m.bus().tuva_mem_peek(0xF8), 0);
    EXPECT_EQ(m.bus().tuva_mem_peek(0xFC), 0);
    EXPECT_EQ(m.bus().tuva_mem_peek(0x20), 0xAA) << "the program loaded before stays";
}

}  // namespace
}  // namespace tuva
