// Conditional assembly: which lines are assembled, the misuse messages and the stack limits.
#include <gtest/gtest.h>

#include "asm_fixture.h"

namespace kasm_test {
namespace {

// The data bytes of all data records, as hex text.
std::string data_hex(const std::string& srec) {
    // A record is S, a type digit, two count digits, the address, the data and two checksum
    // digits, so "S104000002F9" yields "02". Records are joined in file order with nothing between
    // them, so a gap in the addresses does not show.
    std::string out;
    std::istringstream in(srec);
    for (std::string line; std::getline(in, line);) {
        // Only S1 to S3 carry data; records such as S0 and S9 are passed over, as are lines too
        // short to hold a type and a count.
        if (line.size() < 4 || line[0] != 'S' || line[1] < '1' || line[1] > '3') continue;
        // The address has one byte more than the type digit says, at two hex digits a byte: 4
        // digits for S1, 6 for S2, 8 for S3.
        const size_t addr = 2 * static_cast<size_t>(line[1] - '0' + 1);
        // The 4 skips the S, type and count, the 2 drops the checksum. A 12-character S1 record
        // gives 12 - 4 - 4 - 2 = 2 digits from position 8.
        out += line.substr(4 + addr, line.size() - 4 - addr - 2);
    }
    return out;
}

std::string nested(int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += "#if 1\n";
    s += "\tfcb 1\n";
    for (int i = 0; i < levels; ++i) s += "#else\n\tfcb 2\n#endif\n";
    return s;
}

std::string opened(int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += "#if 1\n";
    return s;
}

TEST(CondTest, AssembledLinesAndMessages) {
    struct Case {
        std::string source;
        const char* bytes;
        const char* message;  // "" for a clean run
    } cases[] = {
        {"#if 0\n\tfcb 1\n#else\n\tfcb 2\n#endif\n", "02", ""},
        {"#ifdef N\n\tfcb 1\n#endif\n#define N\n#ifdef N\n\tfcb 2\n#endif\n", "02", ""},
        {"#ifndef N\n\tfcb 1\n#endif\n", "01", ""},
        {"#define N 5\n\tfcb N\n", "05", ""},
        {"# define N 6\n\tfcb N\n", "06", ""},
        {".if 1\n\tfcb 1\n.else\n\tfcb 2\n.endif\n", "01", ""},
        // an #else nested in a skipped block is ignored; the outer #else switches
        {"#if 0\n#if 1\n\tfcb 1\n#else\n\tfcb 2\n#endif\n#else\n\tfcb 3\n#endif\n", "03", ""},
        // #elif tests definedness, not the value
        {"#define Z 0\n#if 0\n\tfcb 1\n#elif Z\n\tfcb 2\n#else\n\tfcb 3\n#endif\n", "02", ""},
        {"#if 1\n\tfcb 1\n#elif Z\n\tfcb 2\n#endif\n", "01", ""},
        // #if takes only the first word
        {"v\tequ 0\n#if v + 1\n\tfcb 1\n#endif\n\tfcb 2\n", "02", ""},
        {"#define F(x) 1\n#ifdef F\n\tfcb 1\n#endif\n", "",
         "warning: Macro Expansions is NOT supported, 'define' igored"},
        {"#define N 1\n#define N 2\n", "", "error: symbol 'N' redefined at line 2"},
        {"#if 1\n#else\n#else\n#endif\n", "", "error: #else after #else"},
        {"#if 1\n#else\n#elif N\n#endif\n", "", "error: #elif after #else"},
        {"#endif\n", "", "error: #endif with no #if"},
        {"#error stop\n", "", "error: Message Directive"},
        {"#if 0\n#error skipped\n#endif\n\tfcb 1\n", "01", ""},
        {nested(19), "01", ""},
        {nested(20), "", "(20): error: #if too deeply nested"},
        {nested(30), "", "(20): error: #if too deeply nested"},
        {opened(19) + "#ifndef Q\n#endif\n", "", "(20): error: #ifndef too deeply nested"},
        {"#if 1\n\tfcb 1\n", "", "(2): error: Conditional block not closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // A new assembler and folder for each case keep a symbol such as N from reaching the next
        // one.
        AsmRun run;
        const int r = run.assemble(c.source);
        const std::string msgs = run.messages();
        // An empty message asks for a clean run, and only then are the bytes compared.
        if (c.message[0] == '\0') {
            EXPECT_EQ(r, 1);
            EXPECT_EQ(msgs, "No Errors.");
            EXPECT_EQ(data_hex(run.srec()), c.bytes);
        } else {
            // The result is not checked here because the branch covers warnings as well as errors.
            EXPECT_NE(msgs.find(c.message), std::string::npos) << msgs;
        }
    }
}

TEST(CondTest, DirectiveWords) {
    // The first table that holds a word wins ("extern" is 27 there, 28 in the second table).
    struct {
        const char* word;
        // 0 means no directive. Letter case is ignored and a blank or tab ends the word; a bare
        // prefix, a longer word or a leading blank gives 0.
        int code;
    } cases[] = {
        {"org", 6},         {"ORG\t$100", 6}, {"extern", 27}, {"EXTERN", 27}, {"xref", 28},
        {"=", 8},           {"Ds.W", 16},     {"dc", 19},     {"dc.b", 10},   {"nolistcond", 5},
        {"list", 2},        {"listcond", 3},  {"rodata", 35}, {"even", 38},   {"end x", 9},
        {"nolistcondx", 0}, {"listc", 0},     {"or", 0},      {"orgx", 0},    {"dc.", 0},
        {"ldaa", 0},        {"", 0},          {" org", 0},    {"\x80org", 0}, {"or\x80", 0},
        {"ds", 15},         {"DS\t4", 15},    {"= 5", 8},     {"ex", 0},      {"e", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kasm::Assembler::asm_find_directive(c.word), c.code) << c.word;
}

TEST(CondTest, KeywordsForSyntaxColouring) {
    struct {
        const char* text;
        // 1 for a directive, 0 for no keyword. A conditional gives the length up to the end of its
        // word, marker and blanks included: "#ifdef" is 6, "# if" is 4.
        int result;
    } cases[] = {
        {"org $100", 1}, {"FCB 1", 1}, {"#ifdef X", 6}, {"# if 1", 4},
        {".endif", 6},   {"orgx", 0},  {"nop", 0},      {"#include", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(kasm::asm_is_keyword(c.text), c.result) << c.text;
}

}  // namespace
}  // namespace kasm_test
