// The simulator's setup dialogs without their windows: the target setup (peripheral rows,
// connecting and disconnecting devices, descriptors, Default, OK and Cancel), the device attach
// dialog (type list and base address) and the detach dialog (devices of the external window).
// The Qt dialogs show these models' texts and call their commands.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/run.h"

namespace sim {

// IOSETUPDIALOG: pick a device type, give a base, attach.
class IoSetupModel {
  public:
    // `prefilled`: the base a peripheral row gave (-1: the user types one).
    IoSetupModel(Cpu12Target& target, int prefilled);

    enum Result { kAttached, kNoRow, kInvalidBase, kTaken, kFailed };

    std::string caption() const;
    // One row per type 1-14: "%d\t%s\t%d\t%s" with the tabs expanded to multiples of 4.
    const std::vector<std::string>& rows() const { return rows_; }
    int type_of_row(int row) const;
    // "%4.4X" of the prefilled base, or empty.
    std::string base_text() const;
    bool base_editable() const { return prefilled_ < 0; }
    // Connect with the selected row and the base text (a leading '$' reads as '0').
    Result connect(int row, const std::string& base_text);
    // The error box text of a result, empty when none.
    static const char* message(Result r);
    // The dialog ends after a connect with a prefilled base.
    bool ends_after_connect() const { return prefilled_ >= 0; }
    // The slot this dialog attached last (-1: none): a failed attach never leaves another one.
    int attached_slot() const { return attached_; }

  private:
    Cpu12Target& t_;
    int prefilled_;
    std::vector<std::string> rows_;
    std::vector<int> row_types_;
    int attached_ = -1;
};

// IODETACHDIALOG: the devices of the external I/O window.
class IoDetachModel {
  public:
    explicit IoDetachModel(Cpu12Target& target) : t_(target) { refill(); }
    // "%X  %s" (base, type name) per used slot outside the register block, in slot order.
    const std::vector<std::string>& rows() const { return rows_; }
    // Closes every device at the base of the row and releases its slot.
    void disconnect(int row);
    void refill();

  private:
    Cpu12Target& t_;
    std::vector<std::string> rows_;
    std::vector<int> bases_;
};

// What the target setup asks the user for: the two inner dialogs and the descriptor files.
struct SetupHooks {
    std::function<void(IoSetupModel&)> io_setup;  // runs the attach dialog until it ends
    std::function<void(IoDetachModel&)> io_detach;
    // "Select Target Description File" / "Save Target Description File": a path or nothing.
    std::function<std::optional<std::string>()> select_descriptor;
    std::function<std::optional<std::string>()> save_descriptor;
    // The simulator window's caption after OK or Default.
    std::function<void(const std::string&)> set_caption;
    // The dialog's help page; no Help button without it.
    std::function<void()> show_help;
    // Shows the devices' windows again; no button without it.
    std::function<void()> show_devices;
};

// HCS12TARGETSETUP.
class SetupModel {
  public:
    SetupModel(Cpu12Target& target, SetupHooks hooks);

    // Peripheral rows: "%4.4X " + "--  " / "NA  " / "No  " / "Yes " + the display text.
    const std::vector<std::string>& rows() const { return rows_; }
    void select(int row);
    int selected() const { return selected_; }
    bool can_connect() const;
    bool can_disconnect() const;

    void connect();
    void disconnect();
    void attach_new();
    void show_detach();
    void select_descriptor();
    void save_as(bool preload);
    void defaults();
    // OK: 1 when the derivative changed (the window makes itself again), else 0.
    int ok(bool preload);
    void cancel();

    // The combos and switches as shown.
    int family_shown() const { return family_; }
    static std::vector<std::string> family_names() { return {"HC12", "HCS12", "HCS12X"}; }
    // The derivatives of the shown family, in table order.
    std::vector<std::string> derivatives_shown() const;
    std::string derivative() const;
    // The Family combo: that family and the derivative last chosen in it during this visit.
    void choose_family(int family);
    // The Type combo: the derivative of that name (without reset values; OK restarts the
    // simulator on it). Devices serving a peripheral stay on the row of that number when it
    // takes a device, else they are closed.
    void choose_derivative(const std::string& name);
    bool preload() const;
    bool emulate() const;
    // "Run Fast at the chip's speed" (else as fast as possible); OK keeps what was set.
    bool chip_speed() const { return t_.run.pace() != RunPace::kFastest; }
    void set_chip_speed(bool on) {
        if (t_.run.pace() != RunPace::kFixedSteps)
            t_.run.set_pace(on ? RunPace::kChipSpeed : RunPace::kFastest);
    }
    // The board's oscillator, kept between kMinOscillatorHz and kMaxOscillatorHz; Default sets
    // 16 MHz, Cancel takes back what the dialog changed.
    uint64_t oscillator_hz() const { return t_.run.oscillator_hz(); }
    void set_oscillator_hz(uint64_t hz) { t_.run.set_oscillator_hz(sim_oscillator_in_range(hz)); }
    // "Attach New Device" and "Show/Detach Device(s)".
    bool external_buttons() const { return emulate(); }
    // What the switches take away, and why "Emulate VU12" cannot be changed here.
    std::string switches_note() const;
    // What OK does to the setup and the CPU, said beside the button.
    static const char* ok_note();

    void refill();

  private:
    // Selects the derivative without reset values and links the devices again.
    void switch_derivative(int family, const std::string& name);

    Cpu12Target& t_;
    SetupHooks hooks_;
    std::vector<std::string> rows_;
    std::vector<int> links_;
    int selected_ = -1;
    std::string name_at_open_;
    bool preload_at_open_, emulate_at_open_;
    RunSettings run_at_open_;
    int family_, family_at_open_;
    std::string chosen_[3] = {"MC68HC812A4", "MC9S12DG256", "MC9S12XDP512"};
};

// NEWBPDIALOG over the breakpoint table.
class BreakpointDialogModel {
  public:
    BreakpointDialogModel(BreakpointTable& table, bool wide) : bps_(table), wide_(wide) {
        refill();
    }
    // "%4.4X" of each address, " (Disabled)" after a disabled one, sorted.
    const std::vector<std::string>& rows() const { return rows_; }
    std::string initial_text() const { return wide_ ? "00000000" : "0000"; }
    // False ("Badly formed address") for a text that is no hexadecimal number or is the free
    // marker FFFFFFFF; the dialog closes after a good one.
    bool add(const std::string& text);
    void toggle(int row);
    void remove(int row);
    // "&Disable" or "&Enable" for the row (-1: none selected, buttons off).
    std::string toggle_text(int row) const;
    bool buttons_enabled(int row) const { return row >= 0 && row < static_cast<int>(rows_.size()); }

  private:
    void refill();
    BreakpointTable& bps_;
    bool wide_;
    std::vector<std::string> rows_;
    std::vector<uint32_t> addresses_;
};

inline constexpr const char* kDefaultSimulatorCaption = "VU12 Visual Simulator";

}  // namespace sim
