/*
 * Turns the simulator panel's commands, timer ticks and edits into calls on the target, and keeps
 * the texts the panel shows for registers and memory. Commands go through carry_out to act, which
 * changes the target and then marks the areas to repaint with touch. A run started there is
 * carried on by on_timer and ends in halted, which stops the timer and shows the whole state
 * again. Register edits stay in reg_text_ until the apply command writes them to the CPU, while an
 * accepted memory cell edit goes to the bus at once. Without views, most display work is skipped
 * and the target is still driven.
 */
#include "sim/controller.h"

#include <cstdio>

#include "platform/wirebox/wirebox.h"

namespace sim {

// The controller registers itself as a listener of the run control, so the target must outlive it:
// the destructor calls the run control again to unregister. Cells start as "00" so that they hold
// valid text before the first draw.
SimulatorController::SimulatorController(Cpu12Target& target, SimulatorDialogs& dialogs,
                                         SimulatorFrame& frame)
    : PanelController(dialogs, frame, target.loader, target.breakpoints), t_(target) {
    t_.run.add_listener(this);
    for (std::string& s : cell_text_) s = "00";
}

SimulatorController::~SimulatorController() { t_.run.remove_listener(this); }

bool SimulatorController::sim_is_command(int id) {
    return is_panel_command(id) || id == SIMCMD_MEMORY_ADDRESS;
}

// The register and memory helpers return by themselves when there are no views; the listing has no
// such check here, hence the test. The areas are marked in either case.
void SimulatorController::show_all() {
    sim_show_registers();
    if (views()) t_.listing.sim_build_listing(true);
    sim_draw_memory(grid_address_);
    touch(kAreaPanel | kAreaListing | kAreaCounters | kAreaLamps | kAreaStack | kAreaName |
          kAreaControls);
}

// A command can issue others, as Load does with Reload and Show start. The depth count makes
// after_command run once, with the id of the outermost command, when nested ones come back through
// here. The count is already 0 when the callback runs, so a command issued from it counts as an
// outermost one again.
int SimulatorController::carry_out(int id) {
    ++command_depth_;
    const int answer = act(id);
    --command_depth_;
    if (command_depth_ == 0 && after_command) after_command(id);
    return answer;
}

// Carries out one command. The batch lives until the return, so it spans the updates of nested
// commands as well. The answer is 1 for IDOK and Show start; Load and Reload pass on the answer of
// Show start when they succeed and give 0 when they fail.
int SimulatorController::act(int id) {
    Batch batch(updates_);
    RunControl& run = t_.run;
    switch (id) {
        case SIMCMD_IDOK:
            return 1;
        case SIMCMD_RESET_SIMULATOR:
            run.sim_run_reset(false);
            if (views()) {
                t_.set_start_pc(t_.start_pc());
                show_all();
                // show_all has just rewritten the register fields from the CPU, so no typed edit
                // is left to apply.
                apply_ = false;
            }
            return 0;
        case SIMCMD_RESET_CPU:
            t_.onchip.sim_device_reset(true);
            show_all();
            apply_ = false;
            return 0;
        case SIMCMD_RUN:
        case SIMCMD_RUN_FAST:
            run.sim_cmd_run(id == SIMCMD_RUN_FAST);
            // The first instruction may have halted the run already.
            if (run.run_state() != kHalted) set_timer(true);
            touch(kAreaControls | kAreaLamps | kAreaPanel);
            if (id == SIMCMD_RUN && views()) request_window_focus();
            return 0;
        case SIMCMD_HALT: {
            // Halting can call back into the panel. Putting the saved value back leaves apply_ as
            // it was before the command, so register edits still waiting to be applied keep their
            // mark.
            const bool apply = apply_;
            run.sim_cmd_halt();
            apply_ = apply;
            return 0;
        }
        case SIMCMD_STEP:
            // The flag covers both the step and the focus request, so whatever either of them
            // calls can tell that a step is in progress.
            stepping_ = true;
            run.sim_cmd_step();
            if (views()) request_window_focus();
            stepping_ = false;
            return 0;
        case SIMCMD_CLEAR_CYCLES:
        case SIMCMD_CLEAR_BYTES:
            if (id == SIMCMD_CLEAR_CYCLES)
                run.clear_panel_cycles();
            else
                run.clear_panel_bytes();
            request_window_focus();
            touch(kAreaCounters);
            return 0;
        case SIMCMD_TOGGLE_ROM_WRITE:
            t_.sim.bus().set_rom_write(!t_.sim.bus().rom_write());
            touch(kAreaLamps);
            // The grid is drawn again because its read-only marks come from sim_is_writable and
            // must be asked for anew after the switch.
            sim_draw_memory(grid_address_);
            return 0;
        case SIMCMD_TOGGLE_EXCEPTIONS:
            run.set_exceptions_enabled(!run.sim_get_exceptions_enabled());
            touch(kAreaLamps);
            return 0;
        case SIMCMD_APPLY_REGISTERS: {
            std::string refused;
            // Each field is tried by itself: a refused one adds a line to the message and the
            // others still take effect. The index order matters, because A comes before B. Four
            // digits typed in A set both registers and rewrite the text of B, so the pass for B
            // then applies the new value and not the old text.
            for (int i = 0; i < kRegisterFields; ++i) {
                const std::string why = sim_apply_register_edit(i);
                if (!why.empty()) refused += (refused.empty() ? "" : "\n") + why;
            }
            if (!refused.empty()) dialogs_.error_box(refused);
            // Reading the registers back puts the kept value into a refused field and the normal
            // format into an accepted one.
            sim_show_registers();
            if (views()) t_.listing.sim_build_listing(true);
            apply_ = false;
            touch(kAreaStack | kAreaListing | kAreaCounters | kAreaControls);
            return 0;
        }
        case SIMCMD_SET_BREAK:
        case SIMCMD_REMOVE_BREAK:
        case SIMCMD_ENABLE_BREAK:
        case SIMCMD_DISABLE_BREAK:
        case SIMCMD_GOTO_HERE:
            listing_breakpoint_command(id, t_.listing, kAreaListing | kAreaCounters | kAreaLamps);
            return 0;
        case SIMCMD_CLEAR_ALL_BREAKS:
            run.sim_bp_clear_all_flags();
            touch(kAreaListing | kAreaCounters | kAreaLamps);
            return 0;
        case SIMCMD_BREAK_ON_IO:
        case SIMCMD_NO_BREAK_ON_IO:
            run.set_break_on_io(id == SIMCMD_BREAK_ON_IO);
            touch(kAreaListing | kAreaCounters | kAreaLamps);
            return 0;
        case SIMCMD_BREAK_ON_IRQ:
        case SIMCMD_NO_BREAK_ON_IRQ:
            run.set_break_on_irq(id == SIMCMD_BREAK_ON_IRQ);
            touch(kAreaListing | kAreaCounters | kAreaLamps);
            return 0;
        case SIMCMD_BREAKPOINT_TABLE:
            dialogs_.breakpoint_table();
            touch(kAreaListing | kAreaCounters);
            return 0;
        case SIMCMD_LOAD_NEW:
            return load_new();
        case SIMCMD_LOAD: {
            const std::string dir = frame_.start_dir();
            if (!dir.empty()) t_.sim_preload_monitor(dir.c_str());
            // A failed reload answers 0 and leaves here, before the reset and the new start PC. A
            // successful one answers with the 1 of Show start.
            if (on_command(SIMCMD_RELOAD) == 0) return 0;
            run.sim_run_reset(true);
            t_.set_start_pc(t_.start_pc());
            return on_command(SIMCMD_SHOW_START);
        }
        case SIMCMD_RELOAD: {
            const int result = reload();
            touch(kAreaLamps);
            // A file that cannot be opened is a failure too: the PC stays where it is.
            if (!reload_done(result)) return 0;
            return on_command(SIMCMD_SHOW_START);
        }
        case SIMCMD_SHOW_START:
            if (views()) {
                // A PC in writable memory, such as a program in RAM, is kept. At an address that
                // is not writable it is set to the start PC again.
                if (!t_.sim.bus().sim_is_writable(t_.sim.sim_get_pc()))
                    t_.set_start_pc(t_.start_pc());
                sim_show_registers();
                t_.listing.sim_build_listing(true);
                sim_draw_memory(grid_address_);
                apply_ = false;
                touch(kAreaListing | kAreaCounters | kAreaStack | kAreaControls);
            }
            return 1;
        case SIMCMD_SETUP: {
            if (dialogs_.target_setup() != 0) {
                // The devices in use are counted before and after the restart to find out how many
                // it closed. With 3 before and 1 after, the message names 2; an equal or higher
                // count gives no message.
                const int before = t_.devices.used_count();
                // The frame destroys this window and opens a new one over the same target.
                frame_.restart_simulator();
                const int closed = before - t_.devices.used_count();
                if (closed > 0)
                    dialogs_.error_box(
                        closed == 1
                            ? "1 attached device that the target setup does not name was closed"
                            : std::to_string(closed) +
                                  " attached devices that the target setup does not name were "
                                  "closed");
            }
            // From here on the steps run whatever the setup dialog answered: a load file that is
            // set is loaded again and the whole panel is redrawn.
            if (!t_.loader.load_file().empty()) t_.reload_checked();
            show_all();
            touch(kAreaControls);  // the pace in the status
            return 0;
        }
        case SIMCMD_MEMORY_ADDRESS:
            if (entry_open_)
                close_address_entry();
            else
                open_address_entry();
            return 0;
        case SIMCMD_GRID_LEFT:
        case SIMCMD_GRID_UP:
        case SIMCMD_GRID_DOWN:
        case SIMCMD_GRID_RIGHT:
            return grid_arrow(id);
        default:
            // The level ids must stay consecutive, since the level is computed from the distance
            // to the first: SIMCMD_IRQ_LEVEL3 gives 2 + 1 = 3. An id unknown to the switch and
            // outside this range does nothing and answers 0.
            if (id >= SIMCMD_IRQ_LEVEL1 && id <= SIMCMD_IRQ_LEVEL7) {
                run.sim_panel_irq_request(id - SIMCMD_IRQ_LEVEL1 + 1);
                touch(kAreaLamps);
            }
            return 0;
    }
}

int SimulatorController::reload() { return t_.load_current(); }

// Brings the target into its starting state and returns false when the target memory cannot be
// acquired. The order matters: a derivative is selected before the memories are erased and the run
// is reset, and the device types are loaded before the descriptor restore and the console
// connection.
bool SimulatorController::open_target() {
    Simulator& sim = t_.sim;
    sim.sim_select_derivative(sim.sim_derivative_name(), true);
    sim.bus().sim_erase_memories();
    t_.run.sim_run_reset(true);
    t_.devices.sim_io_types_load();
    if (sim.bus().sim_target_memory_acquire() == 0) {
        sim.bus().sim_target_memory_release();
        return false;
    }
    const bool restored = t_.descriptor.sim_descriptor_restore();
    // The name is asked for again because the restore may have left another derivative. The
    // default derivative and the default console apply only when no descriptor was restored, so
    // they do not override a restored setup. The device reset comes last and so acts on the final
    // derivative and devices.
    sim.sim_select_derivative(sim.sim_derivative_name(), true);
    if (!restored && !t_.default_derivative.empty())
        t_.select_derivative(t_.default_derivative.c_str());
    if (!restored && t_.console_by_default) t_.connect_device(wbox::kConsole, kSci0);
    t_.onchip.sim_device_reset(false);
    return true;
}

// The positions and the address entry are reset even without views, so that a later draw or
// address command starts from address 0 with the entry closed.
void SimulatorController::show_opened() {
    grid_address_ = 0;
    row_pos_ = page_pos_ = 0;
    entry_open_ = false;
    if (views()) {
        touch(kAreaLamps);
        show_all();
    }
}

void SimulatorController::close_target() {
    t_.sim.bus().sim_target_memory_release();
    t_.devices.sim_slots_close_all();
}

void SimulatorController::reload_updated() {
    t_.reload_checked();
    show_all();
}

void SimulatorController::on_timer() {
    Batch batch(updates_);
    t_.run.sim_timer_proc();
    // The state is asked after the timer procedure because that call may have ended the run. In
    // that case halted has the display to do, and a progress update here would be redundant.
    if (views() && t_.run.run_state() != kHalted) {
        // Run Fast shows its progress once a tick, the listing marking the PC field's
        // instruction.
        sim_show_registers();
        // The listing is built again only when the PC has left the marked instruction, so a
        // program looping on one address does not cost a rebuild on each tick.
        if (t_.listing.pc_mark() != t_.sim.sim_get_pc()) {
            t_.listing.sim_build_listing(true);
            touch(kAreaListing);
        }
        touch(kAreaCounters | kAreaLamps | kAreaStack);
    }
}

// While a fast run is in progress this shows the pace of that run, otherwise the pace that is set.
// At chip speed the oscillator is added: 16000000 Hz reads ", 16 MHz oscillator", and %g keeps six
// significant digits, so 4194304 Hz reads 4.1943.
std::string SimulatorController::pace_status() const {
    const RunPace pace = running_fast() ? t_.run.run_pace() : t_.run.pace();
    std::string text = std::string("Run Fast ") + sim_pace_text(pace);
    if (pace == RunPace::kChipSpeed) {
        char mhz[32];
        std::snprintf(mhz, sizeof mhz, ", %g MHz oscillator",
                      static_cast<double>(t_.run.oscillator_hz()) / 1e6);
        text += mhz;
    }
    return text;
}

// Stops the timer that the run commands start. This can happen while sim_cmd_run is still
// executing, which is why those commands check the run state before they start the timer;
// otherwise it would keep ticking on a halted target.
void SimulatorController::halted(bool) {
    set_timer(false);
    if (views()) show_all();
    touch(kAreaControls | kAreaLamps);
}

// Lighter than show_all: the listing is repainted but not built again, and the panel, name and
// control areas are left alone.
void SimulatorController::refresh() {
    if (!views()) return;
    sim_show_registers();
    sim_draw_memory(grid_address_);
    touch(kAreaListing | kAreaCounters | kAreaStack | kAreaLamps);
}

void SimulatorController::sim_show_registers() {
    if (!views()) return;
    const Simulator& sim = t_.sim;
    show_register_fields(
        reg_text_, kRegisterFields, Simulator::sim_reg_display_base,
        [&](int i) { return sim.sim_reg_width(i); },
        [&](int i) { return sim.sim_get_register(i); });
}

// Writes one field's text to its register. An empty result means that it was accepted or that
// there was nothing to do; otherwise the result is the message for the user and the register is
// unchanged.
std::string SimulatorController::sim_apply_register_edit(int index) {
    if (!views() || index < 0 || index >= kRegisterFields) return {};
    static const char* const kNames[kRegisterFields] = {"PC", "SP", "CCR", "A", "B", "X", "Y"};
    const int base = Simulator::sim_reg_display_base(index);
    const int width = t_.sim.sim_reg_width(index);
    std::string text = reg_text_[index];
    // A:B as D: four digits in A, with or without a space between the bytes
    if (index == kRegA) {
        // Three or four digits after removing the spaces are taken as D: "12 34" gives 0x1234, so
        // A becomes 0x12 and B 0x34, and "123" gives 0x01 and 0x23. Up to two digits are meant for
        // A alone and go on to the general check, as does text that does not parse.
        std::string d;
        for (char ch : text)
            if (ch != ' ') d += ch;
        if (d.size() > 2 && d.size() <= 4) {
            int64_t v = 0;
            if (register_field_value(d, base, &v)) {
                t_.sim.sim_set_register(kRegA, v >> 8);
                t_.sim.sim_set_register(kRegB, v & 0xFF);
                reg_text_[kRegB] = sim_format_register(base, 8, v & 0xFF);
                return {};
            }
        }
    }
    int64_t v = 0;
    // The largest value that fits the register: 0xFF for 8 bits, 0xFFFF for 16. The 64-bit type
    // lets a longer entry be compared and refused instead of being cut to the register's width.
    const int64_t most = (int64_t{1} << width) - 1;
    if (register_field_value(text, base, &v) && v <= most) {
        t_.sim.sim_set_register(index, v);
        return {};
    }
    const std::string shown = text.size() > 20 ? text.substr(0, 20) + "..." : text;
    if (base == 2)
        return kit::format(
            "%s: '%s' is not a binary value of at most %d digits; %s keeps its value",
            kNames[index], shown.c_str(), width, kNames[index]);
    return kit::format("%s: '%s' is not a hexadecimal value from %s to %s%s; %s keeps its value",
                       kNames[index], shown.c_str(), std::string(width / 4, '0').c_str(),
                       sim_format_register(16, width, most).c_str(),
                       index == kRegA ? " (or the four digits of D)" : "", kNames[index]);
}

// Only the text is handed on here; the CPU register keeps its value until the apply command runs.
void SimulatorController::register_edited(int index, const std::string& text) {
    if (index < 0 || index >= kRegisterFields) return;
    field_edited(reg_text_[index], text);
}

// Fills the row addresses and cells from the given address and makes it the grid address that
// later redraws and cell edits start from. Without views it returns first, so the grid address
// then stays as it was.
void SimulatorController::sim_draw_memory(uint32_t address) {
    if (!views()) return;
    MemoryBus& bus = t_.sim.bus();
    grid_address_ = address;
    const bool wide = t_.sim.sim_get_family() == kFamilyHcs12x;
    char buf[16];
    for (int r = 0; r < 4; ++r) {
        std::snprintf(buf, sizeof buf, wide ? "%8.8X" : "%4.4X", address + 16u * r);
        row_text_[r] = buf;
    }
    // An address in the banked window is read through the current PPAGE, placed above bit 15:
    // 0x8010 with page 0x30 reads from 0x308010. The row labels keep the address as it was given.
    uint32_t read = address;
    if ((address & 0xFFFF) >= 0x8000 && (address & 0xFFFF) <= 0xBFFF)
        read |= static_cast<uint32_t>(bus.sim_get_ppage()) << 16;
    ++fill_guard_;
    for (int k = 0; k < kCells; ++k) {
        uint8_t v = 0;
        const uint32_t a = read + static_cast<uint32_t>(k);
        // Peeking has no side effects, so drawing a register does not disturb the device behind
        // it. A byte that cannot be delivered shows as XX, which differs from any hex value.
        if (bus.sim_mem_peek(a, &v) == 0) {
            std::snprintf(buf, sizeof buf, "%2.2X", v);
            cell_text_[k] = buf;
        } else {
            cell_text_[k] = "XX";
        }
        cell_read_only_[k] = !bus.sim_is_writable(a);
    }
    --fill_guard_;
    touch(kAreaGrid);
}

// Nothing is written until cell_typed accepts the text. The listing is then built again because
// the changed byte may belong to a listed instruction, and the stack is repainted because it may
// lie there.
void SimulatorController::cell_edited(int cell, const std::string& text) {
    if (cell < 0 || cell >= kCells) return;
    if (!cell_typed(cell_text_[cell], text, views())) return;
    Batch batch(updates_);
    sim_memory_cell_edit(cell);
    t_.listing.sim_build_listing(true);
    touch(kAreaStack | kAreaListing | kAreaCounters | kAreaGrid);
}

void SimulatorController::sim_memory_cell_edit(int cell) {
    MemoryBus& bus = t_.sim.bus();
    const uint32_t address = grid_address_ + static_cast<uint32_t>(cell);
    take_cell_text(
        cell_text_[cell], [&](uint8_t v) { bus.sim_mem_write(address, v); },
        [&] {
            // The read-back peeks, so it triggers no register side effect, and it returns what the
            // address holds after the write and not what was typed. If nothing can be read, v
            // stays 0.
            uint8_t v = 0;
            bus.sim_mem_peek(address, &v);
            return v;
        });
}

void SimulatorController::scroll_to(int row, int page) {
    row_pos_ = row;
    page_pos_ = page;
    sim_draw_memory(
        sim_grid_address(t_.sim.sim_get_family() == kFamilyHcs12x, row_pos_, page_pos_));
    touch(kAreaControls);
}

// The page bar acts only on the HCS12X family. Nothing is redrawn unless the position really
// changed.
void SimulatorController::scroll(int bar, int code, int thumb) {
    Batch batch(updates_);
    bool changed = false;
    if (bar == kCtlRowBar) {
        const int row = sim_row_scroll(row_pos_, code, thumb, &changed);
        if (changed) scroll_to(row, page_pos_);
    } else if (bar == kCtlPageBar && t_.sim.sim_get_family() == kFamilyHcs12x) {
        const int page = sim_page_scroll(page_pos_, code, thumb, &changed);
        if (changed) scroll_to(row_pos_, page);
    }
}

// The address field of the first row doubles as the entry field, so it gets the focus and the grid
// is repainted.
void SimulatorController::open_address_entry() {
    entry_open_ = true;
    focus_request_ = kFocusRowAddress;
    touch(kAreaFocus | kAreaControls | kAreaGrid);
}

// Takes the text of the first row as a hexadecimal address. The entry is closed before the text is
// checked, so bad input ends it too; the redraw then puts the old address back into the field.
void SimulatorController::close_address_entry() {
    entry_open_ = false;
    touch(kAreaControls | kAreaGrid);
    int64_t v = 0;
    if (sim_parse_number(row_text_[0].substr(0, 127).c_str(), &v, 16) != 0) {
        dialogs_.error_box("Badly formed address");
        sim_draw_memory(grid_address_);
        return;
    }
    const auto address = static_cast<uint32_t>(v);
    grid_address_ = address;
    bool changed = false;
    // The row is bits 4 to 15 of the address, so 0x1234 gives row 0x123 and the last digit is
    // dropped. On HCS12X the page is the upper half: 0x7F1234 gives page 0x7F. scroll_to then
    // derives the grid address from both.
    const int row = sim_row_scroll(row_pos_, kScrollThumbPosition,
                                   static_cast<int>((address >> 4) & 0xFFF), &changed);
    // The wide layout takes its page from the whole address, page 0 included.
    const int page = t_.sim.sim_get_family() == kFamilyHcs12x
                         ? static_cast<int>(address >> 16 & 0xFFFF)
                         : page_pos_;
    scroll_to(row, page);
}

std::vector<MenuItem> SimulatorController::listing_menu(int row) {
    return open_listing_menu(t_.listing, row, kAreaListing | kAreaCounters);
}

std::vector<MenuItem> SimulatorController::general_menu() const {
    return sim_general_menu(t_.run.break_on_io(), t_.run.break_on_irq(), !is_halted(),
                            reload_name());
}

// Ends the selection that listing_menu began, so it belongs after each menu opened there.
void SimulatorController::menu_closed() {
    end_listing_selection(t_.listing, kAreaListing | kAreaCounters | kAreaLamps);
}

LineColours SimulatorController::line_colours(int line) const {
    return listing_colours(t_.listing, line);
}

void SimulatorController::lamp_states(bool out[kLampCount]) const {
    const RunControl& run = t_.run;
    out[kLampIoBreak] = run.break_on_io();
    out[kLampIrqBreak] = run.break_on_irq();
    out[kLampRunning] = run.run_state() != kHalted;
    out[kLampExceptions] = run.sim_get_exceptions_enabled();
    out[kLampRomWrite] = t_.sim.bus().rom_write();
    out[kLampIrqService] = run.in_service(1);
    out[kLampXirqService] = run.in_service(2);
}

// The states are read afresh on each call, so no command has to report a lamp change; lamps_ keeps
// what they are compared with.
unsigned SimulatorController::lamp_changes() {
    bool now[kLampCount];
    lamp_states(now);
    return lamps_.diff(now);
}

// The caller provides room for 8 bytes. The stack view chooses the first address from SP, and a
// byte that cannot be read is given as 0xFF, so it looks the same as a real 0xFF.
StackView::Paint SimulatorController::stack_paint(uint8_t bytes[8]) {
    const auto sp = static_cast<uint32_t>(t_.sim.sim_get_register(kRegSP));
    const StackView::Paint p = stack_.place(sp);
    for (uint32_t i = 0; i < 8; ++i)
        if (t_.sim.bus().sim_mem_peek(p.first + i, &bytes[i]) != 0) bytes[i] = 0xFF;
    return p;
}

}  // namespace sim
