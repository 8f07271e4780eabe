/*
 * Each CPU access is served by its address: RAM comes from one 256-byte block, the two ports are
 * routed to a device handle held in devices_, and anything else returns status 1.
 * tuva_devices_connect turns the dialog's choices into attached slots and records their handles,
 * which decide the routing from then on. CPU reads and display peeks find their device through the
 * same port_source, so both ask the same one. The dialog model does not touch the bus; its result
 * reaches it as a TuvaWboxChoices.
 */
#include "tuva/bus.h"

#include <new>

namespace tuva {

// The RAM range spans all 256 addresses, ports included, so an address indexes the block directly.
// The bytes at 0xFD and 0xFE exist but stay unused, because tuva_is_ram_address rejects both.
TuvaMemoryMap tuva_memmap_defaults() {
    TuvaMemoryMap m;
    m.ram[0] = {0, 255};
    m.port[0] = {kPortFD, kPortFE};
    return m;
}

// ---- the connect dialog ----

TuvaWboxDialogModel::TuvaWboxDialogModel(const TuvaWboxChoices& c) {
    // Same order as kControls and as the pointer list in choices(); a box added or moved in one of
    // the three must be changed in all of them.
    const bool v[kBoxes] = {c.drill,  c.keyboard, c.console, c.fd_in_dip, c.fe_in_dip, c.fd_led,
                            c.fd_hex, c.fd_7seg,  c.fe_led,  c.fe_hex,    c.fe_7seg};
    for (int i = 0; i < kBoxes; ++i) checked_[i] = v[i];
    fastest_ = c.fastest;
    apply_rules();
}

int TuvaWboxDialogModel::index(int control) const {
    for (int i = 0; i < kBoxes; ++i)
        if (kControls[i] == control) return i;
    // checked, enabled and click test for this -1; apply_rules does not, so it may name only
    // controls listed in kControls.
    return -1;
}

bool TuvaWboxDialogModel::checked(int control) const {
    const int i = index(control);
    return i >= 0 && checked_[i];
}

bool TuvaWboxDialogModel::enabled(int control) const {
    const int i = index(control);
    return i >= 0 && enabled_[i];
}

void TuvaWboxDialogModel::click(int control) {
    const int i = index(control);
    if (i < 0 || !enabled_[i]) return;
    checked_[i] = !checked_[i];
    static constexpr int kGroups[2][3] = {{kBoxFdLed, kBoxFdHex, kBoxFd7Seg},
                                          {kBoxFeLed, kBoxFeHex, kBoxFe7Seg}};
    // Only checking a box clears its neighbours: with the FD LED checked, a click on FD hex leaves
    // hex alone checked. Unchecking can leave the group with none.
    if (checked_[i]) {
        for (const auto& group : kGroups) {
            bool in_group = false;
            for (int c : group) in_group = in_group || c == control;
            if (!in_group) continue;
            for (int c : group)
                if (c != control) checked_[index(c)] = false;
        }
    }
    apply_rules();
}

void TuvaWboxDialogModel::apply_rules() {
    // The rules start from all boxes enabled on each pass, so unchecking the drill gives back the
    // boxes it had disabled.
    for (bool& e : enabled_) e = true;
    auto off = [&](int control, bool uncheck) {
        enabled_[index(control)] = false;
        if (uncheck) checked_[index(control)] = false;
    };
    auto shared_port_rules = [&](int other) {
        off(other, false);
        off(kBoxKeyboard, false);
        off(kBoxFeInDip, true);
        off(kBoxFdLed, true);
        off(kBoxFdHex, true);
        off(kBoxFd7Seg, false);
    };
    // Whichever of drill, console and keyboard is checked disables the other two, so clicks cannot
    // add a second one. The flag passed to off tells whether the disabled box also loses its
    // check.
    if (checked(kBoxDrill)) shared_port_rules(kBoxConsole);
    if (checked(kBoxConsole)) shared_port_rules(kBoxDrill);
    if (checked(kBoxKeyboard)) {
        off(kBoxDrill, false);
        off(kBoxConsole, false);
        off(kBoxFdInDip, true);
        off(kBoxFeInDip, true);
    }
}

TuvaWboxChoices TuvaWboxDialogModel::choices() const {
    TuvaWboxChoices c;
    bool* v[kBoxes] = {&c.drill,  &c.keyboard, &c.console, &c.fd_in_dip, &c.fe_in_dip, &c.fd_led,
                       &c.fd_hex, &c.fd_7seg,  &c.fe_led,  &c.fe_hex,    &c.fe_7seg};
    for (int i = 0; i < kBoxes; ++i) *v[i] = checked_[i];
    c.fastest = fastest_;
    return c;
}

// ---- the bus ----

Bus::Bus(kit::MessageSink& out, wbox::Wirebox* lib)
    : lib_(lib != nullptr ? *lib : none_), slots_(lib_, out) {
    tuva_memory_init();
}

Bus::~Bus() {
    // Closing still calls into lib_, so a library passed to the constructor must outlive the bus.
    tuva_devices_close_all();
    tuva_memory_free();
}

int Bus::tuva_memory_init() {
    if (!map_set_) {
        map_ = tuva_memmap_defaults();
        map_set_ = true;
    }
    tuva_memory_free();
    const TuvaMemoryMap::Range& r = map_.ram[0];
    // 255 - 0 + 1 = 256 bytes, zeroed by the trailing parentheses. With nothrow a failed
    // allocation leaves ram_ null, and RAM accesses then return status 1.
    ram_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(r.end - r.start + 1)]());
    return ram_ ? 1 : 0;
}

