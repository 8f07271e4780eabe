// Run Fast as the window's timer runs it, on a counting program (a 65,536-step inner loop, then
// Port B counts up): ticks for a second, every 100 ms at the chip's speed, one after the other
// as fast as possible.
//
// - BM_RunFastTicks/fastest: simulated instructions per wall second (wall_MIPS against
//   goal_MIPS, 100; wall_over_goal at least 1 when met) and the longest tick (max_tick_ms against
//   goal_tick_ms, 50).
// - BM_RunFastTicks/chip: simulated cycles per wall second against the bus clock
//   (rate_over_bus_clock, goal 0.95 to 1.05).
// - BM_RunFastLeds: the kit's count.s12 in its vu12_leds setup, as fast as possible, with the
//   same figures, the share of the wall time spent in ticks and the device library's write
//   calls; goals_met is 1 when both goals hold.
// - BM_WindowRunFastLeds (where the GUI is built): the same in the simulator window offscreen,
//   the LED device's window open: the window thread's CPU share (goal 0.85), the longest time
//   between two paints of the panel (goal 300 ms), the longest hold of the event loop (a tick
//   and the window's work after it) and wall_MIPS; goals_met is 1 when the share, the paint gap
//   and 100 M instructions per wall second hold.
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
#include <string>
#include <thread>
#include <vector>

#include "asm/asm.h"
#include "asm/cpu12/cpu12.h"
#include "platform/wirebox/library.h"
#include "sim/run.h"
#include "sim/sim.h"
#include "sld/sim_target.h"
#include "tests/sim/sort_program.h"
#include "tests/support/temp_dir.h"
#ifdef KIT_RUN_PACE_WINDOW
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <ctime>

#include "platform/wirebox/ui/device_windows.h"
#include "sim/controller.h"
#include "sim/ui/simulator_window.h"
#endif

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
    double busy = 0;     // seconds in ticks
    uint64_t steps = 0;
};

