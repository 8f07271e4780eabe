/*
 * Writes a random C program as text, built so that a 16-bit int target and a host with a wider int
 * compute the same results. Gen::program() emits types and globals, then helper functions, then
 * main, and records whatever later code may read or write as a Place. Statements come from
 * stmts(), stmt() and assign(), their operands from expr() and the functions it calls, which
 * recurse with a falling depth. f_ names the function being written and must be set before any
 * expression is made. main runs in phases and stores a checksum of its data after each.
 */
#include "tests/runtime/random_c.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace rttest {

namespace {

// splitmix64: the same numbers on every host and library.
struct Rng {
    // The whole state of the generator. Every draw moves it, so one draw more or less anywhere
    // changes all the text that follows.
    uint64_t s;
    // The multiplication spreads neighbouring seeds far apart, and the added constant keeps seed 0
    // from starting at state 0.
    explicit Rng(uint32_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
    uint32_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
    }
    // Gives 0 to n - 1. n must be above 0, because a zero would divide by zero.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
    // With 30 percent the draws 0 to 29 out of 0 to 99 say yes.
    bool chance(int percent) { return below(100) < percent; }
};

// What the generator needs to know of a C type: its typedef name in the prelude, its size on the
// target and its sign.
struct Type {
    const char* name;
    int bytes;
    bool is_signed;
};

// The values index kTypes, so both must keep the same order; mixed_compound() also counts on T_S,
// T_US and T_I being neighbours. T_STRUCT lies outside the table and must be tested for before a
// lookup.
enum { T_C, T_SC, T_UC, T_S, T_US, T_I, T_U, T_SI, T_L, T_UL, kTypeCount, T_STRUCT = 100 };

const Type kTypes[kTypeCount] = {
    {"tc", 1, true}, {"tsc", 1, true}, {"tuc", 1, false}, {"ts", 2, true}, {"tus", 2, false},
    {"ti", 2, true}, {"tu", 2, false}, {"tsi", 2, true},  {"tl", 4, true}, {"tul", 4, false}};

// Source text (about 1.5 characters a code byte) of the helpers' and of main's statements, after
// which a function gets empty statements only: the code with the start-up and the libraries then
// stays near 7 KB, under the 8 KB code area.
constexpr size_t kHelperText = 2000;
constexpr size_t kMainText = 2300;

// With KIT_HOST the typedefs have the target's sizes, but arithmetic still promotes to the host's
// int. That is why the generator puts unsigned casts, masks and narrowing around its operators.
const char kPrelude[] = R"(#ifdef KIT_HOST
#include <stdint.h>
typedef int8_t tc; typedef int8_t tsc; typedef uint8_t tuc;
typedef int16_t ts; typedef uint16_t tus; typedef int16_t ti; typedef uint16_t tu;
typedef int16_t tsi; typedef int32_t tl; typedef uint32_t tul;
#else
typedef char tc; typedef signed char tsc; typedef unsigned char tuc;
typedef short ts; typedef unsigned short tus; typedef int ti; typedef unsigned tu;
typedef signed tsi; typedef long tl; typedef unsigned long tul;
#endif
)";

// Something that can be read and (unless it is a parameter copy we keep) written.
struct Place {
    Place(std::string t, int ty, int b = 0) : text(std::move(t)), type(ty), bits(b) {}
    std::string text;  // an lvalue; array indexes are written in at use
    int type;
    int bits = 0;         // bit-field width
    int array = 0;        // element count of an array (a power of two)
    int array2 = 0;       // element count of the second dimension
    bool below = false;   // a pointer one element into its array: indexes run from -1
    std::string suffix;   // after the index: gsa[i].m
    bool simple = false;  // a plain name: may be the middle of x = y = e
    bool addressable = true;
    bool local = false;  // a parameter or automatic: no other function sees it
};

// bits is 0 for an ordinary member. A bit field has the type T_U and its width here.
struct Member {
    std::string name;
    int type;
    int bits;
};

struct Helper {
    std::string name;
    int ret;  // a type, or T_STRUCT
    std::vector<int> params;
    bool struct_param = false;
    bool recursive = false;  // the first parameter is the depth left, kept small by the caller
    // A rough count of function entries one call causes. A body that calls a helper of cost 2
    // inside a loop of 4 rounds gets 1 + 2 * 4 = 9.
    long cost = 1;
};

// The state of the one function being written: what its statements may touch and how much work
// they add up to. It lives on the stack of helper(), recursive_helper() or program().
struct Function {
    std::vector<Place> places;  // writable in this function
    std::vector<Place> reads;   // readable besides the writable ones
    long mult = 1;              // iterations of the loops around the current point
    long cost = 1;
    int loops = 0;  // loops around the current point; the counter of each level is lc<level>
    // Opens the forms only main may use, such as stores to globals through put_, the pointer walks
    // and step().
    bool main = false;
};

// Builds the program in out_ from front to back. A name enters the lists of places or helpers only
// once its declaration is written, so the text never refers to something declared later.
class Gen {
  public:
    Gen(uint32_t seed, const RandomForms& forms) : r_(seed), fm_(forms) {}
    std::string program();

  private:
    Rng r_;
    RandomForms fm_;
    int node_t_ = -1;  // value type of the list nodes (chains)
    int tree_t_ = -1;  // value type of the tree nodes
    // Places the current statement writes inside an operand, and locals it reads or assigns: no
    // other operand of the statement reads the first or writes the second (the text written so
    // far is one statement, so emit() ends both lists).
    std::vector<std::string> hidden_;
    std::vector<std::string> seen_;
    bool gsx_busy_ = false;  // the statement already assigns gsx inside an operand
    bool has_rp_ = false;    // rp points to the rows of m2d
    std::vector<Place> globals_;
    std::vector<Member> members_;
    std::vector<Helper> helpers_;
    std::vector<Place> greads_;       // global data that is only read
    std::vector<std::string> enums_;  // enumeration constants
    std::vector<Helper> family_;      // helpers of one signature, called through hf[]
    int step_type_ = -1;              // parameter type of step(), a function with state
    int labels_ = 0;
    size_t limit_ = 0;  // text after which stmts() writes empty statements
    int tm_[3] = {};    // member types of struct T
    std::string text_;  // a short string
    // Points to a local Function of the method that writes a body and is set back to null before
    // that object goes away.
    Function* f_ = nullptr;
    // All the text so far. Its size is also the measure for limit_.
    std::string out_;

    // t must be below kTypeCount; T_STRUCT has no row in the table.
    const char* tn(int t) { return kTypes[t].name; }
    int any_type() { return r_.below(kTypeCount); }
    // The operand is wrapped too, so cast(T_I, "a + b") gives "(ti)(a + b)" and the cast applies
    // to the sum.
    std::string cast(int t, const std::string& s) {
        return "(" + std::string(tn(t)) + ")(" + s + ")";
    }
    std::string constant(int t);
    std::string literal(int t);  // a constant of t's range without a cast
    std::string index(int n, int depth);
    std::string place_text(const Place& p, int depth);
    std::string read(int t, int depth);
    std::string expr(int t, int depth);
    std::string call(int t, int depth);
    std::string mixed(int t, int depth);
    std::string operand(int t, int depth) { return "(" + expr(t, depth) + ")"; }
    // an initial or returned value: past the budget a read or a constant
    std::string value(int t) { return out_.size() < limit_ ? expr(t, 2) : read(t, 1); }
    std::string signature(const Helper& h, const std::string& name);
    std::string args(const Helper& h, int depth);
    void stmts(int n, int depth, const std::string& ind);
    void stmt(int depth, const std::string& ind);
    void assign(const std::string& ind);
    void helper(int i, const Helper* like = nullptr);
    void recursive_helper();
    void step_function();
    // Marks the end of a statement for the two lists, so a statement has to be put together
    // completely before it is emitted. Emitting half of it would let the rest read a local that
    // the first half assigns.
    void emit(const std::string& s) {
        out_ += s;
        hidden_.clear();
        seen_.clear();
    }
    // forms behind switches
    bool hidden(const std::string& text) const {
        return std::find(hidden_.begin(), hidden_.end(), text) != hidden_.end();
    }
    const Place* pick_local();
    std::string node_path(int* node);
    std::string tree_path();
    std::string float_place(int depth);
    std::string float_expr(int depth);
    std::string struct_operand(int t, int depth);
    bool mixed_compound(const Place& p, const std::string& lv, const std::string& ind);
    bool effect_in_index(const Place& p, const std::string& ind);
    bool extra_stmt(int depth, const std::string& ind);
    void linked_globals();
};

// A parameter or automatic of the current function that nothing of the statement reads.
const Place* Gen::pick_local() {
    // Only places flagged both local and simple can qualify; a local already read or assigned in
    // this statement is out, since C leaves the order of such operands open.
    std::vector<const Place*> c;
    for (const Place& q : f_->places)
        if (q.local && q.simple && !hidden(q.text) &&
            std::find(seen_.begin(), seen_.end(), q.text) == seen_.end())
            c.push_back(&q);
    // Returns before a draw, as below() cannot take 0. Callers then write the statement without an
    // inner assignment.
    if (c.empty()) return nullptr;
    return c[static_cast<size_t>(r_.below(static_cast<int>(c.size())))];
}

// A pointer to list node *node reached from hd, nt or an element through one to three links.
std::string Gen::node_path(int* node) {
    // k follows the index of the node that the text reaches, so that every link taken is known not
    // to be null.
    int k = 0;
    std::string s;
    switch (r_.below(3)) {
        case 0:
            s = "hd";
            break;
        case 1:
            s = "nt";
            k = 3;
            break;
        default:
            // The last node has no next, so nd[3] starts with prev and gives node 2; nd[1] starts
            // with next and also gives node 2.
            k = r_.below(4);
            s = "nd[" + std::to_string(k) + "].";
            s += k == 3 ? "prev" : "next";
            k += k == 3 ? -1 : 1;
    }
    const int steps = 1 + r_.below(3);
    for (int i = 0; i < steps; ++i) {
        // At node 0 the only way is forward and at node 3 only back. From nt, two steps back give
        // "nt->prev->prev", which is nd[1].
        const bool forward = k == 0 || (k < 3 && r_.chance(50));
        s += forward ? "->next" : "->prev";
        k += forward ? 1 : -1;
    }
    *node = k;
    return s;
}

// A tree node below the root tr[0] (children: 0 -> 1, 2; 1 -> 3, 4; `up` the parent), as a
// pointer expression.
std::string Gen::tree_path() {
    // Every one of these reaches tr[0]: tr[3] and tr[4] through their parent tr[1], tr[2]
    // directly.
    static const char* const roots[] = {"rt", "tr[3].up->up", "tr[4].up->up", "tr[2].up"};
    std::string s = roots[r_.below(4)];
    int k = 0;
    const int steps = 1 + r_.below(2);
    // Nodes 2, 3 and 4 have no children, so the walk stops once k is 2 or more. Left then right
    // goes 0, 1, 4 and gives "->l->r".
    for (int i = 0; i < steps && k < 2; ++i) {
        const bool left = r_.chance(50);
        s += left ? "->l" : "->r";
        k = 2 * k + (left ? 1 : 2);
    }
    return s;
}

