// Types, declarators, structures, unions, enumerations, bit fields and the translation unit.
#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstring>

#include "ccomp/ccomp.h"
#include "ccomp/output.h"
#include "ccomp/sld.h"

namespace ccomp {

namespace {

// Turns the tokens of one translation unit into type records and symbols, and passes function
// bodies, initialisers and storage on to the output calls. cc_decl_statement settles storage class
// and target list, decl_specifiers finds the base type, and declaration calls declarator for each
// name, assigns its offset and inserts the symbol; structure bodies re-enter declaration for their
// members. The Cc context carries the shared state: c.tok is the current token, c.kw counts
// qualifiers and is saved around nested declarations, and a positive global_count marks new type
// records permanent. cc_types_setup has to run first, because the specifiers return pointers to
// its built-in records.
void set_builtin(TypeRecord& t, int kind, int size) {
    t = TypeRecord{};
    t.kind = kind;
    t.size = size;
    t.count = -1;
    t.permanent = 1;
}

bool is_file_scope(const Cc& c) { return c.cur_function == nullptr; }

// Examines just the one symbol the lookup returns. If that is a variable, the name is no type
// here, even where a typedef of the same name exists elsewhere.
SymbolRecord* typedef_named(Cc& c, const char* name) {
    SymbolRecord* s = cc_lookup_symbol(c, name);
    return s && s->sclass == SC_TYPEDEF ? s : nullptr;
}

bool is_typedef_token(Cc& c) {
    return c.tok == T_IDENT && typedef_named(c, c.tok_text.c_str()) != nullptr;
}

bool is_type_keyword(int tok) {
    switch (tok) {
        case K_INT:
        case K_VOID:
        case K_CHAR:
        case K_FLOAT:
        case K_DOUBLE:
        case K_STRUCT:
        case K_UNION:
        case K_ENUM:
        case K_CONST:
        case K_VOLATILE:
        case K_SIGNED:
        case K_LONG:
        case K_SHORT:
        case K_UNSIGNED:
            return true;
        default:
            return false;
    }
}

// Qualifiers are counted, not flagged, and the counts add to what c.kw already holds. restrict and
// inline are consumed without a trace. Returns with the first other token current.
void type_qualifiers(Cc& c) {
    for (;;) {
        if (c.tok == K_CONST)
            ++c.kw.is_const;
        else if (c.tok == K_VOLATILE)
            ++c.kw.is_volatile;
        else if (c.tok != K_RESTRICT && c.tok != K_INLINE)
            return;
        cc_next_token(c);
    }
}

// The keyword prefix of a declaration.
void keyword_prefix(Cc& c) {
    // Counts add to c.kw as they do in type_qualifiers, so a caller that wants a fresh set clears
    // it first. The loop stops at the first token outside the set and leaves it current for
    // decl_specifiers or the storage class loop.
    for (;;) {
        switch (c.tok) {
            case K_PASCAL:
                ++c.kw.pascal;
                break;
            case K_NOMANGLE:
                ++c.kw.nomangle;
                break;
            case K_FAR:
                ++c.kw.far;
                break;
            // A segment implies far, so both counters rise. The token after the keyword is taken
            // as the segment name whatever its kind, and the shared cc_next_token below then steps
            // past it.
            case K_FARSEG:
                ++c.kw.far;
                ++c.kw.farseg;
                cc_next_token(c);
                c.kw.farseg_name = cc_strdup(c, c.tok_text);
                break;
            case K_INTERRUPT:
                ++c.kw.interrupt;
                break;
            case K_INLINE:
                break;
            case K_CONST:
                ++c.kw.is_const;
                break;
            case K_VOLATILE:
                ++c.kw.is_volatile;
                break;
            default:
                return;
        }
        cc_next_token(c);
    }
}

// Sums the counts of two sets. The segment name is replaced only when the added set has one, so an
// earlier name is not wiped by a set without it.
void add_keywords(Keywords& to, const Keywords& from) {
    to.far += from.far;
    to.farseg += from.farseg;
    to.is_volatile += from.is_volatile;
    to.is_const += from.is_const;
    to.interrupt += from.interrupt;
    to.pascal += from.pascal;
    to.nomangle += from.nomangle;
    if (from.farseg_name) to.farseg_name = from.farseg_name;
}

// Symbol records get their qualifier counts through this 8-bit limit. Without the cap, 256 repeats
// of a keyword would wrap to 0 and read as "not given".
uint8_t count8(int n) { return static_cast<uint8_t>(std::min(n, 255)); }

// Sizes and offsets saturate instead of overflowing.
constexpr int64_t kSizeMax = 0x7FFFFFFF;
// The lower limit is -0x7FFFFFFF, not the smallest int, so a saturated value can be negated
// without overflow. declaration relies on this when it turns frame offsets negative.
int sat(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -kSizeMax, kSizeMax)); }
// The sum is formed in 64 bits before it is clamped: 0x7FFFFFFF + 1 stays 0x7FFFFFFF instead of
// turning negative.
int sat_add(int a, int b) { return sat(static_cast<int64_t>(a) + b); }

// An array size beyond the int range: warned and held at the largest size.
int array_size(Cc& c, int count, int elem) {
    // Callers pass neither a negative count nor a negative element size. With 70000 elements of
    // 40000 bytes the product is 2800000000, above the limit of 2147483647; an int multiplication
    // would already have overflowed before the test.
    int64_t v = static_cast<int64_t>(count) * elem;
    if (v > kSizeMax) {
        cc_error_args(c, M_ARRAY_BOUND_OVERFLOW, c.decl_name ? c.decl_name : "");
        return static_cast<int>(kSizeMax);
    }
    return static_cast<int>(v);
}

// A shallow copy: base and members still point at the records of the source, so callers may change
// only the top record. The permanent mark is set anew from global_count, since the copy is a new
// record with its own lifetime.
TypeRecord* copy_type(Cc& c, const TypeRecord* t) {
    TypeRecord* n = cc_new<TypeRecord>(c);
    *n = *t;
    n->permanent = c.global_count > 0;
    return n;
}

TypeRecord* struct_specifier(Cc& c, int kind);
TypeRecord* enum_specifier(Cc& c);

// declaration-specifiers: qualifiers ( typedef-name | int | void | char | float | double |
//   struct-or-union-specifier | enum-specifier | signed/long/short/unsigned combinations )
//   qualifiers
TypeRecord* decl_specifiers(Cc& c) {
    type_qualifiers(c);
    // int is the default when no type token is found, and then no token is consumed. That is how
    // `main() { }` works at file scope: main is no typedef, the type stays int, and the name is
    // left for declarator.
    TypeRecord* t = &c.t_int;
    // Swallows the redundant int in spellings such as `long int` or `unsigned short int`.
    auto opt_int = [&]() {
        if (c.tok == K_INT) cc_next_token(c);
    };
    switch (c.tok) {
        case T_IDENT:
            // The typedef's own record is returned, shared by each use of the name. Code that
            // needs a variant, such as a far pointer or a bit field, has to go through copy_type
            // first.
            if (SymbolRecord* s = typedef_named(c, c.tok_text.c_str())) {
                t = s->type;
                cc_next_token(c);
            }
            break;
        case K_INT:
            cc_next_token(c);
            t = &c.t_int;
            break;
        case K_VOID:
            cc_next_token(c);
            t = &c.t_void;
            break;
        case K_CHAR:
            cc_next_token(c);
            t = &c.t_char;
            break;
        case K_FLOAT:
            cc_next_token(c);
            t = &c.t_float;
            break;
        case K_DOUBLE:
            cc_next_token(c);
            t = &c.t_double;
            break;
        case K_STRUCT:
            t = struct_specifier(c, TK_STRUCT);
            break;
        case K_UNION:
            t = struct_specifier(c, TK_UNION);
            break;
        case K_ENUM:
            t = enum_specifier(c);
            break;
        // With nothing after it, signed leaves t at the default int. `signed char` yields the same
        // record as plain char.
        case K_SIGNED:
            cc_next_token(c);
            type_qualifiers(c);
            if (c.tok == K_INT) {
                cc_next_token(c);
            } else if (c.tok == K_CHAR) {
                cc_next_token(c);
                t = &c.t_char;
            } else if (c.tok == K_LONG) {
                cc_next_token(c);
                t = &c.t_long;
                opt_int();
            } else if (c.tok == K_SHORT) {
                cc_next_token(c);
                t = &c.t_short;
                opt_int();
            }
            break;
        case K_LONG:
            cc_next_token(c);
            type_qualifiers(c);
            t = &c.t_long;
            // Covers `long int`, `long signed` and `long signed int`; the int after signed is
            // optional.
            if (c.tok == K_INT || c.tok == K_SIGNED) {
                cc_next_token(c);
                opt_int();
            } else if (c.tok == K_DOUBLE) {
                cc_next_token(c);
                t = &c.t_ldouble;
            } else if (c.tok == K_FLOAT) {
                cc_next_token(c);  // "long float": the old spelling of double
                t = &c.t_double;
            } else if (c.tok == K_UNSIGNED) {
                cc_next_token(c);
                t = &c.t_ulong;
                opt_int();
            }
            break;
        case K_SHORT:
            cc_next_token(c);
            type_qualifiers(c);
            if (c.tok == K_SIGNED) cc_next_token(c);
            t = &c.t_short;
            // The sign may follow the size: `short unsigned int` gives t_ushort, the same record
            // as `unsigned short int`.
            if (c.tok == K_UNSIGNED) {
                cc_next_token(c);
                t = &c.t_ushort;
            }
            opt_int();
            break;
        case K_UNSIGNED:
            cc_next_token(c);
            type_qualifiers(c);
            // Plain `unsigned` means unsigned int, so the type is set before looking at what
            // follows.
            t = &c.t_uint;
            if (c.tok == K_INT) {
                cc_next_token(c);
            } else if (c.tok == K_CHAR) {
                cc_next_token(c);
                t = &c.t_uchar;
            } else if (c.tok == K_LONG) {
                cc_next_token(c);
                t = &c.t_ulong;
                opt_int();
            } else if (c.tok == K_SHORT) {
                cc_next_token(c);
                t = &c.t_ushort;
                type_qualifiers(c);
                opt_int();
            }
            break;
        default:
            break;
    }
    // Qualifiers may also follow the type: `int const x` ends with the same counts in c.kw as
    // `const int x`.
    type_qualifiers(c);
    return t;
}

