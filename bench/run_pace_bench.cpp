// Run Fast as the window's timer runs it, on a counting program (a 65,536-step inner loop, then
// Port B counts up): ticks every 100 ms of wall time for a second.
//
// - BM_RunFastTicks/fastest: simulated instructions per wall second (wall_MIPS against
//   goal_MIPS, 100; wall_over_goal at least 1 when met) and the longest tick (max_tick_ms against
//   goal_tick_ms, 50).
// - BM_RunFastTicks/chip: simulated cycles per wall second against the bus clock
//   (rate_over_bus_clock, goal 0.95 to 1.05).
// - BM_DebuggerRunToBreakpoint: the debugger's Run over a 30,000-iteration loop to a
//   breakpoint after it, from the command to the halt, ticks as the window has them (the first
//   at once); seconds against goal_seconds (0.1). /console: the same with the C IDE's default
//   setup, a console on SCI 0 that the preloaded monitor's reset state has switched on.
// - BM_BatchBreakpointInLoopPage: the batch core on the sort program with a breakpoint in the
//   loop's page that it never reaches, against the same without it (ratio at most goal_ratio,
//   1.1), both timed in the same loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/wirebox/library.h"
#include "sim/run.h"
#include "sim/sim.h"
#include "sld/sim_target.h"
#include "tests/sim/sort_program.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

const std::vector<uint8_t> kCounting = {
    0xCE, 0x00, 0x00,  // 2000 LDX #0
    0x08,              // 2003 INX
    0x26, 0xFD,        // 2004 BNE $2003
    0x72, 0x00, 0x01,  // 2006 INC $0001 (PORTB)
    0x20, 0xF5,        // 2009 BRA $2000
};

struct Board {
    wbox::Library box;
    kit::StringSink out, messages;
    sim::Cpu12Target t{box, out, messages};

    explicit Board(const std::vector<uint8_t>& program) {
        for (size_t i = 0; i < program.size(); ++i)
            t.sim.bus().sim_mem_write(0x2000 + static_cast<uint32_t>(i), program[i]);
        t.sim.regs().pc = 0x2000;
        t.sim.sim_mem_write(0x03, 0xFF);  // DDRB
        t.run.sim_set_views_enabled(false);
    }
};

struct Ticks {
    double longest = 0;  // seconds of the longest tick
    uint64_t steps = 0;
};

// Ticks at the window's 100 ms, the first at once, until `span` has gone or the run halted.
Ticks run_ticks(sim::RunControl& run, Clock::time_point start, double span) {
    Ticks t;
    for (int k = 0; run.run_state() != sim::kHalted; ++k) {
        const auto due = start + std::chrono::milliseconds(k * sim::TickPacer::kTickMs);
        if (seconds(start, due) >= span) break;
        std::this_thread::sleep_until(due);
        const auto t0 = Clock::now();
        t.steps += static_cast<uint64_t>(run.sim_timer_proc());
        t.longest = std::max(t.longest, seconds(t0, Clock::now()));
    }
    return t;
}

