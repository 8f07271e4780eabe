// Attached devices: the twenty slots of `wirebox` device instances and the device-type table.
//
// A slot holds a device at a base address: in the external I/O window (the memory bus reads and
// writes it byte by byte) or serving an on-chip peripheral (a port or an SCI channel). The table
// needs no CPU: the CPU12 simulator installs `PeripheralLinks` so releasing a slot unlinks its
// peripheral; the TUVA target uses the slots without it.
#pragma once

#include <cstdint>

#include "platform/wirebox/library.h"
#include "platform/wirebox/wirebox.h"
#include "util/sink.h"

namespace sim {

struct DeviceSlot {
    int base = 0;
    int handle = -1;  // -1: free
    int type = 0;
    uint8_t unconfirmed = 0;  // connected in the setup dialog that is still open
    int peripheral_index = -1;
};

struct IoDeviceType {
    int size = 0;
    char name[16] = {};
    char description[64] = {};
};

// The peripheral list that devices serve (links from peripheral entries to device handles).
class PeripheralLinks {
  public:
    virtual ~PeripheralLinks() = default;
    // Returns the former link.
    virtual int sim_periph_unlink(int index) = 0;
    virtual void sim_periph_unlink_all() = 0;
};

class DeviceSlots {
  public:
    static constexpr int kSlotCount = 20;
    static constexpr int kTypeCount = 14;

    // `errors` receives the error-box texts.
    DeviceSlots(wbox::Wirebox& box, kit::MessageSink& errors);
    DeviceSlots(const DeviceSlots&) = delete;
    DeviceSlots& operator=(const DeviceSlots&) = delete;

    wbox::Wirebox& wirebox() { return box_; }
    void set_peripheral_links(PeripheralLinks* links) { links_ = links; }
    void set_error_sink(kit::MessageSink& errors) { errors_ = &errors; }

    // Fetches and parses the device-type list once; later calls do nothing. Returns the number
    // of types known.
    int sim_io_types_load();
    // One list line: number, name and size, the description after the third tab.
    void sim_io_type_parse(const char* line);
    bool io_types_loaded() const { return types_loaded_; }
    // Type 1-14 (a zero-size entry when unknown or out of range).
    const IoDeviceType& io_type(int type) const;

    // Slot index, or -1 (no free slot: the message; OpenSim failure: silent).
    int sim_slot_attach(int type, int base, int option);
    void sim_slot_release(int slot);
    void sim_slots_prune();
    int sim_slots_close_all();
    void sim_slots_dialog_end(bool ok);
    // Closes and releases every used slot at `base`; returns how many.
    int sim_slots_close_base(int base);

    int sim_slot_find_addr(uint32_t address, int* offset) const;
    int sim_slot_find_handle(int handle) const;
    // Writes `value` at offset 0 of the device of `handle` (a port's device), leaving out the
    // write when the device is a latch that holds the byte already.
    void sim_device_output(int handle, uint8_t value);
    // External I/O window access; false when no live device covers the address.
    bool sim_slot_read(uint32_t address, uint8_t* value);
    bool sim_slot_write(uint32_t address, uint8_t value);

    // Only devices that may request with their option are asked.
    bool sim_io_irq_pending() {
        if (requesters_ == 0) return false;
        return lib_ != nullptr ? irq_pending_in(*lib_) : irq_pending_in(box_);
    }
    // A window access at `address` can raise no interrupt request: no device answers there,
    // or its device cannot request.
    bool sim_slot_quiet(uint32_t address) const {
        const int i = sim_slot_find_addr(address, nullptr);
        return i < 0 || !known_[i].may_request;
    }

    const DeviceSlot& slot(int index) const { return slots_[index]; }
    // A caller that changes a slot's handle directly calls slots_changed() afterwards.
    DeviceSlot& slot(int index) { return slots_[index]; }
    void slots_changed() { recount(); }
    int used_count() const { return used_; }
    int last_attach_type() const { return last_type_; }
    int last_attach_slot() const { return last_slot_; }

  private:
    void recount();
    // The slot answering at address, or -1; a slot whose device has gone is released.
    int live_slot(uint32_t address, int* offset);
    // Slot i's device is still there (else the slot is released).
    bool attached(int i);
    // Slot i (-1: none) is a latch that shows `value` at `offset` already.
    bool latch_shows(int i, int offset, uint8_t value) const;
    // Writes `value` to the device and remembers what a latch shows.
    void send(int i, int handle, uint8_t value, int offset);
    // With our own library the calls are direct.
    template <class Box>
    bool irq_pending_in(Box& box) {
        for (int i = 0; i < high_; ++i) {
            const int h = slots_[i].handle;
            if (h >= 0 && known_[i].may_request && box.QuerySim(h) != 0 &&
                box.IsWboxPendingIrq(h) != 0)
                return true;
        }
        return false;
    }
    // What the library said of a slot's device when it was attached, and the byte last
    // written to a latch at offset 0 (-1: none yet).
    struct Known {
        int handle = -1;
        bool may_request = true;
        bool latch = false;
        int latched = -1;
    };

    wbox::Wirebox& box_;
    wbox::Library* lib_;
    kit::MessageSink* errors_;
    PeripheralLinks* links_ = nullptr;
    DeviceSlot slots_[kSlotCount];
    IoDeviceType types_[kTypeCount + 1];
    bool types_loaded_ = false;
    Known known_[kSlotCount];
    int used_ = 0;
    int high_ = 0;        // slots at and above this index are free
    int requesters_ = 0;  // used slots whose device may request
    int last_type_ = 0, last_slot_ = -1;
};

}  // namespace sim
