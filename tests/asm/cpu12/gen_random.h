// Random statements in both syntaxes for the differential test against the GNU assembler:
// operand values around the size boundaries of every indexed form, expressions over every
// operator written with this assembler's precedence (and fully bracketed for GNU), numbers in
// every notation, labels and EQU symbols used before and after their definition, and the data
// directives. Statement i stands alone at i * slot, as in make_program.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/asm/cpu12/gen_program.h"

namespace asmcpu12::gen {

class RandomStatements {
  public:
    RandomStatements(uint32_t seed, int model, size_t count, int slot)
        : rng_(seed), model_(model), slot_(slot) {
        // Which statements define an EQU symbol instead of a label, and their values: an EQU
        // uses only what stands before it, so the values are known in one sweep.
        value_.resize(count + 1);
        equ_.resize(count + 1, false);
        for (size_t i = 0; i <= count; ++i) value_[i] = static_cast<int64_t>(i) * slot;
        out_.resize(count);
        for (size_t i = 0; i < count; ++i) {
            if (i == 0 || pick(12) != 0) continue;
            equ_[i] = true;
            here_ = i;
            const Expr e = expression(pick(3) == 0 ? 0 : 3, false);
            value_[i] = e.v;
            out_[i] = {"EQU " + e.ours, "= " + e.gnu, true};
        }
        for (size_t i = 0; i < count; ++i) {
            if (equ_[i]) continue;
            here_ = i;
            out_[i] = model == 3 ? xgate_statement() : cpu12_statement();
        }
    }

    const std::vector<Stmt>& statements() const { return out_; }
    // The value of label "L<k>": its place, or its EQU's value.
    int64_t label_value(size_t k) const { return value_.at(k); }

  private:
    // One expression in both syntaxes, with its value and how the ours text groups at its top.
    enum class Shape { Leaf, Unary, Mult, Add };
    struct Expr {
        std::string ours, gnu;
        int64_t v = 0;
        Shape shape = Shape::Leaf;
    };

    unsigned pick(unsigned n) { return static_cast<unsigned>(rng_() % n); }
    int64_t range(int64_t lo, int64_t hi) {
        return lo + static_cast<int64_t>(rng_() % static_cast<uint64_t>(hi - lo + 1));
    }

    static std::string based(uint64_t v, unsigned base) {
        if (v == 0) return "0";
        std::string s;
        while (v != 0) {
            s.insert(s.begin(), "0123456789ABCDEF"[v % base]);
            v /= base;
        }
        return s;
    }

    // A non-negative number in one of the notations (the GNU text is decimal).
    std::string notation(int64_t v) {
        const uint64_t u = static_cast<uint64_t>(v);
        switch (pick(14)) {
            case 0:
                return "$" + based(u, 16);
            case 1:
                return "0x" + lower(based(u, 16));
            case 2: {
                // Suffix forms are tried binary first: 011Bh is 3 and a stray 'h', 012Dh 12
                // and a stray 'h'. Such a number is written with '$'.
                const std::string digits = "0" + based(u, 16);
                for (const auto& [base, suffix] : {std::pair{2, 'B'}, std::pair{10, 'D'}}) {
                    size_t n = 0;
                    while (n < digits.size() && digits[n] - '0' >= 0 && digits[n] - '0' < base) ++n;
                    if (n >= 2 && n < digits.size() && digits[n] == suffix) return "$" + digits;
                }
                return digits + (pick(2) ? "h" : "H");
            }
            case 3:
                return "%" + based(u, 2);
            case 4:
                return "0b" + based(u, 2);
            case 5:
                return "0" + based(u, 2) + (pick(2) ? "b" : "B");
            case 6:
                return "@" + based(u, 8);
            case 7:
                return "0o" + based(u, 8);
            case 8:
                return "0" + based(u, 8) + "o";
            case 9:
                return v >= 10 ? based(u, 10) + "d" : based(u, 10);
            case 10:
                if (v >= 32 && v < 127 && v != '\'' && v != '\\')
                    return std::string("'") + static_cast<char>(v) + "'";
                return based(u, 10);
            default:
                return based(u, 10);
        }
    }

