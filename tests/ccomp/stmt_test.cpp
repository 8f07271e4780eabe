// Statement checks: loops, switch cases, labels, __asm operands, constant conditions, dead code.
#include <gtest/gtest.h>

#include "tests/ccomp/cc_fixture.h"

namespace {

// One row of the table: a body for f and what the compiler must say about it. The messages are
// compared as a whole list, while the dump lines only have to be present.
struct StmtCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* body;  // statements of f, on line 3
    // Passed to the compiler unchanged. Empty means its default warning level, at which "x = y"
    // used as a condition gives no message.
    std::vector<std::string> options;
    // The complete list in order of output; leaving it empty demands that the compiler says
    // nothing.
    std::vector<std::string> messages;
    // The default lets a row end after its messages. The blanks after the semicolon are part of
    // the expected line.
    std::vector<std::string> dump = {};  // lines that must be in the -dump text
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of StmtCase. It
// shows the row's name in failure reports instead of raw bytes.
void PrintTo(const StmtCase& k, std::ostream* os) { *os << k.name; }

const char* kPrelude =
    "int x, y, v[3]; void a(void); void b(void); int g(void);\n"
    "void f(void)\n";

// Some rows work as pairs. The two while_false rows differ only in -Ordc, which alone brings the
// removal. A case label directly after a false if stays, but the same label inside a braced block
// goes with the block. For the labels 2, 1, 1, 2 the expected error names 2: what counts is which
// label stands first, not which repeat is met first. In asm_five_operands v[1] is passed as an
// address, &v plus 2, because a short takes two bytes.
const StmtCase kCases[] = {
    {"do_false_keeps_body",
     "{ do { a(); } while (0); }",
     {"-w6", "-Ordc"},
     {"(3) Warning: Condition is always false"},
     {";   do 0:short", ";     {", ";       expr (call:void &a:ptr)"}},
    {"while_false_removed",
     "{ while (0) { x = 1; } }",
     {"-w6", "-Ordc"},
     {"(3) Warning: Condition is always false", "(3) Warning: Removed dead code"},
     {";     { removed"}},
    {"while_false_kept_without_rdc",
     "{ while (0) { x = 1; } }",
     {"-w6"},
     {"(3) Warning: Condition is always false"},
     {";     {"}},
    {"if_false_removes_then_part",
     "{ if (0) a(); else b(); }",
     {"-w6", "-Ordc"},
     {"(3) Warning: Condition is always false", "(3) Warning: Removed dead code"},
     {";     expr removed (call:void &a:ptr)", ";     expr (call:void &b:ptr)"}},
    {"if_true", "{ if (1) a(); }", {"-w6"}, {"(3) Warning: Condition is always true"}},
    {"dead_case_label_stays",
     "{ switch (x) { case 1: if (0) case 2: a(); } }",
     {"-w6", "-Ordc"},
     {"(3) Warning: Condition is always false"},
     {";           case 2"}},
    {"dead_block_with_case_removed",
     "{ switch (x) { case 1: if (0) { case 2: a(); } } }",
     {"-w6", "-Ordc"},
     {"(3) Warning: Condition is always false", "(3) Warning: Removed dead code"},
     {";           { removed"}},
    {"assignment_as_condition",
     "{ if (x = y) a(); }",
     {"-w6"},
     {"(3) Warning: Possibly incorrect assignment"}},
    {"assignment_hidden_at_level_4", "{ while (x = y) a(); }", {}, {}},
    {"empty_then_part", "{ if (x); }", {}, {"(3) Warning: Empty statment"}},
    {"duplicate_case",
     "{ switch (x) { case 1: a(); case 2: case 1: b(); } }",
     {},
     {"(3) Error: Duplicate case '1'"}},
    {"duplicate_default",
     "{ switch (x) { default: a(); case 3: default: b(); } }",
     {},
     {"(3) Error: Duplicate 'default'"}},
    {"first_repeated_label_is_reported",
     "{ switch (x) { case 2: case 1: case 1: case 2: a(); } }",
     {},
     {"(3) Error: Duplicate case '2'"}},
    {"repeated_default_before_repeated_case",
     "{ switch (x) { default: case 5: case 5: default: a(); } }",
     {},
     {"(3) Error: Duplicate 'default'"}},
    {"nested_switch_has_own_cases",
     "{ switch (x) { case 1: switch (y) { case 1: a(); } } }",
     {},
     {},
     {";   switch (ind:short &x:ptr)", ";         switch (ind:short &y:ptr)",
      ";             case 1"}},
    {"continue_in_switch",
     "{ switch (x) { case 1: break; continue; } }",
     {},
     {"(3) Error: Can't use continue here"}},
    {"continue_in_loop_in_switch", "{ for (;;) switch (x) { case 1: continue; } }", {}, {}},
    {"break_outside", "{ break; }", {}, {"(3) Error: Break must be used within loop"}},
    {"case_outside_switch", "{ case 4: a(); }", {}, {"(3) Error: Case must be used within switch"}},
    {"goto_forward_then_duplicate",
     "{ goto L; L: a(); L: b(); }",
     {},
     {"(3) Error: Duplicate label 'L'"}},
    {"goto_backward", "{ L: a(); goto L; }", {}, {}, {";   label _2", ";   goto _2"}},
    {"goto_undefined", "{ goto M; }", {}, {"(3) Error: Undefined label 'M'"}},
    {"goto_without_name", "{ goto 5; }", {}, {"(3) Error: Identifier expected"}},
    {"asm_five_operands",
     "{ __asm(\"nop\", 1, 2, x, v[1], 5); }",
     {},
     {},
     {";   asm \"nop\" 1:short 2:short &x:ptr (+:ptr &v:ptr 2:ptr) 5:short"}},
    {"asm_six_operands_dropped",
     "{ __asm(\"nop\", 1, 2, 3, 4, 5, 6); a(); }",
     {},
     {},
     {";   expr (call:void &a:ptr)"}},
    {"asm_operand_mismatch",
     "{ __asm(\"nop\", &x); a(); }",
     {},
     {"(3) Error: 'asm'-parameter mismatch"}},
    {"asm_missing_operand", "{ __asm(\"nop\", ); }", {}, {"(3) Error: Expression expected"}},
    {"asm_comma_expected", "{ __asm(\"nop\" 5); }", {}, {"(3) Error: ',' expected"}},
    {"do_without_while", "{ do a(); x = 1; }", {}, {"(3) Error: 'while' expected in do-loop"}},
    {"return_value_from_void",
     "{ return 1; }",
     {},
     {"(3) Error: Void function cannot return value"}},
    {"discarded_result", "{ g(); }", {"-w6"}, {"(3) Warning: Return value from 'g' discarded"}},
    {"stray_token_skipped",
     "{ ] a(); }",
     {},
     {"(3) Error: Expression expected"},
     {";   expr (call:void &a:ptr)"}},
    {"missing_condition", "{ while () a(); }", {}, {"(3) Error: Expression expected"}},
};

class Stmt : public ::testing::TestWithParam<StmtCase> {};

// Compiles one row and checks messages before dump; both are EXPECTs, so a wrong message doesn't
// hide a wrong dump.
TEST_P(Stmt, Messages) {
    const StmtCase& k = GetParam();
    cctest::Run r = cctest::compile(std::string(kPrelude) + k.body + "\n", k.options);
    EXPECT_EQ(r.messages(), k.messages) << k.body;
    // Rows without dump lines skip this loop, and extra lines in the output are not noticed.
    for (const std::string& line : k.dump)
        EXPECT_TRUE(r.has_line(line)) << line << "\n" << r.asm_text;
}

INSTANTIATE_TEST_SUITE_P(Cases, Stmt, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Return checks need a function with a value.
TEST(StmtReturn, ValueRules) {
    cctest::Run r = cctest::compile(
        "void a(void);\nint f(int k)\n{ if (k) return; return a(); }\nint h(void) { }\n");
    EXPECT_EQ(r.messages(),
              (std::vector<std::string>{"(3) Warning: No value specified in 'return' statement",
                                        "(3) Error: return expression of type void",
                                        "(4) Warning: Function 'h' should return a value"}));
}

// Local initialisers: scalars become assignments at the block's start, arrays a copy from a
// constant image under a new label; each is a statement of its own.
TEST(StmtInit, AutoInitialisers) {
    // Nothing but the initialisers and one assignment is in the block, so the frame offsets below
    // follow from x and v alone.
    cctest::Run r = cctest::compile(
        "int g(void);\nvoid f(void)\n{ int x = g(); int v[3] = {1, 2, 3}; x = v[0]; }\n");
    EXPECT_EQ(r.messages(), std::vector<std::string>{});
    // x is a two-byte short and sits at fp-2. The three shorts of v take six more bytes, which
    // puts v at fp-8.
    EXPECT_TRUE(r.has_line(";   expr (=:short (ind:short fp-2(x):ptr) (call:short &g:ptr))"))
        << r.asm_text;
    // L2 in the dump and _2 in the assembler text are the same label; the copy reads its three
    // words from there.
    EXPECT_TRUE(r.has_line(";   expr (struct=:ptr fp-8(v):ptr L2:ptr)")) << r.asm_text;
    EXPECT_TRUE(r.has_line("_2:")) << r.asm_text;
    EXPECT_TRUE(r.has_line("\tFDB\t$1,$2,$3")) << r.asm_text;
}

}  // namespace