void Bus::tuva_memory_free() { ram_.reset(); }

int Bus::sim_break_on_io() {
    if (break_on_io_ && running_) {
        halt_requested_ = true;
        return 1;
    }
    return 0;
}

int Bus::tuva_mem_read(int address, uint8_t* byte) {
    if (tuva_is_ram_address(address)) {
        if (!ram_) return 1;
        *byte = ram_[address];
        return 0;
    }
    if (tuva_is_io_port(address)) {
        // A skipped read still reports status 0 and leaves *byte as the caller had it.
        if (sim_break_on_io()) return 0;
        *byte = 0xFF;
        // Without an input device the 0xFF set just before stands.
        tuva_port_input(address, byte);
        return 0;
    }
    return 1;
}

int Bus::tuva_mem_write(int address, uint8_t byte) {
    if (tuva_is_ram_address(address)) {
        if (!ram_) return 1;
        ram_[address] = byte;
        return 0;
    }
    if (tuva_is_io_port(address)) {
        if (sim_break_on_io()) return 0;
        tuva_port_output(address, byte);
        return 0;
    }
    return 1;
}

uint8_t Bus::tuva_mem_peek(int address) const {
    if (tuva_is_ram_address(address) && ram_) return ram_[address];
    // a port shows what its input device presents, without touching it
    int handle = -1, offset = 0;
    if (tuva_is_io_port(address) && port_source(address, &handle, &offset)) {
        // A negative answer gives no value to show, so the peek falls back to 0xFF.
        const int v = lib_.PeekSim(handle, offset);
        if (v >= 0) return static_cast<uint8_t>(v);
    }
    return 0xFF;
}

void Bus::tuva_mem_poke(int address, uint8_t byte) {
    if (tuva_is_ram_address(address) && ram_) ram_[address] = byte;
}

// The first connected device in this order wins: a DIP switch hides the others on its port. Drill
// and keyboard answer for FE at offset 1, the console at offset 0.
bool Bus::port_source(int port, int* handle, int* offset) const {
    auto from = [&](int h, int o) {
        *handle = h;
        *offset = o;
        return true;
    };
    const TuvaPortDevices& d = devices_;
    if (port == kPortFD) {
        if (d.fd_in >= 0) return from(d.fd_in, 0);
        if (d.keyboard >= 0) return from(d.keyboard, 0);
    } else if (port == kPortFE) {
        if (d.fe_in >= 0) return from(d.fe_in, 0);
        if (d.drill >= 0) return from(d.drill, 1);
        if (d.console >= 0) return from(d.console, 0);
        if (d.keyboard >= 0) return from(d.keyboard, 1);
    }
    return false;
}