    Expr number(int64_t v) {
        Expr e;
        e.v = v;
        if (v < 0) {
            e.ours = "-" + notation(-v);
            e.gnu = "(" + std::to_string(v) + ")";
            e.shape = Shape::Unary;
        } else {
            e.ours = notation(v);
            e.gnu = std::to_string(v);
        }
        return e;
    }

    // A label or EQU symbol; forward ones only where the operand's size does not depend on it.
    bool symbol(bool forward, Expr* e) {
        const size_t limit = forward ? value_.size() : here_;
        if (limit == 0) return false;
        const size_t k = static_cast<size_t>(pick(static_cast<unsigned>(limit)));
        e->v = value_[k];
        // GNU takes labels as places in a section, which admit no arithmetic: it gets their
        // value instead (EQU symbols stay names).
        e->ours = "L" + std::to_string(k);
        e->gnu = equ_[k] ? e->ours : std::to_string(e->v);
        e->shape = Shape::Leaf;
        return true;
    }

    Expr leaf(bool forward) {
        Expr e;
        const unsigned p = pick(10);
        if (p < 3 && symbols_ && symbol(forward, &e)) return e;
        if (p == 3) {
            e.v = value_[here_];  // the location of the line
            e.ours = pick(2) ? "*" : ".";
            e.gnu = std::to_string(e.v);
            return e;
        }
        if (p == 4) {
            // The escapes of character constants.
            static const struct {
                const char* text;
                int v;
            } kEsc[] = {{"'\\n'", 10}, {"'\\t'", 11}, {"'\\r'", 13},  {"'\\b'", 8},
                        {"'\\7'", 7},  {"'\\0'", 0},  {"'\\\\'", 92}, {"'\\''", 39}};
            const auto& c = kEsc[pick(std::size(kEsc))];
            e.v = c.v;
            e.ours = c.text;
            e.gnu = std::to_string(c.v);
            return e;
        }
        return number(pick(4) == 0 ? range(0, 70000) : range(0, 300));
    }

    static std::string bracket(const Expr& e) { return "(" + e.ours + ")"; }

    // Operators: text in ours, text in GNU, multiplicative or not, comparison (GNU gives -1).
    struct Op {
        const char* ours;
        const char* gnu;
        bool mult;
        bool compare;
    };
    static constexpr Op kOps[] = {
        {"+", "+", false, false},   {"-", "-", false, false},   {"&", "&", false, false},
        {"|", "|", false, false},   {"^", "^", false, false},   {"<<", "<<", false, false},
        {">>", ">>", false, false}, {"&&", "&&", false, false}, {"||", "||", false, false},
        {"==", "==", false, true},  {"!=", "==", false, true},  {"<=", "<=", false, true},
        {">=", ">=", false, true},  {"*", "*", true, false},    {"/", "/", true, false},
        {"%%", "%", true, false},
    };

    static bool in32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

    bool apply(const Op& op, int64_t a, int64_t b, int64_t* r) {
        const std::string o = op.ours;
        if (o == "+") *r = a + b;
        if (o == "-") *r = a - b;
        if (o == "&") *r = a & b;
        if (o == "|") *r = a | b;
        if (o == "^") *r = a ^ b;
        if (o == "<<" || o == ">>") {
            // GNU shifts 64 bits, logically: keep to what both agree on.
            if (b < 0 || b > 15 || (o == ">>" && a < 0)) return false;
            *r = o == "<<" ? a * (int64_t{1} << b) : a >> b;
        }
        if (o == "&&") *r = a != 0 && b != 0;
        if (o == "||") *r = a != 0 || b != 0;
        if (o == "==") *r = a == b;
        if (o == "!=") *r = a != b;
        if (o == "<=") *r = a <= b;
        if (o == ">=") *r = a >= b;
        if (o == "*") *r = a * b;
        if (o == "/" || o == "%%") {
            if (b == 0) return false;
            *r = o == "/" ? a / b : a % b;
        }
        return in32(*r);
    }

