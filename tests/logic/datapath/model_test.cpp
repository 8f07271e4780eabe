// The datapath helpers, the ALU and the TUVA datapath model: bus, combinational step, clock
// edge, reset and the memory view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logic/datapath/hex.h"
#include "logic/datapath/state.h"
#include "logic/gates/alu.h"

namespace logic::datapath {
namespace {

// The byte is set to 0x5A before each call, so a refused text must return -1, report the digit
// message and leave the byte alone, while an accepted one returns 1 and reports nothing. The table
// fixes the odd inputs: a lone digit is the high one ("7" gives 0x70), a character after the
// second is ignored ("7FX" gives 0x7F), and lower-case digits are refused.
TEST(HexTest, FieldTexts) {
    struct Case {
        const char* text;
        int result;  // -1 for an error
    };
    const Case cases[] = {{"7", 0x70}, {"7F", 0x7F}, {"7FX", 0x7F}, {"A", 0xA0},
                          {"00", 0},   {"FF", 0xFF}, {"", -1},      {" 7", -1},
                          {"G1", -1},  {"7G", -1},   {"7f", -1},    {"a5", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> messages;
        const MessageFn report = [&](const std::string& m) { messages.push_back(m); };
        // No row of the table expects 0x5A, so the value tells an untouched byte from a written
        // one.
        uint8_t byte = 0x5A;
        const int r = lt_get_hex_byte(c.text, &byte, &report);
        if (c.result < 0) {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(byte, 0x5A);
            EXPECT_EQ(messages, std::vector<std::string>{kHexDigitMessage});
        } else {
            EXPECT_EQ(r, 1);
            EXPECT_EQ(byte, c.result);
            EXPECT_TRUE(messages.empty());
        }
    }
    EXPECT_EQ(lt_hex_text(10), "0A");
    EXPECT_EQ(lt_hex_text(0xFF), "FF");
    EXPECT_EQ(lt_hex_pair_value('A', '5'), 0xA5);
}

// A memory line holds 256 cells of two digits and a blank, 256 * 3 = 768 characters. The test
// writes such a line, reads it back, and then damages it in one place at a time to see what the
// parser refuses.
TEST(HexTest, MemoryLine) {
    uint8_t mem[256];
    // Descending contents give each cell its own value, so swapped or shifted cells would show up
    // in the comparison after parsing.
    for (int i = 0; i < 256; ++i) mem[i] = static_cast<uint8_t>(255 - i);
    const std::string line = lt_memory_line(mem);
    ASSERT_EQ(line.size(), 768u);
    EXPECT_EQ(line.substr(0, 6), "FF FE ");
    uint8_t back[256] = {};
    ASSERT_TRUE(lt_parse_memory_line(line, back));
    EXPECT_EQ(std::vector<uint8_t>(back, back + 256), std::vector<uint8_t>(mem, mem + 256));
    EXPECT_TRUE(lt_parse_memory_line(line.substr(0, 767), back));  // last blank missing
    // The three texts are one cell short (765 = 255 * 3), one character too long (769), and of the
    // right length with G as the first digit.
    for (std::string bad : {line.substr(0, 765), line + "0", "G" + line.substr(1)}) {
        if (bad == line) continue;
        std::string b = bad;
        EXPECT_FALSE(lt_parse_memory_line(b, back)) << b.substr(0, 12);
    }
    // The first cell is FF, so this changes only the case of a valid digit.
    std::string lower = line;
    lower[0] = 'f';
    EXPECT_FALSE(lt_parse_memory_line(lower, back));
    // Index 2 is the separator after the first cell. A digit there must be refused, although it
    // leaves the length at 768.
    std::string noblank = line;
    noblank[2] = '0';
    EXPECT_FALSE(lt_parse_memory_line(noblank, back));
}

// Flags are compared as a whole, so a flag that a row does not name must be clear.
TEST(AluTest, FunctionsAndFlags) {
    struct Case {
        int f;
        uint8_t a, b;
        int cin;
        uint8_t result;
        uint8_t flags;  // N 8 Z 4 V 2 C 1
    };
    // In the subtracting rows C is a borrow: f = 12 with 3, 5 and Cin 1 gives 0x03 + 0xFA + 1 =
    // 0xFE with C set, as 3 is below 5. V marks a result with the wrong sign: 0x80 - 0x01 gives
    // 0x7F, a negative number turned positive.
    const Case cases[] = {
        {0, 0x12, 0x34, 1, 0x00, kFlagZ},
        {1, 0x92, 0x34, 0, 0x92, kFlagN},
        {2, 0x12, 0x34, 0, 0x34, 0},
        {3, 0x0F, 0x00, 0, 0xF0, kFlagN},
        {4, 0x00, 0xFF, 0, 0x00, kFlagZ},
        {5, 0x0F, 0xF0, 0, 0xFF, kFlagN},
        {6, 0x0F, 0xF0, 0, 0x00, kFlagZ},
        {7, 0xFF, 0x0F, 0, 0xF0, kFlagN},
        {8, 0xFF, 0x00, 1, 0x00, kFlagZ | kFlagC},
        {9, 0x00, 0x00, 0, 0xFF, kFlagN | kFlagV},
        {10, 0x80, 0x80, 0, 0x00, kFlagZ | kFlagV | kFlagC},
        {10, 0x7F, 0x01, 0, 0x80, kFlagN | kFlagV},
        {11, 0x80, 0x00, 0, 0x00, kFlagZ | kFlagC},  // V takes B's sign bit
        {12, 0x03, 0x05, 1, 0xFE, kFlagN | kFlagC},
        {12, 0x80, 0x01, 1, 0x7F, kFlagV},
        {12, 0x05, 0x05, 1, 0x00, kFlagZ},
        {13, 0xFF, 0xFF, 1, 0x00, kFlagZ},
        {14, 0xFF, 0xFF, 1, 0x00, kFlagZ},
        {15, 0x00, 0x00, 0, 0xFF, kFlagN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "f=" << c.f << " a=" << int(c.a) << " b=" << int(c.b));
        const AluResult r = lt_alu_compute(c.f, c.a, c.b, c.cin);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.flags, c.flags);
    }
}

// The gate-level ALU window and the datapath compute with one ALU: every function, operand pair
// and carry-in gives the same result and flags in the window's state and in the datapath's
// combinational step (A on the bus, B in T, the carry-in from g1 g0 = 0 Cin).
TEST(AluTest, GateWindowAndDatapathAgreeOnEveryInput) {
    DatapathState d;
    // A is the one register put on the bus, so changing its value in the loop is enough to change
    // operand A.
    d.reg[kA].oe = 1;
    long mismatches = 0;
    for (int f = 0; f < 16; ++f) {
        d.alu.f = static_cast<uint8_t>(f);
        for (int cin = 0; cin < 2; ++cin) {
            // With g1 at 0 the selector passes g0 itself as the carry-in, whatever the C flag
            // holds.
            d.mux2.g0 = static_cast<uint8_t>(cin);
            for (int a = 0; a < 256; ++a) {
                d.reg[kA].value = static_cast<uint8_t>(a);
                for (int b = 0; b < 256; ++b) {
                    d.reg[kT].value = static_cast<uint8_t>(b);
                    lt_dp_combine(d);
                    // A new window for each combination keeps results of the previous one out of
                    // the comparison.
                    AluState window;
                    window.f = f;
                    window.a = static_cast<uint8_t>(a);
                    window.b = static_cast<uint8_t>(b);
                    window.cin = cin;
                    lt_alu_compute(window, true);
                    // g2 is left at 0, so the CC input must carry the ALU flags as well.
                    if (window.r != d.alu.result || window.flags != d.alu.flags ||
                        d.mux1.cc_input != d.alu.flags) {
                        // All mismatches are counted but only the first five are printed. The
                        // loops run 16 * 2 * 65536 = 2097152 combinations, and one wrong function
                        // could otherwise flood the log.
                        if (++mismatches <= 5)
                            ADD_FAILURE()
                                << "f=" << f << " a=" << a << " b=" << b << " cin=" << cin
                                << ": window " << int(window.r) << "/" << int(window.flags)
                                << ", datapath " << int(d.alu.result) << "/" << int(d.alu.flags);
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// A datapath whose warnings are collected.
class DatapathTest : public ::testing::Test {
  protected:
    DatapathState d;
    std::vector<std::string> warnings;
    // The callback keeps a pointer to the fixture, which is sound because the datapath is a member
    // of the same fixture. GoogleTest builds a new fixture for each test, so both the datapath and
    // the list start fresh.
    void SetUp() override {
        d.warning = [this](const std::string& m) { warnings.push_back(m); };
    }
    // Replaces the whole set of active signals; registers and memory stay as they are. The outputs
    // follow only after lt_dp_combine.
    void set(std::initializer_list<Signal> on) {
        d.clear_signals();
        for (Signal s : on) d.set_signal(s, 1);
    }
};

// Each source holds a different value, so the bus value tells which one drove it. With no driver
// the bus reads 0xFF. In the two conflict rows it is the OR of both drivers: 0x0F | 0xF0 = 0xFF
// and 0x42 | 0x77 = 0x77. The first of these looks like an idle bus, and only the warning tells
// them apart.
TEST_F(DatapathTest, BusDrivers) {
    struct Case {
        const char* name;
        std::vector<Signal> on;
        uint8_t bus;
        int warnings;
    };
    d.reg[kA].value = 0x0F;
    d.reg[kB].value = 0xF0;
    d.reg[kR].value = 0x21;
    d.reg[kX].value = 0x42;
    d.reg[kS].value = 0x43;
    d.reg[kPC].value = 0x44;
    d.reg[kCC].value = 0x05;
    // MR reads the cell that MA points to, here 0x30, which is filled with 0x77 below.
    d.reg[kMA].value = 0x30;
    d.reg[kT].value = 0x99;  // T never drives
    d.mem.cells[0x30] = 0x77;
    const Case cases[] = {
        {"none", {}, 0xFF, 0},
        {"OEA", {kOEA}, 0x0F, 0},
        {"OEB", {kOEB}, 0xF0, 0},
        {"OER", {kOER}, 0x21, 0},
        {"OEX", {kOEX}, 0x42, 0},
        {"OES", {kOES}, 0x43, 0},
        {"OEPC", {kOEPC}, 0x44, 0},
        {"OECC", {kOECC}, 0x05, 0},
        {"MR", {kMR}, 0x77, 0},
        {"OEA+OEB", {kOEA, kOEB}, 0xFF, 1},
        {"OEX+MR", {kOEX, kMR}, 0x77, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Warnings pile up over the calls, so the list is emptied to count those of this row
        // alone.
        warnings.clear();
        d.clear_signals();
        for (Signal s : c.on) d.set_signal(s, 1);
        lt_dp_combine(d);
        EXPECT_EQ(d.bus, c.bus);
        EXPECT_EQ(d.alu.operand_a, c.bus);
        EXPECT_EQ(d.alu.operand_b, 0x99);
        EXPECT_EQ(static_cast<int>(warnings.size()), c.warnings);
        if (c.warnings) {
            EXPECT_EQ(warnings[0], kSeveralDriversMessage);
        }
    }
}

TEST_F(DatapathTest, AluFlagsAndSelectors) {
    // f = 12 (f3 f2), Cin = 1 (g0), A = 3 on the bus, T = 5.
    d.reg[kA].value = 3;
    d.reg[kT].value = 5;
    set({kOEA, kF3, kF2, kG0});
    // 3 - 5 is computed as 0x03 + 0xFA + 1 = 0xFE: bit 7 sets N and the borrow sets C.
    lt_dp_combine(d);
    EXPECT_EQ(d.alu.result, 0xFE);
    EXPECT_EQ(d.alu.flags, kFlagN | kFlagC);
    EXPECT_EQ(d.mux1.cc_input, d.alu.flags);
    // f = 10, Cin = 0, A = T = 0x80.
    d.reg[kA].value = 0x80;
    d.reg[kT].value = 0x80;
    set({kOEA, kF3, kF1});
    // 0x80 + 0x80 = 0x100: the low byte is 0 (Z), the ninth bit is C, and two negative operands
    // with a non-negative sum set V.
    lt_dp_combine(d);
    EXPECT_EQ(d.alu.result, 0x00);
    EXPECT_EQ(d.alu.flags, kFlagZ | kFlagV | kFlagC);
    // g2 puts the bus into the CC input.
    set({kOEA, kG2});
    // The function is now 0, whose flags would be Z alone, so 0x80 can come only from the bus.
    lt_dp_combine(d);
    EXPECT_EQ(d.mux1.cc_input, 0x80);
}

TEST_F(DatapathTest, CarryInFollowsTheCarryFlagWithoutFlipping) {
    struct Case {
        bool g1, g0;
        uint8_t cc;
        int cin;
    };
    // The rows for 00 and 01 use the C value opposite to the expected carry-in, which shows that
    // these two settings ignore the flag.
    const Case cases[] = {{false, false, 1, 0}, {false, true, 0, 1}, {true, false, 1, 1},
                          {true, false, 0, 0},  {true, true, 1, 0},  {true, true, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.g1 << c.g0 << " cc=" << int(c.cc));
        d.reg[kCC].value = c.cc;
        d.clear_signals();
        d.set_signal(kG1, c.g1);
        d.set_signal(kG0, c.g0);
        // Combining again without a clock edge must not change the carry-in. If the inverse were
        // taken of the last carry-in instead of the C flag, it would toggle on each pass.
        for (int again = 0; again < 3; ++again) {
            lt_dp_combine(d);
            EXPECT_EQ(d.alu.cin, c.cin);
        }
    }
}

TEST_F(DatapathTest, ClockEdge) {
    // LDMA and MW with the bus 0x42: MA = 0x42 and cell 0x42 = 0x42.
    d.reg[kX].value = 0x42;
    set({kOEX, kLDMA, kMW});
    // MA is still 0 here, so the expected write to cell 0x42 shows that MW uses the address loaded
    // at the same edge.
    lt_dp_combine(d);
    EXPECT_FALSE(lt_dp_clock(d));  // the memory field shows cell 0
    EXPECT_EQ(d.reg[kMA].value, 0x42);
    EXPECT_EQ(d.mem.cells[0x42], 0x42);
    d.mem.view_address = 0x42;
    // The signals and the bus value still stand, so this edge writes cell 0x42 again. The result
    // is now true because the written cell is the one on view.
    EXPECT_TRUE(lt_dp_clock(d));

    // S+ with LDS: the load wins.
    d.reg[kS].value = 7;
    set({kOEX, kLDS, kSInc});
    lt_dp_combine(d);
    lt_dp_clock(d);
    EXPECT_EQ(d.reg[kS].value, 0x42);

    // Counters wrap.
    d.reg[kPC].value = 0xFF;
    d.reg[kS].value = 0x00;
    set({kPCInc, kSDec});
    lt_dp_combine(d);
    lt_dp_clock(d);
    EXPECT_EQ(d.reg[kPC].value, 0x00);
    EXPECT_EQ(d.reg[kS].value, 0xFF);
    set({kSInc});
    // No combine is needed before this edge, since a counter steps from its own value and not from
    // the bus.
    lt_dp_clock(d);
    EXPECT_EQ(d.reg[kS].value, 0x00);

    // LDR takes the result of the last combinational step even when T loads too.
    d.reg[kA].value = 0x10;
    d.reg[kT].value = 0x01;
    set({kOEA, kF3, kF1, kLDR, kLDT, kLDCC});  // A + T
    lt_dp_combine(d);
    // R must get 0x10 + 0x01 = 0x11 and T the old bus value 0x10. The new A would show up in
    // either if the edge resolved the bus again.
    d.reg[kA].value = 0x55;  // no new bus resolution at the edge
    lt_dp_clock(d);
    EXPECT_EQ(d.reg[kR].value, 0x11);
    EXPECT_EQ(d.reg[kT].value, 0x10);
    // Operand B follows T right after the edge, without another combinational step.
    EXPECT_EQ(d.alu.operand_b, 0x10);
    EXPECT_EQ(d.reg[kCC].value, 0);
}

TEST_F(DatapathTest, ResetKeepsMemoryCarryAndFlags) {
    // Starting from r + 1 leaves no register at 0, so a zero afterwards is the work of the reset.
    for (int r = 0; r < kRegCount; ++r) d.reg[r].value = static_cast<uint8_t>(r + 1);
    d.mem.cells[5] = 9;
    set({kOEA, kF3, kG0});
    lt_dp_combine(d);
    // A copy taken before the reset; g0 has made the carry-in 1, so a cleared carry-in would be
    // noticed.
    const auto alu = d.alu;
    lt_dp_reset_registers(d);
    for (int r = 0; r < kRegCount; ++r) EXPECT_EQ(d.reg[r].value, 0) << r;
    EXPECT_EQ(d.mem.cells[5], 9);
    EXPECT_EQ(d.alu.cin, alu.cin);
    EXPECT_EQ(d.alu.flags, alu.flags);
    EXPECT_EQ(d.signal(kOEA), 1);
    // T and MA are left with their output enable at 1, though the test set neither; T still does
    // not drive the bus.
    EXPECT_EQ(d.reg[kT].oe, 1);
    EXPECT_EQ(d.reg[kMA].oe, 1);
}

// Keystrokes in the memory field: the texts the field holds one after another.
TEST_F(DatapathTest, TypingIntoTheMemoryField) {
    struct Case {
        const char* name;
        std::vector<const char*> texts;
        uint8_t cell;  // afterwards; the cell held 0x5A before
        int errors;
    };
    const Case cases[] = {
        {"two digits", {"4", "42"}, 0x42, 0},
        {"one digit counts as the high one", {"7"}, 0x70, 0},
        {"a bad second key puts back the old byte", {"7", "7G"}, 0x5A, 1},
        {"an emptied field puts back the old byte", {"4", ""}, 0x5A, 1},
        {"a bad first key", {"G"}, 0x5A, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.mem.cells[3] = 0x5A;
        d.mem.view_address = 3;
        // -1 means that no typing is under way. Without it a case could go back to the byte
        // remembered by the case before.
        d.mem.typed_over = -1;
        int errors = 0;
        const MessageFn report = [&](const std::string&) { ++errors; };
        // Each text is the whole content of the field after a keystroke. For "7" then "7G" the
        // cell goes from 0x5A to 0x70 and back to 0x5A.
        for (const char* t : c.texts) lt_dp_type_memory(d, t, &report);
        EXPECT_EQ(d.mem.cells[3], c.cell);
        EXPECT_EQ(errors, c.errors);
    }
    // two digits end the typing: a later bad text goes back to them
    d.mem.typed_over = -1;
    lt_dp_type_memory(d, "42", nullptr);
    lt_dp_type_memory(d, "4", nullptr);
    // The lone "4" began a new entry over 0x42, so the bad text returns to 0x42 and not to the
    // 0x5A of the table. A null report is accepted.
    EXPECT_FALSE(lt_dp_type_memory(d, "4X", nullptr));
    EXPECT_EQ(d.mem.cells[3], 0x42);
}

TEST_F(DatapathTest, MemoryView) {
    struct Case {
        int from, request, position, to;
        bool moved;
    };
    // Pages are 16 cells and the address stops at the ends: 40 - 16 = 24, but 250 + 16 = 266
    // becomes 255 and 10 - 16 becomes 0. A line up at 0 still counts as handled, while request 8
    // is not one of the known ones and returns false.
    const Case cases[] = {
        {0, kLineUp, 0, 0, true},          {0, kLineDown, 0, 1, true},
        {250, kPageDown, 0, 255, true},    {10, kPageUp, 0, 0, true},
        {40, kPageUp, 0, 24, true},        {3, kThumbTrack, 200, 200, true},
        {3, kThumbPosition, 17, 17, true}, {99, kTop, 0, 0, true},
        {99, kBottom, 0, 255, true},       {99, 8, 0, 99, false},
    };
    for (const Case& c : cases) {
        d.mem.view_address = static_cast<uint8_t>(c.from);
        EXPECT_EQ(lt_dp_scroll_memory(d, c.request, c.position), c.moved);
        EXPECT_EQ(d.mem.view_address, c.to) << c.from << " " << c.request;
    }
}

// The function signals are bits of one number: f3 and f0 give 8 + 1 = 9, and clearing f3 leaves 1
// without touching f0.
TEST(SignalTest, FunctionBitsAndNames) {
    DatapathState d;
    d.set_signal(kF3, 1);
    d.set_signal(kF0, 1);
    EXPECT_EQ(d.alu.f, 9);
    EXPECT_EQ(d.signal(kF3), 1);
    EXPECT_EQ(d.signal(kF2), 0);
    d.set_signal(kF3, 0);
    EXPECT_EQ(d.alu.f, 1);
    EXPECT_STREQ(lt_signal_name(kSInc), "S+");
    EXPECT_STREQ(lt_signal_name(kF0), "f0");
}

}  // namespace
}  // namespace logic::datapath
