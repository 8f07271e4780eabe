// Initialisers: static data written member by member with zero fill; automatic variables as
// assignments at the start of their block, aggregates copied from a constant image.
#include <cstring>

#include "ccomp/output.h"
#include "ccomp/sld.h"

namespace ccomp {

namespace {

int cc_init_object(Cc& c, SymbolRecord* sym, TypeRecord* type, int ctx);

bool is_struct_kind(int k) { return k == TK_STRUCT || k == TK_UNION; }
bool is_array_type(const TypeRecord* t) { return t->kind == TK_PTR && t->array; }

// A longer run of zeros is one reservation line: the assembler fills it with zeros.
constexpr int kZeroRunBytes = 16;

void zero_fill(Cc& c, int bytes, int ctx) {
    if (ctx <= 0 || bytes <= 0) return;
    if (bytes > kZeroRunBytes) {
        cc_out_line(c, "\tRMB\t$%X", static_cast<unsigned>(bytes));
        return;
    }
    for (int i = 0; i < bytes; ++i) cc_out_fcb(c, 0);
}

// Skips to the '}' that closes the current list (nested braces counted); it is not consumed.
void skip_to_close(Cc& c) {
    int depth = 0;
    while (c.tok != T_EOF) {
        if (c.tok == T_LBRACE) ++depth;
        if (c.tok == T_RBRACE) {
            if (depth == 0) return;
            --depth;
        }
        cc_next_token(c);
    }
}

// Ends a structure or union list (its own '{' when own) and pads it to the type's size.
int close_aggregate(Cc& c, bool own, const TypeRecord* type, int written, int ctx) {
    if (own) {
        if (c.tok == T_COMMA) cc_next_token(c);
        if (c.tok != T_RBRACE && c.tok != T_EOF) {
            cc_error(c, M_TOO_MANY_INITIALIZERS);
            skip_to_close(c);
        }
        cc_expect(c, T_RBRACE);
    }
    if (type->size > written) {
        zero_fill(c, type->size - written, ctx);
        written = type->size;
    }
    return written;
}

void warn_incomplete(Cc& c) { cc_error(c, M_INCOMPLETE_INITIALIZATION); }

// After a failed initialiser: the rest of it up to the next ',' or ';' outside braces.
void skip_rest(Cc& c) {
    int depth = 0;
    while (c.tok != T_EOF) {
        if (depth == 0 && (c.tok == T_COMMA || c.tok == T_SEMI)) return;
        if (c.tok == T_LBRACE) ++depth;
        if (c.tok == T_RBRACE && --depth < 0) return;
        cc_next_token(c);
    }
}

ExprNode* cc_init_address(Cc& c) {
    ExprNode* e = nullptr;
    if (!cc_assign_or_none(c, &e) || !e) {
        cc_error(c, M_SYNTAX_ERROR);
        if (c.tok != T_EOF && c.tok != T_SEMI && c.tok != T_COMMA && c.tok != T_RBRACE)
            cc_next_token(c);
        return nullptr;
    }
    cc_simplify_expr(c, &e);
    auto addressish = [](int k) {
        return k == TK_LONG || k == TK_ULONG || cc_is_pointer_kind(k) || cc_is_integer_kind(k);
    };
    for (int i = 0; i < kMaxTreeDepth && e->op == OP_CAST && e->left && addressish(e->kind) &&
                    addressish(e->left->kind);
         ++i) {
        ExprNode* inner = e->left;
        inner->kind = e->kind;
        inner->size = e->size;
        e = inner;
    }
    auto is_addr = [](const ExprNode* n) { return n->op == OP_LABEL || n->op == OP_GLOBAL; };
    bool ok = e->op == OP_ICONST || e->op == OP_FCONST || is_addr(e) ||
              ((e->op == OP_ADD || e->op == OP_SUB) && e->left && e->right &&
               ((is_addr(e->left) && e->right->op == OP_ICONST) ||
                (e->op == OP_ADD && e->left->op == OP_ICONST && is_addr(e->right))));
    if (!ok) {
        cc_error(c, M_SYNTAX_ERROR);
        return nullptr;
    }
    if (e->op == OP_ADD && e->left->op == OP_ICONST) std::swap(e->left, e->right);
    return e;
}

// Writes a string's bytes for a char array; returns the bytes the array takes.
int string_array(Cc& c, TypeRecord* type, int ctx) {
    int len = c.str_len;
    const char* bytes = c.tok_text.data();
    int size = type->size;
    bool unknown = type->count < 0 || size <= 0;
    int written;
    if (unknown) {
        for (int i = 0; i < len; ++i)
            if (ctx > 0) cc_out_fcb(c, static_cast<unsigned char>(bytes[i]));
        if (ctx > 0) cc_out_fcb(c, 0);
        written = len + 1;
        type->size = written;
        type->count = written;
    } else {
        // A string as long as the array keeps no terminating zero.
        if (len > size) cc_error(c, M_TOO_MANY_INITIALIZERS);
        int n = len < size ? len : size;
        for (int i = 0; i < n; ++i)
            if (ctx > 0) cc_out_fcb(c, static_cast<unsigned char>(bytes[i]));
        zero_fill(c, size - n, ctx);
        written = size;
    }
    cc_next_token(c);
    return written;
}

int cc_init_array(Cc& c, TypeRecord* type, SymbolRecord* sym, int ctx) {
    TypeRecord* elem = type->base;
    if (!elem) {
        cc_error(c, M_ILLEGAL_INITIALIZATION_39);
        return -1;
    }
    bool unknown = type->count < 0 || type->size <= 0;
    if (unknown) type->size = 0;
    int size = type->size;
    if (c.tok == T_STRING && (elem->kind == TK_CHAR || elem->kind == TK_UCHAR))
        return string_array(c, type, ctx);
    bool own = c.tok == T_LBRACE;
    if (own) cc_next_token(c);
    int written = 0;
    bool trailing_comma = false;
    bool failed = false;
    while (c.tok != T_RBRACE && c.tok != T_SEMI && c.tok != T_EOF) {
        if (!unknown && written >= size) {
            if (!own) break;
            cc_error(c, M_TOO_MANY_INITIALIZERS);
            skip_to_close(c);
            break;
        }
        int line = c.tok_line0, col = c.tok_col0;
        int n = cc_init_object(c, sym, elem, ctx > 0 ? ctx + 1 : 0);
        if (n < 0 || (line == c.tok_line0 && col == c.tok_col0)) {
            failed = true;
            break;
        }
        written += n;
        trailing_comma = false;
        if (c.tok != T_COMMA) break;
        cc_next_token(c);
        trailing_comma = true;
    }
    if (failed) {
        if (own) {
            skip_to_close(c);
            if (c.tok == T_RBRACE) cc_next_token(c);
        }
        return -1;
    }
    if (own) cc_expect(c, T_RBRACE);
    if (unknown) {
        type->size = written;
        type->count = elem->size > 0 ? written / elem->size : written;
    } else if (written < size) {
        if (!trailing_comma) warn_incomplete(c);
        zero_fill(c, size - written, ctx);
        written = size;
    }
    return written;
}

int cc_init_struct(Cc& c, int ctx, TypeRecord* type, SymbolRecord* sym) {
    if (ctx == 1) cc_out_data_label(c, sym);
    int mctx = ctx == 0 ? 0 : ctx + 1;
    bool own = c.tok == T_LBRACE;
    if (own) cc_next_token(c);
    int written = 0;
    for (SymbolRecord* m = type->members.first; m; m = m->next) {
        if (c.tok == T_RBRACE || c.tok == T_SEMI || c.tok == T_EOF) {
            warn_incomplete(c);
            break;
        }
        if (m->value > written) {
            zero_fill(c, m->value - written, ctx);
            written = m->value;
        }
        int n = cc_init_object(c, sym, m->type, mctx);
        if (n < 0) {
            if (own) {
                skip_to_close(c);
                if (c.tok == T_RBRACE) cc_next_token(c);
            }
            return -1;
        }
        written += n;
        if (!m->next) break;
        if (c.tok != T_COMMA) continue;  // the next member reports the end of the list
        cc_next_token(c);
    }
    return close_aggregate(c, own, type, written, ctx);
}

int cc_init_union(Cc& c, TypeRecord* type, SymbolRecord* sym, int ctx) {
    bool own = c.tok == T_LBRACE;
    if (own) cc_next_token(c);
    int written = 0;
    if (SymbolRecord* m = type->members.first) {
        written = cc_init_object(c, sym, m->type, ctx);
        if (written < 0) return -1;
    }
    return close_aggregate(c, own, type, written, ctx);
}

int cc_init_object(Cc& c, SymbolRecord* sym, TypeRecord* type, int ctx) {
    NestGuard guard(c);
    if (!type) {
        cc_error(c, M_ILLEGAL_INITIALIZATION_39);
        return -1;
    }
    int k = type->kind;
    if (k == TK_STRUCT) return cc_init_struct(c, ctx, type, sym);
    if (k == TK_UNION) return cc_init_union(c, type, sym, ctx);
    if (is_array_type(type)) {
        if (ctx == 1) cc_out_data_label(c, sym);
        return cc_init_array(c, type, sym, ctx);
    }
    bool scalar = cc_is_arith_kind(k) || k == TK_PTR;
    if (!scalar) {
        cc_error(c, M_ILLEGAL_INITIALIZATION_39);
        return -1;
    }
    int braces = 0;
    while (c.tok == T_LBRACE && braces < 1000) {
        ++braces;
        cc_next_token(c);
    }
    int bytes;
    bool first = ctx == 1;
    if (k == TK_CHAR || k == TK_UCHAR) {
        int32_t v = cc_const_unsigned(c);
        sym->init_value = cc_truncate_to_kind(v, k);
        if (first)
            cc_out_labeled_fcb_value(c, sym, static_cast<unsigned>(v));
        else if (ctx > 0)
            cc_out_fcb(c, static_cast<unsigned>(v));
        bytes = 1;
    } else if (k == TK_SHORT || k == TK_USHORT) {
        int32_t v = cc_const_unsigned(c);
        sym->init_value = cc_truncate_to_kind(v, k);
        if (first)
            cc_out_labeled_fdb_value(c, sym, static_cast<unsigned>(v));
        else if (ctx > 0)
            cc_out_fdb_value(c, static_cast<unsigned>(v));
        bytes = 2;
    } else if (k == TK_LONG || k == TK_ULONG) {
        int32_t v = cc_const_expr(c);
        sym->init_value = v;
        if (first)
            cc_out_labeled_fqb_value(c, sym, static_cast<uint32_t>(v));
        else if (ctx > 0)
            cc_out_fqb_value(c, static_cast<uint32_t>(v));
        bytes = 4;
    } else if (k == TK_FLOAT || k == TK_DOUBLE) {
        uint32_t bits = cc_float_bits(cc_const_float(c));
        sym->init_value = static_cast<int32_t>(bits);
        if (first)
            cc_out_labeled_fqb_value(c, sym, bits);
        else if (ctx > 0)
            cc_out_fqb_value(c, bits);
        bytes = 4;
    } else {
        ExprNode* e = cc_init_address(c);
        if (e && (e->op == OP_ICONST || e->op == OP_FCONST)) sym->init_value = e->value;
        if (e) e->size = 2;
        if (first) {
            if (e)
                cc_out_labeled_fdb(c, sym, e);
            else
                cc_out_labeled_fdb_value(c, sym, 0);
        } else if (ctx > 0) {
            if (e)
                cc_out_fdb(c, e);
            else
                cc_out_fdb_value(c, 0);
        }
        bytes = 2;
    }
    if (sym->is_const) sym->flags |= SF_CONST_INIT;
    for (; braces > 0; --braces) {
        if (c.tok == T_COMMA && braces > 0) {
            cc_error(c, M_TOO_MANY_INITIALIZERS);
            skip_to_close(c);
        }
        cc_expect(c, T_RBRACE);
    }
    return bytes;
}

void append_init(Cc& c, const SymbolRecord* sym, ExprNode* as) {
    const SourcePosition* at = sym->pos;
    c.pending_init.push_back({as, at ? at->line0 : 0, at ? at->col0 : 0});
}

ExprNode* frame_slot(Cc& c, SymbolRecord* sym) {
    ExprNode* addr = cc_make_node(c, OP_FRAME, nullptr, nullptr);
    addr->sym = sym;
    addr->value = sym->value;
    addr->kind = TK_PTR;
    addr->size = 2;
    return addr;
}

// Copies the variable from a constant image under a new label.
int copy_from_image(Cc& c, SymbolRecord* sym, bool array) {
    TypeRecord* t = sym->type;
    bool unknown = t->size <= 0;
    int label = c.label_counter++;
    if (array)
        cc_out_rodata_segment(c);
    else
        cc_out_segment(c);
    cc_end_line(c);
    cc_out_line(c, "_%u:", static_cast<unsigned>(label));
    int braces = 0;
    if (array) {
        // A string image keeps its own path; braces around a list belong to the image.
        while (c.tok == T_LBRACE && braces < 1000) {
            ++braces;
            cc_next_token(c);
        }
    }
    int size = array                 ? cc_init_array(c, t, sym, 2)
               : t->kind == TK_UNION ? cc_init_union(c, t, sym, 2)
                                     : cc_init_struct(c, 2, t, sym);
    for (; braces > 0; --braces) cc_expect(c, T_RBRACE);
    if (size < 0) return 0;
    if (unknown) {
        t->size = size;
        sym->value -= size;
    }
    ExprNode* image = cc_make_node(c, OP_LABEL, nullptr, nullptr);
    image->value = label;
    image->kind = TK_PTR;
    image->size = 2;
    ExprNode* as = cc_make_node(c, OP_SASSIGN, frame_slot(c, sym), image);
    as->kind = t->kind;
    as->size = size;
    append_init(c, sym, as);
    sym->flags |= SF_DEFINED;
    return size;
}

// `value` assigned to the frame slot of the automatic `sym` of type `t`.
ExprNode* slot_assignment(Cc& c, SymbolRecord* sym, TypeRecord* t, ExprNode* value) {
    ExprNode* ind = cc_make_node(c, OP_IND, frame_slot(c, sym), nullptr);
    ind->kind = t->kind;
    ind->size = t->size;
    ExprNode* as = cc_make_node(c, OP_ASSIGN, ind, value);
    as->kind = t->kind;
    as->size = t->size;
    return as;
}

}  // namespace

void cc_init_static(Cc& c, SymbolRecord* sym) {
    if (sym->emitted) {
        // Its storage is already written without the value: the value would be lost.
        cc_error_args(c, M_ILLEGAL_REDECLARATION, sym->name);
        cc_next_token(c);
        cc_init_object(c, sym, sym->type, 0);
        return;
    }
    int end[2] = {0, 0};
    if (!cc_find_char_position(c, ';', end)) end[0] = c.input_line;
    cc_out_source_lines_to(c, end[0]);
    if (sym->is_const)
        cc_out_rodata_segment(c);
    else
        cc_out_data_segment(c);
    cc_sld_global_sym(c, sym);
    cc_end_line(c);
    cc_next_token(c);  // '='
    if (cc_init_object(c, sym, sym->type, 1) < 0) skip_rest(c);
    if (sym->sclass == SC_GLOBAL) cc_out_export(c, sym);
    sym->flags |= SF_DEFINED;
    sym->emitted = 1;
}

int cc_init_auto(Cc& c, SymbolRecord* sym) {
    cc_next_token(c);  // '='
    TypeRecord* t = sym->type;
    if (is_struct_kind(t->kind) && c.tok != T_LBRACE) {
        // struct s t = expression: an assignment of the struct value
        ExprNode* value = nullptr;
        TypeRecord* vt = cc_assign_or_none(c, &value);
        if (!vt || !value || vt->kind != t->kind || vt->size != t->size) {
            cc_error(c, M_ILLEGAL_INITIALIZATION);
            return 0;
        }
        append_init(c, sym, slot_assignment(c, sym, t, value));
        sym->flags |= SF_DEFINED;
        return t->size;
    }
    if (is_struct_kind(t->kind)) return copy_from_image(c, sym, false);
    if (is_array_type(t)) return copy_from_image(c, sym, true);
    int line = c.tok_line0, col = c.tok_col0;
    int braces = 0;
    while (c.tok == T_LBRACE && braces < 1000) {
        ++braces;
        cc_next_token(c);
    }
    ExprNode* value = nullptr;
    TypeRecord* vt = cc_assign_or_none(c, &value);
    if (!vt || !value) {
        cc_error(c, M_ILLEGAL_INITIALIZATION);
        return 0;
    }
    cc_convert(c, &value, vt, t, false);
    ExprNode* as = slot_assignment(c, sym, t, value);
    if (as->pos) {
        as->pos->line0 = line;
        as->pos->col0 = col;
    }
    append_init(c, sym, as);
    sym->flags |= SF_DEFINED;
    if (sym->is_const) sym->flags |= SF_CONST_INIT;
    for (; braces > 0; --braces) cc_expect(c, T_RBRACE);
    return t->size;
}

}  // namespace ccomp