// Results that declarator returns beside the type. For an abstract declarator name stays null and
// name_line stays 0; param_list then uses an empty name and the line of the current token.
struct Declarator {
    const char* name = nullptr;
    int name_line = 0;
    bool star = false;  // the declarator made a pointer: earlier qualifiers are the target's
};

TypeRecord* declarator(Cc& c, TypeRecord* base, Declarator& d, int level);

// Arrays are TK_PTR records with array set, so code that means a real pointer has to test both.
// The size stays -1 until count and element size are known: `[]` comes in as count -1, while 3
// elements of 4 bytes give 12.
TypeRecord* make_array(Cc& c, TypeRecord* elem, int count) {
    TypeRecord* t = cc_make_type(c, TK_PTR, -1);
    t->base = elem;
    t->array = 1;
    t->count = count;
    // An element that is still a hole has no size yet. Such an array is left at -1 without a
    // message, and resize_arrays completes it once the hole is filled.
    if (count >= 0 && !elem->hole) {
        if (elem->size < 0)
            cc_error(c, M_UNKNOWN_TYPE_OPERAND_SIZE);
        else
            t->size = array_size(c, count, elem->size);
    }
    return t;
}

void param_list(Cc& c, TypeRecord* ft);

// One `[...]` or `(...)` after a name, kept until the whole row has been read, because the last
// one has to be applied first.
struct Suffix {
    bool is_array;
    int count;
    TypeRecord* func;  // function type with its parameters, base filled later
};

// Reads the suffixes from left to right, then builds the type from the last one inwards. With no
// suffix at all it returns the base pointer itself, which declarator uses as its test for "nothing
// followed".
TypeRecord* declarator_suffix(Cc& c, TypeRecord* base) {
    std::vector<Suffix> list;
    for (;;) {
        if (c.tok == T_LBRACK) {
            cc_next_token(c);
            // Empty brackets keep the count at -1, the mark of an array whose length is not given.
            int count = -1;
            if (c.tok != T_RBRACK) count = cc_const_expr(c);
            cc_expect(c, T_RBRACK);
            list.push_back({true, count, nullptr});
        } else if (c.tok == T_LPAREN) {
            cc_next_token(c);
            TypeRecord* ft = cc_make_type(c, TK_FUNC, 2);
            ft->array = 1;
            // A type name or register starts a prototype, and param_list then consumes the closing
            // parenthesis itself. `()` leaves the member list empty, which the comparison
            // functions accept against any parameter list. Anything else is read as an old-style
            // list of bare names.
            if (cc_is_type_name_start(c) || c.tok == K_REGISTER) {
                param_list(c, ft);
            } else if (c.tok == T_RPAREN) {
                cc_next_token(c);
            } else {
                // The names go into the context, not into the type record, so one declarator has
                // room for a single old-style list. declaration empties it before each declarator.
                if (!c.oldstyle_names.empty()) cc_error(c, M_ILLEGAL_PARAMETER_LIST);
                // End of file, a semicolon and an opening brace also stop the loop, so a missing
                // parenthesis does not swallow the code after it.
                while (c.tok != T_RPAREN && c.tok != T_EOF && c.tok != T_SEMI &&
                       c.tok != T_LBRACE) {
                    if (c.tok == T_IDENT) {
                        if (c.oldstyle_names.size() >= 100) {
                            cc_error(c, M_LONG_PARAMETER_LIST);
                            cc_exit(c, 100);
                        }
                        c.oldstyle_names.push_back(cc_strdup(c, c.tok_text));
                        cc_next_token(c);
                    } else {
                        // The offending token is skipped after the message; without that step the
                        // loop would stay on it for good.
                        cc_error(c, M_ILLEGAL_PARAMETER_LIST);
                        cc_next_token(c);
                        continue;
                    }
                    if (c.tok == T_COMMA)
                        cc_next_token(c);
                    else if (c.tok != T_RPAREN) {
                        cc_error(c, M_ILLEGAL_PARAMETER_LIST);
                        break;
                    }
                }
                cc_expect(c, T_RPAREN);
            }
            list.push_back({false, 0, ft});
        } else {
            break;
        }
    }
    TypeRecord* t = base;
    // For `int a[2][3]` with 4-byte int the list holds 2, 3. The reverse walk first makes an array
    // of 3 ints, 12 bytes, then an array of 2 of those, 24 bytes. Applied in reading order, the
    // dimensions would come out swapped.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->is_array) {
            t = make_array(c, t, it->count);
        } else {
            it->func->base = t;
            t = it->func;
        }
    }
    return t;
}

// Points every array above `hole` at its now known element size.
void resize_arrays(Cc& c, TypeRecord* t, const TypeRecord* hole, int depth) {
    // The walk ends at the hole, whose own contents are already sized. The depth limit bounds the
    // recursion along the base chain.
    if (!t || t == hole || depth > 64) return;
    // Bases come first, because an array's size is computed from the size of its element: the
    // inner dimension has to be right before the outer one is multiplied.
    resize_arrays(c, t->base, hole, depth + 1);
    if (t->kind == TK_PTR && t->array && t->count >= 0 && t->base && !t->base->hole) {
        if (t->base->size < 0)
            cc_error(c, M_UNKNOWN_TYPE_OPERAND_SIZE);
        else
            t->size = array_size(c, t->count, t->base->size);
    }
}

