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
#include "sim/panel_controller.h"
#include "sim/run.h"

namespace sim {

class SimulatorController final : public RunListener,
                                  public PanelController<SimulatorController, SimulatorDialogs> {
  public:
    static constexpr int kCells = 64;
    static constexpr int kRegisterFields = 7;
    // Focus requests.
    static constexpr int kFocusRowAddress = -3;

    SimulatorController(Cpu12Target& target, SimulatorDialogs& dialogs, SimulatorFrame& frame);
    ~SimulatorController() override;
    SimulatorController(const SimulatorController&) = delete;
    SimulatorController& operator=(const SimulatorController&) = delete;

    Cpu12Target& target() { return t_; }
    bool views() const { return t_.run.views_enabled(); }

    // A known command number (the window's own and the context-menu numbers).
    static bool sim_is_command(int id);
    // Called after each outermost command that was carried out, with its number (the C IDE's
    // debugger hears here).
    std::function<void(int id)> after_command;

    // The senders of the IDE and the debugger; they reach the simulator with or without a
    // window and with the views off.
    void sim_post_step() { on_command(SIMCMD_STEP); }
    void sim_post_run_fast() { on_command(SIMCMD_RUN_FAST); }
    void sim_post_run_until_return() {
        if (!takes_now(SIMCMD_RUN_FAST)) return;
        t_.run.set_run_until_return();
        on_command(SIMCMD_RUN_FAST);
    }
    void sim_post_halt() { on_command(SIMCMD_HALT); }
    // The simulator loads its current load file; the path is not read.
    int sim_post_reload(const char* /*path*/) { return on_command(SIMCMD_RELOAD); }
    int sim_post_load() { return on_command(SIMCMD_LOAD); }
    void sim_post_setup() { on_command(SIMCMD_SETUP); }

    // The run timer's tick.
    void on_timer();
    // The pace of Run Fast as the window's status says it: the running one's while Run Fast
    // runs, else the setup's ("Run Fast as fast as possible", "Run Fast at the chip's speed,
    // 16 MHz oscillator").
    std::string pace_status() const;
    // The wait between two ticks of the running program.
    int tick_ms() const { return running_fast() ? t_.run.tick_interval_ms() : TickPacer::kTickMs; }

    // User edits (the change notifications of the fields).
    void cell_edited(int cell, const std::string& text);
    void register_edited(int index, const std::string& text);
    void row_address_edited(const std::string& text) { row_text_[0] = text; }
    // A scroll bar's code and thumb position.
    void scroll(int bar, int code, int thumb);
    // The context menus: the items for a point, and the chosen item.
    std::vector<MenuItem> listing_menu(int row);
    std::vector<MenuItem> general_menu() const;
    void menu_closed();

    // The panel's state for the window.
    bool wide() const { return t_.sim.sim_get_family() == kFamilyHcs12x; }
    const std::string& cell_text(int cell) const { return cell_text_[cell]; }
    bool cell_read_only(int cell) const { return cell_read_only_[cell]; }
    const std::string& row_text(int row) const { return row_text_[row]; }
    const std::string& register_text(int index) const { return reg_text_[index]; }
    bool address_entry_open() const { return entry_open_; }
    const char* mem_caption() const { return entry_open_ ? "set" : "mem"; }
    uint32_t grid_address() const { return grid_address_; }
    int row_position() const { return row_pos_; }
    int page_position() const { return page_pos_; }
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
    friend class PanelController<SimulatorController, SimulatorDialogs>;
    int target_run_state() const { return t_.run.run_state(); }
    int carry_out(int id);
    int act(int id);
    void reload_updated();
    bool open_target();
    void show_opened();
    void close_target();
    void sim_draw_memory(uint32_t address);
    void sim_show_registers();
    void sim_memory_cell_edit(int cell);
    // Puts a register field's text into its register; the reason when the text is refused
    // (the register keeps its value), else "". A:B also takes the four digits of D in A.
    std::string sim_apply_register_edit(int index);
    void show_all();  // registers, listing rebuilt, grid and the whole panel
    void open_address_entry();
    void close_address_entry();
    void scroll_to(int row, int page);
    int reload();

    Cpu12Target& t_;
    int command_depth_ = 0;

    uint32_t grid_address_ = 0;
    int row_pos_ = 0, page_pos_ = 0;
    bool entry_open_ = false;
    std::string cell_text_[kCells];
    bool cell_read_only_[kCells] = {};
    std::string row_text_[4];
    std::string reg_text_[kRegisterFields];

    LampShadows lamps_;
    StackView stack_;
};

}  // namespace sim
