// Statement parser and statement trees.
//
// statement:
//   ';' | '{' block | identifier ':' statement | '__asm' '(' string {',' operand} ')' ';'
//   | 'goto' identifier ';' | 'return' [expression] ';' | 'break' ';' | 'continue' ';'
//   | 'if' '(' expression ')' statement ['else' statement]
//   | 'while' '(' expression ')' statement | 'do' statement 'while' '(' expression ')' ';'
//   | 'for' '(' [expression] ';' [expression] ';' [expression] ')' statement
//   | 'switch' '(' expression ')' statement
//   | 'case' constant-expression ':' statement | 'default' ':' statement
//   | expression ';'
#include "ccomp/stmt.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "ccomp/output.h"

namespace ccomp {

namespace {

// Ends the statement's position at the last ';' (or '}') read.
void end_at(StmtNode* s, const int where[2]) {
    // The pair is line and column. The column is moved one past the character, so a ';' in column
    // 9 ends the statement at 10.
    s->pos->line1 = where[0];
    s->pos->col1 = where[1] + 1;
}

// Reports a message for a line other than the current one. The push and pop must stay paired, or
// later messages would carry this line.
void warn_at(Cc& c, int line, int number) {
    cc_push_report_line(c, line);
    cc_error(c, number);
    cc_pop_report_line(c);
}

// An assignment used as a condition.
void check_assignment(Cc& c, const ExprNode* e) {
    // Looks at the outermost operator only: a = b is reported, (a = b) != 0 is not.
    if (e && e->op == OP_ASSIGN) cc_error(c, M_POSSIBLY_INCORRECT_ASSIGNMENT);
}

// '(' condition ')' of while, do and if. Returns false when '(' is missing.
bool condition(Cc& c, StmtNode* s, bool marker, bool* constant) {
    *constant = false;
    if (c.tok != T_LPAREN) {
        cc_error(c, M_EXPRESSION_EXPECTED);
        return false;
    }
    cc_next_token(c);
    // Made before the expression is read, so its start is whatever cc_make_stmt sets at this
    // point. Its end is filled in below from the token that follows the condition.
    StmtNode* m = cc_make_stmt(c);
    ExprNode* e = nullptr;
    // The error count from before the expression goes to cc_error_unless_said, so that the general
    // message need not follow one the expression has already given.
    const int errors = c.errors;
    TypeRecord* t = cc_expr_or_none(c, &e);
    if (!t || !e) {
        cc_error_unless_said(c, errors, M_EXPRESSION_EXPECTED);
        cc_skip_to_rparen(c);
    } else {
        cc_check_condition(c, t);
        check_assignment(c, e);
        // Comes before the constant test, so that an expression which simplifies to a number is
        // recognised as constant too.
        cc_simplify_expr(c, &e);
        if (e->op == OP_ICONST || e->op == OP_FCONST) {
            bool nonzero = e->op == OP_ICONST ? e->value != 0 : e->fvalue != 0.0;
            // A constant condition gives message 87 when nonzero and 88 when zero, and leaves
            // cond_marker unset because nothing is evaluated at run time.
            cc_error(c, nonzero ? 87 : 88);
            *constant = true;
        } else if (marker) {
            m->pos->line1 = c.tok_line0;
            m->pos->col1 = c.tok_col0;
            s->cond_marker = m;
        }
    }
    // Stored even after an error, when it may be null; is_const_false accepts null and answers
    // false.
    s->expr = e;
    cc_expect(c, T_RPAREN);
    return true;
}

bool is_const_false(const ExprNode* e) {
    return e && ((e->op == OP_ICONST && e->value == 0) || (e->op == OP_FCONST && e->fvalue == 0.0));
}

// With whole set, the statement is marked removed whatever its type. Otherwise cc_mark_dead
// decides, and a case, default or label at the top is kept without a warning.
void drop_dead(Cc& c, StmtNode* s, bool whole) {
    if (!s) return;
    bool marked = whole ? (s->removed = 1, true) : cc_mark_dead(s);
    if (marked) warn_at(c, s->pos->line0, 131);
}

// Skips to the next ';' (consumed) or the end of input.
void skip_to_semi(Cc& c) {
    while (c.tok != T_SEMI && c.tok != T_EOF) cc_next_token(c);
    if (c.tok == T_SEMI) cc_next_token(c);
}

// Builds an ST_ASM node from the text and its operands. On a bad operand it skips past the ';' and
// returns null, so the caller adds no statement, yet fn stays marked as having inline assembly.
StmtNode* asm_statement(Cc& c, StmtNode* s, SymbolRecord* fn) {
    s->type = ST_ASM;
    if (fn) fn->inline_asm = 1;
    cc_next_token(c);  // __asm
    cc_expect(c, T_LPAREN);
    // The meaning of child depends on type: text here, the condition of a for, the else branch of
    // an if, the body of a switch. Code that reads it must test type first.
    if (c.tok == T_STRING) s->child = const_cast<char*>(cc_strdup(c, c.tok_text));
    if (c.tok != T_EOF) cc_next_token(c);
    AsmOperands ops{};
    // Each pass either takes a comma and one operand or returns, so the loop also ends at the end
    // of input, where the missing comma is reported.
    while (c.tok != T_RPAREN) {
        if (c.tok != T_COMMA) {
            cc_error(c, M_EXPECTED_74);
            skip_to_semi(c);
            return nullptr;
        }
        cc_next_token(c);
        ExprNode* e = nullptr;
        const int errors = c.errors;
        if (!cc_assign_or_none(c, &e) || !e) {
            cc_error_unless_said(c, errors, M_EXPRESSION_EXPECTED);
            skip_to_semi(c);
            return nullptr;
        }
        cc_simplify_expr(c, &e);
        // An operand is an address or an integer constant. For a value read through an address the
        // OP_IND node is dropped and the address below it is kept; anything else is a mismatch.
        if (e->op == OP_IND && e->left) {
            e = e->left;
        } else if (e->op != OP_ICONST) {
            cc_error(c, M_ASM_PARAMETER_MISMATCH);
            skip_to_semi(c);
            return nullptr;
        }
        // One operand more than the array holds ends the statement with nothing built, which keeps
        // the store below within bounds.
        if (ops.count == kAsmOperandsMax) {
            skip_to_semi(c);
            return nullptr;
        }
        ops.op[ops.count++] = e;
    }
    if (ops.count > 0) {
        // ops is a local variable, so the node needs a copy that outlives this call. Without
        // operands none is made and asm_operands is left alone.
        auto* heap = cc_new<AsmOperands>(c);
        *heap = ops;
        s->asm_operands = heap;
    }
    cc_next_token(c);  // ')'
    cc_expect(c, T_SEMI);
    end_at(s, c.pos_semi);
    return s;
}

SymbolRecord* find_label(Cc& c, const char* name) { return cc_lookup_in_list(name, c.labels.last); }

// The number taken from label_counter is what a goto and its label both store in value, which ties
// them together. The class tells whether the label has been defined (SC_LABEL) or only used so far
// (SC_LABEL_USED).
SymbolRecord* new_label(Cc& c, const char* name, int sclass) {
    SymbolRecord* l = cc_new<SymbolRecord>(c);
    l->name = cc_strdup(c, name);
    l->sclass = sclass;
    l->value = c.label_counter++;
    l->decl_line = c.tok_line0;
    l->pos = cc_make_position(c);
    cc_append_symbol(l, c.labels);
    return l;
}

// Gives skip_statement_rest its stopping points: after a broken statement, parsing can start again
// at one of these keywords even if the ';' is missing.
bool starts_statement(int tok) {
    switch (tok) {
        case K_RETURN:
        case K_IF:
        case K_ELSE:
        case K_WHILE:
        case K_FOR:
        case K_DO:
        case K_SWITCH:
        case K_CASE:
        case K_DEFAULT:
        case K_BREAK:
        case K_CONTINUE:
        case K_GOTO:
            return true;
        default:
            return false;
    }
}

// After a statement that built nothing: the rest of it up to its ';' (consumed), a brace or
// the keyword of the next statement.
void skip_statement_rest(Cc& c) {
    // Braces are left unread so that the enclosing block still sees its own '}' or a nested '{'.
    while (c.tok != T_EOF && c.tok != T_SEMI && c.tok != T_LBRACE && c.tok != T_RBRACE &&
           !starts_statement(c.tok))
        cc_next_token(c);
    if (c.tok == T_SEMI) cc_next_token(c);
}

StmtNode* return_statement(Cc& c, StmtNode* s) {
    s->type = ST_RETURN;
    // Set before the value is parsed, so a return with a broken value still counts as a return.
    c.st.return_seen = true;
    cc_next_token(c);
    if (c.tok != T_SEMI) {
        ExprNode* e = nullptr;
        const int errors = c.errors;
        TypeRecord* t = cc_expr_or_none(c, &e);
        if (!t) {
            // A broken value: the rest of the statement goes with it.
            cc_error_unless_said(c, errors, M_EXPRESSION_EXPECTED);
            // The node is returned without a value instead of null, which keeps the return in the
            // tree.
            skip_statement_rest(c);
            end_at(s, c.pos_semi);
            return s;
        }
        if (c.return_type) {
            // A value in a void function or a void value is reported and left unconverted; any
            // other value is converted to the function's type. With no return type set, the
            // expression is stored as it is.
            if (c.return_type->kind == TK_VOID)
                cc_error(c, M_VOID_FUNCTION_CANNOT_RETURN);
            else if (t->kind == TK_VOID)
                cc_error(c, M_RETURN_EXPRESSION_TYPE_VOID);
            else
                cc_convert(c, &e, t, c.return_type, false);
        }
        s->expr = e;
    } else if (c.return_type && c.return_type->kind != TK_VOID) {
        cc_error(c, M_NO_VALUE_SPECIFIED_RETURN);
    }
    cc_expect(c, T_SEMI);
    end_at(s, c.pos_semi);
    return s;
}

// Parses an expression and its ';', returning null when there is none. Two calls in a row at the
// same unusable token must still advance, or the loop in cc_stmt_compound would not end; the
// last_skip fields in c.st see to that.
StmtNode* expression_statement(Cc& c, StmtNode* s) {
    s->type = ST_EXPR;
    int line = c.tok_line0, col = c.tok_col0, tok = c.tok;
    int errors = c.errors;
    TypeRecord* t = cc_expr_or_none(c, &s->expr);
    if (!t || !s->expr) {
        // With a stray ')', the first call reports it, remembers its place and reads nothing. The
        // block then calls again at the same token, and this test skips it without a second
        // message.
        if (line == c.st.last_skip_line && col == c.st.last_skip_col && tok == c.st.last_skip_tok) {
            // Back at the token that started nothing: skip it.
            if (c.tok != T_EOF) cc_next_token(c);
        } else {
            cc_error_unless_said(c, errors, M_EXPRESSION_EXPECTED);
            c.st.last_skip_line = line;
            c.st.last_skip_col = col;
            c.st.last_skip_tok = tok;
            // A broken expression: the rest of its statement goes with it.
            if (c.tok_line0 != line || c.tok_col0 != col) skip_statement_rest(c);
        }
        return nullptr;
    }
    // Only a call at the top of the expression is tested, so x = f() gives no message while a bare
    // f() with a non-void result does.
    if (s->expr->op == OP_CALL && s->expr->kind != TK_VOID) {
        const ExprNode* callee = s->expr->left;
        // The expression may have run over several lines; the message belongs to the line where
        // the statement starts.
        cc_push_report_line(c, s->pos->line0);
        if (callee && callee->op == OP_GLOBAL && callee->name)
            cc_error_args(c, M_RETURN_VALUE_FROM_DISCARDED, callee->name);
        else
            cc_error(c, M_RETURN_VALUE_DISCARDED);
        cc_pop_report_line(c);
    }
    cc_expect(c, T_SEMI);
    end_at(s, c.pos_semi);
    return s;
}

// Fills in the node made by cc_statement according to the first token. A null result means that
// nothing is to be linked into the block.
StmtNode* dispatch(Cc& c, StmtNode* s, SymbolRecord* fn) {
    switch (c.tok) {
        case K_ASM:
            return asm_statement(c, s, fn);
        case K_RETURN:
            return return_statement(c, s);
        case K_GOTO: {
            s->type = ST_GOTO;
            cc_next_token(c);
            if (c.tok != T_IDENT) {
                cc_error(c, M_IDENTIFIER_EXPECTED);
            } else {
                SymbolRecord* l = find_label(c, c.tok_text.c_str());
                // A goto ahead of its label creates the label as used but undefined. The label
                // case below finds this same record and turns it into SC_LABEL, so the number
                // stored here stays valid.
                if (!l) l = new_label(c, c.tok_text.c_str(), SC_LABEL_USED);
                l->flags |= SF_USED;
                s->value = l->value;
                cc_next_token(c);
            }
            cc_expect(c, T_SEMI);
            end_at(s, c.pos_semi);
            return s;
        }
        case K_BREAK:
        case K_CONTINUE: {
            bool is_break = c.tok == K_BREAK;
            s->type = is_break ? ST_BREAK : ST_CONTINUE;
            // A switch raises break_depth but not loop_depth, so inside a switch that is in no
            // loop a break is accepted and a continue is an error.
            if (is_break ? c.st.break_depth == 0 : c.st.loop_depth == 0)
                cc_error(c, is_break ? 5 : 12);
            // The end is taken from the keyword itself, so it has to be read before the next token
            // replaces it.
            s->pos->line1 = c.tok_line1;
            s->pos->col1 = c.tok_col1;
            cc_next_token(c);
            cc_expect(c, T_SEMI);
            return s;
        }
        case K_WHILE: {
            s->type = ST_WHILE;
            // Both depths are raised before the body is parsed and lowered on the single way out.
            // An early return added between would leave later break and continue checks wrong.
            ++c.st.break_depth;
            ++c.st.loop_depth;
            cc_next_token(c);
            bool constant = false;
            condition(c, s, true, &constant);
            s->body = cc_statement(c, fn);
            // The body is parsed first and dropped afterwards, so its errors are still reported
            // and its labels still entered. For a while loop it is marked removed whatever its
            // type.
            if (c.opt.remove_dead && constant && is_const_false(s->expr))
                drop_dead(c, s->body, true);
            --c.st.break_depth;
            --c.st.loop_depth;
            return s;
        }
        case K_DO: {
            s->type = ST_DO;
            ++c.st.break_depth;
            ++c.st.loop_depth;
            cc_next_token(c);
            s->body = cc_statement(c, fn);
            if (c.tok != K_WHILE) {
                // Without its while, the loop keeps its body and has no condition.
                cc_error(c, M_WHILE_EXPECTED_DO_LOOP);
            } else {
                cc_next_token(c);
                bool constant = false;
                condition(c, s, false, &constant);
                // A '}' directly after the condition is accepted in place of the ';' and is left
                // for the enclosing block.
                if (c.tok != T_RBRACE) cc_expect(c, T_SEMI);
            }
            --c.st.break_depth;
            --c.st.loop_depth;
            return s;
        }
        case K_FOR: {
            s->type = ST_FOR;
            ++c.st.break_depth;
            ++c.st.loop_depth;
            cc_next_token(c);
            cc_expect(c, T_LPAREN);
            // The three parts go to different fields: the first expression to expr, the condition
            // to child and the step to incr. A missing part leaves its field unset.
            cc_expr_or_none(c, &s->expr);
            cc_expect(c, T_SEMI);
            if (c.tok != T_SEMI) {
                // The condition's position is kept in for_cond_marker, while cond_marker serves
                // the step. Unlike in condition(), a constant here is not tested and gives no
                // message.
                StmtNode* m = cc_make_stmt(c);
                ExprNode* e = nullptr;
                if (TypeRecord* t = cc_expr_or_none(c, &e); t && e) {
                    cc_check_condition(c, t);
                    check_assignment(c, e);
                    s->child = e;
                    m->pos->line1 = c.tok_line0;
                    m->pos->col1 = c.tok_col0;
                    s->for_cond_marker = m;
                }
            }
            cc_expect(c, T_SEMI);
            if (c.tok != T_RPAREN) {
                StmtNode* m = cc_make_stmt(c);
                if (cc_expr_or_none(c, &s->incr) && s->incr) {
                    m->pos->line1 = c.tok_line0;
                    m->pos->col1 = c.tok_col0;
                    s->cond_marker = m;
                }
            }
            cc_expect(c, T_RPAREN);
            s->body = cc_statement(c, fn);
            --c.st.break_depth;
            --c.st.loop_depth;
            return s;
        }
        case K_IF: {
            s->type = ST_IF;
            cc_next_token(c);
            bool constant = false;
            // Without '(' the statement ends here with no body, and the tokens that follow are
            // parsed as statements of their own.
            if (!condition(c, s, true, &constant)) return s;
            // The ';' is still the current token; cc_statement below reads it and returns null, so
            // the body is empty.
            if (c.tok == T_SEMI) cc_error(c, M_EMPTY_STATMENT);
            s->body = cc_statement(c, fn);
            if (c.tok == K_ELSE) {
                cc_next_token(c);
                s->child = cc_statement(c, fn);
            }
            // Only the first branch is marked, the else branch stays. A case, default or label at
            // the top of the branch can be reached by a jump, so cc_mark_dead leaves it in place.
            if (c.opt.remove_dead && constant && is_const_false(s->expr))
                drop_dead(c, s->body, false);
            return s;
        }
        case K_SWITCH: {
            s->type = ST_SWITCH;
            ++c.st.break_depth;
            ++c.st.switch_depth;
            StmtNode* saved_tail = c.st.case_tail;
            // The switch is the first link of its own case chain. With case 1, case 2 and default,
            // the switch's body is case 1, whose body is case 2, whose body is default. The outer
            // tail is saved above so that a nested switch does not add to it.
            c.st.case_tail = s;
            s->pos->line1 = c.tok_line1;
            s->pos->col1 = c.tok_col1;
            // A nonzero end line keeps cc_statement from replacing it with the place of the last
            // ';' read.
            s->end_line = c.tok_line1;
            s->end_col = c.tok_col1;
            cc_next_token(c);
            cc_expect(c, T_LPAREN);
            const int errors = c.errors;
            if (TypeRecord* t = cc_expr_or_none(c, &s->expr); !t || !s->expr) {
                cc_error_unless_said(c, errors, M_EXPRESSION_EXPECTED);
                cc_skip_to_rparen(c);
            } else {
                cc_check_switch_value(c, t);
            }
            cc_expect(c, T_RPAREN);
            s->child = cc_statement(c, fn);
            // Has to wait for the body, because the cases link themselves into the chain while it
            // is parsed.
            cc_check_cases(c, s->body);
            c.st.case_tail = saved_tail;
            --c.st.break_depth;
            --c.st.switch_depth;
            return s;
        }
        case K_CASE:
        case K_DEFAULT: {
            bool is_case = c.tok == K_CASE;
            s->type = is_case ? ST_CASE : ST_DEFAULT;
            s->pos->line1 = c.tok_line1;
            s->pos->col1 = c.tok_col1;
            cc_next_token(c);
            if (is_case) {
                s->value = cc_const_expr(c);
                // Moves the end to the token after the value, normally the ':'. A default keeps
                // the end of its keyword.
                s->pos->line1 = c.tok_line0;
                s->pos->col1 = c.tok_col0;
            }
            if (c.st.switch_depth == 0 || !c.st.case_tail) {
                cc_error(c, M_CASE_USED_WITHIN_SWITCH);
            } else {
                // body links to the next case here, so the labelled statement itself goes into
                // child. A case outside a switch is reported and not linked.
                c.st.case_tail->body = s;
                c.st.case_tail = s;
            }
            cc_expect(c, T_COLON);
            // A label right before '}' has no statement; calling cc_statement there would report a
            // missing expression.
            if (c.tok != T_RBRACE) s->child = cc_statement(c, fn);
            return s;
        }
        default:
            break;
    }
    if (c.tok == T_IDENT) {
        // Looks at the next character without reading a token. If it is not ':', the name is still
        // current and expression_statement can start with it.
        cc_skip_blanks(c);
        if (c.ch == ':') {
            s->type = ST_LABEL;
            SymbolRecord* l = find_label(c, c.tok_text.c_str());
            if (!l) {
                l = new_label(c, c.tok_text.c_str(), SC_LABEL);
            } else if (l->sclass == SC_LABEL_USED) {
                // A goto has already made the record; it becomes defined here and its line changes
                // from that of the goto to that of the label. A second definition takes the branch
                // below and is reported.
                l->sclass = SC_LABEL;
                l->decl_line = c.tok_line0;
            } else {
                cc_error_args(c, M_DUPLICATE_LABEL, l->name);
            }
            s->value = l->value;
            cc_next_token(c);  // the name
            cc_next_token(c);  // ':'
            if (c.tok != T_RBRACE) s->body = cc_statement(c, fn);
            return s;
        }
    }
    return expression_statement(c, s);
}

}  // namespace

// Resets what is carried from one statement to the next: nesting depths, the case chain, the last
// skipped token and the mark for a missing '}'.
void cc_stmt_init(Cc& c) { c.st = StmtState{}; }

// Marks a statement as not to be kept, unless a jump could enter it at its top. Only the
// statement's own type is looked at, not what is nested in it.
bool cc_mark_dead(StmtNode* stmt) {
    if (!stmt || stmt->type == ST_CASE || stmt->type == ST_DEFAULT || stmt->type == ST_LABEL)
        return false;
    stmt->removed = 1;
    return true;
}

// Reports the first label that is repeated later in the chain.
void cc_check_cases(Cc& c, StmtNode* first) {
    std::vector<StmtNode*> chain;
    for (StmtNode* a = first; a; a = a->body) chain.push_back(a);
    std::unordered_set<int64_t> later_values;
    bool later_default = false;
    StmtNode* repeated = nullptr;
    // Walking backwards leaves in repeated the earliest entry that occurs again later. For 1, 2,
    // 2, 1 the second entry is found first, then replaced by the first, so the message names 1.
    // One switch gives at most one message.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        StmtNode* a = *it;
        if (a->type == ST_DEFAULT) {
            if (later_default) repeated = a;
            later_default = true;
        } else if (a->type == ST_CASE) {
            if (!later_values.insert(static_cast<int64_t>(a->value)).second) repeated = a;
        }
    }
    if (!repeated) return;
    if (repeated->type == ST_DEFAULT)
        cc_error(c, M_DUPLICATE_DEFAULT);
    else
        cc_error_args(c, M_DUPLICATE_CASE,
                      kit::format("%ld", static_cast<long>(repeated->value)).c_str());
}