// declarator: pointer* ( name | '(' declarator ')' ) suffix*
TypeRecord* declarator(Cc& c, TypeRecord* base, Declarator& d, int level) {
    // Stars wrap the base on the way in, so the target type is complete before the name is
    // reached. Parentheses are harder: their content is parsed before the suffixes that apply
    // underneath it are known, and a placeholder record bridges that gap.
    NestGuard guard(c);
    while (c.tok == K_FAR || c.tok == K_CONST || c.tok == K_VOLATILE || c.tok == K_RESTRICT) {
        if (c.tok == K_FAR) ++c.kw.far;
        if (c.tok == K_CONST) ++c.kw.is_const;
        if (c.tok == K_VOLATILE) ++c.kw.is_volatile;
        cc_next_token(c);
    }
    if (c.tok == T_STAR) {
        cc_next_token(c);
        d.star = true;
        c.kw.is_const = 0;  // qualifiers before the star belong to the target
        c.kw.is_volatile = 0;
        if (c.tok == K_FAR) {
            ++c.kw.far;
            // Remembered for the end of declaration, which reports far written after a star unless
            // the specifier type is TK_LONG.
            c.far_after_star = true;
            cc_next_token(c);
        }
        // The pointer is made before recursing, so suffixes apply on top of it: `int *a[3]` turns
        // the base into a 2-byte pointer to int, then into an array of 3 of them, 6 bytes.
        return declarator(c, cc_pointer_to(c, base), d, level);
    }
    if (c.tok == T_LPAREN) {
        cc_next_token(c);
        // A type name, register or `)` right after the parenthesis can't begin a nested
        // declarator, so this is a parameter list without a name before it. A name that is no
        // typedef goes on to the nested case below.
        if (cc_is_type_name_start(c) || c.tok == K_REGISTER || c.tok == T_RPAREN) {
            // An abstract function declarator: the parameter list of a type name.
            TypeRecord* ft = cc_make_type(c, TK_FUNC, 2);
            ft->array = 1;
            if (c.tok == T_RPAREN)
                cc_next_token(c);
            else
                param_list(c, ft);
            ft->base = declarator_suffix(c, base);
            return ft;
        }
        // Stands for the type that the inner declarator is built on. In `int (*p)[3]` the inner
        // part becomes a pointer to the hole; the suffix then yields an array of 3 int, and
        // copying that into the hole makes p a pointer to the array.
        TypeRecord* hole = cc_make_type(c, TK_VOID, -1);
        hole->hole = 1;
        TypeRecord* inner = declarator(c, hole, d, level + 1);
        cc_expect(c, T_RPAREN);
        TypeRecord* outer = declarator_suffix(c, base);
        // Same pointer means that declarator_suffix found nothing to add.
        if (outer == base) {
            // Nothing after the parentheses: the inner declarator stands on the base itself, which
            // may be an outer hole still to be filled.
            if (inner == hole) return base;
            TypeRecord* t = inner;
            // Looks for the record that sits directly on the hole and links it to the base itself.
            // A copy of the base taken now would go stale if the base is an outer hole that gets
            // its contents later. If the chain does not lead to the hole within 64 steps, the copy
            // below is used instead.
            for (int n = 0; t && t->base != hole && n < 64; ++n) t = t->base;
            if (t && t->base == hole) {
                t->base = base;
                resize_arrays(c, inner, base, 0);
                return inner;
            }
        }
        // The assignment would overwrite the mark. The hole may count as permanent only if both it
        // and the copied type are, since save_type stops at a permanent record and would not go on
        // to save bases that are short-lived.
        bool perm = hole->permanent;
        *hole = *outer;
        hole->permanent = perm && outer->permanent;
        // Arrays built over the hole were left without a size; now that it has one they can be
        // computed.
        resize_arrays(c, inner, hole, 0);
        return inner;
    }
    if (c.tok == T_IDENT) {
        d.name = cc_strdup(c, c.tok_text);
        d.name_line = c.tok_line0;
        // Also kept in the context, where array_size takes the name for its message when a suffix
        // makes the array too large.
        c.decl_name = d.name;
        cc_next_token(c);
    }
    // A width is accepted only outside parentheses, where declaration reads it. Here it is
    // reported and still parsed, so that the closing parenthesis is the next token expected.
    if (c.tok == T_COLON && level > 0) {
        cc_error(c, M_FIELD_NOT_ALLOWED_HERE);
        cc_next_token(c);
        cc_const_expr(c);
    }
    return declarator_suffix(c, base);
}

// parameter-list: parameter-declaration { ',' parameter-declaration } [ ',' '...' ] ')'
void param_list(Cc& c, TypeRecord* ft) {
    NestGuard guard(c);
    // While the count is raised, cc_make_type and copy_type mark their records permanent, so
    // parameter types outlast the declaration they stand in. Each way out of the loop is a break,
    // which keeps the decrement below paired with this line.
    ++c.global_count;
    for (;;) {
        // The ellipsis arrives as single dots. It becomes a last, unnamed member of kind
        // TK_ELLIPSIS, and function_definition passes over it when it collects the parameter
        // names.
        if (c.tok == T_DOT) {
            for (int k = 0; k < 3 && c.tok == T_DOT; ++k) cc_next_token(c);
            SymbolRecord* s = cc_new<SymbolRecord>(c);
            s->name = "";
            s->sclass = SC_PARAM;
            s->type = cc_make_type(c, TK_ELLIPSIS, 0);
            s->decl_line = c.tok_line0;
            cc_append_symbol(s, ft->members);
            break;
        }
        // Qualifiers of a parameter must not leak into the declaration around it: in `far int
        // f(const int x)` const counts for x, and the far of f is back once the parameter is done.
        Keywords saved = c.kw;
        c.kw = Keywords{};
        if (c.tok == K_REGISTER) cc_next_token(c);
        keyword_prefix(c);
        if (!cc_is_type_name_start(c)) {
            cc_error(c, M_ILLEGAL_PARAMETER_LIST);
            // Recovery skips to a token that can end the list or the declaration, and restores
            // c.kw before leaving the loop.
            while (c.tok != T_RPAREN && c.tok != T_EOF && c.tok != T_SEMI && c.tok != T_LBRACE)
                cc_next_token(c);
            c.kw = saved;
            break;
        }
        TypeRecord* spec = decl_specifiers(c);
        Declarator d;
        TypeRecord* t = declarator(c, spec, d, 0);
        // An array or function parameter is passed as a pointer.
        if (t->kind == TK_PTR && t->array && t->base) {
            // One array level is dropped: `int a[3][4]` becomes a pointer to an array of 4 int. A
            // function parameter in the next branch keeps its type and gains a pointer above it.
            t = cc_pointer_to(c, t->base);
        } else if (t->kind == TK_FUNC) {
            t = cc_pointer_to(c, t);
        }
        SymbolRecord* s = cc_new<SymbolRecord>(c);
        s->name = d.name ? d.name : "";
        s->sclass = SC_PARAM;
        s->type = t;
        s->decl_line = d.name_line ? d.name_line : c.tok_line0;
        s->far = count8(c.kw.far);
        s->is_const = count8(c.kw.is_const);
        s->is_volatile = count8(c.kw.is_volatile);
        s->nomangle = count8(c.kw.nomangle);
        s->pos = cc_make_position(c);
        // A far pointer takes 3 bytes instead of 2. The record is copied first, since t may belong
        // to a typedef that other declarations use as a near pointer.
        if (s->far && t->kind == TK_PTR && !t->array) {
            TypeRecord* f = copy_type(c, t);
            f->kind = TK_FARPTR;
            f->size = 3;
            s->type = f;
        }
        c.kw = saved;
        SymbolRecord* ref = s;
        cc_insert_symbol(c, ref, ft->members);
        if (c.tok != T_COMMA) break;
        cc_next_token(c);
    }
    --c.global_count;
    cc_expect(c, T_RPAREN);
}

// Files the tag under the current scope. The recorded block level lets struct_specifier tell a tag
// of this block from one of an enclosing block.
SymbolRecord* new_tag(Cc& c, const char* tag, TypeRecord* t) {
    SymbolRecord* s = cc_new<SymbolRecord>(c);
    s->name = tag;
    s->sclass = SC_TAG;
    s->type = t;
    s->decl_line = c.tok_line0;
    s->block_level = c.block_level;
    cc_append_symbol(s, is_file_scope(c) ? c.global_tags : c.local_tags);
    return s;
}

// Local tags are searched first, so a tag declared in a function hides a file-scope tag of the
// same name.
SymbolRecord* find_tag(Cc& c, const char* tag) {
    if (SymbolRecord* s = cc_lookup_in_list(tag, c.local_tags.last)) return s;
    return cc_lookup_in_list(tag, c.global_tags.last);
}

// offset_base is where the first declared object goes. aggregate is 0 outside a structure,
// otherwise TK_STRUCT or TK_UNION. regctx 2 and 4 ask for register treatment. context 10 refuses
// initialisers and drops the check for zero-sized objects.
int declaration(Cc& c, TypeRecord* spec, SymbolList& list, int sclass, int offset_base,
                int aggregate, int regctx, int context);