    Expr expression(int depth, bool forward) {
        for (int attempt = 0; attempt < 8 && depth > 0; ++attempt) {
            const unsigned p = pick(8);
            if (p == 0) {
                // Unary operators; the operand stands alone or in brackets.
                Expr x = expression(depth - 1, forward);
                const char* kUn[] = {"-", "~", "!"};
                const char* u = kUn[pick(3)];
                Expr e;
                e.shape = Shape::Unary;
                e.ours = std::string(u) + (x.shape == Shape::Leaf ? x.ours : bracket(x));
                if (u[0] == '-') e.v = -x.v, e.gnu = "(-" + x.gnu + ")";
                if (u[0] == '~') e.v = ~x.v, e.gnu = "(~" + x.gnu + ")";
                if (u[0] == '!') e.v = x.v == 0, e.gnu = "(-(" + x.gnu + "==0))";
                if (!in32(e.v)) continue;
                return e;
            }
            const Op& op = kOps[pick(std::size(kOps))];
            Expr a = expression(depth - 1, forward);
            Expr b = std::string(op.ours) == "<<" || std::string(op.ours) == ">>"
                         ? number(range(0, 15))
                         : expression(depth - 1, forward);
            Expr e;
            if (!apply(op, a.v, b.v, &e.v)) continue;
            // This assembler: multiplicative operators bind tighter and chain to the right; the
            // others share one level and group from the left.
            std::string left, right;
            if (op.mult) {
                left = a.shape == Shape::Leaf ? a.ours : bracket(a);
                right = b.shape == Shape::Leaf || b.shape == Shape::Mult ? b.ours : bracket(b);
                e.shape = Shape::Mult;
            } else {
                left = a.shape == Shape::Unary ? bracket(a) : a.ours;
                right = b.shape == Shape::Leaf || b.shape == Shape::Mult ? b.ours : bracket(b);
                e.shape = Shape::Add;
            }
            e.ours = left + op.ours + right;
            e.gnu = "(" + a.gnu + op.gnu + b.gnu + ")";
            // GNU gives -1 for true, and takes '!' for something else than "not".
            if (op.compare)
                e.gnu = std::string(op.ours) == "!=" ? "(" + e.gnu + "+1)" : "(-" + e.gnu + ")";
            return e;
        }
        return leaf(forward);
    }

    // An operand of value `target`: the number itself, or an expression brought to it.
    Expr value(int64_t target, bool forward) {
        const unsigned p = pick(10);
        if (p < 5) return number(target);
        Expr e = expression(1 + pick(3), forward);
        const int64_t k = target - e.v;
        if (!in32(k)) return number(target);
        Expr n = number(k < 0 ? -k : k);
        Expr r;
        r.v = target;
        r.shape = Shape::Add;
        r.ours = (e.shape == Shape::Unary ? bracket(e) : e.ours) + (k < 0 ? "-" : "+") +
                 (n.shape == Shape::Leaf ? n.ours : bracket(n));
        r.gnu = "(" + e.gnu + (k < 0 ? "-" : "+") + n.gnu + ")";
        return r;
    }

    // Offsets around the 5-, 9- and 16-bit boundaries, and rarely just outside them.
    int64_t offset() {
        // (Beyond 16 bits ours refuses the offset, GNU wraps it around.)
        static constexpr int64_t kEdges[] = {0,   1,    -1,  15,   -16,   16,     -17,   255,  -256,
                                             256, -257, 127, -128, 32767, -32768, 32768, 65535};
        switch (pick(6)) {
            case 0:
                return kEdges[pick(std::size(kEdges))];
            case 1:
                return range(-16, 15);
            case 2:
                return range(-256, 255);
            case 3:
                return range(-32768, 65535);
            default:
                return range(-300, 300);
        }
    }

    static Stmt both(const std::string& ours, const std::string& gnu) { return {ours, gnu}; }

    const char* base(bool with_pc) {
        static const char* kBase[] = {"X", "Y", "SP", "PC"};
        return kBase[pick(with_pc ? 4 : 3)];
    }

