// Operand side of the instruction decoder: fetching, text and the addressing modes, shared by
// execution and disassembly.
//
// The decoder's handlers are templates over E (execute) and T (text). Execution works on the
// Simulator itself; disassembly works on a TextCursor over a const Simulator and writes into the
// caller's buffer. A handler consumes the same bytes in every instantiation.
#pragma once

#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "sim/exec_pure.h"
#include "sim/insn_table.h"
#include "sim/sim.h"
#include "util/cpu12_pcr.h"

namespace sim::exec {

using namespace isa;

// Decoding state of one instruction read through the peek of a const simulator.
struct TextCursor {
    TextCursor(const CpuRegisters& regs, const MemoryBus& bus, int family, char* text, int size)
        : regs_(regs), bus_(bus), family_(family), text_(text), cap_(size) {}
    const CpuRegisters& regs_;
    const MemoryBus& bus_;
    const int family_;
    uint32_t fp_ = 0;       // fetch pointer
    uint32_t insn_ = 0;     // address of the instruction
    int cyc_ = 0;           // its cycles
    int flow_ = 0;          // flow changes
    uint8_t form_ = 0;      // operand form for the cycle tables
    uint16_t ind_ptr_ = 0;  // unused without execution
    bool illegal_ = false;
    uint8_t page2_byte_ = 0;  // second opcode byte behind 0x18
    char* text_;
    int cap_;  // size of text_ (0: no text)
    int tlen_ = 0;
};

// N and Z of each byte value.
inline constexpr auto kNz8 = [] {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v)
        t[v] = static_cast<uint8_t>(((v & 0x80) != 0 ? kCcrN : 0) | (v == 0 ? kCcrZ : 0));
    return t;
}();

// N and Z of a W-bit result, V cleared.
template <int W>
[[gnu::always_inline]] inline void set_nz(uint8_t& cc, uint32_t r) {
    const uint8_t kept = static_cast<uint8_t>(cc & ~(kCcrN | kCcrZ | kCcrV));
    if constexpr (W == 8) {
        cc = static_cast<uint8_t>(kept | kNz8[r & 0xFF]);
    } else {
        // By shifts rather than branches: N is bit 3, Z bit 2.
        cc = static_cast<uint8_t>(kept | ((r & 0x8000) >> 12) | ((r & 0xFFFF) == 0 ? kCcrZ : 0));
    }
}

template <bool E, bool T>
struct Operands {
    using S = std::conditional_t<E, Simulator, TextCursor>;

    // --- fetch and text -----------------------------------------------------------------

    [[gnu::always_inline]] static uint8_t fetch(S& s) {
        uint8_t v = 0xFF;
        if constexpr (E) {
            if (s.bus_.cpu_fetch(static_cast<uint16_t>(s.fp_), &v))
                ++s.fp_;
            else
                v = 0xFF;
        } else {
            // A CPU address wraps at 64 KB; a paged logical address is read as it stands.
            const uint32_t a =
                s.insn_ <= 0xFFFF ? s.bus_.cpu_address(static_cast<uint16_t>(s.fp_)) : s.fp_;
            if (s.bus_.sim_mem_peek(a, &v) == 0)
                ++s.fp_;
            else
                v = 0xFF;
        }
        return v;
    }
    [[gnu::always_inline]] static uint16_t fetch16(S& s) {
        const uint8_t hi = fetch(s);
        return static_cast<uint16_t>(hi << 8 | fetch(s));
    }
    static uint16_t here(const S& s) { return static_cast<uint16_t>(s.fp_); }

    static void put(S& s, const char* text) {
        if constexpr (T) {
            const int room = s.cap_ - 1 - s.tlen_;
            const int n = static_cast<int>(std::strlen(text));
            const int k = n < room ? n : room;
            std::memcpy(s.text_ + s.tlen_, text, static_cast<size_t>(k));
            s.tlen_ += k;
            s.text_[s.tlen_] = '\0';
        }
    }
    __attribute__((format(printf, 2, 3))) static void putf(S& s, const char* fmt, ...) {
        if constexpr (T) {
            char buf[64];
            va_list ap;
            va_start(ap, fmt);
            std::vsnprintf(buf, sizeof buf, fmt, ap);
            va_end(ap);
            put(s, buf);
        }
    }
    // Mnemonic padded for an operand to follow.
    static void mnem(S& s, const char* m, int width = 6) {
        if constexpr (T) putf(s, "%-*s", width, m);
    }

    static void nz8(S& s, uint8_t v) { set_nz<8>(s.regs_.ccr, v); }
    static void nz16(S& s, uint16_t v) { set_nz<16>(s.regs_.ccr, v); }
    static bool carry(const S& s) { return (s.regs_.ccr & kCcrC) != 0; }

