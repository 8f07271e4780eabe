#include "tests/runtime/random_c.h"

#include <string>
#include <utility>
#include <vector>

namespace rttest {

namespace {

// splitmix64: the same numbers on every host and library.
struct Rng {
    uint64_t s;
    explicit Rng(uint32_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
    uint32_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
};

struct Type {
    const char* name;
    int bytes;
    bool is_signed;
};

enum { T_C, T_SC, T_UC, T_S, T_US, T_I, T_U, T_SI, T_L, T_UL, kTypeCount, T_STRUCT = 100 };

const Type kTypes[kTypeCount] = {
    {"tc", 1, true}, {"tsc", 1, true}, {"tuc", 1, false}, {"ts", 2, true}, {"tus", 2, false},
    {"ti", 2, true}, {"tu", 2, false}, {"tsi", 2, true},  {"tl", 4, true}, {"tul", 4, false}};

// Source text (about 1.5 characters a code byte) after which a program gets no more statements:
// its code with the start-up and the libraries then stays near 7 KB, under the 8 KB code area.
constexpr size_t kTextBudget = 9800;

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
    std::string suffix;   // after the index: gsa[i].m
    bool simple = false;  // a plain name: may be the middle of x = y = e
    bool addressable = true;
};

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
    long cost = 1;
};

struct Function {
    std::vector<Place> places;  // writable in this function
    std::vector<Place> reads;   // readable besides the writable ones
    long mult = 1;              // iterations of the loops around the current point
    long cost = 1;
    int loops = 0;  // loops around the current point; the counter of each level is lc<level>
    bool main = false;
};

class Gen {
  public:
    explicit Gen(uint32_t seed) : r_(seed) {}
    std::string program();

  private:
    Rng r_;
    std::vector<Place> globals_;
    std::vector<Member> members_;
    std::vector<Helper> helpers_;
    std::vector<std::string> putters_;  // void put_T(T *p, T v): index = type
    Function* f_ = nullptr;
    std::string out_;

    const char* tn(int t) { return kTypes[t].name; }
    int any_type() { return r_.below(kTypeCount); }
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
    std::string args(const Helper& h, int depth);
    void stmts(int n, int depth, const std::string& ind);
    void stmt(int depth, const std::string& ind);
    void assign(const std::string& ind);
    void helper(int i);
    void emit(const std::string& s) { out_ += s; }
};

std::string Gen::constant(int t) { return cast(t, literal(t)); }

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
            v = r_.below(200) - (ty.is_signed ? 100 : 0);
            break;
        default: {
            const int bits = ty.bytes * 8;
            uint64_t u = (static_cast<uint64_t>(r_.next()) << 32 | r_.next()) &
                         ((bits == 32 ? 0xFFFFFFFFull : (1ull << bits) - 1));
            v = static_cast<int64_t>(u);
            if (ty.is_signed && (u >> (bits - 1)) & 1) v -= static_cast<int64_t>(1ull << bits);
        }
    }
    if (v == -2147483648LL) return "(-2147483647L - 1)";
    std::string s = std::to_string(v);
    if (ty.bytes == 4)
        s += ty.is_signed ? "L" : "UL";
    else if (!ty.is_signed && v > 32767)
        s += "U";
    return v < 0 ? "(" + s + ")" : s;
}

// An index into an array of n elements.
std::string Gen::index(int n, int depth) {
    if (r_.chance(30)) return std::to_string(r_.below(n));
    return "(" + expr(T_I, depth) + " & " + std::to_string(n - 1) + ")";
}

std::string Gen::place_text(const Place& p, int depth) {
    std::string s = p.text;
    if (p.array) s += "[" + index(p.array, depth) + "]";
    return s + p.suffix;
}

// A value read from some place, as type t.
std::string Gen::read(int t, int depth) {
    size_t n = f_->places.size() + f_->reads.size();
    if (n == 0) return constant(t);
    size_t k = static_cast<size_t>(r_.below(static_cast<int>(n)));
    const Place& p = k < f_->places.size() ? f_->places[k] : f_->reads[k - f_->places.size()];
    std::string s = place_text(p, depth - 1);
    if (p.type == t && !p.bits && r_.chance(50)) return s;
    return cast(t, s);
}

std::string Gen::args(const Helper& h, int depth) {
    std::string s;
    for (size_t i = 0; i < h.params.size(); ++i) {
        if (i) s += ", ";
        s += expr(h.params[i], depth);
    }
    if (h.struct_param) {
        if (!h.params.empty()) s += ", ";
        s += r_.chance(50) ? "gs" : "gsa[" + index(2, depth) + "]";
    }
    return s;
}

