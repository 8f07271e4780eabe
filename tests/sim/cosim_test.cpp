// The batch runner against plain single steps: generated programs run on two simulators, one by
// step(), one by run_steps(); after every instruction registers, cycles and RAM must agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace {

using sim::BatchRequest;
using sim::BatchStop;
using sim::Simulator;

constexpr uint16_t kProgram = 0x2000;
constexpr int kProgramBytes = 0x600;

// Random first-page instructions with operands that mostly reach RAM, sometimes the register
// block or ROM; index registers and SP point into RAM.
struct Generated {
    std::vector<uint8_t> ram;  // 0x1000-0x3FFF
    sim::CpuRegisters regs;
};

uint8_t ram_high(std::mt19937& rng) {
    const unsigned pick = rng() % 20;
    if (pick == 0) return static_cast<uint8_t>(rng() % 4);          // register block
    if (pick == 1) return static_cast<uint8_t>(0xC0 + rng() % 64);  // ROM
    return static_cast<uint8_t>(0x10 + rng() % 0x30);
}

struct Chip {
    int family;
    const char* derivative;
};
constexpr Chip kHcs12{1, "MC9S12DG256"};
constexpr Chip kHcs12x{2, "MC9S12XDP512"};

void select(Simulator& s, const Chip& chip) {
    s.sim_set_family(chip.family);
    s.sim_select_derivative(chip.derivative, true);
}

Generated generate(uint32_t seed, const Chip& chip) {
    std::mt19937 rng(seed);
    Generated g;
    g.ram.resize(0x3000);
    for (uint8_t& b : g.ram) b = static_cast<uint8_t>(rng());
    Simulator decoder;
    select(decoder, chip);
    for (size_t i = 0; i < g.ram.size(); ++i)
        decoder.bus().sim_mem_write(0x1000 + static_cast<uint32_t>(i), g.ram[i]);
    uint16_t at = kProgram;
    while (at < kProgram + kProgramBytes - 8) {
        uint8_t op = static_cast<uint8_t>(rng());
        if (op == 0x18 && rng() % 4 != 0) op = 0xA7;
        uint8_t bytes[8] = {op};
        for (int k = 1; k < 8; ++k) bytes[k] = static_cast<uint8_t>(rng());
        const sim::isa::OpRow& row = sim::isa::kRows1[op];
        if (row.mode == sim::isa::kExt) bytes[1] = ram_high(rng);
        if (row.kind == sim::isa::kBcc || row.kind == sim::isa::kBsr)
            bytes[1] = static_cast<uint8_t>(rng() % 40 - 20);
        // Postbytes of the 16-bit offsets and the loop's offset stay near.
        if (row.mode == sim::isa::kIdx && (bytes[1] & 0xE7) == 0xE2) bytes[2] = 0;
        if (row.kind == sim::isa::kLoop) bytes[2] = static_cast<uint8_t>(rng() % 40 - 20);
        for (int k = 0; k < 8; ++k)
            decoder.bus().sim_mem_write(at + static_cast<uint32_t>(k), bytes[k]);
        int c = 0, f = 0;
        const int length = decoder.sim_disassemble_insn(at, nullptr, 0, &c, &f);
        at = static_cast<uint16_t>(at + (length > 0 ? length : 1));
    }
    for (int i = 0; i < kProgramBytes; ++i) {
        uint8_t v = 0;
        decoder.bus().sim_mem_peek(kProgram + static_cast<uint32_t>(i), &v);
        g.ram[kProgram - 0x1000 + static_cast<size_t>(i)] = v;
    }
    auto in_ram = [&]() { return static_cast<uint16_t>(0x1100 + rng() % 0x2D00); };
    g.regs.pc = kProgram;
    g.regs.sp = in_ram();
    g.regs.x = in_ram();
    g.regs.y = in_ram();
    g.regs.a = static_cast<uint8_t>(rng());
    g.regs.b = static_cast<uint8_t>(rng());
    g.regs.ccr = static_cast<uint8_t>(rng() | sim::kCcrI);
    return g;
}

void start(Simulator& s, const Generated& g, const Chip& chip) {
    select(s, chip);
    for (size_t i = 0; i < g.ram.size(); ++i)
        s.bus().sim_mem_write(0x1000 + static_cast<uint32_t>(i), g.ram[i]);
    s.regs() = g.regs;
}