int Bus::tuva_port_input(int port, uint8_t* byte) {
    int handle = -1, offset = 0;
    if (!port_source(port, &handle, &offset)) return 0;
    *byte = static_cast<uint8_t>(lib_.InputSim(handle, offset));
    return 1;
}

// On FD the drill comes before the console and the console before a display. The result 0 means no
// device took the byte; tuva_mem_write ignores it, so writing to an unconnected port still
// succeeds.
int Bus::tuva_port_output(int port, uint8_t byte) {
    const TuvaPortDevices& d = devices_;
    if (port == kPortFD) {
        if (d.drill >= 0) {
            lib_.OutputSim(d.drill, byte, 0);
            return 1;
        }
        if (d.console >= 0) {
            // The console gets a nonzero byte at offset 1, and a zero as value 0 at offset 0.
            if (byte != 0)
                lib_.OutputSim(d.console, byte, 1);
            else
                lib_.OutputSim(d.console, 0, 0);
            return 1;
        }
        if (d.fd_out >= 0) {
            lib_.OutputSim(d.fd_out, byte, 0);
            return 1;
        }
    } else if (port == kPortFE) {
        if (d.fe_out >= 0) {
            lib_.OutputSim(d.fe_out, byte, 0);
            return 1;
        }
    }
    return 0;
}

int Bus::sim_io_types_load() {
    if (!types_loaded_) {
        // Only the first call clears the handles, so it has to come before tuva_devices_connect or
        // the new connections would be forgotten.
        devices_ = TuvaPortDevices{};
        types_loaded_ = true;
    }
    return slots_.sim_io_types_load();
}

void Bus::attach(int type, int base, int* handle) {
    const int slot = slots_.sim_slot_attach(type, base, 0);
    // A failed attach leaves the handle at -1, which the port routing takes as not connected.
    if (slot >= 0) *handle = slots_.slot(slot).handle;
}

void Bus::tuva_devices_connect(const TuvaWboxChoices& c) {
    // Closing must come first: the slot reset only clears the entries and would lose the handles
    // still to be closed.
    tuva_devices_close_all();
    tuva_device_slots_reset();
    devices_ = TuvaPortDevices{};
    if (c.fd_in_dip) attach(wbox::kDipSwitch, kPortFD, &devices_.fd_in);
    if (c.fe_in_dip) attach(wbox::kDipSwitch, kPortFE, &devices_.fe_in);
    if (c.fd_led) attach(wbox::kLed, kPortFD, &devices_.fd_out);
    if (c.fe_led) attach(wbox::kLed, kPortFE, &devices_.fe_out);
    if (c.fd_hex) attach(wbox::kHexDisplay, kPortFD, &devices_.fd_out);
    if (c.fe_hex) attach(wbox::kHexDisplay, kPortFE, &devices_.fe_out);
    if (c.fe_7seg) attach(wbox::kSevenSegment, kPortFE, &devices_.fe_out);
    if (c.fd_7seg) attach(wbox::kSevenSegment, kPortFD, &devices_.fd_out);
    if (c.drill) attach(wbox::kDrill, kPortFD, &devices_.drill);
    if (c.keyboard) attach(wbox::kKeyboard, kPortFD, &devices_.keyboard);
    if (c.console) attach(wbox::kConsole, kPortFD, &devices_.console);
}

void Bus::tuva_devices_close_all() {
    for (int i = 0; i < sim::DeviceSlots::kSlotCount; ++i) {
        if (slots_.slot(i).handle >= 0) {
            lib_.CloseSim(slots_.slot(i).handle);
            tuva_device_slot_clear(i);
        }
    }
    // The port handles are copies of the slot handles, so they are dropped too and no port can
    // reach a closed device.
    devices_ = TuvaPortDevices{};
}

void Bus::tuva_device_slots_reset() {
    for (int i = 0; i < sim::DeviceSlots::kSlotCount; ++i) tuva_device_slot_clear(i);
}

}  // namespace tuva
