/*
 * Runs the simulated CPU: by timer ticks, in one blocking call with limits, or by single steps,
 * and builds the CPU12 target that loads programs and sets their start. sim_cmd_run() starts a run
 * that sim_timer_proc() carries on tick by tick, while sim_run() loops until a limit or stop ends
 * it. Both try run_batch() first for speed and fall back to sim_run_step() for interrupts, a
 * waiting CPU and whatever else needs care between instructions. They share state_, the counters
 * and the breakpoint map. Changes are noted as notices and passed on by deliver(), while
 * sim_cmd_halt() also tells the listeners of the halt itself.
 */
#include "sim/run.h"

#include <algorithm>
#include <string>

#include "util/data_dir.h"

namespace sim {

RunControl::RunControl(Simulator& sim, OnChip& onchip, DeviceSlots& devices, BreakpointTable& bps,
                       Listing& listing, kit::MessageSink& messages)
    : sim_(sim),
      onchip_(onchip),
      slots_(devices),
      bps_(bps),
      listing_(listing),
      messages_(&messages) {
    onchip_.set_events(this);
}

// Takes back the pointer the constructor gave to the OnChip, which must therefore outlive this
// object.
RunControl::~RunControl() { onchip_.set_events(nullptr); }

// Null and a listener already in the list are ignored, so nobody is told twice of one notice.
void RunControl::add_listener(RunListener* listener) {
    if (listener != nullptr &&
        std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void RunControl::remove_listener(RunListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// The notices are taken and cleared before the calls, so one raised by a listener meanwhile stays
// for the next delivery instead of being wiped out.
void RunControl::deliver() {
    const uint8_t n = notices_;
    notices_ = 0;
    // A listener may remove itself while it is told.
    const std::vector<RunListener*> to = listeners_;
    for (RunListener* l : to) {
        // The copy may still name a listener that an earlier one has just removed; it is skipped.
        if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) continue;
        if ((n & kNoticePanel) != 0) l->panel_changed();
        if ((n & kNoticeRefresh) != 0) l->refresh();
    }
}

void RunControl::refresh_views() {
    if (!listing_.views_enabled()) return;
    listing_.sim_build_listing(true);
    notice(kNoticeRefresh);
}

// Looks at the opcode under the PC before it is executed, so a run until return stops on the
// return instruction with the subroutine's stack frame still in place. An unreadable address
// counts as no return.
bool RunControl::at_return() const {
    uint8_t op = 0;
    return sim_.bus().sim_mem_peek(sim_.sim_get_pc(), &op) == 0 && sim_is_return_opcode(op) == 1;
}

// Bit n of panel_irq_ is a request of level n. The lowest level is taken first and its bit
// cleared: $0C (levels 2 and 3) answers 2 and leaves $08 for the next call.
int RunControl::sim_panel_irq_take() {
    if (panel_irq_ == 0) return 0;
    for (int level = 1; level <= 7; ++level) {
        if ((panel_irq_ & (1u << level)) != 0) {
            panel_irq_ = static_cast<uint8_t>(panel_irq_ & ~(1u << level));
            return level;
        }
    }
    return 0;
}

// Level 255 is booked as level 1. Other values outside 1 to 7 are ignored, which keeps the index
// inside in_service_.
void RunControl::sim_irq_service_end(int level) {
    if (level == 255) level = 1;
    if (level >= 1 && level <= 7) {
        in_service_[level] = false;
        notice(kNoticePanel);
    }
}

// An idle cycle moves the clock and the panel's cycle counter but adds no bytes.
void RunControl::sim_count_idle_cycle() {
    sim_.set_cycles(sim_.cycles() + 1);
    ++panel_cycles_;
}

// True when this access has stopped a run. A halted simulator answers false, so a single step may
// touch I/O freely. The state is set directly because sim_cmd_halt() would rebuild the listing in
// the middle of the instruction.
bool RunControl::sim_break_on_io() {
    if (!break_on_io_ || state_ == kHalted) return false;
    // The instruction is still being decoded: the views are refreshed once it has ended.
    state_ = kHalted;
    run_until_return_ = false;
    halt_pending_ = true;
    return true;
}

// Finds the level sim_run_step() would take next, without clearing a request. Device requests
// count as level 1 and go before the buttons.
int RunControl::pending_level() {
    if (onchip_.sim_onchip_irq_pending() || slots_.sim_io_irq_pending()) return 1;
    for (int level = 1; level <= 7; ++level)
        if ((panel_irq_ & (1u << level)) != 0) return level;
    return 0;
}

bool RunControl::sim_irq_waiting() {
    const int level = exceptions_ ? pending_level() : 0;
    if (level == 0) return false;
    // As sim_interrupt_entry accepts them: IRQ behind I, XIRQ behind X, the buttons always.
    const uint8_t ccr = sim_.regs().ccr;
    if (level == 1) return (ccr & kCcrI) == 0;
    if (level == 2) return (ccr & kCcrX) == 0;
    return true;
}

// One step is an interrupt entry, an idle cycle or an instruction, tried in that order. Interrupts
// come before the test for a stopped CPU; the other way round, a waiting CPU would count idle
// cycles and not be offered its interrupt.
StepKind RunControl::sim_run_step(bool full_refresh) {
    Batch batch(*this);
    const int panel = sim_panel_irq_take();
    int level = panel;
    if (onchip_.sim_onchip_irq_pending() || slots_.sim_io_irq_pending()) level = 1;
    if (level != 0) [[unlikely]] {
        // With exceptions off a pending request halts the run instead of being passed over;
        // nothing is executed and no cycle is counted.
        if (!exceptions_) {
            sim_cmd_halt();
            messages_->print("IRQ-pending but exception handling is disabled");
            return StepKind::kNone;
        }
        // Zero means the CPU did not accept the request; the step then goes on below as if none
        // were pending.
        if (sim_.sim_interrupt_entry(level) != 0) {
            in_service_[level] = true;
            ++interrupts_;
            if (full_refresh) refresh_views();
            notice(kNoticePanel);
            if (break_on_irq_) sim_cmd_halt();
            return StepKind::kInterrupt;
        }
    }
    if (sim_.cpu_stopped()) [[unlikely]] {
        // A waiting CPU still hears its devices.
        onchip_.sim_io_poll();
        sim_count_idle_cycle();
        return StepKind::kIdle;
    }
    // sim_exec_and_show() does its own counting, so this path must return before the counters
    // below, or the instruction would be counted twice.
    if (full_refresh && listing_.views_enabled())
        return sim_exec_and_show(true) ? StepKind::kInstruction : StepKind::kError;
    const StepStatus status = sim_.step();
    panel_cycles_ += static_cast<uint64_t>(sim_.last_cycles());
    panel_bytes_ += static_cast<uint64_t>(sim_.last_length());
    total_bytes_ += static_cast<uint64_t>(sim_.last_length());
    finish_halt();
    if (status != StepStatus::kOk) [[unlikely]] {
        sim_cmd_halt();
        messages_->print(sim_.stop_message());
        return StepKind::kError;
    }
    return StepKind::kInstruction;
}

// Worked out from the clock registers at each call, so a program that changes them gets its new
// pace at the next fast tick.
uint64_t RunControl::sim_bus_clock() const {
    const CrgState& crg = onchip_.crg();
    return sim_bus_clock_hz(settings_.oscillator_hz, crg.reg[CrgState::kSynr],
                            crg.reg[CrgState::kRefdv], crg.reg[CrgState::kClksel]);
}

// A bitmap with one bit for each 16-bit address, rebuilt when the table's change count has moved.
// The page is dropped: a breakpoint at $308005 sets bit 5 of byte $1000, the same bit as $8005, so
// a mark is a hint that sim_bp_hit() must confirm. Null when no enabled breakpoint exists.
const uint8_t* RunControl::breakpoint_map() {
    if (bps_.changes() != map_changes_) {
        map_changes_ = bps_.changes();
        std::fill(std::begin(stop_map_), std::end(stop_map_), uint8_t{0});
        map_used_ = false;
        for (int i = 0; i < bps_.high(); ++i) {
            const BreakpointEntry& e = bps_.entry(i);
            if (e.address < 0 || e.state == BreakpointTable::kDisabled) continue;
            const int a = e.address & 0xFFFF;
            stop_map_[a >> 3] |= static_cast<uint8_t>(1u << (a & 7));
            map_used_ = true;
        }
    }
    return map_used_ ? stop_map_ : nullptr;
}

// Runs many instructions without looking at interrupts in between. Where something needs attention
// before the next instruction it runs nothing and returns an empty result; the callers then use
// sim_run_step().
BatchResult RunControl::run_batch(uint64_t max_steps, uint64_t cycle_end, const uint8_t* map) {
    if (panel_irq_ != 0 || sim_.cpu_stopped() || onchip_.poll || (onchip_.bkp(0) & 0x80) != 0 ||
        onchip_.sim_onchip_irq_pending() || slots_.sim_io_irq_pending())
        return {};
    BatchRequest q;
    q.max_steps = max_steps;
    q.stop_on_hook = true;  // register and device accesses may raise interrupts
    q.cycle_limit = cycle_end;
    const CrgState& crg = onchip_.crg();
    // While one of these rate bits is set, the batch may not run past the next real-time tick:
    // with cycle_end 50000 and next_tick 12000 the limit is 12000. Otherwise the tick's interrupt
    // would be noticed late.
    if ((crg.reg[CrgState::kRtictl] & 0x70) != 0)
        q.cycle_limit = std::min(cycle_end, crg.next_tick);
    // The map marks the low 16 bits; the exact test runs before the next batch.
    q.stop_map = map;
    const BatchResult r = sim_.run_steps(q);
    panel_cycles_ += r.cycles;
    panel_bytes_ += r.bytes;
    total_bytes_ += r.bytes;
    finish_halt();
    // The halt is done here, but the stop reason still goes back so that sim_run() can report an
    // error.
    if (r.stop == BatchStop::kIllegal || r.stop == BatchStop::kUnreadable) {
        sim_cmd_halt();
        messages_->print(sim_.stop_message());
    }
    return r;
}

// Executes one instruction, if asked, and shows the result; false means that the instruction
// failed. With `execute` false it asks for a refresh alone.
bool RunControl::sim_exec_and_show(bool execute) {
    Batch batch(*this);
    const uint32_t pc = sim_.sim_get_pc();
    int length = 0, flow = 0;
    if (execute) {
        // Read before the step, which may change it. An idle CPU has used cycles but executed no
        // instruction, so bytes and listing are left alone.
        const bool idle = sim_.cpu_stopped();
        const StepStatus status = sim_.step();
        finish_halt();
        panel_cycles_ += static_cast<uint64_t>(sim_.last_cycles());
        if (idle) return true;
        length = sim_.last_length();
        panel_bytes_ += static_cast<uint64_t>(length);
        total_bytes_ += static_cast<uint64_t>(length);
        if (status != StepStatus::kOk) {
            // During a single step, or after a break on I/O, the state is already halted, and the
            // listeners are not told of another halt. The listing is refreshed below in either
            // case.
            if (state_ != kHalted) sim_cmd_halt();
            messages_->print(sim_.stop_message());
            if (listing_.views_enabled()) {
                listing_.sim_build_listing(true);
                notice(kNoticeRefresh);
            }
            return false;
        }
        // 1 when the PC is not just behind the instruction: two bytes at $4000 leading to $4002
        // give 0, a jump to $4010 gives 1.
        flow = sim_.sim_get_pc() != Listing::sim_fold_address(pc + static_cast<uint32_t>(length))
                   ? 1
                   : 0;
    }
    if (!listing_.views_enabled()) return true;
    if (execute) listing_.follow(pc, length, flow);
    notice(kNoticeRefresh);
    return true;
}

void RunControl::sim_set_pc_and_show(uint32_t address) {
    Batch batch(*this);
    sim_.sim_set_pc(address);
    refresh_views();
}

// One timer tick. A slow run does one step and shows it; a fast run goes on until its budget of
// steps, cycles or wall time is used up. Returns the steps done, 0 while halted.
int RunControl::sim_timer_proc() {
    Batch batch(*this);
    // Instructions of one batch: between two looks at the clock.
    constexpr uint64_t kBatchSteps = uint64_t{1} << 18;
    uint64_t steps = 0;
    if (state_ != kHalted) onchip_.sim_io_poll();
    finish_halt();
    const bool fast = state_ == kRunFast;
    TickPacer::Budget budget;
    if (fast)
        budget = pacer_.begin_tick(run_pace_, sim_bus_clock(), sim_.cycles(),
                                   static_cast<uint64_t>(steps_per_tick_));
    uint64_t look = TickPacer::kStepsPerClockLook;  // steps at the next look at the clock
    for (;;) {
        if (state_ == kHalted) {
            // sim_cmd_halt() shows the views and clears this flag, so it is still set here after a
            // halt that came about without that command.
            if (refresh_pending_) {
                refresh_views();
                refresh_pending_ = false;
            }
            break;
        }
        // Tested before the instruction is executed, so the run stops with the breakpoint's
        // instruction still to come.
        if (bps_.count() != 0 && bps_.sim_bp_hit(sim_.sim_get_pc(), true) != 0) {
            bp_hit_ = true;
            sim_cmd_halt(true);
            break;
        }
        if (run_until_return_ && at_return()) {
            sim_cmd_halt(true);
            break;
        }
        refresh_pending_ = true;
        if (state_ == kRunSlow) {
            sim_run_step(true);
            ++steps;
            break;
        }
        uint64_t n = 0;
        // A run until return cannot use batches, as at_return() must see the opcode before each
        // instruction. The subtraction cannot wrap: the loop ends once steps reaches max_steps.
        if (!run_until_return_)
            n = run_batch(std::min(budget.max_steps - steps, kBatchSteps), budget.cycle_end,
                          breakpoint_map())
                    .steps;
        // No batch, or one that ran nothing, is made up for by a single step, so each pass moves
        // on and the loop cannot spin in place.
        if (n == 0) {
            sim_run_step(false);
            n = 1;
        }
        steps += n;
        // The budget lasts while steps, cycles and the tick's wall time are left.
        if (steps >= budget.max_steps || sim_.cycles() >= budget.cycle_end) break;
        // The clock is read after a real batch, but among single steps just once in
        // kStepsPerClockLook, to keep its cost down.
        if (n > 1 || steps >= look) {
            if (pacer_.out_of_time(budget)) break;
            look = steps + TickPacer::kStepsPerClockLook;
        }
    }
    // Uses the state from the start of the tick: a run that halted on the way must still close the
    // tick it began.
    if (fast) pacer_.end_tick(sim_.cycles());
    ticked_steps_ += steps;
    return static_cast<int>(std::min<uint64_t>(steps, INT32_MAX));
}

// Runs to the end in one call. A zero maximum means no such limit. Counts are tested before
// addresses, so when the last allowed instruction lands on the stop address, the reason given is
// the count.
RunOutcome RunControl::sim_run(const RunLimit& limit) {
    Batch batch(*this);
    RunOutcome out;
    const uint64_t start_cycles = sim_.cycles();
    bp_hit_ = false;
    state_ = kRunFast;
    onchip_.sim_io_poll();
    // The batches stop at the breakpoints and the stop address; the exact tests run here.
    const uint8_t* map = nullptr;
    // The marks go into a copy, since adding the stop address to breakpoint_map()'s own bitmap
    // would leave it there for later runs.
    auto mark = [&] {
        const uint8_t* bps = limit.breakpoints ? breakpoint_map() : nullptr;
        if (bps != nullptr)
            std::copy(bps, bps + sizeof run_map_, run_map_);
        else
            std::fill(std::begin(run_map_), std::end(run_map_), uint8_t{0});
        if (limit.stop_address != RunLimit::kNoAddress) {
            const uint32_t a = limit.stop_address & 0xFFFF;
            run_map_[a >> 3] |= static_cast<uint8_t>(1u << (a & 7));
        }
        map = bps != nullptr || limit.stop_address != RunLimit::kNoAddress ? run_map_ : nullptr;
    };
    if (!limit.until_return) mark();
    // A start of 1000 and a maximum of 500 give 1500. A sum that would overflow becomes no batch
    // limit; the test of `spent` in the loop still applies.
    const uint64_t cycle_end =
        limit.max_cycles != 0 && limit.max_cycles <= UINT64_MAX - start_cycles
            ? start_cycles + limit.max_cycles
            : UINT64_MAX;
    for (bool first = true;; first = false) {
        const uint64_t spent = sim_.cycles() - start_cycles;
        if (state_ == kHalted) {
            out.reason = RunStop::kHalted;
            break;
        }
        if (limit.max_instructions != 0 && out.instructions >= limit.max_instructions) {
            out.reason = RunStop::kInstructions;
            break;
        }
        if (limit.max_steps != 0 && out.steps >= limit.max_steps) {
            out.reason = RunStop::kSteps;
            break;
        }
        if (limit.max_cycles != 0 && spent >= limit.max_cycles) {
            out.reason = RunStop::kCycles;
            break;
        }
        // Skipped on the first pass, so a run that starts on its stop address, a breakpoint or a
        // return gets away from it.
        if (!first) {
            const uint32_t pc = sim_.sim_get_pc();
            if (limit.stop_address != RunLimit::kNoAddress &&
                BreakpointTable::sim_bp_address_matches(limit.stop_address, pc)) {
                out.reason = RunStop::kAddress;
                break;
            }
            if (limit.breakpoints && bps_.count() != 0 && bps_.sim_bp_hit(pc, true) != 0) {
                bp_hit_ = true;
                out.reason = RunStop::kBreakpoint;
                break;
            }
            if (limit.until_return && at_return()) {
                out.reason = RunStop::kReturn;
                break;
            }
        }
        if (!limit.until_return) {
            // The batch gets the smaller remainder: 40 of 100 instructions and 50 of 1000 steps
            // done leave 60. The tests above have ended the loop at a reached limit, so neither
            // subtraction wraps.
            uint64_t most = UINT64_MAX;
            if (limit.max_instructions != 0)
                most = std::min(most, limit.max_instructions - out.instructions);
            if (limit.max_steps != 0) most = std::min(most, limit.max_steps - out.steps);
            const BatchResult r = run_batch(most, cycle_end, map);
            if (r.steps != 0) {
                const bool failed =
                    r.stop == BatchStop::kIllegal || r.stop == BatchStop::kUnreadable;
                out.steps += r.steps;
                // The failing instruction is a step but not an executed instruction: a batch of 10
                // that ends on an illegal opcode adds 10 steps and 9 instructions.
                out.instructions += r.steps - (failed ? 1 : 0);
                if (failed) {
                    out.reason = RunStop::kError;
                    break;
                }
                // A temporary breakpoint met on the way is gone: the marks follow the table.
                if (limit.breakpoints && bps_.changes() != map_changes_) mark();
                continue;
            }
        }
        const StepKind kind = sim_run_step(false);
        // Idle cycles and interrupt entries count as steps but not as instructions, so for a CPU
        // that waits for good max_steps ends the run where max_instructions would not.
        ++out.steps;
        if (kind == StepKind::kInstruction) ++out.instructions;
        if (kind == StepKind::kError) {
            out.reason = RunStop::kError;
            break;
        }
    }
    out.cycles = sim_.cycles() - start_cycles;
    // An error or a halt on the way has already halted the run. Of the rest, an address,
    // breakpoint or return is a stop point; a used-up count is not.
    if (state_ != kHalted)
        sim_cmd_halt(out.reason != RunStop::kInstructions && out.reason != RunStop::kCycles &&
                     out.reason != RunStop::kSteps);
    return out;
}

void RunControl::sim_cmd_run(bool fast) {
    Batch batch(*this);
    bp_hit_ = false;
    state_ = fast ? kRunFast : kRunSlow;
    // The request for the fastest pace holds for one run and does not override a pace of fixed
    // steps.
    run_pace_ = next_fastest_ && settings_.pace != RunPace::kFixedSteps ? RunPace::kFastest
                                                                        : settings_.pace;
    next_fastest_ = false;
    pacer_.start();
    onchip_.sim_io_poll();
    // The first instruction is executed without a breakpoint test, so Run gets off the breakpoint
    // it stands on. state_ must be set by now, or a failing instruction would not be reported to
    // the listeners as a halt.
    sim_exec_and_show(true);
}

// Devices are polled first, so that a request they raise is taken by this very step.
void RunControl::sim_cmd_step() {
    Batch batch(*this);
    onchip_.sim_io_poll();
    sim_run_step(true);
}

// Ends a run and tells the listeners; `at_stop_point` is passed on to them.
void RunControl::sim_cmd_halt(bool at_stop_point) {
    Batch batch(*this);
    state_ = kHalted;
    run_until_return_ = false;
    refresh_pending_ = false;
    // The bus gives the address plus one, so that 0 can mean no dropped write: $4001 stands for
    // $4000. The message comes once until sim_run_reset() clears rom_write_told_.
    if (const uint32_t rom = sim_.bus().take_dropped_rom_write(); rom != 0 && !rom_write_told_) {
        rom_write_told_ = true;
        if (output_ != nullptr)
            output_->printf(
                "The program wrote to ROM at $%04X while ROM write is off; the write (and any "
                "later one this run) was ignored. ROM write E/D in the simulator's Control "
                "group allows them.\n",
                static_cast<unsigned>(rom - 1) & 0xFFFFu);
    }
    refresh_views();
    // Listeners see the halted state before they hear of the halt.
    if (notices_ != 0) deliver();
    const std::vector<RunListener*> to = listeners_;
    for (RunListener* l : to)
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end())
            l->halted(at_stop_point);
}

void RunControl::sim_bp_clear_all_flags() {
    bps_.sim_bp_clear_all();
    break_on_io_ = false;
    break_on_irq_ = false;
}

// Sets the state directly, so listeners get no halted() call. load_program() sets the start PC
// after this.
void RunControl::sim_run_reset(bool clear_breakpoints) {
    Batch batch(*this);
    state_ = kHalted;
    exceptions_ = true;
    run_until_return_ = false;
    rom_write_told_ = false;
    // The result is dropped on purpose: a ROM write from before the reset must not be reported at
    // the next halt.
    sim_.bus().take_dropped_rom_write();
    sim_.set_cycles(0);
    panel_cycles_ = panel_bytes_ = total_bytes_ = interrupts_ = 0;
    sim_.set_cpu_stopped(false);
    panel_irq_ = 0;
    for (bool& b : in_service_) b = false;
    bp_hit_ = false;
    if (clear_breakpoints) sim_bp_clear_all_flags();
    onchip_.sim_device_reset(false);
    refresh_views();
}

Cpu12Target::Cpu12Target(wbox::Wirebox& box, kit::MessageSink& out, kit::MessageSink& messages)
    : messages(messages),
      devices(box, messages),
      onchip(sim, devices),
      peek(sim.bus()),
      breakpoints(&peek, &messages),
      load_target(sim.bus()),
      loader(out, messages),
      descriptor(sim, devices, messages),
      listing(sim),
      run(sim, onchip, devices, breakpoints, listing, messages) {
    // The descriptor shares the settings held inside `run`, where sim_cmd_run() and the ticks read
    // them.
    descriptor.set_run_settings(&run.settings());
    sim.sim_set_family(1);
    sim.sim_select_derivative(sim.sim_derivative_name(), true);
    devices.sim_io_types_load();
    run.set_output(&out);
}

// Returns 1 for a failed load, 0 for a loaded monitor or when none is wanted. ROM write is
// switched off after the image is in; a failure leaves the switch as it was.
int Cpu12Target::sim_preload_monitor(const char* start_dir) {
    if (!sim.bus().sim_get_preload_monitor()) return 0;
    const std::string path =
        kit::kit_data_dir(start_dir != nullptr ? start_dir : ".") + "/config/vek12/vu12_moni12.s19";
    if (loader.sim_load_srecords(path.c_str(), load_target) != kLoadOk) {
        messages.printf("Failed to load '%s'", path.c_str());
        return 1;
    }
    sim.bus().set_rom_write(false);
    return 0;
}

// Start addresses in the paged window $8000 to $BFFF get the page noted by loaded(): page $30 and
// $8123 give $308123. Others, such as $C000, are returned as they are.
uint32_t Cpu12Target::start_pc() const {
    const uint32_t start = loader.start_address();
    if (start >= 0x8000 && start <= 0xBFFF) return static_cast<uint32_t>(load_page_) << 16 | start;
    return start;
}

// Above $FFFF the address carries a page, in the form start_pc() makes; a plain 16-bit address
// goes to the PC register.
void Cpu12Target::set_start_pc(uint32_t address) {
    if (address > 0xFFFF)
        sim.sim_set_pc(address);
    else
        sim.sim_set_register(kRegPC, address);
}

int Cpu12Target::load_current() {
    const int result = loader.sim_load_srecords(loader.load_file().c_str(), load_target);
    if (result == kLoadOk) loaded();
    return result;
}

bool Cpu12Target::reload_checked() {
    const bool ok = loader.sim_reload_checked(loader.load_file().c_str(), load_target);
    if (ok) loaded();
    return ok;
}

// The page is noted right after the load, because the program may change it as soon as it runs,
// and start_pc() needs the page of the load.
void Cpu12Target::loaded() {
    load_page_ = sim.bus().sim_get_ppage();
    loader.sim_family_check(sim.cpu_family(), sim.sim_derivative_name());
}

bool Cpu12Target::select_derivative(const char* name) {
    if (!sim.sim_select_chip(name)) return false;
    onchip.sim_device_reset(false);
    return true;
}

// Attaches the device to the first unlinked peripheral of this kind and links both ways: the
// peripheral gets the handle, the slot the peripheral's index. Returns the handle, or -1 when none
// is free or the attach fails; later entries are not tried after a failure.
int Cpu12Target::connect_device(int type, int kind) {
    for (int i = 0; i < sim.peripheral_count(); ++i) {
        const PeripheralEntry& e = sim.peripheral(i);
        if (e.kind != kind || e.link != kLinkNo) continue;
        const int slot = devices.sim_slot_attach(type, static_cast<int>(e.reg_offset), 0);
        if (slot < 0) return -1;
        const int handle = devices.slot(slot).handle;
        sim.sim_periph_link(i, handle);
        devices.slot(slot).peripheral_index = i;
        return handle;
    }
    return -1;
}

// The monitor goes first, so the start address is read after the program's own load. A failed
// monitor does not stop the program from loading. A failed program load returns before the reset,
// which leaves counters and breakpoints alone. The PC is set after the reset and before the
// listing is built, which is to show the new start.
bool Cpu12Target::load_program(const char* path, const char* start_dir) {
    if (start_dir != nullptr) sim_preload_monitor(start_dir);
    loader.set_load_file(path != nullptr ? path : "");
    if (load_current() != kLoadOk) return false;
    run.sim_run_reset(true);
    set_start_pc(start_pc());
    listing.sim_build_listing(true);
    return true;
}

}  // namespace sim
