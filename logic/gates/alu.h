// The trainer's two ALUs: the four-function ALU with a carry out and the sixteen-function ALU
// with the flags N, Z, V and C. The TUVA datapath computes with the same sixteen-function ALU.
#pragma once

#include <cstdint>

namespace logic {

enum AluFlag : std::uint8_t { kFlagC = 1, kFlagV = 2, kFlagZ = 4, kFlagN = 8 };

// Simple ALU functions (f1 f0).
enum class SimpleAluFunction { Add = 0, Sub = 1, And = 2, Or = 3 };

struct AluState {
    std::uint8_t a = 0, b = 0;  // operands (D and E)
    std::uint8_t r = 0;         // result
    std::uint8_t flags = 0;     // full ALU: N Z V C
    int carry = 0;              // simple ALU: carry out
    int f = 0;                  // full ALU: 0..15; simple ALU: 2 f1 + f0
    int cin = 0;
};

struct AluResult {
    std::uint8_t result = 0;
    std::uint8_t flags = 0;  // N 8, Z 4, V 2, C 1
};

// The sixteen-function ALU: f = 0..15 (bits f3..f0), operands a and b, carry-in 0/1.
AluResult lt_alu_compute(int f, std::uint8_t a, std::uint8_t b, int cin);

// Computes the result and carry out (simple) or the result and flags (full).
void lt_alu_compute(AluState& s, bool full);

// The result of a full-ALU function as the view's table writes it ("D + E + Cin").
const char* lt_alu_function_text(int f);

// Whether a full-ALU function is one of the arithmetic rows (8 to 12).
constexpr bool lt_alu_is_arithmetic(int f) { return f >= 8 && f <= 12; }

}  // namespace logic
