// Expression parser: recursive descent into typed ExprNode trees.
#include <cmath>
#include <cstring>

#include "ccomp/ccomp.h"
#include "ccomp/output.h"

namespace ccomp {

namespace {

// Parses C expressions by recursive descent, roughly one method per precedence level, from the
// comma operator down to primary and postfix. Each parser stores its tree through the ExprNode
// pointer it is given and returns the type of the value, or null when there is no expression or it
// gave up; on return c.tok is the first token it did not use. Binary levels first bring both
// operands to one type, which may wrap them in casts or rewrite constants, and only then build the
// joining node. Named objects start as addresses, and cc_apply_type turns an address into a value.
// The shared state is c: the current token, the error count, the options and sizeof_ctx.
void set_type(ExprNode* n, const TypeRecord* t) {
    // Without a type the node keeps the kind and size it has, which for a fresh one is void and
    // -1.
    if (!n || !t) return;
    n->kind = t->kind;
    n->size = t->size;
}

bool is_iconst(const ExprNode* n) { return n && n->op == OP_ICONST; }
// An object's value is represented as a load from its address, so a tree can be assigned to just
// when its root is such a load, plain or of a bit field.
bool is_lvalue(const ExprNode* n) { return n && (n->op == OP_IND || n->op == OP_BITS); }
bool is_aggregate(const TypeRecord* t) {
    return t && (t->kind == TK_STRUCT || t->kind == TK_UNION);
}
// Arrays have no kind of their own: they are pointer records with the array flag set.
bool is_array(const TypeRecord* t) { return t && t->kind == TK_PTR && t->array; }
bool is_char_kind(int k) { return k == TK_CHAR || k == TK_UCHAR; }
bool is_short_kind(int k) { return k == TK_SHORT || k == TK_USHORT; }

// A function designator: pointer to function that is not loaded.
bool is_function_value(const TypeRecord* t) {
    return t && ((t->kind == TK_FUNC) ||
                 (t->kind == TK_PTR && t->array && t->base && t->base->kind == TK_FUNC));
}

TypeRecord* conv(Cc& c, ExprNode** tree, TypeRecord* from, TypeRecord* to) {
    return cc_convert(c, tree, from, to, false);
}

// Finds the named object that an lvalue lies in, by removing the load and then the offsets, which
// hang on the right of each + or -. For s.b = 1 the tree is a load of (address of s + offset),
// which leads to s. For p->b the walk ends at the load of p, which is no name, so the result is
// null: the object p points to is not p.
const SymbolRecord* target_symbol(const ExprNode* n) {
    if (!n) return nullptr;
    if (n->op == OP_IND || n->op == OP_BITS) n = n->left;
    while (n && (n->op == OP_ADD || n->op == OP_SUB)) n = n->left;
    if (n && (n->op == OP_LABEL || n->op == OP_GLOBAL || n->op == OP_FRAME)) return n->sym;
    return nullptr;
}

TypeRecord* expr_primary(Cc& c, ExprNode** tree);
TypeRecord* postfix(Cc& c, ExprNode** tree, TypeRecord* t);

TypeRecord* deref_type(Cc& c, TypeRecord* t, ExprNode** tree) {
    // No code reads, writes or follows a 3-byte far pointer: refused rather than accessed as a
    // near one. sizeof still works.
    if (t->kind == TK_FARPTR && c.sizeof_ctx == 0) cc_error(c, M_FAR_POINTER_ACCESS);
    // These kinds cannot be loaded. The tree stays the bare address and the type is handed back
    // after the message, so that parsing can go on.
    switch (t->kind) {
        case TK_RES8:
        case TK_RESU8:
        case TK_RES10:
        case TK_FUNC:
        case TK_ELLIPSIS:
            cc_error(c, M_ILLEGAL_POINTER_REFERENCE);
            return t;
        case TK_BITS: {
            // The node remembers width and lowest bit, while its type is that of the whole storage
            // unit: 8 bits read as unsigned char, 32 as unsigned long and any other width as
            // unsigned int.
            ExprNode* n = cc_make_node(c, OP_BITS, *tree, nullptr);
            n->bit_width = t->bit_width;
            n->bit_pos = t->bit_pos;
            TypeRecord* r = t->unit_bits == 8    ? &c.t_uchar
                            : t->unit_bits == 32 ? &c.t_ulong
                                                 : &c.t_uint;
            set_type(n, r);
            *tree = n;
            return r;
        }
        default: {
            ExprNode* n = cc_make_node(c, OP_IND, *tree, nullptr);
            set_type(n, t);
            *tree = n;
            return t;
        }
    }
}

// Builds the constant that ++ and -- add or subtract for a value of type t. Returns 0, with step
// left unset, for a type that cannot be stepped; the callers then give up on the expression.
int32_t step_of(Cc& c, TypeRecord* t, ExprNode** step) {
    if (cc_is_pointer_kind(t->kind)) {
        int sz = t->base ? t->base->size : -1;
        // A negative size means an incomplete or unknown target. For a known one the step is in
        // bytes: a pointer to a 6-byte structure moves by 6.
        if (sz < 0) cc_error(c, M_UNKNOWN_TYPE_OPERAND_SIZE);
        *step = cc_make_const(c, sz);
        set_type(*step, &c.t_short);
        return 1;
    }
    if (t->kind == TK_LONG || t->kind == TK_ULONG) {
        *step = cc_make_const(c, 1);
        set_type(*step, &c.t_long);
        return 1;
    }
    if (t->kind == TK_FLOAT || t->kind == TK_DOUBLE) {
        ExprNode* f = cc_make_node(c, OP_FCONST, nullptr, nullptr);
        f->fvalue = 1.0;
        set_type(f, t);
        *step = f;
        return 1;
    }
    if (cc_is_integer_kind(t->kind)) {
        *step = cc_make_const(c, 1);
        // Characters and shorts both get a constant of type short; only the long kinds above need
        // a long one.
        set_type(*step, &c.t_short);
        return 1;
    }
    cc_error(c, M_INTEGER_VALUED_TYPE_EXPECTED);
    return 0;
}

// Scales an integer by the pointed-to size: (short)i * size.
ExprNode* scaled_index(Cc& c, ExprNode* idx, TypeRecord* it, TypeRecord* ptr, bool expl) {
    // The index becomes a short before the multiplication, so offsets are computed in 16 bits.
    // With expl set, the message about lost accuracy for a long index is held back. Index 3 into
    // 6-byte elements yields 3 * 6.
    cc_convert(c, &idx, it, &c.t_short, expl);
    int sz = ptr->base ? ptr->base->size : -1;
    if (sz < 0) cc_error(c, M_UNKNOWN_TYPE_OPERAND_SIZE);
    ExprNode* k = cc_make_const(c, sz);
    set_type(k, &c.t_short);
    ExprNode* m = cc_make_node(c, OP_MUL, idx, k);
    set_type(m, &c.t_short);
    return m;
}

}  // namespace

// The counter is above zero while the operand of a sizeof is being parsed. In that state arrays
// and string literals yield their object size and a far pointer may be followed, so it has to
// start at zero and be lowered on each way out.
void cc_expr_init(Cc& c) { c.sizeof_ctx = 0; }

// Tells whether a value can be tested against zero. A null type gives false without a message,
// since whoever produced the null has dealt with it.
bool cc_check_condition(Cc& c, const TypeRecord* t) {
    if (!t) return false;
    if (t->kind == TK_VOID) {
        cc_error(c, M_VOID_ILLEGAL_ALL_TYPES);
        return false;
    }
    if (is_aggregate(t)) {
        cc_error(c, M_ILLEGAL_OPERATION_STRUCT_UNION);
        return false;
    }
    return true;
}

void cc_check_switch_value(Cc& c, const TypeRecord* t) {
    // The order gives a void or aggregate value one message rather than two.
    if (cc_check_condition(c, t) && !cc_is_integer_kind(t->kind))
        cc_error(c, M_INTEGER_VALUED_TYPE_EXPECTED);
}

namespace {

[[noreturn]] void too_deep(Cc& c) {
    cc_error_at_line(c, 0, M_FATAL_ERROR_CANT, " expression too deep");
    // cc_exit throws, so nothing after the call runs. The code is the error count, or 1 if that is
    // still zero, so that the run does not end like a successful one.
    cc_exit(c, c.errors > 0 ? c.errors : 1);
}

// A leaf has depth 1, and any other node is one deeper than its deeper child. It has to be called
// again when a child is linked in after the node was made, as call_args does.
void set_depth(Cc& c, ExprNode* n) {
    int l = n->left ? n->left->depth : 0, r = n->right ? n->right->depth : 0;
    n->depth = 1 + (l > r ? l : r);
    // A long chain such as a + b + c + ... is parsed in a loop, so NestGuard does not see it, yet
    // each operator makes the tree one level deeper. This limit protects the code that walks trees
    // recursively, such as cc_dump_expr.
    if (n->depth > kMaxTreeDepth) too_deep(c);
}

}  // namespace

ExprNode* cc_make_node(Cc& c, int op, ExprNode* left, ExprNode* right) {
    ExprNode* n = cc_new<ExprNode>(c);
    n->op = op;
    // Until set_type or the caller fills them in, the node counts as void with unknown size. The
    // position is taken now, at the current token, which may already be past the operator.
    n->kind = TK_VOID;
    n->size = -1;
    n->left = left;
    n->right = right;
    n->pos = cc_make_position(c);
    set_depth(c, n);
    return n;
}

ExprNode* cc_make_const(Cc& c, int32_t value) {
    ExprNode* n = cc_make_node(c, OP_ICONST, nullptr, nullptr);
    n->value = value;
    // Int is only the starting type; callers that need a short, a long or an unsigned constant set
    // it afterwards.
    set_type(n, &c.t_int);
    return n;
}

// Takes a tree that holds the address of an object and turns it into the object's value. Scalars
// and structures get a load, a function stays an address, and an array becomes a pointer to its
// first element, for which the address itself is already the value.
TypeRecord* cc_apply_type(Cc& c, TypeRecord* type, ExprNode** tree) {
    if (!type) return nullptr;
    if (!type->array) return deref_type(c, type, tree);
    if (type->kind == TK_FUNC) return type;
    if (type->kind == TK_PTR && type->base) {
        // Decay to a pointer would lose the length, so under sizeof the tree becomes the object's
        // size: 20 for ten shorts. If an index or another operator follows, it builds a new root
        // above this node and sizeof goes by the type again.
        if (c.sizeof_ctx > 0) {
            ExprNode* n = cc_make_node(c, OP_OBJSIZE, nullptr, nullptr);
            n->value = type->size;
            set_type(n, type);
            *tree = n;
        }
        TypeRecord* p = cc_pointer_to(c, type->base);
        // The flag stays set on the decayed pointer, so that a following & can still tell through
        // is_array that its operand was an array.
        p->array = 1;
        p->permanent = 0;
        return p;
    }
    return type;
}

// Converts the tree from one type to another, replacing it where needed, and returns the new type,
// or null if the conversion is refused. expl marks a cast written in the source. Many mismatches
// only give a message and are converted all the same, so a result that is not null does not mean
// that nothing was reported.
TypeRecord* cc_convert(Cc& c, ExprNode** tree, TypeRecord* from, TypeRecord* to, bool expl) {
    if (!from || !to || !tree || !*tree) {
        cc_error(c, M_ILLEGAL_CAST);
        return nullptr;
    }
    if (from->kind == TK_VOID && to->kind != TK_VOID) cc_error(c, M_VOID_ILLEGAL_ALL_TYPES);
    // Folding comes first, so that an operand like 2 + 3 reaches the constant rules below instead
    // of getting a cast. It may replace the root, which is why the tree is read only afterwards.
    cc_simplify_expr(c, tree);
    ExprNode* t = *tree;
    if (from->kind == to->kind) {
        // Equal kinds have the same representation, so no cast node is made; what remains is to
        // report differing targets. The constant 0 goes to a pointer of another type without a
        // message.
        if (cc_types_identical(from, to) || expl) return to;
        if (cc_is_pointer_kind(from->kind)) {
            if (!(is_iconst(t) && t->value == 0))
                cc_error(c, M_CONVERSION_BETWEEN_INCOMPATIBLE_POINTER);
        } else {
            cc_error(c, M_CONVERSION_BETWEEN_INCOMPATIBLE_TYPES);
        }
        // Two different aggregates of the same size pass with the message above, but unequal sizes
        // cannot be copied and are refused.
        if (is_aggregate(from) && from->size != to->size) {
            cc_error(c, M_ILLEGAL_CAST);
            return nullptr;
        }
        return to;
    }
    // Rewrites a constant node in place as an integer constant of the target kind and reports if
    // the value changed. Pointers keep 16 bits and far pointers 24: 0x12345 becomes 0x2345 for a
    // near pointer, and -1 becomes 65535, which counts as a change.
    auto truncate = [&](ExprNode* n, int32_t before_value, bool from_float, double fv) {
        int32_t v = cc_truncate_to_kind(before_value, to->kind);
        if (to->kind == TK_PTR)
            v = static_cast<int32_t>(static_cast<uint32_t>(before_value) & 0xFFFF);
        if (to->kind == TK_FARPTR)
            v = static_cast<int32_t>(static_cast<uint32_t>(before_value) & 0xFFFFFF);
        bool changed = from_float ? static_cast<double>(v) != fv : v != before_value;
        n->op = OP_ICONST;
        n->value = v;
        n->kind = to->kind;
        n->size = to->size;
        if (changed) cc_error(c, M_CAST_CHANGED_CONSTANT);
    };
    if (is_iconst(t)) {
        if (to->kind == TK_FLOAT || to->kind == TK_DOUBLE) {
            t->op = OP_FCONST;
            // The value is stored in a signed field, so an unsigned constant has to be read back
            // as unsigned first: all bits set in an unsigned long gives 4294967295.0 and not -1.0.
            t->fvalue = cc_round_float(from->kind == TK_ULONG || from->kind == TK_USHORT ||
                                               from->kind == TK_UCHAR
                                           ? static_cast<double>(static_cast<uint32_t>(t->value))
                                           : static_cast<double>(t->value));
            t->kind = to->kind;
            t->size = 4;
            return to;
        }
        if (cc_is_integer_kind(to->kind) || cc_is_pointer_kind(to->kind) || to->kind == TK_VOID) {
            truncate(t, t->value, false, 0);
            return to;
        }
        cc_error(c, M_ILLEGAL_CAST_CONSTANT);
        return nullptr;
    }
    if (t->op == OP_FCONST) {
        if (cc_is_integer_kind(to->kind)) {
            double fv = t->fvalue;
            int32_t v;
            // Casting a double outside the integer's range is undefined in C++, so the range is
            // tested first and anything outside it, or not a number, becomes 0. Values from
            // 2147483648 up go through the unsigned type: 3000000000.0 is kept as the bit pattern
            // -1294967296. The lower bound lets -2147483648.5 through, because it truncates to a
            // value that fits.
            if (std::isnan(fv) || fv >= 4294967296.0 || fv <= -2147483649.0)
                v = 0;
            else if (fv >= 2147483648.0)
                v = static_cast<int32_t>(static_cast<uint32_t>(fv));
            else
                v = static_cast<int32_t>(fv);
            // The original value goes along for the comparison, so a lost fraction is reported:
            // 2.5 becomes 2 with a message, while 2.0 passes quietly.
            truncate(t, v, true, fv);
            return to;
        }
        // A floating constant meant for any other kind, such as a pointer or void, is not folded
        // and goes on to the general rules below.
        if (to->kind == TK_FLOAT || to->kind == TK_DOUBLE) {
            t->kind = to->kind;
            t->size = 4;
            return to;
        }
    }
    if (is_aggregate(from) || is_aggregate(to)) {
        cc_error(c, M_ILLEGAL_CAST_OPERATION);
        return nullptr;
    }
    bool fp = cc_is_pointer_kind(from->kind), tp = cc_is_pointer_kind(to->kind);
    // Only conversions not written as a cast are reported here, and a report does not stop them. A
    // long going into a short gives the accuracy message; going into void or float does not.
    if (!expl) {
        if (fp || tp)
            cc_error(c, M_CONVERSION_BETWEEN_INCOMPATIBLE_TYPES);
        else if (to->kind != TK_VOID && to->kind != TK_FLOAT && to->size < from->size)
            cc_error(c, M_CAST_LOST_ACCURACY);
    }
    // This one applies to written casts as well: a 1-byte char made into a 2-byte pointer leaves
    // half the address to the widening. Pointers widened to far pointers are exempt.
    if (tp && from->size >= 0 && from->size < to->size && !fp)
        cc_error(c, M_CAST_FROM_SHORT_POINTER);
    ExprNode* n = cc_make_node(c, OP_CAST, t, nullptr);
    n->kind = to->kind;
    n->size = to->size;
    *tree = n;
    return to;
}

// The integer promotions (and float to double).
static void promote(Cc& c, ExprNode** n, TypeRecord*& t) {
    // With a 16-bit int only the char kinds grow, to short. Otherwise int is as wide as long, so
    // shorts grow too. The type variable follows the tree only if the conversion succeeded, which
    // keeps the two in step.
    if (c.opt.short_int) {
        if (is_char_kind(t->kind)) t = conv(c, n, t, &c.t_short) ? &c.t_short : t;
    } else if (is_char_kind(t->kind) || is_short_kind(t->kind)) {
        t = conv(c, n, t, &c.t_long) ? &c.t_long : t;
    }
    if (t->kind == TK_FLOAT) t = conv(c, n, t, &c.t_double) ? &c.t_double : t;
}

// The usual arithmetic conversions of * / % + -.
static TypeRecord* usual_conversions(Cc& c, TypeRecord* lt, TypeRecord* rt, ExprNode** l,
                                     ExprNode** r) {
    if (!lt || !rt) return nullptr;
    // Under -Oni two chars are computed as chars. If their signs differ, the signed one is
    // converted and the operation is done in unsigned char.
    if (c.opt.short_int && c.opt.no_promotion && is_char_kind(lt->kind) && is_char_kind(rt->kind)) {
        if (lt->kind == rt->kind) return lt;
        if (lt->kind == TK_CHAR)
            conv(c, l, lt, &c.t_uchar);
        else
            conv(c, r, rt, &c.t_uchar);
        return &c.t_uchar;
    }
    promote(c, l, lt);
    promote(c, r, rt);
    // Acts if exactly one side already has the target kind, and converts the other side to it.
    // left_any also admits a left operand that is not arithmetic, which then gets its message from
    // cc_convert.
    auto widen = [&](TypeRecord* to, bool left_any) {
        int k = to->kind;
        if (lt->kind == k && cc_is_arith_kind(rt->kind) && rt->kind != k) {
            if (conv(c, r, rt, to)) rt = to;
        } else if (rt->kind == k && lt->kind != k && (left_any || cc_is_arith_kind(lt->kind))) {
            if (conv(c, l, lt, to)) lt = to;
        }
    };
    // The calls run from the highest rank down. Once one has matched, both sides have the same
    // kind and the later ones do nothing. A long with an unsigned short thus ends as long, and a
    // short with an unsigned short as unsigned short.
    widen(&c.t_double, false);
    widen(&c.t_ulong, false);
    widen(&c.t_long, true);
    widen(&c.t_ushort, true);
    if (cc_is_arith_kind(lt->kind) && cc_is_arith_kind(rt->kind)) return lt;
    // A pointer beside a constant 0 keeps the pointer's type. Other mixtures of a pointer and a
    // number are a mismatch, but the left type is still returned so that a node can be built.
    if (cc_is_pointer_kind(lt->kind) && is_iconst(*r) && (*r)->value == 0) return lt;
    if (cc_is_pointer_kind(rt->kind) && is_iconst(*l) && (*l)->value == 0) return rt;
    if (!(cc_is_pointer_kind(lt->kind) && cc_is_pointer_kind(rt->kind)))
        cc_error(c, M_TYPE_MISMATCH);
    return lt;
}

// Brings comparison, bitwise and ?: operands to one type, keeping them narrow.
static TypeRecord* balance_types(Cc& c, TypeRecord* lt, TypeRecord* rt, ExprNode** l,
                                 ExprNode** r) {
    if (!lt || !rt) return nullptr;
    // Equal kinds stay as they are, so two chars are compared as chars without promotion.
    if (lt->kind == rt->kind) return lt;
    // A constant that fits the other operand's type takes that type.
    ExprNode** k = nullptr;
    // k is the slot of the constant's tree, kt its type and ot the type of the other operand. If
    // both sides are constants, the right one is tried.
    TypeRecord *kt = nullptr, *ot = nullptr;
    if (is_iconst(*r) && !is_iconst(*l)) {
        k = r, kt = rt, ot = lt;
    } else if (is_iconst(*l) && !is_iconst(*r)) {
        k = l, kt = lt, ot = rt;
    } else if (is_iconst(*r)) {
        k = r, kt = rt, ot = lt;
    }
    // Where the usual conversions would make the other, signed operand unsigned, the constant
    // keeps its type: -5 < 2UL is false.
    if (k && !cc_is_unsigned_kind(ot->kind) && cc_is_integer_kind(ot->kind) &&
        (kt->kind == TK_ULONG || (kt->kind == TK_USHORT && c.opt.short_int && ot->kind != TK_LONG)))
        k = nullptr;
    // Comparing an unsigned char with 5 turns the 5 into an unsigned char, and the operation stays
    // 8 bits wide. Comparing a signed char with 200 does not fit -128 to 127, so the constant
    // keeps its type and the char is widened by the rules below.
    if (k) {
        int32_t v = (*k)->value;
        bool fits = false;
        switch (ot->kind) {
            case TK_CHAR:
                fits = v >= -128 && v <= 127;
                break;
            case TK_SHORT:
                fits = v >= -32768 && v <= 32767;
                break;
            case TK_UCHAR:
                fits = v >= 0 && v <= 255;
                break;
            case TK_USHORT:
                fits = v >= 0 && v <= 65535;
                break;
            case TK_PTR:
            case TK_FARPTR:
                // Of the integer constants only 0 may stand beside a pointer. Another value next
                // to a near or far pointer is left to the general rules.
                fits = v == 0;
                break;
            default:
                break;
        }
        if (fits) {
            conv(c, k, kt, ot);
            return ot;
        }
    }
    // From here on neither side gave way as a constant, and the narrower operand takes the type of
    // the wider one.
    int lk = lt->kind, rk = rt->kind;
    if (is_char_kind(lk)) {
        if (is_char_kind(rk)) {
            // A signed and an unsigned char share no 8-bit type, but short holds both ranges, -128
            // to 255.
            conv(c, l, lt, &c.t_short);
            conv(c, r, rt, &c.t_short);
            return &c.t_short;
        }
        if (rk == TK_RES8 || rk == TK_RESU8) {
            cc_error(c, M_TYPE_MISMATCH);
            return nullptr;
        }
        conv(c, l, lt, rt);
        return rt;
    }
    if (is_short_kind(lk)) {
        if (is_char_kind(rk)) {
            conv(c, r, rt, lt);
            return lt;
        }
        if (is_short_kind(rk)) {
            // With a 16-bit int C makes this pair unsigned. With a 32-bit int both ranges fit in
            // long, so the comparison keeps the true values.
            if (c.opt.short_int) {
                if (lk == TK_SHORT)
                    conv(c, l, lt, &c.t_ushort);
                else
                    conv(c, r, rt, &c.t_ushort);
                return &c.t_ushort;
            }
            conv(c, l, lt, &c.t_long);
            conv(c, r, rt, &c.t_long);
            return &c.t_long;
        }
        if (rk == TK_LONG || rk == TK_ULONG || rk == TK_FLOAT || rk == TK_DOUBLE) {
            conv(c, l, lt, rt);
            return rt;
        }
        cc_error(c, M_TYPE_MISMATCH);
        return nullptr;
    }
    if (lk == TK_LONG || lk == TK_ULONG) {
        // Between long and unsigned long the unsigned side wins, whichever side it stands on: here
        // the right operand follows the left, below the left follows the right.
        if (is_char_kind(rk) || is_short_kind(rk) || rk == TK_LONG) {
            conv(c, r, rt, lt);
            return lt;
        }
        if (rk == TK_ULONG || rk == TK_FLOAT || rk == TK_DOUBLE) {
            conv(c, l, lt, rt);
            return rt;
        }
    }
    if (lk == TK_FLOAT || lk == TK_DOUBLE) {
        if (cc_is_integer_kind(rk) || rk == TK_FLOAT) {
            conv(c, r, rt, lt);
            return lt;
        }
        if (rk == TK_DOUBLE) {
            conv(c, l, lt, rt);
            return rt;
        }
    }
    // A function beside a pointer takes the pointer's type, which lets a function name be compared
    // with a function pointer or share a ?: with one.
    if (lk == TK_FUNC && cc_is_pointer_kind(rk)) {
        conv(c, l, lt, rt);
        return rt;
    }
    if (rk == TK_FUNC && cc_is_pointer_kind(lk)) {
        conv(c, r, rt, lt);
        return lt;
    }
    cc_error(c, M_TYPE_MISMATCH);
    // Callers take null to mean that no common type was found, and go on with the left operand's
    // type after the message given here.
    return nullptr;
}

namespace {

// An argument under a prototype converts as by assignment to its parameter's type. Returns the
// message it gives: 43 for one that cannot convert (an aggregate for a scalar or another
// aggregate), 103 for a pointer of another type or an integer for a pointer (or back), else 0.
int convert_argument(Cc& c, ExprNode** a, TypeRecord** t, TypeRecord* pt) {
    // Aggregates are passed only as the very same type; no conversion is tried for them.
    if (is_aggregate(*t) || is_aggregate(pt)) return cc_types_identical(*t, pt) ? 0 : 43;
    if (cc_is_arith_kind((*t)->kind) && cc_is_arith_kind(pt->kind)) {
        if (cc_convert(c, a, *t, pt, false)) *t = pt;
        return 0;
    }
    int noted = 0;
    // As in C, a pointer to void matches any object pointer in either direction.
    const bool void_pointers = cc_is_pointer_kind((*t)->kind) && cc_is_pointer_kind(pt->kind) &&
                               (*t)->base && pt->base &&
                               ((*t)->base->kind == TK_VOID || pt->base->kind == TK_VOID);
    const bool null_pointer = cc_is_pointer_kind(pt->kind) && is_iconst(*a) && (*a)->value == 0;
    if (!cc_types_identical(*t, pt) && !void_pointers && !null_pointer) noted = 103;
    const int pk = pt->kind;
    // Nothing is converted on this path, so the argument must already have the size the callee
    // will read. An integer of 2 bytes for a near pointer passes with message 103, while a 1-byte
    // char gives 43. A float parameter is measured as the double it is passed as.
    const int want = pk == TK_FLOAT                  ? c.t_double.size
                     : pk == TK_FUNC || pk == TK_PTR ? 2
                                                     : pt->size;
    if ((*t)->size != want) return 43;
    return noted;
}

// argument-expression-list ')' ; the list runs last to first unless the callee is __pascal.
ExprNode* call_args(Cc& c, SymbolRecord* first, bool has_list, const char* name, bool pascal) {
    ExprNode* list = nullptr;
    ExprNode* tail = nullptr;
    SymbolRecord* p = first;
    int argno = 0;
    bool count_reported = false;
    if (c.tok != T_RPAREN) {
        for (;;) {
            ++argno;
            ExprNode* a = nullptr;
            // The count taken before parsing lets the generic message be left out if the parser
            // has already reported something for this argument. The same pattern is used wherever
            // an operand is expected.
            const int errors = c.errors;
            TypeRecord* t = cc_expr_assign(c, &a);
            if (!t) {
                cc_error_unless_said(c, errors, M_EXPRESSION_EXPECTED);
                cc_skip_to_rparen(c);
                break;
            }
            if (t->kind == TK_VOID) cc_error_args(c, M_VOID_PARAMETER_FUNCTION, name);
            int noted = 0;
            TypeRecord* pt = nullptr;
            if (has_list) {
                // There are more arguments than parameters, or the list is a lone void. The flag
                // keeps a call with several extra arguments to one message; they are still parsed
                // and promoted.
                if ((!p || (p->type && p->type->kind == TK_VOID)) && !count_reported) {
                    cc_error_args(c, M_INCONSISTENT_PARAMETER_COUNT_FUNCTION, name);
                    count_reported = true;
                } else if (p && p->type && p->type->kind != TK_ELLIPSIS) {
                    // pt stays null without a prototype, past its end and in the ellipsis, and
                    // these are the cases in which the default promotions apply.
                    pt = p->type;
                }
            }
            if (pt) {
                if (t->kind != TK_VOID) noted = convert_argument(c, &a, &t, pt);
            } else if (is_char_kind(t->kind)) {
                // without a prototype or in the ellipsis a char goes as an int, as C promotes it
                if (cc_convert(c, &a, t, &c.t_int, false)) t = &c.t_int;
            } else if (t->kind == TK_SHORT) {
                // an unsigned short stays unsigned: it widens to a long parameter without sign
                if (cc_convert(c, &a, t, &c.t_int, false)) t = &c.t_int;
            } else if (t->kind == TK_FLOAT) {
                if (cc_convert(c, &a, t, &c.t_double, false)) t = &c.t_double;
            }
            if (noted) cc_error_args2(c, noted, argno, name);
            ExprNode* n = cc_make_node(c, OP_ARG, a, nullptr);
            set_type(n, t);
            // The __pascal list is extended at its tail and so keeps source order. Otherwise each
            // argument goes in front of the earlier ones: f(1, 2, 3) gives 3, 2, 1.
            if (pascal) {
                if (tail)
                    tail->right = n;
                else
                    list = n;
                tail = n;
            } else {
                n->right = list;
                // The node was made before the list was linked under it, so its depth has to be
                // worked out again; the list grows one level deeper with each argument.
                set_depth(c, n);
                list = n;
            }
            // Appending at the tail does not update the depth of the nodes before it, so the
            // number of arguments is limited directly as well.
            if (argno > kMaxTreeDepth) too_deep(c);
            // An ellipsis is not stepped over, so it stands for all the arguments that follow.
            if (p && p->type && p->type->kind != TK_ELLIPSIS) p = p->next;
            if (c.tok != T_COMMA) break;
            cc_next_token(c);
        }
    }
    // A parameter left over here means too few arguments. An ellipsis may match none, and a lone
    // void asks for none.
    if (has_list && !count_reported && p && p->type && p->type->kind != TK_ELLIPSIS &&
        p->type->kind != TK_VOID)
        cc_error_args(c, M_INCONSISTENT_PARAMETER_COUNT_FUNCTION, name);
    return list;
}

TypeRecord* expr_identifier(Cc& c, ExprNode** tree) {
    // The name and line are saved because the next call replaces the token, and the token after
    // the name is needed to see whether this is a call.
    std::string name = c.tok_text;
    int line = c.tok_line0;
    cc_next_token(c);
    SymbolRecord* s = cc_lookup_symbol(c, name.c_str());
    if (!s) {
        // Calling an undeclared name declares it: an extern function of the type t_intfunc is put
        // on the global list, with a message, and parsing goes on as if it had been declared.
        // Without the parenthesis the name is an error.
        if (c.tok == T_LPAREN) {
            ++c.global_count;
            s = cc_new<SymbolRecord>(c);
            s->name = cc_strdup(c, name);
            s->sclass = SC_EXTERN;
            s->type = &c.t_intfunc;
            s->decl_line = line;
            s->emitted = 1;
            s->segment = cc_strdup(c, c.seg.code);
            s->pos = cc_make_position(c);
            --c.global_count;
            cc_append_global(c, s);
            if (c.cur_function && c.cur_function->far)
                cc_error_args(c, M_CALL_FROM_FAR_FUNCTION, name.c_str());
            else
                cc_error_args(c, M_FUNCTION_IMPLICITLY_DECLARED_INT, name.c_str());
        } else {
            cc_error_args(c, M_UNDEFINED_IDENTIFIER, name.c_str());
            return nullptr;
        }
    }
    if (!s->type) {
        cc_error_args(c, M_UNDEFINED_IDENTIFIER, name.c_str());
        return nullptr;
    }
    s->flags |= SF_USED;
    ExprNode* n = nullptr;
    bool is_func = s->type->kind == TK_FUNC;
    switch (s->sclass) {
        case SC_STATIC:
            // A static function is addressed by its name, static data by the number of its label,
            // kept in value.
            if (is_func) {
                n = cc_make_node(c, OP_GLOBAL, nullptr, nullptr);
                n->name = s->name;
            } else {
                n = cc_make_node(c, OP_LABEL, nullptr, nullptr);
                n->value = s->value;
            }
            break;
        case SC_GLOBAL:
        case SC_EXTERN:
            n = cc_make_node(c, OP_GLOBAL, nullptr, nullptr);
            n->name = s->name;
            break;
        case SC_ENUMCONST:
            // An enumerator is a plain constant with no address, so it returns before the code
            // below that would load it.
            n = cc_make_const(c, s->value);
            set_type(n, s->type);
            n->sym = s;
            *tree = n;
            return s->type;
        case SC_AUTO:
            n = cc_make_node(c, OP_FRAME, nullptr, nullptr);
            n->value = s->value;
            break;
        default:
            cc_error(c, M_ILLEGAL_STORAGE_CLASS);
            // After the message the symbol is treated as a frame object, so that the caller still
            // gets a complete tree.
            n = cc_make_node(c, OP_FRAME, nullptr, nullptr);
            n->value = s->value;
            break;
    }
    n->sym = s;
    // The leaf is the address of the object, a 2-byte pointer, whatever type the object has.
    // cc_apply_type then makes it a value: a local int at offset -2 becomes a load of fp-2.
    n->kind = TK_PTR;
    n->size = 2;
    *tree = n;
    TypeRecord* t = cc_apply_type(c, s->type, tree);
    if (is_func) {
        // A function name yields a pointer to its function type with the array flag set, the form
        // by which is_function_value knows a function that was not loaded from a variable.
        TypeRecord* p = cc_pointer_to(c, s->type);
        p->array = 1;
        return p;
    }
    return t;
}

// postfix: primary { '[' expr ']' | '(' args ')' | '.' id | '->' id | '++' | '--' }
TypeRecord* postfix(Cc& c, ExprNode** tree, TypeRecord* t) {
    // t is the type of the tree so far, and each round wraps the tree and replaces t. A null from
    // the primary ends the loop before it starts and is passed on.
    while (t) {
        if (c.tok == T_INC || c.tok == T_DEC) {
            int op = c.tok == T_INC ? OP_POSTINC : OP_POSTDEC;
            // Tested before the step is built, since the operand must still have its load as the
            // root. After the message the node is built anyway.
            if (!is_lvalue(*tree)) cc_error(c, M_LVALUE_REQUIRED);
            ExprNode* step = nullptr;
            cc_next_token(c);
            if (!step_of(c, t, &step)) return nullptr;
            ExprNode* n = cc_make_node(c, op, *tree, step);
            set_type(n, t);
            *tree = n;
        } else if (c.tok == T_LBRACK) {
            cc_next_token(c);
            ExprNode* idx = nullptr;
            const int errors = c.errors;
            TypeRecord* it = cc_expr_comma(c, &idx);
            if (!it) {
                cc_error_unless_said(c, errors, M_EXPRESSION_EXPECTED);
                return nullptr;
            }
            ExprNode* ptr = *tree;
            TypeRecord* pt = t;
            // C lets the two sides of an index change places, so 2[a] means a[2]. After the swap
            // only the usual order has to be handled.
            if (cc_is_integer_kind(pt->kind) && cc_is_pointer_kind(it->kind)) {
                std::swap(ptr, idx);
                std::swap(pt, it);
            }
            if (!cc_is_integer_kind(it->kind)) {
                cc_error(c, M_INTEGER_VALUED_TYPE_EXPECTED);
                // The closing bracket is still consumed before giving up, so that it does not
                // cause a further message.
                cc_expect(c, T_RBRACK);
                return nullptr;
            }
            if (!cc_is_pointer_kind(pt->kind)) {
                cc_error(c, M_POINTER_TYPE_EXPECTED);
                cc_expect(c, T_RBRACK);
                return nullptr;
            }
            // For 6-byte elements a[2] becomes a load from a plus 12. The scaled offset is cast to
            // the pointer's type, so that both sides of the addition have pointer kind.
            ExprNode* m = scaled_index(c, idx, it, pt, false);
            TypeRecord* to_ptr = pt;
            cc_convert(c, &m, &c.t_short, to_ptr, true);
            ExprNode* add = cc_make_node(c, OP_ADD, ptr, m);
            add->kind = TK_PTR;
            add->size = 2;
            *tree = add;
            cc_expect(c, T_RBRACK);
            // If the element is itself an array it decays again instead of being loaded, which is
            // how a[1][2] works through two rounds.
            t = cc_apply_type(c, pt->base, tree);
        } else if (c.tok == T_DOT || c.tok == T_ARROW) {
            bool arrow = c.tok == T_ARROW;
            cc_next_token(c);
            if (arrow) {
                if (!cc_is_pointer_kind(t->kind) || !t->base) {
                    cc_error(c, M_POINTER_TYPE_EXPECTED);
                    return nullptr;
                }
                // Following the pointer first reduces -> to the case of a dot. The load made here
                // is taken off again below, where the structure's address is needed.
                t = cc_apply_type(c, t->base, tree);
            }
            if (c.tok != T_IDENT) {
                cc_error(c, M_IDENTIFIER_EXPECTED);
                return nullptr;
            }
            std::string member = c.tok_text;
            cc_next_token(c);
            SymbolRecord* m = (t->kind == TK_STRUCT || t->kind == TK_UNION)
                                  ? cc_find_in_list(c, t->members, member.c_str())
                                  : nullptr;
            if (!m) {
                cc_error(c, M_STRUCT_UNION_MEMBER_EXPECTED);
                return nullptr;
            }
            // A structure that is a load already has its address underneath. One that is not, such
            // as the result of a call, is wrapped in an OP_SVAL node that stands for its address.
            // The member's offset is added to either one.
            ExprNode* addr =
                (*tree)->op == OP_IND ? (*tree)->left : cc_make_node(c, OP_SVAL, *tree, nullptr);
            if (addr->op == OP_SVAL) {
                addr->kind = TK_PTR;
                addr->size = 2;
            }
            ExprNode* off = cc_make_const(c, m->value);
            set_type(off, &c.t_short);
            ExprNode* add = cc_make_node(c, OP_ADD, addr, off);
            add->kind = TK_PTR;
            add->size = 2;
            *tree = add;
            // A bit-field member becomes an OP_BITS node here, an array member decays, and other
            // members are loaded.
            t = cc_apply_type(c, m->type, tree);
        } else if (c.tok == T_LPAREN) {
            // Both a function and a pointer to one can be called, so f(1) and (*f)(1) end in the
            // same place.
            TypeRecord* ft = t->kind == TK_FUNC ? t
                             : (cc_is_pointer_kind(t->kind) && t->base && t->base->kind == TK_FUNC)
                                 ? t->base
                                 : nullptr;
            if (!ft) {
                cc_error(c, M_FUNCTION_TYPE_EXPECTED);
                return nullptr;
            }
            cc_next_token(c);
            ExprNode* callee = *tree;
            // Only a direct call has a name for the messages and a symbol that can say __pascal. A
            // call through a pointer has an empty name and the usual argument order.
            const char* name = callee->op == OP_GLOBAL && callee->name ? callee->name : "";
            bool pascal = callee->op == OP_GLOBAL && callee->sym && callee->sym->pascal;
            ExprNode* args =
                call_args(c, ft->members.first, ft->members.first != nullptr, name, pascal);
            ExprNode* n = cc_make_node(c, OP_CALL, callee, args);
            TypeRecord* rt = ft->base ? ft->base : &c.t_int;
            set_type(n, rt);
            *tree = n;
            cc_expect(c, T_RPAREN);
            t = rt;
        } else {
            break;
        }
    }
    return t;
}

// primary: constant | string | identifier | '(' expr ')' | '(' type-name ')' unary
TypeRecord* expr_primary(Cc& c, ExprNode** tree) {
    TypeRecord* t = nullptr;
    switch (c.tok) {
        case T_ICONST:
        case T_LCONST:
        case T_UICONST:
        case T_ULCONST: {
            t = c.tok == T_ICONST    ? &c.t_int
                : c.tok == T_LCONST  ? &c.t_long
                : c.tok == T_UICONST ? &c.t_uint
                                     : &c.t_ulong;
            *tree = cc_make_const(c, c.ival);
            set_type(*tree, t);
            cc_next_token(c);
            break;
        }
        case T_FCONST: {
            ExprNode* n = cc_make_node(c, OP_FCONST, nullptr, nullptr);
            n->fvalue = c.fval;
            set_type(n, &c.t_double);
            *tree = n;
            t = &c.t_double;
            cc_next_token(c);
            break;
        }
        case T_STRING: {
            ExprNode* n;
            // Under sizeof only the length counts, with one more for the terminating zero: "abc"
            // gives 4. The string is not stored, because no code will refer to it.
            if (c.sizeof_ctx > 0) {
                n = cc_make_node(c, OP_OBJSIZE, nullptr, nullptr);
                n->value = c.str_len + 1;
            } else {
                n = cc_make_node(c, OP_LABEL, nullptr, nullptr);
                n->value = cc_add_string(c, c.tok_text.data(), c.str_len);
                n->string_size = c.str_len + 1;
            }
            n->kind = TK_PTR;
            n->size = 2;
            *tree = n;
            t = &c.t_charptr;
            cc_next_token(c);
            break;
        }
        case T_LPAREN:
            cc_next_token(c);
            if (cc_is_type_name_start(c)) {
                TypeRecord* to = cc_type_name(c);
                cc_expect(c, T_RPAREN);
                ExprNode* op = nullptr;
                const int errors = c.errors;
                // The operand is a unary expression, so (char)a + b casts only a. Its postfix
                // operators were consumed on the way, which is why this path returns without
                // calling postfix.
                TypeRecord* from = cc_expr_unary(c, &op);
                if (!from) {
                    cc_error_unless_said(c, errors, M_IDENTIFIER_EXPECTED);
                    return nullptr;
                }
                *tree = op;
                return cc_convert(c, tree, from, to, true);
            }
            t = cc_expr_comma(c, tree);
            cc_expect(c, T_RPAREN);
            break;
        case T_IDENT:
            t = expr_identifier(c, tree);
            break;
        default:
            // No message is given: an absent expression is allowed in some places, and the caller
            // knows whether one was required.
            return nullptr;
    }
    return postfix(c, tree, t);
}

}  // namespace

// unary: ('+'|'-'|'~'|'!'|'&'|'*'|'++'|'--'|'sizeof') unary | postfix
TypeRecord* cc_expr_unary(Cc& c, ExprNode** tree) {
    // Each prefix operator and each parenthesis comes back through this method, so input with
    // thousands of them ends in the nesting error instead of exhausting the stack.
    NestGuard guard(c);
    int tok = c.tok;
    switch (tok) {
        case T_PLUS: {
            cc_next_token(c);
            return cc_expr_unary(c, tree);
        }
        case T_MINUS: {
            cc_next_token(c);
            TypeRecord* t = cc_expr_unary(c, tree);
            if (!t) return nullptr;
            // This is the same promotion as in promote, for a single operand: char to short if int
            // is 16 bits, otherwise char and short to long.
            if (c.opt.short_int) {
                if (is_char_kind(t->kind) && cc_convert(c, tree, t, &c.t_short, false))
                    t = &c.t_short;
            } else if ((is_char_kind(t->kind) || is_short_kind(t->kind)) &&
                       cc_convert(c, tree, t, &c.t_long, false)) {
                t = &c.t_long;
            }
            if (t->kind == TK_FLOAT && cc_convert(c, tree, t, &c.t_double, false)) t = &c.t_double;
            // Negating an unsigned variable gets a message, while a constant such as -1U is
            // accepted quietly.
            if (cc_is_unsigned_kind(t->kind) && !is_iconst(*tree))
                cc_error(c, M_UNARY_MINUS_OPERATOR_APPLIED);
            if (cc_is_pointer_kind(t->kind)) cc_error(c, M_TYPE_MISMATCH_80);
            ExprNode* n = cc_make_node(c, OP_NEG, *tree, nullptr);
            set_type(n, t);
            *tree = n;
            return t;
        }
        case T_INC:
        case T_DEC: {
            cc_next_token(c);
            TypeRecord* t = cc_expr_unary(c, tree);
            if (!t) return nullptr;
            if (!is_lvalue(*tree)) cc_error(c, M_LVALUE_REQUIRED);
            ExprNode* step = nullptr;
            if (!step_of(c, t, &step)) return nullptr;
            // Prefix ++ and -- are built as compound assignments with the step already scaled: ++p
            // on 6-byte elements is stored as p += 6 in bytes.
            ExprNode* n = cc_make_node(c, tok == T_INC ? OP_ADDASG : OP_SUBASG, *tree, step);
            set_type(n, t);
            *tree = n;
            return t;
        }
        case T_TILDE: {
            cc_next_token(c);
            TypeRecord* t = cc_expr_unary(c, tree);
            if (!t) return nullptr;
            if (!cc_is_integer_kind(t->kind)) cc_error(c, M_INTEGER_VALUED_TYPE_EXPECTED);
            // the operand is promoted as for unary minus (~ of an unsigned char is an int)
            if (c.opt.short_int) {
                // Under -Oni the complement of a char is computed in 8 bits.
                if (is_char_kind(t->kind) && !c.opt.no_promotion &&
                    cc_convert(c, tree, t, &c.t_short, false))
                    t = &c.t_short;
            } else if ((is_char_kind(t->kind) || is_short_kind(t->kind)) &&
                       cc_convert(c, tree, t, &c.t_long, false)) {
                t = &c.t_long;
            }
            ExprNode* n = cc_make_node(c, OP_COMPL, *tree, nullptr);
            set_type(n, t);
            *tree = n;
            return t;
        }
        case T_NOT: {
            cc_next_token(c);
            TypeRecord* t = cc_expr_unary(c, tree);
            if (!t) return nullptr;
            cc_check_condition(c, t);
            ExprNode* n = cc_make_node(c, OP_LNOT, *tree, nullptr);
            set_type(n, &c.t_int);
            *tree = n;
            return &c.t_int;
        }
        case T_AND: {
            cc_next_token(c);
            TypeRecord* t = cc_expr_unary(c, tree);
            if (!t) return nullptr;
            ExprNode* n = *tree;
            // A function or an array is already represented by its address, so the & is reported
            // as superfluous and the operand is returned unchanged.
            if (is_function_value(t)) {
                cc_error(c, M_OPERATOR_FUNCTION_IGNORED);
                return t;
            }
            if (is_array(t)) {
                cc_error(c, M_OPERATOR_ARRAY_IGNORED);
                return t;
            }
            if (n->op == OP_IND) {
                ExprNode* a = n->left;
                if (a->op == OP_FRAME) {
                    // A variable whose address is taken cannot stay in a register, so it is
                    // removed from the list. The last entry moves into the gap, so the order of
                    // the list is not kept, and the loop has to stop there.
                    for (int i = 0; i < c.register_count; ++i)
                        if (c.register_vars[i] == a->value) {
                            c.register_vars[i] = c.register_vars[--c.register_count];
                            cc_error_args(c, M_ILLEGAL_OPERATOR_REGISTER_VARIABLE,
                                          a->sym && a->sym->name ? a->sym->name : "");
                            break;
                        }
                }
                // Taking the address undoes the load: the tree under it is the result, and only a
                // pointer type is wrapped around t.
                TypeRecord* p = cc_make_type(c, TK_PTR, 2);
                p->base = t;
                p->permanent = 0;
                *tree = a;
                return p;
            }
            if (n->op == OP_BITS) {
                cc_error(c, M_ILLEGAL_OPERATOR_BITFIELDS);
                // Neither a bit field nor a plain value has an address; after the message the
                // operand's own type is returned.
                return t;
            }
            cc_error(c, M_LVALUE_REQUIRED);
            return t;
        }
        case T_STAR: {
            cc_next_token(c);
            TypeRecord* t = cc_expr_unary(c, tree);
            if (!t) return nullptr;
            TypeRecord* target = t;
            // A pointer to a function gives the function type without a load, and applying * to a
            // function gives it back unchanged, so **f calls the same function as f.
            if (cc_is_pointer_kind(t->kind) && t->base)
                target = t->base;
            else if (t->kind == TK_FUNC)
                return t;
            else
                cc_error(c, M_ILLEGAL_POINTER_REFERENCE);
            return cc_apply_type(c, target, tree);
        }
        case K_SIZEOF: {
            cc_next_token(c);
            int32_t size = -1;
            bool bad = false;
            bool done = false;
            if (c.tok == T_LPAREN) {
                cc_next_token(c);
                if (cc_is_type_name_start(c)) {
                    TypeRecord* t = cc_type_name(c);
                    size = t->size;
                    if (t->kind == TK_FUNC) bad = true;
                    cc_expect(c, T_RPAREN);
                    done = true;
                } else {
                    ++c.sizeof_ctx;
                    ExprNode* e = nullptr;
                    TypeRecord* t = cc_expr_comma(c, &e);
                    cc_expect(c, T_RPAREN);
                    // What follows the parenthesis still belongs to the operand: sizeof (a)[0]
                    // asks for one element, not for a. It has to be parsed before the counter is
                    // lowered.
                    if (t) t = postfix(c, &e, t);
                    // Lowered ahead of the test for failure, so that a bad operand does not leave
                    // later expressions in sizeof mode.
                    --c.sizeof_ctx;
                    if (!t) return nullptr;
                    // If the root is still the size node, the operand was a whole array or string
                    // and the node has the full size. Otherwise the type tells: for ten shorts a
                    // gives 20 and a[0] gives 2.
                    if (e->op == OP_OBJSIZE)
                        size = e->value;
                    else
                        size = t->size;
                    // Bit fields and functions have no size. The result is still a constant, so
                    // parsing goes on after the message.
                    if (e->op == OP_BITS || is_function_value(t)) bad = true;
                    done = true;
                }
            }
            if (!done) {
                ++c.sizeof_ctx;
                ExprNode* e = nullptr;
                TypeRecord* t = cc_expr_unary(c, &e);
                --c.sizeof_ctx;
                if (!t) return nullptr;
                if (e->op == OP_OBJSIZE)
                    size = e->value;
                else
                    size = t->size;
                if (e->op == OP_BITS || is_function_value(t)) bad = true;
            }
            if (size < 0 || bad) {
                cc_error(c, M_ILLEGAL_SIZEOF_OPERATION);
                // An unknown size becomes 0, so the message for a zero size follows the first one.
                if (size < 0) size = 0;
            }
            if (size == 0) cc_error(c, M_SIZEOF_VALUE_ZERO);
            if (size > 65535) cc_error(c, M_SIZEOF_VALUE_GREATER_THAN);
            *tree = cc_make_const(c, size);
            // The operand's tree is not linked into the result, so sizeof produces no code for it
            // and its side effects do not happen.
            set_type(*tree, &c.t_uint);
            return &c.t_uint;
        }
        default:
            return expr_primary(c, tree);
    }
}

namespace {

using Level = TypeRecord* (*)(Cc&, ExprNode**);

// Skips the operator token and parses its right operand; a missing operand is reported.
TypeRecord* right_operand(Cc& c, Level next, ExprNode** r) {
    cc_next_token(c);
    const int errors = c.errors;
    TypeRecord* rt = next(c, r);
    if (!rt) cc_error_unless_said(c, errors, M_IDENTIFIER_EXPECTED);
    return rt;
}

// Makes *tree the left operand of a new node of type t; returns t.
TypeRecord* join(Cc& c, int op, ExprNode** tree, ExprNode* r, TypeRecord* t) {
    // Must come after the conversions, because they may put a new root on the left tree, and that
    // root is what has to become the operand.
    ExprNode* n = cc_make_node(c, op, *tree, r);
    set_type(n, t);
    *tree = n;
    return t;
}

// multiplicative: unary { ('*'|'/'|'%') unary }
TypeRecord* expr_multiplicative(Cc& c, ExprNode** tree) {
    TypeRecord* lt = cc_expr_unary(c, tree);
    // Each round takes the tree built so far as its left operand, which makes a / b * c mean (a /
    // b) * c.
    while (lt && (c.tok == T_STAR || c.tok == T_SLASH || c.tok == T_PERCENT)) {
        int op = c.tok == T_STAR ? OP_MUL : c.tok == T_SLASH ? OP_DIV : OP_MOD;
        ExprNode* r = nullptr;
        TypeRecord* rt = right_operand(c, cc_expr_unary, &r);
        if (!rt) return nullptr;
        if (is_aggregate(lt) || is_aggregate(rt)) cc_error(c, M_ILLEGAL_OPERATION_STRUCT_UNION);
        TypeRecord* t = usual_conversions(c, lt, rt, tree, &r);
        lt = join(c, op, tree, r, t);
    }
    return lt;
}

// additive: multiplicative { ('+'|'-') multiplicative }
TypeRecord* expr_additive(Cc& c, ExprNode** tree) {
    TypeRecord* lt = expr_multiplicative(c, tree);
    while (lt && (c.tok == T_PLUS || c.tok == T_MINUS)) {
        int op = c.tok == T_PLUS ? OP_ADD : OP_SUB;
        ExprNode* r = nullptr;
        TypeRecord* rt = right_operand(c, expr_multiplicative, &r);
        if (!rt) return nullptr;
        bool lp = cc_is_pointer_kind(lt->kind), rp = cc_is_pointer_kind(rt->kind);
        // The byte distance is cast to short and divided by the element size: addresses 112 and
        // 100 with 6-byte elements give 12 / 6 = 2. Pointers to targets of different size do not
        // come here and go on to the conversions below.
        if (op == OP_SUB && lp && rp && lt->base && rt->base && lt->base->size == rt->base->size) {
            ExprNode* d = cc_make_node(c, OP_SUB, *tree, r);
            d->kind = TK_PTR;
            d->size = 2;
            cc_convert(c, &d, lt, &c.t_short, true);
            int sz = lt->base->size;
            ExprNode* k = cc_make_const(c, sz);
            set_type(k, &c.t_short);
            ExprNode* n = cc_make_node(c, OP_DIV, d, k);
            set_type(n, &c.t_short);
            *tree = n;
            lt = &c.t_short;
            continue;
        }
        // Covers pointer + integer, pointer - integer and integer + pointer. An integer minus a
        // pointer has no meaning and falls through to the conversions, which report it.
        if (lp != rp && (lp || op == OP_ADD)) {
            ExprNode** ip = lp ? &r : tree;
            TypeRecord* it = lp ? rt : lt;
            TypeRecord* pt = lp ? lt : rt;
            if (!cc_is_integer_kind(it->kind)) {
                cc_error(c, M_INTEGER_VALUED_TYPE_EXPECTED);
                return nullptr;
            }
            ExprNode* m = scaled_index(c, *ip, it, pt, false);
            // The pointer goes to the left even for 2 + p. target_symbol relies on this when it
            // looks for the object by following left.
            ExprNode* n = lp ? cc_make_node(c, op, *tree, m) : cc_make_node(c, op, r, m);
            n->kind = TK_PTR;
            n->size = 2;
            *tree = n;
            lt = pt;
            continue;
        }
        if (is_aggregate(lt) || is_aggregate(rt)) cc_error(c, M_ILLEGAL_OPERATION_STRUCT_UNION);
        // -Oni balances the operands without promoting them first, so two chars are added as
        // chars.
        TypeRecord* t = c.opt.no_promotion ? balance_types(c, lt, rt, tree, &r)
                                           : usual_conversions(c, lt, rt, tree, &r);
        if (!t) t = lt;
        lt = join(c, op, tree, r, t);
    }
    return lt;
}

// shift: additive { ('<<'|'>>') additive }
TypeRecord* expr_shift(Cc& c, ExprNode** tree) {
    TypeRecord* lt = expr_additive(c, tree);
    while (lt && (c.tok == T_SHL || c.tok == T_SHR)) {
        int op = c.tok == T_SHL ? OP_SHL : OP_SHR;
        ExprNode* r = nullptr;
        TypeRecord* rt = right_operand(c, expr_additive, &r);
        if (!rt) return nullptr;
        if (is_aggregate(lt) || is_aggregate(rt)) {
            cc_error(c, M_ILLEGAL_OPERATION_STRUCT_UNION);
            return nullptr;
        }
        // Looks at the root as parsed, before a conversion can put a cast on top of it.
        if (r->op == OP_NEG) cc_error(c, M_SHIFT_COUNT_NEGATED);
        // The shift has the type of its promoted left operand; the count only says how far
        // (-Oni keeps both operands narrow instead).
        TypeRecord* t = lt;
        if (c.opt.no_promotion) {
            t = balance_types(c, lt, rt, tree, &r);
            if (!t) t = lt;
        } else {
            promote(c, tree, t);
            if (cc_is_integer_kind(t->kind) && cc_is_integer_kind(rt->kind) && rt->kind != t->kind)
                conv(c, &r, rt, t);
        }
        if (!cc_is_integer_kind(t->kind)) cc_error(c, M_INTEGER_VALUED_TYPE_EXPECTED);
        lt = join(c, op, tree, r, t);
    }
    return lt;
}

// One left-associative level whose operands are balanced.
TypeRecord* balanced_level(Cc& c, ExprNode** tree, Level next, const int* toks, const int* ops,
                           int n_ops, bool int_result, bool need_integer) {
    // One loop serves the comparison and bitwise levels: next parses the operands, toks and ops
    // pair each token with its operator by position, and the two flags tell comparisons from
    // bitwise operators.
    TypeRecord* lt = next(c, tree);
    for (;;) {
        if (!lt) return nullptr;
        int k = 0;
        while (k < n_ops && c.tok != toks[k]) ++k;
        if (k == n_ops) return lt;
        ExprNode* r = nullptr;
        TypeRecord* rt = right_operand(c, next, &r);
        if (!rt) return nullptr;
        if (is_aggregate(lt) || is_aggregate(rt)) {
            cc_error(c, M_ILLEGAL_OPERATION_STRUCT_UNION);
            return nullptr;
        }
        TypeRecord* t = balance_types(c, lt, rt, tree, &r);
        if (!t) t = lt;
        if (need_integer && !cc_is_integer_kind(t->kind))
            cc_error(c, M_INTEGER_VALUED_TYPE_EXPECTED);
        // The operands were balanced in their own type, but the answer of a comparison is an int.
        // In a < b < c that int is then compared with c.
        if (int_result) t = &c.t_int;
        lt = join(c, ops[k], tree, r, t);
    }
}

// relational: shift { ('<'|'<='|'>'|'>=') shift }
TypeRecord* expr_relational(Cc& c, ExprNode** tree) {
    static const int toks[] = {T_LT, T_LE, T_GT, T_GE};
    static const int ops[] = {OP_LT, OP_LE, OP_GT, OP_GE};
    // The last two arguments say that the result is int and that operands need not be integers, so
    // pointers and floating values can be compared. The bitwise levels pass the opposite.
    return balanced_level(c, tree, expr_shift, toks, ops, 4, true, false);
}

// equality: relational { ('=='|'!=') relational }
TypeRecord* expr_equality(Cc& c, ExprNode** tree) {
    static const int toks[] = {T_EQ, T_NE};
    static const int ops[] = {OP_EQ, OP_NE};
    return balanced_level(c, tree, expr_relational, toks, ops, 2, true, false);
}

// and: equality { '&' equality }
TypeRecord* expr_bitand(Cc& c, ExprNode** tree) {
    static const int toks[] = {T_AND};
    static const int ops[] = {OP_AND};
    return balanced_level(c, tree, expr_equality, toks, ops, 1, false, true);
}

// exclusive-or: and { '^' and }
TypeRecord* expr_bitxor(Cc& c, ExprNode** tree) {
    static const int toks[] = {T_CARET};
    static const int ops[] = {OP_XOR};
    return balanced_level(c, tree, expr_bitand, toks, ops, 1, false, true);
}

// inclusive-or: exclusive-or { '|' exclusive-or }
TypeRecord* expr_bitor(Cc& c, ExprNode** tree) {
    static const int toks[] = {T_OR};
    static const int ops[] = {OP_OR};
    return balanced_level(c, tree, expr_bitxor, toks, ops, 1, false, true);
}

TypeRecord* logical_level(Cc& c, ExprNode** tree, Level next, int tok, int op) {
    TypeRecord* lt = next(c, tree);
    while (lt && c.tok == tok) {
        ExprNode* r = nullptr;
        TypeRecord* rt = right_operand(c, next, &r);
        if (!rt) return nullptr;
        // The operands are not brought to a common type, since each is tested against zero by
        // itself. The right one is checked only if the left passed, so a pair of bad operands
        // gives one message.
        if (cc_check_condition(c, lt)) cc_check_condition(c, rt);
        lt = join(c, op, tree, r, &c.t_int);
    }
    return lt;
}

// logical-and: inclusive-or { '&&' inclusive-or }
TypeRecord* expr_logand(Cc& c, ExprNode** tree) {
    return logical_level(c, tree, expr_bitor, T_ANDAND, OP_LAND);
}

// logical-or: logical-and { '||' logical-and }
TypeRecord* expr_logor(Cc& c, ExprNode** tree) {
    return logical_level(c, tree, expr_logand, T_OROR, OP_LOR);
}

// The lowest and highest value an operand may have: a constant's own, else its type's.
void value_range(const ExprNode* n, int kind, int64_t* lo, int64_t* hi) {
    // For a constant the range is the single value, read as unsigned if its kind is. The bounds
    // are 64 bits wide so that an unsigned long and a negative value can be compared correctly.
    if (is_iconst(n)) {
        *lo = *hi = cc_is_unsigned_kind(kind) ? static_cast<uint32_t>(n->value) : n->value;
        return;
    }
    switch (kind) {
        case TK_CHAR:
            *lo = -128, *hi = 127;
            break;
        case TK_UCHAR:
            *lo = 0, *hi = 255;
            break;
        case TK_SHORT:
            *lo = -32768, *hi = 32767;
            break;
        case TK_USHORT:
            *lo = 0, *hi = 65535;
            break;
        case TK_ULONG:
            *lo = 0, *hi = 4294967295;
            break;
        default:
            *lo = INT32_MIN, *hi = INT32_MAX;
            break;
    }
}

// A leaf that stands for a value of the type, to ask the conversions for a type alone.
ExprNode* type_leaf(Cc& c, const TypeRecord* t) {
    // The leaf is deliberately not a constant: the conversions would fold one and apply their
    // rules about fitting values. These leaves are thrown away afterwards.
    ExprNode* n = cc_make_node(c, OP_FRAME, nullptr, nullptr);
    set_type(n, t);
    return n;
}

// E1 op= E2 of arithmetic operands. C computes E1 op E2 in the usual arithmetic conversions and
// converts the result to E1's type. Where converting E2 to E1's type first gives the same value
// (a modular + - * & | ^ of integers, a quotient of a divisor E1's type holds, a float target,
// a shift count) the right side is converted to E1's type and the short forms apply; otherwise
// the right side gets the type of the operation, which the node keeps for the code generator.
// Returns the type the right side is to have.
TypeRecord* compound_type(Cc& c, int op, const ExprNode* left, TypeRecord* lt, ExprNode* r,
                          TypeRecord* rt) {
    const bool integer_op =
        op != OP_ADDASG && op != OP_SUBASG && op != OP_MULASG && op != OP_DIVASG;
    if (integer_op && (!cc_is_integer_kind(lt->kind) || !cc_is_integer_kind(rt->kind))) {
        cc_error(c, M_INTEGER_VALUED_TYPE_EXPECTED);
        return lt;
    }
    // A shift is computed in the target's type whatever type the count has, and a floating target
    // takes the right side converted to itself.
    if (op == OP_SHLASG || op == OP_SHRASG || !cc_is_integer_kind(lt->kind)) return lt;
    const bool modular = op != OP_DIVASG && op != OP_MODASG;
    // For these operators the low bits of the result depend only on the low bits of the operands.
    // Adding 300 to an unsigned char of 10 gives 310, which is stored as 54; converting 300 first
    // gives 44, and 10 + 44 is 54 too. Division and remainder lack this property.
    if (modular && cc_is_integer_kind(rt->kind)) return lt;
    // A bit field narrower than int takes part as an int: every value it holds fits.
    TypeRecord* vt = left->op == OP_BITS && left->bit_width < c.opt.int_bits ? &c.t_int : lt;
    ExprNode* l = type_leaf(c, vt);
    ExprNode* k = type_leaf(c, rt);
    // Only the type that comes out matters here; the real operands are not touched.
    TypeRecord* ct = usual_conversions(c, vt, rt, &l, &k);
    if (!ct || ct->kind == lt->kind) return lt;
    if (cc_is_integer_kind(rt->kind)) {
        TypeRecord* pt = vt;
        ExprNode* p = type_leaf(c, vt);
        promote(c, &p, pt);
        int64_t rlo, rhi, llo, lhi;
        value_range(r, rt->kind, &rlo, &rhi);
        value_range(nullptr, lt->kind, &llo, &lhi);
        // Dividing in the narrow type is right if the left side's promotion is already the type of
        // the operation and each possible divisor fits the target. With a 16-bit int, a signed
        // char divided by 10 stays a char operation, but divided by 200 it does not, as 200
        // exceeds 127, and the short type is returned.
        if (pt->kind == ct->kind && rlo >= llo && rhi <= lhi) return lt;
    }
    return ct;
}

int assign_op(int tok) {
    if (tok == T_ASSIGN) return OP_ASSIGN;
    const CompoundAssign* a = cc_compound_by_tok(tok);
    // A token that is no assignment operator gives -1, which cc_expr_assign takes as the end of
    // the expression.
    return a ? a->op : -1;
}

}  // namespace

// conditional: logical-or [ '?' expr ':' conditional ]
TypeRecord* cc_expr_cond(Cc& c, ExprNode** tree) {
    NestGuard guard(c);
    TypeRecord* t = expr_logor(c, tree);
    if (!t || c.tok != T_QUEST) return t;
    cc_check_condition(c, t);
    cc_next_token(c);
    ExprNode* a = nullptr;
    int errors = c.errors;
    // Between ? and : a whole comma expression may stand, while the last part is again a
    // conditional. That makes a ? b : c ? d : e group as a ? b : (c ? d : e).
    TypeRecord* at = cc_expr_comma(c, &a);
    if (!at) {
        cc_error_unless_said(c, errors, M_IDENTIFIER_EXPECTED);
        return nullptr;
    }
    cc_expect(c, T_COLON);
    ExprNode* b = nullptr;
    errors = c.errors;
    TypeRecord* bt = cc_expr_cond(c, &b);
    if (!bt) {
        cc_error_unless_said(c, errors, M_IDENTIFIER_EXPECTED);
        return nullptr;
    }
    // If one alternative is void the other is cast to void too, so that balance_types meets equal
    // kinds and does not report a mismatch.
    if (at->kind == TK_VOID && bt->kind != TK_VOID) {
        if (cc_convert(c, &b, bt, &c.t_void, false)) bt = &c.t_void;
    } else if (bt->kind == TK_VOID && at->kind != TK_VOID) {
        if (cc_convert(c, &a, at, &c.t_void, false)) at = &c.t_void;
    }
    TypeRecord* rt = balance_types(c, at, bt, &a, &b);
    if (!rt) rt = at;
    // A node has only two children, so both alternatives are paired under an OP_ARG node, which
    // becomes the right child.
    ExprNode* pair = cc_make_node(c, OP_ARG, a, b);
    set_type(pair, rt);
    ExprNode* n = cc_make_node(c, OP_COND, *tree, pair);
    set_type(n, rt);
    *tree = n;
    return rt;
}

// assignment: conditional [ assignment-operator assignment ]
TypeRecord* cc_expr_assign(Cc& c, ExprNode** tree) {
    NestGuard guard(c);
    // The left side is parsed as a conditional, so the grammar accepts more than can be assigned
    // to; the lvalue test further down rejects the rest.
    TypeRecord* lt = cc_expr_cond(c, tree);
    if (!lt) return nullptr;
    int op = assign_op(c.tok);
    if (op >= 0) {
        cc_next_token(c);
        ExprNode* r = nullptr;
        const int errors = c.errors;
        // Recursing on the right side makes a = b = c group as a = (b = c).
        TypeRecord* rt = cc_expr_assign(c, &r);
        if (!rt) {
            cc_error_unless_said(c, errors, M_EXPRESSION_EXPECTED);
            return nullptr;
        }
        // A pointer moves by an integer only, and only a pointer moves.
        if ((op == OP_ADDASG || op == OP_SUBASG) &&
            (cc_is_pointer_kind(lt->kind) ? !cc_is_integer_kind(rt->kind)
                                          : cc_is_pointer_kind(rt->kind))) {
            cc_error(c, M_INTEGER_VALUED_TYPE_EXPECTED);
            return nullptr;
        }
        if ((op == OP_ADDASG || op == OP_SUBASG) && cc_is_pointer_kind(lt->kind)) {
            // The integer is scaled here to bytes, so p += 3 on 6-byte elements adds 18. It is
            // then given the pointer's own type, which lets the general conversion below pass it
            // without a message.
            ExprNode* m = scaled_index(c, r, rt, lt, true);
            cc_convert(c, &m, &c.t_short, lt, true);
            r = m;
            rt = lt;
        }
        if (!is_lvalue(*tree)) cc_error(c, M_LVALUE_REQUIRED);
        if (rt->kind == TK_VOID) cc_error(c, M_VOID_ILLEGAL_ALL_TYPES);
        TypeRecord* to = lt;
        // Only compound operators on two arithmetic operands need a separate type for the
        // computation. A plain assignment converts straight to the target's type.
        if (op != OP_ASSIGN && cc_is_arith_kind(lt->kind) && cc_is_arith_kind(rt->kind))
            to = compound_type(c, op, *tree, lt, r, rt);
        if (!cc_convert(c, &r, rt, to, false)) return nullptr;
        ExprNode* n = cc_make_node(c, op, *tree, r);
        set_type(n, lt);
        // The node's type is the target's, and this field records the wider type to compute in.
        // The kind is stored plus one because kinds start at 0, so that a recorded kind cannot be
        // mistaken for zero.
        if (to != lt) n->compute_kind = static_cast<uint8_t>(to->kind + 1);
        *tree = n;
    }
    ExprNode* root = *tree;
    // The test stands outside the branch above because ++ and -- arrive here without an assignment
    // token. A member or element of a const object is traced back to the object, so s.b = 1 is
    // reported if s is const.
    if (root && (root->op == OP_ASSIGN || root->op == OP_ADDASG || root->op == OP_SUBASG ||
                 root->op == OP_POSTINC || root->op == OP_POSTDEC)) {
        const SymbolRecord* s = target_symbol(root->left);
        if (s && s->is_const) cc_error(c, M_L_VALUE_DECLARED_CONSTANT);
    }
    return lt;
}

// expression: assignment [ ',' expression ]
TypeRecord* cc_expr_comma(Cc& c, ExprNode** tree) {
    NestGuard guard(c);
    TypeRecord* t = cc_expr_assign(c, tree);
    if (!t || c.tok != T_COMMA) return t;
    cc_next_token(c);
    ExprNode* r = nullptr;
    const int errors = c.errors;
    // The rest of the list is parsed by recursion, and the value and type are those of the last
    // expression. Lists whose commas separate items, such as call arguments, use cc_expr_assign
    // instead.
    TypeRecord* rt = cc_expr_comma(c, &r);
    if (!rt) {
        cc_error_unless_said(c, errors, M_IDENTIFIER_EXPECTED);
        return nullptr;
    }
    ExprNode* n = cc_make_node(c, OP_COMMA, *tree, r);
    set_type(n, rt);
    *tree = n;
    return rt;
}

TypeRecord* cc_expr_or_none(Cc& c, ExprNode** tree) {
    TypeRecord* t = cc_expr_comma(c, tree);
    // A parse that failed midway may have left part of a tree behind. Clearing it means the caller
    // can go by the tree alone.
    if (!t) *tree = nullptr;
    return t;
}

// Like the method above, but it stops at a comma and leaves it as the current token.
TypeRecord* cc_assign_or_none(Cc& c, ExprNode** tree) {
    TypeRecord* t = cc_expr_assign(c, tree);
    if (!t) *tree = nullptr;
    return t;
}

int32_t cc_const_expr(Cc& c) {
    ExprNode* e = nullptr;
    if (!cc_expr_assign(c, &e) || !e) {
        cc_error(c, M_ILLEGAL_CONSTANT_INTEGER_EXPRESSION);
        // Both failures return 1 after their message, so the value alone does not tell the caller
        // that something went wrong.
        return 1;
    }
    // The parser leaves operators in the tree; folding is what turns 2 * 3 + 1 into the single
    // constant 7 that the test below asks for.
    cc_simplify_expr(c, &e);
    if (e->op != OP_ICONST) {
        cc_error(c, M_CONSTANT_EXPRESSION_EXPECTED);
        return 1;
    }
    return e->value;
}

// Unlike cc_const_expr it accepts a floating constant too, and it returns 0 on failure. The result
// is a bit pattern: 3000000000 comes back as -1294967296, to be read as unsigned by the caller.
int32_t cc_const_unsigned(Cc& c) {
    ExprNode* e = nullptr;
    if (!cc_expr_assign(c, &e) || !e) {
        cc_error(c, M_ILLEGAL_CONSTANT_INTEGER_EXPRESSION);
        return 0;
    }
    cc_simplify_expr(c, &e);
    int32_t v = 0;
    if (!cc_tree_unsigned(e, &v)) cc_error(c, M_CONSTANT_EXPRESSION_EXPECTED);
    return v;
}

// The tree must not be null and should already be folded. On false the output is left as it was,
// which is why the callers set it beforehand.
bool cc_tree_unsigned(const ExprNode* e, int32_t* out) {
    if (e->op == OP_ICONST) {
        *out = e->value;
        return true;
    }
    if (e->op != OP_FCONST) return false;
    double v = e->fvalue;
    // The same limits as in cc_convert, for the same reason: the value is tested before the cast,
    // and what does not fit in 32 bits becomes 0, here without a message.
    if (std::isnan(v) || v >= 4294967296.0 || v <= -2147483649.0)
        *out = 0;
    else
        *out = v >= 2147483648.0 ? static_cast<int32_t>(static_cast<uint32_t>(v))
                                 : static_cast<int32_t>(v);
    return true;
}

double cc_const_float(Cc& c) {
    ExprNode* e = nullptr;
    if (!cc_expr_assign(c, &e) || !e) {
        cc_error(c, M_ILLEGAL_FLOATING_POINT_CONSTANT);
        return 0;
    }
    cc_simplify_expr(c, &e);
    double v = 0;
    // An integer constant is accepted where a floating one is expected, so 1 serves as 1.0.
    // Anything that did not fold gives the message and 0.
    if (!cc_tree_float(e, &v)) cc_error(c, M_FLOATING_POINT_CONSTANT_EXPECTED);
    return v;
}

bool cc_tree_float(const ExprNode* e, double* out) {
    if (e->op == OP_FCONST)
        *out = e->fvalue;
    else if (e->op == OP_ICONST)
        *out = cc_is_unsigned_kind(e->kind) ? static_cast<double>(static_cast<uint32_t>(e->value))
                                            : static_cast<double>(e->value);
    else
        return false;
    return true;
}

}  // namespace ccomp
