// Register accessors, paged PC, stack services, the arithmetic unit and interrupt entry.
#include "tests/sim/sim_fixture.h"

namespace {

using sim::AluOp;

class CoreTest : public SimTest {};

TEST_F(CoreTest, ConditionCodeRegisterByFamily) {
    s.regs().ccrh = 5;
    s.regs().ccr = 0xA3;
    EXPECT_EQ(s.sim_get_register(sim::kRegCCR), 0xA3);
    s.sim_set_register(sim::kRegCCR, 0x7D0);
    EXPECT_EQ(s.regs().ccr, 0xD0);
    EXPECT_EQ(s.regs().ccrh, 5);
    EXPECT_EQ(s.sim_reg_width(sim::kRegCCR), 8);
    s.sim_set_family(2);
    s.regs().ccr = 0xA3;
    EXPECT_EQ(s.sim_get_register(sim::kRegCCR), 0x5A3);
    s.sim_set_register(sim::kRegCCR, 0x7D0);
    EXPECT_EQ(s.regs().ccrh, 7);
    EXPECT_EQ(s.regs().ccr, 0xD0);
    EXPECT_EQ(s.sim_reg_width(sim::kRegCCR), 16);
}

TEST_F(CoreTest, RegisterIndexes) {
    s.sim_set_register(sim::kRegA, 0x1FF);
    EXPECT_EQ(s.regs().a, 0xFF);
    s.sim_set_register(sim::kRegX, 0x12345);
    EXPECT_EQ(s.sim_get_register(sim::kRegX), 0x2345);
    s.sim_set_register(7, 1);
    EXPECT_EQ(s.sim_get_register(7), 0);
    EXPECT_EQ(s.sim_get_register(-1), 0);
    EXPECT_EQ(s.sim_reg_width(7), 100);
    EXPECT_EQ(sim::Simulator::sim_reg_display_base(sim::kRegCCR), 2);
    EXPECT_EQ(sim::Simulator::sim_reg_display_base(sim::kRegY), 16);
    EXPECT_EQ(sim::Simulator::sim_reg_display_base(9), 0);
}

TEST_F(CoreTest, PagedProgramCounter) {
    s.regs().pc = 0x8123;
    s.bus().sim_set_ppage(0x3C);
    EXPECT_EQ(s.sim_get_pc(), 0x3C8123u);
    s.bus().sim_set_ppage(0x20);
    EXPECT_EQ(s.sim_get_pc(), 0x8123u);
    s.regs().pc = 0xC000;
    EXPECT_EQ(s.sim_get_pc(), 0xC000u);
    s.sim_set_pc(0x8000);
    EXPECT_EQ(s.regs().pc, 0x8000);
    EXPECT_EQ(s.bus().sim_get_ppage(), 0);
    s.sim_set_pc(0x3D9000);
    EXPECT_EQ(s.regs().pc, 0x9000);
    EXPECT_EQ(s.bus().sim_get_ppage(), 0x3D);
    s.sim_set_pc(0x12345);
    EXPECT_EQ(s.regs().pc, 0x2345);
    EXPECT_EQ(s.bus().sim_get_ppage(), 0x3D);
}

TEST_F(CoreTest, OpcodeClasses) {
    for (int op = 0; op < 256; ++op) {
        EXPECT_NE(sim::sim_is_call_opcode(static_cast<uint8_t>(op)), 0);
        EXPECT_NE(sim::sim_is_return_opcode(static_cast<uint8_t>(op)), 0);
    }
    EXPECT_EQ(sim::sim_is_return_opcode(0x3D), 1);
    EXPECT_EQ(sim::sim_is_return_opcode(0x00), -1);
    EXPECT_EQ(sim::sim_is_call_opcode(0x4B), 1);
    EXPECT_EQ(sim::sim_is_call_opcode(0x06), -1);
}

TEST_F(CoreTest, StackWordsAndWrap) {
    s.regs().sp = 0x3000;
    s.sim_push_word(0x1234);
    EXPECT_EQ(s.regs().sp, 0x2FFE);
    EXPECT_EQ(peek(0x2FFE), 0x12);
    EXPECT_EQ(peek(0x2FFF), 0x34);
    EXPECT_EQ(s.sim_pull_word(), 0x1234);
    s.regs().sp = 0x0000;
    s.sim_push_byte(1);  // refused by FLASH, SP still moves
    EXPECT_EQ(s.regs().sp, 0xFFFF);
}

TEST_F(CoreTest, ArithmeticUnitService) {
    s.regs().ccr = 0;
    EXPECT_EQ(s.sim_alu8(AluOp::kAdd, 0x7F, 0x01, 0, 0x2F), 0x80);
    EXPECT_EQ(s.regs().ccr, sim::kCcrN | sim::kCcrV | sim::kCcrH);
    s.regs().ccr = 0;
    EXPECT_EQ(s.sim_alu8(AluOp::kSub, 0x00, 0x01, 0, 0x0F), 0xFF);
    EXPECT_EQ(s.regs().ccr, sim::kCcrN | sim::kCcrC);
    s.regs().ccr = 0;
    EXPECT_EQ(s.sim_alu8(AluOp::kRotR, 0x81, 0, 0, 0x0F), 0x40);
    EXPECT_EQ(s.regs().ccr, sim::kCcrC);
    s.regs().ccr = 0;
    EXPECT_EQ(s.sim_alu8(AluOp::kRotL, 0x40, 1, 0, 0x00), 0x81);
    EXPECT_EQ(s.regs().ccr, sim::kCcrV);
    s.regs().ccr = 0xFF;
    s.sim_set_nzv(0x8000, sim::kCcrN | sim::kCcrZ | sim::kCcrV, true);
    EXPECT_EQ(s.regs().ccr, 0xFF & ~(sim::kCcrZ | sim::kCcrV));
}

class RecordingCpuHooks : public sim::CpuHooks {
  public:
    bool bkp_match() override { return bkp; }
    bool irq_vector(int, uint16_t* v) override {
        if (vector == 0) return false;
        *v = vector;
        return true;
    }
    void irq_service_end(int source) override { ended = source; }
    bool bkp = false;
    uint16_t vector = 0;
    int ended = -1;
};

class InterruptTest : public SimTest {
  protected:
    InterruptTest() {
        load(0xFFF0, {0x41, 0x00, 0x42, 0x00, 0x43, 0x00, 0x44, 0x00, 0x45, 0x00});
        s.set_cpu_hooks(&hooks);
        s.regs().sp = 0x3C00;
        s.regs().pc = 0x2000;
    }
    RecordingCpuHooks hooks;
};

TEST_F(InterruptTest, XirqMaskedThenTaken) {
    s.regs().ccr = 0xD0;
    EXPECT_EQ(s.sim_interrupt_entry(2), 0);
    EXPECT_EQ(s.regs().sp, 0x3C00);
    s.regs().ccr = 0x80;
    EXPECT_EQ(s.sim_interrupt_entry(2), 1);
    EXPECT_EQ(s.regs().sp, 0x3C00 - 9);
    EXPECT_EQ(s.regs().ccr, 0xD0);
    EXPECT_EQ(s.regs().pc, 0x4300);
    EXPECT_EQ(peek16(0x3C00 - 2), 0x2000);
    EXPECT_EQ(s.accepted_source(), 2);
}

TEST_F(InterruptTest, IrqMaskButtonsAndVectors) {
    s.regs().ccr = 0xD0;
    EXPECT_EQ(s.sim_interrupt_entry(1), 0);
    EXPECT_EQ(s.sim_interrupt_entry(255), 0);
    EXPECT_EQ(s.sim_interrupt_entry(4), 1);  // a panel button ignores I
    EXPECT_EQ(s.regs().pc, 0x4200);
    s.regs().ccr = 0x00;
    hooks.vector = 0xFFF0;
    EXPECT_EQ(s.sim_interrupt_entry(1), 1);
    EXPECT_EQ(s.regs().pc, 0x4100);
}

TEST_F(InterruptTest, WaiThenIrqStacksOnceAndRtiReturnsAfterWai) {
    load(0x2000, {0x3E, 0x01});  // WAI, then MEM
    load(0x4200, {0x0B});        // RTI at the IRQ vector
    s.regs().ccr = 0x00;
    EXPECT_EQ(s.step(), sim::StepStatus::kOk);
    EXPECT_TRUE(s.cpu_stopped());
    EXPECT_EQ(s.regs().sp, 0x3C00 - 9);
    EXPECT_EQ(s.sim_interrupt_entry(1), 1);
    EXPECT_FALSE(s.cpu_stopped());
    EXPECT_EQ(s.regs().sp, 0x3C00 - 9);
    EXPECT_EQ(s.regs().pc, 0x4200);
    s.step();
    EXPECT_EQ(s.regs().pc, 0x2001);
    EXPECT_EQ(s.regs().sp, 0x3C00);
    EXPECT_EQ(hooks.ended, 1);
    EXPECT_EQ(s.accepted_source(), 0);
}

TEST_F(InterruptTest, BreakpointMatchIsASoftwareInterrupt) {
    hooks.bkp = true;
    s.regs().ccr = 0xD0;
    EXPECT_EQ(s.sim_interrupt_entry(1), 1);
    EXPECT_EQ(s.regs().pc, 0x4400);
    EXPECT_EQ(peek16(0x3C00 - 2), 0x2001);
}

}  // namespace

