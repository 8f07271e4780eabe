/*
 * Checks an 8-bit ALU against the processor's own add and subtract instructions, against logic
 * written out in C++, and against the formulas in its function table. An AluState takes operands,
 * carry in and function number into lt_alu_compute and brings the result back with flags or a
 * carry; the second argument chooses between a sixteen-function ALU (true) and a four-function one
 * (false). In both, subtraction takes a borrow of 1 - cin and reports the outgoing borrow as
 * carry. The arithmetic sweeps cover every operand pair, while the logic and table tests sample
 * them.
 */
#include "logic/gates/alu.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace logic {
namespace {

// The result byte in 0..255, the carry (or borrow, for a subtraction) and signed overflow, the
// last two as 0 or 1.
struct HostResult {
    int r, c, v;
};

// The host's own adder: add with carry (sub = false) or subtract with borrow (sub = true).
HostResult host_adc(int a, int b, int carry_in, bool sub) {
#if defined(__x86_64__) || defined(__i386__)
    unsigned char r = static_cast<unsigned char>(a);
    unsigned char c = 0, o = 0;
    unsigned char bb = static_cast<unsigned char>(b);
    if (!sub) {
        // Setting or clearing the carry has to sit in the same asm block as adcb, because the
        // compiler may emit flag-changing instructions between two separate blocks. The q
        // constraints ask for registers whose low byte can be addressed.
        if (carry_in)
            __asm__("stc\n\tadcb %3, %0\n\tsetc %1\n\tseto %2"
                    : "+q"(r), "=q"(c), "=q"(o)
                    : "q"(bb)
                    : "cc");
        else
            __asm__("clc\n\tadcb %3, %0\n\tsetc %1\n\tseto %2"
                    : "+q"(r), "=q"(c), "=q"(o)
                    : "q"(bb)
                    : "cc");
    } else {
        // For sbbb the incoming carry is a borrow and subtracts one more; the outgoing carry is
        // set when the unsigned difference goes below zero.
        if (carry_in)
            __asm__("stc\n\tsbbb %3, %0\n\tsetc %1\n\tseto %2"
                    : "+q"(r), "=q"(c), "=q"(o)
                    : "q"(bb)
                    : "cc");
        else
            __asm__("clc\n\tsbbb %3, %0\n\tsetc %1\n\tseto %2"
                    : "+q"(r), "=q"(c), "=q"(o)
                    : "q"(bb)
                    : "cc");
    }
    return {r, c, o};
#else
    // exact integer reference
    int s = sub ? a - b - carry_in : a + b + carry_in;
    // Overflow is judged on sign-extended operands, carry on the unsigned ones. For 0x80 - 0x01
    // the unsigned difference is 127, so no borrow, but the signed one is -129, below -128, so v
    // is 1.
    int sa = static_cast<signed char>(a), sb = static_cast<signed char>(b);
    int ss = sub ? sa - sb - carry_in : sa + sb + carry_in;
    return {s & 0xFF, sub ? s < 0 : s > 0xFF, ss < -128 || ss > 127};
#endif
}

// Builds the expected flag word. r must already be cut to a byte, since the Z test compares the
// whole int with 0.
int flags_of(int r, int c, int v) {
    return (r & 0x80 ? kFlagN : 0) | (r == 0 ? kFlagZ : 0) | (v ? kFlagV : 0) | (c ? kFlagC : 0);
}

// R, C, N and Z of the arithmetic rows are the host adder's. V is the host's overflow in rows 10
// and 12; in rows 8, 9 and 11 it is decided as in row 10 with B's sign bit, although B takes no
// part in those sums.
TEST(Alu, ArithmeticRowsMatchTheHostAdder) {
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            for (int cin = 0; cin < 2; ++cin) {
                struct Row {
                    int f;
                    HostResult want;
                };
                // Rows 8, 9 and 11 replace B by 0, by 0xFF and by A itself, so B can influence
                // only their V flag.
                const Row rows[] = {
                    {8, host_adc(a, 0, cin, false)},
                    {9, host_adc(a, 0xFF, cin, false)},
                    {10, host_adc(a, b, cin, false)},
                    {11, host_adc(a, a, cin, false)},
                    // A + not B + Cin is A - B - borrow with borrow = not Cin
                    {12, host_adc(a, b, 1 - cin, true)},
                };
                for (const Row& row : rows) {
                    AluState s;
                    s.a = static_cast<std::uint8_t>(a);
                    s.b = static_cast<std::uint8_t>(b);
                    s.cin = cin;
                    s.f = row.f;
                    lt_alu_compute(s, true);
                    int v = row.want.v;
                    // Overflow here means that A and B share a sign and R has the other. With A =
                    // 0xFF, B = 0x80 and Cin = 1, row 8 gives R = 0x00 and so V = 1, although -1 +
                    // 0 + 1 does not overflow on the host.
                    if (row.f != 10 && row.f != 12)
                        v = (a & 0x80) == (b & 0x80) && (row.want.r & 0x80) != (a & 0x80);
                    // An ASSERT ends the test at the first mismatch; otherwise one broken row
                    // could report many thousands of failures from this sweep.
                    ASSERT_EQ(s.r, row.want.r) << row.f << " " << a << " " << b << " " << cin;
                    ASSERT_EQ(s.flags, flags_of(row.want.r, row.want.c, v))
                        << row.f << " " << a << " " << b << " " << cin;
                }
            }
}

TEST(Alu, LogicRows) {
    // Strides of 7 and 5 give 37 values of A and 52 of B, enough to vary all the bits without a
    // full sweep.
    for (int a = 0; a < 256; a += 7)
        for (int b = 0; b < 256; b += 5) {
            // Indexed by function number. -1 marks the arithmetic rows 8 to 12, which are skipped
            // below; the masks keep the int complement within a byte.
            const int want[16] = {0,  a,  b,  ~a & 0xFF, ~b & 0xFF, a | b, a & b, a ^ b,
                                  -1, -1, -1, -1,        -1,        0,     0,     0xFF};
            for (int f = 0; f < 16; ++f) {
                if (want[f] < 0) continue;
                AluState s;
                s.a = static_cast<std::uint8_t>(a);
                s.b = static_cast<std::uint8_t>(b);
                // Carry in is held at 1 while C and V are expected to be 0, so a logic row that
                // let it through would fail.
                s.cin = 1;
                s.f = f;
                lt_alu_compute(s, true);
                EXPECT_EQ(s.r, want[f]) << f;
                EXPECT_EQ(s.flags, flags_of(want[f], 0, 0)) << f;
            }
        }
}

TEST(Alu, EdgeCases) {
    struct Case {
        int f, a, b, cin, r, flags;
    };
    // Literal results that do not depend on host_adc. In row 12, 3 - 5 gives 0xFE with C set as
    // the borrow, and 0x80 - 0x01 gives 0x7F with V set but no borrow.
    const Case cases[] = {
        {12, 0x80, 0x01, 1, 0x7F, kFlagV},
        {11, 0x80, 0x00, 0, 0x00, kFlagZ | kFlagC},  // V takes B's sign bit, not A's
        {11, 0x80, 0x80, 0, 0x00, kFlagZ | kFlagC | kFlagV},
        {9, 0x00, 0x00, 0, 0xFF, kFlagN | kFlagV},  // A and B positive, R negative
        {9, 0x00, 0x80, 0, 0xFF, kFlagN},
        {9, 0x80, 0x80, 0, 0x7F, kFlagC | kFlagV},
        {8, 0xFF, 0x80, 1, 0x00, kFlagZ | kFlagC | kFlagV},
        {8, 0x7F, 0x00, 1, 0x80, kFlagN | kFlagV},
        {10, 0x80, 0x80, 0, 0x00, kFlagZ | kFlagC | kFlagV},
        {12, 3, 5, 1, 0xFE, kFlagN | kFlagC},
        {13, 0x12, 0x34, 1, 0x00, kFlagZ},
        {14, 0xFF, 0xFF, 1, 0x00, kFlagZ},
        {15, 0x00, 0x00, 0, 0xFF, kFlagN},
        {0, 0, 0, 0, 0, kFlagZ},
    };
    for (const Case& c : cases) {
        AluState s;
        s.a = static_cast<std::uint8_t>(c.a);
        s.b = static_cast<std::uint8_t>(c.b);
        s.cin = c.cin;
        s.f = c.f;
        lt_alu_compute(s, true);
        EXPECT_EQ(s.r, c.r) << c.f;
        EXPECT_EQ(s.flags, c.flags) << c.f;
    }
}

TEST(Alu, SimpleAluAgainstTheHost) {
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            for (int cin = 0; cin < 2; ++cin) {
                // The operands are set once for all four functions, so the loop also relies on
                // lt_alu_compute leaving a, b and cin unchanged. A carry left by the subtraction
                // must be cleared again by AND and OR.
                AluState s;
                s.a = static_cast<std::uint8_t>(a);
                s.b = static_cast<std::uint8_t>(b);
                s.cin = cin;
                HostResult add = host_adc(a, b, cin, false), sub = host_adc(a, b, 1 - cin, true);
                // Indexed by function: add, subtract, AND, OR, each with its expected carry.
                const std::pair<int, int> want[4] = {
                    {add.r, add.c}, {sub.r, sub.c}, {a & b, 0}, {a | b, 0}};
                for (int f = 0; f < 4; ++f) {
                    s.f = f;
                    lt_alu_compute(s, false);
                    ASSERT_EQ(s.r, want[f].first) << f << " " << a << " " << b << " " << cin;
                    ASSERT_EQ(s.carry, want[f].second) << f << " " << a << " " << b << " " << cin;
                }
            }
    AluState s;
    s.a = s.b = 0x42;
    s.f = 1;
    // Cin = 0 means a borrow of 1, so 0x42 - 0x42 - 1 wraps to 0xFF and carries a borrow out.
    s.cin = 0;
    lt_alu_compute(s, false);
    EXPECT_EQ(s.r, 0xFF);
    EXPECT_EQ(s.carry, 1);
}

// The view's function table says what the ALU does: each row's formula, read back term by
// term, gives the ALU's result for every function and a spread of operands.
int eval_function_text(const std::string& text, int d, int e, int cin) {
    // Turns one word of a formula into its value. Anything that is not a known name goes to
    // std::stoi, which throws on text that does not start with a number, so an unknown name fails
    // the test.
    auto term = [&](const std::string& t) {
        if (t == "D") return d;
        if (t == "E") return e;
        if (t == "D'") return ~d & 0xFF;
        if (t == "E'") return ~e & 0xFF;
        if (t == "Cin") return cin;
        if (t == "FF") return 0xFF;
        return std::stoi(t);
    };
    std::istringstream in(text);
    std::string t, op;
    in >> t;
    int value = term(t);
    // Operators apply strictly from left to right, without precedence, and value may leave the
    // byte range on the way. Only the final mask wraps it: 0x00 - 0x01 is -1 here and 0xFF on
    // return.
    while (in >> op >> t) {
        const int x = term(t);
        if (op == "+") value += x;
        if (op == "-") value -= x;
        if (op == "OR") value |= x;
        if (op == "AND") value &= x;
        if (op == "XOR") value ^= x;
    }
    return value & 0xFF;
}

TEST(Alu, FunctionTableOfTheView) {
    // Zero, one, all ones, both sides of the sign boundary and two complementary bit patterns.
    const int operands[] = {0x00, 0x01, 0x5A, 0x7F, 0x80, 0xA5, 0xFF};
    for (int f = 0; f < 16; ++f)
        for (int d : operands)
            for (int e : operands)
                for (int cin : {0, 1})
                    ASSERT_EQ(eval_function_text(lt_alu_function_text(f), d, e, cin),
                              lt_alu_compute(f, static_cast<std::uint8_t>(d),
                                             static_cast<std::uint8_t>(e), cin)
                                  .result)
                        << "f=" << f << " " << lt_alu_function_text(f) << " d=" << d << " e=" << e
                        << " cin=" << cin;
}

}  // namespace
}  // namespace logic