std::string Gen::call(int t, int depth) {
    // Helpers whose cost fits under the loops around this point.
    std::vector<const Helper*> fit;
    for (const Helper& h : helpers_)
        if (h.cost * f_->mult + f_->cost < 3000) fit.push_back(&h);
    if (fit.empty()) return read(t, depth);
    const Helper& h = *fit[static_cast<size_t>(r_.below(static_cast<int>(fit.size())))];
    f_->cost += h.cost * f_->mult;
    std::string s = h.name + "(" + args(h, depth - 1) + ")";
    if (h.ret == T_STRUCT) {
        const Member& m =
            members_[static_cast<size_t>(r_.below(static_cast<int>(members_.size())))];
        return cast(t, s + "." + m.name);
    }
    return cast(t, s);
}

std::string Gen::expr(int t, int depth) {
    if (depth <= 0 || r_.chance(20)) return r_.chance(35) ? constant(t) : read(t, depth);
    const Type& ty = kTypes[t];
    const int w = ty.bytes;
    const char* u = w <= 2 ? "tu" : "tul";
    const int d = depth - 1;
    switch (r_.below(16)) {
        case 0:
        case 1: {
            const char* op = r_.chance(50) ? " + " : " - ";
            return cast(t, "(" + std::string(u) + ")" + expr(any_type(), d) + op + "(" + u + ")" +
                               expr(any_type(), d));
        }
        case 2:
            return cast(t, "(tul)" + expr(any_type(), d) + " * (tul)" + expr(any_type(), d));
        case 3: {
            static const char* const ops[] = {" & ", " | ", " ^ "};
            return cast(t, expr(t, d) + ops[r_.below(3)] + expr(t, d));
        }
        case 4: {
            const char* op = r_.chance(50) ? " / " : " % ";
            if (ty.is_signed && w > 1)
                return cast(t, cast(t, expr(t, d) + " | 1") + op + cast(t, expr(t, d) + " | 1"));
            return cast(t, expr(t, d) + op + cast(t, expr(t, d) + " | 1"));
        }
        case 5:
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
    const Place& p = f_->places[static_cast<size_t>(r_.below(static_cast<int>(f_->places.size())))];
    const int t = p.type;
    const Type& ty = kTypes[t];
    const std::string lv = place_text(p, 2);
    const int w = p.bits ? 1 : ty.bytes;  // a bit field promotes to int like a byte
    switch (r_.below(12)) {
        case 0: {
            // x = y = e over two different plain names
            std::vector<const Place*> simple;
            for (const Place& q : f_->places)
                if (q.simple && q.text != p.text) simple.push_back(&q);
            if (!p.simple || simple.empty()) break;
            const Place& q =
                *simple[static_cast<size_t>(r_.below(static_cast<int>(simple.size())))];
            emit(ind + lv + " = " + q.text + " = " + expr(q.type, 2) + ";\n");
            return;
        }
        case 1:
        case 2: {
            const char* op = r_.chance(50) ? " += " : " -= ";
            emit(ind + lv + op + expr(w == 4 ? T_UL : T_U, 2) + ";\n");
            return;
        }
        case 3: {
            const bool wide = w == 4 || (w == 2 && !ty.is_signed);
            emit(ind + lv + " *= " + expr(wide ? T_UL : T_U, 2) + ";\n");
            return;
        }
        case 4: {
            const char* op = r_.chance(50) ? " /= " : " %= ";
            std::string k;
            if (p.bits)
                k = cast(T_U, expr(T_U, 2) + " | 1");
            else if (ty.is_signed && w == 2)
                k = cast(t, "(tu)" + expr(T_U, 2) + " % 100 + 1");
            else if (ty.is_signed && w == 4)
                k = cast(t, "(tul)" + expr(T_UL, 2) + " % 1000UL + 1");
            else
                k = cast(t, expr(t, 2) + " | 1");
            emit(ind + lv + op + k + ";\n");
            return;
        }
        case 5:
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
            static const char* const ops[] = {" &= ", " |= ", " ^= "};
            emit(ind + lv + ops[r_.below(3)] + expr(p.bits ? T_U : t, 2) + ";\n");
            return;
        }
        case 8:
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
            if (!f_->main || !p.addressable || p.bits) break;
            emit(ind + "put_" + tn(t) + "(&" + lv + ", " + expr(t, 2) + ");\n");
            return;
        default:
            break;
    }
    emit(ind + lv + " = " + expr(p.bits ? T_U : t, 2) + ";\n");
}

