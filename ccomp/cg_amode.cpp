// Operand records: constructors, predicates, dumps and legalisation.
#include <cmath>
#include <cstring>

#include "ccomp/cg.h"

namespace ccomp {

// Builds operand records, answers questions about them and about expression trees, prints them for
// dumps, and brings an operand into a form its user accepts. New records come from cc_make_amode
// with a constant leaf of their own, which the other constructors then rewrite; cc_copy_amode
// instead shares what the source points to. cc_legalize takes a record and a set of accepted
// forms: a record that fits comes back unchanged, any other is loaded or transferred by
// instructions sent through cc_emit, and one that cannot be converted is reported and returned as
// it was.
ExprNode* cc_const_leaf(Cg& g, int32_t value) {
    ExprNode* e = cc_new<ExprNode>(g.c);
    e->op = OP_ICONST;
    e->kind = TK_SHORT;
    e->size = 2;
    e->value = value;
    return e;
}

// Only an integer or frame leaf has an offset. A label leaf also keeps a number in `value`, but
// that gives 0 here, so code that wants a label number must read the leaf itself.
int32_t cc_amode_offset(const AddrMode* p) {
    return p && p->leaf && (p->leaf->op == OP_ICONST || p->leaf->op == OP_FRAME) ? p->leaf->value
                                                                                 : 0;
}

// Fills in mode, origin and a fresh zero leaf, nothing else. As the leaf is not shared with
// another record, callers may change its op and value in place.
AddrMode* cc_make_amode(Cg& g, AddrMode* parent, uint32_t mode) {
    AddrMode* p = cc_new<AddrMode>(g.c);
    p->mode = mode;
    p->origin = parent;
    p->leaf = cc_const_leaf(g, 0);
    return p;
}

// A shallow copy: leaf, symbol, low, high and origin are the same objects as in p. Give the copy a
// new leaf before changing its value, or p changes too.
AddrMode* cc_copy_amode(Cg& g, const AddrMode* p) {
    if (!p) {
        cc_internal_error(g.c, kCiNoOperand);
        // The caller still gets a record it can work with: an immediate 0.
        return cc_amode_imm(g, 0);
    }
    AddrMode* q = cc_new<AddrMode>(g.c);
    *q = *p;
    return q;
}

AddrMode* cc_amode_imm(Cg& g, int32_t value) {
    AddrMode* p = cc_make_amode(g, nullptr, am_imm);
    p->leaf->value = value;
    return p;
}

// The leaf's value is now a label number and no longer an integer constant, so cc_amode_offset
// reads this operand as 0.
AddrMode* cc_amode_label(Cg& g, int label) {
    AddrMode* p = cc_make_amode(g, nullptr, am_glob);
    p->leaf->op = OP_LABEL;
    p->leaf->value = label;
    return p;
}

AddrMode* cc_amode_frame(Cg& g, int32_t offset) {
    AddrMode* p = cc_make_amode(g, nullptr, am_loc);
    // Both limits are accepted: 65535 passes, 65536 is reported and becomes 0.
    if (offset < -65535 || offset > 65535) {
        // Beyond the largest frame (65535 bytes): an error, not a silent 0. The n,SP operand
        // adds the frame size, and its 16 bits wrap like the address.
        cc_internal_error(g.c, kCiFrameRange);
        offset = 0;
    }
    // With this op cc_amode_offset still reads the value, while cc_same_leaf keeps frame offset 4
    // apart from the constant 4.
    p->leaf->op = OP_FRAME;
    p->leaf->value = offset;
    return p;
}

// The symbol goes along because the reload check looks there for a volatile object. A null node
// gives offset 0 without a symbol.
AddrMode* cc_amode_local(Cg& g, const ExprNode* node) {
    AddrMode* p = cc_amode_frame(g, node ? node->value : 0);
    if (node) p->symbol = node->sym;
    return p;
}

// D is held as its two halves, B in low and A in high. The pair takes its depth from B, or 0 when
// there is no B record.
AddrMode* cc_make_dreg(Cg& g, AddrMode* b, AddrMode* a) {
    AddrMode* p = cc_make_amode(g, nullptr, am_ack);
    p->reg = RK_D;
    p->low = b;
    p->high = a;
    p->depth = b ? b->depth : 0;
    return p;
}

// The halves are D in low and Y in high; here the depth comes from the high half, Y.
AddrMode* cc_make_ydpair(Cg& g, AddrMode* d, AddrMode* y) {
    AddrMode* p = cc_make_amode(g, nullptr, am_dack);
    p->reg = RK_YD;
    p->low = d;
    p->high = y;
    p->depth = y ? y->depth : 0;
    return p;
}

// ---- predicates ----------------------------------------------------------------------------

namespace {

bool is_address(const ExprNode* e) { return e && (e->op == OP_LABEL || e->op == OP_GLOBAL); }

bool word_kind(int k) { return k == TK_SHORT || k == TK_USHORT || k == TK_PTR; }

// Stops at the first cast that has another kind on either side, since such a cast may change the
// value. A node that is not null never leads to null.
const ExprNode* through_casts(const ExprNode* e) {
    while (e && e->op == OP_CAST && e->left && word_kind(e->kind) && word_kind(e->left->kind))
        e = e->left;
    return e;
}

}  // namespace

bool cc_is_const_node(const ExprNode* e) {
    if (!e) return false;
    switch (e->op) {
        case OP_ICONST:
        case OP_FCONST:
        case OP_LABEL:
        case OP_GLOBAL:
            return true;
        case OP_ADD:
        case OP_SUB:
            // One level only: label + 2 is constant, but (label + 2) + 4 is not, and neither is a
            // sum of two integers.
            if (!e->left || !e->right) return false;
            return (is_address(e->left) && e->right->op == OP_ICONST) ||
                   (is_address(e->right) && e->left->op == OP_ICONST);
        default:
            return false;
    }
}

bool cc_is_addr_const(const ExprNode* e) {
    if (!e) return false;
    if (e->op == OP_ICONST || e->op == OP_LABEL || e->op == OP_GLOBAL) return true;
    if ((e->op != OP_ADD && e->op != OP_SUB) || !e->left || !e->right) return false;
    const auto addr = [](const ExprNode* n) { return n->op == OP_LABEL || n->op == OP_GLOBAL; };
    // The address must be on the left of a subtraction: label - 4 is an address, 4 - label is not.
    if (e->op == OP_SUB) return addr(e->left) && e->right->op == OP_ICONST;
    return (addr(e->left) && e->right->op == OP_ICONST) ||
           (addr(e->right) && e->left->op == OP_ICONST);
}

// Accepts a constant or frame address, or what is reached from one by at most two loads, ignoring
// word casts at each level. A third OP_IND makes the answer false.
bool cc_is_simple_operand(const ExprNode* e) {
    e = through_casts(e);
    if (!e) return false;
    if (cc_is_const_node(e) || e->op == OP_FRAME) return true;
    if (e->op != OP_IND) return false;
    const ExprNode* in = through_casts(e->left);
    if (!in) return false;
    if (cc_is_const_node(in) || in->op == OP_FRAME) return true;
    if (in->op != OP_IND) return false;
    const ExprNode* in2 = through_casts(in->left);
    return in2 && (cc_is_const_node(in2) || in2->op == OP_FRAME);
}

bool cc_is_cheap(const ExprNode* e) {
    if (cc_is_const_node(e)) return true;
    // A frame address itself is left out, while a load from a frame slot counts as cheap.
    return e && e->op != OP_FRAME && cc_is_simple_operand(e);
}

bool cc_is_zero_const(const ExprNode* e) {
    // -0.0 has a bit set: it is no zero here
    return e && ((e->op == OP_ICONST && e->value == 0) ||
                 (e->op == OP_FCONST && e->fvalue == 0.0 && !std::signbit(e->fvalue)));
}

bool cc_is_x_mode(uint32_t mode) {
    return mode == am_xreg || mode == am_xack || mode == am_ixack || mode == am_dxack ||
           mode == am_autoinc;
}

// A global passes without a range test. For n,X and frame slots the leaf's own offset decides: -16
// and 17 pass, 18 does not.
bool cc_is_short_index(const AddrMode* p) {
    if (!p) return false;
    if (p->mode == am_glob) return true;
    if (p->mode != am_xack && p->mode != am_loc) return false;
    int32_t n = cc_amode_offset(p);
    return n >= -16 && n <= 17;
}

bool cc_is_short_index_imm(const AddrMode* p) {
    return cc_is_short_index(p) || (p && p->mode == am_imm);
}

// ---- dumps ---------------------------------------------------------------------------------

std::string cc_amode_text(const AddrMode* p, int size) {
    if (!p) return kit::format("NULL pointer size=%d", size);
    const char* name = nullptr;
    switch (p->mode) {
        case am_ack:
            name = "ack";
            break;
        case am_dack:
            name = "dack";
            break;
        case am_xreg:
            name = "xreg";
            break;
        case am_xack:
            name = "xack";
            break;
        case am_ixack:
            name = "ixack";
            break;
        case am_yack:
            name = "yack";
            break;
        case am_iyack:
            name = "iyack";
            break;
        case am_adrglob:
            name = "adrglob";
            break;
        case am_adrloc:
            name = "adrloc";
            break;
        case am_glob:
            name = "glob";
            break;
        case am_loc:
            name = "loc";
            break;
        case am_imm:
            name = "imm";
            break;
        case am_locind:
            name = "locind";
            break;
        case am_globind:
            name = "globind";
            break;
        case am_dxsum:
            name = "dxsum";
            break;
        case am_dxack:
            name = "dxack";
            break;
        case am_idxack:
            name = "idxack";
            break;
        case am_tos:
            name = "tos";
            break;
        case am_autoinc:
            name = "proc";
            break;
        default:
            return kit::format("Non recognized mode = %d, size=%d", static_cast<int>(p->mode),
                               size);
    }
    return kit::format("%s size=%d", name, size);
}

void cc_dump_amode(Cg&, FILE* stream, const AddrMode* p, int size) {
    // The line of a null record always goes to standard error.
    std::fprintf(p ? stream : stderr, "%s\n", cc_amode_text(p, size).c_str());
}

std::string cc_flags_text(uint32_t flags) {
    static constexpr const char* kNames[] = {" F_ACK",     " F_XREG",  " F_XACK", " F_MEM",
                                             " F_IXACK",   " F_IMMED", " F_ALL",  " F_VOL",
                                             " F_NOVALUE", " F_USES",  " F_NOIND"};
    if (flags == 0) return "No Flags";
    std::string s;
    // Bit i selects name i, so 0x5 gives " F_ACK F_XACK is flags". The table ends at bit 10:
    // F_NOMEM and F_YREG leave no name in the text.
    for (int i = 0; i < 11; ++i)
        if (flags & (1u << i)) s += kNames[i];
    s += " is flags";
    return s;
}

void cc_dump_flags(FILE* stream, uint32_t flags) {
    std::fprintf(stream, "%s\n", cc_flags_text(flags).c_str());
}

// ---- legalisation --------------------------------------------------------------------------

AddrMode* cc_legalize(Cg& g, AddrMode* p, uint32_t flags, int size) {
    // Under F_ALL each form is welcome, so nothing is emitted. Otherwise callers must go on with
    // the returned record, since the registers of p may have been released or handed over.
    if (!p || (flags & F_ALL)) return p;
    StmtNode* st = g.stmt;

    // Loads the operand into D or B, or through cc_load_long above 2 bytes. Without F_ACK it
    // returns nullptr, which leads to the error report at the end.
    auto load_step = [&]() -> AddrMode* {
        if (!(flags & F_ACK)) return nullptr;
        if (size > 2) return cc_load_long(g, p, st);
        AddrMode* r = cc_alloc_reg(g, size == 2 ? RK_D : RK_B);
        cc_emit(g, st, op_load, r->reg, p, nullptr);
        // The stepped pointer is still only in its register; this writes it back to the variable
        // it came from.
        if (p->mode == am_autoinc) cc_emit(g, st, op_store, p->reg, p->origin, nullptr);
        r->symbol = p->symbol;
        // Released only now, because the load above still addresses memory through the registers
        // of p.
        cc_release(g, p);
        return r;
    };
    // For operands that have D in their address. D is both index and destination, so the result
    // stays in the D holder of p and normally no new register is taken.
    auto dx_load = [&]() -> AddrMode* {
        if (!(flags & F_ACK)) return nullptr;
        if (size > 2) return cc_load_long(g, p, st);
        AddrMode* d = p->high;
        if (p->mode == am_dxsum) {
            // The value is the address X+D itself.
            cc_emit(g, st, op_lea, RK_X, p, nullptr);
            cc_emit(g, st, op_tfr, 1, nullptr, nullptr);
        } else {
            cc_emit(g, st, op_load, size == 1 ? RK_B : RK_D, p, nullptr);
        }
        cc_release(g, p->low);
        // Marks p as released while its D holder lives on as the result; only the X holder was
        // given back.
        p->depth = -1;
        if (!d) return cc_alloc_reg(g, size == 1 ? RK_B : RK_D);
        // A byte result needs B alone: A is released and taken off the pair, so that it is not
        // released a second time with D.
        if (size == 1 && d->mode == am_ack && d->reg == RK_D) {
            cc_release(g, d->high);
            d->high = nullptr;
            if (d->low) return d->low;
        }
        return d;
    };

    AddrMode* r = nullptr;
    switch (p->mode) {
        case am_ack:
        case am_dack:
            if (flags & F_ACK) return p;
            if (flags & F_XACK) {
                AddrMode* x = cc_alloc_reg(g, RK_X);
                cc_emit(g, st, op_tfr, 2, nullptr, nullptr);
                x->symbol = p->symbol;
                cc_release(g, p);
                return x;
            }
            // F_ACK is known to be clear here, so this yields nullptr and the operand ends in the
            // error report.
            r = dx_load();
            break;
        case am_xack:
            if (flags & F_XACK) return p;
            r = load_step();
            break;
        case am_ixack:
            if (flags & F_IXACK) return p;
            if (flags & F_XACK) {
                // The pointer is loaded into the same X that addressed it, so X is handed over to
                // the new 0,X record and not released and taken again.
                cc_emit(g, st, op_load, RK_X, p, nullptr);
                AddrMode* x = cc_make_amode(g, nullptr, am_xack);
                x->reg = RK_X;
                x->symbol = p->symbol;
                cc_hand_over(g, p, x);
                return x;
            }
            r = load_step();
            break;
        case am_glob:
        case am_imm:
            if (flags & F_IMMED) return p;
            [[fallthrough]];
        case am_adrloc:
        case am_loc:
        case am_locind:
        case am_globind:
            // An immediate or global refused by F_IMMED is still accepted here as a memory
            // operand.
            if ((flags & F_MEM) && !(flags & F_NOMEM)) return p;
            // Tested before F_ACK: when both are allowed, the value goes to X.
            if (flags & F_XACK) {
                AddrMode* x = cc_alloc_reg(g, RK_X);
                x->step = p->step;
                cc_emit(g, st, op_load, RK_X, p, nullptr);
                return x;
            }
            if (flags & F_ACK) {
                if (size > 2) return cc_load_long(g, p, st);
                AddrMode* a = cc_alloc_reg(g, size == 1 ? RK_B : RK_D);
                cc_emit(g, st, op_load, a->reg, p, nullptr);
                a->symbol = p->symbol;
                return a;
            }
            break;
        case am_dxack:
        case am_idxack:
            if (flags & F_XACK) return p;
            r = dx_load();
            break;
        case am_autoinc:
            if (flags & (F_XREG | F_XACK)) return p;
            r = load_step();
            break;
        case am_xreg:
            // The pointer value itself: into D by a transfer (B is its low byte).
            if (flags & F_XREG) return p;
            if ((flags & F_ACK) && size <= 2) {
                AddrMode* d = cc_alloc_reg(g, RK_D);
                cc_emit(g, st, op_tfr, 1, nullptr, nullptr);
                d->symbol = p->symbol;
                cc_release(g, p);
                // The transfer filled all of D; a byte keeps B and gives A back.
                if (size == 1) {
                    cc_release(g, d->high);
                    return d->low;
                }
                return d;
            }
            break;
        case am_yack:
        case am_iyack:
        case am_tos:
        case am_adrglob:
            r = load_step();
            break;
        // Of the named modes only am_dxsum arrives here.
        default:
            r = dx_load();
            break;
    }
    if (r) return r;
    // No accepted form was found. The dump goes to the error stream, an op_error record marks the
    // place in the list, and generation continues with p unchanged.
    g.c.io.err.print("-LEGALIZE: \n" + cc_amode_text(p, size) + "\n" + cc_flags_text(flags) + "\n");
    cc_op_error(g, 1, st, p, size);
    return p;
}

}  // namespace ccomp
