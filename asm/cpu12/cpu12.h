// The CPU12/HCS12/HCS12X and XGATE back end of the absolute assembler.
//
// Map: mnemonic tables (tables.h: kCpu12Rows, kXgateRows, asm_find_mnemonic); the operand parser
// and encoders (encoder.h: Cpu12Encoder with asm_parse_operand, asm_parse_loop_operand,
// asm_parse_bit_operands, asm_parse_call_operand, asm_parse_move_operands, asm_parse_reg_pair,
// asm_parse_xgate_operand, asm_parse_xgate_indexed, asm_lookup_mnemonic,
// asm_encode_instruction, asm_check_model); debug-information mode (debuginfo.h: DebugInfo with
// asm_stab, asm_parse_stab_pair, asm_emit_symbol_debug; debug_recorder.h: SxDebugRecorder, the
// core's debug recorder).
#pragma once

#include "asm/backend.h"

namespace asmcpu12 {

class Cpu12Backend final : public kasm::Backend {
  public:
    bool lookup_mnemonic(int model, const char** cursor, kasm::AsmInstruction* ins) override;
    int encode(kasm::BackendHost& host, const kasm::AsmInstruction& ins,
               const char* cursor) override;
    // HCS12, HCS12X and XGATE select the model.
    bool option_word(kasm::BackendHost& host, std::string_view word) override;
    int register_token(int model, const char* p, int* length, int32_t* value) const override;
    bool paren_ends_expression(int model) const override { return model == kasm::kModelXGATE; }
    bool encoding_by_text() const override { return true; }
    kasm::ListingBanner banner() const override;
};

}  // namespace asmcpu12