// struct-declaration-list up to and including '}'
void struct_members(Cc& c, int kind, TypeRecord* type) {
    NestGuard guard(c);
    cc_next_token(c);  // '{'
    // A structure can be declared in the middle of another one's bit fields. Its own packing
    // starts at bit 0, and the outer position is put back at the end.
    int saved_pos = c.bit_pos, saved_unit = c.bit_unit_offset;
    c.bit_pos = 0;
    c.bit_unit_offset = 0;
    int size = 0;
    while (c.tok != T_RBRACE && c.tok != T_EOF) {
        // In `const struct S { int a; } x` the const belongs to x. Each member line starts with
        // empty counts, and the outer ones are restored after it.
        Keywords saved = c.kw;
        c.kw = Keywords{};
        keyword_prefix(c);
        if (cc_is_type_name_start(c) && cc_definition_follows(c)) {
            c.kw = saved;
            break;  // a function definition: the list lacks its '}'
        }
        if (!cc_is_type_name_start(c) && c.tok != T_IDENT && c.tok != T_STAR) {
            cc_error_args(c, M_UNEXPECTED_SYMBOL_FOUND, cc_token_name(c).c_str());
            // One token is dropped per message, so the loop moves on even through text that is no
            // member at all.
            cc_next_token(c);
            c.kw = saved;
            continue;
        }
        TypeRecord* spec = decl_specifiers(c);
        // The result is the number of bytes this member line adds. With char, long, char in a
        // struct, the lines start at 0, 1 and 5 and the size is 6, with no padding; in a union
        // each starts at 0 and the largest, 4, is kept.
        int added = declaration(c, spec, type->members, SC_MEMBER, kind == TK_STRUCT ? size : 0,
                                kind, kind == TK_STRUCT ? -1 : -2, 0);
        if (kind == TK_STRUCT)
            size = sat_add(size, added);
        else
            size = std::max(size, added);
        c.kw = saved;
    }
    if (c.tok == T_RBRACE) {
        cc_next_token(c);
    } else {
        cc_error(c, M_EXPECTED_62);
        if (c.tok == T_EOF) cc_exit(c, c.errors);
    }
    SymbolRecord* first = type->members.first;
    // A structure that begins with a bit field needs members that all have the size of its first
    // unit; the first mismatch is reported once.
    if (first && first->type && first->type->kind == TK_BITS) {
        int unit = first->type->size;
        for (SymbolRecord* m = first; m; m = m->next)
            if (m->type && m->type->size != unit) {
                cc_error(c, M_BITFIELDS_SAME_SIZE);
                break;
            }
        size = std::max(size, unit);
    }
    // Set only now, so inside its own body a new structure still has size -1. A pointer to itself
    // works as a member, being 2 bytes, while a member of the structure type itself is reported as
    // having no storage.
    type->size = size;
    c.bit_pos = saved_pos;
    c.bit_unit_offset = saved_unit;
}

// struct-or-union-specifier: ('struct'|'union') [tag] ['{' members '}']
TypeRecord* struct_specifier(Cc& c, int kind) {
    cc_next_token(c);
    TypeRecord* t = nullptr;
    if (c.tok == T_IDENT) {
        const char* tag = cc_strdup(c, c.tok_text);
        cc_next_token(c);
        SymbolRecord* s = find_tag(c, tag);
        // A body in an inner block declares a new tag there.
        const bool inner_body =
            s && c.tok == T_LBRACE && !is_file_scope(c) &&
            (s->block_level < c.block_level || cc_lookup_in_list(tag, c.local_tags.last) != s);
        // A known tag gives back its one record. `struct S *p;` before the body creates S with
        // size -1; the body later fills that same record, so p sees the members.
        if (s && s->type && !inner_body) {
            t = s->type;
        } else {
            t = cc_make_type(c, kind, -1);
            t->tag = tag;
            // Registered before the body is parsed, so that members can refer to the tag they are
            // inside of.
            new_tag(c, tag, t);
        }
        if (!t->members.first && c.tok == T_LBRACE) struct_members(c, kind, t);
        return t;
    }
    t = cc_make_type(c, kind, -1);
    if (c.tok != T_LBRACE) {
        cc_error(c, M_INCOMPLETE_STRUCT_UNION_ENUM);
        return t;
    }
    struct_members(c, kind, t);
    return t;
}

// enumerator-list: identifier ['=' constant-expression] { ',' ... } '}'
void enumerators(Cc& c) {
    cc_next_token(c);  // '{'
    // One below the first value, because an enumerator without `=` adds 1 first: `{A, B = 5, C}`
    // gives 0, 5, 6.
    int32_t value = -1;
    while (c.tok == T_IDENT) {
        SymbolRecord* s = cc_new<SymbolRecord>(c);
        s->name = cc_strdup(c, c.tok_text);
        s->sclass = SC_ENUMCONST;
        s->type = &c.t_enum;
        s->decl_line = c.tok_line0;
        s->block_level = c.block_level;
        s->pos = cc_make_position(c);
        cc_next_token(c);
        if (c.tok == T_ASSIGN) {
            cc_next_token(c);
            value = cc_const_expr(c);
        } else {
            // The addition is done unsigned, so 2147483647 steps to -2147483648 instead of being a
            // signed overflow, which the language leaves undefined.
            value = static_cast<int32_t>(static_cast<uint32_t>(value) + 1);
        }
        if (c.opt.short_int && (value < -32768 || value > 32767)) cc_error(c, M_ENUM_OUT_RANGE);
        s->value = value;
        SymbolRecord* ref = s;
        // Enumerators enter the list of ordinary names in their scope, so they share one name
        // space with variables and functions.
        cc_insert_symbol(c, ref, is_file_scope(c) ? c.globals : c.locals);
        if (c.tok != T_COMMA) break;
        cc_next_token(c);
    }
    cc_expect(c, T_RBRACE);
}

TypeRecord* enum_specifier(Cc& c) {
    cc_next_token(c);
    TypeRecord* t = nullptr;
    if (c.tok == T_IDENT) {
        const char* tag = cc_strdup(c, c.tok_text);
        cc_next_token(c);
        // An existing tag is reused without a body, and a body given here still adds its constants
        // to the current scope.
        if (SymbolRecord* s = find_tag(c, tag); s && s->type) {
            t = s->type;
            if (c.tok == T_LBRACE) enumerators(c);
            return t;
        }
        // A private copy of int, because the tag is written into the record; on the shared t_int
        // it would mark each int with that tag.
        t = copy_type(c, &c.t_int);
        t->array = 0;
        t->tag = tag;
        new_tag(c, tag, t);
    } else {
        t = copy_type(c, &c.t_int);
        t->array = 0;
    }
    // A new enumeration needs its list at once; unlike a structure tag, it cannot be announced
    // first and completed later.
    if (c.tok != T_LBRACE) {
        cc_error(c, M_INCOMPLETE_STRUCT_UNION_ENUM);
        return t;
    }
    enumerators(c);
    return t;
}

int bit_unit_for(Cc& c, const TypeRecord* spec) {
    int k = spec->kind;
    if (k == TK_CHAR || k == TK_UCHAR) return 8;
    // Compared with the kind int currently has. With 16-bit int, short is that kind and gets 16
    // bits, and long gets 32 in the next test. With 32-bit int, short matches none of the tests,
    // is reported and gets a 32-bit unit.
    if (k == c.t_int.kind || k == c.t_uint.kind) return c.opt.int_bits;
    if (k == TK_LONG || k == TK_ULONG) return 32;
    cc_error(c, M_BIT_FIELD_IMPLICITLY_CONVERTED);
    return c.opt.int_bits;
}

void mark_register(Cc& c, SymbolRecord* s) {
    const TypeRecord* t = s->type;
    bool scalar =
        (t->kind >= TK_CHAR && t->kind <= TK_DOUBLE && t->kind != TK_RES8 && t->kind != TK_RESU8) ||
        (t->kind == TK_PTR && !t->array);
    // The frame offset in s->value is what gets stored, so the caller has to set it first. After
    // 20 entries a further register variable is simply left in the frame.
    if (scalar && c.register_count < 20) c.register_vars[c.register_count++] = s->value;
}

