// The headless run API, breakpoints in the program window, the start page of a load, the
// listener list, and one program run by Step, by Run, by Run Fast and by sim_run.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "platform/wirebox/library.h"
#include "sim/run.h"
#include "tests/sim/assembled.h"
#include "tests/sim/sort_program.h"

namespace {

// `t` comes last because its initialiser takes the three members above it, and members are built
// in declaration order and destroyed in reverse. The struct does not depend on gtest's fixture
// class, so run_program can build a new target for each mode inside a single test.
struct Target {
    wbox::Library box;
    kit::StringSink out, messages;
    sim::Cpu12Target t{box, out, messages};
    // Ticks of the fixed step count, so that the counts below are exact.
    Target() { t.run.set_pace(sim::RunPace::kFixedSteps); }
};

// Assembles `source` as <name>.asm into <name>.s19 and loads it.
void assemble_and_load(sim::Cpu12Target& t, const std::string& name, const std::string& source) {
    // ASSERT_TRUE needs a function that returns void, and it leaves only this helper. After a
    // failed load the failure is recorded and the caller goes on.
    ASSERT_TRUE(t.load_program(sim::testing::assemble_s19(name, source).c_str()));
}

struct RunApi : ::testing::Test, Target {};

constexpr const char* kPaged = R"(
        org     $8000
start   lds     #$3C00
        ldaa    #0
loop    inca
        bra     loop
)";

TEST_F(RunApi, LoadKeepsThePageTheLoaderChose) {
    assemble_and_load(t, "api_paged", kPaged);
    EXPECT_EQ(t.sim.bus().sim_get_ppage(), 0x30);
    EXPECT_EQ(t.sim.sim_get_pc(), 0x308000u);
    // The three instructions are lds, ldaa #0 and the first inca, so A must end at 1.
    const sim::RunOutcome o = t.run.sim_run({.max_instructions = 3});
    EXPECT_EQ(o.reason, sim::RunStop::kInstructions);
    EXPECT_EQ(t.sim.regs().a, 1);  // the program ran from its page
}

TEST_F(RunApi, BreakpointsInTheProgramWindowMatchByPage) {
    assemble_and_load(t, "api_paged_bp", kPaged);
    struct Case {
        uint32_t breakpoint;
        bool stops;
    };
    // `loop` is at $8005, after the three bytes of lds and the two of ldaa. With page $30
    // selected, $8005 and $308005 both name that instruction. $318005 is the same offset in
    // another page, and $0005 lies outside the window, so neither may stop the run.
    for (const Case& c :
         {Case{0x8005, true}, Case{0x308005, true}, Case{0x318005, false}, Case{0x0005, false}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.breakpoint);
        t.breakpoints.sim_bp_clear_all();
        t.set_start_pc(t.start_pc());
        t.breakpoints.sim_bp_set(c.breakpoint, false);
        const sim::RunOutcome o = t.run.sim_run({.max_instructions = 50});
        // The program loops for ever, so a breakpoint that does not match lets the run spend all
        // 50 instructions and end on the limit.
        EXPECT_EQ(o.reason, c.stops ? sim::RunStop::kBreakpoint : sim::RunStop::kInstructions);
        if (c.stops) {
            EXPECT_EQ(t.sim.sim_get_pc(), 0x308005u);
        }
        // Run Fast on the timer stops the same way.
        t.set_start_pc(t.start_pc());
        t.run.sim_cmd_run(true);
        t.run.sim_timer_proc();
        // The comparison works in both directions: a matching breakpoint must have halted within
        // this one tick, and one that does not match must leave the run going. The halt below ends
        // those runs before the next case starts.
        EXPECT_EQ(t.run.run_state() == sim::kHalted, c.stops);
        t.run.sim_cmd_halt();
    }
    // The free marker is no address.
    t.breakpoints.sim_bp_clear_all();
    EXPECT_EQ(t.breakpoints.sim_bp_set(0xFFFFFFFF, false), 0);
    EXPECT_EQ(t.breakpoints.count(), 0);
}

