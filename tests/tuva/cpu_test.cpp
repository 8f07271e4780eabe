// The TUVA decoder: every byte value decodes, the flags of the arithmetic instructions agree
// with a reference model written from the ALU definition over all operands, and the corner
// cases of addressing, stack, branches and registers.
#include "tuva/cpu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/sink.h"

namespace tuva {
namespace {

// Checks the TUVA decoder by placing machine code in a Bus with no device library behind it and
// letting a Cpu execute or disassemble it. The fixture holds one bus and one cpu; put writes the
// code, step runs the instruction at the PC, and text_at asks for the text without executing. Both
// calls leave their results in the shared cycles and flow, so a test has to read these before the
// next call. Arithmetic flags are compared with ref_add, ref_sub and ref_shl, which compute in
// plain int, while the remaining behaviour is checked against literal tables. State carries over
// from one step to the next, so the tests set the PC, registers and flags they depend on.
class CpuTest : public ::testing::Test {
  protected:
    kit::StringSink out;
    Bus bus{out, nullptr};
    Cpu cpu{bus};
    int cycles = 0;
    int flow = 0;

    // Bytes go to consecutive addresses and the address is not wrapped here, so callers keep the
    // whole sequence at or below 0xFF.
    void put(int address, std::vector<uint8_t> bytes) {
        for (uint8_t b : bytes) bus.tuva_mem_poke(address++, b);
    }
    // Executes the instruction at PC; its length.
    int step() { return cpu.tuva_execute(cpu.tuva_get_pc(), true, false, &cycles, &flow); }
    // Works from the given address rather than the PC, with the execute argument false and the
    // text argument true, so it can be used in the middle of a test without disturbing the
    // registers.
    std::string text_at(int address) {
        cpu.tuva_execute(address, false, true, &cycles, &flow);
        return cpu.text();
    }
    uint8_t reg(int i) const { return static_cast<uint8_t>(cpu.tuva_get_reg(i)); }
    // Writes the raw register, because tuva_set_reg keeps only the low four bits of CC. The flag
    // tests need the upper four bits set to see that instructions leave them alone.
    void set_cc(uint8_t cc) { cpu.regs().r[kCC] = cc; }
};

TEST_F(CpuTest, EveryByteDecodesWithLengthCyclesAndText) {
    int defined = 0;
    for (int op = 0; op < 256; ++op) {
        SCOPED_TRACE(op);
        // The 0x05 gives the two-byte modes an operand. One-byte opcodes must ignore it, which the
        // length check below confirms.
        put(0x20, {static_cast<uint8_t>(op), 0x05});
        const OpInfo& info = kOpcodeMap[op];
        const int len = cpu.tuva_execute(0x20, false, true, &cycles, &flow);
        const std::string text = cpu.text();
        // An undefined opcode still has a defined outcome: it is shown as a data byte, counts as
        // one byte long and costs no cycles.
        if (info.op == Op::Undef) {
            EXPECT_EQ(text, kit::format("FCB   $%2.2X", op));
            EXPECT_EQ(len, 1);
            EXPECT_EQ(cycles, 0);
            continue;
        }
        ++defined;
        EXPECT_EQ(len, mode_has_byte(info.mode) ? 2 : 1);
        EXPECT_EQ(cycles, info.cycles);
        EXPECT_GT(cycles, 0);
        // rfind with position 0 matches only at the start, so this asks that the text begin with
        // the mnemonic, whatever operand follows.
        EXPECT_EQ(text.rfind(info.name, 0), 0u) << text;
        EXPECT_EQ(flow, 0);
    }
    // Pins the size of the instruction set, leaving 70 undefined values. Without it, an opcode
    // dropped from the map would pass through the branch for undefined bytes unnoticed.
    EXPECT_EQ(defined, 186);
}

TEST_F(CpuTest, DisassemblyTexts) {
    struct Case {
        std::vector<uint8_t> code;
        const char* text;
    };
    // Branch texts show the target, not the offset, and the target counts from the next
    // instruction. With the code at 0x40, offset 0x10 gives 0x40 + 2 + 0x10 = 0x52, and 0xFE,
    // which is -2, leads back to 0x40.
    const Case cases[] = {
        {{0x0F, 0x3F}, "LDAA  #$3F"},
        {{0x0B, 0x3F}, "LDAA  $3F"},
        {{0x81, 0x07}, "LDAA  $07,X"},
        {{0x83}, "LDAA  A,X"},
        {{0x86}, "LDAB  B,X"},
        {{0x79}, "LDAA  ,X"},
        {{0x8D}, "STAA  1,-X"},
        {{0x8B}, "STAA  1,X+"},
        {{0xE3, 0x02}, "LEAS  $02,SP"},
        {{0xE4}, "INC   ,SP"},
        {{0x26, 0xFE}, "ANDCC #$FE"},
        {{0x3B}, "ASLA"},
        {{0x6F}, "PSHX"},
        {{0x6A}, "RTS"},
        {{0x00}, "NOP"},
        {{0xE1}, "INX"},
        {{0x03}, "TFR   A,CCR"},
        {{0x0A}, "EXG   X,SP"},
        {{0x5A, 0x10}, "BRA   $52"},
        {{0x5A, 0xFE}, "BRA   $40"},
        {{0x6B, 0x00}, "BSR   $42"},
        {{0x99}, "FCB   $99"},
    };
    for (const Case& c : cases) {
        put(0x40, c.code);
        EXPECT_EQ(text_at(0x40), c.text);
    }
}

// Reference flags from the ALU definition: the two's-complement result out of range is V.
struct Ref {
    uint8_t r;
    uint8_t cc;  // N Z V C bits
};
// Z and N look at the low eight bits only, so a sum of 0x100 counts as zero. C and V come from the
// caller, since they can't be told from the truncated result.
uint8_t flags(unsigned r, bool c, bool v) {
    return static_cast<uint8_t>((c ? kFlagC : 0) | (v ? kFlagV : 0) |
                                ((r & 0xFF) == 0 ? kFlagZ : 0) | ((r & 0x80) ? kFlagN : 0));
}
// Reads a byte as two's complement: 0x7F stays 127 and 0x80 becomes -128.
int s8(int v) { return v >= 128 ? v - 256 : v; }
// Adds the operands twice, unsigned for C and signed for V. For 0x80 + 0x80 the unsigned sum 256
// sets C, the signed sum -256 sets V, and the low byte 0 sets Z, which makes CC 0x07.
Ref ref_add(int a, int b, int ci) {
    const unsigned u = static_cast<unsigned>(a + b + ci);
    const int s = s8(a) + s8(b) + ci;
    return {static_cast<uint8_t>(u), flags(u, u > 255, s < -128 || s > 127)};
}
// C is the borrow. The sum b + ci stays an int, so 0xFF with a carry counts as 256 and always
// borrows instead of wrapping to 0. For 0 - 0x80 the signed result 128 is out of range, giving
// 0x80 with N, V and C, or CC 0x0B.
Ref ref_sub(int a, int b, int ci) {
    const unsigned u = static_cast<unsigned>(a - b - ci) & 0xFF;
    const int s = s8(a) - s8(b) - ci;
    return {static_cast<uint8_t>(u), flags(u, b + ci > a, s < -128 || s > 127)};
}
Ref ref_shl(int a, int in) {
    const unsigned u = static_cast<unsigned>(a * 2 + in) & 0xFF;
    // The bit shifted in can be left out of the overflow test: 2 * s8(a) is even, so adding 1
    // moves it at most from 126 to 127 or from -130 to -129, and neither step crosses a limit.
    const int s = 2 * s8(a);
    return {static_cast<uint8_t>(u), flags(u, a >= 128, s < -128 || s > 127)};
}

// Runs 11 opcodes over 256 * 256 operand pairs and both carry values. The immediate form is enough
// here because the operand can then be poked directly after the opcode.
TEST_F(CpuTest, AddSubtractCompareFlagsOverAllOperands) {
    struct Case {
        uint8_t opcode;  // immediate form
        int reg;
        char kind;   // '+' or '-'
        bool carry;  // uses C as carry-in
        bool keep;   // result dropped (compare)
    };
    const Case cases[] = {
        {0x2A, kA, '+', false, false}, {0x2B, kB, '+', false, false}, {0x2E, kA, '+', true, false},
        {0x2F, kB, '+', true, false},  {0x32, kA, '-', false, false}, {0x33, kB, '-', false, false},
        {0x36, kA, '-', true, false},  {0x37, kB, '-', true, false},  {0x4E, kA, '-', false, true},
        {0x50, kX, '-', false, true},  {0x51, kSP, '-', false, true},
    };
    for (const Case& c : cases) {
        int failures = 0;
        for (int a = 0; a < 256 && failures < 5; ++a) {
            for (int m = 0; m < 256; ++m) {
                for (int cin = 0; cin < 2; ++cin) {
                    put(0x00, {c.opcode, static_cast<uint8_t>(m)});
                    cpu.regs().r[kPC] = 0;
                    cpu.regs().r[c.reg] = static_cast<uint8_t>(a);
                    // The upper bits 0xA0 must survive the instruction. The extra Z or V is a
                    // stale flag that has to be replaced, so an instruction that merely ORs in its
                    // new flags fails.
                    set_cc(static_cast<uint8_t>(0xA0 | cin | (cin ? kFlagZ : kFlagV)));
                    step();
                    // Instructions without carry-in still run with C set and clear, which shows
                    // that they ignore it.
                    const int ci = c.carry ? cin : 0;
                    const Ref want = c.kind == '+' ? ref_add(a, m, ci) : ref_sub(a, m, ci);
                    const uint8_t want_reg = c.keep ? static_cast<uint8_t>(a) : want.r;
                    if (reg(c.reg) != want_reg || reg(kCC) != (0xA0 | want.cc)) {
                        ADD_FAILURE() << kit::format(
                            "op %02X a %02X m %02X c %d: got %02X cc %02X,"
                            " want %02X cc %02X",
                            c.opcode, a, m, cin, reg(c.reg), reg(kCC), want_reg, 0xA0 | want.cc);
                        if (++failures >= 5) break;
                    }
                }
            }
        }
    }
}

// The memory forms all aim at 0x80, through the absolute operand, X or SP, so a single address can
// be loaded before the step and inspected after it.
TEST_F(CpuTest, NegateShiftRotateIncrementDecrementFlagsOverAllOperands) {
    enum Where { kRegA, kRegX, kMemAbs, kMemIX, kMemSP };
    struct Case {
        std::vector<uint8_t> code;
        Where where;
        char kind;  // 'N' negate, 'L' shift, 'R' rotate, 'I' increment, 'D' decrement
    };
    const Case cases[] = {
        {{0x38}, kRegA, 'N'},  {{0x3A, 0x80}, kMemAbs, 'N'}, {{0xD6}, kMemIX, 'N'},
        {{0x3B}, kRegA, 'L'},  {{0x3D, 0x80}, kMemAbs, 'L'}, {{0xD7}, kMemIX, 'L'},
        {{0x3E}, kRegA, 'R'},  {{0x40, 0x80}, kMemAbs, 'R'}, {{0xD8}, kMemIX, 'R'},
        {{0x41}, kRegA, 'I'},  {{0xE1}, kRegX, 'I'},         {{0xE4}, kMemSP, 'I'},
        {{0x44}, kRegA, 'D'},  {{0xE2}, kRegX, 'D'},         {{0x46, 0x80}, kMemAbs, 'D'},
        {{0xDA}, kMemIX, 'D'},
    };
    for (const Case& c : cases) {
        for (int x = 0; x < 256; ++x) {
            for (int cin = 0; cin < 2; ++cin) {
                put(0x00, c.code);
                cpu.regs().r[kPC] = 0;
                cpu.regs().r[kSP] = 0x80;
                // For INX and DEX, X is the operand itself and receives x below.
                if (c.where != kRegX) cpu.regs().r[kX] = 0x80;
                set_cc(static_cast<uint8_t>(0x50 | cin));
                // Stays null for the memory forms. Otherwise it points into the live register
                // file, so reading through it after the step gives the result.
                uint8_t* target = nullptr;
                if (c.where == kRegA) target = &cpu.regs().r[kA];
                if (c.where == kRegX) target = &cpu.regs().r[kX];
                if (target)
                    *target = static_cast<uint8_t>(x);
                else
                    bus.tuva_mem_poke(0x80, static_cast<uint8_t>(x));
                step();
                Ref want{};
                switch (c.kind) {
                    case 'N':
                        // Negation is modelled as 0 - x, so C is set for each x but 0, and 0x80
                        // stays 0x80 with V set.
                        want = ref_sub(0, x, 0);
                        break;
                    case 'L':
                        want = ref_shl(x, 0);
                        break;
                    case 'R':
                        want = ref_shl(x, cin);
                        break;
                    case 'I':
                        // Increment and decrement set C like a real addition or subtraction of 1:
                        // 0xFF + 1 gives 0 with Z and C, and 0 - 1 gives 0xFF with N and C.
                        want = ref_add(x, 1, 0);
                        break;
                    default:
                        want = ref_sub(x, 1, 0);
                        break;
                }
                const uint8_t got = target ? *target : bus.tuva_mem_peek(0x80);
                // A mismatch ends the whole test here, so only the first wrong operand is
                // reported.
                ASSERT_EQ(got, want.r) << kit::format("op %02X x %02X c %d", c.code[0], x, cin);
                ASSERT_EQ(reg(kCC), 0x50 | want.cc)
                    << kit::format("op %02X x %02X c %d", c.code[0], x, cin);
            }
        }
    }
}

// One instruction from a register setup; the registers and bytes it leaves.
TEST_F(CpuTest, InstructionEffects) {
    // B is an input only; no row states an expected value for it. Because 0 in mem_at means no
    // byte, a row can't preset address 0.
    struct Case {
        const char* what;
        std::vector<uint8_t> code;  // at 0x10
        uint8_t a, b, x, sp, cc;
        uint8_t mem_at, mem;  // one memory byte set before (mem_at 0: none)
        uint8_t want_a, want_x, want_sp, want_cc, want_pc;
    };
    // Code sits at 0x10, so want_pc is 0x11 or 0x12 after a one-byte or two-byte instruction, and
    // a taken branch with offset 0x10 ends at 0x22. In the row for SBCA #$7F, 0x80 - 0x7F - 1 is 0
    // without a borrow, but the signed value -256 is out of range, hence Z and V, 0x06. Indexed
    // addresses wrap at eight bits: 0x90 + 0x90 reads 0x20.
    const Case cases[] = {
        {"ADDA 80+80", {0x2A, 0x80}, 0x80, 0, 0, 0, 0, 0, 0, 0x00, 0, 0, 0x07, 0x12},
        {"ADCA 0+0+C", {0x2E, 0x00}, 0x00, 0, 0, 0, 0x01, 0, 0, 0x01, 0, 0, 0x00, 0x12},
        {"CMPA #$80 with A=0", {0x4E, 0x80}, 0x00, 0, 0, 0, 0, 0, 0, 0x00, 0, 0, 0x0B, 0x12},
        {"SBCA #$FF with C", {0x36, 0xFF}, 0x42, 0, 0, 0, 0x01, 0, 0, 0x42, 0, 0, 0x01, 0x12},
        {"SBCA #$7F, A=80, C", {0x36, 0x7F}, 0x80, 0, 0, 0, 0x01, 0, 0, 0x00, 0, 0, 0x06, 0x12},
        {"ASLA 80", {0x3B}, 0x80, 0, 0, 0, 0, 0, 0, 0x00, 0, 0, 0x07, 0x11},
        {"ASLA 40", {0x3B}, 0x40, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0x0A, 0x11},
        {"INCA FF", {0x41}, 0xFF, 0, 0, 0, 0, 0, 0, 0x00, 0, 0, 0x05, 0x11},
        {"DECA 00", {0x44}, 0x00, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0x09, 0x11},
        {"COMA FF keeps C", {0x23}, 0xFF, 0, 0, 0, 0x03, 0, 0, 0x00, 0, 0, 0x05, 0x11},
        {"CLRA keeps V", {0x47}, 0x55, 0, 0, 0, 0x0B, 0, 0, 0x00, 0, 0, 0x06, 0x11},
        {"ANDA clears V and C", {0x19, 0x0F}, 0xF0, 0, 0, 0, 0x03, 0, 0, 0x00, 0, 0, 0x04, 0x12},
        {"EORA", {0x21, 0xFF}, 0x0F, 0, 0, 0, 0x03, 0, 0, 0xF0, 0, 0, 0x08, 0x12},
        {"BITA keeps A", {0x57, 0x80}, 0x80, 0, 0, 0, 0x01, 0, 0, 0x80, 0, 0, 0x08, 0x12},
        {"TSTA", {0x52}, 0x00, 0, 0, 0, 0x0B, 0, 0, 0x00, 0, 0, 0x04, 0x11},
        {"ORCC", {0x27, 0x0A}, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0x0B, 0x12},
        {"ANDCC", {0x26, 0xFE}, 0, 0, 0, 0, 0x0F, 0, 0, 0, 0, 0, 0x0E, 0x12},
        {"LEAX 1,X+ keeps X", {0x75}, 0, 0, 0x30, 0, 0, 0, 0, 0, 0x30, 0, 0, 0x11},
        {"LEAX 1,-X", {0x74}, 0, 0, 0x30, 0, 0, 0, 0, 0, 0x2F, 0, 0, 0x11},
        {"LEAX B,X", {0x78}, 0, 0xF0, 0x20, 0, 0, 0, 0, 0, 0x10, 0, 0, 0x11},
        {"LEAS n,SP wraps", {0xE3, 0x20}, 0, 0, 0, 0xF0, 0, 0, 0, 0, 0, 0x10, 0, 0x12},
        {"LDAA 1,X+ at FF", {0x7B}, 0, 0, 0xFF, 0, 0, 0xFF, 0x77, 0x77, 0x00, 0, 0, 0x11},
        {"LDAA A,X wraps", {0x83}, 0x90, 0, 0x90, 0, 0, 0x20, 0x33, 0x33, 0x90, 0, 0, 0x11},
        {"LDAA n,X", {0x81, 0x05}, 0, 0, 0x40, 0, 0, 0x45, 0x21, 0x21, 0x40, 0, 0, 0x12},
        {"TFR A,CCR whole", {0x03}, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0x11},
        {"TFR CCR,A", {0x04}, 0x00, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0x11},
        {"EXG X,SP", {0x0A}, 0, 0, 0x12, 0x34, 0, 0, 0, 0, 0x34, 0x12, 0, 0x11},
        {"JMP ,X", {0x95}, 0, 0, 0x44, 0, 0, 0, 0, 0, 0x44, 0, 0, 0x44},
        {"JMP n,X", {0x96, 0x04}, 0, 0, 0x40, 0, 0, 0, 0, 0, 0x40, 0, 0, 0x44},
        {"BGT taken, N=V=1", {0x65, 0x10}, 0, 0, 0, 0, 0x0B, 0, 0, 0, 0, 0, 0x0B, 0x22},
        {"BGE taken, N=V=1", {0x66, 0x10}, 0, 0, 0, 0, 0x0B, 0, 0, 0, 0, 0, 0x0B, 0x22},
        {"BLT not taken", {0x68, 0x10}, 0, 0, 0, 0, 0x0B, 0, 0, 0, 0, 0, 0x0B, 0x12},
        {"BHI not taken on Z", {0x63, 0x10}, 0, 0, 0, 0, 0x04, 0, 0, 0, 0, 0, 0x04, 0x12},
        {"BLS taken on C", {0x64, 0x10}, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0x01, 0x22},
        {"BLE taken N!=V", {0x67, 0x10}, 0, 0, 0, 0, 0x08, 0, 0, 0, 0, 0, 0x08, 0x22},
        {"BRA FE loops", {0x5A, 0xFE}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10},
        {"JSR pushes", {0x69, 0x40}, 0, 0, 0, 0x00, 0, 0, 0, 0, 0, 0xFF, 0, 0x40},
        {"PULC whole", {0x72}, 0, 0, 0, 0x50, 0, 0x50, 0xF3, 0, 0, 0x51, 0xF3, 0x11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to come before put and the poke, which write into the memory it initialises.
        bus.tuva_memory_init();
        put(0x10, c.code);
        if (c.mem_at != 0) bus.tuva_mem_poke(c.mem_at, c.mem);
        TuvaRegisters& r = cpu.regs();
        r.r[kPC] = 0x10;
        r.r[kA] = c.a;
        r.r[kB] = c.b;
        r.r[kX] = c.x;
        r.r[kSP] = c.sp;
        r.r[kCC] = c.cc;
        step();
        EXPECT_EQ(reg(kA), c.want_a);
        EXPECT_EQ(reg(kX), c.want_x);
        EXPECT_EQ(reg(kSP), c.want_sp);
        EXPECT_EQ(reg(kCC), c.want_cc);
        EXPECT_EQ(reg(kPC), c.want_pc);
    }
}

TEST_F(CpuTest, MemoryReadModifyWriteAndStores) {
    // COM on memory: N Z from the result, V = 0, C = 1.
    put(0x10, {0x25, 0x80});
    bus.tuva_mem_poke(0x80, 0xFF);
    cpu.regs().r[kPC] = 0x10;
    set_cc(0x00);
    step();
    EXPECT_EQ(bus.tuva_mem_peek(0x80), 0x00);
    EXPECT_EQ(reg(kCC), kFlagZ | kFlagC);

    // CLR on memory.
    put(0x10, {0x49, 0x80});
    bus.tuva_mem_poke(0x80, 0x99);
    cpu.regs().r[kPC] = 0x10;
    // Starts with N, V and C set and Z clear. CLR must clear N and C, set Z and leave V as it was,
    // which is why V is expected below.
    set_cc(0x0B);
    step();
    EXPECT_EQ(bus.tuva_mem_peek(0x80), 0x00);
    EXPECT_EQ(reg(kCC), kFlagZ | kFlagV);

    // STAA 1,-X with X = 0 writes 0xFF.
    put(0x10, {0x8D});
    cpu.regs().r[kPC] = 0x10;
    cpu.regs().r[kX] = 0x00;
    cpu.regs().r[kA] = 0x5A;
    step();
    EXPECT_EQ(bus.tuva_mem_peek(0xFF), 0x5A);
    EXPECT_EQ(reg(kX), 0xFF);

    // JSR then RTS.
    put(0x10, {0x69, 0x40});
    put(0x40, {0x6A});
    cpu.regs().r[kPC] = 0x10;
    cpu.regs().r[kSP] = 0x00;
    step();
    EXPECT_EQ(flow, 1);
    // The pushed byte is the address after the two-byte JSR, 0x10 + 2. A push lowers SP before it
    // writes, so SP 0x00 stores at 0xFF.
    EXPECT_EQ(bus.tuva_mem_peek(0xFF), 0x12);
    EXPECT_EQ(reg(kSP), 0xFF);
    step();
    EXPECT_EQ(reg(kPC), 0x12);
    EXPECT_EQ(reg(kSP), 0x00);
    // RTS also reports a flow of 1, as JSR did above.
    EXPECT_EQ(flow, 1);
}

TEST_F(CpuTest, FetchAtTheTopOfMemory) {
    // A branch near the top wraps its target.
    put(0xFB, {0x5A, 0x10});
    cpu.regs().r[kPC] = 0xFB;
    EXPECT_EQ(step(), 2);
    // The target is 0xFB + 2 + 0x10 = 0x10D, of which the low byte remains.
    EXPECT_EQ(reg(kPC), 0x0D);

    // A two-byte instruction at 0xFF reads its operand as 0xFF and counts one byte.
    bus.tuva_mem_poke(0xFF, 0x0F);
    cpu.regs().r[kPC] = 0xFF;
    // The operand is not fetched from address 0. The length of 1 makes the PC go from 0xFF to 0x00
    // instead of skipping a byte.
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(reg(kA), 0xFF);
    EXPECT_EQ(reg(kPC), 0x00);
}

TEST_F(CpuTest, UndefinedOpcodeAndDisassemblyChangeNothing) {
    put(0x10, {0x99});
    TuvaRegisters& r = cpu.regs();
    r.r[kPC] = 0x10;
    r.r[kA] = 1;
    r.r[kX] = 0x30;
    // Must be a copy, since r refers to the live registers and would otherwise be compared with
    // itself.
    const TuvaRegisters before = r;
    EXPECT_EQ(step(), 1);
    EXPECT_TRUE(cpu.last_undefined());
    EXPECT_EQ(cycles, 0);
    // All six registers are compared, PC included: an undefined opcode reports length 1 but does
    // not advance.
    EXPECT_EQ(std::vector<uint8_t>(r.r, r.r + 6), std::vector<uint8_t>(before.r, before.r + 6));

    // Disassembling STAA 1,-X neither moves X nor writes.
    put(0x10, {0x8D});
    // 0x2F is X - 1, where the store would land. A holds 1, so a write would show as a change from
    // 0x11.
    bus.tuva_mem_poke(0x2F, 0x11);
    EXPECT_EQ(text_at(0x10), "STAA  1,-X");
    EXPECT_EQ(reg(kX), 0x30);
    EXPECT_EQ(bus.tuva_mem_peek(0x2F), 0x11);
    EXPECT_EQ(reg(kPC), 0x10);
}

// Register indexes run from 0 to 5. Outside that range a read gives 0, the display base is 0 and
// the width is 100.
TEST_F(CpuTest, RegisterAccessors) {
    cpu.tuva_set_reg(kCC, 0xFF);
    EXPECT_EQ(cpu.tuva_get_reg(kCC), 0x0F);
    cpu.tuva_set_reg(6, 1);
    EXPECT_EQ(cpu.tuva_get_reg(6), 0);
    EXPECT_EQ(cpu.tuva_get_reg(-1), 0);
    EXPECT_EQ(Cpu::tuva_reg_display_base(kCC), 2);
    EXPECT_EQ(Cpu::tuva_reg_display_base(kA), 16);
    EXPECT_EQ(Cpu::tuva_reg_display_base(6), 0);
    EXPECT_EQ(Cpu::tuva_reg_width(5), 8);
    EXPECT_EQ(Cpu::tuva_reg_width(6), 100);

    // The byte at 0xFF is the start address that reset takes with argument 1; with 0 the PC
    // becomes 0. Neither form touches A.
    bus.tuva_mem_poke(0xFF, 0x42);
    cpu.tuva_set_reg(kA, 7);
    cpu.tuva_reset_cpu(0);
    EXPECT_EQ(cpu.tuva_get_pc(), 0);
    cpu.tuva_reset_cpu(1);
    EXPECT_EQ(cpu.tuva_get_pc(), 0x42);
    EXPECT_EQ(cpu.tuva_get_reg(kA), 7);
}

}  // namespace
}  // namespace tuva
