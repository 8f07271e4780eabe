// Expression code: instruction text of small trees through the dispatcher.
#include "ccomp/gen.h"

#include <gtest/gtest.h>

#include <string>

#include "ccomp/stmt.h"

namespace {

using namespace ccomp;

// Builds small expression and statement trees by hand, runs them through the code generator and
// compares the assembler text that comes out. A tree goes from the node helpers into value(), or
// into a cc_ call followed by flush(); generation queues instructions in g, and only the flush
// turns them into text in c.out. Error messages go to the err sink instead. Members are built in
// declaration order, so the sinks must precede io, io must precede c, and c must precede g. Each
// test gets a new fixture, but calls within one test share registers, labels and options.
struct GenTest : ::testing::Test {
    kit::StringSink err, out;
    CcIo io{err, out, nullptr, {}};
    Cc c{io};
    Cg g{c};
    StmtNode st{};

    // Generated labels start at 100, which makes names such as _100 and _101 predictable and keeps
    // them apart from the labels 5 to 8 that tests pass in themselves.
    GenTest() {
        c.label_counter = 100;
        cc_gen_install(g);
        cc_reset_regs(g);
    }

    // Kind and size are passed separately and not checked against each other, so a caller has to
    // keep them consistent. Fields such as value, name and the bit position are set afterwards by
    // the caller.
    ExprNode* node(int op, int kind, int size, ExprNode* l = nullptr, ExprNode* r = nullptr) {
        ExprNode* e = cc_new<ExprNode>(c);
        e->op = op;
        e->kind = kind;
        e->size = size;
        e->left = l;
        e->right = r;
        return e;
    }
    // The defaults make a 2-byte short; a long constant needs both other arguments, as in konst(5,
    // TK_LONG, 4).
    ExprNode* konst(int32_t v, int kind = TK_SHORT, int size = 2) {
        ExprNode* e = node(OP_ICONST, kind, size);
        e->value = v;
        return e;
    }
    // A global variable read: *(&name).
    ExprNode* var(const char* name, int kind, int size) {
        // The address is a 2-byte pointer whatever the variable is; the variable's own kind and
        // size belong to the OP_IND above it.
        ExprNode* a = node(OP_GLOBAL, TK_PTR, 2);
        a->name = name;
        return node(OP_IND, kind, size, a);
    }
    // Same shape as var(), with a frame offset in place of a name. Locals have negative offsets:
    // with a 4-byte frame, offset -2 is addressed as 2,SP.
    ExprNode* local(int32_t offset, int kind, int size) {
        ExprNode* a = node(OP_FRAME, TK_PTR, 2);
        a->value = offset;
        return node(OP_IND, kind, size, a);
    }
    // Generates the value into its accumulator, flushes the list, returns the text.
    std::string value(ExprNode* e) {
        // The result is released before the flush, so a test can call value() repeatedly without
        // earlier results still holding registers.
        AddrMode* p = cc_gen_in_acc(g, e, &st);
        cc_release(g, p);
        return flush();
    }
    std::string flush() {
        // Old text is dropped first, so the caller sees just the instructions queued since the
        // last flush.
        c.out.clear();
        cc_flush_code(g);
        return c.out;
    }
};

TEST_F(GenTest, ShortArithmeticWithCheapAndParkedOperands) {
    // Operand b is a plain memory read that ADDD can address directly, so it needs neither a
    // register nor a scratch slot.
    EXPECT_EQ(value(node(OP_ADD, TK_SHORT, 2, var("a", TK_SHORT, 2), var("b", TK_SHORT, 2))),
              "\tLDD\t_a\n\tADDD\t_b\n");
    // x - (y * z): the right side is evaluated first and parked in a scratch slot.
    const std::string t =
        value(node(OP_SUB, TK_SHORT, 2, var("x", TK_SHORT, 2),
                   node(OP_MUL, TK_SHORT, 2, var("y", TK_SHORT, 2), var("z", TK_SHORT, 2))));
    // EMUL takes its operands in D and Y and leaves the product there, so x can be loaded into D
    // only after the product has been moved away.
    EXPECT_NE(t.find("EMUL"), std::string::npos) << t;
    EXPECT_LT(t.find("EMUL"), t.find("\tLDD\t_x")) << t;
    EXPECT_NE(t.find("SUBD"), std::string::npos) << t;
    // One 2-byte slot is enough, for the parked product.
    EXPECT_EQ(g.scratch_size, 2);
}

TEST_F(GenTest, LongAndFloatOperationsCallRuntimeRoutines) {
    // The kind picks the routine where signedness matters: a long shifts right with shrs32, an
    // unsigned long with shru32. TK_DOUBLE is used with size 4 here and shares divf with TK_FLOAT.
    struct Case {
        int op, kind;
        const char* routine;
    } cases[] = {
        {OP_ADD, TK_LONG, "add32"},   {OP_SUB, TK_ULONG, "sub32"},  {OP_MUL, TK_LONG, "muls32"},
        {OP_MUL, TK_ULONG, "mulu32"}, {OP_DIV, TK_LONG, "divs32"},  {OP_MOD, TK_ULONG, "modu32"},
        {OP_SHR, TK_LONG, "shrs32"},  {OP_SHR, TK_ULONG, "shru32"}, {OP_SHL, TK_LONG, "shl32"},
        {OP_AND, TK_LONG, "and32"},   {OP_ADD, TK_FLOAT, "addf"},   {OP_DIV, TK_DOUBLE, "divf"},
        {OP_MOD, TK_FLOAT, "divf"},
    };
    for (const Case& k : cases) {
        const std::string t =
            value(node(k.op, k.kind, 4, var("l", k.kind, 4), var("r", k.kind, 4)));
        EXPECT_NE(t.find(std::string("\tJSR\t") + k.routine + "\n"), std::string::npos) << t;
        // The stack grows downwards, so pushing D and then Y leaves the high word, held in Y, at
        // the lower address, which is big-endian order.
        EXPECT_NE(t.find("PSHD\n\tPSHY\n"), std::string::npos) << t;
        // The calling code removes both 4-byte operands itself: 4 + 4 = 8.
        EXPECT_NE(t.find("\tLEAS\t8,SP\n"), std::string::npos) << t;
        EXPECT_LT(t.find("_r"), t.find("_l")) << "right operand pushed first: " << t;
    }
}

TEST_F(GenTest, LongConstantAdditionInlineForSpeed) {
    // The speed option decides between inline code and a call; the same addition is generated
    // again below with it off and must then call add32.
    c.opt.speed = true;
    std::string t = value(node(OP_ADD, TK_LONG, 4, var("l", TK_LONG, 4), konst(5, TK_LONG, 4)));
    EXPECT_EQ(t.find("JSR"), std::string::npos) << t;
    EXPECT_NE(t.find("ADDD"), std::string::npos) << t;
    t = value(node(OP_SUB, TK_LONG, 4, konst(5, TK_LONG, 4), var("l", TK_LONG, 4)));
    EXPECT_EQ(t.find("JSR"), std::string::npos) << t;
    // Subtraction cannot swap its operands, so 5 - l is formed as -l + 5, which still lets the
    // constant be an immediate operand.
    EXPECT_LT(t.find("COMA"), t.find("ADDD\t#")) << "negated, then the constant added: " << t;
    c.opt.speed = false;
    EXPECT_NE(value(node(OP_ADD, TK_LONG, 4, var("l", TK_LONG, 4), konst(5, TK_LONG, 4)))
                  .find("JSR\tadd32"),
              std::string::npos);
}

TEST_F(GenTest, ConstantShiftsOfBytesAndWords) {
    // Shifting a byte left by 9 pushes every bit out, so the result is 0 and c need not even be
    // loaded.
    EXPECT_EQ(value(node(OP_SHL, TK_CHAR, 1, var("c", TK_CHAR, 1), konst(9))), "\tCLRB\n");
    // A signed byte shifted right by 9 keeps nothing but its sign: $FF for a negative value, 0
    // otherwise. That is why a branch on the sign replaces the shifts.
    const std::string sign = value(node(OP_SHR, TK_CHAR, 1, var("c", TK_CHAR, 1), konst(9)));
    EXPECT_NE(sign.find("BMI"), std::string::npos) << sign;
    EXPECT_NE(sign.find("LDAB\t#$FF"), std::string::npos) << sign;
    // Swapping the bytes does the work of eight shifts: $1234 becomes $3412, and clearing A leaves
    // $0012.
    EXPECT_NE(value(node(OP_SHR, TK_USHORT, 2, var("u", TK_USHORT, 2), konst(8)))
                  .find("\tLDD\t_u\n\tEXG\tB,A\n\tCLRA\n"),
              std::string::npos);
    // The signed form extends the sign from B instead of clearing A: $8034 is swapped to $3480 and
    // then extended to $FF80.
    EXPECT_NE(value(node(OP_SHR, TK_SHORT, 2, var("s", TK_SHORT, 2), konst(8)))
                  .find("\tLDD\t_s\n\tEXG\tB,A\n\tSEX\tB,D\n"),
              std::string::npos);
}

// Address arithmetic on two frame addresses (trees the front end folds, or never builds).
TEST_F(GenTest, FrameAddressDifferenceIsAConstantAndTheirSumAnError) {
    // Yields the bare address, without the OP_IND that local() puts on top.
    auto frame = [&](int32_t offset) {
        ExprNode* a = node(OP_FRAME, TK_PTR, 2);
        a->value = offset;
        return a;
    };
    // Both offsets count from the same base, which cancels out: -2 - (-8) = 6.
    EXPECT_EQ(value(node(OP_SUB, TK_PTR, 2, frame(-2), frame(-8))), "\tLDX\t#6\n\tTFR\tX,D\n");
    // In a sum the base would count twice, which no single frame offset can express, so the
    // generator reports error 8000.
    const std::string t = value(node(OP_ADD, TK_PTR, 2, frame(-2), frame(-8)));
    EXPECT_NE(t.find("OP_ERROR"), std::string::npos) << t;
    EXPECT_NE(t.find("8000"), std::string::npos) << t;
}

// A fault of the code generator keeps its marked text and fails the run with a message.
TEST_F(GenTest, CodeGeneratorFaultsAreErrors) {
    // Two ways into the same reporting: a direct call with an error number, and a queued
    // instruction whose missing operand shows up in the flushed text.
    cc_op_error(g, 8000, &st, nullptr, 2);
    std::string t = flush();
    EXPECT_NE(t.find("OP_ERROR"), std::string::npos) << t;
    cc_append_insn_stmt(g, &st, op_load, RK_D, nullptr, nullptr);  // a load without operand
    t = flush();
    EXPECT_NE(t.find("---> CODEGEN: put_load"), std::string::npos) << t;
    // Each fault counts once, although text is still produced for both.
    EXPECT_EQ(c.errors, 2);
    EXPECT_NE(err.text().find("Error: Internal error in the code generator: error 8000\n"),
              std::string::npos)
        << err.text();
    EXPECT_NE(err.text().find("Error: Internal error in the code generator: CODEGEN: put_load\n"),
              std::string::npos)
        << err.text();
}

TEST_F(GenTest, ComparisonBranchesBySignedness) {
    // if (x < 10) jumps to the else label with BGE for a short, BCC for an unsigned short.
    for (int kind : {TK_SHORT, TK_USHORT}) {
        ExprNode* cmp = node(OP_LT, TK_SHORT, 2, var("x", kind, 2), konst(10, kind));
        // Jumping when the condition is false takes the opposite branch: x < 10 fails when x >=
        // 10, hence BGE, or BCC for unsigned operands.
        cc_jump_if_false(g, &st, cmp, 7);
        const std::string t = flush();
        EXPECT_NE(t.find(kind == TK_SHORT ? "\tBGE\t_7" : "\tBCC\t_7"), std::string::npos) << t;
        EXPECT_NE(t.find("CPD\t#$0A"), std::string::npos) << t;
    }
    // A constant on the left is turned around: 10 > x is x < 10.
    ExprNode* cmp = node(OP_GT, TK_SHORT, 2, konst(10), var("x", TK_SHORT, 2));
    // Turning the operands around mirrors the operator, > into <, and does not negate it. The jump
    // is taken on true, so BLT is used as it stands.
    cc_jump_if_true(g, &st, cmp, 8);
    EXPECT_NE(flush().find("\tBLT\t_8"), std::string::npos);
}

TEST_F(GenTest, ComparisonValueAndLogicalOperators) {
    const std::string t =
        value(node(OP_LAND, TK_SHORT, 2, node(OP_NE, TK_SHORT, 2, var("a", TK_SHORT, 2), konst(0)),
                   node(OP_LNOT, TK_SHORT, 2, var("b", TK_CHAR, 1))));
    // Both operands jump to the false label of the value diamond.
    EXPECT_NE(t.find("\tLDD\t#1\n"), std::string::npos) << t;
    // The false arm at _100 loads 0 and runs on into the end label _101; the true arm loads 1.
    EXPECT_NE(t.find("_100:\n\tCLRA\n\tCLRB\n_101:"), std::string::npos) << t;
    // The left side a != 0 fails when a is zero, so it leaves with BEQ; !b fails when b is
    // nonzero, so it leaves with BNE.
    EXPECT_NE(t.find("\tBEQ\t_100\n"), std::string::npos) << t;
    EXPECT_NE(t.find("\tBNE\t_100\n"), std::string::npos) << t;
    // The check reports through the instruction list, so its verdict can be read only after
    // another flush.
    cc_check_reg_balance(g);
    EXPECT_EQ(flush().find("OP_ERROR"), std::string::npos);
}

TEST_F(GenTest, FloatNegationAndConditions) {
    // Negating a float flips just its top bit. That bit lies in the high word in Y, so the words
    // are exchanged to bring it into A and exchanged back afterwards.
    EXPECT_NE(value(node(OP_NEG, TK_FLOAT, 4, var("f", TK_FLOAT, 4)))
                  .find("\tEXG D,Y\n\tEORA\t#$80\n\tEXG D,Y\n"),
              std::string::npos);
    cc_jump_if_false(g, &st, var("f", TK_FLOAT, 4), 5);
    const std::string t = flush();
    EXPECT_NE(t.find("\tJSR\ttstf\n"), std::string::npos) << t;
    // The argument is popped between the call and the branch. This works because LEAS leaves the
    // condition codes alone, so the flags set by tstf survive.
    EXPECT_NE(t.find("\tLEAS\t4,SP\n\tBEQ\t_5\n"), std::string::npos) << t;
    cc_jump_if_true(g, &st, node(OP_LT, TK_SHORT, 2, var("f", TK_FLOAT, 4), var("h", TK_FLOAT, 4)),
                    6);
    const std::string u = flush();
    EXPECT_NE(u.find("\tJSR\tcmpf\n"), std::string::npos) << u;
    EXPECT_NE(u.find("\tBLT\t_6\n"), std::string::npos) << u;
}

TEST_F(GenTest, ConversionsExtendByTheSource) {
    // (long)(short)s spreads the sign; so does (unsigned long)(signed char)c, as C converts
    // through the value; an unsigned char is zero-extended.
    const std::string spread = "\tLDY\t#0\n\tBITA\t#$80\n\tBEQ\t.+3\n\tDEY\n";
    // Y is cleared first because LDY changes the flags BEQ needs, and BITA tests the sign without
    // altering D. For s = -2, D is $FFFE and DEY runs, giving Y = $FFFF; for a positive s the
    // branch skips the one-byte DEY.
    const std::string l = value(node(OP_CAST, TK_LONG, 4, var("s", TK_SHORT, 2)));
    EXPECT_NE(l.find(spread), std::string::npos) << l;
    // A byte widens in two steps, first to a word with SEX and then to a long, so -1 ends as
    // $FFFFFFFF.
    const std::string u = value(node(OP_CAST, TK_ULONG, 4, var("c", TK_CHAR, 1)));
    EXPECT_NE(u.find("\tSEX\tB,D\n" + spread), std::string::npos) << u;
    const std::string z = value(node(OP_CAST, TK_LONG, 4, var("c", TK_UCHAR, 1)));
    EXPECT_NE(z.find("\tCLRA\n\tLDY\t#0\n"), std::string::npos) << z;
    const std::string f = value(node(OP_CAST, TK_FLOAT, 4, var("s", TK_SHORT, 2)));
    EXPECT_NE(f.find("\tJSR\tsltof\n"), std::string::npos) << f;
    const std::string i = value(node(OP_CAST, TK_USHORT, 2, var("f", TK_FLOAT, 4)));
    EXPECT_NE(i.find("\tJSR\tftoul\n"), std::string::npos) << i;
    // Between words nothing is generated.
    EXPECT_EQ(value(node(OP_CAST, TK_PTR, 2, var("u", TK_USHORT, 2))), "\tLDD\t_u\n");
}

TEST_F(GenTest, DivisionOfBytesAndWords) {
    const std::string s =
        value(node(OP_DIV, TK_SHORT, 2, var("a", TK_SHORT, 2), var("b", TK_SHORT, 2)));
    // IDIVS leaves the quotient in X and the remainder in D, so a division has to move X into D.
    EXPECT_NE(s.find("IDIVS\n\tTFR\tX,D\n"), std::string::npos) << s;
    const std::string m =
        value(node(OP_MOD, TK_USHORT, 2, var("a", TK_USHORT, 2), var("b", TK_USHORT, 2)));
    // The newline in the pattern keeps IDIVS from matching.
    EXPECT_NE(m.find("\tIDIV\n"), std::string::npos) << m;
    EXPECT_EQ(m.find("TFR\tX,D"), std::string::npos) << "the remainder is already in D: " << m;
    const std::string c =
        value(node(OP_DIV, TK_CHAR, 1, var("a", TK_CHAR, 1), var("b", TK_CHAR, 1)));
    // There is no byte form of this division, so the divisor is extended into X and the dividend
    // into D; afterwards only the low byte of the quotient is kept.
    EXPECT_NE(c.find("SEX\tB,X"), std::string::npos) << c;
    EXPECT_NE(c.find("SEX\tB,D"), std::string::npos) << c;
    EXPECT_NE(c.find("IDIVS\n\tTFR\tX,B\n"), std::string::npos) << c;
}

// Compound assignments, frame addresses and bit fields that the plain sequences get wrong.
TEST_F(GenTest, CompoundAssignmentsAndStores) {
    std::string t = value(node(OP_ADDASG, TK_CHAR, 1, var("c", TK_CHAR, 1), konst(3, TK_CHAR, 1)));
    EXPECT_NE(t.find("ADDB\t#3\n"), std::string::npos) << "c += 3 adds 3, not 1: " << t;
    EXPECT_EQ(t.find("INC"), std::string::npos) << t;
    t = value(node(OP_DIVASG, TK_SHORT, 2, var("s", TK_SHORT, 2), var("d", TK_SHORT, 2)));
    EXPECT_NE(t.find("IDIVS"), std::string::npos) << "signed 16-bit division: " << t;
    EXPECT_NE(t.find("STD\t_s"), std::string::npos) << t;
    // p[1] = &local with the element's address in X: the slot's address is formed in Y.
    ExprNode* frame = node(OP_FRAME, TK_PTR, 2);
    frame->value = -2;
    // The offset in the tree is already in bytes: element 1 of 2-byte pointers lies at p + 2.
    ExprNode* dest =
        node(OP_IND, TK_PTR, 2, node(OP_ADD, TK_PTR, 2, var("p", TK_PTR, 2), konst(2)));
    t = value(node(OP_ASSIGN, TK_PTR, 2, dest, frame));
    EXPECT_NE(t.find("LDX\t_p"), std::string::npos) << t;
    // X still holds p for the store, so forming the local's address there would lose the
    // destination.
    EXPECT_NE(t.find("LEAY\t-2,SP"), std::string::npos) << t;
    EXPECT_NE(t.find("STY\t2,X"), std::string::npos) << t;
    EXPECT_NE(t.find("TFR\tY,D"), std::string::npos) << "the value of the assignment: " << t;
    // X and Y were both in use at once; neither may stay reserved after value() has released the
    // result.
    cc_check_reg_balance(g);
    EXPECT_EQ(flush().find("OP_ERROR"), std::string::npos);
}

TEST_F(GenTest, BitFieldStoreKeepsTheNeighbours) {
    // A 5-bit field at bit 3 of a 2-byte unit: shifted with zero fill, then unit ^ ((unit ^ v) &
    // m).
    ExprNode* field = node(OP_BITS, TK_USHORT, 2, node(OP_GLOBAL, TK_PTR, 2));
    field->left->name = "fl";
    field->bit_pos = 3;
    field->bit_width = 5;
    const std::string t = value(node(OP_ASSIGN, TK_USHORT, 2, field, var("v", TK_USHORT, 2)));
    EXPECT_EQ(t.find("ROL"), std::string::npos) << "no carry may enter the field: " << t;
    // One LSLD per bit position moves the value up to bit 3.
    EXPECT_NE(t.find("LSLD\n\tLSLD\n\tLSLD\n"), std::string::npos) << t;
    const size_t e1 = t.find("EOR");
    ASSERT_NE(e1, std::string::npos) << t;
    // The mask is ((1 << 5) - 1) << 3 = $F8. With unit $FF07 and v = $15, the shifted value is
    // $A8, the masked difference is $A8 and the result is $FFAF: bits 0 to 2 and 8 to 15 are
    // unchanged.
    EXPECT_NE(t.find("$F8", e1), std::string::npos) << "the mask of bits 3..7: " << t;
    EXPECT_NE(t.find("STD\t_fl"), std::string::npos) << t;
}

// Whole functions: frame records, the return instruction and inline assembly operands.
TEST_F(GenTest, FunctionFramesAndReturns) {
    // Each row gives the frame size, the function's attributes and the text expected. A far
    // function returns with RTC, an interrupt handler with RTI, and the stack adjustment is undone
    // right before the return.
    struct Case {
        int locals, params;
        uint8_t far, interrupt;
        const char* head;
        const char* tail;
    } cases[] = {
        {0, 0, 0, 0, "", "\tRTS\n"},
        {4, 0, 0, 0, "\tLEAS\t-4,SP\n", "\tLEAS\t4,SP\n\tRTS\n"},
        {0, 2, 0, 0, "", "\tRTS\n"},  // frame records of size 0 write nothing
        {2, 0, 1, 0, "\tLEAS\t-2,SP\n", "\tLEAS\t2,SP\n\tRTC\n"},
        {0, 0, 0, 1, "", "\tRTI\n"},
    };
    for (const Case& k : cases) {
        SymbolRecord fn{};
        fn.name = "f";
        fn.far = k.far;
        fn.interrupt = k.interrupt;
        // The size of the locals reaches the generator through the context, while that of the
        // parameters is an argument, so this must be set before each call.
        c.locals_size = k.locals;
        StmtNode* body = cc_new<StmtNode>(c);
        body->type = ST_BLOCK;
        if (k.locals) {  // a body that uses its local
            StmtNode* e = cc_new<StmtNode>(c);
            e->type = ST_EXPR;
            e->expr = node(OP_ASSIGN, TK_SHORT, 2, local(-2, TK_SHORT, 2), var("g", TK_SHORT, 2));
            body->body = e;
        }
        // cc_gen_function writes into c.out itself, without flush(), so the previous row's text
        // has to be cleared here.
        c.out.clear();
        cc_gen_function(c, &fn, body, k.params);
        const std::string tail = k.tail;
        // Without this guard the unsigned subtraction in the next line would wrap around on short
        // output.
        ASSERT_GE(c.out.size(), tail.size());
        EXPECT_EQ(c.out.substr(c.out.size() - tail.size()), tail) << c.out;
        if (*k.head)
            EXPECT_NE(c.out.find(k.head), std::string::npos) << c.out;
        else
            EXPECT_EQ(c.out.find("LEAS"), std::string::npos) << c.out;
    }
}

TEST_F(GenTest, InlineAssemblyOperands) {
    SymbolRecord fn{};
    fn.name = "f";
    c.locals_size = 4;
    AsmOperands* ops = cc_new<AsmOperands>(c);
    // Operands replace the %a marks in order: the local, the global, then the constant.
    ops->count = 3;
    ops->op[0] = local(-2, TK_SHORT, 2);
    ops->op[1] = var("g", TK_SHORT, 2);
    ops->op[2] = konst(10);
    StmtNode* a = cc_new<StmtNode>(c);
    a->type = ST_ASM;
    // A doubled %% comes out as one percent sign and uses up no operand. The cast only fits the
    // field's type; the text is a literal and must not be written to.
    a->child = const_cast<char*>("ldd %a\n std %a\n ldaa #%a 100%%");
    a->asm_operands = ops;
    StmtNode* body = cc_new<StmtNode>(c);
    body->type = ST_BLOCK;
    body->body = a;
    c.out.clear();
    cc_gen_function(c, &fn, body, 0);
    // A word in the first column is not taken for a label; the local counts the whole frame.
    EXPECT_NE(c.out.find(" ldd 2,SP\n std _g\n ldaa #0x0A 100%"), std::string::npos) << c.out;
}

TEST_F(GenTest, MissingNodesAndUnknownOperatorsAreInternalErrors) {
    // Both calls return null and leave a message instead of stopping, so code that uses
    // cc_gen_expr has to expect a null result.
    EXPECT_EQ(cc_gen_expr(g, &st, nullptr, F_ALL), nullptr);
    EXPECT_EQ(cc_gen_expr(g, &st, node(OP_OBJSIZE, TK_SHORT, 2), F_ALL), nullptr);
    EXPECT_NE(err.text().find("Internal Error (CI 37)"), std::string::npos) << err.text();
    EXPECT_NE(err.text().find("Internal Error (CI 39)"), std::string::npos) << err.text();
}

}  // namespace
