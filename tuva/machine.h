// One TUVA computer without a window: bus, CPU, undo image and breakpoints, with the load,
// step, run and state commands a simulator window drives. The run loop is here only: the
// window's Run and Run Fast ticks call it a piece at a time.
#pragma once

#include <string>

#include "sim/loader.h"
#include "sim/pace.h"
#include "tuva/bus.h"
#include "tuva/cpu.h"
#include "tuva/state.h"
#include "util/sink.h"

namespace tuva {

enum class StopReason {
    kStep,        // a single step completed
    kBreakpoint,  // PC reached a breakpoint
    kIoBreak,     // a port access while break-on-IO was set
    kUndefined,   // PC stands on an undefined opcode (reported)
    kLimit,       // the step limit, the cycle end or the tick's wall time ran out
};

// What one piece of a run may spend.
struct RunLimit {
    // Steps, cycles (against Machine::cycles) and wall time; the wall time is looked at every
    // TickPacer::kStepsPerClockLook steps when a pacer is given.
    sim::TickPacer::Budget budget;
    const sim::TickPacer* pacer = nullptr;
    // A breakpoint at PC stops before the first instruction too; a run's first piece leaves it
    // unchecked, so a breakpoint on the PC does not stop the run that starts there.
    bool check_first = true;
};

// What a piece of a run did: instructions, their bytes and cycles.
struct RunTally {
    uint64_t steps = 0;
    uint64_t bytes = 0;
    uint64_t cycles = 0;
};

// Loads S-records into the writable TUVA RAM through the bus.
class TuvaLoadTarget final : public sim::LoadTarget {
  public:
    explicit TuvaLoadTarget(Bus& bus) : bus_(bus) {}
    bool load_byte(uint32_t address, uint8_t value) override;

  private:
    Bus& bus_;
};

// Breakpoints read the byte under them without side effects.
class TuvaPeekSource final : public sim::ByteSource {
  public:
    explicit TuvaPeekSource(const Bus& bus) : bus_(bus) {}
    int read_byte(uint32_t address, uint8_t* value) override;

  private:
    const Bus& bus_;
};

class Machine {
  public:
    Machine(kit::MessageSink& out, wbox::Wirebox* lib);

    Bus& bus() { return bus_; }
    Cpu& cpu() { return cpu_; }
    sim::BreakpointTable& breakpoints() { return bps_; }
    sim::SRecordLoader& loader() { return loader_; }
    TuvaStateImage& state() { return state_; }

    // Loads an S-record file and sets PC to its start address (0 after a failed load, which
    // reports "There were Load-errors, check simulator settings and/or loadfile").
    bool load(const std::string& path);
    // Loads the current load file whole or not at all: a failure leaves memory as it was.
    // The loader's result (sim::kLoadOk, ...).
    int load_current();

    // Step: snapshot, one instruction.
    StopReason step(RunTally* tally = nullptr);
    // Run: snapshot, then instructions until a breakpoint at PC (not checked before the
    // first), a break-on-IO halt, an undefined opcode or `max_steps` instructions.
    StopReason run(long max_steps);

    // A run in pieces. run_begin takes the undo snapshot (the whole run is one step back) and
    // puts the bus in run mode, where a port access with break-on-IO set halts; run_on runs
    // until a stop or the limit; run_end leaves run mode.
    void run_begin();
    StopReason run_on(const RunLimit& limit, RunTally* tally);
    void run_end();
    // Previous: back to the state before the last step or run, once.
    void previous();
    bool previous_enabled() const { return state_.tuva_previous_button_update(); }

    // Machine-state files. A failure is printed and its message, without the line end, is put
    // in `error`.
    bool save_state(const std::string& path, std::string* error = nullptr);
    bool load_state(const std::string& path, std::string* error = nullptr);

    uint64_t cycles() const { return cycles_; }
    long steps() const { return steps_; }

  private:
    // One instruction at PC: its length and cycles; false when it is undefined (reported, PC
    // unchanged).
    bool execute(int* length, int* cycles);

    kit::MessageSink& out_;
    Bus bus_;
    Cpu cpu_;
    TuvaStateImage state_;
    TuvaLoadTarget load_target_{bus_};
    TuvaPeekSource peek_{bus_};
    sim::SRecordLoader loader_;
    sim::BreakpointTable bps_{&peek_};
    uint64_t cycles_ = 0;
    long steps_ = 0;
};

}  // namespace tuva
