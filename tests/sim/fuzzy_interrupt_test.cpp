// REV, REVW and WAV under the real-time interrupt: the interrupt lands between two elements of
// the running instruction (REV and REVW stack their own address, WAV the address of WAVR above its
// partial sums), and after the RTI each ends as it does without interrupts, on the Run Fast ticks
// and on single steps alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "sim/run.h"
#include "tests/sim/rti_target.h"

namespace {

constexpr uint16_t kList = 0x2200;

struct Program {
    std::vector<uint8_t> code;  // at $2000
    uint16_t resumable;         // the address an interrupted instruction stacks
    uint16_t end;               // BRA * at the end
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> data;
    uint16_t checked_from, checked_to;  // memory compared at the end
};

struct Target {
    wbox::Library box;
    kit::StringSink out, messages;
    sim::Cpu12Target t{box, out, messages};

    Target(const Program& p, bool rtie) {
        sim::testing::setup_rti_target(t, p.code, 0x10, rtie);  // RTI every 2048 cycles
        for (const auto& [address, bytes] : p.data)
            for (size_t i = 0; i < bytes.size(); ++i)
                t.sim.bus().sim_mem_write(address + static_cast<uint32_t>(i), bytes[i]);
        t.sim.regs().sp = 0x3F80;
    }
    uint16_t peek16(uint16_t address) {
        uint8_t hi = 0, lo = 0;
        t.sim.bus().sim_mem_peek(address, &hi);
        t.sim.bus().sim_mem_peek(static_cast<uint16_t>(address + 1), &lo);
        return static_cast<uint16_t>(hi << 8 | lo);
    }
};

// Rules of two or three antecedents and one or two consequents over 16 inputs and 16 outputs.
std::vector<uint8_t> rev_rules(std::mt19937& rng, int count) {
    std::vector<uint8_t> list;
    for (int r = 0; r < count; ++r) {
        for (unsigned i = 0, n = 2 + rng() % 2; i < n; ++i) list.push_back(rng() % 16);
        list.push_back(0xFE);
        for (unsigned i = 0, n = 1 + rng() % 2; i < n; ++i) list.push_back(16 + rng() % 16);
        list.push_back(r + 1 == count ? 0xFF : 0xFE);
    }
    return list;
}

std::vector<uint8_t> random_bytes(std::mt19937& rng, int n) {
    std::vector<uint8_t> v(static_cast<size_t>(n));
    for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

Program rev_program() {
    std::mt19937 rng(7);
    Program p;
    p.code = {0xCE, 0x22, 0x00,  // LDX  #$2200
              0xCD, 0x38, 0x00,  // LDY  #$3800
              0x86, 0xFF,        // LDAA #$FF
              0x18, 0x3A,        // REV
              0x20, 0xFE};       // BRA  *
    p.resumable = 0x2008;
    p.end = 0x200A;
    p.data = {{kList, rev_rules(rng, 700)}, {0x3800, random_bytes(rng, 16)}};
    p.data.push_back({0x3810, std::vector<uint8_t>(16, 0)});
    p.checked_from = 0x3800;
    p.checked_to = 0x3820;
    return p;
}

Program revw_program() {
    std::mt19937 rng(11);
    Program p;
    p.code = {0xCE, 0x22, 0x00,  // LDX  #$2200
              0xCD, 0x36, 0x00,  // LDY  #$3600 (weights)
              0x14, 0x01,        // SEC  (weights on)
              0x86, 0xFF,        // LDAA #$FF
              0x18, 0x3B,        // REVW
              0x20, 0xFE};       // BRA  *
    p.resumable = 0x200A;
    p.end = 0x200C;
    std::vector<uint8_t> list;
    for (uint8_t e : rev_rules(rng, 400)) {
        const uint16_t w = e >= 0xFE ? static_cast<uint16_t>(0xFF00 | e) : 0x3800 + e;
        list.push_back(static_cast<uint8_t>(w >> 8));
        list.push_back(static_cast<uint8_t>(w));
    }
    p.data = {{kList, list}, {0x3600, random_bytes(rng, 400)}, {0x3800, random_bytes(rng, 16)}};
    p.data.push_back({0x3810, std::vector<uint8_t>(16, 0)});
    p.checked_from = 0x3800;
    p.checked_to = 0x3820;
    return p;
}

// Ten weighted sums of 255 pairs, their D added up at $3FF2.
Program wav_program() {
    std::mt19937 rng(13);
    Program p;
    p.code = {0xCE, 0x22, 0x00,  // LDX  #$2200
              0xCD, 0x23, 0x00,  // LDY  #$2300
              0xC6, 0xFF,        // LDAB #$FF
              0x18, 0x3C,        // WAV
              0xF3, 0x3F, 0xF2,  // ADDD $3FF2
              0x7C, 0x3F, 0xF2,  // STD  $3FF2
              0x73, 0x3F, 0xF0,  // DEC  $3FF0
              0x26, 0xEB,        // BNE  $2000
              0x20, 0xFE};       // BRA  *
    p.resumable = 0x2009;
    p.end = 0x2015;
    p.data = {{kList, random_bytes(rng, 0x200)}, {0x3FF0, {10, 0, 0, 0}}};
    p.checked_from = 0x3FF0;
    p.checked_to = 0x3FF4;
    return p;
}

void expect_same_result(Target& a, Target& b, const Program& p) {
    const sim::CpuRegisters& ra = a.t.sim.regs();
    const sim::CpuRegisters& rb = b.t.sim.regs();
    EXPECT_EQ(ra.pc, p.end);
    EXPECT_EQ(rb.pc, p.end);
    EXPECT_EQ(ra.d(), rb.d());
    EXPECT_EQ(ra.x, rb.x);
    EXPECT_EQ(ra.y, rb.y);
    EXPECT_EQ(ra.sp, rb.sp);
    EXPECT_EQ(ra.ccr & 0x0F, rb.ccr & 0x0F);
    for (uint16_t m = p.checked_from; m < p.checked_to; ++m) {
        uint8_t va = 0, vb = 0;
        a.t.sim.bus().sim_mem_peek(m, &va);
        b.t.sim.bus().sim_mem_peek(m, &vb);
        EXPECT_EQ(va, vb) << "at $" << std::hex << m;
    }
}

class FuzzyInterrupts : public ::testing::TestWithParam<int> {
  protected:
    Program program() const {
        switch (GetParam()) {
            case 0:
                return rev_program();
            case 1:
                return revw_program();
            default:
                return wav_program();
        }
    }
};

TEST_P(FuzzyInterrupts, StepsResumeAfterAnInterruptInside) {
    const Program p = program();
    auto quiet = std::make_unique<Target>(p, false);
    auto busy = std::make_unique<Target>(p, true);
    for (int i = 0; i < 200000 && quiet->t.sim.regs().pc != p.end; ++i) quiet->t.run.sim_cmd_step();
    EXPECT_EQ(quiet->t.run.interrupts_taken(), 0u);
    int inside = 0;
    uint64_t taken = 0;
    for (int i = 0; i < 200000 && busy->t.sim.regs().pc != p.end; ++i) {
        busy->t.run.sim_cmd_step();
        if (busy->t.run.interrupts_taken() == taken) continue;
        taken = busy->t.run.interrupts_taken();
        const uint16_t sp = busy->t.sim.regs().sp;
        if (busy->peek16(static_cast<uint16_t>(sp + 7)) != p.resumable) continue;
        ++inside;
        if (GetParam() == 2) {
            // Above the frame: the sum of grades, then the sum of products, high and low word.
            EXPECT_LE(busy->peek16(static_cast<uint16_t>(sp + 9)), 255 * 255);
            EXPECT_LE(busy->peek16(static_cast<uint16_t>(sp + 11)), 0xFF);
        }
    }
    EXPECT_GE(inside, 3);
    expect_same_result(*quiet, *busy, p);
}

TEST_P(FuzzyInterrupts, RunFastEndsAsWithoutInterrupts) {
    const Program p = program();
    auto quiet = std::make_unique<Target>(p, false);
    auto busy = std::make_unique<Target>(p, true);
    for (Target* t : {quiet.get(), busy.get()}) {
        t->t.run.sim_cmd_run(true);
        for (int tick = 0; tick < 5000 && t->t.sim.regs().pc != p.end; ++tick)
            t->t.run.sim_timer_proc();
        t->t.run.sim_cmd_halt();
    }
    EXPECT_GE(busy->t.run.interrupts_taken(), 3u);
    expect_same_result(*quiet, *busy, p);
}

INSTANTIATE_TEST_SUITE_P(RevRevwWav, FuzzyInterrupts, ::testing::Values(0, 1, 2));

}  // namespace
