// The instruction handlers, one per handler kind of the instruction table; the addressing mode
// is a template parameter where a kind has several.
//
// The batch runner (fast.cpp) holds a second form of the common first-page kinds, on registers
// in locals and memory through direct page pointers. Both build on the rules of exec_pure.h and
// exec_alu.h; what each adds (operand access, lengths, cycles) is checked against the other by
// the co-simulation tests, which run generated programs both ways instruction by instruction.
#pragma once

#include <cstdint>
#include <cstdio>

#include "sim/exec_alu.h"

namespace sim::exec {

// Runs one instruction per call on the state it is given, keeping nothing of its own. A handler
// emits the mnemonic, takes the operand bytes in instruction order, sets cyc_, and only under E
// touches registers, memory or the stack. The order matters: here(s) moves on with the fetched
// bytes, and branches, calls and interrupts use it as the address after the instruction. Without E
// the same path still consumes operands and builds text, so both uses agree on length.
template <bool E, bool T>
struct Handlers : Alu<E, T> {
    using B = Alu<E, T>;
    using B::carry;
    using B::condition;
    using B::cycles;
    using B::ea;
    using B::fetch;
    using B::fetch16;
    using B::here;
    using B::jump;
    using B::mnem;
    using B::nz16;
    using B::nz8;
    using B::put;
    using B::putf;
    using B::set_flag;
    using typename B::S;

    // --- handlers -----------------------------------------------------------------------

    static void op_none(S& s, const OpRow& r) { s.cyc_ = r.cyc; }

    // Emits the mnemonic and the cycle count and leaves registers and memory alone, with or
    // without E.
    static void op_quiet(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
    }

    template <int M>
    static void op_ld8(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint8_t v = B::template operand8<M>(s);
        cycles(s, r);
        // Operand and cycle count are handled outside this test; the register and its flags change
        // only when executing.
        if constexpr (E) {
            acc(s.regs_, r.a) = v;
            nz8(s, v);
        }
    }
    template <int M>
    static void op_ld16(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint16_t v = B::template operand16<M>(s);
        cycles(s, r);
        if constexpr (E) {
            set_reg16(s.regs_, r.a, v);
            nz16(s, v);
        }
    }
    template <int M>
    static void op_st8(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint16_t a = ea(s, M);
        cycles(s, r);
        if constexpr (E) {
            // The register is read after ea has run, so if the addressing itself alters that
            // register, the altered value is stored.
            const uint8_t v = acc(s.regs_, r.a);
            s.bus_.cpu_write8(a, v);
            nz8(s, v);
        }
    }
    template <int M>
    static void op_st16(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint16_t a = ea(s, M);
        cycles(s, r);
        if constexpr (E) {
            const uint16_t v = reg16(s.regs_, r.a);
            s.bus_.cpu_write16(a, v);
            nz16(s, v);
        }
    }
    template <int M>
    static void op_alu8(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint8_t v = B::template operand8<M>(s);
        cycles(s, r);
        if constexpr (E) {
            // Here r.a is the operation and r.b the accumulator, unlike the loads and stores,
            // where r.a is the register. The reference lets the result go back in place.
            uint8_t& reg = acc(s.regs_, r.b);
            const uint8_t out = static_cast<uint8_t>(B::template arith<8>(s, r.a, reg, v));
            if (alu_stores(r.a)) reg = out;
        }
    }

