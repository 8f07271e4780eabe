// The TUVA memory bus: 256 addresses, RAM everywhere but the two I/O ports 0xFD and 0xFE,
// which are routed to wirebox devices; the device choices of the "TUVA Wbox connect" dialog
// and its check-box rules as a model without a window.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/wirebox/wirebox.h"
#include "sim/devices.h"
#include "util/sink.h"

namespace tuva {

inline constexpr int kPortFD = 0xFD;
inline constexpr int kPortFE = 0xFE;

// The address ranges memory is allocated from ({start, end}, end inclusive; -1 unused).
struct TuvaMemoryMap {
    struct Range {
        int start = -1;
        int end = -1;
    };
    Range ram[4];
    Range rom[4];
    Range port[4];
};
TuvaMemoryMap tuva_memmap_defaults();

// The seven device handles of the ports, -1 when not connected.
struct TuvaPortDevices {
    int fd_in = -1;
    int fe_in = -1;
    int fd_out = -1;
    int fe_out = -1;
    int drill = -1;
    int keyboard = -1;
    int console = -1;
};

// One flag per check box of the connect dialog.
struct TuvaWboxChoices {
    bool drill = true;
    bool keyboard = false;
    bool console = false;
    bool fd_in_dip = true;
    bool fe_in_dip = false;
    bool fd_led = false;
    bool fd_hex = false;
    bool fd_7seg = false;
    bool fe_led = false;
    bool fe_hex = false;
    bool fe_7seg = false;
    // Run Fast as fast as the host allows; else the fixed 400 instructions every 100 ms
    bool fastest = false;
};

// Control numbers of the check boxes.
enum WboxControl : int {
    kBoxDrill = 2157,
    kBoxKeyboard = 2158,
    kBoxFdInDip = 2159,
    kBoxFeInDip = 2160,
    kBoxConsole = 2161,
    kBoxFdHex = 2165,
    kBoxFeHex = 2166,
    kBoxFdLed = 2167,
    kBoxFeLed = 2168,
    kBoxFd7Seg = 2170,
    kBoxFe7Seg = 2171,
};

// The check boxes of TUVA_WBOX_SETUP: states, enabling rules, OK and Cancel.
class TuvaWboxDialogModel {
  public:
    static constexpr int kBoxes = 11;
    static constexpr int kControls[kBoxes] = {kBoxDrill,   kBoxKeyboard, kBoxConsole, kBoxFdInDip,
                                              kBoxFeInDip, kBoxFdLed,    kBoxFdHex,   kBoxFd7Seg,
                                              kBoxFeLed,   kBoxFeHex,    kBoxFe7Seg};

    // Opening: boxes from the choices, then the enabling rules.
    explicit TuvaWboxDialogModel(const TuvaWboxChoices& choices);
    // A click on a box (ignored while it is disabled): toggles it, applies the exclusion
    // within its output group and the enabling rules.
    void click(int control);
    bool checked(int control) const;
    bool enabled(int control) const;
    // OK: the boxes as choices.
    TuvaWboxChoices choices() const;
    // The pace of Run Fast, a box of its own outside the rules.
    bool fastest() const { return fastest_; }
    void set_fastest(bool on) { fastest_ = on; }

  private:
    int index(int control) const;
    void apply_rules();
    bool checked_[kBoxes] = {};
    bool enabled_[kBoxes] = {};
    bool fastest_ = false;
};

// A device library whose devices never open (every port then reads 0xFF).
class NullWirebox final : public wbox::Wirebox {
  public:
    int QueryIOListSize() override { return 0; }
    void GetIOList(char*, int) override {}
    int GetIOVersion() override { return 0; }
    int OpenSim(int, const char*, int) override { return -1; }
    void CloseSim(int) override {}
    int QuerySim(int) override { return 0; }
    int InputSim(int, int) override { return 0xFF; }
    void OutputSim(int, int, int) override {}
    int GetOptionSim(int) override { return 0; }
    void SetOptionSim(int, int) override {}
    int IsWboxPendingIrq(int) override { return 0; }
};

class Bus {
  public:
    // `lib` may be nullptr (no device library: every port reads 0xFF); the slot table's
    // messages go to `out`.
    Bus(kit::MessageSink& out, wbox::Wirebox* lib);
    ~Bus();
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // Memory lifetime: init frees the previous blocks, allocates them zero-filled; 1 or 0.
    int tuva_memory_init();
    void tuva_memory_free();

    // The CPU's accesses (ports reach the devices): status 0, or 1 for no such address.
    int tuva_mem_read(int address, uint8_t* byte);
    int tuva_mem_write(int address, uint8_t byte);
    // Side-effect-free access for displays, undo and state files: a port peeks what its input
    // device presents (0xFF without one) and never changes the device; a poke to a port or a
    // missing address does nothing.
    uint8_t tuva_mem_peek(int address) const;
    void tuva_mem_poke(int address, uint8_t byte);

    static int tuva_is_ram_address(int address) {
        return (address >= 0 && address <= 252) || address == 255 ? 1 : 0;
    }
    static int tuva_is_io_port(int address) {
        return address == kPortFD || address == kPortFE ? 1 : 0;
    }

    int tuva_port_input(int port, uint8_t* byte);
    int tuva_port_output(int port, uint8_t byte);

    // Break-on-IO: while set and the simulator runs, a port access asks for a halt and is
    // skipped. The run loop reads and clears the request.
    void set_break_on_io(bool on) { break_on_io_ = on; }
    bool break_on_io() const { return break_on_io_; }
    void set_running(bool on) { running_ = on; }
    bool running() const { return running_; }
    int sim_break_on_io();
    bool halt_requested() const { return halt_requested_; }
    void clear_halt_request() { halt_requested_ = false; }

    // Devices. The device-type list is fetched once; the first fetch also clears the seven
    // port handles.
    int sim_io_types_load();
    void tuva_devices_connect(const TuvaWboxChoices& choices);
    // CloseSim on every used slot, then the slot is cleared.
    void tuva_devices_close_all();
    // Clears one slot, or all twenty, without closing.
    void tuva_device_slot_clear(int index) { slots_.sim_slot_release(index); }
    void tuva_device_slots_reset();
    const TuvaPortDevices& devices() const { return devices_; }
    const sim::DeviceSlots& device_slots() const { return slots_; }

  private:
    void attach(int type, int base, int* handle);
    // The device and offset a CPU read of `port` asks; false when none serves it.
    bool port_source(int port, int* handle, int* offset) const;

    NullWirebox none_;
    wbox::Wirebox& lib_;
    TuvaMemoryMap map_;
    bool map_set_ = false;
    std::unique_ptr<uint8_t[]> ram_;
    TuvaPortDevices devices_;
    sim::DeviceSlots slots_;
    bool types_loaded_ = false;
    bool break_on_io_ = false;
    bool running_ = false;
    bool halt_requested_ = false;
};

}  // namespace tuva
