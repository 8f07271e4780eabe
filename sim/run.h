// Run control of the CPU12 simulator: interrupt sources in their order, run steps, the 100 ms
// tick of Run and Run Fast (paced by pace.h: at the chip's bus clock, as fast as the host
// allows, or a fixed number of steps), Halt, break-on-IO and break-on-IRQ, the run reset and the
// monitor preload.
//
// `Cpu12Target` bundles one simulated target: the core, the device slots over a device library,
// the on-chip registers and peripherals, the breakpoint table, the loader, the descriptor, the
// listing and this run control. A window holds one and calls `sim_timer_proc` from its timer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/descriptor.h"
#include "sim/devices.h"
#include "sim/listing.h"
#include "sim/loader.h"
#include "sim/onchip.h"
#include "sim/pace.h"
#include "sim/sim.h"
#include "util/sink.h"

namespace sim {

enum SimRunState : int { kHalted = 0, kRunSlow = 1, kRunFast = 2 };

// What the run control tells its listeners: halts (with the flag set when a breakpoint or a
// return stopped the run), refreshes of the views and changes of the panel lamps. Refreshes and
// panel changes are coalesced: each listener hears them at most once per command or tick.
class RunListener {
  public:
    virtual ~RunListener() = default;
    virtual void halted(bool /*at_stop_point*/) {}
    virtual void refresh() {}
    virtual void panel_changed() {}
};

// What one run step did.
enum class StepKind : int { kNone = 0, kInstruction, kIdle, kInterrupt, kError };

// Limits of a headless run (`RunControl::sim_run`); a zero count is no limit.
struct RunLimit {
    static constexpr uint32_t kNoAddress = 0xFFFFFFFF;
    uint32_t stop_address = kNoAddress;  // as a breakpoint address matches
    uint64_t max_instructions = 0;
    uint64_t max_cycles = 0;
    uint64_t max_steps = 0;  // run steps of any kind (idle cycles, interrupt entries)
    bool breakpoints = true;
    bool until_return = false;
};

enum class RunStop : int {
    kAddress,       // the PC reached the stop address
    kInstructions,  // max_instructions executed
    kCycles,        // max_cycles spent
    kSteps,         // max_steps taken
    kBreakpoint,    // a breakpoint of the table
    kReturn,        // until_return met a return instruction
    kHalted,        // halted from inside: break on IO or IRQ, pending IRQ with exceptions off
    kError,         // the instruction at the PC cannot run
};

struct RunOutcome {
    RunStop reason = RunStop::kHalted;
    uint64_t instructions = 0;  // instructions executed
    uint64_t steps = 0;         // run steps taken
    uint64_t cycles = 0;        // cycles spent
};

class RunControl final : public OnChipEvents {
  public:
    static constexpr int kStepsPerTick = 400;
    // Run Fast steps a tick at the fixed pace (the C IDE runs 500).
    void set_steps_per_tick(int n) { steps_per_tick_ = n > 0 ? n : kStepsPerTick; }
    int steps_per_tick() const { return steps_per_tick_; }
    // The pace of Run Fast (the simulator setup's choice; the chip's speed at first).
    void set_pace(RunPace pace) { settings_.pace = pace; }
    RunPace pace() const { return settings_.pace; }
    // The next run goes as fast as possible whatever the pace (the debugger's Run); the fixed
    // pace stays.
    void sim_run_next_fastest() { next_fastest_ = true; }
    // The pace of the current run.
    RunPace run_pace() const { return run_pace_; }
    // The wait before the next tick of the current run.
    int tick_interval_ms() const { return TickPacer::interval_ms(run_pace_); }
    // The oscillator of the target (0: the default) and the bus clock the CRG makes of it.
    void set_oscillator_hz(uint64_t hz) {
        settings_.oscillator_hz = hz != 0 ? hz : kDefaultOscillatorHz;
    }
    uint64_t oscillator_hz() const { return settings_.oscillator_hz; }
    // Both, as a target descriptor keeps them.
    RunSettings& settings() { return settings_; }
    uint64_t sim_bus_clock() const;
    TickPacer& pacer() { return pacer_; }

    RunControl(Simulator& sim, OnChip& onchip, DeviceSlots& devices, BreakpointTable& bps,
               Listing& listing, kit::MessageSink& messages);
    ~RunControl() override;
    RunControl(const RunControl&) = delete;
    RunControl& operator=(const RunControl&) = delete;

