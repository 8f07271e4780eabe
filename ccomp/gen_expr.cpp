// Expression dispatcher and the operator generators.
#include <utility>

#include "ccomp/gen.h"
#include "ccomp/output.h"

namespace ccomp {

namespace {

bool is_unsigned_kind(int k) {
    return k == TK_UCHAR || k == TK_USHORT || k == TK_ULONG || k == TK_PTR || k == TK_FARPTR;
}
bool is_float_kind(int k) { return k == TK_FLOAT || k == TK_DOUBLE; }
// Signed and unsigned shorts and near pointers share one 16-bit representation, so a cast between
// two of these kinds needs no code. Far pointers are not in the set, so neither the OP_CAST
// shortcut nor the word paths of cc_gen_convert take them.
bool is_word_kind(int k) { return k == TK_SHORT || k == TK_USHORT || k == TK_PTR; }

AddrMode* gen(Cg& g, StmtNode* st, ExprNode* e, uint32_t flags) {
    return cc_gen_expr(g, st, e, flags);
}

// An address sum as a value: X, or D.
AddrMode* ptr_value(Cg& g, ExprNode* e, StmtNode* st, int op);
AddrMode* deref_object(Cg& g, ExprNode* addr, int kind, int size, StmtNode* st, uint32_t flags,
                       int uses);

// Appends a record that n bytes were pushed, or popped when n is negative. It moves nothing
// itself: the push, pull or LEAS is emitted separately, and the generators here pair a positive
// count with a matching negative one. Leaving out one half would unbalance the count for the code
// that follows.
void depth(Cg& g, StmtNode* st, int n) {
    cc_append_insn_stmt(g, st, op_push_depth, n, nullptr, nullptr);
}

// A positive n drops n bytes from the stack, a negative one reserves them. LEAS does not change
// the condition codes, so stack cleanup may stand between a compare routine and the branch that
// reads its flags. An ADDD-style adjustment would destroy them.
void leas(Cg& g, StmtNode* st, int n) {
    cc_append_insn_stmt(g, st, op_leas, 0, cc_amode_imm(g, n), nullptr);
}

void branch(Cg& g, StmtNode* st, int op, int label) {
    cc_append_insn_stmt(g, st, op, 0, cc_amode_label(g, label), nullptr);
}

// The value of an operand generated with F_ALL: the operand itself (a plain operand) or null.
AddrMode* operand(Cg& g, StmtNode* st, ExprNode* e) { return gen(g, st, e, F_ALL); }

// The right operand is evaluated first and stored in a temporary, then the left one is built in
// the accumulator and combined with the slot. This order leaves the left value as the minuend: for
// a - b, b waits in the slot and the accumulator holds a when SUB runs. The slot is freed only
// after the instruction that reads it.
AddrMode* binop_parked(Cg& g, StmtNode* st, ExprNode* left, ExprNode* right, int op, int size,
                       int slot_size) {
    AddrMode* acc = cc_gen_in_acc(g, right, st);
    AddrMode* slot = cc_temp_alloc(g, slot_size);
    // The register code travels in the argument that other instructions use for a byte count. A
    // one-byte slot is stored from B; otherwise the record names the register that holds the
    // value.
    cc_emit(g, st, op_store, slot_size == 1 ? static_cast<int>(RK_B) : acc->reg, slot, nullptr);
    cc_release(g, acc);
    acc = cc_gen_in_acc(g, left, st);
    cc_emit(g, st, op, size, slot, nullptr);
    cc_temp_free(g, slot);
    return acc;
}

}  // namespace

// The hook takes the node before the flags and the statement last, while cc_gen_expr takes the
// statement first. The lambda only reorders the arguments, and this has to run before anything
// calls through g.gen_expr.
void cc_gen_install(Cg& g) {
    g.gen_expr = [](Cg& gg, ExprNode* node, uint32_t flags, StmtNode* st) {
        return cc_gen_expr(gg, st, node, flags);
    };
}

// ---- dispatcher -----------------------------------------------------------------------------

AddrMode* cc_gen_expr(Cg& g, StmtNode* st, ExprNode* e, uint32_t flags) {
    // Nodes that only pass on another node's value (the right side of a comma, OP_SVAL, a
    // word-to-word cast) replace e and go round again with the same flags. The caller's addressing
    // demands therefore reach the node that really produces the value, with no recursion.
    for (;;) {
        if (!e) {
            cc_internal_error(g.c, kCiNoNode);
            return nullptr;
        }
        // Constants are handled before the switch and emit no load of their own: the record is an
        // immediate pointing at the leaf, and cc_legalize decides what the flags allow. The symbol
        // is copied along for symbolic addresses.
        if (cc_is_const_node(e)) {
            AddrMode* p = cc_make_amode(g, nullptr, am_imm);
            p->leaf = e;
            // True for a byte constant with bits above the low eight, such as -100 or 300. The
            // leaf is copied before it is masked, so the expression tree keeps its value if the
            // node is looked at again.
            if (e->op == OP_ICONST && e->size == 1 && (e->value & ~0xFF)) {
                // A byte immediate is written as one byte (#$9C for -100).
                p->leaf = cc_new<ExprNode>(g.c);
                *p->leaf = *e;
                p->leaf->value = e->value & 0xFF;
            }
            p->symbol = e->sym;
            return cc_legalize(g, p, flags, e->size);
        }
        switch (e->op) {
            case OP_COMMA:
                // The left value is not used: the registers that hold it are given back.
                cc_release(g, gen(g, st, e->left, 0x140));
                e = e->right;
                continue;
            case OP_SVAL:
                e = e->left;
                continue;
            case OP_CAST: {
                if (!e->left) {
                    cc_internal_error(g.c, kCiNoNode);
                    return nullptr;
                }
                // The bits stay the same, so the cast disappears and the operand is generated
                // directly. From here on the operand's own kind, not the cast's, selects the
                // generator.
                if (is_word_kind(e->kind) && is_word_kind(e->left->kind)) {
                    e = e->left;
                    continue;
                }
                // The operand is generated with its own flags, not the caller's, because its form
                // is consumed by the conversion. The caller's flags go to cc_gen_convert, which
                // needs them to notice that no value is wanted.
                AddrMode* p = gen(g, st, e->left, 0x240);
                return cc_gen_convert(g, st, p, e->left->kind, e->kind, flags);
            }
            // The node stands for the address of a frame slot, not for its contents. am_adrloc
            // says so; deref later turns the same record into am_loc, the slot as a memory
            // operand.
            case OP_FRAME: {
                AddrMode* p = cc_amode_local(g, e);
                p->mode = am_adrloc;
                return cc_legalize(g, p, flags, e->size);
            }
            case OP_ADD:
                return cc_gen_add(g, st, e, flags, op_add);
            case OP_SUB:
                return cc_gen_add(g, st, e, flags, op_sub);
            case OP_MUL:
                return cc_gen_mul(g, e, st);
            case OP_DIV:
                return cc_gen_div(g, st, e, flags);
            case OP_MOD:
                return cc_gen_mod(g, st, e, flags);
            case OP_SHL:
                return cc_gen_shift(g, e, st, flags, op_asl);
            case OP_SHR:
                return cc_gen_shift(
                    g, e, st, flags,
                    is_unsigned_kind(e->kind) && e->kind != TK_PTR ? op_lsr : op_asr);
            case OP_AND:
            case OP_OR:
            case OP_XOR: {
                const int op = e->op == OP_AND ? op_and : e->op == OP_OR ? op_ora : op_eor;
                // One- and two-byte operands are combined inline in the accumulator. Four-byte
                // ones go to a runtime routine that takes both values on the stack.
                if (e->size < 3) return cc_gen_logic(g, st, e, flags, op);
                return cc_gen_runtime_binop(g, e, st,
                                            e->op == OP_AND  ? ".and32"
                                            : e->op == OP_OR ? ".or32"
                                                             : ".eor32");
            }
            case OP_NEG:
                return cc_gen_unary(g, e, st, op_neg);
            case OP_COMPL:
                return cc_gen_unary(g, e, st, op_com);
            case OP_COND:
                return cc_gen_cond(g, st, e);
            case OP_CALL:
                return g_fcall(g, nullptr, st, e, flags);
            case OP_ASSIGN:
                return cc_gen_assign(g, e, flags, st);
            // A structure assignment yields no operand, so callers of the dispatcher must cope
            // with a null result here, as they must for calls without a value.
            case OP_SASSIGN:
                cc_gen_struct_assign(g, st, e);
                return nullptr;
            case OP_POSTINC:
                return cc_gen_incdec(g, e, flags, st, op_add);
            case OP_POSTDEC:
                return cc_gen_incdec(g, e, flags, st, op_sub);
            case OP_BITS:
                return g_fderef(g, e, st);
            // For a structure or union the operand is its address, so it is legalized as a
            // two-byte value whatever the object's size. Other objects are legalized with their
            // own size.
            case OP_IND: {
                const bool aggregate = e->kind == TK_STRUCT || e->kind == TK_UNION;
                // An object of one or two bytes is reached once (a load, a store, or the two
                // of a compound assignment), a long twice.
                AddrMode* p = deref_object(g, e->left, e->kind, e->size, st,
                                           flags | ((flags & F_NOVALUE) ? uint32_t{F_USES} : 0u),
                                           e->size <= 2 ? 1 : 2);
                return cc_legalize(g, p, flags, aggregate ? 2 : e->size);
            }
            case OP_EQ:
            case OP_NE:
            case OP_LT:
            case OP_LE:
            case OP_GT:
            case OP_GE:
            case OP_LNOT:
            case OP_LAND:
            case OP_LOR: {
                // A truth value is built by control flow: a false condition jumps to l1 and loads
                // 0, a true one falls through, loads 1 and skips to l2. Both paths end with the
                // result in D, so one register record describes it after the join.
                const int l1 = cc_next_label(g);
                const int l2 = cc_next_label(g);
                HeldRegs held;
                // Held registers are parked before the condition is generated and brought back
                // after l2. If one were saved or restored between the two labels, only one of the
                // two paths would run that code and the stack would differ at the join.
                cc_park_held(g, st, &held);
                cc_jump_if_false(g, st, e, l1);
                AddrMode* d = cc_alloc_reg(g, RK_D);
                cc_emit(g, st, op_load, RK_D, cc_amode_imm(g, 1), nullptr);
                branch(g, st, op_bra, l2);
                cc_new_label(g, l1);
                cc_emit(g, st, op_load, RK_D, cc_amode_imm(g, 0), nullptr);
                cc_new_label(g, l2);
                return cc_legalize(g, cc_unpark_held(g, st, &held, d, 2), flags, 2);
            }
            default:
                // Compound assignments are recognised by a predicate instead of being listed as
                // cases. An operator that matches neither is an internal error and gives null.
                if (cc_is_compound_assign(e->op)) return cc_gen_compound(g, e, flags, st);
                cc_internal_error(g.c, kCiNoGenerator);
                return nullptr;
        }
    }
}

// ---- addition, subtraction and the logical operators ----------------------------------------

AddrMode* cc_gen_add(Cg& g, StmtNode* st, ExprNode* e, uint32_t flags, int op) {
    // The node's kind picks the method: bytes and words work in the accumulator, pointers may use
    // X, longs use the runtime or an inline constant, and floats always use the runtime. The op
    // argument is op_add or op_sub, so one routine serves both operators.
    switch (e->kind) {
        case TK_CHAR:
        case TK_SHORT:
        case TK_UCHAR:
        case TK_USHORT:
            return cc_gen_logic(g, st, e, flags, op);
        case TK_PTR: {
            // The difference of two frame addresses is a constant, and a frame address plus a
            // computed index is X+D. Other address values are formed in D: the X forms of a
            // dereference would be longer for a value.
            const bool frame = e->left && e->left->op == OP_FRAME;
            // Two shapes go to ptr_value: two frame addresses, and a frame address plus an index
            // that is not cheap. A frame address with a cheap operand, and a subtraction of
            // something other than a frame address, stay with cc_gen_logic and are formed in D.
            if (frame && e->right &&
                (e->right->op == OP_FRAME || (op == op_add && !cc_is_cheap(e->right))))
                return cc_legalize(g, ptr_value(g, e, st, op), flags, 2);
            return cc_gen_logic(g, st, e, flags, op);
        }
        case TK_LONG:
        case TK_ULONG: {
            // With -Osp a constant operand is added inline: ADDD/BCC/INY, SUBD/BCC/DEY.
            const bool rk = e->right && e->right->op == OP_ICONST;
            const bool lk = e->left && e->left->op == OP_ICONST;
            // Only the non-constant side is evaluated, into Y:D, and the constant becomes an
            // immediate of the add or subtract. Without the speed option, or with two computed
            // operands, the runtime call below is used.
            if (g.c.opt.speed && (rk || lk)) {
                ExprNode* k = rk ? e->right : e->left;
                ExprNode* v = rk ? e->left : e->right;
                AddrMode* p = cc_gen_in_acc(g, v, st);
                int bump = op == op_add ? op_addlong : op_sublong;
                // With the constant on the left of a subtraction the value is negated first and
                // the constant is then added: 10 - 3 becomes -3 + 10. The operation has to switch
                // to op_addlong, since the minus sign has already been applied.
                if (!rk && op == op_sub) {  // k - v = -v + k
                    cc_emit(g, st, op_neg, 4, p, nullptr);
                    bump = op_addlong;
                }
                cc_emit(g, st, bump, 4, cc_amode_imm(g, k->value), nullptr);
                return cc_legalize(g, p, flags, 4);
            }
            return cc_gen_runtime_binop(g, e, st, op == op_add ? ".add32" : ".sub32");
        }
        case TK_FLOAT:
        case TK_DOUBLE:
            return cc_gen_runtime_binop(g, e, st, op == op_add ? ".addf" : ".subf");
        // Only the right operand is generated for a void sum; the left one is ignored.
        case TK_VOID:
            return cc_legalize(g, gen(g, st, e->right, F_ALL), flags, e->size);
        default:
            cc_internal_error(g.c, kCiAddType);
            return nullptr;
    }
}

// Tells cc_gen_logic whether the operands may trade places. A wrong true for a subtraction would
// compute b - a instead of a - b. An operation that is not listed reports an error and counts as
// not commuting, which keeps the operand order.
bool cc_op_commutes(Cg& g, int op) {
    switch (op) {
        case op_add:
        case op_emuls:
        case op_emul:
        case op_and:
        case op_ora:
        case op_eor:
            return true;
        case op_sub:
        case op_edivs:
        case op_ediv:
        case op_cmp:
            return false;
        default:
            cc_op_error(g, 2001, g.stmt, nullptr, 0);
            return false;
    }
}

namespace {

// A word operand of a logic op, which works byte by byte: a pointer indirection ([n,SP],
// [addr]) is reached through X instead.
AddrMode* byte_pair_operand(Cg& g, StmtNode* st, AddrMode* p, int size) {
    // Applies only to word operands reached through a pointer in memory; others come back
    // unchanged. X receives the pointer, and the fresh X record then serves as the operand at
    // offset zero. X is claimed before the old operand is released, because the LEA still reads
    // it.
    if (size != 2 || !p || (p->mode != am_globind && p->mode != am_locind)) return p;
    AddrMode* x = cc_alloc_reg(g, RK_X);
    cc_emit(g, st, op_lea, RK_X, p, nullptr);  // the pointer itself
    cc_release(g, p);
    return x;
}

}  // namespace

// Shared by AND, OR, EOR and by word and byte ADD and SUB. The aim is to keep one operand in the
// accumulator and use the other straight from memory or as an immediate; a temporary slot is
// needed only when neither order allows this.
AddrMode* cc_gen_logic(Cg& g, StmtNode* st, ExprNode* e, uint32_t flags, int op) {
    const int size = e->size;
    AddrMode* acc;
    // A cheap right operand is generated after the left one is already in the accumulator. That
    // order matters: only then can the operand be used in place without a slot to protect the left
    // value.
    if (cc_is_cheap(e->right)) {
        acc = cc_gen_in_acc(g, e->left, st);
        AddrMode* r = byte_pair_operand(g, st, operand(g, st, e->right), size);
        cc_emit(g, st, op, size, r, nullptr);
        cc_release(g, r);
    } else if (cc_is_cheap(e->left) && cc_op_commutes(g, op)) {
        // The roles are swapped here, so the accumulator starts with the right operand and the
        // left one is applied to it. This is correct only because cc_op_commutes has just agreed,
        // as for a + b or a & b.
        acc = cc_gen_in_acc(g, e->right, st);
        AddrMode* l = byte_pair_operand(g, st, operand(g, st, e->left), size);
        cc_emit(g, st, op, size, l, nullptr);
        cc_release(g, l);
    } else if (cc_is_cheap(e->left)) {
        acc = binop_parked(g, st, e->left, e->right, op, size, 2);
    } else {
        acc = binop_parked(g, st, e->left, e->right, op, size, size == 1 ? 1 : 2);
    }
    return cc_legalize(g, acc, flags, size);
}

// ---- unary minus and complement -------------------------------------------------------------

AddrMode* cc_gen_unary(Cg& g, ExprNode* e, StmtNode* st, int op) {
    // The operand is built in its accumulator and changed in place, so the same record is
    // returned. Integers and pointers share one path, with the size choosing between B, D and Y:D.
    switch (e->kind) {
        case TK_CHAR:
        case TK_SHORT:
        case TK_UCHAR:
        case TK_USHORT:
        case TK_PTR:
        case TK_LONG:
        case TK_ULONG: {
            AddrMode* p = cc_gen_in_acc(g, e->left, st);
            cc_emit(g, st, op, e->size, p, nullptr);
            return cc_legalize(g, p, F_ALL, e->size);
        }
        case TK_FLOAT:
        case TK_DOUBLE: {
            // Complement has no meaning for a floating value, so it stops here before any operand
            // code is generated.
            if (op == op_com) {
                cc_internal_error(g.c, kCiFloatComplement);
                return nullptr;
            }
            AddrMode* p = cc_gen_in_acc(g, e->left, st);
            // A float is negated by flipping its sign bit, the top bit of the high word. That word
            // is in Y, which has no EOR, so D and Y are exchanged, A is combined with 0x80, and
            // the second exchange puts the halves back. No runtime call is needed.
            cc_emit(g, st, op_exg_dy, 0, nullptr, nullptr);
            cc_emit(g, st, op_eora, 1, cc_amode_imm(g, 0x80), nullptr);
            cc_emit(g, st, op_exg_dy, 0, nullptr, nullptr);
            return cc_legalize(g, p, F_ALL, 4);
        }
        default:
            cc_internal_error(g.c, kCiUnaryType);
            return nullptr;
    }
}

// ---- multiplication and division ------------------------------------------------------------

AddrMode* cc_gen_mul(Cg& g, ExprNode* e, StmtNode* st) {
    // Bytes and words are multiplied inline, longs and floats by routines. Signed and unsigned
    // longs have separate routines, while the narrow kinds share one generator, because the low
    // half of a product is the same for both.
    switch (e->kind) {
        case TK_CHAR:
        case TK_SHORT:
        case TK_UCHAR:
        case TK_USHORT:
            return cc_gen_mul16(g, st, e);
        case TK_LONG:
            return cc_gen_runtime_binop(g, e, st, ".muls32");
        case TK_ULONG:
            return cc_gen_runtime_binop(g, e, st, ".mulu32");
        case TK_FLOAT:
        case TK_DOUBLE:
            return cc_gen_runtime_binop(g, e, st, ".mulf");
        default:
            g.c.io.out.printf("\n%d", e->kind);
            cc_internal_error(g.c, kCiMulType);
            return nullptr;
    }
}

namespace {

// The same variable (not volatile) read on both sides.
bool same_variable(const ExprNode* a, const ExprNode* b) {
    // Lets cc_gen_mul16 evaluate x * x once. Besides the identical node, two nodes match when both
    // read an object of equal size through the same frame, global or label leaf. Expressions with
    // computed addresses do not match, since comparing leaves says nothing about them.
    if (a == b) return true;
    if (!a || !b || a->op != OP_IND || b->op != OP_IND || a->size != b->size || !a->left ||
        !b->left)
        return false;
    const ExprNode* va = a->left;
    const ExprNode* vb = b->left;
    if (va->op != OP_FRAME && va->op != OP_GLOBAL && va->op != OP_LABEL) return false;
    // A volatile symbol on either the access nodes or their address leaves forbids merging: the
    // program asked for two reads, and the second could give another value.
    for (const ExprNode* n : {a, b, va, vb})
        if (n->sym && n->sym->is_volatile) return false;
    return cc_same_leaf(va, vb);
}

}  // namespace

// The right operand goes to Y (or A for bytes) and the left to D (or B), the places EMUL and MUL
// expect. The second register is claimed before either operand is generated, so that code for the
// left operand that needs it too has to save it first.
AddrMode* cc_gen_mul16(Cg& g, StmtNode* st, ExprNode* e) {
    const bool same = same_variable(e->left, e->right);
    if (e->size == 2) {
        AddrMode* y = cc_alloc_reg(g, RK_Y);
        AddrMode* r = cc_gen_in_acc(g, e->right, st);
        // If the right operand ended in a plain load of D, that load is rewritten to load Y and
        // the transfer is saved. Otherwise D is copied. In the rewritten case D does not hold the
        // value, which is why the equal-operands path below reads it back from Y.
        const bool retarget = cc_retarget_last(g, op_load, RK_D, RK_Y) != nullptr;
        if (!retarget) cc_emit(g, st, op_tfr, 7, nullptr, nullptr);  // TFR D,Y
        cc_release(g, r);
        AddrMode* d;
        if (!same) {
            d = cc_gen_in_acc(g, e->left, st);
        } else {
            // D may have been given back to an earlier holder: the copy in Y is the value.
            d = cc_alloc_reg(g, RK_D);
            cc_emit(g, st, op_tfr, 9, nullptr, nullptr);  // TFR Y,D
        }
        // EMUL leaves a 32-bit product in Y:D. Only the low word is the result, so Y is released
        // and D returned: 300 * 300 = 90000 = 0x15F90 gives 0x5F90, whether the operands are
        // signed or not.
        cc_emit(g, st, op_emul, 0, nullptr, nullptr);
        cc_release(g, y);
        return d;
    }
    AddrMode* a = cc_alloc_reg(g, RK_A);
    AddrMode* r = cc_gen_in_acc(g, e->right, st);
    if (!cc_retarget_last(g, op_load, RK_B, RK_A))
        cc_emit(g, st, op_tfr, 4, nullptr, nullptr);  // TFR B,A
    cc_release(g, r);
    AddrMode* b = cc_gen_in_acc(g, e->left, st);
    // MUL writes its 16-bit product to D, so the low byte is in B and the high byte in A is
    // dropped. For 200 * 3 = 600 = 0x0258 the result is 0x58.
    cc_emit(g, st, op_mul, 0, nullptr, nullptr);
    cc_release(g, a);
    return b;
}

namespace {

// Selects the division by kind for both / and %. IDIVS or IDIV produces quotient and remainder
// together, so for bytes and words the modulo argument only decides which of the two is kept; for
// longs it selects a different routine.
AddrMode* divmod(Cg& g, StmtNode* st, ExprNode* e, bool modulo) {
    switch (e->kind) {
        case TK_CHAR:
            return cc_gen_divmod8(g, st, e, op_idivs, modulo);
        case TK_UCHAR:
            return cc_gen_divmod8(g, st, e, op_idiv, modulo);
        case TK_SHORT:
            return cc_gen_divmod16(g, st, e, op_idivs, modulo);
        case TK_USHORT:
            return cc_gen_divmod16(g, st, e, op_idiv, modulo);
        case TK_LONG:
            return cc_gen_runtime_binop(g, e, st, modulo ? ".mods32" : ".divs32");
        case TK_ULONG:
            return cc_gen_runtime_binop(g, e, st, modulo ? ".modu32" : ".divu32");
        case TK_FLOAT:
        case TK_DOUBLE:
            return cc_gen_runtime_binop(g, e, st, ".divf");
        default:
            cc_internal_error(g.c, kCiDivType);
            return nullptr;
    }
}

}  // namespace

AddrMode* cc_gen_div(Cg& g, StmtNode* st, ExprNode* e, uint32_t) { return divmod(g, st, e, false); }
AddrMode* cc_gen_mod(Cg& g, StmtNode* st, ExprNode* e, uint32_t) { return divmod(g, st, e, true); }

// IDIV and IDIVS divide D by X, leaving the quotient in X and the remainder in D. The work is
// therefore getting the dividend into D and the divisor into X without one evaluation destroying
// the other.
AddrMode* cc_gen_divmod16(Cg& g, StmtNode* st, ExprNode* e, int op, bool modulo) {
    AddrMode* d = cc_gen_in_acc(g, e->left, st);
    AddrMode* x;
    // A cheap divisor is loaded straight into X while the dividend stays in D.
    if (cc_is_cheap(e->right)) {
        x = cc_gen_xmem(g, e->right, st);
    } else {
        // The dividend waits on the stack, so D and X are free for the divisor.
        cc_emit(g, st, op_pushreg, RK_D, nullptr, nullptr);
        depth(g, st, 2);
        cc_release(g, d);
        AddrMode* r = cc_gen_in_acc(g, e->right, st);
        x = cc_alloc_reg(g, RK_X);
        // Three ways to end with the divisor in X: if the last instruction was a sign extension of
        // B into D, it is rewritten to extend into X; otherwise D is transferred. Either way D is
        // then free for the PULD that brings the dividend back.
        if (!cc_retarget_last(g, op_sex, 8, 12))          // SEX B,X
            cc_emit(g, st, op_tfr, 2, nullptr, nullptr);  // TFR D,X
        cc_release(g, r);
        d = cc_alloc_reg(g, RK_D);
        cc_emit(g, st, op_pullreg, RK_D, nullptr, nullptr);
        depth(g, st, -2);
    }
    // IDIVS leaves the remainder with the sign of the dividend, IDIV works on the bit patterns.
    cc_emit(g, st, op, 0, nullptr, nullptr);
    // The remainder is already in D, so a modulo needs nothing more. A quotient has to be moved
    // over from X: for 17 / 5, X holds 3 and D holds 2.
    if (!modulo) cc_emit(g, st, op_tfr, 1, nullptr, nullptr);  // TFR X,D
    cc_release(g, x);
    return d;
}

// Bytes are widened to words, because the divide instructions take 16-bit operands. The divisor is
// extended into X and the dividend into D, both by the same signedness as the divide op; mixing
// them would change the value of bytes from 0x80 upward.
AddrMode* cc_gen_divmod8(Cg& g, StmtNode* st, ExprNode* e, int op, bool modulo) {
    const bool is_signed = op == op_idivs;
    // A and X are claimed at the start, before any operand is generated, since the widening
    // overwrites both. Values that others keep there are thus saved before the first byte is
    // loaded, and they are released only after the divide.
    AddrMode* a = cc_alloc_reg(g, RK_A);
    AddrMode* x = cc_alloc_reg(g, RK_X);
    AddrMode* b = cc_gen_in_acc(g, e->left, st);
    // The dividend byte waits on the stack while the divisor is evaluated, which leaves B free.
    // The depth record of 1 covers exactly that stretch and is taken back after the pull.
    cc_emit(g, st, op_pushreg, RK_B, nullptr, nullptr);
    depth(g, st, 1);
    cc_release(g, b);
    AddrMode* r = cc_gen_in_acc(g, e->right, st);
    if (is_signed) {
        cc_emit(g, st, op_sex, 12, nullptr, nullptr);  // SEX B,X
    } else {
        cc_emit(g, st, op_clra, 0, nullptr, nullptr);
        cc_emit(g, st, op_tfr, 2, nullptr, nullptr);  // TFR D,X
    }
    cc_release(g, r);
    b = cc_alloc_reg(g, RK_B);
    cc_emit(g, st, op_pullreg, RK_B, nullptr, nullptr);
    depth(g, st, -1);
    if (is_signed)
        cc_emit(g, st, op_sex, 8, nullptr, nullptr);  // SEX B,D
    else
        cc_emit(g, st, op_clra, 0, nullptr, nullptr);
    cc_emit(g, st, op, 0, nullptr, nullptr);
    // The quotient in X is cut to its low byte. For a modulo the low byte of the remainder is
    // already B, so nothing is emitted.
    if (!modulo) cc_emit(g, st, op_tfr, 12, nullptr, nullptr);  // TFR X,B
    cc_release(g, x);
    cc_release(g, a);
    return b;
}

// ---- shifts ---------------------------------------------------------------------------------

namespace {

// A constant count of at least the width: zero, or the sign spread over reg for op_asr.
AddrMode* shifted_out(Cg& g, ExprNode* e, StmtNode* st, int op, int reg, int fill) {
    // For a left or logical right shift every bit has gone, so the result is zero and the register
    // is simply cleared. No code is generated for the shifted operand in this case.
    if (op != op_asr) {
        AddrMode* r = cc_alloc_reg(g, reg);
        cc_emit(g, st, op_clr, reg, nullptr, nullptr);
        return r;
    }
    const int l1 = cc_next_label(g), l2 = cc_next_label(g);
    AddrMode* r = cc_gen_in_acc(g, e->left, st);
    branch(g, st, op_bmi, l1);
    cc_emit(g, st, op_clr, reg, nullptr, nullptr);
    branch(g, st, op_bra, l2);
    cc_new_label(g, l1);
    // A negative value fills the register with ones, the result of repeating the sign bit: fill is
    // 0xFF for a byte and 0xFFFF for a word, in both cases -1. The other path clears it.
    cc_emit(g, st, op_load, reg, cc_amode_imm(g, fill), nullptr);
    cc_new_label(g, l2);
    return r;
}

}  // namespace

// Chooses the shortest form for the width and count: constant counts become immediates or byte
// moves, computed counts go through A for a byte and X for a word, and longs call the runtime. The
// op argument already tells logical from arithmetic right shifts.
AddrMode* cc_gen_shift(Cg& g, ExprNode* e, StmtNode* st, uint32_t flags, int op) {
    ExprNode* cnt = e->right;
    const bool konst = cnt && cnt->op == OP_ICONST;
    if (konst && cnt->value < 0) {
        cnt->value = -cnt->value;
        op = op == op_asl ? op_asr : op_asl;
    }
    const int n = konst ? cnt->value : 0;
    switch (e->kind) {
        case TK_CHAR:
        case TK_UCHAR: {
            if (konst && n > 7) {
                // A byte has eight bits, so counts from 8 upward leave nothing of the operand but
                // perhaps its sign.
                return shifted_out(g, e, st, op, RK_B, 0xFF);
            }
            if (konst) {
                AddrMode* b = cc_gen_in_acc(g, e->left, st);
                cc_emit(g, st, op, 1, cc_amode_imm(g, n), b);
                return cc_legalize(g, b, flags, 1);
            }
            // The count is generated before the value, because it may need B itself. It ends in A,
            // and the value is then built in B beside it.
            AddrMode* c = operand(g, st, cnt);
            AddrMode* a;
            if (c->mode == am_ack && (c->reg == RK_D || c->reg == RK_B)) {
                // a count computed in B (or D): TBA
                if (c->reg == RK_D && c->low) {
                    // A two-byte count has both halves held. Only the low byte is used, so A is
                    // given back first; the claim of A just below would otherwise meet a register
                    // still held by this same count.
                    cc_release(g, c->high);
                    c = c->low;
                }
                a = cc_alloc_reg(g, RK_A);
                cc_emit(g, st, op_tba, 0, nullptr, nullptr);
            } else {
                a = cc_alloc_reg(g, RK_A);
                cc_emit(g, st, op_load, RK_A, c, nullptr);
            }
            cc_release(g, c);
            AddrMode* b = cc_gen_in_acc(g, e->left, st);
            cc_emit(g, st, op, 1, a, b);
            cc_release(g, a);
            return cc_legalize(g, b, flags, 1);
        }
        case TK_SHORT:
        case TK_USHORT:
        case TK_PTR: {
            if (konst && n > 15) {
                return shifted_out(g, e, st, op, RK_D, 0xFFFF);
            }
            if (konst && n == 8) {
                // A shift by eight moves a whole byte. EXG turns 0x1234 into 0x3412; a left shift
                // then clears B to give 0x3400, a logical right shift clears A to give 0x0012, and
                // an arithmetic one extends the sign of B through A.
                AddrMode* d = cc_gen_in_acc(g, e->left, st);
                cc_emit(g, st, op_exg, 4, nullptr, nullptr);  // EXG B,A
                if (op == op_asl)
                    cc_emit(g, st, op_clr, RK_B, nullptr, nullptr);
                else if (op == op_lsr)
                    cc_emit(g, st, op_clra, 0, nullptr, nullptr);
                else
                    cc_emit(g, st, op_sex, 8, nullptr, nullptr);
                return cc_legalize(g, d, flags, 2);
            }
            // Word counts below 8 are given as an immediate. Counts from 9 to 15, like computed
            // ones, continue below with the count in X.
            if (konst && n < 8) {
                AddrMode* d = cc_gen_in_acc(g, e->left, st);
                cc_emit(g, st, op, 2, cc_amode_imm(g, n), d);
                return cc_legalize(g, d, flags, 2);
            }
            AddrMode* x = cc_alloc_reg(g, RK_X);
            AddrMode* c = cc_gen_in_acc(g, cnt, st);
            // The count was computed in D, which the value needs next. A final load of D or a sign
            // extension into D is rewritten to target X; failing both, D is copied. X was claimed
            // beforehand, so evaluating the value cannot silently overwrite the count.
            if (!cc_retarget_last(g, op_load, RK_D, RK_X) && !cc_retarget_last(g, op_sex, 8, 12))
                cc_emit(g, st, op_tfr, 2, nullptr, nullptr);  // TFR D,X
            cc_release(g, c);
            AddrMode* d = cc_gen_in_acc(g, e->left, st);
            cc_emit(g, st, op, 2, x, d);
            if (flags & F_NOVALUE) {
                cc_release(g, x);
                cc_release(g, d);
                return nullptr;
            }
            cc_release(g, x);
            return cc_legalize(g, d, flags, 2);
        }
        case TK_LONG:
            return cc_gen_runtime_binop(g, e, st, op == op_asl ? ".shl32" : ".shrs32");
        case TK_ULONG:
            return cc_gen_runtime_binop(g, e, st, op == op_asl ? ".shl32" : ".shru32");
        default:
            cc_internal_error(g.c, kCiShiftType);
            return nullptr;
    }
}

// Shifts the value already in B, D or Y:D by a signed count: positive moves right, negative left,
// and zero emits nothing. Right shifts fill with zeros. The bit-field read relies on this to bring
// a field down to bit 0.
void cc_shift_const(Cg& g, int size, StmtNode* st, int count, AddrMode* reg) {
    if (count == 0) return;
    const int op = count > 0 ? op_lsr : op_asl;  // left shifts fill with zeros
    const int n = count > 0 ? count : -count;
    if (size == 1) {
        // All eight bits are shifted out, so clearing B gives the result without a shift.
        if (n > 7)
            cc_emit(g, st, op_clr, RK_B, nullptr, nullptr);
        else
            cc_emit(g, st, op, 1, cc_amode_imm(g, n), reg);
        return;
    }
    if (size == 2) {
        if (n > 15) {
            cc_emit(g, st, op_clr, RK_D, nullptr, nullptr);
        } else if (n == 8) {
            // A left shift by eight copies B to A and clears B: 0x1234 becomes 0x3400. The right
            // shift copies A to B and clears A, giving 0x0012.
            if (count < 0) {
                cc_emit(g, st, op_tba, 0, nullptr, nullptr);
                cc_emit(g, st, op_clr, RK_B, nullptr, nullptr);
            } else {
                cc_emit(g, st, op_tab, 0, nullptr, nullptr);
                cc_emit(g, st, op_clra, 0, nullptr, nullptr);
            }
        } else if (n < 8) {
            cc_emit(g, st, op, 2, cc_amode_imm(g, n), reg);
        } else {
            // Counts from 9 to 15 are passed in X instead of as an immediate, and X is held only
            // for this one instruction.
            AddrMode* x = cc_alloc_reg(g, RK_X);
            cc_emit(g, st, op_load, RK_X, cc_amode_imm(g, n), nullptr);
            cc_emit(g, st, op, 2, x, reg);
            cc_release(g, x);
        }
        return;
    }
    // The value waits on the stack (PULD restores D); the count goes in A as a signed byte.
    cc_emit(g, st, op_pushlong, 0, nullptr, nullptr);
    depth(g, st, 4);
    // The count keeps its sign in one byte, so a left shift by 3 is passed as 0xFD. It may
    // overwrite A because the whole value has already been pushed. The routine works on the pushed
    // copy, and the two pulls below fetch the result into Y and D and remove it from the stack.
    cc_append_insn_stmt(g, st, op_load, RK_A, cc_amode_imm(g, count & 0xFF), nullptr);
    cc_call_runtime(g, st, ".SHIFT32");
    cc_emit(g, st, op_pullreg, RK_Y, nullptr, nullptr);
    cc_emit(g, st, op_pullreg, RK_D, nullptr, nullptr);
    depth(g, st, -4);
}

// ---- address arithmetic and indirection -----------------------------------------------------

namespace {

bool is_frame(const ExprNode* e) { return e && e->op == OP_FRAME; }

// The integer constant wrapped to 16 bits, as addresses wrap.
int32_t wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// Addresses wrap at 16 bits: an integer constant as a 16-bit offset.
AddrMode* address_constant(Cg& g, AddrMode* k, bool negate) {
    // Symbolic constants are returned untouched. Integers are negated in unsigned arithmetic,
    // where the smallest value cannot overflow, and then wrapped: 40000 becomes -25536, the same
    // address modulo 65536 but a valid signed offset.
    if (!k->leaf || k->leaf->op != OP_ICONST) return k;
    const uint32_t v = static_cast<uint32_t>(k->leaf->value);
    return cc_amode_imm(g, wrap16(static_cast<int32_t>(negate ? 0u - v : v)));
}

bool int_leaf(const ExprNode* e) { return e && e->op == OP_ICONST; }

// LEAX base,X: the symbolic base of an X record becomes part of X.
void settle_base(Cg& g, StmtNode* st, AddrMode* x) {
    // An xreg record may carry a constant in low that has not been added to X yet. This emits the
    // addition and clears low, so that X alone is the address. Code that needs the plain register
    // value has to do this first, or the constant would be lost.
    if (!x->low) return;
    AddrMode* base = cc_make_amode(g, nullptr, am_xack);
    base->leaf = x->low->leaf;
    cc_emit(g, st, op_leax, 0, base, nullptr);
    x->low = nullptr;
}

bool is_address_leaf(const ExprNode* e) { return e && (e->op == OP_LABEL || e->op == OP_GLOBAL); }

// The sum of two constant leaves as one leaf; null when both are symbolic.
ExprNode* sum_leaf(Cg& g, ExprNode* a, ExprNode* b) {
    // The integer is swapped into a, so the rest handles one order only. Two integers give their
    // wrapped sum, 6 and 4 becoming 10. A symbolic address with its own integer offset absorbs the
    // new one: label+4 and 6 give label+10. Shapes it cannot express as one leaf yield null.
    if (!int_leaf(a)) std::swap(a, b);
    if (!int_leaf(a)) return nullptr;
    if (int_leaf(b)) return cc_const_leaf(g, wrap16(a->value + b->value));
    int32_t n = a->value;
    ExprNode* addr = b;
    if ((b->op == OP_ADD || b->op == OP_SUB) && b->left && b->right) {
        const bool left_addr = is_address_leaf(b->left);
        ExprNode* k = left_addr ? b->right : b->left;
        addr = left_addr ? b->left : b->right;
        if (!int_leaf(k) || !is_address_leaf(addr)) return nullptr;
        n += b->op == OP_SUB ? -k->value : k->value;
    } else if (!is_address_leaf(b)) {
        return nullptr;
    }
    // The result is a copy with its own offset leaf. The old node may still be used elsewhere in
    // the tree, so it must not be changed.
    ExprNode* e = cc_new<ExprNode>(g.c);
    *e = *b;
    e->op = OP_ADD;
    e->left = addr;
    e->right = cc_const_leaf(g, wrap16(n));
    return e;
}

// X (an xreg record) plus the constant k, kept as the record's base.
AddrMode* with_base(Cg& g, StmtNode* st, AddrMode* x, AddrMode* k) {
    // No instruction is emitted when the new constant can be merged with the pending base, which
    // is how chains such as p + 2 + 4 fold into a single offset. If the two cannot be merged, the
    // old base is first added to X and the new one takes its place.
    x->mode = am_xreg;
    x->reg = RK_X;
    ExprNode* both = x->low ? sum_leaf(g, x->low->leaf, k->leaf) : nullptr;
    if (both) {
        // The record is copied before its leaf is replaced, because the caller still owns k.
        k = cc_copy_amode(g, k);
        k->leaf = both;
    } else {
        settle_base(g, st, x);
    }
    x->low = k;
    return x;
}

// The X holder of a D+X record as an xreg record after LEAX D,X (LDX D,X, LDX [D,X]).
AddrMode* dx_into_x(Cg& g, StmtNode* st, AddrMode* p) {
    // LEA forms the sum in X while D is still held; only then is D released. The new record takes
    // over the X holder from p->low instead of claiming X again, and its offset, base and origin
    // are reset, since the sum is now entirely in the register.
    cc_emit(g, st, op_lea, RK_X, cc_copy_amode(g, p), nullptr);
    cc_release(g, p->high);
    AddrMode* x = p->low ? cc_copy_amode(g, p->low) : cc_alloc_reg(g, RK_X);
    if (p->low) cc_hand_over(g, p->low, x);
    x->low = x->high = x->origin = nullptr;
    x->leaf = cc_const_leaf(g, 0);
    x->reg = RK_X;
    x->mode = am_xreg;
    return x;
}

// left plus the constant k (an immediate record) as an X form that is reached `uses` times.
AddrMode* offset_form(Cg& g, StmtNode* st, ExprNode* left, AddrMode* k, int size, int uses) {
    // Nested word additions and subtractions recurse through cc_gen_ptr_add, so that constants
    // inside them can still be merged into the offset. Other left sides are generated in their
    // natural form, and the switch brings that form into X before with_base attaches the constant.
    AddrMode* p = (left && (left->op == OP_ADD || left->op == OP_SUB) && left->size == 2)
                      ? cc_gen_ptr_add(g, left, st, left->op == OP_ADD ? op_add : op_sub, uses)
                      : gen(g, st, left, F_ALL);
    if (!p) return nullptr;
    switch (p->mode) {
        case am_ack: {
            // TFR D,X with the constant as the offset: shorter than LDX #k, LEAX D,X. A 16-bit
            // offset reached more than once is added first (ADDD #k) rather than in each use.
            const bool wide = !int_leaf(k->leaf) || k->leaf->value < -256 || k->leaf->value > 255;
            // Offsets from -256 to 255 fit the short indexed forms and stay in the operand. A
            // wider or symbolic one costs extra bytes at each use, so with two or more uses it is
            // added to D once and the offset left is zero.
            if (uses > 1 && wide) {
                cc_emit(g, st, op_add, 2, k, nullptr);
                k = cc_amode_imm(g, 0);
            }
            AddrMode* x = cc_alloc_reg(g, RK_X);
            cc_emit(g, st, op_tfr, 2, nullptr, nullptr);  // TFR D,X
            cc_release(g, p);
            return with_base(g, st, x, k);
        }
        case am_xreg:
            return with_base(g, st, p, k);
        case am_xack:
        case am_ixack: {
            // The pointer is read through X into X itself, so the old address is gone after the
            // load. The holder is handed over to a new record rather than released and claimed
            // again, which keeps the register count unchanged.
            cc_emit(g, st, op_load, RK_X, p, nullptr);
            AddrMode* x = cc_make_amode(g, p, am_xreg);
            x->reg = RK_X;
            cc_hand_over(g, p, x);
            return with_base(g, st, x, k);
        }
        case am_yack: {
            AddrMode* x = cc_alloc_reg(g, RK_X);
            cc_emit(g, st, op_load, RK_X, p, nullptr);
            cc_release(g, p);
            return with_base(g, st, x, k);
        }
        case am_adrloc:
        case am_glob:
        case am_loc:
        case am_locind:
        case am_globind: {
            AddrMode* x = cc_alloc_reg(g, RK_X);
            cc_load_pointer(g, st, RK_X, p);
            cc_release(g, p);
            // The record remembers the memory operand its pointer was loaded from.
            x->origin = p;
            return with_base(g, st, x, k);
        }
        case am_imm: {
            // The non-integer one is loaded, the other is the base.
            const bool swap = int_leaf(p->leaf) && !int_leaf(k->leaf);
            AddrMode* x = cc_alloc_reg(g, RK_X);
            cc_emit(g, st, op_load, RK_X, swap ? k : p, nullptr);
            return with_base(g, st, x, swap ? p : k);
        }
        case am_dxsum:
        case am_dxack:
        case am_idxack:
            return with_base(g, st, dx_into_x(g, st, p), k);
        default:
            cc_op_error(g, 120, st, p, size);
            return k;
    }
}

// The address in D (a frame slot's address by LEAX n,SP and TFR X,D).
AddrMode* address_in_d(Cg& g, StmtNode* st, ExprNode* e) {
    // The address of a frame slot can only be formed from SP by LEAX, so it takes a detour through
    // X. Anything else is computed in D directly.
    if (!is_frame(e)) return cc_gen_in_acc(g, e, st);
    AddrMode* x = cc_gen_xptr(g, e, st);
    AddrMode* d = cc_alloc_reg(g, RK_D);
    cc_emit(g, st, op_tfr, 1, nullptr, nullptr);  // TFR X,D
    cc_release(g, x);
    return d;
}

}  // namespace

// Requires a node whose right side is a constant address part; cc_gen_ptr_add swaps the operands
// beforehand when the constant is on the left. Another operand form is reported as an error and
// returned as it came.
AddrMode* cc_gen_addr_offset(Cg& g, ExprNode* e, StmtNode* st, int uses) {
    AddrMode* k = gen(g, st, e->right, F_ALL);
    if (!k || k->mode != am_imm) {
        cc_op_error(g, 110, st, k, e->size);
        return k;
    }
    return offset_form(g, st, e->left, address_constant(g, k, false), e->size, uses);
}

// Adds or subtracts two address parts and tries the cheapest shapes first: a constant offset, two
// frame addresses, a frame address with an index, a cheap operand, and at last a temporary. The
// result can be an X form, D, or a D+X pair, so callers must look at the mode.
AddrMode* cc_gen_ptr_add(Cg& g, ExprNode* e, StmtNode* st, int op, int uses) {
    ExprNode* l = e->left;
    ExprNode* r = e->right;
    const bool add = op == op_add;
    if (add && cc_is_addr_const(r)) return cc_gen_addr_offset(g, e, st, uses);
    // Addition commutes, so the constant is moved to the right in the tree itself. The subtraction
    // cannot be turned round this way and goes through the separate test below.
    if (add && cc_is_addr_const(l)) {
        e->left = r;
        e->right = l;
        return cc_gen_addr_offset(g, e, st, uses);
    }
    if (!add && r && r->op == OP_ICONST) {
        // An integer subtracted is the negated offset.
        AddrMode* k = gen(g, st, r, F_ALL);
        return offset_form(g, st, l, address_constant(g, k, true), e->size, uses);
    }
    if (is_frame(l) && is_frame(r)) {
        if (add) cc_op_error(g, 8000, st, nullptr, e->size);
        AddrMode* x = cc_alloc_reg(g, RK_X);
        x->mode = am_xreg;
        // Both addresses are relative to the same frame, so the frame pointer cancels and the
        // difference is known now: slots at 10 and 4 give 6. The result is loaded into X as a
        // plain register value.
        cc_emit(g, st, op_load, RK_X, cc_amode_imm(g, wrap16(l->value - r->value)), nullptr);
        return x;
    }
    if (add && is_frame(l) && !g.cnt_x && !g.cnt_a && !g.cnt_b) {
        // X+D, used as D,X; with X or D busy the holders would have saved them, which the
        // X+D record cannot give back.
        AddrMode* d = cc_gen_in_acc(g, r, st);
        // The index goes to D before the frame address goes to X, because evaluating an index may
        // itself need X. The two records are kept as halves of the sum, and whoever uses the sum
        // has to release or hand over both.
        AddrMode* x = cc_gen_xptr(g, l, st);
        AddrMode* sum = cc_make_amode(g, nullptr, am_dxsum);
        sum->low = x;
        sum->high = d;
        sum->reg = RK_X;
        sum->depth = x->depth;
        return sum;
    }
    if (add && is_frame(r)) {
        // Here the frame address is taken first and X stays held while the other operand is
        // computed in D. LEAX D,X then joins them, after which D is no longer needed.
        AddrMode* x = cc_gen_xptr(g, r, st);
        AddrMode* d = cc_gen_in_acc(g, l, st);
        cc_emit(g, st, op_leax, 0, nullptr, nullptr);  // LEAX D,X
        cc_release(g, d);
        return x;
    }
    AddrMode* d;
    if (cc_is_cheap(r)) {
        d = address_in_d(g, st, l);
        AddrMode* k = operand(g, st, r);
        cc_emit(g, st, op, 2, k, nullptr);
        cc_release(g, k);
    } else if (add && cc_is_cheap(l)) {
        d = cc_gen_in_acc(g, r, st);
        AddrMode* k = operand(g, st, l);
        cc_emit(g, st, op, 2, k, nullptr);
        cc_release(g, k);
    } else {
        // Neither side can be used in place, so the right one is stored in a temporary while the
        // left address is built in D. As in binop_parked, this order makes the right side the one
        // subtracted.
        AddrMode* v = is_frame(r) ? cc_gen_xptr(g, r, st) : cc_gen_in_acc(g, r, st);
        AddrMode* slot = cc_temp_alloc(g, 2);
        cc_emit(g, st, op_store, v->mode == am_xreg ? RK_X : RK_D, slot, nullptr);
        cc_release(g, v);
        d = address_in_d(g, st, l);
        cc_emit(g, st, op, 2, slot, nullptr);
        cc_temp_free(g, slot);
    }
    return d;
}

namespace {

// X+D becomes X (LEAX D,X), which every user of an address value takes.
AddrMode* ptr_value(Cg& g, ExprNode* e, StmtNode* st, int op) {
    AddrMode* p = cc_gen_ptr_add(g, e, st, op, 1);
    return p && p->mode == am_dxsum ? dx_into_x(g, st, p) : p;
}

}  // namespace

namespace {

// *p++ (and *p-- of 1, 2 or 4 bytes) through a named pointer variable stepping by the object
// size: the pointer in X or Y as a post-increment operand; the variable is written back after
// the use.
AddrMode* autoinc_operand(Cg& g, ExprNode* addr, int size, StmtNode* st) {
    // Recognises only a step equal to the object size, applied to a two-byte pointer held in a
    // frame slot, global or label. Other shapes return null before any code is generated, so the
    // caller can fall back to the general path.
    if (!addr || (addr->op != OP_POSTINC && addr->op != OP_POSTDEC)) return nullptr;
    if (size != 1 && size != 2 && size != 4) return nullptr;
    const ExprNode* var = addr->left;
    const ExprNode* step = addr->right;
    if (!step || step->op != OP_ICONST || step->value != size || !var || var->op != OP_IND ||
        var->size != 2 || !var->left ||
        (var->left->op != OP_FRAME && var->left->op != OP_GLOBAL && var->left->op != OP_LABEL))
        return nullptr;
    // A long is loaded into Y:D, so its pointer must be X.
    if (size == 4 && g.cnt_x) return nullptr;
    // The pointer variable is kept as a memory operand in origin, because the register is advanced
    // by the access and has to be stored back there afterwards. This routine emits the pointer
    // load only; the write-back belongs to the user of the operand.
    AddrMode* where = cc_gen_address(g, addr->left, st);
    if (where->mode == am_autoinc || where->mode == am_xreg) {
        cc_op_error(g, where->mode == am_autoinc ? 6363 : 6365, st, where, size);
        return where;
    }
    AddrMode* r = cc_alloc_ptr_reg(g);
    cc_emit(g, st, op_load, r->reg, where, nullptr);
    r->mode = am_autoinc;
    r->step = static_cast<int8_t>(addr->op == OP_POSTINC ? size : -size);
    r->origin = where;
    return r;
}

// The memory operand at addr; `uses` is how often the caller reaches it.
AddrMode* deref(Cg& g, ExprNode* addr, int size, StmtNode* st, uint32_t flags, int uses) {
    // Evaluates the address, then raises its mode by one level of indirection: a slot's address
    // becomes the slot, a slot holding a pointer becomes an access through it. Many cases emit
    // nothing and only relabel a copied record; where no addressing mode can express the extra
    // level, the pointer is loaded into X first.
    const bool constant = cc_is_const_node(addr);
    AddrMode* p;
    if (!constant && addr && (addr->op == OP_ADD || addr->op == OP_SUB) && addr->size == 2)
        p = cc_gen_ptr_add(g, addr, st, addr->op == OP_ADD ? op_add : op_sub, uses);
    else if (addr && (addr->op == OP_ADDASG || addr->op == OP_SUBASG))
        p = cc_gen_address(g, addr, st);
    else
        p = gen(g, st, addr, flags | F_ALL);
    if (!p) return nullptr;
    auto as = [&](uint32_t mode) {
        AddrMode* q = cc_copy_amode(g, p);
        q->mode = mode;
        return q;
    };
    switch (p->mode) {
        case am_ack: {
            // The record from cc_alloc_reg is used directly as the memory operand at offset zero.
            // Code that means the register itself sets am_xreg on it explicitly.
            AddrMode* x = cc_alloc_reg(g, RK_X);
            cc_emit(g, st, op_tfr, 2, nullptr, nullptr);  // TFR D,X
            cc_release(g, p);
            return x;
        }
        case am_xreg: {
            AddrMode* q = as(am_xack);
            if (q->low && int_leaf(q->low->leaf)) {
                // An integer base is the offset of n,X.
                q->leaf = cc_const_leaf(g, wrap16(cc_amode_offset(q) + q->low->leaf->value));
                q->low = nullptr;
            }
            return q;
        }
        case am_xack: {
            // A caller that asks for Y gets the pointer there and X is released, leaving X free
            // for a second address.
            if (flags & F_YREG) {
                AddrMode* y = cc_alloc_reg(g, RK_Y);
                cc_emit(g, st, op_load, RK_Y, p, nullptr);
                cc_release(g, p);
                return y;
            }
            // The pointer replaces the address it was fetched from, both in X. The old offset and
            // base belonged to the earlier address, so they must be cleared or they would be
            // applied a second time.
            cc_emit(g, st, op_load, RK_X, p, nullptr);
            AddrMode* q = as(am_xack);
            q->leaf = cc_const_leaf(g, 0);
            q->low = nullptr;
            return q;
        }
        case am_adrloc:
            return as(am_loc);
        case am_glob:
            return as(am_globind);
        case am_loc:
            return as(am_locind);
        case am_imm:
            // A constant address used as an object is a directly addressed global; no register is
            // needed.
            return as(am_glob);
        case am_locind:
        case am_globind: {
            AddrMode* x = cc_alloc_reg(g, RK_X);
            cc_emit(g, st, op_load, RK_X, p, nullptr);
            cc_release(g, p);
            return x;
        }
        case am_dxsum:
            return as(am_dxack);
        case am_dxack:
            return as(am_idxack);
        case am_idxack: {
            // The pointer at [D,X] into X (LDX [D,X]), the operand at 0,X.
            cc_emit(g, st, op_load, RK_X, p, nullptr);
            cc_release(g, p->high);
            return cc_x_holder_copy(g, p, am_xack);
        }
        case am_autoinc: {
            // The pointer fetched through the operand, which advances once.
            AddrMode* x;
            // With the pointer variable in Y, the pointer it leads to can go straight into X. Y,
            // already advanced, is stored back before its record is released.
            if (p->reg == RK_Y) {
                x = cc_alloc_reg(g, RK_X);
                cc_emit(g, st, op_load, RK_X, p, nullptr);
                cc_emit(g, st, op_store, RK_Y, p->origin, nullptr);
                cc_release(g, p);
            } else {
                // X is the register being advanced, so it cannot receive the loaded pointer as
                // well. The pointer goes through D, the advanced X is written back to its
                // variable, and only then is X reused for the new address.
                AddrMode* d = cc_alloc_reg(g, RK_D);
                cc_emit(g, st, op_load, RK_D, p, nullptr);
                cc_emit(g, st, op_store, RK_X, p->origin, nullptr);
                cc_release(g, p);
                x = cc_alloc_reg(g, RK_X);
                cc_emit(g, st, op_tfr, 2, nullptr, nullptr);  // TFR D,X
                cc_release(g, d);
            }
            return x;
        }
        default:
            cc_op_error(g, 4002, st, p, size);
            return p;
    }
}

// A post-increment operand only with F_XREG: the caller loads it and writes the pointer back.
AddrMode* deref_object(Cg& g, ExprNode* addr, int kind, int size, StmtNode* st, uint32_t flags,
                       int uses) {
    // A structure is represented by its address, so the address expression is returned without a
    // further level of indirection.
    if (kind == TK_STRUCT || kind == TK_UNION) return gen(g, st, addr, F_ALL);
    if (flags & F_XREG)
        if (AddrMode* r = autoinc_operand(g, addr, size, st)) return r;
    // F_XREG is removed before the general path runs, so that a nested evaluation does not produce
    // a post-increment operand on behalf of a caller that expects only the outer one.
    return deref(g, addr, size, st, flags & ~uint32_t{F_XREG}, uses);
}

}  // namespace

// Callers other than the dispatcher use the unit several times (bit-field stores).
AddrMode* cc_gen_deref(Cg& g, ExprNode* addr, int kind, int size, StmtNode* st, uint32_t flags) {
    return deref_object(g, addr, kind, size, st, flags, 2);
}

// ---- conditional expression -----------------------------------------------------------------

namespace {

// A structure's address (the pointer operand of a structure expression) in D.
AddrMode* struct_address_in_d(Cg& g, StmtNode* st, ExprNode* e) {
    // The arms of a structure-valued conditional must agree on one place for the address, and that
    // place is D. An indirection yields its pointer operand at once; other forms are generated and
    // moved over.
    if (e->op == OP_IND && e->left) return cc_gen_in_acc(g, e->left, st);
    AddrMode* p = gen(g, st, e, F_ALL);
    if (!p || (p->mode == am_ack && p->reg == RK_D)) return p;
    // A D+X pair is first reduced to X, and a constant still pending on X is added to it. The move
    // to D copies only the register, so an unsettled base would be left out of the address.
    if (p->mode == am_dxsum) p = dx_into_x(g, st, p);
    if (p->mode == am_xreg) settle_base(g, st, p);
    AddrMode* d = cc_alloc_reg(g, RK_D);
    cc_emit(g, st, op_load, RK_D, p, nullptr);
    cc_release(g, p);
    return d;
}

}  // namespace

// The right child is a pair node with the two arms. Each arm is evaluated on its own path, and
// both leave their value in the same accumulator, so the record of the second arm describes the
// result after the join.
AddrMode* cc_gen_cond(Cg& g, StmtNode* st, ExprNode* e) {
    ExprNode* pair = e->right;
    if (!pair) {
        cc_internal_error(g.c, kCiNoNode);
        return nullptr;
    }
    const int l1 = cc_next_label(g);
    const int l2 = cc_next_label(g);
    // A void conditional leaves no value to join, so it needs neither parked registers nor a
    // common accumulator.
    if (e->kind == TK_VOID) {
        cc_jump_if_false(g, st, e->left, l1);
        gen(g, st, pair->left, 0x140);
        branch(g, st, op_bra, l2);
        cc_new_label(g, l1);
        gen(g, st, pair->right, 0x140);
        cc_new_label(g, l2);
        return nullptr;
    }
    // a structure is its address
    const bool aggregate = e->kind == TK_STRUCT || e->kind == TK_UNION;
    const int size = aggregate ? 2 : e->size;
    auto arm = [&](ExprNode* x) {
        return aggregate ? struct_address_in_d(g, st, x) : cc_gen_in_acc(g, x, st);
    };
    HeldRegs held;
    // Parked before the condition and unparked after the last label, for the same reason as for a
    // comparison value: saves and restores must not lie on just one of the two paths.
    cc_park_held(g, st, &held);
    cc_jump_if_false(g, st, e->left, l1);
    AddrMode* a = arm(pair->left);
    branch(g, st, op_bra, l2);
    // The first arm's register is released after its branch is emitted. The second arm runs
    // instead of it, not after it, and has to find the same accumulator free.
    cc_release(g, a);
    cc_new_label(g, l1);
    AddrMode* b = arm(pair->right);
    cc_new_label(g, l2);
    return cc_legalize(g, cc_unpark_held(g, st, &held, b, size), F_ALL, size);
}

// ---- runtime routines -----------------------------------------------------------------------

InsnRecord* cc_call_runtime(Cg& g, StmtNode* st, const char* name) {
    // Builds a global leaf for the routine and marks its symbol as used when the table knows it;
    // an unknown name is still called. Arguments, depth records and stack cleanup are left to the
    // caller.
    ExprNode* leaf = cc_new<ExprNode>(g.c);
    leaf->op = OP_GLOBAL;
    leaf->name = name;
    leaf->sym = cc_lookup_global(g.c, name);
    if (leaf->sym) leaf->sym->flags |= SF_USED;
    AddrMode* p = cc_make_amode(g, nullptr, am_imm);
    p->leaf = leaf;
    return cc_append_insn_stmt(g, st, op_jsr, 0, p, nullptr);
}

// Convention of the two-operand routines: the right value is pushed first and the left on top of
// it, four bytes each as Y:D. The result comes back in Y:D, which the left operand's record still
// holds, so that record is returned.
AddrMode* cc_gen_runtime_binop(Cg& g, ExprNode* e, StmtNode* st, const char* name) {
    AddrMode* r = cc_gen_in_acc(g, e->right, st);
    cc_emit(g, st, op_pushlong, 0, nullptr, nullptr);
    // Only the first push is recorded, since the left operand is generated while it lies on the
    // stack. After the second push nothing but the call follows, and the LEAS then removes all
    // eight bytes.
    depth(g, st, 4);
    cc_release(g, r);
    AddrMode* l = cc_gen_in_acc(g, e->left, st);
    cc_emit(g, st, op_pushlong, 0, nullptr, nullptr);
    cc_call_runtime(g, st, name);
    depth(g, st, -4);
    leas(g, st, 8);
    return l;
}

// The one-operand counterpart. A null operand node means that the value is already in Y:D; in that
// case no record is made and null is returned.
AddrMode* cc_gen_runtime_unop(Cg& g, ExprNode* operand_node, StmtNode* st, const char* name) {
    AddrMode* p = operand_node ? cc_gen_in_acc(g, operand_node, st) : nullptr;
    cc_emit(g, st, op_pushlong, 0, nullptr, nullptr);
    depth(g, st, 4);
    cc_call_runtime(g, st, name);
    depth(g, st, -4);
    leas(g, st, 4);
    return p;
}

// ---- calls ----------------------------------------------------------------------------------

int cc_push_arg(Cg& g, ExprNode* a, StmtNode* st) {
    // Pushes one argument and returns its size on the stack, which the caller adds up for the
    // cleanup. Structures are copied whole; scalars go through the accumulator.
    if (a->kind == TK_STRUCT || a->kind == TK_UNION) {
        ExprNode* addr = a->op == OP_IND || a->op == OP_BITS ? a->left : a;
        AddrMode* p = gen(g, st, addr, F_ALL);
        AddrMode* x = p;
        if (!p || !(p->mode == am_xreg)) {
            x = cc_alloc_reg(g, RK_X);
            x->mode = am_xreg;
            // The source address is brought into X before the stack pointer moves. Loading it
            // after the LEAS would misread an operand given relative to SP.
            cc_load_pointer(g, st, RK_X, p);
            cc_release(g, p);
        }
        // the copy loop counts in D: a value held there is saved around it
        AddrMode* d = a->size > 1 ? cc_alloc_reg(g, RK_D) : nullptr;
        // Room is reserved first and the block copy then fills it from X. The depth record follows
        // once the bytes are in place, so the argument count and the recorded depth agree.
        leas(g, st, -a->size);
        cc_append_insn_stmt(g, st, op_blockpush, a->size, x, nullptr);
        depth(g, st, a->size);
        if (d) cc_release(g, d);
        cc_release(g, x);
        return a->size;
    }
    AddrMode* v = cc_gen_in_acc(g, a, st);
    int n = a->size;
    if (n == 4) {
        cc_emit(g, st, op_pushlong, 0, nullptr, nullptr);
    } else {
        // A one-byte argument takes a single byte on the stack; sizes other than 1 and 4 are
        // pushed as a word from D.
        n = n == 1 ? 1 : 2;
        cc_emit(g, st, op_pushreg, n == 1 ? RK_B : RK_D, nullptr, nullptr);
    }
    depth(g, st, n);
    cc_release(g, v);
    return n;
}

// Arguments are pushed in the order the list links them. An entry without a value adds nothing,
// and a node that is not an argument stops the walk with an error; the bytes pushed so far are
// still returned.
int cc_push_args(Cg& g, ExprNode* list, StmtNode* st) {
    int bytes = 0;
    for (ExprNode* a = list; a; a = a->right) {
        if (a->op != OP_ARG) {
            cc_internal_error(g.c, kCiArgList);
            break;
        }
        if (a->left) bytes += cc_push_arg(g, a->left, st);
    }
    return bytes;
}

// The sequence is: arguments, hidden result address, callee address, saved registers, call, then
// everything undone in reverse. The area argument is the destination for a structure result, or
// null when the caller has none.
AddrMode* g_fcall(Cg& g, AddrMode* area, StmtNode* st, ExprNode* e, uint32_t flags) {
    ExprNode* callee = e->left;
    bool far = false;
    if (callee && callee->op == OP_GLOBAL && callee->name) {
        SymbolRecord* s = cc_lookup_global(g.c, callee->name);
        if (s) {
            far = s->far;
            if (s->nomangle) callee->sym = s;
        }
    }
    int bytes = cc_push_args(g, e->right, st);
    const bool aggregate = e->kind == TK_STRUCT || e->kind == TK_UNION;
    AddrMode* result = area;
    if (aggregate) {
        // A function returning a structure receives the address of its destination as one more
        // word, pushed after the arguments. Without a destination a temporary is allocated for it.
        // The two extra bytes are counted so that the cleanup removes them too.
        AddrMode* x = cc_alloc_reg(g, RK_X);
        if (area) {
            cc_load_pointer(g, st, RK_X, area);  // the destination's address, a pointer operand
        } else {
            result = cc_temp_alloc(g, e->size);
            cc_emit(g, st, op_lea, RK_X, result, nullptr);
        }
        cc_emit(g, st, op_pushreg, RK_X, nullptr, nullptr);
        depth(g, st, 2);
        cc_release(g, x);
        bytes += 2;
    }
    AddrMode* target;
    AddrMode* held = nullptr;
    // A named function is called directly. Otherwise the function address is evaluated after the
    // arguments have been pushed, and it ends in a form that the jump can use, mostly X.
    if (callee && (callee->op == OP_GLOBAL || callee->op == OP_LABEL)) {
        target = cc_make_amode(g, nullptr, am_imm);
        target->leaf = callee;
        target->symbol = callee->sym;
    } else {
        AddrMode* p = gen(g, st, callee, F_ALL);
        if (p && p->mode == am_ack) {
            target = cc_alloc_reg(g, RK_X);
            target->mode = am_xreg;
            cc_emit(g, st, op_tfr, 2, nullptr, nullptr);  // TFR D,X
            cc_release(g, p);
            held = target;
        } else if (p && (p->mode == am_xreg || p->mode == am_imm || p->mode == am_dxsum)) {
            target = p;
        } else if (p && (p->mode == am_locind || p->mode == am_globind || p->mode == am_loc ||
                         p->mode == am_glob || p->mode == am_xack || p->mode == am_ixack ||
                         p->mode == am_yack || p->mode == am_iyack)) {
            target = cc_load_xptr(g, p, st);
            held = target;
        } else {
            cc_op_error(g, 3000, st, p, 2);
            target = cc_alloc_reg(g, RK_X);
            target->mode = am_xreg;
            held = target;
        }
    }
    // The callee may change every register: values held in them are saved around the call.
    const int result_size = (flags & F_NOVALUE) || e->kind == TK_VOID || aggregate ? 0 : e->size;
    AddrMode* saved[4] = {};
    const int kinds[4] = {RK_X, RK_Y, RK_A, RK_B};
    const int counts[4] = {g.cnt_x, g.cnt_y, g.cnt_a, g.cnt_b};
    for (int i = 0; i < 4; ++i) {
        // A target held in X accounts for one holder of X by itself. It is consumed by the call
        // and need not survive it, so X is saved only when a second holder exists.
        const bool own =
            (kinds[i] == RK_X && held) || (kinds[i] == RK_X && target->mode == am_xreg);
        if (counts[i] > (own ? 1 : 0)) saved[i] = cc_alloc_reg(g, kinds[i]);
    }
    // A far function needs CALL, whose return sequence differs from JSR. Only a callee found by
    // name in the global table can be far here; a call through a pointer uses JSR.
    if (far) {
        cc_append_insn_stmt(g, st, op_call, 0, target, nullptr);
    } else {
        cc_append_insn_stmt(g, st, op_jsr, 0, target, nullptr);
    }
    // A saved register the result comes back in: the result goes to a scratch slot so that the
    // saved value can return to its register.
    AddrMode* slot = nullptr;
    for (int i = 0; i < 4; ++i)
        if (saved[i] &&
            ((kinds[i] == RK_Y && result_size == 4) || (kinds[i] == RK_A && result_size >= 2) ||
             (kinds[i] == RK_B && result_size >= 1)))
            slot = cc_temp_alloc(g, result_size);
    // The long result is stored in two halves, Y as the high word and D as the low one, before the
    // releases below can overwrite either register.
    if (slot && result_size == 4) {
        cc_emit(g, st, op_storehigh, RK_Y, slot, nullptr);
        cc_emit(g, st, op_storelow, RK_D, slot, nullptr);
    } else if (slot) {
        cc_emit(g, st, op_store, result_size == 1 ? RK_B : RK_D, slot, nullptr);
    }
    // Saves were taken in the order X, Y, A, B, so they are released backwards. This happens
    // before the arguments are dropped, because the registers were saved after the arguments had
    // been pushed.
    for (int i = 3; i >= 0; --i)
        if (saved[i]) cc_release(g, saved[i]);
    if (bytes) {
        leas(g, st, bytes);
        depth(g, st, -bytes);
    }
    if (held)
        cc_release(g, held);
    else if (target->mode != am_imm)
        cc_release(g, target);
    if (aggregate) {
        // With a destination supplied by the caller the result is simply that operand.
        if (area || result->mode != am_loc) return result;
        // a struct value is used by its address: the address of the temporary
        AddrMode* at = cc_copy_amode(g, result);
        at->mode = am_adrloc;
        return at;
    }
    if ((flags & F_NOVALUE) || e->kind == TK_VOID) return nullptr;
    if (slot) return cc_legalize(g, slot, flags, e->size);
    // The callee has left its value in B, D or Y:D by size. Claiming the register is enough, no
    // load is emitted; earlier holders have been restored or moved out of the way by this point.
    switch (e->size) {
        case 1:
            return cc_alloc_reg(g, RK_B);
        case 2:
            return cc_alloc_reg(g, RK_D);
        case 4:
            return cc_alloc_reg(g, RK_YD);
        case 0:
            return nullptr;
        default:
            cc_internal_error(g.c, kCiCallSize);
            g.c.io.out.printf("\ng_fcall, size is %d\n", e->size);
            return nullptr;
    }
}

// Bit fields are read without sign extension.
AddrMode* g_fderef(Cg& g, ExprNode* e, StmtNode* st) {
    // The node's operand is the address of the storage unit; its size is the unit's.
    const int unit = e->size;
    // The whole storage unit is read, shifted right until the field starts at bit 0, and masked to
    // its width. For bit_pos 3 and bit_width 5 the value is shifted by 3 and combined with 0x1F.
    AddrMode* u = deref(g, e->left, unit, st, 0, unit <= 2 ? 1 : 2);  // loaded once
    if (!u) return nullptr;
    AddrMode* r;
    if (unit == 1 || unit == 2) {
        r = cc_alloc_reg(g, unit == 1 ? RK_B : RK_D);
        cc_emit(g, st, op_load, r->reg, u, nullptr);
        cc_release(g, u);
    } else if (unit == 4) {
        r = cc_load_long(g, u, st);
    } else {
        cg_fault(g, "\n---> CODEGEN: g_fderef: Unknown size\n");
        return u;
    }
    cc_shift_const(g, unit, st, e->bit_pos, r);
    // Shifting a 32-bit one by 32 is undefined in C++, so a field of full width takes its mask of
    // all ones separately.
    const uint32_t mask = e->bit_width >= 32 ? 0xFFFFFFFFu : (1u << e->bit_width) - 1;
    if (unit == 4) {
        // The accumulator handles 16 bits at a time, so the low word is masked first, the halves
        // are exchanged for the high word and then exchanged back. A width of 20 uses 0xFFFF for
        // the low word and 0x000F for the high one.
        cc_emit(g, st, op_and, 2, cc_amode_imm(g, static_cast<int32_t>(mask & 0xFFFF)), nullptr);
        cc_emit(g, st, op_exg_dy, 0, nullptr, nullptr);
        cc_emit(g, st, op_and, 2, cc_amode_imm(g, static_cast<int32_t>(mask >> 16)), nullptr);
        cc_emit(g, st, op_exg_dy, 0, nullptr, nullptr);
    } else if (e->bit_pos + e->bit_width < unit * 8) {
        // A field that reaches the top of its unit has nothing above it after the shift.
        cc_emit(g, st, op_and, unit, cc_amode_imm(g, static_cast<int32_t>(mask)), nullptr);
    }
    return cc_legalize(g, r, F_ALL, unit);
}

// ---- conversions ----------------------------------------------------------------------------

namespace {

// A value of 1, 2 or 4 bytes as an accumulator record of its size.
AddrMode* into_acc(Cg& g, StmtNode* st, AddrMode* p, int size) {
    // Records that already name an accumulator pass through without a look at their size, so the
    // caller has to know that it fits.
    if (p && (p->mode == am_ack || p->mode == am_dack)) return p;
    return cc_load_acc(g, p, size, st);
}

// Float and double both occupy four bytes here. Kinds that are not listed count as words.
int kind_size(int k) {
    switch (k) {
        case TK_CHAR:
        case TK_UCHAR:
            return 1;
        case TK_LONG:
        case TK_ULONG:
        case TK_FLOAT:
        case TK_DOUBLE:
            return 4;
        default:
            return 2;
    }
}

// The low half of a Y:D pair, or the accumulator itself.
AddrMode* low_half(Cg& g, AddrMode* p, int size) {
    // Narrows without emitting code: the low word of Y:D is D, and its low byte is B. The halves
    // no longer needed are released, so Y, and A for a byte, can be reused at once.
    if (p->mode != am_dack) return p;
    AddrMode* d = p->low ? p->low : p;
    if (p->high) cc_release(g, p->high);
    if (size == 1 && d->reg == RK_D) {
        AddrMode* b = d->low ? d->low : d;
        if (d->high) cc_release(g, d->high);
        return b;
    }
    return d;
}

}  // namespace

// Converts the value in p from one kind to another and takes over its record. Narrowing mostly
// drops registers, widening claims more and fills them by the signedness of the source, and a
// change between integer and float goes through a four-byte integer and a runtime routine.
AddrMode* cc_gen_convert(Cg& g, StmtNode* st, AddrMode* p, int from, int to, uint32_t flags) {
    // An unused value still had to be evaluated for its effects, which has been done by now; only
    // its registers are given back.
    if (flags & F_NOVALUE) {
        cc_release(g, p);
        return nullptr;
    }
    const bool to_byte = to == TK_CHAR || to == TK_UCHAR;
    const bool to_word = is_word_kind(to);
    const bool to_long = to == TK_LONG || to == TK_ULONG;
    if (is_float_kind(from) && !is_float_kind(to)) {
        // Signedness of the target picks the routine. Both deliver a four-byte integer in Y:D,
        // from which a narrower target keeps the low half or low byte.
        const bool is_signed = to == TK_CHAR || to == TK_SHORT || to == TK_LONG;
        AddrMode* v = into_acc(g, st, p, 4);
        cc_emit(g, st, op_pushlong, 0, nullptr, nullptr);
        cc_call_runtime(g, st, is_signed ? ".ftosl" : ".ftoul");
        leas(g, st, 4);
        if (to_long) return v;
        return cc_legalize(g, low_half(g, v, to_byte ? 1 : 2), F_ALL, to_byte ? 1 : 2);
    }
    if (to_byte) {
        if (from == TK_LONG || from == TK_ULONG) {
            AddrMode* v = into_acc(g, st, p, 4);
            return cc_legalize(g, low_half(g, v, 1), F_ALL, 1);
        }
        AddrMode* v = into_acc(g, st, p, kind_size(from));
        if (v->mode == am_ack && v->reg == RK_D && v->low) {  // the byte is B: A is free again
            cc_release(g, v->high);
            v = v->low;
        }
        return cc_legalize(g, v, F_ALL, 1);
    }
    if (to_word) {
        if (from == TK_CHAR || from == TK_UCHAR) {
            // SEX B,D repeats the sign of B through A, while CLRA makes the high byte zero: 0xFE
            // becomes 0xFFFE as a signed char and 0x00FE as an unsigned one. A must be claimed
            // first, as either instruction overwrites it.
            AddrMode* b = into_acc(g, st, p, 1);
            // A byte that came in D (a narrowed word) has the old high byte in A.
            AddrMode* a = b->reg == RK_D ? nullptr : cc_alloc_reg(g, RK_A);
            cc_emit(g, st, from == TK_CHAR ? op_sex : op_clra, from == TK_CHAR ? 8 : 0, nullptr,
                    nullptr);
            return a ? cc_make_dreg(g, b, a) : b;
        }
        if (from == TK_LONG || from == TK_ULONG) {
            AddrMode* v = into_acc(g, st, p, 4);
            return cc_legalize(g, low_half(g, v, 2), F_ALL, 2);
        }
        if (is_word_kind(from)) return cc_legalize(g, into_acc(g, st, p, 2), F_ALL, 2);
    }
    if (to_long) {
        if (from == TK_CHAR || from == TK_UCHAR) {
            AddrMode* b = into_acc(g, st, p, 1);
            if (b->reg == RK_D && b->low) {  // a narrowed word: only B is the value
                cc_release(g, b->high);
                b = b->low;
            }
            AddrMode* a = cc_alloc_reg(g, RK_A);
            AddrMode* y = cc_alloc_reg(g, RK_Y);
            if (from == TK_CHAR) {  // extended by the source's signedness, as C converts
                // The sign travels in two steps, B into A and then A into Y. For -2 the byte 0xFE
                // gives D = 0xFFFE and Y = 0xFFFF; the second step depends on the A that the first
                // one produced.
                cc_emit(g, st, op_sex, 8, nullptr, nullptr);
                cc_emit(g, st, op_sex, 7, nullptr, nullptr);  // sign of A into Y
            } else {
                cc_emit(g, st, op_clra, 0, nullptr, nullptr);
                cc_emit(g, st, op_clr, RK_Y, nullptr, nullptr);
            }
            return cc_make_ydpair(g, cc_make_dreg(g, b, a), y);
        }
        if (is_word_kind(from)) {
            AddrMode* d = into_acc(g, st, p, 2);
            AddrMode* y = cc_alloc_reg(g, RK_Y);
            // Only a signed short spreads its sign into Y. Unsigned shorts and pointers get a high
            // word of zero, so 0x8000 stays 32768.
            if (from == TK_SHORT)
                cc_emit(g, st, op_sex, 7, nullptr, nullptr);
            else
                cc_emit(g, st, op_clr, RK_Y, nullptr, nullptr);
            return cc_make_ydpair(g, d, y);
        }
        if (from == TK_LONG || from == TK_ULONG)
            return cc_legalize(g, into_acc(g, st, p, 4), F_ALL, 4);
    }
    if (is_float_kind(to)) {
        if (is_float_kind(from)) return cc_legalize(g, into_acc(g, st, p, 4), F_ALL, 4);
        const bool is_signed = from == TK_CHAR || from == TK_SHORT || from == TK_LONG;
        // The integer is widened to four bytes first, by recursion, so only two routines are
        // needed for all source kinds. The routine's result replaces the integer in Y:D, and the
        // same record therefore describes the float.
        AddrMode* v = cc_gen_convert(g, st, p, from, is_signed ? TK_LONG : TK_ULONG, 0);
        cc_emit(g, st, op_pushlong, 0, nullptr, nullptr);
        cc_call_runtime(g, st, is_signed ? ".sltof" : ".ultof");
        leas(g, st, 4);
        return v;
    }
    cc_internal_error(g.c, kCiConvertPair);
    return p;
}

// ---- comparisons and branches ---------------------------------------------------------------

void cc_swap_const_compare(ExprNode* e) {
    // Moves an integer constant from the left to the right, where it can be an immediate operand.
    // The relation is mirrored, not negated: 5 < x becomes x > 5, and equality tests keep their
    // operator. The node is changed in place, and operators other than comparisons are left alone.
    if (!e || !e->left || !e->right || e->left->op != OP_ICONST) return;
    switch (e->op) {
        case OP_LT:
            e->op = OP_GT;
            break;
        case OP_GT:
            e->op = OP_LT;
            break;
        case OP_LE:
            e->op = OP_GE;
            break;
        case OP_GE:
            e->op = OP_LE;
            break;
        case OP_EQ:
        case OP_NE:
            break;
        default:
            return;
    }
    ExprNode* t = e->left;
    e->left = e->right;
    e->right = t;
}

// Tells whether the flags already describe B after this instruction, which saves a TST. The size
// field has two meanings: a byte count for the logical operations and a register code for a load.
bool cc_insn_tests_b(const InsnRecord* r) {
    if (!r) return false;
    if ((r->op == op_and || r->op == op_ora || r->op == op_orab) && r->size == 1) return true;
    return r->op == op_load && r->size == RK_B;
}

// Leaves Y:D held after the test; the caller releases it with the flags protected, because a
// branch comes next.
AddrMode* cc_gen_test_long(Cg& g, ExprNode* e, StmtNode* st) {
    AddrMode* p = cc_gen_in_acc(g, e, st);
    cc_emit(g, st, op_tst, 4, p, nullptr);
    return p;
}

namespace {

// A byte operand that TST can take: a constant (the right side of a comma) is loaded into B.
AddrMode* tested_byte(Cg& g, StmtNode* st, ExprNode* e) {
    AddrMode* p = operand(g, st, e);
    return p && p->mode == am_imm ? into_acc(g, st, p, 1) : p;
}

// Releases a compared operand; what its holders saved comes back without touching the flags.
void release_keeping_flags(Cg& g, AddrMode* p) {
    // Between a compare and its branch, a restored register must not alter the condition codes.
    // The earlier setting is put back instead of being cleared, so nested use works.
    const bool was = g.keep_flags;
    g.keep_flags = true;
    cc_release(g, p);
    g.keep_flags = was;
}

// l compared with r in the accumulator reg of size bytes; a costly r is evaluated first into a
// temporary.
void compare_in_acc(Cg& g, StmtNode* st, ExprNode* l, ExprNode* r, int size, int reg) {
    // Leaves only condition codes behind: no value is returned and the registers are released. The
    // left operand is always the one in the accumulator, so the flags describe l relative to r
    // even when r was evaluated first.
    AddrMode* acc;
    AddrMode* rhs;
    AddrMode* slot = nullptr;
    if (cc_is_cheap(r)) {
        acc = cc_gen_in_acc(g, l, st);
        rhs = operand(g, st, r);
    } else {
        AddrMode* t = cc_gen_in_acc(g, r, st);
        slot = cc_temp_alloc(g, size);
        cc_emit(g, st, op_store, reg, slot, nullptr);
        cc_release(g, t);
        acc = cc_gen_in_acc(g, l, st);
        rhs = slot;
    }
    cc_emit(g, st, op_cmp, reg, rhs, nullptr);
    if (slot)
        cc_temp_free(g, slot);
    else
        release_keeping_flags(g, rhs);
    release_keeping_flags(g, acc);
}

}  // namespace

// Emits the compare and returns whether the branch must be an unsigned one. The left operand's
// kind alone decides both, so the two sides must have been brought to a common type beforehand.
// The caller has to emit its branch directly afterwards, while the flags are valid.
bool cc_gen_compare(Cg& g, StmtNode* st, ExprNode* e) {
    ExprNode* l = e->left;
    ExprNode* r = e->right;
    const int kind = l ? l->kind : TK_VOID;
    switch (kind) {
        case TK_CHAR:
        case TK_UCHAR: {
            // A byte against zero needs no accumulator: TST works on the operand where it is. For
            // an unsigned x < 0 the branch is BCS, and with C clear it is never taken, as it
            // should be.
            if (cc_is_zero_const(r)) {
                // TST also clears C and V, which the ordered branches read
                AddrMode* p = tested_byte(g, st, l);
                cc_emit(g, st, op_tst, 1, p, nullptr);
                release_keeping_flags(g, p);
                return kind == TK_UCHAR;
            }
            compare_in_acc(g, st, l, r, 1, RK_B);
            return kind == TK_UCHAR;
        }
        case TK_SHORT:
        case TK_USHORT:
        case TK_PTR: {
            compare_in_acc(g, st, l, r, 2, RK_D);
            return kind != TK_SHORT;
        }
        case TK_LONG:
        case TK_ULONG:
            // The routine's answer is in the flags. The stack cleanup uses LEAS and the release is
            // protected, so both leave them intact until the branch.
            release_keeping_flags(g, cc_gen_runtime_binop(g, e, st, ".cmp32"));
            return kind == TK_ULONG;
        case TK_FLOAT:
        case TK_DOUBLE:
            release_keeping_flags(g, cc_gen_runtime_binop(g, e, st, ".cmpf"));
            return false;
        default:
            cc_internal_error(g.c, kCiCompareType);
            return true;
    }
}

namespace {

// Branch op for a comparison operator, taken when the comparison holds.
int holds_op(int cmp, bool is_unsigned) {
    // Unsigned relations read the carry, signed ones the sign and overflow. With bytes 0xFF and
    // 0x01, BHI is taken because 255 > 1, while BGT is not because -1 < 1. Equality is the same
    // for both.
    switch (cmp) {
        case OP_EQ:
            return op_beq;
        case OP_NE:
            return op_bne;
        case OP_LT:
            return is_unsigned ? op_bcs : op_blt;
        case OP_LE:
            return is_unsigned ? op_bls : op_ble;
        case OP_GT:
            return is_unsigned ? op_bhi : op_bgt;
        default:
            return is_unsigned ? op_bcc : op_bge;  // OP_GE
    }
}

// Sets the flags so that BNE means a nonzero value, for conditions that are not comparisons. The
// type decides how: a routine for floats, a test of Y:D for longs, and TST for the smaller sizes.
void test_value(Cg& g, StmtNode* st, ExprNode* e) {
    if (is_float_kind(e->kind)) {
        release_keeping_flags(g, cc_gen_runtime_unop(g, e, st, ".tstf"));
        return;
    }
    if (e->size == 4) {
        release_keeping_flags(g, cc_gen_test_long(g, e, st));
        return;
    }
    if (e->size == 1) {
        // *p++ is read through the post-increment operand into B; the pointer's store comes
        // after the load, so B is tested again.
        const bool stepped =
            e->op == OP_IND && e->left && (e->left->op == OP_POSTINC || e->left->op == OP_POSTDEC);
        AddrMode* p = stepped ? cc_gen_value(g, e, st) : tested_byte(g, st, e);
        // If the last instruction already set the flags from B, the TST is left out. A value still
        // in memory always needs one, since nothing has looked at it yet.
        if (!(p && (p->mode == am_ack) && cc_insn_tests_b(cc_last_insn(g))))
            cc_emit(g, st, op_tst, 1, p, nullptr);
        release_keeping_flags(g, p);
        return;
    }
    AddrMode* p = cc_gen_value(g, e, st);
    // D and X can be tested where they are; a word in memory is loaded into D first. The record is
    // replaced along with it, so the release below gives back the register really in use.
    if (p && (p->mode == am_ack || p->mode == am_xreg)) {
        cc_emit(g, st, op_tst, 2, p, nullptr);
    } else {
        AddrMode* d = into_acc(g, st, p, 2);
        cc_emit(g, st, op_tst, 2, d, nullptr);
        p = d;
    }
    release_keeping_flags(g, p);
}

// Jumps to label when the truth of c equals when, and otherwise falls through. No truth value is
// built in a register: logical operators become nested jumps, and only the leaves emit compares or
// tests.
void jump(Cg& g, StmtNode* st, ExprNode* c, int label, bool when) {
    if (!c) {
        cc_internal_error(g.c, when ? kCiNoTrueCondition : kCiNoFalseCondition);
        return;
    }
    switch (c->op) {
        case OP_ICONST:
            // A constant condition costs one unconditional branch or nothing at all.
            if ((c->value != 0) == when) branch(g, st, op_bra, label);
            return;
        case OP_EQ:
        case OP_NE:
        case OP_LT:
        case OP_LE:
        case OP_GT:
        case OP_GE: {
            cc_swap_const_compare(c);
            if ((c->op == OP_GT || c->op == OP_GE) && c->left && is_float_kind(c->left->kind)) {
                // The float compare reports a NaN as greater: a > b is asked as b < a, so that
                // every ordered compare with a NaN is false.
                std::swap(c->left, c->right);
                c->op = c->op == OP_GT ? OP_LT : OP_LE;
            }
            const bool u = cc_gen_compare(g, st, c);
            // holds_op names the branch taken when the relation is true; a jump on false uses its
            // inverse. Since a float compare with a NaN never gives less, BLT is not taken and the
            // inverted BGE goes to the false label.
            int op = holds_op(c->op, u);
            if (!when) op = cc_invert_branch(op);
            branch(g, st, op, label);
            return;
        }
        case OP_COMMA:
            // The left value is not used; the right one is the condition.
            cc_release(g, gen(g, st, c->left, 0x140));
            jump(g, st, c->right, label, when);
            return;
        case OP_LNOT:
            // Negation emits no code, it only turns round the sense of the jump.
            jump(g, st, c->left, label, !when);
            return;
        case OP_LAND:
            // To jump on false, either side being false is enough, so both aim at label. To jump
            // on true, a false left side must skip the right one, which needs a local label m just
            // past the pair. The right side thus runs only when C requires it.
            if (!when) {
                jump(g, st, c->left, label, false);
                jump(g, st, c->right, label, false);
            } else {
                const int m = cc_next_label(g);
                jump(g, st, c->left, m, false);
                jump(g, st, c->right, label, true);
                cc_new_label(g, m);
            }
            return;
        case OP_LOR:
            // The mirror image of the && case: on false, a true left side skips to m; on true,
            // either side may jump to label directly.
            if (!when) {
                const int m = cc_next_label(g);
                jump(g, st, c->left, m, true);
                jump(g, st, c->right, label, false);
                cc_new_label(g, m);
            } else {
                jump(g, st, c->left, label, true);
                jump(g, st, c->right, label, true);
            }
            return;
        default:
            // Anything else is a plain value, true when it is not zero.
            test_value(g, st, c);
            branch(g, st, when ? op_bne : op_beq, label);
            return;
    }
}

}  // namespace

void cc_jump_if_false(Cg& g, StmtNode* st, ExprNode* c, int label) { jump(g, st, c, label, false); }
void cc_jump_if_true(Cg& g, StmtNode* st, ExprNode* c, int label) { jump(g, st, c, label, true); }

}  // namespace ccomp
