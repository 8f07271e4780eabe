// Instruction behaviour by cases: registers and memory before, registers, memory, cycles and
// length after one executed instruction.
#include <string>

#include "tests/sim/sim_fixture.h"

namespace {

// Marks a value the case does not set or check. No 8-bit or 16-bit register can hold -1, so the
// full range stays usable as an expected value.
constexpr int kAny = -1;

// Serves both as the state before and as the state expected after. The fields are int so that kAny
// stays apart from $FFFF. Cases name the fields with designated initialisers, which must follow
// the declaration order, so moving a field breaks them.
struct Regs {
    int a = kAny, b = kAny, x = kAny, y = kAny, sp = kAny, ccr = kAny, pc = kAny;
};
// One byte of memory, so a word takes two entries with the high byte first. Unlike a register it
// has no "any" value: an address listed as a result is compared.
struct Mem {
    uint16_t address;
    uint8_t value;
};
// One instruction with its surroundings. The constructor's defaults let a case stop after the
// expected registers; memory is then not compared, and cycles and length left at kAny are not
// checked.
struct Case {
    Case(const char* n, std::vector<uint8_t> code, Regs before, std::vector<Mem> mem_before,
         Regs after, std::vector<Mem> mem_after = {}, int cyc = kAny, int len = kAny)
        : name(n),
          bytes(std::move(code)),
          in(before),
          mem_in(std::move(mem_before)),
          out(after),
          mem_out(std::move(mem_after)),
          cycles(cyc),
          length(len) {}
    const char* name;
    std::vector<uint8_t> bytes;
    Regs in;
    std::vector<Mem> mem_in;
    Regs out;
    std::vector<Mem> mem_out;
    int cycles;
    int length;
};

// Copies just the named registers and leaves the others at the defaults set by run(). pc is not
// copied, so a pc given in the state before has no effect; it counts only as an expected result.
void apply(sim::CpuRegisters& r, const Regs& v) {
    if (v.a != kAny) r.a = static_cast<uint8_t>(v.a);
    if (v.b != kAny) r.b = static_cast<uint8_t>(v.b);
    if (v.x != kAny) r.x = static_cast<uint16_t>(v.x);
    if (v.y != kAny) r.y = static_cast<uint16_t>(v.y);
    if (v.sp != kAny) r.sp = static_cast<uint16_t>(v.sp);
    if (v.ccr != kAny) r.ccr = static_cast<uint8_t>(v.ccr);
}

// The inherited constructors let a derived fixture choose another derivative while it keeps run().
class InsnTest : public SimTest {
  protected:
    using SimTest::SimTest;
    // Runs the cases one after another on the same simulator. Registers are reset for each case
    // but memory is not, so vectors loaded before run() stay in place, and a case that depends on
    // a byte should list it unless it relies on what an earlier case left.
    void run(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            s.regs() = sim::CpuRegisters{};
            s.regs().sp = 0x3F00;
            s.regs().ccr = 0xD0;
            apply(s.regs(), c.in);
            for (const Mem& m : c.mem_in) load(m.address, {m.value});
            const int len = exec(c.bytes);
            const sim::CpuRegisters& r = s.regs();
            // The comparison prints its numbers in decimal, so the hex value is added to the
            // message for reading flags and addresses.
            auto check = [](const char* what, int got, int want) {
                if (want != kAny) {
                    EXPECT_EQ(got, want) << what << std::hex << " got " << got;
                }
            };
            check("A", r.a, c.out.a);
            check("B", r.b, c.out.b);
            check("X", r.x, c.out.x);
            check("Y", r.y, c.out.y);
            check("SP", r.sp, c.out.sp);
            check("CCR", r.ccr, c.out.ccr);
            check("PC", r.pc, c.out.pc);
            for (const Mem& m : c.mem_out) check("memory", peek(m.address), m.value);
            // cycles is the fixture's count for the instruction just executed, so it must be
            // compared before another exec().
            check("cycles", cycles, c.cycles);
            check("length", len, c.length);
        }
    }
};

// Loads set N and Z, clear V and leave C and H: LDAA #$80 turns $F3 into $F9. The addressing cases
// place the operand where only the right calculation finds it. STAA [D,X] adds D = $0010 to X =
// $3000, reads the pointer $3080 at $3010 and stores there, while LDD -16,X goes from $3010 back
// to $3000.
TEST_F(InsnTest, LoadsStoresAndCycles) {
    // 2,X+ uses X before adding, 1,-X subtracts first. LDAA A,X must form its address from the old
    // A, $3000 + 5, before A is overwritten. With the code at $2000, LDAA 2,PC is two bytes long
    // and reads $2004; the four-byte form with offset $0100 reads $2104; and the three-byte form
    // with -3 comes back to its own opcode $A6.
    run({
        {"LDAA #$80 keeps C and H",
         {0x86, 0x80},
         {.ccr = 0xF3},
         {},
         {.a = 0x80, .ccr = 0xF9},
         {},
         1,
         2},
        {"LDD #$1234", {0xCC, 0x12, 0x34}, {}, {}, {.a = 0x12, .b = 0x34}, {}, 2, 3},
        {"STAA dir", {0x5A, 0x20}, {.a = 0}, {}, {.ccr = 0xD4}, {}, 2, 2},
        {"STAA ext", {0x7A, 0x30, 0x00}, {.a = 0x55}, {}, {}, {{0x3000, 0x55}}, 3, 3},
        {"STAA 5-bit", {0x6A, 0x01}, {.a = 0x66, .x = 0x3000}, {}, {}, {{0x3001, 0x66}}, 2, 2},
        {"STAA 2,X+",
         {0x6A, 0x31},
         {.a = 0x77, .x = 0x3000},
         {},
         {.x = 0x3002},
         {{0x3000, 0x77}},
         2,
         2},
        {"STAA 16-bit",
         {0x6A, 0xE2, 0x10, 0x00},
         {.a = 1, .x = 0x2000},
         {},
         {},
         {{0x3000, 1}},
         3,
         4},
        {"STAA [D,X]",
         {0x6A, 0xE7},
         {.a = 0x00, .b = 0x10, .x = 0x3000},
         {{0x3010, 0x30}, {0x3011, 0x80}},
         {},
         {{0x3080, 0x00}},
         5,
         2},
        {"LDAA 1,-X",
         {0xA6, 0x2F},
         {.x = 0x3001},
         {{0x3000, 0x42}},
         {.a = 0x42, .x = 0x3000},
         {},
         3,
         2},
        {"LDD -16,X",
         {0xEC, 0xE1, 0xF0},
         {.x = 0x3010},
         {{0x3000, 0xAB}, {0x3001, 0xCD}},
         {.a = 0xAB, .b = 0xCD},
         {},
         3,
         3},
        {"LDAA [$0010,X]",
         {0xA6, 0xE3, 0x00, 0x10},
         {.x = 0x3000},
         {{0x3010, 0x30}, {0x3011, 0x20}, {0x3020, 0x99}},
         {.a = 0x99},
         {},
         6,
         4},
        // Accumulator offsets; PC-relative offsets count from the next instruction.
        {"LDAA A,X",
         {0xA6, 0xE4},
         {.a = 0x05, .x = 0x3000},
         {{0x3005, 0x99}},
         {.a = 0x99},
         {},
         3,
         2},
        {"LDAA B,Y",
         {0xA6, 0xED},
         {.b = 0x10, .y = 0x3000},
         {{0x3010, 0x42}},
         {.a = 0x42},
         {},
         3,
         2},
        {"LDAA D,SP",
         {0xA6, 0xF6},
         {.a = 0x01, .b = 0x20, .sp = 0x2000},
         {{0x2120, 0x17}},
         {.a = 0x17},
         {},
         3,
         2},
        {"LDAA 2,PC", {0xA6, 0xC2}, {}, {{0x2004, 0x5E}}, {.a = 0x5E}, {}, 3, 2},
        {"LDAA -3,PC reads its own opcode", {0xA6, 0xF9, 0xFD}, {}, {}, {.a = 0xA6}, {}, 3, 3},
        {"LDAA $0100,PC", {0xA6, 0xFA, 0x01, 0x00}, {}, {{0x2104, 0x33}}, {.a = 0x33}, {}, 4, 4},
        {"LDAA [$0004,PC]",
         {0xA6, 0xFB, 0x00, 0x04},
         {},
         {{0x2008, 0x30}, {0x2009, 0x40}, {0x3040, 0x66}},
         {.a = 0x66},
         {},
         6,
         4},
        {"STD high byte first",
         {0x7C, 0x30, 0x00},
         {.a = 0x12, .b = 0x34},
         {},
         {},
         {{0x3000, 0x12}, {0x3001, 0x34}},
         3,
         3},
        {"STX of 0x8000 sets N", {0x7E, 0x30, 0x00}, {.x = 0x8000}, {}, {.ccr = 0xD8}, {}, 3, 3},
    });
}

