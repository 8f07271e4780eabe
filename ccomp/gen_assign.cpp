// Assignments, compound assignments and post-increments.
#include <cmath>
#include <cstring>

#include "ccomp/gen.h"

namespace ccomp {

namespace {

bool is_float_kind(int k) { return k == TK_FLOAT || k == TK_DOUBLE; }

ExprNode* make(Cg& g, int op, int kind, int size, ExprNode* l, ExprNode* r) {
    ExprNode* e = cc_new<ExprNode>(g.c);
    e->op = op;
    e->kind = kind;
    e->size = size;
    e->left = l;
    e->right = r;
    e->pos = l ? l->pos : nullptr;
    return e;
}

// True when evaluating the tree twice gives the same object and no side effect.
bool is_pure(const ExprNode* e) {
    if (!e) return true;
    switch (e->op) {
        case OP_CALL:
        case OP_ASSIGN:
        case OP_SASSIGN:
        case OP_POSTINC:
        case OP_POSTDEC:
            return false;
        default:
            return !cc_is_compound_assign(e->op) && is_pure(e->left) && is_pure(e->right);
    }
}

bool uses_y(const AddrMode* p) {
    return p &&
           (p->mode == am_yack || p->mode == am_iyack || (p->mode == am_autoinc && p->reg == RK_Y));
}

// A copy of an operand that owns no register or slot: releasing it changes nothing.
AddrMode* view_of(Cg& g, const AddrMode* p) {
    AddrMode* q = cc_copy_amode(g, p);
    q->depth = -1;
    return q;
}

void push_depth(Cg& g, StmtNode* st, int n) {
    cc_append_insn_stmt(g, st, op_push_depth, n, nullptr, nullptr);
}

bool uses_x(const AddrMode* p) {
    return p && (cc_is_x_mode(p->mode) || p->mode == am_dxsum || p->mode == am_dxack ||
                 p->mode == am_idxack || p->mode == am_globind || p->mode == am_locind ||
                 (p->mode == am_autoinc && p->reg == RK_X));
}

// After the store: a post-increment pointer goes back into its variable; the destination's
// registers are released.
void store_back_autoinc(Cg& g, StmtNode* st, AddrMode* dest) {
    if (dest && dest->mode == am_autoinc && dest->origin)
        cc_emit(g, st, op_store, dest->reg, dest->origin, nullptr);
    cc_release(g, dest);
}

// Stores v through the accumulator reg (loaded unless v is already in it); returns it.
AddrMode* store_from(Cg& g, StmtNode* st, AddrMode* v, AddrMode* dest, int reg) {
    AddrMode* r = v;
    if (reg == RK_B && v && v->mode == am_imm && v->leaf && v->leaf->op == OP_ICONST)
        v = cc_amode_imm(g, v->leaf->value & 0xFF);  // a byte constant, whatever its node's size
    if (!v || v->mode != am_ack) {
        r = cc_alloc_reg(g, reg);
        cc_emit(g, st, op_load, reg, v, nullptr);
        cc_release(g, v);
    }
    cc_emit(g, st, op_store, reg, dest, nullptr);
    store_back_autoinc(g, st, dest);
    return r;
}

}  // namespace

// A byte store; the constant 0 (`right`) is a CLR. Returns B, or null after a CLR.
AddrMode* cc_gen_store_byte(Cg& g, StmtNode* st, AddrMode* v, AddrMode* dest, ExprNode* right) {
    if (cc_is_zero_const(right)) {
        cc_release(g, v);
        cc_emit(g, st, op_clr, 1, dest, nullptr);
        store_back_autoinc(g, st, dest);
        return nullptr;
    }
    return store_from(g, st, v, dest, RK_B);
}

// A word store; returns the register holding the value.
AddrMode* cc_gen_store_word(Cg& g, StmtNode* st, AddrMode* v, AddrMode* dest) {
    if (v && v->mode == am_adrloc) {
        // The address of a frame slot: formed in a pointer register the destination does not use.
        const int kind = uses_x(dest) ? RK_Y : RK_X;
        AddrMode* r = cc_alloc_reg(g, kind);
        cc_load_pointer(g, st, kind, v);
        cc_emit(g, st, op_store, kind, dest, nullptr);
        store_back_autoinc(g, st, dest);
        cc_release(g, v);
        AddrMode* d = cc_alloc_reg(g, RK_D);
        cc_emit(g, st, op_tfr, kind == RK_X ? 1 : 9, nullptr, nullptr);  // the value, in D
        cc_release(g, r);
        return d;
    }
    return store_from(g, st, v, dest, RK_D);
}

namespace {

// Operands a 32-bit MOVW pair reads or writes: short indexed, frame, global (and immediate).
bool long_move_operand(const AddrMode* p, bool source) {
    if (!p || !(source ? cc_is_short_index_imm(p) : cc_is_short_index(p))) return false;
    return p->mode != am_xack || (p->reg != RK_Y && !p->low);
}

}  // namespace

AddrMode* cc_gen_store_long(Cg& g, AddrMode* dest, StmtNode* st, AddrMode* v, bool keep) {
    const kit::CpuFamily f = cc_family(g.c);
    if (!keep && (f == kit::CpuFamily::kHcs12x || f == kit::CpuFamily::kXgate) && v &&
        v->mode != am_dack && long_move_operand(v, true) && long_move_operand(dest, false)) {
        cc_emit(g, st, op_move, 4, v, dest);
        cc_release(g, v);
        cc_release(g, dest);
        return nullptr;
    }
    AddrMode* yd = cc_load_long(g, v, st);
    cc_store_long(g, dest, st);
    if (keep) return yd;
    cc_release(g, yd);
    return nullptr;
}

bool cc_drop_tfr_to_d(Cg& g) {
    InsnRecord* last = cc_last_insn(g);
    if (!last || last->op != op_tfr || (last->size != 1 && last->size != 9)) return false;
    cc_drop_last_insn(g);
    return true;
}

namespace {

// Stores a 1- or 2-byte value; returns the register holding it (the constant 0 after a CLR).
AddrMode* store_small(Cg& g, StmtNode* st, AddrMode* v, AddrMode* dest, int size, ExprNode* right) {
    AddrMode* r =
        size == 1 ? cc_gen_store_byte(g, st, v, dest, right) : cc_gen_store_word(g, st, v, dest);
    return r ? r : cc_amode_imm(g, 0);
}

AddrMode* finish(Cg& g, AddrMode* r, uint32_t flags, int size) {
    if (!r) return nullptr;
    if (flags & F_NOVALUE) {
        cc_release(g, r);
        cc_drop_tfr_to_d(g);  // it only produced the unused value
        return nullptr;
    }
    return cc_legalize(g, r, F_ALL, size);
}

// The value of a stored field: the register masked to the field's width.
void mask_to_field(Cg& g, StmtNode* st, int unit, int w, AddrMode* r) {
    if (w >= 8 * unit) return;
    const uint32_t ones = (1u << w) - 1;
    if (unit != 4) {
        cc_emit(g, st, op_and, unit, cc_amode_imm(g, static_cast<int32_t>(ones)), r);
        return;
    }
    if (w <= 16) {
        if (w < 16) cc_emit(g, st, op_and, 2, cc_amode_imm(g, static_cast<int32_t>(ones)), r);
        cc_emit(g, st, op_load, RK_Y, cc_amode_imm(g, 0), nullptr);
        return;
    }
    cc_emit(g, st, op_exg_dy, 0, nullptr, nullptr);
    cc_emit(g, st, op_and, 2, cc_amode_imm(g, static_cast<int32_t>(ones >> 16)), r);
    cc_emit(g, st, op_exg_dy, 0, nullptr, nullptr);
}

// Moves a field value to bit o: a multiply by 2^o for far positions, else shifts; 4 bytes
// through the runtime shift.
void position_field(Cg& g, StmtNode* st, int unit, int o, AddrMode* v) {
    if (unit == 4) {
        if (o == 0) return;
        // Shifted in place on the stack; the count in A is a negative byte (left).
        cc_emit(g, st, op_pushlong, 0, nullptr, nullptr);
        push_depth(g, st, 4);
        cc_append_insn_stmt(g, st, op_load, RK_A, cc_amode_imm(g, -o & 0xFF), nullptr);
        cc_call_runtime(g, st, ".SHIFT32");
        cc_emit(g, st, op_pullreg, RK_Y, nullptr, nullptr);
        cc_emit(g, st, op_pullreg, RK_D, nullptr, nullptr);
        push_depth(g, st, -4);
    } else if (unit == 1 && o >= 4 && v->reg == RK_B) {
        AddrMode* a = cc_alloc_reg(g, RK_A);
        cc_emit(g, st, op_load, RK_A, cc_amode_imm(g, 1 << o), nullptr);
        cc_emit(g, st, op_mul, 0, nullptr, nullptr);
        cc_release(g, a);
    } else if (unit == 2 && o >= 5) {
        AddrMode* y = cc_alloc_reg(g, RK_Y);
        cc_emit(g, st, op_load, RK_Y, cc_amode_imm(g, 1 << o), nullptr);
        cc_emit(g, st, op_emul, 0, nullptr, nullptr);
        cc_release(g, y);
    } else {
        for (int i = 0; i < o; ++i) cc_emit(g, st, op_asl, unit, cc_amode_imm(g, 1), v);
    }
}

// Y:D (the field at its place) into a 4-byte unit u under the mask m, the low word first: an OR
// when the field is already clear in memory, else unit ^ ((unit ^ value) & m).
void merge_long_unit(Cg& g, StmtNode* st, AddrMode* u, uint32_t m, bool cleared) {
    for (int high = 0; high < 2; ++high) {
        const uint32_t part = high ? m >> 16 : m & 0xFFFF;
        if (!part) continue;
        const int op = high ? (cleared ? op_ora : op_eor) : (cleared ? op_ora16 : op_eor16);
        if (high) cc_emit(g, st, op_tfr, 9, nullptr, nullptr);  // TFR Y,D
        cc_emit(g, st, op, 2, u, nullptr);
        if (!cleared) {
            cc_emit(g, st, op_and, 2, cc_amode_imm(g, static_cast<int32_t>(part)), nullptr);
            cc_emit(g, st, op, 2, u, nullptr);
        }
        cc_emit(g, st, high ? op_storehigh : op_storelow, RK_D, u, nullptr);
    }
}

// Bit-field store: unit ^= (unit ^ (value << o)) & m, with a zero-filled shift; a 4-byte unit
// word by word. The value of the assignment is the stored field.
AddrMode* bitfield_store(Cg& g, ExprNode* e, uint32_t flags, StmtNode* st) {
    ExprNode* field = e->left;
    const int unit = field->size;
    const int o = field->bit_pos, w = field->bit_width;
    const uint32_t m = (w >= 32 ? 0xFFFFFFFFu : ((1u << w) - 1)) << o;
    const bool keep = !(flags & F_NOVALUE);
    if (unit == 4 && (!field->left || !is_pure(field->left) || e->right->size != 4)) {
        // Through the runtime routines, with the value parked in a scratch slot.
        AddrMode* slot = cc_temp_alloc(g, 4);
        AddrMode* yd = cc_gen_in_acc(g, e->right, st);
        cc_store_long(g, cc_copy_amode(g, slot), st);
        cc_release(g, yd);
        ExprNode* frame = make(g, OP_FRAME, TK_PTR, 2, nullptr, nullptr);
        frame->value = cc_amode_offset(slot);
        ExprNode* val = make(g, OP_IND, TK_ULONG, 4, frame, nullptr);
        auto unit_node = [&] { return make(g, OP_IND, TK_ULONG, 4, field->left, nullptr); };
        ExprNode* cnt = make(g, OP_ICONST, TK_ULONG, 4, nullptr, nullptr);  // a 32-bit count
        cnt->value = o;
        ExprNode* mask = make(g, OP_ICONST, TK_ULONG, 4, nullptr, nullptr);
        mask->value = static_cast<int32_t>(m);
        ExprNode* placed = make(g, OP_SHL, TK_ULONG, 4, val, cnt);
        ExprNode* diff = make(g, OP_XOR, TK_ULONG, 4, unit_node(), placed);
        ExprNode* merged =
            make(g, OP_XOR, TK_ULONG, 4, unit_node(), make(g, OP_AND, TK_ULONG, 4, diff, mask));
        cc_gen_assign(g, make(g, OP_ASSIGN, TK_ULONG, 4, unit_node(), merged), F_NOVALUE, st);
        AddrMode* r = keep ? cc_load_long(g, cc_copy_amode(g, slot), st) : nullptr;
        cc_temp_free(g, slot);
        if (r) mask_to_field(g, st, 4, w, r);
        return r ? cc_legalize(g, r, F_ALL, 4) : nullptr;
    }
    AddrMode* v = cc_gen_in_acc(g, e->right, st);
    if (keep) {
        if (unit == 4)
            cc_emit(g, st, op_pushlong, 0, nullptr, nullptr);
        else
            cc_emit(g, st, op_pushreg, unit == 1 ? RK_B : RK_D, nullptr, nullptr);
        push_depth(g, st, unit);
    }
    position_field(g, st, unit, o, v);
    AddrMode* u = cc_gen_unit_address(g, field->left, st, unit == 4 ? TK_ULONG : TK_SHORT);
    if (unit == 1 || unit == 2) {
        cc_emit(g, st, op_eor, unit, u, nullptr);
        cc_emit(g, st, op_and, unit, cc_amode_imm(g, static_cast<int32_t>(m)), nullptr);
        cc_emit(g, st, op_eor, unit, u, nullptr);
        cc_emit(g, st, op_store, unit == 1 ? RK_B : RK_D, u, nullptr);
    } else {
        merge_long_unit(g, st, u, m, false);
    }
    cc_release(g, u);
    cc_release(g, v);
    if (!keep) return nullptr;
    AddrMode* r = cc_alloc_reg(g, unit == 4 ? RK_YD : unit == 1 ? RK_B : RK_D);
    if (unit == 4) {
        cc_emit(g, st, op_pullreg, RK_Y, nullptr, nullptr);
        cc_emit(g, st, op_pullreg, RK_D, nullptr, nullptr);
    } else {
        cc_emit(g, st, op_pullreg, unit == 1 ? RK_B : RK_D, nullptr, nullptr);
    }
    push_depth(g, st, -unit);
    mask_to_field(g, st, unit, w, r);
    return cc_legalize(g, r, F_ALL, unit);
}

}  // namespace

namespace {

// A pointer variable of the frame or of static storage, loaded without registers.
bool is_named_pointer(const ExprNode* n) {
    return n && n->op == OP_IND && n->size == 2 && n->left &&
           (n->left->op == OP_FRAME || n->left->op == OP_GLOBAL || n->left->op == OP_LABEL);
}

// *p++ (or *p-- of a byte) through a named pointer, stepping by the object size.
const ExprNode* autoinc_pointer(const ExprNode* side, int size) {
    if (!side || side->op != OP_IND || side->size != size || !side->left) return nullptr;
    const ExprNode* step = side->left;
    if (step->op != OP_POSTINC && step->op != OP_POSTDEC) return nullptr;
    if (!step->right || step->right->op != OP_ICONST || step->right->value != size) return nullptr;
    return is_named_pointer(step->left) ? step->left : nullptr;
}

}  // namespace

bool cc_is_autoinc_copy(const ExprNode* e) {
    if (!e || e->op != OP_ASSIGN || !e->right) return false;
    if (e->size == 4) {
        // A 4-byte copy moves the bits: both sides integers or both floats.
        if (e->right->size != 4 || is_float_kind(e->kind) != is_float_kind(e->right->kind) ||
            (!is_float_kind(e->kind) &&
             (!cc_is_integer_kind(e->kind) || !cc_is_integer_kind(e->right->kind))))
            return false;
    } else if (e->size != 1 && e->size != 2) {
        return false;
    } else if (!cc_is_integer_kind(e->kind) || !cc_is_integer_kind(e->right->kind)) {
        return false;
    }
    const ExprNode* d = autoinc_pointer(e->left, e->size);
    const ExprNode* s = autoinc_pointer(e->right, e->size);
    if (!d || !s) return false;
    const ExprNode *a = d->left, *b = s->left;
    const bool same_name =
        a->name == b->name || (a->name && b->name && !std::strcmp(a->name, b->name));
    return !(a->op == b->op && a->value == b->value && same_name);
}

// *p++ = *q++: one move between the two post-increment operands, the pointers stored back.
// 4-byte values move from Y to X (the order of the writer's MOVW pair).
AddrMode* autoinc_copy(Cg& g, ExprNode* e, uint32_t flags, StmtNode* st) {
    const int size = e->size;
    auto pointer = [&](ExprNode* side, int kind) {
        AddrMode* var = cc_gen_address(g, side->left->left, st);
        AddrMode* r = cc_alloc_reg(g, kind);
        cc_emit(g, st, op_load, kind, var, nullptr);
        AddrMode* a = cc_copy_amode(g, r);
        a->mode = am_autoinc;
        a->reg = static_cast<int8_t>(kind);
        a->step = static_cast<int8_t>(side->left->op == OP_POSTINC ? size : -size);
        a->origin = var;
        return std::pair<AddrMode*, AddrMode*>{r, a};
    };
    const bool wide = size == 4;
    auto [sr, src] = pointer(e->right, wide ? RK_Y : RK_X);
    auto [dr, dst] = pointer(e->left, wide ? RK_X : RK_Y);
    AddrMode* v = nullptr;
    if (!(flags & F_NOVALUE) && !wide) {
        v = cc_alloc_reg(g, size == 1 ? RK_B : RK_D);
        cc_emit(g, st, op_load, v->reg, src, nullptr);
        cc_emit(g, st, op_store, v->reg, dst, nullptr);
    } else {
        cc_emit(g, st, op_move, size, src, dst);
    }
    AddrMode* x = wide ? dst : src;
    AddrMode* y = wide ? src : dst;
    cc_emit(g, st, op_store, RK_X, x->origin, nullptr);
    cc_emit(g, st, op_store, RK_Y, y->origin, nullptr);
    cc_release(g, dr);
    cc_release(g, sr);
    cc_release(g, dst->origin);
    cc_release(g, src->origin);
    return v ? cc_legalize(g, v, F_ALL, size) : nullptr;
}

namespace {

// A unit address that gives an operand BCLR and BSET reach: a variable, or the object of a
// pointer variable, with a constant offset.
bool unit_at_fixed_place(const ExprNode* a) {
    if (!a || !is_pure(a)) return false;
    if (cc_is_const_node(a) || a->op == OP_FRAME) return true;
    if ((a->op == OP_ADD || a->op == OP_SUB) && a->right && a->right->op == OP_ICONST) a = a->left;
    return is_named_pointer(a);
}

// A unit at D,X, [D,X] or [n,X] as one at 0,X: D is free again for the value.
AddrMode* unit_on_x(Cg& g, AddrMode* u, StmtNode* st) {
    if (u->mode == am_dxack) return cc_dx_on_x(g, u, st);
    // the unit's address is the word at D,X or n,X (LEAX D,X; LDX 0,X or LDX n,X)
    if (u->mode == am_idxack) {
        u->mode = am_dxack;
        u = cc_dx_on_x(g, u, st);
    } else {
        u->mode = am_xack;
    }
    AddrMode* x = cc_load_xptr(g, u, st);
    x->mode = am_xack;
    x->leaf = cc_const_leaf(g, 0);
    x->low = x->high = x->origin = nullptr;
    return x;
}

}  // namespace

AddrMode* cc_gen_bitfield_assign_const(Cg& g, ExprNode* e, uint32_t flags, StmtNode* st) {
    ExprNode* field = e->left;
    const int unit = field->size;
    const int o = field->bit_pos, w = field->bit_width;
    const uint32_t ones = w >= 32 ? 0xFFFFFFFFu : (1u << w) - 1;
    const uint32_t value = static_cast<uint32_t>(e->right->value) & ones;
    const uint32_t m = ones << o, d = value << o;
    AddrMode* u = cc_gen_deref(g, field->left, TK_SHORT, unit, st, 0);
    if (u && (u->mode == am_dxack || u->mode == am_idxack || u->mode == am_ixack))
        u = unit_on_x(g, u, st);
    if (u && (u->mode == am_locind || u->mode == am_globind)) {
        // The unit behind a pointer in memory: the pointer into X, the unit at 0,X.
        AddrMode* x = cc_alloc_reg(g, RK_X);
        cc_emit(g, st, op_lea, RK_X, u, nullptr);
        cc_release(g, u);
        x->leaf = cc_const_leaf(g, 0);
        u = x;
    }
    if (u &&
        (u->mode == am_glob || u->mode == am_loc || u->mode == am_xack || u->mode == am_yack)) {
        // Bits of the field that the value leaves 0 are cleared, then the 1 bits set, byte by
        // byte (byte 0 the most significant of the unit).
        for (int pass = 0; pass < 2; ++pass) {
            const uint32_t bits = pass == 0 ? m : d;
            if (pass == 0 && (d & m) == m) continue;
            for (int b = 0; b < unit; ++b) {
                const uint32_t byte = (bits >> (8 * (unit - 1 - b))) & 0xFF;
                if (byte)
                    cc_emit(g, st, pass == 0 ? op_bclr : op_bset, b,
                            cc_amode_imm(g, static_cast<int32_t>(byte)), u);
            }
        }
    } else {
        // Other operands: unit ^= (unit ^ d) & m in the accumulator.
        AddrMode* v = cc_alloc_reg(g, unit == 1 ? RK_B : RK_D);
        cc_emit(g, st, op_load, v->reg, cc_amode_imm(g, static_cast<int32_t>(d)), nullptr);
        cc_emit(g, st, op_eor, unit, u, nullptr);
        cc_emit(g, st, op_and, unit, cc_amode_imm(g, static_cast<int32_t>(m)), nullptr);
        cc_emit(g, st, op_eor, unit, u, nullptr);
        cc_emit(g, st, op_store, v->reg, u, nullptr);
        cc_release(g, v);
    }
    cc_release(g, u);
    if (flags & F_NOVALUE) return nullptr;
    return cc_legalize(g, cc_amode_imm(g, static_cast<int32_t>(value)), F_ALL, e->size);
}

namespace {

// Whether a structure operand's address is had without registers beside the one it goes to.
bool simple_struct_address(const ExprNode* side) {
    const ExprNode* where = side->op == OP_IND ? side->left : side;
    return side->op != OP_IND || cc_is_cheap(where) || cc_is_addr_const(where) ||
           where->op == OP_FRAME;
}

// The address `where` computes, kept in a new scratch slot (the caller frees it).
AddrMode* address_in_slot(Cg& g, ExprNode* where, StmtNode* st) {
    AddrMode* d = cc_gen_in_acc(g, where, st);
    AddrMode* slot = cc_temp_alloc(g, 2);
    cc_emit(g, st, op_store, RK_D, slot, nullptr);
    cc_release(g, d);
    return slot;
}

// A structure assignment. Its value is the destination's address as a pointer operand; one
// reached through registers (p->s, a[i], *p++) waits in a scratch slot, which is the value then
// (its user frees it): pushing a call's arguments needs D and X, and the copy moves its pointers.
AddrMode* struct_assign(Cg& g, ExprNode* e, uint32_t flags, StmtNode* st) {
    ExprNode* l = e->left;
    ExprNode* r = e->right;
    const bool call = r && r->op == OP_CALL;
    const bool keep = !(flags & F_NOVALUE);
    ExprNode* where = l->op == OP_IND ? l->left : l;
    AddrMode* slot = nullptr;
    if (!simple_struct_address(l) && (call || keep)) slot = address_in_slot(g, where, st);
    auto area = [&] { return slot ? slot : cc_gen_deref(g, where, TK_STRUCT, e->size, st, 0x82); };
    if (call)
        g_fcall(g, area(), st, r, keep ? 0x240 : 0x40);
    else
        cc_gen_struct_assign(g, st, e, slot);
    if (keep) return area();
    if (slot) cc_temp_free(g, slot);
    return nullptr;
}

}  // namespace

AddrMode* cc_gen_assign(Cg& g, ExprNode* e, uint32_t flags, StmtNode* st) {
    ExprNode* l = e->left;
    ExprNode* r = e->right;
    if (e->kind == TK_STRUCT || e->kind == TK_UNION) return struct_assign(g, e, flags, st);
    if (cc_is_autoinc_copy(e) && (e->size != 4 || (flags & F_NOVALUE)))
        return autoinc_copy(g, e, flags, st);
    if (l && l->op == OP_BITS) {
        if (r && r->op == OP_ICONST && (l->size != 4 || unit_at_fixed_place(l->left)))
            return cc_gen_bitfield_assign_const(g, e, flags, st);
        return bitfield_store(g, e, flags, st);
    }
    const int size = e->size;
    if (size == 4) {
        AddrMode* v = cc_gen_value(g, r, st);
        AddrMode* dest = cc_gen_address(g, l, st);
        if ((flags & F_NOVALUE) &&
            (cc_is_zero_const(r) ||
             (r->op == OP_FCONST && r->fvalue == 0.0 && !std::signbit(r->fvalue)))) {
            cc_release(g, v);
            if (dest->mode == am_globind || dest->mode == am_locind) {
                // both halves through the pointer: it goes to X first
                AddrMode* x = cc_alloc_reg(g, RK_X);
                cc_emit(g, st, op_lea, RK_X, dest, nullptr);
                cc_release(g, dest);
                dest = x;
            }
            AddrMode* d = cc_alloc_reg(g, RK_D);
            cc_emit(g, st, op_load, RK_D, cc_amode_imm(g, 0), nullptr);
            cc_emit(g, st, op_storelow, RK_D, dest, nullptr);
            cc_emit(g, st, op_storehigh, RK_D, dest, nullptr);
            cc_release(g, d);
            cc_release(g, dest);
            return nullptr;
        }
        AddrMode* yd = cc_gen_store_long(g, dest, st, v, !(flags & F_NOVALUE));
        return yd ? cc_legalize(g, yd, F_ALL, 4) : nullptr;
    }
    AddrMode* v;
    if (!cc_is_cheap(r) && !cc_is_cheap(l) && size == 1) {
        v = cc_gen_in_acc(g, r, st);
        AddrMode* slot = cc_temp_alloc(g, 1);
        cc_emit(g, st, op_store, RK_B, slot, nullptr);
        cc_release(g, v);
        AddrMode* dest = cc_gen_address(g, l, st);
        AddrMode* b = cc_alloc_reg(g, RK_B);
        cc_emit(g, st, op_load, RK_B, slot, nullptr);
        cc_temp_free(g, slot);
        return finish(g, store_small(g, st, b, dest, 1, r), flags, 1);
    }
    v = cc_is_cheap(r) ? cc_gen_expr(g, st, r, F_ALL) : cc_gen_value(g, r, st);
    AddrMode* dest = cc_gen_address(g, l, st);
    return finish(g, store_small(g, st, v, dest, size == 1 ? 1 : 2, r), flags, size);
}

void cc_gen_struct_assign(Cg& g, StmtNode* st, ExprNode* e, AddrMode* dest_at) {
    const int n = e->size;
    // The copy needs X and Y (and D past eight bytes): what the enclosing expression holds in
    // registers waits in scratch slots.
    HeldRegs held;
    cc_park_held(g, st, &held);
    // A pointer operand in a pointer register; a kept one (a parked address) stays allocated.
    auto into_reg = [&](AddrMode* p, bool keep) {
        if (p && (p->mode == am_xreg)) return p;
        AddrMode* r = cc_alloc_ptr_reg(g);
        cc_load_pointer(g, st, r->reg, p);
        if (!keep) cc_release(g, p);
        return r;
    };
    auto pointer = [&](ExprNode* side) {
        return into_reg(cc_gen_expr(g, st, side->op == OP_IND ? side->left : side, F_ALL), false);
    };
    ExprNode* from = e->right;
    AddrMode* src_at = nullptr;
    if (from && from->op == OP_ASSIGN) {
        // x = y = z: y = z first; its value, y's address, is the source
        src_at = cc_gen_expr(g, st, from, F_ALL);
    } else if (from && from->op == OP_SASSIGN && from->left) {
        cc_release(g, cc_gen_expr(g, st, from, F_NOVALUE));
        from = from->left;
    }
    // Both addresses end in pointer registers, one each: when both need registers to be reached,
    // the destination's waits in a scratch slot while the source is reached.
    AddrMode* slot = nullptr;
    if (!dest_at && !simple_struct_address(e->left) && (src_at || !simple_struct_address(from)))
        slot = dest_at = address_in_slot(g, e->left->left, st);
    AddrMode* dest = nullptr;
    if (!dest_at && !simple_struct_address(e->left)) dest = pointer(e->left);
    AddrMode* src = src_at ? into_reg(src_at, false) : pointer(from);
    if (!dest) dest = dest_at ? into_reg(dest_at, true) : pointer(e->left);
    AddrMode* d = nullptr;
    if (n >= 9) {
        d = cc_alloc_reg(g, RK_D);
        cc_emit(g, st, op_load, RK_D, cc_amode_imm(g, n), nullptr);
    }
    cc_append_insn_stmt(g, st, op_blockmove, n, src, dest);
    if (d) cc_release(g, d);
    cc_release(g, dest);
    cc_release(g, src);
    if (slot) cc_temp_free(g, slot);
    cc_unpark_held(g, st, &held, nullptr, 0);
}

// d op= v is compiled as d = d op v; a destination whose address has side effects is first
// evaluated into a scratch slot and used through it.
namespace {

// Whether D holds the value of p: the last record that may change D loaded or stored it (tests,
// compares and branches in between leave D alone; a label ends the search).
bool d_holds(Cg& g, const AddrMode* p) {
    for (InsnRecord* r = g.tail; r; r = r->prev) {
        if (r->op == op_pseudo || r->op == op_push_depth || r->op == op_blank || r->op == op_cmp ||
            r->op == op_tst || (cc_is_branch(r->op) && r->op != op_tbeq && r->op != op_tbne))
            continue;
        return (r->op == op_load || r->op == op_store) && r->size == RK_D && !r->op2 &&
               cc_same_operand(r->op1, p);
    }
    return false;
}

// d += k and d -= k for bytes (INC, DEC by one) and, when the value is not used, words (LDY,
// INY/DEY or LEAY, STY). Returns the value register or null; `done` tells whether code was made.
AddrMode* add_constant_to(Cg& g, ExprNode* e, bool add, uint32_t flags, StmtNode* st, bool* done) {
    *done = false;
    const int size = e->size;
    const uint32_t k = static_cast<uint32_t>(add ? e->right->value : -e->right->value);
    const bool keep = !(flags & F_NOVALUE);
    if (size == 1) {
        if ((k & 0xFF) != 1 && (k & 0xFF) != 0xFF) return nullptr;
        AddrMode* d = cc_gen_address(g, e->left, st);
        cc_emit(g, st, (k & 0xFF) == 1 ? op_inc : op_dec, 1, d, nullptr);
        *done = true;
        if (!keep) {
            cc_release(g, d);
            return nullptr;
        }
        AddrMode* b = cc_alloc_reg(g, RK_B);
        cc_emit(g, st, op_load, RK_B, d, nullptr);
        cc_release(g, d);
        return cc_legalize(g, b, flags, 1);
    }
    // A word whose value is wanted, or that D holds already, is cheaper in D (ADDD, STD).
    if (size != 2 || keep) return nullptr;
    const int16_t step = static_cast<int16_t>(k & 0xFFFF);
    AddrMode* d = cc_gen_address(g, e->left, st);
    if (d && (d->mode == am_loc || d->mode == am_glob) && d_holds(g, d)) {
        cc_release(g, d);
        return nullptr;
    }
    // Y, unless the destination is addressed through Y.
    const bool x = d && (d->mode == am_yack || d->mode == am_iyack);
    const int kind = x ? RK_X : RK_Y;
    AddrMode* reg = cc_alloc_reg(g, kind);
    cc_emit(g, st, op_load, kind, d, nullptr);
    if (step >= -2 && step <= 2)
        for (int i = 0; i < (step < 0 ? -step : step); ++i)
            cc_emit(g, st, x ? (step > 0 ? op_inx : op_dex) : (step > 0 ? op_iny : op_dey), 0,
                    nullptr, nullptr);
    else if (x)
        cc_emit(g, st, op_leax, step, nullptr, nullptr);
    else
        cc_emit(g, st, op_leay, RK_Y, cc_amode_imm(g, step), nullptr);
    cc_emit(g, st, op_store, kind, d, nullptr);
    cc_release(g, d);
    *done = true;
    cc_release(g, reg);
    return nullptr;
}

}  // namespace

namespace {

// The general form d = d op v.
AddrMode* rewrite_asop(Cg& g, ExprNode* e, uint32_t flags, StmtNode* st) {
    const CompoundAssign* a = cc_compound_by_op(e->op);
    const int op = a ? a->base : OP_XOR;
    ExprNode* dest = e->left;
    ExprNode* value = make(g, op, e->kind, e->size, dest, e->right);
    ExprNode* assign = make(g, OP_ASSIGN, e->kind, e->size, dest, value);
    return cc_gen_assign(g, assign, flags, st);
}

bool is_bitfield_target(const ExprNode* e) { return e->left && e->left->op == OP_BITS; }
bool is_signed_small(int kind) { return kind == TK_CHAR || kind == TK_SHORT; }

// Which of the 8-, 16- and 32-bit codes of an operator applies to the type; 0 for other types.
int sized_code(int kind, int code8u, int code8s, int code16u, int code16s, int code32u,
               int code32s) {
    switch (kind) {
        case TK_UCHAR:
            return code8u;
        case TK_CHAR:
            return code8s;
        case TK_USHORT:
            return code16u;
        case TK_SHORT:
            return code16s;
        case TK_ULONG:
            return code32u;
        case TK_LONG:
            return code32s;
        default:
            return 0;
    }
}

// Whether the node reads memory without a register: a constant or a variable.
bool is_direct(const ExprNode* e) {
    if (!e) return false;
    if (cc_is_const_node(e)) return true;
    return e->op == OP_IND && e->left && (cc_is_const_node(e->left) || e->left->op == OP_FRAME);
}

// A destination addressed without D: a variable, the object of a pointer variable, or that
// object plus a constant offset.
bool is_in_place_dest(const ExprNode* d) {
    if (!d || d->op != OP_IND || !is_pure(d)) return false;
    if (is_direct(d)) return true;
    const ExprNode* a = d->left;
    if (a && (a->op == OP_ADD || a->op == OP_SUB) && a->right && a->right->op == OP_ICONST)
        a = a->left;
    return a && a->op == OP_IND && a->size == 2 && is_direct(a);
}

// d op= v for ADD, SUB, AND, OR and EOR: the destination is addressed once, loaded, combined
// and stored; a right operand that is not cheap is computed first (parked in a scratch slot
// when the operation does not commute).
AddrMode* asop_in_place(Cg& g, ExprNode* e, int op, int size, StmtNode* st, uint32_t flags) {
    ExprNode* r = e->right;
    const int acc = size == 1 ? RK_B : RK_D;
    if (!is_direct(r) && cc_op_commutes(g, op)) {
        AddrMode* v = cc_gen_in_acc(g, r, st);
        AddrMode* dest = cc_gen_address(g, e->left, st);
        if (dest && size == 2 && op != op_add &&
            (dest->mode == am_locind || dest->mode == am_globind)) {
            // The word AND, OR and EOR pairs take the object through X, not indirectly.
            AddrMode* ptr = cc_copy_amode(g, dest);
            ptr->mode = dest->mode == am_locind ? am_loc : am_glob;
            dest = cc_load_xptr(g, ptr, st);
            dest->mode = am_xack;
        }
        cc_emit(g, st, op, size, dest, nullptr);
        cc_emit(g, st, op_store, acc, dest, nullptr);
        store_back_autoinc(g, st, dest);
        return finish(g, v, flags, size);
    }
    AddrMode* slot = nullptr;
    AddrMode* rhs;
    if (is_direct(r)) {
        rhs = cc_gen_expr(g, st, r, F_ALL);
    } else {
        AddrMode* v = cc_gen_in_acc(g, r, st);
        slot = cc_temp_alloc(g, size);
        cc_emit(g, st, op_store, acc, slot, nullptr);
        cc_release(g, v);
        rhs = slot;
    }
    AddrMode* dest = cc_gen_address(g, e->left, st);
    AddrMode* reg = cc_alloc_reg(g, acc);
    cc_emit(g, st, op_load, acc, dest, nullptr);
    cc_emit(g, st, op, size, rhs, nullptr);
    cc_emit(g, st, op_store, acc, dest, nullptr);
    store_back_autoinc(g, st, dest);
    if (slot)
        cc_temp_free(g, slot);
    else
        cc_release(g, rhs);
    return finish(g, reg, flags, size);
}

// A variable of the frame or of static storage.
bool is_variable(const ExprNode* d) { return d && d->op == OP_IND && is_direct(d); }

// The same variable, not volatile, on both sides.
bool is_same_variable(const ExprNode* a, const ExprNode* b) {
    if (!is_variable(a) || !is_variable(b) || a->size != b->size) return false;
    const ExprNode* const sides[] = {a, b, a->left, b->left};
    for (const ExprNode* n : sides)
        if (n->sym && n->sym->is_volatile) return false;
    return cc_same_leaf(a->left, b->left);
}

// d *= v: the right value in D (B), LDY d (LDAA d), EMUL (MUL), STD d (STAB d). The low word
// (byte) of the product is the same for both signednesses, and EMUL is the shorter instruction.
AddrMode* mul_asop(Cg& g, ExprNode* e, int size, StmtNode* st, uint32_t flags) {
    ExprNode* r = e->right;
    const int other = size == 1 ? RK_A : RK_Y;
    AddrMode* v;
    if (is_same_variable(e->left, r)) {
        // n *= n: the variable loaded once and copied.
        AddrMode* dest = cc_gen_address(g, e->left, st);
        AddrMode* o = cc_alloc_reg(g, other);
        cc_emit(g, st, op_load, other, dest, nullptr);
        v = cc_alloc_reg(g, size == 1 ? RK_B : RK_D);
        cc_emit(g, st, op_tfr, size == 1 ? 3 : 9, nullptr, nullptr);  // TFR A,B / TFR Y,D
        cc_emit(g, st, size == 1 ? op_mul : op_emul, 0, nullptr, nullptr);
        cc_release(g, o);
        cc_emit(g, st, op_store, size == 1 ? RK_B : RK_D, dest, nullptr);
        cc_release(g, dest);
        return finish(g, v, flags, size);
    }
    if (size == 1 && r->op == OP_ICONST) {
        v = cc_alloc_reg(g, RK_B);
        cc_emit(g, st, op_load, RK_B, cc_amode_imm(g, r->value & 0xFF), nullptr);
    } else {
        v = cc_gen_in_acc(g, r, st);
    }
    AddrMode* dest = cc_gen_address(g, e->left, st);
    AddrMode* o = cc_alloc_reg(g, other);
    cc_emit(g, st, op_load, other, dest, nullptr);
    cc_emit(g, st, size == 1 ? op_mul : op_emul, 0, nullptr, nullptr);
    cc_release(g, o);
    cc_emit(g, st, op_store, size == 1 ? RK_B : RK_D, dest, nullptr);
    store_back_autoinc(g, st, dest);
    return finish(g, v, flags, size);
}

// The divisor in X, from the accumulator value v of the given size (a byte is extended by the
// signedness); a just-appended LDD or SEX B,D is turned into the load of X.
void divisor_to_x(Cg& g, StmtNode* st, int size, bool is_signed) {
    if (size == 1) {
        if (is_signed) {
            cc_emit(g, st, op_sex, 12, nullptr, nullptr);  // SEX B,X
            return;
        }
        AddrMode* a = cc_alloc_reg(g, RK_A);
        cc_emit(g, st, op_clra, 0, nullptr, nullptr);
        cc_emit(g, st, op_tfr, 2, nullptr, nullptr);  // TFR D,X
        cc_release(g, a);
        return;
    }
    if (!cc_retarget_last(g, op_load, RK_D, RK_X) && !cc_retarget_last(g, op_sex, 8, 12))
        cc_emit(g, st, op_tfr, 2, nullptr, nullptr);  // TFR D,X
}

// d /= v and d %= v for bytes of a variable: the divisor in X, the dividend extended in D,
// IDIV or IDIVS, the quotient from X (TFR X,B) or the remainder in B stored.
AddrMode* div8_asop(Cg& g, ExprNode* e, int op, StmtNode* st, uint32_t flags) {
    const bool is_signed = op == op_idivs || op == op_idivs_alt;
    const bool modulo = op == op_idiv_alt || op == op_idivs_alt;
    AddrMode* x = cc_alloc_reg(g, RK_X);
    AddrMode* v = cc_gen_in_acc(g, e->right, st);
    divisor_to_x(g, st, e->right->size, is_signed);
    cc_release(g, v);
    AddrMode* dest = cc_gen_address(g, e->left, st);
    AddrMode* d = cc_alloc_reg(g, RK_D);
    cc_emit(g, st, op_load, RK_B, dest, nullptr);
    cc_emit(g, st, is_signed ? op_sex : op_clra, is_signed ? 8 : 0, nullptr, nullptr);
    cc_emit(g, st, modulo ? (is_signed ? op_idivs_alt : op_idiv_alt) : op, 0, nullptr, nullptr);
    if (!modulo) cc_emit(g, st, op_tfr, 12, nullptr, nullptr);  // TFR X,B
    cc_release(g, x);
    cc_emit(g, st, op_store, RK_B, dest, nullptr);
    cc_release(g, dest);
    AddrMode* b = d->low ? d->low : d;
    cc_release(g, d->high);
    return finish(g, b, flags, 1);
}

// d /= v and d %= v for words of a variable. Unsigned: Y:D = 0:d, EDIV, the quotient from Y or
// the remainder in D stored. Signed: IDIVS on d in D, whose remainder keeps the dividend's sign
// (EDIVS would need d's sign in Y).
AddrMode* div16_asop(Cg& g, ExprNode* e, int op, StmtNode* st, uint32_t flags) {
    const bool is_signed = op == op_edivs || op == op_edivs_alt;
    const bool modulo = op == op_ediv_alt || op == op_edivs_alt;
    AddrMode* x;
    if (cc_is_cheap(e->right)) {
        x = cc_gen_xmem(g, e->right, st);
    } else {
        x = cc_alloc_reg(g, RK_X);
        AddrMode* v = cc_gen_in_acc(g, e->right, st);
        divisor_to_x(g, st, e->right->size, is_signed);
        cc_release(g, v);
    }
    AddrMode* dest = cc_gen_address(g, e->left, st);
    AddrMode* d;
    if (is_signed) {
        d = cc_alloc_reg(g, RK_D);
        cc_emit(g, st, op_load, RK_D, dest, nullptr);
        cc_emit(g, st, op_idivs, 0, nullptr, nullptr);
        if (!modulo) cc_emit(g, st, op_tfr, 1, nullptr, nullptr);  // TFR X,D
        cc_release(g, x);
        cc_emit(g, st, op_store, RK_D, dest, nullptr);
    } else {
        AddrMode* y = cc_alloc_reg(g, RK_Y);
        d = cc_alloc_reg(g, RK_D);
        cc_emit(g, st, op_load, RK_Y, cc_amode_imm(g, 0), nullptr);
        cc_emit(g, st, op_load, RK_D, dest, nullptr);
        cc_emit(g, st, op, 0, nullptr, nullptr);
        cc_release(g, x);
        if (modulo) {
            cc_emit(g, st, op_store, RK_D, dest, nullptr);
        } else {
            cc_emit(g, st, op_store, RK_Y, dest, nullptr);
            if (!(flags & F_NOVALUE)) cc_emit(g, st, op_tfr, 9, nullptr, nullptr);  // TFR Y,D
        }
        cc_release(g, y);
    }
    cc_release(g, dest);
    return finish(g, d, flags, 2);
}

// d <<= n and d >>= n for bytes: the shift applied to the memory. A constant count of one or
// two shifts in place; another count runs the loop on the object through X, skipped for 0.
AddrMode* shift8_asop(Cg& g, ExprNode* e, int op, StmtNode* st, uint32_t flags, bool* done) {
    ExprNode* r = e->right;
    *done = false;
    if (r->op == OP_ICONST && (r->value < 1 || r->value > 2)) return nullptr;
    AddrMode* c = nullptr;
    if (r->op == OP_ICONST) {
        c = cc_amode_imm(g, r->value);
    } else {
        c = cc_gen_in_acc(g, r, st);
        if (c->mode != am_ack && c->mode != am_dack) {
            cc_release(g, c);
            return nullptr;
        }
    }
    *done = true;
    AddrMode* dest = cc_gen_address(g, e->left, st);
    if (r->op != OP_ICONST && !(dest->mode == am_xack && dest->reg == RK_X)) {
        AddrMode* x = cc_alloc_reg(g, RK_X);
        cc_emit(g, st, op_lea, RK_X, dest, nullptr);
        cc_release(g, dest);
        dest = x;
    }
    int skip = 0;
    if (r->op != OP_ICONST) {
        skip = cc_next_label(g);
        cc_emit(g, st, op_tbeq, RK_B, cc_amode_label(g, skip), nullptr);
    }
    cc_emit(g, st, op_shiftloop8, op, c, dest);
    cc_new_label(g, skip);
    cc_release(g, c);
    AddrMode* b = nullptr;
    if (!(flags & F_NOVALUE)) {
        b = cc_alloc_reg(g, RK_B);
        cc_emit(g, st, op_load, RK_B, dest, nullptr);
    }
    store_back_autoinc(g, st, dest);
    return b ? cc_legalize(g, b, F_ALL, 1) : nullptr;
}

}  // namespace

AddrMode* cc_gen_asop(Cg& g, ExprNode* e, int op, int size, StmtNode* st, uint32_t flags) {
    ExprNode* d = e->left;
    ExprNode* r = e->right;
    switch (op) {
        case op_emul:
        case op_emuls:
        case op_emul_alt:
        case op_emuls_alt:
            if (size == 2 && is_in_place_dest(d) && d->size == 2 &&
                (r->size == 2 || r->op == OP_ICONST))
                return mul_asop(g, e, 2, st, flags);
            return rewrite_asop(g, e, flags, st);
        case op_mul:
        case 121:
            if (size == 1 && is_in_place_dest(d) && d->size == 1 &&
                (r->size == 1 || r->op == OP_ICONST))
                return mul_asop(g, e, 1, st, flags);
            return rewrite_asop(g, e, flags, st);
        case op_idiv:
        case op_idivs:
        case op_idiv_alt:
        case op_idivs_alt:
            if (size == 1 && is_variable(d) && d->size == 1 && is_pure(r))
                return div8_asop(g, e, op, st, flags);
            return rewrite_asop(g, e, flags, st);
        case op_ediv:
        case op_edivs:
        case op_ediv_alt:
        case op_edivs_alt:
            if (size == 2 && is_variable(d) && d->size == 2 && (r->size == 2 || r->op == OP_ICONST))
                return div16_asop(g, e, op, st, flags);
            return rewrite_asop(g, e, flags, st);
        case op_asl:
        case op_lsr:
        case op_asr:
            if (size == 1 && is_in_place_dest(d) && d->size == 1) {
                bool done = false;
                AddrMode* v = shift8_asop(g, e, op, st, flags, &done);
                if (done) return v;
            }
            return rewrite_asop(g, e, flags, st);
        default:
            break;
    }
    if ((op == op_add || op == op_sub) && is_pure(e->left) && e->right &&
        e->right->op == OP_ICONST) {
        bool done = false;
        AddrMode* r = add_constant_to(g, e, op == op_add, flags, st, &done);
        if (done) return r;
    }
    const bool combines =
        op == op_add || op == op_sub || op == op_and || op == op_ora || op == op_eor;
    if (combines && is_in_place_dest(e->left) && e->left->size == size &&
        (e->right->size == size || cc_is_const_node(e->right)))
        return asop_in_place(g, e, op, size, st, flags);
    return rewrite_asop(g, e, flags, st);
}

namespace {

// Units that BCLR addresses directly: global, frame, and X- or Y-indexed without a symbol.
bool bit_addressable(const AddrMode* u) {
    return u && (u->mode == am_glob || u->mode == am_loc ||
                 ((u->mode == am_xack || u->mode == am_yack) && !u->low));
}

}  // namespace

AddrMode* cc_gen_unit_address(Cg& g, ExprNode* unit, StmtNode* st, int kind) {
    AddrMode* u = cc_gen_deref(g, unit, kind, 0, st, F_ALL | F_VOL);
    if (!u) return nullptr;
    switch (u->mode) {
        case am_xack:
        case am_yack:
        case am_glob:
        case am_loc:
        case am_autoinc:
            return u;
        case am_dxack:
        case am_idxack:
        case am_ixack:
            return unit_on_x(g, u, st);
        default: {
            AddrMode* r = cc_alloc_ptr_reg(g);
            cc_emit(g, st, op_lea, r->reg, u, nullptr);
            cc_release(g, u);
            return r;
        }
    }
}

namespace {

// The runtime routine of a compound operation on an unsigned 4-byte field; null for none.
const char* long_field_routine(int op) {
    switch (op) {
        case op_add:
            return ".add32";
        case op_and:
            return ".and32";
        case op_ora:
            return ".or32";
        case op_eor:
            return ".eor32";
        case 124:
            return ".mulu32";
        case 125:
            return ".muls32";
        case op_sub:
            return ".sub32";
        case op_asl:
            return ".shl32";
        case op_lsr:
        case op_asr:
            return ".shru32";  // the field's value is never negative
        case 130:
            return ".divu32";
        case 131:
            return ".divs32";
        case 136:
            return ".modu32";
        case 137:
            return ".mods32";
        default:
            return nullptr;
    }
}

// Compound assignment to a field of a 4-byte unit: the field's value and the right operand go
// to the runtime routine, the result back into the cleared field.
AddrMode* bitfield_asop_long(Cg& g, StmtNode* st, ExprNode* e, uint32_t flags, int op,
                             const char* name) {
    ExprNode* field = e->left;
    ExprNode* r = e->right;
    const int o = field->bit_pos, w = field->bit_width;
    const uint32_t ones = w >= 32 ? 0xFFFFFFFFu : (1u << w) - 1, m = ones << o;
    const bool additive = op == op_add || op == op_sub || op == op_and || op == op_ora ||
                          op == op_eor || op == 124 || op == 125;
    // The right operand goes on the stack first (the routine's right operand), the field's
    // value after it.
    AddrMode* rv;
    if (r->op == OP_ICONST) {
        const uint32_t k = static_cast<uint32_t>(r->value);
        rv = cc_alloc_reg(g, RK_YD);
        cc_emit(g, st, op_load, RK_Y, cc_amode_imm(g, static_cast<int32_t>(k >> 16)), nullptr);
        cc_emit(g, st, op_load, RK_D,
                cc_amode_imm(g, static_cast<int32_t>((additive ? k & ones : k) & 0xFFFF)), nullptr);
    } else {
        rv = cc_gen_in_acc(g, r, st);
    }
    cc_push_operand(g, rv, st, 4);
    AddrMode* u = cc_gen_unit_address(g, field->left, st, TK_ULONG);
    if (!u) return nullptr;
    const bool bits = bit_addressable(u);
    AddrMode* val = cc_load_long(g, view_of(g, u), st);
    if (bits)
        for (int b = 0; b < 4; ++b) {
            const uint32_t byte = (m >> (8 * (3 - b))) & 0xFF;
            if (byte) cc_emit(g, st, op_bclr, b, cc_amode_imm(g, static_cast<int32_t>(byte)), u);
        }
    if (!additive && w < 32) {
        // The neighbours' bits must not be shifted into the field or divided.
        cc_emit(g, st, op_and, 2, cc_amode_imm(g, static_cast<int32_t>(m & 0xFFFF)), val);
        cc_emit(g, st, op_exg_dy, 0, nullptr, nullptr);
        cc_emit(g, st, op_and, 2, cc_amode_imm(g, static_cast<int32_t>(m >> 16)), val);
        cc_emit(g, st, op_exg_dy, 0, nullptr, nullptr);
    }
    cc_shift_const(g, 4, st, o, val);
    cc_emit(g, st, op_pushlong, 0, nullptr, nullptr);
    cc_call_runtime(g, st, name);
    push_depth(g, st, -4);
    cc_append_insn_stmt(g, st, op_leas, 0, cc_amode_imm(g, 8), nullptr);
    mask_to_field(g, st, 4, w, val);
    AddrMode* kept = nullptr;
    if (!(flags & F_NOVALUE)) {
        kept = cc_temp_alloc(g, 4);
        cc_store_long(g, view_of(g, kept), st);
    }
    position_field(g, st, 4, o, val);
    merge_long_unit(g, st, u, m, bits);
    cc_release(g, u);
    cc_release(g, val);
    if (!kept) return nullptr;
    AddrMode* res = cc_load_long(g, view_of(g, kept), st);
    cc_temp_free(g, kept);
    return cc_legalize(g, res, F_ALL, 4);
}

}  // namespace

AddrMode* cc_gen_bitfield_asop(Cg& g, StmtNode* st, ExprNode* e, uint32_t flags, int op) {
    ExprNode* field = e->left;
    if (field->size == 4) {
        const char* name = long_field_routine(op);
        if (!name || !is_pure(field->left) || !e->right ||
            (e->right->op != OP_ICONST && e->right->size != 4))
            return rewrite_asop(g, e, flags, st);
        return bitfield_asop_long(g, st, e, flags, op, name);
    }
    ExprNode* r = e->right;
    const int unit = field->size;
    const int o = field->bit_pos, w = field->bit_width;
    const bool konst = r && r->op == OP_ICONST;
    const bool shift = op == op_asl || op == op_lsr || op == op_asr;
    const bool mul =
        (unit == 1 && op == op_mul) || (unit == 2 && (op == op_emul_alt || op == op_emuls_alt));
    // Division by a divisor of the unit's size (the field and the divisor are unsigned).
    const bool div = ((unit == 1 && (op == op_idiv || op == op_idiv_alt)) ||
                      (unit == 2 && (op == op_ediv || op == op_ediv_alt))) &&
                     (konst ? r->value >= 0 && r->value < (1 << (8 * unit)) : r && r->size == unit);
    const bool quotient = op == op_idiv || op == op_ediv;
    const bool direct = op == op_add || op == op_sub || op == op_and || op == op_ora ||
                        op == op_eor || (shift && konst) || mul || div;
    if ((unit != 1 && unit != 2) || !direct || !is_pure(field->left) ||
        (!konst && (!r || r->size < unit || r->size > 2)))
        return rewrite_asop(g, e, flags, st);
    const uint32_t ones = (1u << w) - 1, m = ones << o;
    const int acc = unit == 1 ? RK_B : RK_D;
    const bool keep = !(flags & F_NOVALUE);
    // The right operand: a constant (masked to the field; a shift count or a divisor as it is),
    // else its value parked in a slot of the unit's size.
    AddrMode* slot = nullptr;
    AddrMode* rhs = nullptr;
    if (konst) {
        rhs = cc_amode_imm(g, shift || div ? r->value : static_cast<int32_t>(r->value & ones));
    } else {
        AddrMode* v = cc_gen_in_acc(g, r, st);
        slot = cc_temp_alloc(g, unit);
        cc_emit(g, st, op_store, acc, slot, nullptr);
        cc_release(g, v);
        rhs = slot;
    }
    AddrMode* u = cc_gen_unit_address(g, field->left, st, TK_SHORT);
    if (!u) {
        if (slot) cc_temp_free(g, slot);
        return nullptr;
    }
    const bool bits = bit_addressable(u);
    AddrMode* v = cc_alloc_reg(g, acc);
    cc_emit(g, st, op_load, acc, u, nullptr);
    if (bits) {
        // The field is cleared in memory, byte by byte (byte 0 the most significant).
        for (int b = 0; b < unit; ++b) {
            const uint32_t byte = (m >> (8 * (unit - 1 - b))) & 0xFF;
            if (byte) cc_emit(g, st, op_bclr, b, cc_amode_imm(g, static_cast<int32_t>(byte)), u);
        }
    }
    // Bits above the field only matter where they are shifted into it or divided.
    if (op == op_lsr || op == op_asr || div)
        cc_emit(g, st, op_and, unit, cc_amode_imm(g, static_cast<int32_t>(m)), nullptr);
    cc_shift_const(g, unit, st, o, v);
    if (shift) {
        cc_shift_const(g, unit, st, op == op_asl ? -r->value : r->value, v);
    } else if (mul && unit == 1) {
        AddrMode* a = cc_alloc_reg(g, RK_A);
        cc_emit(g, st, op_tfr, 4, nullptr, nullptr);  // TFR B,A
        cc_emit(g, st, op_load, RK_B, rhs, nullptr);
        cc_emit(g, st, op_mul, 0, nullptr, nullptr);
        cc_release(g, a);
    } else if (mul) {
        AddrMode* y = cc_alloc_reg(g, RK_Y);
        cc_emit(g, st, op_load, RK_Y, rhs, nullptr);
        cc_emit(g, st, op_emul, 0, nullptr, nullptr);
        cc_release(g, y);
    } else if (div) {
        // The field in D, the divisor in X.
        AddrMode* a = unit == 1 ? cc_alloc_reg(g, RK_A) : nullptr;
        AddrMode* x = cc_alloc_reg(g, RK_X);
        if (unit == 1) {
            cc_emit(g, st, op_clra, 0, nullptr, nullptr);
            cc_emit(g, st, op_exg, 2, nullptr, nullptr);  // EXG D,X
            cc_emit(g, st, op_load, RK_B, rhs, nullptr);
            cc_emit(g, st, op_clra, 0, nullptr, nullptr);
            cc_emit(g, st, op_exg, 2, nullptr, nullptr);
        } else {
            cc_emit(g, st, op_load, RK_X, rhs, nullptr);
        }
        cc_emit(g, st, op_idiv, 0, nullptr, nullptr);
        if (quotient) cc_emit(g, st, op_tfr, 1, nullptr, nullptr);  // TFR X,D
        cc_release(g, x);
        if (a) cc_release(g, a);
    } else {
        cc_emit(g, st, op, unit, rhs, nullptr);
    }
    if (slot) cc_temp_free(g, slot);
    cc_emit(g, st, op_and, unit, cc_amode_imm(g, static_cast<int32_t>(ones)), nullptr);
    if (keep) {
        cc_emit(g, st, op_pushreg, acc, nullptr, nullptr);
        push_depth(g, st, unit);
    }
    cc_shift_const(g, unit, st, -o, v);
    if (bits) {
        cc_emit(g, st, op_ora, unit, u, nullptr);
    } else {
        cc_emit(g, st, op_eor, unit, u, nullptr);
        cc_emit(g, st, op_and, unit, cc_amode_imm(g, static_cast<int32_t>(m)), nullptr);
        cc_emit(g, st, op_eor, unit, u, nullptr);
    }
    cc_emit(g, st, op_store, acc, u, nullptr);
    cc_release(g, u);
    if (!keep) {
        cc_release(g, v);
        return nullptr;
    }
    cc_emit(g, st, op_pullreg, acc, nullptr, nullptr);
    push_depth(g, st, -unit);
    return cc_legalize(g, v, F_ALL, unit);
}

void cc_push_operand(Cg& g, AddrMode* operand, StmtNode* st, int size) {
    const bool held = operand && (operand->mode == am_ack || operand->mode == am_dack);
    AddrMode* v = held ? operand : cc_load_acc(g, operand, size, st);
    if (size == 4)
        cc_emit(g, st, op_pushlong, 0, nullptr, nullptr);
    else
        cc_emit(g, st, op_pushreg, size == 1 ? RK_B : RK_D, nullptr, nullptr);
    push_depth(g, st, size);
    cc_release(g, v);
}

AddrMode* cc_gen_runtime_asop(Cg& g, ExprNode* e, StmtNode* st, uint32_t flags, const char* name) {
    ExprNode* l = e->left;
    if (!l || l->op != OP_IND || !is_pure(l) || e->right->size != 4)
        return rewrite_asop(g, e, flags, st);
    AddrMode* dest = cc_gen_address(g, l, st);
    if (!dest) {
        cc_internal_error(g.c, kCiNoOperand);
        return nullptr;
    }
    if (uses_y(dest) || dest->mode == am_autoinc) {
        // Y carries the routine's result; such a destination takes the general form.
        cc_release(g, dest);
        return rewrite_asop(g, e, flags, st);
    }
    cc_push_operand(g, cc_gen_in_acc(g, e->right, st), st, 4);
    AddrMode* v = cc_load_long(g, view_of(g, dest), st);
    cc_emit(g, st, op_pushlong, 0, nullptr, nullptr);
    cc_call_runtime(g, st, name);
    push_depth(g, st, -4);
    cc_append_insn_stmt(g, st, op_leas, 0, cc_amode_imm(g, 8), nullptr);
    cc_store_long(g, dest, st);
    if (flags & F_NOVALUE) {
        cc_release(g, v);
        return nullptr;
    }
    return cc_legalize(g, v, F_ALL, 4);
}

AddrMode* cc_gen_add_asop(Cg& g, ExprNode* e, uint32_t flags, StmtNode* st, int op) {
    if (is_bitfield_target(e)) return cc_gen_bitfield_asop(g, st, e, flags, op);
    switch (e->kind) {
        case TK_CHAR:
        case TK_UCHAR:
            return cc_gen_asop(g, e, op, 1, st, flags);
        case TK_SHORT:
        case TK_USHORT:
        case TK_PTR:
            return cc_gen_asop(g, e, op, 2, st, flags);
        case TK_LONG:
        case TK_ULONG:
            return cc_gen_runtime_asop(g, e, st, flags, op == op_add ? ".add32" : ".sub32");
        case TK_FLOAT:
        case TK_DOUBLE:
            return cc_gen_runtime_asop(g, e, st, flags, op == op_add ? ".addf" : ".subf");
        default:
            cc_internal_error(g.c, kCiAddAsopType);
            return nullptr;
    }
}

namespace {

// The multiply, divide and remainder forms by type; `error` is the internal error of a type
// without one.
// `names` are the routines for unsigned long, long and float (null: no float form).
AddrMode* sized_asop(Cg& g, ExprNode* e, uint32_t flags, StmtNode* st, int code,
                     InternalError error, const char* const (&names)[3]) {
    if (is_bitfield_target(e)) return cc_gen_bitfield_asop(g, st, e, flags, code);
    if (names[2] && is_float_kind(e->kind)) return cc_gen_runtime_asop(g, e, st, flags, names[2]);
    if (!code) {
        cc_internal_error(g.c, error);
        return nullptr;
    }
    if (e->size == 4)
        return cc_gen_runtime_asop(g, e, st, flags, names[e->kind == TK_LONG ? 1 : 0]);
    return cc_gen_asop(g, e, code, e->size, st, flags);
}

}  // namespace

AddrMode* cc_gen_mul_asop(Cg& g, ExprNode* e, uint32_t flags, StmtNode* st) {
    const int code = sized_code(e->kind, op_mul, 121, op_emul_alt, op_emuls_alt, 124, 125);
    static const char* const names[3] = {".mulu32", ".muls32", ".mulf"};
    return sized_asop(g, e, flags, st, code, kCiAddAsopType, names);
}

AddrMode* cc_gen_div_asop(Cg& g, ExprNode* e, uint32_t flags, StmtNode* st) {
    const int code = sized_code(e->kind, op_idiv, op_idivs, op_ediv, op_edivs, 130, 131);
    static const char* const names[3] = {".divu32", ".divs32", ".divf"};
    return sized_asop(g, e, flags, st, code, kCiDivAsopType, names);
}

AddrMode* cc_gen_mod_asop(Cg& g, ExprNode* e, uint32_t flags, StmtNode* st) {
    const int code =
        sized_code(e->kind, op_idiv_alt, op_idivs_alt, op_ediv_alt, op_edivs_alt, 136, 137);
    static const char* const names[3] = {".modu32", ".mods32", nullptr};
    return sized_asop(g, e, flags, st, code, kCiModAsopType, names);
}

AddrMode* cc_gen_shift_asop(Cg& g, ExprNode* e, uint32_t flags, StmtNode* st, int op) {
    if (is_bitfield_target(e)) return cc_gen_bitfield_asop(g, st, e, flags, op);
    if (op != op_asl && op != op_lsr && op != op_asr && op != op_rol) {
        cc_internal_error(g.c, kCiShiftAsopOp);
        return nullptr;
    }
    if (!sized_code(e->kind, 1, 1, 2, 2, 4, 4)) {
        cc_internal_error(g.c, kCiShiftAsopType);
        return nullptr;
    }
    if (e->size == 4)
        return cc_gen_runtime_asop(g, e, st, flags,
                                   op == op_asl   ? ".shl32"
                                   : op == op_asr ? ".shrs32"
                                   : op == op_lsr ? ".shru32"
                                                  : ".shl32");
    return cc_gen_asop(g, e, op, e->size, st, flags);
}

AddrMode* cc_gen_logic_asop(Cg& g, ExprNode* e, uint32_t flags, StmtNode* st, int op) {
    if (is_bitfield_target(e)) return cc_gen_bitfield_asop(g, st, e, flags, op);
    if (!sized_code(e->kind, 1, 1, 2, 2, 4, 4) && e->kind != TK_PTR) {
        cc_internal_error(g.c, kCiLogicAsopType);
        return nullptr;
    }
    if (e->size == 4)
        return cc_gen_runtime_asop(g, e, st, flags,
                                   op == op_and   ? ".and32"
                                   : op == op_ora ? ".or32"
                                                  : ".eor32");
    return cc_gen_asop(g, e, op, e->size, st, flags);
}

namespace {

// d op= v that C computes in a wider or another type than d's (v has that type already):
// d = (type of d)((type of v)d op v).
AddrMode* converting_asop(Cg& g, ExprNode* e, uint32_t flags, StmtNode* st) {
    const int kind = e->compute_kind - 1;
    const int size = kind == TK_CHAR || kind == TK_UCHAR     ? 1
                     : kind == TK_SHORT || kind == TK_USHORT ? 2
                                                             : 4;
    const CompoundAssign* a = cc_compound_by_op(e->op);
    ExprNode* dest = e->left;
    ExprNode* widened = make(g, OP_CAST, kind, size, dest, nullptr);
    ExprNode* value = make(g, a ? a->base : OP_XOR, kind, size, widened, e->right);
    ExprNode* narrowed = make(g, OP_CAST, e->kind, e->size, value, nullptr);
    return cc_gen_assign(g, make(g, OP_ASSIGN, e->kind, e->size, dest, narrowed), flags, st);
}

}  // namespace

AddrMode* cc_gen_compound(Cg& g, ExprNode* e, uint32_t flags, StmtNode* st) {
    SldRecord mark{};
    if (g.c.opt.debug && cc_sld_stmt_mark(g.c, st, &mark)) cc_append_sld(g, mark, st, nullptr);
    ExprNode* dest = e->left;
    if (dest && (dest->op == OP_IND || dest->op == OP_BITS) && !is_pure(dest->left)) {
        // An address with side effects is evaluated once into a scratch slot and used through it.
        AddrMode* slot = cc_temp_alloc(g, 2);
        AddrMode* a = cc_gen_in_acc(g, dest->left, st);
        cc_emit(g, st, op_store, RK_D, slot, nullptr);
        cc_release(g, a);
        ExprNode* frame = make(g, OP_FRAME, TK_PTR, 2, nullptr, nullptr);
        frame->value = cc_amode_offset(slot);
        ExprNode* ptr = make(g, OP_IND, TK_PTR, 2, frame, nullptr);
        ExprNode* copy = make(g, e->op, e->kind, e->size, nullptr, e->right);
        copy->compute_kind = e->compute_kind;
        copy->left = cc_new<ExprNode>(g.c);
        *copy->left = *dest;  // a bit field keeps its position and width
        copy->left->left = ptr;
        copy->pos = e->pos;
        e = copy;
    }
    if (e->kind == TK_FARPTR) return rewrite_asop(g, e, flags, st);
    if (e->compute_kind) return converting_asop(g, e, flags, st);
    switch (e->op) {
        case OP_ADDASG:
            return cc_gen_add_asop(g, e, flags, st, op_add);
        case OP_SUBASG:
            return cc_gen_add_asop(g, e, flags, st, op_sub);
        case OP_MULASG:
            return cc_gen_mul_asop(g, e, flags, st);
        case OP_DIVASG:
            return cc_gen_div_asop(g, e, flags, st);
        case OP_MODASG:
            return cc_gen_mod_asop(g, e, flags, st);
        case OP_SHLASG:
            return cc_gen_shift_asop(g, e, flags, st, op_asl);
        case OP_SHRASG:
            return cc_gen_shift_asop(
                g, e, flags, st, is_signed_small(e->kind) || e->kind == TK_LONG ? op_asr : op_lsr);
        case OP_ANDASG:
            return cc_gen_logic_asop(g, e, flags, st, op_and);
        case OP_ORASG:
            return cc_gen_logic_asop(g, e, flags, st, op_ora);
        default:
            return cc_gen_logic_asop(g, e, flags, st, op_eor);
    }
}

AddrMode* cc_gen_incdec(Cg& g, ExprNode* e, uint32_t flags, StmtNode* st, int op) {
    ExprNode* l = e->left;
    const int step = e->right && e->right->op == OP_ICONST ? e->right->value : 1;
    const bool keep = !(flags & F_NOVALUE);
    if (l && l->op == OP_BITS) {
        AddrMode* old = keep ? cc_gen_expr(g, st, l, F_ALL) : nullptr;
        AddrMode* held = nullptr;
        if (old) {
            held = cc_gen_in_acc(g, l, st);
            cc_release(g, old);
        }
        ExprNode* one = make(g, OP_ICONST, l->kind, l->size, nullptr, nullptr);
        one->value = step;
        ExprNode* c = make(g, op == op_add ? OP_ADDASG : OP_SUBASG, e->kind, e->size, l, one);
        if (held) {
            cc_emit(g, st, op_pushreg, held->reg == RK_B ? RK_B : RK_D, nullptr, nullptr);
            cc_append_insn_stmt(g, st, op_push_depth, held->reg == RK_B ? 1 : 2, nullptr, nullptr);
            cc_release(g, held);
        }
        cc_gen_compound(g, c, F_NOVALUE, st);
        if (!held) return nullptr;
        AddrMode* r = cc_alloc_reg(g, l->size == 1 ? RK_B : RK_D);
        cc_emit(g, st, op_pullreg, r->reg, nullptr, nullptr);
        cc_append_insn_stmt(g, st, op_push_depth, -(l->size == 1 ? 1 : 2), nullptr, nullptr);
        return r;
    }
    switch (e->kind) {
        case TK_CHAR:
        case TK_UCHAR: {
            AddrMode* b = keep ? cc_alloc_reg(g, RK_B) : nullptr;
            AddrMode* dest = cc_gen_address(g, l, st);
            if (b) cc_emit(g, st, op_load, RK_B, dest, nullptr);
            for (int i = 0; i < (step > 0 ? step : -step); ++i)
                cc_emit(g, st, op == op_add ? op_inc : op_dec, 1, dest, nullptr);
            store_back_autoinc(g, st, dest);
            return b ? cc_legalize(g, b, F_ALL, 1) : nullptr;
        }
        case TK_SHORT:
        case TK_USHORT:
        case TK_PTR: {
            AddrMode* dest = cc_gen_address(g, l, st);
            if (cc_family(g.c) == kit::CpuFamily::kHcs12x && (step == 1 || step == -1)) {
                // The old value in D: an index register here would read as a pointer to it.
                AddrMode* r = keep ? cc_alloc_reg(g, RK_D) : nullptr;
                if (r) cc_emit(g, st, op_load, r->reg, dest, nullptr);
                cc_emit(g, st, (op == op_add) == (step > 0) ? op_inc : op_dec, 2, dest, nullptr);
                store_back_autoinc(g, st, dest);
                return r ? cc_legalize(g, r, F_ALL, 2) : nullptr;
            }
            AddrMode* r = cc_alloc_ptr_reg(g);
            const int kind = r->reg;
            cc_emit(g, st, op_load, kind, dest, nullptr);
            AddrMode* d = nullptr;
            if (keep) {
                d = cc_alloc_reg(g, RK_D);
                cc_emit(g, st, op_tfr, kind == RK_X ? 1 : 9, nullptr, nullptr);  // TFR X,D / Y,D
            }
            const int n = step > 0 ? step : -step;
            const bool up = (op == op_add) == (step > 0);
            if (n < 3) {
                for (int i = 0; i < n; ++i)
                    cc_emit(g, st, kind == RK_X ? (up ? op_inx : op_dex) : (up ? op_iny : op_dey),
                            0, nullptr, nullptr);
            } else {
                AddrMode* base = cc_make_amode(g, nullptr, kind == RK_X ? am_xack : am_yack);
                base->reg = static_cast<int8_t>(kind);
                base->leaf = cc_const_leaf(g, up ? n : -n);
                cc_emit(g, st, kind == RK_X ? op_leax : op_leay, 0, base, nullptr);
            }
            cc_emit(g, st, op_store, kind, dest, nullptr);
            cc_release(g, r);
            cc_release(g, dest);
            return d ? cc_legalize(g, d, F_ALL, 2) : nullptr;
        }
        case TK_LONG:
        case TK_ULONG: {
            AddrMode* dest = cc_gen_address(g, l, st);
            AddrMode* yd = cc_load_long(g, view_of(g, dest), st);
            const int bump = op == op_add ? op_addlong : op_sublong;
            cc_emit(g, st, bump, 4, cc_amode_imm(g, step), nullptr);
            cc_store_long(g, dest, st);
            if (!keep) {
                cc_release(g, yd);
                return nullptr;
            }
            cc_emit(g, st, op == op_add ? op_sublong : op_addlong, 4, cc_amode_imm(g, step),
                    nullptr);
            return cc_legalize(g, yd, F_ALL, 4);
        }
        case TK_FLOAT:
        case TK_DOUBLE: {
            if (keep) {
                AddrMode* old = cc_gen_in_acc(g, l, st);
                cc_emit(g, st, op_pushlong, 0, nullptr, nullptr);
                cc_append_insn_stmt(g, st, op_push_depth, 4, nullptr, nullptr);
                cc_release(g, old);
            }
            ExprNode* one = make(g, OP_FCONST, e->kind, 4, nullptr, nullptr);
            one->fvalue = 1.0;
            ExprNode* c = make(g, op == op_add ? OP_ADDASG : OP_SUBASG, e->kind, 4, l, one);
            cc_gen_compound(g, c, F_NOVALUE, st);
            if (!keep) return nullptr;
            AddrMode* r = cc_alloc_reg(g, RK_YD);
            cc_emit(g, st, op_pullreg, RK_Y, nullptr, nullptr);
            cc_emit(g, st, op_pullreg, RK_D, nullptr, nullptr);
            cc_append_insn_stmt(g, st, op_push_depth, -4, nullptr, nullptr);
            return r;
        }
        default:
            cc_internal_error(g.c, kCiIncDecType);
            return nullptr;
    }
}

}  // namespace ccomp
