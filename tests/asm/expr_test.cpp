// Expression lexer, syntax check and evaluator.
#include <gtest/gtest.h>

#include "asm_fixture.h"

namespace kasm_test {
namespace {

struct ExprCase {
    const char* text;
    int32_t value;
    const char* message;  // expected error text, "" for none
    char rest;            // character the cursor stops at
};

class ExprTest : public ::testing::Test {
  protected:
    void SetUp() override {
        as.asm_symtab_init();
        as.set_pass(1);
        as.set_location(0x1000);
        as.asm_symbol_insert("sym", 0x12345, 1, kasm::kSymDefined, 0);
        as.asm_symbol_insert("neg", 0x18000, 1, kasm::kSymDefined, 0);
    }
    RecordingSink sink;
    TestBackend backend;
    kasm::Assembler as{sink, backend};
};

TEST_F(ExprTest, OperandExpressions) {
    const ExprCase cases[] = {
        // number forms
        {"%1010", 10, "", 0},
        {"0b1010", 10, "", 0},
        {"1010b", 10, "", 0},
        {"@12", 10, "", 0},
        {"0o12", 10, "", 0},
        {"12o", 10, "", 0},
        {"10", 10, "", 0},
        {"10d", 10, "", 0},
        {"$A", 10, "", 0},
        {"0xA", 10, "", 0},
        {"0Ah", 10, "", 0},
        {"1Bh", 27, "", 0},
        {"12H", 18, "", 0},
        {"17O", 15, "", 0},
        {"101B", 5, "", 0},
        {"99D", 99, "", 0},
        {"1b", 0, "Illegal decimal digit", 0},
        {"7h", 0, "Illegal decimal digit", 0},
        {"$ffffffff", -1, "", 0},
        {"4294967297", 1, "", 0},
        // character constants
        {"'A'", 65, "", 0},
        {"'\\t'", 11, "", 0},
        {"'\\7'", 7, "", 0},
        {"'\\''", 39, "", 0},
        {"'\\q'", 0, "Illegal escape character", 0},
        // precedence: multiplicative binds tighter and groups from the right, the rest from the
        // left
        {"2+3*4", 14, "", 0},
        {"2*3+4", 10, "", 0},
        {"1+(2)*3", 7, "", 0},
        {"8/4/2", 4, "", 0},
        {"10-4-3", 3, "", 0},
        {"-2*3", -6, "", 0},
        {"~0", -1, "", 0},
        {"1==1+1", 2, "", 0},
        {"(2+3)*(1+1)", 10, "", 0},
        {"3*-2", -6, "", 0},
        {"!0", 1, "", 0},
        {"!5+1", 1, "", 0},
        // every operator
        {"7%%3", 1, "", 0},
        {"1<<4", 16, "", 0},
        {"-16>>2", -4, "", 0},
        {"1<<33", 2, "", 0},
        {"6&3", 2, "", 0},
        {"6|3", 7, "", 0},
        {"6^3", 5, "", 0},
        {"0||5", 1, "", 0},
        {"2&&0", 0, "", 0},
        {"3!=4", 1, "", 0},
        {"3==4", 0, "", 0},
        {"3<=3", 1, "", 0},
        {"4>=5", 0, "", 0},
        {"-7/2", -3, "", 0},
        {"-7%%2", -1, "", 0},
        // 32-bit wrap-around without traps
        {"$80000000/-1", INT32_MIN, "", 0},
        {"$80000000%%-1", 0, "", 0},
        {"$7FFFFFFF+1", INT32_MIN, "", 0},
        {"$10000*$10000", 0, "", 0},
        {"5%%0", 0, "Integer divide by zero", 0},
        {"1+8/0+3", 0, "Integer divide by zero", 0},
        // location counter and star
        {"*+2", 0x1002, "", 0},
        {"*", 0x1000, "", 0},
        {".", 0x1000, "", 0},
        {"2**", 0x2000, "", 0},
        // symbols and suffixes
        {"sym", 0x12345, "", 0},
        {"sym@h", 1, "", 0},
        {"sym@l", 0x2345, "", 0},
        {"sym@H+sym@L", 0x2346, "", 0},
        {"neg@ha", 2, "", 0},
        {"neg@h", 1, "", 0},
        // the expression ends at a character that is no operator
        {"5,X", 5, "", ','},
        {"5 ; c", 5, "", ' '},
        {"1<2", 1, "", '<'},
        {"7>", 7, "", '>'},
        // syntax errors with their positions
        {"(1+2", 0, "Missing Parenthesis, Position[4]", 0},
        {"1+2)", 0, "Unexpected Parenthesis, Position[3]", 0},
        {"+1", 0, "Operand expected, Position[0]", 0},
        {"(1)(2)", 0, "Operand expected, Position[3]", 0},
        {"(1)2", 0, "Missing operator, Position[3]", 0},
        {"1+", 0, "Unterminated expression, Position[2]", 0},
        {"1+#", 0, "Illegal character, Position[2]", 0},
        {"A+1", 0, "Illegal use of reserved word, Position[0]", 0},
        // digits outside the base
        {"%102", 0, "Illegal binary digit", 0},
        {"@78", 0, "Illegal octal digit", 0},
        {"$1G", 0, "Illegal hexadecimal digit", 0},
        {"12a", 0, "Illegal decimal digit", 0},
    };
    for (const ExprCase& c : cases) {
        SCOPED_TRACE(c.text);
        sink.texts.clear();
        as.set_line(c.text);
        kasm::ExprValue v;
        const int r = as.asm_eval_operand_expr(&v, true);
        const std::string msgs = sink.joined();
        if (c.message[0] == '\0') {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(msgs, "");
            EXPECT_EQ(v.value, c.value);
            EXPECT_EQ(*as.lexer().cursor, c.rest);
        } else {
            EXPECT_NE(msgs.find(std::string("error: ") + c.message + "\n"), std::string::npos)
                << msgs;
            if (r == 0) {
                EXPECT_EQ(v.value, c.value);
            }
        }
    }
}

// A number or a symbol alone, or a symbol plus or minus a number, leaves the lexer where any
// expression leaves it: the cursor on the character that ended it, the last token (a number
// token with its unsigned value), the end's position; the symbol is one term.
TEST_F(ExprTest, ShortOperandsLeaveTheLexerState) {
    constexpr int kNum = kasm::kTokNumber;
    struct {
        const char* text;
        int32_t value;
        int last;
        int32_t number;  // for a number token last
        int position;
        int terms;
    } cases[] = {
        {"18", 18, kNum, 18, 2, 0},
        {"-16,Y", -16, kNum, 16, 3, 0},
        {"$FF]", 255, kNum, 255, 3, 0},
        {"-$10 X", -16, kNum, 16, 4, 0},
        {"4294967297,", 1, kNum, 1, 10, 0},
        {"0\t;", 0, kNum, 0, 1, 0},
        {"7;", 7, kNum, 7, 1, 0},
        {"$ffffffff\r\n", -1, kNum, -1, 9, 0},
        {"sym,X", 0x12345, kasm::kTokSymbol, 0, 3, 1},
        {"sym+2,X", 0x12347, kNum, 2, 5, 1},
        {"sym-$10]", 0x12335, kNum, 16, 7, 1},
        {"sym+$FFFFFFFF", 0x12344, kNum, -1, 13, 1},
        // the general path, for comparison
        {"12+1,X", 13, kNum, 1, 4, 0},
        {"-2*3,X", -6, kNum, 3, 4, 0},
        {"sym+1+1", 0x12347, kNum, 1, 7, 1},
        {"2+sym", 0x12347, kasm::kTokSymbol, 0, 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        sink.texts.clear();
        as.set_line(c.text);
        kasm::ExprValue v;
        v.symbol_terms = 5;
        ASSERT_EQ(as.asm_eval_operand_expr(&v, true), 0);
        EXPECT_EQ(sink.joined(), "");
        EXPECT_EQ(v.value, c.value);
        EXPECT_EQ(v.symbol_terms, c.terms);
        EXPECT_EQ(as.lexer().cursor - as.line_start(), c.position);
        EXPECT_EQ(as.lexer().last_token, c.last);
        if (c.last == kNum) {
            EXPECT_EQ(as.lexer().number, c.number);
        } else {
            EXPECT_STREQ(as.lexer().ident, "sym");
        }
        EXPECT_EQ(as.syntax_error_position(), c.position);
    }
}

TEST_F(ExprTest, PlainExpressionsAndInternalErrors) {
    struct {
        const char* text;
        int32_t value;
        const char* message;
    } cases[] = {
        {"2+3", 5, ""},
        {"1<2", 0, "Reached unreacheable point in Parser..P0"},
        {"(1", 0, "Missing Parenthesis, Position[2]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        sink.texts.clear();
        as.set_line("");
        EXPECT_EQ(as.asm_eval(c.text), c.value);
        if (c.message[0] == 0) {
            EXPECT_EQ(sink.joined(), "");
        } else {
            EXPECT_NE(sink.joined().find(c.message), std::string::npos) << sink.joined();
        }
    }
    sink.texts.clear();
    as.set_line("");
    EXPECT_EQ(as.evalnode(999, 1, 2), 0);
    EXPECT_NE(sink.joined().find("Internal Parser Error: Invalid node in 'evalnode'"),
              std::string::npos);
}

TEST_F(ExprTest, CountsForwardReferencesAndSymbolTerms) {
    as.set_pass(0);
    as.set_line("later+sym*2+later");
    kasm::ExprValue v;
    ASSERT_EQ(as.asm_eval_operand_expr(&v, true), 0);
    EXPECT_EQ(v.forward_refs, 2);  // both uses of the placeholder, in pass 1 too
    EXPECT_EQ(v.symbol_terms, 2);  // sym is followed by '*'
    EXPECT_EQ(sink.joined(), "");  // nothing is reported in pass 1
}

TEST_F(ExprTest, UnreportedOperandStopsAtForeignCharacter) {
    // Without reporting, an expression that runs into a character outside the identifier set
    // is taken up to it (the operand parser's "address followed by something" case).
    as.set_line("sym#");
    kasm::ExprValue v;
    EXPECT_EQ(as.asm_eval_operand_expr(&v, false), 0);
    EXPECT_EQ(v.value, 0x12345);
    EXPECT_EQ(*as.lexer().cursor, '#');
    as.set_line("+1");
    EXPECT_NE(as.asm_eval_operand_expr(&v, false), 0);
    EXPECT_EQ(sink.joined(), "");
}

}  // namespace
}  // namespace kasm_test