// H changes with additions only: $0F + $01 carries out of bit 3 and gives $F0, and SUBA leaves an
// H that was set. Compare and bit test change flags but not A. The logic operations clear V and
// keep C, so EORA to $80 turns $D3 into $D9.
TEST_F(InsnTest, ArithmeticAndLogic) {
    // SBCA is the case to keep when the arithmetic changes: $10 - $FF - 1 gives $10 again with a
    // borrow. If operand and carry were first added in eight bits, $FF + 1 would become 0 and C
    // would be lost. ADDD $FFFF + 1 gives 0 with Z and C, and SBA 5 - 6 gives $FF with N and C.
    run({
        {"ADDA sets H", {0x8B, 0x0F}, {.a = 0x01}, {}, {.a = 0x10, .ccr = 0xF0}, {}, 1, 2},
        {"SUBA leaves H", {0x80, 0x01}, {.a = 0x10, .ccr = 0xF0}, {}, {.a = 0x0F, .ccr = 0xF0}},
        {"SBCA subtracts operand and carry",
         {0x82, 0xFF},
         {.a = 0x10, .ccr = 0xD1},
         {},
         {.a = 0x10, .ccr = 0xD1}},
        {"CMPA keeps A", {0x81, 0x10}, {.a = 0x10}, {}, {.a = 0x10, .ccr = 0xD4}},
        {"BITA keeps A", {0x85, 0x0F}, {.a = 0xF0}, {}, {.a = 0xF0, .ccr = 0xD4}},
        {"EORA to 0x80", {0x88, 0x7F}, {.a = 0xFF, .ccr = 0xD3}, {}, {.a = 0x80, .ccr = 0xD9}},
        {"ORAA clears V", {0x8A, 0x01}, {.a = 0x00, .ccr = 0xD2}, {}, {.a = 0x01, .ccr = 0xD0}},
        {"EORB ext",
         {0xF8, 0x30, 0x00},
         {.b = 0x0F},
         {{0x3000, 0xFF}},
         {.b = 0xF0, .ccr = 0xD8},
         {},
         3,
         3},
        {"ADDD",
         {0xC3, 0x00, 0x01},
         {.a = 0xFF, .b = 0xFF},
         {},
         {.a = 0, .b = 0, .ccr = 0xD5},
         {},
         2,
         3},
        {"ABA", {0x18, 0x06}, {.a = 0x08, .b = 0x08}, {}, {.a = 0x10, .ccr = 0xF0}, {}, 2, 2},
        {"CBA equal", {0x18, 0x17}, {.a = 5, .b = 5}, {}, {.a = 5, .ccr = 0xD4}},
        {"SBA", {0x18, 0x16}, {.a = 5, .b = 6}, {}, {.a = 0xFF, .ccr = 0xD9}},
        {"TAB of 0 keeps C",
         {0x18, 0x0E},
         {.a = 0, .b = 5, .ccr = 0xD1},
         {},
         {.b = 0, .ccr = 0xD5}},
        {"TBA of 5", {0x18, 0x0F}, {.a = 0, .b = 5, .ccr = 0xD5}, {}, {.a = 5, .ccr = 0xD1}},
    });
}

// INC and DEC leave C alone, and INX touches Z only, so $DB becomes $DF when X wraps to 0. NEG
// sets C unless the result is 0 and sets V only for $80, which is its own negative. CLRA clears N,
// V and C, sets Z and keeps the upper four bits.
TEST_F(InsnTest, SingleOperandAndShifts) {
    // Shifts set V to N xor C after the shift: ASRA $81 gives N = 1 and C = 1, so V = 0; LSRA $81
    // gives N = 0 and C = 1, so V = 1. DAA adds 6 to $41 because H is set, giving $47, and adds
    // $66 to $9A, giving $00 with C. ASL 2,X+ reads and writes $3000 but may step X only once, to
    // $3002.
    run({
        {"CLRA", {0x87}, {.a = 5, .ccr = 0xFF}, {}, {.a = 0, .ccr = 0xF4}, {}, 1, 1},
        {"NEGA 0x80", {0x40}, {.a = 0x80}, {}, {.a = 0x80, .ccr = 0xDB}},
        {"NEGA 0", {0x40}, {.a = 0, .ccr = 0xD1}, {}, {.a = 0, .ccr = 0xD4}},
        {"INCA 0x7F keeps C", {0x42}, {.a = 0x7F, .ccr = 0xD1}, {}, {.a = 0x80, .ccr = 0xDB}},
        {"DECA 0x80", {0x43}, {.a = 0x80}, {}, {.a = 0x7F, .ccr = 0xD2}},
        {"INX wraps, Z only", {0x08}, {.x = 0xFFFF, .ccr = 0xDB}, {}, {.x = 0, .ccr = 0xDF}},
        {"DEY", {0x03}, {.y = 1, .ccr = 0xD0}, {}, {.y = 0, .ccr = 0xD4}},
        {"ASRA 0x81", {0x47}, {.a = 0x81}, {}, {.a = 0xC0, .ccr = 0xD9}},
        {"LSRA 0x81 sets V = N xor C", {0x44}, {.a = 0x81}, {}, {.a = 0x40, .ccr = 0xD3}},
        {"RORA with C", {0x46}, {.a = 0x02, .ccr = 0xD1}, {}, {.a = 0x81, .ccr = 0xDA}},
        {"ASLD 0x8000", {0x59}, {.a = 0x80, .b = 0}, {}, {.a = 0, .b = 0, .ccr = 0xD7}},
        {"LSRD 1", {0x49}, {.a = 0, .b = 1}, {}, {.a = 0, .b = 0, .ccr = 0xD7}},
        {"DAA 0x19+0x28", {0x18, 0x07}, {.a = 0x41, .ccr = 0xF0}, {}, {.a = 0x47}, {}, 3, 2},
        {"DAA 0x99+0x01", {0x18, 0x07}, {.a = 0x9A}, {}, {.a = 0x00, .ccr = 0xD5}},
        {"ASL 2,X+ moves X once",
         {0x68, 0x31},
         {.x = 0x3000},
         {{0x3000, 0x41}},
         {.x = 0x3002},
         {{0x3000, 0x82}},
         3,
         2},
        {"ASL ext", {0x78, 0x30, 0x00}, {}, {{0x3000, 0x01}}, {}, {{0x3000, 0x02}}, 4, 3},
        {"CLR idx",
         {0x69, 0x00},
         {.x = 0x3000},
         {{0x3000, 0x55}},
         {.ccr = 0xD4},
         {{0x3000, 0}},
         2,
         2},
        {"TST ext",
         {0xF7, 0x30, 0x00},
         {.ccr = 0xD3},
         {{0x3000, 0x80}},
         {.ccr = 0xD8},
         {{0x3000, 0x80}},
         3,
         3},
        {"COM", {0x71, 0x30, 0x00}, {}, {{0x3000, 0x0F}}, {.ccr = 0xD9}, {{0x3000, 0xF0}}, 4, 3},
    });
}

