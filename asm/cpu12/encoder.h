// Operand parser and CPU12/HCS12X/XGATE encoders.
//
// One Cpu12Encoder serves one assembler run: it reads the operand field of the current line at a
// cursor, parses it into AsmOperand records and emits the machine code through its host.
#pragma once

#include <cstdint>

#include "asm/backend.h"
#include "asm/cpu12/tables.h"

namespace asmcpu12 {

// One parsed operand.
struct AsmOperand {
    uint16_t postbyte = 255;    // indexed postbyte, or a register code
    uint16_t second_reg = 255;  // XGATE index register
    int32_t value = 0;          // expression value (offset, address, immediate, target)
    int forward_refs = 0;
    int symbol_terms = 0;
    uint32_t mode = 0;         // one bit of asmcpu12::mode after a successful parse
    int size_class = 0;        // bits the offset needs: 5, 8, 9, 16 or 32
    bool pc_relative = false;  // base written PCR
    int32_t pcr_target = 0;    // the PCR operand's target address
};

using kasm::AsmInstruction;
using kasm::ExprValue;
using Host = kasm::BackendHost;

// Register codes returned by asm_parse_reg_pair.
enum class Reg : uint8_t {
    A,
    B,
    CCR,
    D,
    X,
    Y,
    SP,
    XH,
    XL,
    YH,
    YL,
    SPH,
    SPL,
    CCRW,
    CCRL,
    CCRH,
    None
};

// Size class of an offset (forward references give 32).
int asm_size_class(int32_t v, int forward_refs);

// 1 when value does not fit a field of size bytes (1: -128..255, 2: -32768..65535, 4: never).
int asm_value_out_of_range(int32_t value, int size);

// Token of the register name of the model at p (case-insensitive, ending before a non-identifier
// character), with its length in *length and, for XGATE R0-R7, the register number in *value;
// 0 when none.
int asm_register_word(int model, const char* p, int* length, int32_t* value);

class Cpu12Encoder {
  public:
    explicit Cpu12Encoder(Host& host) : host_(host) {}

    // Looks up the mnemonic at *cursor in the table of the current model; on a match copies the
    // row into ins, advances *cursor past the mnemonic and returns 1, else returns 0.
    int asm_lookup_mnemonic(const char** cursor, AsmInstruction* ins);

    // Encodes ins with the operand field at cursor. 1 on success, -1 on failure (reported).
    int asm_encode_instruction(const char* cursor, const AsmInstruction& ins);

    // 1 and the message "Invalid instruction for this model" when the row is not for model.
    int asm_check_model(uint32_t modes, int model);

    // Operand parsers, each at the current cursor; 0 on success, 1 on failure unless noted.
    void asm_operand_clear(AsmOperand& op);
    int asm_parse_operand(AsmOperand& op);
    int asm_parse_operand_end(AsmOperand& op);
    int asm_parse_loop_operand(AsmOperand& reg, AsmOperand& target);
    int asm_parse_bit_operands(AsmOperand& addr, AsmOperand& mask, AsmOperand& target,
                               bool with_target);
    int asm_parse_call_operand(AsmOperand& addr, AsmOperand& page);
    int asm_parse_move_operands(AsmOperand& src, AsmOperand& dst);
    int asm_parse_reg_pair(Reg* first, Reg* second);  // 1 on success, 0 on failure
    int asm_parse_xgate_operand(AsmOperand& op);
    int asm_parse_xgate_indexed(AsmOperand& op);

    // Cursor access for tests and for the driver.
    void set_cursor(const char* p) { cur_ = p; }
    const char* cursor() const { return cur_; }

  private:
    // Emission.
    void emit_byte(uint32_t b) {
        host_.emit_byte(static_cast<uint8_t>(b));
        ++emitted_;
    }
    void emit_word(uint32_t w) {
        host_.emit_word(w & 0xFFFF);
        emitted_ += 2;
    }
    void emit_opcode(uint16_t opcode, uint8_t bits = 0);
    int asm_emit_operand(const AsmOperand& op, int size);
    void emit_indexed(const AsmOperand& op);  // postbyte and offset bytes
    void emit_short_branch(int32_t target, int length);
    int make_rel(const AsmOperand& op, int size);

    // Fixes the postbyte of a PCR operand once the instruction's layout is known: before is the
    // number of instruction bytes ahead of the postbyte; bit_branch for BRSET and BRCLR.
    void resolve_pcr(AsmOperand& op, int before, bool bit_branch = false);

    // Parsing helpers.
    bool eval(AsmOperand& op, bool report);
    bool accept(char c);
    int peek_base(int* rr, bool* pcr);      // X, Y, SP, PC, PCR; length or 0
    int peek_accumulator(int* code);        // A 0, B 1, D 2; length or 0
    int peek_word(const char* word) const;  // register-like word at cursor; length or 0
    Reg take_register();                    // transfer register names of the model
    bool starts_register() const;           // any register name of the model at cursor
    bool at_blank() const { return static_cast<signed char>(*cur_) <= 0x20; }
    int build_indexed(AsmOperand& op, int rr, bool pcr, int pre, int post, bool indirect);
    int parse_indexed_after_offset(AsmOperand& op, bool indirect, bool bit_rules);
    int xgate_register(const AsmOperand& op) const;

    // Encoders by format.
    int encode_general(bool immediate_ok);  // 2, 20
    int encode_memory();                    // 6
    int encode_branch(bool long_branch);    // 3, 4
    int encode_loop();                      // 5
    int encode_ccr();                       // 7
    int encode_call();                      // 8
    int encode_page2();                     // 9
    int encode_move(bool word);             // 10, 11
    int encode_bit(bool with_target);       // 12, 13
    int encode_transfer();                  // 14
    int encode_lea();                       // 15
    int encode_jump();                      // 16
    int encode_tbl();                       // 17
    int encode_trap();                      // 18
    int encode_xgate();                     // 30..40
    int xgate_imm16(int d, const AsmOperand& imm);

    Host& host_;
    const char* cur_ = "";
    AsmInstruction ins_;
    int emitted_ = 0;  // bytes emitted for the current instruction
};

}  // namespace asmcpu12
