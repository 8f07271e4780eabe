/*
 * Runs a CPU and bus as one machine: it loads programs, executes single steps or longer runs, and
 * saves or restores state. A run is run_begin, any number of run_on pieces, then run_end; run does
 * all three in one call. Both step and run_begin take a snapshot first, which previous uses to
 * undo the whole step or run.
 */
#include "tuva/machine.h"

namespace tuva {

// The range is tested before the cast to int, and an address that is not RAM is refused, so the
// loader hears of the failure.
bool TuvaLoadTarget::load_byte(uint32_t address, uint8_t value) {
    if (address > 0xFF || !Bus::tuva_is_ram_address(static_cast<int>(address))) return false;
    return bus_.tuva_mem_write(static_cast<int>(address), value) == 0;
}

int TuvaPeekSource::read_byte(uint32_t address, uint8_t* value) {
    if (address > 0xFF) return 1;
    *value = bus_.tuva_mem_peek(static_cast<int>(address));
    return 0;
}

Machine::Machine(kit::MessageSink& out, wbox::Wirebox* lib)
    : out_(out), bus_(out, lib), cpu_(bus_), loader_(out, out) {}

bool Machine::load(const std::string& path) {
    loader_.set_load_file(path);
    const bool ok = load_current() == sim::kLoadOk;
    // load_current has already put the memory back; clearing the start address makes PC 0 below.
    if (!ok) {
        out_.print("There were Load-errors, check simulator settings and/or loadfile");
        loader_.set_start_address(0);
    }
    cpu_.tuva_set_reg(kPC, static_cast<int>(loader_.start_address() & 0xFF));
    return ok;
}

int Machine::load_current() {
    uint8_t before[256];
    for (int a = 0; a < 256; ++a) before[a] = bus_.tuva_mem_peek(a);
    const int result = loader_.sim_load_srecords(loader_.load_file().c_str(), load_target_);
    // Records ahead of a bad one are already in memory, so all 256 bytes are put back and a failed
    // load leaves no half-written program.
    if (result != sim::kLoadOk)
        for (int a = 0; a < 256; ++a) bus_.tuva_mem_poke(a, before[a]);
    return result;
}

bool Machine::execute(int* length, int* cycles_out) {
    int cycles = 0;
    int flow = 0;
    const int pc = cpu_.tuva_get_pc();
    *length = cpu_.tuva_execute(pc, true, false, &cycles, &flow);
    *cycles_out = cycles;
    // The undefined byte counts neither as a step nor in cycles_, and PC stays on it.
    if (cpu_.last_undefined()) {
        uint8_t op = bus_.tuva_mem_peek(pc);
        out_.printf("Undefined opcode $%2.2X at $%2.2X, run halted\n", op, pc);
        return false;
    }
    cycles_ += static_cast<uint64_t>(cycles);
    ++steps_;
    return true;
}

StopReason Machine::step(RunTally* tally) {
    state_.tuva_snapshot_before_run(cpu_, bus_);
    RunLimit one;
    one.budget.max_steps = 1;
    // Without this, a step from an address with a breakpoint would stop before executing anything.
    one.check_first = false;
    RunTally t;
    const StopReason why = run_on(one, tally != nullptr ? tally : &t);
    bus_.clear_halt_request();
    return why == StopReason::kLimit ? StopReason::kStep : why;
}

void Machine::run_begin() {
    state_.tuva_snapshot_before_run(cpu_, bus_);
    bus_.set_running(true);
    // A stale request would end the run with kIoBreak after its first instruction.
    bus_.clear_halt_request();
}

StopReason Machine::run_on(const RunLimit& limit, RunTally* tally) {
    const sim::TickPacer::Budget& b = limit.budget;
    for (uint64_t n = 0; n < b.max_steps;) {
        // Tested before execution, so the instruction at the breakpoint has not run yet when the
        // run stops.
        if ((n > 0 || limit.check_first) && bps_.count() != 0 &&
            bps_.sim_bp_hit(static_cast<uint32_t>(cpu_.tuva_get_pc()), true) != 0)
            return StopReason::kBreakpoint;
        int length = 0;
        int cycles = 0;
        if (!execute(&length, &cycles)) return StopReason::kUndefined;
        ++n;
        ++tally->steps;
        tally->bytes += static_cast<uint64_t>(length);
        tally->cycles += static_cast<uint64_t>(cycles);
        // Checked after the counting, so the instruction that asked for the halt is complete and
        // in the tally.
        if (bus_.halt_requested()) return StopReason::kIoBreak;
        // Compared with the machine's running total, not this piece's, so cycle_end is an absolute
        // count; the last instruction may overshoot it.
        if (cycles_ >= b.cycle_end) break;
        if (limit.pacer != nullptr && n % sim::TickPacer::kStepsPerClockLook == 0 &&
            limit.pacer->out_of_time(b))
            break;
    }
    return StopReason::kLimit;
}

void Machine::run_end() {
    bus_.clear_halt_request();
    bus_.set_running(false);
}

StopReason Machine::run(long max_steps) {
    run_begin();
    RunLimit limit;
    // Zero or a negative count executes nothing and returns kLimit, though the snapshot is still
    // taken.
    limit.budget.max_steps = max_steps > 0 ? static_cast<uint64_t>(max_steps) : 0;
    limit.check_first = false;
    RunTally tally;
    const StopReason why = run_on(limit, &tally);
    run_end();
    return why;
}

void Machine::previous() { state_.tuva_snapshot_undo(cpu_, bus_); }

namespace {

// Prints what a state-file call said and hands it to the caller without its line end.
void pass_on(const kit::StringSink& said, kit::MessageSink& out, std::string* error) {
    // With nothing said, *error keeps its old content, so success must be judged by the returned
    // bool.
    if (said.text().empty()) return;
    out.print(said.text());
    if (error == nullptr) return;
    *error = said.text();
    while (!error->empty() && error->back() == '\n') error->pop_back();
}

}  // namespace

bool Machine::save_state(const std::string& path, std::string* error) {
    kit::StringSink said;
    const bool ok = state_.tuva_state_save(path, cpu_, bus_, said);
    pass_on(said, out_, error);
    return ok;
}

bool Machine::load_state(const std::string& path, std::string* error) {
    kit::StringSink said;
    const bool ok = state_.tuva_state_load(path, cpu_, bus_, said);
    pass_on(said, out_, error);
    return ok;
}

}  // namespace tuva
