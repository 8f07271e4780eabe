// Arithmetic side of the instruction decoder: the ALU with its condition-code rules, the
// single-operand operations, branch conditions and flow changes.
#pragma once

#include <cstdint>

#include "sim/exec_operands.h"

namespace sim::exec {

// Operations whose result goes back to the register: not the compares and bit tests.
constexpr bool alu_stores(int op) { return op != kCmp && op != kCpc && op != kBit; }

// The two-operand operations (AluCode) on W bits: the result, with the CCR updated.
template <int W>
[[gnu::always_inline]] inline uint32_t alu_arith(uint8_t& cc, int op, uint32_t a, uint32_t b) {
    constexpr uint32_t kAll = W == 8 ? 0xFF : 0xFFFF, kTop = W == 8 ? 0x80 : 0x8000;
    // The incoming carry is taken once here, before any case rebuilds the CCR; only the
    // carry-using forms add it in.
    const uint32_t c = (cc & kCcrC) != 0 ? 1 : 0;
    uint32_t r = 0;
    switch (op) {
        case kAdd:
        case kAdc: {
            const uint32_t cin = op == kAdc ? c : 0;
            const uint32_t sum = a + b + cin;
            r = sum & kAll;
            uint8_t f = static_cast<uint8_t>(cc & ~(kCcrN | kCcrZ | kCcrV | kCcrC));
            if (W == 8) {
                f &= static_cast<uint8_t>(~kCcrH);
                // Bit 4 of a ^ b ^ r is the carry out of bit 3: 0x08 + 0x08 = 0x10 gives 0x10 and
                // sets H. The 16-bit forms leave H as it was.
                if (((a ^ b ^ r) & 0x10) != 0) f |= kCcrH;
            }
            if constexpr (W == 8) {
                f |= kNz8[r];
            } else {
                f |= static_cast<uint8_t>((r & kTop) >> (W - 4));
                // A 16-bit ADC can clear Z but not set it, so after a chain Z covers the whole
                // number: 0xFFFF + 0 + 1 gives 0, yet Z stays clear if the lower part was nonzero.
                if (r == 0 && (op == kAdd || (cc & kCcrZ) != 0)) f |= kCcrZ;
            }
            // Overflow means that both operands differ in sign from the result. For 0x70 + 0x20 =
            // 0x90 the masked bit is 0x80, and the shift by 6 brings it to bit 1, the place of V.
            f |= static_cast<uint8_t>(((a ^ r) & (b ^ r) & kTop) >> (W - 2));
            f |= static_cast<uint8_t>(sum > kAll ? kCcrC : 0);
            cc = f;
            return r;
        }
        case kSub:
        case kSbc:
        case kCmp:
        case kCpc: {
            const uint32_t cin = (op == kSbc || op == kCpc) ? c : 0;
            r = (a - b - cin) & kAll;
            uint8_t f = static_cast<uint8_t>(cc & ~(kCcrN | kCcrZ | kCcrV | kCcrC));
            if constexpr (W == 8) {
                f |= kNz8[r];
            } else {
                f |= static_cast<uint8_t>((r & kTop) >> (W - 4));
                // The extended-precision forms keep Z only while every part was zero.
                const bool chained = op == kSbc || op == kCpc;
                if (r == 0 && (!chained || (cc & kCcrZ) != 0)) f |= kCcrZ;
            }
            // A subtraction overflows when the operands differ in sign and the result's sign
            // differs from a's: 0x80 - 0x01 = 0x7F sets V.
            f |= static_cast<uint8_t>(((a ^ b) & (a ^ r) & kTop) >> (W - 2));
            // The sum b + cin is left unmasked on purpose: 0xFF - 0xFF - 1 compares 0xFF with
            // 0x100 and reports the borrow, which a sum cut to 8 bits would lose.
            if (a < b + cin) f |= kCcrC;
            cc = f;
            return r;
        }
        case kAnd:
        case kBit:
            r = a & b;
            break;
        case kOr:
            r = a | b;
            break;
        default:
            r = (a ^ b) & kAll;
            break;
    }
    // Just the logical operations get here; the additive ones returned with their flags complete.
    set_nz<W>(cc, r);
    return r;
}

// What a single-operand operation does with its memory operand: CLR does not read it, TST
// does not write it.
constexpr bool unary_reads(int op) { return op != kClr; }
constexpr bool unary_stores(int op) { return op != kTst; }

// Each case yields a result and, where it matters, C and V; the tail builds N, Z, V and C from
// them in one place. C starts as the incoming carry and V as clear, so INC and DEC, which assign
// no C, preserve it.
template <int W>
[[gnu::always_inline]] inline uint32_t alu_unary(uint8_t& cc, int op, uint32_t v) {
    constexpr uint32_t kAll = W == 8 ? 0xFF : 0xFFFF, kTop = W == 8 ? 0x80 : 0x8000;
    const bool cin = (cc & kCcrC) != 0;
    uint32_t r = 0;
    bool c = cin, v_flag = false;
    bool shift = false;
    switch (op) {
        case kNeg:
            r = (0u - v) & kAll;
            // The most negative value is its own negation, 0x80 to 0x80 on 8 bits, and is the one
            // overflow. C is the borrow of 0 - v, set for any nonzero v.
            v_flag = r == kTop;
            c = r != 0;
            break;
        case kCom:
            r = ~v & kAll;
            c = true;
            break;
        case kInc:
            r = (v + 1) & kAll;
            v_flag = r == kTop;
            break;
        case kDec:
            r = (v - 1) & kAll;
            // Stepping down overflows at 0x80 to 0x7F, the mirror of INC at 0x7F to 0x80.
            v_flag = r == kTop - 1;
            break;
        case kLsr:
            c = v & 1;
            r = v >> 1;
            shift = true;
            break;
        case kRol:
            c = (v & kTop) != 0;
            r = ((v << 1) | (cin ? 1 : 0)) & kAll;
            shift = true;
            break;
        case kRor:
            c = v & 1;
            r = (v >> 1) | (cin ? kTop : 0);
            shift = true;
            break;
        case kAsr:
            c = v & 1;
            r = (v >> 1) | (v & kTop);
            shift = true;
            break;
        case kAsl:
            c = (v & kTop) != 0;
            r = (v << 1) & kAll;
            shift = true;
            break;
        case kClr:
            r = 0;
            c = false;
            break;
        default:
            r = v;
            c = false;
            break;  // TST
    }
    const bool n = (r & kTop) != 0;
    // After a shift V is N xor C, taken from the new values: ASL of 0x40 gives 0x80 with C clear,
    // so V is set.
    if (shift) v_flag = n != c;
    uint8_t f = static_cast<uint8_t>(cc & ~(kCcrN | kCcrZ | kCcrV | kCcrC));
    if (n) f |= kCcrN;
    if (r == 0) f |= kCcrZ;
    if (v_flag) f |= kCcrV;
    if (c) f |= kCcrC;
    cc = f;
    return r;
}

// Branch condition 0-15 of the CCR.
[[gnu::always_inline]] inline bool alu_condition(uint8_t cc, int cond) {
    // Codes come in complementary pairs, the odd one negating the even one. 2 to 5 read a compare
    // as unsigned, 0xC to 0xF as signed: 0x80 against 0x01 leaves C clear, N clear and V set, thus
    // higher unsigned but less signed.
    const bool c = cc & kCcrC, z = cc & kCcrZ, v = cc & kCcrV, n = cc & kCcrN;
    switch (cond) {
        case 0x0:
            return true;
        case 0x1:
            return false;
        case 0x2:
            return !c && !z;
        case 0x3:
            return c || z;
        case 0x4:
            return !c;
        case 0x5:
            return c;
        case 0x6:
            return !z;
        case 0x7:
            return z;
        case 0x8:
            return !v;
        case 0x9:
            return v;
        case 0xA:
            return !n;
        case 0xB:
            return n;
        case 0xC:
            return n == v;
        case 0xD:
            return n != v;
        case 0xE:
            return !z && n == v;
        default:
            return z || n != v;
    }
}

// Binds the flag rules to the simulator state. The arithmetic wrappers change the CCR whatever E
// is, so callers keep them inside their own E test; jump makes that test itself.
template <bool E, bool T>
struct Alu : Operands<E, T> {
    using B = Operands<E, T>;
    using typename B::S;

    // --- arithmetic ---------------------------------------------------------------------

    template <int W>
    [[gnu::always_inline]] static uint32_t arith(S& s, int op, uint32_t a, uint32_t b) {
        return alu_arith<W>(s.regs_.ccr, op, a, b);
    }
    template <int W>
    static uint32_t unary(S& s, int op, uint32_t v) {
        return alu_unary<W>(s.regs_.ccr, op, v);
    }
    static bool condition(const S& s, int cond) { return alu_condition(s.regs_.ccr, cond); }
    static void jump(S& s, uint16_t target) {
        if constexpr (E) {
            s.regs_.pc = target;
            // The counter moves on a jump to the instruction's own address too, which a comparison
            // of PC values would not show.
            ++s.flow_;
        }
    }
    static void set_flag(S& s, uint8_t bit, bool on) {
        s.regs_.ccr = static_cast<uint8_t>(on ? s.regs_.ccr | bit : s.regs_.ccr & ~bit);
    }
};

}  // namespace sim::exec