    template <int M>
    static void op_alu16(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint16_t v = B::template operand16<M>(s);
        cycles(s, r);
        if constexpr (E) {
            const int op = r.a;
            const uint16_t out =
                static_cast<uint16_t>(B::template arith<16>(s, op, reg16(s.regs_, r.b), v));
            // Compares have done their work through the CCR by now; writing their difference back
            // would destroy the register.
            if (alu_stores(op)) set_reg16(s.regs_, r.b, out);
        }
    }
    template <int M>
    static void op_unary(S& s, const OpRow& r) {
        const int op = r.a;
        // The row's r.b picks the target. Register targets return from inside the switch and use
        // no addressing mode, so M counts only for the memory forms below.
        switch (r.b) {
            case kTA:
            case kTB:
                put(s, r.mnem);
                s.cyc_ = r.cyc;
                if constexpr (E) {
                    uint8_t& reg = acc(s.regs_, r.b);
                    // No unary_stores test is needed for a register: TST returns its input, and
                    // writing that back changes nothing.
                    reg = static_cast<uint8_t>(B::template unary<8>(s, op, reg));
                }
                return;
            case kTX:
            case kTY: {
                put(s, r.mnem);
                s.cyc_ = r.cyc;
                if constexpr (E) {
                    uint16_t& reg = r.b == kTX ? s.regs_.x : s.regs_.y;
                    reg = static_cast<uint16_t>(B::template unary<16>(s, op, reg));
                }
                return;
            }
            default:
                break;
        }
        mnem(s, r.mnem);
        const uint16_t a = ea(s, M);
        cycles(s, r);
        if constexpr (E) {
            if (r.b == kTMem) {
                // CLR passes 0 instead of reading and TST skips the write, so either makes a
                // single bus access. This matters where an access has an effect of its own.
                const uint8_t old = unary_reads(op) ? s.bus_.cpu_read8(a) : 0;
                const uint8_t res = static_cast<uint8_t>(B::template unary<8>(s, op, old));
                if (unary_stores(op)) s.bus_.cpu_write8(a, res);
            } else {
                const uint16_t old = unary_reads(op) ? s.bus_.cpu_read16(a) : 0;
                const uint16_t res = static_cast<uint16_t>(B::template unary<16>(s, op, old));
                if (unary_stores(op)) s.bus_.cpu_write16(a, res);
            }
        }
    }
    static void op_shift_d(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E)
            s.regs_.set_d(static_cast<uint16_t>(B::template unary<16>(s, r.a, s.regs_.d())));
    }
    static void op_incdec_xy(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) inc_dec_xy(s.regs_, r.a);
    }

    static void op_bcc(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint8_t off = fetch(s);
        // The offset is signed and counts from the byte after it. With here(s) at 0x1002 an offset
        // of 0xFE, that is -2, leads to 0x1000; the cast wraps the sum within 64 KB.
        const uint16_t target = static_cast<uint16_t>(here(s) + static_cast<int8_t>(off));
        putf(s, "$%4.4X", target);
        // The condition is evaluated without E too, so the cycle count follows the current CCR
        // even then; jump does nothing in that case.
        const bool taken = condition(s, r.a);
        s.cyc_ = taken ? kBranchTaken : kBranchNotTaken;
        if (taken) jump(s, target);
    }
    static void op_lbcc(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint16_t off = fetch16(s);
        // A 16-bit offset needs no sign extension, since the sum is cut to 16 bits: 0x1004 +
        // 0xFFFC is 0x1000.
        const uint16_t target = static_cast<uint16_t>(here(s) + off);
        putf(s, "$%4.4X", target);
        const bool taken = condition(s, r.a);
        s.cyc_ = taken ? kLongBranchTaken : kLongBranchNotTaken;
        if (taken) jump(s, target);
    }
    static void op_bsr(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint8_t off = fetch(s);
        const uint16_t target = static_cast<uint16_t>(here(s) + static_cast<int8_t>(off));
        putf(s, "$%4.4X", target);
        s.cyc_ = r.cyc;
        // The offset byte is already fetched, so here(s) is the address of the next instruction,
        // which RTS later pulls.
        if constexpr (E) s.sim_push_word(here(s));
        jump(s, target);
    }
    template <int M>
    static void op_jmp(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint16_t a = ea(s, M);
        cycles(s, r);
        jump(s, a);
    }
    template <int M>
    static void op_jsr(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint16_t a = ea(s, M);
        cycles(s, r);
        // The target was worked out before this push moves SP, so an operand relative to SP refers
        // to the stack as the caller left it.
        if constexpr (E) s.sim_push_word(here(s));
        jump(s, a);
    }
    static void op_rts(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        // The pull sits inside the E test because it moves SP; jump's own test would come too late
        // for it.
        if constexpr (E) jump(s, s.sim_pull_word());
    }
    static void op_call(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        bool indirect = false;
        // An indexed CALL has a page byte in the instruction unless the operand is indirect. The
        // postbyte is therefore examined ahead, without consuming it, and ea fetches it again in
        // the normal way.
        if (r.mode == kIdx) {
            uint8_t pb = 0;
            // An instruction address within 64 KB goes through the bus's address mapping; a larger
            // one takes the position from fp_ directly.
            const uint32_t at = s.insn_ <= 0xFFFF ? s.bus_.cpu_address(here(s)) : s.fp_;
            // If the byte can't be read, 0xFF takes its place, so the form is still decided from a
            // defined value.
            if (s.bus_.sim_mem_peek(at, &pb) != 0) pb = 0xFF;
            indirect = indexed(pb).form == kFInd;
        }
        const uint16_t a = ea(s, r.mode);
        cycles(s, r);
        uint8_t page = 0;
        // The page byte follows the whole address operand, including any extension bytes, so it
        // can be fetched only after ea.
        if (!indirect) {
            page = fetch(s);
            putf(s, ",$%2.2X", page);
        } else if constexpr (E) {
            // The pointer holds the address and, after it, the page.
            page = s.bus_.cpu_read8(static_cast<uint16_t>(s.ind_ptr_ + 2));
        }
        if constexpr (E) {
            // The return address goes first and the old page on top of it; op_rtc pulls them in
            // reverse. The old page must be stacked before PPAGE takes the new one.
            s.sim_push_word(here(s));
            s.sim_push_byte(s.bus_.sim_get_ppage());
            s.bus_.sim_set_ppage(page);
            jump(s, a);
        }
    }
    static void op_rtc(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            // Page first, then address, the reverse of what op_call pushed. Swapping the two pulls
            // would take the page out of the address bytes.
            s.bus_.sim_set_ppage(s.sim_pull_byte());
            jump(s, s.sim_pull_word());
        }
    }

    // One opcode serves the decrement, test and increment loops. The postbyte holds operation,
    // register and part of the offset, so both bytes are fetched before the mnemonic can be
    // chosen.
    static void op_loop(S& s, const OpRow& r) {
        static constexpr const char* kOps[8] = {"DBEQ", "DBNE", "TBEQ", "TBNE",
                                                "IBEQ", "IBNE", "????", "????"};
        static constexpr const char* kRegs[8] = {"A,", "B,", "????  ", "????  ",
                                                 "D,", "X,", "Y,",     "SP,"};
        const uint8_t pb = fetch(s);
        const uint8_t lo = fetch(s);
        const int op = loop_op(pb), code = loop_code(pb);
        const uint16_t target = static_cast<uint16_t>(here(s) + loop_offset(pb, lo));
        mnem(s, kOps[op]);
        put(s, kRegs[code]);
        putf(s, "$%4.4X", target);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            const LoopStep step = loop_step(op, code, loop_counter(s.regs_, code));
            // Operations 6 and 7, which have no name in the table, leave the counter register
            // alone.
            if (op < 6) set_loop_counter(s.regs_, code, step.value);
            if (step.taken) jump(s, target);
        }
    }

    // Serves both the bit set and clear instructions and the two branches on bits. The operand
    // bytes come as address, mask and, for a branch, offset; the fetches must keep that order.
    template <int M>
    static void op_bits(S& s, const OpRow& r) {
        const bool branch = r.kind == kBrset || r.kind == kBrclr;
        mnem(s, r.mnem);
        const uint16_t a = ea(s, M, branch);
        const uint8_t mask = fetch(s);
        // The branch format ends in a comma because the target is printed after the mask.
        putf(s, branch ? ",#$%2.2x," : ",#$%2.2x", mask);
        cycles(s, r);
        uint16_t target = 0;
        if (branch) {
            const uint8_t off = fetch(s);
            target = static_cast<uint16_t>(here(s) + static_cast<int8_t>(off));
            putf(s, "$%4.4X", target);
        }
        if constexpr (E) {
            const uint8_t m = s.bus_.cpu_read8(a);
            if (branch) {
                // The branch forms only read memory and leave the CCR unchanged.
                if (bits_taken(r.kind, m, mask)) jump(s, target);
            } else {
                s.bus_.cpu_write8(a, bits_written(r.kind, m, mask));
                // The flags come from the byte read before the write, together with the mask, so
                // memory is not read a second time.
                nz8(s, bits_tested(r.kind, m, mask));
            }
        }
    }

    static void op_psh(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            // The value is fetched before the push changes SP. The register code decides whether a
            // byte or a word is stacked, and op_pul asks the same function, so the sizes match.
            const uint16_t v = stacked_value(s.regs_, r.a);
            if (stack_bytes(r.a) == 2)
                s.sim_push_word(v);
            else
                s.sim_push_byte(static_cast<uint8_t>(v));
        }
    }
    static void op_pul(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        // Just one branch of the conditional is evaluated, so exactly one pull takes place and SP
        // moves by the register's size.
        if constexpr (E)
            unstack(s.regs_, r.a, stack_bytes(r.a) == 2 ? s.sim_pull_word() : s.sim_pull_byte());
    }
    static void software_interrupt(S& s, uint16_t vector) {
        if constexpr (E) {
            // sim_push_all is to stack the address after this instruction, so PC is brought up to
            // date first; otherwise RTI would not continue behind it.
            s.regs_.pc = here(s);
            s.sim_push_all();
            s.regs_.ccr |= kCcrI;
            jump(s, s.bus_.cpu_read16(vector));
        }
    }
    static void op_swi(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        software_interrupt(s, 0xFFF6);
    }
    static void op_trap(S& s, const OpRow& r) {
        // The text shows the second opcode byte, since TRAP covers many undefined codes that
        // differ only there.
        putf(s, "TRAP  $%2.2X", s.page2_byte_);
        s.cyc_ = r.cyc;
        software_interrupt(s, 0xFFF8);
    }
    // WAI and STOP: registers stacked, then the core waits.
    static void stack_and_stop(S& s) {
        if constexpr (E) {
            // As in software_interrupt, PC must point past the instruction before stacking, so
            // that the return from the waking interrupt goes on with the next one.
            s.regs_.pc = here(s);
            s.sim_push_all();
            s.stopped_ = true;
        }
    }
    static void op_wai(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        stack_and_stop(s);
    }
    static void op_stop(S& s, const OpRow& r) {
        put(s, r.mnem);
        // With S set STOP is disabled: it takes 2 cycles, stacks nothing and the core runs on. The
        // test is made without E too, so the cycle count depends on the current CCR.
        if ((s.regs_.ccr & kCcrS) != 0) {
            s.cyc_ = 2;
            return;
        }
        s.cyc_ = r.cyc;
        stack_and_stop(s);
    }
    static void op_rti(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            s.sim_pull_all();
            // The hooks are told which source has finished before the record of it is cleared to
            // 0.
            s.cpu_hooks_->irq_service_end(s.accepted_source_);
            s.accepted_source_ = 0;
            // The pull has already restored PC, so only the flow counter is moved; calling jump
            // would need a target and write PC again.
            ++s.flow_;
        }
    }
    static void op_ccr(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint8_t v = fetch(s);
        putf(s, "#$%2.2X", v);
        s.cyc_ = r.cyc;
        // The row's kind chooses how the immediate byte is combined with the CCR; the handler
        // itself is the same for those kinds.
        if constexpr (E) s.regs_.ccr = ccr_op(r.kind, s.regs_.ccr, v);
    }
    // TBL / ETBL: Y1 at the operand, Y2 after it, B the fraction; Y1 + B * (Y2 - Y1) / 256,
    // the quotient rounded towards minus infinity (a falling segment too).
    static void op_tbl(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint16_t a = ea(s, kIdx);
        cycles(s, r);
        if constexpr (E) {
            // The fraction is copied before A or D is written. It reaches 255 at most, so Y2
            // itself is not quite attained: from 0 to 255 with B = 255 the result is 254.
            const int32_t f = s.regs_.b;
            if (r.a == 1) {
                const int32_t y1 = s.bus_.cpu_read8(a);
                const int32_t y2 = s.bus_.cpu_read8(static_cast<uint16_t>(a + 1));
                // From 0x10 to 0x20 with B = 0x80 the step is 128 * 16 >> 8 = 8, giving 0x18. On a
                // falling segment a product of -1 shifts to -1, not 0, which is the downward
                // rounding. C and V keep their values.
                const uint8_t v = static_cast<uint8_t>(y1 + ((f * (y2 - y1)) >> 8));
                s.regs_.a = v;
                set_flag(s, kCcrN, (v & 0x80) != 0);
                set_flag(s, kCcrZ, v == 0);
            } else {
                const int32_t y1 = s.bus_.cpu_read16(a);
                const int32_t y2 = s.bus_.cpu_read16(static_cast<uint16_t>(a + 2));
                const uint16_t v = static_cast<uint16_t>(y1 + ((f * (y2 - y1)) >> 8));
                s.regs_.set_d(v);
                set_flag(s, kCcrN, (v & 0x8000) != 0);
                set_flag(s, kCcrZ, v == 0);
            }
        }
    }
    // EMACS: the signed words at X and Y multiplied and added into the long word at the operand,
    // modulo 2^32.
    static void op_emacs(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint16_t a = ea(s, kExt);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            const int16_t m1 = static_cast<int16_t>(s.bus_.cpu_read16(s.regs_.x));
            const int16_t m2 = static_cast<int16_t>(s.bus_.cpu_read16(s.regs_.y));
            // The product of two signed words fits 32 bits even at -32768 * -32768 = 2^30. The
            // addition is then done unsigned, where wrapping is defined.
            const uint32_t m = static_cast<uint32_t>(static_cast<int32_t>(m1) * m2);
            const uint32_t i = static_cast<uint32_t>(s.bus_.cpu_read16(a)) << 16 |
                               s.bus_.cpu_read16(static_cast<uint16_t>(a + 2));
            const uint32_t res = m + i;
            s.bus_.cpu_write16(a, static_cast<uint16_t>(res >> 16));
            s.bus_.cpu_write16(static_cast<uint16_t>(a + 2), static_cast<uint16_t>(res));
            const bool m31 = (m >> 31) != 0, i31 = (i >> 31) != 0, r31 = (res >> 31) != 0;
            const bool m15 = (m & 0x8000) != 0, i15 = (i & 0x8000) != 0;
            const bool r15 = (res & 0x8000) != 0;
            set_flag(s, kCcrN, r31);
            set_flag(s, kCcrZ, res == 0);
            // Overflow: both addends share a sign that the result lacks.
            set_flag(s, kCcrV, (m31 && i31 && !r31) || (!m31 && !i31 && r31));
            // This C is the carry from bit 15 to bit 16, not out of bit 31: adding 0x8000 to
            // 0x8000 sets it.
            set_flag(s, kCcrC, (m15 && i15) || (i15 && !r15) || (!r15 && m15));
        }
    }

    // --- fuzzy logic --------------------------------------------------------------------
    // REV, REVW and WAV stop between two elements of their lists when an interrupt waits; the
    // interrupt then stacks a PC from which the instruction resumes.

    // Elements of one execution at most: a list without its end mark then resumes at the next
    // step instead of holding the simulator.
    static constexpr int kMaxElements = 0x10000;
    // Whether an interrupt waits once `spent` cycles of the running instruction are counted.
    static bool interrupt_waiting(S& s, int spent) {
        if constexpr (E) {
            // The cycle counter is advanced just for the query, so the hooks see the time reached
            // inside the instruction. It must be put back, since these cycles are also counted in
            // cyc_ and would otherwise be added twice.
            s.cycles_ += static_cast<uint64_t>(spent);
            const bool waiting = s.cpu_hooks_->irq_waiting();
            s.cycles_ -= static_cast<uint64_t>(spent);
            return waiting;
        }
        return false;
    }
    // MEM: the grade of membership of A in the trapezoid at X (point 1, point 2, slope 1,
    // slope 2) to M(Y); X += 4, Y += 1. A slope of 0 is a vertical side.
    static void op_mem(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            CpuRegisters& g = s.regs_;
            const int p1 = s.bus_.cpu_read8(g.x);
            const int p2 = s.bus_.cpu_read8(static_cast<uint16_t>(g.x + 1));
            const int s1 = s.bus_.cpu_read8(static_cast<uint16_t>(g.x + 2));
            const int s2 = s.bus_.cpu_read8(static_cast<uint16_t>(g.x + 3));
            // d1 and d2 are the distances of A from the two points, and a negative one puts A
            // outside the trapezoid, where the grade is 0 even with a vertical side. With point 1
            // at 0x40, slope 0x10 and A = 0x44, d1 is 4 and the first product 0x40.
            const int d1 = g.a - p1, d2 = p2 - g.a;
            const bool outside = d1 < 0 || d2 < 0;
            const int grade1 = outside ? 0 : d1 * s1, grade2 = outside ? 0 : d2 * s2;
            int grade = (s2 == 0 || grade2 > 0xFF) && !outside ? 0xFF : grade2;
            if (!((s1 == 0 || grade1 > 0xFF) && !outside)) grade = grade1;
            s.bus_.cpu_write8(g.y, static_cast<uint8_t>(grade));
            // Both pointers end on the next entry, so a run of MEM instructions walks through a
            // list of trapezoids and fills successive grades.
            g.x = static_cast<uint16_t>(g.x + 4);
            g.y = static_cast<uint16_t>(g.y + 1);
        }
    }
    // REV (8-bit offsets from Y, $FE and $FF) and REVW (16-bit addresses, $FFFE and $FFFF, with
    // weights at Y while C is set): MIN over a rule's antecedents into A, MAX of A into its
    // consequents; V tells which of the two the list is in.
    static void op_rev(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            CpuRegisters& g = s.regs_;
            const bool word = r.a == 1;
            const uint16_t end = word ? 0xFFFF : 0xFF, separator = word ? 0xFFFE : 0xFE;
            for (int n = 0;; ++n) {
                // The test is skipped for the first element, so each execution gets at least one
                // element further even when an interrupt keeps waiting.
                if (n != 0 && (n == kMaxElements || interrupt_waiting(s, s.cyc_))) {
                    // Jumping to the instruction's own address makes it run again later; the
                    // registers already point at the next element.
                    jump(s, static_cast<uint16_t>(s.insn_));
                    return;
                }
                // Charged before the element is handled, so that the next interrupt check sees the
                // time used so far.
                s.cyc_ += kRevElement;
                uint16_t e;
                if (word) {
                    e = s.bus_.cpu_read16(g.x);
                    g.x = static_cast<uint16_t>(g.x + 2);
                } else {
                    e = s.bus_.cpu_read8(g.x);
                    g.x = static_cast<uint16_t>(g.x + 1);
                }
                // X has already moved past the end mark here, and A and V stay as the last rule
                // left them.
                if (e == end) return;
                const bool consequent = (g.ccr & kCcrV) != 0;
                if (e == separator) {
                    if (consequent) {
                        // A separator after consequents opens a new rule, so the minimum starts
                        // again from the highest grade.
                        g.a = 0xFF;
                    } else if (word && (g.ccr & kCcrC) != 0) {
                        const uint8_t w = s.bus_.cpu_read8(g.y);
                        g.y = static_cast<uint16_t>(g.y + 1);
                        // Adding 1 makes weight 0xFF leave the grade unchanged; with A = 0x80 and
                        // weight 0x7F the result is 0x80 * 0x80 >> 8 = 0x40. One weight is used
                        // per rule, at the change from antecedents to consequents.
                        g.a = static_cast<uint8_t>((g.a * (w + 1)) >> 8);
                        s.cyc_ += kRevWeight;
                    }
                    set_flag(s, kCcrV, !consequent);
                    continue;
                }
                // In the byte form the list entry is an offset from Y, wrapping at 64 KB; in the
                // word form it is the address itself, which leaves Y free for the weights.
                const uint16_t at = word ? e : static_cast<uint16_t>(g.y + e);
                const uint8_t m = s.bus_.cpu_read8(at);
                if (!consequent) {
                    if (m < g.a) g.a = m;
                } else if (g.a > m) {
                    // Written only when the rule is stronger than what is stored, so several rules
                    // can share a consequent and the strongest one stays.
                    s.bus_.cpu_write8(at, g.a);
                }
            }
        }
    }
    // WAV: over B value pairs at X (positions) and Y (grades), the sum of products to Y:D and
    // the sum of grades to X, Z set. WAVR takes the partial sums that an interrupted WAV left on
    // the stack (sum of products low word, its high byte as a word, sum of grades on top) and
    // goes on.
    static void op_wav(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            CpuRegisters& g = s.regs_;
            uint32_t products = 0;
            uint16_t weights = 0;
            if (r.kind == kWavr) {
                // The pulls run against the pushes below: grades first, then the high byte, then
                // the low word. The high word has its own statement because the order of two pulls
                // within one expression would not be fixed.
                weights = s.sim_pull_word();
                const uint16_t high = s.sim_pull_word();
                products = static_cast<uint32_t>(high & 0xFF) << 16 | s.sim_pull_word();
            }
            // With B = 0 on entry a WAV adds nothing and returns zero sums. Later passes check for
            // interrupts before their element, and the first one does not, so a resumed
            // instruction still advances.
            for (bool first = true; g.b != 0; first = false) {
                if (!first && interrupt_waiting(s, s.cyc_)) {
                    // B, X and Y already describe the pairs that remain, so only the sums need the
                    // stack. They must be pushed before the jump, as the interrupt stacks its own
                    // frame above them.
                    s.sim_push_word(static_cast<uint16_t>(products));
                    s.sim_push_word(static_cast<uint16_t>(products >> 16));
                    s.sim_push_word(weights);
                    // The stacked PC points at the WAVR opcode: WAV's second byte.
                    jump(s, static_cast<uint16_t>(r.kind == kWavr ? s.insn_ : s.insn_ + 1));
                    return;
                }
                s.cyc_ += kWavElement;
                const uint8_t f = s.bus_.cpu_read8(g.y);
                // The sum is kept to 24 bits. A full count of 255 pairs at 255 * 255 gives
                // 16581375, which still fits, and the grades reach 65025 at most, which fits 16
                // bits.
                products = (products + static_cast<uint32_t>(s.bus_.cpu_read8(g.x)) * f) & 0xFFFFFF;
                weights = static_cast<uint16_t>(weights + f);
                g.x = static_cast<uint16_t>(g.x + 1);
                g.y = static_cast<uint16_t>(g.y + 1);
                --g.b;
            }
            // The results replace the pointers and the count, so they are written only after the
            // loop no longer needs them.
            g.y = static_cast<uint16_t>(products >> 16);
            g.set_d(static_cast<uint16_t>(products));
            g.x = weights;
            set_flag(s, kCcrZ, true);
        }
    }

    // Transfer and exchange registers; 8-bit parts of the HCS12X rows included.
    enum TReg : uint8_t {
        kQA,
        kQB,
        kQCcr,
        kQCcrH,
        kQCcrW,
        kQD,
        kQX,
        kQY,
        kQSP,
        kQXH,
        kQYH,
        kQSPH,
        kQYL,
        kQSPL,
        kQNone
    };
    // Tells the registers handled as 16 bits from the byte-sized ones; op_tfr chooses between
    // plain copy, sign extension and mixed exchange by comparing this for both sides.
    static constexpr bool wide(int q) {
        return q == kQCcrW || q == kQD || q == kQX || q == kQY || q == kQSP;
    }
    // Returns a byte register or half register in the low byte with the upper byte zero, so the
    // caller does its own extension.
    static uint16_t tget(const S& s, int q) {
        const CpuRegisters& g = s.regs_;
        switch (q) {
            case kQA:
                return g.a;
            case kQB:
                return g.b;
            case kQCcr:
                return g.ccr;
            case kQCcrH:
                return g.ccrh;
            case kQCcrW:
                return static_cast<uint16_t>(g.ccrh << 8 | g.ccr);
            case kQD:
                return g.d();
            case kQX:
                return g.x;
            case kQY:
                return g.y;
            case kQSP:
                return g.sp;
            case kQXH:
                return g.x >> 8;
            case kQYH:
                return g.y >> 8;
            case kQSPH:
                return g.sp >> 8;
            case kQYL:
                return g.y & 0xFF;
            default:
                return g.sp & 0xFF;
        }
    }
    // A byte target takes the low byte of v. Writing half of X, Y or SP keeps the other half.
    static void tset(S& s, int q, uint16_t v) {
        CpuRegisters& g = s.regs_;
        const uint8_t lo = static_cast<uint8_t>(v);
        switch (q) {
            case kQA:
                g.a = lo;
                break;
            case kQB:
                g.b = lo;
                break;
            case kQCcr:
                // The low condition codes go through ccr_written, which gets the old value along
                // with the new one; the high byte is stored directly.
                g.ccr = ccr_written(g.ccr, lo);
                break;
            case kQCcrH:
                g.ccrh = lo;
                break;
            case kQCcrW:
                g.ccrh = static_cast<uint8_t>(v >> 8);
                g.ccr = ccr_written(g.ccr, lo);
                break;
            case kQD:
                g.set_d(v);
                break;
            case kQX:
                g.x = v;
                break;
            case kQY:
                g.y = v;
                break;
            case kQSP:
                g.sp = v;
                break;
            case kQXH:
                g.x = static_cast<uint16_t>(lo << 8 | (g.x & 0xFF));
                break;
            case kQYH:
                g.y = static_cast<uint16_t>(lo << 8 | (g.y & 0xFF));
                break;
            case kQSPH:
                g.sp = static_cast<uint16_t>(lo << 8 | (g.sp & 0xFF));
                break;
            case kQYL:
                g.y = static_cast<uint16_t>((g.y & 0xFF00) | lo);
                break;
            default:
                g.sp = static_cast<uint16_t>((g.sp & 0xFF00) | lo);
                break;
        }
    }
    // One decoded register pair. The names are kept apart from the codes because they can differ:
    // XL is printed while the whole of X is the code, the narrower target taking just its low
    // byte.
    struct TCell {
        uint8_t first, second;
        const char* n1;
        const char* n2;
        uint8_t special;  // 1: TFR is a 16-bit sign extension, 2: EXG CCRH,X
    };
    // Maps the postbyte fields to a register pair and its text. f is 0 to 7 and c 0 to 15; op_tfr
    // has already turned away f = 3, c = 3 and c = 0xB, and lets c from 8 up through only for the
    // HCS12X. The lookups for f of 5 and more rely on this.
    static TCell tcell(int family, int f, int c) {
        static constexpr uint8_t kCode[8] = {kQA, kQB, kQCcr, kQNone, kQD, kQX, kQY, kQSP};
        static constexpr const char* kName[8] = {"A", "B", "CCR", "", "D", "X", "Y", "SP"};
        if (c < 8) {
            TCell t{kCode[f], kCode[c], kName[f], kName[c], 0};
            if (family == kFamilyHcs12x) {
                const bool with_b = f == 1 || c == 1;
                if (f == 2 && !with_b) t.n1 = "CCRL";
                if (c == 2 && !with_b) t.n2 = "CCRL";
                // On the HCS12X a 16-bit register paired with a byte register is shown as its low
                // half: f = 5 and c = 0 print XL,A. The code stays kQX.
                if (f >= 5 && (c <= 2)) {
                    static constexpr const char* kLow[3] = {"XL", "YL", "SPL"};
                    t.n1 = kLow[f - 5];
                }
            }
            return t;
        }
        // HCS12X second codes 8-15 (0xB is empty and never reaches here).
        const int col = c - 8;
        static constexpr uint8_t kHigh[3] = {kQXH, kQYH, kQSPH};
        static constexpr const char* kHighName[3] = {"XH", "YH", "SPH"};
        static constexpr const char* kLowName[3] = {"XL", "YL", "SPL"};
        static constexpr uint8_t kWide[3] = {kQX, kQY, kQSP};
        static constexpr const char* kWideName[3] = {"X", "Y", "SP"};
        switch (f) {
            case 0:
            case 1: {
                const uint8_t self = f == 0 ? kQA : kQB;
                const char* sn = f == 0 ? "A" : "B";
                switch (col) {
                    case 0:
                        return {self, kQA, sn, "A", 0};
                    case 1:
                        return {self, kQB, sn, "B", 0};
                    case 2:
                        return {self, kQCcrH, sn, "CCRH", 0};
                    case 4:
                        return {self, kQD, sn, "D", 0};
                    default:
                        // Columns 5 to 7 select the high byte of X, Y or SP, hence the index col -
                        // 5.
                        return {self, kHigh[col - 5], sn, kHighName[col - 5], 0};
                }
            }
            case 2:
                switch (col) {
                    case 0:
                        return {kQCcrH, kQA, "CCRH", "A", 0};
                    case 1:
                        return {kQCcr, kQB, "CCR", "B", 0};
                    case 2:
                        return {kQCcrH, kQCcrH, "CCRH", "CCRH", 0};
                    case 4:
                        return {kQCcrW, kQD, "CCRW", "D", 0};
                    case 5:
                        return {kQCcrW, kQX, "CCRW", "X", 2};
                    case 6:
                        return {kQB, kQYL, "B", "YL", 0};
                    default:
                        return {kQB, kQSPL, "B", "SPL", 0};
                }
            case 4:
                switch (col) {
                    case 0:
                        return {kQD, kQA, "D", "A", 0};
                    case 1:
                        return {kQD, kQB, "D", "B", 0};
                    case 2:
                        return {kQD, kQCcrW, "D", "CCRW", 0};
                    case 4:
                        return {kQD, kQD, "D", "D", 0};
                    case 5:
                        return {kQD, kQX, "D", "X", 1};
                    case 6:
                        return {kQD, kQY, "D", "Y", 1};
                    default:
                        return {kQD, kQSP, "D", "SP", 0};
                }
            // f is 5, 6 or 7 here, so i picks X, Y or SP out of the three-entry tables.
            default: {
                const int i = f - 5;
                switch (col) {
                    case 0:
                        return {kHigh[i], kQA, kHighName[i], "A", 0};
                    case 1:
                        return {kWide[i], kQB, kLowName[i], "B", 0};
                    case 2:
                        return {kWide[i], kQCcrW, kWideName[i], "CCRW", 0};
                    case 4:
                        return {kWide[i], kQD, kWideName[i], "D", 0};
                    default:
                        return {kWide[i], kWide[col - 5], kWideName[i], kWideName[col - 5], 0};
                }
            }
        }
    }
    static void op_tfr(S& s, const OpRow& r) {
        const uint8_t pb = fetch(s);
        const bool exg = (pb & 0x80) != 0;
        const int f = (pb >> 4) & 7, c = pb & 0x0F;
        s.cyc_ = r.cyc;
        // The cycle count is set before this return, so the instruction still costs its time
        // though it shows no text and changes nothing.
        if (c == 3 || c == 0xB) return;  // no second register: nothing at all
        if (f == 3 || (c >= 8 && s.family_ != kFamilyHcs12x)) {
            s.illegal_ = true;
            return;
        }
        const TCell t = tcell(s.family_, f, c);
        const bool w1 = wide(t.first), w2 = wide(t.second);
        // A TFR from a byte to a 16-bit register is a sign extension and is shown as SEX, and so
        // are the D to X and D to Y rows. An exchange is not renamed.
        const bool sex = !exg && ((!w1 && w2) || t.special == 1);
        if (t.special == 2 && exg) {
            mnem(s, "EXG");
            putf(s, "CCRH,X");
        } else {
            mnem(s, exg ? "EXG" : sex ? "SEX" : "TFR");
            putf(s, "%s,%s", t.n1, t.n2);
        }
        if constexpr (E) {
            // A register paired with itself changes nothing, in an exchange too.
            if (t.first == t.second) return;
            // Both values are read before either register is written; an exchange would otherwise
            // copy the new value back.
            const uint16_t v1 = tget(s, t.first), v2 = tget(s, t.second);
            if (!exg) {
                // Special 1 fills the target with D's sign, 0xFFFF or 0, making it the upper word
                // of a 32-bit number whose lower word stays in D. The next case extends a byte:
                // 0x80 becomes 0xFF80.
                if (t.special == 1)
                    tset(s, t.second, (v1 & 0x8000) != 0 ? 0xFFFF : 0);
                else if (!w1 && w2)
                    tset(s, t.second, static_cast<uint16_t>((v1 & 0x80) != 0 ? 0xFF00 | v1 : v1));
                else
                    tset(s, t.second, v1);
                return;
            }
            if (t.special == 2) {
                // CCRH takes X's high byte, X the whole condition code register.
                s.regs_.ccrh = static_cast<uint8_t>(v2 >> 8);
                // v1 was read before CCRH changed, so X receives the old condition codes. The low
                // byte of the CCR keeps its value.
                s.regs_.x = v1;
                return;
            }
            if (w1 == w2) {
                tset(s, t.first, v2);
                tset(s, t.second, v1);
            } else if (!w1) {
                // 8-bit first: its partner's low byte, then the 16-bit register's result stands.
                tset(s, t.first, v2 & 0xFF);
                // The 16-bit side gets the byte with a zero upper half. With A = 0x12 and X =
                // 0x3456, A becomes 0x56 and X 0x0012. For A with D this second write covers A
                // again, and D ends as 0x0012.
                tset(s, t.second, v1 & 0xFF);
            } else {
                // With the 16-bit register first, the upper half is filled with 0x00 when the
                // partner is A and 0xFF for the others: X against a B of 0x12 becomes 0xFF12.
                const uint16_t high = t.second == kQA ? 0x0000 : 0xFF00;
                tset(s, t.first, static_cast<uint16_t>(high | (v2 & 0xFF)));
                tset(s, t.second, v1 & 0xFF);
            }
        }
    }
    static void op_lea(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint16_t a = ea(s, kIdx);
        cycles(s, r);
        // The effective address itself is the result; no flags change.
        if constexpr (E) set_reg16(s.regs_, r.a, a);
    }

    // MOVB / MOVW: variant 0 #,idx  1 ext,idx  2 idx,idx  3 #,ext  4 ext,ext  5 idx,ext.
    static void op_mov(S& s, const OpRow& r) {
        // Base cycles by variant; longer indexed forms add theirs through extra. A word idx,idx
        // move with two forms from kFIdx2 up takes 5 + 2 + 2 = 9.
        static constexpr uint8_t kCyclesB[6] = {4, 5, 5, 4, 6, 5};
        static constexpr uint8_t kCyclesW[6] = {4, 5, 5, 5, 6, 5};
        const bool word = r.b == 2;
        const int v = r.a;
        mnem(s, r.mnem);
        int extra = 0;
        // Reads the form of the latest indexed operand, so it has to be called right after that
        // operand's ea, before another one is decoded.
        auto form_extra = [&]() { return s.form_ == kFIdx1 ? 1 : s.form_ >= kFIdx2 ? 2 : 0; };
        uint16_t dst = 0, value = 0;
        auto immediate = [&]() -> uint16_t {
            const uint16_t x = word ? fetch16(s) : fetch(s);
            if (word)
                putf(s, "#$%4.4X", x);
            else
                putf(s, "#$%2.2X", x);
            return x;
        };
        auto read = [&](uint16_t src) -> uint16_t {
            if constexpr (E) return word ? s.bus_.cpu_read16(src) : s.bus_.cpu_read8(src);
            return 0;
        };
        char dtext[48] = "";
        if (v == 0 || v == 1) {
            // The destination postbyte comes first; the source operand follows it.
            int mark = 0;
            // The text is to show the source first although the destination is decoded first. The
            // length is noted here, the destination's text is saved to dtext and cut off, and it
            // is appended again once the source and comma are out.
            if constexpr (T) mark = s.tlen_;
            dst = ea(s, kIdx);
            extra += form_extra();
            if constexpr (T) {
                std::snprintf(dtext, sizeof dtext, "%s", s.text_ + mark);
                s.tlen_ = mark;
                // Cutting means moving both the length and the terminator back, so the source text
                // starts where the destination stood.
                s.text_[mark] = '\0';
            }
            if (v == 0) {
                value = immediate();
            } else {
                const uint16_t src = ea(s, kExt);
                if constexpr (E) value = read(src);
            }
            put(s, ",");
            put(s, dtext);
        } else {
            if (v == 3) {
                value = immediate();
            } else {
                const uint16_t src = ea(s, v == 4 ? kExt : kIdx);
                if (v != 4) extra += form_extra();
                // The source is read before the destination operand is decoded, so anything that
                // decoding changes in an index register does not affect the source address.
                if constexpr (E) value = read(src);
            }
            put(s, ",");
            dst = ea(s, v == 2 ? kIdx : kExt);
            if (v == 2) extra += form_extra();
        }
        s.cyc_ = (word ? kCyclesW : kCyclesB)[v] + extra;
        if constexpr (E) {
            if (word)
                s.bus_.cpu_write16(dst, value);
            else
                s.bus_.cpu_write8(dst, static_cast<uint8_t>(value));
        }
    }

    static void op_mul(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) mul_ab(s.regs_);
    }
    // C receives bit 15 of the product, so that adding it to the upper word rounds: 0x00018000
    // leaves 1 in Y and sets C, giving 2. V is left alone.
    static void emul_flags(S& s, uint32_t p) {
        set_flag(s, kCcrC, (p & 0x8000) != 0);
        set_flag(s, kCcrN, (p & 0x80000000u) != 0);
        set_flag(s, kCcrZ, p == 0);
    }
    static void op_emul(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            uint32_t p;
            if (r.kind == kEmul) {
                // The cast comes before the multiplication; two 16-bit values would otherwise be
                // promoted to signed int, which 0xFFFF * 0xFFFF overflows.
                p = static_cast<uint32_t>(s.regs_.d()) * s.regs_.y;
            } else {
                const int32_t sp = static_cast<int32_t>(static_cast<int16_t>(s.regs_.d())) *
                                   static_cast<int16_t>(s.regs_.y);
                p = static_cast<uint32_t>(sp);
            }
            s.regs_.y = static_cast<uint16_t>(p >> 16);
            s.regs_.set_d(static_cast<uint16_t>(p));
            emul_flags(s, p);
        }
    }
    static void op_idiv(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            CpuRegisters& g = s.regs_;
            // Both operands are copied because the quotient overwrites X before the flags are
            // worked out from the divisor.
            const uint16_t d = g.d(), x = g.x;
            switch (r.kind) {
                case kIdiv:
                    // A zero divisor gives the fixed result X = 0xFFFF and D = 0, with C as the
                    // sign of it, so the host never divides by zero.
                    if (x == 0) {
                        g.x = 0xFFFF;
                        g.set_d(0);
                    } else {
                        g.x = static_cast<uint16_t>(d / x);
                        g.set_d(static_cast<uint16_t>(d % x));
                    }
                    set_flag(s, kCcrZ, g.x == 0);
                    set_flag(s, kCcrV, false);
                    set_flag(s, kCcrC, x == 0);
                    break;
                case kFdiv:
                    // FDIV yields a 16-bit fraction, so D must be less than X; otherwise the
                    // result is pinned to 0xFFFF and V set. With D = 1 and X = 4, 0x10000 / 4
                    // gives 0x4000, a quarter.
                    if (x == 0 || x <= d) {
                        g.x = 0xFFFF;
                        g.set_d(0);
                    } else {
                        const uint32_t n = static_cast<uint32_t>(d) << 16;
                        g.x = static_cast<uint16_t>(n / x);
                        g.set_d(static_cast<uint16_t>(n % x));
                    }
                    set_flag(s, kCcrZ, g.x == 0);
                    set_flag(s, kCcrV, x <= d);
                    set_flag(s, kCcrC, x == 0);
                    break;
                default: {  // IDIVS
                    uint16_t q = 0xFFFF;
                    bool overflow = true;
                    // A zero divisor leaves X and D alone and takes the flags from the preset q
                    // and overflow: N, V and C set, Z clear.
                    if (x != 0) {
                        const int32_t n = static_cast<int16_t>(d), m = static_cast<int16_t>(x);
                        const int32_t quo = n / m;
                        // The one quotient out of range is -32768 / -1 = 32768, which 32-bit
                        // arithmetic can hold. Division truncates towards zero and the remainder
                        // follows the dividend: -7 / 2 gives -3 and -1.
                        overflow = quo > 32767 || quo < -32768;
                        q = static_cast<uint16_t>(quo);
                        g.x = q;
                        g.set_d(static_cast<uint16_t>(n % m));
                    }
                    set_flag(s, kCcrN, (q & 0x8000) != 0);
                    set_flag(s, kCcrZ, q == 0);
                    set_flag(s, kCcrV, overflow);
                    set_flag(s, kCcrC, x == 0);
                    break;
                }
            }
        }
    }
    static void op_ediv(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            CpuRegisters& g = s.regs_;
            const uint32_t n = static_cast<uint32_t>(g.y) << 16 | g.d();
            const uint16_t x = g.x;
            // Division by zero returns early with Y and D unchanged; C is set here only, so it
            // tells this case from an overflow.
            if (x == 0) {
                set_flag(s, kCcrN, true);
                set_flag(s, kCcrZ, false);
                set_flag(s, kCcrV, true);
                set_flag(s, kCcrC, true);
                return;
            }
            int64_t quo, rem;
            bool overflow;
            if (r.kind == kEdiv) {
                quo = n / x;
                rem = n % x;
                overflow = quo > 0xFFFF;
            } else {
                // The signed division runs in 64 bits, because -2^31 / -1 does not fit a 32-bit
                // integer.
                const int64_t sn = static_cast<int32_t>(n), sx = static_cast<int16_t>(x);
                quo = sn / sx;
                rem = sn % sx;
                overflow = quo > 32767 || quo < -32768;
            }
            const uint16_t q = static_cast<uint16_t>(quo);
            // On overflow the registers keep their values.
            if (!overflow) {
                g.y = q;
                g.set_d(static_cast<uint16_t>(rem));
            }
            set_flag(s, kCcrN, (q & 0x8000) != 0);
            // On overflow the low 16 bits of the quotient can be zero, as with 0x10000, and must
            // not be reported as a zero result.
            set_flag(s, kCcrZ, q == 0 && !overflow);
            set_flag(s, kCcrV, overflow);
            set_flag(s, kCcrC, false);
        }
    }
    static void op_minmax(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint16_t a = ea(s, kIdx);
        cycles(s, r);
        if constexpr (E) {
            // The code is read as bits: bit 0 chooses minimum, bit 1 the 16-bit form, and values
            // from 4 up put the result in memory. Code 5 is thus a byte minimum to memory.
            const bool word = (r.a & 2) != 0;  // EMAXD, EMIND, EMAXM, EMINM
            const bool max = (r.a & 1) == 0;
            const bool to_memory = r.a >= 4;
            const uint16_t reg = word ? s.regs_.d() : s.regs_.a;
            const uint16_t m = word ? s.bus_.cpu_read16(a) : s.bus_.cpu_read8(a);
            // The subtraction is made for its flags and its difference dropped. They describe
            // register minus memory, whichever of the two wins.
            if (word)
                B::template arith<16>(s, kSub, reg, m);
            else
                B::template arith<8>(s, kSub, reg, m);
            const bool below = carry(s);
            // C means that the register is below memory, unsigned: with 0x20 against 0x30 the
            // maximum takes memory and the minimum keeps the register. Memory is written only when
            // the register wins.
            const bool take_memory = max ? below : !below;
            if (!to_memory) {
                if (take_memory) {
                    if (word)
                        s.regs_.set_d(m);
                    else
                        s.regs_.a = static_cast<uint8_t>(m);
                }
            } else if (!take_memory) {
                // The result goes to the operand's own address.
                if (word)
                    s.bus_.cpu_write16(a, reg);
                else
                    s.bus_.cpu_write8(a, static_cast<uint8_t>(reg));
            }
        }
    }
    static void op_acc2(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            CpuRegisters& g = s.regs_;
            switch (r.kind) {
                case kAba:
                    g.a = static_cast<uint8_t>(B::template arith<8>(s, kAdd, g.a, g.b));
                    break;
                case kSba:
                    g.a = static_cast<uint8_t>(B::template arith<8>(s, kSub, g.a, g.b));
                    break;
                case kCba:
                    // The result is discarded, since CBA only sets flags.
                    B::template arith<8>(s, kCmp, g.a, g.b);
                    break;
                case kTab:
                    g.b = g.a;
                    nz8(s, g.b);
                    break;
                case kTba:
                    g.a = g.b;
                    nz8(s, g.a);
                    break;
                // Corrects A after a BCD addition, relying on the H and C which that addition
                // left. After 0x19 + 0x28 = 0x41 with H set, the fix of 0x06 gives 0x47.
                default: {  // DAA
                    const uint8_t a = g.a;
                    const bool c = carry(s), h = (g.ccr & kCcrH) != 0;
                    const int low = a & 0x0F;
                    uint8_t fix = (h || low > 9) ? 0x06 : 0x00;
                    // The last term covers a high digit of 9 that the low digit's carry pushes
                    // past 9: 0x9A gets 0x66, the sum is 0x100, and A becomes 0 with C set.
                    const bool high = c || a >= 0xA0 || (a >= 0x90 && low > 9);
                    if (high) fix |= 0x60;
                    const uint32_t sum = static_cast<uint32_t>(a) + fix;
                    g.a = static_cast<uint8_t>(sum);
                    uint8_t f = static_cast<uint8_t>(g.ccr & ~(kCcrN | kCcrZ | kCcrC));
                    if (g.a & 0x80) f |= kCcrN;
                    if (g.a == 0) f |= kCcrZ;
                    // A carry that was set stays set, so it can be passed on to the next pair of
                    // digits. H and V keep their values.
                    if (sum > 0xFF || c || high) f |= kCcrC;
                    g.ccr = f;
                    break;
                }
            }
        }
    }
    static void op_gld(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint16_t a = ea(s, r.mode);
        cycles(s, r);
        if constexpr (E) {
            // The third argument selects reading and the fourth the width; the 0 fills the place
            // of the value that op_gst passes. Otherwise this follows the ordinary loads, with the
            // flags taken from the loaded value.
            const uint16_t v = s.bus_.sim_global_access(a, 0, false, r.b != 0);
            if (r.b != 0) {
                set_reg16(s.regs_, r.a, v);
                nz16(s, v);
            } else {
                acc(s.regs_, r.a) = static_cast<uint8_t>(v);
                nz8(s, static_cast<uint8_t>(v));
            }
        }
    }
    static void op_gst(S& s, const OpRow& r) {
        mnem(s, r.mnem, 7);
        const uint16_t a = ea(s, r.mode);
        cycles(s, r);
        if constexpr (E) {
            // The register is read after the address is worked out, as in the plain stores, and
            // the flags below come from this value rather than from memory.
            const uint16_t v = r.b != 0 ? reg16(s.regs_, r.a) : acc(s.regs_, r.a);
            s.bus_.sim_global_access(a, v, true, r.b != 0);
            if (r.b != 0)
                nz16(s, v);
            else
                nz8(s, static_cast<uint8_t>(v));
        }
    }
};

}  // namespace sim::exec