void Gen::stmt(int depth, const std::string& ind) {
    const int pick = r_.below(20);
    if (depth > 0 && pick == 0) {
        emit(ind + "if (" + expr(any_type(), 3) + ") {\n");
        stmts(1 + r_.below(2), depth - 1, ind + "    ");
        emit(ind + "} else {\n");
        stmts(1 + r_.below(2), depth - 1, ind + "    ");
        emit(ind + "}\n");
        return;
    }
    if (depth > 0 && pick <= 2 && f_->loops < 2) {
        const std::string c = "lc" + std::to_string(f_->loops);
        const int n = 1 + r_.below(4);
        ++f_->loops;
        f_->mult *= n;
        const int form = r_.below(3);
        if (form == 0)
            emit(ind + "for (" + c + " = 0; " + c + " < " + std::to_string(n) + "; " + c +
                 "++) {\n");
        else if (form == 1)
            emit(ind + c + " = " + std::to_string(n) + ";\n" + ind + "while (" + c + "-- > 0) {\n");
        else
            emit(ind + c + " = 0;\n" + ind + "do {\n");
        stmts(1 + r_.below(2), depth - 1, ind + "    ");
        if (form == 2)
            emit(ind + "} while (++" + c + " < " + std::to_string(n) + ");\n");
        else
            emit(ind + "}\n");
        f_->mult /= n;
        --f_->loops;
        return;
    }
    if (depth > 0 && pick == 3) {
        const int t = r_.chance(50) ? T_SC : any_type();
        const bool sgn = kTypes[t].is_signed;
        emit(ind + "switch (" + cast(t, expr(t, 2) + " % 8") + ") {\n");
        std::vector<int> used;
        const int cases = 1 + r_.below(4);
        for (int i = 0; i < cases; ++i) {
            int v = sgn ? r_.below(15) - 7 : r_.below(8);
            bool dup = false;
            for (int x : used) dup |= x == v;
            if (dup) continue;
            used.push_back(v);
            emit(ind + "case " + std::to_string(v) + ":\n");
            stmts(1, 0, ind + "    ");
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
        emit(ind + "*" + pw + "-- = " + expr(t, 2) + ";\n");
        emit(ind + (step ? "(*" + pw + ")--;\n" : "*" + pw + " |= 2;\n"));
        return;
    }
    if (f_->main && pick == 5) {
        switch (r_.below(4)) {
            case 0:
                emit(ind + "gsa[" + index(2, 2) + "] = gs;\n");
                return;
            case 1:
                emit(ind + "gs = gsa[" + index(2, 2) + "];\n");
                return;
            case 2:
                emit(ind + "gs2 = gs = gsa[" + index(2, 2) + "];\n");
                return;
            default:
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
    assign(ind);
}

void Gen::stmts(int n, int depth, const std::string& ind) {
    for (int i = 0; i < n; ++i) {
        // past the budget only empty statements, so the code fits the code area in every mode
        if (out_.size() > kTextBudget)
            emit(ind + ";\n");
        else
            stmt(depth, ind);
    }
}

void Gen::helper(int i) {
    Helper h;
    h.name = "h" + std::to_string(i);
    h.ret = i == 1 ? T_STRUCT : any_type();
    const int np = 1 + r_.below(4);
    for (int k = 0; k < np; ++k) h.params.push_back(any_type());
    h.struct_param = r_.chance(25);
    Function f;
    f_ = &f;
    std::string head =
        (h.ret == T_STRUCT ? std::string("struct S") : tn(h.ret)) + " " + h.name + "(";
    for (int k = 0; k < np; ++k) {
        const std::string name = "p" + std::to_string(k);
        head += (k ? ", " : "") + std::string(tn(h.params[static_cast<size_t>(k)])) + " " + name;
        Place p{name, h.params[static_cast<size_t>(k)]};
        p.simple = true;
        f.places.push_back(p);
    }
    if (h.struct_param) {
        head += ", struct S sp";
        for (const Member& m : members_) f.reads.push_back(Place{"sp." + m.name, m.type, m.bits});
    }
    for (const Place& g : globals_) f.reads.push_back(g);
    emit(head + ") {\n");
    const int nl = 1 + r_.below(3);
    std::vector<Place> locals;
    for (int k = 0; k < nl; ++k) {
        const int t = any_type();
        const std::string name = "l" + std::to_string(k);
        emit("    " + std::string(tn(t)) + " " + name + " = " + expr(t, 2) + ";\n");
        Place p{name, t};
        p.simple = true;
        locals.push_back(p);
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
    emit("    ti lc0, lc1;\n");
    // the local array and the returned struct are set before they are read
    for (const Place& p : locals)
        if (p.array)
            for (int k = 0; k < 4; ++k)
                emit("    la[" + std::to_string(k) + "] = " + expr(p.type, 2) + ";\n");
    for (const Place& p : locals) f.places.push_back(p);
    if (has_struct)
        for (const Member& m : members_) {
            emit("    r." + m.name + " = " + expr(m.bits ? T_U : m.type, 2) + ";\n");
            Place p{"r." + m.name, m.type, m.bits};
            p.addressable = !m.bits;
            f.places.push_back(p);
        }
    stmts(1 + r_.below(3), 2, "    ");
    emit(has_struct ? "    return r;\n" : "    return " + expr(h.ret, 2) + ";\n");
    emit("}\n\n");
    h.cost = f.cost;
    helpers_.push_back(h);
    f_ = nullptr;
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
    emit("struct S {\n");
    for (const Member& m : members_)
        emit(m.bits ? "    unsigned " + m.name + " : " + std::to_string(m.bits) + ";\n"
                    : "    " + std::string(tn(m.type)) + " " + m.name + ";\n");
    emit("};\n");
    // globals: scalars, one array of each type for the pointer walks, two more arrays
    for (int i = 0; i < 8; ++i) {
        const int t = any_type();
        const std::string name = "g" + std::to_string(i);
        emit(std::string(tn(t)) + " " + name + (r_.chance(60) ? " = " + literal(t) : "") + ";\n");
        Place p{name, t};
        p.simple = true;
        globals_.push_back(p);
    }
    for (int t = 0; t < kTypeCount; ++t) {
        emit(std::string(tn(t)) + " ga_" + tn(t) + "[4] = {" + literal(t) + ", " + literal(t) +
             "};\n");
        emit(std::string(tn(t)) + " *pw_" + tn(t) + ";\n");
        Place p{std::string("ga_") + tn(t), t};
        p.array = 4;
        globals_.push_back(p);
    }
    for (int i = 0; i < 2; ++i) {
        const int t = any_type();
        const int n = 2 << r_.below(3);
        const std::string name = "arr" + std::to_string(i);
        emit(std::string(tn(t)) + " " + name + "[" + std::to_string(n) + "];\n");
        Place p{name, t};
        p.array = n;
        globals_.push_back(p);
    }
    {
        // a pointer to one of the scalars
        const Place& target = globals_[static_cast<size_t>(r_.below(8))];
        emit(std::string(tn(target.type)) + " *gp = &" + target.text + ";\n");
        Place p{"*gp", target.type};
        globals_.push_back(p);
    }
    emit("struct S gs, gs2, gsa[2];\nstruct S *ps;\n");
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
    const int nh = 2 + r_.below(2);
    for (int i = 0; i < nh; ++i) helper(i);
    // the checksum of every global
    emit("tul fold(void) {\n    tul ck = 0;\n    ti i;\n");
    for (const Place& g : globals_) {
        if (g.text == "*gp" || g.text.rfind("ps->", 0) == 0 || g.text == "gsa") continue;
        if (g.array)
            emit("    for (i = 0; i < " + std::to_string(g.array) +
                 "; i++) ck = ck * 31UL + (tul)" + g.text + "[i];\n");
        else
            emit("    ck = ck * 31UL + (tul)" + g.text + ";\n");
    }
    for (const Member& m : members_)
        emit("    ck = ck * 7UL + (tul)gs2." + m.name + " + (tul)gsa[0]." + m.name +
             " * 3UL + (tul)gsa[1]." + m.name + ";\n");
    emit("    return ck;\n}\n\n");
    // main: phases of statements over the globals and its own locals
    Function f;
    f.main = true;
    f_ = &f;
    f.places = globals_;
    emit("int main(void) {\n    ti lc0, lc1;\n");
    const int ml = any_type();
    emit(std::string("    ") + tn(ml) + " ml = " + constant(ml) + ";\n");
    {
        Place p{"ml", ml};
        p.simple = true;
        f.places.push_back(p);
    }
    const int mt = any_type();
    emit(std::string("    ") + tn(mt) + " ma[4];\n");
    emit("    ps = &gsa[1];\n");
    for (int k = 0; k < 4; ++k) emit("    ma[" + std::to_string(k) + "] = " + constant(mt) + ";\n");
    {
        Place p{"ma", mt};
        p.array = 4;
        f.places.push_back(p);
    }
    for (int phase = 0; phase < kRandomChecks; ++phase) {
        stmts(1 + r_.below(4), 2, "    ");
        emit("    res_ck[" + std::to_string(phase) +
             "] = fold() * 5UL + (tul)ml + (tul)ma[0] * 3UL + (tul)ma[1] + (tul)ma[2] * 7UL + "
             "(tul)ma[3];\n");
    }
    emit("    return 0;\n}\n");
    f_ = nullptr;
    return out_;
}

}  // namespace

std::string random_c_program(uint32_t seed) { return Gen(seed).program(); }

}  // namespace rttest
