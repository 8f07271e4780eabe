/*
 * Panel commands, timer ticks and edits become calls on the machine here, after which the views
 * are refreshed and the changed areas marked with touch. A run begins in start_run with one shown
 * step, goes on in on_timer tick by tick and ends in halt. Its steps pass through run_piece, and
 * count adds each tally to the cycle and byte totals. open_target prepares memory and devices,
 * show_opened then fills fresh views, and close_target releases both again. Start addresses are
 * cut to their low eight bits before they reach the PC.
 */
#include "tuva/controller.h"

#include <cstdio>
#include <cstring>

namespace tuva {

using sim::MenuItem;
using sim::SimulatorCommand;

// Decodes kLines instructions in a row from start. Each line is two blanks, two hex digits and
// three blanks, seven characters in all, with the instruction text padded to fill the remaining
// kColumns - 7.
void TuvaListing::build(Cpu& cpu, int start) {
    int a = start & 0xFF;
    for (int i = 0; i < kLines; ++i) {
        int cycles = 0;
        int flow = 0;
        const int n = cpu.tuva_execute(a, false, true, &cycles, &flow);
        addresses_[i] = a;
        std::snprintf(lines_[i], sizeof lines_[i], "  %2.2X   %-*s", a, kColumns - 7, cpu.text());
        // A length of zero or less still advances by one, so the listing cannot stick on one
        // address. The mask wraps past the end: a two-byte instruction at 0xFF is followed by
        // 0x01.
        a = (a + (n > 0 ? n : 1)) & 0xFF;
    }
}

// Keeps the listing in place while the PC is on one of its lines and restarts it at the PC
// otherwise. The last line does not count as a hit, so at least one line after the marked one
// stays in view. Lines with empty text are skipped, since their addresses mean nothing before the
// first build.
void TuvaListing::follow(Cpu& cpu, int pc) {
    pc &= 0xFF;
    pc_mark_ = pc;
    // the texts are decoded again: memory may have changed under them
    for (int i = 0; i < kLines - 1; ++i)
        if (addresses_[i] == pc && lines_[i][0] != 0) return build(cpu, addresses_[0]);
    build(cpu, pc);
}

TuvaController::TuvaController(Machine& machine, TuvaDialogs& dialogs, sim::SimulatorFrame& frame,
                               TuvaWboxChoices& choices)
    : PanelController(dialogs, frame, machine.loader(), machine.breakpoints()),
      m_(machine),
      choices_(choices) {
    // Placeholder texts until the first fill_grid puts in the real bytes.
    for (std::string& s : cells_) s = "00";
}

void TuvaController::show_registers() {
    const Cpu& cpu = m_.cpu();
    show_register_fields(regs_, kRegisters, Cpu::tuva_reg_display_base, Cpu::tuva_reg_width,
                         [&](int i) { return cpu.tuva_get_reg(i); });
}

// The grid, like the stack view and the listing, reads through the peek: no break-on-IO trips
// and no device changes, and a port shows what the CPU would read there.
void TuvaController::fill_grid() {
    ++fill_guard_;
    char buf[8];
    for (int a = 0; a < kCells; ++a) {
        std::snprintf(buf, sizeof buf, "%2.2X", m_.bus().tuva_mem_peek(a));
        cells_[a] = buf;
    }
    --fill_guard_;
    touch(sim::kAreaGrid);
}

// The full refresh, for commands that may have changed registers, memory and run state together.
// The listing follows the PC, so it may be rebuilt from a new address.
void TuvaController::show_all() {
    show_registers();
    listing_.follow(m_.cpu(), m_.cpu().tuva_get_pc());
    fill_grid();
    touch(sim::kAreaPanel | sim::kAreaListing | sim::kAreaCounters | sim::kAreaLamps |
          sim::kAreaStack | sim::kAreaControls);
}

// kLimit means that the budget ran out and nothing else stopped the run; start_run and on_timer
// take any other reason as its end.
StopReason TuvaController::run_piece(const RunLimit& limit, bool shown) {
    RunTally t;
    const StopReason why = m_.run_on(limit, &t);
    count(t, shown);
    return why;
}

// An unshown piece updates only the totals and marks counters and lamps. That lets on_timer
// refresh registers and listing once for a whole fast tick.
void TuvaController::count(const RunTally& t, bool shown) {
    cycles_ += t.cycles;
    bytes_ += t.bytes;
    if (shown) {
        listing_.follow(m_.cpu(), m_.cpu().tuva_get_pc());
        show_registers();
        fill_grid();
        touch(sim::kAreaListing | sim::kAreaStack);
    }
    touch(sim::kAreaCounters | sim::kAreaLamps);
}

void TuvaController::halt() {
    set_timer(false);
    run_state_ = sim::kHalted;
    m_.run_end();
    // This also brings the memory grid up to date, which fast ticks leave alone.
    show_all();
    apply_ = false;
}

void TuvaController::start_run(int state) {
    m_.run_begin();
    run_state_ = state;
    pacer_.start();
    // The first instruction runs at once, so a breakpoint on the PC does not stop the run.
    RunLimit first;
    first.budget.max_steps = 1;
    first.check_first = false;
    // A stop in the very first step goes straight to halt, before the timer has been started.
    if (run_piece(first, true) != StopReason::kLimit) {
        halt();
        return;
    }
    set_timer(true);
    request_window_focus();
    touch(sim::kAreaControls | sim::kAreaLamps);
}

void TuvaController::on_timer() {
    Batch batch(updates_);
    // A tick can still arrive after the run has ended; it must execute nothing and only switches
    // the timer off.
    if (run_state_ == sim::kHalted) {
        set_timer(false);
        return;
    }
    // Run: one shown step a tick; Run Fast: unshown steps for the pacer's share of the tick.
    const bool fast = run_state_ == sim::kRunFast;
    RunLimit limit;
    limit.budget.max_steps = 1;
    if (fast) {
        limit.budget = pacer_.begin_tick(pace(), 0, m_.cycles(), kStepsPerTick);
        limit.pacer = &pacer_;
    }
    const StopReason why = run_piece(limit, !fast);
    // This comes before the stop test, so each begin_tick gets its end_tick even on the tick that
    // ends the run.
    if (fast) pacer_.end_tick(m_.cycles());
    if (why != StopReason::kLimit) {
        halt();
        return;
    }
    // The grid is not refilled here, so during Run Fast its cells keep their older values until
    // halt.
    if (fast) {
        // the listing marks the instruction the PC field shows
        show_registers();
        listing_.follow(m_.cpu(), m_.cpu().tuva_get_pc());
        touch(sim::kAreaListing | sim::kAreaCounters | sim::kAreaLamps | sim::kAreaStack);
    }
}

int TuvaController::reload() { return m_.load_current(); }

// The result 1 comes from OK and from Show Start, which also finishes a successful load or reload.
// Commands that just act on the machine return 0.
int TuvaController::carry_out(int id) {
    Batch batch(updates_);
    Cpu& cpu = m_.cpu();
    switch (id) {
        case sim::SIMCMD_IDOK:
            return 1;
        case sim::SIMCMD_RESET_SIMULATOR:
            // The run is ended first, so that no later tick executes from the new PC or adds to
            // the cleared totals.
            halt();
            cycles_ = bytes_ = 0;
            // The PC has eight bits: a start address of 0x1234 would give 0x34.
            cpu.tuva_set_reg(kPC, static_cast<int>(m_.loader().start_address() & 0xFF));
            show_all();
            return 0;
        case sim::SIMCMD_RESET_CPU:
            // Unlike Reset Simulator this neither halts nor clears the totals.
            cpu.tuva_reset_cpu(1);
            show_all();
            return 0;
        case sim::SIMCMD_RUN:
        case sim::SIMCMD_RUN_FAST:
            start_run(id == sim::SIMCMD_RUN_FAST ? sim::kRunFast : sim::kRunSlow);
            return 0;
        case sim::SIMCMD_HALT:
            halt();
            return 0;
        case sim::SIMCMD_STEP: {
            stepping_ = true;
            RunTally t;
            m_.step(&t);
            // A single step shares the bookkeeping of a run, so it adds to the same totals and
            // refreshes the same views.
            count(t, true);
            stepping_ = false;
            request_window_focus();
            touch(sim::kAreaControls);
            return 0;
        }
        case sim::SIMCMD_CLEAR_CYCLES:
            cycles_ = 0;
            touch(sim::kAreaCounters);
            return 0;
        case sim::SIMCMD_CLEAR_BYTES:
            bytes_ = 0;
            touch(sim::kAreaCounters);
            return 0;
        case sim::SIMCMD_APPLY_REGISTERS:
            for (int i = 0; i < kRegisters; ++i) {
                int64_t v = 0;
                // A field that yields no number leaves its register unchanged, and show_all then
                // writes the real values back into the fields.
                if (register_field_value(regs_[i], Cpu::tuva_reg_display_base(i), &v))
                    cpu.tuva_set_reg(i, static_cast<int>(v & 0xFF));
            }
            show_all();
            apply_ = false;
            return 0;
        case kCmdClearMemory:
            // RAM only: the port addresses have no memory and no output device is written.
            for (int a = 0; a < kCells; ++a) m_.bus().tuva_mem_poke(a, 0);
            show_all();
            return 0;
        case kCmdPrevious:
            m_.previous();
            show_all();
            return 0;
        case kCmdSaveState: {
            const std::optional<std::string> path = dialogs_.state_save_name();
            std::string error;
            // No path means no file was chosen: nothing is saved and no error is shown. Loading a
            // state works the same way but refreshes the views in every case.
            if (path && !m_.save_state(*path, &error)) dialogs_.error_box(error);
            touch(sim::kAreaControls);
            return 0;
        }
        case kCmdLoadState: {
            const std::optional<std::string> path = dialogs_.state_open_name();
            std::string error;
            if (path && !m_.load_state(*path, &error)) dialogs_.error_box(error);
            show_all();
            return 0;
        }
        case sim::SIMCMD_SET_BREAK:
        case sim::SIMCMD_REMOVE_BREAK:
        case sim::SIMCMD_ENABLE_BREAK:
        case sim::SIMCMD_DISABLE_BREAK:
        case sim::SIMCMD_GOTO_HERE:
            listing_breakpoint_command(id, listing_, sim::kAreaListing);
            return 0;
        case sim::SIMCMD_CLEAR_ALL_BREAKS:
            m_.breakpoints().sim_bp_clear_all();
            // Break-on-IO counts as a breakpoint here and goes with the rest.
            m_.bus().set_break_on_io(false);
            touch(sim::kAreaListing | sim::kAreaLamps);
            return 0;
        case sim::SIMCMD_BREAK_ON_IO:
        case sim::SIMCMD_NO_BREAK_ON_IO:
            m_.bus().set_break_on_io(id == sim::SIMCMD_BREAK_ON_IO);
            touch(sim::kAreaLamps);
            return 0;
        case sim::SIMCMD_BREAKPOINT_TABLE:
            dialogs_.breakpoint_table();
            touch(sim::kAreaListing);
            return 0;
        case sim::SIMCMD_LOAD_NEW:
            return load_new();
        case sim::SIMCMD_LOAD:
            // The file is read first. If that fails, the command ends here and leaves totals,
            // breakpoints and break-on-IO as they were; only a successful load clears them and
            // moves the PC to the start address.
            if (on_command(sim::SIMCMD_RELOAD) == 0) return 0;
            halt();
            cycles_ = bytes_ = 0;
            m_.breakpoints().sim_bp_clear_all();
            m_.bus().set_break_on_io(false);
            cpu.tuva_set_reg(kPC, static_cast<int>(m_.loader().start_address() & 0xFF));
            return on_command(sim::SIMCMD_SHOW_START);
        case sim::SIMCMD_RELOAD:
            // A failed reload returns 0, which is what the load command tests for.
            if (!reload_done(reload())) {
                show_all();
                return 0;
            }
            return on_command(sim::SIMCMD_SHOW_START);
        case sim::SIMCMD_SHOW_START:
            // Moves the PC only when it stands on 0xFD or 0xFE, where no instruction can be
            // fetched from RAM; any other PC is kept.
            if (!Bus::tuva_is_ram_address(cpu.tuva_get_pc()))
                cpu.tuva_set_reg(kPC, static_cast<int>(m_.loader().start_address() & 0xFF));
            show_all();
            apply_ = false;
            return 1;
        case sim::SIMCMD_SETUP: {
            // A cancelled dialog gives no choices, so the devices stay connected and the file is
            // not loaded again.
            if (const std::optional<TuvaWboxChoices> c = dialogs_.wbox_setup(choices_)) {
                choices_ = *c;
                m_.bus().tuva_devices_connect(choices_);
                if (!m_.loader().load_file().empty()) {
                    TuvaLoadTarget target(m_.bus());
                    m_.loader().sim_reload_checked(m_.loader().load_file().c_str(), target);
                }
            }
            show_all();
            return 0;
        }
        case sim::SIMCMD_GRID_LEFT:
        case sim::SIMCMD_GRID_UP:
        case sim::SIMCMD_GRID_DOWN:
        case sim::SIMCMD_GRID_RIGHT:
            return grid_arrow(id);
        default:
            return 0;
    }
}

// Starts a session with the run halted, zero totals and no breakpoints. The device types are
// loaded before connecting because the first load clears the port handles. If the memory cannot be
// allocated, no device is connected and the result is false.
bool TuvaController::open_target() {
    run_state_ = sim::kHalted;
    cycles_ = bytes_ = 0;
    m_.breakpoints().sim_bp_clear_all();
    m_.bus().sim_io_types_load();
    if (m_.bus().tuva_memory_init() != 0) {
        // the devices of the current choices are there from the start, not only after Setup
        m_.bus().tuva_devices_connect(choices_);
        return true;
    }
    m_.bus().tuva_memory_free();
    return false;
}

void TuvaController::show_opened() {
    // The snapshot belongs to the earlier session, so it is dropped. The new listing and stack
    // view must be in place before show_all, which fills them from the current registers.
    m_.state().tuva_snapshot_invalidate();
    listing_ = TuvaListing();
    stack_ = sim::StackView();
    show_all();
}

void TuvaController::close_target() {
    m_.bus().tuva_memory_free();
    m_.bus().tuva_devices_close_all();
}

void TuvaController::reload_updated() {
    TuvaLoadTarget target(m_.bus());
    m_.loader().sim_reload_checked(m_.loader().load_file().c_str(), target);
    // Unlike Show Start, this moves the PC even if it already stands on a RAM address.
    m_.cpu().tuva_set_reg(kPC, static_cast<int>(m_.loader().start_address() & 0xFF));
    show_all();
}

void TuvaController::register_edited(int index, const std::string& text) {
    if (index < 0 || index >= kRegisters) return;
    field_edited(regs_[index], text);
}

// Takes an edit of one grid cell; whether the address is RAM is passed along, since a port cell
// has no byte to change. The value is poked and the cell can then be read back through the peek.
void TuvaController::cell_edited(int cell, const std::string& text) {
    if (cell < 0 || cell >= kCells) return;
    if (!cell_typed(cells_[cell], text, Bus::tuva_is_ram_address(cell))) return;
    Batch batch(updates_);
    Bus& bus = m_.bus();
    take_cell_text(
        cells_[cell], [&](uint8_t v) { bus.tuva_mem_poke(cell, v); },
        [&] { return bus.tuva_mem_peek(cell); });
    // The edited byte may be part of a listed instruction, so the listing is decoded again.
    listing_.follow(m_.cpu(), m_.cpu().tuva_get_pc());
    touch(sim::kAreaStack | sim::kAreaListing);
}

std::vector<MenuItem> TuvaController::listing_menu(int row) {
    return open_listing_menu(listing_, row, sim::kAreaListing);
}

std::vector<MenuItem> TuvaController::general_menu() const {
    return tuva_general_menu(m_.bus().break_on_io(), !is_halted(), reload_name());
}

void TuvaController::menu_closed() { end_listing_selection(listing_, sim::kAreaListing); }

sim::LineColours TuvaController::line_colours(int line) const {
    return listing_colours(listing_, line);
}

// Fills bytes with the eight memory bytes of the stack view, starting at the address the view
// chooses for the current SP.
sim::StackView::Paint TuvaController::stack_paint(uint8_t bytes[8]) {
    const auto sp = static_cast<uint32_t>(m_.cpu().tuva_get_reg(kSP));
    // The offset of 0x100 keeps the unsigned arithmetic in place from going below zero when SP is
    // small. With SP = 2 it gets 0x102; if it answers 0xFE, taking the offset off wraps the 32-bit
    // value, and the mask below still turns it into address 0xFE.
    sim::StackView::Paint p = stack_.place(sp + 0x100);
    p.first -= 0x100;
    for (uint32_t i = 0; i < 8; ++i) {
        const int a = static_cast<int>((p.first + i) & 0xFF);
        bytes[i] = m_.bus().tuva_mem_peek(a);
    }
    return p;
}

// One text for each used entry, in table order, such as "1F" or "1F (Disabled)". Free entries have
// a negative address and are skipped; the loop ends early once count() texts are collected.
std::vector<std::string> TuvaController::breakpoint_texts() const {
    std::vector<std::string> out;
    const sim::BreakpointTable& bps = m_.breakpoints();
    char buf[24];
    for (int i = 0; i < sim::BreakpointTable::kCapacity && out.size() < size_t(bps.count()); ++i) {
        const sim::BreakpointEntry& e = bps.entry(i);
        if (e.address < 0) continue;
        std::snprintf(buf, sizeof buf, "%2.2X%s", e.address & 0xFF,
                      e.state == sim::BreakpointTable::kDisabled ? " (Disabled)" : "");
        out.push_back(buf);
    }
    return out;
}

// Maps a row of breakpoint_texts back to its address by skipping the same free entries. With
// entries 0 and 2 used, row 1 is entry 2. A row beyond the last one gives -1, on which toggle and
// remove do nothing.
int TuvaController::breakpoint_address(int entry) const {
    const sim::BreakpointTable& bps = m_.breakpoints();
    int n = 0;
    for (int i = 0; i < sim::BreakpointTable::kCapacity; ++i) {
        if (bps.entry(i).address < 0) continue;
        if (n++ == entry) return bps.entry(i).address;
    }
    return -1;
}

// Empty text, text that does not parse and a value above 0xFF all get the same error box and leave
// the table unchanged. At most 63 characters are parsed.
bool TuvaController::breakpoint_add(const std::string& text) {
    int64_t v = 0;
    if (text.empty() || sim::sim_parse_number(text.substr(0, 63).c_str(), &v, 16) != 0 ||
        v > 0xFF) {
        dialogs_.error_box("Badly formed address");
        return false;
    }
    Batch batch(updates_);
    m_.breakpoints().sim_bp_set(static_cast<uint32_t>(v), false);
    touch(sim::kAreaListing);
    return true;
}

void TuvaController::breakpoint_toggle(int entry) {
    const int a = breakpoint_address(entry);
    if (a < 0) return;
    Batch batch(updates_);
    // The state is looked up by address, not by row: a disabled breakpoint is enabled, and one in
    // any other state is disabled.
    if (bp_state(static_cast<uint32_t>(a)) == sim::BreakpointTable::kDisabled)
        m_.breakpoints().sim_bp_enable(static_cast<uint32_t>(a));
    else
        m_.breakpoints().sim_bp_disable(static_cast<uint32_t>(a));
    touch(sim::kAreaListing);
}

void TuvaController::breakpoint_remove(int entry) {
    const int a = breakpoint_address(entry);
    if (a < 0) return;
    Batch batch(updates_);
    // The rows are numbered afresh from the table, so after a removal a row number held from
    // before may name a different breakpoint.
    m_.breakpoints().sim_bp_remove(static_cast<uint32_t>(a));
    touch(sim::kAreaListing);
}

}  // namespace tuva
