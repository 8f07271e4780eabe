// Expression trees: types, conversions, addresses and their messages.
#include "cc_fixture.h"
#include "expr_common.h"

namespace {

using cctest::ExprCase;

// Rows are matched against dumped trees, where a node reads (operator:type operands) and ind loads
// through an address. int is 16 bits by default and dumps as short, so arr[3] lies at byte 3 * 2 =
// 6 and sizeof arr is 20; -m-long makes int 32 bits, giving 40. struct S has no padding: c takes
// byte 0, m starts at 1 and the size is 3. In struct B the 3 bits of a come first, so b reads as
// bits5@3. The call to fa lists its arguments last first, the __pascal call to pf in written
// order.
const ExprCase kExprs[] = {
    // conversions
    {"char_compare_stays_narrow", "uc < 200", {}, "(<:short (ind:uchar &uc:ptr) 200:uchar)", {}},
    {"constant_on_left_takes_type", "200 > uc", {}, "(>:short 200:uchar (ind:uchar &uc:ptr))", {}},
    {"char_promoted_in_sum", "ch + ch", {},
     "(+:short (cast:short (ind:char &ch:ptr)) (cast:short (ind:char &ch:ptr)))", {}},
    {"no_promotion_keeps_char", "ch + ch", {"-Oni"},
     "(+:char (ind:char &ch:ptr) (ind:char &ch:ptr))", {}},
    {"no_promotion_mixed_char", "ch * uc", {"-Oni"},
     "(*:uchar (cast:uchar (ind:char &ch:ptr)) (ind:uchar &uc:ptr))", {}},
    {"long_widens_right", "l + i", {}, "(+:long (ind:long &l:ptr) (cast:long (ind:short &i:ptr)))",
     {}},
    {"long_widens_left", "i + l", {}, "(+:long (cast:long (ind:short &i:ptr)) (ind:long &l:ptr))",
     {}},
    {"unsigned_int_wins", "u + i", {},
     "(+:ushort (ind:ushort &u:ptr) (cast:ushort (ind:short &i:ptr)))", {}},
    {"unsigned_long_wins", "l * ul", {},
     "(*:ulong (cast:ulong (ind:long &l:ptr)) (ind:ulong &ul:ptr))", {}},
    {"float_to_double", "f * 2", {}, "(*:double (cast:double (ind:float &f:ptr)) 2:double)", {}},
    {"int_is_long_with_m_long", "ch + i", {"-m-long"},
     "(+:long (cast:long (ind:char &ch:ptr)) (ind:long &i:ptr))", {}},
    {"assignment_converts", "i = l", {"-w6"},
     "(=:short (ind:short &i:ptr) (cast:short (ind:long &l:ptr)))",
     {"(10) Warning: Cast may have lost accuracy"}},
    {"constant_cast_changes", "i = (char)300", {"-w6"}, "(=:short (ind:short &i:ptr) 44:short)",
     {"(10) Warning: Cast may have changed constant"}},
    {"short_short_mix_unsigned", "i == u", {},
     "(==:short (cast:ushort (ind:short &i:ptr)) (ind:ushort &u:ptr))", {}},
    {"conditional_balances", "i ? l : ch", {},
     "(?:long (ind:short &i:ptr) (ind:long &l:ptr) (cast:long (ind:char &ch:ptr)))", {}},
    {"pointer_compare_zero", "p == 0", {}, "(==:short (ind:ptr &p:ptr) 0:ptr)", {}},
    // pointers
    {"pointer_difference", "p - q", {},
     "(/:short (cast:short (-:ptr (ind:ptr &p:ptr) (ind:ptr &q:ptr))) 2:short)", {}},
    {"pointer_plus_int", "p + i", {},
     "(+:ptr (ind:ptr &p:ptr) (<<:short (ind:short &i:ptr) 1:short))", {}},
    {"int_plus_pointer", "1 + p", {}, "(+:ptr (ind:ptr &p:ptr) 2:short)", {}},
    {"pointer_add_assign", "p += 3", {}, "(+=:ptr (ind:ptr &p:ptr) 6:ptr)", {}},
    {"index_either_side", "i[p]", {},
     "(ind:short (+:ptr (ind:ptr &p:ptr) (cast:ptr (<<:short (ind:short &i:ptr) 1:short))))", {}},
    {"array_index_constant", "arr[3]", {}, "(ind:short (+:ptr &arr:ptr 6:ptr))", {}},
    {"member", "s.m", {}, "(ind:short (+:ptr &s:ptr 1:short))", {}},
    {"member_through_pointer", "ps->m", {}, "(ind:short (+:ptr (ind:ptr &ps:ptr) 1:short))", {}},
    {"bit_field_read", "bf.b", {}, "(bits5@3:ushort (+:ptr &bf:ptr 1:short))", {}},
    {"address_of", "p = &i", {}, "(=:ptr (ind:ptr &p:ptr) &i:ptr)", {}},
    {"dereference", "*cp", {}, "(ind:char (ind:ptr &cp:ptr))", {}},
    {"string_literal", "cp = \"ab\"", {}, "(=:ptr (ind:ptr &cp:ptr) L2:ptr)", {}},
    {"post_increment_pointer", "p++", {}, "(post++:ptr (ind:ptr &p:ptr) 2:short)", {}},
    {"pre_decrement_long", "--l", {}, "(-=:long (ind:long &l:ptr) 1:long)", {}},
    {"pre_increment_float", "++f", {}, "(+=:float (ind:float &f:ptr) 1:float)", {}},
    // sizeof
    {"sizeof_string", "i = sizeof \"abc\"", {}, "(=:short (ind:short &i:ptr) 4:short)", {}},
    {"sizeof_array", "i = sizeof arr", {}, "(=:short (ind:short &i:ptr) 20:short)", {}},
    {"sizeof_array_32", "i = sizeof arr", {"-m-long"}, "(=:long (ind:long &i:ptr) 40:long)", {}},
    {"sizeof_type", "i = sizeof(struct S)", {}, "(=:short (ind:short &i:ptr) 3:short)", {}},
    {"sizeof_parenthesised", "i = sizeof(arr)", {}, "(=:short (ind:short &i:ptr) 20:short)", {}},
    {"sizeof_function", "i = sizeof h", {}, "(=:short (ind:short &i:ptr) 2:short)",
     {"(10) Error: Illegal 'sizeof' operation"}},
    {"sizeof_bit_field", "i = sizeof bf.a", {}, "(=:short (ind:short &i:ptr) 2:short)",
     {"(10) Error: Illegal 'sizeof' operation"}},
    // calls
    {"call_pushes_last_first", "fa(1, 2)", {}, "(call:short &fa:ptr 2:char 1:short)",
     {"(10) Warning: Type mismatch in parameter 2 to function 'fa'"}},
    {"pascal_call_in_order", "pf(1, 2)", {}, "(call:short &pf:ptr 1:short 2:short)", {}},
    {"discarded_return_value", "pf(1, 2)", {"-w6"}, "",
     {"(10) Warning: Return value from 'pf' discarded"}},
    {"implicit_declaration", "i = undeclared(3)", {},
     "(=:short (ind:short &i:ptr) (call:short &undeclared:ptr 3:short))",
     {"(10) Warning: Function 'undeclared' implicitly declared 'int'"}},
    {"too_few_arguments", "i = fa(1)", {}, "(=:short (ind:short &i:ptr) (call:short &fa:ptr 1:short))",
     {"(10) Error: Inconsistent parameter count in function fa"}},
    {"too_many_arguments", "i = pf(1, 2, 3)", {},
     "(=:short (ind:short &i:ptr) (call:short &pf:ptr 1:short 2:short 3:short))",
     {"(10) Error: Inconsistent parameter count in function pf"}},
    {"first_noted_message_wins", "i = fa(1, 2, 3)", {}, "",
     {"(10) Warning: Type mismatch in parameter 2 to function 'fa'"}},
    {"wrong_argument_size", "i = fa(l, 2)", {}, "",
     {"(10) Error: Wrong size for parameter 1 of function fa"}},
    {"argument_type_mismatch", "i = fa(p, 2)", {}, "",
     {"(10) Warning: Type mismatch in parameter 1 to function 'fa'"}},
    {"void_argument", "i = fa(1, (void)2)", {}, "",
     {"(10) Error: Void parameter to function fa"}},
    {"call_of_non_function", "i(1)", {}, "",
     {"(10) Error: Function type expected", "(10) Error: Expression expected"}},
    // lvalues and qualifiers
    {"register_address", "p = &r", {}, "", {"(10) Error: Illegal operator on register variable 'r'"},
     "register int r;"},
    {"const_assignment", "kc = 2", {}, "", {"(10) Error: l-value is declared constant"}},
    {"const_local_post_increment", "k2++", {}, "", {"(10) Error: l-value is declared constant"},
     "const int k2 = 1;"},
    {"not_an_lvalue", "5 = i", {}, "", {"(10) Error: Lvalue required"}},
    {"address_of_bit_field", "p = &bf.a", {}, "",
     {"(10) Error: Illegal operator on bitfields",
      "(10) Warning: Conversion between incompatible types"}},
    {"address_of_array", "cp = &arr", {"-w6"}, "",
     {"(10) Warning: & operator on array ignored",
      "(10) Warning: Conversion between incompatible pointer types"}},
    {"unary_minus_unsigned", "i = -u", {}, "(=:short (ind:short &i:ptr) (cast:short (neg:ushort (ind:ushort &u:ptr))))",
     {"(10) Warning: Unary minus operator applied to unsigned type"}},
    {"unary_minus_unsigned_constant", "i = -5u", {}, "", {}},
    {"unary_minus_pointer", "-p", {}, "", {"(10) Error: Type mismatch"}},
    {"negated_shift_count", "i << -j", {}, "", {"(10) Warning: shift count is negated"}},
    {"struct_operand", "s + 1", {}, "",
     {"(10) Error: Illegal operation for struct/union", "(10) Error: Type mismatch"}},
    {"member_of_non_struct", "i.m", {}, "",
     {"(10) Error: struct/union member expected", "(10) Error: Expression expected"}},
    {"not_a_pointer", "*i", {}, "", {"(10) Error: Illegal pointer reference"}},
    {"pointer_times_int", "p * 2", {}, "", {"(10) Error: Type mismatch"}},
    {"undefined_identifier", "i = nothing", {}, "",
     {"(10) Error: Undefined identifier 'nothing'", "(10) Error: Expression expected"}},
    {"void_in_assignment", "i = (void)0", {}, "", {"(10) Error: Void is illegal with all types"}},
    {"complement_of_float", "~f", {}, "", {"(10) Error: Integer-valued type expected"}},
    {"cast_struct", "(int)s", {}, "",
     {"(10) Error: Illegal cast operation", "(10) Error: Expression expected"}},
};

// Adds nothing to its googletest base. A separate class gives these rows their own suite, apart
// from the other suites that also take ExprCase.
class Expr : public ::testing::TestWithParam<ExprCase> {};

// Wraps the row's expression in a full source, compiles it with the row's options, then checks the
// diagnostics and after them the dumped tree. Both checks are EXPECT, so a wrong message does not
// hide a wrong tree.
TEST_P(Expr, TreeAndMessages) {
    const ExprCase& k = GetParam();
    cctest::Run r = cctest::compile(cctest::expr_source(k), k.options);
    // The whole list is compared, so order and count matter, and a row with no messages demands a
    // silent compile.
    EXPECT_EQ(r.messages(), k.messages) << k.expr;
    // An empty tree string starts with its terminator, which makes the test false: such a row
    // checks its messages alone.
    if (*k.tree) {
        // The prefix is the one the dump gives an expression statement. On failure the expression
        // and the full output are printed, so the tree that was built can be read there.
        EXPECT_TRUE(r.has_line(std::string(";   expr ") + k.tree)) << k.expr << "\n" << r.asm_text;
    }
}

// Each row's name becomes the test name, so names must be unique within the table and use letters,
// digits and underscores, or googletest refuses them.
INSTANTIATE_TEST_SUITE_P(Cases, Expr, ::testing::ValuesIn(kExprs),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks the shared declarations against a second compiler, so that a slip in the prelude shows up
// here and not as odd messages in the table rows.
TEST(ExprCorpus, PreludeIsC89) {
    // Works on a copy, as the tables share the prelude. The keyword and its space are 9
    // characters; if it were gone from the prelude, find would return npos and replace would
    // throw.
    std::string prelude = cctest::kExprPrelude;
    // The prelude's own keyword is this compiler's: strip it for gcc.
    prelude.replace(prelude.find("__pascal "), 9, "");
    // The added function uses i and uc from the prelude, so their declarations must be usable and
    // not merely parse.
    EXPECT_TRUE(cctest::gcc_accepts(prelude + "int t(void) { i = uc < 200; return 0; }\n"));
}

// The first call to an undeclared function enters it for the whole unit, so the call in b finds a
// declaration although it stands in another function.
TEST(ExprScope, UndeclaredCallDeclaresForTheUnit) {
    cctest::Run r = cctest::compile(
        "int a(void) { return later(1); }\nint b(void) { return later(2); }\n");
    EXPECT_EQ(r.messages(),
              std::vector<std::string>{"(1) Warning: Function 'later' implicitly declared 'int'"});
    // The implied declaration has empty parentheses, as no parameters are known, and its int
    // result dumps as short.
    EXPECT_TRUE(r.has_line("; global 'later' extern fn()->short seg=text used"));
}

}  // namespace