// A float lvalue: an element of gf or main's mf.
std::string Gen::float_place(int depth) {
    // mf is an automatic of main, so helpers only get gf.
    if (f_->main && r_.chance(30)) return "mf";
    return "gf[" + index(4, depth) + "]";
}

// A float value that stays within a few hundred thousand: reads, small integers, halves, and
// sums, products with 0.25 to 4 and quotients by 3 of those.
std::string Gen::float_expr(int depth) {
    // Leaves are small: a constant up to 100 in size, a signed char value or a stored float. The
    // operators below let them grow slowly, which keeps the later conversions to long in range.
    if (depth <= 0 || r_.chance(25)) {
        switch (r_.below(3)) {
            case 0: {
                static const char* const k[] = {"0.5f", "-1.25f", "3.0f",
                                                "0.0f", "100.0f", "-0.75f"};
                return k[r_.below(6)];
            }
            case 1:
                return "(float)" + cast(T_SC, expr(T_SC, 1));
            default:
                return float_place(0);
        }
    }
    // The parentheses let the operator after or before it take the whole value, and keep a minus
    // in front of "-1.25f" from turning into "--".
    const std::string a = "(" + float_expr(depth - 1) + ")";
    switch (r_.below(6)) {
        case 0:
            return a + " + " + "(float)" + cast(T_SC, expr(T_SC, 1));
        case 1:
            return a + " - " + float_place(0) + " * 0.5f";
        case 2:
            return a + (r_.chance(50) ? " * 0.25f" : " * 0.5f");
        case 3:
            return a + " / 3.0f";
        case 4:
            return "-" + a;
        default:
            return "(" + expr(T_I, 1) + " ? " + a + " : " + float_place(0) + ")";
    }
}

// A struct assignment or a struct call as the operand of a member access, at most one of the
// assignments to gsx in a statement (nothing else reads gsx but the checksum). Only main assigns
// gsx: a helper's assignment could fall before or after one of main's in the same statement.
std::string Gen::struct_operand(int t, int depth) {
    const Member& m = members_[static_cast<size_t>(r_.below(static_cast<int>(members_.size())))];
    // When gsx is already assigned in this statement, or outside main, a plain read takes the
    // place of the form.
    if (gsx_busy_ || !f_->main) return read(t, depth);
    // Set before the arguments are built, because args() could otherwise assign gsx a second time.
    gsx_busy_ = true;
    std::string src = r_.chance(50) ? "gsa[" + index(2, depth) + "]" : "gs";
    // A later helper may replace an earlier choice whose cost is already charged, so the cost can
    // come out too high here but not too low.
    for (const Helper& h : helpers_)
        if (h.ret == T_STRUCT && r_.chance(40) && h.cost * f_->mult + f_->cost < 3000) {
            f_->cost += h.cost * f_->mult;
            src = h.name + "(" + args(h, depth) + ")";
        }
    return cast(t, "(gsx = " + src + ")." + m.name);
}

std::string Gen::constant(int t) {
    // The enumeration constants have type int, so they are cast like the literals. enums_ is empty
    // until the enum is written.
    if (!enums_.empty() && r_.chance(10))
        return cast(t, enums_[static_cast<size_t>(r_.below(static_cast<int>(enums_.size())))]);
    return cast(t, literal(t));
}

// Half of the draws give 0, 1 and -1 (2 for an unsigned type), a sixth a small number and a third
// any bit pattern of the type's width.
std::string Gen::literal(int t) {
    const Type& ty = kTypes[t];
    int64_t v;
    switch (r_.below(6)) {
        case 0:
            v = 0;
            break;
        case 1:
            v = 1;
            break;
        case 2:
            v = ty.is_signed ? -1 : 2;
            break;
        case 3:
            // From -100 to 99 for a signed type, 0 to 199 for an unsigned one.
            v = r_.below(200) - (ty.is_signed ? 100 : 0);
            break;
        default: {
            const int bits = ty.bytes * 8;
            uint64_t u = (static_cast<uint64_t>(r_.next()) << 32 | r_.next()) &
                         ((bits == 32 ? 0xFFFFFFFFull : (1ull << bits) - 1));
            v = static_cast<int64_t>(u);
            // Sign extension by hand: the byte pattern 240 has bit 7 set and becomes 240 - 256 =
            // -16.
            if (ty.is_signed && (u >> (bits - 1)) & 1) v -= static_cast<int64_t>(1ull << bits);
        }
    }
    // C has no negative literals, and 2147483648 does not fit a 32-bit long, so the smallest long
    // is written as a difference.
    if (v == -2147483648LL) return "(-2147483647L - 1)";
    // The suffix fixes the type on both sides. A plain 40000 would be a long where int has 16 bits
    // and an int on the host; 40000U is unsigned int on both.
    std::string s = std::to_string(v);
    if (ty.bytes == 4)
        s += ty.is_signed ? "L" : "UL";
    else if (!ty.is_signed && v > 32767)
        s += "U";
    // Parentheses keep the sign of a negative number apart from an operator in front of it.
    return v < 0 ? "(" + s + ")" : s;
}

// An index into an array of n elements.
std::string Gen::index(int n, int depth) {
    // n must be a power of two, because the other form masks with n - 1: for n = 4 any value,
    // negative ones too, is cut to 0 to 3.
    if (r_.chance(30)) return std::to_string(r_.below(n));
    return "(" + expr(T_I, depth) + " & " + std::to_string(n - 1) + ")";
}

std::string Gen::place_text(const Place& p, int depth) {
    std::string s = p.text;
    // Now and then an element of a ga_ array is written as a pointer sum instead of with brackets;
    // both name the same object.
    if (p.array && !p.array2 && p.suffix.empty() && p.text.rfind("ga_", 0) == 0 && r_.chance(20))
        return "*(" + s + " + " + index(p.array, depth) + ")";
    // For gq, which points to element 2 of its array with n = 2, the index runs from -1 to 0 and
    // reaches elements 1 and 2.
    if (p.below) return s + "[" + index(p.array, depth) + " - 1]";
    // Indexes come first and the suffix last: "gta" with the suffix ".n1[0]" becomes "gta[(...) &
    // 1].n1[0]".
    if (p.array) s += "[" + index(p.array, depth) + "]";
    if (p.array2) s += "[" + index(p.array2, depth) + "]";
    return s + p.suffix;
}

// A value read from some place, as type t.
std::string Gen::read(int t, int depth) {
    size_t n = f_->places.size() + f_->reads.size();
    if (n == 0) return constant(t);
    size_t k = static_cast<size_t>(r_.below(static_cast<int>(n)));
    // One draw covers both lists: numbers below the size of places pick there, the rest count on
    // into reads.
    const Place* pp = k < f_->places.size() ? &f_->places[k] : &f_->reads[k - f_->places.size()];
    // Another operand of this statement assigns the place, and which comes first is not defined,
    // so a constant stands in for the read.
    if (hidden(pp->text)) return constant(t);
    const Place& p = *pp;
    // Noted so that pick_local() does not choose this local for an assignment later in the same
    // statement.
    if (p.local && p.simple) seen_.push_back(p.text);
    std::string s = place_text(p, depth - 1);
    // The cast may be left out only when the type is already t and the place is no bit field,
    // whose promotion depends on its width.
    if (p.type == t && !p.bits && r_.chance(50)) return s;
    return cast(t, s);
}

std::string Gen::args(const Helper& h, int depth) {
    // one argument may assign a local that no other operand of the statement reads or writes
    size_t assigned = h.params.size();
    // q stays null when the form is off, the draw fails or no local is free. assigned equal to the
    // parameter count means that no argument assigns.
    const Place* q = nullptr;
    if (fm_.inner_effects && !h.params.empty() && r_.chance(30) && (q = pick_local())) {
        assigned = static_cast<size_t>(r_.below(static_cast<int>(h.params.size())));
        // The first argument of a recursive helper is its depth and has to keep the "& 3" below.
        if (assigned == 0 && h.recursive) assigned = h.params.size();
    }
    // Hidden before any argument is built, so that neither the arguments before the assigning one
    // nor those after it read the local.
    if (assigned < h.params.size()) hidden_.push_back(q->text);
    std::string s;
    for (size_t i = 0; i < h.params.size(); ++i) {
        if (i) s += ", ";
        // The mask limits the depth to 0 to 3, so at most four activations of rec() nest, which is
        // the number its cost is based on.
        if (i == 0 && h.recursive)
            s += "(ti)(" + expr(T_I, depth) + " & 3)";
        else if (i == assigned)
            s += q->text + " = " + expr(q->type, depth);
        else
            s += expr(h.params[i], depth);
    }
    if (h.struct_param) {
        if (!h.params.empty()) s += ", ";
        // Only main assigns gsx, and at most once in a statement; otherwise a plain struct is
        // passed by value.
        if (fm_.struct_operands && f_->main && !gsx_busy_ && r_.chance(30)) {
            gsx_busy_ = true;
            s += "(gsx = " + std::string(r_.chance(50) ? "gs" : "*ps") + ")";
        } else {
            s += r_.chance(50) ? "gs" : "gsa[" + index(2, depth) + "]";
        }
    }
    return s;
}

std::string Gen::call(int t, int depth) {
    // Helpers whose cost fits under the loops around this point.
    std::vector<const Helper*> fit;
    // helpers_ holds only functions whose text is complete, so calls go back to earlier ones and
    // never form a cycle. The limit counts loops: a helper of cost 20 inside loops of 4 and 3
    // rounds adds 240.
    for (const Helper& h : helpers_)
        if (h.cost * f_->mult + f_->cost < 3000) fit.push_back(&h);
    long family_cost = 0;
    // Which member of the family runs is only known at run time, so the dearest one is charged.
    for (const Helper& h : family_) family_cost = std::max(family_cost, h.cost);
    if (!family_.empty() && family_cost * f_->mult + f_->cost < 3000 && r_.chance(25)) {
        // through the table of pointers or the pointer variable
        f_->cost += family_cost * f_->mult;
        const std::string fn = r_.chance(70) ? "hf[" + index(4, depth - 1) + "]" : "(*hfp)";
        // The family shares one signature, so the arguments are made from its first member
        // whichever function gets called.
        return cast(t, fn + "(" + args(family_[0], depth - 1) + ")");
    }
    // Inside deep loops or late in a long body no helper may fit the limit any more, and a read
    // takes the place of the call.
    if (fit.empty()) return read(t, depth);
    const Helper& h = *fit[static_cast<size_t>(r_.below(static_cast<int>(fit.size())))];
    f_->cost += h.cost * f_->mult;
    std::string s = h.name + "(" + args(h, depth - 1) + ")";
    if (h.ret == T_STRUCT) {
        // A returned struct cannot be cast to a number, so one of its members is read straight
        // from the call.
        const Member& m =
            members_[static_cast<size_t>(r_.below(static_cast<int>(members_.size())))];
        return cast(t, s + "." + m.name);
    }
    return cast(t, s);
}

