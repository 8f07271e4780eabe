// The -dump text: symbols, types and trees as ";" comment lines of the output.
//
// Each function definition, after its trees are simplified:
//   ; function 'f' <class> <type> [size=..] [value=..] [far] [seg=..] [flags]
//   ; param 'a' ...            one per parameter
//   ; local 'x' ...            one per automatic variable, in declaration order
//   ; {  /  ;   expr <tree>  /  ;   return <tree>  /  ; }     the statements, indented per block;
//   other statements by name ("while <cond>", "for <init>; <cond>; <incr>", "case 3",
//   "label _5", "asm \"text\" <operands>"), " removed" after the name of dead code
//   ; end of function:'f'      (when the function's text is written)
// At the end of the unit one "; global 'name' ..." line per file-scope symbol.
// Types: char short long uchar ushort ulong float double void ...; "*T" pointer, "far*T",
// "[n]T" array, "fn(P,..)->R" function, "bitsU:W@P" bit field (unit bits, width, lowest bit),
// "struct tag{m@offset:T; ...}" (members only at the outermost level).
// Trees: "(op:kind operand ...)"; leaves "5:short", "1.5:double", "L3(name):ptr" (label),
// "&name:ptr" (global), "fp-2(name):ptr" (frame slot), "sizeN" (object size);
// "(bitsW@P:kind addr)" bit-field access, "(call:kind callee arg ...)" arguments in list order,
// "(?:kind cond then else)".
#include <cstring>

#include "ccomp/ccomp.h"
#include "ccomp/output.h"
#include "ccomp/stmt.h"