std::string state(const Simulator& s) {
    const sim::CpuRegisters& r = s.regs();
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "PC=%04X SP=%04X X=%04X Y=%04X A=%02X B=%02X CCR=%02X cycles=%llu stopped=%d",
                  r.pc, r.sp, r.x, r.y, r.a, r.b, r.ccr,
                  static_cast<unsigned long long>(s.cycles()), s.cpu_stopped() ? 1 : 0);
    return buf;
}

// RAM at 0x1000-0x3FFF of both, wherever the mapping registers moved it.
bool same_ram(Simulator& a, Simulator& b) {
    for (uint32_t at = 0x1000; at < 0x4000; at += 0x1000) {
        const uint32_t la = a.bus().cpu_address(static_cast<uint16_t>(at));
        const uint32_t lb = b.bus().cpu_address(static_cast<uint16_t>(at));
        const uint8_t* pa = a.bus().sim_map_address(la);
        const uint8_t* pb = b.bus().sim_map_address(lb);
        if ((pa == nullptr) != (pb == nullptr)) return false;
        if (pa != nullptr && std::memcmp(pa, pb, 0x1000) != 0) return false;
    }
    return true;
}

void agree_after_every_instruction(const Chip& chip) {
    constexpr int kPrograms = 40, kSteps = 2000;
    for (uint32_t seed = 1; seed <= kPrograms; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Generated g = generate(seed, chip);
        Simulator stepped, batched;
        start(stepped, g, chip);
        start(batched, g, chip);
        for (int i = 0; i < kSteps; ++i) {
            if (stepped.cpu_stopped()) break;
            const std::string before = state(stepped);
            const sim::StepStatus status = stepped.step();
            BatchRequest one;
            one.max_steps = 1;
            const sim::BatchResult r = batched.run_steps(one);
            ASSERT_EQ(r.steps, 1u) << "step " << i << " from " << before;
            ASSERT_EQ(state(batched), state(stepped)) << "step " << i << " from " << before;
            ASSERT_EQ(r.cycles, static_cast<uint64_t>(stepped.last_cycles()));
            ASSERT_EQ(r.bytes, static_cast<uint64_t>(stepped.last_length()));
            ASSERT_EQ(batched.bus().sim_get_ppage(), stepped.bus().sim_get_ppage());
            ASSERT_TRUE(same_ram(stepped, batched)) << "step " << i << " from " << before;
            if (status != sim::StepStatus::kOk) {
                EXPECT_EQ(r.stop, status == sim::StepStatus::kIllegal ? BatchStop::kIllegal
                                                                      : BatchStop::kUnreadable);
                EXPECT_STREQ(batched.stop_message(), stepped.stop_message());
                break;
            }
        }
    }
}

TEST(CoSimulation, GeneratedProgramsAgreeAfterEveryInstruction) {
    agree_after_every_instruction(kHcs12);
}
TEST(CoSimulation, GeneratedHcs12xProgramsAgreeAfterEveryInstruction) {
    agree_after_every_instruction(kHcs12x);
}

TEST(CoSimulation, LongBatchesEndInTheSameState) {
    for (uint32_t seed = 100; seed < 120; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Generated g = generate(seed, kHcs12);
        Simulator stepped, batched;
        start(stepped, g, kHcs12);
        start(batched, g, kHcs12);
        BatchRequest many;
        many.max_steps = 5000;
        const sim::BatchResult r = batched.run_steps(many);
        uint64_t bytes = 0;
        for (uint64_t i = 0; i < r.steps; ++i) {
            stepped.step();
            bytes += static_cast<uint64_t>(stepped.last_length());
        }
        EXPECT_EQ(state(batched), state(stepped));
        EXPECT_EQ(r.bytes, bytes);
        EXPECT_TRUE(same_ram(stepped, batched));
        if (r.stop == BatchStop::kLimit) {
            EXPECT_EQ(r.steps, many.max_steps);
        }
    }
}