// x op y over operands of two types in the usual arithmetic conversions, without casts. Only
// the forms whose value is the same with a 16-bit int and with a 32-bit int: a result that is
// unsigned int on the target (int on the host) is narrowed to tu before anything else sees it.
std::string Gen::mixed(int t, int d) {
    const int a = any_type(), b = any_type();
    const Type& ta = kTypes[a];
    const Type& tb = kTypes[b];
    const bool wide = ta.bytes == 4 || tb.bytes == 4;
    // Tells whether the common type on the target is unsigned. Bytes promote to signed int, so tuc
    // with ti stays signed, and a long holds every unsigned int, so tus with tl is signed as well;
    // tu with ti is unsigned.
    const bool uns = wide ? (ta.bytes == 4 && !ta.is_signed) || (tb.bytes == 4 && !tb.is_signed)
                          : (ta.bytes == 2 && !ta.is_signed) || (tb.bytes == 2 && !tb.is_signed);
    // The sum or difference of two bytes fits a 16-bit int, at most 255 + 255 = 510.
    const bool bytes = ta.bytes == 1 && tb.bytes == 1;
    const bool both_unsigned = !ta.is_signed && !tb.is_signed;
    // unsigned int on the target, int on the host: the value only agrees modulo 2^16
    const bool wrap = !wide && uns;
    std::string x = operand(a, d);
    std::string y = operand(b, d);
    std::string e;
    switch (r_.below(6)) {
        // Addition is kept for unsigned or byte operands. Two signed words or longs could
        // overflow, so they move on to the next case.
        case 0:
            if ((wide && uns) || bytes || wrap) {
                e = x + (r_.chance(50) ? " + " : " - ") + y;
                break;
            }
            [[fallthrough]];
        // Two unsigned bytes are left out because 255 * 255 = 65025 exceeds a 16-bit int, while
        // 255 * -128 fits. Two words are left out because 65535 * 65535 exceeds the host's int; a
        // word with a byte does not.
        case 1:
            // no signed overflow; a 16-bit product on the host stays under 2^31
            if ((wide && uns) || (bytes && !both_unsigned) ||
                (wrap && (ta.bytes == 1 || tb.bytes == 1))) {
                e = x + " * " + y;
                break;
            }
            [[fallthrough]];
        // Bit operations cannot overflow, so this is where the operand pairs refused above end up.
        case 2: {
            static const char* const ops[] = {" & ", " | ", " ^ "};
            e = x + ops[r_.below(3)] + y;
            break;
        }
        case 3:
            // With one signed operand the sides would disagree: -1 < 1U is false where int has 16
            // bits, since -1 becomes 65535, but true on the host, where both fit an int. Such
            // pairs get an exclusive or.
            if (!wrap || both_unsigned) {
                static const char* const ops[] = {" < ", " <= ", " > ", " >= ", " == ", " != "};
                return cast(t, x + ops[r_.below(6)] + y);
            }
            e = x + " ^ " + y;
            break;
        case 4:
            // an odd dividend never is the most negative value
            if (!wrap || both_unsigned) {
                // The "| 1" on the divisor rules out a division by zero. On a signed dividend it
                // turns -32768 into -32767, so that a divisor of -1 cannot overflow either.
                e = (uns ? x : "(" + x + " | 1)") + (r_.chance(50) ? " / " : " % ") + "(" + y +
                    " | 1)";
                break;
            }
            e = x + " | " + y;
            break;
        default: {
            // a shift by a count of any type, in range of the promoted left operand
            const int c = any_type();
            const std::string n = operand(c, d);
            // Left shifts are only written for unsigned left operands. A signed one, bytes
            // included, is shifted right.
            if (r_.chance(50) || (ta.is_signed && ta.bytes > 1) || a == T_SC || a == T_C) {
                e = x + " >> (" + n + (ta.bytes == 4 ? " & 31)" : " & 15)");
                break;
            }
            // Judged from the left operand alone, since b plays no part in a shift. The count mask
            // keeps the value in range: a byte shifted by 7 is at most 32640, and 65535 << 15
            // still fits a 32-bit int.
            const bool word = ta.bytes == 2;
            e = x + " << (" + n + (ta.bytes == 4 ? " & 31)" : ta.bytes == 2 ? " & 15)" : " & 7)");
            return cast(t, word ? "(tu)(" + e + ")" : e);
        }
    }
    // Without the inner cast a wider t would show the difference: 40000 + 40000 is 80000 in the
    // host's int and 14464 in 16 bits. Narrowed to tu first, both give 14464.
    return cast(t, wrap ? "(tu)(" + e + ")" : e);
}

std::string Gen::expr(int t, int depth) {
    // At depth 0 only constants and reads are left. A read of an array element still asks for an
    // index expression, so nesting there ends by chance and not by depth. What comes back is a
    // cast, a constant or a place, so callers may put binary operators next to it without more
    // parentheses.
    if (depth <= 0 || r_.chance(20)) return r_.chance(35) ? constant(t) : read(t, depth);
    const Type& ty = kTypes[t];
    const int w = ty.bytes;
    // The unsigned type in which sums, negations and left shifts for t are computed, so that they
    // wrap instead of overflowing.
    const char* u = w <= 2 ? "tu" : "tul";
    const int d = depth - 1;
    if (fm_.chains && r_.chance(6)) {
        int k = 0;
        // Built for all four choices, also for the tree read, which does not use it.
        const std::string a = node_path(&k);
        switch (r_.below(4)) {
            case 0:
                return cast(t, "(" + a + " == &nd[" + std::to_string(r_.below(4)) + "])");
            case 1:
                return cast(t, a + "->k");
            case 2:
                return cast(t, tree_path() + "->w");
            default:
                return cast(t, a + "->v");
        }
    }
    if (fm_.floats && r_.chance(5)) {
        if (r_.chance(30)) {
            static const char* const ops[] = {" < ", " <= ", " > ", " >= ", " == ", " != "};
            return cast(t, "(" + float_expr(1) + ops[r_.below(6)] + float_expr(1) + ")");
        }
        // The bounds kept by float_expr() make this conversion to long stay in range even with the
        // factor of 4.
        return cast(t, "(tl)(" + float_expr(2) + (r_.chance(50) ? ")" : " * 4.0f)"));
    }
    if (fm_.struct_operands && r_.chance(4)) return struct_operand(t, d);
    // Cases that share a label pair are twice as likely. 15 has no label and joins the plain read
    // at the end.
    switch (r_.below(21)) {
        case 16:
        case 17:
            return mixed(t, d);
        case 18: {
            // the distance between two elements of an array, or their order
            const int k = any_type();
            // Both addresses lie in the same array, which a pointer difference or an order
            // comparison needs in C.
            const std::string p = std::string("&ga_") + tn(k) + "[" + index(4, d) + "]";
            const std::string q = std::string("&ga_") + tn(k) + "[" + index(4, d) + "]";
            static const char* const ops[] = {" - ", " < ", " >= ", " == ", " != "};
            return cast(t, "(" + p + ops[r_.below(5)] + q + ")");
        }
        case 19: {
            const int k = any_type();
            switch (r_.below(3)) {
                case 0:
                    return cast(t, std::string("sizeof(") + tn(k) + ")");
                case 1:
                    return cast(t, std::string("sizeof ga_") + tn(k));
                default:
                    // gstr takes 8 bytes with its end mark and m2d[1] is one row of four elements,
                    // so with a 4-byte element type the sum is 8 + 16 = 24 on both sides.
                    return cast(t, "sizeof gstr + sizeof m2d[1]");
            }
        }
        case 20:
            // The left operand is computed and dropped; any calls in it still run and count
            // towards the cost.
            return cast(t, "(" + expr(any_type(), d) + ", " + expr(t, d) + ")");
        case 0:
        case 1: {
            const char* op = r_.chance(50) ? " + " : " - ";
            return cast(t, "(" + std::string(u) + ")" + expr(any_type(), d) + op + "(" + u + ")" +
                               expr(any_type(), d));
        }
        case 2:
            // Both factors become unsigned long, since the product of two tu values could overflow
            // the int they promote to on the host.
            return cast(t, "(tul)" + expr(any_type(), d) + " * (tul)" + expr(any_type(), d));
        case 3: {
            static const char* const ops[] = {" & ", " | ", " ^ "};
            return cast(t, expr(t, d) + ops[r_.below(3)] + expr(t, d));
        }
        case 4: {
            const char* op = r_.chance(50) ? " / " : " % ";
            // Signed words and longs need an odd dividend as well as an odd divisor, because the
            // smallest value divided by -1 overflows. Bytes are divided in int, where 128 fits,
            // and unsigned types have no such case.
            if (ty.is_signed && w > 1)
                return cast(t, cast(t, expr(t, d) + " | 1") + op + cast(t, expr(t, d) + " | 1"));
            return cast(t, expr(t, d) + op + cast(t, expr(t, d) + " | 1"));
        }
        case 5:
            // Shifted as unsigned, because shifting a negative value left is undefined. The mask
            // keeps the count below the width.
            return cast(t, "(" + std::string(u) + ")" + expr(t, d) + " << (" + expr(T_UC, d) +
                               " & " + (w <= 2 ? "15" : "31") + ")");
        case 6:
            return cast(t, expr(t, d) + " >> (" + expr(T_UC, d) + " & " +
                               (w == 1   ? "7"
                                : w == 2 ? "15"
                                         : "31") +
                               ")");
        case 7:
        case 8: {
            static const char* const ops[] = {" < ", " <= ", " > ", " >= ", " == ", " != "};
            // Both sides get the same type, so no conversion between signed and unsigned can
            // change the order.
            const int s = any_type();
            return cast(t, expr(s, d) + ops[r_.below(6)] + expr(s, d));
        }
        case 9:
            return cast(
                t, expr(any_type(), d) + (r_.chance(50) ? " && " : " || ") + expr(any_type(), d));
        case 10:
            switch (r_.below(3)) {
                case 0:
                    return cast(t, "!" + expr(any_type(), d));
                case 1:
                    // The negation is done in unsigned arithmetic, where the smallest signed value
                    // has a defined result.
                    return cast(t, "-(" + std::string(u) + ")" + expr(t, d));
                default:
                    return cast(t, "~" + expr(t, d));
            }
        case 11:
            return cast(t, expr(any_type(), d) + " ? " + expr(t, d) + " : " + expr(t, d));
        case 12:
        case 13:
            return call(t, d);
        case 14:
            return cast(t, cast(any_type(), expr(any_type(), d)));
        default:
            return read(t, depth);
    }
}

