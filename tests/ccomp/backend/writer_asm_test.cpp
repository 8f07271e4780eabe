// Every form the instruction writer prints is assembled by our assembler and by the GNU
// assembler (after the mechanical syntax translation), and the bytes must agree.
#include <gtest/gtest.h>

#include "ccomp/gen.h"
#include "tests/ccomp/backend/cg_fixture.h"
#include "tests/ccomp/backend/dual_asm.h"

namespace cgtest {
namespace {

// One row of the form table: a name for failure messages, the processor to assemble for, and a
// function that builds a single instruction record. The test below sets that processor in the code
// generator, has the record built and printed, and hands the text to both assemblers with the same
// number, so printing and assembling cannot be set for different processors. The record is built
// when the test calls make, because it needs a live fixture, while the table is a namespace-scope
// constant that exists before one does.
struct Form {
    const char* name;
    int target;  // 1 HCS12, 2 HCS12X
    InsnRecord* (*make)(CgFixture& f);
};

// Builds a row for the HCS12. The expression goes into a lambda without captures, which is what
// lets it convert to the plain function pointer in make; it can use the parameter f but no other
// local object. Commas in the expression have to sit inside parentheses, since the preprocessor
// takes a comma inside braces or square brackets as the start of another macro argument.
#define F(name, expr)                                             \
    {                                                             \
        name, 1, [](CgFixture& f) -> InsnRecord* { return expr; } \
    }
// Builds a row for the HCS12X, for forms the plain HCS12 has no single instruction for: INCW and
// DECW on memory, and a word move with offsets as far as 60 and 100. Compare the row "move through
// D", which gives op_move an offset of 40 on target 1.
#define FX(name, expr)                                            \
    {                                                             \
        name, 2, [](CgFixture& f) -> InsnRecord* { return expr; } \
    }

// The second argument of rec changes its meaning with the op, so a new row has to follow its op.
// For op_load and op_store it is the register, for op_add and op_and a size in bytes, for op_tfr
// and op_exg the number of a register pair (1 for x,d and 7 for d,y), for the shift loops the
// shift op, and for op_blockmove the byte count. op_cmp mixes two: 1 compares bytes, while RK_D,
// RK_X and RK_Y name the register.
const Form kForms[] = {
    // loads of every register from every operand mode
    F("ldab loc", f.rec(op_load, RK_B, f.loc(-2))),
    F("ldaa glob", f.rec(op_load, RK_A, f.glob("g"))),
    F("ldd imm", f.rec(op_load, RK_D, f.imm(0x1234))),
    F("ldd zero", f.rec(op_load, RK_D, f.imm(0))),
    F("ldab zero", f.rec(op_load, RK_B, f.imm(0))),
    F("ldaa zero", f.rec(op_load, RK_A, f.imm(0))),
    F("ldx xack", f.rec(op_load, RK_X, f.xack(3))),
    F("ldd base xack", f.rec(op_load, RK_D, f.xack(-4, "tab"))),
    F("ldd base xack +", f.rec(op_load, RK_D, f.xack(6, "tab"))),
    F("ldy yack", f.rec(op_load, RK_Y, f.yack(2))),
    F("ldab ixack", f.rec(op_load, RK_B, f.am(am_ixack, 4))),
    F("ldd iyack", f.rec(op_load, RK_D, f.am(am_iyack, 0))),
    F("ldd locind", f.rec(op_load, RK_D,
                          [&] {
                              // The operand is made as a plain local and its mode is changed
                              // afterwards, whereas glob can take the mode as an argument. The
                              // inner lambda is called at once, while the arguments of rec are
                              // being evaluated, so the mode is in place before the record is
                              // built and the captured reference to f cannot outlive the call.
                              auto* p = f.loc(2);
                              p->mode = am_locind;
                              return p;
                          }())),
    F("ldab locind", f.rec(op_load, RK_B,
                           [&] {
                               // Same operand as in the row above, loaded into B instead of D, so
                               // that both the byte and the word load through this mode are
                               // printed.
                               auto* p = f.loc(2);
                               p->mode = am_locind;
                               return p;
                           }())),
    F("ldd globind", f.rec(op_load, RK_D, f.glob("g", am_globind))),
    F("ldd dxack", f.rec(op_load, RK_D, f.am(am_dxack))),
    F("ldab idxack", f.rec(op_load, RK_B, f.am(am_idxack))),
    F("ldd tos", f.rec(op_load, RK_D, f.tos(0))),
    F("ldd tos pull", f.rec(op_load, RK_D, f.tos(1))),
    F("ldab tos pull", f.rec(op_load, RK_B, f.tos(1))),
    F("ldd x+", f.rec(op_load, RK_D, f.autoinc(RK_X, 2))),
    F("ldab y-", f.rec(op_load, RK_B, f.autoinc(RK_Y, -1))),
    F("ldx xreg", f.rec(op_load, RK_X, f.am(am_xreg))),
    F("ldd from xreg", f.rec(op_load, RK_D, f.am(am_xreg))),
    F("ldx adrloc", f.rec(op_load, RK_X,
                          [&] {
                              auto* p = f.loc(-2);
                              // The offset is the same -2 as in the first row of the table; the
                              // changed mode alone has to make the writer print a different
                              // operand for it.
                              p->mode = am_adrloc;
                              return p;
                          }())),
    F("ldy adrglob", f.rec(op_load, RK_Y, f.glob("g", am_adrglob))),
    F("ldd label+offset", f.rec(op_load, RK_D, f.glob("g"), f.imm(4))),
    F("ldx label-offset", f.rec(op_load, RK_X, f.glob("g"), f.imm(-2))),
    // stores
    F("stab loc", f.rec(op_store, RK_B, f.loc(-1))),
    F("staa xack", f.rec(op_store, RK_A, f.xack(1))),
    F("std glob", f.rec(op_store, RK_D, f.glob("g"))),
    F("stx loc", f.rec(op_store, RK_X, f.loc(-4))),
    F("sty x+", f.rec(op_store, RK_Y, f.autoinc(RK_X, 2))),
    F("std imm as address", f.rec(op_store, RK_D, f.imm(0x0800))),
    F("std locind", f.rec(op_store, RK_D,
                          [&] {
                              // Offset 0 is the edge where the local adds no displacement of its
                              // own, and the store uses this mode in the direction opposite to the
                              // two loads above.
                              auto* p = f.loc(0);
                              p->mode = am_locind;
                              return p;
                          }())),
    // arithmetic and logic
    F("addd loc", f.rec(op_add, 2, f.loc(-2))),
    F("addb glob", f.rec(op_add, 1, f.glob("g"))),
    F("subd imm", f.rec(op_sub, 2, f.imm(300))),
    F("subb xack", f.rec(op_sub, 1, f.xack(2))),
    F("and word 00ff", f.rec(op_and, 2, f.imm(0x00FF))),
    F("and word ff00", f.rec(op_and, 2, f.imm(0xFF00))),
    F("and word 0012", f.rec(op_and, 2, f.imm(0x0012))),
    F("and word 1200", f.rec(op_and, 2, f.imm(0x1200))),
    F("and word 12ff", f.rec(op_and, 2, f.imm(0x12FF))),
    F("and word ff12", f.rec(op_and, 2, f.imm(0xFF12))),
    F("and word 1234", f.rec(op_and, 2, f.imm(0x1234))),
    F("and byte", f.rec(op_and, 1, f.imm(0x0F))),
    F("and byte zero", f.rec(op_and, 1, f.imm(0))),
    F("and long", f.rec(op_and, 4, f.imm(0x12FF0034))),
    F("and long zero high", f.rec(op_and, 4, f.imm(0x0000FFFF))),
    F("and word loc", f.rec(op_and, 2, f.loc(-2))),
    F("and word glob", f.rec(op_and, 2, f.glob("g"))),
    F("and word address imm", f.rec(op_and, 2, f.glob("g", am_imm))),
    F("and byte globind", f.rec(op_and, 1, f.glob("g", am_globind))),
    F("ora word", f.rec(op_ora, 2, f.imm(0x1200))),
    F("ora byte", f.rec(op_ora, 1, f.imm(0x81))),
    F("ora word xack", f.rec(op_ora, 2, f.xack(0))),
    F("orab", f.rec(op_orab, 2, f.imm(0x0040))),
    F("orab high", f.rec(op_orab, 2, f.imm(0x4040))),
    F("eor word", f.rec(op_eor, 2, f.imm(0x0101))),
    F("eor byte", f.rec(op_eor, 1, f.imm(0xFF))),
    F("eor byte loc", f.rec(op_eor, 1, f.loc(-1))),
    F("cmpb", f.rec(op_cmp, 1, f.imm(7))),
    F("cpd", f.rec(op_cmp, RK_D, f.loc(-2))),
    F("cpx", f.rec(op_cmp, RK_X, f.imm(0))),
    F("cpy", f.rec(op_cmp, RK_Y, f.glob("g"))),
    // 32-bit halves
    F("ldd low loc", f.rec(op_loadlow, RK_D, f.loc(-4))),
    F("ldy high loc", f.rec(op_loadhigh, RK_Y, f.loc(-4))),
    F("ldd low glob", f.rec(op_loadlow, RK_D, f.glob("g"))),
    F("ldy high glob", f.rec(op_loadhigh, RK_Y, f.glob("g"))),
    F("ldd low imm", f.rec(op_loadlow, RK_D, f.imm(0x12345678))),
    F("ldy high imm", f.rec(op_loadhigh, RK_Y, f.imm(0x12345678))),
    F("ldd low zero", f.rec(op_loadlow, RK_D, f.imm(0))),
    F("ldx high xack", f.rec(op_loadhigh, RK_X, f.xack(4))),
    F("ldd low yack", f.rec(op_loadlow, RK_D, f.yack(0))),
    F("ldd low tos", f.rec(op_loadlow, RK_D, f.tos(0))),
    F("ldy high tos", f.rec(op_loadhigh, RK_Y, f.tos(0))),
    F("ldy high tos pull", f.rec(op_loadhigh, RK_Y, f.tos(1))),
    F("ldd low x+", f.rec(op_loadlow, RK_D, f.autoinc(RK_X, 4))),
    F("ldy high y+", f.rec(op_loadhigh, RK_Y, f.autoinc(RK_Y, 4))),
    F("sty high loc", f.rec(op_storehigh, RK_Y, f.loc(-4))),
    F("std low loc", f.rec(op_storelow, RK_D, f.loc(-4))),
    F("stx low glob", f.rec(op_storelow, RK_X, f.glob("g"))),
    F("sty high xack", f.rec(op_storehigh, RK_Y, f.xack(0))),
    // address loads
    F("lea d xack", f.rec(op_lea, RK_D, f.xack(5))),
    F("lea x base xack", f.rec(op_lea, RK_X, f.xack(2, "tab"))),
    F("lea y xack", f.rec(op_lea, RK_Y, f.xack(0))),
    F("lea d ixack", f.rec(op_lea, RK_D, f.am(am_ixack, 2))),
    F("lea x ixack", f.rec(op_lea, RK_X, f.am(am_ixack, 2))),
    F("lea d yack", f.rec(op_lea, RK_D, f.yack(3))),
    F("lea x yack", f.rec(op_lea, RK_X, f.yack(0))),
    F("lea d glob", f.rec(op_lea, RK_D, f.glob("g"))),
    F("lea x imm", f.rec(op_lea, RK_X, f.imm(0x400))),
    F("lea y glob", f.rec(op_lea, RK_Y, f.glob("g"))),
    F("lea d loc", f.rec(op_lea, RK_D, f.loc(-2))),
    F("lea d loc below", f.rec(op_lea, RK_D, f.loc(-10))),
    F("lea x loc", f.rec(op_lea, RK_X, f.loc(-2))),
    F("lea y loc", f.rec(op_lea, RK_Y, f.loc(-3))),
    F("lea d locind", f.rec(op_lea, RK_D,
                            [&] {
                                auto* p = f.loc(0);
                                p->mode = am_locind;
                                return p;
                            }())),
    F("lea y globind", f.rec(op_lea, RK_Y, f.glob("g", am_globind))),
    F("lea x dxsum", f.rec(op_lea, RK_X, f.am(am_dxsum))),
    F("lea x dxack", f.rec(op_lea, RK_X, f.am(am_dxack))),
    F("lea x idxack", f.rec(op_lea, RK_X, f.am(am_idxack))),
    F("lea d tos", f.rec(op_lea, RK_D, f.tos(0))),
    F("lea x tos", f.rec(op_lea, RK_X, f.tos(0))),
    // moves
    F("movb loc loc", f.rec(op_move, 1, f.loc(-1), f.loc(-2))),
    F("movw imm loc", f.rec(op_move, 2, f.imm(0x1234), f.loc(-2))),
    F("movw glob xack", f.rec(op_move, 2, f.glob("g"), f.xack(4))),
    F("movw address tos", f.rec(op_move, 2, f.glob("g", am_adrglob), f.tos(0))),
    F("movb xack glob", f.rec(op_move, 1, f.xack(-3), f.glob("g"))),
    F("move through B", f.rec(op_move, 1, f.loc(-1), f.am(am_ixack, 0))),
    F("move through D", f.rec(op_move, 2, f.xack(40), f.loc(-2))),
    F("movelong loc glob", f.rec(op_move, 4, f.loc(-4), f.glob("g"))),
    F("movelong imm loc", f.rec(op_move, 4, f.imm(0x12345678), f.loc(-4))),
    F("movelong xack loc", f.rec(op_move, 4, f.xack(0), f.loc(-4))),
    F("movelong y+ x+", f.rec(op_move, 4, f.autoinc(RK_Y, 4), f.autoinc(RK_X, 4))),
    F("movelong y- x-", f.rec(op_move, 4, f.autoinc(RK_Y, -4), f.autoinc(RK_X, -4))),
    F("movelong y- x+", f.rec(op_move, 4, f.autoinc(RK_Y, -4), f.autoinc(RK_X, 4))),
    F("movelong x- y+", f.rec(op_move, 4, f.autoinc(RK_X, -4), f.autoinc(RK_Y, 4))),
    F("movelong y+ x-", f.rec(op_move, 4, f.autoinc(RK_Y, 4), f.autoinc(RK_X, -4))),
    F("movelong x+ y-", f.rec(op_move, 4, f.autoinc(RK_X, 4), f.autoinc(RK_Y, -4))),
    FX("movw far offsets on HCS12X", f.rec(op_move, 2, f.loc(60), f.xack(100))),
    // shifts
    F("aslb by 3", f.rec(op_asl, 1, f.imm(3), f.am(am_ack))),
    F("lsr byte loc by 2", f.rec(op_lsr, 1, f.imm(2), f.loc(-1))),
    F("asr byte loop", f.rec(op_asr, 1, f.am(am_ack), f.am(am_ack))),
    F("rol byte loop glob", f.rec(op_rol, 1, f.am(am_ack), f.glob("g"))),
    F("asl word by 2", f.rec(op_asl, 2, f.imm(2), f.am(am_ack))),
    F("asr word by 1", f.rec(op_asr, 2, f.imm(1), f.am(am_ack))),
    F("lsr word by 1", f.rec(op_lsr, 2, f.imm(1), f.am(am_ack))),
    F("asl word loop", f.rec(op_asl, 2, f.am(am_xreg), f.am(am_ack))),
    F("lsr word loc", f.rec(op_lsr, 2, f.imm(1), f.loc(-2))),
    F("asl word xack", f.rec(op_asl, 2, f.imm(1), f.xack(2))),
    F("ror word glob", f.rec(op_ror, 2, f.imm(1), f.glob("g"))),
    F("shiftloop16 xack reg", f.rec(op_shiftloop16, op_asl, f.am(am_ack), f.xack(0))),
    F("shiftloop8 xack reg", f.rec(op_shiftloop8, op_lsr, f.am(am_ack), f.xack(0))),
    F("shiftloop16 xack 3", f.rec(op_shiftloop16, op_asr, f.imm(3), f.xack(0))),
    F("shiftloop16 xack 7", f.rec(op_shiftloop16, op_lsr, f.imm(7), f.xack(0))),
    F("shiftloop8 xack 7", f.rec(op_shiftloop8, op_asl, f.imm(7), f.xack(0))),
    F("shiftloop16 loc reg", f.rec(op_shiftloop16, op_asl, f.am(am_ack), f.loc(-2))),
    F("shiftloop8 loc reg", f.rec(op_shiftloop8, op_asr, f.am(am_ack), f.loc(-1))),
    F("shiftloop16 glob 5", f.rec(op_shiftloop16, op_lsr, f.imm(5), f.glob("g"))),
    F("shiftloop16 loc 9", f.rec(op_shiftloop16, op_asl, f.imm(9), f.loc(-2))),
    F("shiftloop8 loc 7", f.rec(op_shiftloop8, op_lsr, f.imm(7), f.loc(-1))),
    // block copies
    F("blockmove 6", f.rec(op_blockmove, 6, f.xack(0), f.yack(0))),
    F("blockmove 7 from y", f.rec(op_blockmove, 7, f.yack(0), f.xack(0))),
    F("blockmove 13", f.rec(op_blockmove, 13, f.xack(0), f.yack(0))),
    F("blockpush", f.rec(op_blockpush, 10)),
    // negate, complement, clear, test
    F("neg byte", f.rec(op_neg, 1)),
    F("neg word", f.rec(op_neg, 2)),
    F("neg long", f.rec(op_neg, 4)),
    F("com byte", f.rec(op_com, 1)),
    F("com word", f.rec(op_com, 2)),
    F("com long", f.rec(op_com, 4)),
    F("clr b", f.rec(op_clr, RK_B)),
    F("clr d", f.rec(op_clr, RK_D)),
    F("clr x", f.rec(op_clr, RK_X)),
    F("clr y", f.rec(op_clr, RK_Y)),
    F("clr a", f.rec(op_clr, RK_A)),
    F("clr pair", f.rec(op_clr, 4, f.am(am_dack))),
    F("clr acc word", f.rec(op_clr, 2, f.am(am_ack))),
    F("clr xreg", f.rec(op_clr, 2, f.am(am_xreg))),
    F("clr byte loc", f.rec(op_clr, 1, f.loc(-1))),
    F("clr word glob", f.rec(op_clr, 2, f.glob("g"))),
    F("tstb", f.rec(op_tst, 1)),
    F("tst byte xack", f.rec(op_tst, 1, f.xack(1))),
    F("tst long", f.rec(op_tst, 4)),
    F("tst word x", f.rec(op_tst, 2, f.am(am_xreg))),
    F("tst word d", f.rec(op_tst, 2, f.am(am_ack))),
    F("tst word loc", f.rec(op_tst, 2, f.loc(-2))),
    // calls and jumps
    F("jsr xreg", f.rec(op_jsr, 0, f.am(am_xreg))),
    F("jsr xreg offset", f.rec(op_jsr, 0, f.am(am_xreg, 4))),
    F("jsr xack", f.rec(op_jsr, 0, f.xack(2))),
    F("jsr glob", f.rec(op_jsr, 0, f.glob("g"))),
    F("jsr loc", f.rec(op_jsr, 0, f.loc(-2))),
    F("jsr imm", f.rec(op_jsr, 0, f.glob("g", am_imm))),
    F("jsr dxsum", f.rec(op_jsr, 0, f.am(am_dxsum))),
    F("jsr dxack", f.rec(op_jsr, 0, f.am(am_dxack))),
    F("call xreg", f.rec(op_call, 0, f.am(am_xreg))),
    F("call imm", f.rec(op_call, 0, f.glob("g", am_imm))),
    F("jmp glob", f.rec(op_jmp, 0, f.glob("g"))),
    F("jmp idxack", f.rec(op_jmp, 0, f.am(am_idxack))),
    F("rts", f.rec(op_rts)),
    F("rtc", f.rec(op_rtc)),
    F("rti", f.rec(op_rti)),
    F("bra", f.rec(op_bra, 0, f.label(1))),
    F("beq", f.rec(op_beq, 0, f.label(1))),
    F("bne", f.rec(op_bne, 0, f.label(1))),
    F("blt", f.rec(op_blt, 0, f.label(1))),
    F("ble", f.rec(op_ble, 0, f.label(1))),
    F("bgt", f.rec(op_bgt, 0, f.label(1))),
    F("bge", f.rec(op_bge, 0, f.label(1))),
    F("bhi", f.rec(op_bhi, 0, f.label(1))),
    F("bcc", f.rec(op_bcc, 0, f.label(1))),
    F("bmi", f.rec(op_bmi, 0, f.label(1))),
    F("bpl", f.rec(op_bpl, 0, f.label(1))),
    F("bcs", f.rec(op_bcs, 0, f.label(1))),
    F("bls", f.rec(op_bls, 0, f.label(1))),
    F("lbra", f.rec(op_lbra, 0, f.label(1))),
    F("lbeq", f.rec(op_lbeq, 0, f.label(1))),
    F("lbne", f.rec(op_lbne, 0, f.label(1))),
    F("lblt", f.rec(op_lblt, 0, f.label(1))),
    F("lble", f.rec(op_lble, 0, f.label(1))),
    F("lbgt", f.rec(op_lbgt, 0, f.label(1))),
    F("lbge", f.rec(op_lbge, 0, f.label(1))),
    F("lbhi", f.rec(op_lbhi, 0, f.label(1))),
    F("lbcc", f.rec(op_lbcc, 0, f.label(1))),
    F("lbcs", f.rec(op_lbcs, 0, f.label(1))),
    F("lbls", f.rec(op_lbls, 0, f.label(1))),
    F("lbmi", f.rec(op_lbmi, 0, f.label(1))),
    F("lbpl", f.rec(op_lbpl, 0, f.label(1))),
    F("tbeq", f.rec(op_tbeq, RK_D, f.label(1))),
    F("tbne", f.rec(op_tbne, RK_X, f.label(1))),
    F("brclr xack",
      [&] {
          // Operand order matters here: the branch target comes first, then the memory to test,
          // then the mask. This differs from op_bset and op_bclr, where the mask comes before the
          // memory. Mask 0x01 tests bit 0 of the byte at 5,X, and BRCLR branches when the bits
          // picked by the mask are all zero.
          auto* r = f.rec(op_brclr, 0, f.label(1), f.xack(5), f.imm(0x01));
          return r;
      }()),
    F("brset glob",
      [&] {
          // BRSET branches when the bits picked by the mask are all one; 0x80 picks bit 7. The
          // global brings in an absolute address where the row above has an index off X, so the
          // two rows cover both kinds of memory operand for this three-operand shape.
          auto* r = f.rec(op_brset, 0, f.label(1), f.glob("g"), f.imm(0x80));
          return r;
      }()),
    // transfers, exchanges, sign extension
    F("tfr x,d", f.rec(op_tfr, 1)),
    F("tfr d,x", f.rec(op_tfr, 2)),
    F("tfr a,b", f.rec(op_tfr, 3)),
    F("tfr b,a", f.rec(op_tfr, 4)),
    F("tfr x,y", f.rec(op_tfr, 6)),
    F("tfr d,y", f.rec(op_tfr, 7)),
    F("tfr y,d", f.rec(op_tfr, 9)),
    F("tfr x,b", f.rec(op_tfr, 12)),
    F("exg x,d", f.rec(op_exg, 1)),
    F("exg a,b", f.rec(op_exg, 3)),
    F("exg d,y", f.rec(op_exg, 7)),
    F("exg x,b", f.rec(op_exg, 12)),
    F("exg_dy", f.rec(op_exg_dy)),
    F("exg_xy", f.rec(op_exg_xy)),
    F("sex long", f.rec(op_sex, 7)),
    F("sex b,d", f.rec(op_sex, 8)),
    F("sex b,y", f.rec(op_sex, 11)),
    F("sex b,x", f.rec(op_sex, 12)),
    // frame, increments, address arithmetic
    F("frame enter", f.rec(op_frame_enter, 0, f.imm(-6))),
    F("frame leave", f.rec(op_frame_leave, 0, f.imm(6))),
    F("leas", f.rec(op_leas, 0, f.imm(-2))),
    F("inc byte loc", f.rec(op_inc, 1, f.loc(-1))),
    F("dec byte xack", f.rec(op_dec, 1, f.xack(0))),
    F("inc word glob", f.rec(op_inc, 2, f.glob("g"))),
    FX("incw loc", f.rec(op_inc, 2, f.loc(-2))),
    FX("decw glob", f.rec(op_dec, 2, f.glob("g"))),
    F("leax const", f.rec(op_leax, 0, f.imm(3))),
    F("leax d,x", f.rec(op_leax, 0)),
    F("leax n,x", f.rec(op_leax, -4)),
    F("leay d,x", f.rec(op_leay, 0, f.xack(0))),
    F("leay d,y", f.rec(op_leay, 0, f.yack(0))),
    F("leay n,x", f.rec(op_leay, 3, f.imm(2))),
    F("leay n,y", f.rec(op_leay, 5, f.imm(-1))),
    // single instructions
    F("emuls", f.rec(op_emuls)),
    F("emul", f.rec(op_emul)),
    F("mul", f.rec(op_mul)),
    F("idiv", f.rec(op_idiv)),
    F("idivs", f.rec(op_idivs)),
    F("ediv", f.rec(op_ediv)),
    F("edivs", f.rec(op_edivs)),
    F("nop", f.rec(op_nop)),
    F("clra", f.rec(op_clra)),
    F("sba", f.rec(op_sba)),
    F("tab", f.rec(op_tab)),
    F("tba", f.rec(op_tba)),
    F("aba", f.rec(op_aba)),
    F("cba", f.rec(op_cba)),
    F("inx", f.rec(op_inx)),
    F("dex", f.rec(op_dex)),
    F("iny", f.rec(op_iny)),
    F("dey", f.rec(op_dey)),
    F("pshb", f.rec(op_pushreg, RK_B)),
    F("pshd", f.rec(op_pushreg, RK_D)),
    F("pshx", f.rec(op_pushreg, RK_X)),
    F("pshy", f.rec(op_pushreg, RK_Y)),
    F("psha", f.rec(op_pushreg, RK_A)),
    F("pulb", f.rec(op_pullreg, RK_B)),
    F("puld", f.rec(op_pullreg, RK_D)),
    F("pulx", f.rec(op_pullreg, RK_X)),
    F("puly", f.rec(op_pullreg, RK_Y)),
    F("pula", f.rec(op_pullreg, RK_A)),
    F("pushlong", f.rec(op_pushlong)),
    // bit and long-constant forms
    F("cmplong", f.rec(op_cmplong, 0, f.imm(0x00120034))),
    F("movb x+ y+", f.rec(op_move, 1, f.autoinc(RK_X, 1), f.autoinc(RK_Y, 1))),
    F("movw x+ y+", f.rec(op_move, 2, f.autoinc(RK_X, 2), f.autoinc(RK_Y, 2))),
    F("movb x+ y-", f.rec(op_move, 1, f.autoinc(RK_X, 1), f.autoinc(RK_Y, -1))),
    F("bset xack", f.rec(op_bset, 0, f.imm(0x04), f.xack(3))),
    F("bclr glob", f.rec(op_bclr, 1, f.imm(0x04), f.glob("g"))),
    F("bset loc", f.rec(op_bset, 0, f.imm(0x40), f.loc(-1))),
    F("bset base xack", f.rec(op_bset, 1, f.imm(0x02), f.xack(-2, "tab"))),
    F("bitb", f.rec(op_bitb, 0, f.imm(0x10))),
    F("bitb loc", f.rec(op_bitb, 0, f.loc(-1))),
    F("eora", f.rec(op_eora, 0, f.imm(0x80))),
    F("eor16 loc", f.rec(op_eor16, 0, f.loc(-4))),
    F("ora16 glob", f.rec(op_ora16, 0, f.glob("g"))),
    F("addlong", f.rec(op_addlong, 0, f.imm(0x00030005))),
    F("addlong low only", f.rec(op_addlong, 0, f.imm(5))),
    F("sublong", f.rec(op_sublong, 0, f.imm(0x00020100))),
};

#undef F
#undef FX

// Names are printed with a leading underscore, so the g and tab used in the table are looked up as
// _g and _tab. Both values lie above $FF, outside the direct page, so an assembler that picks the
// shorter direct form for small addresses has no such choice here and a 16-bit address has to be
// encoded. A row that uses another global needs an entry here too.
const dual::Symbols kSymbols = {{"_g", "$1234"}, {"_tab", "$2000"}};

// Takes each row along the same path: make builds the record, text prints it, and same_bytes
// assembles the text both ways and tells whether the bytes agree. The processor is set before
// printing because the writer may choose different instructions for each one.
TEST_F(CgFixture, EveryWriterFormAssemblesToTheSameBytesInBothAssemblers) {
    int checked = 0;
    for (const Form& form : kForms) {
        c.opt.target = form.target;
        // Rows that push or pull, such as "pshd" and "ldd tos pull", can move the depth, so each
        // row starts from 0 and its text does not depend on the rows before it.
        c.output.push_depth = 0;
        std::string body = text(form.make(*this));
        // ASSERT ends the whole test at the first empty body, whereas the EXPECT checks below let
        // the loop go on and name each row that fails.
        ASSERT_FALSE(body.empty()) << form.name;
        // The text is searched for three marker words before it is assembled, so a form that was
        // printed with one of them is reported by name together with what was printed.
        EXPECT_EQ(body.find("INVALID"), std::string::npos) << form.name << ":\n" << body;
        EXPECT_EQ(body.find("CGERR"), std::string::npos) << form.name << ":\n" << body;
        EXPECT_EQ(body.find("UNKNOWN"), std::string::npos) << form.name << ":\n" << body;
        // A label(1) operand appears in the text as _1. That name is passed on its own, apart from
        // the symbols that have fixed addresses, and the same list goes with each row, including
        // those without a branch.
        if (dual::same_bytes(form.name, body, form.target, kSymbols, {"_1"})) ++checked;
    }
    // Agreements are counted rather than failures, so a single row for which same_bytes returns
    // false makes the totals differ. The cast brings the unsigned result of std::size to the type
    // of checked, which avoids comparing signed with unsigned.
    EXPECT_EQ(checked, static_cast<int>(std::size(kForms)));
}

// A long shifted by a constant goes to the runtime shift with the count in A: one byte,
// negative for a left shift.
TEST_F(CgFixture, LongConstantShiftCountIsOneByte) {
    // load is the complete line expected, tabs and newline included, so a longer operand that
    // merely starts with the same digits does not match.
    struct Case {
        int count;
        const char* load;
    };
    // The count is cut to its low 8 bits: -12 becomes 256 - 12 = 244 = $F4, -1 becomes 255 = $FF
    // and -31 becomes 225 = $E1. An uncut -12 would print as a wider number that does not fit the
    // byte immediate of LDAA. Positive counts keep their value, but 27 is printed as $1B and 5 in
    // decimal, so the expected text has to follow the number format as well as the value.
    const Case cases[] = {{-12, "\tLDAA\t#$F4\n"},
                          {-1, "\tLDAA\t#$FF\n"},
                          {-31, "\tLDAA\t#$E1\n"},
                          {5, "\tLDAA\t#5\n"},
                          {27, "\tLDAA\t#$1B\n"}};
    for (const Case& k : cases) {
        // Starts an empty list, because the loop below prints everything from g.head on; leftovers
        // would put the LDAA of an earlier count into this body.
        g.head = g.tail = nullptr;
        c.output.push_depth = 0;
        cc_shift_const(g, 4, nullptr, k.count, am(am_ack));
        std::string body;
        // The shift may take more than one record, so the whole list is printed and joined before
        // the load and the call are searched for.
        for (InsnRecord* r = g.head; r; r = r->next) body += text(r);
        EXPECT_NE(body.find(k.load), std::string::npos) << k.count << ":\n" << body;
        EXPECT_NE(body.find("\tJSR\tSHIFT32\n"), std::string::npos) << body;
        // SHIFT32 is not defined in the printed text, so it is given a fixed address, $4000, for
        // the assembly. The count serves as the name of the case.
        dual::same_bytes(std::to_string(k.count), body, 1, {{"SHIFT32", "$4000"}}, {});
    }
}

}  // namespace
}  // namespace cgtest
