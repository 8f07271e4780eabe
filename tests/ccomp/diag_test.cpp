// Reporters: levels, repeats, the error limit, message paths and the arenas.
#include "cc_fixture.h"

namespace {

using ccomp::Cc;

// Drives the message reporters, the path helpers and the allocator directly on a bare compiler
// state, and checks error recovery through whole compilations. The direct tests build a Bench, set
// the line, level or token in c, call a function and then read err, out or the counters. The
// others hand source text to cctest::compile and compare the messages and exit code of the Run it
// returns. Repeats are judged against earlier messages of the same Cc, so a case that must start
// fresh builds its own Bench.
struct Bench {
    // Declaration order matters here: members are built from top to bottom, io is given err and
    // out, and c is given io. Moving c or io up would hand over objects that are not yet
    // constructed.
    kit::StringSink err, out;
    ccomp::CcIo io{err, out, nullptr, "/work/src"};
    Cc c{io};
    Bench() {
        c.source_name = "x.c";
        // A repeated message while the token is T_EOF ends the run with CcExit, so an ordinary
        // token is set to let repeats be dropped quietly.
        c.tok = ccomp::T_IDENT;
    }
};

TEST(Reporters, LineFormAndCounts) {
    Bench b;
    b.c.report_line = 7;
    // The number picks both the text and the kind: 52 counts as an error and 84 below as a
    // warning, whichever reporter function is called.
    ccomp::cc_error_args(b.c, 52, "zz");
    b.c.report_line = 8;
    // Message 84 shows from level 5 up, so the level is raised first and the result does not rest
    // on the default.
    b.c.opt.warn_level = 6;
    ccomp::cc_error(b.c, 84);
    EXPECT_EQ(b.err.text(),
              "\"/work/src/x.c\" (7) Error: Undefined identifier 'zz'\n"
              "\"/work/src/x.c\" (8) Warning: Possibly incorrect assignment\n");
    EXPECT_EQ(b.c.errors, 1);
    EXPECT_EQ(b.c.warnings, 1);
}

// The numbers sit at the edges of the level bands: 84 to 88 need level 5, 89 to 101 level 4, 102
// to 108 level 3, 109 to 118 level 2, and 119 to 131 level 1. A band moved by one number therefore
// fails at its edge.
TEST(Reporters, LevelThresholds) {
    // number, lowest level at which it shows
    const std::pair<int, int> cases[] = {{82, 6},  {84, 5},  {88, 5},  {89, 4},  {101, 4}, {102, 3},
                                         {108, 3}, {109, 2}, {118, 2}, {119, 1}, {131, 1}};
    for (auto [number, level] : cases)
        for (int l = 0; l <= 6; ++l) {
            // A new Bench for each pair keeps the repeat rule out of the result: the line stays 1
            // and the number recurs, so a shared state could drop a message that the level allows.
            Bench b;
            b.c.opt.warn_level = l;
            b.c.report_line = 1;
            ccomp::cc_error(b.c, number);
            // Shown means that some text reached err. For 89 the levels 0 to 3 must stay silent
            // and 4 to 6 must print.
            EXPECT_EQ(!b.err.text().empty(), l >= level) << number << " at level " << l;
        }
    Bench b;
    b.c.opt.warn_level = 0;
    ccomp::cc_error_args(b.c, 137, "f");
    EXPECT_EQ(b.c.errors, 1);  // fatal messages show at every level
}

// The reporters differ in what they treat as a repeat: cc_error_args drops an error after another
// error on the line, cc_error the same number, cc_error_args2 whatever follows a message there,
// and cc_error_at_line nothing. The calls share one line, so their order decides the totals.
TEST(Reporters, RepeatsOnOneLine) {
    Bench b;
    b.c.report_line = 3;
    ccomp::cc_error_args(b.c, 52, "a");
    ccomp::cc_error_args(b.c, 47, "b");   // another error on the same line: dropped
    ccomp::cc_error_args(b.c, 109, "c");  // warnings are never dropped by this reporter
    ccomp::cc_error(b.c, 51);
    ccomp::cc_error(b.c, 51);                  // same number again: dropped
    ccomp::cc_error_args2(b.c, 43, 1, "f");    // any message on the line: dropped
    ccomp::cc_error_at_line(b.c, 3, 47, "d");  // never dropped
    // Shown as errors are 52, the first 51, and 47 through cc_error_at_line. The 47 through
    // cc_error_args, the second 51 and 43 leave the count alone.
    EXPECT_EQ(b.c.errors, 3);
    EXPECT_EQ(b.c.warnings, 1);
    b.c.report_line = 0;
    ccomp::cc_error_args(b.c, 52, "e");
    ccomp::cc_error_args(b.c, 52, "e");  // line 0 is never a repeat here
    EXPECT_EQ(b.c.errors, 5);
    // after a warning an error on its line shows, and a further message there is dropped
    for (int reporter = 0; reporter < 3; ++reporter) {
        Bench w;
        w.c.report_line = 4;
        ccomp::cc_error_args2(w.c, 103, 1, "f");
        if (reporter == 0) ccomp::cc_error_args2(w.c, 43, 2, "f");
        if (reporter == 1) ccomp::cc_error_args(w.c, 13, "f");
        if (reporter == 2) ccomp::cc_error_fmt(w.c, 43, 2, "f");
        // The arguments differ from the earlier call, 3 instead of 2, so the drop rests on the
        // line and not on equal text.
        ccomp::cc_error_args2(w.c, 43, 3, "f");
        ccomp::cc_error_args2(w.c, 103, 3, "f");
        EXPECT_EQ(w.c.warnings, 1) << reporter;
        EXPECT_EQ(w.c.errors, 1) << reporter;
    }
}

// At the end of input no further token can move the parser on, so a repeat there throws instead of
// being dropped. The code 1 equals the one error already shown.
TEST(Reporters, RepeatAtEndOfInputStops) {
    Bench b;
    b.c.report_line = 9;
    b.c.tok = ccomp::T_EOF;
    ccomp::cc_error(b.c, 51);
    try {
        ccomp::cc_error(b.c, 51);
        // FAIL returns from the test, so this line is reached only if the second call came back
        // normally.
        FAIL() << "no stop";
    } catch (const ccomp::CcExit& e) {
        EXPECT_EQ(e.code, 1);
    }
}

// Each pass uses a new line, so no error is dropped as a repeat and the count equals i. The call
// that brings it to 100 prints the limit message and throws with that count as the code.
TEST(Reporters, ErrorLimit) {
    Bench b;
    try {
        for (int i = 1; i <= 100; ++i) {
            b.c.report_line = i;
            ccomp::cc_error(b.c, 51);
        }
        FAIL() << "no stop";
    } catch (const ccomp::CcExit& e) {
        EXPECT_EQ(e.code, 100);
    }
    // The limit text starts with two line breaks of its own, so the usual prefix stands alone on
    // its line. The (100) also shows that the stop came at the hundredth call and not before.
    EXPECT_NE(b.err.text().find("\"/work/src/x.c\" (100) Error: \n\nProgram terminated due to "
                                "maximum error count\n"),
              std::string::npos);
}

// An internal error is an error line on standard error like the others: at the statement being
// compiled, else at the line read up to; standard output stays clean.
TEST(Reporters, InternalErrorIsAnErrorLine) {
    Bench b;
    // With in_statement still unset the line comes from input_line, hence (12). Once it is set,
    // stmt_line replaces it and a further line gives the statement's line and column.
    b.c.input_line = 12;
    ccomp::cc_internal_error(b.c, ccomp::kCiAlignKind);
    b.c.in_statement = true;
    b.c.stmt_line = 9;
    b.c.stmt_col = 4;
    ccomp::cc_internal_error(b.c, ccomp::kCiNoOperand);
    EXPECT_EQ(b.err.text(),
              "\"/work/src/x.c\" (12) Error: Internal Error (CI 13)\n"
              "\"/work/src/x.c\" (9) Error: Internal Error (CI 19)\n"
              "Statement line:9, column:4\n");
    EXPECT_EQ(b.out.text(), "");
    // Internal errors add to the same counter as ordinary ones, and that counter feeds the exit
    // code.
    EXPECT_EQ(b.c.errors, 2);
}

// A void value or an aggregate where a scalar is wanted is the compiler's own message on standard
// error at its line, not an internal error on standard output.
TEST(Messages, ValueOfTheWrongKind) {
    struct Case {
        const char* code;
        const char* message;
    } cases[] = {
        {"int y = v();", "(5) Error: Void is illegal with all types"},
        {"x = v();", "(5) Error: Void is illegal with all types"},
        {"if (v()) x = 1;", "(5) Error: Void is illegal with all types"},
        {"while (v()) x = 1;", "(5) Error: Void is illegal with all types"},
        {"do x = 1; while (v());", "(5) Error: Void is illegal with all types"},
        {"for (; v();) x = 1;", "(5) Error: Void is illegal with all types"},
        {"x = v() ? 1 : 2;", "(5) Error: Void is illegal with all types"},
        {"x = !v();", "(5) Error: Void is illegal with all types"},
        {"x = v() || x;", "(5) Error: Void is illegal with all types"},
        {"switch (v()) { default: x = 1; }", "(5) Error: Void is illegal with all types"},
        {"x = (int)v();", "(5) Error: Void is illegal with all types"},
        {"if (s) x = 1;", "(5) Error: Illegal operation for struct/union"},
        {"for (; s;) x = 1;", "(5) Error: Illegal operation for struct/union"},
        {"x = s ? 1 : 2;", "(5) Error: Illegal operation for struct/union"},
        {"x = !s;", "(5) Error: Illegal operation for struct/union"},
        {"x = x && s;", "(5) Error: Illegal operation for struct/union"},
        {"switch (s) { default: x = 1; }", "(5) Error: Illegal operation for struct/union"},
        {"switch (f) { default: x = 1; }", "(5) Error: Integer-valued type expected"},
        {"x %= f;", "(5) Error: Integer-valued type expected"},
        {"f <<= 1;", "(5) Error: Integer-valued type expected"},
        {"x ^= 1.5;", "(5) Error: Integer-valued type expected"},
        {"p += 1.5;", "(5) Error: Integer-valued type expected"},
        {"p -= f;", "(5) Error: Integer-valued type expected"},
        {"p += p;", "(5) Error: Integer-valued type expected"},
        {"x += p;", "(5) Error: Integer-valued type expected"},
        {"p = p + 1.5;", "(5) Error: Integer-valued type expected"},
        {"x = f + p;", "(5) Error: Integer-valued type expected"},
    };
    for (const Case& k : cases) {
        cctest::Run r =
            cctest::compile(std::string("void v(void) {}\nstruct S { int a; } s;\nfloat f;\nint "
                                        "t(void) { int x = 0, *p = &x;\n") +
                            k.code + "\n return x;\n}\n");
        // The whole list is compared, so a second message caused by the first fails the case too.
        EXPECT_EQ(r.messages(), std::vector<std::string>{k.message}) << k.code;
        EXPECT_EQ(r.err.find("Internal Error"), std::string::npos) << k.code << "\n" << r.err;
        EXPECT_NE(r.exit, 0) << k.code;
    }
}

// Backslashes become slashes, runs of them shrink to one, and "." and ".." are resolved. A leading
// slash or a drive letter makes a name absolute, so cwd is left off: "D:\dir\x.c" under /home/u/p
// gives "D:/dir/x.c". A name of one space is joined like an ordinary one.
TEST(Paths, AbsoluteSourcePath) {
    struct Case {
        const char* cwd;
        const char* name;
        const char* shown;
    } cases[] = {
        {"C:\\w", "sub/../x.c", "C:/w/x.c"},          {"/home/u/p", "sub/../x.c", "/home/u/p/x.c"},
        {"/home/u/p", "/abs/./x.c", "/abs/x.c"},      {"/home/u/p", "D:\\dir\\x.c", "D:/dir/x.c"},
        {"/home/u/p", "a\\\\b.c", "/home/u/p/a/b.c"}, {"/home/u/p", " ", "/home/u/p/ "},
    };
    for (const auto& k : cases) {
        Bench b;
        // The directory is changed after c was built, so this relies on c reading it through io at
        // the time of the call.
        b.io.cwd = k.cwd;
        EXPECT_EQ(ccomp::cc_abs_source_path(b.c, k.name), k.shown) << k.name;
    }
    Bench b;
    // The surrounding quotes are kept and no directory is added: "." vanishes and "b/.." cancels
    // out.
    EXPECT_EQ(ccomp::cc_canonical_path(b.c, "\"a/./b/../c.h\""), "\"a/c.h\"");
}

// Callers refer to messages by index, so one inserted or lost entry shifts those after it. These
// samples along the table notice such a shift.
TEST(Messages, Table) {
    EXPECT_STREQ(ccomp::cc_messages[0], "Illegal operator on register variable '%s'");
    EXPECT_STREQ(ccomp::cc_messages[81], "Unexpected end of file in comment started at line %d");
    EXPECT_STREQ(ccomp::cc_messages[102], "Escape ignored in sequence '\\%s'");
    EXPECT_STREQ(ccomp::cc_messages[128], "Illegal constant operation  %s");
    EXPECT_STREQ(ccomp::cc_messages[143], "\n\nProgram terminated due to maximum error count");
    EXPECT_STREQ(ccomp::cc_messages[152], "\"%s\", line %d: ");
    // Some texts occur at two indexes. The macro compares characters, so the entries need not
    // share one pointer.
    EXPECT_STREQ(ccomp::cc_messages[39], ccomp::cc_messages[27]);
    EXPECT_STREQ(ccomp::cc_messages[80], ccomp::cc_messages[36]);
    EXPECT_STREQ(ccomp::cc_messages[146], ccomp::cc_messages[140]);
}

TEST(Arena, AllocationRules) {
    Bench b;
    auto* a = static_cast<char*>(ccomp::cc_alloc(b.c, 6));
    auto* a2 = static_cast<char*>(ccomp::cc_alloc(b.c, 6));
    // Sizes are rounded up to a multiple of 8: 6 becomes 8, so neighbours in a block lie 8 bytes
    // apart.
    EXPECT_EQ(a2 - a, 8);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    EXPECT_EQ(a[0], 0);
    // A request that does not fit starts a new block.
    ccomp::cc_alloc(b.c, 32768 - 64);
    // The two small requests took 16 bytes and the large one 32704, which leaves at most 48 of
    // 32768. So 100 cannot fit, and the next request follows it in the new block at 104, which is
    // 100 rounded up.
    auto* big = static_cast<char*>(ccomp::cc_alloc(b.c, 100));
    auto* next = static_cast<char*>(ccomp::cc_alloc(b.c, 8));
    EXPECT_EQ(next - big, 104);
    // Requests above the block size are served.
    auto* huge = static_cast<char*>(ccomp::cc_alloc(b.c, 100000));
    // Writing the last byte shows that the full size is usable, not just a pointer returned.
    huge[99999] = 1;
    b.c.global_count = 0;
    EXPECT_NE(ccomp::cc_alloc(b.c, 4), nullptr);  // the function arena
}

// Broken programs: what is missing is said once, the rest compiles without follow-on messages,
// and the exit code (the build summary's count) is the number of errors shown.
struct RecoveryCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* source;
    std::vector<std::string> messages;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RecoveryCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const RecoveryCase& k, std::ostream* os) { *os << k.name; }