    // A general or indexed operand; `ext` allows the extended form, `imm` the immediate (8 or
    // 16 bits), `dir` the direct one. Returns ours and GNU text.
    Stmt operand(int imm_bits, bool dir, bool ext, bool short_only = false) {
        for (;;) {
            const unsigned p = pick(12);
            if (p == 0 && imm_bits != 0) {
                const Expr e = imm_bits == 8 ? value(range(-128, 255), true)
                                             : value(range(-32768, 65535), true);
                return both("#" + e.ours, "#" + e.gnu);
            }
            if (p == 1 && dir) {
                // GNU gets the plain value after its '*'.
                const Expr e = value(range(0, 255), true);
                return both("<" + e.ours, "*" + std::to_string(e.v));
            }
            if (p == 2 && ext) {
                const Expr e = value(range(0, 65535), true);
                return both(e.ours, e.gnu);
            }
            if (p == 3 || p == 4) {
                // Constant offset; with PC only symbol-free expressions (GNU takes a label
                // there as PC-relative).
                const char* r = base(true);
                const bool pc = std::string(r) == "PC";
                int64_t off = offset();
                if (short_only) off = range(-16, 15);
                Expr e = pc ? number(off) : value(off, false);
                if (off == 0 && pick(4) == 0) return both(std::string(",") + r, "0," + lower(r));
                return both(e.ours + "," + r, e.gnu + "," + lower(r));
            }
            if (p == 5) {
                const int64_t n = range(1, 8);
                const char* r = base(false);
                const bool pre = pick(2);
                const char sign = pick(2) ? '+' : '-';
                std::string reg = pre ? std::string(1, sign) + r : std::string(r) + sign;
                const Expr e = value(n, false);
                return both(e.ours + "," + reg, e.gnu + "," + lower(reg));
            }
            if (p == 6) {
                static const char* kAcc[] = {"A", "B", "D"};
                const std::string ops = std::string(kAcc[pick(3)]) + "," + base(true);
                return both(ops, lower(ops));
            }
            if (short_only) continue;
            if (p == 7) {
                const std::string ops = std::string("[D,") + base(true) + "]";
                return both(ops, lower(ops));
            }
            if (p == 8) {
                const char* r = base(true);
                const Expr e = std::string(r) == "PC" ? number(offset()) : value(offset(), true);
                return both("[" + e.ours + "," + r + "]", "[" + e.gnu + "," + lower(r) + "]");
            }
            if (p == 9 && here_ > 0) {
                // PC-relative to a label before this statement.
                // Half of them near, for the 5- and 9-bit forms.
                const size_t at = pick(2) ? here_ - std::min<size_t>(here_, 1 + pick(3))
                                          : static_cast<size_t>(pick(static_cast<unsigned>(here_)));
                if (equ_[at]) continue;
                Expr l;
                l.ours = "L" + std::to_string(at);
                const int64_t k = range(-4, 4);
                std::string tail = k == 0 ? "" : (k > 0 ? "+" : "") + std::to_string(k);
                // GNU takes a label with PC as PC-relative.
                return both(l.ours + tail + ",PCR", l.ours + tail + ",pc");
            }
        }
    }

    // A branch target: a label up to `reach` statements away (not an EQU, whose value is no
    // place in the code). GNU turns a branch out of reach into a longer one, so stay in reach.
    std::string target(int64_t reach = 1 << 20) {
        const int64_t lo = std::max<int64_t>(0, static_cast<int64_t>(here_) - reach);
        const int64_t hi = std::min<int64_t>(static_cast<int64_t>(value_.size()) - 1,
                                             static_cast<int64_t>(here_) + reach);
        for (int i = 0; i < 16; ++i) {
            const size_t k = static_cast<size_t>(range(lo, hi));
            if (!equ_[k]) return "L" + std::to_string(k);
        }
        return "L" + std::to_string(here_);
    }

