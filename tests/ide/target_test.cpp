// The debug target layer over a simulator, and the neutral answers of the board kinds.
#include "ide/target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/wirebox/library.h"

namespace {

struct Host : ide::TargetHost {
    std::vector<std::string> texts;
    int closes = 0;
    void status(std::string_view t) override { texts.emplace_back(t); }
    void close_simulator_window() override { ++closes; }
};

// The members hold references to one another, so their order matters: each is constructed after
// what it is given, with the target last because it takes both the controller and the host.
struct Target : ::testing::Test {
    wbox::Library box;
    kit::StringSink out, messages;
    sim::Cpu12Target t{box, out, messages};
    sim::SimulatorDialogs dialogs;
    sim::SimulatorFrame frame;
    sim::SimulatorController c{t, dialogs, frame};
    Host host;
    ide::DebugTarget target{c, host};

    void put(uint32_t a, std::vector<uint8_t> bytes) {
        for (uint8_t b : bytes) t.sim.bus().sim_mem_write(a++, b);
    }
};

TEST_F(Target, SimulatorKindsActOnTheSimulator) {
    t.run.sim_set_views_enabled(false);
    EXPECT_EQ(target.ide_target_select(ide::kTargetSimulator), 1);
    EXPECT_TRUE(t.run.views_enabled());
    EXPECT_EQ(target.ide_target_is_simulator(), 1);

    // D is A and B side by side with A as the high byte, so 0x1234 splits into 0x12 and 0x34. Each
    // access posts its own text and then "Ready"; the selection before it posted nothing.
    target.ide_target_set_register(ide::kTargetRegD, 0x1234);
    EXPECT_EQ(t.sim.regs().a, 0x12);
    EXPECT_EQ(t.sim.regs().b, 0x34);
    EXPECT_EQ(target.ide_target_get_register(ide::kTargetRegD), 0x1234);
    EXPECT_EQ(host.texts, (std::vector<std::string>{"Setting register values", "Ready",
                                                    "Getting register values", "Ready"}));

    // ldaa #5 / jsr $1010 / rts at $1000; the routine at $1010 returns.
    put(0x1000, {0x86, 0x05, 0x16, 0x10, 0x10, 0x3D});
    put(0x1010, {0xC6, 0x07, 0x3D});
    t.sim.regs().sp = 0x3C00;
    target.ide_target_set_pc(0x1000);
    EXPECT_EQ(target.ide_target_get_pc(), 0x1000u);
    EXPECT_EQ(target.ide_target_is_call_at(0x1002), 1);
    EXPECT_EQ(target.ide_target_is_return_at(0x1005), 1);
    EXPECT_EQ(target.ide_target_is_call_at(0x1000), 0);
    // Values are big-endian: the bytes 16 10 10 3D at 0x1002 give 0x1610 for two and 0x1610103D
    // for four. A width of 3 gives 0 even though the memory is readable.
    EXPECT_EQ(target.ide_target_read_value(0x1002, 2), 0x1610u);
    EXPECT_EQ(target.ide_target_read_value(0x1002, 4), 0x1610103Du);
    EXPECT_EQ(target.ide_target_read_value(0x1002, 3), 0u);
    char text[sim::Listing::kBufferSize];
    EXPECT_EQ(target.ide_target_disassemble(0x1002, text), 0x1005u);
    EXPECT_NE(std::string(text).find("JSR"), std::string::npos) << text;
    EXPECT_EQ(target.ide_target_next_insn(0x1002), 0x1005u);
    EXPECT_EQ(target.ide_target_get_pc(), 0x1000u);  // measured, not run

    // The first step runs ldaa and the second jsr, which pushes a two-byte return address: SP goes
    // from 0x3C00 to 0x3BFE.
    target.ide_target_step();
    target.ide_target_step();
    EXPECT_EQ(target.ide_target_get_pc(), 0x1010u);
    EXPECT_EQ(target.ide_target_get_sp(), 0x3BFE);
    // The call just starts the run; the timer ticks carry it out, so the loop has to drive them.
    // It stops on the rts at 0x1012, before that instruction is executed.
    target.ide_target_run_until_return();
    EXPECT_EQ(target.ide_target_is_running(), 1);
    while (c.timer_active()) c.on_timer();
    EXPECT_EQ(target.ide_target_get_pc(), 0x1012u);
    EXPECT_EQ(target.ide_target_is_running(), 0);

    // Setting a breakpoint returns the byte found at the address, here the rts opcode, and the
    // caller hands the same byte back on removal.
    EXPECT_EQ(target.ide_target_set_breakpoint(0x1005), 0x3D);
    EXPECT_EQ(target.ide_target_remove_breakpoint(0x1005, 0x3D), 1);
    target.ide_target_write_value(0x2000, 0xA1B2C3D4, 4);
    EXPECT_EQ(target.ide_target_read_value(0x2000, 1), 0xA1u);
    uint8_t eight[8];
    EXPECT_EQ(target.ide_target_read_8(0x2000, eight), 0);
    EXPECT_EQ(eight[3], 0xD4);
    target.ide_target_close();
    EXPECT_EQ(host.closes, 1);
}

TEST_F(Target, RunGoesAsFastAsPossibleAndALoadNamesTheLoadFile) {
    target.ide_target_select(ide::kTargetSimulator);
    t.run.set_pace(sim::RunPace::kChipSpeed);
    put(0x1000, {0x20, 0xFE});  // bra *
    target.ide_target_set_pc(0x1000);
    target.ide_target_run();
    // The fastest pace applies to the run alone; the chosen pace stays at chip speed.
    EXPECT_EQ(t.run.run_pace(), sim::RunPace::kFastest);
    EXPECT_EQ(t.run.pace(), sim::RunPace::kChipSpeed);
    target.ide_target_halt();
    EXPECT_EQ(target.ide_target_is_running(), 0);

    EXPECT_EQ(target.ide_target_load("/nowhere/p.s19"), 0);
    EXPECT_EQ(t.loader.load_file(), "/nowhere/p.s19");
}

TEST_F(Target, ValuesStraddlingUnreadableMemoryReadAsZero) {
    target.ide_target_select(ide::kTargetSimulator);
    t.sim.bus().sim_set_emulate(false);  // 0x0800-0x0FFF unmapped
    uint8_t v = 0;
    // A byte read answers 0 for success and 1 for failure, the reverse of a truth value.
    ASSERT_EQ(target.ide_target_read_byte(0x07FF, &v), 0);
    ASSERT_EQ(target.ide_target_read_byte(0x0800, &v), 1);
    EXPECT_EQ(target.ide_target_read_value(0x07FF, 2), 0u);
    uint8_t eight[8];
    // The bytes at 0x07FC to 0x07FF can be read and the four from 0x0800 on cannot, hence 4; a
    // full read returns 0.
    EXPECT_EQ(target.ide_target_read_8(0x07FC, eight), 4);
    EXPECT_EQ(target.ide_target_is_call_at(0x0800), 0);
}

TEST_F(Target, BoardKindsAnswerNeutrallyAndCacheThePc) {
    t.sim.regs().pc = 0x4444;
    // Before any selection nothing reaches the simulator.
    EXPECT_EQ(target.ide_target_get_pc(), 0u);
    // The marker 0x77 shows that the buffer is left alone while the result is still 0, so without
    // a simulator kind selected a 0 does not mean that a byte was delivered.
    uint8_t v = 0x77;
    EXPECT_EQ(target.ide_target_read_byte(0x1000, &v), 0);
    EXPECT_EQ(v, 0x77);
    EXPECT_TRUE(host.texts.empty());

    EXPECT_EQ(target.ide_target_select(ide::kTargetBoard1), 0);
    EXPECT_EQ(target.ide_target_is_simulator(), 0);
    target.ide_target_set_pc(0x4000);
    EXPECT_EQ(target.ide_target_get_pc(), 0x4000u);
    // A step on a board kind drops the cached PC, so the next read gives 0 and not 0x4000.
    target.ide_target_step();
    EXPECT_EQ(target.ide_target_get_pc(), 0u);
    EXPECT_EQ(t.sim.regs().pc, 0x4444);  // the simulator did not step
    EXPECT_EQ(target.ide_target_set_breakpoint(0x1000), 0);
    EXPECT_EQ(t.breakpoints.count(), 0);
    EXPECT_EQ(target.ide_target_next_insn(0x1000), 0u);
    EXPECT_EQ(target.ide_target_load("x.s19"), 0);
    EXPECT_EQ(target.load_path(), "x.s19");
    EXPECT_EQ(host.texts.back(), "Load Done");
}

}  // namespace