const RecoveryCase kRecoveries[] = {
    {"too_many_initializers_in_a_function",
     "int f(void) {\n    int a[3] = {1, 2, 3, 4};\n    return a[0];\n}\n",
     {"(2) Error: Too many initializers"}},
    {"too_many_in_an_inner_list",
     "int f(void) {\n    int a[2][2] = {{1, 2, 3}, {4}};\n    return a[0][0];\n}\n",
     {"(2) Error: Too many initializers"}},
    {"initialiser_without_its_brace",
     "int f(void) {\n    int a[2] = {1, 2;\n    return a[0];\n}\n",
     {"(2) Error: '}' expected"}},
    {"block_without_brace_before_a_function",
     "int s;\nint sum(int n) {\n    int i;\n    for (i = 0; i < n; i++) {\n        s += i;\n"
     "    return s;\n}\n\nint twice(int v) {\n    int r = v * 2;\n    return r;\n}\n"
     "int main(void) { return twice(sum(3)); }\n",
     {"(9) Error: '}' expected"}},
    {"block_without_brace_before_declarations",
     "int s;\nvoid add(int n) {\n    if (n) {\n        s += n;\n}\nint g = 3;\nstruct P { int x; "
     "};\n"
     "char buf[4];\nint main(void) { struct P p; p.x = g; add(p.x); return buf[0]; }\n",
     {"(6) Error: '}' expected"}},
    {"block_without_brace_at_the_end",
     "int f(int x) {\n    while (x) {\n        x--;\n    return x;\n",
     {"(4) Error: '}' expected"}},
    {"struct_without_brace_before_a_function",
     "struct S {\n    int a;\n    int b;\n\nint main(void) {\n    struct S s;\n    s.b = 1;\n"
     "    return s.b;\n}\n",
     {"(5) Error: '}' expected"}},
    {"struct_without_brace_at_the_end", "struct S {\n    int a;\n", {"(2) Error: '}' expected"}},
    {"block_without_brace_before_an_indented_declaration",
     "int s;\nvoid add(int n) {\n    if (n) {\n        s += n;\n}\n    int g = 3; /* } */\n"
     "    char *m = \"}\";\nint main(void) { add(g); return m[0]; }\n",
     {"(6) Error: '}' expected"}},
    {"declaration_after_a_statement_in_the_first_column",
     "int f(int x) {\n    int y = 1;\n    y = y + x;\nint k = 2;\n    k += y;\n    return k;\n}\n"
     "int g(void) { return f(1); }\n",
     {"(4) Error: Declaration after a statement (declarations come first in a block)"}},
    {"declaration_after_a_statement_in_an_inner_block",
     "int f(int x) {\n    if (x) {\n        x++;\n        static char t[2] = {'{', 0};\n"
     "        return t[0];\n    }\n    return x;\n}\n",
     {"(4) Error: Declaration after a statement (declarations come first in a block)"}},
    {"register_declarations_after_a_statement_said_once",
     "int f(int x) {\n    x++;\n    register int r = x;\n    auto int a = r;\n    return a;\n}\n",
     {"(3) Error: Declaration after a statement (declarations come first in a block)"}},
    {"broken_expression_skips_its_statement",
     "int f(int x) {\n    int y = 1;\n    y = (x + ) * 3 + y;\n    return y;\n}\n",
     {"(3) Error: Identifier expected"}},
    {"broken_operand_said_once_wherever_it_sits",
     "int g(int a, int b);\nint f(int x) {\n    int a[2];\n    x = g(x, (x * ) - 1);\n"
     "    a[x + ] = 1;\n    if ((x - ) > 2) x = 0;\n    return x ? (x / ) : 1;\n}\n",
     {"(4) Error: Identifier expected", "(5) Error: Identifier expected",
      "(6) Error: Identifier expected", "(7) Error: Identifier expected"}},
};

class Recovery : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(Recovery, SaysWhatIsMissingAndCountsWhatItSays) {
    const RecoveryCase& k = GetParam();
    cctest::Run r = cctest::compile(k.source);
    EXPECT_EQ(r.messages(), k.messages);
    int errors = 0;
    // The comparison yields 0 or 1, so warnings add nothing. The case with four broken operands
    // must end with exit code 4.
    for (const std::string& m : r.messages()) errors += m.find(") Error: ") != std::string::npos;
    EXPECT_EQ(r.exit, errors);
}

// The lambda replaces the default numeric suffix with the case's name, so a single case can be
// picked by a test filter.
INSTANTIATE_TEST_SUITE_P(Cases, Recovery, ::testing::ValuesIn(kRecoveries),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