// MUL copies bit 7 of the product into C for rounding: $80 * $02 = $0100 clears it, $0F * $09 =
// $87 sets it. Signed division truncates towards zero, so -7 / 2 gives quotient -3 and remainder
// -1. IDIVS of -32768 by -1 overflows, since 32768 does not fit in a signed word.
TEST_F(InsnTest, MultiplyDivideMinMax) {
    // FDIV computes D * 65536 / X: 1 / 2 gives $8000, and 2 / 2 no longer fits, so X becomes $FFFF
    // with V. EDIV divides the 32-bit Y:D; with Y = 1 and X = 1 the quotient 65536 does not fit,
    // and the registers must stay as they were. EDIVS reads Y:D = $00008000 as positive although D
    // alone has its top bit set. MAXM 2,X+ writes back to $3000, not to the address X has moved
    // to.
    run({
        {"MUL",
         {0x12},
         {.a = 0x80, .b = 0x02, .ccr = 0xD1},
         {},
         {.a = 0x01, .b = 0x00, .ccr = 0xD0},
         {},
         3,
         1},
        {"MUL C from bit 7", {0x12}, {.a = 0x0F, .b = 0x09}, {}, {.a = 0, .b = 0x87, .ccr = 0xD1}},
        {"EMULS",
         {0x18, 0x13},
         {.a = 0xFF, .b = 0xFF, .y = 2},
         {},
         {.a = 0xFF, .b = 0xFE, .y = 0xFFFF, .ccr = 0xD9}},
        {"IDIV by 0",
         {0x18, 0x10},
         {.a = 0, .b = 9, .x = 0},
         {},
         {.a = 0, .b = 0, .x = 0xFFFF, .ccr = 0xD1},
         {},
         12,
         2},
        {"IDIVS overflow", {0x18, 0x15}, {.a = 0x80, .b = 0, .x = 0xFFFF}, {}, {.ccr = 0xDA}},
        {"IDIVS -7 / 2",
         {0x18, 0x15},
         {.a = 0xFF, .b = 0xF9, .x = 2},
         {},
         {.a = 0xFF, .b = 0xFF, .x = 0xFFFD, .ccr = 0xD8}},
        {"FDIV 1/2",
         {0x18, 0x11},
         {.a = 0, .b = 1, .x = 2},
         {},
         {.a = 0, .b = 0, .x = 0x8000, .ccr = 0xD0}},
        {"FDIV 2/2",
         {0x18, 0x11},
         {.a = 0, .b = 2, .x = 2},
         {},
         {.a = 0, .b = 0, .x = 0xFFFF, .ccr = 0xD2}},
        {"EDIV 7/2",
         {0x11},
         {.a = 0, .b = 7, .x = 2, .y = 0},
         {},
         {.a = 0, .b = 1, .y = 3, .ccr = 0xD0},
         {},
         11,
         1},
        {"EDIV overflow sets V, keeps registers",
         {0x11},
         {.a = 0, .b = 0, .x = 1, .y = 1},
         {},
         {.a = 0, .b = 0, .x = 1, .y = 1, .ccr = 0xD2}},
        {"EDIV by 0", {0x11}, {.a = 0, .b = 5, .x = 0, .y = 0}, {}, {.b = 5, .ccr = 0xDB}},
        {"EDIVS positive dividend",
         {0x18, 0x14},
         {.a = 0x80, .b = 0, .x = 2, .y = 0},
         {},
         {.a = 0, .b = 0, .y = 0x4000}},
        {"EDIVS -7 / 2 sets N",
         {0x18, 0x14},
         {.a = 0xFF, .b = 0xF9, .x = 2, .y = 0xFFFF},
         {},
         {.a = 0xFF, .b = 0xFF, .y = 0xFFFD, .ccr = 0xD8}},
        {"MAXA loads",
         {0x18, 0x18, 0x00},
         {.a = 0x10, .x = 0x3000},
         {{0x3000, 0x20}},
         {.a = 0x20},
         {},
         4,
         3},
        {"MINA keeps", {0x18, 0x19, 0x00}, {.a = 0x10, .x = 0x3000}, {{0x3000, 0x20}}, {.a = 0x10}},
        {"MINM stores",
         {0x18, 0x1D, 0x00},
         {.a = 0x10, .x = 0x3000},
         {{0x3000, 0x20}},
         {},
         {{0x3000, 0x10}}},
        {"MAXM 2,X+ writes at the operand",
         {0x18, 0x1C, 0x31},
         {.a = 0x30, .x = 0x3000},
         {{0x3000, 0x20}, {0x3002, 0x77}},
         {.x = 0x3002},
         {{0x3000, 0x30}, {0x3002, 0x77}}},
        {"EMAXD",
         {0x18, 0x1A, 0x00},
         {.a = 0x10, .b = 0, .x = 0x3000},
         {{0x3000, 0x20}, {0x3001, 0x01}},
         {.a = 0x20, .b = 0x01}},
    });
}

// Branch offsets count from the next instruction: BRA at $2000 with $7F ends at $2002 + 127. The
// cycle counts depend on the outcome: a short branch takes 3 when taken and 1 when not, a long one
// 4 and 3. Calls push the return address with the high byte at the lower address.
TEST_F(InsnTest, BranchesCallsAndLoops) {
    // The vectors that the SWI and TRAP cases jump through, $4000 and $4100. They are loaded once,
    // since run() does not clear memory between cases.
    load(0xFFF6, {0x40, 0x00});
    load(0xFFF8, {0x41, 0x00});
    // The loop instructions count in the width of their register: B wraps from $FF to 0 and
    // branches, while X goes to $0100 and does not. Bit 4 of the postbyte is the sign of the
    // offset, so $14 $FD means -3 and leads back to $2000. SWI and TRAP stack nine bytes, taking
    // SP from $3C00 to $3BF7, with the return address on top; RTI reads the frame upwards as CCR,
    // B, A, X, Y, PC. A BRSET with mask 0 has no bit to fail and branches.
    run({
        {"BRA forward", {0x20, 0x7F}, {}, {}, {.pc = 0x2002 + 127}, {}, 3, 2},
        {"BRA to itself", {0x20, 0xFE}, {}, {}, {.pc = 0x2000}, {}, 3, 2},
        {"BRA -1", {0x20, 0xFF}, {}, {}, {.pc = 0x2001}},
        {"BGT not taken", {0x2E, 0x10}, {.ccr = 0xD4}, {}, {.pc = 0x2002}, {}, 1, 2},
        {"LBGT not taken", {0x18, 0x2E, 0x00, 0x10}, {.ccr = 0xD4}, {}, {.pc = 0x2004}, {}, 3, 4},
        {"LBRA", {0x18, 0x20, 0x01, 0x00}, {}, {}, {.pc = 0x2104}, {}, 4, 4},
        {"BRN", {0x21, 0x10}, {}, {}, {.pc = 0x2002}, {}, 1, 2},
        {"BSR",
         {0x07, 0x10},
         {.sp = 0x3F00},
         {},
         {.sp = 0x3EFE, .pc = 0x2012},
         {{0x3EFE, 0x20}, {0x3EFF, 0x02}},
         4,
         2},
        {"JSR ext",
         {0x16, 0x30, 0x00},
         {},
         {},
         {.sp = 0x3EFE, .pc = 0x3000},
         {{0x3EFE, 0x20}, {0x3EFF, 0x03}},
         4,
         3},
        {"JMP idx", {0x05, 0x02}, {.x = 0x3000}, {}, {.pc = 0x3002}, {}, 3, 2},
        {"RTS",
         {0x3D},
         {.sp = 0x3EFE},
         {{0x3EFE, 0x12}, {0x3EFF, 0x34}},
         {.sp = 0x3F00, .pc = 0x1234},
         {},
         5,
         1},
        {"DBNE A from 0", {0x04, 0x20, 0x10}, {.a = 0}, {}, {.a = 0xFF, .pc = 0x2013}, {}, 3, 3},
        {"IBEQ B from 0xFF", {0x04, 0x81, 0x10}, {.b = 0xFF}, {}, {.b = 0, .pc = 0x2013}},
        {"IBEQ X from 0xFF", {0x04, 0x85, 0x10}, {.x = 0xFF}, {}, {.x = 0x100, .pc = 0x2003}},
        {"DBEQ D backwards",
         {0x04, 0x14, 0xFD},
         {.a = 0, .b = 1},
         {},
         {.a = 0, .b = 0, .pc = 0x2000}},
        {"TBEQ on code 2 tests 0", {0x04, 0x42, 0x10}, {}, {}, {.pc = 0x2013}},
        {"BRSET mask 0", {0x0E, 0x00, 0x00, 0x10}, {.x = 0x3000}, {}, {.pc = 0x2014}, {}, 4, 4},
        {"BRCLR taken",
         {0x1F, 0x30, 0x00, 0x01, 0x10},
         {},
         {{0x3000, 0xFE}},
         {.pc = 0x2015},
         {},
         5,
         5},
        {"BRSET not taken", {0x1E, 0x30, 0x00, 0x01, 0x10}, {}, {{0x3000, 0xFE}}, {.pc = 0x2005}},
        {"BSET sets N",
         {0x1C, 0x30, 0x00, 0x80},
         {},
         {{0x3000, 0x01}},
         {.ccr = 0xD8},
         {{0x3000, 0x81}},
         4,
         4},
        {"BCLR", {0x0D, 0x00, 0x01}, {.x = 0x3000}, {{0x3000, 0x03}}, {}, {{0x3000, 0x02}}, 4, 3},
        {"SWI",
         {0x3F},
         {.x = 0x1111, .sp = 0x3C00},
         {},
         {.x = 0x1111, .sp = 0x3BF7, .ccr = 0xD0 | 0x10, .pc = 0x4000},
         {{0x3BFE, 0x20}, {0x3BFF, 0x01}},
         9,
         1},
        {"TRAP $30",
         {0x18, 0x30},
         {.sp = 0x3C00},
         {},
         {.sp = 0x3BF7, .pc = 0x4100},
         {{0x3BFE, 0x20}, {0x3BFF, 0x02}},
         10,
         2},
        {"RTI",
         {0x0B},
         {.sp = 0x3BF7},
         {{0x3BF7, 0xC1}, {0x3BF8, 2}, {0x3BF9, 1}, {0x3BFE, 0x12}, {0x3BFF, 0x34}},
         {.a = 1, .b = 2, .sp = 0x3C00, .ccr = 0xC1, .pc = 0x1234},
         {},
         8,
         1},
    });
}

