// XGATE encoder: one 16-bit word per instruction, two for the 16-bit immediate forms.
#include "asm/cpu12/encoder.h"

namespace asmcpu12 {

namespace {

// Low and high instruction of the 16-bit immediate form of a mnemonic (by its base opcode and
// format), or {0, 0} when it has none.
struct ImmPair {
    // low carries bits 0 to 7 of the constant and high carries bits 8 to 15. No pair has a low of
    // 0, which lets 0 mean that there is no such form.
    uint16_t low, high;
};

// Format is tested before opcode because base words are shared: 0x1800 is sub as triadic and cmp
// as dyadic. The pairs equal the base words of table rows, such as andl 0x8000 and andh 0x8800,
// and have to follow them.
ImmPair imm16_pair(const AsmInstruction& ins) {
    if (ins.format == kFmtXTriadic) {
        switch (ins.opcode) {
            case 0x1000:
                return {0x8000, 0x8800};  // AND
            case 0x1002:
                return {0xA000, 0xA800};  // OR
            case 0x1003:
                return {0xB000, 0xB800};  // XNOR
            case 0x1802:
                return {0xE000, 0xE800};  // ADD
            case 0x1800:
                return {0xC000, 0xC800};  // SUB
            default:
                return {0, 0};
        }
    }
    // The test of extra keeps out neg and tst, which share 0x1800 with cmp.
    if (ins.format == kFmtXDyadic && ins.opcode == 0x1800 && ins.extra == 0)
        return {0xD000, 0xD800};
    if (ins.format == kFmtXLdw) return {0xF000, 0xF800};
    return {0, 0};
}

// For 4 bits this accepts -16 to 15: -16 gives 0xFFF0 >> 4 = 0xFFF, which matches, while 16 gives
// 1. Bits above 15 are masked off first.
bool fits_signed_bits(int32_t v, int bits) {
    // True when bits bits.. 15 of the 16-bit value are all 0 or all 1.
    uint32_t hi = (static_cast<uint32_t>(v) & 0xFFFF) >> bits;
    return hi == 0 || hi == (0xFFFFu >> bits);
}

}  // namespace

int Cpu12Encoder::xgate_register(const AsmOperand& op) const {
    return op.mode == mode::XREG ? op.postbyte : -1;
}

// The low word goes first since the high one can build on it: cmp's second word compares with the
// carry of the first, and ldl clears the high byte that ldh then fills. and r3,#0x1234 becomes
// 0x8334, 0x8B12. Errors return before a word is emitted.
int Cpu12Encoder::xgate_imm16(int d, const AsmOperand& imm) {
    ImmPair p = imm16_pair(ins_);
    if (p.low == 0) {
        host_.error("Illegal adressing mode");
        return 1;
    }
    if (imm.mode != mode::IMM) {
        host_.error("Constant expected");
        return 1;
    }
    uint32_t v = static_cast<uint32_t>(imm.value);
    emit_word(p.low | d << 8 | (v & 0xFF));
    emit_word(p.high | d << 8 | ((v >> 8) & 0xFF));
    return 0;
}

// Returns 0 when encoded and 1 after an error was reported. The helpers below report and return
// false, so each || chain stops at its first failure with one message. Warnings do not stop: the
// truncated word is still emitted.
int Cpu12Encoder::encode_xgate() {
    const uint16_t opc = ins_.opcode;
    AsmOperand a, b, c;

    // Reads "op" into r; false after reporting.
    auto operand = [&](AsmOperand& r) -> bool {
        if (asm_parse_xgate_operand(r) != 0) {
            host_.error("Syntax error");
            return false;
        }
        return true;
    };
    auto comma = [&]() -> bool {
        if (!accept(',')) {
            host_.error("Comma expected");
            return false;
        }
        return true;
    };
    auto end = [&]() -> bool {
        if (!at_blank()) {
            host_.error("Extra characters in operand");
            return false;
        }
        return true;
    };
    auto reg = [&](const AsmOperand& r, int* out) -> bool {
        *out = xgate_register(r);
        if (*out < 0) {
            host_.error("Register expected");
            return false;
        }
        return true;
    };

    int d = 0, s1 = 0, s2 = 0;
    switch (ins_.format) {
        case kFmtXInherent:
            emit_word(opc);
            return 0;

        case kFmtXImm8:  // Rd,#imm8
            if (!operand(a) || !comma() || !operand(b) || !end() || !reg(a, &d)) return 1;
            if (b.mode != mode::IMM) {
                host_.error("Immediate operand expected");
                return 1;
            }
            if (asm_value_out_of_range(b.value, 1))
                host_.warning("8-bit immediate value truncated");
            emit_word(opc | d << 8 | (static_cast<uint32_t>(b.value) & 0xFF));
            return 0;

        case kFmtXTriadic:  // Rd,Rs1,Rs2 | Rd,#imm16
            if (!operand(a) || !comma()) return 1;
            // The # decides before parsing, as the immediate form has one comma and the register
            // form two. For the latter, add r1,r2,r3 gives 0x1802 | 0x100 | 0x40 | 0x0C = 0x194E.
            if (*cur_ == '#') {
                if (!operand(b) || !end() || !reg(a, &d)) return 1;
                return xgate_imm16(d, b);
            }
            if (!operand(b) || !comma() || !operand(c) || !end()) return 1;
            if (!reg(a, &d) || !reg(b, &s1) || !reg(c, &s2)) return 1;
            emit_word(opc | d << 8 | s1 << 5 | s2 << 2);
            return 0;

        case kFmtXBranch: {  // branch
            AsmOperand t;
            if (asm_parse_operand_end(t) != 0) {
                host_.error("Bad operand syntax");
                return 1;
            }
            // The word is emitted even after an error so that both passes agree on the size.
            int32_t off = (t.value - (host_.line_location() + 2)) >> 1;
            // Offsets count words from the next instruction. A beq at 0x1000 to 0x1010 stores
            // (0x1010 - 0x1002) >> 1 = 7, giving 0x2607. bra has a 10-bit field and the others 9
            // bits, hence the two masks and ranges.
            bool bra = opc == 0x3C00;
            int32_t lo = bra ? -512 : -256, hi = bra ? 511 : 255;
            emit_word(opc | (static_cast<uint32_t>(off) & (bra ? 0x3FF : 0x1FF)));
            // The shift above dropped bit 0, so an odd target has to be caught from the value
            // itself.
            if ((t.value & 1) != 0) {
                host_.error("Branch to misaligned instruction");
                return 1;
            }
            if (off < lo || off > hi) {
                host_.error("Branch to long");
                return 1;
            }
            return 0;
        }

        case kFmtXShift:  // Rd,#imm4 | Rd,Rs
            if (!operand(a) || !comma() || !operand(b) || !end() || !reg(a, &d)) return 1;
            // bffo lists only XREG, so a constant is refused for it here.
            if ((b.mode & ins_.modes) == 0) {
                host_.error("Illegal adressing mode");
                return 1;
            }
            // Bits 3 and 4 tell the two forms apart: asr r1,r2 is 0x0951 and asr r1,#3 is 0x0939.
            if (b.mode == mode::XREG) {
                emit_word(opc | d << 8 | b.postbyte << 5 | 0x10);
            } else {
                if (!fits_signed_bits(b.value, 4)) host_.warning("Operand out of range, truncated");
                emit_word(opc | d << 8 | (static_cast<uint32_t>(b.value) & 0xF) << 4 | 0x08);
            }
            return 0;

        case kFmtXSif:  // SIF | SIF Rs
            if (at_blank()) {
                emit_word(0x0300);
                return 0;
            }
            if (!operand(a) || !end()) return 1;
            if (a.mode != mode::XREG) {
                host_.error("Illegal operand");
                return 1;
            }
            // sif r4 becomes 0x04F7; both forms use fixed words, not the row's opcode.
            emit_word(a.postbyte << 8 | 0xF7);
            return 0;

        case kFmtXSingle:  // CSEM, SSEM #imm3 | Rs; JAL, PAR, SEX Rd
            if (!operand(a) || !end()) return 1;
            // The jal, par and sex rows list IMM too, so the test of extra is what refuses a
            // constant for them.
            if ((a.mode & ins_.modes) == 0 || (a.mode == mode::IMM && ins_.extra != 1)) {
                host_.error("Illegal operand");
                return 1;
            }
            if (a.mode == mode::IMM) {
                if ((a.value & ~7) != 0) host_.warning("Operand out of range, truncated");
                emit_word(opc | (static_cast<uint32_t>(a.value) & 7) << 8);
            } else if (ins_.extra == 1) {
                emit_word(opc | a.postbyte << 8 | 1);
            } else {
                emit_word(opc | a.postbyte << 8);
            }
            return 0;

        case kFmtXIndexed:  // Rd,(Rb,...)
        case kFmtXLdw: {    // LDW: also Rd,#imm16
            if (!operand(a) || !comma()) return 1;
            if (ins_.format == kFmtXLdw && *cur_ == '#') {
                if (!operand(b) || !end() || !reg(a, &d)) return 1;
                return xgate_imm16(d, b);
            }
            if (asm_parse_xgate_indexed(b) != 0) {
                host_.error("Syntax error");
                return 1;
            }
            if (!end() || !reg(a, &d)) return 1;
            uint32_t word = opc | d << 8;
            switch (b.mode) {
                case mode::XOFF:
                    if (!fits_signed_bits(b.value, 5))
                        host_.warning("Operand out of range, truncated");
                    emit_word(word | b.postbyte << 5 | (static_cast<uint32_t>(b.value) & 0x1F));
                    return 0;
                case mode::XIDX:
                    // 0x2000 switches from the constant offset to an index register. Bits 0 and 1
                    // then hold 0, 1 or 2; a 3 would be another instruction, as ldb's 0x6003 is
                    // bfext.
                    emit_word(word | b.postbyte << 5 | b.second_reg << 2 | 0x2000);
                    return 0;
                case mode::XINC:
                    emit_word(word | b.postbyte << 5 | b.second_reg << 2 | 0x2001);
                    return 0;
                default:
                    emit_word(word | b.postbyte << 5 | b.second_reg << 2 | 0x2002);
                    return 0;
            }
        }

        case kFmtXTfr:  // TFR Rd,CCR | Rd,PC | CCR,Rs
            if (!operand(a) || !comma() || !operand(b) || !end()) return 1;
            if (a.mode == mode::XREG && b.mode == mode::XCCR) {
                emit_word(opc | a.postbyte << 8);
            } else if (a.mode == mode::XREG && b.mode == mode::XPC) {
                emit_word(opc | a.postbyte << 8 | 2);
            } else if (a.mode == mode::XCCR && b.mode == mode::XREG) {
                emit_word(opc | b.postbyte << 8 | 1);
            } else {
                host_.error("Invalid register");
                return 1;
            }
            return 0;

        case kFmtXDyadic: {  // CMP, CPC, MOV, NEG, TST
            if (!operand(a)) return 1;
            if (at_blank() && (ins_.extra == 2 || ins_.extra == 3)) {
                if (!reg(a, &d)) return 1;
                // Both are subtractions with R0, which reads as zero: neg r2 is 0x1A08, R2 = R0 -
                // R2, and tst r2 is 0x1840, where R0 as destination discards the result.
                if (ins_.extra == 2)
                    emit_word(opc | d << 8 | d << 2);
                else
                    emit_word(opc | d << 5);
                return 0;
            }
            if (!comma()) return 1;
            if (*cur_ == '#' && ins_.extra == 0 && (ins_.modes & mode::IMM) != 0) {
                if (!operand(b) || !end() || !reg(a, &d)) return 1;
                return xgate_imm16(d, b);
            }
            if (!operand(b) || !end() || !reg(a, &s1) || !reg(b, &s2)) return 1;
            // mov is an or with R0 as first source, so its first operand is the destination: mov
            // r1,r2 is 0x110A. cmp and cpc have two sources and leave the destination field at R0:
            // cmp r1,r2 is 0x1828.
            if (ins_.extra != 0)
                emit_word(opc | s1 << 8 | s2 << 2);
            else
                emit_word(opc | s1 << 5 | s2 << 2);
            return 0;
        }
        default:
            break;
    }
    // Reached when the row's format has no case above, such as a CPU12 code.
    host_.error("(F1016)");
    return 1;
}

}  // namespace asmcpu12
