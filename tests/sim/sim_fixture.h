// A simulator on an MC9S12DG256 (RAM 0x1000-0x3FFF) that runs instructions placed in RAM.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/sim.h"

// Places machine code in simulated memory, then executes one instruction, disassembles it, or
// steps until PC reaches an address. load does the writing for exec and text, which both use kCode
// and so overwrite each other's bytes. run_to starts from the current PC, so a test sets that
// first.
class SimTest : public ::testing::Test {
  protected:
    static constexpr uint16_t kCode = 0x2000;

    explicit SimTest(int family = 1, const char* derivative = "MC9S12DG256") {
        s.sim_set_family(family);
        s.sim_select_derivative(derivative, true);
        s.regs().sp = 0x3F00;
    }

    void load(uint32_t address, const std::vector<uint8_t>& bytes) {
        // Only the first address picks the path, so one block must not straddle the edge of RAM.
        if (s.bus().sim_is_ram(address)) {
            for (size_t i = 0; i < bytes.size(); ++i)
                s.bus().sim_mem_write(address + static_cast<uint32_t>(i), bytes[i]);
            return;
        }
        const bool rom = s.bus().rom_write();
        s.bus().set_rom_write(true);
        for (size_t i = 0; i < bytes.size(); ++i)
            ASSERT_EQ(s.bus().sim_mem_write(address + static_cast<uint32_t>(i), bytes[i]), 0)
                << std::hex << address + i;
        s.bus().set_rom_write(rom);
    }
    uint8_t peek(uint32_t address) {
        uint8_t v = 0;
        s.bus().sim_mem_peek(address, &v);
        return v;
    }
    uint16_t peek16(uint32_t address) {
        // High byte first: 0x12 then 0x34 gives 0x1234.
        return static_cast<uint16_t>(peek(address) << 8 | peek(address + 1));
    }

    // Executes one instruction placed at kCode; returns its length.
    int exec(const std::vector<uint8_t>& bytes) {
        load(kCode, bytes);
        s.regs().pc = kCode;
        return s.sim_exec_insn(kCode, true, false, &cycles, &flow);
    }
    // Disassembles the bytes placed at kCode.
    std::string text(const std::vector<uint8_t>& bytes, int* length = nullptr) {
        load(kCode, bytes);
        // Locals keep the cycles and flow of the last exec intact.
        int c = 0, f = 0;
        const int n = s.sim_exec_insn(kCode, false, true, &c, &f);
        if (length != nullptr) *length = n;
        return s.insn_text();
    }
    // Steps from PC until it reaches `stop` or `limit` instructions have run.
    int run_to(uint16_t stop, int limit = 100000) {
        int n = 0;
        // The check comes before the step, so the instruction at stop is not run, and starting
        // there returns 0. A result equal to limit can mean that stop was not reached.
        while (s.regs().pc != stop && n < limit) {
            EXPECT_EQ(s.step(), sim::StepStatus::kOk) << s.stop_message();
            ++n;
        }
        return n;
    }

    sim::Simulator s;
    int cycles = 0;
    int flow = 0;
};
