// Tree simplification: constant folding, identities, strength reduction, offset gathering.
#include <cmath>
#include <cstring>

#include "ccomp/ccomp.h"

namespace ccomp {

namespace {

// Null counts as not constant here, so callers can test an operand link without checking it first.
bool is_i(const ExprNode* n) { return n && n->op == OP_ICONST; }
bool is_f(const ExprNode* n) { return n && n->op == OP_FCONST; }
bool is_unsigned_node(const ExprNode* n) { return cc_is_unsigned_kind(n->kind); }

// Both spellings of an all-ones constant are accepted, because the node may hold it sign-extended
// or zero-extended: a 16-bit mask may be stored as 65535 or as -1. Kinds outside the list,
// pointers among them, give false, so their masks are left in the tree.
bool all_ones(const ExprNode* n) {
    if (!is_i(n)) return false;
    switch (n->kind) {
        case TK_CHAR:
        case TK_UCHAR:
            return n->value == 255 || n->value == -1;
        case TK_SHORT:
        case TK_USHORT:
            return n->value == 65535 || n->value == -1;
        case TK_LONG:
        case TK_ULONG:
            return n->value == -1;
        default:
            return false;
    }
}

// Kind, size and position come from `like`, so the constant can take the place of that node. The
// value is not cut to the kind here; a caller whose result may exceed it runs cc_truncate_to_kind
// first.
ExprNode* new_const(Cc& c, int32_t v, const ExprNode* like) {
    ExprNode* k = cc_make_const(c, v);
    if (like) {
        k->kind = like->kind;
        k->size = like->size;
        k->pos = like->pos;
    }
    return k;
}

// Replaces *ref with the pair (keep, 0), typed like the old node. The result is known to be zero,
// but the operand must stay in the tree because it may have side effects: f() * 0 still has to
// call f.
void make_comma(Cc& c, ExprNode** ref, ExprNode* keep) {
    ExprNode* n = *ref;
    ExprNode* zero = new_const(c, 0, n);
    ExprNode* comma = cc_make_node(c, OP_COMMA, keep, zero);
    comma->kind = n->kind;
    comma->size = n->size;
    comma->pos = n->pos;
    *ref = comma;
}

// Both operands must be constants of the same sort. An integer paired with a float is not folded,
// since cc_fold_const picks its arithmetic from the left operand alone and reads the right one in
// the same way.
bool binary_folds(const ExprNode* n) {
    return (is_i(n->left) && is_i(n->right)) || (is_f(n->left) && is_f(n->right));
}

}  // namespace

// Gives the value as an object of this kind would hold it, extended back to 32 bits. Signed kinds
// sign-extend and the others zero-extend: 200 becomes -56 as TK_CHAR and stays 200 as TK_UCHAR;
// 40000 becomes -25536 as TK_SHORT. Kinds not listed keep all 32 bits.
int32_t cc_truncate_to_kind(int32_t v, int kind) {
    switch (kind) {
        case TK_CHAR:
            return static_cast<int8_t>(v & 0xFF);
        case TK_UCHAR:
            return v & 0xFF;
        case TK_SHORT:
            return static_cast<int16_t>(v & 0xFFFF);
        case TK_USHORT:
        case TK_PTR:
            return v & 0xFFFF;
        case TK_FARPTR:
            return v & 0xFFFFFF;
        default:
            return v;
    }
}

// The exponent of a power of two, from 1 to 31, or -1 for anything else. 0 and 1 also give -1, so
// callers that test for > 0 never create a shift by zero. For example, 8 gives 3, and 12 gives -1
// because 12 & 11 is 8.
int cc_log2(uint32_t value) {
    if (value < 2 || (value & (value - 1))) return -1;
    int n = 0;
    while (value > 1) {
        value >>= 1;
        ++n;
    }
    return n;
}

// Only the links change places and the operator is untouched, so the caller must know that the
// operator commutes or adjust it itself.
void cc_swap_operands(ExprNode* n) {
    ExprNode* t = n->left;
    n->left = n->right;
    n->right = t;
}

// A cautious test: 1 means that the two trees were recognised as the same operand, 0 only that
// they were not. Two identical sums therefore give 0. Indirections are compared through their
// address trees, and globals by the text of their names, with a missing name never matching.
int cc_same_operand(const ExprNode* a, const ExprNode* b) {
    if (!a || !b || a->op != b->op) return 0;
    switch (a->op) {
        case OP_ICONST:
        case OP_LABEL:
        case OP_FRAME:
            return a->value == b->value;
        case OP_GLOBAL:
            return a->name && b->name && std::string_view(a->name) == b->name;
        case OP_IND:
        case OP_BITS:
            return cc_same_operand(a->left, b->left);
        default:
            return 0;
    }
}

namespace {

// A tree is simplified more than once (conversions, then the whole body): warn once per node.
void fold_warning(Cc& c, ExprNode* n, int number, const char* arg) {
    // The mark sits on the node itself. That works because cc_fold_const leaves *ref alone
    // whenever it warns, so the next pass meets the same node again.
    if (n->fold_reported) return;
    n->fold_reported = 1;
    if (arg)
        cc_error_args(c, number, arg);
    else
        cc_error(c, number);
}

}  // namespace

// Replaces *ref with a new constant node computed from constant operands. The left operand must be
// a constant and, for a binary operator, the right one must be a constant of the same sort. When
// the operation cannot be done (zero divisor, unsupported operator) it warns and returns with *ref
// unchanged.
void cc_fold_const(Cc& c, ExprNode** ref) {
    ExprNode* n = *ref;
    bool unary = n->op == OP_NEG || n->op == OP_LNOT || n->op == OP_COMPL;
    const ExprNode* l = n->left;
    // For a unary operator the right link is ignored, and the value standing in for it below is
    // zero.
    const ExprNode* r = unary ? nullptr : n->right;
    if (is_f(l)) {
        double a = l->fvalue, b = r ? r->fvalue : 0;
        double v = 0;
        bool as_int = false;
        switch (n->op) {
            case OP_ADD:
                v = a + b;
                break;
            case OP_SUB:
                v = a - b;
                break;
            case OP_MUL:
                v = a * b;
                break;
            case OP_DIV:
                // The division stays in the tree after the warning, so no infinity or NaN is
                // produced from a zero divisor.
                if (b == 0.0) {
                    fold_warning(c, n, 127, nullptr);
                    return;
                }
                v = a / b;
                break;
            case OP_NEG:
                v = -a;
                break;
            case OP_EQ:
                v = a == b;
                as_int = true;
                break;
            case OP_NE:
                v = a != b;
                as_int = true;
                break;
            case OP_LNOT:
                v = a == 0.0;
                as_int = true;
                break;
            case OP_LT:
                v = a < b;
                as_int = true;
                break;
            case OP_LE:
                v = a <= b;
                as_int = true;
                break;
            case OP_GT:
                v = a > b;
                as_int = true;
                break;
            case OP_GE:
                v = a >= b;
                as_int = true;
                break;
            case OP_LAND:
                v = a != 0.0 && b != 0.0;
                as_int = true;
                break;
            case OP_LOR:
                v = a != 0.0 || b != 0.0;
                as_int = true;
                break;
            default:
                fold_warning(c, n, 128, "FLOAT");
                return;
        }
        // Comparisons and logical operators on floats yield an integer node holding 0 or 1.
        // Arithmetic results are rounded to single precision at each fold, so a chain of folds
        // does not carry the extra digits of the host's double.
        if (as_int) {
            *ref = new_const(c, static_cast<int32_t>(v), n);
        } else {
            ExprNode* f = cc_make_node(c, OP_FCONST, nullptr, nullptr);
            f->fvalue = cc_round_float(v);
            f->kind = n->kind;
            f->size = n->size;
            f->pos = n->pos;
            *ref = f;
        }
        return;
    }
    // Signedness is taken from the left operand. Only 4-byte unsigned and pointer kinds need the
    // unsigned path: a 16-bit unsigned value, as cc_truncate_to_kind leaves it, lies in 0 to 65535
    // and behaves the same in signed 32-bit arithmetic.
    bool is_ulong = l->kind == TK_ULONG || cc_is_pointer_kind(l->kind);
    // Sums, differences and products use the unsigned copies, because these wrap modulo 2^32 while
    // signed overflow is undefined in C++.
    uint32_t ua = static_cast<uint32_t>(l->value);
    uint32_t ub = r ? static_cast<uint32_t>(r->value) : 0;
    int32_t sa = l->value, sb = r ? r->value : 0;
    int64_t v = 0;
    switch (n->op) {
        case OP_ADD:
            v = static_cast<int32_t>(ua + ub);
            break;
        case OP_SUB:
            v = static_cast<int32_t>(ua - ub);
            break;
        case OP_MUL:
            v = static_cast<int32_t>(ua * ub);
            break;
        case OP_MOD:
        case OP_DIV:
            if (ub == 0) {
                fold_warning(c, n, 127, nullptr);
                return;
            }
            // INT32_MIN / -1 does not fit in 32 bits and is undefined on the host, so its results
            // are set by hand: the quotient wraps to INT32_MIN and the remainder is 0.
            if (is_ulong)
                v = static_cast<int32_t>(n->op == OP_DIV ? ua / ub : ua % ub);
            else if (sa == INT32_MIN && sb == -1)
                v = n->op == OP_DIV ? sa : 0;
            else
                v = n->op == OP_DIV ? sa / sb : sa % sb;
            break;
        case OP_SHL:
            // The mask keeps the count in 0 to 31, since a host shift by 32 or more is undefined.
            // A count of 33 thus shifts by 1.
            v = static_cast<int32_t>(ua << (ub & 31));
            break;
        case OP_SHR:
            // The signed form copies the sign bit in: -8 >> 1 gives -4, while the unsigned form
            // gives 0x7FFFFFFC.
            v = is_ulong ? static_cast<int32_t>(ua >> (ub & 31)) : (sa >> (ub & 31));
            break;
        case OP_EQ:
            v = ua == ub;
            break;
        case OP_NE:
            v = ua != ub;
            break;
        case OP_NEG:
            v = static_cast<int32_t>(0u - ua);
            break;
        case OP_LNOT:
            v = ua == 0;
            break;
        case OP_COMPL:
            v = static_cast<int32_t>(~ua);
            break;
        case OP_LT:
            v = is_ulong ? ua < ub : sa < sb;
            break;
        case OP_LE:
            v = is_ulong ? ua <= ub : sa <= sb;
            break;
        case OP_GT:
            v = is_ulong ? ua > ub : sa > sb;
            break;
        case OP_GE:
            v = is_ulong ? ua >= ub : sa >= sb;
            break;
        case OP_AND:
            v = static_cast<int32_t>(ua & ub);
            break;
        case OP_OR:
            v = static_cast<int32_t>(ua | ub);
            break;
        case OP_XOR:
            v = static_cast<int32_t>(ua ^ ub);
            break;
        case OP_LAND:
            v = ua != 0 && ub != 0;
            break;
        case OP_LOR:
            v = ua != 0 || ub != 0;
            break;
        default:
            fold_warning(c, n, 128, is_ulong ? "ULONG" : "LONG");
            return;
    }
    // The result has the width of the node's type (a 16-bit int wraps at 16 bits).
    *ref = new_const(c, cc_truncate_to_kind(static_cast<int32_t>(v), n->kind), n);
}

namespace {

// Simplifies both operands of *ref and folds it when both are constants; true when folded.
bool fold_operands(Cc& c, ExprNode** ref) {
    ExprNode* n = *ref;
    cc_simplify(c, &n->left);
    cc_simplify(c, &n->right);
    if (!binary_folds(n)) return false;
    // The caller gets true even if cc_fold_const only warned. It then stops rewriting, which keeps
    // a case such as 0 / 0 as a division instead of letting a later identity turn it into 0.
    cc_fold_const(c, ref);
    return true;
}

}  // namespace

// Works from the leaves up: operands are simplified first, then the node is matched against the
// rules for its operator. The caller passes the link that holds the node, because the node may be
// replaced by a constant, by one of its operands or by a new node. After the call, any saved copy
// of the old pointer may be stale.
void cc_simplify(Cc& c, ExprNode** ref) {
    ExprNode* n = *ref;
    if (!n) return;
    switch (n->op) {
        case OP_COMMA:
        case OP_CALL:
        case OP_ASSIGN:
        case OP_ARG:
        case OP_ADDASG:
        case OP_SUBASG:
        case OP_MULASG:
        case OP_DIVASG:
        case OP_MODASG:
        case OP_SHRASG:
        case OP_XORASG:
        case OP_SHLASG:
            // These nodes have effects of their own, so only their operands are simplified and the
            // node stays.
            cc_simplify(c, &n->left);
            cc_simplify(c, &n->right);
            return;
        case OP_POSTINC:
        case OP_POSTDEC:
        case OP_IND:
        case OP_CAST:
        case OP_SVAL:
        case OP_BITS:
            cc_simplify(c, &n->left);
            return;
        case OP_ADD:
        case OP_SUB: {
            cc_simplify(c, &n->left);
            cc_simplify(c, &n->right);
            // x + -y becomes x - y, and x - -y becomes x + y. Negated constants have already been
            // folded, so a negation found here has a non-constant operand.
            if (n->right->op == OP_NEG) {
                n->right = n->right->left;
                n->op = n->op == OP_ADD ? OP_SUB : OP_ADD;
            } else if (n->op == OP_ADD && n->left->op == OP_NEG) {
                // (-a) + b becomes b - a. The inner operand is saved first because n->left is
                // overwritten on the next line.
                ExprNode* a = n->left->left;
                n->left = n->right;
                n->right = a;
                n->op = OP_SUB;
            }
            // Both values are offsets from the same frame base, so the base cancels out: offsets
            // 10 and 4 give the constant 6.
            if (n->op == OP_SUB && n->left->op == OP_FRAME && n->right->op == OP_FRAME) {
                *ref = new_const(c,
                                 static_cast<int32_t>(static_cast<uint32_t>(n->left->value) -
                                                      static_cast<uint32_t>(n->right->value)),
                                 n);
                return;
            }
            // Must follow the negation rewrites, since cc_fold_const reads the operator as it now
            // stands.
            if (binary_folds(n)) {
                cc_fold_const(c, ref);
                return;
            }
            // Puts the frame address on the left so that the test below needs to look at one side
            // only: 4 + frame is handled as frame + 4.
            if (n->op == OP_ADD && n->right->op == OP_FRAME) cc_swap_operands(n);
            if (is_i(n->right)) {
                if (n->op == OP_ADD && n->left->op == OP_FRAME) {
                    // The constant is merged into the offset of the frame node, which then
                    // replaces the sum: offset 6 plus 4 becomes offset 10.
                    n->left->value = static_cast<int32_t>(static_cast<uint32_t>(n->left->value) +
                                                          static_cast<uint32_t>(n->right->value));
                    *ref = n->left;
                    return;
                }
                if (n->right->value == 0) {
                    *ref = n->left;
                    return;
                }
            }
            // 0 + x becomes x, while 0 - x becomes a negation. The node is reused for the latter,
            // and its right link is cleared because a negation has one operand.
            if (is_i(n->left) && n->left->value == 0) {
                if (n->op == OP_ADD) {
                    *ref = n->right;
                } else {
                    n->op = OP_NEG;
                    n->left = n->right;
                    n->right = nullptr;
                }
            }
            return;
        }
        case OP_MUL: {
            if (fold_operands(c, ref)) return;
            // Multiplication commutes, so the same rules are tried with the constant on the right
            // and then on the left.
            for (int side = 0; side < 2; ++side) {
                ExprNode* k = side ? n->left : n->right;
                ExprNode* other = side ? n->right : n->left;
                if (!is_i(k)) continue;
                if (k->value == 0) {
                    make_comma(c, ref, other);
                    return;
                }
                if (k->value == 1) {
                    *ref = other;
                    return;
                }
                // Powers of two become shifts: x * 8 turns into x << 3. The value is read as
                // unsigned, so -8 does not count as a power of two, but the top bit alone does and
                // gives a shift by 31.
                int sh = cc_log2(static_cast<uint32_t>(k->value));
                if (sh > 0) {
                    // The count has the product's type, as the shift's operands after the
                    // usual conversions (a long shift takes a 4-byte count).
                    n->op = OP_SHL;
                    n->left = other;
                    n->right = new_const(c, sh, n);
                    return;
                }
            }
            return;
        }
        case OP_MOD: {
            if (fold_operands(c, ref)) return;
            // An unsigned x % 8 becomes x & 7. Signed remainders must not take this path: -5 % 8
            // is -5, but -5 & 7 is 3.
            if (is_unsigned_node(n) && is_i(n->right)) {
                if (cc_log2(static_cast<uint32_t>(n->right->value)) > 0) {
                    n->op = OP_AND;
                    n->right = new_const(c, n->right->value - 1, n->right);
                }
            }
            return;
        }
        case OP_DIV: {
            if (fold_operands(c, ref)) return;
            if (is_i(n->right) && n->right->value == 1) {
                *ref = n->left;
                return;
            }
            // An unsigned x / 8 becomes x >> 3. Signed division rounds towards zero while a shift
            // rounds down: -7 / 2 is -3, but -7 >> 1 is -4.
            if (is_unsigned_node(n) && is_i(n->right)) {
                int sh = cc_log2(static_cast<uint32_t>(n->right->value));
                if (sh > 0) {
                    n->op = OP_SHR;
                    n->right = new_const(c, sh, n->right);
                    return;
                }
            }
            // Zero divided by a non-constant is zero, yet the divisor must still be evaluated, so
            // it is kept in a comma node.
            if (is_i(n->left) && n->left->value == 0) make_comma(c, ref, n->right);
            return;
        }
        case OP_SHL:
        case OP_SHR:
            if (fold_operands(c, ref)) return;
            if (is_i(n->right) && n->right->value == 0) *ref = n->left;
            return;
        case OP_COND:
            cc_simplify(c, &n->left);
            // The right operand is a node that merely holds the two arms, so its links are
            // simplified and the holder itself is not.
            if (n->right) {
                cc_simplify(c, &n->right->left);
                cc_simplify(c, &n->right->right);
            }
            // A constant condition has no effects to preserve, so the chosen arm replaces the
            // whole node and the other one is dropped.
            if (is_i(n->left) && n->right) *ref = n->left->value ? n->right->left : n->right->right;
            return;
        case OP_EQ:
        case OP_NE:
        case OP_LT:
        case OP_LE:
        case OP_GT:
        case OP_GE:
        case OP_LAND:
        case OP_LOR:
        case OP_XOR:
            fold_operands(c, ref);
            return;
        case OP_ANDASG:
            cc_simplify(c, &n->left);
            cc_simplify(c, &n->right);
            // An and-assignment with all ones would store back the value already there, so only
            // the other operand remains. The or-assignment below does the same for zero.
            if (all_ones(n->right))
                *ref = n->left;
            else if (all_ones(n->left))
                *ref = n->right;
            return;
        case OP_ORASG:
            cc_simplify(c, &n->left);
            cc_simplify(c, &n->right);
            if (is_i(n->right) && n->right->value == 0)
                *ref = n->left;
            else if (is_i(n->left) && n->left->value == 0)
                *ref = n->right;
            return;
        case OP_NEG:
        case OP_COMPL:
            cc_simplify(c, &n->left);
            // Two equal operators cancel out: -(-x) and ~(~x) both give x. OP_LNOT is kept out of
            // this case because !!5 is 1, not 5.
            if (n->left->op == n->op) {
                *ref = n->left->left;
                return;
            }
            // A complement of a float constant is not passed on, as cc_fold_const has no float
            // case for it and would warn.
            if (is_i(n->left) || (n->op == OP_NEG && is_f(n->left))) cc_fold_const(c, ref);
            return;
        case OP_LNOT:
            cc_simplify(c, &n->left);
            if (is_i(n->left) || is_f(n->left)) cc_fold_const(c, ref);
            return;
        case OP_AND:
            if (fold_operands(c, ref)) return;
            if (all_ones(n->right))
                *ref = n->left;
            else if (all_ones(n->left))
                *ref = n->right;
            return;
        case OP_OR:
            if (fold_operands(c, ref)) return;
            if (is_i(n->right) && n->right->value == 0)
                *ref = n->left;
            else if (is_i(n->left) && n->left->value == 0)
                *ref = n->right;
            return;
        default:
            return;
    }
}

// Takes the additive constants out of a tree and returns their sum, wrapping at 32 bits. The tree
// is changed in place, so the caller must add the returned value back or the expression loses it.
// For (a + 3) - (b + 5) it returns -2 and leaves (a + 0) - (b + 0).
int32_t cc_extract_constant(Cc& c, ExprNode* n) {
    if (!n) return 0;
    switch (n->op) {
        case OP_ICONST: {
            int32_t v = n->value;
            // The leaf stays as a zero rather than being unlinked; the second cc_simplify pass in
            // cc_simplify_expr removes the x + 0 this creates.
            n->value = 0;
            return v;
        }
        case OP_ADD:
            return static_cast<int32_t>(static_cast<uint32_t>(cc_extract_constant(c, n->left)) +
                                        static_cast<uint32_t>(cc_extract_constant(c, n->right)));
        case OP_SUB:
            return static_cast<int32_t>(static_cast<uint32_t>(cc_extract_constant(c, n->left)) -
                                        static_cast<uint32_t>(cc_extract_constant(c, n->right)));
        case OP_MUL:
            // A constant factor stays in place and scales what is taken from the other side: (a +
            // 3) * 4 returns 12 and leaves (a + 0) * 4. Zeroing the factor itself would destroy
            // the product. With no constant factor, each operand gathers its own constants below.
            if (is_i(n->right) && !is_i(n->left))
                return static_cast<int32_t>(static_cast<uint32_t>(cc_extract_constant(c, n->left)) *
                                            static_cast<uint32_t>(n->right->value));
            if (is_i(n->left) && !is_i(n->right))
                return static_cast<int32_t>(
                    static_cast<uint32_t>(cc_extract_constant(c, n->right)) *
                    static_cast<uint32_t>(n->left->value));
            break;
        case OP_NEG:
            return static_cast<int32_t>(0u -
                                        static_cast<uint32_t>(cc_extract_constant(c, n->left)));
        case OP_LNOT:
        case OP_COMPL:
        case OP_IND:
        case OP_CAST:
        case OP_SVAL:
        case OP_BITS:
            // A constant cannot be moved out through these operators: *(p + 3) is not *p + 3. The
            // operand is handled as a tree of its own, and nothing is passed up.
            cc_collect_offsets(c, &n->left);
            return 0;
        case OP_FCONST:
        case OP_LABEL:
        case OP_GLOBAL:
        case OP_RAWNAME:
        case OP_FRAME:
        case OP_OBJSIZE:
            return 0;
        default:
            break;
    }
    // Any other operator is a boundary as well, so each operand keeps its gathered constant inside
    // itself.
    if (n->left) cc_collect_offsets(c, &n->left);
    if (n->right) cc_collect_offsets(c, &n->right);
    return 0;
}

namespace {

// A const of this type has one initialiser: its value can stand for a read of it.
bool is_scalar_type(const TypeRecord* t) {
    return cc_is_arith_kind(t->kind) || (t->kind == TK_PTR && !t->array);
}

}  // namespace

// Gathers the constants scattered through a sum into one term. A lone constant returns at once,
// since extracting from it would only turn 5 into 0 + 5.
void cc_collect_offsets(Cc& c, ExprNode** ref) {
    ExprNode* n = *ref;
    if (!n || n->op == OP_ICONST || n->op == OP_FCONST) return;
    // A read of a const scalar global whose SF_CONST_INIT flag is set is replaced by its initial
    // value, with the kind and size of the read. The following cc_simplify pass can then fold it
    // with its neighbours.
    if (n->op == OP_IND && n->left && n->left->op == OP_GLOBAL && n->left->sym &&
        n->left->sym->is_const && (n->left->sym->flags & SF_CONST_INIT) && n->left->sym->type &&
        is_scalar_type(n->left->sym->type)) {
        ExprNode* k = new_const(c, n->left->sym->init_value, n);
        *ref = k;
        return;
    }
    // The constant already at this level absorbs the rest, so no new node is needed. In 10 - (x +
    // 3) the extracted 3 is subtracted, which leaves 7 - (x + 0).
    if ((n->op == OP_ADD || n->op == OP_SUB) && is_i(n->left) && !is_i(n->right)) {
        int32_t sum = cc_extract_constant(c, n->right);
        uint32_t v = static_cast<uint32_t>(n->left->value);
        v = n->op == OP_ADD ? v + static_cast<uint32_t>(sum) : v - static_cast<uint32_t>(sum);
        n->left->value = cc_truncate_to_kind(static_cast<int32_t>(v), n->kind);
        return;
    }
    // The mirrored case needs the same signs: (x + 3) + 10 becomes (x + 0) + 13, and (x + 3) - 10
    // becomes (x + 0) - 7, because the constant here is itself subtracted.
    if ((n->op == OP_ADD || n->op == OP_SUB) && is_i(n->right) && !is_i(n->left)) {
        int32_t sum = cc_extract_constant(c, n->left);
        uint32_t v = static_cast<uint32_t>(n->right->value);
        v = n->op == OP_ADD ? v + static_cast<uint32_t>(sum) : v - static_cast<uint32_t>(sum);
        n->right->value = cc_truncate_to_kind(static_cast<int32_t>(v), n->kind);
        return;
    }
    int32_t sum = cc_extract_constant(c, n);
    // No constant sits directly under this node, so a nonzero sum is added back around the whole
    // tree: (a + 3) + (b + 4) becomes ((a + 0) + (b + 0)) + 7.
    if (sum != 0) {
        ExprNode* k = new_const(c, cc_truncate_to_kind(sum, n->kind), n);
        ExprNode* add = cc_make_node(c, OP_ADD, n, k);
        add->kind = n->kind;
        add->size = n->size;
        add->pos = n->pos;
        *ref = add;
    }
}

void cc_simplify_expr(Cc& c, ExprNode** tree) {
    // Once an error has been counted, trees are left as they are. An absent expression is accepted
    // too, so cc_opt_tree can pass optional parts without testing them.
    if (c.errors != 0 || !tree || !*tree) return;
    cc_simplify(c, tree);
    // The order matters. The first pass brings sums into a regular form, gathering merges their
    // constants, and the last pass clears the zeros left behind: (a + 2) + 3 becomes (a + 0) + 5
    // and then a + 5.
    cc_collect_offsets(c, tree);
    cc_simplify(c, tree);
}

// Follows the `next` chain in a loop and recurses only into nested statements, so the recursion
// depth depends on nesting and not on the length of a function.
void cc_opt_tree(Cc& c, StmtNode* s) {
    for (; s; s = s->next) {
        switch (s->type) {
            case ST_EXPR:
            case ST_RETURN:
                cc_simplify_expr(c, &s->expr);
                break;
            case ST_WHILE:
            case ST_DO:
                cc_simplify_expr(c, &s->expr);
                cc_opt_tree(c, s->body);
                break;
            case ST_FOR: {
                cc_simplify_expr(c, &s->expr);
                // For this statement type `child` holds the condition, an expression. It goes
                // through a typed local and is stored back, because simplification may replace its
                // root node.
                auto* cond = static_cast<ExprNode*>(s->child);
                cc_simplify_expr(c, &cond);
                s->child = cond;
                cc_opt_tree(c, s->body);
                cc_simplify_expr(c, &s->incr);
                break;
            }
            case ST_IF:
                cc_simplify_expr(c, &s->expr);
                cc_opt_tree(c, s->body);
                // Here, as for switch and case, `child` is a statement chain, unlike in ST_FOR;
                // the cast has to match the statement type.
                cc_opt_tree(c, static_cast<StmtNode*>(s->child));
                break;
            case ST_SWITCH:
                cc_simplify_expr(c, &s->expr);
                cc_opt_tree(c, static_cast<StmtNode*>(s->child));
                break;
            case ST_CASE:
            case ST_DEFAULT:
                cc_opt_tree(c, static_cast<StmtNode*>(s->child));
                break;
            case ST_LABEL:
            case ST_BLOCK:
                cc_opt_tree(c, s->body);
                break;
            default:
                break;
        }
    }
}

// Rounds to single precision while keeping the result in a double. Magnitudes past the limit are
// turned into a signed infinity before the cast, as converting an out-of-range double to float is
// undefined in C++. A NaN fails the comparison and goes through the cast.
double cc_round_float(double value) {
    // Halfway between the largest float and 2^128 and beyond rounds to infinity.
    if (std::fabs(value) >= 0x1.ffffffp127) return std::copysign(HUGE_VAL, value);
    return static_cast<double>(static_cast<float>(value));
}

uint32_t cc_float_bits(double value) {
    // All NaNs get one fixed pattern, so the emitted bits do not depend on the sign or payload the
    // host produced.
    if (std::isnan(value)) return 0x7FC00000u;
    const float f = static_cast<float>(cc_round_float(value));
    uint32_t bits = 0;
    // Copying the bytes reads the representation without breaking the aliasing rules; 1.0 gives
    // 0x3F800000.
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

}  // namespace ccomp
