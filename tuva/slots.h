// Device slots of attached wirebox devices and the connect of the two TUVA ports.
//
// DeviceSlots is the slot table of the simulator services (twenty slots, sim_slot_attach);
// it lives here until the simulator's own slot table is shared.
#pragma once

#include "platform/wirebox/wirebox.h"
#include "util/sink.h"

namespace tuva {

struct DeviceSlot {
    int handle = -1;  // -1: free
    int base = 0;
    int attached = 0;
    int peripheral = -1;
    int type = 0;
};

class DeviceSlots {
public:
    static constexpr int kSlots = 20;

    // Opens a device in the first free slot: OpenSim(type, "$%X" of base, 0), then
    // SetOptionSim when option > 0. The slot index, or -1 (no free slot: reported; the device
    // did not open: the slot stays free).
    int sim_slot_attach(wbox::Wirebox& lib, kit::MessageSink& out, int type, int base,
                        int option);
    // Handle -1, base 0, attached 0, peripheral -1.
    void tuva_device_slot_clear(int index);
    void tuva_device_slots_reset();
    const DeviceSlot& slot(int index) const { return slots_[index]; }
    int used() const;

private:
    DeviceSlot slots_[kSlots];
};

}  // namespace tuva
