// The instruction set's rules over plain values and register sets: the registers behind the
// table's register codes, the indexed postbyte, the loop postbyte, the stack codes, and the
// bit, increment, multiply and CCR operations. Nothing here reads memory or text.
//
// The decoder's handlers use them on the Simulator's registers, the batch runner (fast.cpp) on
// its copy of them held in locals. A register set is any type with the fields pc, sp, x, y, a,
// b, ccr (and ccrh for the HCS12X stack codes). Index registers are read and written by value,
// so that the batch runner's registers stay out of memory.
#pragma once

#include <cstdint>

#include "sim/insn_table.h"
#include "sim/sim.h"

namespace sim::exec {

using namespace isa;

// --- registers --------------------------------------------------------------------------

template <class R>
[[gnu::always_inline]] inline uint16_t reg_d(const R& r) {
    return static_cast<uint16_t>(r.a << 8 | r.b);
}
template <class R>
[[gnu::always_inline]] inline void set_reg_d(R& r, uint16_t v) {
    r.a = static_cast<uint8_t>(v >> 8);
    r.b = static_cast<uint8_t>(v);
}
// A register of the 16-bit rows (Reg16).
template <class R>
[[gnu::always_inline]] inline uint16_t reg16(const R& r, int code) {
    return code == kRD ? reg_d(r) : code == kRX ? r.x : code == kRY ? r.y : r.sp;
}
template <class R>
[[gnu::always_inline]] inline void set_reg16(R& r, int code, uint16_t v) {
    if (code == kRD)
        set_reg_d(r, v);
    else if (code == kRX)
        r.x = v;
    else if (code == kRY)
        r.y = v;
    else
        r.sp = v;
}
// The accumulator of an 8-bit row (kTA or kTB).
template <class R>
[[gnu::always_inline]] inline auto& acc(R& r, int t) {
    return t == kTA ? r.a : r.b;
}
// Index register of a postbyte: 0 X, 1 Y, 2 SP.
template <class R>
[[gnu::always_inline]] inline uint16_t index_value(const R& r, int rr) {
    return rr == 0 ? r.x : rr == 1 ? r.y : r.sp;
}
template <class R>
[[gnu::always_inline]] inline void set_index(R& r, int rr, uint16_t v) {
    if (rr == 0)
        r.x = v;
    else if (rr == 1)
        r.y = v;
    else
        r.sp = v;
}

// Software can clear X in the CCR but never set it again.
[[gnu::always_inline]] constexpr uint8_t ccr_written(uint8_t old, uint8_t v) {
    return static_cast<uint8_t>(v & (old | ~kCcrX));
}
// ANDCC and ORCC with their immediate operand.
[[gnu::always_inline]] constexpr uint8_t ccr_op(int kind, uint8_t old, uint8_t v) {
    return kind == kAndcc ? static_cast<uint8_t>(old & v)
                          : ccr_written(old, static_cast<uint8_t>(old | v));
}

// --- indexed postbyte -------------------------------------------------------------------

// Forms of an indexed postbyte; the batch runner runs those up to kIxConst16 itself.
enum IndexedKind : uint8_t {
    kIxConst5,   // n,r: 5-bit offset in the postbyte
    kIxAuto,     // n,+r n,-r n,r+ n,r-: the register moved by 1 to 8, before or after
    kIxConst9,   // n,r: 9-bit offset, its low byte after the postbyte
    kIxConst16,  // n,r: 16-bit offset after the postbyte
    kIxAcc,      // A,r B,r D,r
    kIxInd16,    // [n,r]: a pointer at r plus a 16-bit offset
    kIxIndD,     // [D,r]
};

struct Indexed {
    uint8_t kind = kIxConst5;
    uint8_t reg = 0;       // 0 X, 1 Y, 2 SP, 3 PC (never for kIxAuto)
    int16_t value = 0;     // the 5-bit offset, the auto amount, or the 9-bit offset's high part
    bool post = false;     // kIxAuto: the register moves after the access
    uint8_t acc = 0;       // offset register of kIxAcc and kIxIndD: 0 A, 1 B, 2 D
    uint8_t extra = 0;     // offset bytes after the postbyte
    uint8_t form = kFIdx;  // operand form for the cycle tables
};

[[gnu::always_inline]] constexpr Indexed indexed(uint8_t pb) {
    Indexed f;
    if ((pb & 0x20) == 0) {
        f.reg = static_cast<uint8_t>(pb >> 6);
        f.value = static_cast<int16_t>(((pb & 0x1F) ^ 0x10) - 0x10);  // sign bit 4
        return f;
    }
    if ((pb & 0xC0) != 0xC0) {
        f.kind = kIxAuto;
        f.reg = static_cast<uint8_t>(pb >> 6);
        f.value = static_cast<int16_t>((pb & 0x08) != 0 ? (pb & 0x0F) - 16 : (pb & 0x0F) + 1);
        f.post = (pb & 0x10) != 0;
        return f;
    }
    f.reg = static_cast<uint8_t>((pb >> 3) & 3);
    switch (pb & 7) {
        case 0:
        case 1:
            f.kind = kIxConst9;
            f.value = static_cast<int16_t>(-((pb & 1) << 8));
            f.extra = 1;
            f.form = kFIdx1;
            break;
        case 2:
            f.kind = kIxConst16;
            f.extra = 2;
            f.form = kFIdx2;
            break;
        case 3:
            f.kind = kIxInd16;
            f.extra = 2;
            f.form = kFInd;
            break;
        case 7:
            f.kind = kIxIndD;
            f.acc = 2;
            f.form = kFInd;
            break;
        default:
            f.kind = kIxAcc;
            f.acc = static_cast<uint8_t>(pb & 3);
            break;
    }
    return f;
}

// The offset of form `f`: from the postbyte, the `bytes` after it, or an accumulator.
template <class R>
[[gnu::always_inline]] inline int indexed_offset(const Indexed& f, const R& r,
                                                 const uint8_t* bytes) {
    if (f.extra == 1) return f.value + bytes[0];
    if (f.extra == 2) return bytes[0] << 8 | bytes[1];
    if (f.kind == kIxAcc || f.kind == kIxIndD)
        return f.acc == 0 ? r.a : f.acc == 1 ? r.b : reg_d(r);
    return f.value;
}

// Address of an indexed operand from `base` (the index register, or the PC after the
// instruction), and the index register after an auto increment or decrement. The indirect
// forms give their pointer's address.
struct IndexedAddress {
    uint16_t address;
    uint16_t moved;
};
template <class R>
[[gnu::always_inline]] inline IndexedAddress indexed_address(const Indexed& f, const R& r,
                                                             uint16_t base, const uint8_t* bytes) {
    const uint16_t moved = static_cast<uint16_t>(base + indexed_offset(f, r, bytes));
    return {f.post ? base : moved, moved};
}

// --- loops ------------------------------------------------------------------------------

// Loop postbyte: the operation in bits 7-5 (0 DBEQ, 1 DBNE, 2 TBEQ, 3 TBNE, 4 IBEQ, 5 IBNE), the
// offset's sign in bit 4, the counter's code in bits 2-0 (0 A, 1 B, 4 D, 5 X, 6 Y, 7 SP).
constexpr int loop_op(uint8_t pb) { return pb >> 5; }
constexpr int loop_code(uint8_t pb) { return pb & 7; }
// An operation and a counter both defined.
constexpr bool loop_defined(uint8_t pb) {
    return loop_op(pb) < 6 && loop_code(pb) != 2 && loop_code(pb) != 3;
}
constexpr int loop_offset(uint8_t pb, uint8_t lo) { return (pb & 0x10) != 0 ? lo - 256 : lo; }

// A loop counter (0 for the undefined codes 2 and 3, which take no value).
template <class R>
[[gnu::always_inline]] inline uint16_t loop_counter(const R& r, int code) {
    switch (code) {
        case 0:
            return r.a;
        case 1:
            return r.b;
        case 4:
            return reg_d(r);
        case 5:
            return r.x;
        case 6:
            return r.y;
        case 7:
            return r.sp;
        default:
            return 0;
    }
}
template <class R>
[[gnu::always_inline]] inline void set_loop_counter(R& r, int code, uint16_t v) {
    switch (code) {
        case 0:
            r.a = static_cast<uint8_t>(v);
            break;
        case 1:
            r.b = static_cast<uint8_t>(v);
            break;
        case 4:
            set_reg_d(r, v);
            break;
        case 5:
            r.x = v;
            break;
        case 6:
            r.y = v;
            break;
        case 7:
            r.sp = v;
            break;
        default:
            break;
    }
}

// One loop instruction on the counter `v` of code `code`: the counter after it and whether it
// branches. The undefined operations 6 and 7 change nothing and never branch.
struct LoopStep {
    uint16_t value;
    bool taken;
};
[[gnu::always_inline]] constexpr LoopStep loop_step(int op, int code, uint16_t v) {
    if (op >= 6) return {v, false};
    if (op < 2)
        v = static_cast<uint16_t>(v - 1);
    else if (op >= 4)
        v = static_cast<uint16_t>(v + 1);
    if (code < 2) v &= 0xFF;
    return {v, (op & 1) == 0 ? v == 0 : v != 0};
}

// --- stack ------------------------------------------------------------------------------

// Register codes of the PSH and PUL rows: 0 A, 1 B, 2 CCR, 3 CCRH:CCR, 4 D, 5 X, 6 Y.
constexpr int stack_bytes(int code) { return code >= 3 ? 2 : 1; }
template <class R>
[[gnu::always_inline]] inline uint16_t stacked_value(const R& r, int code) {
    switch (code) {
        case 0:
            return r.a;
        case 1:
            return r.b;
        case 2:
            return r.ccr;
        case 3:
            return static_cast<uint16_t>(r.ccrh << 8 | r.ccr);
        case 4:
            return reg_d(r);
        case 5:
            return r.x;
        default:
            return r.y;
    }
}
template <class R>
[[gnu::always_inline]] inline void unstack(R& r, int code, uint16_t v) {
    switch (code) {
        case 0:
            r.a = static_cast<uint8_t>(v);
            break;
        case 1:
            r.b = static_cast<uint8_t>(v);
            break;
        case 2:
            r.ccr = ccr_written(r.ccr, static_cast<uint8_t>(v));
            break;
        case 3:
            r.ccrh = static_cast<uint8_t>(v >> 8);
            r.ccr = ccr_written(r.ccr, static_cast<uint8_t>(v));
            break;
        case 4:
            set_reg_d(r, v);
            break;
        case 5:
            r.x = v;
            break;
        default:
            r.y = v;
            break;
    }
}

// --- small operations -------------------------------------------------------------------

// BSET, BCLR and BTAS: the byte written back.
[[gnu::always_inline]] constexpr uint8_t bits_written(int kind, uint8_t m, uint8_t mask) {
    return kind == kBclr ? static_cast<uint8_t>(m & ~mask) : static_cast<uint8_t>(m | mask);
}
// The byte whose N and Z they set: BTAS tests the bits it sets.
[[gnu::always_inline]] constexpr uint8_t bits_tested(int kind, uint8_t m, uint8_t mask) {
    return kind == kBtas ? static_cast<uint8_t>(m & mask) : bits_written(kind, m, mask);
}
// BRSET and BRCLR: whether they branch.
[[gnu::always_inline]] constexpr bool bits_taken(int kind, uint8_t m, uint8_t mask) {
    return kind == kBrset ? (m & mask) == mask : (m & mask) == 0;
}

// INX, DEX, INY, DEY (code: bit 1 Y, bit 0 decrement); only Z changes.
template <class R>
[[gnu::always_inline]] inline void inc_dec_xy(R& r, int code) {
    uint16_t& reg = code < 2 ? r.x : r.y;
    reg = static_cast<uint16_t>((code & 1) != 0 ? reg - 1 : reg + 1);
    r.ccr = static_cast<uint8_t>(reg == 0 ? r.ccr | kCcrZ : r.ccr & ~kCcrZ);
}

// MUL: A * B to D, C from bit 7 of the product.
template <class R>
[[gnu::always_inline]] inline void mul_ab(R& r) {
    const uint16_t p = static_cast<uint16_t>(r.a * r.b);
    set_reg_d(r, p);
    r.ccr = static_cast<uint8_t>((p & 0x80) != 0 ? r.ccr | kCcrC : r.ccr & ~kCcrC);
}

}  // namespace sim::exec
