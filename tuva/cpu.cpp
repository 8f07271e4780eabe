/*
 * Emulates an 8-bit processor over a 256-byte address space, one instruction per call of
 * tuva_execute, which runs the instruction, writes its disassembly, or both. The opcode byte picks
 * a row of kOpcodeMap, whose mode, registers and cycle count steer one switch, while the operand
 * helpers fetch further bytes and append their text on the way. Those helpers rely on
 * per-instruction state that tuva_execute sets up first, such as fetch_, flow_ and the text
 * buffer. fetch_ walks over the instruction bytes apart from PC, which takes its value at the end
 * unless a jump, call or return has loaded it.
 */
#include "tuva/cpu.h"

#include <cstdio>
#include <cstring>

namespace tuva {

namespace {

// kPC has no case of its own, so index 0 and any index outside the table both give "PC".
const char* reg_name(int index) {
    switch (index) {
        case kSP:
            return "SP";
        case kCC:
            return "CCR";
        case kA:
            return "A";
        case kB:
            return "B";
        case kX:
            return "X";
        default:
            return "PC";
    }
}

}  // namespace

int Cpu::tuva_get_reg(int index) const {
    if (index < 0 || index > 5) return 0;
    return regs_.r[index];
}

void Cpu::tuva_set_reg(int index, int value) {
    if (index < 0 || index > 5) return;
    regs_.r[index] = static_cast<uint8_t>(index == kCC ? (value & 0x0F) : value);
}

int Cpu::tuva_reg_display_base(int index) {
    if (index < 0 || index > 5) return 0;
    return index == kCC ? 2 : 16;
}

int Cpu::tuva_reg_width(int index) { return index >= 0 && index <= 5 ? 8 : 100; }

// Touches PC alone: the other registers and the flags keep their values. The vector is peeked, so
// a reset triggers no device read.
void Cpu::tuva_reset_cpu(int flag) {
    if (flag == 0) return;
    regs_.r[kPC] = bus_.tuva_mem_peek(0xFF);
}

void Cpu::set_flag(uint8_t bit, bool on) {
    uint8_t& cc = regs_.r[kCC];
    cc = static_cast<uint8_t>(on ? (cc | bit) : (cc & ~bit));
}

// C and V are worked out per operation from the untrimmed operands, then only the flags in `mask`
// are stored. 'A' and 'O' leave both false, so a mask that includes them clears them. For 'L', `b`
// is the bit shifted in, not an operand.
uint8_t Cpu::tuva_alu(char op, uint8_t a, uint8_t b, int carry_in, uint8_t mask) {
    const unsigned ci = carry_in ? 1u : 0u;
    unsigned r = 0;
    bool c = false;
    bool v = false;
    switch (op) {
        case '+':
            r = a + b + ci;
            c = r > 0xFF;
            // Signed overflow: both operands differ in sign from the result. 0x7F + 0x01 = 0x80
            // sets V and N but not C.
            v = ((a ^ r) & (b ^ r) & 0x80) != 0;
            break;
        case '-':
            r = a - b - ci;
            // C is the borrow. The sum is taken in unsigned int, so b = 0xFF with a borrow stays
            // 0x100 instead of wrapping to 0 and hiding the borrow.
            c = b + ci > a;
            v = ((a ^ b) & (a ^ r) & 0x80) != 0;
            break;
        case 'A':
            r = a & b;
            break;
        case 'O':
            r = a | b;
            break;
        case 'L':
            c = (a & 0x80) != 0;
            // V is set when the shift changes bit 7: 0x40 becomes 0x80 with V set, while 0xC0
            // becomes 0x80 with V clear and C set.
            v = ((a ^ (a << 1)) & 0x80) != 0;
            r = static_cast<unsigned>(a << 1) | (b != 0 ? 1u : 0u);
            break;
        default:
            break;
    }
    // Must come after C is taken and before Z is tested: 0xFF + 1 is 0x100, which gives C, and
    // only the trimmed 0x00 gives Z.
    r &= 0xFF;
    if (mask & kFlagC) set_flag(kFlagC, c);
    if (mask & kFlagV) set_flag(kFlagV, v);
    if (mask & kFlagZ) set_flag(kFlagZ, r == 0);
    if (mask & kFlagN) set_flag(kFlagN, (r & 0x80) != 0);
    return static_cast<uint8_t>(r);
}

// C is left alone, so the logic and test instructions clear it themselves after this call.
void Cpu::tuva_set_nzv(uint8_t value, uint8_t mask) {
    if (mask & kFlagV) set_flag(kFlagV, false);
    if (mask & kFlagZ) set_flag(kFlagZ, value == 0);
    if (mask & kFlagN) set_flag(kFlagN, value > 0x7F);
}

// A refused read yields 0xFF and leaves fetch_ where it was, so the instruction length counts only
// the bytes really obtained. At 0x100 a peek-only fetch stops in this way rather than wrapping to
// 0.
uint8_t Cpu::tuva_fetch() {
    uint8_t b = 0xFF;
    if (peek_only_) {
        // decoding for text alone reaches no device
        if (fetch_ < 0 || fetch_ > 0xFF) return 0xFF;
        b = bus_.tuva_mem_peek(fetch_);
    } else if (bus_.tuva_mem_read(fetch_, &b) != 0) {
        return 0xFF;
    }
    ++fetch_;
    return b;
}

// SP points at the byte pushed last, so it moves down before the write, and tuva_pull reads before
// moving up; the two orders must stay mirrored. The cast wraps SP: a push at SP = 0x00 writes to
// 0xFF.
void Cpu::tuva_push(uint8_t byte) {
    regs_.r[kSP] = static_cast<uint8_t>(regs_.r[kSP] - 1);
    bus_.tuva_mem_write(regs_.r[kSP], byte);
}

uint8_t Cpu::tuva_pull() {
    uint8_t b = 0;
    bus_.tuva_mem_read(regs_.r[kSP], &b);
    regs_.r[kSP] = static_cast<uint8_t>(regs_.r[kSP] + 1);
    return b;
}

uint8_t Cpu::tuva_mem_access(int address, bool write, uint8_t value) {
    if (write) {
        bus_.tuva_mem_write(address & 0xFF, value);
        return 0;
    }
    uint8_t b = 0;
    bus_.tuva_mem_read(address & 0xFF, &b);
    return b;
}

void Cpu::text_append(const char* s) {
    if (!text_on_) return;
    const size_t n = std::strlen(s);
    // text_len_ never exceeds kTextSize - 1, so the room cannot go negative; longer text is cut
    // and the terminator still fits.
    const size_t room = static_cast<size_t>(kTextSize - 1 - text_len_);
    const size_t k = n < room ? n : room;
    std::memcpy(text_ + text_len_, s, k);
    text_len_ += static_cast<int>(k);
    text_[text_len_] = '\0';
}

// With an operand the name is padded to six characters, which lines operands up with the "FCB   $"
// text of undefined bytes.
void Cpu::text_mnemonic(const char* name, bool operand) {
    if (!text_on_) return;
    char buf[16];
    std::snprintf(buf, sizeof buf, operand ? "%-6s" : "%s", name);
    text_append(buf);
}

int Cpu::tuva_effective(int mode, bool execute) {
    uint8_t n = 0;
    if (mode_has_byte(mode)) n = tuva_fetch();
    char buf[16] = {};
    uint8_t* x = &regs_.r[kX];
    int ea = 0;
    switch (mode) {
        case kImm:
            std::snprintf(buf, sizeof buf, "#$%2.2X", n);
            ea = n;
            break;
        case kAbs:
            std::snprintf(buf, sizeof buf, "$%2.2X", n);
            ea = n;
            break;
        case kAX:
            std::strcpy(buf, "A,X");
            ea = regs_.r[kA] + *x;
            break;
        case kBX:
            std::strcpy(buf, "B,X");
            ea = regs_.r[kB] + *x;
            break;
        case kIX:
            std::strcpy(buf, ",X");
            ea = *x;
            break;
        case kPreDec:
            std::strcpy(buf, "1,-X");
            // The decrement comes before X is used and the post-increment after it. Both hang on
            // `execute`, otherwise merely listing an instruction would change X.
            if (execute) *x = static_cast<uint8_t>(*x - 1);
            ea = *x;
            break;
        case kPostInc:
            std::strcpy(buf, "1,X+");
            ea = *x;
            if (execute) *x = static_cast<uint8_t>(*x + 1);
            break;
        case kNSP:
            std::snprintf(buf, sizeof buf, "$%2.2X,SP", n);
            ea = n + regs_.r[kSP];
            break;
        case kSP0:
            std::strcpy(buf, ",SP");
            ea = regs_.r[kSP];
            break;
        case kNX:
            std::snprintf(buf, sizeof buf, "$%2.2X,X", n);
            ea = n + *x;
            break;
        default:
            break;
    }
    text_append(buf);
    // Indexed sums wrap within the 256 bytes: A = 0xF0 with X = 0x20 gives 0x110, hence address
    // 0x10.
    return mode == kImm ? ea : (ea & 0xFF);
}

// Returns the immediate byte, the bare address when addr_only_ is set, or the byte read; a write
// returns 0. tuva_effective runs first in every case, because decoding without execution still
// needs the operand's length and text.
int Cpu::tuva_operand(bool execute, bool read, uint8_t value, int mode) {
    const int ea = tuva_effective(mode, execute);
    if (mode == kImm) return ea;
    if (addr_only_) return ea;
    if (!execute) return 0;
    return tuva_mem_access(ea, !read, value);
}

// Relative to the byte after the displacement, so call it only once that byte is fetched. A branch
// at 0x10 with displacement 0xFC has fetch_ = 0x12 and goes to 0x0E; 0xFE branches to itself.
int Cpu::tuva_branch_target(uint8_t displacement) const {
    return (fetch_ + static_cast<int8_t>(displacement)) & 0xFF;
}

// HI and LS read C and Z for unsigned order, while GT, GE, LE and LT compare N with V for signed
// order. Comparing 0x80 with 0x01 leaves N clear, V set and C clear, so both HI (128 > 1) and LT
// (-128 < 1) are taken.
bool Cpu::branch_taken(int cond) const {
    const uint8_t cc = regs_.r[kCC];
    const bool c = cc & kFlagC, v = cc & kFlagV, z = cc & kFlagZ, n = cc & kFlagN;
    switch (cond) {
        case kAlways:
            return true;
        case kMi:
            return n;
        case kPl:
            return !n;
        case kEq:
            return z;
        case kNe:
            return !z;
        case kVs:
            return v;
        case kVc:
            return !v;
        case kCs:
            return c;
        case kCc_:
            return !c;
        case kHi:
            return !c && !z;
        case kLs:
            return c || z;
        case kGt:
            return !z && n == v;
        case kGe:
            return n == v;
        case kLe:
            return z || n != v;
        case kLt:
            return n != v;
        default:
            return false;
    }
}

int Cpu::tuva_execute(int address, bool execute, bool text, int* cycles, int* flow) {
    fetch_ = address;
    flow_ = 0;
    // Set by JMP, JSR and LEA below; left over from one of them, it would make the next load
    // return its address instead of the data.
    addr_only_ = false;
    text_on_ = text;
    peek_only_ = !execute;
    text_len_ = 0;
    text_[0] = '\0';
    undefined_ = false;

    const uint8_t opcode = tuva_fetch();
    const OpInfo& in = kOpcodeMap[opcode];
    if (in.op == Op::Undef) {
        if (text) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "FCB   $%2.2X", opcode);
            text_append(buf);
        }
        // Leaves before PC is written, so PC still points at the undefined byte, and the length of
        // 1 lets a caller step past it.
        undefined_ = true;
        *cycles = 0;
        *flow = 0;
        return 1;
    }

    uint8_t* r = regs_.r;
    const bool inherent = in.mode == kInh;
    text_mnemonic(in.name, !inherent || in.op == Op::Tfr || in.op == Op::Exg);

    // Read-modify-write on a register (inherent rows) or on memory: the operand is read once
    // and written back at the same address.
    auto rmw = [&](auto compute) {
        // The register form does not test `execute`, so each caller must break out first when only
        // decoding. The memory form must still come here, since tuva_effective supplies its length
        // and text.
        if (inherent) {
            r[in.reg] = compute(r[in.reg]);
            return;
        }
        // The address is computed once for both accesses; a second call would fetch another byte
        // or move X twice.
        const int ea = tuva_effective(in.mode, execute);
        if (!execute) return;
        const uint8_t m = tuva_mem_access(ea, false, 0);
        tuva_mem_access(ea, true, compute(m));
    };
    auto read_operand = [&]() -> uint8_t {
        return static_cast<uint8_t>(tuva_operand(execute, true, 0, in.mode));
    };
    constexpr uint8_t kAll = kFlagC | kFlagV | kFlagZ | kFlagN;
    constexpr uint8_t kNZV = kFlagV | kFlagZ | kFlagN;

    switch (in.op) {
        case Op::Nop:
            break;
        case Op::Tfr:
        case Op::Exg: {
            if (text) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "%s,%s", reg_name(in.reg), reg_name(in.reg2));
                text_append(buf);
            }
            if (!execute) break;
            // Saved before either register is written, since EXG overwrites the source first.
            const uint8_t src = r[in.reg];
            if (in.op == Op::Exg) r[in.reg] = r[in.reg2];
            r[in.reg2] = src;
            break;
        }
        case Op::Ld: {
            const uint8_t m = read_operand();
            if (execute) r[in.reg] = m;
            break;
        }
        case Op::St:
            // The register is passed by value before the address is formed, so storing X through a
            // mode that moves X writes the old X.
            tuva_operand(execute, false, r[in.reg], in.mode);
            break;
        case Op::And:
        case Op::Or:
        case Op::Eor:
        case Op::Bit: {
            const uint8_t m = read_operand();
            if (!execute) break;
            const uint8_t a = r[in.reg];
            const uint8_t v = in.op == Op::Or ? (a | m) : in.op == Op::Eor ? (a ^ m) : (a & m);
            tuva_set_nzv(v, kNZV);
            set_flag(kFlagC, false);
            if (in.op != Op::Bit) r[in.reg] = v;
            break;
        }
        case Op::Add:
        case Op::Adc: {
            const uint8_t m = read_operand();
            if (!execute) break;
            const int ci = in.op == Op::Adc ? (r[kCC] & kFlagC) : 0;
            r[in.reg] = tuva_alu('+', r[in.reg], m, ci, kAll);
            break;
        }
        case Op::Sub:
        case Op::Sbc:
        case Op::Cmp: {
            const uint8_t m = read_operand();
            if (!execute) break;
            // C acts as a borrow on input too: 0x05 - 0x05 with C set gives 0xFF and sets C again.
            const int ci = in.op == Op::Sbc ? (r[kCC] & kFlagC) : 0;
            const uint8_t v = tuva_alu('-', r[in.reg], m, ci, kAll);
            if (in.op != Op::Cmp) r[in.reg] = v;
            break;
        }
        case Op::Andcc:
        case Op::Orcc: {
            const uint8_t m = read_operand();
            if (execute) r[kCC] = in.op == Op::Andcc ? (r[kCC] & m) : (r[kCC] | m);
            break;
        }
        case Op::Com:
            if (!execute && inherent) break;
            rmw([&](uint8_t x) {
                const uint8_t v = static_cast<uint8_t>(~x);
                tuva_set_nzv(v, kNZV);
                if (!inherent) set_flag(kFlagC, true);
                return v;
            });
            break;
        case Op::Neg:
            if (!execute && inherent) break;
            // Subtracting from 0 sets C for every value but 0, and V only for 0x80, which is its
            // own negative.
            rmw([&](uint8_t x) { return tuva_alu('-', 0, x, 0, kAll); });
            break;
        case Op::Asl:
            if (!execute && inherent) break;
            rmw([&](uint8_t x) { return tuva_alu('L', x, 0, 0, kAll); });
            break;
        case Op::Rol:
            if (!execute && inherent) break;
            // The old C is read as an argument before the ALU replaces it: 0x80 with C set becomes
            // 0x01, and C is set again.
            rmw([&](uint8_t x) { return tuva_alu('L', x, r[kCC] & kFlagC, 0, kAll); });
            break;
        case Op::Inc:
            if (!execute && inherent) break;
            rmw([&](uint8_t x) { return tuva_alu('+', x, 1, 0, kAll); });
            break;
        case Op::Dec:
            if (!execute && inherent) break;
            rmw([&](uint8_t x) { return tuva_alu('-', x, 1, 0, kAll); });
            break;
        case Op::Clr:
            if (!execute && inherent) break;
            rmw([&](uint8_t) {
                set_flag(kFlagZ, true);
                set_flag(kFlagN, false);
                set_flag(kFlagC, false);
                return static_cast<uint8_t>(0);
            });
            break;
        case Op::Tst: {
            uint8_t x = 0;
            if (inherent)
                x = r[in.reg];
            else
                x = read_operand();
            if (!execute) break;
            tuva_set_nzv(x, kNZV);
            set_flag(kFlagC, false);
            break;
        }
        case Op::Jmp:
        case Op::Jsr: {
            addr_only_ = true;
            const int ea = tuva_operand(execute, true, 0, in.mode);
            if (!execute) break;
            // fetch_ already lies past the operand, so it is the return address: a two-byte JSR at
            // 0x20 pushes 0x22. The target was computed before this push moves SP, which matters
            // for SP-based modes.
            if (in.op == Op::Jsr) tuva_push(static_cast<uint8_t>(fetch_));
            r[kPC] = static_cast<uint8_t>(ea);
            ++flow_;
            break;
        }
        case Op::Lea: {
            addr_only_ = true;
            const int ea = tuva_operand(execute, true, 0, in.mode);
            if (execute) r[in.reg] = static_cast<uint8_t>(ea);
            break;
        }
        case Op::Branch:
        case Op::Bsr: {
            // Fetched even when the branch is not taken, so that the length and the following PC
            // include it.
            const uint8_t d = tuva_fetch();
            const int target = tuva_branch_target(d);
            if (text) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "$%2.2X", target);
                text_append(buf);
            }
            if (!execute || !branch_taken(in.reg)) break;
            if (in.op == Op::Bsr) tuva_push(static_cast<uint8_t>(fetch_));
            r[kPC] = static_cast<uint8_t>(target);
            ++flow_;
            break;
        }
        case Op::Rts:
            if (!execute) break;
            r[kPC] = tuva_pull();
            ++flow_;
            break;
        case Op::Psh:
            if (execute) tuva_push(r[in.reg]);
            break;
        case Op::Pul:
            if (execute) r[in.reg] = tuva_pull();
            break;
        case Op::Undef:
            break;
    }

    // Tests flow_ rather than comparing PC, because a jump to its own address leaves PC unchanged
    // yet must not fall through. The cast wraps PC from 0x100 to 0x00.
    if (execute && flow_ == 0) r[kPC] = static_cast<uint8_t>(fetch_);
    *cycles = in.cycles;
    *flow = flow_;
    return fetch_ - address;
}

}  // namespace tuva
