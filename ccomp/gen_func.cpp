// Statements and the frame of one function.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ccomp/gen.h"
#include "ccomp/sld.h"
#include "ccomp/stmt.h"
#include "util/sink.h"

namespace ccomp {

namespace {

// Turns the statement tree of one function into instructions and gives it its frame.
// cc_gen_function sets up one FuncGen and walks the body with statement(), which recurses into
// nested statements and hands switches, returns and expressions to helpers. The walk shares the
// current break, continue and return labels, the labels of cases and the inline assembly still to
// be expanded. Scratch space is counted while code is generated, so the frame size, the %a
// operands and the frame entry are settled after the body, just before the code is flushed.
struct FuncGen {
    FuncGen(Cg& gg, SymbolRecord* f, int n) : g(gg), fn(f), params(n) {}
    Cg& g;
    SymbolRecord* fn;
    int params;
    // The break and continue labels belong to the innermost enclosing construct, so whoever sets
    // one saves the old value and restores it afterwards. return_label stays 0 until the first
    // return statement asks for it.
    int break_label = 0, continue_label = 0, return_label = 0;
    // Keyed by the case node, so nested switches can share one map. gen_switch fills it before the
    // switch body is walked, and statement() reads it to place each label.
    std::map<const StmtNode*, int> case_labels;
    // Inline assembly with %a operands: expanded once the frame size is known.
    std::vector<std::pair<InsnRecord*, StmtNode*>> asm_pending;
};

// %a takes the next operand: a constant as 0x%2.2X, a global as its assembly name, a local as
// n,SP with the whole frame (locals and scratch) counted; %x writes x.
std::string expand_asm_args(const std::string& text, const AsmOperands* ops, int frame) {
    std::string out;
    int next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' at the very end of the text has nothing to select, so it is copied as it stands.
        if (text[i] != '%' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char k = text[++i];
        if (k != 'a') {
            out += k;
            continue;
        }
        // A %a beyond the last operand gives null here and expands to nothing.
        const ExprNode* e = ops && next < ops->count ? ops->op[next] : nullptr;
        ++next;
        // A local's value and its address are both written as the same n,SP operand, so the read
        // around the frame address is dropped.
        if (e && e->op == OP_IND && e->left && e->left->op == OP_FRAME) e = e->left;
        if (!e) continue;
        if (e->op == OP_ICONST) {
            // Two digits are a minimum, not a limit: 5 gives 0x05 and 300 gives 0x12C.
            out += kit::format("0x%2.2X", static_cast<unsigned>(e->value));
        } else if (e->op == OP_GLOBAL || (e->op == OP_IND && e->left && e->left->op == OP_GLOBAL)) {
            const ExprNode* n = e->op == OP_IND ? e->left : e;
            const bool raw = n->sym && n->sym->nomangle;
            if (!raw) out += "_";
            out += n->name ? n->name : "";
        } else if (e->op == OP_RAWNAME) {
            out += e->name ? e->name : "";
        } else if (e->op == OP_FRAME) {
            // Frame offsets count from the stack pointer at function entry, and SP is lower by
            // `frame` in the body. A local at -4 in a 10-byte frame becomes 6,SP.
            out += kit::format("%d,SP", e->value + frame);
        }
    }
    return out;
}

void branch(Cg& g, StmtNode* st, int op, int label) {
    cc_append_insn_stmt(g, st, op, 0, cc_amode_label(g, label), nullptr);
}

// The debug record of a statement's source position (-g), kept in the instruction list; a
// loop's or if's condition and step marks are made with the statement as `owner`.
void line_record(FuncGen& f, StmtNode* s, const StmtNode* owner = nullptr) {
    // Callers may pass a missing marker or call without -g; both simply leave no record.
    if (!f.g.c.opt.debug || !s) return;
    SldRecord r{};
    if (cc_sld_stmt_mark(f.g.c, s, &r, owner)) cc_append_sld(f.g, r, s, nullptr);
}

// The value is not wanted, but cc_gen_expr may still hand back an operand. It has to be released
// before the balance check, which expects no register to be held between statements.
void expr_statement(FuncGen& f, StmtNode* st, ExprNode* e) {
    cc_reset_regs(f.g);
    f.g.stmt = st;
    AddrMode* p = cc_gen_expr(f.g, st, e, F_ALL | F_NOVALUE);
    if (p) cc_release(f.g, p);
    cc_check_reg_balance(f.g);
}

void statement(FuncGen& f, StmtNode* s);

// Follows the `next` links of a block. Bodies of loops, ifs and cases go straight to statement(),
// which handles one node and does not look at its siblings.
void statements(FuncGen& f, StmtNode* s) {
    for (; s; s = s->next) statement(f, s);
}

// Dispatch code comes first, either a jump table or a chain of compares, and the switch body
// follows it. The continue label is left alone, so a continue inside the switch still reaches the
// enclosing loop.
void gen_switch(FuncGen& f, StmtNode* s) {
    Cg& g = f.g;
    const int saved_break = f.break_label;
    f.break_label = cc_next_label(g);
    int count = 0, low = 0, high = 0;
    const StmtNode* deflt = nullptr;
    // The cases are chained through `body`, starting at the switch node itself; the statement
    // under a case hangs on `child`.
    for (const StmtNode* c = s->body; c; c = c->body) {
        if (c->type == ST_DEFAULT) {
            deflt = c;
            continue;
        }
        if (count == 0 || c->value < low) low = c->value;
        if (count == 0 || c->value > high) high = c->value;
        ++count;
    }
    const int size = s->expr ? s->expr->size : 2;
    cc_reset_regs(g);
    AddrMode* v = cc_gen_in_acc(g, s->expr, s);
    // A table needs at least five cases and a fairly dense range. Cases 1 to 5 give 4 / 5 = 0 and
    // use a table; 0, 10, 20, 30 and 40 give 40 / 5 = 8 and use compares.
    if (count > 4 && (high - low) / count <= 5 && size <= 2) {
        // The table path subtracts, compares and indexes with all of D, so a char is first widened
        // according to its signedness.
        if (s->expr->kind == TK_CHAR)
            cc_emit(g, s, op_sex, 8, nullptr, nullptr);
        else if (s->expr->kind == TK_UCHAR)
            cc_emit(g, s, op_and, 2, cc_amode_imm(g, 255), nullptr);
        // Moving the range down to 0 lets one unsigned compare reject both ends. With cases 10 to
        // 14, a value of 9 becomes 0xFFFF, which is above 4, just as 15 becomes 5.
        if (low != 0) {
            cc_emit(g, s, op_sub, 2, cc_amode_imm(g, low), nullptr);
            cc_emit(g, s, op_cmp, RK_D, cc_amode_imm(g, high - low), nullptr);
        } else {
            cc_emit(g, s, op_cmp, RK_D, cc_amode_imm(g, high), nullptr);
        }
        // Values outside the range and holes in the table share this target: the default case if
        // there is one, otherwise the end of the switch.
        int target = f.break_label;
        if (deflt) target = f.case_labels[deflt] = cc_next_label(g);
        branch(g, s, op_bhi, target);
        const int table = cc_next_label(g);
        // The index is doubled to step through two-byte entries: with low 10, a value of 12
        // becomes 2 and then offset 4 from the table label in X.
        cc_emit(g, s, op_asl, 0, cc_amode_imm(g, 1), nullptr);
        cc_append_insn_stmt(g, s, op_lea, RK_X, cc_amode_label(g, table), nullptr);
        AddrMode* dx = cc_make_amode(g, nullptr, am_idxack);
        cc_append_insn_stmt(g, s, op_jmp, 2, dx, nullptr);
        cc_release(g, v);
        // For a duplicate value the first case wins. Later ones get no label, which is why
        // statement() must cope with a case missing from case_labels.
        std::map<int, int> by_value;
        for (const StmtNode* c = s->body; c; c = c->body)
            if (c->type == ST_CASE && !by_value.count(c->value))
                by_value[c->value] = f.case_labels[c] = cc_next_label(g);
        // Both ends count: cases 10 to 14 need 5 entries.
        const int n = high - low + 1;
        int32_t* entries =
            static_cast<int32_t*>(cc_alloc(g.c, sizeof(int32_t) * static_cast<size_t>(n)));
        for (int i = 0; i < n; ++i) {
            auto it = by_value.find(low + i);
            entries[i] = it == by_value.end() ? target : it->second;
        }
        cc_add_switch_table(g, table, n, entries);
    } else {
        for (const StmtNode* c = s->body; c; c = c->body) {
            // Labels are made even for the default and for cases that cannot match, because the
            // body is generated in full and statement() places them there.
            const int label = f.case_labels[c] = cc_next_label(g);
            if (c->type == ST_DEFAULT) continue;
            if (size == 1) {
                // The value is a promoted char: a label outside its range never matches.
                const bool is_signed = s->expr->kind == TK_CHAR;
                if (c->value < (is_signed ? -128 : 0) || c->value > (is_signed ? 127 : 255))
                    continue;
                // The compare is on one byte, so a signed label is cut to its bit pattern: case -1
                // is compared as 255.
                cc_emit(g, s, op_cmp, 1, cc_amode_imm(g, c->value & 0xFF), v);
                branch(g, s, op_beq, label);
                continue;
            }
            if (size > 2)
                cc_emit(g, s, op_cmplong, 0, cc_amode_imm(g, c->value), nullptr);
            else
                cc_emit(g, s, op_cmp, size == 1 ? 1 : RK_D, cc_amode_imm(g, c->value), v);
            branch(g, s, op_beq, label);
        }
        // Reached when no compare matched. The default is taken last, wherever it stands among the
        // cases.
        branch(g, s, op_bra, deflt ? f.case_labels[deflt] : f.break_label);
        cc_release(g, v);
    }
    cc_check_reg_balance(g);
    // Must come after the dispatch, which has put the labels into case_labels; the case nodes met
    // in this walk place them.
    statement(f, static_cast<StmtNode*>(s->child));
    cc_new_label(g, f.break_label);
    f.break_label = saved_break;
}

// A struct or union is stored through a pointer supplied by the caller, any other value is left in
// the accumulator. Both then branch to the one exit that cc_gen_function writes.
void gen_return(FuncGen& f, StmtNode* s) {
    Cg& g = f.g;
    if (s->expr) {
        cc_reset_regs(g);
        g.stmt = s;
        ExprNode* e = s->expr;
        if (e->kind == TK_STRUCT || e->kind == TK_UNION) {
            // *(hidden result pointer) = value
            ExprNode* slot = cc_new<ExprNode>(g.c);
            slot->op = OP_FRAME;
            slot->kind = TK_PTR;
            slot->size = 2;
            // The pointer lies just above the return address, which takes 2 bytes after a near
            // call and 3, with the page byte, after a far one.
            slot->value = f.fn->far ? 3 : 2;
            ExprNode* ptr = cc_new<ExprNode>(g.c);
            ptr->op = OP_IND;
            ptr->kind = TK_PTR;
            ptr->size = 2;
            ptr->left = slot;
            // The second indirection: `ptr` reads the pointer out of its stack slot, and this node
            // is the object it points to.
            ExprNode* obj = cc_new<ExprNode>(g.c);
            obj->op = OP_IND;
            obj->kind = e->kind;
            obj->size = e->size;
            obj->left = ptr;
            ExprNode* a = cc_new<ExprNode>(g.c);
            a->op = OP_SASSIGN;
            a->kind = e->kind;
            a->size = e->size;
            a->left = obj;
            a->right = e;
            cc_gen_expr(g, s, a, F_ALL | F_NOVALUE);
        } else if (e->kind == TK_VOID || e->kind == TK_FUNC || e->kind == TK_BITS || e->kind > 16) {
            cc_internal_error(g.c, kCiReturnKind);
        } else {
            // The accumulator can be released at once, since only the branch to the exit follows
            // and the value stays there for the caller.
            cc_release(g, cc_gen_in_acc(g, e, s));
        }
        cc_check_reg_balance(g);
    }
    if (!f.return_label) f.return_label = cc_next_label(g);
    branch(g, s, op_bra, f.return_label);
}

void statement(FuncGen& f, StmtNode* s) {
    // Null is accepted, so an absent else or empty body can be passed without a test.
    if (!s || s->removed) return;
    Cg& g = f.g;
    g.stmt = s;
    switch (s->type) {
        case ST_EXPR:
            line_record(f, s);
            if (s->expr) expr_statement(f, s, s->expr);
            return;
        case ST_BLOCK:
            statements(f, s->body);
            return;
        case ST_WHILE: {
            const int sb = f.break_label, sc = f.continue_label;
            f.continue_label = cc_next_label(g);
            f.break_label = cc_next_label(g);
            line_record(f, s);
            cc_new_label(g, f.continue_label);
            // A nonzero constant condition needs no test, so `while (1)` ends only through a jump
            // out of the body.
            if (s->expr && !(s->expr->op == OP_ICONST && s->expr->value != 0)) {
                line_record(f, s->cond_marker, s);
                cc_reset_regs(g);
                cc_jump_if_false(g, s, s->expr, f.break_label);
                cc_check_reg_balance(g);
            }
            statement(f, s->body);
            branch(g, s, op_bra, f.continue_label);
            cc_new_label(g, f.break_label);
            f.break_label = sb;
            f.continue_label = sc;
            return;
        }
        case ST_FOR: {
            ExprNode* cond = static_cast<ExprNode*>(s->child);
            // An empty endless loop is one branch to itself; with no body, nothing can use break
            // or continue labels.
            if (!s->expr && !cond && !s->body) {
                line_record(f, s);
                const int l = cc_next_label(g);
                cc_new_label(g, l);
                branch(g, s, op_bra, l);
                return;
            }
            const int sb = f.break_label, sc = f.continue_label;
            const int body = cc_next_label(g);
            const int test = cc_next_label(g);
            f.break_label = cc_next_label(g);
            // Placed before the step rather than the test, so that continue still runs the
            // increment.
            f.continue_label = cc_next_label(g);
            if (s->expr) {
                line_record(f, s);
                expr_statement(f, s, s->expr);
            }
            cc_new_label(g, test);
            line_record(f, s->for_cond_marker, s);
            cc_reset_regs(g);
            if (cond) {
                cc_jump_if_true(g, s, cond, body);
                branch(g, s, op_bra, f.break_label);
                cc_check_reg_balance(g);
            } else {
                branch(g, s, op_bra, body);
            }
            cc_new_label(g, body);
            statement(f, s->body);
            cc_new_label(g, f.continue_label);
            if (s->incr) {
                // In a for loop cond_marker marks the step; the condition has its own
                // for_cond_marker.
                line_record(f, s->cond_marker, s);
                expr_statement(f, s, s->incr);
            }
            branch(g, s, op_bra, test);
            cc_new_label(g, f.break_label);
            f.break_label = sb;
            f.continue_label = sc;
            return;
        }
        case ST_DO: {
            const int sb = f.break_label, sc = f.continue_label;
            const int top = cc_next_label(g);
            f.continue_label = cc_next_label(g);
            f.break_label = cc_next_label(g);
            cc_new_label(g, top);
            statement(f, s->body);
            // A continue in a do loop goes to the test at the bottom, not back to the top.
            cc_new_label(g, f.continue_label);
            if (s->expr) {
                SldRecord r{};
                if (g.c.opt.debug && cc_sld_expr_mark(g.c, s->expr, &r, s))
                    cc_append_sld(g, r, s, s->expr);
                cc_reset_regs(g);
                cc_jump_if_true(g, s, s->expr, top);
                cc_check_reg_balance(g);
            }
            cc_new_label(g, f.break_label);
            f.break_label = sb;
            f.continue_label = sc;
            return;
        }
        case ST_IF: {
            StmtNode* other = static_cast<StmtNode*>(s->child);
            const bool konst = s->expr && s->expr->op == OP_ICONST;
            if (!konst) {
                cc_reset_regs(g);
                const int f_label = cc_next_label(g);
                line_record(f, s->cond_marker, s);
                cc_jump_if_false(g, s, s->expr, f_label);
                cc_check_reg_balance(g);
                statement(f, s->body);
                int e_label = 0;
                if (other) {
                    e_label = cc_next_label(g);
                    branch(g, s, op_bra, e_label);
                }
                cc_new_label(g, f_label);
                statement(f, other);
                cc_new_label(g, e_label);
            } else if (s->expr->value != 0) {
                statement(f, s->body);
                if (other && !other->removed) {
                    const int e_label = cc_next_label(g);
                    branch(g, s, op_bra, e_label);
                    statement(f, other);
                    cc_new_label(g, e_label);
                }
            } else {
                if (s->body && !s->body->removed) {
                    const int e_label = cc_next_label(g);
                    branch(g, s, op_bra, e_label);
                    statement(f, s->body);
                    cc_new_label(g, e_label);
                }
                statement(f, other);
            }
            return;
        }
        case ST_SWITCH:
            line_record(f, s);
            gen_switch(f, s);
            return;
        case ST_CASE:
        case ST_DEFAULT: {
            auto it = f.case_labels.find(s);
            if (it != f.case_labels.end()) cc_new_label(g, it->second);
            line_record(f, s);
            statement(f, static_cast<StmtNode*>(s->child));
            return;
        }
        case ST_GOTO:
            line_record(f, s);
            // `value` is the label number, the same one the matching ST_LABEL places.
            branch(g, s, op_lbra, s->value);
            return;
        case ST_BREAK:
            line_record(f, s);
            branch(g, s, op_bra, f.break_label);
            return;
        case ST_CONTINUE:
            line_record(f, s);
            branch(g, s, op_lbra, f.continue_label);
            return;
        case ST_LABEL:
            cc_new_label(g, s->value);
            line_record(f, s);
            statement(f, s->body);
            return;
        case ST_RETURN:
            if (s->expr) line_record(f, s);
            gen_return(f, s);
            return;
        case ST_ASM: {
            line_record(f, s);
            InsnRecord* r = cc_new_record(g, op_asm_text);
            const char* text = static_cast<const char*>(s->child);
            std::string t = text ? text : "";
            // Text starting in the first column would be read as a label by the assembler. "nop"
            // therefore becomes " nop", while "loop: nop" keeps its place because its first word
            // ends in ':'.
            if (!t.empty() && static_cast<unsigned char>(t[0]) > ' ') {
                const size_t end = t.find_first_of(" \t");
                const std::string first = t.substr(0, end);
                if (first.empty() || first.back() != ':') t = " " + t;
            }
            r->text = nullptr;
            r->stmt = s;
            cc_append_record(g, r);
            char* copy = static_cast<char*>(cc_alloc(g.c, t.size() + 1));
            std::copy(t.begin(), t.end(), copy);
            copy[t.size()] = '\0';
            r->text = copy;
            // Statements further on can still enlarge the scratch area, so the SP offsets of the
            // operands cannot be written yet.
            if (s->asm_operands) f.asm_pending.emplace_back(r, s);
            return;
        }
        default:
            cc_internal_error(g.c, kCiStmtKind);
            return;
    }
}

}  // namespace

void cc_gen_function(Cc& c, SymbolRecord* fn, StmtNode* body, int param_count) {
    Cg g{c};
    cc_gen_install(g);
    cc_temps_init(g, fn);
    cc_reset_regs(g);
    FuncGen f(g, fn, param_count);
    c.sld.last_mark_owner = nullptr;  // the last function's statements are gone
    // The function, its parameters, labels and locals: written at the frame entry, where the
    // frame size (locals and scratch) is known.
    if (c.opt.debug && (fn->inline_asm || c.locals_size != 0 || !c.func_params.empty())) {
        SldRecord r{};
        if (cc_sld_queue_symbol(c, fn, &r)) cc_append_sld(g, r, nullptr, nullptr);
        for (SymbolRecord* p : c.func_params)
            if (cc_sld_queue_symbol(c, p, &r)) cc_append_sld(g, r, nullptr, nullptr);
        for (SymbolRecord* l = c.labels.first; l; l = l->next)
            if (cc_sld_queue_symbol(c, l, &r)) cc_append_sld(g, r, nullptr, nullptr);
        for (SymbolRecord* l : c.func_locals)
            if (cc_sld_queue_symbol(c, l, &r)) cc_append_sld(g, r, nullptr, nullptr);
    }
    statement(f, body);
    // Exit: the shared return label, the frame and the return instruction.
    cc_new_label(g, f.return_label);
    SldRecord exit_mark{};
    if (c.opt.debug &&
        cc_sld_fexit_mark(c, fn->body_line1, fn->body_col1 > 0 ? fn->body_col1 - 1 : 0, &exit_mark))
        cc_append_sld(g, exit_mark, nullptr, nullptr);
    // Valid only after the whole body is generated, when scratch_size has stopped growing.
    const int frame = c.locals_size + g.scratch_size;
    // Parameters or inline assembly call for a frame entry and exit even when the frame is 0
    // bytes.
    const bool framed =
        fn->inline_asm || c.locals_size != 0 || g.scratch_size != 0 || param_count != 0;
    // Must precede the return instruction, which expects SP to point at the return address again.
    if (framed) cc_append_insn(g, op_frame_leave, 0, cc_amode_imm(g, frame), nullptr);
    // An interrupt function returns with rti even if it is also far.
    cc_append_insn(g, fn->interrupt ? op_rti : fn->far ? op_rtc : op_rts, 0, nullptr, nullptr);
    for (auto& [rec, st] : f.asm_pending) {
        const std::string t =
            expand_asm_args(rec->text, static_cast<const AsmOperands*>(st->asm_operands), frame);
        char* copy = static_cast<char*>(cc_alloc(c, t.size() + 1));
        std::copy(t.begin(), t.end(), copy);
        copy[t.size()] = '\0';
        rec->text = copy;
    }
    // From here on locals_size includes the scratch area, so it must not be added to scratch_size
    // again.
    c.locals_size = frame;
    g.frame_size = frame;
    // The limit is checked before anything is flushed. The message gives the excess: a frame of
    // 65540 bytes reports 5.
    if (frame > 65535) {
        c.io.err.printf("FATAL ERROR, ");
        c.io.err.printf(" in function '%s' starting at line %d\n", fn->name ? fn->name : "",
                        fn->decl_line);
        c.io.err.printf("Out of local stack, (%d bytes)\n", frame - 65535);
        c.io.err.printf("Try redeclare locals as 'static'\n");
        cc_exit(c, 1);
    }
    // The entry goes in front of code that already exists, because its size was not known when
    // that code was generated.
    if (framed)
        cc_prepend_insn(g, nullptr, op_frame_enter, 0, cc_amode_imm(g, -frame), nullptr);
    else if (c.opt.debug)
        cc_prepend_insn(g, nullptr, op_nop, 0, nullptr, nullptr);
    cc_flush_code(g);
}

}  // namespace ccomp
