/*
 * Builds the text of a C program, case by case, from a table of types with sample values and a
 * table of operators. For each pairing it works out the type C computes in, drops the cases whose
 * result is not settled, and appends a statement that assigns and one that stores the result. The
 * statements go through two macros, so the same text compiles to real compound assignments on the
 * target and to spelled-out conversions on the host. A running case number ties it together: it
 * picks the slot in `res` and the kind of destination, so both builds put a case in the same slot.
 */
#include "tests/runtime/asop_table.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace rttest {

namespace {

// The type C computes an operation in, with a 16-bit int.
enum Calc { kInt, kUnsigned, kLong, kUlong, kFloat };

struct Type {
    const char* name;
    int bits;  // 0: floating
    bool is_unsigned;
    Calc promoted;
    // Doubles hold every 32-bit integer exactly, so one field serves all the types.
    double values[3];
};

// The order is a contract: `left` indexes this table in step with kAsopLeftTypes, and group g
// takes rows 2g and 2g + 1. The row "double" computes as kFloat, just as the host build makes
// T_double a float.
const Type kTypes[] = {
    {"char", 8, false, kInt, {-100, 7, 127}},
    {"uchar", 8, true, kInt, {200, 3, 255}},
    {"int", 16, false, kInt, {-30000, 77, 32767}},
    {"unsigned", 16, true, kUnsigned, {65000, 5, 40000}},
    {"long", 32, false, kLong, {-100000, 13, 2000000000}},
    {"ulong", 32, true, kUlong, {4000000000.0, 9, 70000}},
    {"float", 0, false, kFloat, {-2.5, 0.5, 1000.25}},
    {"double", 0, false, kFloat, {2.5, -0.75, 300000.5}},
};

struct Op {
    const char* text;  // the operator; its compound form adds '='
    // One character to switch on; '<' and '>' mean the shifts, not comparisons.
    char sign;
    bool integer_only;
};

const Op kOps[] = {{"+", '+', false}, {"-", '-', false}, {"*", '*', false}, {"/", '/', false},
                   {"%", '%', true},  {"<<", '<', true}, {">>", '>', true}, {"&", '&', true},
                   {"|", '|', true},  {"^", '^', true}};

// Takes promoted types and tests from the highest rank down. A long with an unsigned gives long,
// because 32 bits hold every 16-bit unsigned value.
Calc usual(Calc a, Calc b) {
    if (a == kFloat || b == kFloat) return kFloat;
    if (a == kUlong || b == kUlong) return kUlong;
    if (a == kLong || b == kLong) return kLong;
    if (a == kUnsigned || b == kUnsigned) return kUnsigned;
    return kInt;
}

int calc_bits(Calc c) { return c == kInt || c == kUnsigned ? 16 : 32; }
bool calc_unsigned(Calc c) { return c == kUnsigned || c == kUlong; }

// An integer value of `bits` bits as that type holds it.
int64_t wrap(int64_t v, int bits, bool is_unsigned) {
    // `bits` must stay below 64, or the shift is undefined.
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    uint64_t u = static_cast<uint64_t>(v) & mask;
    // With the top bit set the value is negative: 65000 as a signed 16-bit value is 65000 - 65536
    // = -536.
    if (!is_unsigned && (u >> (bits - 1)) != 0)
        return static_cast<int64_t>(u) - (int64_t{1} << bits);
    return static_cast<int64_t>(u);
}

// Whether C defines the case and the target and the host agree on what it means: no division
// by zero, no quotient out of range, no shift count outside the promoted width, no float result
// that the left type cannot hold.
bool defined(const Op& op, const Type& lt, double lv, const Type& rt, double rv, Calc calc) {
    if (calc == kFloat) {
        const float a = static_cast<float>(lv), b = static_cast<float>(rv);
        float r = 0;
        switch (op.sign) {
            case '+':
                r = a + b;
                break;
            case '-':
                r = a - b;
                break;
            case '*':
                r = a * b;
                break;
            // Only '/' gets here, since the integer-only operators are skipped for floating
            // operands.
            default:
                if (b == 0) return false;
                r = a / b;
                break;
        }
        if (lt.bits == 0) return std::isfinite(r);
        // Conversion to an integer drops the fraction, so the range test does too. For a uchar, 3
        // + 0.5 gives 3 and stays; 200 + 1000.25 gives 1200 and is dropped.
        const double t = std::trunc(static_cast<double>(r));
        const double lo = lt.is_unsigned ? 0 : -std::ldexp(1.0, lt.bits - 1);
        const double hi = std::ldexp(1.0, lt.is_unsigned ? lt.bits : lt.bits - 1) - 1;
        return t >= lo && t <= hi;
    }
    const int bits = calc_bits(calc);
    // Test the operands as the operation sees them: a char of -100 in an unsigned operation is
    // 65436.
    const int64_t a = wrap(static_cast<int64_t>(lv), bits, calc_unsigned(calc));
    const int64_t b = wrap(static_cast<int64_t>(rv), bits, calc_unsigned(calc));
    // The lowest value divided by -1 has no representable quotient: -32768 / -1 would need 32768
    // in 16 bits.
    if (op.sign == '/' || op.sign == '%')
        return b != 0 && !(b == -1 && a == -(int64_t{1} << (bits - 1)));
    // The limit is the promoted width, so a char may be shifted by 15.
    if (op.sign == '<' || op.sign == '>') return rv >= 0 && rv < calc_bits(lt.promoted);
    (void)rt;
    // Sums, differences and products pass even when they overflow; the host computes those in a
    // type that holds or wraps them, then cuts the result to the left type.
    return true;
}

std::string literal(const Type& t, double v) {
    if (t.bits == 0) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", v);
        std::string s = buf;
        if (s.find('.') == std::string::npos) s += ".0";
        return "(T_" + std::string(t.name) + ")" + (v < 0 ? "(" + s + ")" : s);
    }
    const int64_t i = static_cast<int64_t>(v);
    std::string s = std::to_string(i < 0 ? -i : i);
    // The suffix follows a 16-bit int: 40000 becomes 40000L and 4000000000 becomes 4000000000UL,
    // before the cast to the table's type.
    if (i > 2147483647 || i < -2147483647)
        s += "UL";
    else if (i > 32767 || i < -32767)
        s += "L";
    return "(T_" + std::string(t.name) + ")" + (i < 0 ? "(-" + s + ")" : s);
}

