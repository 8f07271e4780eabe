// What the CPU12 and TUVA panel controllers do alike, without a toolkit: the dialogs and frame
// they talk to, the areas their view repaints, and PanelController, the base that holds the run
// state's rule (what a command may do while a run goes on), the run timer flag, the window's
// view and life, the memory grid's edits and arrow keys, the register fields and their Apply
// rule, the listing menu's breakpoint commands, Load New, the end of a Reload, the
// updated-load-file question at activation and the menu's end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/loader.h"
#include "sim/panel.h"
#include "sim/run.h"

namespace sim {

// The dialogs the window opens. The simulator's own dialogs (breakpoint table, target setup)
// plug in here; the defaults answer as a cancelled dialog.
class SimulatorDialogs {
  public:
    virtual ~SimulatorDialogs() = default;
    // The Load File dialog; the chosen path, or nothing.
    virtual std::optional<std::string> choose_load_file() { return std::nullopt; }
    virtual void breakpoint_table() {}
    // The target setup; nonzero when the setup changed.
    virtual int target_setup() { return 0; }
    virtual void error_box(const std::string& /*text*/) {}
    virtual bool ask(const std::string& /*text*/) { return false; }
};

// The frame around the window.
class SimulatorFrame {
  public:
    virtual ~SimulatorFrame() = default;
    // Destroys the window and creates a new one (the frame's restart command).
    virtual void restart_simulator() {}
    virtual void update_menus() {}
    // The folder the program started in (for the monitor image); empty: none.
    virtual std::string start_dir() { return {}; }
};

// What the window shows again after a command.
enum ViewArea : unsigned {
    kAreaListing = 1u << 0,
    kAreaCounters = 1u << 1,
    kAreaLamps = 1u << 2,  // lamps whose state changed (lamp_changes())
    kAreaStack = 1u << 3,
    kAreaName = 1u << 4,
    kAreaPanel = 1u << 5,      // the whole panel
    kAreaRegisters = 1u << 6,  // register field texts
    kAreaGrid = 1u << 7,       // cell and row texts, read-only states
    kAreaControls = 1u << 8,   // Apply, Step, the mem button, the toolbar
    kAreaFocus = 1u << 9,      // focus_request()
    kAreaTimer = 1u << 10,     // timer_active() changed
};

class SimulatorView {
  public:
    virtual ~SimulatorView() = default;
    // Called once at the end of each command, notification or tick with what changed.
    virtual void update_areas(unsigned areas) = 0;
};

// The areas a controller's commands change, handed to its view once, when the outermost of
// nested commands ends.
class ViewUpdates {
  public:
    class Batch {
      public:
        explicit Batch(ViewUpdates& u) : u_(u) {
            if (u_.depth_++ == 0) u_.pending_ = 0;
        }
        ~Batch() {
            if (--u_.depth_ == 0 && u_.view != nullptr && u_.pending_ != 0)
                u_.view->update_areas(u_.pending_);
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        ViewUpdates& u_;
    };

    void touch(unsigned areas) { pending_ |= areas; }
    unsigned pending() const { return pending_; }
    SimulatorView* view = nullptr;

  private:
    int depth_ = 0;
    unsigned pending_ = 0;
};

// The state and rules both panel controllers share. `Derived` gives carry_out(int) (a command
// the run state lets through), target_run_state() (its SimRunState), menu_closed(), kCells (the
// grid's cells, 16 a row), for window_created() and window_destroyed() open_target() (false
// when the target's memory cannot be had), show_opened() and close_target(), and, for
// activated(), reload_updated() (the base is its friend). `Dialogs` is the controller's dialog
// set.
template <class Derived, class Dialogs>
class PanelController {
  public:
    static constexpr int kFocusWindow = -2;

    // The numbers both windows take: OK, the window's commands and menu items, the grid arrows.
    static bool is_panel_command(int id) {
        return id == SIMCMD_IDOK || (id >= SIMCMD_RESET_SIMULATOR && id <= SIMCMD_SETUP) ||
               (id >= SIMCMD_GRID_LEFT && id <= SIMCMD_GRID_RIGHT);
    }