    void add_listener(RunListener* listener);
    void remove_listener(RunListener* listener);
    // The Output window: a halt tells of the first write that ROM write (off) dropped, once
    // per run from a reset. Null: nothing told.
    void set_output(kit::MessageSink* out) { output_ = out; }

    // Headless run: steps as Run Fast does until a limit, a breakpoint or a halt; the first
    // step is taken whatever the PC (a breakpoint there does not stop it).
    RunOutcome sim_run(const RunLimit& limit);

    // Window commands.
    void sim_cmd_run(bool fast);  // one displayed step, then the timer runs
    void sim_cmd_step();          // one run step with display
    void sim_cmd_halt(bool at_stop_point = false);
    void sim_post_run_until_return() {
        run_until_return_ = true;
        sim_cmd_run(true);
    }
    void set_run_until_return() { run_until_return_ = true; }

    StepKind sim_run_step(bool full_refresh);
    // The timer procedure; returns the steps run in this tick.
    int sim_timer_proc();
    // The steps of all ticks so far.
    uint64_t ticked_steps() const { return ticked_steps_; }
    // Executes (when asked) and moves the listing; false when the instruction could not run.
    bool sim_exec_and_show(bool execute);
    void sim_set_pc_and_show(uint32_t address);

    int sim_panel_irq_take();
    void sim_panel_irq_request(int level) {
        if (level >= 1 && level <= 7) panel_irq_ = static_cast<uint8_t>(panel_irq_ | 1u << level);
    }
    void sim_irq_service_end(int level) override;
    bool in_service(int level) const { return level >= 1 && level <= 7 && in_service_[level]; }

    void sim_run_reset(bool clear_breakpoints);
    void sim_reset_run_state() { sim_run_reset(false); }
    void sim_bp_clear_all_flags();

    bool sim_break_on_io() override;
    bool sim_irq_waiting() override;
    void set_break_on_io(bool on) { break_on_io_ = on; }
    bool break_on_io() const { return break_on_io_; }
    void set_break_on_irq(bool on) { break_on_irq_ = on; }
    bool break_on_irq() const { return break_on_irq_; }

    void sim_count_idle_cycle();
    uint64_t sim_get_cycles() const { return sim_.cycles(); }
    bool sim_get_exceptions_enabled() const { return exceptions_; }
    void set_exceptions_enabled(bool on) { exceptions_ = on; }
    bool sim_is_running_fast() const { return state_ == kRunFast; }
    SimRunState run_state() const { return state_; }
    bool breakpoint_hit() const { return bp_hit_; }

    void sim_set_views_enabled(bool on) { listing_.set_views_enabled(on); }
    bool views_enabled() const { return listing_.views_enabled(); }

    uint64_t panel_cycles() const { return panel_cycles_; }
    void clear_panel_cycles() { panel_cycles_ = 0; }
    void clear_panel_bytes() { panel_bytes_ = 0; }
    uint64_t panel_bytes() const { return panel_bytes_; }
    uint64_t total_bytes() const { return total_bytes_; }
    uint64_t interrupts_taken() const { return interrupts_; }

  private:
    // Holds the notices of one command or tick and hands them out when the outermost ends.
    class Batch {
      public:
        explicit Batch(RunControl& rc) : rc_(rc) { ++rc_.depth_; }
        ~Batch() {
            if (--rc_.depth_ == 0 && rc_.notices_ != 0) rc_.deliver();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        RunControl& rc_;
    };
    enum Notice : uint8_t { kNoticeRefresh = 1, kNoticePanel = 2 };

    void deliver();
    // The level that the next run step takes (0: none): 1 for an on-chip or device request,
    // else the panel's lowest.
    int pending_level();
    void notice(Notice n) { notices_ = static_cast<uint8_t>(notices_ | n); }
    void refresh_views();
    // Runs up to `max_steps` instructions in one batch, stopping before `cycle_end` and at the
    // addresses of `map` (null: none), while no interrupt, breakpoint module or polled device
    // needs a look between them; nothing when it cannot.
    BatchResult run_batch(uint64_t max_steps, uint64_t cycle_end, const uint8_t* map);
    // The stop marks of the enabled breakpoints (null: none), rebuilt when the table changed.
    const uint8_t* breakpoint_map();
    bool at_return() const;
    // Completes a halt requested from inside an instruction.
    void finish_halt() {
        if (halt_pending_) [[unlikely]] {
            halt_pending_ = false;
            sim_cmd_halt();
        }
    }

