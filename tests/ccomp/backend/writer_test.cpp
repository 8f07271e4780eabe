// Texts of the instruction writer that the instruction list and the code generators rely on.
#include "tests/ccomp/backend/cg_fixture.h"

namespace cgtest {
namespace {

// Builds instruction records with the shared fixture, writes them as assembler text and compares
// that text exactly. The text depends on more than the record: frame size, push depth, target
// option and label counter live in g and c, and the tests set or advance them between writes.
// Addresses of locals are worked out at the time of writing, so the order of settings and records
// decides what is printed.
TEST_F(CgFixture, WriterTexts) {
    struct Case {
        const char* name;
        InsnRecord* r;
        const char* want;
    };
    // Row order matters: the push depth record leaves the depth 2 higher, so a local written after
    // it would print 2 higher. A word AND with 00FF can only zero the high half, hence the single
    // CLRA.
    Case cases[] = {
        {"frame enter 0 writes nothing", rec(op_frame_enter, 0, imm(0)), ""},
        {"frame enter -6", rec(op_frame_enter, 0, imm(-6)), "\tLEAS\t-6,SP\n"},
        {"local in a 6-byte frame", rec(op_load, RK_D, loc(-2)), "\tLDD\t4,SP\n"},
        {"word AND 00FF", rec(op_and, 2, imm(0x00FF)), "\tCLRA\n"},
        {"word AND FF00", rec(op_and, 2, imm(0xFF00)), "\tCLRB\n"},
        {"word AND FFFF", rec(op_and, 2, imm(0xFFFF)), ""},
        {"symbolic indexed", rec(op_load, RK_D, xack(-4, "tab")), "\tLDD\t_tab-4,X\n"},
        {"leay d,x", rec(op_leay, 0, xack(0)), "\tLEAY\tD,X\n"},
        {"byte shift by 3 on B", rec(op_asl, 1, imm(3), am(am_ack)), " ASLB\n ASLB\n ASLB\n"},
        {"word split on a local", rec(op_and, 2, loc(-2)), "\tANDB\t5,SP\n\tANDA\t4,SP\n"},
        {"unknown op", rec(4242), "\t\tUNKNOWN PUTOP (4242)\n"},
        {"dropped record", nullptr, "\n;R\n"},
        {"push depth has no text", rec(op_push_depth, 2), ""},
        {"long test", rec(op_tst, 4),
         "\tCPY\t#0\n\tBNE\t.+7\n\tCPD\t#0\n\tBEQ\t.+4\n\tANDCC\t#%11110111\n"},
        {"other sizes", rec(op_add, 0, imm(5)),
         "\t--No Opnd in Put BinaryB\t#((5)&$FF)\n\t--No Opnd in Put BinaryA\t#(((5)>>8)&$FF)\n"},
    };
    // The records above already exist, yet the local at -2 prints as 4,SP (-2 + 6), because the
    // frame size is read when a record is written.
    g.frame_size = 6;
    for (Case& k : cases) {
        if (!k.r) {
            c.out.clear();
            cc_put_insn(g, rec(op_nop), false);
            EXPECT_EQ(c.out, k.want) << k.name;
            continue;
        }
        EXPECT_EQ(text(k.r), k.want) << k.name;
    }
}

TEST_F(CgFixture, PushDepthShiftsLocalsFromWhereItIsWritten) {
    g.frame_size = 6;
    // Called for its effect alone: the next local prints at -2 + 6 + 2 = 6, until the -2 record
    // brings it back to 4.
    text(rec(op_push_depth, 2));
    EXPECT_EQ(text(rec(op_load, RK_D, loc(-2))), "\tLDD\t6,SP\n");
    text(rec(op_push_depth, -2));
    EXPECT_EQ(text(rec(op_load, RK_D, loc(-2))), "\tLDD\t4,SP\n");
}

TEST_F(CgFixture, IncwOnlyOnTheHcs12x) {
    EXPECT_EQ(text(rec(op_inc, 2, glob("g"))), "\tINC\t_g\n\tINC\t1+_g\n");
    c.opt.target = 2;
    EXPECT_EQ(text(rec(op_inc, 2, glob("g"))), "\tINCW\t_g\n");
}

TEST_F(CgFixture, WordShiftLoopTakesTwoNewLabels) {
    std::string t = text(rec(op_asl, 2, am(am_xreg), am(am_ack)));
    // X is tested before the first shift, so a count of zero shifts nothing. TBEQ leaves early
    // once D is zero, since further shifts cannot change it.
    EXPECT_EQ(t,
              "_100:\tCPX\t#0\n\tBEQ\t_101\n\tTBEQ\tD,_101\n\tDEX\n\tLSLD\n\tBRA\t_100\n_101:\n");
    EXPECT_EQ(c.label_counter, 102);
}

// MOVB/MOVW take an indexed operand only with a 5-bit offset on the HCS12: the printed
// offset (frame offset + frame size + push depth) decides, not the frame offset alone.
TEST_F(CgFixture, MoveOffsetWindowIsCheckedOnThePrintedOffset) {
    struct Case {
        int frame_size, push, offset, size;
        const char* want;
    };
    // With frame size 4, offset 11 prints 15 and fits, while 12 prints 16 and goes through D. At
    // the lower edge -20 prints -16 and fits, -21 does not.
    const Case cases[] = {
        {4, 0, -2, 2, "\tMOVW\t#1,2,SP\n"},
        {4, 0, 11, 2, "\tMOVW\t#1,15,SP\n"},
        {4, 0, 12, 2, "\tLDD\t#1\n\tSTD\t16,SP\n"},
        {20, 0, -2, 2, "\tLDD\t#1\n\tSTD\t18,SP\n"},  // frame offset -2, printed 18
        {4, 10, 2, 1, "\tMOVB\t#1,16,SP\n"},
        {4, 0, -20, 1, "\tMOVB\t#1,-16,SP\n"},
        {4, 0, -21, 1, "\tLDAB\t#1\n\tSTAB\t-17,SP\n"},
        {4, 0, 9, 4, "\tMOVW\t#($1>>16)&0xFFFF,13,SP\n\tMOVW\t#($1&$FFFF),15,SP\n"},
    };
    for (const Case& k : cases) {
        g.frame_size = k.frame_size;
        c.output.push_depth = k.push;
        std::string t = text(rec(op_move, k.size, imm(1), loc(k.offset)));
        if (k.size == 1 && k.push == 10) {
            // offset 16 is outside the window
            EXPECT_EQ(t, "\tLDAB\t#1\n\tSTAB\t16,SP\n");
            continue;
        }
        EXPECT_EQ(t, k.want) << k.frame_size << " " << k.offset;
    }
    // A long move whose low word would leave the window goes elsewhere.
    g.frame_size = 4;
    c.output.push_depth = 0;
    // The high word would fit at 14, but the low word lands on 16, one past the window.
    EXPECT_NE(text(rec(op_move, 4, imm(1), loc(10))).find("INVALID MODE"), std::string::npos);
    // Indexed through X: the offset as printed.
    EXPECT_EQ(text(rec(op_move, 2, xack(15), xack(-16))), "\tMOVW\t15,x,-16,x\n");
    // One operand outside the window is enough: 2,SP would fit, but 16,X sends the whole move
    // through D.
    EXPECT_EQ(text(rec(op_move, 2, xack(16), loc(-2))), "\tLDD\t16,X\n\tSTD\t2,SP\n");
}

}  // namespace
}  // namespace cgtest