void BM_RunFastTicks(benchmark::State& state) {
    const bool chip = state.range(0) == 1;
    Board b(kCounting);
    b.t.run.set_pace(chip ? sim::RunPace::kChipSpeed : sim::RunPace::kFastest);
    double wall = 0, longest = 0;
    uint64_t instructions = 0, cycles = 0;
    for (auto _ : state) {
        const uint64_t c0 = b.t.sim.cycles();
        const auto start = Clock::now();
        b.t.run.sim_cmd_run(true);
        const Ticks t = run_ticks(b.t.run, start, 1.0);
        // As fast as possible counts the whole second, the idle time after the last tick too.
        if (!chip) std::this_thread::sleep_until(start + std::chrono::seconds(1));
        wall += seconds(start, Clock::now());
        b.t.run.sim_cmd_halt();
        longest = std::max(longest, t.longest);
        cycles += b.t.sim.cycles() - c0;
        instructions += t.steps;
    }
    state.counters["max_tick_ms"] = 1e3 * longest;
    state.counters["goal_tick_ms"] = 50;
    if (chip) {
        const double bus = static_cast<double>(b.t.run.sim_bus_clock());
        const double rate = static_cast<double>(cycles) / wall;
        state.counters["cycles_per_wall_second"] = rate;
        state.counters["bus_clock"] = bus;
        state.counters["rate_over_bus_clock"] = rate / bus;
        state.counters["goal_low"] = 0.95;
        state.counters["goal_high"] = 1.05;
    } else {
        const double mips = static_cast<double>(instructions) / wall / 1e6;
        state.counters["wall_MIPS"] = mips;
        state.counters["goal_MIPS"] = 100;
        state.counters["wall_over_goal"] = mips / 100;
    }
}
BENCHMARK(BM_RunFastTicks)
    ->ArgName("chip")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_DebuggerRunToBreakpoint(benchmark::State& state) {
    const std::vector<uint8_t> loop = {
        0xCD, 0x75, 0x30,  // 2000 LDY  #30000
        0xFC, 0x10, 0x00,  // 2003 LDD  $1000
        0xC3, 0x00, 0x01,  // 2006 ADDD #1
        0x7C, 0x10, 0x00,  // 2009 STD  $1000
        0x03,              // 200C DEY
        0x26, 0xF4,        // 200D BNE  $2003
        0xA7,              // 200F NOP: the breakpoint
        0x20, 0xFE,        // 2010 BRA  *
    };
    Board b(loop);
    if (state.range(0) == 1) {
        b.t.connect_device(wbox::kConsole, sim::kSci0);
        b.t.onchip.sim_device_reset(false);
        b.t.run.sim_set_views_enabled(false);
        if (b.t.onchip.sci(0).baud_state != 2) state.SkipWithError("SCI 0 is not switched on");
    }
    sld::SimTarget target(b.t);  // the debugger's target, on a simulator set to the chip's speed
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        b.t.sim.regs().pc = 0x2000;
        target.ide_target_set_breakpoint(0x200F);
        const auto start = Clock::now();
        target.ide_target_run();
        run_ticks(b.t.run, start, 10.0);
        total += seconds(start, Clock::now());
        ++runs;
        if (b.t.sim.regs().pc != 0x200F) state.SkipWithError("the run did not stop at the break");
    }
    const double s = total / runs;
    state.counters["seconds"] = s;
    state.counters["goal_seconds"] = 0.1;
    state.counters["goal_over_seconds"] = s > 0 ? 0.1 / s : 0;
}
BENCHMARK(BM_DebuggerRunToBreakpoint)
    ->ArgName("console")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_BatchBreakpointInLoopPage(benchmark::State& state) {
    sim::Simulator with, without;
    for (sim::Simulator* s : {&with, &without}) {
        s->sim_select_derivative("MC9S12DG256", true);
        const auto& p = sim::testing::kSortProgram;
        for (size_t i = 0; i < p.size(); ++i)
            s->bus().sim_mem_write(0x2000 + static_cast<uint32_t>(i), p[i]);
        s->regs().pc = 0x2000;
    }
    // The label just after the program, in the loop's page.
    const uint32_t after = 0x2000 + static_cast<uint32_t>(sim::testing::kSortProgram.size());
    uint8_t map[8192] = {};
    map[after >> 3] |= static_cast<uint8_t>(1u << (after & 7));
    double t_with = 0, t_without = 0;
    for (auto _ : state) {
        sim::BatchRequest q;
        q.max_steps = 1 << 22;
        auto t0 = Clock::now();
        without.run_steps(q);
        t_without += seconds(t0, Clock::now());
        q.stop_map = map;
        t0 = Clock::now();
        const sim::BatchResult r = with.run_steps(q);
        t_with += seconds(t0, Clock::now());
        if (r.stop != sim::BatchStop::kLimit) state.SkipWithError("the batch stopped early");
    }
    const double ratio = t_without > 0 ? t_with / t_without : 0;
    state.counters["ratio"] = ratio;
    state.counters["goal_ratio"] = 1.1;
    state.counters["goal_over_ratio"] = ratio > 0 ? 1.1 / ratio : 0;
}
BENCHMARK(BM_BatchBreakpointInLoopPage)->Unit(benchmark::kMillisecond);

}  // namespace
