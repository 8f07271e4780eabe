// A whole target for the batch tests and the simulator benchmark: a program at $2000, an RTI
// handler at $2100 that clears RTIF and counts on Port B, a LED on Port B, the real-time
// interrupt running and the CPU's I bit clear.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wirebox/library.h"
#include "sim/run.h"

namespace sim::testing {

inline const std::vector<uint8_t> kRtiHandler = {
    0x18, 0x0B, 0x80, 0x00, 0x37,  // 2100 MOVB #$80,$0037
    0x72, 0x00, 0x01,              // 2105 INC  $0001
    0x0B,                          // 2108 RTI
};

// `rtictl` sets the interrupt period; `rtie` enables it from the start.
inline void setup_rti_target(Cpu12Target& t, const std::vector<uint8_t>& program, uint8_t rtictl,
                             bool rtie) {
    Simulator& s = t.sim;
    auto load = [&](uint32_t address, const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i)
            s.bus().sim_mem_write(address + static_cast<uint32_t>(i), bytes[i]);
    };
    load(0x2000, program);
    load(0x2100, kRtiHandler);
    s.bus().set_rom_write(true);
    s.bus().sim_mem_write(0xFFF0, 0x21);
    s.bus().sim_mem_write(0xFFF1, 0x00);
    s.bus().set_rom_write(false);
    int portb = -1;
    for (int i = 0; i < s.peripheral_count(); ++i)
        if (s.peripheral(i).kind == kPortB) portb = i;
    const int slot = t.devices.sim_slot_attach(wbox::kLed, 0x01, 0);
    s.sim_periph_link(portb, t.devices.slot(slot).handle);
    t.devices.slot(slot).peripheral_index = portb;
    t.run.sim_set_views_enabled(false);
    s.sim_mem_write(0x03, 0xFF);  // DDRB
    s.sim_mem_write(0x3B, rtictl);
    if (rtie) s.sim_mem_write(0x38, 0x80);
    s.regs().ccr = 0xC0;
    s.regs().pc = 0x2000;
}

}  // namespace sim::testing
