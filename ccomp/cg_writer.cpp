// CPU12 instruction text of the instruction records.
#include <cstring>

#include "ccomp/cg.h"

namespace ccomp {

namespace {

// The constant text of the operand's leaf. A null operand is passed on as a null leaf, so the
// operand is not dereferenced here.
std::string K(Cg& g, const AddrMode* p) { return cg_const_text(g, p ? p->leaf : nullptr); }
int32_t N(const AddrMode* p) { return cc_amode_offset(p); }
// am_yack and am_iyack index through Y, and every other mode gets X, am_xreg included. A new
// Y-based mode must be added here, or indexed() will print it with X.
const char* R(const AddrMode* p) { return p->mode == am_yack || p->mode == am_iyack ? "Y" : "X"; }
// True when the operand has a constant base under its low part as well as the numeric offset.
// indexed() then joins the two, and movable() turns the operand down.
bool has_base(const AddrMode* p) { return p->low && p->low->leaf; }
const char* fr(const Cg& g) { return g.c.output.frame_reg.c_str(); }

// n,X / base+n,X / base-n,X
std::string indexed(Cg& g, const AddrMode* p, int32_t n) {
    // With a base, the offset is joined to its text with an explicit sign, and a zero offset is
    // dropped: offset 4 gives base+4,X, offset -4 gives base-4,X and offset 0 gives base,X. The
    // negation is done in unsigned arithmetic, so the most negative int32_t does not overflow.
    if (has_base(p)) {
        std::string s = cg_const_text(g, p->low->leaf);
        if (n > 0)
            s += kit::format("+%d", n);
        else if (n < 0)
            s += kit::format("-%u", 0u - static_cast<uint32_t>(n));
        return s + "," + R(p);
    }
    // Without a base the number is printed even when it is 0, so the operand reads 0,X.
    return kit::format("%d,%s", n, R(p));
}

bool is_zero_imm(const AddrMode* p) { return p && p->mode == am_imm && cc_is_zero_const(p->leaf); }

// The constant as raw 32 bits, for callers that cut it into bytes or words. A float constant gives
// its bit pattern instead of a converted integer, and a missing operand or leaf gives 0.
uint32_t const_bits(const AddrMode* p) {
    if (!p || !p->leaf) return 0;
    if (p->leaf->op == OP_FCONST) return cc_float_bits(p->leaf->fvalue);
    return static_cast<uint32_t>(p->leaf->value);
}

// True just for an integer constant, whose value can be folded here. Immediates of other kinds
// fail this test and go out as text through K().
bool int_imm(const AddrMode* p) {
    return p && p->mode == am_imm && p->leaf && p->leaf->op == OP_ICONST;
}

// The letter also completes PSH and PUL, which is why the condition code register is "C". An
// unknown kind gives "?" instead of null, so a caller that has to detect one must check the kind
// itself.
const char* reg_letter(int kind) {
    switch (kind) {
        case RK_B:
            return "B";
        case RK_D:
            return "D";
        case RK_X:
            return "X";
        case RK_Y:
            return "Y";
        case RK_A:
            return "A";
        case RK_CCR:
            return "C";
        default:
            return "?";
    }
}

// A null operand counts as being in a register. The shift loops rely on this: they pass nullptr to
// shift_step once the value has been loaded into D or B.
bool in_register(const AddrMode* p) { return !p || p->mode == am_ack || p->mode == am_dack; }

}  // namespace

// Frame operands are printed relative to frame_reg and push_depth, so both must be back at their
// starting values before a new run of records. A push depth left over from earlier output would
// move each frame offset by that many bytes.
void cc_reset_operand_state(Cg& g) {
    g.c.output.frame_reg = "SP";
    g.c.output.push_depth = 0;
}

// The stack grows down, so bytes pushed since the frame was set up lie between SP and the frame
// and must be added. An operand offset of -4 with a frame of 10 bytes and 2 bytes pushed is found
// at 8,SP.
int cc_frame_offset(const Cg& g, const AddrMode* p) {
    return N(p) + g.frame_size + g.c.output.push_depth;
}

// ---- operands --------------------------------------------------------------------------------

void put_amode(Cg& g, const char* mn, const AddrMode* p, int size, bool word, bool split,
               bool only) {
    // The flags choose the shape of the text. word means one 16-bit instruction; split adds A or B
    // to the mnemonic and handles a 2-byte operand as two byte instructions; neither flag with
    // size 2 repeats the same mnemonic on both bytes, as CLR needs. only asks for the bare
    // operand, without mnemonic or newline, and is honoured by the modes that test it below.
    if (!p) {
        cg_invalid_mode(g, mn ? kit::format("put_amode '%s' ", mn).c_str() : "put_amode (no Op) ",
                        p, size);
        return;
    }
    switch (p->mode) {
        case am_xreg:
            if (only)
                cg_text(g, ",X");
            else
                cg_printf(g, "\t%s\t,X\n", mn);
            return;
        case am_xack:
        case am_yack: {
            // The CPU12 is big-endian, so the high byte is at n and belongs to A, while the low
            // byte is at n + 1 and belongs to B. AND at 4,X with split and size 2 becomes ANDA 4,X
            // and ANDB 5,X.
            int32_t n = N(p);
            if (only)
                cg_text(g, indexed(g, p, n));
            else if (size == 2 && !word && !split)
                cg_printf(g, "\t%s\t%s\n\t%s\t%s\n", mn, indexed(g, p, n).c_str(), mn,
                          indexed(g, p, n + 1).c_str());
            else if (size == 2 && split && !word)
                cg_printf(g, "\t%sA\t%s\n\t%sB\t%s\n", mn, indexed(g, p, n).c_str(), mn,
                          indexed(g, p, n + 1).c_str());
            else
                cg_printf(g, "\t%s%s\t%s\n", mn, split ? "B" : "", indexed(g, p, n).c_str());
            return;
        }
        case am_ixack:
        case am_iyack:
            // The brackets make the CPU fetch a 16-bit pointer from the indexed address and use
            // what it points to. One instruction is written whatever the size.
            cg_printf(g, "\t%s%s\t[%s]\n", mn, split ? "B" : "", indexed(g, p, N(p)).c_str());
            return;
        case am_adrglob:
        case am_imm:
            // A 2-byte immediate that is not a word is cut up by assembler expressions, not by
            // arithmetic here, so it also works for a symbol whose value is unknown at this point.
            // For $1234 the B instruction gets $34 and the A instruction gets $12. Size 0 is
            // handled like size 2.
            if (word || (size == 1 && !split))
                cg_printf(g, "\t%s\t#%s\n", mn, K(g, p).c_str());
            else if (size == 1)
                cg_printf(g, "\t%sB\t#%s\n", mn, K(g, p).c_str());
            else if (size == 2 || size == 0)
                cg_printf(g, "\t%sB\t#((%s)&$FF)\n\t%sA\t#(((%s)>>8)&$FF)\n", mn, K(g, p).c_str(),
                          mn, K(g, p).c_str());
            else
                cg_fault(g, "\tInternal 'put_amode' imm BAD size\n");
            return;
        case am_adrloc:
        case am_loc: {
            // The offset includes the current push depth, so the same operand can print a
            // different number later in the function.
            int o = cc_frame_offset(g, p);
            if (size == 2) {
                if (only)
                    cg_printf(g, "%d,%s", o, fr(g));
                else if (split)
                    cg_printf(g, "\t%sB\t%d,%s\n\t%sA\t%d,%s\n", mn, o + 1, fr(g), mn, o, fr(g));
                else {
                    cg_printf(g, "\t%s\t%d,%s\n", mn, o, fr(g));
                    if (!word) cg_printf(g, "\t%s\t%d,%s\n", mn, o + 1, fr(g));
                }
            } else if (size == 1) {
                // With size 1, the word flag picks the low byte of a 16-bit slot, which is at o +
                // 1 in big-endian order. split is tested first and uses o itself.
                if (split)
                    cg_printf(g, "\t%sB\t%d,%s\n", mn, o, fr(g));
                else if (only)
                    cg_printf(g, "%d,%s", word ? o + 1 : o, fr(g));
                else
                    cg_printf(g, "\t%s\t%d,%s\n", mn, word ? o + 1 : o, fr(g));
            } else {
                cg_fault(g, " Internal  'put_amode' am_loc BAD size\n");
            }
            return;
        }
        case am_glob: {
            // The second byte is reached by putting "1+" before the symbol text, which leaves the
            // addition to the assembler.
            std::string k = K(g, p);
            if (only) {
                cg_text(g, k);
            } else if (size == 1) {
                if (split)
                    cg_printf(g, "\t%sB\t%s\n", mn, k.c_str());
                else
                    cg_printf(g, "\t%s\t%s%s\n", mn, word ? "1+" : "", k.c_str());
            } else if (size > 4) {
                cg_fault(g, "\tdirect BAD size\n");
            } else if (word) {
                cg_printf(g, "\t%s\t%s\n", mn, k.c_str());
            } else if (split) {
                cg_printf(g, "\t%sB\t1+%s\n\t%sA\t%s\n", mn, k.c_str(), mn, k.c_str());
            } else {
                cg_printf(g, "\t%s\t%s\n\t%s\t1+%s\n", mn, k.c_str(), mn, k.c_str());
            }
            return;
        }
        case am_locind: {
            int o = cc_frame_offset(g, p);
            // [o,SP] reads a pointer from the frame slot. The addressing mode has no way to add 1
            // to the pointer it fetched, so a 2-byte access works just as a single word
            // instruction and is a fault otherwise.
            if (size == 2) {
                if (word)
                    cg_printf(g, "\t%s\t[%d,%s]\n", mn, o, fr(g));
                else
                    cg_fault(g, "\tadrloc No indirection\n");
            } else if (size == 1) {
                if (split)
                    cg_printf(g, "\t%sB\t[%d,%s]\n", mn, o, fr(g));
                else if (word)
                    cg_fault(g, "\tput_amode(am_locind) with 'reg16'\n");
                else
                    cg_printf(g, "\t%s\t[%d,%s]\n", mn, o, fr(g));
            } else {
                cg_fault(g, "\tadrloc BAD size\n");
            }
            return;
        }
        case am_globind:
            // [k,pcr] takes the pointer from a global. As with am_locind, a 2-byte access that is
            // not a word cannot reach its second byte and is reported.
            if (word || size == 1)
                cg_printf(g, "\t%s%s\t[%s,pcr]\n", mn, size == 1 && split && !word ? "B" : "",
                          K(g, p).c_str());
            else
                cg_invalid_mode(g, "put_amode, not handled ", p, size);
            return;
        case am_dxack:
            cg_printf(g, "\t%s\tD,X\n", mn);
            return;
        case am_idxack:
            cg_printf(g, "\t%s\t[D,X]\n", mn);
            return;
        case am_tos:
            // A zero step looks at the top of the stack and leaves SP alone; any other step pops.
            // In the split case A must come before B, because each pop moves SP up by one and the
            // high byte lies at the lower address.
            if (!p->step)
                cg_printf(g, "\t%s\t,SP\n", mn);
            else if (size == 1)
                cg_printf(g, split ? "\t%sB\t1,SP+\n" : "\t%s\t1,SP+\n", mn);
            else if (split)
                cg_printf(g, "\t%sA\t1,sp+\n\t%sB\t1,sp+\n", mn, mn);
            else
                cg_printf(g, "\t%s\t2,sp+\n", mn);
            return;
        case am_autoinc: {
            const char* r = p->reg == RK_Y ? "Y" : "X";
            // The sign is written after the register, so the access uses the old address and the
            // register moves afterwards. A step of 1 or more moves up; zero and negative steps
            // move down.
            const char* d = p->step >= 1 ? "+" : "-";
            if (size == 1)
                cg_printf(g, "\t%s%s\t1,%s%s\n", mn, split ? "B" : "", r, d);
            else if (split)
                cg_printf(g, "\t%sA\t1,%s%s\n\t%sB\t1,%s%s\n", mn, r, d, mn, r, d);
            else
                cg_printf(g, "\t%s\t2,%s%s\n", mn, r, d);
            return;
        }
        default:
            cg_invalid_mode(g, "put_amode, not handled ", p, size);
            return;
    }
}

namespace {

// Writes one 16-bit instruction for half of a 32-bit operand. The high word is at the operand's
// own address and the low word 2 bytes above it, so a long at 4,X has its halves at 4,X and 6,X.
void put_half(Cg& g, const char* mn, const AddrMode* p, bool high) {
    if (!p) {
        cg_invalid_mode(g, high ? "put_amode_high, not handled " : "put_amode_low, not handled ", p,
                        4);
        return;
    }
    switch (p->mode) {
        case am_xack:
        case am_yack:
            cg_printf(g, "\t%s\t%s\n", mn, indexed(g, p, N(p) + (high ? 0 : 2)).c_str());
            return;
        case am_adrloc:
        case am_loc:
            cg_printf(g, "\t%s\t%d,%s\n", mn, cc_frame_offset(g, p) + (high ? 0 : 2), fr(g));
            return;
        case am_glob:
            cg_printf(g, "\t%s\t%s%s\n", mn, high ? "" : "2+", K(g, p).c_str());
            return;
        case am_imm: {
            // The halves are cut from the raw bits, so a float constant splits in the same way as
            // an integer. 0x12345678 gives #0x1234 for the high half and #0x5678 for the low half.
            uint32_t v = const_bits(p);
            cg_printf(g, "\t%s\t#0x%4.4X\n", mn, high ? (v >> 16) & 0xFFFF : v & 0xFFFF);
            return;
        }
        case am_tos:
            // A popping operand ignores which half was asked for, because each call takes the next
            // two bytes. The caller therefore has to ask for the high half first. Without a step
            // the halves are addressed as ,sp and 2,sp and the order does not matter.
            if (p->step)
                cg_printf(g, " %s 2,sp+\n", mn);
            else
                cg_printf(g, high ? " %s\t,sp\n" : " %s\t2,sp\n", mn);
            return;
        case am_autoinc:
            // Both halves use a fixed offset here, and the index register is not moved, despite
            // the mode.
            cg_printf(g, "\t%s\t%d,%s\n", mn, high ? 0 : 2, p->reg == RK_Y ? "Y" : "X");
            return;
        default:
            cg_invalid_mode(
                g, high ? "put_amode_high, not handled " : "put_amode_low, not handled ", p, 4);
            return;
    }
}

}  // namespace

void put_amode_high(Cg& g, const char* mn, const AddrMode* p) { put_half(g, mn, p, true); }
void put_amode_low(Cg& g, const char* mn, const AddrMode* p) { put_half(g, mn, p, false); }

// Writes just the operand text, with no mnemonic and no newline, so the caller can put more fields
// after it. offset is a number of bytes added to the operand's address.
void put_amode_line(Cg& g, const AddrMode* p, int offset) {
    if (p && (p->mode == am_xack || p->mode == am_yack)) {
        cg_text(g, indexed(g, p, N(p) + offset));
    } else if (p && p->mode == am_glob) {
        cg_text(g, K(g, p));
        if (offset != 0) cg_printf(g, "+%d", offset);
    } else if (p && p->mode == am_loc) {
        cg_printf(g, "%d,%s", cc_frame_offset(g, p) + offset, fr(g));
    } else {
        cg_invalid_mode(g, "put_amode_line, ap==NULL", p, 0);
    }
}

// ---- arithmetic and logic ----------------------------------------------------------------------

namespace {

void and_word(Cg& g, uint32_t v) {
    // Each byte of the mask is treated on its own: 0 becomes a clear, 0xFF needs nothing, and
    // other values need an AND. 0x00F0 gives CLRA and ANDB #$F0; 0xFF0F gives ANDB #$0F alone. A
    // mask of 0xFFFF writes no instruction, so the flags are not set from D in that case.
    unsigned hi = (v >> 8) & 0xFF, lo = v & 0xFF;
    if (hi == 0) {
        cg_text(g, "\tCLRA\n");
        if (lo == 0)
            cg_text(g, "\tCLRB\n");
        else if (lo != 0xFF)
            cg_printf(g, "\tANDB\t#$%2.2X\n", lo);
    } else if (lo == 0) {
        cg_text(g, "\tCLRB\n");
        if (hi != 0xFF) cg_printf(g, "\tANDA\t#$%2.2X\n", hi);
    } else if (lo == 0xFF && hi == 0xFF) {
    } else if (lo == 0xFF) {
        cg_printf(g, "\tANDA\t#$%2.2X\n", hi);
    } else if (hi == 0xFF) {
        cg_printf(g, "\tANDB\t#$%2.2X\n", lo);
    } else {
        cg_printf(g, "\tANDB\t#$%2.2X\n\tANDA\t#$%2.2X\n", lo, hi);
    }
}

// The one-byte form of the same reduction. reg is the accumulator letter and clr the instruction
// that clears that accumulator, so the two must name the same register.
void and_byte(Cg& g, const char* reg, unsigned v, const char* clr) {
    if (v == 0xFF) return;
    if (v == 0)
        cg_printf(g, "\t%s\n", clr);
    else
        cg_printf(g, "\tAND%s\t#$%2.2X\n", reg, v);
}

}  // namespace

void put_binary(Cg& g, int op, const AddrMode* p, int size) {
    if (!p) {
        cg_fault(g, "\n-CGERR FATAL(put_binary) NULL mode\n");
        return;
    }
    // Logic with an integer constant is reduced byte by byte first. What the block does not return
    // from, such as a float or symbol operand, goes on to the general switch below.
    bool logic = op == op_and || op == op_and_alt || op == op_ora || op == op_orab || op == op_eor;
    if (logic && int_imm(p)) {
        uint32_t v = const_bits(p);
        if (op == op_and || op == op_and_alt) {
            if (size == 4) {
                // A long is held with its high word in Y and its low word in D. AND works on A and
                // B, so the words are exchanged, the high half is masked, and the second exchange
                // puts them back. When the upper 16 bits of the mask are all ones, that part is
                // left out.
                if ((v >> 16) != 0xFFFF) {
                    cg_text(g, "\tEXG\tD,Y\n");
                    and_byte(g, "A", (v >> 24) & 0xFF, "CLRA");
                    and_byte(g, "B", (v >> 16) & 0xFF, "CLRB");
                    cg_text(g, "\tEXG\tD,Y\n");
                }
                // The low word is in D whether or not the exchange pair was written. For the mask
                // 0x00FFFFFF the high half needs just CLRA between the exchanges, and this call
                // adds nothing.
                and_word(g, v);
                return;
            }
            if (size == 2) return and_word(g, v);
            if (size == 1) return and_byte(g, "B", v & 0xFF, "CLRB");
        } else if (op == op_ora || op == op_orab) {
            if (size == 2) {
                // ORing with a zero byte changes nothing, so that half is dropped: 0x0100 gives
                // ORAA #$01 alone, and 0 gives no instruction.
                if ((v >> 8) & 0xFF) cg_printf(g, "\tORAA\t#$%2.2X\n", (v >> 8) & 0xFF);
                if (v & 0xFF) cg_printf(g, "\tORAB\t#$%2.2X\n", v & 0xFF);
                return;
            }
            if (size == 1) {
                cg_printf(g, "\tORAB\t#$%2.2X\n", v & 0xFF);
                return;
            }
        } else {
            if (size == 2) {
                if ((v >> 8) & 0xFF) cg_printf(g, "\tEORA\t#$%2.2X\n", (v >> 8) & 0xFF);
                // Unlike the OR case, the low byte is written even when it is zero, so a 16-bit
                // exclusive OR puts out at least one instruction.
                cg_printf(g, "\tEORB\t#$%2.2X\n", v & 0xFF);
                return;
            }
            if (size == 1) {
                cg_printf(g, "\tEORB\t#$%2.2X\n", v & 0xFF);
                return;
            }
        }
    }
    switch (op) {
        case op_add:
        case op_sub:
            // A 16-bit add or subtract has to be one ADDD or SUBD, because two separate byte adds
            // would lose the carry between them. The byte form passes a bare stem and lets split
            // supply the B.
            if (size == 2) return put_amode(g, op == op_add ? "ADDD" : "SUBD", p, 2, true, false);
            if (size == 1) return put_amode(g, op == op_add ? "ADD" : "SUB", p, 1, false, true);
            break;
        case op_and:
        case op_and_alt:
        case op_ora:
        case op_orab:
        case op_eor: {
            const char* mn = op == op_eor ? "EOR" : (op == op_ora || op == op_orab) ? "ORA" : "AND";
            if (size == 1 && p->mode == am_globind)
                return put_amode(g, kit::format("%sB", mn).c_str(), p, 1, false, false);
            // Logic has no carry between bytes, so a 16-bit operand can be handled as an A
            // instruction and a B instruction.
            if (size == 1 || size == 2) return put_amode(g, mn, p, size, false, true);
            break;
        }
        case op_cmp:
            // For compares, size 1 means a byte compare in B, and otherwise size holds the
            // register kind to compare with, not a number of bytes.
            if (size == 1) return put_amode(g, "CMP", p, 1, false, true);
            if (size == RK_D) return put_amode(g, "CPD", p, 2, true, false);
            if (size == RK_X) return put_amode(g, "CPX", p, 2, true, false);
            if (size == RK_Y) return put_amode(g, "CPY", p, 2, true, false);
            break;
        default:
            break;
    }
    // A combination of operation and size that has no form above arrives here. The text takes the
    // place of the mnemonic, so the problem shows up in the assembler output.
    put_amode(g, "--No Opnd in Put Binary", p, size, false, false);
}

// ---- loads and stores --------------------------------------------------------------------------

void put_load(Cg& g, int kind, const AddrMode* p) {
    if (!p) {
        cg_fault(g, "\n---> CODEGEN: put_load\n");
        return;
    }
    // Loading one of these modes means loading an address, not the contents. A copy is given the
    // matching memory mode and handed to put_lea, which leaves the operand in the record
    // unchanged.
    if (p->mode == am_adrloc || p->mode == am_adrglob) {
        AddrMode q = *p;
        q.mode = p->mode == am_adrloc ? am_loc : am_glob;
        return put_lea(g, kind, &q);
    }
    switch (kind) {
        case RK_D:
            if (p->mode == am_xreg) return cg_text(g, "\tTFR\tX,D\n");
            // CLRA and CLRB take two bytes where LDD #0 takes three. They also clear the carry
            // flag, which LDD leaves as it was, so code that keeps a carry across a load must
            // allow for this.
            if (is_zero_imm(p)) return cg_text(g, "\tCLRA\n\tCLRB\n");
            return put_amode(g, "LDD", p, 2, true, false);
        case RK_B:
            if (is_zero_imm(p)) return cg_text(g, "\tCLRB\n");
            // The mnemonic already names the accumulator, so split stays off; with it on, a second
            // letter would be added.
            return put_amode(g, "LDAB", p, 1, false, false);
        case RK_A:
            if (is_zero_imm(p)) return cg_text(g, "\tCLRA\n");
            return put_amode(g, "LDAA", p, 1, false, false);
        case RK_X:
            return put_amode(g, "LDX", p, 2, true, false);
        case RK_Y:
            return put_amode(g, "LDY", p, 2, true, false);
        default:
            cg_invalid_mode(g, "put_load", p, kind);
    }
}

void put_store(Cg& g, int kind, const AddrMode* p) {
    if (!p) return cg_invalid_mode(g, "put_lea", p, kind);
    // A constant as a destination is an absolute address. Changing the mode on a copy makes
    // put_amode print it without the #, since a store has no immediate form.
    AddrMode q = *p;
    if (q.mode == am_imm) q.mode = am_glob;
    switch (kind) {
        case RK_B:
            return put_amode(g, "STAB", &q, 1, false, false);
        case RK_A:
            return put_amode(g, "STAA", &q, 1, false, false);
        case RK_D:
            return put_amode(g, "STD", &q, 2, true, false);
        case RK_X:
            return put_amode(g, "STX", &q, 2, true, false);
        case RK_Y:
            return put_amode(g, "STY", &q, 2, true, false);
        default:
            cg_invalid_mode(g, "put_store", p, kind);
    }
}

namespace {

// The 16-bit load or store of a register; nullptr where it has none.
const char* word_mnemonic(int kind, bool store) {
    switch (kind) {
        case RK_D:
            return store ? "STD" : "LDD";
        case RK_X:
            return store ? "STX" : "LDX";
        case RK_Y:
            return store ? "STY" : "LDY";
        default:
            return nullptr;
    }
}

// One half of a 32-bit access; a zero constant loads by clearing D.
void put_half(Cg& g, int kind, const AddrMode* p, bool store, bool high, const char* who) {
    // The shortcut covers just loads into D, as X and Y have no clear instruction. Neither half of
    // a zero constant needs to be told apart, so high is not looked at.
    if (!store && kind == RK_D && p && p->mode == am_imm && cc_is_zero_const(p->leaf))
        return cg_text(g, "\tCLRA\n\tCLRB\n");
    const char* mn = word_mnemonic(kind, store);
    // B, A and other kinds without a 16-bit instruction end here and are reported under the
    // caller's name.
    if (!mn) return cg_invalid_mode(g, who, p, kind);
    if (high)
        put_amode_high(g, mn, p);
    else
        put_amode_low(g, mn, p);
}

}  // namespace

void put_loadlow(Cg& g, int kind, const AddrMode* p) {
    put_half(g, kind, p, false, false, "put_loadlow");
}

void put_loadhigh(Cg& g, int kind, const AddrMode* p) {
    put_half(g, kind, p, false, true, "put_loadhigh");
}

void put_storelow(Cg& g, int kind, const AddrMode* p) {
    put_half(g, kind, p, true, false, "put_storelow");
}

void put_storehigh(Cg& g, int kind, const AddrMode* p) {
    put_half(g, kind, p, true, true, "put_storelow");
}

void put_lea(Cg& g, int kind, const AddrMode* p) {
    // Puts the address of the operand into a register. For indirect modes that address is itself
    // stored in memory, so those cases become ordinary loads of the pointer.
    if (!p) return cg_fault(g, "\tNO MODE for LEA\n");
    bool d = kind == RK_D, x = kind == RK_X, y = kind == RK_Y;
    switch (p->mode) {
        case am_xack:
            if (d) {
                // There is no LEA into D, so X is copied and the offset added. ADDD changes the
                // condition codes while LEAX does not, so the D path cannot be used where flags
                // must survive.
                cg_text(g, " tfr x,d\n");
                if (N(p) != 0) cg_printf(g, " addd #%d\n", N(p));
            } else if (x)
                cg_printf(g, "\tLEAX\t%s\n", indexed(g, p, N(p)).c_str());
            else if (y)
                cg_text(g, " tfr x,y\n");
            else
                cg_invalid_mode(g, "put_lea/xack", p, kind);
            return;
        case am_ixack:
            // The pointer stored at n,X is already the wanted address, so it is loaded without
            // brackets.
            if (d)
                cg_printf(g, " ldd %d,x\n", N(p));
            else if (x)
                cg_printf(g, " ldx %d,x\n", N(p));
            else
                cg_invalid_mode(g, "put_lea/ixack", p, kind);
            return;
        case am_yack:
            if (d) {
                cg_text(g, " tfr y,d\n");
                if (N(p) != 0) cg_printf(g, " addd #%d\n", N(p));
            } else if (x)
                cg_text(g, " tfr y,x\n");
            else if (!y)
                cg_invalid_mode(g, "put_lea/yack", p, kind);
            return;
        case am_glob:
        case am_imm:
            // The address of a global is a constant, so it is loaded as an immediate.
            if (d)
                cg_printf(g, " ldd #%s\n", K(g, p).c_str());
            else if (x)
                cg_printf(g, "\tLDX\t#%s\n", K(g, p).c_str());
            else if (y)
                cg_printf(g, "\tLDY\t#%s\n", K(g, p).c_str());
            else
                cg_invalid_mode(g, "put_lea/imm", p, kind);
            return;
        case am_loc: {
            // D needs a copy of SP followed by an add or subtract. The sign chooses the
            // instruction so that the printed number is positive: an offset of -6 becomes subd #6,
            // and offset 0 needs the copy alone.
            int o = cc_frame_offset(g, p);
            if (d) {
                cg_text(g, " tfr sp,d\n");
                if (o > 0)
                    cg_printf(g, " addd #%d\n", o);
                else if (o < 0)
                    cg_printf(g, " subd #%d\n", -o);
            } else if (x)
                cg_printf(g, "\tLEAX\t%d,%s\n", o, fr(g));
            else if (y)
                cg_printf(g, "\tLEAY\t%d,%s\n", o, fr(g));
            else
                cg_invalid_mode(g, "put_lea/loc", p, kind);
            return;
        }
        case am_locind: {
            int o = cc_frame_offset(g, p);
            // The frame slot holds the pointer, so a load from the slot gives the address the
            // operand refers to.
            if (d || x || y)
                cg_printf(g, "\tLD%s\t%d,%s\n", d ? "D" : x ? "X" : "Y", o, fr(g));
            else
                cg_fault(g, "INVALID LEA LOCADR\n");
            return;
        }
        case am_globind:
            if (d || x || y)
                cg_printf(g, "\tLD%s\t%s\n", d ? "D" : x ? "X" : "Y", K(g, p).c_str());
            else
                cg_fault(g, "INVALID LEA GLOBAL INDIRECT\n");
            return;
        case am_dxsum:
            // The three D-indexed modes differ by one level each: am_dxsum is the sum D+X itself,
            // am_dxack is the word stored at D+X, and am_idxack follows that word once more. X is
            // the one target supported for them.
            if (x)
                cg_text(g, "\tLEAX\tD,X\n");
            else
                cg_invalid_mode(g, "put_lea/adxack", p, kind);
            return;
        case am_dxack:
            if (x)
                cg_text(g, "\tLDX\tD,X\n");
            else
                cg_invalid_mode(g, "put_lea/dxack", p, kind);
            return;
        case am_idxack:
            if (x)
                cg_text(g, "\tLDX\t[D,X]\n");
            else
                cg_invalid_mode(g, "put_lea/idxack", p, kind);
            return;
        case am_tos:
            // The address of the top of the stack is SP itself, so a register transfer is enough.
            if (d)
                cg_text(g, " tfr sp,d\n");
            else if (x)
                cg_text(g, " tfr sp,x\n");
            else
                cg_fault(g, "INVALID LEA TOS\n");
            return;
        default:
            cg_invalid_mode(g, "put_lea", p, kind);
    }
}

// ---- moves -----------------------------------------------------------------------------------

namespace {

// Indexed operands of MOVB/MOVW take a 5-bit offset on the HCS12 (a 16-bit one on the HCS12X).
bool move_offset_ok(const Cg& g, int off) {
    if (cc_family(g.c) == kit::CpuFamily::kHcs12x) return off >= -32768 && off <= 32767;
    return off >= -16 && off <= 15;
}

// Bytes beyond the first that a move of this part touches (a long moves two words).
bool movable(const Cg& g, const AddrMode* p, bool lng) {
    if (!p) return false;
    switch (p->mode) {
        case am_xack: {
            // move_operand prints X operands as a plain number followed by ,x, so an operand with
            // a symbolic base or one that goes through Y cannot be expressed and is refused.
            if (has_base(p) || p->reg == RK_Y) return false;
            // A long uses n and n + 2, and both must fit. On the plain HCS12, offset 14 is
            // accepted for a word, but a long would also need 16, which is past the limit of 15.
            return move_offset_ok(g, N(p)) && (!lng || move_offset_ok(g, N(p) + 2));
        }
        case am_loc: {
            // The result depends on the push depth at the time of the question. It must be asked
            // at the same depth at which the move is written, or an offset accepted earlier may no
            // longer fit.
            int o = cc_frame_offset(g, p);
            return move_offset_ok(g, o) && (!lng || move_offset_ok(g, o + 2));
        }
        case am_adrglob:
        case am_glob:
        case am_imm:
        case am_tos:
            return true;
        case am_autoinc:
            // put_movelong handles stepping operands itself before it calls this function, so a
            // long is refused here.
            return !lng;
        default:
            return false;
    }
}

std::string move_operand(Cg& g, const AddrMode* p, int part) {
    bool low = part == 3 || part == 4;
    switch (p->mode) {
        case am_xack:
            return kit::format("%d,x", N(p) + (low ? 2 : 0));
        case am_adrglob:
        case am_imm:
            return std::string("#").append(K(g, p));
        case am_glob:
            return (low ? "2+" : "") + K(g, p);
        case am_loc:
            return kit::format("%d,%s", cc_frame_offset(g, p) + (low ? 2 : 0),
                               g.c.output.frame_reg.c_str());
        case am_tos:
            return part == 1 ? "1,SP-" : "2,SP-";
        case am_autoinc:
            return kit::format("%d,%s%s", part == 1 ? 1 : 2, p->reg == RK_Y ? "Y" : "X",
                               p->step >= 1 ? "+" : "-");
        default:
            return "???";
    }
}

void put_movelong(Cg& g, const AddrMode* src, const AddrMode* dst) {
    // Stepping operands are supported just in pairs. The texts are fixed sequences that copy the
    // high word and then the low word while moving the pointers.
    if ((src && src->mode == am_autoinc) || (dst && dst->mode == am_autoinc)) {
        bool sd = src && src->step < 0, dd = dst && dst->step < 0;
        bool sy = src && src->reg == RK_Y;
        if (!src || !dst || src->mode != am_autoinc || dst->mode != am_autoinc) {
            cg_fault(g, "-- curious move long combination\n");
        } else if (sd && dd) {
            // Moving down still copies upwards within the long. The pointer goes up 2 after the
            // high word and down 6 after the low word, a net change of -4: starting at 100, it
            // reads 100 and 102 and ends at 96.
            cg_text(g, "\tMOVW\t2,y+,2,x+\n\tMOVW\t6,y-,6,x-\n");
        } else if (sd) {
            // Here the source ends 4 below its start and the destination 4 above. The two texts
            // differ in which of X and Y is the source.
            cg_text(g, sy ? "\tMOVW\t2,y+,2,x+\n\tMOVW\t6,y-,2,x+\n"
                          : "\tMOVW\t2,x+,2,y+\n\tMOVW\t6,x-,2,y+\n");
        } else if (dd) {
            // The mirror case: the source ends 4 above its start and the destination 4 below.
            cg_text(g, sy ? "\tMOVW\t2,y+,2,x+\n\tMOVW\t2,y+,6,x-\n"
                          : "\tMOVW\t2,x+,2,y+\n\tMOVW\t2,x+,6,y-\n");
        } else {
            cg_text(g, "\tMOVW\t2,y+,2,x+\n\tMOVW\t2,y+,2,x+\n");
        }
        return;
    }
    // movable() refuses null, and it is called on dst before dst->mode is read, so the order of
    // these tests matters. An immediate passes movable() because it can be a source, hence the
    // separate refusal as a destination.
    if (!movable(g, src, true) || !movable(g, dst, true) || dst->mode == am_imm ||
        dst->mode == am_adrglob) {
        cg_invalid_mode(g, "put movelong source is", src, 4);
        return;
    }
    std::string hs, ls;
    if (src->mode == am_imm || src->mode == am_adrglob) {
        // An integer keeps all 32 bits here, whatever size its node says.
        std::string k = int_imm(src) ? kit::format("$%X", const_bits(src)) : K(g, src);
        // The assembler does the cutting, so symbols work as well as numbers. For 0x12345678 the
        // first move stores $1234 and the second $5678.
        hs = "#(" + k + ">>16)&0xFFFF";
        ls = "#(" + k + "&$FFFF)";
    } else {
        hs = move_operand(g, src, 2);
        ls = move_operand(g, src, 4);
    }
    cg_printf(g, "\tMOVW\t%s,%s\n\tMOVW\t%s,%s\n", hs.c_str(), move_operand(g, dst, 2).c_str(),
              ls.c_str(), move_operand(g, dst, 4).c_str());
}

void put_move(Cg& g, const InsnRecord* r) {
    const AddrMode* src = r->op1;
    const AddrMode* dst = r->op2;
    if (r->size == 4) return put_movelong(g, src, dst);
    // Sizes other than 1 and 4 are treated as a word.
    int size = r->size == 1 ? 1 : 2;
    // MOVB and MOVW copy from memory to memory without using a register or changing the flags. The
    // destination needs its own test for immediates, which movable() accepts because they can be a
    // source.
    if (movable(g, src, false) && movable(g, dst, false) && dst->mode != am_imm &&
        dst->mode != am_adrglob) {
        cg_printf(g, "\t%s\t%s,%s\n", size == 1 ? "MOVB" : "MOVW",
                  move_operand(g, src, size).c_str(), move_operand(g, dst, size).c_str());
        return;
    }
    // The fallback goes through B or D, so it overwrites that register and sets the flags. Whoever
    // plans the registers can ask cc_is_move_operand beforehand whether an operand fits a direct
    // move.
    put_load(g, size == 1 ? RK_B : RK_D, src);
    put_store(g, size == 1 ? RK_B : RK_D, dst);
}

// ---- shifts ----------------------------------------------------------------------------------

bool right_shift(int op) {
    // Tells which byte of a 16-bit value in memory has to be shifted first; see shift_step.
    return op == op_lsr || op == op_asr || op == op_ror || op == op_lsr_alt || op == op_asr_alt;
}

std::string byte_text(Cg& g, const AddrMode* p, int off) {
    switch (p->mode) {
        case am_xack:
        case am_yack:
            return indexed(g, p, N(p) + off);
        case am_loc:
            return kit::format("%d,%s", cc_frame_offset(g, p) + off, g.c.output.frame_reg.c_str());
        case am_glob:
            return off ? kit::format("%d+", off) + K(g, p) : K(g, p);
        default:
            return "???";
    }
}

void shift_step(Cg& g, int size, const AddrMode* p, int op) {
    const char* mn = cc_shift_mnemonic(op);
    // Shifts by one bit. In D, an arithmetic right shift takes two instructions: ASRA keeps the
    // sign and leaves its lowest bit in the carry, and RORB takes that bit in at the top of B.
    if (in_register(p)) {
        if (size == 1) return cg_printf(g, " %sB\n", mn);
        if (op == op_asr || op == op_asr_alt) return cg_text(g, "\tASRA\n\tRORB\n");
        if (op == op_lsr || op == op_lsr_alt) return cg_text(g, "\tLSRD\n");
        return cg_text(g, "\tLSLD\n");
    }
    if (size == 1) return put_amode(g, mn, p, 1, false, false);
    // The carry takes a bit from one byte to the next, so a right shift starts with the high byte
    // and a left shift with the low byte. Shifting 0x0180 right turns 0x01 into 0x00 with carry
    // set, and ROR makes 0x80 into 0xC0, giving 0x00C0.
    if (right_shift(op))
        cg_printf(g, "\t%s\t%s\n\tROR\t%s\n", mn, byte_text(g, p, 0).c_str(),
                  byte_text(g, p, 1).c_str());
    else
        cg_printf(g, "\t%s\t%s\n\tROL\t%s\n", mn, byte_text(g, p, 1).c_str(),
                  byte_text(g, p, 0).c_str());
}

void shift16_loop(Cg& g, const AddrMode* p, int op) {
    // Expects the count in X and uses it up. Both labels are taken at the start because the exit
    // is named before it is placed.
    unsigned l = static_cast<unsigned>(cc_next_label(g));
    unsigned l2 = static_cast<unsigned>(cc_next_label(g));
    cg_label(g, l);
    // The count is tested before the first shift, so a count of 0 leaves the value unchanged. With
    // the value in D, TBEQ leaves as soon as D is zero, since further shifts would not change it.
    cg_printf(g, "\tCPX\t#0\n\tBEQ\t_%u\n\tTBEQ\tD,_%u\n\tDEX\n", l2, l2);
    shift_step(g, 2, p, op);
    cg_printf(g, "\tBRA\t_%u\n", l);
    cg_label(g, l2);
}

// The count in A is not masked: a byte shifted 8 or more times is 0 (or its sign), as in C
// where the byte is shifted as an int.
void shift8_loop(Cg& g, const AddrMode* p, int op) {
    unsigned l = static_cast<unsigned>(cc_next_label(g));
    unsigned l2 = static_cast<unsigned>(cc_next_label(g));
    // The BEQ at the loop head needs the zero flag of A on each pass. TSTA provides it for the
    // first pass and DECA for the later ones; BRA does not change flags, so nothing may be put
    // between DECA and BRA that does.
    cg_text(g, "\tTSTA\n");
    cg_label(g, l);
    cg_printf(g, "\tBEQ\t_%u\n", l2);
    shift_step(g, 1, p, op);
    cg_printf(g, "\tDECA\n\tBRA\t_%u", l);
    cg_label(g, l2);
}

void put_shift(Cg& g, const InsnRecord* r) {
    const AddrMode* count = r->op1;
    const AddrMode* target = r->op2;
    if (r->size == 1) {
        if (!target && !count) return cg_fault(g, "\n---> CODEGEN: put_shift8\n");
        if (int_imm(count)) {
            // A constant count is unrolled into that many single shifts, and a count of zero or
            // below writes nothing.
            for (int i = 0; i < N(count); ++i) shift_step(g, 1, target, r->op);
        } else if (count && count->mode == am_ack) {
            // A count held in a register is expected in A, where shift8_loop counts it down.
            shift8_loop(g, target, r->op);
        } else {
            cg_fault(g, "\n---> CODEGEN: put_load\n");
        }
        return;
    }
    if (int_imm(count)) {
        for (int i = 0; i < N(count); ++i) shift_step(g, 2, target, r->op);
        return;
    }
    // A count that is not an integer constant is not loaded here. It must already be in X when
    // this code runs.
    shift16_loop(g, target, r->op);
}

void put_shiftloop(Cg& g, const InsnRecord* r) {
    // The operation gives the width, and the size field holds the shift operation to repeat, not a
    // number of bytes.
    bool word = r->op == op_shiftloop16;
    int sop = r->size;
    const AddrMode* count = r->op1;
    const AddrMode* target = r->op2;
    const char* mn = cc_shift_mnemonic(sop);
    if (!target) return cg_fault(g, "\n---> CODEGEN: put_shift8\n");
    bool konst = int_imm(count);
    int k = konst ? N(count) : 0;
    if (konst && k <= 0) return;
    if (target->mode == am_xack) {
        if (!konst) {
            unsigned l = static_cast<unsigned>(cc_next_label(g));
            cg_label(g, l);
            // The shift comes before DBNE, so the count in D or B must be at least 1 on entry.
            // Starting from 0, the counter would wrap round.
            shift_step(g, word ? 2 : 1, target, sop);
            cg_printf(g, "\tDBNE\t%s,_%u\n", word ? "D" : "B", l);
        } else if (k <= 4) {
            // Short constant shifts are written out directly on the memory operand, which leaves
            // the other registers alone.
            for (int i = 0; i < k; ++i) shift_step(g, word ? 2 : 1, target, sop);
        } else if (word) {
            // X is needed both as the address and as the loop count. The value is therefore read
            // into D first, X is saved on the stack during the loop, and it is restored before the
            // store.
            cg_printf(g, " ldd ,x\n pshx\n ldx #%d\n", k);
            shift16_loop(g, nullptr, sop);
            cg_text(g, " pulx\n std ,x\n");
        } else {
            unsigned l = static_cast<unsigned>(cc_next_label(g));
            unsigned l2 = static_cast<unsigned>(cc_next_label(g));
            std::string lower = mn;
            // Setting bit 0x20 turns an ASCII capital into its small letter, so ASL becomes asl.
            for (char& ch : lower) ch = static_cast<char>(ch | 0x20);
            cg_printf(g, " ldaa #%d\n", k);
            cg_label(g, l);
            // A counts the shifts down. The loop also ends early when the shifted byte becomes
            // zero, because further shifts would leave it at zero.
            cg_printf(g, " %s ,x\n beq _%u\n deca\n bne _%u\n", lower.c_str(), l2, l);
            cg_label(g, l2);
        }
        return;
    }
    if (!konst) {
        if (word) {
            // The count arrives in D but shift16_loop wants it in X. It has to be moved before
            // put_load overwrites D with the value.
            cg_text(g, " xgdx\n");
            put_load(g, RK_D, target);
            shift16_loop(g, nullptr, sop);
            put_store(g, RK_D, target);
        } else {
            // The same order for a byte: the count goes from B to A, where shift8_loop expects it,
            // before B is loaded with the value.
            cg_text(g, " tfr b,a\n");
            put_load(g, RK_B, target);
            shift8_loop(g, nullptr, sop);
            put_store(g, RK_B, target);
        }
    } else if (k <= 6) {
        // Up to 6 steps are written out on the operand in place. Longer shifts load the value,
        // loop in the register and store the result once, which overwrites D and also X or A.
        for (int i = 0; i < k; ++i) shift_step(g, word ? 2 : 1, target, sop);
    } else if (word) {
        put_load(g, RK_D, target);
        cg_printf(g, " ldx #%d\n", k);
        shift16_loop(g, nullptr, sop);
        put_store(g, RK_D, target);
    } else {
        put_load(g, RK_B, target);
        cg_printf(g, " ldaa #%d\n", k);
        shift8_loop(g, nullptr, sop);
        put_store(g, RK_B, target);
    }
}

// ---- block copies ----------------------------------------------------------------------------

void put_blockmove(Cg& g, const InsnRecord* r) {
    // One of X and Y points to the source and the other to the destination. The mode of the first
    // operand decides which, so both pointers must be set up before this runs.
    bool src_x = r->op1 && cc_is_x_mode(r->op1->mode);
    const char* s = src_x ? "x" : "y";
    const char* d = src_x ? "y" : "x";
    int n = r->size;
    if (n <= 8) {
        // Blocks of up to 8 bytes are copied without a loop. Seven bytes take three MOVW
        // instructions here and the MOVB at the end.
        for (int i = 0; i < n / 2; ++i) cg_printf(g, "\tMOVW\t2,%s+,2,%s+\n", s, d);
    } else {
        unsigned l = static_cast<unsigned>(cc_next_label(g));
        // D must hold the byte count on entry. LSRD halves it into a word count, and DBNE counts
        // that down to zero.
        cg_text(g, "\tLSRD\n");
        cg_label(g, l);
        cg_printf(g, "\tMOVW\t2,%s+,2,%s+\n\tDBNE\tD,_%u\n", s, d, l);
    }
    // The word moves have left both pointers on the last odd byte, so offset 0 is correct
    // whichever branch ran.
    if (n & 1) cg_printf(g, "\tMOVB\t0,%s,0,%s\n", s, d);
}

void put_blockpush(Cg& g, const InsnRecord* r) {
    if (r->size <= 1) {  // DBNE from 0 would run 65,536 times
        cg_text(g, "\tMOVB\t0,X,0,SP\n");
        return;
    }
    unsigned l = static_cast<unsigned>(cc_next_label(g));
    // Copies from X to SP at matching offsets, from the last byte down. For 4 bytes D runs 3, 2,
    // 1; DBNE stops at 0, so byte 0 gets its own MOVB. SP does not move here, so the room must be
    // reserved beforehand, and D is overwritten.
    cg_printf(g, "\tLDD\t#%d\n", r->size - 1);
    cg_label(g, l);
    cg_printf(g, "\tMOVB\tD,X,D,SP\n\tDBNE\tD,_%u\n\tMOVB\t0,X,0,SP\n", l);
}

// ---- small groups ----------------------------------------------------------------------------

void put_neg(Cg& g, const InsnRecord* r) {
    if (!in_register(r->op1)) cg_text(g, "\tNEG16\n");
    // For a word, NEGB sets the carry when B is not zero, and SBCA takes that borrow from A:
    // 0x0102 becomes FF and FE, then 0xFEFE. A long is complemented in Y and D and increased by 1.
    // There, BCC .+3 passes over its own two bytes and the one-byte INY, so Y is raised just on a
    // carry.
    if (r->size == 1)
        cg_text(g, "\tNEGB\n");
    else if (r->size == 4)
        cg_text(g,
                "\tXGDY\n\tCOMA\n\tCOMB\n\tXGDY\n\tCOMA\n\tCOMB\n\tADDD\t#1\n\tBCC\t.+3\n\tINY\n");
    else
        cg_text(g, "\tNEGA\n\tNEGB\n\tSBCA\t#0\n");
}

void put_com(Cg& g, const InsnRecord* r) {
    // For a long, D is complemented in both exchange positions, and the second exchange puts the
    // high word back into Y.
    if (r->size == 1)
        cg_text(g, "\tCOMB\n");
    else if (r->size == 4)
        cg_text(g, "\tEXG\tD,Y\n\tCOMA\n\tCOMB\n\tEXG\tD,Y\n\tCOMA\n\tCOMB\n");
    else
        cg_text(g, "\tCOMA\n\tCOMB\n");
}

void put_clr(Cg& g, const InsnRecord* r) {
    const AddrMode* p = r->op1;
    // Without an operand, size is the kind of the register to clear. With one, it is a number of
    // bytes.
    if (!p) {
        switch (r->size) {
            case RK_B:
                return cg_text(g, "\tCLRB\n");
            case RK_D:
                return cg_text(g, "\tCLRA\n\tCLRB\n");
            case RK_X:
                return cg_text(g, "\tLDX\t#0\n");
            case RK_Y:
                return cg_text(g, "\tLDY\t#0\n");
            case RK_A:
                return cg_text(g, "\tCLRA\n");
            default:
                return cg_fault(g, "-CGERR op_clr\n");
        }
    }
    if (p->mode == am_dack) return cg_text(g, "\tclrb\n\tclra\n\tldy\t#0\n");
    if (p->mode == am_ack) {
        cg_text(g, "\tclrb\n");
        if (r->size != 1) cg_text(g, "\tclra\n");
        return;
    }
    if (p->mode == am_xreg) return cg_text(g, "\tldx #0\n");
    // CLR works on single bytes. With both flags off, put_amode writes it once for each byte of a
    // 2-byte operand in frame, global or indexed memory.
    put_amode(g, "CLR", p, r->size, false, false);
}

void put_tst(Cg& g, const InsnRecord* r) {
    const AddrMode* p = r->op1;
    if (r->size == 1) {
        if (in_register(p))
            cg_text(g, "\tTSTB\n");
        else
            put_amode(g, "TST", p, 1, false, false);
        return;
    }
    if (r->size == 4 || (p && p->mode == am_dack)) {
        // Z ends up set just when Y and D are both zero, and N is cleared for a nonzero value, so
        // Z is the flag to use. The branch distances count instruction bytes: BNE .+7 passes over
        // itself (2), CPD (3) and BEQ (2) to reach ANDCC. Changing an instruction here means
        // working them out again.
        cg_text(g, "\tCPY\t#0\n\tBNE\t.+7\n\tCPD\t#0\n\tBEQ\t.+4\n\tANDCC\t#%11110111\n");
        return;
    }
    if (!p) return cg_text(g, "\tCPD\t#0\n");
    if (p->mode == am_xreg) return cg_text(g, "\tCPX\t#0\n");
    if (p->mode == 6) return cg_text(g, "\tCPY\t#0\n");
    if (p->mode == am_ack) return cg_text(g, "\tCPD\t#0\n");
    // A word in memory is tested by loading it, so D is overwritten.
    put_load(g, RK_D, p);
    cg_text(g, "\tCPD\t#0\n");
}

void put_jsr(Cg& g, const AddrMode* p) {
    if (!p) return cg_fault(g, "-CGERR op_jsr\n");
    // am_xreg means X plus an offset is the function's address, so the call is direct. am_xack,
    // am_glob and am_loc name a place that holds the address, so they need brackets. am_dxsum and
    // am_dxack differ in the same way.
    switch (p->mode) {
        case am_xreg:
            return cg_printf(g, "\tJSR\t%s\n", indexed(g, p, N(p)).c_str());
        case am_xack:
            return cg_printf(g, "\tJSR\t[%s]\n", indexed(g, p, N(p)).c_str());
        case am_glob:
            return cg_printf(g, "\tJSR\t[%s,PCR]\n", K(g, p).c_str());
        case am_loc:
            return cg_printf(g, "\tJSR\t[%d,%s]\n", cc_frame_offset(g, p), fr(g));
        case am_imm:
            return cg_printf(g, "\tJSR\t%s\n", K(g, p).c_str());
        case am_dxsum:
            return cg_text(g, "\tJSR\tD,X\n");
        case am_dxack:
            return cg_text(g, "\tJSR\t[D,X]\n");
        default:
            return cg_fault(g, "-CGERR op_jsr\n");
    }
}

// Returns nullptr for an operation that is not a branch, jump or return. cc_put_insn uses that to
// decide whether to go on to its main switch.
const char* branch_mnemonic(int op) {
    switch (op) {
        case op_lbeq:
            return "LBEQ";
        case op_lbhi:
            return "LBHI";
        case op_lbcc:
            return "LBCC";
        case op_lbcs:
            return "LBCS";
        case op_lbls:
            return "LBLS";
        case op_lbne:
            return "LBNE";
        case op_lblt:
            return "LBLT";
        case op_lble:
            return "LBLE";
        case op_lbgt:
            return "LBGT";
        case op_lbge:
            return "LBGE";
        case op_lbmi:
            return "LBMI";
        case op_lbpl:
            return "LBPL";
        case op_beq:
            return "BEQ";
        case op_bhi:
            return "BHI";
        case op_bcc:
            return "BCC";
        case op_bcs:
            return "BCS";
        case op_bls:
            return "BLS";
        case op_bne:
            return "BNE";
        case op_blt:
            return "BLT";
        case op_ble:
            return "BLE";
        case op_bgt:
            return "BGT";
        case op_bge:
            return "BGE";
        case op_bmi:
            return "BMI";
        case op_bpl:
            return "BPL";
        case op_jmp:
            return "JMP";
        case op_rts:
            return "RTS";
        case op_rtc:
            return "RTC";
        case op_rti:
            return "RTI";
        case op_lbra:
            return "LBRA";
        case op_bra:
            return "BRA";
        default:
            return nullptr;
    }
}

// The HCS12X model names the low byte of X in a transfer to B (XL,B).
const char* pair_text(int code, bool hcs12x) {
    switch (code) {
        case 1:
            return "X,D";
        case 2:
            return "D,X";
        case 3:
            return "A,B";
        case 4:
            return "B,A";
        case 6:
            return "X,Y";
        case 7:
            return "D,Y";
        case 9:
            return "Y,D";
        case 12:
            return hcs12x ? "XL,B" : "X,B";
        default:
            return nullptr;
    }
}

}  // namespace

// Answers for a byte or word move. A long can still be refused, because its second word lies 2
// bytes further and must also fit the offset range.
bool cc_is_move_operand(const Cg& g, const AddrMode* p) { return movable(g, p, false); }

// Gives the stem without a register letter. shift_step adds B for a register and uses the stem as
// it is for memory.
const char* cc_shift_mnemonic(int op) {
    switch (op) {
        case op_asl:
        case op_asl_alt:
            return "ASL";
        case op_lsr:
        case op_lsr_alt:
            return "LSR";
        case op_asr:
        case op_asr_alt:
            return "ASR";
        case op_rol:
            return "ROL";
        case op_ror:
            return "ROR";
        default:
            return "?";
    }
}

// ---- the dispatcher --------------------------------------------------------------------------

void cc_put_insn(Cg& g, InsnRecord* r, bool live) {
    // Set before the live test, so it names the current record even when no instruction is written
    // for it.
    g.put = r;
    // A record that is not live leaves just a marker comment in the text. Its effect on push_depth
    // is skipped as well.
    if (!live) {
        cg_end_line(g);
        cg_text(g, "\n;R\n");
        return;
    }
    cg_end_line(g);
    const AddrMode* p = r->op1;
    // Branches, jumps and returns are tried first. An operand is printed as a single word operand,
    // and without one, as for RTS, the mnemonic stands alone.
    if (const char* mn = branch_mnemonic(r->op)) {
        if (p)
            put_amode(g, mn, p, 2, true, false);
        else
            cg_printf(g, "\t%s\n", mn);
        return;
    }
    switch (r->op) {
        case op_move:
            return put_move(g, r);
        case op_add:
        case op_sub:
        case op_and:
        case op_and_alt:
        case op_ora:
        case op_eor:
        case op_cmp:
            return put_binary(g, r->op, p, r->size);
        case op_orab:
            // With a zero high byte, ORAB is written even for the constant 0, where put_binary
            // would write nothing. The flags are therefore set from B in this case.
            if (r->size == 2 && int_imm(p) && ((const_bits(p) >> 8) & 0xFF) == 0)
                return cg_printf(g, "\tORAB\t#$%2.2X\n", const_bits(p) & 0xFF);
            return put_binary(g, op_ora, p, r->size);
        case op_emuls:
        case op_emuls_alt:
            return cg_text(g, "\tEMULS\n");
        case op_emul:
        case op_emul_alt:
            return cg_text(g, "\tEMUL\n");
        case op_mul:
            return cg_text(g, "\tMUL\n");
        case op_idiv:
        case op_idiv_alt:
        case op_idiv_alt2:
            return cg_text(g, "\tIDIV\n");
        case op_idivs:
        case op_idivs_alt:
        case op_idivs_alt2:
            return cg_text(g, "\tIDIVS\n");
        case op_ediv:
        case op_ediv_alt:
            return cg_text(g, "\tEDIV\n");
        case op_edivs:
        case op_edivs_alt:
            return cg_text(g, "\tEDIVS\n");
        case op_tfr:
        case op_exg: {
            // For these two operations size is a code for the register pair, not a width. A code
            // that pair_text does not list is a fault.
            const char* t = pair_text(r->size, cc_family(g.c) == kit::CpuFamily::kHcs12x);
            if (!t) return cg_fault(g, r->op == op_tfr ? "-CGERR op_tfr\n" : "-CGERR op_exg\n");
            return cg_printf(g, "\t%s\t%s\n", r->op == op_tfr ? "TFR" : "EXG", t);
        }
        case op_exg_dy:
            return cg_text(g, "\tEXG D,Y\n");
        case op_exg_xy:
            return cg_text(g, "\tEXG\tX,Y\n");
        case op_asl:
        case op_lsr:
        case op_asr:
        case op_rol:
        case op_ror:
            return put_shift(g, r);
        case op_jsr:
            return put_jsr(g, p);
        case op_tst:
            return put_tst(g, r);
        case op_sex:
            switch (r->size) {
                case 7:
                    // Extends the sign of D into Y: Y starts at 0 and DEY makes it 0xFFFF when bit
                    // 7 of A is set. LDY changes the flags, so it must come before BITA. BEQ .+3
                    // passes over itself and the one-byte DEY.
                    return cg_text(g, "\tLDY\t#0\n\tBITA\t#$80\n\tBEQ\t.+3\n\tDEY\n");
                case 8:
                    return cg_text(g, "\tSEX\tB,D\n");
                case 11:
                    return cg_text(g, "\tSEX\tB,Y\n");
                case 12:
                    return cg_text(g, "\tSEX\tB,X\n");
                default:
                    return cg_fault(g, "-CGERR op_sex\n");
            }
        case op_lea:
            return put_lea(g, r->size, p);
        case op_neg:
            return put_neg(g, r);
        case op_com:
            return put_com(g, r);
        case op_clr:
            return put_clr(g, r);
        case op_frame_enter:
        case op_frame_enter_alt:
        case op_frame_leave:
        case op_frame_leave_alt:
        case op_leas: {
            // SP wraps at 16 bits: a frame of up to 65535 bytes is one LEAS of the offset's
            // 16-bit form.
            const int n = static_cast<int16_t>(static_cast<uint16_t>(N(p)));
            // Entering and leaving a frame differ just in the sign of the offset. 40000 is written
            // as -25536, which reaches the same SP modulo 65536. push_depth is not changed here.
            if (n != 0) cg_printf(g, "\tLEAS\t%d,SP\n", n);
            return;
        }
        case op_label:
            return cg_label(g, static_cast<unsigned>(N(p)));
        case op_blank:
            return cg_text(g, "\n");
        case op_nop:
            return cg_text(g, "\tNOP\n");
        case op_inc:
        case op_dec: {
            const char* mn = r->op == op_inc ? "INC" : "DEC";
            if (cc_family(g.c) == kit::CpuFamily::kHcs12x && r->size == 2)
                return put_amode(g, r->op == op_inc ? "INCW" : "DECW", p, 2, true, false);
            return put_amode(g, mn, p, r->size, false, false);
        }
        case op_load:
            // A second operand is an offset added to the constant by the assembler. An offset of 6
            // into X gives LDX #name+6, and a negative offset brings its own minus sign.
            if (r->op2 && (r->size == RK_D || r->size == RK_X)) {
                int32_t off = N(r->op2);
                return cg_printf(g, "\tLD%s\t#%s%s%d\n", r->size == RK_D ? "D" : "X",
                                 K(g, p).c_str(), off >= 0 ? "+" : "", off);
            }
            return put_load(g, r->size, p);
        case op_store:
            return put_store(g, r->size, p);
        case op_loadlow:
            return put_loadlow(g, r->size, p);
        case op_loadhigh:
            return put_loadhigh(g, r->size, p);
        case op_storehigh:
            return put_storehigh(g, r->size, p);
        case op_storelow:
            return put_storelow(g, r->size, p);
        case op_leax:
            // Three forms share this record: an operand gives the offset as text, size 0 means D
            // is the offset, and any other size is the offset itself.
            if (p) return cg_printf(g, "\tLEAX\t%s,X\n", K(g, p).c_str());
            if (r->size == 0) return cg_text(g, "\tLEAX\tD,X\n");
            return cg_printf(g, "\tLEAX\t%d,X\n", r->size);
        case op_leay:
            cg_text(g, "\tLEAY\t");
            // Size selects the operand form here: 0 indexes by D, with the operand's mode choosing
            // X or Y, while 3 and 5 put the constant text before X and Y.
            if (r->size == 0) {
                if (p && p->mode == am_xack)
                    cg_text(g, "D,X");
                else if (p && p->mode == am_yack)
                    cg_text(g, "D,Y");
                return cg_text(g, "\n");
            }
            if (r->size == 3) return cg_printf(g, "%s,X\n", K(g, p).c_str());
            if (r->size == 5) return cg_printf(g, "%s,Y\n", K(g, p).c_str());
            return cg_text(g, "\n");
        case op_clra:
            return cg_text(g, "\tCLRA\n");
        case op_blockmove:
            return put_blockmove(g, r);
        case op_blockpush:
            return put_blockpush(g, r);
        case op_sba:
            return cg_text(g, "\tSBA\n");
        case op_tab:
            return cg_text(g, "\tTAB\n");
        case op_tba:
            return cg_text(g, "\tTBA\n");
        case op_aba:
            return cg_text(g, "\tABA\n");
        case op_cba:
            return cg_text(g, "\tCBA\n");
        case op_pushreg:
        case op_pullreg: {
            // reg_letter answers "?" for a kind it does not know, so the kinds are checked first
            // and an unknown one becomes a fault instead of a wrong mnemonic.
            const char* l = r->size == RK_B || r->size == RK_D || r->size == RK_X ||
                                    r->size == RK_Y || r->size == RK_A || r->size == RK_CCR
                                ? reg_letter(r->size)
                                : nullptr;
            bool push = r->op == op_pushreg;
            if (!l) return cg_fault(g, push ? "-CGERR op_pushreg\n" : "-CGERR op_pullreg\n");
            return cg_printf(g, "\t%s%s\n", push ? "PSH" : "PUL", l);
        }
        case op_pushlong:
            // D goes first, so Y ends up at the lower address. That gives the big-endian layout
            // the long accesses use, with the high word at offset 0 and the low word at offset 2.
            return cg_text(g, "\tPSHD\n\tPSHY\n");
        case op_shiftloop8:
        case op_shiftloop16:
            return put_shiftloop(g, r);
        case op_call:
            // The last 0 is the page operand of CALL.
            if (p && p->mode == am_xreg) return cg_printf(g, "\tCALL\t%d,x,0\n", N(p));
            if (p && p->mode == am_imm) return cg_printf(g, "\tCALL\t%s,0\n", K(g, p).c_str());
            return cg_fault(g, "-CGERR op_call\n");
        case op_cmplong: {
            // Tests for equality alone: Z is set when D matches the low word and Y the high word.
            // For 0x00010002 D is compared with $0002 first; if they differ, BNE .+5 passes over
            // itself and the 3-byte CPY, keeping Z clear.
            uint32_t v = const_bits(p);
            return cg_printf(g, "\tCPD\t#$%4.4lX\n\tBNE\t.+5\n\tCPY\t#$%4.4lX\n",
                             static_cast<unsigned long>(v & 0xFFFF),
                             static_cast<unsigned long>((v >> 16) & 0xFFFF));
        }
        case op_brclr:
        case op_brset: {
            // The second operand is the memory byte, the third the bit mask and the first the
            // label to branch to. The mask is cut to 8 bits because the instruction tests one
            // byte.
            const AddrMode* mem = r->op2;
            cg_printf(
                g, "\t%s\t%s", r->op == op_brclr ? "BRCLR" : "BRSET",
                mem ? (mem->mode == am_xack ? kit::format("%d", N(mem)) : K(g, mem)).c_str() : "?");
            if (mem && mem->mode == am_xack) cg_text(g, ",X");
            return cg_printf(g, ",#0x%2.2X,_%d\n", const_bits(r->op3) & 0xFF,
                             p && p->leaf ? p->leaf->value : 0);
        }
        case op_bset:
        case op_bclr:
            cg_text(g, r->op == op_bset ? "\tBSET\t" : "\tBCLR\t");
            // Size is a byte offset here, not a width. A size of 1 reaches the low byte of a
            // 16-bit variable.
            put_amode_line(g, r->op2, r->size);
            return cg_printf(g, ",#0x%2.2X\n", const_bits(p) & 0xFF);
        case op_bitb:
            return put_amode(g, "BITB", p, 1, false, false);
        case op_eora:
            return cg_printf(g, "\tEORA\t#$%2.2X\n", const_bits(p) & 0xFF);
        case op_eor16:
        case op_ora16: {
            // Offsets 2 and 3 are the low word of a 32-bit operand in memory, high byte first, so
            // they pair with A and then B.
            bool eor = r->op == op_eor16;
            cg_text(g, eor ? "\tEORA\t" : "\tORAA\t");
            put_amode_line(g, p, 2);
            cg_text(g, eor ? "\n\tEORB\t" : "\n\tORAB\t");
            put_amode_line(g, p, 3);
            return cg_text(g, "\n");
        }
        case op_tbeq:
        case op_tbne:
            return cg_printf(g, "\t%s\t%s,_%u\n", r->op == op_tbeq ? "TBEQ" : "TBNE",
                             reg_letter(r->size),
                             p && p->leaf ? static_cast<unsigned>(p->leaf->value) : 0u);
        case op_addlong:
        case op_sublong: {
            // The low word is handled in D, and the carry or borrow then moves Y by one; BCC .+3
            // skips that one-byte step. Adding 0x00018000 gives ADDD #0x8000, a possible INY and
            // LEAY 1,Y, and subtracting it ends with LEAY -1,Y.
            uint32_t v = const_bits(p);
            bool add = r->op == op_addlong;
            cg_printf(g,
                      add ? "\tADDD\t#0x%4.4X\n\tBCC\t.+3\n\tINY\n"
                          : "\tSUBD\t#0x%4.4X\n\tBCC\t.+3\n\tDEY\n",
                      v & 0xFFFF);
            if ((v >> 16) != 0) {
                // the high word added or taken away, as the 16-bit offset it wraps to
                const uint16_t high = static_cast<uint16_t>(add ? v >> 16 : 0u - (v >> 16));
                cg_printf(g, "\tLEAY\t%d,Y\n", static_cast<int>(static_cast<int16_t>(high)));
            }
            return;
        }
        case op_push_depth:
            // The push and pull cases do not touch push_depth, so the records must carry one of
            // these wherever SP moves by a push or pull. After a size of 2, a frame slot printed
            // as 6,SP becomes 8,SP; a negative size undoes it.
            g.c.output.push_depth += r->size;
            return;
        case op_inx:
            return cg_text(g, "\tINX\n");
        case op_dex:
            return cg_text(g, "\tDEX\n");
        case op_iny:
            return cg_text(g, "\tINY\n");
        case op_dey:
            return cg_text(g, "\tDEY\n");
        case op_error:
            return cg_op_error_block(g, r);
        default:
            return cg_printf(g, "\t\tUNKNOWN PUTOP (%d)\n", r->op);
    }
}

}  // namespace ccomp