// The host's spelling of the conversion to the operation's type and of the type it is done in.
void host_types(Calc c, char op, std::string* conv, std::string* wide) {
    switch (c) {
        // 32 bits hold any product of two 16-bit ints. A left shift goes unsigned because shifting
        // a negative value left is undefined.
        case kInt:
            *conv = "int16_t";
            *wide = op == '<' ? "uint32_t" : "int32_t";
            break;
        // Unsigned, as 40000 * 65000 = 2600000000 does not fit int32_t.
        case kUnsigned:
            *conv = "uint16_t";
            *wide = "uint32_t";
            break;
        // Operators that can overflow wrap in uint32_t; division, remainder and right shift depend
        // on the sign and stay signed.
        case kLong:
            *conv = "int32_t";
            *wide = op == '+' || op == '-' || op == '*' || op == '<' ? "uint32_t" : "int32_t";
            break;
        case kUlong:
            *conv = *wide = "uint32_t";
            break;
        default:
            *conv = *wide = "float";
            break;
    }
}

// Both versions of a macro take the same arguments and ignore what they don't need. `fbits` takes
// a T_float, so a double result is narrowed before its bits are read.
const char kPreamble[] =
    "#include <stdint.h>\n"
    "#ifdef KIT_HOST\n"
    "typedef signed char T_char;\ntypedef unsigned char T_uchar;\ntypedef int16_t T_int;\n"
    "typedef uint16_t T_unsigned;\ntypedef int32_t T_long;\ntypedef uint32_t T_ulong;\n"
    "typedef float T_float;\ntypedef float T_double;\n"
    "#define ASG(l, op, asg, r, TL, C, W) (l = (TL)((W)(C)(l) op (W)(C)(r)))\n"
    "#define SHIFT(l, op, asg, r, TL, C, W) (l = (TL)((W)(C)(l) op (int)(r)))\n"
    "#else\n"
    "typedef char T_char;\ntypedef unsigned char T_uchar;\ntypedef int T_int;\n"
    "typedef unsigned T_unsigned;\ntypedef long T_long;\ntypedef unsigned long T_ulong;\n"
    "typedef float T_float;\ntypedef double T_double;\n"
    "#define ASG(l, op, asg, r, TL, C, W) (l asg r)\n"
    "#define SHIFT(l, op, asg, r, TL, C, W) (l asg r)\n"
    "#endif\n"
    "int32_t fbits(T_float f) { return *(int32_t *)&f; }\n";

}  // namespace