// Where a batch stops, on a small loop at $2000.
class RunStepsStops : public ::testing::Test {
  protected:
    RunStepsStops() {
        s.sim_select_derivative("MC9S12DG256", true);
        const uint8_t program[] = {
            0x86, 0x01,        // 2000 LDAA #1
            0x7A, 0x00, 0x30,  // 2002 STAA $0030 (PPAGE, in the register block)
            0x08,              // 2005 INX
            0x20, 0xF8,        // 2006 BRA $2000
        };
        for (size_t i = 0; i < sizeof program; ++i)
            s.bus().sim_mem_write(0x2000 + static_cast<uint32_t>(i), program[i]);
        s.regs().pc = 0x2000;
    }
    Simulator s;
};

TEST_F(RunStepsStops, LimitsAddressesHooksAndWait) {
    BatchRequest q;
    q.max_steps = 3;
    sim::BatchResult r = s.run_steps(q);
    EXPECT_EQ(r.stop, BatchStop::kLimit);
    EXPECT_EQ(r.steps, 3u);
    EXPECT_EQ(s.regs().pc, 0x2006);
    EXPECT_EQ(r.cycles, 1u + 3u + 1u);
    EXPECT_EQ(r.bytes, 6u);

    q.max_steps = 100;
    q.stop_on_hook = true;
    r = s.run_steps(q);  // BRA, LDAA, STAA to the register block
    EXPECT_EQ(r.stop, BatchStop::kHook);
    EXPECT_EQ(r.steps, 3u);
    EXPECT_EQ(s.regs().pc, 0x2005);

    uint8_t map[8192] = {};
    map[0x2000 >> 3] |= 1 << (0x2000 & 7);
    q.stop_on_hook = false;
    q.stop_map = map;
    s.regs().pc = 0x2000;
    r = s.run_steps(q);  // the first instruction at a marked address runs
    EXPECT_EQ(r.stop, BatchStop::kAddress);
    EXPECT_EQ(r.steps, 4u);
    EXPECT_EQ(s.regs().pc, 0x2000);

    q.stop_map = nullptr;
    q.cycle_limit = s.cycles() + 4;
    r = s.run_steps(q);
    EXPECT_EQ(r.stop, BatchStop::kCycles);
    EXPECT_EQ(r.steps, 2u);
    EXPECT_GE(s.cycles(), q.cycle_limit);

    q.cycle_limit = UINT64_MAX;
    s.bus().sim_mem_write(0x2005, 0x3E);  // WAI
    r = s.run_steps(q);
    EXPECT_EQ(r.stop, BatchStop::kStopped);
    EXPECT_TRUE(s.cpu_stopped());
    r = s.run_steps(q);
    EXPECT_EQ(r.steps, 0u);
    EXPECT_EQ(r.stop, BatchStop::kStopped);
}

// A register write that changes a peripheral link turns the device exchange on.
class LinkOnWrite : public sim::BusHooks {
  public:
    explicit LinkOnWrite(sim::CpuHooks& cpu) : cpu_(cpu) {}
    void reg_read(uint32_t, uint8_t* v) override { *v = 0; }
    void reg_write(uint32_t, uint8_t) override { cpu_.poll = true; }
    void reg_peek(uint32_t, uint8_t* v) override { *v = 0; }

  private:
    sim::CpuHooks& cpu_;
};
class CountingPolls : public sim::CpuHooks {
  public:
    void io_poll_before() override { ++polls; }
    int polls = 0;
};

TEST_F(RunStepsStops, DeviceExchangeOnceALinkChanges) {
    CountingPolls cpu;
    cpu.poll = false;
    LinkOnWrite regs(cpu);
    s.set_cpu_hooks(&cpu);
    s.bus().set_hooks(&regs);
    BatchRequest q;
    q.max_steps = 10;
    const sim::BatchResult r = s.run_steps(q);
    EXPECT_EQ(r.steps, 10u);
    EXPECT_EQ(cpu.polls, 8);  // after LDAA and the STAA to the register block
    EXPECT_EQ(r.cycles, 1u + 3 + 1 + 3 + 1 + 3 + 1 + 3 + 1 + 3);
    EXPECT_EQ(s.regs().pc, 0x2005);
    s.bus().set_hooks(nullptr);
    s.set_cpu_hooks(nullptr);
}

}  // namespace