    Stmt data() {
        std::string ours, gnu;
        const unsigned p = pick(6);
        if (p <= 2) {
            // 1, 2 or 4 bytes per item, up to the slot.
            static const char* kOurs[3][2] = {{"DC.B", "FCB"}, {"DC.W", "FDB"}, {"DC.L", "FQB"}};
            static const char* kGnu[3] = {".byte", ".word", ".long"};
            const int unit = 1 << p;
            const size_t items = 1 + pick(static_cast<unsigned>(slot_ / unit));
            ours = kOurs[p][pick(2)];
            gnu = kGnu[p];
            for (size_t i = 0; i < items; ++i) {
                const int64_t t = p == 0   ? range(-128, 255)
                                  : p == 1 ? range(-32768, 65535)
                                           : range(INT32_MIN / 2, INT32_MAX / 2);
                const Expr e = value(t, true);
                ours += (i ? "," : " ") + e.ours;
                gnu += (i ? "," : " ") + e.gnu;
            }
            return both(ours, gnu);
        }
        if (p == 3) {
            static const char* kOurs[] = {"DS", "RMB", "DS.B", "DS.W", "DS.L"};
            static const int kUnit[] = {1, 1, 1, 2, 4};
            const unsigned k = pick(5);
            const int64_t n = range(1, slot_ / kUnit[k]);
            return both(std::string(kOurs[k]) + " " + std::to_string(n),
                        ".skip " + std::to_string(n * kUnit[k]));
        }
        // Strings, with the escapes (\t is 11 here).
        const bool zero = p == 5;
        static const char* kOurs[] = {"FCS", "DC", "ASCII"};
        ours = zero ? "ASCIIZ \"" : std::string(kOurs[pick(3)]) + " \"";
        gnu = zero ? ".byte " : ".byte ";
        const size_t n = pick(static_cast<unsigned>(slot_ - (zero ? 1 : 0))) + (zero ? 0 : 1);
        std::string bytes;
        for (size_t i = 0; i < n; ++i) {
            int c = static_cast<int>(range(32, 126));
            std::string text(1, static_cast<char>(c));
            if (c == '"' || c == '\\' || pick(8) == 0) {
                static const struct {
                    const char* text;
                    int v;
                } kEsc[] = {{"\\t", 11}, {"\\n", 10}, {"\\\"", '"'}, {"\\\\", '\\'},
                            {"\\3", 3},  {"\\r", 13}, {"\\b", 8}};
                const auto& esc = kEsc[pick(std::size(kEsc))];
                text = esc.text;
                c = esc.v;
            }
            ours += text;
            bytes += (bytes.empty() ? "" : ",") + std::to_string(c);
        }
        if (zero) bytes += (bytes.empty() ? "" : ",") + std::string("0");
        ours += "\"";
        if (bytes.empty()) return both(ours, ".skip 0");
        return both(ours, gnu + bytes);
    }

