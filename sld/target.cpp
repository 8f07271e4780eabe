/*
 * Builds multi-byte values out of the layer's single-byte accesses, most significant byte first,
 * and classifies the instruction at an address by passing its first byte to the simulator's opcode
 * tests.
 */
#include "sld/target.h"

#include "sim/sim.h"

namespace sld {

uint32_t Target::ide_target_read_value(uint32_t address, int size) {
    if (size != 1 && size != 2 && size != 4) return 0;
    uint32_t v = 0;
    for (int i = 0; i < size; ++i) {
        uint8_t b = 0;
        if (ide_target_read_byte(address + static_cast<uint32_t>(i), &b) != 0) return 0;
        // Earlier bytes move up, so 0x12 then 0x34 gives 0x1234; a failed read of any byte makes
        // the whole result 0.
        v = v << 8 | b;
    }
    return v;
}

void Target::ide_target_write_value(uint32_t address, uint32_t value, int size) {
    if (size != 1 && size != 2 && size != 4) return;
    for (int i = 0; i < size; ++i)
        ide_target_write_byte(address + static_cast<uint32_t>(i),
                              static_cast<uint8_t>(value >> (8 * (size - 1 - i))));
}

bool Target::ide_target_is_return_at(uint32_t address) {
    return sim::sim_is_return_opcode(static_cast<uint8_t>(ide_target_read_value(address, 1))) == 1;
}

bool Target::ide_target_is_call_at(uint32_t address) {
    return sim::sim_is_call_opcode(static_cast<uint8_t>(ide_target_read_value(address, 1))) == 1;
}

}  // namespace sld
