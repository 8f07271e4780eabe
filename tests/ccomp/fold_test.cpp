// Tree simplification and constant folding, seen through the dumped trees.
#include "cc_fixture.h"
#include "expr_common.h"

namespace {

using cctest::ExprCase;

// A rewrite must keep value and side effects. u / 4 becomes a shift, but i / 4 stays: -1 / 4 is 0
// while -1 >> 1 >> 1 is -1. Likewise -1 % 8 is -1, not the 7 a mask gives. h() * 0 keeps the call
// behind a comma, and !!i stays because !!5 is 1, not 5. Frame addresses fold too: int a[10]
// starts at fp-20, so a[3] is at -20 + 6 = fp-14, and &a[5] - &a[1] is 8 bytes / 2 = 4.
const ExprCase kFolds[] = {
    {"multiply_by_power_of_two", "i * 8", {}, "(<<:short (ind:short &i:ptr) 3:short)", {}},
    {"long_multiply_shifts_by_a_long_count", "l * 4", {}, "(<<:long (ind:long &l:ptr) 2:long)", {}},
    {"unsigned_long_multiply_on_the_left",
     "8 * ul",
     {},
     "(<<:ulong (ind:ulong &ul:ptr) 3:ulong)",
     {}},
    {"multiply_by_one", "i * 1", {}, "(ind:short &i:ptr)", {}},
    {"multiply_by_zero_keeps_call", "h() * 0", {}, "(,:short (call:short &h:ptr) 0:short)", {}},
    {"unsigned_divide_shifts", "u / 4", {}, "(>>:ushort (ind:ushort &u:ptr) 2:ushort)", {}},
    {"signed_divide_stays", "i / 4", {}, "(/:short (ind:short &i:ptr) 4:short)", {}},
    {"divide_by_one", "i / 1", {}, "(ind:short &i:ptr)", {}},
    {"zero_divided", "0 / i", {}, "(,:short (ind:short &i:ptr) 0:short)", {}},
    {"unsigned_remainder_masks", "u % 8", {}, "(&:ushort (ind:ushort &u:ptr) 7:ushort)", {}},
    {"signed_remainder_stays", "i % 8", {}, "(%:short (ind:short &i:ptr) 8:short)", {}},
    {"shift_by_zero", "i << 0", {}, "(ind:short &i:ptr)", {}},
    {"constants_gathered", "(i + 3) + 4", {}, "(+:short (ind:short &i:ptr) 7:short)", {}},
    {"constants_gathered_sub", "(i + 3) - 4", {}, "(-:short (ind:short &i:ptr) 1:short)", {}},
    {"constant_minus_sum", "5 - (i + 3)", {}, "(-:short 2:short (ind:short &i:ptr))", {}},
    {"scattered_constants",
     "(i + 1) * j + 2",
     {},
     "(+:short (*:short (+:short (ind:short &i:ptr) 1:short) (ind:short &j:ptr)) 2:short)",
     {}},
    {"minus_zero", "i - 0", {}, "(ind:short &i:ptr)", {}},
    {"zero_minus", "0 - i", {}, "(neg:short (ind:short &i:ptr))", {}},
    {"plus_negated", "i + -j", {}, "(-:short (ind:short &i:ptr) (ind:short &j:ptr))", {}},
    {"negated_plus", "-i + j", {}, "(-:short (ind:short &j:ptr) (ind:short &i:ptr))", {}},
    {"double_negation", "-(-i)", {}, "(ind:short &i:ptr)", {}},
    {"double_complement", "~~i", {}, "(ind:short &i:ptr)", {}},
    {"double_not_stays", "!!i", {}, "(!:short (!:short (ind:short &i:ptr)))", {}},
    {"and_all_ones", "uc & 255", {}, "(ind:uchar &uc:ptr)", {}},
    {"or_zero", "i | 0", {}, "(ind:short &i:ptr)", {}},
    {"and_assign_all_ones", "uc &= 255", {}, "(ind:uchar &uc:ptr)", {}},
    {"constant_condition", "1 ? i : j", {}, "(ind:short &i:ptr)", {}},
    {"local_array_element", "a[3]", {}, "(ind:short fp-14(a):ptr)", {}, "int a[10];"},
    {"local_member", "ls.m", {}, "(ind:short fp-2(ls):ptr)", {}, "struct S ls;"},
    {"frame_difference", "&a[5] - &a[1]", {}, "4:short", {}, "int a[10];"},
    {"const_global_read", "i = kc", {}, "(=:short (ind:short &i:ptr) 5:short)", {}},
    // constant arithmetic
    {"int_wraps_at_16_bits", "i = 32767 + 1", {}, "(=:short (ind:short &i:ptr) -32768:short)", {}},
    {"unsigned_wraps_at_16_bits",
     "u = 0xFFFFu + 1",
     {},
     "(=:ushort (ind:ushort &u:ptr) 0:ushort)",
     {}},
    {"unsigned_32_bit_int",
     "u = 0xFFFFu + 1",
     {"-m-long"},
     "(=:ulong (ind:ulong &u:ptr) 65536:ulong)",
     {}},
    {"long_arithmetic", "l = 100000 * 3", {}, "(=:long (ind:long &l:ptr) 300000:long)", {}},
    {"signed_shift_right", "i = -8 >> 1", {}, "(=:short (ind:short &i:ptr) -4:short)", {}},
    {"unsigned_long_compare",
     "i = 0xFFFFFFFFul > 1ul",
     {},
     "(=:short (ind:short &i:ptr) 1:short)",
     {}},
    {"signed_long_compare", "i = -1L > 1L", {}, "(=:short (ind:short &i:ptr) 0:short)", {}},
    {"complement_truncates", "u = ~0u", {}, "(=:ushort (ind:ushort &u:ptr) 65535:ushort)", {}},
    {"logical_constants",
     "i = !0 + (3 && 0) + (0 || 2)",
     {},
     "(=:short (ind:short &i:ptr) 2:short)",
     {}},
    {"float_folds", "d = 1.5 * 2.0 + 1", {}, "(=:double (ind:double &d:ptr) 4:double)", {}},
    {"float_compare_folds", "i = 1.5 < 2.5", {}, "(=:short (ind:short &i:ptr) 1:short)", {}},
    {"float_to_int_constant", "i = 2.75", {}, "(=:short (ind:short &i:ptr) 2:short)", {}},
    // float and double are single precision: each folded result is rounded to it
    {"float_sum_rounds",
     "i = 16777216.0 + 1.0 == 16777216.0",
     {},
     "(=:short (ind:short &i:ptr) 1:short)",
     {}},
    {"float_chain_rounds", "i = 0.1 + 0.2 == 0.3", {}, "(=:short (ind:short &i:ptr) 1:short)", {}},
    {"float_constant_rounds",
     "i = 16777217.0f == 16777216.0f",
     {},
     "(=:short (ind:short &i:ptr) 1:short)",
     {}},
    {"long_to_float_rounds",
     "i = (float)16777217L == 16777216.0",
     {},
     "(=:short (ind:short &i:ptr) 1:short)",
     {}},
    {"divide_by_zero_kept",
     "i = 1 / 0",
     {},
     "(=:short (ind:short &i:ptr) (/:short 1:short 0:short))",
     {"(10) Warning: Division by zero constant"}},
    {"float_remainder_refused",
     "d = 1.5 % 2.0",
     {},
     "",
     {"(10) Warning: Illegal constant operation  FLOAT"}},
    {"float_divide_by_zero", "d = 1.0 / 0.0", {}, "", {"(10) Warning: Division by zero constant"}},
};

// Keeps the folding rows in a suite of their own; the row type and the source around the
// expression are those of the expression tests.
class Fold : public ::testing::TestWithParam<ExprCase> {};

// A fold is seen by what is left in the dump: for 5 - (i + 3) the constants must have met as 5 - 3
// = 2, leaving 2 - i. The unfolded tree would be a different line and fail the check.
TEST_P(Fold, Tree) {
    const ExprCase& k = GetParam();
    // The options decide the width at which constants wrap: 0xFFFFu + 1 is 0 with a 16-bit int and
    // 65536 under -m-long.
    cctest::Run r = cctest::compile(cctest::expr_source(k), k.options);
    // Also guards against stray warnings: a fold that succeeds must add no message, while 1 / 0
    // must warn and still leave its division in the tree.
    EXPECT_EQ(r.messages(), k.messages) << k.expr;
    // Rows without a tree, such as the refused float remainder, are judged by their diagnostics.
    if (*k.tree) {
        EXPECT_TRUE(r.has_line(std::string(";   expr ") + k.tree)) << k.expr << "\n" << r.asm_text;
    }
}

// The table is read when the tests are registered, so a new row becomes a test without further
// code.
INSTANTIATE_TEST_SUITE_P(Cases, Fold, ::testing::ValuesIn(kFolds),
                         [](const auto& info) { return std::string(info.param.name); });

// Once an error has been reported, 2 + 3 is left as a sum and no longer counts as a constant, so
// the bound of b is refused. The bound of c is a single literal that needs no folding and still
// works.
TEST(FoldAfterError, ConstantsAreNoLongerFolded) {
    cctest::Run r = cctest::compile("int a = @;\nint b[2 + 3];\nint c[4];\n");
    EXPECT_EQ(r.messages(),
              (std::vector<std::string>{"(1) Error: Illegal character '@'",
                                        "(1) Error: Illegal constant integer expression",
                                        "(2) Error: Constant expression expected"}));
    // Shows that the unit is still processed after the errors: 4 elements of 2 bytes give size 8.
    EXPECT_TRUE(r.has_line("; global 'c' global [4]short size=8"));
}

// Calls the helpers directly, to pin edge values that would be awkward to reach through a dumped
// tree.
TEST(FoldHelpers, Log2AndTruncation) {
    // 1 gives -1, the same answer as the non-power 6, and not the exponent 0. A caller must handle
    // 1 by itself.
    EXPECT_EQ(ccomp::cc_log2(1), -1);
    EXPECT_EQ(ccomp::cc_log2(2), 1);
    // The top bit of 32 must count as a power of two, which fails if the argument is treated as a
    // negative number.
    EXPECT_EQ(ccomp::cc_log2(0x80000000u), 31);
    EXPECT_EQ(ccomp::cc_log2(6), -1);
    // Truncation keeps the low bits and then applies the sign of the kind: the low byte of 0x1FF
    // is 0xFF, which is -1 as char and 255 as uchar.
    EXPECT_EQ(ccomp::cc_truncate_to_kind(0x1FF, ccomp::TK_CHAR), -1);
    EXPECT_EQ(ccomp::cc_truncate_to_kind(0x1FF, ccomp::TK_UCHAR), 255);
    // The low 16 bits are 0x8000, whose top bit is the sign of a short.
    EXPECT_EQ(ccomp::cc_truncate_to_kind(0x18000, ccomp::TK_SHORT), -32768);
    EXPECT_EQ(ccomp::cc_float_bits(1.0), 0x3F800000u);
    EXPECT_EQ(ccomp::cc_float_bits(-2.5), 0xC0200000u);
    // 0.1 has no exact form; the repeating C digits round up, so the last digit is D.
    EXPECT_EQ(ccomp::cc_float_bits(0.1), 0x3DCCCCCDu);
    EXPECT_EQ(ccomp::cc_float_bits(1e39), 0x7F800000u);   // infinity
    // Below the smallest normal float the bits count steps of 2^-149: 0x116C2 is 71362 steps,
    // about 1e-40. Flushing to zero would fail here.
    EXPECT_EQ(ccomp::cc_float_bits(1e-40), 0x000116C2u);  // subnormal
}

}  // namespace