    Stmt cpu12_statement() {
        if (pick(8) == 0) return data();
        const AsmMnemonicRow* row = nullptr;
        for (;;) {
            row = &kCpu12Rows[pick(static_cast<unsigned>(std::size(kCpu12Rows)))];
            if ((row->modes & mode::X12) && model_ != 2 && pick(10) != 0) continue;
            break;
        }
        const std::string n(row->name);
        auto with = [&](const Stmt& ops) { return both(n + " " + ops.ours, n + " " + ops.gnu); };
        switch (row->format) {
            case 0:
            case 1:
                return both(n, n);
            case 2:
            case 20:
                return with(operand(row->format == 20 ? 0
                                    : row->extra == 1 ? 16
                                                      : 8,
                                    true, n != "gsts"));
            case 6:
            case 9:
            case 15:
            case 16:
            case 17: {
                // GSTS extended is a known difference, pinned in the fixed table.
                const bool ext = n != "gsts";
                return with(operand(0, row->format != 6 && row->format != 9, ext));
            }
            case 3:
            case 4: {
                const std::string t = target(row->format == 3 ? 127 / slot_ - 1 : 1 << 20);
                return both(n + " " + t, n + " " + t);
            }
            case 5: {
                static const char* kReg[] = {"A", "B", "D", "X", "Y", "SP"};
                const std::string r = kReg[pick(6)];
                const std::string t = target(255 / slot_ - 1);
                return both(n + " " + r + "," + t, n + " " + lower(r) + "," + t);
            }
            case 7: {
                const Expr e = value(range(0, 255), true);
                return both(n + " #" + e.ours, n + " #" + e.gnu);
            }
            case 8: {
                const Expr page = value(range(0, 255), true);
                const unsigned p = pick(4);
                if (p == 0) {
                    const Expr a = value(range(0, 65535), true);
                    return both(n + " " + a.ours + "," + page.ours,
                                n + " " + a.gnu + "," + page.gnu);
                }
                // CALL takes X, Y or SP as base (pinned in the divergence table).
                Stmt ops = operand(0, false, false);
                // Nor the ",r" form: its offset must be written.
                while (ops.ours.find("PC") != std::string::npos || ops.ours[0] == ',')
                    ops = operand(0, false, false);
                if (ops.ours[0] == '[') return with(ops);
                return both(n + " " + ops.ours + "," + page.ours,
                            n + " " + ops.gnu + "," + page.gnu);
            }
            case 10:
            case 11: {
                // The HC12 and HCS12 take only the short indexed forms.
                const bool x = model_ == 2;
                Stmt src = pick(3) == 0 ? operand(row->format == 10 ? 8 : 16, false, false, !x)
                                        : operand(0, false, true, !x);
                if (src.ours[0] != '#' && pick(3) == 0) {
                    const Expr e = value(range(-128, row->format == 10 ? 255 : 65535), true);
                    src = both("#" + e.ours, "#" + e.gnu);
                }
                Stmt dst = operand(0, false, true, !x);
                // GNU refuses an accumulator offset or an increment beside an indirect operand,
                // and cannot write a PC-relative label in a move.
                auto fancy = [](const Stmt& o) {
                    const std::string& t = o.ours;
                    return (t.size() > 2 && t[1] == ',' &&
                            (t[0] == 'A' || t[0] == 'B' || t[0] == 'D')) ||
                           t.back() == '+' || t.back() == '-' ||
                           t.find(",+") != std::string::npos || t.find(",-") != std::string::npos;
                };
                auto pcr = [](const Stmt& o) { return o.ours.find("PCR") != std::string::npos; };
                while (pcr(src)) src = operand(0, false, true, !x);
                while ((fancy(src) && dst.ours[0] == '[') || (fancy(dst) && src.ours[0] == '[') ||
                       pcr(dst))
                    dst = operand(0, false, true, !x);
                return both(n + " " + src.ours + "," + dst.ours, n + " " + src.gnu + "," + dst.gnu);
            }
            case 12:
            case 13: {
                Stmt where = pick(4) == 0 ? operand(0, true, true) : operand(0, true, true);
                // No accumulator, indirect or ",r" forms here (ours wants an offset).
                if (where.ours[0] == '[' || where.ours[0] == '#' || where.ours[0] == ',' ||
                    where.ours.rfind("A,", 0) == 0 || where.ours.rfind("B,", 0) == 0 ||
                    where.ours.rfind("D,", 0) == 0) {
                    const Expr a = value(range(0, 65535), true);
                    where = both(a.ours, a.gnu);
                }
                const Expr mask = value(range(0, 255), true);
                std::string ours = n + " " + where.ours + ",#" + mask.ours;
                std::string gnu = n + " " + where.gnu + ",#" + mask.gnu;
                if (row->format == 13) {
                    const std::string t = target(127 / slot_ - 1);
                    ours += "," + t;
                    gnu += "," + t;
                }
                return both(ours, gnu);
            }
            case 14: {
                const char* r1 = kRegs12[pick(std::size(kRegs12))];
                const char* r2 = kRegs12[pick(std::size(kRegs12))];
                const std::string ops = std::string(r1) + "," + r2;
                return both(n + " " + ops, n + " " + lower(ops));
            }
            case 18: {
                const Expr e = value(range(0, 255), true);
                return both(n + " #" + e.ours, n + " #" + e.gnu);
            }
            default:
                return both("nop", "nop");
        }
    }