// One assignment statement to a writable place.
void Gen::assign(const std::string& ind) {
    // places must not be empty. Helpers always have a parameter in it and main has the globals.
    const Place& p = f_->places[static_cast<size_t>(r_.below(static_cast<int>(f_->places.size())))];
    const int t = p.type;
    const Type& ty = kTypes[t];
    const std::string lv = place_text(p, 2);
    // Recorded even for a global or an array, so that an assignment inside the right side does not
    // pick the target itself.
    seen_.push_back(p.text);
    const int w = p.bits ? 1 : ty.bytes;  // a bit field promotes to int like a byte
    // Both calls give false without having emitted anything when their form does not suit the
    // place; a plain form follows then.
    if (fm_.mixed_compound && r_.chance(25) && mixed_compound(p, lv, ind)) return;
    // This form builds its own left side, so lv is dropped when it succeeds.
    if (fm_.inner_effects && r_.chance(15) && effect_in_index(p, ind)) return;
    switch (r_.below(12)) {
        case 0: {
            // x = y = e over two different plain names
            std::vector<const Place*> simple;
            for (const Place& q : f_->places)
                if (q.simple && q.text != p.text) simple.push_back(&q);
            if (!p.simple || simple.empty()) break;
            const Place& q =
                *simple[static_cast<size_t>(r_.below(static_cast<int>(simple.size())))];
            seen_.push_back(q.text);
            emit(ind + lv + " = " + q.text + " = " + expr(q.type, 2) + ";\n");
            return;
        }
        case 1:
        case 2: {
            const char* op = r_.chance(50) ? " += " : " -= ";
            // An unsigned right side pulls a signed place into unsigned arithmetic, so the
            // addition cannot overflow on the target.
            int k = w == 4 ? T_UL : T_U;
            if (!ty.is_signed && !p.bits && r_.chance(40)) {
                // an unsigned place takes a right side of another type; a signed long one only
                // into an unsigned long, where nothing overflows
                k = any_type();
                while (k == T_L && w != 4) k = any_type();
            }
            emit(ind + lv + op + expr(k, 2) + ";\n");
            return;
        }
        case 3: {
            // An unsigned word times T_U could reach 65535 * 65535, too much for the host's int,
            // so it is multiplied in unsigned long. A signed word reaches at most 32768 * 65535 in
            // size, just under 2^31.
            const bool wide = w == 4 || (w == 2 && !ty.is_signed);
            emit(ind + lv + " *= " + expr(wide ? T_UL : T_U, 2) + ";\n");
            return;
        }
        case 4: {
            // Divisors are made so that zero cannot occur. For a signed word they run from 1 to
            // 100 or from -101 to -2, for a signed long from 1 to 1000 or from -1001 to -2.
            const char* op = r_.chance(50) ? " /= " : " %= ";
            std::string k;
            if (p.bits)
                k = cast(T_U, expr(T_U, 2) + " | 1");
            else if (ty.is_signed && w == 2)
                // a negative divisor is never -1, which could overflow
                k = r_.chance(50) ? cast(t, "(tu)" + expr(T_U, 2) + " % 100 + 1")
                                  : cast(t, "-(ti)((tu)" + expr(T_U, 2) + " % 100 + 2)");
            else if (ty.is_signed && w == 4)
                k = r_.chance(50) ? cast(t, "(tul)" + expr(T_UL, 2) + " % 1000UL + 1")
                                  : cast(t, "-(tl)((tul)" + expr(T_UL, 2) + " % 1000UL + 2)");
            else
                k = cast(t, expr(t, 2) + " | 1");
            emit(ind + lv + op + k + ";\n");
            return;
        }
        case 5:
            // Signed places and bit fields take the plain assignment at the end instead.
            if (ty.is_signed || p.bits) break;
            emit(ind + lv + " <<= " + expr(T_UC, 2) + " & " +
                 (w == 1   ? "7"
                  : w == 2 ? "15"
                           : "31") +
                 ";\n");
            return;
        case 6:
            emit(ind + lv + " >>= " + expr(T_UC, 2) + " & " +
                 (w == 1 || p.bits ? "7"
                  : w == 2         ? "15"
                                   : "31") +
                 ";\n");
            return;
        case 7: {
            // the right side of any type: the bits of the result do not depend on it
            static const char* const ops[] = {" &= ", " |= ", " ^= "};
            // An index expression in lv was already built above, so the right side is free to read
            // the same globals but not a local hidden by an inner assignment.
            emit(ind + lv + ops[r_.below(3)] +
                 expr(r_.chance(50) ? any_type()
                      : p.bits      ? T_U
                                    : t,
                      2) +
                 ";\n");
            return;
        }
        case 8:
            // A signed word or long could be at its limit, where ++ or -- overflows. A byte is
            // stepped in int and converted back.
            if (ty.is_signed && w > 1) break;
            switch (r_.below(4)) {
                case 0:  // (*gp)++, not *(gp++)
                    emit(ind + "(" + lv + ")++;\n");
                    return;
                case 1:
                    emit(ind + "(" + lv + ")--;\n");
                    return;
                case 2:
                    emit(ind + "++" + lv + ";\n");
                    return;
                default:
                    emit(ind + "--" + lv + ";\n");
                    return;
            }
        case 9:
            // The address operator rules out bit fields, and helpers do not use this form.
            if (!f_->main || !p.addressable || p.bits) break;
            // put_ mixes the old value with the new one: with 2 stored and 4 passed it stores (2 *
            // 3 + 4) ^ 5 = 15, so a lost load or store shows.
            emit(ind + "put_" + tn(t) + "(&" + lv + ", " + expr(t, 2) + ");\n");
            return;
        default:
            break;
    }
    // The bit field members are declared unsigned, so they get a T_U value, cut to the field's
    // width by the store.
    emit(ind + lv + " = " + expr(p.bits ? T_U : t, 2) + ";\n");
}

void Gen::stmt(int depth, const std::string& ind) {
    // near the end of the budget no more nesting, so the text stays near it
    if (out_.size() + 600 > limit_) depth = 0;
    // emit() does not end this flag, so it is reset here, once for each statement.
    gsx_busy_ = false;
    if (extra_stmt(depth, ind)) return;
    // Picks 10 to 19, and a lower pick whose condition does not hold, end in assign() at the
    // bottom, so plain assignments are the bulk of the text.
    const int pick = r_.below(20);
    if (depth > 0 && pick == 0) {
        emit(ind + "if (" + expr(any_type(), 3) + ") {\n");
        stmts(1 + r_.below(2), depth - 1, ind + "    ");
        emit(ind + "} else {\n");
        stmts(1 + r_.below(2), depth - 1, ind + "    ");
        emit(ind + "}\n");
        return;
    }
    // Every function declares just lc0 and lc1, so loops nest at most two deep; the limit also
    // keeps mult at 4 * 4 = 16 or less here.
    if (depth > 0 && pick <= 2 && f_->loops < 2) {
        const std::string c = "lc" + std::to_string(f_->loops);
        const int n = 1 + r_.below(4);
        ++f_->loops;
        // Raised before the head and the body are built, so a call in either is charged once for
        // each round.
        f_->mult *= n;
        // The counter is no Place, so no statement of the body can change it and each loop ends.
        // With n = 3 the body sees 0, 1, 2 in the for and do forms and 2, 1, 0 in the while form.
        const int form = r_.below(3);
        if (form == 0 && r_.chance(30)) {
            // more in the head, joined by commas
            const Place& p =
                f_->places[static_cast<size_t>(r_.below(static_cast<int>(f_->places.size())))];
            // This place is set before the first round and changed after each one; the counter
            // still decides when the loop ends.
            const std::string lv = place_text(p, 1);
            emit(ind + "for (" + c + " = 0, " + lv + " = " + expr(p.bits ? T_U : p.type, 1) + "; " +
                 c + " < " + std::to_string(n) + "; " + c + "++, " + lv +
                 " ^= " + expr(p.bits ? T_U : p.type, 1) + ") {\n");
        } else if (form == 0)
            emit(ind + "for (" + c + " = 0; " + c + " < " + std::to_string(n) + "; " + c +
                 "++) {\n");
        else if (form == 1)
            emit(ind + c + " = " + std::to_string(n) + ";\n" + ind + "while (" + c + "-- > 0) {\n");
        else
            emit(ind + c + " = 0;\n" + ind + "do {\n");
        stmts(1 + r_.below(2), depth - 1, ind + "    ");
        // The counter steps inside the condition, so a continue in the body reaches it too and
        // cannot keep the loop going forever.
        if (form == 2)
            emit(ind + "} while (++" + c + " < " + std::to_string(n) + ");\n");
        else
            emit(ind + "}\n");
        // Exact, since mult was multiplied by the same n; the code after the loop is charged at
        // the old rate.
        f_->mult /= n;
        --f_->loops;
        return;
    }
    if (depth > 0 && pick == 3) {
        const int t = r_.chance(50) ? T_SC : any_type();
        const bool sgn = kTypes[t].is_signed;
        // The remainder runs from -7 to 7 for a signed type and from 0 to 7 for an unsigned one,
        // the same ranges the case labels are drawn from, so each label can be hit.
        emit(ind + "switch (" + cast(t, expr(t, 2) + " % 8") + ") {\n");
        std::vector<int> used;
        const int cases = 1 + r_.below(4);
        for (int i = 0; i < cases; ++i) {
            int v = sgn ? r_.below(15) - 7 : r_.below(8);
            bool dup = false;
            for (int x : used) dup |= x == v;
            // Two equal case labels do not compile, so a repeated value is dropped and the switch
            // has fewer cases.
            if (dup) continue;
            used.push_back(v);
            emit(ind + "case " + std::to_string(v) + ":\n");
            // Depth 0 allows one simple statement, without nested blocks.
            stmts(1, 0, ind + "    ");
            // Without the break control runs on into the next case, which is wanted as a form of
            // its own.
            if (r_.chance(70)) emit(ind + "    break;\n");
        }
        if (r_.chance(60)) {
            emit(ind + "default:\n");
            stmts(1, 0, ind + "    ");
        }
        emit(ind + "}\n");
        return;
    }
    if (f_->main && pick == 4) {
        // a walk over an array through a pointer
        const int t = r_.below(kTypeCount);
        // Starts at 0 to 2 because the walk goes one element up and back. From 2 it changes
        // element 2, then 3 twice, and returns to 2 for the last change, so it stays within the
        // four elements.
        emit(ind + "pw_" + tn(t) + " = &ga_" + tn(t) + "[" + std::to_string(r_.below(3)) + "];\n");
        const std::string pw = std::string("pw_") + tn(t);
        const bool wide = kTypes[t].bytes == 4;
        if (r_.chance(50))
            emit(ind + "*" + pw + "++ += " + expr(wide ? T_UL : T_U, 2) + ";\n");
        else
            emit(ind + "*" + pw + "++ ^= " + expr(t, 2) + ";\n");
        // ++ and -- only where they cannot overflow a signed int
        const bool step = !kTypes[t].is_signed || kTypes[t].bytes == 1;
        if (step)
            emit(ind + (r_.chance(50) ? "(*" + pw + ")++;\n" : "--*" + pw + ";\n"));
        else
            emit(ind + "*" + pw + " ^= 1;\n");
        // The store goes to the upper element and the pointer steps back after it.
        emit(ind + "*" + pw + "-- = " + expr(t, 2) + ";\n");
        emit(ind + (step ? "(*" + pw + ")--;\n" : "*" + pw + " |= 2;\n"));
        return;
    }
    if (f_->main && pick == 5) {
        // Whole structs are copied here: between gs, gs2 and the elements of gsa, also through ps,
        // and from a helper's result.
        switch (r_.below(5)) {
            case 0:
                emit(ind + "gsa[" + index(2, 2) + "] = gs;\n");
                return;
            case 3:
                emit(ind + (r_.chance(50) ? "*ps = gs;\n" : "gs2 = *ps;\n"));
                return;
            case 1:
                emit(ind + "gs = gsa[" + index(2, 2) + "];\n");
                return;
            case 2:
                emit(ind + "gs2 = gs = gsa[" + index(2, 2) + "];\n");
                return;
            default:
                // Takes the first helper that returns a struct; the plain copy after the loop is
                // for a list without one.
                for (const Helper& h : helpers_)
                    if (h.ret == T_STRUCT) {
                        f_->cost += h.cost * f_->mult;
                        emit(ind + (r_.chance(50) ? "gs" : "gsa[" + index(2, 2) + "]") + " = " +
                             h.name + "(" + args(h, 2) + ");\n");
                        return;
                    }
                emit(ind + "gs2 = gs;\n");
                return;
        }
    }
    // Only within a loop. In a switch that lies inside the loop, break leaves just the switch
    // while continue goes on with the loop.
    if (f_->loops > 0 && pick == 6) {
        emit(ind + "if (" + expr(any_type(), 2) + ") " + (r_.chance(50) ? "break" : "continue") +
             ";\n");
        return;
    }
    if (depth > 0 && pick == 7) {
        // a jump forward over a few statements
        const std::string label = "skip" + std::to_string(labels_++);
        emit(ind + "if (" + expr(any_type(), 2) + ") goto " + label + ";\n");
        stmts(1 + r_.below(2), depth - 1, ind);
        // A label has to stand before a statement, and this one may be the last thing in its
        // block, so an empty statement follows it. The jump only goes forward and cannot form a
        // loop.
        emit(ind + label + ":;\n");
        return;
    }
    if (f_->main && pick == 8 && step_type_ >= 0) {
        // step() keeps state between calls, so it is only called at the top of a statement
        const Place& p =
            f_->places[static_cast<size_t>(r_.below(static_cast<int>(f_->places.size())))];
        emit(ind + place_text(p, 2) + " = " +
             cast(p.bits ? T_U : p.type, "step(" + expr(step_type_, 2) + ")") + ";\n");
        return;
    }
    if (pick == 9) {
        // two assignments joined by a comma
        const Place& p =
            f_->places[static_cast<size_t>(r_.below(static_cast<int>(f_->places.size())))];
        const Place& q =
            f_->places[static_cast<size_t>(r_.below(static_cast<int>(f_->places.size())))];
        // The comma orders the two assignments, so both may name the same place and the second may
        // read what the first stored.
        emit(ind + place_text(p, 2) + " = " + expr(p.bits ? T_U : p.type, 2) + ", " +
             place_text(q, 2) + " = " + expr(q.bits ? T_U : q.type, 2) + ";\n");
        return;
    }
    assign(ind);
}