// Neither index is checked: `left` must be 0 to 7 and `group` 0 to 3.
std::string asop_table_program(int left, int group) {
    const Type& lt = kTypes[left];
    const std::string tl = std::string("T_") + lt.name;
    const bool lfloat = lt.bits == 0;
    std::string body;
    // Counts the cases emitted for both right types together, not the ones skipped.
    int n = 0;
    const Type* const rights[2] = {&kTypes[2 * group], &kTypes[2 * group + 1]};
    for (const Type* right : rights) {
        const Type& rt = *right;
        const std::string tr = std::string("T_") + rt.name;
        body +=
            std::string("void right_") + rt.name + "(void) {\n  " + tl + " l;\n  " + tr + " r;\n";
        for (const Op& op : kOps) {
            if (op.integer_only && (lfloat || rt.bits == 0)) continue;
            const bool shift = op.sign == '<' || op.sign == '>';
            // A shift has the type of its promoted left side; the right type plays no part.
            const Calc calc = shift ? lt.promoted : usual(lt.promoted, rt.promoted);
            std::string conv, wide;
            host_types(calc, op.sign, &conv, &wide);
            for (int k = 0; k < 3; ++k) {
                const double lv = lt.values[k];
                // Right values run backwards, so int with int pairs -30000 with 32767, 77 with 77,
                // and 32767 with -30000. Shifts use the counts 1, 5 and 15 instead.
                const double rv = shift ? (k == 0 ? 1 : k == 1 ? 5 : 15) : rt.values[2 - k];
                if (!defined(op, lt, lv, rt, rv, calc)) continue;
                // The variable and constant forms take consecutive numbers, so they also land on
                // different kinds of destination.
                for (int constant = 0; constant < 2; ++constant) {
                    // the left side a local, a global and the object of a pointer in turn
                    const char* dest = n % 3 == 0 ? "l" : n % 3 == 1 ? "gl" : "*pl";
                    const std::string right = constant ? literal(rt, rv) : "r";
                    body += std::string("  ") + dest + " = " + literal(lt, lv) + ";";
                    if (!constant) body += " r = " + literal(rt, rv) + ";";
                    body += std::string(shift ? " SHIFT(" : " ASG(") + dest + ", " + op.text +
                            ", " + op.text + "=, " + right + ", " + tl + ", " + conv + ", " + wide +
                            ");";
                    // Floats are stored as bits, so they can be compared exactly.
                    body += " res[" + std::to_string(n) + "] = " +
                            (lfloat ? std::string("fbits(") + dest + ")"
                                    : std::string("(int32_t)") + dest) +
                            ";\n";
                    ++n;
                }
            }
        }
        body += "}\n";
    }
    // Put together last because the size of `res` is the final count, yet its declaration must
    // come before the functions that use it.
    std::string out = kPreamble;
    out += "int32_t res[" + std::to_string(n) + "];\n" + tl + " gl, g2;\n" + tl + " *pl = &g2;\n";
    out += body;
    out += "int main(void) {\n";
    for (const Type* rt : rights) out += std::string("  right_") + rt->name + "();\n";
    out += "  return 0;\n}\n";
    return out;
}

}  // namespace rttest