// The X mask can be cleared by software but not set: PULC of $FF over $90 gives $BF, and ORCC #$50
// on $80 gives $90. STOP with S set just passes on to the next instruction and stacks nothing.
TEST_F(InsnTest, StackControlAndTransfers) {
    // A transfer from 8 to 16 bits extends the sign ($81 becomes $FF81); the other way it takes
    // the low byte. EXG A,D overlaps: D ends as $0012, the old A with a zero high byte. EXG X,B
    // fills the high byte of X with $FF, but EXG B,X fills it with $00. LEAX 2,X+ loads the
    // address from before the increment, so X stays $3000, while 2,+X gives $3002.
    run({
        {"PSHD",
         {0x3B},
         {.a = 0x12, .b = 0x34},
         {},
         {.sp = 0x3EFE},
         {{0x3EFE, 0x12}, {0x3EFF, 0x34}},
         2,
         1},
        {"PULD",
         {0x3A},
         {.sp = 0x3EFE},
         {{0x3EFE, 0x56}, {0x3EFF, 0x78}},
         {.a = 0x56, .b = 0x78, .sp = 0x3F00},
         {},
         3,
         1},
        {"PULC cannot set X", {0x38}, {.sp = 0x3EFF, .ccr = 0x90}, {{0x3EFF, 0xFF}}, {.ccr = 0xBF}},
        {"ANDCC", {0x10, 0xFE}, {.ccr = 0xD1}, {}, {.ccr = 0xD0}, {}, 1, 2},
        {"ORCC sets I, never X", {0x14, 0x50}, {.ccr = 0x80}, {}, {.ccr = 0x90}},
        {"STOP with S set",
         {0x18, 0x3E},
         {.sp = 0x3F00, .ccr = 0xD0},
         {},
         {.sp = 0x3F00, .pc = 0x2002},
         {},
         kAny,
         2},
        {"TFR A,X", {0xB7, 0x05}, {.a = 0x81}, {}, {.x = 0xFF81}, {}, 1, 2},
        {"TFR X,A", {0xB7, 0x50}, {.x = 0x1234}, {}, {.a = 0x34}},
        {"SEX CCR,D", {0xB7, 0x24}, {.ccr = 0xC0}, {}, {.a = 0xFF, .b = 0xC0}},
        {"TFR D,A", {0xB7, 0x40}, {.a = 1, .b = 2}, {}, {.a = 2, .b = 2}},
        {"EXG A,D", {0xB7, 0x84}, {.a = 0x12, .b = 0x34}, {}, {.a = 0, .b = 0x12}},
        {"EXG D,A", {0xB7, 0xC0}, {.a = 0x12, .b = 0x34}, {}, {.a = 0x34, .b = 0x12}},
        {"EXG X,B", {0xB7, 0xD1}, {.b = 0x56, .x = 0x1234}, {}, {.b = 0x34, .x = 0xFF56}},
        {"EXG B,X", {0xB7, 0x95}, {.b = 0x56, .x = 0x1234}, {}, {.b = 0x34, .x = 0x0056}},
        {"EXG X,Y", {0xB7, 0xD6}, {.x = 1, .y = 2}, {}, {.x = 2, .y = 1}},
        {"empty second register", {0xB7, 0x03}, {.a = 1}, {}, {.a = 1, .pc = 0x2002}, {}, 1, 2},
        {"LEAX 2,X+ keeps X", {0x1A, 0x31}, {.x = 0x3000}, {}, {.x = 0x3000}, {}, 2, 2},
        {"LEAX 2,+X", {0x1A, 0x21}, {.x = 0x3000}, {}, {.x = 0x3002}, {}, 2, 2},
        {"LEAS -1,SP", {0x1B, 0x9F}, {.sp = 0x3000}, {}, {.sp = 0x2FFF}, {}, 2, 2},
        {"MOVB #,idx",
         {0x18, 0x08, 0x00, 0x55},
         {.x = 0x3000},
         {},
         {.pc = 0x2004},
         {{0x3000, 0x55}},
         4,
         4},
        {"MOVW ext,ext",
         {0x18, 0x04, 0x30, 0x00, 0x30, 0x10},
         {},
         {{0x3000, 0xAB}, {0x3001, 0xCD}},
         {.pc = 0x2006},
         {{0x3010, 0xAB}, {0x3011, 0xCD}},
         6,
         6},
        {"MOVB idx,idx",
         {0x18, 0x0A, 0x30, 0x70},
         {.x = 0x3000, .y = 0x3100},
         {{0x3000, 0x11}},
         {.x = 0x3001, .y = 0x3101},
         {{0x3100, 0x11}}},
        {"MOVW #,idx",
         {0x18, 0x00, 0x40, 0x12, 0x34},
         {.y = 0x3000},
         {},
         {},
         {{0x3000, 0x12}, {0x3001, 0x34}},
         4,
         5},
    });
}

