// The sixteen-function ALU with the flags N Z V C of the trainer's full ALU.
#pragma once

#include <cstdint>

namespace logic::datapath {

enum AluFlag : uint8_t { kFlagC = 1, kFlagV = 2, kFlagZ = 4, kFlagN = 8 };

struct AluResult {
    uint8_t result = 0;
    uint8_t flags = 0;  // N 8, Z 4, V 2, C 1
};

// f = 0..15 (bits f3..f0), operands a and b, carry-in 0/1.
AluResult lt_alu_compute(int f, uint8_t a, uint8_t b, int cin);

}  // namespace logic::datapath