void function_definition(Cc& c, SymbolRecord* s) {
    c.return_type = s->type->base;
    s->flags |= SF_DEFINED;
    if (c.cur_function) cc_error_args(c, M_CANNOT_NEST_FUNCTION_DEFINITION, s->name);
    // Copied and cleared before the body is parsed, because declarations in the body use the same
    // context list and empty it.
    std::vector<const char*> params = c.oldstyle_names;
    c.oldstyle_names.clear();
    bool oldstyle = !params.empty();
    if (!oldstyle) {
        for (SymbolRecord* p = s->type->members.first; p; p = p->next) {
            // `(void)` is stored as one unnamed parameter of type void. It and the ellipsis are
            // not real parameters, so they give no name.
            if (p->type &&
                (p->type->kind == TK_ELLIPSIS || (p->type->kind == TK_VOID && !p->name[0] &&
                                                  !p->next && p == s->type->members.first)))
                continue;
            // A prototype may leave out names, a definition may not. The empty name is still
            // added, which keeps one entry for each parameter.
            if (!p->name[0]) cc_error(c, M_ILLEGAL_PARAMETER_LIST);
            params.push_back(p->name);
        }
    }
    if (s->interrupt) {
        SymbolRecord* p = s->type->members.first;
        // A lone void does not count as a parameter; old-style names always do.
        bool has_params = oldstyle || (p && !(p->type && p->type->kind == TK_VOID && !p->next));
        if (has_params) cc_error(c, M_INTERRUPT_FUNCTION_CANT);
        if (s->type->base && s->type->base->kind != TK_VOID)
            cc_error(c, M_INTERRUPT_FUNCTION_RETURN_VALUE);
    }
    cc_function_body(c, s, params);
}

// init-declarator-list after the specifiers; returns the size the declaration adds.
int declaration(Cc& c, TypeRecord* spec, SymbolList& list, int sclass, int offset_base,
                int aggregate, int regctx, int context) {
    int added = 0;
    Keywords prefix = c.kw;
    c.far_after_star = false;
    bool in_block = !is_file_scope(c);
    for (;;) {
        // Each declarator starts again from the prefix as written. In `const int *a, b` the star
        // clears const for a, and this gives it back to b.
        c.kw = Keywords{};
        add_keywords(c.kw, prefix);
        c.far_after_star = false;
        c.oldstyle_names.clear();
        Declarator d;
        TypeRecord* type = declarator(c, spec, d, 0);
        Keywords kws = c.kw;
        // bit field
        bool is_bits = false;
        int member_offset = sat_add(offset_base, added);
        if (c.tok == T_COLON) {
            cc_next_token(c);
            int width = cc_const_expr(c);
            if (aggregate == 0) {
                cc_error(c, M_FIELD_NOT_ALLOWED_HERE);
            } else {
                is_bits = true;
                int unit = bit_unit_for(c, type);
                // A width outside 0 to the unit size is replaced by 1 after the message, so the
                // packing below always works with a width that fits.
                if (width < 0 || width > unit) {
                    cc_error(c, M_ILLEGAL_FIELD_WIDTH);
                    width = 1;
                }
                // a named field needs a width; an unnamed :0 and a field that does not fit the
                // rest of its unit start the next unit, as C has them
                if (width == 0 && d.name) cc_error(c, M_ILLEGAL_FIELD_WIDTH);
                // With 16-bit units and widths 10, 4 and 5, the first field takes bit 0 and the
                // second bit 10. The third would need 14 + 5 = 19 bits, so it starts at bit 0 of
                // the next unit, 2 bytes further on.
                if (width == 0 || c.bit_pos + width > unit) c.bit_pos = 0;
                if (type->kind == TK_CHAR || type->kind == TK_SHORT || type->kind == TK_LONG)
                    cc_error(c, M_BITFIELDS_ARE_UNSIGNED);
                // Bit data go into the type record, so the field needs its own copy; the declared
                // type stays reachable through base.
                TypeRecord* bt = copy_type(c, type);
                bt->kind = TK_BITS;
                bt->bit_width = static_cast<uint8_t>(width);
                bt->bit_pos = static_cast<uint8_t>(c.bit_pos);
                bt->unit_bits = static_cast<uint8_t>(unit);
                bt->size = unit <= 8 ? 1 : unit <= 16 ? c.t_int.size : 4;
                bt->base = type;
                // A field of width 0 takes no storage. Its effect is the reset of bit_pos above,
                // which sends the next field to a new unit.
                if (width > 0) {
                    // Bit 0 means that this field opens a unit, so storage is added once here.
                    // Later fields in the unit add nothing and take their offset from
                    // bit_unit_offset.
                    if (c.bit_pos == 0) {
                        c.bit_unit_offset = aggregate == TK_UNION ? 0 : member_offset;
                        if (aggregate == TK_UNION)
                            added = std::max(added, static_cast<int>(bt->size));
                        else
                            added = sat_add(added, bt->size);
                    }
                    member_offset = c.bit_unit_offset;
                    c.bit_pos += width;
                }
                type = bt;
            }
        }
        // An unnamed field has already taken its bits above and needs no symbol.
        if (d.name) {
            bool is_extern = sclass == SC_EXTERN;
            // A declaration in a body that reaches the file scope keeps records of the body.
            if (in_block && (is_extern || type->kind == TK_FUNC)) c.hold_func_arena = true;
            // An extern symbol goes into the global list even when declared in a function, so its
            // record is made under a raised count and the count is lowered right after.
            if (is_extern) ++c.global_count;
            SymbolRecord* s = cc_new<SymbolRecord>(c);
            s->name = d.name;
            s->sclass = sclass;
            s->type = type;
            s->far = count8(kws.far);
            s->segment_given = count8(kws.farseg);
            s->is_volatile = count8(kws.is_volatile);
            s->is_const = count8(kws.is_const);
            s->interrupt = count8(kws.interrupt);
            s->pascal = count8(kws.pascal);
            s->nomangle = count8(kws.nomangle);
            s->decl_line = d.name_line;
            s->block_level = c.block_level;
            s->pos = cc_make_position(c);
            if (is_extern) --c.global_count;
            if (sclass == SC_TYPEDEF && type->kind == TK_PTR && type->array && type->size < 0)
                cc_error(c, M_ZERO_SIZED_TYPEDEF_CHANGED);
            if (kws.farseg && kws.farseg_name) s->segment = kws.farseg_name;
            if (s->far && type->kind == TK_PTR && !type->array) {
                TypeRecord* f = copy_type(c, type);
                f->kind = TK_FARPTR;
                f->size = 3;
                s->type = type = f;
            }
            bool is_function = type->kind == TK_FUNC;
            // value
            if (!is_function) {
                if (sclass == SC_STATIC) {
                    // A static object is known by a label number instead of a frame offset, so
                    // equal names in different functions do not collide.
                    s->value = c.label_counter++;
                } else if (sclass == SC_MEMBER) {
                    s->value = aggregate == TK_UNION && !is_bits ? 0 : member_offset;
                } else if (sclass == SC_AUTO) {
                    int off = sat_add(offset_base, added);
                    // Locals lie at negative offsets, with the value naming the lowest byte: with
                    // 4 bytes in use, a 2-byte object gets -(4 + 2) = -6. An object without a size
                    // yet gets -4.
                    s->value = type->size > 0 ? -sat_add(off, type->size) : -off;
                }
            }
            // Has to come after the value is set, since mark_register records the offset.
            if ((regctx == 2 || regctx == 4) && sclass == SC_AUTO) mark_register(c, s);
            if (type->kind == TK_VOID && sclass != SC_TYPEDEF)
                cc_error(c, M_UNKNOWN_TYPE_OPERAND_SIZE);
            if (is_function) {
                // Functions need no reserved storage; the mark makes cc_emit_pending_globals pass
                // over them.
                s->emitted = 1;
                // The return and parameter types, for the debug lines of the parameters.
                cc_sld_new_type(c, s->type->base);
                for (SymbolRecord* p = s->type->members.first; p; p = p->next)
                    cc_sld_new_type(c, p->type);
                if (!s->segment_given) {
                    if (s->far || c.far_code_pragma) {
                        if (!s->far) s->far = 1;
                        s->segment = cc_strdup(c, c.seg.far_code);
                    } else {
                        s->segment = cc_strdup(c, c.seg.code);
                    }
                }
                // Either `{` follows directly, or old-style names were read and their declarations
                // come next, as in `f(a) int a; { }`.
                bool body =
                    c.tok == T_LBRACE || (!c.oldstyle_names.empty() &&
                                          (cc_is_type_name_start(c) || c.tok == K_REGISTER));
                // A function declared inside a block is entered in the global list, not in the
                // block's. If the name is known there, the types have to match and the known
                // record is used.
                if (in_block && (sclass == SC_STATIC || sclass == SC_AUTO)) {
                    if (SymbolRecord* g = cc_lookup_global(c, s->name)) {
                        if (!cc_types_identical(g->type, s->type))
                            cc_error_at_line(c, s->decl_line, M_ILLEGAL_REDECLARATION, s->name);
                        s = g;
                    } else {
                        // The symbol was made for the block, so a lasting copy is built under a
                        // raised count, with name and type copied as well.
                        ++c.global_count;
                        SymbolRecord* g2 = cc_new<SymbolRecord>(c);
                        *g2 = *s;
                        g2->name = cc_strdup(c, s->name);
                        g2->sclass = sclass == SC_STATIC ? SC_STATIC : SC_EXTERN;
                        g2->type = save_type(c, s->type);
                        --c.global_count;
                        cc_append_global(c, g2);
                        s = g2;
                    }
                } else {
                    if (!in_block) {
                        // At file scope a prototype alone defines nothing and becomes extern,
                        // while a body turns a declared extern into a global definition.
                        if (sclass == SC_GLOBAL && !body) s->sclass = SC_EXTERN;
                        if (sclass == SC_EXTERN && body) s->sclass = SC_GLOBAL;
                    }
                    SymbolList& target = sclass == SC_EXTERN ? c.globals : list;
                    cc_insert_symbol(c, s, target);
                }
                if (body) {
                    function_definition(c, s);
                    // Neither comma nor semicolon follows a body, so the declaration ends here and
                    // cc_decl_statement clears c.kw itself.
                    return added;
                }
                c.oldstyle_names.clear();
            } else {
                if (sclass != SC_TYPEDEF) cc_sld_new_type(c, s->type);
                SymbolList& target = sclass == SC_EXTERN ? c.globals : list;
                SymbolRecord* ref = s;
                cc_insert_symbol(c, ref, target);
                // Work goes on with the record that the insertion settled on, since the flags
                // tested below can come from an earlier declaration of the name.
                s = ref;
                if ((s->flags & SF_DEFINED) && s->emitted && c.tok == T_ASSIGN &&
                    sclass != SC_AUTO) {
                    cc_init_static(c, s);  // a second initialised definition
                } else if (!(s->flags & SF_DEFINED)) {
                    if (c.tok == T_ASSIGN) {
                        if (context == 10) {
                            cc_error(c, M_ILLEGAL_INITIALIZATION);
                            // The initialiser is still processed after the message, so that
                            // parsing goes on behind it.
                            cc_init_static(c, s);
                        } else if (sclass == SC_AUTO) {
                            int size = cc_init_auto(c, s);
                            (void)size;
                        } else if (sclass == SC_MEMBER || sclass == SC_TYPEDEF) {
                            cc_error(c, M_ILLEGAL_INITIALIZATION);
                            cc_init_static(c, s);
                        } else {
                            cc_init_static(c, s);
                        }
                    } else if (in_block && sclass == SC_STATIC) {
                        // Statics of a block are kept in c.locals, which cc_emit_pending_globals
                        // does not walk, so their storage is reserved on the spot.
                        cc_out_rmb(c, s, cc_type_align(c, s->type));
                        s->emitted = 1;
                    }
                }
                // Checked after the initialiser, because cc_check_qualifiers reads SF_DEFINED to
                // decide whether a constant has its value.
                if (sclass == SC_STATIC || sclass == SC_AUTO || sclass == SC_GLOBAL ||
                    sclass == SC_EXTERN)
                    cc_check_qualifiers(c, s);
                if (s->type->size <= 0 && sclass != SC_EXTERN && sclass != SC_TYPEDEF &&
                    context != 10 && !is_bits)
                    cc_error(c, M_ATTEMPT_ALLOCATE_ZERO_STORAGE);
                if (sclass == SC_AUTO && in_block) c.func_locals.push_back(s);
            }
            // Only automatic objects add to the frame; for statics, externs and typedefs outside a
            // structure the result stays 0.
            if (aggregate == 0 && sclass == SC_AUTO)
                added = sat_add(added, std::max(0, s->type->size));
            if (aggregate == TK_STRUCT && !is_bits)
                added = sat_add(added, std::max(0, s->type->size));
            if (aggregate == TK_UNION && !is_bits) added = std::max(added, s->type->size);
        }
        // An ordinary member ends the packing, and a bit field after it opens a new unit.
        if (!is_bits && aggregate != 0) c.bit_pos = 0;
        if (c.tok == T_SEMI) break;
        cc_expect(c, T_COMMA);
        // The loop goes on only if the token after the comma can start a declarator. The colon is
        // among them for unnamed fields, as in `int a : 3, : 2`.
        if (c.tok == T_COLON || c.tok == T_LBRACK || c.tok == T_STAR || c.tok == T_LPAREN ||
            c.tok == T_IDENT || c.tok == K_FAR)
            continue;
        break;
    }
    if (c.far_after_star && spec->kind != TK_LONG) cc_error(c, M_NON_STANDARD_KEYWORD_NOT);
    c.kw = Keywords{};
    // At file scope the objects just declared can be reserved now; inside a function this waits,
    // because other output is in progress.
    if (is_file_scope(c)) cc_emit_pending_globals(c);
    if (c.tok == T_SEMI) cc_next_token(c);
    return added;
}

}  // namespace

