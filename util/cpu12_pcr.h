// Where a CPU12 PC-relative indexed operand counts from, for the assembler, the simulator and the
// disassembly alike.
#pragma once

#include <cstdint>

namespace kit {

// A PC-relative offset counts from the address after its postbyte and offset bytes; for loads
// and stores that is the next instruction, for the bit, move and CALL instructions it is not.
// BRSET and BRCLR with a 16-bit offset (postbyte 0xFA) count two bytes further, past their mask
// and branch offset. Result: the bytes from the operand's end to the base.
constexpr int cpu12_pcr_base_after_operand(bool bit_branch, uint8_t postbyte) {
    return bit_branch && postbyte == 0xFA ? 2 : 0;
}

}  // namespace kit