// Writes exactly n statements. limit_ has to be set first, and the fillers past it draw no random
// numbers.
void Gen::stmts(int n, int depth, const std::string& ind) {
    for (int i = 0; i < n; ++i) {
        // past the budget only empty statements, so the code fits the code area in every mode
        if (out_.size() > limit_)
            emit(ind + ";\n");
        else
            stmt(depth, ind);
    }
}

// The head of h's definition under `name` ("(*hf[4])" gives the pointer table's declarator).
std::string Gen::signature(const Helper& h, const std::string& name) {
    // Under the helper's own name the parameters are named, as in "ti h3(tl p0, tu p1)"; any other
    // name is a declarator such as "(*hf[4])" and gives "ti (*hf[4])(tl, tu)".
    const bool named = name == h.name;
    // T_STRUCT is tested first, since tn() has no entry for it.
    std::string s = (h.ret == T_STRUCT ? std::string("struct S") : tn(h.ret)) + " " + name + "(";
    for (size_t k = 0; k < h.params.size(); ++k)
        s += (k ? ", " : "") + std::string(tn(h.params[k])) +
             (named ? " p" + std::to_string(k) : "");
    // The comma in front relies on at least one ordinary parameter; helper() always makes one.
    if (h.struct_param) s += named ? ", struct S sp" : ", struct S";
    return s + ")";
}

// Helper i, with the signature of `like` when given.
void Gen::helper(int i, const Helper* like) {
    Helper h;
    h.name = "h" + std::to_string(i);
    if (like) {
        h.ret = like->ret;
        h.params = like->params;
    } else {
        // Helper 1 always returns a struct, so that form is present in every program.
        h.ret = i == 1 ? T_STRUCT : any_type();
        // sometimes more parameters than the registers hold
        const int np = 1 + r_.below(4) + (r_.chance(20) ? 4 : 0);
        for (int k = 0; k < np; ++k) h.params.push_back(any_type());
        h.struct_param = r_.chance(25);
    }
    Function f;
    f_ = &f;
    for (size_t k = 0; k < h.params.size(); ++k) {
        Place p{"p" + std::to_string(k), h.params[k]};
        p.simple = true;
        p.local = true;
        f.places.push_back(p);
    }
    // The members of the struct parameter can be read but are never assigned.
    if (h.struct_param)
        for (const Member& m : members_) f.reads.push_back(Place{"sp." + m.name, m.type, m.bits});
    // Globals are readable only: no helper stores to one. Several calls in one expression of main
    // therefore give the same result in whichever order a compiler runs them.
    for (const Place& g : globals_) f.reads.push_back(g);
    for (const Place& g : greads_) f.reads.push_back(g);
    emit(signature(h, h.name) + " {\n");
    const int nl = 1 + r_.below(3);
    // Collected apart from f.places, so that no initial value reads a local whose own declaration
    // is still to come.
    std::vector<Place> locals;
    for (int k = 0; k < nl; ++k) {
        const int t = any_type();
        const std::string name = "l" + std::to_string(k);
        // One local in ten is const and goes to the readable places, one in ten is volatile and
        // stays writable.
        const int q = r_.below(10);
        emit(std::string(q == 0   ? "    const "
                         : q == 1 ? "    volatile "
                                  : "    ") +
             tn(t) + " " + name + " = " + value(t) + ";\n");
        Place p{name, t};
        p.simple = true;
        p.local = true;
        (q == 0 ? f.reads : locals).push_back(p);
    }
    if (r_.chance(20)) {
        // text_ has three letters, so elements 3 to 7 are zero and an index masked with 7 always
        // reads a set element.
        emit("    tc ls[8] = \"" + text_ + "\";\n");
        Place p{"ls", T_C};
        p.array = 8;
        locals.push_back(p);
    }
    if (r_.chance(30)) {
        // static data of the function, only read
        const int t = any_type();
        // Three of four elements are given and the last is zero. The array is never written, so a
        // helper keeps no state between calls.
        emit(std::string("    static ") + (r_.chance(50) ? "const " : "") + tn(t) + " st[4] = {" +
             literal(t) + ", " + literal(t) + ", " + literal(t) + "};\n");
        Place p{"st", t};
        p.array = 4;
        f.reads.push_back(p);
    }
    if (r_.chance(40)) {
        const int t = any_type();
        emit("    " + std::string(tn(t)) + " la[4];\n");
        Place p{"la", t};
        p.array = 4;
        locals.push_back(p);
    }
    const bool has_struct = h.ret == T_STRUCT;
    if (has_struct) emit("    struct S r;\n");
    // Declared whether or not a loop follows; stmt() and its loops use these two names.
    emit("    ti lc0, lc1;\n");
    // the local array and the returned struct are set before they are read
    for (const Place& p : locals)
        if (p.text == "la")
            for (int k = 0; k < 4; ++k)
                emit("    la[" + std::to_string(k) + "] = " + value(p.type) + ";\n");
    // From here on statements may read and assign the locals, since all of them are set by now.
    for (const Place& p : locals) f.places.push_back(p);
    if (has_struct)
        for (const Member& m : members_) {
            // Each member becomes a place only after its first store, so the values of later
            // members may read it.
            emit("    r." + m.name + " = " + value(m.bits ? T_U : m.type) + ";\n");
            Place p{"r." + m.name, m.type, m.bits};
            // C does not allow the address of a bit field.
            p.addressable = !m.bits;
            f.places.push_back(p);
        }
    stmts(1 + r_.below(3), 2, "    ");
    emit(has_struct ? "    return r;\n" : "    return " + value(h.ret) + ";\n");
    emit("}\n\n");
    // Stored only after the body is done: cost is then final, and the helper was not in the list
    // while its own text could have called it.
    h.cost = f.cost;
    helpers_.push_back(h);
    f_ = nullptr;
}

// rec(n, a, b) calls itself n times (its callers keep n under 4).
void Gen::recursive_helper() {
    Helper h;
    h.name = "rec";
    h.recursive = true;
    h.ret = any_type();
    h.params = {T_I, any_type(), any_type()};
    Function f;
    f_ = &f;
    // The depth left is readable but not writable, so nothing in the body can lengthen the
    // recursion.
    f.reads.push_back(Place{"p0", T_I});
    // These parameters are not flagged local, so pick_local() finds nothing here and no argument
    // in this function carries an assignment.
    for (size_t k = 1; k < 3; ++k) {
        Place p{"p" + std::to_string(k), h.params[k]};
        p.simple = true;
        f.places.push_back(p);
    }
    for (const Place& g : globals_) f.reads.push_back(g);
    for (const Place& g : greads_) f.reads.push_back(g);
    // This line ends the recursion; the base value is an expression of its own.
    emit(signature(h, h.name) + " {\n    if (p0 <= 0) return " + expr(h.ret, 2) + ";\n");
    emit("    p1 = " + expr(h.params[1], 2) + ";\n");
    // Computed in unsigned long so that the factor of 3 wraps at every level, then cut to the
    // return type.
    emit("    return " +
         cast(h.ret, "(tul)rec((ti)(p0 - 1), p1, " + expr(h.params[2], 1) + ") * 3UL + (tul)" +
                         operand(h.ret, 2)) +
         ";\n}\n\n");
    // Depth 3 runs the body for 3, 2, 1 and 0, which makes four times its cost, plus the four
    // entries.
    h.cost = 4 * f.cost + 4;
    helpers_.push_back(h);
    f_ = nullptr;
}

// step(v) keeps a sum and two earlier values in static variables.
void Gen::step_function() {
    // Turns on the step() statement in stmt(), which waits for a type of 0 or more. step() is not
    // added to helpers_, so no operand can call it.
    step_type_ = any_type();
    const int h = any_type();
    // The lowest bit of v picks one of two history slots. From acc = 1 with an empty history, v =
    // 200 gives 1 * 3 + 200 = 203, leaves 203 >> 7 = 1 in slot 0 and returns 203.
    emit(std::string("tul step(") + tn(step_type_) +
         " v) {\n    static tul acc = " + literal(T_UL) + ";\n    static " + tn(h) + " hist[2];\n" +
         "    acc = acc * 3UL + (tul)v + (tul)hist[v & 1];\n    hist[v & 1] = " +
         cast(h, "acc >> 7") + ";\n    return acc;\n}\n\n");
}

