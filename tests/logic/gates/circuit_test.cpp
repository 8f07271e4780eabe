/*
 * Checks CircuitBox without an editor: components and variables go in as texts through Box, and
 * results are read from outputs, return codes and logged messages. In the evaluation and table
 * tests analyse runs first, and after a 1 the outputs belong to row 1. From there a test moves on
 * with clock for a pulse, select_row and evaluate_all for another row, or parse_all after a
 * changed pin text. An output can also be 3, which comes from an empty pin.
 */
#include "logic/gates/circuit.h"

#include <gtest/gtest.h>

#include "tests/logic/gates/circuit_fixture.h"

namespace logic {
namespace {

using testing::Box;

// Finding a slot and counting what remains are separate: remaining goes from 0 to -1 and, after
// two releases, to 1. With slots 4 and 10 both free the lower one is reused, and its name follows
// the new type.
TEST(CircuitSlots, CountsAndNames) {
    Box b;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(b.add(1, {"0"}), i);
    EXPECT_EQ(b.box.remaining[1], 0);
    EXPECT_EQ(b.box.new_component(1), 10);  // a slot is found, but the count goes below 0
    b.box.release_slot(10);
    b.box.release_slot(4);
    EXPECT_EQ(b.box.remaining[1], 1);
    EXPECT_EQ(b.add(10, {}), 4);
    EXPECT_EQ(b.box.components[4].name, "q4");
    EXPECT_EQ(b.box.components[3].name, "u3");
    // a new flip-flop starts with Q = 1, a counter with 0
    EXPECT_EQ(b.out(4, 0), 1);
    EXPECT_EQ(b.out(4, 1), 0);
    int c = b.add(12, {});
    for (int k = 0; k < 5; ++k) EXPECT_EQ(b.out(c, k), 0);
}

// destroy_inputs carries the pin texts from field to input_text and cuts them to five characters;
// create_inputs brings back the cut text, so the rest of abcdefg is lost for good.
TEST(CircuitSlots, SelectingKeepsFiveCharacters) {
    Box b;
    int s = b.add(2, {"abcdefg", "u1"});
    b.box.destroy_inputs(s);
    EXPECT_EQ(b.box.components[s].input_text[0], "abcde");
    b.box.create_inputs(s);
    EXPECT_EQ(b.box.components[s].field[0], "abcde");
    EXPECT_EQ(b.box.components[s].field[1], "u1");
}

struct ParseCase {
    const char* text;
    int own_type;  // type of the slot that holds the input (slot 3)
    int result;
    const char* message;
};

// The text under test sits in pin 0 of slot 3. Slots 0 to 2 and 4 to 6 hold type 1, slot 7 an
// adder with outputs 0 to 4, slot 8 the display. Own output is recursion for type 1 but allowed
// for type 10. A text that does not fit the component form, such as u123 or u3x, ends as an
// unknown variable.
TEST(CircuitInputs, Grammar) {
    const ParseCase cases[] = {
        {"1", 1, kParseOk, ""},
        {"0", 1, kParseOk, ""},
        {"", 1, kParseOk, ""},
        {"1 ", 1, kParseUnknownVariable, "Odefinierad oberoende variabel"},
        {"q3", 10, kParseOk, ""},  // a flip-flop reads its own output
        {"u3", 1, kParseRecursion, "Otillåten rekursion"},
        {"u3:1", 1, kParseWrongPin, "Fel typ av utsignal för denna komponent"},
        {"u7:4", 1, kParseOk, ""},
        {"U7:4", 1, kParseOk, ""},
        {"u7:5", 1, kParseWrongPin, "Fel typ av utsignal för denna komponent"},
        {"u8", 1, kParseWrongPin, "Fel typ av utsignal för denna komponent"},  // a display
        {"u49", 1, kParseUndefined, "Utsignal från odefinierad komponent"},
        {"u60", 1, kParseUndefined, "Utsignal från odefinierad komponent"},
        {"u9", 1, kParseUndefined, "Utsignal från odefinierad komponent"},
        {"u123", 1, kParseUnknownVariable, "Odefinierad oberoende variabel"},
        {"abc+1", 1, kParseOk, ""},
        {"ab", 1, kParseUnknownVariable, "Odefinierad oberoende variabel"},
        {"u3x", 1, kParseUnknownVariable, "Odefinierad oberoende variabel"},
    };
    for (const ParseCase& c : cases) {
        Box b;
        b.var(0, "abc");
        b.add(1, {"0"});
        b.add(1, {"0"});
        b.add(1, {"0"});
        int own = b.add(c.own_type, {c.text});
        ASSERT_EQ(own, 3);
        for (int i = 4; i < 7; ++i) b.add(1, {"0"});
        int adder = b.add(7, {});
        ASSERT_EQ(adder, 7);
        ASSERT_EQ(b.add(13, {}), 8);
        // The other pins get a valid 0, so a 1 from parse_all can only be caused by pin 0.
        for (int p = 1; p < 16; ++p) b.box.components[own].field[p] = "0";
        b.box.check_variables();
        InputRef r;
        EXPECT_EQ(b.box.parse_input(own, 0, r), c.result) << c.text;
        EXPECT_EQ(b.box.parse_all(), c.result == kParseOk ? 0 : 1) << c.text;
        EXPECT_EQ(b.last(), c.message) << c.text;
        if (c.result != kParseOk) {
            ASSERT_FALSE(b.focus.empty());
            EXPECT_EQ(b.focus.back().kind, CircuitField::Pin);
            // For a Pin the index is the component's slot, not the pin number.
            EXPECT_EQ(b.focus.back().index, own);
        }
    }
}

struct VarCase {
    bool vectors;
    std::vector<std::pair<std::string, std::string>> rows;
    const char* message;
    int focus_row;
};

// A gap is reported at the first name after it: row 1 is empty, so the focus goes to row 2. With
// vectors off a value is 1, 0 or empty; with vectors on it has one to five steps, equally many in
// each row, though rows may differ in notation.
TEST(CircuitVariables, Checks) {
    const VarCase cases[] = {
        {false,
         {{"x", ""}, {"", ""}, {"y", ""}},
         "Du måste ange variablerna i ordning (1,2,3...)",
         2},
        {false, {{"x", ""}, {"x", ""}}, "Multipel definition av oberoende variabel", 1},
        {false, {{"x", "10"}}, "Felaktigt värde, ska vara 1,0 eller tomt här", 0},
        {true, {{"x", "1,0,1"}, {"y", "1,1"}}, "Alla testvektorer måste ha samma storlek", 1},
        {true, {{"x", ""}}, "Du måste ange minst en testvektor", 0},
        {true, {{"x", "2,1"}}, kCircuitVectorSyntax, 0},
        {true, {{"x", "1,0,1,1,0,1"}}, kCircuitVectorSyntax, 0},
        {true, {{"x", "101101"}}, kCircuitVectorSyntax, 0},
        {true, {{"x", "1,0,1"}, {"y", "1;0;1"}}, kCircuitVectorSyntax, 1},
        {true, {{"x", "1,0,1"}, {"y", "011"}}, "", 0},
        {true, {{"x", "1,0,1,1,0"}, {"y", "0,0,0,0,1"}}, "", 0},
        {false, {{"x", "1"}, {"y", "0"}, {"z", ""}}, "", 0},
    };
    for (const VarCase& c : cases) {
        Box b;
        b.box.test_vectors = c.vectors;
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            b.var(static_cast<int>(r), c.rows[r].first, c.rows[r].second);
        int rc = b.box.check_variables();
        EXPECT_EQ(b.last(), c.message) << c.rows[0].second;
        EXPECT_EQ(rc, *c.message ? -1 : 1);
        if (*c.message) {
            EXPECT_EQ(b.focus.back().index, c.focus_row);
        }
    }
}

// Step k goes to bit k, so the text starts at the low end: 1,0,1,1,0 sets bits 0, 2 and 3, which
// is 0b01101. Commas stand between all digits or none, so 10,1 fails with -1, while an empty text
// is 0 steps.
TEST(CircuitVariables, VectorsWithAndWithoutCommas) {
    const struct {
        const char* text;
        int steps;
        int mask;
    } cases[] = {
        {"1,0,1,1,0", 5, 0b01101},
        {"10110", 5, 0b01101},
        {"0011", 4, 0b1100},
        {"1", 1, 1},
        {"", 0, 0},
        {"1,x", -1, 0},
        {"1,0,", -1, 0},
        {"10,1", -1, 0},
        {",1", -1, 0},
        {"1 0", -1, 0},
        {"0,,1", -1, 0},
        {"2", -1, 0},
    };
    for (const auto& c : cases) {
        std::uint8_t mask = 0;
        EXPECT_EQ(CircuitBox::parse_vector(c.text, mask), c.steps) << c.text;
        if (c.steps > 0) {
            EXPECT_EQ(mask, c.mask) << c.text;
        }
    }
}

// When each inverter reads the slot after it, the value of x has to travel from the last slot back
// to slot 0. Six levels still settle; the seventh makes analyse give up with 0 and an empty table.
TEST(CircuitEvaluation, ChainsOfInverters) {
    // signal flowing against the slot order: one level per pass
    for (auto [count, ok] : {std::pair{6, true}, std::pair{7, false}}) {
        Box b;
        b.var(0, "x");
        for (int i = 0; i < count; ++i)
            b.add(1, {i == count - 1 ? "x" : "u" + std::to_string(i + 1)});
        ASSERT_EQ(b.box.analyse(), ok ? 1 : 0) << count;
        if (!ok) {
            EXPECT_EQ(b.last(), "Kopplingen kan inte evalueras, kontrollera ev. rekursion");
            EXPECT_TRUE(b.box.table.empty());
        } else {
            EXPECT_EQ(b.out(0), count % 2 ? 1 : 0);  // x = 0 in row 1
        }
    }
    // The same seven inverters along the slot order: each input is known when its slot is reached,
    // so length does not matter. Seven inversions turn x = 0 into 1.
    Box b;
    b.var(0, "x");
    for (int i = 0; i < 7; ++i) b.add(1, {i == 0 ? "x" : "u" + std::to_string(i - 1)});
    EXPECT_EQ(b.box.analyse(), 1);
    EXPECT_EQ(b.out(6), 1);
}

// Each gate waits for the other, so neither can be first. u0 = 1 with u1 = 0 would satisfy both
// NANDs, but analyse does not look for such a stable state.
TEST(CircuitEvaluation, CrossCoupledNandsNeverEvaluate) {
    Box b;
    b.add(2, {"1", "u1"});
    b.add(2, {"u0", "1"});
    EXPECT_EQ(b.box.analyse(), 0);
    EXPECT_EQ(b.last(), "Kopplingen kan inte evalueras, kontrollera ev. rekursion");
}

TEST(CircuitEvaluation, FlipFlops) {
    Box b;
    int jk = b.add(10, {"", "", "", ""});
    ASSERT_EQ(b.box.analyse(), 1);
    EXPECT_EQ(b.out(jk), 1);
    // From the initial 1 the pulses give 0, 1, 0, 1. Note that evaluate answers 0 on success,
    // where analyse answers 1.
    for (int i = 0; i < 4; ++i) {  // all inputs empty: toggles at every pulse
        b.box.clock();
        ASSERT_EQ(b.box.evaluate(), 0);
        EXPECT_EQ(b.out(jk), i % 2 ? 1 : 0);
        EXPECT_EQ(b.out(jk, 1), i % 2 ? 0 : 1);
    }

    Box c;
    c.var(0, "s");
    c.var(1, "r");
    // Pins 0 and 3 are set and reset, active at 0. J and K stay 0, so changes of Q come from s and
    // r alone.
    int f = c.add(10, {"s", "0", "0", "r"});
    ASSERT_EQ(c.box.analyse(), 1);  // row 1: s = 0, r = 0
    EXPECT_EQ(c.out(f), 1);
    EXPECT_EQ(c.out(f, 1), 1);
    c.box.analysing = true;
    // s is the high digit of the row, so row 4 is 1,1 and row 3 is 1,0. Releasing both inputs
    // together leaves Q at 1.
    c.box.select_row(4);  // s = 1, r = 1
    c.box.evaluate_all();
    EXPECT_EQ(c.out(f), 1);
    EXPECT_EQ(c.out(f, 1), 0);
    c.box.select_row(3);  // r = 0: reset
    c.box.evaluate_all();
    EXPECT_EQ(c.out(f), 0);
    // The reset has to be released before the pulse; with r = 0 it would force Q to 0 and the hold
    // would prove nothing.
    c.box.select_row(4);
    c.box.evaluate_all();
    c.box.clock();  // J = K = 0 holds
    c.box.evaluate();
    EXPECT_EQ(c.out(f), 0);

    Box d;
    int dff = d.add(11, {"", "0", ""});
    ASSERT_EQ(d.box.analyse(), 1);
    d.box.clock();
    EXPECT_EQ(d.out(dff), 0);
    EXPECT_EQ(d.out(dff, 1), 1);
}

// Pin 1 loads at 0 and counts when empty, and pins 4 to 7 are data with the lowest bit first, so
// 0,1,1,1 loads 14. Loading works even though g4 is 0 in row 1.
TEST(CircuitEvaluation, Counter) {
    Box b;
    b.var(0, "g4");
    int c = b.add(12, {"", "", "1", "g4", "0", "1", "1", "1"});
    ASSERT_EQ(b.box.analyse(), 1);  // g4 = 0 in row 1
    auto state = [&] {
        int n = 0;
        for (int k = 0; k < 4; ++k) n |= (b.out(c, k) != 0) << k;
        return n;
    };
    b.box.components[c].field[1] = "0";  // load 1110
    b.box.parse_all();
    b.box.clock();
    EXPECT_EQ(state(), 14);
    EXPECT_EQ(b.out(c, 4), 0);
    b.box.components[c].field[1] = "";
    b.box.parse_all();
    b.box.analysing = true;
    b.box.row_count = 2;
    b.box.table = "g4 \r\n0  \r\n1  \r\n";
    b.box.table_variables = 1;
    b.box.select_row(2);  // g4 = 1: count
    b.box.evaluate_all();
    b.box.clock();
    EXPECT_EQ(state(), 15);
    EXPECT_EQ(b.out(c, 4), 1);
    b.box.clock();
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(b.out(c, 4), 0);
    // Fifteen pulses bring the state from 0 to 1111 again, so the carry is on before g4 stops the
    // counting.
    for (int i = 0; i < 15; ++i) b.box.clock();
    b.box.select_row(1);  // g4 = 0: holds at 1111, carry stays while G3 is 1
    b.box.evaluate_all();
    b.box.clock();
    EXPECT_EQ(state(), 15);
    EXPECT_EQ(b.out(c, 4), 1);

    // loading from empty data pins keeps 3 in every bit, and the carry follows
    Box e;
    int c2 = e.add(12, {"", "0", "1", "1", "", "", "", ""});
    ASSERT_EQ(e.box.analyse(), 1);
    e.box.clock();
    for (int k = 0; k < 4; ++k) EXPECT_EQ(e.out(c2, k), 3);
    EXPECT_EQ(e.out(c2, 4), 1);
}

// The empty pin 1 is the selected one, and its 3 is passed on unchanged. The inverter reads that 3
// as 1 and gives 0.
TEST(CircuitEvaluation, MuxPassesEmptyAsThree) {
    Box b;
    int m = b.add(9, {"0", "", "0", "0", "0", "0", "0", "0", "0", "0", "1"});
    int inv = b.add(1, {"u0"});
    ASSERT_EQ(b.box.analyse(), 1);
    EXPECT_EQ(b.out(m), 3);
    EXPECT_EQ(b.out(inv), 0);
}

TEST(CircuitEvaluation, SevenSegmentDigits) {
    const std::pair<int, std::uint8_t> digits[] = {{0, 0x77},  {6, 0x7A},  {9, 0x2F},
                                                   {10, 0x5B}, {15, 0x5B}, {8, 0x7F}};
    // Pin k carries bit k of the digit, so 6 becomes 0,1,1,0. Bit k of lit is the value expected
    // at output k.
    for (auto [d, lit] : digits) {
        Box b;
        std::vector<std::string> pins;
        for (int k = 0; k < 4; ++k) pins.push_back((d >> k) & 1 ? "1" : "0");
        int s = b.add(13, pins);
        ASSERT_EQ(b.box.analyse(), 1);
        for (int k = 0; k < 7; ++k) EXPECT_EQ(b.out(s, k), (lit >> k) & 1) << d << " " << k;
        EXPECT_EQ(b.out(s, 7), 1);
    }
}

// Free variables count in binary with the last one fastest, while b keeps its fixed 1; two free
// variables give 2 * 2 = 4 rows.
TEST(CircuitTable, FunctionTableAndVectors) {
    Box b;
    b.var(0, "a");
    b.var(1, "b", "1");
    b.var(2, "c");
    b.add(3, {"a", "b"});
    ASSERT_EQ(b.box.analyse(), 1);
    EXPECT_EQ(b.box.table, "a b c \r\n0 1 0 \r\n0 1 1 \r\n1 1 0 \r\n1 1 1 \r\n");
    EXPECT_EQ(b.box.row_count, 4);
    EXPECT_EQ(b.box.current_row, 1);
    b.box.analysing = true;
    // Moves stop at the first and last row instead of wrapping. A move also evaluates the new row,
    // since the output is read without a further call.
    EXPECT_FALSE(b.box.row_up());
    EXPECT_TRUE(b.box.row_down());
    EXPECT_TRUE(b.box.row_down());
    EXPECT_EQ(b.out(0), 1);  // a = 1, b = 1
    EXPECT_TRUE(b.box.row_down());
    EXPECT_FALSE(b.box.row_down());
    EXPECT_EQ(b.box.current_row, 4);

    // Vectors give one row per step instead of one per combination: row 1 takes the first digits,
    // 1 and 0. Cells are padded to the name's length and a blank.
    Box v;
    v.box.test_vectors = true;
    v.var(0, "x", "1,0,1");
    v.var(1, "yy", "0,0,1");
    v.add(6, {"x", "yy"});
    ASSERT_EQ(v.box.analyse(), 1);
    EXPECT_EQ(v.box.table, "x yy \r\n1 0  \r\n0 0  \r\n1 1  \r\n");
    EXPECT_EQ(v.out(0), 1);

    struct FontCase {
        std::vector<std::string> names;
        TableFont font;
    };
    // header lengths 15, 16, 25 and 26 (each name and a blank)
    const FontCase fonts[] = {{{"aaaa", "bbbb", "cccc"}, TableFont::Main},
                              {{"aaaaa", "bbbb", "cccc"}, TableFont::Small},
                              {{"aaaa", "bbbb", "cccc", "dddd", "eeee"}, TableFont::Small},
                              {{"aaaaa", "bbbb", "cccc", "dddd", "eeee"}, TableFont::Tiny}};
    // 15 characters is the last length for Main and 25 the last for Small. No component is placed,
    // and analyse accepts that.
    for (const FontCase& f : fonts) {
        Box t;
        for (std::size_t i = 0; i < f.names.size(); ++i) t.var(static_cast<int>(i), f.names[i]);
        ASSERT_EQ(t.box.analyse(), 1);
        EXPECT_EQ(t.box.table_font, f.font) << f.names.size();
    }
    // Having no variables is not an error: the table holds a sentence in place of rows.
    Box none;
    none.add(1, {"1"});
    ASSERT_EQ(none.box.analyse(), 1);
    EXPECT_EQ(none.box.table, "Inga oberoende variabler");
    EXPECT_EQ(none.box.table_font, TableFont::Tiny);
}

}  // namespace
}  // namespace logic
