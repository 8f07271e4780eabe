// Operand side of the instruction decoder: fetching, text, register access and the addressing
// modes, shared by execution and disassembly.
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

#include "sim/insn_table.h"
#include "sim/sim.h"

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

    // --- registers ----------------------------------------------------------------------

    static uint16_t get16(const S& s, int r) {
        switch (r) {
            case kRD:
                return s.regs_.d();
            case kRX:
                return s.regs_.x;
            case kRY:
                return s.regs_.y;
            default:
                return s.regs_.sp;
        }
    }
    static void set16(S& s, int r, uint16_t v) {
        switch (r) {
            case kRD:
                s.regs_.set_d(v);
                break;
            case kRX:
                s.regs_.x = v;
                break;
            case kRY:
                s.regs_.y = v;
                break;
            default:
                s.regs_.sp = v;
                break;
        }
    }
    static uint8_t& acc(S& s, int t) { return t == kTA ? s.regs_.a : s.regs_.b; }
    [[gnu::always_inline]] static uint16_t& index_reg(S& s, int rr) {
        return rr == 0 ? s.regs_.x : rr == 1 ? s.regs_.y : s.regs_.sp;
    }

    static void nz8(S& s, uint8_t v) { set_nz<8>(s.regs_.ccr, v); }
    static void nz16(S& s, uint16_t v) { set_nz<16>(s.regs_.ccr, v); }
    static bool carry(const S& s) { return (s.regs_.ccr & kCcrC) != 0; }

    // --- operand decoder ----------------------------------------------------------------

    static constexpr const char* kIndexNames[4] = {"X", "Y", "SP", "PC"};

    // Effective address of a direct, extended or indexed operand. `trailing` is the number of
    // instruction bytes after this operand: PC-relative offsets count from the next instruction.
    [[gnu::always_inline]] static uint16_t ea(S& s, int mode, int trailing) {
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
            if ((pb & 0x20) == 0 && (pb & 0xC0) != 0xC0) {
                s.form_ = kFIdx;
                const int n = (pb & 0x10) != 0 ? (pb & 0x1F) - 32 : (pb & 0x1F);
                return static_cast<uint16_t>(index_reg(s, pb >> 6) + n);
            }
        }
        return idx(s, pb, trailing);
    }
    static uint16_t idx(S& s, uint8_t pb, int trailing) {
        if ((pb & 0x20) == 0) {
            // 5-bit constant offset.
            const int rr = pb >> 6;
            const int n = (pb & 0x10) != 0 ? (pb & 0x1F) - 32 : (pb & 0x1F);
            s.form_ = kFIdx;
            if (rr == 3) {
                const uint16_t target = static_cast<uint16_t>(here(s) + trailing + n);
                putf(s, "$%4.4X,PC", target);
                return target;
            }
            putf(s, "%d,%s", n, kIndexNames[rr]);
            if constexpr (E) return static_cast<uint16_t>(index_reg(s, rr) + n);
            return 0;
        }
        if ((pb & 0xC0) != 0xC0) {
            // Auto pre/post increment or decrement by 1 to 8.
            const int rr = pb >> 6;
            const int amount = (pb & 0x08) != 0 ? (pb & 0x0F) - 16 : (pb & 0x0F) + 1;
            const bool post = (pb & 0x10) != 0;
            const int mag = amount < 0 ? -amount : amount;
            const char sign = amount < 0 ? '-' : '+';
            if (post)
                putf(s, "%d,%s%c", mag, kIndexNames[rr], sign);
            else
                putf(s, "%d,%c%s", mag, sign, kIndexNames[rr]);
            s.form_ = kFIdx;
            if constexpr (E) {
                uint16_t& r = index_reg(s, rr);
                if (post) {
                    const uint16_t a = r;
                    r = static_cast<uint16_t>(r + amount);
                    return a;
                }
                r = static_cast<uint16_t>(r + amount);
                return r;
            }
            return 0;
        }
        const int rr = (pb >> 3) & 3;
        auto base = [&](int extra) -> uint16_t {
            if (rr == 3) return static_cast<uint16_t>(here(s) + extra);
            if constexpr (E) return index_reg(s, rr);
            return 0;
        };
        switch (pb & 7) {
            case 4:
            case 5:
            case 6: {
                static constexpr const char* kAcc[3] = {"A", "B", "D"};
                putf(s, "%s,%s", kAcc[pb & 3], kIndexNames[rr]);
                s.form_ = kFIdx;
                if constexpr (E) {
                    const uint16_t off = (pb & 3) == 0   ? s.regs_.a
                                         : (pb & 3) == 1 ? s.regs_.b
                                                         : s.regs_.d();
                    return static_cast<uint16_t>(base(trailing) + off);
                }
                return 0;
            }
            case 7: {
                putf(s, "[D,%s]", kIndexNames[rr]);
                s.form_ = kFInd;
                if constexpr (E) {
                    s.ind_ptr_ = static_cast<uint16_t>(base(trailing) + s.regs_.d());
                    return s.bus_.cpu_read16(s.ind_ptr_);
                }
                return 0;
            }
            case 0:
            case 1: {
                const uint8_t lo = fetch(s);
                const int off = (pb & 1) != 0 ? lo - 256 : lo;
                s.form_ = kFIdx1;
                if (rr == 3) {
                    const uint16_t target = static_cast<uint16_t>(base(trailing) + off);
                    putf(s, "$%4.4X,PC", target);
                    return target;
                }
                putf(s, "%d,%s", off, kIndexNames[rr]);
                if constexpr (E) return static_cast<uint16_t>(base(0) + off);
                return 0;
            }
            case 2: {
                const uint16_t off = fetch16(s);
                s.form_ = kFIdx2;
                if (rr == 3) {
                    const uint16_t target = static_cast<uint16_t>(base(trailing) + off);
                    putf(s, "$%4.4X,PC", target);
                    return target;
                }
                putf(s, "$%4.4X,%s", off, kIndexNames[rr]);
                if constexpr (E) return static_cast<uint16_t>(base(0) + off);
                return 0;
            }
            default: {
                const uint16_t off = fetch16(s);
                s.form_ = kFInd;
                const uint16_t ptr = static_cast<uint16_t>(base(trailing) + off);
                if (rr == 3)
                    putf(s, "[$%4.4X,PC]", ptr);
                else
                    putf(s, "[$%4.4X,%s]", off, kIndexNames[rr]);
                if constexpr (E) {
                    s.ind_ptr_ = ptr;
                    return s.bus_.cpu_read16(ptr);
                }
                return 0;
            }
        }
    }

    template <int M>
    [[gnu::always_inline]] static uint8_t operand8(S& s, int trailing = 0) {
        if (M == kImm) {
            const uint8_t v = fetch(s);
            putf(s, "#$%2.2X", v);
            s.form_ = kFImm;
            return v;
        }
        const uint16_t a = ea(s, M, trailing);
        if constexpr (E) return s.bus_.cpu_read8(a);
        return 0;
    }
    template <int M>
    [[gnu::always_inline]] static uint16_t operand16(S& s, int trailing = 0) {
        if (M == kImm) {
            const uint16_t v = fetch16(s);
            putf(s, "#$%4.4X", v);
            s.form_ = kFImm;
            return v;
        }
        const uint16_t a = ea(s, M, trailing);
        if constexpr (E) return s.bus_.cpu_read16(a);
        return 0;
    }
    static void cycles(S& s, const OpRow& r) { s.cyc_ = kCycles[r.cls][s.form_]; }
};

}  // namespace sim::exec