// A compound assignment whose right side is wider, narrower or a float, in forms whose value is
// the same with a 16-bit and a 32-bit int and that never overflow a signed type or convert a
// float out of range.
bool Gen::mixed_compound(const Place& p, const std::string& lv, const std::string& ind) {
    const Type& ty = kTypes[p.type];
    const int w = ty.bytes;
    std::string rhs;
    switch (r_.below(3)) {
        case 0:  // wider
            // Nothing wider exists for an unsigned long. Returning false leaves the statement to
            // the plain forms of assign().
            if (p.bits || (w == 4 && !ty.is_signed)) return false;
            if (!ty.is_signed || w == 4) {
                // in unsigned long arithmetic, the result converted back
                static const char* const ops[] = {" += ", " -= ", " *= ", " /= ", " %= ", " ^= "};
                // Operators 3 and 4 are the division and the remainder, whose divisor gets "| 1"
                // so that it is not zero.
                const int o = r_.below(6);
                if (!ty.is_signed && r_.chance(30))
                    rhs = " += (tl)" + cast(T_S, expr(T_S, 2));
                else
                    rhs = ops[o] +
                          (o == 3 || o == 4 ? cast(T_UL, expr(T_UL, 2) + " | 1") : expr(T_UL, 2));
            } else if (w == 1 && r_.chance(40)) {
                // an int divisor of a byte: int arithmetic on both
                rhs = (r_.chance(50) ? " /= " : " %= ") +
                      (r_.chance(50) ? cast(T_I, expr(T_I, 2) + " | 1")
                                     : cast(T_I, expr(T_I, 2) + " | 256"));
            } else {
                // A signed byte or word is combined with a long here. The right side is kept small
                // enough for long: a word times a signed char is at most 32768 * 128 = 4194304.
                switch (r_.below(3)) {
                    case 0:
                        rhs = (r_.chance(50) ? " += (tl)" : " -= (tl)") + cast(T_S, expr(T_S, 2));
                        break;
                    case 1:
                        rhs = " *= (tl)" + cast(T_SC, expr(T_SC, 2));
                        break;
                    default:
                        // The divisor lies between 1 and 70000, so neither zero nor -1 can come
                        // up.
                        rhs = (r_.chance(50) ? " /= ((tl)(" : " %= ((tl)(") + expr(T_UL, 2) +
                              " % 70000UL) + 1L)";
                }
            }
            break;
        case 1:  // narrower
            if (p.bits || w == 1) return false;
            if (!ty.is_signed && r_.chance(60)) {
                static const char* const ops[] = {" += ", " -= ", " *= ", " ^= "};
                // For a 4-byte place 0 to 2 stand for the three char types and 3 to 5 for T_S,
                // T_US and T_I, worked out from the enum order on the next line.
                const int k = w == 4 ? r_.below(6) : (r_.chance(50) ? T_UC : T_SC);
                rhs = ops[r_.below(4)] + expr(w == 4 ? (k < 3 ? k : T_S + k - 3) : k, 2);
            } else {
                // A signed place is divided by an unsigned narrower value made odd, which is
                // positive once promoted and so cannot be zero or -1.
                const int k = w == 4 && r_.chance(50) ? T_US : T_UC;
                rhs = (r_.chance(50) ? " /= " : " %= ") + cast(k, expr(k, 2) + " | 1");
            }
            break;
        default: {  // float
            // These forms only shrink the value, so the conversion back to the integer type stays
            // in range for every width.
            static const char* const any[] = {" *= 0.5f", " /= 2.0f", " /= 4.0f", " *= 0.25f"};
            // Adding a half needs a place of at most two bytes: a float holds 24 bits exactly, so
            // a long near its limit could round up beyond its range.
            static const char* const small[] = {" += 0.5f", " -= 0.5f", " *= 0.5", " /= 2.0",
                                                " += 0.25"};
            rhs = w == 4 || r_.chance(50) ? any[r_.below(4)] : small[r_.below(5)];
        }
    }
    emit(ind + lv + rhs + ";\n");
    return true;
}

// An assignment to a local inside the left side's index, or a call there; the right side is a
// call or an expression that does not read that local.
bool Gen::effect_in_index(const Place& p, const std::string& ind) {
    // The index is built from 0 upwards here, which does not suit gq with its range from -1.
    if (!p.array || p.below) return false;
    const Place* q = pick_local();
    if (!q || q->text == p.text) return false;
    // Hidden before the index and the right side are built, so that neither reads the local while
    // the other may be assigning it.
    hidden_.push_back(q->text);
    const std::string n = std::to_string(p.array);
    std::string idx;
    // The index is brought into range with a mask or with an unsigned remainder, which cannot be
    // negative. The last form only calls a function and assigns nothing.
    switch (r_.below(4)) {
        case 0:
            idx = "(" + q->text + " = " + expr(q->type, 1) + ") & " + std::to_string(p.array - 1);
            break;
        case 1:
            idx = "(tu)(" + q->text + " = " + expr(q->type, 1) + ") % " + n;
            break;
        case 2:
            idx = "(" + q->text + " = " + call(q->type, 2) + ") & " + std::to_string(p.array - 1);
            break;
        default:
            idx = "(tu)" + call(T_U, 2) + " % " + n;
    }
    std::string lv = p.text + "[" + idx + "]";
    if (p.array2) lv += "[" + index(p.array2, 1) + "]";
    lv += p.suffix;
    const int t = p.bits ? T_U : p.type;
    const std::string rhs = r_.chance(50) ? call(t, 2) : expr(t, 2);
    emit(ind + lv + (r_.chance(25) ? " ^= " : " = ") + rhs + ";\n");
    return true;
}

// Statements of the forms behind switches; false when none was written.
bool Gen::extra_stmt(int depth, const std::string& ind) {
    if (fm_.chains && f_->main && r_.chance(6)) {
        const Place& p =
            f_->places[static_cast<size_t>(r_.below(static_cast<int>(f_->places.size())))];
        const int t = p.bits ? T_U : p.type;
        // Charges a walk over the list or the tree like four more calls.
        f_->cost += 4 * f_->mult;
        switch (r_.below(3)) {
            case 0:
                // Ends at the null after nd[3]. No place names a link, so the list keeps its shape
                // however the values change.
                emit(ind + "for (np = hd; np; np = np->next) " + place_text(p, 1) +
                     " ^= " + cast(t, "np->v") + ";\n");
                return true;
            case 1:
                // The same walk from the other end, storing a new value in each node.
                emit(ind + "for (np = nt; np != 0; np = np->prev)\n" + ind +
                     "    np->v = " + cast(node_t_, "(tul)np->v * 3UL + (tul)np->k") + ";\n");
                return true;
            default:
                emit(ind + place_text(p, 1) + " = " + cast(t, "tsum(rt)") + ";\n");
                return true;
        }
    }
    if (fm_.floats && f_->main && r_.chance(7)) {
        // Built before the choice, since every form stores to it.
        const std::string fp = float_place(1);
        switch (r_.below(5)) {
            case 0:
                // The final factor of 0.5 counters growth from statement to statement, as the
                // stored value can feed the next one.
                emit(ind + fp + " = (" + float_expr(2) + ") * 0.5f;\n");
                return true;
            case 1:
                emit(ind + fp + " += (float)" + cast(T_SC, expr(T_SC, 2)) + ";\n");
                return true;
            case 2:
                emit(ind + fp + (r_.chance(50) ? " *= 0.5f;\n" : " /= 3.0f;\n"));
                return true;
            case 3:
                emit(ind + fp + " = (float)" + cast(T_S, expr(T_S, 2)) + ";\n");
                return true;
            default:
                emit(ind + fp + " = -" + float_place(1) + ";\n");
                return true;
        }
    }
    // The two nested loops take lc0 and lc1 both, so this form must not lie inside another loop.
    if (fm_.arrays2d && f_->main && depth > 0 && f_->loops == 0 && r_.chance(4)) {
        std::vector<const Place*> rows;
        for (const Place& q : f_->places)
            if (q.array2) rows.push_back(&q);
        if (!rows.empty()) {
            const Place& a = *rows[static_cast<size_t>(r_.below(static_cast<int>(rows.size())))];
            // The expression runs for each of the 2 * 4 elements, so its calls are charged eight
            // times; the old rate returns right after.
            f_->mult *= 8;
            const std::string e = expr(a.type, 1);
            f_->mult /= 8;
            emit(ind + "for (lc0 = 0; lc0 < " + std::to_string(a.array) + "; lc0++)\n" + ind +
                 "    for (lc1 = 0; lc1 < " + std::to_string(a.array2) + "; lc1++)\n" + ind +
                 "        " + a.text + "[lc0][lc1] ^= " + cast(a.type, "lc0 * 5 + lc1") + " ^ " +
                 cast(a.type, e) + ";\n");
            return true;
        }
    }
    if (fm_.struct_operands && f_->main && r_.chance(5)) {
        // The first struct helper that still fits the limit is used. When none does, the function
        // goes on to return false and stmt() picks another form.
        for (const Helper& h : helpers_)
            if (h.ret == T_STRUCT && h.cost * f_->mult + f_->cost < 3000) {
                f_->cost += h.cost * f_->mult;
                switch (r_.below(3)) {
                    case 0:
                        emit(ind + "*ps = " + h.name + "(" + args(h, 2) + ");\n");
                        return true;
                    case 1:
                        emit(ind +
                             "lps = " + (r_.chance(50) ? "&gs2" : "&gsa[" + index(2, 1) + "]") +
                             ";\n" + ind + "*lps = " + h.name + "(" + args(h, 2) + ");\n");
                        return true;
                    default:
                        // The value of the inner struct assignment is copied on, so both structs
                        // end up equal.
                        emit(ind + "gs2 = (gs = " + h.name + "(" + args(h, 2) + "));\n");
                        return true;
                }
            }
    }
    return false;
}

// The list and the tree of the chains, places reached through them and the tree's sum.
void Gen::linked_globals() {
    // One value type for all list nodes and one for all tree nodes, kept because node and tree
    // reads are built long after these declarations.
    node_t_ = any_type();
    tree_t_ = any_type();
    const auto lv = [this]() { return literal(node_t_); };
    const auto lt = [this]() { return literal(tree_t_); };
    emit(std::string("struct N { ") + tn(node_t_) +
         " v; struct N *next; struct N *prev; tuc k; };\n");
    // The ends have null links, and k is 3, 7, 11 and 13 from nd[0] to nd[3]. node_path() and the
    // loops over np rely on this shape.
    emit("struct N nd[4] = {{" + lv() + ", &nd[1], 0, 3}, {" + lv() + ", &nd[2], &nd[0], 7}, {" +
         lv() + ", &nd[3], &nd[1], 11}, {" + lv() + ", 0, &nd[2], 13}};\n");
    emit("struct N *hd = &nd[0], *nt = &nd[3];\n");
    emit(std::string("struct R { struct R *l; ") + tn(tree_t_) +
         " w; struct R *r; struct R *up; };\n");
    // Node 0 has the children 1 and 2, node 1 has 3 and 4, and the others are leaves; tree_path()
    // depends on that layout.
    emit("struct R tr[5] = {{&tr[1], " + lt() + ", &tr[2], 0}, {&tr[3], " + lt() +
         ", &tr[4], &tr[0]}, {0, " + lt() + ", 0, &tr[0]}, {0, " + lt() + ", 0, &tr[1]}, {0, " +
         lt() + ", 0, &tr[1]}};\n");
    emit("struct R *rt = &tr[0];\n");
    // Left and right get different weights, so swapped subtrees change the sum. With every w equal
    // to 1, a leaf gives 1, node 1 gives 1 + 3 + 5 = 9 and the root 1 + 27 + 5 = 33.
    emit(
        "tul tsum(struct R *t) {\n    return t ? (tul)t->w + 3UL * tsum(t->l) + 5UL * tsum(t->r) "
        ": 0UL;\n}\n");
    for (const char* m : {".v", ".k"}) {
        Place p{"nd", m[1] == 'v' ? node_t_ : T_UC};
        p.array = 4;
        p.suffix = m;
        globals_.push_back(p);
    }
    Place t{"tr", tree_t_};
    // The tree has five nodes, but indexes are made with a mask and need a power of two. tr[4] is
    // still reached through tree_path().
    t.array = 4;
    t.suffix = ".w";
    globals_.push_back(t);
    for (int i = 0; i < 3; ++i) {
        int k = 0;
        const std::string a = node_path(&k);
        globals_.push_back(Place{a + (r_.chance(70) ? "->v" : "->k"), 0});
        // The type is not known until the member is drawn, so it is filled in from the last letter
        // of the text.
        Place& q = globals_.back();
        q.type = q.text.back() == 'v' ? node_t_ : T_UC;
    }
    for (int i = 0; i < 2; ++i) globals_.push_back(Place{tree_path() + "->w", tree_t_});
}