// Ticks as the window's timer has them, the first at once, until `span` has gone or the run
// halted: every 100 ms, or as fast as possible one after the other.
Ticks run_ticks(sim::RunControl& run, Clock::time_point start, double span) {
    Ticks t;
    auto due = start;
    while (run.run_state() != sim::kHalted && seconds(start, due) < span) {
        std::this_thread::sleep_until(due);
        const auto t0 = Clock::now();
        t.steps += static_cast<uint64_t>(run.sim_timer_proc());
        const auto t1 = Clock::now();
        t.longest = std::max(t.longest, seconds(t0, t1));
        t.busy += seconds(t0, t1);
        const int wait = run.tick_interval_ms();
        due = wait == 0 ? t1 : due + std::chrono::milliseconds(wait);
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

// The kit's count.s12, assembled, in the kit's vu12_leds setup (Emulate VU12, an LED device at
// $0400): a store to the lamps each time round its loop, the rest counting a pause.
// `every_pass` puts the store in every pass of a three-instruction loop instead.
struct LedBoard {
    wbox::Library box;
    kit::StringSink out, messages;
    sim::Cpu12Target t{box, out, messages};
    kit::testing::TempDir tmp{"run_pace_bench_"};
    bool ok = false;

    explicit LedBoard(bool every_pass) {
        const std::string kit = KIT_SOURCE_DIR;
        if (!t.descriptor.sim_descriptor_load(
                (kit + "/runtime/config/targets/vu12_leds.hc12sim").c_str()))
            return;
        t.sim.sim_select_derivative(t.sim.sim_derivative_name(), true);
        t.onchip.sim_device_reset(false);
        const std::string src = tmp.path().string() + "/count.s12";
        std::string text;
        if (every_pass) {
            text =
                "LEDS\tequ\t$0400\n\torg\t$4000\nstart\tlds\t#$3C00\n\tclra\n"
                "loop\tstaa\tLEDS\n\tinca\n\tbra\tloop\n\torg\t$FFFE\n\tfdb\tstart\n"
                "\tend\tstart\n";
        } else if (std::FILE* f = std::fopen((kit + "/runtime/examples/count.s12").c_str(), "rb")) {
            char buf[4096];
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
            std::fclose(f);
        }
        if (std::FILE* f = std::fopen(src.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        kit::StringSink log;
        asmcpu12::Cpu12Backend backend;
        kasm::Assembler as(log, backend, kasm::kModelHCS12);
        kasm::DriverSwitches sw;
        sw.srec_name = tmp.path().string() + "/count";
        sw.no_listing = true;
        if (as.asm_main_with(sw, "\"" + src + "\"") != 1) return;
        s19 = tmp.path().string() + "/count.s19";
        ok = t.load_program(s19.c_str());
        t.run.set_pace(sim::RunPace::kFastest);
    }
    std::string s19;
    int leds() const {
        for (int i = 0; i < sim::DeviceSlots::kSlotCount; ++i)
            if (t.devices.slot(i).type == wbox::kLed && t.devices.slot(i).handle >= 0)
                return box.device_as<wbox::LatchDevice>(t.devices.slot(i).handle)->value();
        return -1;
    }
};

// Counts the device library's write calls (every one tells the observer).
struct Writes final : wbox::Library::Observer {
    uint64_t n = 0;
    void device_changed(int) override { ++n; }
};

// Run Fast as fast as possible with the LED device attached, ticks as the window has them, for
// a second: wall_MIPS against goal_MIPS (100), the longest tick against goal_tick_ms (50), the
// share of the second spent in ticks, and the library's write calls per second.
// /every_pass:1 stores to the lamps in every pass of a short loop (no goal: each store changes
// the lamps, so each is a library call).
void BM_RunFastLeds(benchmark::State& state) {
    const bool every = state.range(0) == 1;
    LedBoard b(every);
    if (!b.ok) {
        state.SkipWithError("count.s12 did not assemble and load in vu12_leds");
        return;
    }
    Writes writes;
    b.box.set_observer(&writes);
    b.t.run.sim_set_views_enabled(false);
    double wall = 0, longest = 0, busy = 0;
    uint64_t instructions = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        b.t.run.sim_cmd_run(true);
        const Ticks t = run_ticks(b.t.run, start, 1.0);
        wall += seconds(start, Clock::now());
        b.t.run.sim_cmd_halt();
        longest = std::max(longest, t.longest);
        busy += t.busy;
        instructions += t.steps;
    }
    b.box.set_observer(nullptr);
    if (b.leds() <= 0) state.SkipWithError("the lamps did not count");
    const double mips = static_cast<double>(instructions) / wall / 1e6;
    state.counters["wall_MIPS"] = mips;
    state.counters["max_tick_ms"] = 1e3 * longest;
    state.counters["goal_tick_ms"] = 50;
    state.counters["busy_share"] = busy / wall;
    state.counters["library_writes_per_s"] = static_cast<double>(writes.n) / wall;
    if (!every) {
        state.counters["goal_MIPS"] = 100;
        state.counters["goals_met"] = mips >= 100 && longest <= 0.050 ? 1 : 0;
    }
}
BENCHMARK(BM_RunFastLeds)
    ->ArgName("every_pass")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

#ifdef KIT_RUN_PACE_WINDOW
QApplication& app() {
    static int argc = 1;
    static char name[] = "run_pace_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The times the panel was painted, and the longest the event loop went without handling an
// event (a tick and what the window does after it).
struct Watch final : QObject {
    QWidget* panel = nullptr;
    QElapsedTimer clock;
    qint64 last_paint = 0, longest_paint_gap = 0, last_event = 0, longest_hold = 0;
    int paints = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
        const qint64 now = clock.nsecsElapsed();
        longest_hold = std::max(longest_hold, now - last_event);
        last_event = now;
        if (o == panel && e->type() == QEvent::Paint) {
            longest_paint_gap = std::max(longest_paint_gap, now - last_paint);
            last_paint = now;
            ++paints;
        }
        return false;
    }
};

// The simulator window offscreen running count.s12 in vu12_leds as fast as possible for a
// second, the LED device's window open: the window thread's CPU time over the wall time
// (cpu_share against goal_cpu_share, 0.85), the longest time between two paints of the panel
// (against goal_paint_gap_ms, 300), the longest the event loop was held (against goal_hold_ms,
// 50) and the instructions per wall second.
void BM_WindowRunFastLeds(benchmark::State& state) {
    app();
    LedBoard b(false);
    if (!b.ok) {
        state.SkipWithError("count.s12 did not assemble and load in vu12_leds");
        return;
    }
    QWidget owner;
    wboxui::DeviceWindowHost devices(b.box, &owner);
    sim::SimulatorDialogs dialogs;
    sim::SimulatorFrame frame;
    sim::SimulatorController c{b.t, dialogs, frame};
    auto w = std::make_unique<simui::SimulatorWindow>(c);
    if (!w->create()) {
        state.SkipWithError("no window");
        return;
    }
    w->show();
    // the window's creation erased the flash: the program is loaded again, as the IDE does
    if (c.load_file(b.s19) == 0) {
        state.SkipWithError("the window did not load count.s19");
        return;
    }
    QApplication::processEvents();
    double wall = 0, cpu = 0, gap = 0, hold = 0;
    uint64_t instructions = 0;
    for (auto _ : state) {
        Watch watch;
        watch.panel = w->panel();
        watch.clock.start();
        qApp->installEventFilter(&watch);
        const uint64_t s0 = b.t.run.ticked_steps();
        const double c0 = thread_cpu_seconds();
        const auto start = Clock::now();
        c.on_command(sim::SIMCMD_RUN_FAST);
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        wall += seconds(start, Clock::now());
        cpu += thread_cpu_seconds() - c0;
        c.on_command(sim::SIMCMD_HALT);
        qApp->removeEventFilter(&watch);
        instructions += b.t.run.ticked_steps() - s0;
        const qint64 tail = watch.clock.nsecsElapsed() - watch.last_paint;
        gap = std::max(gap, 1e-9 * static_cast<double>(std::max(watch.longest_paint_gap, tail)));
        hold = std::max(hold, 1e-9 * static_cast<double>(watch.longest_hold));
        if (watch.paints == 0) state.SkipWithError("the panel was not painted");
    }
    if (b.leds() <= 0) state.SkipWithError("the lamps did not count");
    w->detach();
    const double share = cpu / wall, mips = static_cast<double>(instructions) / wall / 1e6;
    state.counters["cpu_share"] = share;
    state.counters["goal_cpu_share"] = 0.85;
    state.counters["max_paint_gap_ms"] = 1e3 * gap;
    state.counters["goal_paint_gap_ms"] = 300;
    state.counters["max_hold_ms"] = 1e3 * hold;
    state.counters["goal_hold_ms"] = 50;
    state.counters["wall_MIPS"] = mips;
    state.counters["goals_met"] = share >= 0.85 && gap <= 0.3 && mips >= 100 ? 1 : 0;
}
BENCHMARK(BM_WindowRunFastLeds)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif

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
        target.layer().ide_target_set_breakpoint(0x200F);
        const auto start = Clock::now();
        target.layer().ide_target_run();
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
