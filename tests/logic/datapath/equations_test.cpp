// The control-equation language: a table of equations with their values and messages, and
// random fully parenthesised equations checked against iverilog over all inputs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "logic/datapath/control.h"
#include "tests/logic/gates/tools.h"

namespace logic::datapath {
namespace {

// Calls the scanner like a function and collects what it reports. Messages pile up over calls and
// are not cleared, so a test that expects an exact list needs a new object for each equation.
struct Eval {
    std::vector<std::string> messages;
    EquationScanner scanner;
    int operator()(const std::string& text, uint8_t cc, uint8_t state = 0, uint8_t op = 0) {
        const MessageFn error = [this](const std::string& m) { messages.push_back(m); };
        return scanner.lt_eq_value(text, EquationInputs{cc, state, op}, error);
    }
};

// Bits of the `cc` argument. The Verilog test bench unpacks its loop counter in the same order, N
// highest and C lowest, so one number means the same flags on both sides.
constexpr uint8_t N = 8, Z = 4, V = 2, C = 1;

TEST(EquationTest, Values) {
    struct Case {
        const char* text;
        uint8_t cc, state, op;
        int value;
    };
    const Case cases[] = {
        {"", 0, 0, 0, 0},
        {"   ", 0xF, 0, 0, 0},
        {"1", 0, 0, 0, 1},
        {"0", 0xF, 0, 0, 0},
        {"N*Z+C", N | C, 0, 0, 1},
        {"N*Z+C", N, 0, 0, 0},
        {"N+Z*C", Z, 0, 0, 0},
        {"N + Z * C", N, 0, 0, 1},
        {"!N*Z", Z, 0, 0, 1},
        {"!N*Z", N | Z, 0, 0, 0},
        {"!(N*Z)", N | Z, 0, 0, 0},
        {"!(N*Z)", N, 0, 0, 1},
        {"!!N", N, 0, 0, 1},
        {"(N+Z)*C", N, 0, 0, 0},
        {"N*(Z+C)", N | C, 0, 0, 1},
        {"NXZ", N, 0, 0, 1},
        {"NXZ", N | Z, 0, 0, 0},
        {"N Z", N, 0, 0, 0},  // a second operand replaces the first
        {"*N", N, 0, 0, 0},
        {"+N", N, 0, 0, 1},
        {"XN", N, 0, 0, 1},
        {"Q3", 0, 3, 0, 1},
        {"Q3", 0, 4, 0, 0},
        {"QA", 0, 10, 0, 1},
        {"I4F", 0, 0, 0x4F, 1},
        {"I4F", 0, 0, 0x4E, 0},
        {"Q3*I0B+Q9*I28", 0, 9, 0x28, 1},
        {"1+%", 0, 0, 0, 1},  // the rest of a group after a true "+" is not read
        {"(1+%)*N", N, 0, 0, 1},
        {"N+", N, 0, 0, 1},
        {"()", 0, 0, 0, 0},
        {"(N", N, 0, 0, 1},  // a group open at the end closes there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Eval eval;
        EXPECT_EQ(eval(c.text, c.cc, c.state, c.op), c.value);
        // Also holds for the lenient rows: an open group or an unread `%` must not produce a
        // message.
        EXPECT_TRUE(eval.messages.empty());
    }
}

TEST(EquationTest, Errors) {
    struct Case {
        const char* text;
        const char* message;
    };
    // `0+%` fails where `1+%` in the table above passes: after a false left side the rest is read,
    // and `%` is met.
    const Case cases[] = {
        {"Q", kSyntaxMessage},          {"Q 3", kSyntaxMessage},
        {"QG", kSyntaxMessage},         {"I4", kSyntaxMessage},
        {"I4G", kSyntaxMessage},        {"n", kSyntaxMessage},
        {"0+%", kSyntaxMessage},        {"N)", kSyntaxMessage},
        {")", kSyntaxMessage},          {"(N))", kSyntaxMessage},
        {"N*", kMissingOperandMessage}, {"NX", kMissingOperandMessage},
        {"!", kMissingOperandMessage},  {"N*(", kMissingOperandMessage},
        {"%*%*%", kSyntaxMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Eval eval;
        // 2 marks an error, apart from the truth values 0 and 1. All flags are set here.
        EXPECT_EQ(eval(c.text, 0xF), 2);
        EXPECT_EQ(eval.messages, std::vector<std::string>{c.message});  // only the first
    }
}

TEST(EquationTest, LongTextIsCut) {
    Eval eval;
    // The `%` stands just past the limit. Were it read, the result would be 2 with a message and
    // not 1.
    std::string text = std::string(kEquationMax, '1') + "%";
    EXPECT_EQ(eval(text, 0), 1);
    EXPECT_TRUE(eval.messages.empty());
    // 250 groups around one N, 501 characters in all, must still give the value of N.
    std::string deep;
    for (int i = 0; i < 250; ++i) deep += "(";
    deep += "N";
    for (int i = 0; i < 250; ++i) deep += ")";
    EXPECT_EQ(eval(deep, N), 1);
}

// ---- iverilog cross-check ----

struct Generated {
    // The same equation in both notations; the two must be built together to stay equal in
    // meaning.
    std::string ours, verilog;
};

Generated random_equation(std::mt19937& rng, int depth) {
    // At depth 0 only the picks 0 to 3 remain, all of them single operands, so the recursion ends.
    // Above that, 4 of 9 picks are operands, one is a negation and 4 are binary operators.
    const int pick = static_cast<int>(rng() % (depth > 0 ? 9 : 4));
    static const char* flags[] = {"N", "Z", "V", "C"};
    if (pick < 4) {
        switch (rng() % 4) {
            case 0: {
                const char* f = flags[rng() % 4];
                return {f, std::string("f_") + f};
            }
            case 1: {
                const unsigned q = rng() % 16;
                char t[8], v[32];
                std::snprintf(t, sizeof t, "Q%X", q);
                std::snprintf(v, sizeof v, "(q == 4'h%X)", q);
                return {t, v};
            }
            case 2: {
                // Drawn from 0x40 to 0x43, the same four codes the test bench loops over, so that
                // the comparison can come out true.
                const unsigned op = rng() % 4;  // the op codes the test runs over
                char t[8], v[32];
                std::snprintf(t, sizeof t, "I%02X", 0x40 + op);
                std::snprintf(v, sizeof v, "(op == 8'h%02X)", 0x40 + op);
                return {t, v};
            }
            default: {
                const char* k = rng() % 2 ? "1" : "0";
                return {k, std::string("1'b") + k};
            }
        }
    }
    if (pick == 4) {
        Generated g = random_equation(rng, depth - 1);
        // Every part is one bit wide, so `~` flips it just as `!` does.
        return {"!" + g.ours, "(~" + g.verilog + ")"};
    }
    // Two separate initialisers run in order, a before b, so a seed gives the same equation each
    // time.
    Generated a = random_equation(rng, depth - 1), b = random_equation(rng, depth - 1);
    // Paired by index with `theirs`: * with &, X with ^, + with |. The parentheses around each
    // pair make the languages' precedence rules irrelevant.
    static const char* ours[] = {"*", "X", "+"};
    static const char* theirs[] = {"&", "^", "|"};
    const int op = static_cast<int>(rng() % 3);
    return {"(" + a.ours + ours[op] + b.ours + ")",
            "(" + a.verilog + " " + theirs[op] + " " + b.verilog + ")"};
}

TEST(EquationTest, AgreesWithIverilog) {
    LOGIC_REQUIRE_TOOL("iverilog");
    const unsigned seed = 20261219;
    std::mt19937 rng(seed);
    std::vector<Generated> eqs;
    // Depths 1 to 5 in turn, 12 equations of each.
    for (int i = 0; i < 60; ++i) eqs.push_back(random_equation(rng, 1 + i % 5));

    const std::filesystem::path dir = logic::testing::scratch_dir("datapath_equations");
    std::ostringstream v;
    v << "module t;\n  reg f_N, f_Z, f_V, f_C; reg [3:0] q; reg [7:0] op; integer i, s, o;\n";
    for (size_t e = 0; e < eqs.size(); ++e)
        v << "  wire w" << e << " = " << eqs[e].verilog << ";\n";
    // Runs all 16 flag sets, 16 states and 4 op codes. The delay `#1` lets the wires settle on the
    // new inputs before they are printed.
    v << "  initial begin\n"
         "    for (i = 0; i < 16; i = i + 1) for (s = 0; s < 16; s = s + 1)\n"
         "    for (o = 0; o < 4; o = o + 1) begin\n"
         "      {f_N, f_Z, f_V, f_C} = i; q = s; op = 8'h40 + o; #1;\n"
         "      $display(\"%0d %0d %0d";
    // A row holds the three inputs and then one value per equation, in the order of `eqs`; the
    // reader below depends on that order.
    for (size_t e = 0; e < eqs.size(); ++e) v << " %0d";
    v << "\", i, s, o";
    for (size_t e = 0; e < eqs.size(); ++e) v << ", w" << e;
    v << ");\n    end\n  end\nendmodule\n";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // iverilog opens it.
    std::ofstream(dir / "eq.v") << v.str();
    ASSERT_TRUE(logic::testing::run_tool({"iverilog", "-o", "eq.vvp", "eq.v"}, dir));
    const auto out = logic::testing::run_tool({"vvp", "-n", "eq.vvp"}, dir);
    ASSERT_TRUE(out);

    std::istringstream in(*out);
    std::string line;
    int rows = 0;
    Eval eval;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        int cc, s, o;
        // Lines that do not begin with three numbers are no result rows.
        if (!(ls >> cc >> s >> o)) continue;
        ++rows;
        for (size_t e = 0; e < eqs.size(); ++e) {
            int want;
            ls >> want;
            const int got = eval(eqs[e].ours, static_cast<uint8_t>(cc), static_cast<uint8_t>(s),
                                 static_cast<uint8_t>(0x40 + o));
            ASSERT_EQ(got, want) << "seed " << seed << ": " << eqs[e].ours << " | "
                                 << eqs[e].verilog << " cc=" << cc << " q=" << s << " op=" << o;
        }
    }
    // 1024 rows. Without this check, empty simulator output would pass, as nothing would have been
    // compared.
    EXPECT_EQ(rows, 16 * 16 * 4);
    // One Eval served all the calls, so a message from any of them would still be here.
    EXPECT_TRUE(eval.messages.empty());
}

}  // namespace
}  // namespace logic::datapath