// Worked from the instructions' definitions: TBL/ETBL round towards minus infinity, EMACS wraps,
// MEM follows the trapezoid with vertical sides for slope 0, REV/REVW take MIN into A and MAX
// into the outputs, WAV leaves the sums ready for EDIV.
TEST_F(InsnTest, TableLookupMultiplyAccumulateAndFuzzy) {
    // Both instructions compute Y1 + B * (Y2 - Y1) / 256, TBL on bytes into A and ETBL on words
    // into D. The postbyte 0 addresses the pair at X.
    const std::vector<uint8_t> tbl = {0x18, 0x3D, 0x00}, etbl = {0x18, 0x3F, 0x00};
    // Lays out the two neighbouring byte entries at $3000, where the cases point X.
    auto table = [](uint8_t y1, uint8_t y2) {
        return std::vector<Mem>{{0x3000, y1}, {0x3001, y2}};
    };
    // The same for word entries, each with its high byte first, so Y2 starts at $3002.
    auto words = [](uint16_t y1, uint16_t y2) {
        return std::vector<Mem>{{0x3000, static_cast<uint8_t>(y1 >> 8)},
                                {0x3001, static_cast<uint8_t>(y1)},
                                {0x3002, static_cast<uint8_t>(y2 >> 8)},
                                {0x3003, static_cast<uint8_t>(y2)}};
    };
    // With B = $80, TBL gives $10 + $80 * $10 / 256 = $18. From $20 to $1F with B = 1 the exact
    // value is just under $20, so the result is $1F; truncating the correction towards zero would
    // give $20. EMACS adds the signed product to the 32-bit word at the extended address: 3 * 4 +
    // 5 = 17. $7FFF * $7FFF + $7FFFFFFF wraps to $BFFF0000 with V set. In the zero case the word
    // at Y keeps its earlier value, which the zero at X cancels.
    run({
        {"TBL halfway",
         tbl,
         {.b = 0x80, .x = 0x3000},
         table(0x10, 0x20),
         {.a = 0x18, .ccr = 0xD0},
         {},
         8,
         3},
        {"TBL falling", tbl, {.b = 0x80, .x = 0x3000}, table(0x20, 0x10), {.a = 0x18}},
        {"TBL falling by less than one",
         tbl,
         {.b = 0x01, .x = 0x3000},
         table(0x20, 0x1F),
         {.a = 0x1F}},
        {"TBL B = 0 is Y1",
         tbl,
         {.b = 0x00, .x = 0x3000},
         table(0x80, 0x00),
         {.a = 0x80, .ccr = 0xD8}},
        {"TBL B = $FF", tbl, {.b = 0xFF, .x = 0x3000}, table(0x00, 0xFF), {.a = 0xFE}},
        {"TBL zero", tbl, {.b = 0x0F, .x = 0x3000}, table(0x00, 0x10), {.a = 0x00, .ccr = 0xD4}},
        {"TBL keeps V and C",
         tbl,
         {.b = 0x80, .x = 0x3000, .ccr = 0xD3},
         table(0x10, 0x20),
         {.ccr = 0xD3}},
        {"ETBL rising",
         etbl,
         {.b = 0x40, .x = 0x3000},
         words(0x1000, 0x2000),
         {.a = 0x14, .b = 0x00},
         {},
         10,
         3},
        {"ETBL falling",
         etbl,
         {.b = 0x40, .x = 0x3000},
         words(0x2000, 0x1000),
         {.a = 0x1C, .b = 0x00}},
        {"ETBL falling by less than one",
         etbl,
         {.b = 0x01, .x = 0x3000},
         words(1, 0),
         {.a = 0, .b = 0, .ccr = 0xD4}},
        {"ETBL B = $FF",
         etbl,
         {.b = 0xFF, .x = 0x3000},
         words(0x8000, 0x8100),
         {.a = 0x80, .b = 0xFF, .ccr = 0xD8}},
        {"EMACS",
         {0x18, 0x12, 0x30, 0x10},
         {.x = 0x3000, .y = 0x3002},
         {{0x3000, 0},
          {0x3001, 3},
          {0x3002, 0},
          {0x3003, 4},
          {0x3010, 0},
          {0x3011, 0},
          {0x3012, 0},
          {0x3013, 5}},
         {.x = 0x3000, .y = 0x3002, .ccr = 0xD0, .pc = 0x2004},
         {{0x3010, 0}, {0x3011, 0}, {0x3012, 0}, {0x3013, 17}},
         13,
         4},
        {"EMACS overflows upwards",
         {0x18, 0x12, 0x30, 0x10},
         {.x = 0x3000, .y = 0x3002},
         {{0x3000, 0x7F},
          {0x3001, 0xFF},
          {0x3002, 0x7F},
          {0x3003, 0xFF},
          {0x3010, 0x7F},
          {0x3011, 0xFF},
          {0x3012, 0xFF},
          {0x3013, 0xFF}},
         {.ccr = 0xDB},
         {{0x3010, 0xBF}, {0x3011, 0xFF}, {0x3012, 0x00}, {0x3013, 0x00}}},
        {"EMACS overflows downwards",
         {0x18, 0x12, 0x30, 0x10},
         {.x = 0x3000, .y = 0x3002},
         {{0x3000, 0x80},
          {0x3001, 0x00},
          {0x3002, 0x7F},
          {0x3003, 0xFF},
          {0x3010, 0x80},
          {0x3011, 0x00},
          {0x3012, 0x00},
          {0x3013, 0x00}},
         {.ccr = 0xD2},
         {{0x3010, 0x40}, {0x3011, 0x00}, {0x3012, 0x80}, {0x3013, 0x00}}},
        {"EMACS zero",
         {0x18, 0x12, 0x30, 0x10},
         {.x = 0x3000, .y = 0x3002},
         {{0x3000, 0}, {0x3001, 0}, {0x3010, 0}, {0x3011, 0}, {0x3012, 0}, {0x3013, 0}},
         {.ccr = 0xD4}},
    });
}

// The grade is the smallest of (input - P1) * S1, (P2 - input) * S2 and $FF, and 0 outside the two
// points. Input $50 gives $10 * 8 = $80 on the rising side, while the falling side, $70 * 4, is
// clipped. Input $B0 gives $10 * 4 = $40 on the falling side. Slope 0 stands for a vertical side
// and counts as $FF, so the points themselves then belong to the set; with slope $FF point 1 still
// yields 0 and the next input $FF.
TEST_F(InsnTest, MembershipGrades) {
    // The first four fields follow the order in which the instruction reads them from X: both
    // points, then both slopes.
    struct G {
        uint8_t p1, p2, s1, s2, input, grade;
    };
    const G cases[] = {
        {0x40, 0xC0, 0x08, 0x04, 0x30, 0x00},  // left of point 1
        {0x40, 0xC0, 0x08, 0x04, 0x40, 0x00},  // on point 1
        {0x40, 0xC0, 0x08, 0x04, 0x50, 0x80},  // rising side
        {0x40, 0xC0, 0x08, 0x04, 0x80, 0xFF},  // top
        {0x40, 0xC0, 0x08, 0x04, 0xB0, 0x40},  // falling side
        {0x40, 0xC0, 0x08, 0x04, 0xC0, 0x00},  // on point 2
        {0x40, 0xC0, 0x08, 0x04, 0xC1, 0x00},  // right of point 2
        {0x40, 0xC0, 0x00, 0x00, 0x40, 0xFF},  // vertical sides include their points
        {0x40, 0xC0, 0x00, 0x00, 0xC0, 0xFF}, {0x40, 0xC0, 0x00, 0x00, 0x3F, 0x00},
        {0x40, 0xC0, 0xFF, 0xFF, 0x41, 0xFF},  // the steepest slope
        {0x40, 0xC0, 0xFF, 0xFF, 0x40, 0x00}, {0x40, 0xC0, 0xFF, 0xFF, 0xBF, 0xFF},
    };
    for (const G& g : cases) {
        SCOPED_TRACE(testing::Message()
                     << "input " << int(g.input) << " slopes " << int(g.s1) << "," << int(g.s2));
        load(0x3000, {g.p1, g.p2, g.s1, g.s2});
        // A filler other than 0, so that a grade of 0 has to be written to pass.
        load(0x3010, {0x5A});
        s.regs() = sim::CpuRegisters{};
        s.regs().a = g.input;
        // B and CCR get known values because the instruction must leave them alone.
        s.regs().b = 0x33;
        s.regs().x = 0x3000;
        s.regs().y = 0x3010;
        s.regs().ccr = 0xD0;
        EXPECT_EQ(exec({0x01}), 1);
        EXPECT_EQ(peek(0x3010), g.grade);
        // X moves past the four bytes of the function and Y past the one grade stored, so that
        // repeated MEMs walk through tables without further setup.
        EXPECT_EQ(s.regs().x, 0x3004);
        EXPECT_EQ(s.regs().y, 0x3011);
        EXPECT_EQ(s.regs().a, g.input);
        EXPECT_EQ(s.regs().b, 0x33);
        EXPECT_EQ(s.regs().ccr, 0xD0);
        EXPECT_EQ(cycles, 5);
    }
}