    // The commands a run takes: Halt, Reset CPU (the CPU restarts and the run goes on), what
    // the panel offers to act on the running program (interrupt requests, the ROM-write and
    // exception switches, clearing a counter), the breakpoints and their switches, and the
    // views (the grid's address entry and arrows). Any other command would move the PC, write
    // registers or memory, load, reset the simulator or set the target up under the run; it
    // waits for a halt.
    static constexpr bool takes_while_running(int id) {
        switch (id) {
            case SIMCMD_IDOK:
            case SIMCMD_HALT:
            case SIMCMD_RESET_CPU:
            case SIMCMD_CLEAR_CYCLES:
            case SIMCMD_CLEAR_BYTES:
            case SIMCMD_TOGGLE_ROM_WRITE:
            case SIMCMD_TOGGLE_EXCEPTIONS:
            case SIMCMD_SET_BREAK:
            case SIMCMD_REMOVE_BREAK:
            case SIMCMD_CLEAR_ALL_BREAKS:
            case SIMCMD_ENABLE_BREAK:
            case SIMCMD_DISABLE_BREAK:
            case SIMCMD_BREAK_ON_IO:
            case SIMCMD_NO_BREAK_ON_IO:
            case SIMCMD_BREAK_ON_IRQ:
            case SIMCMD_NO_BREAK_ON_IRQ:
            case SIMCMD_BREAKPOINT_TABLE:
            case SIMCMD_GOTO_HERE:  // its breakpoint; the run goes on to it
            case SIMCMD_MEMORY_ADDRESS:
            case SIMCMD_GRID_LEFT:
            case SIMCMD_GRID_UP:
            case SIMCMD_GRID_DOWN:
            case SIMCMD_GRID_RIGHT:
                return true;
            default:
                return id >= SIMCMD_IRQ_LEVEL1 && id <= SIMCMD_IRQ_LEVEL7;
        }
    }
    // Whether the target in its run state takes command `id` now.
    bool takes_now(int id) const { return is_halted() || takes_while_running(id); }

    // Carries out a command; the answer where the command has one, else 0. A command the run
    // state does not take answers 0 and changes nothing.
    int on_command(int id) { return takes_now(id) ? self().carry_out(id) : 0; }

    // The target's SimRunState.
    int run_state() const { return self().target_run_state(); }
    bool is_halted() const { return run_state() == kHalted; }
    // Run Fast: the window runs its first tick at once.
    bool running_fast() const { return run_state() == kRunFast; }
    bool step_enabled() const { return is_halted(); }

    // The window's life. Creation: the target opens, the view attaches and the panel shows the
    // target with Apply dark; false, after a message, when the target's memory cannot be had.
    // Destruction: the run halts, the target's memory and devices close, the view detaches.
    bool window_created(SimulatorView* view) {
        Batch batch(updates_);
        if (!self().open_target()) {
            dialogs_.error_box("FATAL ERROR: CAN'T OBTAIN MEMORY FOR TARGET");
            return false;
        }
        attach_view(view);
        self().show_opened();
        apply_ = false;
        return true;
    }
    void window_destroyed() {
        {
            Batch batch(updates_);
            on_command(SIMCMD_HALT);
            self().close_target();
        }
        detach_view();
    }

    bool has_window() const { return window_; }
    bool timer_active() const { return timer_; }
    // Apply is lit by a register edit and works while halted.
    bool apply_enabled() const { return apply_ && is_halted(); }
    // The name the general menu's Reload item shows (empty: no item).
    const std::string& reload_name() const { return loader_.load_file_name(); }
    int focus_request() const { return focus_request_; }
    int focused_cell() const { return focus_cell_; }
    // The focus entered a grid cell (-1: it left the grid).
    void cell_focused(int cell) { focus_cell_ = cell; }

    // The window came to the front: the menus follow it, and a load file that changed since
    // it was loaded is offered again while halted (not at the first activation after a load).
    void activated() {
        Batch batch(updates_);
        frame_.update_menus();
        if (!loader_.sim_loadfile_changed()) return;
        if (activations_ > 0 && takes_now(SIMCMD_RELOAD) &&
            dialogs_.ask("An updated Loadfile exists, reload it?"))
            self().reload_updated();
        activations_ = 1;
    }

