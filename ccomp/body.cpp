// Function definitions: parameters, the body's statement tree, and the function's text. Until
// the code generator writes instructions, a function's text is its head and its debug lines.
#include <cstring>

#include "ccomp/ccomp.h"
#include "ccomp/gen.h"
#include "ccomp/output.h"
#include "ccomp/sld.h"
#include "ccomp/stmt.h"

namespace ccomp {

namespace {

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

// __func__: a local static array of char holding the function's name.
void declare_func_name(Cc& c, SymbolRecord* fn) {
    SymbolRecord* s = cc_new<SymbolRecord>(c);
    int len = static_cast<int>(std::strlen(fn->name));
    TypeRecord* t = cc_make_type(c, TK_PTR, len + 1);
    t->array = 1;
    t->base = &c.t_char;
    t->count = len + 1;
    s->name = "__func__";
    s->sclass = SC_STATIC;
    s->type = t;
    s->decl_line = fn->decl_line;
    s->pos = cc_make_position(c);
    s->flags = SF_DEFINED;
    s->emitted = 1;
    s->value = cc_add_string(c, fn->name, len, s);
    cc_append_symbol(s, c.locals);
}

void write_function(Cc& c, SymbolRecord* fn, StmtNode* body) {
    cc_sld_function_entry(c, fn);
    SourceText* text = fn->pos && fn->pos->text ? fn->pos->text : cc_current_source_text(c);
    cc_out_source_lines_in(c, text, fn->decl_line);
    cc_flush_strings(c);
    // The head takes the function's segment; a pragma read after the body keeps its names.
    std::string saved_code = cc_code_segment_name(c);
    std::string saved_far = cc_far_code_segment_name(c);
    int saved_kind = c.seg.current == SEG_FAR_CODE ? SEG_FAR_CODE : SEG_CODE;
    cc_out_function_head(c, fn);
    int line = fn->pos ? fn->pos->line0 : fn->decl_line;
    int col = fn->pos ? fn->pos->col0 : 0;
    cc_sld_fstart(c, fn, line, col);
    // The generator writes the symbol lines at the frame entry, once the frame size is known,
    // and the statement-line and exit records in code order.
    cc_gen_function(c, fn, body, static_cast<int>(c.func_params.size()));
    cc_out_source_lines_in(c, text, fn->body_line1);
    cc_sld_fend(c, fn, fn->body_line1);
    cc_out_function_end(c, fn);
    c.seg.code = saved_code;
    c.seg.far_code = saved_far;
    if (c.seg.current == SEG_FAR_CODE || c.seg.current == SEG_CODE) c.seg.current = saved_kind;
}

}  // namespace

StmtNode* cc_make_stmt(Cc& c) {
    StmtNode* s = cc_new<StmtNode>(c);
    s->pos = cc_make_position(c);
    return s;
}

void cc_function_body(Cc& c, SymbolRecord* fn, const std::vector<const char*>& params) {
    const bool nested = c.body_depth++ > 0;
    c.cur_function = fn;
    const size_t sld_entries = c.sld.entries.size();
    c.global_count = 0;
    c.locals = c.local_tags = c.labels = SymbolList{};
    c.locals_size = 0;
    c.register_count = 0;
    c.func_locals.clear();
    c.block_level = 0;
    c.pending_init.clear();
    // Old-style parameter declarations come before the body.
    if (c.tok != T_LBRACE) cc_decl_statement(c, 10);
    c.locals_size = 0;  // parameters are not locals
    std::vector<SymbolRecord*> declared;
    for (SymbolRecord* s = c.locals.first; s; s = s->next) declared.push_back(s);
    c.locals = SymbolList{};
    // Parameters lie above the frame; their final offsets come from the frame layout.
    // Above the return address (three bytes for a far call) lies the hidden result pointer of a
    // function returning a structure or union, then the parameters.
    const TypeRecord* ret = fn->type->base;
    int offset = fn->far ? 3 : 2;
    if (ret && (ret->kind == TK_STRUCT || ret->kind == TK_UNION)) offset += 2;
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
                cc_error_args(c, M_ARGUMENT_IMPLICITLY_DECLARED_INT, name);
                t = &c.t_int;
            }
        }
        // Callers without a prototype pass a narrower integer promoted to int: the parameter
        // is the int slot's low-order end.
        const int slot = found && !fn->type->members.first && cc_is_integer_kind(t->kind) &&
                                 t->size < c.t_int.size
                             ? c.t_int.size
                             : t->size;
        SymbolRecord* p = new_local(c, name, t, offset + (slot > t->size ? slot - t->size : 0));
        if (found) {
            p->is_const = found->is_const;
            p->is_volatile = found->is_volatile;
        }
        offset += slot > 0 ? slot : 2;
        proto = fn->type->members.first;
    }
    c.func_params.clear();
    for (SymbolRecord* p = c.locals.first; p; p = p->next) c.func_params.push_back(p);
    declare_func_name(c, fn);
    ++c.inside_function;
    fn->body_line0 = c.pos_lbrace[0];
    fn->body_col0 = c.pos_lbrace[1];
    c.st.return_seen = false;
    c.st.case_tail = nullptr;
    StmtNode* body = nullptr;
    if (c.tok == T_LBRACE) {
        fn->body_line0 = c.tok_line0;
        fn->body_col0 = c.tok_col0 + 1;
        cc_next_token(c);
        body = cc_stmt_compound(c, fn);
    } else {
        cc_error(c, M_FUNCTION_BODY_EXPECTED);
    }
    for (SymbolRecord* l = c.labels.first; l; l = l->next)
        if (l->sclass == SC_LABEL_USED)
            cc_error_at_line(c, l->decl_line, M_UNDEFINED_LABEL, l->name);
    if (body && c.return_type && c.return_type->kind != TK_VOID && !c.st.return_seen) {
        cc_push_report_line(c, fn->body_line1);
        cc_error_args(c, M_FUNCTION_SHOULD_RETURN_VALUE, fn->name);
        cc_pop_report_line(c);
    }
    cc_opt_tree(c, body);
    if (c.opt.dump) cc_dump_function(c, fn, body);
    fn->defined_function = 1;
    if (c.errors > 0 || !body)
        cc_flush_strings(c);
    else
        write_function(c, fn, body);
    fn->emitted = 1;
    c.inside_function = 0;
    c.cur_function = nullptr;
    c.locals = c.local_tags = c.labels = SymbolList{};
    c.func_params.clear();
    c.func_locals.clear();
    c.global_count = 1;
    // The records of the body go with it, but for those that outlive it: declarations that
    // reach the file scope (extern and function declarations, a rejected nested definition),
    // and types of the debug type table, written at the end of the unit.
    --c.body_depth;
    if (nested) {
        c.hold_func_arena = true;
        return;
    }
    bool keep = c.hold_func_arena;
    for (size_t i = sld_entries; i < c.sld.entries.size(); ++i)
        if (c.sld.entries[i].type && !c.sld.entries[i].type->permanent) keep = true;
    c.hold_func_arena = false;
    cc_end_func_arena(c, keep);
}

}  // namespace ccomp
