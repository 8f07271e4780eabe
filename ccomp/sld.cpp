// Source-level-debug output: module name, debug type table, .stab lines.
#include "ccomp/sld.h"

#include <cctype>
#include <cstring>

#include "ccomp/output.h"
#include "util/path.h"

namespace ccomp {

namespace {

// One letter per built-in entry, in the same order as the sizes in builtin_size and the records in
// cc_sld_init; index i must mean the same type in all three.
constexpr char kBuiltinLetters[17] = "VLlCcSsgGhRIiEFP";

// Entries 11 to 13 (t_int, t_uint, t_enum) follow the size of the current int, so their table
// slots are placeholders that are not read. Index 12 gives c.t_int.size, index 14 gives 2.
int builtin_size(const Cc& c, int index) {
    static constexpr int kSizes[16] = {-1, 4, 4, 1, 1, 2, 2, 4, 4, 4, 2, 0, 0, 0, 2, 2};
    return index >= 11 && index <= 13 ? c.t_int.size : kSizes[index];
}

bool is_pointer(const TypeRecord* t) { return t && cc_is_pointer_kind(t->kind); }
bool is_plain_pointer(const TypeRecord* t) { return is_pointer(t) && !t->array; }
bool is_array(const TypeRecord* t) { return t && t->kind == TK_PTR && t->array; }

// The built-in entry of a record of a built-in kind that is not the built-in record itself.
int builtin_by_kind(const Cc& c, const TypeRecord* t) {
    // A tag on an integer kind marks an enumeration. Answering -1 lets cc_sld_new_type go on and
    // make an 'e' entry for it.
    if (t->tag) return -1;
    switch (t->kind) {
        case TK_CHAR:
            return 3;
        case TK_UCHAR:
            return 4;
        case TK_SHORT:
            // When int has the same kind as short, the int entry wins: a short record then gives
            // 11, otherwise 5. The unsigned and long cases work the same way.
            return c.t_int.kind == TK_SHORT ? 11 : 5;
        case TK_USHORT:
            return c.t_uint.kind == TK_USHORT ? 12 : 6;
        case TK_LONG:
            return c.t_int.kind == TK_LONG ? 11 : 1;
        case TK_ULONG:
            return c.t_uint.kind == TK_ULONG ? 12 : 2;
        case TK_FLOAT:
            return 7;
        case TK_DOUBLE:
            return 8;
        case TK_VOID:
            return 0;
        default:
            return -1;
    }
}

// Same kinds (and for arrays the same sizes) at every pointer level and the same depth.
bool same_chain(const TypeRecord* a, const TypeRecord* b, bool sizes) {
    // The limit ends the walk on a very deep or circular chain; such chains count as different, so
    // no entry is shared.
    for (int depth = 0; depth < 64; ++depth) {
        if (!a || !b) return a == b;
        if (a->kind != b->kind || a->array != b->array) return false;
        // Arrays of different size must not share an entry, because the size is written on the
        // entry's line.
        if (sizes && a->size != b->size) return false;
        if (!is_pointer(a)) {
            if (sizes) return true;
            // Pointers to two records with the same tag may share an entry. Chains that end in
            // untagged types do not match here.
            return a->tag && b->tag && std::strcmp(a->tag, b->tag) == 0;
        }
        a = a->base;
        b = b->base;
    }
    return false;
}

// The position in entries becomes the N of typN, so entries may be appended but not removed or
// reordered once a name has been handed out.
void add_entry(Cc& c, const SldEntry& e) {
    const int index = static_cast<int>(c.sld.entries.size());
    c.sld.entries.push_back(e);
    // emplace keeps the first index of a record. The further t_intfunc entries added by
    // cc_sld_function_entry therefore leave its lookup at 14.
    c.sld.first_entry.emplace(e.type, index);
    // chains lets cc_sld_type_index compare structure against pointers and arrays alone, without
    // walking the whole table.
    if (index >= 16 && (e.letter == 'a' || e.letter == 'A')) c.sld.chains.push_back(index);
}

}  // namespace

void cc_sld_init(Cc& c) {
    c.sld = SldState{};
    // The order fixes the type numbers. 11 for int and 14 for the int function are written as
    // literals elsewhere in this code, so these records cannot move.
    TypeRecord* builtin[16] = {&c.t_void,   &c.t_long,    &c.t_ulong,   &c.t_char,
                               &c.t_uchar,  &c.t_short,   &c.t_ushort,  &c.t_float,
                               &c.t_double, &c.t_ldouble, &c.t_charptr, &c.t_int,
                               &c.t_uint,   &c.t_enum,    &c.t_intfunc, &c.sld_voidptr};
    // The array above took only the address of this record, so it can still be filled in before
    // the entries are added.
    c.sld_voidptr = TypeRecord{};
    c.sld_voidptr.kind = TK_PTR;
    c.sld_voidptr.size = 2;
    c.sld_voidptr.base = &c.t_void;
    c.sld_voidptr.count = -1;
    for (int i = 0; i < 16; ++i) add_entry(c, SldEntry{builtin[i], nullptr, kBuiltinLetters[i]});
    for (SourceText* t : c.sources) t->written_upto = 0;
    cc_sld_module_name(c, " ");
}

// Reduces a path to a word that can follow "typN-": the file name is cut at its first dot and
// other non-alphanumeric characters become '_'. A file my-file.v2.c gives my_file.
void cc_sld_module_name(Cc& c, const std::string& path) {
    std::string base = kit::path_file_name(path);
    size_t dot = base.find('.');
    if (dot != std::string::npos) base.resize(dot);
    for (char& ch : base)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    c.sld.module = base;
}

std::string cc_sld_type_name(const Cc& c, int index) {
    // A type that has no entry is named as int instead of producing a bad number.
    if (index < 0) index = 11;
    if (index < 16) return kit::format("typ%d", index);
    // Numbers from 16 up depend on what the module declares, so the module name is added to tell
    // them apart: 20 in module main gives typ20-main, while 3 gives plain typ3.
    return kit::format("typ%d-%s", index, c.sld.module.c_str());
}

// Looks for the record itself, then for a pointer or array of equal structure, then for a built-in
// of the same kind. The result -1 tells cc_sld_new_type that an entry has to be made.
int cc_sld_type_index(const Cc& c, const TypeRecord* type) {
    if (!type) return -1;
    if (auto it = c.sld.first_entry.find(type); it != c.sld.first_entry.end()) return it->second;
    if (is_plain_pointer(type)) {
        // The scan runs in order of creation, so the oldest matching entry is the one shared.
        for (int i : c.sld.chains) {
            const TypeRecord* e = c.sld.entries[static_cast<size_t>(i)].type;
            if (is_plain_pointer(e) && same_chain(type, e, false)) return i;
        }
    } else if (is_array(type)) {
        for (int i : c.sld.chains) {
            const TypeRecord* e = c.sld.entries[static_cast<size_t>(i)].type;
            if (is_array(e) && same_chain(type, e, true)) return i;
        }
    }
    // Functions of any signature share typ14; the return and parameter types appear in the symbol
    // line instead, through type_part.
    if (type->kind == TK_FUNC) return 14;
    return builtin_by_kind(c, type);
}

// Adds the entry for a type after those it refers to, so a struct gets a lower number than the
// first pointer to it. Calling it again for a known type adds nothing.
void cc_sld_new_type(Cc& c, TypeRecord* type) {
    if (!c.opt.debug || !type) return;
    // an array level below keeps its dimension in an entry of its own, written first
    if (is_pointer(type) && is_array(type->base)) cc_sld_new_type(c, type->base);
    if (is_pointer(type)) {
        // The chain ends at a type that needs a name of its own.
        TypeRecord* end = type;
        for (int depth = 0; depth < 64 && is_pointer(end) && end->base; ++depth) end = end->base;
        // A function at the end of the chain is left out because typ14 already stands for it. For
        // a built-in end the call returns without adding anything.
        if (!is_pointer(end) && end->kind != TK_FUNC) cc_sld_new_type(c, end);
    }
    if (c.sld.first_entry.count(type)) return;
    if (cc_sld_type_index(c, type) != -1) return;
    char letter = 0;
    switch (type->kind) {
        case TK_STRUCT:
        case TK_UNION:
            letter = 'Z';
            break;
        case TK_BITS:
            letter = 'B';
            break;
        case TK_FUNC:
            letter = 'F';
            break;
        case TK_PTR:
        case TK_FARPTR:
            // A pointer straight to a function is not written as a chain; cc_sld_symbols prints
            // its entry as a pointer to typ14.
            if (!type->array && type->base && type->base->kind == TK_FUNC)
                letter = 'F';
            else
                letter = type->array ? 'A' : 'a';
            break;
        default:
            if (cc_is_integer_kind(type->kind) && type->tag) letter = 'e';  // an enumeration
            break;
    }
    // A kind without a letter gets no entry, so cc_sld_type_name later falls back to int for it.
    if (!letter) return;
    add_entry(c, SldEntry{type, nullptr, letter});
}

// The entry takes up a type number but cc_sld_symbols prints no line for it, since fn is set.
// Types added afterwards are numbered one higher.
void cc_sld_function_entry(Cc& c, SymbolRecord* fn) {
    if (!c.opt.debug) return;
    add_entry(c, SldEntry{&c.t_intfunc, fn, 'F'});
}

namespace {

std::string paren_name(const Cc& c, const TypeRecord* t) {
    return std::string("(").append(cc_sld_type_name(c, cc_sld_type_index(c, t))).append(")");
}

// For a function, the return type is followed by one name per parameter: int f(char, long) gives
// (typ11)(typ3)(typ1) when int and long differ in kind.
std::string type_part(const Cc& c, const SymbolRecord* sym) {
    const TypeRecord* t = sym->type;
    if (t->kind != TK_FUNC) return paren_name(c, t);
    std::string r = paren_name(c, t->base);
    for (const SymbolRecord* p = t->members.first; p; p = p->next) {
        if (!p->type || p->type->kind == TK_ELLIPSIS) continue;
        // An unnamed void parameter is the list "(void)" and stands for no parameter.
        if (p->type->kind == TK_VOID && (!p->name || !p->name[0])) continue;
        r += paren_name(c, p->type);
    }
    return r;
}

// "*" for each pointer level, then the name of the first other type; an array level is named
// by its own entry, which keeps its dimension.
std::string chain(const Cc& c, const TypeRecord* t) {
    std::string r;
    // A pointer to pointer to char comes out as **(typ3).
    for (int depth = 0; depth < 64 && is_pointer(t); ++depth) {
        if (is_array(t) && cc_sld_type_index(c, t) >= 16) break;
        r += "*";
        t = t->base;
    }
    return r + paren_name(c, t);
}

}  // namespace

// The prefix tells the kind of symbol: G or S in the global form, F for a static or global seen
// from inside a function, L for a local. L needs c.cur_function, whose name is part of the text.
std::string cc_sld_sym(const Cc& c, const SymbolRecord* sym, bool global_form) {
    if (!sym->type || sym->sclass == SC_EXTERN) return {};
    std::string text;
    if (global_form) {
        if (sym->sclass == SC_GLOBAL)
            text = kit::format("G:%s:%s:", sym->name, cc_asm_name(sym).c_str());
        else
            text = kit::format("S:%s:_%u:", sym->name, static_cast<unsigned>(sym->value));
    } else if (sym->sclass == SC_STATIC || sym->sclass == SC_GLOBAL) {
        text = kit::format("F:%s:%s:", sym->name, cc_asm_name(sym).c_str());
    } else {
        if (!c.cur_function) return {};
        // The offset is the symbol's value plus the size of the locals: value -4 with locals_size
        // 10 is written as 6. The text therefore depends on locals_size at the moment it is built.
        text =
            kit::format("L:%s:%s:%d:", c.cur_function->name, sym->name, sym->value + c.locals_size);
        // an inner block's automatic: the lines of its block after the type
        if (sym->scope_line1 > 0)
            return text + type_part(c, sym) +
                   kit::format(":%d,%d", sym->scope_line0, sym->scope_line1);
    }
    return text + type_part(c, sym);
}

void cc_sld_global_sym(Cc& c, SymbolRecord* sym) {
    // Comes before the debug test because the source lines are handled without -g as well.
    cc_out_source_lines(c, sym->pos);
    if (!c.opt.debug || sym->sld_written) return;
    std::string text = cc_sld_sym(c, sym, true);
    if (text.empty()) return;
    cc_out_line(c, ".stab sym %s", text.c_str());
    // Set only once a line is out. A symbol that gave no text, such as an extern, can still get
    // its line on a later call.
    sym->sld_written = 1;
}

bool cc_sld_stmt_mark(Cc& c, const StmtNode* stmt, SldRecord* record, const StmtNode* owner) {
    // A statement recorded as owner already has a mark in front of its code, perhaps that of its
    // condition on another line, so it gets no second one.
    if (!stmt || !stmt->pos || stmt == c.sld.last_mark_owner) return false;
    int line = stmt->pos->line0;
    if (line <= 0 || line == c.sld.last_mark_line) return false;
    c.sld.last_mark_line = line;
    c.sld.last_mark_owner = owner ? owner : stmt;
    c.sld.last_mark_col = stmt->pos->col0;
    // The shared mark state has moved on even if record is null, so asking again for the same
    // statement gives false.
    if (record) {
        record->kind = SLD_STMT;
        record->line = line;
        record->col = stmt->pos->col0;
    }
    return true;
}

bool cc_sld_expr_mark(Cc& c, const ExprNode* expr, SldRecord* record, const StmtNode* owner) {
    if (!expr || !expr->pos) return false;
    int line = expr->pos->line0;
    if (line <= 0 || line == c.sld.last_mark_line) return false;
    c.sld.last_mark_line = line;
    // The owner is stored as given, null included, so that cc_sld_stmt_mark can later refuse the
    // statement this expression belongs to.
    c.sld.last_mark_owner = owner;
    c.sld.last_mark_col = expr->pos->col0;
    if (record) {
        record->kind = SLD_EXPR;
        record->line = line;
        record->col = expr->pos->col0;
    }
    return true;
}

// Neither tests nor changes the last marked line, so the exit gets its record even when it shares
// a line with the last statement.
bool cc_sld_fexit_mark(Cc& c, int line, int col, SldRecord* record) {
    if (!c.opt.debug) return false;
    if (record) {
        record->kind = SLD_FEXIT;
        record->line = line;
        record->col = col;
    }
    return true;
}

bool cc_sld_queue_symbol(Cc& c, const SymbolRecord* sym, SldRecord* record) {
    if (!c.opt.debug || !sym) return false;
    if (record) {
        record->kind = SLD_SYMBOL;
        // The whole symbol is copied because its text is built only when cc_sld_stmt writes the
        // record.
        record->sym = *sym;
    }
    return true;
}

void cc_sld_stmt(Cc& c, const SldRecord& r) {
    if (!c.opt.debug) return;
    switch (r.kind) {
        case SLD_STMT:
        case SLD_EXPR:
            cc_out_line(c, ".stab stmt %d,%d", r.line, r.col);
            break;
        case SLD_FEXIT:
            // The exit is written as a statement position first and then as the function exit at
            // the same place.
            cc_out_line(c, ".stab stmt %d,%d", r.line, r.col);
            cc_out_line(c, ".stab fexit %d,%d", r.line, r.col);
            break;
        case SLD_SYMBOL: {
            std::string text = cc_sld_sym(c, &r.sym, false);
            if (!text.empty()) cc_out_line(c, ".stab sym %s", text.c_str());
            break;
        }
        default:
            break;
    }
}

void cc_sld_fstart(Cc& c, const SymbolRecord* fn, int line, int col) {
    if (!c.opt.debug) return;
    cc_out_line(c, fn->nomangle ? ".stab fstart %s:%d" : ".stab fstart _%s:%d", fn->name, line);
    cc_out_line(c, ".stab stmt %d,%d", line, col);
}

void cc_sld_fend(Cc& c, const SymbolRecord* fn, int line) {
    if (!c.opt.debug) return;
    cc_out_line(c, fn->nomangle ? ".stab fend %s:%d" : ".stab fend _%s:%d", fn->name, line);
}

void cc_sld_symbols(Cc& c) {
    if (!c.opt.debug) return;
    // Must run after the last type and function entry has been added, since it prints the table as
    // it stands.
    cc_end_line(c);
    cc_out_text(c, "\n\n* Symbol table for SLD\n");
    const char* head = ".stab type ";
    for (int i = 0; i < 16; ++i)
        cc_out_printf(c, "%s %s %c (%d)\n", head, cc_sld_type_name(c, i).c_str(),
                      c.sld.entries[i].letter, builtin_size(c, i));
    for (size_t i = 16; i < c.sld.entries.size(); ++i) {
        const SldEntry& e = c.sld.entries[i];
        const TypeRecord* t = e.type;
        std::string name = cc_sld_type_name(c, static_cast<int>(i));
        switch (e.letter) {
            case 'A':
                // The size of this array is followed by its element chain. An outer array of size
                // 12 over an inner one with entry 16 in module m prints (12)(typ16-m).
                cc_out_printf(c, "%s %s %c (%d)%s\n", head, name.c_str(), 'A', t->size,
                              chain(c, t->base).c_str());
                break;
            case 'a':
                cc_out_printf(c, "%s %s %c %s\n", head, name.c_str(), 'a', chain(c, t).c_str());
                break;
            case 'B':
                cc_out_printf(c, "%s %s %c (%d,%d:%d)\n", head, name.c_str(), 'B', t->size,
                              t->bit_width, t->bit_pos);
                break;
            case 'F':
                if (!e.fn) cc_out_printf(c, "%s %s * %s \n", head, name.c_str(), "(typ14)");
                break;
            case 'Z': {
                cc_out_printf(c, "%s %s %c (%d)%c ", head, name.c_str(), 'Z', t->size,
                              t->kind == TK_UNION ? 'U' : 'S');
                if (t->tag) cc_out_printf(c, "%s ", t->tag);
                // The backslash before each newline continues the entry, so the whole structure
                // reads as one line up to the closing brace.
                cc_out_text(c, "{\\\n");
                for (const SymbolRecord* m = t->members.first; m; m = m->next) {
                    cc_out_text(c, m->name ? m->name : "");
                    if (m->type && m->type->kind == TK_BITS)
                        cc_out_printf(c, ":(%d,%d:%d):", m->value, m->type->bit_pos,
                                      m->type->bit_width);
                    else
                        cc_out_printf(c, ":(%d):", m->value);
                    // An int member x at offset 4 is written as x:(4):(typ11); and an unnamed
                    // member starts directly with the colon.
                    cc_out_text(c, paren_name(c, m->type) + ";\\\n");
                }
                cc_out_text(c, "}\n");
                break;
            }
            case 'e':
                cc_out_printf(c, "%s %s %c (%d)\n", head, name.c_str(), 'e', t->size);
                break;
            default:
                break;
        }
    }
}

}  // namespace ccomp