void cc_types_setup(Cc& c) {
    // Size -1 means that the type has none, so make_array reports an array of void.
    set_builtin(c.t_void, TK_VOID, -1);
    set_builtin(c.t_long, TK_LONG, 4);
    set_builtin(c.t_ulong, TK_ULONG, 4);
    set_builtin(c.t_char, TK_CHAR, 1);
    set_builtin(c.t_uchar, TK_UCHAR, 1);
    set_builtin(c.t_short, TK_SHORT, 2);
    set_builtin(c.t_ushort, TK_USHORT, 2);
    set_builtin(c.t_float, TK_FLOAT, 4);
    set_builtin(c.t_double, TK_DOUBLE, 4);
    set_builtin(c.t_ldouble, TK_DOUBLE, 4);
    // int is a copy of short or long, kind included, so tests against t_int.kind follow the
    // option. The option has to be settled before this runs; a later change would leave int,
    // unsigned int and int_bits behind.
    c.t_int = c.opt.short_int ? c.t_short : c.t_long;
    c.t_uint = c.opt.short_int ? c.t_ushort : c.t_ulong;
    c.opt.int_bits = c.opt.short_int ? 16 : 32;
    c.t_enum = c.t_int;
    c.t_enum.array = 1;
    set_builtin(c.t_charptr, TK_PTR, 2);
    // Points into the context itself. If a Cc were copied or moved after this, the base pointers
    // would still refer to the old one.
    c.t_charptr.base = &c.t_char;
    set_builtin(c.t_intfunc, TK_FUNC, 2);
    c.t_intfunc.array = 1;
    c.t_intfunc.base = &c.t_int;
    set_builtin(c.t_intfuncptr, TK_PTR, 2);
    c.t_intfuncptr.base = &c.t_intfunc;
}

void cc_types_init(Cc& c) {
    c.bit_pos = 0;
    c.bit_unit_offset = 0;
}

// The defaults describe a type that is no sized array. permanent records whether the type was made
// under a raised global_count, and save_type later uses it to decide what still needs copying.
TypeRecord* cc_make_type(Cc& c, int kind, int size) {
    TypeRecord* t = cc_new<TypeRecord>(c);
    t->kind = kind;
    t->size = size;
    t->count = -1;
    t->permanent = c.global_count > 0;
    return t;
}

// Builds a near pointer of 2 bytes. Far pointers are made from a copy of such a record, with the
// kind changed and the size set to 3.
TypeRecord* cc_pointer_to(Cc& c, TypeRecord* base) {
    TypeRecord* t = cc_make_type(c, TK_PTR, 2);
    t->base = base;
    return t;
}

bool cc_is_type_name_start(Cc& c) { return is_type_keyword(c.tok) || is_typedef_token(c); }

// Looks at the current token and consumes nothing. Storage classes and placement words are added
// here; const and volatile already count as the start of a type name.
bool cc_starts_declaration(Cc& c) {
    switch (c.tok) {
        case K_PASCAL:
        case K_NOMANGLE:
        case K_FAR:
        case K_FARSEG:
        case K_INTERRUPT:
        case K_INLINE:
        case K_AUTO:
        case K_REGISTER:
        case K_EXTERN:
        case K_TYPEDEF:
        case K_STATIC:
            return true;
        default:
            return cc_is_type_name_start(c);
    }
}

