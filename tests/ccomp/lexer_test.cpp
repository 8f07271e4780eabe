// Source reader and lexer: constants, literals, comments, line markers and pragmas.
#include "cc_fixture.h"
#include "expr_common.h"

namespace {

using cctest::ExprCase;

const ExprCase kTokens[] = {
    {"int_constant", "32767", {}, "32767:short", {}},
    {"long_by_value", "32768", {}, "32768:long", {}},
    {"hex_is_unsigned", "0x8000", {}, "32768:ushort", {}},
    {"octal_is_unsigned", "0100000", {}, "32768:ushort", {}},
    {"unsigned_long_by_value", "65536U", {}, "65536:ulong", {}},
    {"long_suffix", "10L", {}, "10:long", {}},
    {"unsigned_long_suffix", "1lu", {}, "1:ulong", {}},
    {"big_is_unsigned_long", "0x80000000", {}, "-2147483648:ulong", {}},
    {"int_is_long_with_m_long", "100", {"-m-long"}, "100:long", {}},
    {"bare_hex_prefix", "0x", {}, "0:short", {}},
    {"char_octal_escape", "'\\377'", {}, "-1:short", {}},
    {"char_hex_escape", "'\\x41'", {}, "65:short", {}},
    {"char_simple_escape", "'\\n' + '\\t'", {}, "19:short", {}},
    {"char_unknown_escape",
     "'\\q'",
     {"-w6"},
     "113:short",
     {"(10) Warning: Escape ignored in sequence '\\q'"}},
    {"hex_escape_without_digits",
     "'\\x'",
     {"-w6"},
     "0:short",
     {"(10) Warning: \\x not followed by hex character"}},
    {"float_constant", "d = 2.5e2", {}, "(=:double (ind:double &d:ptr) 250:double)", {}},
    {"float_without_integer_part", "d = .5", {}, "(=:double (ind:double &d:ptr) 0.5:double)", {}},
    {"float_suffix", "d = 1.5f", {}, "(=:double (ind:double &d:ptr) 1.5:double)", {}},
    // double is single precision too: a constant rounds once, to nearest even
    {"double_constant_rounds",
     "i = 16777217.0 == 16777216.0",
     {},
     "(=:short (ind:short &i:ptr) 1:short)",
     {}},
    {"double_constant_tie_up",
     "i = 16777219.0 == 16777220.0",
     {},
     "(=:short (ind:short &i:ptr) 1:short)",
     {}},
    // just above a tie between two floats: rounded straight to float, not through a double
    {"constant_rounds_once",
     "i = 1.0000000596046447753906251 == 1.00000012f",
     {},
     "(=:short (ind:short &i:ptr) 1:short)",
     {}},
    {"negative_exponent", "d = 25e-1", {}, "(=:double (ind:double &d:ptr) 2.5:double)", {}},
    {"huge_exponent", "d = 1e1500", {}, "", {"(10) Error: Illegal floating-point constant"}},
    {"octal_then_decimal", "08", {}, "", {"(10) Error: Unexpected symbol '8' found"}},
    {"comment_with_two_stars", "/* x **/ i", {}, "(ind:short &i:ptr)", {}},
    {"joined_strings",
     "i = sizeof \"ab\"\n \"cd\"",
     {},
     "(=:short (ind:short &i:ptr) 5:short)",
     {}},
    {"string_escapes", "i = sizeof \"a\\0b\\x41\"", {}, "(=:short (ind:short &i:ptr) 5:short)", {}},
    {"backslash_outside_literal", "i = j \\ i", {}, "", {"(10) Error: Illegal character '\\'"}},
    {"unterminated_string",
     "cp = \"abc",
     {},
     "",
     {"(10) Error: Unterminated string constant", "(11) Error: Unexpected symbol 'return' found"}},
    {"unterminated_char",
     "i = 'ab'",
     {},
     "",
     {"(10) Error: Unterminated string or character constant", "(10) Error: Expression expected"}},
    {"keywords_are_case_sensitive", "i = Int", {}, "", {"(10) Error: Undefined identifier 'Int'"}},
    {"dollar_in_identifier",
     "i = a$b",
     {},
     "(=:short (ind:short &i:ptr) (ind:short fp-2(a$b):ptr))",
     {},
     "int a$b;"},
};

// Separate suite for the token rows, which reuse ExprCase because a constant is most easily seen
// as the tree of a one-token expression.
class Token : public ::testing::TestWithParam<ExprCase> {};

// The lexer is tested through the whole compiler: the type and value it gave a token are read from
// the dumped leaf, for example 32768:long.
TEST_P(Token, Tree) {
    const ExprCase& k = GetParam();
    cctest::Run r = cctest::compile(cctest::expr_source(k), k.options);
    EXPECT_EQ(r.messages(), k.messages) << k.expr;
    if (*k.tree) {
        EXPECT_TRUE(r.has_line(std::string(";   expr ") + k.tree)) << k.expr << "\n" << r.asm_text;
    }
}

// Row names serve as test names here too, so a failing constant can be run alone by filter.
INSTANTIATE_TEST_SUITE_P(Cases, Token, ::testing::ValuesIn(kTokens),
                         [](const auto& info) { return std::string(info.param.name); });

// Compiles preprocessed text given as it is (no cpp run).
cctest::Run compile_i(const std::string& text, std::vector<std::string> options = {}) {
    // The stem names both files of the run, so input and output lie side by side under the current
    // test's name.
    std::string stem = cctest::test_stem();
    cctest::write_file(stem + ".i", text);
    // The final order is -dump, the caller's options, input, output. The two file names must come
    // last and in that order. options is taken by value, so the caller's list is untouched.
    options.insert(options.begin(), "-dump");
    options.push_back(stem + ".i");
    options.push_back(stem + ".s");
    cctest::Run r = cctest::run_args(options);
    // Read after the run, since the run writes this file; failing checks print the text.
    r.asm_text = cctest::read_file(stem + ".s");
    return r;
}

// Feeds hand-written markers and checks which file and line each later error is given.
TEST(LineMarkers, EveryFormThatGccWrites) {
    std::string dir = cctest::work_dir();
    // The files named by markers have to exist, because a marker whose file cannot be opened ends
    // the run. Their content plays no part in the expected messages.
    cctest::write_file(dir + "/marked.c", "x\n");
    cctest::write_file(dir + "/marked.h", "x\n");
    std::string text = "# 0 \"" + dir +
                       "/marked.c\"\n"
                       "# 0 \"<built-in>\"\n"
                       "# 0 \"<command-line>\"\n"
                       "# 1 \"<command-line>\"\n"
                       "# 1 \"" +
                       dir +
                       "/marked.c\"\n"
                       "# 1 \"" +
                       dir +
                       "/marked.h\" 1 3 4\n"
                       "int a = @;\n"
                       "# 3 \"" +
                       dir +
                       "/marked.c\" 2\n"
                       "\n"
                       "int b = @;\n"
                       "#line 40\n"
                       "int c = @;\n"
                       "# 7 \"" +
                       dir +
                       "/sub/../marked.c\"\n"
                       "int d = @;\n";
    cctest::Run r = compile_i(text);
    // Compares the raw error text, because the quoted path matters here and messages() leaves it
    // out. The path written with sub/.. must come out as plain marked.c. The follow-up about the
    // constant expression appears for a alone, not again for b, c or d.
    EXPECT_EQ(r.err, "\"" + dir +
                         "/marked.h\" (1) Error: Illegal character '@'\n"
                         "\"" +
                         dir +
                         "/marked.h\" (1) Error: Illegal constant integer expression\n"
                         "\"" +
                         dir +
                         "/marked.c\" (4) Error: Illegal character '@'\n"
                         "\"" +
                         dir +
                         "/marked.c\" (40) Error: Illegal character '@'\n"
                         "\"" +
                         dir + "/marked.c\" (7) Error: Illegal character '@'\n");
    // The exit code equals the number of errors: two for a and one each for b, c and d.
    EXPECT_EQ(r.exit, 5);
}

// The same bookkeeping with markers from a real preprocessor run, which must lead into the header
// and back out.
TEST(LineMarkers, RealCppOutputWithInclude) {
    std::string dir = cctest::work_dir();
    cctest::write_file(dir + "/inc_part.h", "int from_header;\nint bad = ;\n");
    std::string stem = cctest::test_stem();
    cctest::write_file(stem + ".c", "#include \"inc_part.h\"\nint after;\nint z = @;\n");
    // ASSERT, because without the preprocessed file there is nothing to compile and the later
    // checks would only add noise.
    ASSERT_TRUE(cctest::preprocess(stem + ".c", stem + ".i"));
    // Calls run_args directly, as the .i file is already in place and no dump is needed.
    cctest::Run r = cctest::run_args({stem + ".i", stem + ".s"});
    EXPECT_EQ(r.err, "\"" + dir +
                         "/inc_part.h\" (2) Error: Illegal constant integer expression\n"
                         "\"" +
                         stem + ".c\" (3) Error: Illegal character '@'\n");
    EXPECT_EQ(r.exit, 2);
}

// The exit code is 2 although there is a single message, so here it is not the error count.
TEST(LineMarkers, MissingNamedFileEndsWith2) {
    cctest::Run r = compile_i("# 1 \"/nonexistent/dir/x.c\"\nint a;\n");
    EXPECT_EQ(r.exit, 2);
    // The line is 0, as the failure comes from the marker before any source line has been counted.
    EXPECT_EQ(r.messages(),
              std::vector<std::string>{"(0) Error: Can't open input file '/nonexistent/dir/x.c'"});
}

// A line of more than 600 characters must reach the lexer in one piece: a cut would shorten the
// string or break its quotes.
TEST(Lines, LongLinesAreReadWhole) {
    std::string big(600, 'x');
    std::string text = "int f(void) { return sizeof \"" + big + "\"; }\nint a = @;\n";
    cctest::Run r = compile_i(text);
    // 600 characters and the final zero make 601.
    EXPECT_TRUE(r.has_line(";   return 601:short")) << r.asm_text;
    // Guards the index below, which would be out of range on an empty list.
    ASSERT_FALSE(r.messages().empty());
    EXPECT_EQ(r.messages()[0], "(2) Error: Illegal character '@'");
}

// The carriage returns must raise no message of their own. The byte 0xFF is reported in hex and as
// an unsigned value, then skipped, so the initialiser 1 before it still stands.
TEST(Lines, CrLfAndHighBytes) {
    cctest::Run r = compile_i("int a;\r\nint b = 1 \xff;\r\nint c = @;\r\n");
    EXPECT_EQ(r.messages(),
              (std::vector<std::string>{"(2) Error: Illegal character '0xFF'",
                                        "(3) Error: Illegal character '@'",
                                        "(3) Error: Illegal constant integer expression"}));
}

// The message carries the line where the comment opened, not the last line of the text, which is
// where the end was met.
TEST(Lines, CommentOpenAtEnd) {
    cctest::Run r = compile_i("int a;\n/* open\nint b;\n");
    EXPECT_EQ(r.messages(), std::vector<std::string>{
                                "(2) Error: Unexpected end of file in comment started at line 2"});
}

TEST(Lines, LineCommentIsTwoSlashes) {
    cctest::Run r = compile_i("int i = 4 // 2;\n");
    // Only the first message is pinned below, so the list must not be empty; what follows it is
    // left open.
    ASSERT_FALSE(r.messages().empty());
    EXPECT_EQ(r.messages()[0], "(1) Error: Identifier expected");
}

TEST(Lines, UnknownDirective) {
    cctest::Run r = compile_i("#ident \"x\"\nint a;\n");
    EXPECT_EQ(r.messages(), std::vector<std::string>{"(0) Error: Unknown '#'-directive"});
}

struct PragmaCase {
    const char* name;
    const char* text;
    std::vector<std::string> messages;
    const char* dump;
};

// googletest finds this overload through the argument's namespace and prints the row's name;
// otherwise it would print the raw bytes of the struct.
void PrintTo(const PragmaCase& k, std::ostream* os) { *os << k.name; }

const PragmaCase kPragmas[] = {
    {"code_far",
     "#pragma CODE_SEG far banked\nint f(void) { return 0; }\n",
     {},
     "; global 'f' global fn(void)->short far seg=banked defined"},
    {"code_near_again",
     "#pragma CODE_SEG far banked\n#pragma code_seg mytext\nint f(void) { return 0; }\n",
     {},
     "; global 'f' global fn(void)->short seg=mytext defined"},
    {"code_near_word",
     "#pragma TEXT near fast\nint f(void);\n",
     {},
     "; global 'f' extern fn(void)->short seg=fast"},
    {"code_default",
     "#pragma CODE_SECTION other\n#pragma CODE_SEG default\nint f(void);\n",
     {},
     "; global 'f' extern fn(void)->short seg=text"},
    {"data_far_refused",
     "#pragma DATA_SEG far x\n",
     {"(1) Warning: 'near' or 'far' segment names are not allowed, pragma ignored"},
     ""},
    {"far_default_refused",
     "#pragma CODE_SEG far default\n",
     {"(1) Warning: 'near' or 'far' segment names are not allowed, pragma ignored"},
     ""},
    {"unknown_pragma", "#pragma FOO bar\n", {"(1) Warning: unrecognised #pragma ignored"}, ""},
    {"missing_segment", "#pragma BSS\n", {"(1) Warning: illegal segment name, pragma ignored"}, ""},
    {"other_segments",
     "#pragma DATA_SEG d1\n#pragma CONST_SEG c1\n#pragma STRING_SEG s1\n",
     {},
     ""},
    {"pragma_inside_function",
     "int f(void) {\n#pragma TEXT x\n return 0; }\n",
     {"(2) Error: Unknown '#'-directive"},
     ""},
};

class Pragma : public ::testing::TestWithParam<PragmaCase> {};

TEST_P(Pragma, Effect) {
    const PragmaCase& k = GetParam();
    cctest::Run r = compile_i(k.text);
    EXPECT_EQ(r.messages(), k.messages);
    if (*k.dump) {
        EXPECT_TRUE(r.has_line(k.dump)) << r.asm_text;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Pragma, ::testing::ValuesIn(kPragmas),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Runs the lexer alone on a text, with diagnostics and output going to string sinks. Members are
// built in declaration order, and io needs err and out while c needs io, so this order must stay.
struct LexBench {
    kit::StringSink err, out;
    ccomp::CcIo io{err, out, nullptr, {}};
    ccomp::Cc c{io};
    explicit LexBench(const std::string& text) {
        // The input has to be set before the lexer is initialised and asked for a token.
        c.input = text;
        c.input_is_stdin = true;
        ccomp::cc_types_setup(c);
        ccomp::cc_lex_init(c);
        // Reads the first token, so a test can look at c.tok at once and calls cc_next_token to go
        // on to the second.
        ccomp::cc_next_token(c);
    }
};

// Token columns are indexes from 0 with the end one past the last character, while remembered
// punctuation is stored as line and column counted from 1. The two must not be mixed.
TEST(Positions, TokenStartEndAndRememberedPunctuation) {
    LexBench b("  abc + 12;\n\tx)\n");
    EXPECT_EQ(b.c.tok, ccomp::T_IDENT);
    EXPECT_EQ(b.c.tok_text, "abc");
    EXPECT_EQ(b.c.tok_line0, 1);
    EXPECT_EQ(b.c.tok_col0, 2);  // index of the first character
    EXPECT_EQ(b.c.tok_col1, 5);  // index after the last
    ccomp::cc_next_token(b.c);
    EXPECT_EQ(b.c.tok, ccomp::T_PLUS);
    EXPECT_EQ(b.c.tok_col0, 6);
    ccomp::cc_next_token(b.c);
    EXPECT_EQ(b.c.tok, ccomp::T_ICONST);
    EXPECT_EQ(b.c.ival, 12);
    ccomp::cc_next_token(b.c);
    EXPECT_EQ(b.c.tok, ccomp::T_SEMI);
    EXPECT_EQ(b.c.pos_semi[0], 1);
    // The semicolon has index 10 in the line, after two spaces, "abc + " and "12".
    EXPECT_EQ(b.c.pos_semi[1], 11);  // counted from 1
    ccomp::cc_next_token(b.c);
    EXPECT_EQ(b.c.tok_line0, 2);
    // The tab before x counts as one column and is not expanded.
    EXPECT_EQ(b.c.tok_col0, 1);
    ccomp::cc_next_token(b.c);
    EXPECT_EQ(b.c.tok, ccomp::T_RPAREN);
    EXPECT_EQ(b.c.pos_rparen[0], 2);
    EXPECT_EQ(b.c.pos_rparen[1], 3);
    ccomp::cc_next_token(b.c);
    EXPECT_EQ(b.c.tok, ccomp::T_EOF);
}

// Operators that share a prefix stand side by side, so a lexer that stopped too early would give
// extra tokens and put the rest of the list out of step.
TEST(Positions, LongestOperators) {
    LexBench b("<<= << <= < >>= -> -= -- ... && &= |= || ^= %= /= *= == != !");
    // "..." has no token of its own and arrives as three dots, hence three T_DOT entries for one
    // piece of the text. T_EOF at the end proves that nothing is left over.
    const int want[] = {ccomp::T_SHLASG, ccomp::T_SHL,    ccomp::T_LE,     ccomp::T_LT,
                        ccomp::T_SHRASG, ccomp::T_ARROW,  ccomp::T_SUBASG, ccomp::T_DEC,
                        ccomp::T_DOT,    ccomp::T_DOT,    ccomp::T_DOT,    ccomp::T_ANDAND,
                        ccomp::T_ANDASG, ccomp::T_ORASG,  ccomp::T_OROR,   ccomp::T_XORASG,
                        ccomp::T_MODASG, ccomp::T_DIVASG, ccomp::T_MULASG, ccomp::T_EQ,
                        ccomp::T_NE,     ccomp::T_NOT,    ccomp::T_EOF};
    // Compares before advancing, because the constructor has already read the first token.
    for (int w : want) {
        EXPECT_EQ(b.c.tok, w);
        ccomp::cc_next_token(b.c);
    }
}

// Line numbers count from 1 and the text comes back without its line end, whether that was CR LF
// or LF.
TEST(SourceStore, LinesAndCharacterSearch) {
    std::string stem = cctest::test_stem();
    std::string longline(2000, 'q');
    cctest::write_file(stem + ".c", "first\r\nsecond {\n" + longline + "\nlast ;\n");
    // The bench has no text to scan; it only supplies the compiler state that the source store
    // works on.
    LexBench b("");
    ccomp::cc_load_source_lines(b.c, stem + ".c");
    EXPECT_STREQ(ccomp::cc_source_line_text(b.c, 1), "first");
    EXPECT_STREQ(ccomp::cc_source_line_text(b.c, 2), "second {");
    EXPECT_EQ(std::string(ccomp::cc_source_line_text(b.c, 3)), longline);
    // The file has four lines, so asking for a fifth gives a null pointer and not an empty string.
    EXPECT_EQ(ccomp::cc_source_line_text(b.c, 5), nullptr);
    int at[2] = {0, 0};
    b.c.input_line = 1;
    EXPECT_EQ(ccomp::cc_find_char_position(b.c, ';', at), 1);
    EXPECT_EQ(at[0], 4);
    EXPECT_EQ(at[1], 6);
    // A character that does not occur gives 0, and the caller must test that before using the
    // position.
    EXPECT_EQ(ccomp::cc_find_char_position(b.c, '#', at), 0);
    // A second load of the same name selects the stored text.
    ccomp::SourceText* first = ccomp::cc_current_source_text(b.c);
    ccomp::cc_load_source_lines(b.c, stem + ".c");
    EXPECT_EQ(ccomp::cc_current_source_text(b.c), first);
}

// Lines are read from the file when asked for: lines across the ends of what is read at a time,
// a line longer than that, asked for in any order, and a last line without its end.
TEST(SourceStore, LinesOfALargeFileInAnyOrder) {
    std::string stem = cctest::test_stem();
    std::vector<std::string> lines;
    for (int i = 0; i < 30000; ++i) lines.push_back("line " + std::to_string(i) + " ;");
    lines[20000] = std::string(200000, 'w');
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    // Added without a newline, and pushed to the list as well, so the expected count is 30001.
    text += "last";
    lines.push_back("last");
    cctest::write_file(stem + ".c", text);
    LexBench b("");
    ccomp::cc_load_source_lines(b.c, stem + ".c");
    const ccomp::SourceText* t = ccomp::cc_current_source_text(b.c);
    // The order jumps forward, steps back by one, goes to the end and returns near the start, so
    // an answer must not depend on the line requested before it.
    for (int n : {1, 2, 7000, 6999, 20001, 20000, 20002, 30001, 3, 15000, 30000})
        EXPECT_EQ(std::string(ccomp::cc_source_line_text(b.c, n)), lines[n - 1]) << n;
    EXPECT_TRUE(t->has_line(static_cast<int>(lines.size())));
    EXPECT_FALSE(t->has_line(static_cast<int>(lines.size()) + 1));
}

}  // namespace