namespace {

// Storage class words count as well as type names. cc_stmt_compound uses this to spot a
// declaration that comes after the first statement.
bool starts_declaration(Cc& c) {
    return cc_is_type_name_start(c) || c.tok == K_STATIC || c.tok == K_EXTERN ||
           c.tok == K_TYPEDEF || c.tok == K_AUTO || c.tok == K_REGISTER;
}

}  // namespace

// Parses one statement of any kind. Null stands for an empty statement or one that could not be
// built, so callers must test the result before linking it.
StmtNode* cc_statement(Cc& c, SymbolRecord* fn) {
    NestGuard guard(c);
    if (c.tok == T_SEMI) {
        cc_next_token(c);
        return nullptr;
    }
    if (c.tok == T_LBRACE) {
        cc_next_token(c);
        return cc_stmt_compound(c, fn);
    }
    StmtNode* s = cc_make_stmt(c);
    // Statements nest through dispatch, so the outer statement's position is saved and put back
    // afterwards; without this it would keep the position of its last inner one.
    bool saved_in = c.in_statement;
    int saved_line = c.stmt_line, saved_col = c.stmt_col;
    c.in_statement = true;
    c.stmt_line = c.tok_line0;
    c.stmt_col = c.tok_col0;
    StmtNode* r = dispatch(c, s, fn);
    c.in_statement = saved_in;
    c.stmt_line = saved_line;
    c.stmt_col = saved_col;
    if (r) {
        // The caller links the node into its list, so it must not bring along a successor.
        r->next = nullptr;
        // Statements that did not set their own end take the place of the last ';' read.
        if (r->end_line == 0) {
            r->end_line = c.pos_semi[0];
            r->end_col = c.pos_semi[1];
        }
    }
    return r;
}

