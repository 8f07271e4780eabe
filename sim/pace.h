// The pace of Run Fast: how much of the simulated program one timer tick runs.
//
// At the chip's speed a tick runs the cycles that the bus clock gives for the wall time since
// the last tick (the credit of late or missed ticks is kept up to two ticks, so the simulated
// time follows the wall clock); as fast as possible it runs until its share of wall time is
// spent, and the next tick follows as soon as the window has handled its events. Either way a
// tick ends once it has held the host for `kSliceMs`, so a host that cannot keep up runs as much
// as fits. The fixed pace runs a given number of steps a tick, with no
// clock (for checks that count steps).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

namespace sim {

enum class RunPace : int { kChipSpeed = 0, kFastest = 1, kFixedSteps = 2 };

class TickPacer {
  public:
    static constexpr int kTickMs = 100;
    // The longest a tick holds the host (it leaves room for the refresh after it).
    static constexpr int kSliceMs = 40;
    // Instructions between two looks at the clock while single steps run.
    static constexpr int kStepsPerClockLook = 256;

    // The wait between the end of a tick and the next: none as fast as possible (the window
    // handles its events between two ticks), else the tick's period.
    static constexpr int interval_ms(RunPace pace) {
        return pace == RunPace::kFastest ? 0 : kTickMs;
    }

    // The wall clock in nanoseconds; a test may put in its own.
    using Clock = std::function<uint64_t()>;
    void set_clock(Clock clock) { clock_ = std::move(clock); }
    uint64_t now() const;

    // What one tick may spend: cycles up to `cycle_end` (absolute), wall time up to `deadline`,
    // at most `max_steps` run steps.
    struct Budget {
        uint64_t cycle_end = UINT64_MAX;
        uint64_t deadline = UINT64_MAX;
        uint64_t max_steps = UINT64_MAX;
    };

    // A run starts: no credit yet, the next tick counts from now.
    void start();
    // The budget of a tick that starts at the cycle count `cycles`; `bus_hz` is the bus clock
    // (used at the chip's speed), `fixed_steps` the steps of the fixed pace.
    Budget begin_tick(RunPace pace, uint64_t bus_hz, uint64_t cycles, uint64_t fixed_steps);
    // The tick ended at the cycle count `cycles`.
    void end_tick(uint64_t cycles);
    // The tick's wall time is spent (false for the fixed pace).
    bool out_of_time(const Budget& b) const {
        return b.deadline != UINT64_MAX && now() >= b.deadline;
    }

  private:
    Clock clock_;
    uint64_t last_ns_ = 0;
    int64_t credit_ = 0;  // cycles due and not yet run
    uint64_t tick_start_cycles_ = 0;
    bool paced_ = false;  // the tick ran at the chip's speed
    bool started_ = false;
};

// The bus clock that the clock generator gives: the oscillator halved, or with PLLSEL set the
// PLL's oscillator * (SYNR + 1) / (REFDV + 1) (the bus runs at half the PLL clock).
uint64_t sim_bus_clock_hz(uint64_t oscillator_hz, uint8_t synr, uint8_t refdv, uint8_t clksel);

// The real-time interrupt period in bus cycles for RTICTL `rtictl` (prescaler field 1-7): the
// clock module divides the oscillator clock, not the bus clock, by (low nibble + 1) * 2^(9 + R).
// 0 when the prescaler field is 0 (the interrupt is off).
uint64_t sim_rti_period_cycles(uint8_t rtictl, uint8_t synr, uint8_t refdv, uint8_t clksel);

// The oscillator of a board whose setup names none: 16 MHz, an 8 MHz bus.
inline constexpr uint64_t kDefaultOscillatorHz = 16'000'000;
// The oscillators a setup may name.
inline constexpr uint64_t kMinOscillatorHz = 500'000, kMaxOscillatorHz = 50'000'000;
inline uint64_t sim_oscillator_in_range(uint64_t hz) {
    return std::clamp(hz, kMinOscillatorHz, kMaxOscillatorHz);
}

// What a setup keeps of the run: Run Fast's pace and the board's oscillator.
struct RunSettings {
    RunPace pace = RunPace::kChipSpeed;
    uint64_t oscillator_hz = kDefaultOscillatorHz;
};
// "at the chip's speed" or "as fast as possible" (the fixed pace: "fixed steps a tick").
const char* sim_pace_text(RunPace pace);

}  // namespace sim
