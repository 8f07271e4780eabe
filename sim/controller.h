// The simulator window without a toolkit: every `SimulatorCommand` number through on_command,
// the memory grid, the register fields, the listing selection, the lamps and the stack view as
// plain state. A Qt window (sim/ui) shows this state and forwards the user's input; with no
// window, or with the views off, the commands still act on the simulator.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "sim/panel.h"
#include "sim/run.h"

namespace sim {

enum SimulatorCommand : int {
    SIMCMD_IDOK = 1,
    SIMCMD_RESET_SIMULATOR = 768,
    SIMCMD_RESET_CPU = 769,
    SIMCMD_RUN = 770,
    SIMCMD_RUN_FAST = 771,
    SIMCMD_HALT = 772,
    SIMCMD_STEP = 773,
    SIMCMD_CLEAR_CYCLES = 774,
    SIMCMD_CLEAR_BYTES = 775,
    SIMCMD_TOGGLE_ROM_WRITE = 779,
    SIMCMD_TOGGLE_EXCEPTIONS = 780,
    SIMCMD_APPLY_REGISTERS = 781,
    SIMCMD_IRQ_LEVEL1 = 787,
    SIMCMD_IRQ_LEVEL2 = 788,
    SIMCMD_IRQ_LEVEL7 = 793,
    SIMCMD_SET_BREAK = 797,
    SIMCMD_REMOVE_BREAK = 798,
    SIMCMD_CLEAR_ALL_BREAKS = 799,
    SIMCMD_ENABLE_BREAK = 800,
    SIMCMD_DISABLE_BREAK = 801,
    SIMCMD_BREAK_ON_IO = 802,
    SIMCMD_NO_BREAK_ON_IO = 803,
    SIMCMD_BREAK_ON_IRQ = 804,
    SIMCMD_NO_BREAK_ON_IRQ = 805,
    SIMCMD_BREAKPOINT_TABLE = 806,
    SIMCMD_GOTO_HERE = 807,
    SIMCMD_LOAD_NEW = 808,
    SIMCMD_LOAD = 809,
    SIMCMD_RELOAD = 810,
    SIMCMD_SHOW_START = 811,
    SIMCMD_SETUP = 812,
    SIMCMD_MEMORY_ADDRESS = 1101,
    SIMCMD_GRID_LEFT = 40030,
    SIMCMD_GRID_UP = 40031,
    SIMCMD_GRID_DOWN = 40032,
    SIMCMD_GRID_RIGHT = 40033,
};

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
    // The load file changed through the window's Load New.
    virtual void load_file_chosen(const std::string& /*path*/) {}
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

class SimulatorController final : public RunListener {
  public:
    static constexpr int kCells = 64;
    static constexpr int kRegisterFields = 7;
    // Focus requests.
    static constexpr int kFocusWindow = -2;
    static constexpr int kFocusRowAddress = -3;

    SimulatorController(Cpu12Target& target, SimulatorDialogs& dialogs, SimulatorFrame& frame);
    ~SimulatorController() override;
    SimulatorController(const SimulatorController&) = delete;
    SimulatorController& operator=(const SimulatorController&) = delete;

    Cpu12Target& target() { return t_; }
    bool views() const { return t_.run.views_enabled(); }

    // A known command number (the window's own and the context-menu numbers).
    static bool sim_is_command(int id);
    // Carries out a command; the answer where the command has one, else 0.
    int on_command(int id);
    // Called after each outermost command with its number (the C IDE's debugger hears here).
    std::function<void(int id)> after_command;

    // The senders of the IDE and the debugger; they reach the simulator with or without a
    // window and with the views off.
    void sim_post_step() { on_command(SIMCMD_STEP); }
    void sim_post_run_fast() { on_command(SIMCMD_RUN_FAST); }
    void sim_post_run_until_return() {
        t_.run.set_run_until_return();
        on_command(SIMCMD_RUN_FAST);
    }
    void sim_post_halt() { on_command(SIMCMD_HALT); }
    // The simulator loads its current load file; the path is not read.
    int sim_post_reload(const char* /*path*/) { return on_command(SIMCMD_RELOAD); }
    int sim_post_load() { return on_command(SIMCMD_LOAD); }
    void sim_post_setup() { on_command(SIMCMD_SETUP); }

