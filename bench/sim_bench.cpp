// Simulator throughput: a loop-heavy program (fill 64 bytes, sum them, bubble-sort them, again)
// on an MC9S12DG256, with no text, no window and no device attached, executed by step() calls
// and by the batch entry run_steps(). Reports simulated instructions per second (MIPS, items) and
// simulated cycles per second.
//
// The core's figure is BM_SortAndChecksumBatch: core_MIPS against goal_MIPS (200), and
// core_over_goal, at least 1 when the goal is met.
//
// The same program on a whole target run on ticks of Run Fast, with a LED on Port B, the
// real-time interrupt firing into a handler and a breakpoint armed, reports its time against the
// bare core's batch entry (slowdown_vs_core, goal: at most slowdown_goal, 1.3; goal_over_slowdown
// at least 1 when met) and against a step() loop, both measured in the same loop as the target.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <vector>

#include "platform/wirebox/library.h"
#include "sim/run.h"
#include "sim/sim.h"
#include "tests/sim/rti_target.h"
#include "tests/sim/sort_program.h"

namespace {

using sim::testing::kSortProgram;

void load(sim::Simulator& s, uint32_t address, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
        s.bus().sim_mem_write(address + static_cast<uint32_t>(i), bytes[i]);
}

// CPU time of this thread, as the benchmark's own rates use.
double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Simulated instructions and cycles per second of the thread's CPU time.
void report_rates(benchmark::State& state, int64_t instructions, uint64_t cycles) {
    state.SetItemsProcessed(instructions);
    state.counters["cycles_per_second"] =
        benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
    state.counters["MIPS"] =
        benchmark::Counter(static_cast<double>(instructions) / 1e6, benchmark::Counter::kIsRate);
}

void BM_SortAndChecksum(benchmark::State& state) {
    sim::Simulator s;
    s.sim_select_derivative("MC9S12DG256", true);
    load(s, 0x2000, kSortProgram);
    s.regs().pc = 0x2000;
    constexpr int kSteps = 1 << 20;
    int64_t instructions = 0;
    const uint64_t cycles_before = s.cycles();
    for (auto _ : state) {
        for (int i = 0; i < kSteps; ++i)
            if (s.step() != sim::StepStatus::kOk) {
                state.SkipWithError(s.stop_message());
                return;
            }
        instructions += kSteps;
    }
    report_rates(state, instructions, s.cycles() - cycles_before);
}
BENCHMARK(BM_SortAndChecksum)->Unit(benchmark::kMillisecond);

constexpr double kGoalMips = 200, kGoalSlowdown = 1.3;

// The same program through the batch entry: the core's figure.
void BM_SortAndChecksumBatch(benchmark::State& state) {
    sim::Simulator s;
    s.sim_select_derivative("MC9S12DG256", true);
    load(s, 0x2000, kSortProgram);
    s.regs().pc = 0x2000;
    sim::BatchRequest q;
    q.max_steps = 1 << 20;
    int64_t instructions = 0;
    const uint64_t cycles_before = s.cycles();
    const double t0 = thread_seconds();
    for (auto _ : state) {
        const sim::BatchResult r = s.run_steps(q);
        if (r.stop != sim::BatchStop::kLimit) {
            state.SkipWithError(s.stop_message());
            return;
        }
        instructions += static_cast<int64_t>(r.steps);
    }
    report_rates(state, instructions, s.cycles() - cycles_before);
    const double seconds = thread_seconds() - t0;
    const double mips = seconds > 0 ? static_cast<double>(instructions) / seconds / 1e6 : 0;
    state.counters["core_MIPS"] = mips;
    state.counters["goal_MIPS"] = kGoalMips;
    state.counters["core_over_goal"] = mips / kGoalMips;
}
BENCHMARK(BM_SortAndChecksumBatch)->Unit(benchmark::kMillisecond);

// The bare core on the same program, timed between the target's runs.
class BareCore {
  public:
    BareCore() {
        s_.sim_select_derivative("MC9S12DG256", true);
        load(s_, 0x2000, kSortProgram);
        s_.regs().pc = 0x2000;
    }
    // Seconds for `steps` instructions by run_steps batches, or by step() calls.
    double seconds(int steps, bool batch) {
        const auto t0 = std::chrono::steady_clock::now();
        if (batch) {
            sim::BatchRequest q;
            q.max_steps = static_cast<uint64_t>(steps);
            s_.run_steps(q);
        } else {
            for (int i = 0; i < steps; ++i) s_.step();
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

  private:
    sim::Simulator s_;
};

void BM_TargetWithDeviceAndRti(benchmark::State& state) {
    wbox::Library box;
    kit::StringSink out, messages;
    sim::Cpu12Target t(box, out, messages);
    sim::Simulator& s = t.sim;
    t.run.set_pace(sim::RunPace::kFixedSteps);  // ticks of 400 steps, as the bare core runs
    sim::testing::setup_rti_target(t, kSortProgram, 0x7F, true);  // RTI every 524288 cycles
    t.breakpoints.sim_bp_set(0x2F00, false);                      // armed, never reached

    constexpr int kTicks = 1 << 11;
    constexpr int kSteps = kTicks * sim::RunControl::kStepsPerTick;
    BareCore bare;
    int64_t instructions = 0;
    const uint64_t cycles_before = s.cycles();
    double seconds = 0, batch_core = 0, step_core = 0;
    for (auto _ : state) {
        t.run.sim_cmd_run(true);
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kTicks; ++i) t.run.sim_timer_proc();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        t.run.sim_cmd_halt();
        instructions += kSteps + 1;
        batch_core += bare.seconds(kSteps, true);
        step_core += bare.seconds(kSteps, false);
    }
    if (t.run.interrupts_taken() == 0) state.SkipWithError("the real-time interrupt never fired");
    // Rates of the target's own time (the bare core runs in the same loop).
    state.SetItemsProcessed(instructions);
    state.counters["MIPS"] = seconds > 0 ? static_cast<double>(instructions) / seconds / 1e6 : 0;
    state.counters["cycles_per_second"] =
        seconds > 0 ? static_cast<double>(s.cycles() - cycles_before) / seconds : 0;
    state.counters["bare_core_MIPS"] =
        batch_core > 0
            ? static_cast<double>(instructions - static_cast<int64_t>(state.iterations())) /
                  batch_core / 1e6
            : 0;
    state.counters["interrupts"] = static_cast<double>(t.run.interrupts_taken());
    // Against the bare core's fast entry, and against a loop of step() calls.
    state.counters["slowdown_vs_core"] = batch_core > 0 ? seconds / batch_core : 0;
    state.counters["slowdown_goal"] = kGoalSlowdown;
    state.counters["goal_over_slowdown"] = seconds > 0 ? kGoalSlowdown * batch_core / seconds : 0;
    state.counters["slowdown_vs_step_loop"] = step_core > 0 ? seconds / step_core : 0;
}
BENCHMARK(BM_TargetWithDeviceAndRti)->Unit(benchmark::kMillisecond);

}  // namespace