TEST_F(RunApi, LimitsStopTheRunAndReportTheCounts) {
    assemble_and_load(t, "api_limits", R"(
        org     $4000
start   lds     #$3C00
again   bsr     sub
        bra     again
sub     ldaa    #1
        ldab    #2
        rts
)");
    struct Case {
        const char* what;
        sim::RunLimit limit;
        sim::RunStop reason;
        uint32_t pc;
        uint64_t instructions;
    };
    // The code lies at bsr $4003, bra $4005, ldaa $4007, ldab $4009 and rts $400B. Five
    // instructions pass through the rts and end at $4005. The `return` case stops with the PC on
    // the rts, before it executes, so it counts four: lds, bsr, ldaa, ldab.
    const Case cases[] = {
        {"address", {.stop_address = 0x4009}, sim::RunStop::kAddress, 0x4009, 3},
        {"count", {.max_instructions = 5}, sim::RunStop::kInstructions, 0x4005, 5},
        // lds 2, bsr 4, ldaa 1: seven cycles are spent when the ldab is reached
        {"cycles", {.max_cycles = 7}, sim::RunStop::kCycles, 0x4009, 3},
        {"return", {.until_return = true}, sim::RunStop::kReturn, 0x400B, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t.run.sim_run_reset(false);
        t.set_start_pc(0x4000);
        // Taken after the reset, so that the difference below covers this run alone, whatever
        // value the cycle counter starts from.
        const uint64_t before = t.sim.cycles();
        const sim::RunOutcome o = t.run.sim_run(c.limit);
        EXPECT_EQ(o.reason, c.reason);
        EXPECT_EQ(t.sim.regs().pc, c.pc);
        EXPECT_EQ(o.instructions, c.instructions);
        EXPECT_EQ(o.cycles, t.sim.cycles() - before);
        EXPECT_EQ(t.run.run_state(), sim::kHalted);
    }
    // An illegal transfer postbyte ends the run as an error.
    t.sim.bus().sim_mem_write(0x1000, 0xB7);
    t.sim.bus().sim_mem_write(0x1001, 0x08);
    t.set_start_pc(0x1000);
    // The limit of ten bounds the run if the postbyte were accepted; the reason would then be
    // kInstructions and the check would fail.
    EXPECT_EQ(t.run.sim_run({.max_instructions = 10}).reason, sim::RunStop::kError);
}

struct Counter : sim::RunListener {
    int refreshes = 0, panels = 0, halts = 0;
    sim::RunControl* leave_on_halt = nullptr;
    void refresh() override { ++refreshes; }
    void panel_changed() override { ++panels; }
    void halted(bool) override {
        ++halts;
        // The listener removes itself while the run control is still calling its listeners. The
        // list has to survive that, and the listeners after this one must still be called; the
        // test checks it with `b`, which was added after `a`.
        if (leave_on_halt != nullptr) leave_on_halt->remove_listener(this);
    }
};

TEST_F(RunApi, EveryListenerHearsOneRefreshPerTick) {
    assemble_and_load(t, "api_listen", R"(
CRGFLG  equ     $0037
CRGINT  equ     $0038
RTICTL  equ     $003B
        org     $4000
start   lds     #$3C00
        movb    #$10,RTICTL
        movb    #$80,CRGFLG
        bset    CRGINT,#$80
        cli
main    bra     main
handler movb    #$80,CRGFLG
        rti
        org     $FFF0
        fdb     handler
)");
    Counter a, b;
    t.run.add_listener(&a);
    t.run.add_listener(&b);
    t.run.add_listener(&a);  // once only
    t.run.sim_cmd_run(true);
    // Drops whatever was counted while the run started. The objects keep their addresses, so both
    // stay registered; the assignment also sets leave_on_halt back to null, which is why it is set
    // again only later.
    a = b = Counter{};
    // A tick that enters an interrupt and returns from it changes the lamps twice.
    int busy_ticks = 0;
    for (int i = 0; i < 100; ++i) {
        const uint64_t irqs = t.run.interrupts_taken();
        const int panels = b.panels;
        t.run.sim_timer_proc();
        // Ticks without an interrupt are skipped, since the single-notification rule is checked on
        // busy ticks. The count of busy ticks is tested after the loop, so that the check cannot
        // pass by never being made.
        if (t.run.interrupts_taken() == irqs) continue;
        ++busy_ticks;
        EXPECT_EQ(b.panels, panels + 1);
    }
    EXPECT_GT(busy_ticks, 10);
    EXPECT_EQ(a.panels, b.panels);
    EXPECT_EQ(a.refreshes, 0);  // a fast run refreshes nothing until it halts
    a.leave_on_halt = &t.run;
    t.run.sim_cmd_halt();
    EXPECT_EQ(a.halts, 1);
    EXPECT_EQ(b.halts, 1);
    EXPECT_EQ(a.refreshes, 1);
    EXPECT_EQ(b.refreshes, 1);
    t.run.sim_cmd_step();
    EXPECT_EQ(a.refreshes, 1);  // gone
    EXPECT_EQ(b.refreshes, 2);
    // `b` is a local and the target belongs to the fixture, which outlives it, so the list must
    // not keep its address. `a` has already left in its halted callback.
    t.run.remove_listener(&b);
}

// What must be the same after any way of running a program.
struct Snapshot {
    sim::CpuRegisters r;
    uint8_t ppage = 0;
    uint64_t cycles = 0, panel_cycles = 0, panel_bytes = 0, total_bytes = 0, interrupts = 0;
    std::array<uint8_t, 0x3000> ram{};
    // A new field has to be added here by hand, or a difference in it goes unnoticed. The panel
    // counters and the interrupt count are compared as well as the CPU state, so the modes must
    // agree on bookkeeping too.
    bool operator==(const Snapshot& o) const {
        return r.pc == o.r.pc && r.sp == o.r.sp && r.x == o.r.x && r.y == o.r.y && r.a == o.r.a &&
               r.b == o.r.b && r.ccr == o.r.ccr && ppage == o.ppage && cycles == o.cycles &&
               panel_cycles == o.panel_cycles && panel_bytes == o.panel_bytes &&
               total_bytes == o.total_bytes && interrupts == o.interrupts && ram == o.ram;
    }
};

// gtest prints both snapshots with this when they differ. RAM and PPAGE are left out, so two
// snapshots that print alike can still be unequal in those. CCR is cast to int because a uint8_t
// would print as a character.
std::ostream& operator<<(std::ostream& os, const Snapshot& s) {
    return os << std::hex << "pc " << s.r.pc << " sp " << s.r.sp << " d " << s.r.d() << " x "
              << s.r.x << " y " << s.r.y << " ccr " << int(s.r.ccr) << std::dec << " cycles "
              << s.cycles << "/" << s.panel_cycles << " bytes " << s.panel_bytes << "/"
              << s.total_bytes << " irq " << s.interrupts;
}

Snapshot snapshot(sim::Cpu12Target& t) {
    Snapshot s;
    s.r = t.sim.regs();
    s.ppage = t.sim.bus().sim_get_ppage();
    s.cycles = t.sim.cycles();
    s.panel_cycles = t.run.panel_cycles();
    s.panel_bytes = t.run.panel_bytes();
    s.total_bytes = t.run.total_bytes();
    s.interrupts = t.run.interrupts_taken();
    // Covers $1000 to $3FFF, which takes in the interrupt counter at $1000, the sort program at
    // $2000 and the stack below $3C00.
    for (uint32_t i = 0; i < s.ram.size(); ++i) t.sim.sim_mem_peek(0x1000 + i, &s.ram[i]);
    return s;
}

enum class Mode { kStep, kRunSlow, kRunFast, kHeadless };

// Runs `steps` run steps (1 + a multiple of the tick budget) in one mode.
Snapshot run_program(const std::string& name, const std::string& source, Mode mode, int steps) {
    auto target = std::make_unique<Target>();
    sim::Cpu12Target& t = target->t;
    assemble_and_load(t, name, source);
    switch (mode) {
        case Mode::kStep:
            for (int i = 0; i < steps; ++i) t.run.sim_cmd_step();
            break;
        case Mode::kRunSlow:
            t.run.sim_cmd_run(false);
            // The loop starts at 1 because sim_cmd_run already executes one step; each slow tick
            // then adds exactly one.
            for (int i = 1; i < steps; ++i) EXPECT_EQ(t.run.sim_timer_proc(), 1);
            t.run.sim_cmd_halt();
            break;
        case Mode::kRunFast:
            t.run.sim_cmd_run(true);
            // Each fast tick adds a whole budget, so `done` meets `steps` exactly only when
            // `steps` is one more than a multiple of it. Another value would overshoot, and the
            // snapshots would not be comparable.
            for (int done = 1; done < steps;) done += t.run.sim_timer_proc();
            t.run.sim_cmd_halt();
            break;
        case Mode::kHeadless:
            t.run.sim_cmd_step();
            // The single step before it stands for the one that sim_cmd_run takes, leaving steps -
            // 1 for the headless run.
            EXPECT_EQ(t.run.sim_run({.max_steps = static_cast<uint64_t>(steps - 1)}).steps,
                      static_cast<uint64_t>(steps - 1));
            break;
    }
    return snapshot(t);
}

// Turns the byte array into assembler source, one fcb line for each byte, so that it passes
// through the same assembler and loader as the other programs. A line is 20 characters and a
// terminator, well within the 32 of the buffer.
std::string sort_source() {
    std::string s = "        org     $2000\n";
    for (uint8_t b : sim::testing::kSortProgram) {
        char line[32];
        std::snprintf(line, sizeof line, "        fcb     $%02X\n", b);
        s += line;
    }
    return s;
}

TEST(CoSimulation, StepRunAndRunFastReachTheSameState) {
    const std::string rti = R"(
CRGFLG  equ     $0037
CRGINT  equ     $0038
RTICTL  equ     $003B
        org     $4000
start   lds     #$3C00
        movw    #0,$1000
        movb    #$10,RTICTL
        movb    #$80,CRGFLG
        bset    CRGINT,#$80
        cli
main    ldx     $1000
        wai
        bra     main
handler movb    #$80,CRGFLG
        ldx     $1000
        inx
        stx     $1000
        rti
        org     $FFF0
        fdb     handler
)";
    const struct {
        const char* name;
        std::string source;
    } programs[] = {
        {"cosim_sort", "        org     $FFFE\n        fdb     $2000\n" + sort_source()},
        {"cosim_rti", rti}};
    constexpr int kSteps = 1 + 5 * sim::RunControl::kStepsPerTick;
    for (const auto& p : programs) {
        SCOPED_TRACE(p.name);
        const Snapshot step = run_program(p.name, p.source, Mode::kStep, kSteps);
        // An idle step costs one cycle, so a total above the step count shows that real
        // instructions ran in the reference. Without this, equal but idle snapshots could pass.
        EXPECT_GT(step.cycles, static_cast<uint64_t>(kSteps));
        for (Mode m : {Mode::kRunSlow, Mode::kRunFast, Mode::kHeadless}) {
            SCOPED_TRACE(static_cast<int>(m));
            EXPECT_EQ(run_program(p.name, p.source, m, kSteps), step);
        }
    }
}

}  // namespace