std::string Gen::program() {
    out_ = kPrelude;
    // the struct: two bit fields and three members of random types
    // (a struct that starts with a bit field is one bit-field word)
    members_ = {{"m0", any_type(), 0},
                {"b1", T_U, 1 + r_.below(7)},
                {"b2", T_U, 1 + r_.below(9)},
                {"m3", any_type(), 0},
                {"m4", any_type(), 0}};
    {
        // E1 and E3 follow their predecessors: with v0 = 5, E1 is 6. The two ranges may overlap,
        // which C allows.
        const int v0 = r_.below(200) - 100;
        const int v2 = r_.below(200) - 100;
        emit("enum E { E0 = " + std::to_string(v0) + ", E1, E2 = " + std::to_string(v2) +
             ", E3 };\n");
        enums_ = {"E0", "E1", "E2", "E3"};
    }
    emit("struct S {\n");
    for (const Member& m : members_)
        emit(m.bits ? "    unsigned " + m.name + " : " + std::to_string(m.bits) + ";\n"
                    : "    " + std::string(tn(m.type)) + " " + m.name + ";\n");
    emit("};\n");
    // globals: scalars, one array of each type for the pointer walks, two more arrays
    for (int i = 0; i < 8; ++i) {
        // These eight scalars must stay the first entries of globals_, as the target of gp is
        // drawn from there by number. Those without an initial value start at zero.
        const int t = any_type();
        const std::string name = "g" + std::to_string(i);
        emit(std::string(tn(t)) + " " + name + (r_.chance(60) ? " = " + literal(t) : "") + ";\n");
        Place p{name, t};
        p.simple = true;
        globals_.push_back(p);
    }
    for (int t = 0; t < kTypeCount; ++t) {
        // Two elements are given and two start at zero. Initial values of globals use literal(),
        // without the enum constants and the cast.
        emit(std::string(tn(t)) + " ga_" + tn(t) + "[4] = {" + literal(t) + ", " + literal(t) +
             "};\n");
        // Not a place: the pointer is set at the start of each walk, so nothing reads it before
        // that.
        emit(std::string(tn(t)) + " *pw_" + tn(t) + ";\n");
        Place p{std::string("ga_") + tn(t), t};
        p.array = 4;
        globals_.push_back(p);
    }
    for (int i = 0; i < 2; ++i) {
        const int t = any_type();
        // Gives 2, 4 or 8 elements, all powers of two as index() needs.
        const int n = 2 << r_.below(3);
        const std::string name = "arr" + std::to_string(i);
        emit(std::string(tn(t)) + " " + name + "[" + std::to_string(n) + "];\n");
        Place p{name, t};
        p.array = n;
        globals_.push_back(p);
    }
    {
        const int t = any_type();
        emit(std::string(tn(t)) + " m2d[2][4] = {{" + literal(t) + ", " + literal(t) + "}, {" +
             literal(t) + "}};\n");
        Place p{"m2d", t};
        p.array = 2;
        p.array2 = 4;
        globals_.push_back(p);
        if (fm_.arrays2d) {
            // a pointer to its rows
            emit(std::string(tn(t)) + " (*rp)[4] = m2d;\n");
            // The row pointer is indexed just like the array, so the same record is used again
            // under another name.
            p.text = "rp";
            globals_.push_back(p);
        }
    }
    // Place only knows the integer types, so gf is not in globals_. Its only users are
    // float_place() and the checksum.
    if (fm_.floats) emit("float gf[4] = {1.5f, -0.25f, 3.0f};\n");
    {
        // two members of one width: a store through one is read through the other
        const int a = any_type();
        int b = any_type();
        while (kTypes[b].bytes != kTypes[a].bytes) b = any_type();
        // Here a and b have the same size, so a store to one member replaces every byte of the
        // other.
        emit(std::string("union U { ") + tn(a) + " ua; " + tn(b) + " ub; } gu;\n");
        globals_.push_back(Place{"gu.ua", a});
        globals_.push_back(Place{"gu.ub", b});
    }
    {
        // a struct without bit fields, initialised
        const int a = tm_[0] = any_type(), b = tm_[1] = any_type(), c = tm_[2] = any_type();
        emit(std::string("struct T { ") + tn(a) + " n0; " + tn(b) + " n1[2]; " + tn(c) +
             " n2; };\n");
        emit("struct T gt = {" + literal(a) + ", {" + literal(b) + ", " + literal(b) + "}, " +
             literal(c) + "};\n");
        emit("struct T gta[2] = {{" + literal(a) + ", {" + literal(b) + "}}, {" + literal(a) +
             ", {" + literal(b) + ", " + literal(b) + "}, " + literal(c) + "}};\n");
        globals_.push_back(Place{"gt.n0", a});
        Place n1{"gt.n1", b};
        n1.array = 2;
        globals_.push_back(n1);
        globals_.push_back(Place{"gt.n2", c});
        // Members of the array elements are reached by a suffix after the index, with each element
        // of the inner array listed by itself.
        for (const auto& [m, t] :
             {std::pair<const char*, int>{".n0", a}, {".n1[0]", b}, {".n1[1]", b}, {".n2", c}}) {
            Place p{"gta", t};
            p.array = 2;
            p.suffix = m;
            globals_.push_back(p);
        }
    }
    {
        // a string in a char array and a string literal read by index
        std::string text;
        // Seven characters and the end mark make 8 bytes, which fits the index range of the place.
        for (int k = 0; k < 7; ++k) {
            if (r_.chance(15)) {
                // An octal escape from \200 to \377, a character above 127. It always has three
                // digits, so a digit that follows in the text is not taken into it.
                text += "\\" + std::to_string(2 + r_.below(2)) + std::to_string(r_.below(8)) +
                        std::to_string(r_.below(8));
            } else {
                static const char kChars[] = "abcxyzABCXYZ0189 ~!#";
                // The size less 1 leaves out the end mark. The set has no quote or backslash that
                // would need an escape.
                text += kChars[r_.below(static_cast<int>(sizeof kChars) - 1)];
            }
        }
        emit("tc gstr[] = \"" + text + "\";\n");
        for (int k = 0; k < 3; ++k) text_ += static_cast<char>('a' + r_.below(26));
        Place p{"gstr", T_C};
        p.array = 8;
        globals_.push_back(p);
        // The literal itself is the text of the place, so reads index a string constant directly.
        // It goes to the list that is never written.
        Place q{"\"" + text + "\"", T_C};
        q.array = 8;
        greads_.push_back(q);
    }
    {
        const int t = any_type();
        emit(std::string("const ") + tn(t) + " ctab[4] = {" + literal(t) + ", " + literal(t) +
             ", " + literal(t) + ", " + literal(t) + "};\n");
        Place p{"ctab", t};
        p.array = 4;
        greads_.push_back(p);
    }
    {
        // a pointer to one of the scalars
        const Place& target = globals_[static_cast<size_t>(r_.below(8))];
        emit(std::string(tn(target.type)) + " *gp = &" + target.text + ";\n");
        Place p{"*gp", target.type};
        globals_.push_back(p);
    }
    {
        const int t = any_type();
        // Points into the middle of an array, so that negative indexes can be used; with two steps
        // from -1 the elements 1 and 2 are reached.
        emit(std::string(tn(t)) + " *gq = &ga_" + tn(t) + "[2];\n");
        Place p{"gq", t};
        p.array = 2;
        p.below = true;
        globals_.push_back(p);
    }
    // ps is null until main sets it. Helpers may read through it, so main has to do that before
    // its first statement.
    emit(std::string("struct S gs, gs2, gsa[2]") + (fm_.struct_operands ? ", gsx" : "") +
         ";\nstruct S *ps;\n");
    // Comes after the scalars, whose numbers in globals_ must not shift.
    if (fm_.chains) linked_globals();
    for (const Member& m : members_)
        for (const char* base : {"gs.", "ps->"}) {
            Place p{base + m.name, m.type, m.bits};
            p.addressable = !m.bits;
            globals_.push_back(p);
        }
    for (const Member& m : members_) {
        Place p{"gsa", m.type, m.bits};
        p.array = 2;
        p.suffix = "." + m.name;
        p.addressable = !m.bits;
        globals_.push_back(p);
    }
    emit("tul res_ck[" + std::to_string(kRandomChecks) + "];\n\n");
    // put_T(p, v): a store through a pointer parameter
    for (int t = 0; t < kTypeCount; ++t)
        emit("void put_" + std::string(tn(t)) + "(" + tn(t) + " *p, " + tn(t) + " v) { *p = (" +
             tn(t) + ")((tul)*p * 3UL + (tul)v); *p ^= 5; }\n");
    emit("\n");
    // the helpers leave room for main
    limit_ = out_.size() + kHelperText;
    // At least two, so that helper 1 with its struct result is always there.
    const int nh = 2 + r_.below(2);
    for (int i = 0; i < nh; ++i) helper(i);
    {
        // helpers of one signature, called through a table of pointers and a pointer variable
        Helper like;
        like.ret = any_type();
        const int np = 1 + r_.below(3);
        for (int k = 0; k < np; ++k) like.params.push_back(any_type());
        std::vector<Helper> family;
        for (int i = nh; i < nh + 3; ++i) {
            helper(i, &like);
            family.push_back(helpers_.back());
        }
        // Filled only now: while family_ is empty no body calls through hf[] or hfp, which are
        // declared just below.
        family_ = family;
        const std::string a = family_[0].name, b = family_[1].name, c = family_[2].name;
        // Four entries for three functions, because the index is masked with 3; the first function
        // fills the spare one.
        emit(signature(like, "(*hf[4])") + " = {" + a + ", " + b + ", " + c + ", " + a + "};\n");
        emit(signature(like, "(*hfp)") + " = " + b + ";\n\n");
    }
    recursive_helper();
    step_function();
    // the checksum of every global, kept small in code: a word sum of all values weighted by
    // their order, and the long values xor-ed
    emit("tul fold(void) {\n    tu a = 0;\n    tul b = 0;\n    ti i, j;\n");
    const auto add = [this](const std::string& v, int t, const std::string& ind) {
        // The factor makes the order count: from a = 2 a value of 3 gives 2 * 31 + 3 = 65. Only
        // the low 16 bits of a value enter this sum.
        emit(ind + "a = (tu)(a * 31U + (tu)" + v + ");\n");
        // A long also goes into b whole, since its upper half would be lost in the word sum.
        if (kTypes[t].bytes == 4) emit(ind + "b ^= (tul)" + v + ";\n");
    };
    for (const Place& g : globals_) {
        // aliases: what they reach is in the checksum through its own name
        if (g.text == "*gp" || g.text.find("->") != std::string::npos || g.text == "gsa" ||
            g.text == "rp" || g.below)
            continue;
        const bool wide = kTypes[g.type].bytes == 4;
        if (g.array2) {
            emit("    for (i = 0; i < " + std::to_string(g.array) +
                 "; i++)\n        for (j = 0; j < " + std::to_string(g.array2) + "; j++) {\n");
            add(g.text + "[i][j]", g.type, "            ");
            emit("        }\n");
        } else if (g.array) {
            emit("    for (i = 0; i < " + std::to_string(g.array) + "; i++)" +
                 (wide ? " {\n" : "\n"));
            add(g.text + "[i]" + g.suffix, g.type, "        ");
            // A long element needs two statements in the loop body, hence the braces.
            if (wide) emit("    }\n");
        } else {
            add(g.text, g.type, "    ");
        }
    }
    // These structs are read by direct member names here, because globals_ has gsa only with an
    // index and gs2 not at all.
    for (const Member& m : members_)
        for (const std::string base : {"gs2.", "gsa[0].", "gsa[1]."})
            add(base + m.name, m.bits ? T_U : m.type, "    ");
    if (fm_.struct_operands)
        for (const Member& m : members_) add("gsx." + m.name, m.bits ? T_U : m.type, "    ");
    // The factor of 4 keeps quarters of the float values visible in the integer checksum.
    if (fm_.floats) emit("    for (i = 0; i < 4; i++)\n        b ^= (tul)(tl)(gf[i] * 4.0f);\n");
    // The multiplication copies the word into both halves, so 0x1234 becomes 0x12341234 before it
    // is mixed with b.
    emit("    return b ^ (tul)a * 65537UL;\n}\n\n");
    // main: phases of statements over the globals and its own locals
    limit_ = out_.size() + kMainText;
    Function f;
    f.main = true;
    f_ = &f;
    // In main every global is writable, unlike in the helpers.
    f.places = globals_;
    f.reads = greads_;
    emit("int main(void) {\n    ti lc0, lc1;\n");
    {
        // automatic aggregates set from constant images
        const int t = any_type();
        emit("    struct T mt = {" + literal(tm_[0]) + ", {" + literal(tm_[1]) + "}, " +
             literal(tm_[2]) + "};\n    " + tn(t) + " mla[4] = {" + literal(t) + ", " + literal(t) +
             ", " + literal(t) + "};\n");
        Place p{"mla", t};
        p.array = 4;
        // mla has to be the first place after the globals, since the code for the local aggregates
        // looks it up at that position.
        f.places.push_back(p);
        f.places.push_back(Place{"mt.n0", tm_[0]});
        Place n1{"mt.n1", tm_[1]};
        n1.array = 2;
        f.places.push_back(n1);
        f.places.push_back(Place{"mt.n2", tm_[2]});
        const int k = any_type();
        emit(std::string("    static ") + tn(k) + " ms = " + literal(k) + ";\n");
        f.places.push_back(Place{"ms", k});
    }
    const int ml = any_type();
    emit(std::string("    ") + tn(ml) + " ml = " + constant(ml) + ";\n");
    {
        Place p{"ml", ml};
        // This is the only place of main flagged both simple and local, so it is the one variable
        // that inner assignments can use here.
        p.simple = true;
        p.local = true;
        f.places.push_back(p);
    }
    const int mt = any_type();
    emit(std::string("    ") + tn(mt) + " ma[4];\n");
    const int m2 = fm_.arrays2d ? any_type() : -1;
    if (fm_.arrays2d) {
        emit(std::string("    ") + tn(m2) + " lm[2][4];\n");
        Place p{"lm", m2};
        p.array = 2;
        p.array2 = 4;
        f.places.push_back(p);
    }
    if (fm_.floats) emit("    float mf = 0.5f;\n");
    if (fm_.chains) emit("    struct N *np;\n");
    // Starts at a valid struct, although the statement that stores through it points it elsewhere
    // first.
    if (fm_.struct_operands) emit("    struct S *lps = &gs2;\n");
    if (fm_.local_aggregates) {
        // nested braces, brace elision, addresses of automatics and values known at run time
        const int a = tm_[0], b = tm_[1], c = tm_[2];
        const int k = any_type(), v = any_type();
        const Place& mla = f.places[static_cast<size_t>(globals_.size())];
        emit("    struct T mta[2] = {{" + literal(a) + ", {" + literal(b) + ", " + literal(b) +
             "}, " + literal(c) + "}, {" + literal(a) + "}};\n");
        // Written flat, without braces for the inner array: the four values go to n0, n1[0], n1[1]
        // and n2 in turn.
        emit("    struct T mtb = {" + literal(a) + ", " + literal(b) + ", " + literal(b) + ", " +
             literal(c) + "};\n");
        // Five values without inner braces fill the first row and one element of the second; the
        // other three are zero.
        emit(std::string("    ") + tn(k) + " mb[2][4] = {" + literal(k) + ", " + literal(k) + ", " +
             literal(k) + ", " + literal(k) + ", " + literal(k) + "};\n");
        emit(std::string("    ") + tn(mla.type) + " *mq[2] = {&mla[" + std::to_string(r_.below(4)) +
             "], &mla[" + std::to_string(r_.below(4)) + "]};\n");
        // Three values computed at run time and a zero. ml has to be declared above this line, as
        // its value is used here.
        emit(std::string("    ") + tn(v) + " mr[4] = {" +
             cast(v, "g" + std::to_string(r_.below(8)) + " ^ " + literal(v)) + ", " +
             cast(v, "ml") + ", " + cast(v, "ga_" + std::string(tn(v)) + "[1]") + "};\n");
        for (const auto& [m, t] :
             {std::pair<const char*, int>{".n0", a}, {".n1[0]", b}, {".n1[1]", b}, {".n2", c}}) {
            Place p{"mta", t};
            p.array = 2;
            p.suffix = m;
            f.places.push_back(p);
        }
        f.places.push_back(Place{"mtb.n0", a});
        Place n1{"mtb.n1", b};
        n1.array = 2;
        f.places.push_back(n1);
        f.places.push_back(Place{"mtb.n2", c});
        Place mb{"mb", k};
        mb.array = 2;
        mb.array2 = 4;
        f.places.push_back(mb);
        for (int i = 0; i < 2; ++i)
            f.places.push_back(Place{"*mq[" + std::to_string(i) + "]", mla.type});
        Place mr{"mr", v};
        mr.array = 4;
        f.places.push_back(mr);
    }
    // Must come before any statement, because places such as "ps->m0" are read and written from
    // the first one on.
    emit("    ps = &gsa[1];\n");
    // An automatic array starts with undefined contents, so each element is stored before ma
    // becomes a place below.
    for (int k = 0; k < 4; ++k) emit("    ma[" + std::to_string(k) + "] = " + constant(mt) + ";\n");
    if (fm_.arrays2d)
        emit(
            "    for (lc0 = 0; lc0 < 2; lc0++)\n        for (lc1 = 0; lc1 < 4; lc1++)\n"
            "            lm[lc0][lc1] = " +
            cast(m2, "lc0 * 4 + lc1 + " + literal(T_SC)) + ";\n");
    {
        Place p{"ma", mt};
        p.array = 4;
        f.places.push_back(p);
    }
    // main's own variables in the checksum: their words weighted, the long ones xor-ed
    std::string words, longs;
    // Raised by 2 before each use, so the weights are 3, 5, 7 and so on. An odd weight makes a
    // change of any single word show in the 16-bit sum.
    int weight = 1;
    // The globals come first in f.places and are covered by fold(), so this starts right behind
    // them.
    for (size_t k = globals_.size(); k < f.places.size(); ++k) {
        const Place& p = f.places[k];
        if (p.text[0] == '*') continue;  // an alias of mla
        // One round for each element, with 1 standing in for a missing dimension. In a 2 by 4
        // array e = 5 gives [5 / 4][5 % 4], that is [1][1].
        for (int e = 0; e < std::max(p.array, 1) * std::max(p.array2, 1); ++e) {
            const std::string v = !p.array   ? p.text
                                  : p.array2 ? p.text + "[" + std::to_string(e / p.array2) + "][" +
                                                   std::to_string(e % p.array2) + "]"
                                             : p.text + "[" + std::to_string(e) + "]" + p.suffix;
            words += " + (tu)" + v + " * " + std::to_string(weight += 2) + "U";
            if (kTypes[p.type].bytes == 4) longs += " ^ (tul)" + v;
        }
    }
    if (fm_.floats) longs += " ^ (tul)(tl)(mf * 4.0f)";
    // Each phase stores its own checksum, so the first entry that differs between two runs shows
    // in which phase they parted.
    for (int phase = 0; phase < kRandomChecks; ++phase) {
        stmts(1 + r_.below(4), 2, "    ");
        emit("    res_ck[" + std::to_string(phase) + "] = fold() ^ (tul)(tu)(0U" + words + ")" +
             longs + ";\n");
    }
    emit("    return 0;\n}\n");
    f_ = nullptr;
    return out_;
}

}  // namespace