    // The window's life: creation steps (false: creation failed) and destruction.
    bool window_created(SimulatorView* view);
    void window_destroyed();
    bool has_window() const { return window_; }
    void activated();
    // The run timer's tick.
    void on_timer();
    bool timer_active() const { return timer_; }
    // Run Fast: the window runs its first tick at once.
    bool running_fast() const { return t_.run.run_state() == kRunFast; }

    // User edits (the change notifications of the fields).
    void cell_edited(int cell, const std::string& text);
    void register_edited(int index, const std::string& text);
    void row_address_edited(const std::string& text) { row_text_[0] = text; }
    // The focus entered a grid cell (-1: it left the grid).
    void cell_focused(int cell) { focus_cell_ = cell; }
    // A scroll bar's code and thumb position.
    void scroll(int bar, int code, int thumb);
    // The context menus: the items for a point, and the chosen item.
    std::vector<MenuItem> listing_menu(int row);
    std::vector<MenuItem> general_menu() const;
    void menu_chosen(int id);
    void menu_closed();

    // The panel's state for the window.
    bool wide() const { return t_.sim.sim_get_family() == kFamilyHcs12x; }
    const std::string& cell_text(int cell) const { return cell_text_[cell]; }
    bool cell_read_only(int cell) const { return cell_read_only_[cell]; }
    const std::string& row_text(int row) const { return row_text_[row]; }
    const std::string& register_text(int index) const { return reg_text_[index]; }
    bool apply_enabled() const { return apply_; }
    bool step_enabled() const { return t_.run.run_state() == kHalted; }
    bool address_entry_open() const { return entry_open_; }
    const char* mem_caption() const { return entry_open_ ? "set" : "mem"; }
    uint32_t grid_address() const { return grid_address_; }
    int row_position() const { return row_pos_; }
    int page_position() const { return page_pos_; }
    int focus_request() const { return focus_request_; }
    int focused_cell() const { return focus_cell_; }
    const std::string& reload_name() const { return t_.loader.load_file_name(); }
    void lamp_states(bool out[kLampCount]) const;
    // Lamps changed since the last call (bit per lamp); the shadows take the new states.
    unsigned lamp_changes();
    // The colours of listing line i.
    LineColours line_colours(int line) const;
    // Places the stack view for a paint; the eight bytes go into `bytes`.
    StackView::Paint stack_paint(uint8_t bytes[8]);
    uint64_t panel_cycles() const { return t_.run.panel_cycles(); }
    uint64_t panel_bytes() const { return t_.run.panel_bytes(); }

    // Area requests not yet handed to the view (the view is told at the end of each command).
    unsigned pending_areas() const { return updates_.pending(); }

    // RunListener
    void halted(bool at_stop_point) override;
    void refresh() override;
    void panel_changed() override { touch(kAreaLamps | kAreaCounters); }

  private:
    using Batch = ViewUpdates::Batch;
    int carry_out(int id);
    void touch(unsigned areas) { updates_.touch(areas); }
    void sim_draw_memory(uint32_t address);
    void sim_show_registers();
    void sim_memory_cell_edit(int cell);
    void sim_apply_register_edit(int index);
    void show_all();  // registers, listing rebuilt, grid and the whole panel
    void set_timer(bool on);
    void open_address_entry();
    void close_address_entry();
    void scroll_to(int row, int page);
    int reload();
    int selected_address(uint32_t* address) const;
    int bp_state(uint32_t address) const;

    Cpu12Target& t_;
    SimulatorDialogs& dialogs_;
    SimulatorFrame& frame_;
    ViewUpdates updates_;
    bool window_ = false;
    int command_depth_ = 0;
    bool timer_ = false;
    bool stepping_ = false;
    int activations_ = 0;

    uint32_t grid_address_ = 0;
    int row_pos_ = 0, page_pos_ = 0;
    bool entry_open_ = false;
    int fill_guard_ = 0;
    std::string cell_text_[kCells];
    bool cell_read_only_[kCells] = {};
    std::string row_text_[4];
    std::string reg_text_[kRegisterFields];
    bool apply_ = false;
    int focus_request_ = -1;
    int focus_cell_ = -1;

    LampShadows lamps_;
    StackView stack_;
};

}  // namespace sim