    Simulator& sim_;
    OnChip& onchip_;
    DeviceSlots& slots_;
    BreakpointTable& bps_;
    Listing& listing_;
    kit::MessageSink* messages_;
    std::vector<RunListener*> listeners_;
    int steps_per_tick_ = kStepsPerTick;
    RunSettings settings_;
    RunPace run_pace_ = RunPace::kChipSpeed;
    bool next_fastest_ = false;
    TickPacer pacer_;
    uint64_t ticked_steps_ = 0;
    int depth_ = 0;
    uint8_t notices_ = 0;

    SimRunState state_ = kHalted;
    bool exceptions_ = true;
    bool run_until_return_ = false;
    bool break_on_io_ = false, break_on_irq_ = false;
    uint8_t panel_irq_ = 0;  // bit n: level n requested
    bool in_service_[8] = {};
    bool bp_hit_ = false;
    bool refresh_pending_ = false;
    bool halt_pending_ = false;  // break-on-IO met inside an instruction
    kit::MessageSink* output_ = nullptr;
    bool rom_write_told_ = false;
    uint64_t panel_cycles_ = 0, panel_bytes_ = 0, total_bytes_ = 0, interrupts_ = 0;
    // Addresses of enabled breakpoints by their low 16 bits (bit a & 7 of byte a >> 3).
    uint8_t stop_map_[8192] = {};
    uint32_t map_changes_ = ~0u;  // the table's change count the map was built at
    bool map_used_ = false;
    uint8_t run_map_[8192] = {};  // sim_run's: the breakpoints' and the stop address
};

// The memory reads of a CPU12 target without side effects (breakpoints, views).
class BusPeek final : public ByteSource {
  public:
    explicit BusPeek(MemoryBus& bus) : bus_(bus) {}
    int read_byte(uint32_t address, uint8_t* value) override {
        return bus_.sim_mem_peek(address, value);
    }

  private:
    MemoryBus& bus_;
};

struct Cpu12Target {
    // `box` is the device library; `out` the Output window; `messages` the message and error
    // boxes.
    Cpu12Target(wbox::Wirebox& box, kit::MessageSink& out, kit::MessageSink& messages);

    // Picks and loads a program (the window's Load): monitor preload, the file, run reset with
    // breakpoints cleared, PC = start address (a 16-bit start in the program window keeps the
    // page the loader chose). False, with the PC left alone, when the program did not load.
    bool load_program(const char* path, const char* start_dir = nullptr);
    // "%s/../config/vek12/vu12_moni12.s19" under `start_dir`; 0 done or skipped, 1 failed.
    int sim_preload_monitor(const char* start_dir);
    // The start address of the last load as a logical address: a 16-bit start in the program
    // window (0x8000-0xBFFF) carries the page that the loader selected for it.
    uint32_t start_pc() const;
    // PC = a logical address; one with page bits selects the page, a 16-bit one keeps PPAGE.
    void set_start_pc(uint32_t address);
    // Loads the current load file (sim_load_srecords' result), noting the page it selected.
    int load_current();
    // The same with the load-error message and start address 0 on failure.
    bool reload_checked();
    // Family and derivative of the name (an HCS12X name selects the HCS12X family), with reset
    // values; false, changing nothing, for a name no derivative has.
    bool select_derivative(const char* name);
    // Attaches a device of `type` to the first peripheral of `kind` (PeripheralKind) that has
    // none, at the peripheral's registers; the device's handle, else -1.
    int connect_device(int type, int kind);

    // A setup that names no target descriptor connects a console to SCI 0 (the C IDE's) and
    // simulates `default_derivative` when one is named.
    bool console_by_default = false;
    std::string default_derivative;

    kit::MessageSink& messages;
    Simulator sim;
    DeviceSlots devices;
    OnChip onchip;
    BusPeek peek;
    BreakpointTable breakpoints;
    BusLoadTarget load_target;
    SRecordLoader loader;
    TargetDescriptor descriptor;
    Listing listing;
    RunControl run;

  private:
    // After a good load of the current file: its page, and a word when it was built for
    // another family.
    void loaded();

    uint8_t load_page_ = 0;  // PPAGE at the end of the last load
};

}  // namespace sim
