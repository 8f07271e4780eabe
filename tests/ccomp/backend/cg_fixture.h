// A compilation object with a code generator and short builders of operands and records.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ccomp/cg.h"

namespace cgtest {

using namespace ccomp;

// Gives each test its own compilation object and code generator, with short builders for the
// operands and records they work on. Members are constructed in declaration order, and each needs
// the ones before it: io is made from the two sinks, c from io and g from c. The builders return
// pointers that a test may still change, and rec() does not append its record, so text() can write
// it alone.
struct CgFixture : ::testing::Test {
    kit::StringSink err, out;
    CcIo io{err, out, nullptr, {}};
    Cc c{io};
    Cg g{c};

    CgFixture() {
        c.label_counter = 100;
        // With a frame of 4 bytes, frame offset -2 lies 2 bytes above SP, so loc(-2) is written as
        // 2,SP.
        g.frame_size = 4;
    }

    ExprNode* node(int op, int32_t value = 0, const char* name = nullptr) {
        ExprNode* e = cc_new<ExprNode>(c);
        e->op = op;
        e->value = value;
        e->name = name;
        return e;
    }
    AddrMode* am(uint32_t mode, int32_t n = 0) {
        AddrMode* p = cc_make_amode(g, nullptr, mode);
        p->leaf->value = n;
        return p;
    }
    AddrMode* loc(int32_t off) { return cc_amode_frame(g, off); }
    AddrMode* glob(const char* name, uint32_t mode = am_glob) {
        AddrMode* p = am(mode);
        p->leaf = node(OP_GLOBAL, 0, name);
        return p;
    }
    AddrMode* imm(int32_t v) { return cc_amode_imm(g, v); }
    AddrMode* label(int n) { return cc_amode_label(g, n); }
    AddrMode* xack(int32_t n, const char* base = nullptr) {
        AddrMode* p = am(am_xack, n);
        p->reg = RK_X;
        if (base) {
            p->low = am(am_imm);
            p->low->leaf = node(OP_GLOBAL, 0, base);
        }
        return p;
    }
    AddrMode* yack(int32_t n) {
        AddrMode* p = am(am_yack, n);
        p->reg = RK_Y;
        return p;
    }
    AddrMode* autoinc(int reg, int step) {
        AddrMode* p = am(am_autoinc);
        p->reg = static_cast<int8_t>(reg);
        p->step = static_cast<int8_t>(step);
        return p;
    }
    AddrMode* tos(int step) {
        AddrMode* p = am(am_tos);
        p->step = static_cast<int8_t>(step);
        return p;
    }
    InsnRecord* rec(int op, int size = 0, AddrMode* a = nullptr, AddrMode* b = nullptr,
                    AddrMode* d = nullptr) {
        InsnRecord* r = cc_new_record(g, op);
        r->size = size;
        r->op1 = a;
        r->op2 = b;
        r->op3 = d;
        return r;
    }
    // The text one record writes.
    std::string text(InsnRecord* r) {
        // Output gathers in c.out, so earlier text and the open line length are cleared before the
        // record is written.
        c.out.clear();
        c.output.open_len = 0;
        cc_put_insn(g, r, true);
        cg_end_line(g);
        return c.out;
    }
};

}  // namespace cgtest