    // `path` becomes the load file and is loaded (the IDE's Simulator command, Load New); while
    // a run goes on the load file stays as it is.
    int load_file(const std::string& path) {
        if (!takes_now(SIMCMD_LOAD)) return 0;
        loader_.set_load_file(path);
        return on_command(SIMCMD_LOAD);
    }

    void menu_chosen(int id) {
        Batch batch(updates_);
        on_command(id);
        self().menu_closed();
    }

  protected:
    using Batch = ViewUpdates::Batch;

    PanelController(Dialogs& dialogs, SimulatorFrame& frame, SRecordLoader& loader,
                    BreakpointTable& breakpoints)
        : dialogs_(dialogs), frame_(frame), loader_(loader), bps_(breakpoints) {}

    void touch(unsigned areas) { updates_.touch(areas); }
    void set_timer(bool on) {
        if (timer_ == on) return;
        timer_ = on;
        touch(kAreaTimer);
    }

    void request_window_focus() {
        focus_request_ = kFocusWindow;
        touch(kAreaFocus);
    }

    // The end of a successful window creation, and of its destruction.
    void attach_view(SimulatorView* view) {
        updates_.view = view;
        window_ = true;
        activations_ = 0;
        loader_.clear_load_file_name();
    }
    void detach_view() {
        updates_.view = nullptr;
        window_ = false;
        timer_ = false;
    }

    // A register field's new text; typed into a halted panel, it lights Apply.
    void field_edited(std::string& field, const std::string& text) {
        field = text;
        if (stepping_ || !is_halted()) return;
        Batch batch(updates_);
        apply_ = true;
        touch(kAreaControls);
    }

    // The register fields from the registers: a field whose register has a display base shows
    // it in that base and width (`base(i)`, `width(i)`, `value(i)`).
    template <class Base, class Width, class Value>
    void show_register_fields(std::string* fields, int count, Base base, Width width, Value value) {
        for (int i = 0; i < count; ++i)
            if (const int b = base(i); b != 0)
                fields[i] = sim_format_register(b, width(i), value(i));
        touch(kAreaRegisters);
    }
    // Apply of one register field: its text (at most 255 characters) in the register's display
    // base; false, the register left alone, for a text that does not parse or a register
    // without a base.
    static bool register_field_value(const std::string& field, int base, int64_t* value) {
        return base != 0 && sim_parse_number(field.substr(0, 255).c_str(), value, base) == 0;
    }

    // A grid cell's new text; true when it is to go into memory: typed, not filled in by the
    // grid, into a halted panel that is not stepping (`takes`: the panel and the cell take
    // edits).
    bool cell_typed(std::string& cell, const std::string& text, bool takes) {
        cell = text;
        return takes && is_halted() && !stepping_ && fill_guard_ == 0;
    }
    // A typed cell into memory: the text (at most 7 characters) in base 16, the low 8 bits
    // written (`write(byte)`); a text that is not hexadecimal is replaced by the byte memory
    // holds (`peek()`) and that byte is written. The byte is read back, and the cell shows it
    // when it differs from the byte written.
    template <class Write, class Peek>
    void take_cell_text(std::string& cell, Write write, Peek peek) {
        int64_t number = 0;
        uint8_t value = 0;
        if (sim_parse_number(cell.substr(0, 7).c_str(), &number, 16) != 0) {
            value = peek();
            cell = kit::format("%2.2X", value);
            touch(kAreaGrid);
        } else {
            value = static_cast<uint8_t>(number);
        }
        write(value);
        if (const uint8_t back = peek(); back != value) {
            cell = kit::format("%2.2X", back);
            touch(kAreaGrid);
        }
    }

    // A grid arrow: the focus moves to the neighbour of the focused cell; 1 when no cell has
    // the focus.
    int grid_arrow(int id) {
        if (focus_cell_ < 0 || focus_cell_ >= Derived::kCells) return 1;
        focus_cell_ = sim_grid_focus_move(focus_cell_, id, Derived::kCells);
        focus_request_ = focus_cell_;
        touch(kAreaFocus);
        return 0;
    }

