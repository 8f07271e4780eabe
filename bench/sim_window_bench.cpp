// The simulator window offscreen while Run Fast runs the sort program: per 100 ms tick, the
// simulation of its 400 steps at the fixed pace and the view's refresh after it, a whole tick as
// fast as possible, and the full refresh when a run halts. The refresh after a tick should stay
// under 2 ms so the GUI keeps up.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <memory>

#include "platform/wirebox/library.h"
#include "sim/controller.h"
#include "sim/ui/simulator_window.h"
#include "tests/sim/sort_program.h"

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "sim_window_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

using Clock = std::chrono::steady_clock;

struct WithApp {
    WithApp() { app(); }
};

// A window running the sort program fast.
struct Running : WithApp {
    wbox::Library box;
    kit::StringSink out, messages;
    sim::Cpu12Target t{box, out, messages};
    sim::SimulatorDialogs dialogs;
    sim::SimulatorFrame frame;
    sim::SimulatorController c{t, dialogs, frame};
    simui::SimulatorWindow w{c};
    bool ok = false;

    explicit Running(sim::RunPace pace = sim::RunPace::kFixedSteps) {
        t.run.set_pace(pace);
        if (!w.create()) return;
        w.show();
        const auto& program = sim::testing::kSortProgram;
        for (size_t i = 0; i < program.size(); ++i)
            t.sim.bus().sim_mem_write(0x2000 + static_cast<uint32_t>(i), program[i]);
        t.sim.regs().pc = 0x2000;
        c.on_command(sim::SIMCMD_RUN_FAST);
        QApplication::processEvents();
        ok = c.timer_active();
    }
};

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// One Run Fast tick as the window's timer runs it: the simulation, then what the view shows of
// it (registers, counters, lamps, stack) and the paint. The simulation alone is timed on the
// tick before, so the view's part is the difference.
void BM_RunFastTick(benchmark::State& state) {
    Running r;
    if (!r.ok) {
        state.SkipWithError("no window");
        return;
    }
    double sim_s = 0, tick_s = 0;
    int64_t ticks = 0, steps = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        steps += r.t.run.sim_timer_proc();
        const auto t1 = Clock::now();
        r.c.on_timer();
        QApplication::processEvents();
        const auto t2 = Clock::now();
        sim_s += seconds(t0, t1);
        tick_s += seconds(t1, t2);
        ++ticks;
    }
    const double n = static_cast<double>(ticks);
    state.counters["steps_per_tick"] = static_cast<double>(steps) / n;
    state.counters["sim_ms_per_tick"] = 1e3 * sim_s / n;
    state.counters["view_ms_per_tick"] = 1e3 * (tick_s - sim_s) / n;
}
BENCHMARK(BM_RunFastTick)->Unit(benchmark::kMillisecond);

// A tick as fast as possible: how long it holds the event loop, the simulation and the view's
// refresh together (hold_ms against goal_hold_ms, 50).
void BM_RunFastTickFastest(benchmark::State& state) {
    Running r(sim::RunPace::kFastest);
    if (!r.ok) {
        state.SkipWithError("no window");
        return;
    }
    r.w.run_timer()->stop();  // the ticks are ours
    double hold = 0, longest = 0;
    int64_t ticks = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        r.c.on_timer();
        QApplication::processEvents();
        const double s = seconds(t0, Clock::now());
        hold += s;
        longest = std::max(longest, s);
        ++ticks;
    }
    state.counters["hold_ms"] = 1e3 * hold / static_cast<double>(ticks);
    state.counters["max_hold_ms"] = 1e3 * longest;
    state.counters["goal_hold_ms"] = 50;
}
BENCHMARK(BM_RunFastTickFastest)->Unit(benchmark::kMillisecond);

// The refresh when a run halts: every field, the grid, the listing and the whole panel.
void BM_HaltRefresh(benchmark::State& state) {
    Running r;
    if (!r.ok) {
        state.SkipWithError("no window");
        return;
    }
    for (auto _ : state) {
        r.t.run.sim_timer_proc();
        r.c.refresh();
        r.w.update_areas(r.c.pending_areas() | sim::kAreaPanel);
        r.w.panel()->repaint();
    }
}
BENCHMARK(BM_HaltRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
