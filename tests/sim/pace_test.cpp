// The pace of Run Fast ticks: the chip's bus clock, as fast as possible, the tick's wall time,
// and the stops that end a tick at once. A fake clock stands in for the wall clock.
#include "sim/pace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/wirebox/library.h"
#include "sim/run.h"

namespace {

using sim::RunPace;
using sim::TickPacer;

constexpr uint64_t kMs = 1'000'000;

TEST(BusClock, FromTheOscillatorAndThePll) {
    struct Case {
        uint64_t osc;
        uint8_t synr, refdv, clksel;
        uint64_t bus;
    } const cases[] = {
        {16'000'000, 0, 0, 0x00, 8'000'000},        // no PLL: half the oscillator
        {16'000'000, 2, 1, 0x00, 8'000'000},        // PLL set up but not selected
        {16'000'000, 2, 1, 0x80, 24'000'000},       // 16 MHz * 3 / 2
        {8'000'000, 5, 1, 0x80, 24'000'000},        // 8 MHz * 6 / 2
        {4'000'000, 0xC2, 0xF0, 0x80, 12'000'000},  // bits above SYNR's 6 and REFDV's 4
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim::sim_bus_clock_hz(c.osc, c.synr, c.refdv, c.clksel), c.bus)
            << c.osc << " " << int{c.synr} << " " << int{c.refdv} << " " << int{c.clksel};
}

TEST(TickPacer, ChipSpeedFollowsTheWallClockWithAtMostTwoTicksInHand) {
    uint64_t now = 0;
    TickPacer p;
    p.set_clock([&] { return now; });
    p.start();
    constexpr uint64_t kHz = 8'000'000, kShare = kHz / 10;
    uint64_t cycles = 0;
    // On time: one share a tick; the overshoot of the last instruction is paid back.
    now += 100 * kMs;
    TickPacer::Budget b = p.begin_tick(RunPace::kChipSpeed, kHz, cycles, 0);
    EXPECT_EQ(b.cycle_end - cycles, kShare);
    EXPECT_EQ(b.deadline, now + TickPacer::kSliceMs * kMs);
    cycles += kShare + 3;
    p.end_tick(cycles);
    now += 100 * kMs;
    b = p.begin_tick(RunPace::kChipSpeed, kHz, cycles, 0);
    EXPECT_EQ(b.cycle_end - cycles, kShare - 3);
    p.end_tick(cycles);  // a tick that ran nothing keeps its credit
    // Late ticks: no more than two shares in hand.
    now += 1000 * kMs;
    b = p.begin_tick(RunPace::kChipSpeed, kHz, cycles, 0);
    EXPECT_EQ(b.cycle_end - cycles, 2 * kShare);
    // As fast as possible and the fixed pace have no cycle end; the fixed pace has no clock.
    b = p.begin_tick(RunPace::kFastest, kHz, cycles, 0);
    EXPECT_EQ(b.cycle_end, UINT64_MAX);
    EXPECT_EQ(b.deadline, now + TickPacer::kSliceMs * kMs);
    b = p.begin_tick(RunPace::kFixedSteps, kHz, cycles, 400);
    EXPECT_EQ(b.max_steps, 400u);
    EXPECT_EQ(b.deadline, UINT64_MAX);
    EXPECT_FALSE(p.out_of_time(b));
}

// A target running a counting loop at $2000 (4 cycles an iteration), its clock in our hand.
struct Paced : ::testing::Test {
    wbox::Library box;
    kit::StringSink out, messages;
    sim::Cpu12Target t{box, out, messages};
    uint64_t now = 1000 * kMs;
    uint64_t per_look = 0;  // what each look at the clock costs