// Rule by rule: MIN($80, $40) = $40 goes to out0, then MIN($60, $90) = $60 raises out0 to $60 and
// sets out1 to $60. The outputs start at 0 because MAX only ever raises them, and A must start at
// $FF so that the first MIN takes its operand.
TEST_F(InsnTest, RuleEvaluationAndWeightedAverage) {
    // Two rules over four inputs at Y+0..3: MIN(in0, in1) -> out0, MIN(in2, in3) -> out0, out1.
    const std::vector<Mem> inputs = {{0x3100, 0x80}, {0x3101, 0x40}, {0x3102, 0x60},
                                     {0x3103, 0x90}, {0x3110, 0x00}, {0x3111, 0x00}};
    // Copies, since the REV and REVW cases need the same inputs but different lists at $3000.
    std::vector<Mem> rev_in = inputs;
    // Offsets from Y = $3100, so $10 and $11 are the outputs at $3110 and $3111. $FE separates the
    // two halves of a rule and one rule from the next; $FF ends the list.
    const uint8_t rules[] = {0x00, 0x01, 0xFE, 0x10, 0xFE, 0x02, 0x03, 0xFE, 0x10, 0x11, 0xFF};
    for (int i = 0; i < 11; ++i) rev_in.push_back({static_cast<uint16_t>(0x3000 + i), rules[i]});
    std::vector<Mem> revw_in = inputs;
    // The same rules with full addresses in place of offsets, since REVW uses Y for the weights.
    // $FFFE and $FFFF are the separator and the end.
    const uint16_t wrules[] = {0x3100, 0x3101, 0xFFFE, 0x3110, 0xFFFE, 0x3102,
                               0x3103, 0xFFFE, 0x3110, 0x3111, 0xFFFF};
    // Splits each word into bytes, high byte first: word i lands at $3000 + 2 * i, and the eleven
    // words end at $3016, the X expected afterwards.
    for (int i = 0; i < 11; ++i) {
        revw_in.push_back(
            {static_cast<uint16_t>(0x3000 + 2 * i), static_cast<uint8_t>(wrules[i] >> 8)});
        revw_in.push_back({static_cast<uint16_t>(0x3001 + 2 * i), static_cast<uint8_t>(wrules[i])});
    }
    // One weight per rule, applied as MIN * (weight + 1) / 256: $40 * $80 / 256 = $20 and $60 *
    // $40 / 256 = $18. The weights thus reverse which rule decides out0.
    revw_in.push_back({0x3200, 0x7F});
    revw_in.push_back({0x3201, 0x3F});
    // Three values at X and their grades at Y. The products $0800, $0800 and $2FD0 add up to
    // $3FD0, the grades to $01BF.
    const std::vector<Mem> wav_in = {{0x3000, 0x10}, {0x3001, 0x20}, {0x3002, 0x30},
                                     {0x3010, 0x80}, {0x3011, 0x40}, {0x3012, 0xFF}};
    // V is set at the end of REV and REVW because the list ends among consequents. C selects the
    // weights, and only then does Y advance, by one byte per rule to $3202. WAV leaves the sum of
    // products in Y:D and the sum of grades in X; two products of $FE01 make $1FC02 and so carry
    // into Y. WAVR finds X, Y and B already past the first element, takes that element's sums
    // ($0080, then $00000800) from the stack, raises SP by six and ends like the uninterrupted
    // WAV.
    run({
        {"REV",
         {0x18, 0x3A},
         {.a = 0xFF, .x = 0x3000, .y = 0x3100},
         rev_in,
         {.a = 0x60, .x = 0x300B, .y = 0x3100, .ccr = 0xD2, .pc = 0x2002},
         {{0x3110, 0x60}, {0x3111, 0x60}, {0x3100, 0x80}},
         4 + 3 * 11,
         2},
        {"REVW unweighted",
         {0x18, 0x3B},
         {.a = 0xFF, .x = 0x3000, .y = 0x3200},
         revw_in,
         {.a = 0x60, .x = 0x3016, .y = 0x3200, .ccr = 0xD2},
         {{0x3110, 0x60}, {0x3111, 0x60}},
         4 + 3 * 11},
        {"REVW weighted",
         {0x18, 0x3B},
         {.a = 0xFF, .x = 0x3000, .y = 0x3200, .ccr = 0xD1},
         revw_in,
         {.a = 0x18, .x = 0x3016, .y = 0x3202, .ccr = 0xD3},
         {{0x3110, 0x20}, {0x3111, 0x18}},
         4 + 3 * 11 + 5 * 2},
        {"WAV",
         {0x18, 0x3C},
         {.b = 3, .x = 0x3000, .y = 0x3010},
         wav_in,
         {.a = 0x3F, .b = 0xD0, .x = 0x01BF, .y = 0x0000, .ccr = 0xD4, .pc = 0x2002},
         {},
         3 + 7 * 3,
         2},
        {"WAV carries into Y",
         {0x18, 0x3C},
         {.b = 2, .x = 0x3000, .y = 0x3010},
         {{0x3000, 0xFF}, {0x3001, 0xFF}, {0x3010, 0xFF}, {0x3011, 0xFF}},
         {.a = 0xFC, .b = 0x02, .x = 0x01FE, .y = 0x0001}},
        {"WAV of nothing",
         {0x18, 0x3C},
         {.a = 7, .b = 0, .x = 0x3000, .y = 0x3010},
         {},
         {.a = 0, .b = 0, .x = 0, .y = 0, .ccr = 0xD4},
         {},
         3},
        {"WAVR goes on with the stacked sums",
         {0x3C},
         {.b = 2, .x = 0x3001, .y = 0x3011, .sp = 0x3EFA},
         {{0x3000, 0x10},
          {0x3001, 0x20},
          {0x3002, 0x30},
          {0x3010, 0x80},
          {0x3011, 0x40},
          {0x3012, 0xFF},
          {0x3EFA, 0x00},
          {0x3EFB, 0x80},
          {0x3EFC, 0x00},
          {0x3EFD, 0x00},
          {0x3EFE, 0x08},
          {0x3EFF, 0x00}},
         {.a = 0x3F, .b = 0xD0, .x = 0x01BF, .y = 0x0000, .sp = 0x3F00, .ccr = 0xD4, .pc = 0x2001},
         {},
         6 + 7 * 2,
         1},
    });
    // The sums of the first WAV give the weighted average through EDIV: 0x3FD0 / 0x1BF.
    for (const Mem& m : wav_in) load(m.address, {m.value});
    s.regs() = sim::CpuRegisters{};
    s.regs().b = 3;
    s.regs().x = 0x3000;
    s.regs().y = 0x3010;
    // WAV followed directly by EDIV. No register is reloaded between them, so this holds only
    // while WAV leaves dividend and divisor where EDIV expects them.
    load(0x2000, {0x18, 0x3C, 0x11});
    s.regs().pc = 0x2000;
    run_to(0x2003);
    // 16336 / 447 gives 36, and the remainder 244 stays in D.
    EXPECT_EQ(s.regs().y, 36);
    EXPECT_EQ(s.regs().d(), 0x3FD0 - 36 * 0x1BF);
}

// An undefined register code must not half execute: PC stays on the instruction, A keeps its 7,
// and the listing shows the first byte as data with length 1. exec() reports only that length;
// step() adds the status and the stop message.
TEST_F(InsnTest, IllegalTransferStopsAtTheInstruction) {
    s.regs().a = 7;
    int len = exec({0xB7, 0x30});
    EXPECT_EQ(len, 1);
    EXPECT_EQ(s.regs().pc, kCode);
    EXPECT_EQ(cycles, 1);
    EXPECT_EQ(flow, 0);
    EXPECT_EQ(text({0xB7, 0x30}), "FCB   $B7");
    // HCS12 has no second register codes 8-15.
    EXPECT_EQ(text({0xB7, 0x0D}), "FCB   $B7");
    // The same bytes are still in memory, so only PC is set again before going through step().
    s.regs().pc = kCode;
    EXPECT_EQ(s.step(), sim::StepStatus::kIllegal);
    EXPECT_EQ(s.regs().pc, kCode);
    EXPECT_STRNE(s.stop_message(), "");
    EXPECT_EQ(s.regs().a, 7);
}

// Three nested calls, each saving the return address and then the caller's page in three bytes, so
// the order of the exec() lines matters: every later check builds on the stack and page left by
// the earlier ones.
TEST_F(InsnTest, PagedCallAndReturn) {
    s.bus().sim_set_ppage(0x30);
    // CALL $8000,$3C from RAM.
    s.regs().sp = 0x3F00;
    exec({0x4A, 0x80, 0x00, 0x3C});
    EXPECT_EQ(s.regs().pc, 0x8000);
    EXPECT_EQ(s.bus().sim_get_ppage(), 0x3C);
    // Three bytes down from $3F00: the old page $30 lies at the lowest address, $3EFD, and the
    // return address $2004 above it.
    EXPECT_EQ(s.regs().sp, 0x3EFD);
    EXPECT_EQ(peek16(0x3EFE), 0x2004);
    EXPECT_EQ(peek(0x3EFD), 0x30);
    EXPECT_EQ(cycles, 7);
    // CALL through [D,X]: address and page from the pointer.
    s.regs().x = 0x3000;
    // X + D = $3010 points at three bytes: the address $9000 and then the page $3A. The
    // instruction has no page byte of its own, so it is two bytes long and returns to $2002.
    s.regs().set_d(0x0010);
    load(0x3010, {0x90, 0x00, 0x3A});
    exec({0x4B, 0xE7});
    EXPECT_EQ(s.regs().pc, 0x9000);
    EXPECT_EQ(s.bus().sim_get_ppage(), 0x3A);
    EXPECT_EQ(peek16(0x3EFB), 0x2002);
    EXPECT_EQ(cycles, 10);
    // CALL 0,Y has its page byte.
    s.regs().y = 0x8100;
    exec({0x4B, 0x40, 0x21});
    EXPECT_EQ(s.bus().sim_get_ppage(), 0x21);
    EXPECT_EQ(s.regs().pc, 0x8100);
    // RTC back twice.
    exec({0x0A});
    // The first return drops the third frame and brings back the page and address from before CALL
    // 0,Y.
    EXPECT_EQ(s.bus().sim_get_ppage(), 0x3A);
    EXPECT_EQ(s.regs().pc, 0x2003);
    EXPECT_EQ(cycles, 6);
    // These two unwind the remaining frames, through page $3C and back to page $30 at $2004, with
    // SP again at $3F00.
    exec({0x0A});
    exec({0x0A});
    EXPECT_EQ(s.bus().sim_get_ppage(), 0x30);
    EXPECT_EQ(s.regs().pc, 0x2004);
    EXPECT_EQ(s.regs().sp, 0x3F00);
}