TypeRecord* cc_type_name(Cc& c) {
    // A type name can occur in the middle of a declaration, so its qualifiers are collected in an
    // empty set and the outer set is put back.
    Keywords saved = c.kw;
    c.kw = Keywords{};
    TypeRecord* spec = decl_specifiers(c);
    Declarator d;
    TypeRecord* t = declarator(c, spec, d, 0);
    if (c.kw.far && t->kind == TK_PTR && !t->array) {
        TypeRecord* f = copy_type(c, t);
        f->kind = TK_FARPTR;
        f->size = 3;
        t = f;
    }
    c.kw = saved;
    return t;
}

bool cc_params_compatible(const Cc& c, const SymbolRecord* a, const SymbolRecord* b) {
    // An empty list on either side means that the parameters are unknown, which fits anything. Two
    // given lists must also have the same length: (int) against (int, int) fails at the end.
    if (!a || !b) return true;
    for (; a && b; a = a->next, b = b->next)
        if (!cc_types_compatible(c, a->type, b->type)) return false;
    return !a && !b;
}

// Compares structure, not sizes. Arrays share TK_PTR with pointers, and neither the array mark nor
// the count is looked at, so `int[3]` and `int *` are identical here.
bool cc_types_identical(const TypeRecord* a, const TypeRecord* b) {
    if (a == b) return true;
    if (!a || !b || a->kind != b->kind) return false;
    switch (a->kind) {
        case TK_STRUCT:
        case TK_UNION:
            // Copies of a structure type share the member list, so the first member record serves
            // as its identity.
            return a->members.first == b->members.first;
        case TK_FUNC: {
            if (!cc_types_identical(a->base, b->base)) return false;
            const SymbolRecord* p = a->members.first;
            const SymbolRecord* q = b->members.first;
            if (!p || !q) return true;
            for (; p && q; p = p->next, q = q->next) {
                const TypeRecord* x = p->type;
                const TypeRecord* y = q->type;
                if (x == y) continue;
                if (!x || !y) return false;
                // pairwise compatible, with the int-size mapping of the compatibility rule
                auto map = [](int k) {
                    // The small integers form a class of their own here: char matches short but
                    // not 32-bit int. cc_types_compatible maps them to int instead.
                    if (k == TK_CHAR || k == TK_SHORT || k == TK_UCHAR || k == TK_USHORT) return -1;
                    if (k == TK_FLOAT) return static_cast<int>(TK_DOUBLE);
                    return k;
                };
                if (map(x->kind) != map(y->kind)) return false;
                // Pointer parameters are compared through to their targets, unless either target
                // is void, which matches any.
                if ((x->kind == TK_PTR || x->kind == TK_FARPTR) && x->base && y->base &&
                    x->base->kind != TK_VOID && y->base->kind != TK_VOID &&
                    !cc_types_identical(x->base, y->base))
                    return false;
            }
            return !p && !q;
        }
        case TK_PTR:
        case TK_FARPTR:
            return cc_types_identical(a->base, b->base);
        default:
            return true;
    }
}

bool cc_types_compatible(const Cc& c, const TypeRecord* a, const TypeRecord* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    auto map = [&](int k) {
        // With 32-bit int, char and unsigned short map to TK_LONG and fit int, while unsigned int
        // stays TK_ULONG and does not. With 16-bit int, int and unsigned int are themselves short
        // kinds and map together, and long stays apart.
        if (k == TK_CHAR || k == TK_SHORT || k == TK_UCHAR || k == TK_USHORT) return c.t_int.kind;
        if (k == TK_FLOAT) return static_cast<int32_t>(TK_DOUBLE);
        return static_cast<int32_t>(k);
    };
    if (map(a->kind) != map(b->kind)) return false;
    switch (a->kind) {
        case TK_STRUCT:
        case TK_UNION:
            return a->members.first == b->members.first;
        case TK_FUNC:
            return cc_types_identical(a, b);
        case TK_PTR:
        case TK_FARPTR:
            // A pointer with no target recorded, or with a void target, fits any other pointer of
            // its kind.
            if (!a->base || !b->base) return true;
            if (a->base->kind == TK_VOID || b->base->kind == TK_VOID) return true;
            return cc_types_identical(a->base, b->base);
        default:
            return true;
    }
}

TypeRecord* save_type(Cc& c, TypeRecord* type) {
    // A permanent record ends the walk, which is why the mark must not be set on a type that still
    // leads to short-lived records.
    if (!type || type->permanent) return type;
    ++c.global_count;
    TypeRecord* t = cc_new<TypeRecord>(c);
    *t = *type;
    t->permanent = 1;
    if (t->kind == TK_FUNC || t->kind == TK_PTR || t->kind == TK_FARPTR)
        t->base = save_type(c, type->base);
    // The members of a local structure are not carried over: the copy gets an empty list, so that
    // it does not point at records of the function, and the loss is reported.
    if (t->kind == TK_STRUCT || t->kind == TK_UNION) {
        t->members = SymbolList{};
        cc_error(c, M_DIDNT_COPY_LOCAL);
    }
    --c.global_count;
    return t;
}

// Arrays are judged by their element type. The result is 1 for whatever type comes in, which
// agrees with declaration laying members out without padding.
int cc_type_align(Cc& c, const TypeRecord* type) {
    while (type && type->kind == TK_PTR && type->array && type->base) type = type->base;
    if (type && (type->kind == TK_RES8 || type->kind == TK_RESU8 || type->kind == TK_RES10 ||
                 type->kind == TK_ELLIPSIS))
        cc_internal_error(c, kCiAlignKind);
    return 1;
}

int cc_check_qualifiers(Cc& c, SymbolRecord* s) {
    int ok = 1;
    // Messages refer to the line of the declaration, not to the current token. There is a single
    // return at the end, so the push is always matched by its pop.
    cc_push_report_line(c, s->decl_line);
    if (s->is_const && s->is_volatile) cc_error_args(c, M_SYMBOL_BOTH_CONST_VOLATILE, s->name);
    bool object = s->type && s->type->kind != TK_FUNC;
    if (object && s->is_const) {
        bool has_init = (s->flags & SF_DEFINED) != 0;
        // extern is left out because the value may stand in another unit; an extern constant is
        // instead reported when it does have a value here.
        if ((s->sclass == SC_STATIC || s->sclass == SC_AUTO || s->sclass == SC_GLOBAL) &&
            !has_init) {
            cc_error_at_line(c, s->decl_line, M_CONSTANT_REQUIRES_INITIALISATION, s->name);
            ok = 0;
        } else if (s->sclass == SC_EXTERN && has_init) {
            cc_error_at_line(c, s->decl_line, M_ASSIGNMENT_EXTERN_CONSTANT);
            ok = 0;
        }
    }
    cc_pop_report_line(c);
    return ok;
}