// Parses a block whose '{' has already been read: declarations first, then statements, then '}'.
// The tails of the name lists are noted on entry, and on leaving the lists are cut back to them,
// which ends the scope of the block's names.
StmtNode* cc_stmt_compound(Cc& c, SymbolRecord* fn) {
    NestGuard guard(c);
    StmtNode* block = cc_make_stmt(c);
    block->type = ST_BLOCK;
    // The current token is already the one after the brace, so the start comes from the saved
    // position.
    block->pos->line0 = c.pos_lbrace[0];
    block->pos->col0 = c.pos_lbrace[1];
    SymbolRecord* saved_locals = c.locals.last;
    SymbolRecord* saved_tags = c.local_tags.last;
    ++c.block_level;
    std::vector<Cc::PendingInit> saved_init;
    // Initialisers waiting from an enclosing block are put aside, so the loop below turns only
    // this block's own into statements. They are put back right after it.
    saved_init.swap(c.pending_init);
    cc_decl_statement(c, 1);
    StmtNode* head = nullptr;
    StmtNode** tail = &head;
    // each initialiser a statement on its declarator's line
    for (const Cc::PendingInit& init : c.pending_init) {
        StmtNode* s = cc_make_stmt(c);
        s->type = ST_EXPR;
        s->expr = init.expr;
        s->pos->line0 = s->pos->line1 = init.line;
        s->pos->col0 = s->pos->col1 = init.col;
        *tail = s;
        tail = &s->next;
    }
    c.pending_init.swap(saved_init);
    // unclosed is shared by the nested blocks: once one of them finds its '}' missing, the loops
    // of the enclosing ones stop too.
    while (c.tok != T_RBRACE && c.tok != T_EOF && !c.st.unclosed) {
        if (starts_declaration(c)) {
            if (cc_definition_follows(c) || !cc_blocks_close_ahead(c, c.block_level)) {
                // A function definition, or a declaration after which the function never
                // ends: the body lacks its '}'.
                cc_error(c, M_EXPECTED_62);
                c.st.unclosed = true;
                break;
            }
            // Said once; its names are declared for the statements after it.
            cc_error(c, M_DECLARATION_AFTER_STATEMENT);
            std::vector<Cc::PendingInit> dropped;
            // Initialisers of a late declaration are not turned into statements. They gather in
            // the emptied list, and the second swap moves them into dropped, which goes away at
            // the end of this pass.
            dropped.swap(c.pending_init);
            const int line = c.tok_line0, col = c.tok_col0;
            cc_decl_statement(c, 1);
            c.pending_init.swap(dropped);
            // If the declaration parser read nothing, one token is skipped so that the loop makes
            // progress.
            if (c.tok_line0 == line && c.tok_col0 == col && c.tok != T_EOF) cc_next_token(c);
            continue;
        }
        if (StmtNode* s = cc_statement(c, fn)) {
            *tail = s;
            tail = &s->next;
        }
    }
    if (fn) {
        // Nested blocks write these fields too. The function's outermost block finishes last, so
        // its values are the ones that remain.
        fn->body_line1 = c.pos_rbrace[0];
        fn->body_col1 = c.pos_rbrace[1];
    }
    if (c.inside_function > 0) --c.inside_function;
    block->pos->line1 = c.tok_line0;
    block->pos->col1 = c.tok_col0;
    if (c.tok == T_EOF) {
        cc_error(c, M_EXPECTED_62);
        // Input ended inside the block, so the run ends with the error count instead of going on
        // with an incomplete tree.
        cc_exit(c, c.errors);
    }
    // The blocks a missing '}' left open all end here: the function is over.
    if (!c.st.unclosed)
        cc_expect(c, T_RBRACE);
    else if (c.block_level == 1)
        c.st.unclosed = false;
    // An inner block's automatics are visible to the debugger between its braces.
    if (c.block_level > 1)
        for (SymbolRecord* s = saved_locals ? saved_locals->next : c.locals.first; s; s = s->next)
            if (s->sclass == SC_AUTO && s->scope_line1 == 0) {
                // cc_sld_sym adds the two lines when scope_line1 is above 0. Variables of the
                // function's outermost block keep 0 and are written without them.
                s->scope_line0 = block->pos->line0;
                s->scope_line1 = block->pos->line1;
            }
    // The block's names go out of scope.
    c.locals.last = saved_locals;
    // Only the links are cut, not the records, so trees that refer to these symbols are not
    // affected. A null saved tail means the list was empty on entry and becomes empty again.
    if (saved_locals)
        saved_locals->next = nullptr;
    else
        c.locals.first = nullptr;
    // Tags follow the same rule, so a struct tag declared in the block is no longer found after
    // it.
    c.local_tags.last = saved_tags;
    if (saved_tags)
        saved_tags->next = nullptr;
    else
        c.local_tags.first = nullptr;
    --c.block_level;
    block->body = head;
    return block;
}

}  // namespace ccomp
