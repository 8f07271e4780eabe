// The TUVA CPU: six 8-bit registers, the ALU and one decoder that executes an instruction,
// produces its disassembly text, or both. Every access goes through the Bus.
#pragma once

#include <cstdint>

#include "tuva/bus.h"
#include "tuva/opcodes.h"

namespace tuva {

struct TuvaRegisters {
    uint8_t r[6] = {};  // by RegIndex: PC, SP, CC, A, B, X
};

class Cpu {
  public:
    static constexpr int kTextSize = 32;

    explicit Cpu(Bus& bus) : bus_(bus) {}
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    // Decodes the instruction at `address`: with `execute` it changes registers and memory,
    // with `text` its disassembly becomes text(); without `execute` it reads through the peek.
    // Returns its length; *cycles and *flow get its cycle count and the number of times it loaded
    // PC itself.
    int tuva_execute(int address, bool execute, bool text, int* cycles, int* flow);
    int tuva_step_raw(int address, bool execute, bool text, int* cycles, int* flow) {
        return tuva_execute(address, execute, text, cycles, flow);
    }
    // True when the last decoded byte was not an opcode.
    bool last_undefined() const { return undefined_; }
    const char* text() const { return text_; }

    int tuva_get_pc() const { return regs_.r[kPC]; }
    int tuva_get_reg(int index) const;
    // CC keeps bits 0-3 of the value; other indexes than 0-5 are ignored.
    void tuva_set_reg(int index, int value);
    static int tuva_reg_display_base(int index);
    static int tuva_reg_width(int index);
    // With a nonzero flag PC = the byte at 0xFF.
    void tuva_reset_cpu(int flag);
    TuvaRegisters& regs() { return regs_; }
    const TuvaRegisters& regs() const { return regs_; }

    // The ALU: result of `op` ('+', '-', 'A', 'O', 'L'); CC takes the flags in `mask`.
    uint8_t tuva_alu(char op, uint8_t a, uint8_t b, int carry_in, uint8_t mask);
    // V cleared (mask bit 1), Z (bit 2) and N (bit 3) from `value`.
    void tuva_set_nzv(uint8_t value, uint8_t mask);

  private:
    uint8_t tuva_fetch();
    void tuva_push(uint8_t byte);
    uint8_t tuva_pull();
    uint8_t tuva_mem_access(int address, bool write, uint8_t value);
    // Fetches the operand byte of `mode`, appends its text and returns the effective address
    // (the operand byte itself for immediate); X moves only when executing.
    int tuva_effective(int mode, bool execute);
    int tuva_operand(bool execute, bool read, uint8_t value, int mode);
    int tuva_branch_target(uint8_t displacement) const;
    bool branch_taken(int cond) const;
    void text_mnemonic(const char* name, bool operand);
    void text_append(const char* s);
    void set_flag(uint8_t bit, bool on);

    Bus& bus_;
    TuvaRegisters regs_;
    int32_t fetch_ = 0;
    bool addr_only_ = false;
    int flow_ = 0;
    bool text_on_ = false;
    bool peek_only_ = false;
    bool undefined_ = false;
    int text_len_ = 0;
    char text_[kTextSize] = {};
};

}  // namespace tuva
