// The batch runner against plain single steps: generated programs run on two simulators, one by
// step(), one by run_steps(); after every instruction registers, cycles and RAM must agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sim/sim.h"
#include "tests/support/seeds.h"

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
        // A fifth of the instructions come from the second page (STOP only rarely).
        const bool page2 = rng() % 5 == 0;
        if (op == 0x18) op = 0xA7;
        if (page2 && op == 0x3E && rng() % 8 != 0) op = 0x00;
        uint8_t bytes[8] = {op};
        for (int k = 1; k < 8; ++k) bytes[k] = static_cast<uint8_t>(rng());
        const int o = page2 ? 2 : 1;  // first operand byte
        if (page2) bytes[0] = 0x18, bytes[1] = op;
        const sim::isa::Table& second = chip.family == 2 ? sim::isa::kRows2X : sim::isa::kRows2;
        const sim::isa::OpRow& row = page2 ? second[op] : sim::isa::kRows1[op];
        if (row.mode == sim::isa::kExt) bytes[o] = ram_high(rng);
        if (row.kind == sim::isa::kBcc || row.kind == sim::isa::kBsr)
            bytes[o] = static_cast<uint8_t>(rng() % 40 - 20);
        if (row.kind == sim::isa::kLbcc) bytes[o] = rng() % 2 ? 0x00 : 0xFF;
        // Postbytes of the 16-bit offsets and the loop's offset stay near.
        if (row.mode == sim::isa::kIdx && (bytes[o] & 0xE7) == 0xE2) bytes[o + 1] = 0;
        if (row.kind == sim::isa::kLoop) bytes[2] = static_cast<uint8_t>(rng() % 40 - 20);
        // Moves: extended addresses into RAM mostly (#,ext and ext,ext).
        if (row.kind == sim::isa::kMov && row.a == 3) bytes[2 + row.b] = ram_high(rng);
        if (row.kind == sim::isa::kMov && row.a == 4)
            bytes[2] = ram_high(rng), bytes[4] = ram_high(rng);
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
    constexpr int kSteps = 2000;
    // KIT_COSIM_SEEDS programs (40 by default), from seed KIT_COSIM_START.
    const kit::testing::SeedRange seeds = kit::testing::seed_range("COSIM", 40);
    for (uint32_t seed = seeds.first; seed < seeds.first + seeds.count; ++seed) {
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

// Long batches meet the decoded code's changes (stores into it, map and DIRECT changes) within
// one batch.
TEST(CoSimulation, LongBatchesEndInTheSameState) {
    for (const Chip& chip : {kHcs12, kHcs12x}) {
        for (uint32_t seed = 100; seed < 120; ++seed) {
            SCOPED_TRACE("family " + std::to_string(chip.family) + " seed " + std::to_string(seed));
            const Generated g = generate(seed, chip);
            Simulator stepped, batched;
            start(stepped, g, chip);
            start(batched, g, chip);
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
}

// Programs that change what was decoded while a batch runs: stores into their own code, a
// program page switched under a routine, a write through another window onto the code, a write
// from outside between batches, a cycle limit and a stop address inside code already run.
struct Changing {
    const char* name;
    Chip chip;
    std::vector<uint8_t> code;                                      // at $2000
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> banked;  // logical address, bytes
    uint8_t rpage;                                                  // HCS12X: RPAGE (0: as reset)
    uint64_t steps;                                                 // of each batch
    uint64_t cycles;   // of the second batch's limit, from its start (0: none)
    int stop_address;  // marked for the second batch (-1: none)
    int poke_address;  // written from outside between the batches (-1: none)
    uint8_t poke_value;
    BatchStop second_stop;
};

const Changing kChanging[] = {
    {"store into an operand ahead",
     kHcs12,
     {0xC6, 0x20,        // 2000 LDAB #32
      0x86, 0x00,        // 2002 LDAA #0 (its operand patched below)
      0x42,              // 2004 INCA
      0x7A, 0x20, 0x03,  // 2005 STAA $2003
      0x04, 0x31, 0xF7,  // 2008 DBNE B,$2002
      0x20, 0xFE},       // 200B BRA *
     {},
     0,
     200,
     0,
     -1,
     -1,
     0,
     BatchStop::kLimit},
    {"store into the next instruction",
     kHcs12,
     {0xC6, 0x08,        // 2000 LDAB #8
      0x86, 0x08,        // 2002 LDAA #$08 (INX)
      0xC5, 0x01,        // 2004 BITB #1
      0x26, 0x02,        // 2006 BNE $200A
      0x86, 0x09,        // 2008 LDAA #$09 (DEX)
      0x7A, 0x20, 0x0D,  // 200A STAA $200D
      0x08,              // 200D INX or DEX, as just written
      0x04, 0x31, 0xF1,  // 200E DBNE B,$2002
      0x20, 0xFE},       // 2011 BRA *
     {},
     0,
     200,
     0,
     -1,
     -1,
     0,
     BatchStop::kLimit},
    {"program page switched under a routine",
     kHcs12,
     {0x86, 0x30,                 // 2000 LDAA #$30
      0x5A, 0x30,                 // 2002 STAA PPAGE
      0x16, 0x80, 0x00,           // 2004 JSR $8000
      0x86, 0x31,                 // 2007 LDAA #$31
      0x5A, 0x30,                 // 2009 STAA PPAGE
      0x16, 0x80, 0x00,           // 200B JSR $8000
      0x20, 0xF0},                // 200E BRA $2000
     {{0x308000, {0x42, 0x3D}},   // INCA, RTS
      {0x318000, {0x52, 0x3D}}},  // INCB, RTS
     0,
     300,
     0,
     -1,
     -1,
     0,
     BatchStop::kLimit},
    {"write through the RAM window onto the code",
     kHcs12x,
     {0xC6, 0x20,        // 2000 LDAB #32
      0x86, 0x00,        // 2002 LDAA #0
      0x42,              // 2004 INCA
      0x7A, 0x10, 0x03,  // 2005 STAA $1003 (RPAGE $FE: $2003)
      0x04, 0x31, 0xF7,  // 2008 DBNE B,$2002
      0x20, 0xFE},       // 200B BRA *
     {},
     0xFE,
     200,
     0,
     -1,
     -1,
     0,
     BatchStop::kLimit},
    {"write from outside between batches",
     kHcs12,
     {0x86, 0x01,   // 2000 LDAA #1 (operand written between the batches)
      0x42,         // 2002 INCA
      0x20, 0xFB},  // 2003 BRA $2000
     {},
     0,
     30,
     0,
     -1,
     0x2001,
     0x40,
     BatchStop::kLimit},
    {"cycle limit in a long batch",
     kHcs12,
     {0xCE, 0x30, 0x00,  // 2000 LDX #$3000
      0x6A, 0x30,        // 2003 STAA 1,X+
      0xE6, 0x1F,        // 2005 LDAB -1,X
      0x42,              // 2007 INCA
      0x20, 0xF9},       // 2008 BRA $2003
     {},
     0,
     1000,
     777,
     -1,
     -1,
     0,
     BatchStop::kCycles},
    {"stop address inside code already run",
     kHcs12,
     {0x42,         // 2000 INCA
      0x52,         // 2001 INCB
      0x08,         // 2002 INX
      0x20, 0xFB},  // 2003 BRA $2000
     {},
     0,
     50,
     0,
     0x2002,
     -1,
     0,
     BatchStop::kAddress},
};

void load_changing(Simulator& s, const Changing& t) {
    select(s, t.chip);
    if (t.rpage != 0) s.bus().set_rpage(t.rpage);
    for (size_t i = 0; i < t.code.size(); ++i)
        s.bus().sim_mem_write(kProgram + static_cast<uint32_t>(i), t.code[i]);
    s.bus().set_rom_write(true);
    for (const auto& [at, bytes] : t.banked)
        for (size_t i = 0; i < bytes.size(); ++i)
            s.bus().sim_mem_write(at + static_cast<uint32_t>(i), bytes[i]);
    s.bus().set_rom_write(false);
    s.regs().pc = kProgram;
    s.regs().sp = 0x3F00;
}

TEST(CoSimulation, DecodedCodeFollowsChangesWithinAndBetweenBatches) {
    for (const Changing& t : kChanging) {
        SCOPED_TRACE(t.name);
        Simulator stepped, batched;
        load_changing(stepped, t);
        load_changing(batched, t);
        uint8_t map[8192] = {};
        uint64_t limit = UINT64_MAX;
        for (int batch = 0; batch < 2; ++batch) {
            BatchRequest q;
            q.max_steps = t.steps;
            if (batch == 1) {
                if (t.poke_address >= 0) {
                    for (Simulator* s : {&stepped, &batched})
                        s->bus().sim_mem_write(static_cast<uint32_t>(t.poke_address), t.poke_value);
                }
                if (t.cycles != 0) limit = q.cycle_limit = batched.cycles() + t.cycles;
                if (t.stop_address >= 0) {
                    map[t.stop_address >> 3] |= static_cast<uint8_t>(1 << (t.stop_address & 7));
                    q.stop_map = map;
                }
            }
            const sim::BatchResult r = batched.run_steps(q);
            for (uint64_t i = 0; i < r.steps; ++i) stepped.step();
            EXPECT_EQ(r.stop, batch == 0 ? BatchStop::kLimit : t.second_stop) << "batch " << batch;
            ASSERT_EQ(state(batched), state(stepped)) << "batch " << batch;
            ASSERT_TRUE(same_ram(stepped, batched)) << "batch " << batch;
        }
        if (t.stop_address >= 0) {
            EXPECT_EQ(batched.regs().pc, t.stop_address);
        }
        if (t.cycles != 0) {
            // The last instruction started below the limit and reached it.
            EXPECT_LT(stepped.cycles() - static_cast<uint64_t>(stepped.last_cycles()), limit);
            EXPECT_GE(stepped.cycles(), limit);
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

// The decode cache carries the stop marks of the last batch: a mark that goes must not stop the
// next batch, one that comes must, and a mark in the loop's page that the loop never reaches
// leaves the batch alone.
TEST(CoSimulation, StopMarksFollowTheMapFromBatchToBatch) {
    Simulator stepped, batched;
    for (Simulator* s : {&stepped, &batched}) {
        s->sim_select_derivative("MC9S12DG256", true);
        const uint8_t program[] = {0x08, 0x26, 0xFD, 0x20, 0xFB};  // INX; BNE *-1; BRA *-3
        for (size_t i = 0; i < sizeof program; ++i)
            s->bus().sim_mem_write(0x2000 + static_cast<uint32_t>(i), program[i]);
        s->regs().pc = 0x2000;
    }
    struct Case {
        int mark;  // -1: no map
        uint64_t steps;
        BatchStop stop;
        uint64_t ran;
    } const cases[] = {
        {0x2001, 100, BatchStop::kAddress, 1},  // INX, then the mark
        {-1, 100, BatchStop::kLimit, 100},      // the mark went
        {0x2010, 1000, BatchStop::kLimit, 1000},
        {0x2000, 100, BatchStop::kAddress, 1},  // BNE, then the loop's top
        {0x2001, 100, BatchStop::kAddress, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        uint8_t map[8192] = {};
        BatchRequest q;
        q.max_steps = c.steps;
        if (c.mark >= 0) {
            map[c.mark >> 3] |= static_cast<uint8_t>(1 << (c.mark & 7));
            q.stop_map = map;
        }
        const sim::BatchResult r = batched.run_steps(q);
        EXPECT_EQ(r.stop, c.stop);
        EXPECT_EQ(r.steps, c.ran);
        if (c.stop == BatchStop::kAddress) {
            EXPECT_EQ(batched.regs().pc, c.mark);
        }
        for (uint64_t i = 0; i < r.steps; ++i) stepped.step();
        ASSERT_EQ(state(batched), state(stepped));
    }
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
