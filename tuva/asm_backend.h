// The TUVA back end of the absolute assembler: the 90-row mnemonic table, the token reader
// (TUVA number forms, character constants without escapes, no location counter), the operand
// parser, the class encoders, the four-digit listing column and the banner.
#pragma once

#include <cstdint>

#include "asm/backend.h"

namespace tuva {

// Operand forms found by the parser (bit values, also the row masks).
enum TuvaAddrMode : uint32_t {
    kModeImm = 1,
    kModeAbs = 8,
    kModeInh = 16,
    kModeAX = 64,
    kModeBX = 128,
    kModeIX = 256,
    kModeExprX = 512,
    kModeSP = 1024,
    kModeExprSP = 2048,
    kModePreDec = 4096,
    kModePostInc = 8192,
};

// Instruction classes.
enum TuvaInsnClass : uint16_t {
    kClassInherent = 0,
    kClassByte = 1,
    kClassBranch = 2,
    kClassLeax = 3,
    kClassLeas = 4,
    kClassRmw = 5,
    kClassAlu = 6,
    kClassImmAbs = 7,
    kClassJmp = 8,
    kClassJsr = 9,
    kClassLdaa = 10,
    kClassLdab = 11,
    kClassLdx = 12,
    kClassTfr = 13,
    kClassStaa = 14,
    kClassStab = 15,
    kClassExg = 16,
};

// Register tokens of the token reader.
enum TuvaRegToken : int { kTokA = 289, kTokB = 290, kTokCCR = 292, kTokX = 293, kTokSP = 294 };

struct TuvaMnemonicRow {
    const char* tail;  // mnemonic after its first letter, lower case; nullptr ends a group
    uint16_t opcode;
    uint32_t modes;
    uint8_t bytes[4];
    uint16_t cls;
};

// The rows of the mnemonic starting with `letter` ('a'..'z'), ended by an all-zero row.
const TuvaMnemonicRow* tuva_mnemonic_group(char letter);
// Number of rows in the table.
int tuva_mnemonic_count();

class TuvaBackend final : public kasm::Backend {
  public:
    bool lookup_mnemonic(int model, const char** cursor, kasm::AsmInstruction* ins) override;
    // tuva_encode_instruction.
    int encode(kasm::BackendHost& host, const kasm::AsmInstruction& ins,
               const char* cursor) override;
    // The shared OPTION words are all there is.
    bool option_word(kasm::BackendHost&, std::string_view) override { return false; }
    int register_token(int model, const char* p, int* length, int32_t* value) const override;
    bool has_token_reader() const override { return true; }
    int read_token(kasm::BackendHost& host, kasm::LexState& lx) override {
        return tuva_read_token(host, lx, 0);
    }
    int listing_address_digits() const override { return 4; }
    kasm::ListingBanner banner() const override;

    // Flag 1: registers and operands only; flag 0: also the expression operators.
    static int tuva_read_token(kasm::BackendHost& host, kasm::LexState& lx, int flag);
};

}  // namespace tuva
