// A whole target on Run Fast ticks (batches between interrupts and breakpoints) against the same
// target driven by Step commands: the same states, cycles, interrupts and counters.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "sim/run.h"
#include "tests/sim/rti_target.h"
#include "tests/sim/sort_program.h"

namespace {

struct Target {
    wbox::Library box;
    kit::StringSink out, messages;
    sim::Cpu12Target t{box, out, messages};

    explicit Target(const std::vector<uint8_t>& program = sim::testing::kSortProgram,
                    bool rtie = true) {
        t.run.set_pace(sim::RunPace::kFixedSteps);               // ticks of a known step count
        sim::testing::setup_rti_target(t, program, 0x10, rtie);  // RTI every 2048 cycles
    }
};

void expect_same(Target& a, Target& b) {
    const sim::CpuRegisters& ra = a.t.sim.regs();
    const sim::CpuRegisters& rb = b.t.sim.regs();
    EXPECT_EQ(ra.pc, rb.pc);
    EXPECT_EQ(ra.sp, rb.sp);
    EXPECT_EQ(ra.x, rb.x);
    EXPECT_EQ(ra.y, rb.y);
    EXPECT_EQ(ra.d(), rb.d());
    EXPECT_EQ(ra.ccr, rb.ccr);
    EXPECT_EQ(a.t.sim.cycles(), b.t.sim.cycles());
    EXPECT_EQ(a.t.run.interrupts_taken(), b.t.run.interrupts_taken());
    EXPECT_EQ(a.t.run.panel_cycles(), b.t.run.panel_cycles());
    EXPECT_EQ(a.t.run.total_bytes(), b.t.run.total_bytes());
    EXPECT_EQ(a.t.onchip.portb_latch(), b.t.onchip.portb_latch());
    const uint32_t base = a.t.sim.bus().ram_base(), size = a.t.sim.bus().ram_size();
    EXPECT_EQ(
        std::memcmp(a.t.sim.bus().sim_map_address(base), b.t.sim.bus().sim_map_address(base), size),
        0);
}

// `ticks` Run Fast ticks on `fast`, then as many single steps on `stepped` as the ticks ran.
void run_fast_then_step(Target& fast, Target& stepped, int ticks) {
    fast.t.run.sim_cmd_run(true);
    int steps = 1;
    for (int tick = 0; tick < ticks; ++tick) steps += fast.t.run.sim_timer_proc();
    fast.t.run.sim_cmd_halt();
    for (int i = 0; i < steps; ++i) stepped.t.run.sim_cmd_step();
}

TEST(TargetCoSimulation, RunFastTicksMatchSteps) {
    auto fast = std::make_unique<Target>();
    auto stepped = std::make_unique<Target>();
    fast->t.breakpoints.sim_bp_set(0x2F00, false);  // armed, never reached
    run_fast_then_step(*fast, *stepped, 300);
    EXPECT_GT(fast->t.run.interrupts_taken(), 20u);
    expect_same(*fast, *stepped);
}

TEST(TargetCoSimulation, BreakpointStopsARunFastBatch) {
    auto fast = std::make_unique<Target>();
    auto stepped = std::make_unique<Target>();
    fast->t.breakpoints.sim_bp_set(0x2040, false);  // DEC $3E02, once per sort pass
    fast->t.breakpoints.sim_bp_set(0x2F00, false);
    fast->t.run.sim_cmd_run(true);
    int steps = 1, ticks = 0;
    while (fast->t.run.run_state() != sim::kHalted && ticks < 1000) {
        steps += fast->t.run.sim_timer_proc();
        ++ticks;
    }
    ASSERT_TRUE(fast->t.run.breakpoint_hit());
    EXPECT_EQ(fast->t.sim.regs().pc, 0x2040);
    // The first arrival, as single steps find it.
    int to_breakpoint = 0;
    do {
        stepped->t.run.sim_cmd_step();
        ++to_breakpoint;
    } while (stepped->t.sim.regs().pc != 0x2040);
    EXPECT_EQ(steps, to_breakpoint);
    expect_same(*fast, *stepped);
}

// The interrupt enable written by the program takes effect at the next instruction.
TEST(TargetCoSimulation, RegisterWriteEndsABatch) {
    const std::vector<uint8_t> program = {
        0xCF, 0x3F, 0x00,              // 2000 LDS  #$3F00
        0xCE, 0x04, 0x00,              // 2003 LDX  #$0400
        0x04, 0x35, 0xFD,              // 2006 DBNE X,$2006
        0x18, 0x0B, 0x80, 0x00, 0x38,  // 2009 MOVB #$80,$0038 (RTIE on)
        0xA7,                          // 200E NOP
        0x18, 0x0B, 0x00, 0x00, 0x38,  // 200F MOVB #$00,$0038 (RTIE off)
        0x20, 0xED,                    // 2014 BRA  $2003
    };
    auto fast = std::make_unique<Target>(program, false);
    auto stepped = std::make_unique<Target>(program, false);
    run_fast_then_step(*fast, *stepped, 100);
    EXPECT_GT(fast->t.run.interrupts_taken(), 5u);
    expect_same(*fast, *stepped);
}

// Lamps in the external window take the program's stores (mostly the byte they hold) between
// the interrupts as single steps give them.
TEST(TargetCoSimulation, WindowLampsFollowTheProgramBetweenInterrupts) {
    const std::vector<uint8_t> program = {
        0xCF, 0x3F, 0x00,  // 2000 LDS  #$3F00
        0xFC, 0x3E, 0x00,  // 2003 LDD  $3E00
        0xC3, 0x00, 0x01,  // 2006 ADDD #1
        0x7C, 0x3E, 0x00,  // 2009 STD  $3E00
        0x7A, 0x04, 0x00,  // 200C STAA $0400 (the lamps: a new byte every 256 passes)
        0x20, 0xF2,        // 200F BRA  $2003
    };
    struct Changes final : wbox::Library::Observer {
        int handle = -1, n = 0;
        void device_changed(int h) override { n += h == handle ? 1 : 0; }
    };
    auto fast = std::make_unique<Target>(program);
    auto stepped = std::make_unique<Target>(program);
    Changes fast_changes, stepped_changes;
    int lamps = -1;
    for (auto [target, changes] :
         {std::pair{fast.get(), &fast_changes}, std::pair{stepped.get(), &stepped_changes}}) {
        ASSERT_TRUE(target->t.sim.bus().sim_get_emulate());
        const int slot = target->t.devices.sim_slot_attach(wbox::kLed, 0x400, 0);
        lamps = target->t.devices.slot(slot).handle;
        changes->handle = lamps;
        target->box.set_observer(changes);
    }
    run_fast_then_step(*fast, *stepped, 100);
    EXPECT_GT(fast->t.run.interrupts_taken(), 5u);
    expect_same(*fast, *stepped);
    const int shown = fast->box.device_as<wbox::LatchDevice>(lamps)->value();
    EXPECT_EQ(shown, stepped->box.device_as<wbox::LatchDevice>(lamps)->value());
    EXPECT_GT(shown, 0);
    EXPECT_EQ(fast_changes.n, stepped_changes.n);
    // the lamps hear only new bytes
    EXPECT_EQ(fast_changes.n, shown + 1);
    for (Target* target : {fast.get(), stepped.get()}) target->box.set_observer(nullptr);
}

}  // namespace
