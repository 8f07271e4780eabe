/*
 * Keeps a fixed table of opened simulator devices, in which a handle of -1 marks a free slot.
 * Attaching fills a slot after the library has opened the device, and clearing puts the defaults
 * back without any library call.
 */
#include "tuva/slots.h"

#include <cstdio>

namespace tuva {

int DeviceSlots::sim_slot_attach(wbox::Wirebox& lib, kit::MessageSink& out, int type, int base,
                                 int option) {
    int free_slot = -1;
    for (int i = 0; i < kSlots; ++i) {
        if (slots_[i].handle == -1) {
            free_slot = i;
            break;
        }
    }
    if (free_slot < 0) {
        out.printf("You already have max (%d) devices connected, disconnect one and try again\n",
                   kSlots);
        return -1;
    }
    char text[16];
    // The library takes the base as text: 0x200 becomes "$200", and even "$FFFFFFFF" with its
    // terminator fits in 16 bytes.
    std::snprintf(text, sizeof text, "$%X", static_cast<unsigned>(base));
    const int handle = lib.OpenSim(type, text, 0);
    // The slot is written after this test, so a failed open leaves it free.
    if (handle < 0) return -1;
    if (option > 0) lib.SetOptionSim(handle, option);
    DeviceSlot& s = slots_[free_slot];
    s.handle = handle;
    s.base = base;
    s.type = type;
    s.attached = 1;
    return free_slot;
}

void DeviceSlots::tuva_device_slot_clear(int index) {
    if (index < 0 || index >= kSlots) return;
    slots_[index] = DeviceSlot{};
}

void DeviceSlots::tuva_device_slots_reset() {
    for (int i = 0; i < kSlots; ++i) tuva_device_slot_clear(i);
}

int DeviceSlots::used() const {
    int n = 0;
    for (const DeviceSlot& s : slots_) n += s.handle != -1 ? 1 : 0;
    return n;
}

}  // namespace tuva