TEST_F(InsnTest, OperandEdges) {
    // [D,X] takes the word at X + D as the address.
    s.regs().x = 0x1000;
    // D is both the index and the destination: $1000 + $0010 must be formed before the load
    // replaces D with $5A5B.
    s.regs().set_d(0x0010);
    load(0x1010, {0x30, 0x00});
    load(0x3000, {0x5A, 0x5B});
    exec({0xEC, 0xE7});  // LDD [D,X]
    EXPECT_EQ(s.regs().d(), 0x5A5B);
    // A word read at 0xFFFF takes its low byte from 0x10000, which is unmapped here.
    load(0xFFFF, {0x12});
    exec({0xFC, 0xFF, 0xFF});
    EXPECT_EQ(s.regs().d(), 0x1200);
    // Disassembling 2,X+ changes nothing.
    s.regs().x = 0x3000;
    // Producing text decodes the same postbyte as execution, but must not carry out its increment.
    EXPECT_EQ(text({0xA6, 0x31}), "LDAA  2,X+");
    EXPECT_EQ(s.regs().x, 0x3000);
}

// The texts are compared character by character, so column padding, the blanks after MUL and the
// lower-case mask of BSET are all part of the result.
TEST_F(InsnTest, DisassemblyTexts) {
    struct T {
        std::vector<uint8_t> bytes;
        const char* text;
        int length;
    };
    // The code lies at $2000, and PC-relative operands and branch targets print as finished
    // addresses. $A6 $DF holds offset -1, and $2002 - 1 gives $2001; the loop DBNE X with $FD goes
    // from $2003 back to $2000. Other offsets print signed, so $9C with the sign bit in the
    // postbyte reads -100. The unused register code 2 of the loop instructions prints as question
    // marks but keeps its length of 3.
    const T cases[] = {
        {{0x86, 0x12}, "LDAA  #$12", 2},
        {{0xA6, 0x1F}, "LDAA  -1,X", 2},
        {{0xA6, 0xDF}, "LDAA  $2001,PC", 2},
        {{0xA6, 0x32}, "LDAA  3,X+", 2},
        {{0xA6, 0x2F}, "LDAA  1,-X", 2},
        {{0xA6, 0xBF}, "LDAA  1,SP-", 2},
        {{0xA6, 0xED}, "LDAA  B,Y", 2},
        {{0xA6, 0xE1, 0x9C}, "LDAA  -100,X", 3},
        {{0xA6, 0xFF}, "LDAA  [D,PC]", 2},
        {{0xA6, 0xE3, 0x01, 0x00}, "LDAA  [$0100,X]", 4},
        {{0x96, 0x40}, "LDAA  <$40", 2},
        {{0xB6, 0x12, 0x34}, "LDAA  $1234", 3},
        {{0xCC, 0x12, 0x34}, "LDD   #$1234", 3},
        {{0x3D}, "RTS", 1},
        {{0x12}, "MUL   ", 1},
        {{0x20, 0xFE}, "BRA   $2000", 2},
        {{0x0F, 0x40, 0x01, 0x02}, "BRCLR 0,Y,#$01,$2006", 4},
        {{0x4C, 0x40, 0xAB}, "BSET  <$40,#$ab", 3},
        {{0x04, 0x35, 0xFD}, "DBNE  X,$2000", 3},
        {{0x04, 0x42, 0x00}, "TBEQ  ????  $2003", 3},
        {{0xB7, 0x15}, "SEX   B,X", 2},
        {{0xB7, 0xC6}, "EXG   D,Y", 2},
        {{0x4A, 0x80, 0x00, 0x3C}, "CALL  $8000,$3C", 4},
        {{0x4B, 0xE7}, "CALL  [D,X]", 2},
        {{0x18, 0x0B, 0x55, 0x30, 0x00}, "MOVB  #$55,$3000", 5},
        {{0x18, 0x08, 0x00, 0x55}, "MOVB  #$55,0,X", 4},
        {{0x18, 0x3D, 0x00}, "TBL   0,X", 3},
        {{0x18, 0x3F, 0x41}, "ETBL  1,Y", 3},
        {{0x18, 0x12, 0x30, 0x00}, "EMACS $3000", 4},
        {{0x18, 0x3A}, "REV", 2},
        {{0x18, 0x3B}, "REVW", 2},
        {{0x18, 0x3C}, "WAV", 2},
        {{0x3C}, "WAVR", 1},
        {{0x18, 0x40}, "TRAP  $40", 2},
        {{0x01}, "MEM", 1},
    };
    for (const T& c : cases) {
        int len = 0;
        EXPECT_EQ(text(c.bytes, &len), c.text);
        EXPECT_EQ(len, c.length) << c.text;
    }
}

// The instruction fills $FFFD to $FFFF, so the address after it is $10000. The sum with offset 5
// has to be cut to 16 bits and print $0005.
TEST_F(InsnTest, NinebitPcRelativeTextWraps) {
    load(0xFFFD, {0xA6, 0xF8, 0x05});
    int c = 0, f = 0;
    EXPECT_EQ(s.sim_exec_insn(0xFFFD, false, true, &c, &f), 3);
    EXPECT_STREQ(s.insn_text(), "LDAA  $0005,PC");
}

// PC-relative operands of the bit, move and CALL instructions count from the address after their
// postbyte and offset bytes, not from the next instruction; BRSET and BRCLR with a 16-bit offset
// count from the end of the instruction. The byte at the next instruction's distance differs, so
// a wrong base shows. Execution and text follow the same base.
TEST_F(InsnTest, PcRelativeBitMoveAndCallOperands) {
    // Each case gives a place for the code, the bytes around the operand before and after, and the
    // expected text.
    struct T {
        const char* text;
        uint16_t at;
        std::vector<uint8_t> bytes;
        std::vector<Mem> before, after;
        int pc = kAny;  // kAny: the next instruction
    };
    // The first case shows the pattern. BSET at $200D has its postbyte at $200E, so offset -8
    // counts from $200F and hits $2007; counting from the next instruction at $2010 would hit
    // $2008, which must stay 0. In the move from PC to PC each operand has its own base: $2003 + 4
    // = $2007 is read and $2004 + 4 = $2008 written.
    const T cases[] = {
        {"BSET  $2007,PC,#$01", 0x200D, {0x0C, 0xD8, 0x01}, {}, {{0x2007, 0x01}, {0x2008, 0}}},
        {"BCLR  $2043,PC,#$01",
         0x2000,
         {0x0D, 0xF8, 0x40, 0x01},
         {{0x2043, 0xFF}, {0x2044, 0xFF}},
         {{0x2043, 0xFE}, {0x2044, 0xFF}}},
        {"BSET  $2104,PC,#$80",
         0x2000,
         {0x0C, 0xFA, 0x01, 0x00, 0x80},
         {},
         {{0x2104, 0x80}, {0x2105, 0}}},
        {"BRSET $2006,PC,#$01,$2014", 0x2000, {0x0E, 0xC4, 0x01, 0x10}, {{0x2006, 1}}, {}, 0x2014},
        {"BRSET $2023,PC,#$01,$2015",
         0x2000,
         {0x0E, 0xF8, 0x20, 0x01, 0x10},
         {{0x2023, 1}},
         {},
         0x2015},
        {"BRSET $2106,PC,#$01,$2016",
         0x2000,
         {0x0E, 0xFA, 0x01, 0x00, 0x01, 0x10},
         {{0x2104, 0}, {0x2106, 1}},
         {},
         0x2016},
        {"BRCLR $2106,PC,#$01,$2016",
         0x2000,
         {0x0F, 0xFA, 0x01, 0x00, 0x01, 0x10},
         {{0x2104, 1}, {0x2106, 0}},
         {},
         0x2016},
        {"MOVB  #$55,$2005,PC",
         0x2000,
         {0x18, 0x08, 0xC2, 0x55},
         {},
         {{0x2005, 0x55}, {0x2006, 0}}},
        {"MOVW  #$1234,$2007,PC",
         0x2000,
         {0x18, 0x00, 0xC4, 0x12, 0x34},
         {},
         {{0x2007, 0x12}, {0x2008, 0x34}, {0x2009, 0}}},
        {"MOVB  $3000,$2007,PC",
         0x2000,
         {0x18, 0x09, 0xC4, 0x30, 0x00},
         {{0x3000, 0x77}},
         {{0x2007, 0x77}, {0x2009, 0}}},
        {"MOVB  $2007,PC,$3000",
         0x2000,
         {0x18, 0x0D, 0xC4, 0x30, 0x00},
         {{0x2007, 0x66}, {0x3000, 0}},
         {{0x3000, 0x66}}},
        {"MOVB  $2007,PC,$2008,PC",
         0x2000,
         {0x18, 0x0A, 0xC4, 0xC4},
         {{0x2007, 0x5A}, {0x2008, 0}},
         {{0x2008, 0x5A}}},
        {"CALL  $2006,PC,$3C", 0x2000, {0x4B, 0xC4, 0x3C}, {}, {}, 0x2006},
    };
    for (const T& c : cases) {
        SCOPED_TRACE(c.text);
        // Clears the code area and the operands near it, so that nothing left by the previous case
        // can satisfy a check. It has to come before the case's own bytes and the code are loaded.
        for (uint16_t a = 0x2000; a < 0x2110; ++a) load(a, {0});
        load(0x3000, {0});
        for (const Mem& m : c.before) load(m.address, {m.value});
        load(c.at, c.bytes);
        int n = 0, f = 0;
        // The text is taken first, with execution off, while the operands and registers are still
        // untouched.
        EXPECT_EQ(s.sim_exec_insn(c.at, false, true, &n, &f), static_cast<int>(c.bytes.size()));
        EXPECT_STREQ(s.insn_text(), c.text);
        s.regs().pc = c.at;
        // CALL pushes three bytes, so SP has to point into RAM even though the other cases do not
        // use it.
        s.regs().sp = 0x3F00;
        s.sim_exec_insn(c.at, true, false, &n, &f);
        for (const Mem& m : c.after) EXPECT_EQ(peek(m.address), m.value) << std::hex << m.address;
        EXPECT_EQ(s.regs().pc, c.pc == kAny ? c.at + c.bytes.size() : c.pc);
    }
}