namespace {

// Every identifier of a file-scope init-declarator whose '=' follows it (outside braces and
// brackets). A few more names than needed only make a tentative definition wait to the end.
void collect_initialised_names(Cc& c) {
    // Works on the raw text before parsing, because storage is reserved right after each
    // declaration, when a later `int a = 5;` has not been read yet. In `int *a, b = 3;` the comma
    // drops int and a, and the equals sign records b.
    const std::string& in = c.input;
    // Holds views into c.input, so the text must not change while the scan runs.
    std::vector<std::string_view> segment;
    int braces = 0, brackets = 0, parens = 0;
    bool line_start = true;
    for (size_t i = 0, n = in.size(); i < n;) {
        const char ch = in[i];
        if (ch == '\n') {
            line_start = true;
            ++i;
            continue;
        }
        if (line_start && ch == '#') {
            while (i < n && in[i] != '\n') ++i;
            continue;
        }
        if (ch != ' ' && ch != '\t' && ch != '\r') line_start = false;
        if (ch == '/' && i + 1 < n && in[i + 1] == '*') {
            size_t e = in.find("*/", i + 2);
            i = e == std::string::npos ? n : e + 2;
            continue;
        }
        if (ch == '/' && i + 1 < n && in[i + 1] == '/') {
            while (i < n && in[i] != '\n') ++i;
            continue;
        }
        if (ch == '"' || ch == '\'') {
            // An unclosed quote ends at the line break, so that it cannot hide the rest of the
            // file. A backslash skips the character after it.
            for (++i; i < n && in[i] != ch && in[i] != '\n'; ++i)
                if (in[i] == '\\') ++i;
            ++i;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(ch)) || ch == '_') {
            size_t b = i;
            while (i < n && (std::isalnum(static_cast<unsigned char>(in[i])) || in[i] == '_')) ++i;
            // Names in brackets are array bounds, as N in `int a[N] = ...`, and names in braces
            // belong to bodies. Names in parentheses are kept, since `int (*fp)(int) = g` declares
            // fp there.
            if (braces == 0 && brackets == 0)
                segment.push_back(std::string_view(in).substr(b, i - b));
            continue;
        }
        switch (ch) {
            case '{':
                if (braces == 0 && parens == 0) segment.clear();
                ++braces;
                break;
            case '}':
                if (braces > 0) --braces;
                if (braces == 0) segment.clear();
                break;
            case '[':
                ++brackets;
                break;
            case ']':
                if (brackets > 0) --brackets;
                break;
            case '(':
                ++parens;
                break;
            case ')':
                if (parens > 0) --parens;
                break;
            case ',':
            case ';':
                // A comma between parameters does not end the declarator, so the name of a
                // function pointer survives until its equals sign.
                if (braces == 0 && parens == 0) segment.clear();
                break;
            case '=':
                if (braces == 0 && brackets == 0 && parens == 0 &&
                    !(i + 1 < n && in[i + 1] == '=')) {
                    for (std::string_view name : segment) c.initialised_names.insert(name);
                    segment.clear();
                }
                break;
            default:
                break;
        }
        ++i;
    }
}

void emit_global(Cc& c, SymbolRecord* s) {
    // Marked before the test for extern, so an extern symbol counts as handled although nothing is
    // reserved for it. Statics get storage too, but only SC_GLOBAL is exported.
    s->emitted = 1;
    if (s->sclass == SC_EXTERN) return;
    cc_out_source_lines(c, s->pos);
    cc_out_rmb(c, s, cc_type_align(c, s->type));
    if (s->sclass == SC_GLOBAL) cc_out_export(c, s);
}

}  // namespace

void cc_emit_pending_globals(Cc& c) {
    // Everything up to the cursor is emitted unless a merge made an older symbol pending again.
    SymbolRecord* from = c.emit_rescan || !c.emit_cursor ? c.globals.first : c.emit_cursor->next;
    // The flag and the cursor are updated before the loop, so the next call starts behind the
    // symbols seen in this one.
    c.emit_rescan = false;
    if (c.globals.last) c.emit_cursor = c.globals.last;
    for (SymbolRecord* s = from; s; s = s->next) {
        if (s->emitted || s->defined_function) continue;
        // Typedefs and enumerators share the global list but need no storage; marking them keeps a
        // rescan from looking at them again.
        if (s->sclass != SC_STATIC && s->sclass != SC_GLOBAL && s->sclass != SC_EXTERN) {
            s->emitted = 1;
            continue;
        }
        // The declaration checked the qualifiers.
        if (s->sclass != SC_EXTERN && !(s->flags & SF_DEFINED) && s->name &&
            c.initialised_names.count(s->name)) {
            // The cursor has already passed this symbol, so the list is what brings it back:
            // cc_translation_unit emits it at the end if no value came. A symbol queued twice
            // after a rescan is harmless, as emitted is tested there.
            c.waiting_globals.push_back(s);  // a tentative definition; the value may follow
            continue;
        }
        emit_global(c, s);
    }
}

// declaration-statement: { storage-class | specifiers init-declarator-list ';' }
void cc_decl_statement(Cc& c, int context) {
    // Context 2 is the file scope. The other values work on the local lists and the frame, with 1
    // accepting both auto and register and 10 accepting register.
    bool file = context == 2;
    for (;;) {
        c.kw = Keywords{};  // a function definition ends its declaration early
        keyword_prefix(c);
        int sclass = file ? SC_GLOBAL : SC_AUTO;
        int regctx = context == 10 ? 3 : 1;
        SymbolList* list = file ? &c.globals : &c.locals;
        bool have_class = false;
        // Storage classes and prefix keywords may be mixed in any order. If several classes are
        // given, the last one decides.
        for (;;) {
            if (c.tok == K_AUTO) {
                if (context != 1) cc_error(c, M_ILLEGAL_STORAGE_CLASS);
                sclass = SC_AUTO;
            } else if (c.tok == K_REGISTER) {
                if (context != 1 && context != 10) cc_error(c, M_ILLEGAL_STORAGE_CLASS);
                regctx = context == 10 ? 4 : 2;
            } else if (c.tok == K_EXTERN) {
                sclass = SC_EXTERN;
                // An extern inside a function still names a global object, so it goes into the
                // global list.
                list = &c.globals;
            } else if (c.tok == K_TYPEDEF || c.tok == K_STATIC) {
                sclass = c.tok == K_TYPEDEF ? SC_TYPEDEF : SC_STATIC;
                list = file ? &c.globals : &c.locals;
                regctx = 0;
            } else {
                break;
            }
            have_class = true;
            cc_next_token(c);
            keyword_prefix(c);
        }
        if (c.tok == T_SEMI && !have_class) {
            if (file) cc_error(c, M_EMPTY_STATMENT);
            // The semicolon is left as the current token; cc_translation_unit steps over it.
            return;
        }
        if (c.tok == T_EOF) return;
        // At file scope a declaration may also begin with a name, a star or a parenthesis, because
        // the type can be left out and is then int. Inside a function such a token starts a
        // statement instead.
        bool starts = cc_is_type_name_start(c) || have_class ||
                      (file && (c.tok == T_IDENT || c.tok == T_STAR || c.tok == T_LPAREN));
        if (!starts) {
            if (file) cc_error_args(c, M_UNEXPECTED_SYMBOL_FOUND, cc_token_name(c).c_str());
            return;
        }
        TypeRecord* spec = decl_specifiers(c);
        // New locals continue below those already placed. Only automatic declarations make the
        // frame grow afterwards.
        int base = file ? 0 : c.locals_size;
        int added = declaration(c, spec, *list, sclass, base, 0, regctx, context);
        if (!file && sclass == SC_AUTO) c.locals_size = sat_add(c.locals_size, added);
    }
}

// translation-unit: { declaration | function-definition }
void cc_translation_unit(Cc& c) {
    // Starts above zero, so that types made at file scope are permanent.
    c.global_count = 1;
    c.globals = c.global_tags = c.locals = c.local_tags = c.labels = SymbolList{};
    c.global_index.clear();
    c.emit_cursor = nullptr;
    c.label_counter = 1;
    c.initialised_names.clear();
    c.waiting_globals.clear();
    // Has to come after the set is cleared and before the first declaration, which already
    // consults it.
    collect_initialised_names(c);
    while (c.tok != T_EOF) {
        c.kw = Keywords{};
        cc_decl_statement(c, 2);
        cc_out_drain(c);
        // cc_decl_statement returns on a token it does not use, such as a stray semicolon.
        // Skipping it guarantees progress.
        if (c.tok != T_EOF) cc_next_token(c);
    }
    cc_emit_pending_globals(c);
    // No further value can follow now, so tentative definitions that are still open get plain
    // reserved storage.
    for (SymbolRecord* s : c.waiting_globals)
        if (!s->emitted) {
            emit_global(c, s);
            cc_out_drain(c);
        }
    cc_flush_strings(c);
    assert(c.nesting == 0 && c.sizeof_ctx == 0);
    for (SymbolRecord* s = c.globals.first; s; s = s->next) {
        // Other units cannot refer to a static symbol, so only here can a missing body or an
        // unused name be judged for certain.
        if (s->sclass != SC_STATIC) continue;
        bool is_function = s->type && s->type->kind == TK_FUNC;
        if (is_function && (s->flags & SF_USED) && !s->defined_function) {
            cc_error_at_line(c, s->decl_line, M_STATIC_FUNCTION_NOT_DEFINED, s->name);
        } else if (!(s->flags & SF_USED)) {
            cc_push_report_line(c, s->decl_line);
            cc_error_args(c, s->defined_function ? 98 : 97, s->name);
            cc_pop_report_line(c);
        }
    }
    if (c.opt.dump) cc_dump_globals(c);
}

}  // namespace ccomp