namespace {

class PollingHooks : public sim::CpuHooks {
  public:
    void io_poll_before() override { order += 'b'; }
    void io_poll_after() override { order += 'a'; }
    std::string order;
};

TEST_F(CoreTest, DevicesArePolledAroundExecutedStepsOnly) {
    PollingHooks hooks;
    s.set_cpu_hooks(&hooks);
    load(0x2000, {0xA7, 0xA7});
    int c = 0, f = 0;
    EXPECT_EQ(s.sim_step_insn(0x2000, false, true, &c, &f), 1);
    EXPECT_EQ(s.sim_step_insn(0x2000, false, false, &c, &f), 1);
    EXPECT_EQ(hooks.order, "");
    s.regs().pc = 0x2000;
    EXPECT_EQ(s.step(), sim::StepStatus::kOk);
    EXPECT_EQ(hooks.order, "ba");
    s.set_cpu_hooks(nullptr);
}

TEST_F(CoreTest, StoppedCpuIdles) {
    load(0x2000, {0x3E, 0xA7});  // WAI
    s.regs().pc = 0x2000;
    s.step();
    ASSERT_TRUE(s.cpu_stopped());
    const uint64_t before = s.cycles();
    const uint16_t pc = s.regs().pc;
    s.step();
    EXPECT_EQ(s.cycles(), before + 1);
    EXPECT_EQ(s.regs().pc, pc);
}

TEST_F(CoreTest, TargetNameSelectsTheDefaultBoard) {
    s.sim_set_family(2);
    s.bus().sim_set_emulate(false);
    s.sim_set_target_name("anything");
    EXPECT_EQ(s.sim_get_family(), 1);
    EXPECT_STREQ(s.sim_derivative_name(), "MC9S12DG256");
    EXPECT_TRUE(s.bus().sim_get_emulate());
    EXPECT_EQ(s.bus().sim_get_ppage(), 0x30);
}

}  // namespace

// Disassembly from a const simulator into the caller's buffer, cut to its size.
TEST_F(CoreTest, DisassemblyIntoCallerBuffer) {
    load(0x2000, {0xB6, 0x12, 0x34});  // LDAA $1234
    const sim::Simulator& view = s;
    int c = 0, f = 0;
    char full[sim::Simulator::kTextSize];
    EXPECT_EQ(view.sim_disassemble_insn(0x2000, full, sizeof full, &c, &f), 3);
    EXPECT_STREQ(full, "LDAA  $1234");
    EXPECT_EQ(c, 3);
    char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(view.sim_disassemble_insn(0x2000, small, 5, &c, &f), 3);
    EXPECT_STREQ(small, "LDAA");
    EXPECT_EQ(small[5], 'x');
    EXPECT_EQ(view.sim_disassemble_insn(0x2000, nullptr, 0, &c, &f), 3);
    EXPECT_EQ(s.regs().pc, 0);
}
