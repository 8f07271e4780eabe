// Dispatch of the instruction decoder and the simulator's entry points to it.
//
// Three dispatch tables of function pointers are built from the instruction table's rows at
// compile time. Execution runs on the Simulator without text; disassembly runs on a TextCursor
// over a const Simulator, with or without text, and has no side effect.
#include <array>
#include <cstdio>
#include <utility>

#include "sim/exec_handlers.h"
#include "sim/sim.h"

namespace sim::exec {

// One decoder compiled for three uses: `E` selects execution on the Simulator, `T` selects text
// output on a cursor. run() fetches the opcode and calls the function found in a 256-entry table;
// the handlers come from Handlers<E, T> and report back through the state `S`.
template <bool E, bool T>
struct Exec : Handlers<E, T> {
    using Hd = Handlers<E, T>;
    using Hd::fetch;
    using Hd::putf;
    using typename Hd::S;

    // Second opcode page, behind 0x18.
    static void op_page2(S& s, const OpRow&);

    // --- dispatch -----------------------------------------------------------------------

    using Fn = void (*)(S&, const OpRow&);
    template <template <int> class Mh>
    static constexpr Fn by_mode(uint8_t mode) {
        // The mode becomes a template argument here, so a handler has no mode to test at run time.
        // A mode not listed gets the kInh instance.
        switch (mode) {
            case kImm:
                return &Mh<kImm>::f;
            case kDir:
                return &Mh<kDir>::f;
            case kExt:
                return &Mh<kExt>::f;
            case kIdx:
                return &Mh<kIdx>::f;
            default:
                return &Mh<kInh>::f;
        }
    }
// A member function template cannot be passed as a template argument, so each mode-dependent
// handler is wrapped in a class template whose static `f` has the signature of `Fn`.
#define KIT_MODE_HANDLER(name)                                              \
    template <int M>                                                        \
    struct name##_h {                                                       \
        static void f(S& s, const OpRow& r) { Hd::template name<M>(s, r); } \
    };
    KIT_MODE_HANDLER(op_ld8)
    KIT_MODE_HANDLER(op_ld16)
    KIT_MODE_HANDLER(op_st8)
    KIT_MODE_HANDLER(op_st16)
    KIT_MODE_HANDLER(op_alu8)
    KIT_MODE_HANDLER(op_alu16)
    KIT_MODE_HANDLER(op_unary)
    KIT_MODE_HANDLER(op_jmp)
    KIT_MODE_HANDLER(op_jsr)
    KIT_MODE_HANDLER(op_bits)
#undef KIT_MODE_HANDLER
    static constexpr Fn handler(const OpRow& r) {
        // Evaluated at compile time for each table row. Kinds that work on an operand go through
        // by_mode(); the others map straight to one function.
        switch (r.kind) {
            case kLd8:
                return by_mode<op_ld8_h>(r.mode);
            case kLd16:
                return by_mode<op_ld16_h>(r.mode);
            case kSt8:
                return by_mode<op_st8_h>(r.mode);
            case kSt16:
                return by_mode<op_st16_h>(r.mode);
            case kAlu8:
                return by_mode<op_alu8_h>(r.mode);
            case kAlu16:
                return by_mode<op_alu16_h>(r.mode);
            case kUnary:
                return by_mode<op_unary_h>(r.mode);
            case kShiftD:
                return &Hd::op_shift_d;
            case kIncDecXY:
                return &Hd::op_incdec_xy;
            case kBcc:
                return &Hd::op_bcc;
            case kLbcc:
                return &Hd::op_lbcc;
            case kBsr:
                return &Hd::op_bsr;
            case kJmp:
                return by_mode<op_jmp_h>(r.mode);
            case kJsr:
                return by_mode<op_jsr_h>(r.mode);
            case kRts:
                return &Hd::op_rts;
            case kCall:
                return &Hd::op_call;
            case kRtc:
                return &Hd::op_rtc;
            case kLoop:
                return &Hd::op_loop;
            // These kinds share one handler, which receives the row and so can tell them apart.
            // The same holds for the other grouped cases below.
            case kBset:
            case kBclr:
            case kBrset:
            case kBrclr:
            case kBtas:
                return by_mode<op_bits_h>(r.mode);
            case kPsh:
                return &Hd::op_psh;
            case kPul:
                return &Hd::op_pul;
            case kSwi:
                return &Hd::op_swi;
            case kTrap:
                return &Hd::op_trap;
            case kWai:
                return &Hd::op_wai;
            case kStop:
                return &Hd::op_stop;
            case kRti:
                return &Hd::op_rti;
            case kAndcc:
            case kOrcc:
                return &Hd::op_ccr;
            case kQuiet:
                return &Hd::op_quiet;
            case kTbl:
                return &Hd::op_tbl;
            case kEmacs:
                return &Hd::op_emacs;
            case kMem:
                return &Hd::op_mem;
            case kRev:
                return &Hd::op_rev;
            case kWav:
            case kWavr:
                return &Hd::op_wav;
            case kTfr:
                return &Hd::op_tfr;
            case kLea:
                return &Hd::op_lea;
            case kMov:
                return &Hd::op_mov;
            case kMul:
                return &Hd::op_mul;
            case kEmul:
            case kEmuls:
                return &Hd::op_emul;
            case kIdiv:
            case kIdivs:
            case kFdiv:
                return &Hd::op_idiv;
            case kEdiv:
            case kEdivs:
                return &Hd::op_ediv;
            case kMinMax:
                return &Hd::op_minmax;
            case kAba:
            case kSba:
            case kCba:
            case kTab:
            case kTba:
            case kDaa:
                return &Hd::op_acc2;
            case kPage2:
                return &op_page2;
            case kGld:
                return &Hd::op_gld;
            case kGst:
                return &Hd::op_gst;
            // A kind without a case still gets a callable function, so no table entry is null and
            // run() can call without a check.
            default:
                return &Hd::op_none;
        }
    }
    static constexpr std::array<Fn, 256> build(const Table& t) {
        std::array<Fn, 256> fns{};
        for (int i = 0; i < 256; ++i) fns[i] = handler(t[i]);
        return fns;
    }
    // These tables exist separately for each `E` and `T` pair. The two second-page tables are
    // chosen between at run time by op_page2().
    static constexpr std::array<Fn, 256> kFns1 = build(kRows1);
    static constexpr std::array<Fn, 256> kFns2 = build(kRows2);
    static constexpr std::array<Fn, 256> kFns2X = build(kRows2X);

