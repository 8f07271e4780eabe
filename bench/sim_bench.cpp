// Simulator throughput: a loop-heavy program (fill 64 bytes, sum them, bubble-sort them, again)
// executed step by step on an MC9S12DG256, with no text, no window and no device attached.
// Reports simulated instructions per second (items) and simulated cycles per second.
//
// The same program on a whole target run on ticks of Run Fast, with a LED on Port B and the
// real-time interrupt firing into a handler, reports its slowdown against the bare core
// (measured in the same run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/wirebox/library.h"
#include "sim/run.h"
#include "sim/sim.h"
#include "tests/sim/sort_program.h"

namespace {

using sim::testing::kSortProgram;

void load(sim::Simulator& s, uint32_t address, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
        s.bus().sim_mem_write(address + static_cast<uint32_t>(i), bytes[i]);
}

// Simulated instructions and cycles per second of wall time.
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

// RTI handler at $2100: clear RTIF, return.
const std::vector<uint8_t> kHandler = {
    0x18, 0x0B, 0x80, 0x00, 0x37,  // 2100 MOVB #$80,$0037
    0x0B,                          // 2105 RTI
};

// Seconds for `steps` bare-core steps of the program.
double bare_core_seconds(int steps) {
    sim::Simulator s;
    s.sim_select_derivative("MC9S12DG256", true);
    load(s, 0x2000, kSortProgram);
    s.regs().pc = 0x2000;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i) s.step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_TargetWithDeviceAndRti(benchmark::State& state) {
    wbox::Library box;
    kit::StringSink out, messages;
    sim::Cpu12Target t(box, out, messages);
    sim::Simulator& s = t.sim;
    load(s, 0x2000, kSortProgram);
    load(s, 0x2100, kHandler);
    s.bus().set_rom_write(true);
    s.bus().sim_mem_write(0xFFF0, 0x21);
    s.bus().sim_mem_write(0xFFF1, 0x00);
    s.bus().set_rom_write(false);
    int portb = -1;
    for (int i = 0; i < s.peripheral_count(); ++i)
        if (s.peripheral(i).kind == sim::kPortB) portb = i;
    const int slot = t.devices.sim_slot_attach(wbox::kLed, 0x01, 0);
    s.sim_periph_link(portb, t.devices.slot(slot).handle);
    t.devices.slot(slot).peripheral_index = portb;
    t.run.sim_set_views_enabled(false);
    s.sim_mem_write(0x3B, 0x7F);  // RTI every 131072 cycles
    s.sim_mem_write(0x38, 0x80);  // RTIE
    s.regs().ccr = 0xC0;          // I clear
    s.regs().pc = 0x2000;

    constexpr int kTicks = 1 << 11;
    constexpr int kSteps = kTicks * sim::RunControl::kStepsPerTick;
    int64_t instructions = 0;
    const uint64_t cycles_before = s.cycles();
    double seconds = 0;
    for (auto _ : state) {
        t.run.sim_cmd_run(true);
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kTicks; ++i) t.run.sim_timer_proc();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        t.run.sim_cmd_halt();
        instructions += kSteps + 1;
    }
    if (t.run.interrupts_taken() == 0) state.SkipWithError("the real-time interrupt never fired");
    const double bare = bare_core_seconds(kSteps) * static_cast<double>(state.iterations());
    report_rates(state, instructions, s.cycles() - cycles_before);
    state.counters["interrupts"] = static_cast<double>(t.run.interrupts_taken());
    state.counters["slowdown_vs_core"] = bare > 0 ? seconds / bare : 0;
}
BENCHMARK(BM_TargetWithDeviceAndRti)->Unit(benchmark::kMillisecond);

}  // namespace
