// Small programs run to their known final state.
#include "tests/sim/sim_fixture.h"
#include "tests/sim/sort_program.h"

namespace {

class ProgramTest : public SimTest {};

TEST_F(ProgramTest, LoopAndSubroutine) {
    load(0x2000, {
                     0xCF, 0x3F, 0x00,  // 2000 LDS  #$3F00
                     0xCE, 0x30, 0x00,  // 2003 LDX  #$3000
                     0xC6, 0x0A,        // 2006 LDAB #10
                     0x6B, 0x30,        // 2008 STAB 1,X+
                     0x04, 0x31, 0xFB,  // 200A DBNE B,$2008
                     0x16, 0x20, 0x20,  // 200D JSR  $2020
                     0x20, 0xFE,        // 2010 BRA  *
                 });
    load(0x2020, {0x86, 0x55, 0x3D});  // 2020 LDAA #$55, RTS
    s.regs().pc = 0x2000;
    EXPECT_EQ(run_to(0x2010), 26);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(peek(0x3000 + i), 10 - i);
    EXPECT_EQ(s.regs().x, 0x300A);
    EXPECT_EQ(s.regs().b, 0);
    EXPECT_EQ(s.regs().a, 0x55);
    EXPECT_EQ(s.regs().sp, 0x3F00);
}

TEST_F(ProgramTest, NestedPagedCalls) {
    load(0x2000, {
                     0xCF, 0x3F, 0x00,        // LDS  #$3F00
                     0x4A, 0x80, 0x00, 0x3C,  // CALL $8000,$3C
                     0x20, 0xFE,              // BRA  *
                 });
    load(0x3C8000, {
                       0xCD, 0x12, 0x34,  // LDY  #$1234
                       0xCE, 0x90, 0x00,  // LDX  #$9000
                       0x4B, 0x00, 0x3D,  // CALL 0,X,$3D
                       0x0A,              // RTC
                   });
    load(0x3D9000, {0x86, 0x77, 0x0A});  // LDAA #$77, RTC
    s.regs().pc = 0x2000;
    EXPECT_EQ(s.bus().sim_get_ppage(), 0x30);
    EXPECT_EQ(run_to(0x2007), 8);
    EXPECT_EQ(s.regs().y, 0x1234);
    EXPECT_EQ(s.regs().a, 0x77);
    EXPECT_EQ(s.bus().sim_get_ppage(), 0x30);
    EXPECT_EQ(s.regs().sp, 0x3F00);
}

// Fills 64 bytes descending, sums them, bubble-sorts them; the benchmark runs the same program.
TEST_F(ProgramTest, ChecksumAndSort) {
    load(0x2000, sim::testing::kSortProgram);
    s.regs().pc = 0x2000;
    s.set_cycles(0);
    run_to(0x2045, 1000000);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(peek(0x3000 + i), i + 1) << i;
    EXPECT_EQ(peek16(0x3E00), 64 * 65 / 2);
    // 2016 swaps and 1953 non-swaps at the reference cycle counts.
    EXPECT_EQ(s.cycles(), 63538u);
}

TEST_F(ProgramTest, TwoSimulatorsAreIndependent) {
    sim::Simulator other;
    other.sim_select_derivative("MC9S12DG256", true);
    load(0x2000, {0x86, 0x11, 0x7A, 0x30, 0x00});  // LDAA #$11, STAA $3000
    s.regs().pc = 0x2000;
    s.step();
    s.step();
    EXPECT_EQ(peek(0x3000), 0x11);
    uint8_t v = 0;
    other.bus().sim_mem_read(0x3000, &v);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(other.regs().a, 0);
}

}  // namespace
