// The TUVA simulator window without a toolkit: the window's command numbers through on_command,
// the 16 x 16 memory grid, the register fields, the 12-line listing, the stack view, counters,
// lamps and the run timer as plain state over one Machine. The Qt window (tuva/ui) draws this
// state and forwards the user's input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/controller.h"
#include "sim/panel.h"
#include "sim/panel_controller.h"
#include "tuva/machine.h"
#include "tuva/panel.h"

namespace tuva {

// The dialogs of the TUVA window beside the shared ones.
class TuvaDialogs : public sim::SimulatorDialogs {
  public:
    // TUVA_WBOX_SETUP over the current choices; the new choices on OK.
    virtual std::optional<TuvaWboxChoices> wbox_setup(const TuvaWboxChoices& /*now*/) {
        return std::nullopt;
    }
    // The .tvstate file dialogs; nothing when cancelled.
    virtual std::optional<std::string> state_open_name() { return std::nullopt; }
    virtual std::optional<std::string> state_save_name() { return std::nullopt; }
};

// The 12 disassembly lines of 31 characters that follow the PC.
class TuvaListing {
  public:
    static constexpr int kLines = kListingLines;
    static constexpr int kColumns = kListingColumns;

    // Keeps the first address while PC lies on one of the first eleven lines, else starts the
    // lines at PC.
    void follow(Cpu& cpu, int pc);
    void build(Cpu& cpu, int start);
    const char* line(int i) const { return lines_[i]; }
    int line_address(int i) const { return addresses_[i]; }
    int pc_mark() const { return pc_mark_; }
    int selected_row() const { return selected_; }
    void set_selected_row(int row) { selected_ = row; }

  private:
    char lines_[kLines][kColumns + 1] = {};
    int addresses_[kLines] = {};
    int pc_mark_ = -1;
    int selected_ = -1;
};

class TuvaController : public sim::PanelController<TuvaController, TuvaDialogs> {
  public:
    static constexpr int kCells = 256;
    static constexpr int kRegisters = 6;
    static constexpr int kRunTickMs = 100;
    static constexpr int kStepsPerTick = 400;
    static constexpr const char* kCaption = " TUVA - (Tuva Training Computer) Visual Simulator";

    // `choices` are the device choices of the process; they outlive the window.
    TuvaController(Machine& machine, TuvaDialogs& dialogs, sim::SimulatorFrame& frame,
                   TuvaWboxChoices& choices);
    TuvaController(const TuvaController&) = delete;
    TuvaController& operator=(const TuvaController&) = delete;

    Machine& machine() { return m_; }
    static bool is_command(int id) { return is_panel_command(id); }

    void on_timer();
    // The pace of Run Fast: the fixed kStepsPerTick (the default), or as fast as possible
    // (TUVA has no clock to follow); the setup dialog's choice.
    void set_pace(sim::RunPace pace) { choices_.fastest = pace == sim::RunPace::kFastest; }
    sim::RunPace pace() const {
        return choices_.fastest ? sim::RunPace::kFastest : sim::RunPace::kFixedSteps;
    }
    sim::TickPacer& pacer() { return pacer_; }

    // User edits.
    void cell_edited(int cell, const std::string& text);
    void register_edited(int index, const std::string& text);
    std::vector<sim::MenuItem> listing_menu(int row);
    std::vector<sim::MenuItem> general_menu() const;
    void menu_closed();

    // Breakpoint table dialog: the list texts, and Add of a typed address ("Badly formed
    // address" when it does not parse).
    std::vector<std::string> breakpoint_texts() const;
    int breakpoint_address(int entry) const;
    bool breakpoint_add(const std::string& text);
    void breakpoint_toggle(int entry);
    void breakpoint_remove(int entry);

    // The panel's state.
    const std::string& cell_text(int cell) const { return cells_[cell]; }
    bool cell_read_only(int cell) const { return !Bus::tuva_is_ram_address(cell); }
    const std::string& register_text(int index) const { return regs_[index]; }
    bool previous_enabled() const { return m_.previous_enabled(); }
    bool io_break_lamp() const { return m_.bus().break_on_io(); }
    bool running_lamp() const { return !is_halted(); }
    const TuvaListing& listing() const { return listing_; }
    sim::LineColours line_colours(int line) const;
    sim::StackView::Paint stack_paint(uint8_t bytes[8]);
    uint64_t panel_cycles() const { return cycles_; }
    uint64_t panel_bytes() const { return bytes_; }
    const TuvaWboxChoices& choices() const { return choices_; }

  private:
    friend class sim::PanelController<TuvaController, TuvaDialogs>;
    int target_run_state() const { return run_state_; }
    int carry_out(int id);
    void reload_updated();
    bool open_target();
    void show_opened();
    void close_target();
    void show_registers();
    void fill_grid();
    void show_all();
    void halt();
    // A piece of the machine's run, counted on the panel (and shown with `shown`).
    StopReason run_piece(const RunLimit& limit, bool shown);
    void count(const RunTally& t, bool shown);
    void start_run(int state);
    int reload();

    Machine& m_;
    TuvaWboxChoices& choices_;
    int run_state_ = sim::kHalted;
    sim::TickPacer pacer_;
    uint64_t cycles_ = 0, bytes_ = 0;
    std::string cells_[kCells];
    std::string regs_[kRegisters];
    TuvaListing listing_;
    sim::StackView stack_;
};

}  // namespace tuva