    Stmt xgate_statement() {
        const AsmMnemonicRow& row = kXgateRows[pick(static_cast<unsigned>(std::size(kXgateRows)))];
        const std::string n(row.name);
        auto reg = [&]() { return "R" + std::to_string(pick(8)); };
        auto imm = [&](int64_t lo, int64_t hi) { return value(range(lo, hi), true); };
        std::string ours, gnu;
        switch (row.format) {
            case 30:
                return both(n, n);
            case 31: {
                const std::string r = reg();
                const Expr e = imm(0, 255);
                ours = r + ",#" + e.ours, gnu = r + ",#" + e.gnu;
                break;
            }
            case 32: {
                if (pick(2)) {
                    ours = reg() + "," + reg() + "," + reg();
                    gnu = ours;
                } else {
                    const std::string r = reg();
                    const Expr e = imm(0, 65535);
                    ours = r + ",#" + e.ours, gnu = r + ",#" + e.gnu;
                }
                break;
            }
            case 33:
                ours = gnu = target(500 / slot_);
                break;
            case 34: {
                const std::string r = reg();
                if (pick(2)) {
                    ours = gnu = r + "," + reg();
                } else {
                    // GNU takes only constants as a 4-bit immediate.
                    symbols_ = false;
                    const Expr e = imm(0, 15);
                    symbols_ = true;
                    ours = r + ",#" + e.ours, gnu = r + ",#" + e.gnu;
                }
                break;
            }
            case 35:
                ours = gnu = pick(2) ? reg() : "";
                break;
            case 36:
                if (pick(2)) {
                    ours = gnu = reg();
                } else {
                    symbols_ = false;  // as for IMM4
                    const Expr e = imm(0, 7);
                    symbols_ = true;
                    ours = "#" + e.ours, gnu = "#" + e.gnu;
                }
                break;
            case 37:
            case 39: {
                const std::string rd = reg(), rb = reg(), ri = reg();
                switch (pick(row.format == 39 ? 5 : 4)) {
                    case 0: {
                        const Expr e = value(range(0, 31), false);
                        ours = rd + ",(" + rb + ",#" + e.ours + ")";
                        gnu = rd + ",(" + rb + ",#" + e.gnu + ")";
                        break;
                    }
                    case 1:
                        ours = gnu = rd + ",(" + rb + "," + ri + ")";
                        break;
                    case 2:
                        ours = gnu = rd + ",(" + rb + "," + ri + "+)";
                        break;
                    case 3:
                        ours = gnu = rd + ",(" + rb + ",-" + ri + ")";
                        break;
                    default: {
                        const Expr e = imm(0, 65535);
                        ours = rd + ",#" + e.ours, gnu = rd + ",#" + e.gnu;
                    }
                }
                break;
            }
            case 38: {
                const std::string r = reg();
                const unsigned p = pick(3);
                ours = gnu = p == 0 ? r + ",CCR" : p == 1 ? "CCR," + r : r + ",PC";
                break;
            }
            case 40: {
                const unsigned p = pick(3);
                if (p == 0) {
                    // TST Rs,Rs2 is a known difference, pinned in the fixed table.
                    ours = gnu = reg() + "," + reg();
                    if (n == "tst") ours = gnu = reg();
                } else if (p == 1) {
                    ours = gnu = reg();
                } else {
                    const std::string r = reg();
                    const Expr e = imm(0, 65535);
                    ours = r + ",#" + e.ours, gnu = r + ",#" + e.gnu;
                }
                break;
            }
            default:
                return both("nop", "nop");
        }
        // GNU spells the registers in lower case; symbols keep theirs.
        for (size_t i = 0; i < gnu.size(); ++i) {
            const bool reg =
                (gnu[i] == 'R' && i + 1 < gnu.size() && gnu[i + 1] >= '0' && gnu[i + 1] <= '7') ||
                gnu.compare(i, 3, "CCR") == 0 || gnu.compare(i, 2, "PC") == 0;
            const bool start = i == 0 || !std::isalnum(static_cast<unsigned char>(gnu[i - 1]));
            if (reg && start)
                for (size_t k = i;
                     k < gnu.size() && std::isalpha(static_cast<unsigned char>(gnu[k])); ++k)
                    gnu[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(gnu[k])));
        }
        return both(n + (ours.empty() ? "" : " ") + ours, n + (gnu.empty() ? "" : " ") + gnu);
    }

    std::mt19937 rng_;
    int model_;
    int64_t slot_;
    size_t here_ = 0;
    bool symbols_ = true;         // symbols may stand in expressions
    std::vector<int64_t> value_;  // of label i: its place, or the EQU's value
    std::vector<bool> equ_;
    std::vector<Stmt> out_;
};

}  // namespace asmcpu12::gen
