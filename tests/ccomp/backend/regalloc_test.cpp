// Register counters, spills into scratch slots, operand records and legalisation.
#include "tests/ccomp/backend/cg_fixture.h"

namespace cgtest {
namespace {

// Reduces generated code to text so that a test can compare whole instruction lists: the
// allocator, legaliser and loaders append records to g, list() turns them into strings, and
// store() and load() build the strings expected for a register saved to or fetched from a local.
// The counters cnt_b, cnt_a, cnt_x and cnt_y are shared by all these calls, so a register that is
// not given back shows up in them.
struct RegFixture : CgFixture {
    // The records appended so far, as "op size mode offset" words.
    std::vector<std::string> list() {
        std::vector<std::string> out;
        for (InsnRecord* r = g.head; r; r = r->next) {
            std::string w = std::to_string(r->op) + " " + std::to_string(r->size);
            // Further operands are left out, so the list cannot tell apart two records that differ
            // only there.
            if (r->op1)
                w += " m" + std::to_string(r->op1->mode) + " " +
                     std::to_string(cc_amode_offset(r->op1));
            if (r->op == op_error) w = "error " + std::to_string(r->error);
            out.push_back(w);
        }
        return out;
    }
    // The kind stands in the size position because op_store and op_load keep the register there; a
    // save of X at -2 ends in "3 m12 -2".
    std::string store(int kind, int off) {
        return kit::format("%d %d m12 %d", op_store, kind, off);
    }
    std::string load(int kind, int off) { return kit::format("%d %d m12 %d", op_load, kind, off); }
};

TEST_F(RegFixture, SecondPointerTakesYWhenFreeElseSavesX) {
    AddrMode* x1 = cc_alloc_ptr_reg(g);
    EXPECT_EQ(x1->reg, RK_X);
    AddrMode* y = cc_alloc_ptr_reg(g);
    EXPECT_EQ(y->reg, RK_Y);
    EXPECT_TRUE(list().empty());
    AddrMode* x2 = cc_alloc_ptr_reg(g);  // both busy: X is saved
    EXPECT_EQ(x2->reg, RK_X);
    EXPECT_EQ(x2->depth, 2);
    // An instruction between the save and the reload keeps the two apart; without it the reload
    // would be dropped, as the next test shows.
    cc_append_insn(g, op_inx, 0, nullptr, nullptr);
    cc_release(g, x2);
    EXPECT_EQ(list(), (std::vector<std::string>{store(RK_X, -2), std::to_string(op_inx) + " 0",
                                                load(RK_X, -2)}));
    cc_release(g, y);
    cc_release(g, x1);
    EXPECT_EQ(g.cnt_x, 0);
    EXPECT_EQ(g.cnt_y, 0);
}

// The list stays at the single store: a load of X from -2 straight after storing X there would
// fetch what X already holds.
TEST_F(RegFixture, ReloadRightAfterTheSaveIsDropped) {
    AddrMode* a = cc_alloc_reg(g, RK_X);
    AddrMode* b = cc_alloc_reg(g, RK_X);
    cc_release(g, b);
    EXPECT_EQ(list(), (std::vector<std::string>{store(RK_X, -2)}));
    cc_release(g, a);
    EXPECT_EQ(g.cnt_x, 0);
}

// The first four numbers are busy counts. D needs both halves free, then Y is tried, then X, and
// with everything busy D is taken after all. {1, 0, 0, 0} gives Y although X is free too.
TEST_F(RegFixture, WordRegisterChoice) {
    struct Case {
        int b, a, x, y, want;
    };
    const Case cases[] = {
        {0, 0, 0, 0, RK_D}, {1, 0, 0, 0, RK_Y}, {0, 1, 1, 0, RK_Y},
        {1, 1, 0, 1, RK_X}, {1, 1, 1, 1, RK_D},
    };
    for (const Case& k : cases) {
        g.cnt_b = k.b, g.cnt_a = k.a, g.cnt_x = k.x, g.cnt_y = k.y;
        EXPECT_EQ(cc_alloc_word_reg(g)->reg, k.want) << k.b << k.a << k.x << k.y;
        // The counts were written by hand, with no allocation behind them, so they are reset
        // rather than released.
        cc_reset_regs(g);
    }
}

// D counts in both cnt_b and cnt_a. B was already held, so it goes from 1 to 2 and is saved as one
// byte at -1, while A was free and needs no save.
TEST_F(RegFixture, DTakesBothHalvesAndSavesEach) {
    AddrMode* b = cc_alloc_reg(g, RK_B);
    AddrMode* d = cc_alloc_reg(g, RK_D);
    EXPECT_EQ(g.cnt_b, 2);
    EXPECT_EQ(g.cnt_a, 1);
    EXPECT_EQ(list(), (std::vector<std::string>{store(RK_B, -1)}));
    cc_release(g, d);
    cc_release(g, b);
    EXPECT_EQ(list(), (std::vector<std::string>{store(RK_B, -1)}));  // reload dropped by cc_emit
    EXPECT_EQ(g.cnt_b, 0);
    EXPECT_EQ(g.cnt_a, 0);
    // The Y:D pair takes Y, A and B together, and one release gives back all three.
    AddrMode* yd = cc_alloc_reg(g, RK_YD);
    EXPECT_EQ(yd->mode, am_dack);
    EXPECT_EQ(g.cnt_y, 1);
    cc_release(g, yd);
    EXPECT_EQ(g.cnt_y + g.cnt_a + g.cnt_b, 0);
}

// The first release lowers cnt_x from 2 to 1 and leaves depth at -1; the second must not touch the
// count that still belongs to x.
TEST_F(RegFixture, ReleasingTwiceHasNoEffect) {
    AddrMode* x = cc_alloc_reg(g, RK_X);
    AddrMode* x2 = cc_alloc_reg(g, RK_X);
    cc_release(g, x2);
    cc_release(g, x2);
    EXPECT_EQ(g.cnt_x, 1);
    EXPECT_EQ(x2->depth, -1);
    cc_release(g, x);
}

TEST_F(RegFixture, UnbalancedStatementWritesOneErrorBlock) {
    cc_alloc_reg(g, RK_X);
    cc_check_reg_balance(g);
    EXPECT_EQ(list(), (std::vector<std::string>{"error 4006"}));
    c.out.clear();
    cc_flush_code(g);
    EXPECT_NE(c.out.find("unbalanced X allocation"), std::string::npos);
    // After the reset the counters balance, so the second check appends nothing. The empty list
    // also shows that the flush consumed the error record.
    cc_reset_regs(g);
    cc_check_reg_balance(g);
    EXPECT_EQ(g.head, nullptr);
}

TEST_F(RegFixture, ScratchSlotsAreReusedBySize) {
    // Slots lie below the locals: the first word goes at -(6 + 2) = -8, then the byte at -9 and
    // the long at -13.
    c.locals_size = 6;
    cc_temps_init(g, nullptr);
    AddrMode* s2 = cc_temp_alloc(g, 2);
    EXPECT_EQ(cc_amode_offset(s2), -8);
    cc_temp_free(g, s2);
    // The freed word slot comes back as the same record, so it is counted once: 2 + 1 + 4 = 7
    // bytes of scratch.
    EXPECT_EQ(cc_temp_alloc(g, 2), s2);
    AddrMode* s1 = cc_temp_alloc(g, 1);
    EXPECT_EQ(cc_amode_offset(s1), -9);
    AddrMode* s4 = cc_temp_alloc(g, 4);
    EXPECT_EQ(cc_amode_offset(s4), -13);
    EXPECT_EQ(g.scratch_size, 7);
    cc_temps_init(g, nullptr);
    EXPECT_EQ(g.scratch_size, 0);
}

TEST_F(RegFixture, FullSpillTableIsReported) {
    cc_alloc_reg(g, RK_B);
    // The first B was free and needed no save, so each pass adds one store and the loop fills the
    // table with 100 entries. The next allocation has nowhere left to save B.
    for (int i = 0; i < kSpillEntries; ++i) cc_alloc_reg(g, RK_B);
    std::vector<std::string> l = list();
    ASSERT_EQ(l.size(), 100u);
    cc_alloc_reg(g, RK_B);
    EXPECT_EQ(list().back(), "error 9003");
}

TEST_F(RegFixture, FrameOffsetsBeyondTheLargestFrameAreAnError) {
    // A frame of 65535 bytes is addressed from -65535 to 65535 before the frame size is added.
    ExprNode* n = node(OP_FRAME, 65535);
    EXPECT_EQ(cc_amode_offset(cc_amode_local(g, n)), 65535);
    n->value = -65535;
    EXPECT_EQ(cc_amode_offset(cc_amode_local(g, n)), -65535);
    EXPECT_EQ(c.errors, 0);
    n->value = 65536;
    // An offset out of range is replaced by 0 and counted as an error, so the caller still gets a
    // record. The count adds up, hence 2 after the negative case.
    EXPECT_EQ(cc_amode_offset(cc_amode_local(g, n)), 0);
    EXPECT_EQ(c.errors, 1);
    n->value = -65536;
    cc_amode_local(g, n);
    EXPECT_EQ(c.errors, 2);
}

TEST_F(RegFixture, LegalizeForms) {
    // F_ALL never emits code.
    for (uint32_t m : {am_ack, am_loc, am_glob, am_xack, am_autoinc, am_dxack, am_tos}) {
        AddrMode* q = am(m);
        EXPECT_EQ(cc_legalize(g, q, F_ALL, 2), q);
    }
    EXPECT_TRUE(list().empty());
    AddrMode* p = loc(-2);
    EXPECT_EQ(cc_legalize(g, p, F_ALL, 2), p);
    EXPECT_EQ(cc_legalize(g, p, F_MEM, 2), p);
    // F_MEM with F_NOMEM: loaded into X with F_XACK, else into an accumulator.
    AddrMode* x = cc_legalize(g, p, F_MEM | F_NOMEM | F_XACK | F_ACK, 2);
    EXPECT_EQ(x->reg, RK_X);
    cc_release(g, x);
    AddrMode* d = cc_legalize(g, loc(-2), F_MEM | F_NOMEM | F_ACK, 2);
    EXPECT_EQ(d->reg, RK_D);
    cc_release(g, d);
    AddrMode* b = cc_legalize(g, glob("g"), F_ACK, 1);
    EXPECT_EQ(b->reg, RK_B);
    cc_release(g, b);
    EXPECT_EQ(cc_legalize(g, imm(3), F_IMMED, 2)->mode, am_imm);
    // A 4-byte value fills the Y:D pair in two loads, the high half into Y and then the low half
    // into D. Both records carry the base offset -4; the op tells the halves apart.
    AddrMode* yd = cc_legalize(g, loc(-4), F_ACK, 4);
    EXPECT_EQ(yd->mode, am_dack);
    cc_release(g, yd);
    EXPECT_EQ(list(), (std::vector<std::string>{load(RK_X, -2), load(RK_D, -2),
                                                kit::format("%d 1 m11 0", op_load),
                                                kit::format("%d 5 m12 -4", op_loadhigh),
                                                kit::format("%d 2 m12 -4", op_loadlow)}));
    EXPECT_EQ(g.cnt_x + g.cnt_y + g.cnt_a + g.cnt_b, 0);
}

TEST_F(RegFixture, PointerRegisterAndYOperandsIntoAnAccumulator) {
    AddrMode* x = cc_alloc_reg(g, RK_X);
    // am_xreg makes X itself the value rather than a pointer to it, so it moves to D with transfer
    // 1 even when one byte is wanted, and B then holds the low half. y below keeps the mode it was
    // allocated with and is read through as memory.
    x->mode = am_xreg;
    EXPECT_EQ(cc_legalize(g, x, F_XREG, 2), x);
    AddrMode* b = cc_legalize(g, x, F_ACK, 1);
    EXPECT_EQ(b->reg, RK_B);
    cc_release(g, b);
    AddrMode* y = cc_alloc_reg(g, RK_Y);
    AddrMode* d = cc_legalize(g, y, F_ACK, 2);
    EXPECT_EQ(d->reg, RK_D);
    cc_release(g, d);
    EXPECT_EQ(list(), (std::vector<std::string>{std::to_string(op_tfr) + " 1",
                                                std::to_string(op_load) + " 2 m7 0"}));
    // Neither x nor y is released by the test, so the zero counts prove that legalisation gave
    // them up.
    EXPECT_EQ(g.cnt_x + g.cnt_y + g.cnt_a + g.cnt_b, 0);
}

// The first two modes name memory and take one load. am_dxsum is the sum itself, so it is formed
// in X by an address load and then transferred to D.
TEST_F(RegFixture, IndexSumsIntoAnAccumulator) {
    struct Case {
        uint32_t mode;
        int size;
        std::vector<std::string> want;
        int reg;
    };
    const Case cases[] = {
        {am_dxack, 1, {std::to_string(op_load) + " 1 m17 0"}, RK_B},
        {am_idxack, 2, {std::to_string(op_load) + " 2 m18 0"}, RK_D},
        {am_dxsum, 2, {std::to_string(op_lea) + " 3 m16 0", std::to_string(op_tfr) + " 1"}, RK_D},
    };
    for (const Case& k : cases) {
        g.head = g.tail = nullptr;
        AddrMode* p = am(k.mode);
        // The operand holds X and D while a result in B or D is wanted. As no save is expected,
        // both have to be given up before the result register is taken.
        p->low = cc_alloc_reg(g, RK_X);
        p->high = cc_alloc_reg(g, RK_D);
        AddrMode* r = cc_legalize(g, p, F_ACK, k.size);
        EXPECT_EQ(list(), k.want) << k.mode;
        EXPECT_EQ(r->reg, k.reg) << k.mode;
        cc_release(g, r);
        cc_release(g, p);  // already given up
        EXPECT_EQ(g.cnt_x + g.cnt_y + g.cnt_a + g.cnt_b, 0) << k.mode;
    }
}

TEST_F(RegFixture, AutoincrementLoadedIntoAnAccumulatorWritesThePointerBack) {
    AddrMode* x = cc_alloc_reg(g, RK_X);
    AddrMode* p = cc_copy_amode(g, x);
    p->mode = am_autoinc;
    p->step = 1;
    // origin is the local the pointer came from. The addressing mode moves X during the load, so X
    // must be stored back to -2 afterwards; the other order would save the old pointer.
    p->origin = loc(-2);
    AddrMode* r = cc_legalize(g, p, F_ACK, 1);
    EXPECT_EQ(r->reg, RK_B);
    EXPECT_EQ(list(),
              (std::vector<std::string>{kit::format("%d 1 m22 0", op_load), store(RK_X, -2)}));
    EXPECT_EQ(g.cnt_x, 0);
    cc_release(g, r);
}

TEST_F(RegFixture, FailedLegalizationLeavesATraceAndAnErrorRecord) {
    AddrMode* p = am(am_xack);
    // When no permitted form fits, the operand comes back unchanged and the failure is reported
    // twice, as an error record in the code and as a text trace giving the mode, size and flags.
    EXPECT_EQ(cc_legalize(g, p, F_MEM, 2), p);
    EXPECT_EQ(list(), (std::vector<std::string>{"error 1"}));
    EXPECT_EQ(err.text(), "-LEGALIZE: \nxack size=2\n F_MEM is flags\n");
}

TEST_F(RegFixture, LongLoadAfterTheSameStoreLoadsNothing) {
    AddrMode* v = loc(-4);
    AddrMode* pair = cc_alloc_reg(g, RK_YD);
    cc_store_long(g, v, nullptr);
    cc_release(g, pair);
    size_t n = list().size();
    // A fresh record for -4 is passed, so the match rests on the location and not on the pointer
    // v.
    AddrMode* again = cc_load_long(g, loc(-4), nullptr);
    EXPECT_EQ(list().size(), n);
    cc_release(g, again);
    EXPECT_EQ(g.cnt_x + g.cnt_y + g.cnt_a + g.cnt_b, 0);
}

TEST_F(RegFixture, Predicates) {
    ExprNode* k = node(OP_ICONST, 3);
    ExprNode* zero = node(OP_ICONST, 0);
    ExprNode* fzero = node(OP_FCONST);
    ExprNode* gaddr = node(OP_GLOBAL, 0, "g");
    ExprNode* frame = node(OP_FRAME, -2);
    auto op = [&](int o, ExprNode* l, ExprNode* r = nullptr) {
        ExprNode* e = node(o);
        e->left = l;
        e->right = r;
        return e;
    };
    ExprNode* cast = op(OP_CAST, op(OP_IND, frame));
    cast->kind = TK_USHORT;
    cast->left->kind = TK_PTR;
    struct Case {
        const char* name;
        ExprNode* e;
        bool is_const, simple, cheap, zero;
    };
    // Up to two indirections from the frame stay simple and cheap, and a third is neither. A bare
    // frame address is simple but not cheap, and a sum counts as constant when at most one side is
    // an address.
    const Case cases[] = {
        {"integer", k, true, true, true, false},
        {"zero", zero, true, true, true, true},
        {"float zero", fzero, true, true, true, true},
        {"address + constant", op(OP_ADD, gaddr, k), true, true, true, false},
        {"constant - address", op(OP_SUB, k, gaddr), true, true, true, false},
        {"address + address", op(OP_ADD, gaddr, gaddr), false, false, false, false},
        {"frame address", frame, false, true, false, false},
        {"local", op(OP_IND, frame), false, true, true, false},
        {"pointer through a local", op(OP_IND, op(OP_IND, frame)), false, true, true, false},
        {"three levels", op(OP_IND, op(OP_IND, op(OP_IND, frame))), false, false, false, false},
        {"word cast of a local", cast, false, true, true, false},
        {"sum of locals", op(OP_ADD, op(OP_IND, frame), k), false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cc_is_const_node(c.e), c.is_const) << c.name;
        EXPECT_EQ(cc_is_simple_operand(c.e), c.simple) << c.name;
        EXPECT_EQ(cc_is_cheap(c.e), c.cheap) << c.name;
        EXPECT_EQ(cc_is_zero_const(c.e), c.zero) << c.name;
    }
    // The edges differ by mode: an X offset is still short at -16, and a local's is still short at
    // 17.
    EXPECT_TRUE(cc_is_short_index(xack(-16)));
    EXPECT_TRUE(cc_is_short_index(loc(17)));
    EXPECT_FALSE(cc_is_short_index(loc(18)));
    EXPECT_FALSE(cc_is_short_index(xack(-17)));
    EXPECT_TRUE(cc_is_short_index(glob("g")));
    EXPECT_FALSE(cc_is_short_index(imm(1)));
    EXPECT_TRUE(cc_is_short_index_imm(imm(1)));
    for (uint32_t m : {3u, 4u, 5u, 17u, 22u}) EXPECT_TRUE(cc_is_x_mode(m));
    for (uint32_t m : {1u, 7u, 12u, 18u}) EXPECT_FALSE(cc_is_x_mode(m));
}

TEST(AmodeDump, Texts) {
    EXPECT_EQ(cc_flags_text(0), "No Flags");
    EXPECT_EQ(cc_flags_text(0x41), " F_ACK F_ALL is flags");
    EXPECT_EQ(cc_amode_text(nullptr, 2), "NULL pointer size=2");
    AddrMode p{};
    p.mode = am_autoinc;
    EXPECT_EQ(cc_amode_text(&p, 1), "proc size=1");
    p.mode = 21;
    EXPECT_EQ(cc_amode_text(&p, 4), "Non recognized mode = 21, size=4");
}

}  // namespace
}  // namespace cgtest