// Nothing can be decoded, so the length is 0 instead of an error code. step() reports its own
// status and changes neither PC nor SP, which shows that no exception frame was stacked.
TEST_F(InsnTest, UnreadableCodeHasLengthZero) {
    s.sim_select_derivative("MC9S12A32", true);  // no FLASH LOW
    int c = 0, f = 0;
    EXPECT_EQ(s.sim_exec_insn(0x5000, false, true, &c, &f), 0);
    s.regs().pc = 0x5000;
    const uint16_t sp = s.regs().sp;
    EXPECT_EQ(s.step(), sim::StepStatus::kUnreadable);
    EXPECT_EQ(s.regs().pc, 0x5000);
    EXPECT_EQ(s.regs().sp, sp);
}

// Runs the same helpers on a derivative with the extended instruction set, where the $18 prefix
// has more rows.
class InsnTestX : public InsnTest {
  protected:
    InsnTestX() : InsnTest(2, "MC9S12XDP512") {}
};

// Many of these are word forms of byte instructions, so the flags must come from bit 15: NEGX of 1
// gives $FFFF with N and C, and TSTY looks at Y, not at the X that is 0. TFR A,XH replaces only
// the high byte and leaves $56. BTAS takes its flags from the byte before setting: $01 under mask
// $81 leaves N clear although the stored $81 has bit 7 set.
TEST_F(InsnTestX, ExtendedRows) {
    // The vector for the case of the unused byte, which traps here just as on the smaller set.
    load(0xFFF8, {0x41, 0x00});
    run({
        {"NEGX", {0x18, 0x40}, {.x = 1}, {}, {.x = 0xFFFF, .ccr = 0xD9}, {}, 2, 2},
        {"RORX with C", {0x18, 0x46}, {.x = 2, .ccr = 0xD1}, {}, {.x = 0x8001, .ccr = 0xDA}},
        {"TSTY tests Y", {0x18, 0xD7}, {.x = 0, .y = 0x8000}, {}, {.ccr = 0xD8}},
        {"COMW",
         {0x18, 0x71, 0x30, 0x00},
         {},
         {{0x3000, 0x12}, {0x3001, 0x34}},
         {.ccr = 0xD9},
         {{0x3000, 0xED}, {0x3001, 0xCB}}},
        {"ADDX", {0x18, 0x8B, 0x00, 0x10}, {.x = 0x00F0}, {}, {.x = 0x0100, .ccr = 0xD0}, {}, 3, 4},
        {"EORX to 0", {0x18, 0x88, 0x12, 0x34}, {.a = 5, .x = 0x1234}, {}, {.x = 0, .ccr = 0xD4}},
        {"TFR A,XH", {0xB7, 0x0D}, {.a = 0x12, .x = 0x3456}, {}, {.x = 0x1256}},
        {"TFR X,CCRW", {0xB7, 0x5A}, {.x = 0x4567}, {}, {.ccr = 0x67}},
        {"SEX D,X", {0xB7, 0x4D}, {.a = 0x80, .b = 0}, {}, {.x = 0xFFFF}},
        {"unused byte traps",
         {0x18, 0x30},
         {.sp = 0x3C00},
         {},
         {.sp = 0x3BF7, .pc = 0x4100},
         {},
         10,
         2},
        {"PSHCW",
         {0x18, 0x39},
         {.sp = 0x3C00, .ccr = 0xC5},
         {},
         {.sp = 0x3BFE},
         {{0x3BFE, 0x00}, {0x3BFF, 0xC5}},
         2,
         2},
        {"PULCW",
         {0x18, 0x38},
         {.sp = 0x3BFE, .ccr = 0xD0},
         {{0x3BFE, 0x03}, {0x3BFF, 0xC1}},
         {.sp = 0x3C00, .ccr = 0xC1},
         {},
         3,
         2},
        {"BTAS",
         {0x18, 0x36, 0x30, 0x00, 0x81},
         {},
         {{0x3000, 0x01}},
         {.ccr = 0xD0},
         {{0x3000, 0x81}}},
    });
    // Regs has no field for the high byte of the condition codes, so PULCW and the transfer to
    // CCRW are checked again by hand.
    s.regs().sp = 0x3BFE;
    load(0x3BFE, {0x03, 0xC1});
    exec({0x18, 0x38});  // PULCW takes the high byte as well
    EXPECT_EQ(s.regs().ccrh, 3);
    // Removes the 3 left by PULCW, so that the $45 below can only come from the high byte of X.
    s.regs().ccrh = 0;
    s.regs().x = 0x4567;
    exec({0xB7, 0x5A});
    EXPECT_EQ(s.regs().ccrh, 0x45);
    // The same bytes can read differently per instruction set: $18 $40 is TRAP $40 in the smaller
    // set and NEGX here, and TFR X,A names its source XL.
    EXPECT_EQ(text({0x18, 0x6A, 0x00}), "GSTAA  0,X");
    EXPECT_EQ(text({0x18, 0x40}), "NEGX");
    EXPECT_EQ(text({0xB7, 0x50}), "TFR   XL,A");
}

TEST_F(InsnTestX, GlobalLoadsAndStores) {
    // Global 0x0FF000 is RAM page 0xFF, which the CPU sees at 0x3000.
    s.bus().set_gpage(0x0F);
    // Bit 7 is set but bit 15 is clear, so N must stay 0; taking it from the low byte would fail
    // here.
    s.regs().set_d(0x0080);
    exec({0x18, 0x7C, 0xF0, 0x00});  // GSTD $F000
    EXPECT_EQ(s.regs().ccr & sim::kCcrN, 0);
    EXPECT_EQ(peek16(0x3000), 0x0080);
    // D is emptied so that the $0080 found afterwards must have been loaded.
    s.regs().set_d(0);
    exec({0x18, 0xFC, 0xF0, 0x00});  // GLDD $F000
    EXPECT_EQ(s.regs().d(), 0x0080);
    // The counterpart for N: bit 15 is set, so the store must set the flag.
    s.regs().x = 0x8000;
    exec({0x18, 0x7E, 0xF0, 0x02});  // GSTX
    EXPECT_NE(s.regs().ccr & sim::kCcrN, 0);
    // Global RAM below the derivative's RAM reads as 0xFFFF and ignores writes.
    EXPECT_EQ(s.bus().sim_global_access(0x2000, 0x1234, true, true), 0);
    EXPECT_EQ(s.bus().sim_global_access(0x2000, 0, false, true), 0xFFFF);
}

}  // namespace
