/*
 * Runs the assembler lexer over short texts and compares the style it gives each byte. The helper
 * turns the style vector into a string as long as the text, so a case can be read column by column
 * against its source. Further tests check the character classes and that styling can begin in the
 * middle of a text.
 */
#include "ide/asm_lexer.h"

#include <gtest/gtest.h>

namespace {

// One style letter per byte: 0-9 as digits, 10.. as a, b, c, d.
std::string styles_of(std::string_view text, const ide::AsmKeywords& k) {
    std::vector<std::uint8_t> st;
    ide::edit_asm_lexer_colourise(text, 0, text.size(), 0, k, st);
    std::string s;
    for (auto v : st)
        s.push_back(v < 10 ? static_cast<char>('0' + v) : static_cast<char>('a' + v - 10));
    return s;
}

TEST(AsmLexer, Cases) {
    auto k = ide::AsmKeywords::standard();
    // Stands in for the word lookup so that org and include get style 9, independent of any real
    // directive table. In the #include case the word keeps style 2, as the leading '#' decides
    // first.
    k.is_keyword = [](std::string_view w) { return w == "org" || w == "include" ? 1 : 0; };
    struct Case {
        const char* text;
        const char* styles;
    } cases[] = {
        {"loop ldaa #$10 ; load\n", "5555066662222201111110"},
        {" LDAA\n", "066660"},
        {"* all comment\n", "11111111111110"},
        {" * no\n", "040550"},  // '*' after a blank is an operator
        {" \"a\\\"b\" x\n", "0333333080"},
        {" \"open\nnext\n",
         "0dddddd"
         "55550"},
        {"#include \"x\"\n", "2222222203330"},
        {"\xE5\xE4\xF6 nop\n", "55506660"},
        {" staa a,x\n", "0666608480"},
        {" org $800\n", "0999022220"},
        {" 'c' %101 @17\n",
         "0ccc022220222"
         "0"},
        {".lab: $ff\n", "5555002220"},  // ':' is no operator, '.' starts a label
    };
    for (const auto& c : cases) EXPECT_EQ(styles_of(c.text, k), c.styles) << c.text;
}

// '$' may continue a word but not start one. '%' is an operator by class, yet %101 above is styled
// as a number, so the lexer must look at the number before the operator.
TEST(AsmLexer, CharacterClasses) {
    EXPECT_TRUE(ide::edit_asm_is_word_char('$'));
    EXPECT_FALSE(ide::edit_asm_is_word_start('$'));
    EXPECT_TRUE(ide::edit_asm_is_word_start(0xC4));
    EXPECT_FALSE(ide::edit_asm_is_word_char(0xC9));
    EXPECT_FALSE(ide::edit_asm_is_operator(':'));
    EXPECT_TRUE(ide::edit_asm_is_operator('%'));
}

TEST(AsmLexer, RangeInsideText) {
    // restyling the second line alone gives what a full pass gives there
    auto k = ide::AsmKeywords::standard();
    std::string text = " nop ; x\n ldaa 1,x\n";
    std::vector<std::uint8_t> full, part;
    ide::edit_asm_lexer_colourise(text, 0, text.size(), 0, k, full);
    // Offset 9 is the length of the first line with its newline. The output holds styles for the
    // range alone, so it is compared with the tail of the full pass.
    ide::edit_asm_lexer_colourise(text, 9, text.size() - 9, 0, k, part);
    EXPECT_EQ(std::vector<std::uint8_t>(full.begin() + 9, full.end()), part);
}

}  // namespace
