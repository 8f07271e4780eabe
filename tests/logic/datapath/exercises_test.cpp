// The exercise models: bus transfer, the control-table datapaths, the read/write memory and
// the manual control table.
#include "logic/datapath/exercises.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logic/gates/alu.h"

namespace logic::datapath {
namespace {

// Collects what a view would show in its message boxes.
struct Boxes {
    // Messages pile up in call order until a test clears them, so a count covers all that the
    // model has reported so far.
    std::vector<std::string> errors, warnings;
    // The lambdas keep this object's address, so it has to stay in place for as long as the model
    // may call them.
    void attach(Prompts& p) {
        p.error = [this](const std::string& m) { errors.push_back(m); };
        p.warning = [this](const std::string& m) { warnings.push_back(m); };
    }
};

class BusTransferTest : public ::testing::Test {
  protected:
    BusTransferModel m;
    Boxes boxes;
    // Hooked up before the test body runs, so a message from the very first click is caught.
    void SetUp() override { boxes.attach(m.prompts); }
    using B = BusTransferModel;
};

TEST_F(BusTransferTest, SecondDriverWarnsAndKeepsTheBus) {
    m.set_source_text("3C");
    m.click_box(B::kOES);
    m.click_box(B::kLDA);
    // A loads 0x3C from the bus, and the pulse then clears the check boxes, OES among them.
    m.clock();
    ASSERT_EQ(m.module(B::kModA).value, 0x3C);
    // With OES gone, A is the sole driver and puts its 0x3C on the bus without a warning.
    m.click_box(B::kOEA);
    EXPECT_EQ(m.bus(), 0x3C);
    EXPECT_TRUE(boxes.warnings.empty());
    // The source drives nothing now, so 11 stays off the bus; B is the second driver, next to A.
    m.set_source_text("11");
    m.click_box(B::kOEB);
    EXPECT_EQ(boxes.warnings, std::vector<std::string>{kTwoDriversMessage});
    EXPECT_EQ(m.bus(), 0x3C);
}

TEST_F(BusTransferTest, PulseLoadsClearsAndRemembers) {
    // Before the first pulse there is no earlier state to show, hence the third value beside 0 and
    // 1.
    for (int i = 0; i < B::kBoxCount; ++i) EXPECT_EQ(m.previous(i), B::kGreyed);
    m.set_source_text("5A");
    m.click_box(B::kOES);
    m.clock();
    m.click_box(B::kLDB);  // no driver: B takes the last bus value
    m.click_box(B::kLDT);
    m.clock();
    // The first pulse cleared OES, so the undriven bus already read FF when LDB was clicked; the
    // 5A of that first step is not what B gets.
    EXPECT_EQ(m.module(B::kModB).value, 0xFF);
    EXPECT_EQ(m.module(B::kModT).value, 0xFF);
    EXPECT_EQ(m.bus(), 0xFF);
    EXPECT_EQ(m.drivers(), 0);
    EXPECT_EQ(m.display_text(), "FF");
    for (int i = 0; i < B::kBoxCount; ++i) {
        EXPECT_FALSE(m.current(i));
        // Just the latest pulse is remembered: OES was set for the first one and reads 0 here.
        EXPECT_EQ(m.previous(i), (i == B::kLDB || i == B::kLDT) ? 1 : 0) << i;
    }
}

TEST_F(BusTransferTest, SourceTypingAndReset) {
    m.click_box(B::kOES);
    // With OES set, typing reaches the bus at once, without a clock.
    m.set_source_text("3C");
    EXPECT_EQ(m.bus(), 0x3C);
    EXPECT_EQ(m.display_text(), "3C");
    m.set_source_text("X");
    // Bad text gives one message and leaves the module at its last good value.
    EXPECT_EQ(boxes.errors, std::vector<std::string>{kHexDigitMessage});
    EXPECT_EQ(m.module(B::kModSource).value, 0x3C);
    m.click_box(B::kLDR);
    m.clock();
    m.reset();
    EXPECT_EQ(m.module(B::kModR).value, 0);
    EXPECT_EQ(m.module(B::kModSource).value, 0);
    // The pulse had recorded LDR as set; reset drops that history as well as the register values.
    EXPECT_EQ(m.previous(B::kLDR), B::kGreyed);
    EXPECT_EQ(m.display_text(), "FF");
}

class ControlTableTest : public ::testing::Test {
  protected:
    using M = ControlTableModel;
    Boxes boxes;
    // Called by each test, since the variant is a constructor argument and the model cannot be a
    // fixture member. It comes before the first evaluation so that no warning is missed.
    void attach(M& m) { boxes.attach(m.prompts); }
};

TEST_F(ControlTableTest, EvaluationAndPulse) {
    M m(M::kSimple);
    attach(m);
    m.evaluate();
    // No box is set in row 1, so the undriven bus reads FF, and the ALU sees the same value as
    // operand A.
    EXPECT_EQ(m.display_text(), "FF");
    EXPECT_EQ(m.alu().operand_a, 0xFF);
    EXPECT_FALSE(m.has_column(M::kColMR));
    EXPECT_FALSE(m.has_column(M::kColNone));

    // Step 1: source 5 -> A; step 2: source 3 -> T; step 3: A + T -> R (f = 10).
    m.set_field(1, M::kColSource, "5");
    // A single digit is taken as the high one: "5" becomes 0x50. That is why row 2 is typed as
    // "03" to get 3.
    EXPECT_EQ(m.module(M::kModSource).value, 0x50);
    m.set_box(1, M::kColOES, true);
    m.set_box(1, M::kColLDA, true);
    m.set_field(2, M::kColSource, "03");
    EXPECT_EQ(m.module(M::kModSource).value, 0x50);  // not the current row
    m.set_box(2, M::kColOES, true);
    m.set_box(2, M::kColLDT, true);
    // F3 and F1 give f = 8 + 2 = 10. OEA puts 0x50 on the bus, T supplies 0x03, and LDR stores the
    // sum 0x53.
    for (int c : {M::kColOEA, M::kColLDR, M::kColF3, M::kColF1}) m.set_box(3, c, true);
    m.set_box(4, M::kColOER, true);
    m.set_box(4, M::kColLDB, true);
    EXPECT_TRUE(m.modified);
    // Setting a box in the current row evaluates it, so the bus is ready before the first clock.
    EXPECT_EQ(m.bus(), 0x50);
    // The pulse loads by row 1 first and then moves to row 2, whose source field replaces 0x50
    // with 0x03.
    m.clock();
    EXPECT_EQ(m.module(M::kModA).value, 0x50);
    EXPECT_EQ(m.module(M::kModSource).value, 0x03);
    // Three pulses run rows 2 to 4: T = 0x03, R = 0x50 + 0x03 = 0x53, then R goes over the bus to
    // B.
    m.clock();
    m.clock();
    m.clock();
    EXPECT_EQ(m.module(M::kModR).value, 0x53);
    EXPECT_EQ(m.module(M::kModB).value, 0x53);
    EXPECT_EQ(m.step(), 5);
    EXPECT_TRUE(boxes.warnings.empty());
    for (int i = 0; i < 10; ++i) m.clock();
    // Ten pulses from step 5 would pass the end; the step stops at 11 and does not wrap.
    EXPECT_EQ(m.step(), 11);
    m.cp1();
    EXPECT_EQ(m.step(), 1);
    // Going back to row 1 also evaluates it, so its source field shows again.
    EXPECT_EQ(m.module(M::kModSource).value, 0x50);
    m.reset_registers();
    EXPECT_EQ(m.module(M::kModA).value, 0);
    EXPECT_EQ(m.module(M::kModR).value, 0);
}

TEST_F(ControlTableTest, SeveralDriversWarnOncePerEvaluation) {
    M m(M::kSimple);
    attach(m);
    m.set_field(1, M::kColSource, "0F");
    m.set_box(1, M::kColOES, true);
    m.set_box(1, M::kColLDA, true);
    m.clock();  // A = 0x0F, now row 2
    m.cp1();
    // Drops whatever came before, so that the count below belongs to the next click alone.
    boxes.warnings.clear();
    m.set_box(1, M::kColOEA, true);  // source and A: one warning, the bus is their OR
    EXPECT_EQ(boxes.warnings.size(), 1u);
    // The source and A both hold 0x0F, and 0x0F | 0x0F is 0x0F.
    EXPECT_EQ(m.bus(), 0x0F);
    EXPECT_EQ(boxes.warnings[0], kSeveralDriversMessage);
}

TEST_F(ControlTableTest, MemoryRowsAndView) {
    M m(M::kWithMemory);
    attach(m);
    // The rest of the test sets memory columns, so it stops here if the variant lacks them.
    ASSERT_TRUE(m.has_column(M::kColMR));
    // Row 1 writes 0x77 into cell 0x10; row 2 reads it back into B.
    m.set_field(1, M::kColSource, "77");
    m.set_field(1, M::kColAddress, "10");
    m.set_box(1, M::kColOES, true);
    m.set_box(1, M::kColMW, true);
    m.set_field(2, M::kColAddress, "10");
    m.set_box(2, M::kColMR, true);
    m.set_box(2, M::kColLDB, true);
    // The pulse stores 0x77 and moves to row 2, where MR puts the cell on the bus at once; B takes
    // it at the next pulse.
    m.clock();
    EXPECT_EQ(m.memory(0x10), 0x77);
    EXPECT_EQ(m.bus(), 0x77);
    m.clock();
    EXPECT_EQ(m.module(M::kModB).value, 0x77);
    // At the top a line up is still accepted, but the address stays 0 and does not go below it.
    EXPECT_TRUE(m.scroll_memory(kLineUp, 0));
    EXPECT_EQ(m.view_address(), 0);
    EXPECT_TRUE(m.scroll_memory(kThumbTrack, 0x10));
    EXPECT_EQ(m.view_address(), 0x10);
}

TEST(ViewAluTest, Corrections) {
    struct Case {
        int f;
        uint8_t a, b;
        int cin;
        uint8_t result, flags;
    };
    // For f = 10, 0x80 + 0xFF = 0x17F: the result is 0x7F with carry, and V is set because two
    // negative operands gave a positive sum. For f = 12, 0x80 - 0x01 is 0x7F with cin 1 and one
    // less, 0x7E, with cin 0.
    const Case cases[] = {
        {9, 0x80, 0x00, 1, 0x80, kFlagN | kFlagV | kFlagC},
        {8, 0x80, 0xFF, 0, 0x80, kFlagN | kFlagV | kFlagC},
        {10, 0x80, 0xFF, 0, 0x7F, kFlagV | kFlagC},
        {10, 0x80, 0x7F, 0, 0xFF, kFlagN},  // no correction
        {12, 0x80, 0x01, 0, 0x7E, kFlagV},
        {12, 0x80, 0x01, 1, 0x7F, kFlagV},
    };
    for (const Case& c : cases) {
        // The cast makes b print as a number; a uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << "f=" << c.f << " b=" << int(c.b));
        const auto alu = lt_view_alu(c.f, c.a, c.b, c.cin);
        EXPECT_EQ(alu.result, c.result);
        EXPECT_EQ(alu.flags, c.flags);
    }
}

TEST(RwmTest, ReadWriteAndStaleOutput) {
    RwmModel m;
    Boxes boxes;
    boxes.attach(m.prompts);
    // With MEM_R off the output reads FF; once it is on, the addressed cell shows, and an
    // untouched cell holds AA.
    EXPECT_EQ(m.data_out_text(), "FF");
    m.toggle_mem_r();
    EXPECT_EQ(m.data_out_text(), "AA");
    m.set_cell(0x1F, "3D");
    m.set_address_text("1F");
    EXPECT_EQ(m.data_out_text(), "3D");
    m.set_cell(0x1F, "44");  // typing into the addressed cell
    EXPECT_EQ(m.data_out_text(), "44");

    // Clock without MEM_W writes nothing; with it, into the addressed cell.
    m.set_address_text("10");
    m.set_data_in_text("5A");
    // The result is the address written, or -1 when nothing was stored.
    EXPECT_EQ(m.clock(), -1);
    EXPECT_EQ(m.cell(0x10), "AA");
    m.toggle_mem_w();
    EXPECT_EQ(m.clock(), 0x10);
    EXPECT_EQ(m.cell(0x10), "5A");
    EXPECT_EQ(m.data_out_text(), "5A");

    // An unreadable address or cell is shown, not hidden behind the last value.
    m.set_address_text("Q");
    EXPECT_FALSE(m.data_valid());
    EXPECT_EQ(m.data_out_text(), "??");
    EXPECT_EQ(m.data(), 0x5A);
    EXPECT_EQ(m.clock(), -1);  // and nothing is written to the stale address
    // One message in all: the refused clock adds none to the one for the bad address.
    EXPECT_EQ(boxes.errors, std::vector<std::string>{kHexDigitMessage});
    m.set_address_text("10");
    m.set_cell(0x10, "");
    EXPECT_EQ(m.data_out_text(), "??");
    m.set_cell(0x10, "5A");
    EXPECT_EQ(m.data_out_text(), "5A");

    boxes.errors.clear();
    m.set_data_in_text("ZZ");
    // MEM_W is on and the address is good, so it is the unreadable data that stops this write.
    EXPECT_EQ(m.clock(), -1);
    EXPECT_EQ(boxes.errors, std::vector<std::string>{kHexDigitMessage});
}

TEST(RwmTest, ArrowKeys) {
    struct Case {
        int from, command, to;
    };
    // Cells lie 16 to a row and moves wrap modulo 256: up from 15 is 15 - 16 = -1, so 255, and
    // down from 250 is 266, so 10. A command that is no arrow gives -1.
    const Case cases[] = {{255, RwmModel::kCmdRight, 0}, {0, RwmModel::kCmdLeft, 255},
                          {15, RwmModel::kCmdUp, 255},   {250, RwmModel::kCmdDown, 10},
                          {17, RwmModel::kCmdDown, 33},  {17, 40013, -1}};
    for (const Case& c : cases) EXPECT_EQ(RwmModel::move(c.from, c.command), c.to) << c.from;
}

class ManualTest : public ::testing::Test {
  protected:
    ManualControlModel m;
    Boxes boxes;
    void SetUp() override { boxes.attach(m.prompts); }
    // Column of a signal in the table.
    static int col(Signal s) {
        for (int c = 0; c < ManualControlModel::kColumns; ++c)
            if (ManualControlModel::kColumnSignal[c] == s) return c;
        // No column carries the signal. The tests hand the result straight to set_box, so the next
        // test checks that this does not occur.
        return -1;
    }
};

TEST_F(ManualTest, ColumnsCoverEverySignalOnce) {
    for (int s = 0; s < kSignalCount; ++s) EXPECT_GE(col(static_cast<Signal>(s)), 0) << s;
}

TEST_F(ManualTest, StepsAndPulses) {
    // Stored straight into the register, before the box clicks that evaluate row 1 and put X on
    // the bus.
    m.datapath().reg[kX].value = 0x12;
    m.set_box(1, col(kLDA), true);
    m.set_box(1, col(kOEX), true);
    m.set_box(2, col(kOEA), true);
    m.set_box(2, col(kLDB), true);
    m.clock();
    EXPECT_EQ(m.datapath().reg[kA].value, 0x12);
    EXPECT_EQ(m.step(), 2);
    // The signals already belong to row 2 after the pulse: OEA is on, and row 1's LDA is off
    // again.
    EXPECT_EQ(m.datapath().signal(kOEA), 1);
    EXPECT_EQ(m.datapath().signal(kLDA), 0);
    EXPECT_EQ(m.datapath().bus, 0x12);
    // Twelve pulses from step 2 would lead to 14, but the step is held at 11, the last row.
    for (int i = 0; i < 12; ++i) m.clock();
    EXPECT_EQ(m.step(), 11);
    m.set_box(11, col(kOEX), true);
    m.set_box(11, col(kLDS), true);
    m.datapath().reg[kX].value = 0x34;
    // Writing the register directly bypasses the model, so the row is evaluated again to bring
    // 0x34 to the bus before S loads it.
    m.evaluate();
    m.clock();  // row 11 again
    EXPECT_EQ(m.datapath().reg[kS].value, 0x34);
    EXPECT_EQ(m.step(), 11);
    m.cp1();
    EXPECT_EQ(m.step(), 1);
    m.reset();
    EXPECT_EQ(m.datapath().reg[kA].value, 0);
}

TEST_F(ManualTest, OneWarningPerClick) {
    m.set_box(1, col(kOEA), true);
    EXPECT_TRUE(boxes.warnings.empty());
    m.set_box(1, col(kOEB), true);
    EXPECT_EQ(boxes.warnings.size(), 1u);
    m.cp1();
    // The step was 1 already, yet cp1 evaluates the row afresh and warns again. Reset does so too,
    // which shows that it leaves the boxes in the table.
    EXPECT_EQ(boxes.warnings.size(), 2u);
    m.reset();
    EXPECT_EQ(boxes.warnings.size(), 3u);
}

TEST_F(ManualTest, TypingIntoTheMemoryFieldUnderMR) {
    m.set_box(1, col(kMR), true);
    // Setting the box counts as a change, so the flag is cleared to show that typing sets it by
    // itself.
    m.modified = false;
    m.set_memory_text("9C");  // view_address 0 = MA
    EXPECT_EQ(m.datapath().mem.cells[0], 0x9C);
    // MR reads the very cell that was typed into, so the bus follows without a clock.
    EXPECT_EQ(m.datapath().bus, 0x9C);
    EXPECT_TRUE(m.modified);
    m.set_memory_text("Z");
    EXPECT_EQ(boxes.errors, std::vector<std::string>{kHexDigitMessage});
    EXPECT_EQ(m.datapath().mem.cells[0], 0x9C);
    m.modified = false;
    // Scrolling alters just the view, not what would be saved, so the flag stays down.
    EXPECT_TRUE(m.scroll_memory(kLineDown, 0));
    EXPECT_FALSE(m.modified);
}

}  // namespace
}  // namespace logic::datapath
