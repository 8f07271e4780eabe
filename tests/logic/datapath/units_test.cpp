// The three ways to run the TUVA datapath: a manual control table, the hard-wired unit and the
// microprogrammed unit. Each runs the same small program (load, add, store) and must end with
// the registers and memory that the TUVA instruction-set simulator gives for those bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logic/datapath/control.h"
#include "logic/datapath/exercises.h"
#include "logic/datapath/micro.h"
#include "tuva/cpu.h"
#include "util/sink.h"

namespace logic::datapath {
namespace {

// LDAA $10; ADDA $11; STAA $12 with 0x7F + 0x01 (N and V set).
const std::vector<uint8_t> kProgram = {0x0B, 0x10, 0x28, 0x11, 0x13, 0x12};
// 7F + 01 = 80: two positive numbers give a negative one, which sets N and V and leaves Z and C
// clear.
constexpr uint8_t kData10 = 0x7F, kData11 = 0x01;

// Writes only the cells of the program and its two operands, so mem must reach at least to 0x11,
// and the other cells keep what they had. Cell 0x12 is left for the program to fill.
void load_program(uint8_t* mem) {
    for (size_t i = 0; i < kProgram.size(); ++i) mem[i] = kProgram[i];
    mem[0x10] = kData10;
    mem[0x11] = kData11;
}

// The final state the instruction-set simulator reaches.
struct Final {
    uint8_t a, b, x, s, pc, cc;
    std::vector<uint8_t> memory;
};

// Runs the program on the instruction-set simulator and copies out everything the other tests
// compare, so that all three control units are held to one result.
Final reference() {
    kit::StringSink out;
    tuva::Bus bus(out, nullptr);
    tuva::Cpu cpu(bus);
    uint8_t mem[256] = {};
    load_program(mem);
    for (int i = 0; i < 256; ++i) bus.tuva_mem_poke(i, mem[i]);
    int cycles = 0, flow = 0;
    // One call for each of the three instructions, each starting at the PC the one before left
    // behind.
    for (int i = 0; i < 3; ++i) cpu.tuva_execute(cpu.tuva_get_pc(), true, false, &cycles, &flow);
    Final f;
    f.a = static_cast<uint8_t>(cpu.tuva_get_reg(tuva::kA));
    f.b = static_cast<uint8_t>(cpu.tuva_get_reg(tuva::kB));
    f.x = static_cast<uint8_t>(cpu.tuva_get_reg(tuva::kX));
    f.s = static_cast<uint8_t>(cpu.tuva_get_reg(tuva::kSP));
    f.pc = static_cast<uint8_t>(cpu.tuva_get_reg(tuva::kPC));
    f.cc = static_cast<uint8_t>(cpu.tuva_get_reg(tuva::kCC));
    // Read back in address order, so that the index in memory is the address.
    for (int i = 0; i < 256; ++i) f.memory.push_back(bus.tuva_mem_peek(i));
    return f;
}

void expect_same(const DatapathState& d, const Final& want) {
    EXPECT_EQ(d.reg[kA].value, want.a);
    EXPECT_EQ(d.reg[kB].value, want.b);
    EXPECT_EQ(d.reg[kX].value, want.x);
    EXPECT_EQ(d.reg[kS].value, want.s);
    EXPECT_EQ(d.reg[kPC].value, want.pc);
    // Only the low four bits, N, Z, V and C, are compared.
    EXPECT_EQ(d.reg[kCC].value & 15, want.cc & 15);
    for (int i = 0; i < 256; ++i) {
        if (i == 0xFD || i == 0xFE) continue;  // the I/O ports of the computer
        EXPECT_EQ(d.mem.cells[i], want.memory[i]) << "memory " << i;
    }
}

// Checks the simulator's result against fixed numbers, so that a fault there is seen here and not
// as three failing control units. PC is 6 because the program is three instructions of two bytes.
TEST(ReferenceTest, ProgramResult) {
    const Final f = reference();
    EXPECT_EQ(f.a, 0x80);
    EXPECT_EQ(f.memory[0x12], 0x80);
    EXPECT_EQ(f.pc, 6);
    EXPECT_EQ(f.cc & 15, 0x0A);  // N and V
}

// The register transfers of each instruction, one list of signals per clock.
using Steps = std::vector<std::vector<Signal>>;
const Steps kFetch = {{kOEPC, kLDMA}, {kMR, kLDI, kPCInc}};
// Like the fetch, but the byte read goes into MA, which leaves the operand's address ready for the
// execute steps.
const Steps kAddress = {{kOEPC, kLDMA}, {kMR, kLDMA, kPCInc}};
const Steps kLdaa = {{kMR, kLDA}};
// The bus carries one value per clock, so the operand is first put in T. A then goes on the bus
// for the addition, the sum is held in R, and the last clock moves it to A.
const Steps kAdda = {{kMR, kLDT}, {kOEA, kF3, kF1, kLDR, kLDCC}, {kOER, kLDA}};
const Steps kStaa = {{kOEA, kMW}};

// Puts the four shared clocks before the instruction's own: 4 + 1 = 5 for LDAA, 4 + 3 = 7 for ADDA
// and 4 + 1 = 5 for STAA.
Steps instruction(const Steps& execute) {
    Steps all = kFetch;
    all.insert(all.end(), kAddress.begin(), kAddress.end());
    all.insert(all.end(), execute.begin(), execute.end());
    return all;
}

// Finds a signal's column by search and gives -1 if the table has none. The run below uses the
// result as it is, so each signal in the step lists needs a column.
int column_of(Signal s) {
    for (int c = 0; c < ManualControlModel::kColumns; ++c)
        if (ManualControlModel::kColumnSignal[c] == s) return c;
    return -1;
}

TEST(ManualRunTest, ProgramSignalBySignal) {
    ManualControlModel m;
    std::vector<std::string> warnings;
    m.prompts.warning = [&](const std::string& w) { warnings.push_back(w); };
    load_program(m.datapath().mem.cells.data());
    for (const Steps* exec : {&kLdaa, &kAdda, &kStaa}) {
        const Steps table = instruction(*exec);
        // An instruction has to fit the table in one piece; the longest here, ADDA, takes 7 rows.
        ASSERT_LE(table.size(), 11u);
        // Boxes stay set until they are cleared, so without this the signals of the last
        // instruction would mix with those of the next.
        for (int r = 1; r <= ManualControlModel::kRows; ++r)
            for (int c = 0; c < ManualControlModel::kColumns; ++c) m.set_box(r, c, false);
        for (size_t r = 0; r < table.size(); ++r)
            for (Signal s : table[r]) m.set_box(static_cast<int>(r) + 1, column_of(s), true);
        // Back to row 1 for the new table. The registers and memory carry on, since the next
        // instruction needs the PC and A the last one left.
        m.cp1();
        for (size_t r = 0; r < table.size(); ++r) m.clock();
    }
    // No warning in the whole run means that no row had two drivers on the bus.
    EXPECT_TRUE(warnings.empty());
    expect_same(m.datapath(), reference());
}

// Equations for the same program: states 3 and 4 fetch, 5 and 6 fetch the address, the
// instruction runs from state 7 and its last state sets NF (back to 3).
const char* const kEquations[HardwiredUnit::kEquations] = {
    "Q7*I0B+Q9*I28",           // LDA
    "",                        // LDB
    "Q7*I28",                  // LDT
    "Q8*I28",                  // LDR
    "",                        // LDX
    "Q8*I28",                  // LDCC
    "",                        // LDS
    "",                        // LDPC
    "Q3+Q5+Q6",                // LDMA
    "Q4",                      // LDI
    "Q7*I13+Q8*I28",           // OEA
    "",                        // OEB
    "Q9*I28",                  // OER
    "",                        // OEX
    "",                        // OECC
    "",                        // OES
    "Q3+Q5",                   // OEPC
    "Q4+Q6+Q7*(I0B+I28)",      // MR
    "Q7*I13",                  // MW
    "",                        // g2
    "",                        // g1
    "",                        // g0
    "",                        // S+
    "",                        // S-
    "Q4+Q6",                   // PC+
    "Q8",                      // f3
    "",                        // f2
    "Q8",                      // f1
    "",                        // f0
    "Q0+Q7*(I0B+I13)+Q9*I28",  // NF
};

TEST(HardwiredRunTest, ProgramByEquations) {
    HardwiredUnit hw;
    std::vector<std::string> messages;
    hw.prompts.error = [&](const std::string& m) { messages.push_back(m); };
    // Errors and warnings share one list, so the check after the run covers both.
    hw.prompts.warning = hw.prompts.error;
    load_program(hw.datapath().mem.cells.data());
    for (int i = 0; i < HardwiredUnit::kEquations; ++i) hw.set_equation(i, kEquations[i]);
    // Setting equations leaves the clock off until refresh has evaluated them all. After a good
    // refresh there is nothing left to evaluate, and refresh is turned off in its place.
    EXPECT_FALSE(hw.clock_enabled());
    hw.refresh();
    ASSERT_TRUE(hw.clock_enabled());
    EXPECT_FALSE(hw.refresh_enabled());
    // 1 (state 0) + 5 + 7 + 5 clocks.
    for (int i = 0; i < 18; ++i) hw.clock();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(hw.state_counter(), 3);
    expect_same(hw.datapath(), reference());
}

TEST(HardwiredTest, Counter) {
    struct Case {
        int clocks;
        bool reset;
        const char* nf;
        int state;
    };
    // NF true at a clock loads 3; otherwise the counter adds one and wraps from 15 to 0. With NF =
    // Q0 the first clock gives 3 and the 13th gives 15, so the 14th gives 0 and the 15th gives 3
    // again. Reset holds the counter at 0 even when NF is true.
    const Case cases[] = {
        {1, false, "1", 3}, {5, false, "1", 3},   {1, true, "1", 0},    {15, false, "", 15},
        {16, false, "", 0}, {14, false, "Q0", 0}, {15, false, "Q0", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clocks << " " << c.reset << " " << c.nf);
        HardwiredUnit hw;
        hw.set_equation(HardwiredUnit::kNF, c.nf);
        if (c.reset) hw.toggle_reset();
        hw.refresh();
        for (int i = 0; i < c.clocks; ++i) hw.clock();
        EXPECT_EQ(hw.state_counter(), c.state);
    }
}

TEST(HardwiredTest, FailingEquationStopsTheSetAndKeepsClockOff) {
    HardwiredUnit hw;
    std::vector<std::string> messages;
    hw.prompts.error = [&](const std::string& m) { messages.push_back(m); };
    for (int i = 0; i < HardwiredUnit::kEquations; ++i) hw.set_equation(i, "1");
    // Equations 10 to 17 are those that put something on the bus. They are left empty, which
    // counts as 0, because with all of them at 1 the bus would have many drivers.
    hw.set_equation(10, "");  // OEA
    hw.set_equation(11, "");  // OEB
    hw.set_equation(12, "");
    hw.set_equation(13, "");
    hw.set_equation(14, "");
    hw.set_equation(15, "");
    hw.set_equation(16, "");
    hw.set_equation(17, "");
    hw.refresh();
    ASSERT_TRUE(messages.empty());
    const uint8_t bus = hw.datapath().bus;
    // Now everything is 0 but the fifth equation (LDX) is wrong.
    for (int i = 0; i < HardwiredUnit::kEquations; ++i) hw.set_equation(i, "0");
    // The operator lacks its right operand. The four equations before this one are good and are
    // evaluated first.
    hw.set_equation(4, "N*");
    // With 33 in A, any evaluation that got as far as OEA would show on the bus.
    hw.datapath().reg[kA].value = 0x33;
    hw.set_equation(10, "1");  // OEA would change the bus
    EXPECT_EQ(hw.lt_hw_evaluate_equations(), 1);
    // failed() gives the index of the equation at fault, counted from 0.
    EXPECT_EQ(hw.failed(), 4);
    EXPECT_EQ(messages, std::vector<std::string>{kMissingOperandMessage});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(hw.signal_value(i), 0) << i;  // new values
    // From the failing equation on, the signals keep the values of the last good refresh: 1,
    // except for the bus drivers 10 to 17, which were 0.
    for (int i = 4; i < HardwiredUnit::kEquations; ++i)                 // old values
        EXPECT_EQ(hw.signal_value(i), i >= 10 && i <= 17 ? 0 : 1) << i;
    EXPECT_EQ(hw.datapath().bus, bus);
    hw.refresh();
    EXPECT_FALSE(hw.clock_enabled());
    hw.clock();  // refused while disabled
    EXPECT_EQ(hw.state_counter(), 0);
    // Mending the one bad equation is enough for the next refresh to turn the clock on again.
    hw.set_equation(4, "N");
    hw.refresh();
    EXPECT_TRUE(hw.clock_enabled());
}

TEST(HardwiredTest, MemoryFieldAndView) {
    HardwiredUnit hw;
    hw.refresh();
    hw.modified = false;
    // Scrolling only moves the view, so unlike an edit it neither turns the clock off nor marks
    // the state as changed.
    EXPECT_TRUE(hw.scroll_memory(kLineDown, 0));
    EXPECT_TRUE(hw.clock_enabled());
    EXPECT_FALSE(hw.modified);
    // A clock edge writing the viewed cell marks the state modified and keeps Clock on.
    hw.set_equation(18, "1");  // MW
    hw.refresh();
    hw.modified = false;
    // The view is put on cell 0 because that is the cell the coming write hits.
    hw.datapath().mem.view_address = 0;
    hw.clock();
    // No equation drives the bus, so MW stores the FF of an undriven bus.
    EXPECT_EQ(hw.datapath().mem.cells[0], 0xFF);
    EXPECT_TRUE(hw.modified);
    EXPECT_TRUE(hw.clock_enabled());
    hw.set_memory_text("12");
    EXPECT_EQ(hw.datapath().mem.cells[0], 0x12);
    // Text typed into the memory field does turn the clock off until the next refresh, unlike the
    // same cell being written by a clock edge.
    EXPECT_FALSE(hw.clock_enabled());
}

// ---- microprogrammed unit ----

constexpr uint8_t N = 8, Z = 4, V = 2, C = 1;

class MicroTest : public ::testing::Test {
  protected:
    // Declared before unit and editor, which both take a reference to it. What the editor applies
    // is thereby what the unit runs.
    MicroMemory mm;
    MicroUnit unit{mm};
    MicroEditor editor{mm};
    std::vector<std::string> messages;
    void SetUp() override {
        unit.prompts.warning = [this](const std::string& m) { messages.push_back(m); };
        editor.error = unit.prompts.warning;
        // The default answer is No, so leaving a changed word drops the change unless a test
        // supplies its own answer.
        editor.ask_yes_no = [](const std::string&) { return false; };
    }
    // One word through the editor: its signals, the next address, the condition.
    void word(int address, std::vector<Signal> signals, int next = 0, int jmpcnd = 0,
              bool invert = false, bool ne = false) {
        editor.lt_mm_show_address(address);
        // Showing an address can bring up bits of a word written earlier, so they are cleared
        // before the new ones are set.
        editor.bits.fill(false);
        for (Signal s : signals)
            for (int b = 1; b < 30; ++b)
                if (lt_micro_bit_signal(b) == s) editor.bits[b] = true;
        editor.bits[kMicroBitNE] = ne;
        char text[8];
        // The address field is read as hexadecimal: 0x200 has to be entered as 200.
        std::snprintf(text, sizeof text, "%X", next);
        editor.next_address = text;
        // Bit 0 comes first, so code 10, binary 1010, sets entries 1 and 3. The default code 0
        // without invert never jumps, and such a word simply goes on to the next address.
        for (int b = 0; b < 4; ++b) editor.jmpcnd[b] = (jmpcnd >> b) & 1;
        editor.invert = invert;
        editor.touch();
        // A failed ASSERT in a helper returns from the helper only; the calling test goes on,
        // marked as failed.
        ASSERT_TRUE(editor.lt_mm_apply());
    }
    // The clock under Reset is what loads 0x100 into the micro PC. The second toggle releases
    // Reset, as the unit would otherwise stay there.
    void reset_to_0x100() {
        unit.toggle_reset();
        unit.lt_mp_clock();
        unit.toggle_reset();
    }
};

TEST_F(MicroTest, EveryBitHasItsSignal) {
    std::vector<int> seen(kSignalCount, 0);
    // The result is used as an index into seen, so each of bits 1 to 29 has to give a real signal.
    // kSignalCount, checked below for bits 0 and 31, means no signal.
    for (int b = 1; b < 30; ++b) ++seen[lt_micro_bit_signal(b)];
    for (int s = 0; s < kSignalCount; ++s) EXPECT_EQ(seen[s], 1) << lt_signal_name(Signal(s));
    EXPECT_EQ(lt_micro_bit_signal(0), kSignalCount);
    EXPECT_EQ(lt_micro_bit_signal(31), kSignalCount);
}

TEST_F(MicroTest, ProgramByMicrowords) {
    load_program(unit.datapath().mem.cells.data());
    constexpr int kAlways = 15;
    word(0x100, {kOEPC, kLDMA});
    word(0x101, {kMR, kLDI, kPCInc}, 0, 0, false, true);  // NE: on to the op code
    // NE takes the next address from I, so the first word of each instruction has to stand at its
    // op code. It jumps away at once to an area of its own, which leaves the addresses after it
    // free for other op codes.
    word(0x0B, {kOEPC, kLDMA}, 0x200, kAlways);
    word(0x200, {kMR, kLDMA, kPCInc});
    // Condition 15 always jumps, here back to the fetch.
    word(0x201, {kMR, kLDA}, 0x100, kAlways);
    word(0x28, {kOEPC, kLDMA}, 0x210, kAlways);
    word(0x210, {kMR, kLDMA, kPCInc});
    word(0x211, {kMR, kLDT});
    word(0x212, {kOEA, kF3, kF1, kLDR, kLDCC});
    word(0x213, {kOER, kLDA}, 0x100, kAlways);
    word(0x13, {kOEPC, kLDMA}, 0x220, kAlways);
    word(0x220, {kMR, kLDMA, kPCInc});
    word(0x221, {kOEA, kMW}, 0x100, kAlways);
    reset_to_0x100();
    ASSERT_EQ(unit.micro_pc, 0x100);
    // Unlike the hard-wired unit there is no extra clock at the start, because the reset has
    // already placed the micro PC on the fetch. LDAA passes 100, 101, 0B, 200 and 201, which makes
    // 5.
    for (int i = 0; i < 5 + 7 + 5; ++i) unit.lt_mp_clock();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(unit.micro_pc, 0x100);
    expect_same(unit.datapath(), reference());
}

TEST_F(MicroTest, JumpConditions) {
    struct Case {
        int jmpcnd;
        bool invert;
        uint8_t cc;
        bool jump;
    };
    // Code 0 never jumps, and inverted it always does, the mirror of 15. Code 10 is N xor V, so N
    // | V gives no jump but N alone does. Code 11 adds Z, which makes Z | N | V jump. Codes 5, 6
    // and 12 do not jump even with all four flags set.
    const Case cases[] = {
        {15, false, 0, true},         {15, true, 0, false},         {0, true, 0, true},
        {0, false, 0xF, false},       {1, false, C, true},          {1, false, 0, false},
        {2, false, V, true},          {3, false, Z, true},          {4, false, N, true},
        {4, false, Z | V | C, false}, {9, false, C, true},          {9, false, Z, true},
        {9, false, N, false},         {10, false, N | V, false},    {10, false, N, true},
        {10, false, V, true},         {11, false, Z | N | V, true}, {11, false, N | V, false},
        {5, false, 0xF, false},       {6, false, 0xF, false},       {12, false, 0xF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "jmpcnd " << c.jmpcnd << " inv " << c.invert << " cc " << int(c.cc));
        word(5, {}, 0x345, c.jmpcnd, c.invert);
        unit.micro_pc = 5;
        unit.datapath().reg[kCC].value = c.cc;
        // The micro PC and CC were changed behind the unit's back, so the word has to be decoded
        // again before its outputs can be read.
        unit.lt_mp_decode();
        EXPECT_EQ(unit.jump, c.jump);
        EXPECT_EQ(unit.load, c.jump);
        EXPECT_EQ(unit.increment, !c.jump);
        // The low four bits hold the code and bit 4 the inversion: 15 inverted gives 0x1F.
        EXPECT_EQ(unit.condition_code & 0x1F, c.jmpcnd | (c.invert ? 0x10 : 0));
        unit.lt_mp_clock();
        EXPECT_EQ(unit.micro_pc, c.jump ? 0x345 : 6);
    }
}

TEST_F(MicroTest, ConditionIsTestedBeforeTheWordsOwnEdge) {
    // The word loads CC with Z from the ALU but jumps on Z of CC as it was.
    word(5, {kLDCC}, 0x40, 3);
    unit.micro_pc = 5;
    unit.datapath().reg[kCC].value = 0;
    unit.lt_mp_decode();
    EXPECT_EQ(unit.datapath().alu.flags & Z, Z);  // f = 0 gives Z
    unit.lt_mp_clock();
    // Testing Z after the edge would have gone to 0x40 instead.
    EXPECT_EQ(unit.micro_pc, 6);
    EXPECT_EQ(unit.datapath().reg[kCC].value & Z, Z);
}

TEST_F(MicroTest, ResetClearNeAndTheLastWord) {
    // This word would copy X into A at an ordinary clock, which is what makes the missing edge
    // under Reset visible in A.
    word(0, {kLDA, kOEX});
    unit.datapath().reg[kX].value = 0x55;
    unit.datapath().reg[kB].value = 0x66;
    unit.lt_mp_decode();
    unit.toggle_reset();
    unit.lt_mp_clock();
    EXPECT_EQ(unit.micro_pc, 0x100);
    EXPECT_EQ(unit.datapath().reg[kA].value, 0);  // no edge under Reset
    EXPECT_EQ(unit.ne_latch, 1);
    unit.toggle_clear();
    unit.lt_mp_clock();
    // B and X held 66 and 55; a clock with Clear on brings them to 0.
    EXPECT_EQ(unit.datapath().reg[kB].value, 0);
    EXPECT_EQ(unit.datapath().reg[kX].value, 0);
    unit.toggle_clear();
    unit.toggle_reset();

    word(0x7F0, {}, 0x123, 15, false, true);  // NE beats the jump
    unit.micro_pc = 0x7F0;
    unit.datapath().reg[kI].value = 0x2A;
    unit.lt_mp_decode();
    unit.lt_mp_clock();
    // The word also asks for a jump to 0x123, but the address comes from I, whose 2A gives 0x02A.
    EXPECT_EQ(unit.micro_pc, 0x02A);
    EXPECT_EQ(unit.ne_latch, 0);

    // The counter wraps after the last word.
    word(0x7FF, {kLDA});
    unit.micro_pc = 0x7FF;
    unit.lt_mp_decode();
    EXPECT_EQ(unit.datapath().signal(kLDA), 1);
    unit.lt_mp_clock();
    // 0x7FF is the last of 2048 words, so counting up leads to 0.
    EXPECT_EQ(unit.micro_pc, 0);
    EXPECT_EQ(unit.condition_text(), "0");
}

TEST_F(MicroTest, ConditionNames) {
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {{1, "C"},  {2, "V"},      {3, "Z"},        {4, "N"},
                          {6, "H"},  {9, "C or Z"}, {10, "N xor V"}, {11, "Z or (N xor V)"},
                          {15, "1"}, {0, "0"},      {7, "0"}};
    for (const Case& c : cases) EXPECT_STREQ(MicroUnit::condition_name(c.code), c.text);
    word(5, {}, 0, 10, true);
    unit.micro_pc = 5;
    unit.lt_mp_decode();
    // An inverted condition gets a prime, with brackets round it when it has more than one term.
    EXPECT_EQ(unit.condition_text(), "(N xor V)'");
}

TEST_F(MicroTest, EditorSteps) {
    editor.lt_mm_show_address(0);
    // A step is offered only when the address it leads to lies within 0 to 2047.
    for (int d : {-1, -16, -256}) EXPECT_FALSE(editor.step_enabled(d));
    for (int d : {1, 16, 256}) EXPECT_TRUE(editor.step_enabled(d));
    editor.lt_mm_show_address(2047);
    for (int d : {-1, -16, -256}) EXPECT_TRUE(editor.step_enabled(d));
    for (int d : {1, 16, 256}) EXPECT_FALSE(editor.step_enabled(d));
    editor.lt_mm_show_address(0x7F5);
    // 7F5 + 10 is 805, beyond 7FF, whereas 7F6 is still inside.
    EXPECT_FALSE(editor.step_enabled(16));
    EXPECT_TRUE(editor.step_enabled(1));
    editor.step(16);
    // A step that is not enabled leaves the address alone; it does not stop at the last word.
    EXPECT_EQ(editor.address, 0x7F5);
    editor.lt_mm_show_address(0x6FF);
    // 6FF + 100 is exactly 7FF, the last word, while 700 + 100 is 800 and too far.
    EXPECT_TRUE(editor.step_enabled(256));
    editor.lt_mm_show_address(0x700);
    EXPECT_FALSE(editor.step_enabled(256));
}

TEST_F(MicroTest, EditorApplyAndQuestions) {
    std::vector<std::string> asked;
    bool answer = false;
    editor.ask_yes_no = [&](const std::string& q) {
        asked.push_back(q);
        return answer;
    };
    // 800 is one above the highest address, G is no hex digit, and an empty field is refused as
    // well.
    for (const char* bad : {"800", "7FG", "", "7fg"}) {
        editor.next_address = bad;
        messages.clear();
        EXPECT_FALSE(editor.lt_mm_apply()) << bad;
        EXPECT_EQ(messages, std::vector<std::string>{MicroEditor::kBadAddressMessage});
    }
    // A refused address stops the whole apply, so nothing of the word has been written.
    EXPECT_FALSE(mm.word(0).used);
    EXPECT_EQ(MicroEditor::lt_mm_parse_address("7FF"), 2047);
    // Leading zeros do not matter, however many there are; the limit is on the value, not on the
    // length.
    EXPECT_EQ(MicroEditor::lt_mm_parse_address("0000000000000000007FF"), 2047);

    // A change, then Dn/Up asks; No leaves the word and moves on.
    editor.lt_mm_show_address(0x10);
    editor.bits[11] = true;
    editor.touch();
    editor.step(-1);
    EXPECT_EQ(asked, std::vector<std::string>{MicroEditor::kApplyQuestion});
    EXPECT_EQ(editor.address, 0x0F);
    EXPECT_FALSE(mm.word(0x10).used);
    // Close gives 0 when no word has been applied. The No above dropped the change, so nothing is
    // asked again.
    EXPECT_EQ(editor.close(), 0);

    // Yes with a bad next address keeps the edit: the step stays, Close reports -1 (the dialog
    // stays) until the address is mended.
    answer = true;
    editor.lt_mm_show_address(0x10);
    editor.bits[3] = true;
    editor.next_address = "7G";
    editor.touch();
    editor.step(1);
    EXPECT_EQ(editor.address, 0x10);
    EXPECT_EQ(editor.close(), -1);
    EXPECT_TRUE(editor.dirty);
    EXPECT_TRUE(editor.bits[3]);
    EXPECT_FALSE(mm.word(0x10).used);
    editor.next_address = "011";
    EXPECT_EQ(editor.close(), 1);
    EXPECT_TRUE(mm.word(0x10).used);
    answer = false;
    // Cleared by hand, so that the 1 from the next close comes from the word at 0x20 and not from
    // this one.
    editor.applied = false;

    // Yes applies; an untouched word of zeros applied is still used.
    answer = true;
    editor.lt_mm_show_address(0x20);
    editor.rtn = std::string(30, 'R');
    editor.touch();
    EXPECT_EQ(editor.close(), 1);
    EXPECT_TRUE(mm.word(0x20).used);
    // The text kept with a word is cut to 23 characters; 30 were entered.
    EXPECT_EQ(mm.word(0x20).rtn, std::string(23, 'R'));
    MicroEditor fresh(mm);
    fresh.lt_mm_show_address(0x30);
    // Apply does not need a change first: the word counts as used once it has been applied, even
    // with nothing set.
    EXPECT_TRUE(fresh.lt_mm_apply());
    EXPECT_TRUE(mm.word(0x30).used);
    // The file gives addresses in decimal, so word 0x30 appears as 48.
    EXPECT_NE(mm.lt_mm_write_file("x").find("[MYADD]\"48\"\n"), std::string::npos);
}

}  // namespace
}  // namespace logic::datapath