    // --- operand decoder ----------------------------------------------------------------

    static constexpr const char* kIndexNames[4] = {"X", "Y", "SP", "PC"};

    // Effective address of a direct, extended or indexed operand; bit_branch for BRSET and BRCLR,
    // whose 16-bit PC-relative offsets count from further on (kit::cpu12_pcr_base_after_operand).
    [[gnu::always_inline]] static uint16_t ea(S& s, int mode, bool bit_branch = false) {
        if (mode == kDir) {
            const uint8_t lo = fetch(s);
            putf(s, "<$%2.2X", lo);
            s.form_ = kFDir;
            return static_cast<uint16_t>(s.bus_.sim_get_direct() << 8 | lo);
        }
        if (mode == kExt) {
            const uint16_t a = fetch16(s);
            putf(s, "$%4.4X", a);
            s.form_ = kFExt;
            return a;
        }
        const uint8_t pb = fetch(s);
        if constexpr (E && !T) {
            // The common 5-bit offset from X, Y or SP, inline.
            const Indexed f = indexed(pb);
            if (f.kind == kIxConst5 && f.reg != 3) {
                s.form_ = kFIdx;
                return static_cast<uint16_t>(index_value(s.regs_, f.reg) + f.value);
            }
        }
        return idx(s, pb, bit_branch);
    }
    static uint16_t idx(S& s, uint8_t pb, bool bit_branch) {
        const Indexed f = indexed(pb);
        uint8_t bytes[2] = {0, 0};
        for (int i = 0; i < f.extra; ++i) bytes[i] = fetch(s);
        s.form_ = f.form;
        // PC-relative forms count from the end of the operand.
        const uint16_t pc_base =
            static_cast<uint16_t>(here(s) + kit::cpu12_pcr_base_after_operand(bit_branch, pb));
        if constexpr (T) text(s, f, bytes, pc_base);
        if constexpr (E) {
            const uint16_t base = f.reg == 3 ? pc_base : index_value(s.regs_, f.reg);
            const IndexedAddress a = indexed_address(f, s.regs_, base, bytes);
            if (f.kind == kIxAuto) set_index(s.regs_, f.reg, a.moved);
            if (f.form != kFInd) return a.address;
            s.ind_ptr_ = a.address;
            return s.bus_.cpu_read16(a.address);
        }
        return 0;
    }
    // Text of an indexed operand.
    static void text(S& s, const Indexed& f, const uint8_t* bytes, uint16_t pc_base) {
        static constexpr const char* kAcc[3] = {"A", "B", "D"};
        const char* reg = kIndexNames[f.reg];
        const bool pc = f.reg == 3;
        const int off = indexed_offset(f, s.regs_, bytes);
        const uint16_t target = static_cast<uint16_t>(pc_base + off);
        switch (f.kind) {
            case kIxAuto: {
                const int mag = f.value < 0 ? -f.value : f.value;
                const char sign = f.value < 0 ? '-' : '+';
                if (f.post)
                    putf(s, "%d,%s%c", mag, reg, sign);
                else
                    putf(s, "%d,%c%s", mag, sign, reg);
                break;
            }
            case kIxAcc:
                putf(s, "%s,%s", kAcc[f.acc], reg);
                break;
            case kIxIndD:
                putf(s, "[D,%s]", reg);
                break;
            case kIxInd16:
                if (pc)
                    putf(s, "[$%4.4X,PC]", target);
                else
                    putf(s, "[$%4.4X,%s]", off, reg);
                break;
            default:
                if (pc)
                    putf(s, "$%4.4X,PC", target);
                else if (f.kind == kIxConst16)
                    putf(s, "$%4.4X,%s", off, reg);
                else
                    putf(s, "%d,%s", off, reg);
                break;
        }
    }

    template <int M>
    [[gnu::always_inline]] static uint8_t operand8(S& s) {
        if (M == kImm) {
            const uint8_t v = fetch(s);
            putf(s, "#$%2.2X", v);
            s.form_ = kFImm;
            return v;
        }
        const uint16_t a = ea(s, M);
        if constexpr (E) return s.bus_.cpu_read8(a);
        return 0;
    }
    template <int M>
    [[gnu::always_inline]] static uint16_t operand16(S& s) {
        if (M == kImm) {
            const uint16_t v = fetch16(s);
            putf(s, "#$%4.4X", v);
            s.form_ = kFImm;
            return v;
        }
        const uint16_t a = ea(s, M);
        if constexpr (E) return s.bus_.cpu_read16(a);
        return 0;
    }
    static void cycles(S& s, const OpRow& r) { s.cyc_ = kCycles[r.cls][s.form_]; }
};

}  // namespace sim::exec
