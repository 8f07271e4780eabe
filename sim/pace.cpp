/*
 * Turns wall time into a budget of simulated cycles, and clock generator register values into bus
 * rates. Each tick is a pair of calls: begin_tick adds the cycles due to credit_ and notes the
 * starting cycle count, and end_tick subtracts what actually ran. The difference, positive or
 * negative, carries into the next tick.
 */
#include "sim/pace.h"

#include <algorithm>
#include <chrono>

namespace sim {

uint64_t TickPacer::now() const {
    if (clock_) return clock_();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void TickPacer::start() {
    started_ = true;
    last_ns_ = now();
    credit_ = 0;
}

TickPacer::Budget TickPacer::begin_tick(RunPace pace, uint64_t bus_hz, uint64_t cycles,
                                        uint64_t fixed_steps) {
    // Every Budget limit starts at UINT64_MAX, so the fixed pace, which returns before a deadline
    // is set, never runs out of time.
    Budget b;
    paced_ = false;
    if (pace == RunPace::kFixedSteps) {
        b.max_steps = fixed_steps;
        return b;
    }
    const uint64_t t = now();
    b.deadline = t + uint64_t{kSliceMs} * 1'000'000;
    if (!started_) start();
    // On the first tick start() reads the clock after t was taken, so last_ns_ may be later than
    // t; the test keeps the unsigned difference from wrapping.
    const uint64_t elapsed = t > last_ns_ ? t - last_ns_ : 0;
    last_ns_ = t;
    if (pace != RunPace::kChipSpeed || bus_hz == 0) return b;
    // The cycles of the wall time since the last tick, at most two ticks' worth in hand.
    const auto share = static_cast<int64_t>(bus_hz * kTickMs / 1000);
    // At 8 MHz, 100 ms gives 800,000 cycles. The product takes 128 bits because 64 would overflow
    // after about 38 minutes without a tick.
    const auto due =
        static_cast<int64_t>(static_cast<unsigned __int128>(bus_hz) * elapsed / 1'000'000'000u);
    credit_ = std::min(credit_ + std::min(due, 2 * share), 2 * share);
    paced_ = true;
    tick_start_cycles_ = cycles;
    // With an overrun still owed, credit_ is negative and the tick gets no cycles.
    b.cycle_end = cycles + static_cast<uint64_t>(std::max<int64_t>(credit_, 0));
    return b;
}

void TickPacer::end_tick(uint64_t cycles) {
    if (!paced_) return;
    paced_ = false;
    credit_ -= static_cast<int64_t>(cycles - tick_start_cycles_);
}

uint64_t sim_bus_clock_hz(uint64_t oscillator_hz, uint8_t synr, uint8_t refdv, uint8_t clksel) {
    if ((clksel & 0x80) == 0) return oscillator_hz / 2;
    return oscillator_hz * ((synr & 0x3F) + 1u) / ((refdv & 0x0F) + 1u);
}

uint64_t sim_rti_period_cycles(uint8_t rtictl, uint8_t synr, uint8_t refdv, uint8_t clksel) {
    const int r = (rtictl >> 4) & 7;
    if (r == 0) return 0;
    // RTICTL 0x10 gives 1 << 10 = 1024 oscillator cycles, or 512 bus cycles with PLLSEL clear.
    const uint64_t oscillator_cycles = ((rtictl & 0x0Fu) + 1) << (9 + r);
    // the bus clock is linear in the oscillator's: the same rule turns oscillator cycles into
    // bus cycles
    return sim_bus_clock_hz(oscillator_cycles, synr, refdv, clksel);
}

const char* sim_pace_text(RunPace pace) {
    switch (pace) {
        case RunPace::kChipSpeed:
            return "at the chip's speed";
        case RunPace::kFastest:
            return "as fast as possible";
        default:
            return "fixed steps a tick";
    }
}

}  // namespace sim