// A new generator for each call, so nothing carries over from one program to the next.
std::string random_c_program(uint32_t seed, const RandomForms& forms) {
    return Gen(seed, forms).program();
}

RandomForms random_forms_from_env() {
    RandomForms f;
    const std::pair<const char*, bool*> names[] = {{"chains", &f.chains},
                                                   {"mixed_compound", &f.mixed_compound},
                                                   {"inner_effects", &f.inner_effects},
                                                   {"struct_operands", &f.struct_operands},
                                                   {"local_aggregates", &f.local_aggregates},
                                                   {"arrays2d", &f.arrays2d},
                                                   {"floats", &f.floats}};
    // Every form is on unless the variable below turns it off.
    for (const auto& name : names) *name.second = true;
    const char* v = std::getenv("KIT_RANDOM_C_FORMS");
    if (!v) return f;
    std::string list = v;
    size_t at = 0;
    // Words take effect from left to right, so "-all,floats" leaves only the float forms on, while
    // "floats,-all" turns everything off.
    while (at < list.size()) {
        size_t end = list.find(',', at);
        // The last word has no comma after it and ends with the string.
        if (end == std::string::npos) end = list.size();
        std::string word = list.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        // A leading minus turns the form off; a plus or no sign turns it on.
        const bool on = word[0] != '-';
        if (word[0] == '-' || word[0] == '+') word.erase(0, 1);
        // A name that matches no entry changes nothing and is not reported.
        for (const auto& [name, flag] : names)
            if (word == name || word == "all") *flag = on;
    }
    return f;
}

}  // namespace rttest