    // The listing's context menu on `row`: the row becomes the selection, shown with `areas`.
    template <class Listing>
    std::vector<MenuItem> open_listing_menu(Listing& listing, int row, unsigned areas) {
        Batch batch(updates_);
        if (row < 0 || row >= Listing::kLines) return {};
        listing.set_selected_row(row);
        touch(areas);
        return sim_listing_menu(bp_state(listing.line_address(row)));
    }
    // The menu closed: the selection ends, shown with `areas`.
    template <class Listing>
    void end_listing_selection(Listing& listing, unsigned areas) {
        Batch batch(updates_);
        if (listing.selected_row() >= 0) {
            listing.set_selected_row(-1);
            touch(areas);
        }
    }
    template <class Listing>
    LineColours listing_colours(const Listing& listing, int line) const {
        const auto a = listing.line_address(line);
        return sim_listing_colours(listing.selected_row() == line, a == listing.pc_mark(),
                                   bp_state(a));
    }
    // -1 without a breakpoint at `address` (on any page), else that breakpoint's state.
    int bp_state(uint32_t address) const {
        const int i = bps_.sim_bp_match(address);
        return i < 0 ? -1 : bps_.entry(i).state;
    }

    // A breakpoint command of the listing's menu on its selected row (nothing without one):
    // the selection ends, shown with `areas`. Set acts at the row's address; Remove, Enable and
    // Disable at the breakpoint that holds it; Go Here sets a one-time breakpoint there and
    // runs fast.
    template <class Listing>
    void listing_breakpoint_command(int id, Listing& listing, unsigned areas) {
        const int row = listing.selected_row();
        if (row < 0 || row >= Listing::kLines) return;
        const auto address = static_cast<uint32_t>(listing.line_address(row));
        const int entry = bps_.sim_bp_match(address);
        const uint32_t at = entry >= 0 ? static_cast<uint32_t>(bps_.entry(entry).address) : address;
        listing.set_selected_row(-1);
        touch(areas);
        if (id == SIMCMD_SET_BREAK) bps_.sim_bp_set(address, false);
        if (id == SIMCMD_REMOVE_BREAK) bps_.sim_bp_remove(at);
        if (id == SIMCMD_ENABLE_BREAK) bps_.sim_bp_enable(at);
        if (id == SIMCMD_DISABLE_BREAK) bps_.sim_bp_disable(at);
        if (id == SIMCMD_GOTO_HERE) {
            bps_.sim_bp_set(address, true);
            on_command(SIMCMD_RUN_FAST);
        }
    }

    // Load New: the chosen file becomes the load file and is loaded.
    int load_new() {
        const std::optional<std::string> path = dialogs_.choose_load_file();
        return path ? load_file(*path) : 0;
    }

    // The end of a Reload with the loader's result. A failure says in a box what is wrong: the
    // file, its contents, or the memory the setup gives. After a success the window shows this
    // file, and the next newer one is offered at activation. True on success.
    bool reload_done(int result) {
        if (result != kLoadOk) {
            const char* why = result == kLoadNoFile ? "The file can't be opened"
                              : loader_.last_load_format_error()
                                  ? "It is not an S-record file (the Output window names the "
                                    "line)"
                                  : "You should check simulator setup";
            dialogs_.error_box("Failed to load:\r\n'" + loader_.load_file() + "'\r\n" + why);
            return false;
        }
        activations_ = 1;
        return true;
    }

    Dialogs& dialogs_;
    SimulatorFrame& frame_;
    SRecordLoader& loader_;
    BreakpointTable& bps_;
    ViewUpdates updates_;
    bool window_ = false;
    bool timer_ = false;
    bool stepping_ = false;
    bool apply_ = false;
    int activations_ = 0;
    int focus_request_ = -1;
    int focus_cell_ = -1;
    int fill_guard_ = 0;  // set while the grid is filled: its texts are no edits

  private:
    Derived& self() { return static_cast<Derived&>(*this); }
    const Derived& self() const { return static_cast<const Derived&>(*this); }
};

}  // namespace sim
