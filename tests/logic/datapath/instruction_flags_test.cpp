// TUVA instructions whose flags the datapath's ALU computes, run as register transfers on the
// datapath and on the instruction-set simulator from the same registers and memory. Each row
// names the condition-code bits in which the two are known to end apart; every other register,
// flag and memory cell must agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logic/datapath/state.h"
#include "tuva/bus.h"
#include "tuva/cpu.h"
#include "util/sink.h"

namespace logic::datapath {
namespace {

using Step = std::vector<Signal>;
constexpr uint8_t kOperandAddress = 0x10;

// Function codes of the ALU as signals.
const Step kFZero = {};
const Step kFPassA = {kF0};
const Step kFNotA = {kF1, kF0};
const Step kFOr = {kF2, kF0};
const Step kFAnd = {kF2, kF1};
const Step kFXor = {kF2, kF1, kF0};
const Step kFInc = {kF3};
const Step kFDec = {kF3, kF0};
const Step kFAdd = {kF3, kF1};
const Step kFDouble = {kF3, kF1, kF0};
const Step kFSub = {kF3, kF2};

Step join(std::initializer_list<Step> parts) {
    Step all;
    for (const Step& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct Row {
    const char* name;
    uint8_t opcode;
    bool absolute;            // an address byte follows; the operand is memory cell $10
    std::vector<Step> steps;  // after fetch (and address fetch)
    int differs;              // CC bits known to differ from the simulator
};

// Carry-in selector: g1 g0 = 00 gives 0, 01 gives 1, 10 the C flag, 11 its inverse.
const Step kCin1 = {kG0}, kCinC = {kG1}, kCinNotC = {kG1, kG0};

std::vector<Row> rows() {
    const Step kLoadT = {kMR, kLDT};
    const Step kToA = {kOER, kLDA};
    const Step kAtoT = {kOEA, kLDT};
    const Step kZeroToR = {kLDR};  // f = 0
    const Step kZeroToT = {kOER, kLDT};
    auto alu = [](const Step& f, std::initializer_list<Step> more) {
        return join({{kOEA, kLDR, kLDCC}, f, join(more)});
    };
    return {
        {"ADDA", 0x28, true, {kLoadT, alu(kFAdd, {}), kToA}, 0},
        {"ADCA", 0x2C, true, {kLoadT, alu(kFAdd, {kCinC}), kToA}, 0},
        {"SUBA", 0x30, true, {kLoadT, alu(kFSub, {kCin1}), kToA}, 0},
        {"SBCA", 0x34, true, {kLoadT, alu(kFSub, {kCinNotC}), kToA}, 0},
        {"CMPA", 0x4A, true, {kLoadT, join({{kOEA, kLDCC}, kFSub, kCin1})}, 0},
        {"ANDA", 0x17, true, {kLoadT, alu(kFAnd, {}), kToA}, 0},
        {"ORAA", 0x1B, true, {kLoadT, alu(kFOr, {}), kToA}, 0},
        {"EORA", 0x1F, true, {kLoadT, alu(kFXor, {}), kToA}, 0},
        {"BITA", 0x55, true, {kLoadT, join({{kOEA, kLDCC}, kFAnd})}, 0},
        {"TSTA", 0x52, false, {alu(kFPassA, {})}, 0},
        // A + A + C with T = A, so that V sees A's sign bit
        {"ASLA", 0x3B, false, {kAtoT, alu(kFDouble, {}), kToA}, 0},
        {"ROLA", 0x3E, false, {kAtoT, alu(kFDouble, {kCinC}), kToA}, 0},
        // 0 - A: T = A, R = 0 on the bus
        {"NEGA",
         0x38,
         false,
         {kAtoT, kZeroToR, join({{kOER, kLDR, kLDCC}, kFSub, kCin1}), kToA},
         0},
        // A + Cin with T = 0, so that V sees a positive B
        {"INCA", 0x41, false, {kZeroToR, kZeroToT, alu(kFInc, {kCin1}), kToA}, 0},
        // A - 0 - 1 + 0 by the subtracter, T = 0
        {"DECA", 0x44, false, {kZeroToR, kZeroToT, alu(kFSub, {}), kToA}, 0},
        // A + $FF by the decrement row: C is the carry of the sum, not the borrow of A - 1, and
        // V takes T's sign bit
        {"DECA by f = 9", 0x44, false, {alu(kFDec, {}), kToA}, tuva::kFlagC | tuva::kFlagV},
        // the logic rows clear C (COMA keeps it) and V (CLRA keeps it)
        {"COMA", 0x23, false, {alu(kFNotA, {}), kToA}, tuva::kFlagC},
        {"CLRA", 0x47, false, {alu(kFZero, {}), kToA}, tuva::kFlagV},
    };
}

struct Start {
    uint8_t a, m, cc, t;
};

struct End {
    uint8_t a, cc, pc, m;
};

End run_simulator(tuva::Cpu& cpu, tuva::Bus& bus, const Row& row, const Start& s) {
    bus.tuva_mem_poke(0, row.opcode);
    bus.tuva_mem_poke(1, kOperandAddress);
    bus.tuva_mem_poke(kOperandAddress, s.m);
    cpu.tuva_set_reg(tuva::kPC, 0);
    cpu.tuva_set_reg(tuva::kA, s.a);
    cpu.tuva_set_reg(tuva::kCC, s.cc);
    int cycles = 0, flow = 0;
    cpu.tuva_execute(0, true, false, &cycles, &flow);
    return {static_cast<uint8_t>(cpu.tuva_get_reg(tuva::kA)),
            static_cast<uint8_t>(cpu.tuva_get_reg(tuva::kCC) & 15),
            static_cast<uint8_t>(cpu.tuva_get_reg(tuva::kPC)), bus.tuva_mem_peek(kOperandAddress)};
}

// Fetch, the address byte of an absolute operand, then the row's own steps.
std::vector<Step> program_steps(const Row& row) {
    std::vector<Step> all = {{kOEPC, kLDMA}, {kMR, kLDI, kPCInc}};
    if (row.absolute) {
        all.push_back({kOEPC, kLDMA});
        all.push_back({kMR, kLDMA, kPCInc});
    }
    all.insert(all.end(), row.steps.begin(), row.steps.end());
    return all;
}

End run_datapath(DatapathState& d, const Row& row, const std::vector<Step>& all, const Start& s) {
    d.mem.cells[0] = row.opcode;
    d.mem.cells[1] = kOperandAddress;
    d.mem.cells[kOperandAddress] = s.m;
    lt_dp_reset_registers(d);
    d.reg[kA].value = s.a;
    d.reg[kCC].value = s.cc;
    d.reg[kT].value = s.t;
    for (const Step& step : all) {
        d.clear_signals();
        for (Signal sig : step) d.set_signal(sig, 1);
        lt_dp_combine(d);
        lt_dp_clock(d);
    }
    return {d.reg[kA].value, static_cast<uint8_t>(d.reg[kCC].value & 15), d.reg[kPC].value,
            d.mem.cells[kOperandAddress]};
}

TEST(InstructionFlagsTest, DatapathEndsWhereTheSimulatorEnds) {
    std::vector<uint8_t> operands;
    for (int m = 0; m < 256; m += 17) operands.push_back(static_cast<uint8_t>(m));
    for (int m : {0x01, 0x7F, 0x80, 0x81, 0xFE, 0xFF}) operands.push_back(static_cast<uint8_t>(m));
    kit::StringSink out;
    tuva::Bus bus(out, nullptr);
    tuva::Cpu cpu(bus);
    const uint8_t kStartFlags[] = {0, tuva::kFlagC, tuva::kFlagV, tuva::kFlagC | tuva::kFlagV};
    DatapathState d;
    std::vector<std::string> warnings;
    d.warning = [&](const std::string& w) { warnings.push_back(w); };
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        const std::vector<Step> all = program_steps(row);
        const std::vector<uint8_t> used = row.absolute ? operands : std::vector<uint8_t>{0x80};
        uint8_t differs = 0;
        int other = 0;
        for (int a = 0; a < 256; ++a)
            for (uint8_t m : used)
                for (uint8_t cc : kStartFlags)
                    for (uint8_t t : {0x00, 0xFF}) {
                        const Start s{static_cast<uint8_t>(a), m, cc, t};
                        const End want = run_simulator(cpu, bus, row, s);
                        const End got = run_datapath(d, row, all, s);
                        differs |= want.cc ^ got.cc;
                        if (want.a != got.a || want.pc != got.pc || want.m != got.m) {
                            if (++other <= 3)
                                ADD_FAILURE() << "a=" << a << " m=" << int(m) << " cc=" << int(cc)
                                              << ": A " << int(got.a) << " for " << int(want.a)
                                              << ", PC " << int(got.pc) << " for " << int(want.pc);
                        }
                    }
        EXPECT_EQ(other, 0);
        EXPECT_EQ(differs, row.differs) << "CC bits that differ";
    }
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace logic::datapath