    // Execution without text: every first-page opcode gets its own instance with its row as a
    // constant, so operation, register, mode and cycle class fold away.
    template <int Op>
    [[gnu::flatten]] static void fixed1(S& s, const OpRow&) {
        // The row is a compile-time constant, so the call below has a known target that can be
        // inlined. For the page-2 opcode that target is op_page2(), which still dispatches through
        // a table on the second byte.
        static constexpr OpRow r = kRows1[Op];
        constexpr Fn f = handler(r);
        f(s, r);
    }
    template <size_t... I>
    static constexpr std::array<Fn, 256> build_fixed(std::index_sequence<I...>) {
        // Expands to fixed1<0> up to fixed1<255> in order, so the table index is the opcode
        // itself.
        return {{&fixed1<static_cast<int>(I)>...}};
    }
    static constexpr std::array<Fn, 256> kFns1Fixed = build_fixed(std::make_index_sequence<256>{});

    // Decodes one instruction at `address` and returns its length in bytes. All per-instruction
    // state is reset first, because the same Simulator object is reused from one instruction to
    // the next.
    static int run(S& s, uint32_t address, int* cycles_out, int* flow_out) {
        s.fp_ = address;
        // `fp_` moves on with each byte fetched, while `insn_` keeps the start of the instruction.
        s.insn_ = address;
        s.flow_ = 0;
        s.cyc_ = 0;
        s.illegal_ = false;
        if constexpr (T) {
            s.tlen_ = 0;
            s.text_[0] = '\0';
        }
        const uint8_t op = fetch(s);
        // An unmoved `fp_` is how a failed fetch shows. Length 0 is the result that step_status()
        // turns into kUnreadable.
        if (s.fp_ == address) [[unlikely]] {
            // Nothing readable here: no instruction.
            *cycles_out = 0;
            *flow_out = 0;
            return 0;
        }
        if constexpr (E && !T)
            kFns1Fixed[op](s, kRows1[op]);
        else
            kFns1[op](s, kRows1[op]);
        // A handler may have fetched more bytes or written text before finding the code illegal,
        // so both are discarded. An illegal code behind $18 reads as "FCB   $18" with length 1,
        // and a listing goes on at the second byte. Returning here also skips the PC update below.
        if (s.illegal_) [[unlikely]] {
            if constexpr (T) {
                s.tlen_ = 0;
                s.text_[0] = '\0';
                putf(s, "FCB   $%2.2X", op);
            }
            *cycles_out = 1;
            *flow_out = 0;
            return 1;
        }
        if constexpr (E) {
            // A flow of 0 means plain fall-through, so PC moves past the bytes fetched; otherwise
            // PC stays as the handler left it. The cast wraps at 16 bits: an instruction that ends
            // at $FFFF continues at $0000.
            if (s.flow_ == 0) s.regs_.pc = static_cast<uint16_t>(s.fp_);
        }
        *cycles_out = s.cyc_;
        *flow_out = s.flow_;
        return static_cast<int>(s.fp_ - address);
    }
};