    Paced() {
        const std::vector<uint8_t> program = {
            0xCE, 0x00, 0x00,  // 2000 LDX #0
            0x08,              // 2003 INX
            0x26, 0xFD,        // 2004 BNE $2003
            0x20, 0xF8,        // 2006 BRA $2000
            0x3F,              // 2008 SWI (after the loop)
        };
        for (size_t i = 0; i < program.size(); ++i)
            t.sim.bus().sim_mem_write(0x2000 + static_cast<uint32_t>(i), program[i]);
        t.sim.regs().pc = 0x2000;
        t.run.sim_set_views_enabled(false);
        t.run.pacer().set_clock([this] {
            now += per_look;
            return now;
        });
    }
    // One tick 100 ms after the last; its cycles.
    uint64_t tick() {
        now += 100 * kMs;
        const uint64_t before = t.sim.cycles();
        t.run.sim_timer_proc();
        return t.sim.cycles() - before;
    }
};

TEST_F(Paced, ChipSpeedRunsTheBusClocksShareOfEachTick) {
    ASSERT_EQ(t.run.pace(), RunPace::kChipSpeed);
    t.run.sim_cmd_run(true);
    const uint64_t share = t.run.sim_bus_clock() / 10;
    EXPECT_EQ(share, 800'000u);  // the default oscillator's 8 MHz bus
    uint64_t total = t.sim.cycles();
    for (int i = 0; i < 10; ++i) {
        const uint64_t c = tick();
        EXPECT_GE(c + 4, share) << i;
        EXPECT_LE(c, share + 4) << i;
    }
    total = t.sim.cycles() - total;
    EXPECT_LE(total, 10 * share + 4);
    EXPECT_GE(total + 4, 10 * share);

    // The PLL at 24 MHz: three times the cycles.
    t.sim.sim_mem_write(0x34, 2);     // SYNR
    t.sim.sim_mem_write(0x35, 1);     // REFDV
    t.sim.sim_mem_write(0x39, 0x80);  // CLKSEL: PLLSEL
    EXPECT_EQ(t.run.sim_bus_clock(), 24'000'000u);
    const uint64_t c = tick();
    EXPECT_GE(c + 4, 3 * share);
    EXPECT_LE(c, 3 * share + 4);
}

TEST_F(Paced, TicksEndWhenTheirWallTimeIsSpent) {
    struct Case {
        const char* name;
        RunPace pace;
        uint64_t per_look;  // wall time a look at the clock takes
        uint64_t oscillator;
    } const cases[] = {
        // The host keeps up with no pace but its own.
        {"fastest", RunPace::kFastest, 5 * kMs, 0},
        // A bus clock the host cannot follow: as many as fit in the tick.
        {"chip too fast", RunPace::kChipSpeed, 5 * kMs, 1'000'000'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.run.set_pace(c.pace);
        t.run.set_oscillator_hz(c.oscillator);
        per_look = 0;
        t.run.sim_cmd_run(true);
        per_look = c.per_look;
        now += 100 * kMs;
        const uint64_t start = now;
        const int steps = t.run.sim_timer_proc();
        EXPECT_GT(steps, 10 * sim::RunControl::kStepsPerTick);
        EXPECT_GE(now - start, TickPacer::kSliceMs * kMs);
        EXPECT_LE(now - start, TickPacer::kSliceMs * kMs + 2 * c.per_look);
        t.run.sim_cmd_halt();
    }
}

TEST_F(Paced, StopsEndATickAtOnceAndTheDebuggersRunGoesFastest) {
    t.run.set_pace(RunPace::kChipSpeed);
    t.breakpoints.sim_bp_set(0x2006, false);  // after 65,536 iterations: 262,144 cycles
    t.breakpoints.sim_bp_set(0x2008, false);  // same page, never reached
    t.run.sim_run_next_fastest();
    t.run.sim_cmd_run(true);
    EXPECT_EQ(t.run.run_pace(), RunPace::kFastest);
    per_look = kMs;
    now += 100 * kMs;
    const uint64_t start = now;
    t.run.sim_timer_proc();
    EXPECT_EQ(t.run.run_state(), sim::kHalted);
    EXPECT_TRUE(t.run.breakpoint_hit());
    EXPECT_EQ(t.sim.regs().pc, 0x2006);
    EXPECT_EQ(t.sim.regs().x, 0);
    EXPECT_LT(now - start, TickPacer::kSliceMs * kMs);
    // The next run is back at the setup's pace.
    t.run.sim_cmd_run(true);
    EXPECT_EQ(t.run.run_pace(), RunPace::kChipSpeed);
    t.run.sim_cmd_halt();
}

TEST_F(Paced, HeadlessRunsStopAtTheirLimitsOnTheBatchPath) {
    // A disabled breakpoint in the loop does not stop; the enabled one after it does.
    t.breakpoints.sim_bp_set(0x2003, false);
    t.breakpoints.sim_bp_disable(0x2003);
    t.breakpoints.sim_bp_set(0x2006, true);
    sim::RunLimit limit;
    sim::RunOutcome r = t.run.sim_run(limit);
    EXPECT_EQ(r.reason, sim::RunStop::kBreakpoint);
    EXPECT_EQ(r.instructions, 1u + 2 * 65536u);
    EXPECT_EQ(r.cycles, 2u + 4 * 65536u - 2);  // the last BNE is not taken
    EXPECT_EQ(t.breakpoints.count(), 1);       // the temporary one went
    limit.breakpoints = false;
    limit.stop_address = 0x2004;
    r = t.run.sim_run(limit);
    EXPECT_EQ(r.reason, sim::RunStop::kAddress);
    EXPECT_EQ(r.instructions, 3u);  // BRA, LDX, INX
    limit.stop_address = sim::RunLimit::kNoAddress;
    limit.max_cycles = 1001;
    r = t.run.sim_run(limit);
    EXPECT_EQ(r.reason, sim::RunStop::kCycles);
    EXPECT_GE(r.cycles, 1001u);
    EXPECT_LE(r.cycles, 1004u);
    limit.max_cycles = 0;
    limit.max_instructions = 12345;
    r = t.run.sim_run(limit);
    EXPECT_EQ(r.reason, sim::RunStop::kInstructions);
    EXPECT_EQ(r.instructions, 12345u);
    EXPECT_EQ(r.steps, 12345u);
}

}  // namespace