namespace cgtest {
namespace {

// The expression dispatcher stand-in hands out the record a case prepared.
AddrMode* (*g_prepare)(CgFixture& f) = nullptr;
// fake_gen_expr is a plain function and cannot capture, so the fixture and the current case reach
// it through these globals. Both must be set before a loader runs.
CgFixture* g_fixture = nullptr;
AddrMode* fake_gen_expr(Cg&, ExprNode*, uint32_t, StmtNode*) { return g_prepare(*g_fixture); }

TEST_F(RegFixture, OperandLoaders) {
    using Loader = AddrMode* (*)(Cg&, ExprNode*, StmtNode*);
    struct Case {
        const char* name;
        Loader load;
        int size;
        AddrMode* (*prepare)(CgFixture& f);
        std::vector<std::string> want;
        uint32_t mode;
        int reg;
    };
    auto x_at = [](CgFixture& f) {
        AddrMode* x = cc_alloc_reg(f.g, RK_X);
        x->leaf->value = 2;
        return x;
    };
    std::string ld = std::to_string(op_load), st = std::to_string(op_store);
    const Case cases[] = {
        {"byte at X into B", cc_gen_value, 1, x_at, {ld + " 1 m4 2"}, am_ack, RK_B},
        {"word at X into D", cc_gen_value, 2, x_at, {ld + " 2 m4 2"}, am_ack, RK_D},
        {"long at X into Y:D",
         cc_gen_value,
         4,
         x_at,
         {std::to_string(op_loadhigh) + " 5 m4 2", std::to_string(op_loadlow) + " 2 m4 2"},
         am_dack,
         RK_YD},
        {"odd size is an error", cc_gen_value, 3, x_at, {"error 4001"}, am_xack, RK_X},
        {"pointer in X into D",
         cc_gen_value,
         2,
         [](CgFixture& f) {
             AddrMode* x = cc_alloc_reg(f.g, RK_X);
             x->mode = am_xreg;
             return x;
         },
         {std::to_string(op_tfr) + " 1"},
         am_ack,
         RK_D},
        {"post-increment writes the pointer back",
         cc_gen_value,
         2,
         [](CgFixture& f) {
             AddrMode* x = cc_alloc_reg(f.g, RK_X);
             x->mode = am_autoinc;
             x->step = 2;
             x->origin = f.loc(-2);
             return x;
         },
         {ld + " 2 m22 0", st + " 3 m12 -2"},
         am_ack,
         RK_D},
        {"a local stays as it is",
         cc_gen_value,
         2,
         [](CgFixture& f) { return f.loc(-2); },
         {},
         am_loc,
         0},
        {"accumulator in the acc loader",
         cc_gen_in_acc,
         2,
         [](CgFixture& f) { return f.loc(-2); },
         {ld + " 2 m12 -2"},
         am_ack,
         RK_D},
        {"address in D goes to X",
         cc_gen_address,
         2,
         [](CgFixture& f) { return cc_alloc_reg(f.g, RK_D); },
         {std::to_string(op_tfr) + " 2"},
         am_xreg,
         RK_X},
        {"pointer from a local",
         cc_gen_xptr,
         2,
         [](CgFixture& f) { return f.loc(-2); },
         {ld + " 3 m12 -2"},
         am_xreg,
         RK_X},
        {"pointer in X as memory",
         cc_gen_xmem,
         2,
         [](CgFixture& f) {
             AddrMode* x = cc_alloc_reg(f.g, RK_X);
             x->mode = am_xreg;
             return x;
         },
         {},
         am_xack,
         RK_X},
    };
    g.gen_expr = fake_gen_expr;
    g_fixture = this;
    for (const Case& k : cases) {
        g.head = g.tail = nullptr;
        cc_reset_regs(g);
        g_prepare = k.prepare;
        // The fake ignores the node, so it is the size that steers cc_gen_value: 1 gives B, 2
        // gives D, 4 gives Y:D and 3 gives error 4001.
        ExprNode* n = node(OP_IND);
        n->size = k.size;
        AddrMode* r = k.load(g, n, nullptr);
        EXPECT_EQ(list(), k.want) << k.name;
        EXPECT_EQ(r->mode, k.mode) << k.name;
        EXPECT_EQ(r->reg, k.reg) << k.name;
        // A loader must give up the operand it was handed: after a byte is read through X, just B
        // is left to release.
        cc_release(g, r);
        if (r->origin) cc_release(g, r->origin);  // never counts twice
        EXPECT_EQ(g.cnt_x + g.cnt_y + g.cnt_a + g.cnt_b, 0) << k.name;
    }
}

}  // namespace
}  // namespace cgtest