template <bool E, bool T>
void Exec<E, T>::op_page2(S& s, const OpRow&) {
    const uint8_t op = fetch(s);
    // Kept in the state because the handler is passed the row, not the opcode byte it was found
    // by.
    s.page2_byte_ = op;
    if (s.family_ == kFamilyHcs12x)
        kFns2X[op](s, kRows2X[op]);
    else
        kFns2[op](s, kRows2[op]);
}

}  // namespace sim::exec

namespace sim {

using exec::Exec;

int Simulator::sim_disassemble_insn(uint32_t address, char* text, int size, int* cycles,
                                    int* flow) const {
    // Without a usable buffer the instruction is still decoded, so callers can ask for just
    // length, cycles and flow.
    const bool with_text = text != nullptr && size > 0;
    exec::TextCursor c(regs_, bus_, family_, text, with_text ? size : 0);
    if (with_text) return Exec<false, true>::run(c, address, cycles, flow);
    return Exec<false, false>::run(c, address, cycles, flow);
}

int Simulator::sim_exec_insn(uint32_t address, bool execute, bool text, int* cycles, int* flow) {
    // The address is passed on unmasked here, while the execution paths below cut it to 16 bits.
    if (!execute)
        return sim_disassemble_insn(address, text ? text_ : nullptr, kTextSize, cycles, flow);
    if (text) {
        // Disassembly reads the same bytes without side effects, so the text comes first.
        int c = 0, f = 0;
        // The cycles and flow of this pass are dropped; the caller gets those of the execution.
        sim_disassemble_insn(address & 0xFFFF, text_, kTextSize, &c, &f);
    }
    return Exec<true, false>::run(*this, address & 0xFFFF, cycles, flow);
}

int Simulator::sim_step_insn(uint32_t address, bool execute, bool text, int* cycles, int* flow) {
    if (!execute) return sim_exec_insn(address, false, text, cycles, flow);
    // Read once, so the two hooks stay paired even if the flag changes while the instruction runs.
    // `cpu_hooks_` must be set, as it is used without a null test.
    const bool polling = cpu_hooks_->poll;
    if (polling) cpu_hooks_->io_poll_before();
    if (text) {
        // The text is made after the first hook and before execution, so it shows the operands as
        // the instruction will find them.
        int c = 0, f = 0;
        sim_disassemble_insn(address & 0xFFFF, text_, kTextSize, &c, &f);
    }
    const int length = Exec<true, false>::run(*this, address & 0xFFFF, cycles, flow);
    if (polling) cpu_hooks_->io_poll_after();
    return length;
}

// The short path: no polling hooks and no text, and the flow result is dropped. It does not add to
// `cycles_` itself; the count goes back to the caller.
int Simulator::exec_at(uint16_t pc, int* cycles) {
    int flow = 0;
    return Exec<true, false>::run(*this, pc, cycles, &flow);
}

StepStatus Simulator::step_status(uint16_t pc, int length) {
    // Must follow the run it judges, since the next run resets `illegal_`. An illegal instruction
    // has length 1 and an unreadable one 0, so the two tests do not overlap.
    if (illegal_) [[unlikely]] {
        std::snprintf(stop_message_, sizeof stop_message_, "Illegal instruction at $%4.4X", pc);
        return StepStatus::kIllegal;
    }
    if (length == 0) [[unlikely]] {
        std::snprintf(stop_message_, sizeof stop_message_, "Invalid Memory at $%4.4X", pc);
        return StepStatus::kUnreadable;
    }
    return StepStatus::kOk;
}

StepStatus Simulator::step() {
    // While stopped, time still advances by one cycle per step and nothing is fetched. Returning
    // here keeps the zero length away from step_status(), which would report invalid memory.
    if (stopped_) [[unlikely]] {
        ++cycles_;
        last_length_ = 0;
        last_cycles_ = 1;
        return StepStatus::kOk;
    }
    int cyc = 0, flow = 0;
    // Saved first, because execution changes `regs_.pc` and the stop message needs the address
    // where the instruction began.
    const uint16_t pc = regs_.pc;
    const int length = sim_step_insn(pc, true, false, &cyc, &flow);
    // Added before the status is known: an illegal instruction costs 1 cycle and an unreadable
    // address 0.
    cycles_ += static_cast<uint64_t>(cyc);
    last_length_ = length;
    last_cycles_ = cyc;
    return step_status(pc, length);
}

}  // namespace sim
