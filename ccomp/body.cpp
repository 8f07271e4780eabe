// Function bodies and initialisers as far as the front end reads them: blocks with their
// declarations, expression and return statements, and scalar initial values. The statement
// parser, the aggregate initialisers and code generation take over these entry points.
#include <cstring>

#include "ccomp/ccomp.h"

namespace ccomp {

namespace {

bool is_scalar(const TypeRecord* t) {
    return t && (cc_is_arith_kind(t->kind) || (cc_is_pointer_kind(t->kind) && !t->array));
}

// Skips an initialiser that is not a scalar: balanced braces, or one assignment expression.
void skip_initializer(Cc& c) {
    if (c.tok != T_LBRACE) {
        ExprNode* e = nullptr;
        cc_assign_or_none(c, &e);
        return;
    }
    int depth = 0;
    do {
        if (c.tok == T_LBRACE) ++depth;
        if (c.tok == T_RBRACE) --depth;
        if (c.tok == T_EOF) return;
        cc_next_token(c);
    } while (depth > 0);
}

StmtNode* statement(Cc& c, SymbolRecord* fn);

// compound-statement: '{' declaration* statement* '}'  (after the '{')
StmtNode* compound(Cc& c, SymbolRecord* fn) {
    NestGuard guard(c);
    StmtNode* block = cc_make_stmt(c);
    block->type = ST_BLOCK;
    SymbolRecord* saved_locals = c.locals.last;
    SymbolRecord* saved_tags = c.local_tags.last;
    ++c.block_level;
    ExprNode* saved_init = c.pending_init;
    c.pending_init = nullptr;
    cc_decl_statement(c, 1);
    StmtNode* head = nullptr;
    StmtNode** tail = &head;
    if (c.pending_init) {
        StmtNode* s = cc_make_stmt(c);
        s->type = ST_EXPR;
        s->expr = c.pending_init;
        s->pos->line0 = s->pos->line1 = 0;
        *tail = s;
        tail = &s->next;
    }
    c.pending_init = saved_init;
    while (c.tok != T_RBRACE && c.tok != T_EOF) {
        if (StmtNode* s = statement(c, fn)) {
            *tail = s;
            tail = &s->next;
        }
    }
    fn->body_line1 = c.pos_rbrace[0];
    fn->body_col1 = c.pos_rbrace[1];
    if (c.inside_function > 0) --c.inside_function;
    cc_expect(c, T_RBRACE);
    // the block's names go out of scope
    c.locals.last = saved_locals;
    if (saved_locals)
        saved_locals->next = nullptr;
    else
        c.locals.first = nullptr;
    c.local_tags.last = saved_tags;
    if (saved_tags)
        saved_tags->next = nullptr;
    else
        c.local_tags.first = nullptr;
    --c.block_level;
    block->body = head;
    return block;
}

StmtNode* statement(Cc& c, SymbolRecord* fn) {
    if (c.tok == T_SEMI) {
        cc_next_token(c);
        return nullptr;
    }
    if (c.tok == T_LBRACE) {
        cc_next_token(c);
        return compound(c, fn);
    }
    StmtNode* s = cc_make_stmt(c);
    c.in_statement = true;
    c.stmt_line = c.tok_line0;
    c.stmt_col = c.tok_col0;
    if (c.tok == K_RETURN) {
        s->type = ST_RETURN;
        cc_next_token(c);
        if (c.tok != T_SEMI) {
            ExprNode* e = nullptr;
            TypeRecord* t = cc_expr_or_none(c, &e);
            if (t && c.return_type) {
                if (c.return_type->kind == TK_VOID)
                    cc_error(c, 54);
                else if (t->kind == TK_VOID)
                    cc_error(c, 57);
                else
                    cc_convert(c, &e, t, c.return_type, false);
            }
            s->expr = e;
        } else if (c.return_type && c.return_type->kind != TK_VOID) {
            cc_error(c, 107);
        }
        cc_expect(c, T_SEMI);
        return s;
    }
    switch (c.tok) {
    case K_IF: case K_WHILE: case K_FOR: case K_DO: case K_SWITCH: case K_CASE: case K_DEFAULT:
    case K_GOTO: case K_BREAK: case K_CONTINUE: case K_ASM: {
        // Not read by this front end yet: skip to the end of the statement.
        cc_error(c, 51);
        int depth = 0;
        while (c.tok != T_EOF) {
            if (c.tok == T_LBRACE || c.tok == T_LPAREN) ++depth;
            if (c.tok == T_RBRACE || c.tok == T_RPAREN) {
                if (depth == 0) break;
                --depth;
                if (depth == 0 && c.tok == T_RBRACE) {
                    cc_next_token(c);
                    break;
                }
            }
            if (c.tok == T_SEMI && depth == 0) {
                cc_next_token(c);
                break;
            }
            cc_next_token(c);
        }
        return nullptr;
    }
    default:
        break;
    }
    s->type = ST_EXPR;
    int tok_line = c.tok_line0, tok_col = c.tok_col0, tok = c.tok;
    TypeRecord* t = cc_expr_or_none(c, &s->expr);
    if (!t) {
        cc_error(c, 20);
        if (c.tok == tok && c.tok_line0 == tok_line && c.tok_col0 == tok_col) cc_next_token(c);
        if (c.tok == T_SEMI) cc_next_token(c);
        return nullptr;
    }
    if (s->expr && s->expr->op == OP_CALL && s->expr->kind != TK_VOID) {
        const ExprNode* callee = s->expr->left;
        cc_push_report_line(c, s->pos->line0);
        if (callee && callee->op == OP_GLOBAL && callee->name)
            cc_error_args(c, 85, callee->name);
        else
            cc_error(c, 86);
        cc_pop_report_line(c);
    }
    cc_expect(c, T_SEMI);
    c.in_statement = false;
    return s;
}

SymbolRecord* new_local(Cc& c, const char* name, TypeRecord* type, int value) {
    SymbolRecord* s = cc_new<SymbolRecord>(c);
    s->name = name;
    s->sclass = SC_AUTO;
    s->type = type;
    s->value = value;
    s->decl_line = c.tok_line0;
    s->pos = cc_make_position(c);
    cc_append_symbol(s, c.locals);
    return s;
}

}  // namespace

StmtNode* cc_make_stmt(Cc& c) {
    StmtNode* s = cc_new<StmtNode>(c);
    s->pos = cc_make_position(c);
    return s;
}

void cc_function_body(Cc& c, SymbolRecord* fn, const std::vector<const char*>& params) {
    c.cur_function = fn;
    c.global_count = 0;
    c.locals = c.local_tags = c.labels = SymbolList{};
    c.locals_size = 0;
    c.register_count = 0;
    c.func_locals.clear();
    c.block_level = 0;
    c.pending_init = nullptr;
    // Old-style parameter declarations come before the body.
    if (c.tok != T_LBRACE) cc_decl_statement(c, 10);
    c.locals_size = 0;  // parameters are not locals
    std::vector<SymbolRecord*> declared;
    for (SymbolRecord* s = c.locals.first; s; s = s->next) declared.push_back(s);
    c.locals = SymbolList{};
    // Parameters lie above the frame; their final offsets come from the frame layout.
    int offset = 2;
    const SymbolRecord* proto = fn->type->members.first;
    for (const char* name : params) {
        SymbolRecord* found = nullptr;
        for (SymbolRecord* s : declared)
            if (std::strcmp(s->name, name) == 0) found = s;
        TypeRecord* t = nullptr;
        if (found) {
            t = found->type;
        } else {
            while (proto && (!proto->name || std::strcmp(proto->name, name) != 0))
                proto = proto->next;
            if (proto) {
                t = proto->type;
            } else {
                cc_error_args(c, 93, name);
                t = &c.t_int;
            }
        }
        SymbolRecord* p = new_local(c, name, t, offset);
        if (found) {
            p->is_const = found->is_const;
            p->is_volatile = found->is_volatile;
        }
        offset += t->size > 0 ? t->size : 2;
        proto = fn->type->members.first;
    }
    ++c.inside_function;
    fn->body_line0 = c.pos_lbrace[0];
    fn->body_col0 = c.pos_lbrace[1];
    StmtNode* body = nullptr;
    if (c.tok == T_LBRACE) {
        fn->body_line0 = c.tok_line0;
        fn->body_col0 = c.tok_col0 + 1;
        cc_next_token(c);
        body = compound(c, fn);
    } else {
        cc_error(c, 4);
    }
    cc_opt_tree(c, body);
    if (c.opt.dump) cc_dump_function(c, fn, body);
    fn->defined_function = 1;
    fn->emitted = 1;
    c.inside_function = 0;
    c.cur_function = nullptr;
    c.locals = c.local_tags = c.labels = SymbolList{};
    c.global_count = 1;
}

void cc_init_static(Cc& c, SymbolRecord* sym) {
    cc_next_token(c);  // '='
    TypeRecord* t = sym->type;
    if (!is_scalar(t)) {
        skip_initializer(c);
    } else {
        int braces = 0;
        while (c.tok == T_LBRACE) {
            ++braces;
            cc_next_token(c);
        }
        if (t->kind == TK_FLOAT || t->kind == TK_DOUBLE) {
            sym->init_value = static_cast<int32_t>(cc_float_bits(cc_const_float(c)));
        } else if (t->kind == TK_LONG || t->kind == TK_ULONG) {
            sym->init_value = cc_const_expr(c);
        } else if (cc_is_integer_kind(t->kind)) {
            sym->init_value = cc_truncate_to_kind(cc_const_unsigned(c), t->kind);
        } else {
            ExprNode* e = nullptr;
            if (cc_assign_or_none(c, &e)) cc_simplify_expr(c, &e);
            else cc_error(c, 51);
        }
        if (sym->is_const) sym->flags |= SF_CONST_INIT;
        for (; braces > 0; --braces) cc_expect(c, T_RBRACE);
    }
    sym->flags |= SF_DEFINED;
    sym->emitted = 1;
}

int cc_init_auto(Cc& c, SymbolRecord* sym) {
    cc_next_token(c);  // '='
    TypeRecord* t = sym->type;
    if (!is_scalar(t)) {
        skip_initializer(c);
        sym->flags |= SF_DEFINED;
        return t->size;
    }
    int braces = 0;
    while (c.tok == T_LBRACE) {
        ++braces;
        cc_next_token(c);
    }
    ExprNode* value = nullptr;
    TypeRecord* vt = cc_assign_or_none(c, &value);
    if (!vt) {
        cc_error(c, 27);
        return 0;
    }
    cc_convert(c, &value, vt, t, false);
    ExprNode* addr = cc_make_node(c, OP_FRAME, nullptr, nullptr);
    addr->sym = sym;
    addr->value = sym->value;
    addr->kind = TK_PTR;
    addr->size = 2;
    ExprNode* ind = cc_make_node(c, OP_IND, addr, nullptr);
    ind->kind = t->kind;
    ind->size = t->size;
    ExprNode* as = cc_make_node(c, OP_ASSIGN, ind, value);
    as->kind = t->kind;
    as->size = t->size;
    if (!c.pending_init) {
        c.pending_init = as;
    } else {
        ExprNode* comma = cc_make_node(c, OP_COMMA, c.pending_init, as);
        comma->kind = t->kind;
        comma->size = t->size;
        c.pending_init = comma;
    }
    sym->flags |= SF_DEFINED;
    if (sym->is_const) sym->flags |= SF_CONST_INIT;
    for (; braces > 0; --braces) cc_expect(c, T_RBRACE);
    return t->size;
}

}  // namespace ccomp