namespace ccomp {

namespace {

// Builds the text of the -dump listing from symbol records, type records and parsed trees, without
// changing them. The two tree printers, for types and for expressions, return strings and recurse
// on their operands, while the statement and symbol printers append finished lines to c.out.
// cc_dump_function writes one definition as its header, parameters, locals and then body, so the
// symbol lists in c have to be still filled when it is called. It and cc_dump_globals call
// cc_end_line before they append the first line of their own.
const char* kind_name(int k) {
    // The kind number is the index, so the 19 names have to follow the order of the TK_ values,
    // and the bound 18 below has to grow with the table.
    static const char* const names[] = {
        "char",  "short",  "long",  "res3", "uchar", "ushort", "ulong", "res7", "float", "double",
        "res10", "struct", "union", "func", "bits",  "...",    "ptr",   "far",  "void"};
    return k >= 0 && k <= 18 ? names[k] : "?";
}

const char* class_name(int sc) {
    // Indexed by the SC_ value in the same way: eleven names, 0 to 10. A number outside that range
    // prints as "?" instead of reading past the table.
    static const char* const names[] = {"static", "auto",  "global", "extern",  "tag",  "enum",
                                        "member", "label", "label?", "typedef", "param"};
    return sc >= 0 && sc <= 10 ? names[sc] : "?";
}

const char* op_name(int op) {
    switch (op) {
        case OP_COMMA:
            return ",";
        case OP_CALL:
            return "call";
        case OP_ADD:
            return "+";
        case OP_SUB:
            return "-";
        case OP_MUL:
            return "*";
        case OP_MOD:
            return "%";
        case OP_DIV:
            return "/";
        case OP_SHL:
            return "<<";
        case OP_SHR:
            return ">>";
        case OP_COND:
            return "?";
        case OP_ASSIGN:
            return "=";
        case OP_SASSIGN:
            return "struct=";
        case OP_EQ:
            return "==";
        case OP_NE:
            return "!=";
        case OP_NEG:
            return "neg";
        case OP_LNOT:
            return "!";
        case OP_COMPL:
            return "~";
        case OP_LT:
            return "<";
        case OP_LE:
            return "<=";
        case OP_GT:
            return ">";
        case OP_GE:
            return ">=";
        case OP_AND:
            return "&";
        case OP_OR:
            return "|";
        case OP_LAND:
            return "&&";
        case OP_LOR:
            return "||";
        case OP_XOR:
            return "^";
        case OP_POSTINC:
            return "post++";
        case OP_POSTDEC:
            return "post--";
        case OP_IND:
            return "ind";
        case OP_CAST:
            return "cast";
        case OP_SVAL:
            return "sval";
        case OP_ARG:
            return "arg";
        default: {
            // Compound assignments have no case of their own. Their spelling comes from the table
            // behind cc_compound_by_op, and an operator found in neither place prints as "?".
            const CompoundAssign* a = cc_compound_by_op(op);
            return a ? a->text : "?";
        }
    }
}

std::string node_kind(const ExprNode* e) {
    std::string k = kind_name(e->kind);
    // The kind alone would not tell two aggregates apart, so the size follows it: a node of a
    // 6-byte structure prints as struct6.
    if (e->kind == TK_STRUCT || e->kind == TK_UNION) k += std::to_string(e->size);
    return k;
}

const char* stmt_name(int type) {
    // The order follows the ST_ values and ends with ST_ASM, which is also the upper bound of the
    // check below. A new statement type needs an entry here at its own position.
    static constexpr const char* kNames[] = {"expr",   "while",  "for",   "do",      "if",
                                             "switch", "case",   "goto",  "break",   "continue",
                                             "label",  "return", "block", "default", "asm"};
    return type >= 0 && type <= ST_ASM ? kNames[type] : "?";
}

// One line per statement: its name, a "removed" mark, its values; nested statements indented.
void dump_stmt(Cc& c, const StmtNode* s, int depth) {
    // Each nested body adds one to depth, so this bounds the recursion; what lies deeper is left
    // out without a mark.
    if (depth > kMaxNesting) return;
    // Siblings are walked in a loop, so a long run of statements uses no more stack than a short
    // one.
    for (; s; s = s->next) {
        std::string indent(static_cast<size_t>(depth) * 2, ' ');
        std::string head = ";" + indent + " ";
        std::string mark = s->removed ? " removed" : "";
        switch (s->type) {
            case ST_BLOCK:
                c.out += head + "{" + mark + "\n";
                dump_stmt(c, s->body, depth + 1);
                c.out += head + "}\n";
                break;
            case ST_EXPR:
                c.out += head + "expr" + mark + " " + cc_dump_expr(s->expr) + "\n";
                break;
            case ST_RETURN:
                c.out += head + "return" + mark;
                // A return without a value prints the bare word. The loop and condition statements
                // instead hand their tree over unchecked, and a missing one there prints as
                // "null".
                if (s->expr) c.out.append(" ").append(cc_dump_expr(s->expr));
                c.out += "\n";
                break;
            case ST_WHILE:
            case ST_DO:
            case ST_IF:
            case ST_SWITCH:
                c.out += head + stmt_name(s->type) + mark + " " + cc_dump_expr(s->expr) + "\n";
                // The child pointer is untyped and its meaning hangs on the statement type: the
                // body of a switch, the else branch of an if, the condition of a for, the
                // statements of a case, the text of an asm. Reading it under the wrong type would
                // misread memory, so each case here casts it for itself.
                dump_stmt(c,
                          s->type == ST_SWITCH ? static_cast<const StmtNode*>(s->child) : s->body,
                          depth + 1);
                if (s->type == ST_IF && s->child) {
                    c.out += head + "else\n";
                    dump_stmt(c, static_cast<const StmtNode*>(s->child), depth + 1);
                }
                break;
            case ST_FOR:
                // The order is initialiser, condition, increment, held in expr, child and incr. An
                // empty for (;;) prints as "for null; null; null".
                c.out += head + "for" + mark + " " + cc_dump_expr(s->expr) + "; " +
                         cc_dump_expr(static_cast<const ExprNode*>(s->child)) + "; " +
                         cc_dump_expr(s->incr) + "\n";
                dump_stmt(c, s->body, depth + 1);
                break;
            case ST_CASE:
            case ST_DEFAULT:
                c.out += head + stmt_name(s->type) + mark +
                         (s->type == ST_CASE ? kit::format(" %d", s->value) : std::string()) + "\n";
                dump_stmt(c, static_cast<const StmtNode*>(s->child), depth + 1);
                break;
            case ST_LABEL:
                c.out += head + kit::format("label%s _%d\n", mark.c_str(), s->value);
                dump_stmt(c, s->body, depth + 1);
                break;
            case ST_GOTO:
                c.out += head + kit::format("goto%s _%d\n", mark.c_str(), s->value);
                break;
            case ST_ASM: {
                // Both the operand block and the text may be null: then no operands follow, and
                // the quotes stay empty.
                const auto* ops = static_cast<const AsmOperands*>(s->asm_operands);
                c.out += head + "asm" + mark + " \"" +
                         (s->child ? static_cast<const char*>(s->child) : "") + "\"";
                for (int i = 0; ops && i < ops->count; ++i)
                    c.out.append(" ").append(cc_dump_expr(ops->op[i]));
                c.out += "\n";
                break;
            }
            default:
                c.out += head + stmt_name(s->type) + mark + "\n";
                break;
        }
    }
}

}  // namespace

std::string cc_dump_type(const TypeRecord* t, int depth) {
    if (!t) return "none";
    // Chains of pointers, arrays and functions can be long, so the text is cut off beyond 16
    // levels.
    if (depth > 16) return "...";
    switch (t->kind) {
        case TK_PTR: {
            // An array is a TK_PTR record with its array flag set. Three shorts print as
            // "[3]short", and a negative count, meaning no known length, prints as "[]short".
            std::string s = t->array ? "[" : "*";
            if (t->array) {
                if (t->count >= 0) s += std::to_string(t->count);
                s += "]";
            }
            return s.append(cc_dump_type(t->base, depth + 1));
        }
        case TK_FARPTR:
            return std::string("far*").append(cc_dump_type(t->base, depth + 1));
        case TK_FUNC: {
            std::string s = "fn(";
            // For a function type the members list holds the parameters. One taking a char and a
            // long and returning a short gives "fn(char,long)->short"; an empty list gives "fn()".
            for (const SymbolRecord* p = t->members.first; p; p = p->next) {
                if (p != t->members.first) s += ",";
                s += cc_dump_type(p->type, depth + 1);
            }
            return s + ")->" + cc_dump_type(t->base, depth + 1);
        }
        case TK_BITS:
            return kit::format("bits%d:%d@%d", t->unit_bits, t->bit_width, t->bit_pos);
        case TK_STRUCT:
        case TK_UNION: {
            std::string s = t->kind == TK_STRUCT ? "struct" : "union";
            if (t->tag) s += std::string(" ") + t->tag;
            // Stopping at the name below the outermost level is what ends the recursion for a
            // structure that points to itself: its member prints as "next@0:*struct node" and goes
            // no further.
            if (depth > 0 || !t->members.first) return s;
            s += "{";
            for (const SymbolRecord* m = t->members.first; m; m = m->next) {
                if (m != t->members.first) s += "; ";
                s += kit::format("%s@%d:", m->name, m->value) + cc_dump_type(m->type, depth + 1);
            }
            return s + "}";
        }
        default:
            return kind_name(t->kind);
    }
}

std::string cc_dump_expr(const ExprNode* e) {
    if (!e) return "null";
    std::string k = node_kind(e);
    switch (e->op) {
        case OP_ICONST:
            return kit::format("%d:", e->value) + k;
        case OP_FCONST:
            return kit::format("%g:", e->fvalue) + k;
        // The number is the label's; the name in brackets appears only if the node carries a
        // symbol, which the label of a string literal is not given by the parser.
        case OP_LABEL:
            return kit::format("L%d", e->value) +
                   (e->sym ? std::string("(") + e->sym->name + ")" : "") + ":" + k;
        case OP_GLOBAL:
        case OP_RAWNAME:
            return std::string("&") + (e->name ? e->name : "?") + ":" + k;
        case OP_FRAME:
            // The forced sign keeps offsets on both sides of the frame pointer apart, as in fp-2
            // and fp+4.
            return kit::format("fp%+d", e->value) +
                   (e->sym ? std::string("(") + e->sym->name + ")" : "") + ":" + k;
        case OP_OBJSIZE:
            return kit::format("size%d", e->value);
        case OP_BITS:
            return kit::format("(bits%d@%d:", e->bit_width, e->bit_pos) + k + " " +
                   cc_dump_expr(e->left) + ")";
        case OP_NEG:
        case OP_LNOT:
        case OP_COMPL:
        case OP_IND:
        case OP_CAST:
        case OP_SVAL:
            return std::string("(") + op_name(e->op) + ":" + k + " " + cc_dump_expr(e->left) + ")";
        case OP_CALL: {
            std::string s = "(call:" + k + " " + cc_dump_expr(e->left);
            // Arguments are a chain of nodes linked through right, each with its value in left.
            // For an ordinary call the parser put the last argument first, so f(1, 2) lists 2
            // before 1.
            for (const ExprNode* a = e->right; a; a = a->right)
                s.append(" ").append(cc_dump_expr(a->left));
            return s + ")";
        }
        case OP_COND:
            // The condition is in left, and both alternatives hang under one pair node in right.
            // The checks let a node without its pair print "null" twice instead of failing.
            return "(?:" + k + " " + cc_dump_expr(e->left) + " " +
                   cc_dump_expr(e->right ? e->right->left : nullptr) + " " +
                   cc_dump_expr(e->right ? e->right->right : nullptr) + ")";
        default:
            return std::string("(") + op_name(e->op) + ":" + k + " " + cc_dump_expr(e->left) + " " +
                   cc_dump_expr(e->right) + ")";
    }
}

void cc_dump_symbol_line(Cc& c, const char* what, const SymbolRecord* s) {
    std::string line = kit::format("; %s '%s' %s %s", what, s->name, class_name(s->sclass),
                                   cc_dump_type(s->type).c_str());
    if (s->type && s->type->kind != TK_FUNC) line += kit::format(" size=%d", s->type->size);
    // For these classes zero is a meaningful value (a label number, a frame offset, an
    // enumerator's constant), so it is printed too. For the others a zero is left out.
    if (s->sclass == SC_STATIC || s->sclass == SC_AUTO || s->sclass == SC_ENUMCONST ||
        s->value != 0)
        line += kit::format(" value=%d", s->value);
    if (s->far) line += " far";
    if (s->segment) line += std::string(" seg=") + s->segment;
    if (s->interrupt) line += " interrupt";
    if (s->pascal) line += " pascal";
    if (s->nomangle) line += " nomangle";
    if (s->is_const) line += " const";
    if (s->is_volatile) line += " volatile";
    if (s->flags & SF_USED) line += " used";
    if (s->flags & SF_DEFINED) line += " defined";
    if (s->flags & SF_CONST_INIT) line += kit::format(" init=%d", s->init_value);
    c.out += line + "\n";
}

void cc_dump_function(Cc& c, SymbolRecord* fn, StmtNode* body) {
    cc_end_line(c);
    cc_dump_symbol_line(c, "function", fn);
    // Whatever is in c.locals is printed as a parameter, so the call has to come while that list
    // holds the parameters alone; the automatic variables come from func_locals.
    for (const SymbolRecord* p = c.locals.first; p; p = p->next) cc_dump_symbol_line(c, "param", p);
    for (const SymbolRecord* l : c.func_locals) cc_dump_symbol_line(c, "local", l);
    dump_stmt(c, body, 0);
}

void cc_dump_globals(Cc& c) {
    cc_end_line(c);
    for (const SymbolRecord* s = c.globals.first; s; s = s->next)
        cc_dump_symbol_line(c, "global", s);
}

}  // namespace ccomp
