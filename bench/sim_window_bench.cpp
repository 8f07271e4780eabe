// The simulator window offscreen while Run Fast runs the sort program: per 100 ms tick, the
// simulation of its 400 steps and the view's refresh after it (fields, listing, lamps, stack,
// one paint of the panel). The refresh should stay well under 2 ms so the GUI keeps up.
#include <benchmark/benchmark.h>

#include <QApplication>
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

void BM_RunFastTickAndRefresh(benchmark::State& state) {
    app();
    wbox::Library box;
    kit::StringSink out, messages;
    sim::Cpu12Target t{box, out, messages};
    sim::SimulatorDialogs dialogs;
    sim::SimulatorFrame frame;
    sim::SimulatorController c{t, dialogs, frame};
    simui::SimulatorWindow w{c};
    if (!w.create()) {
        state.SkipWithError("no window");
        return;
    }
    w.show();
    for (size_t i = 0; i < sim::testing::kSortProgram.size(); ++i)
        t.sim.bus().sim_mem_write(0x2000 + static_cast<uint32_t>(i), sim::testing::kSortProgram[i]);
    t.sim.regs().pc = 0x2000;
    c.on_command(sim::SIMCMD_RUN_FAST);
    QApplication::processEvents();

    double sim_s = 0, view_s = 0;
    int64_t ticks = 0, steps = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        steps += t.run.sim_timer_proc();
        const auto t1 = Clock::now();
        c.refresh();  // registers, grid, listing, counters, stack and lamps
        w.update_areas(c.pending_areas() | sim::kAreaPanel);
        w.panel()->repaint();
        const auto t2 = Clock::now();
        sim_s += std::chrono::duration<double>(t1 - t0).count();
        view_s += std::chrono::duration<double>(t2 - t1).count();
        ++ticks;
    }
    c.on_command(sim::SIMCMD_HALT);
    state.counters["steps_per_tick"] = static_cast<double>(steps) / static_cast<double>(ticks);
    state.counters["sim_ms_per_tick"] = 1e3 * sim_s / static_cast<double>(ticks);
    state.counters["view_ms_per_tick"] = 1e3 * view_s / static_cast<double>(ticks);
}
BENCHMARK(BM_RunFastTickAndRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
