// Flags of the arithmetic, negate and shift instructions over every 8-bit operand pair and both
// carries, against a model written from integer arithmetic; 16-bit cases sampled.
#include <random>

#include "tests/sim/sim_fixture.h"

namespace {

using sim::kCcrC;
using sim::kCcrH;
using sim::kCcrN;
using sim::kCcrV;
using sim::kCcrZ;

enum class Op { kAdd, kAdc, kSub, kSbc, kCmp };

// result is what A must hold afterwards, which for a compare is the untouched operand.
struct Expect {
    unsigned result;
    uint8_t ccr;
};

// Reference: C is the integer carry or borrow, V signed overflow, H the carry out of bit 3.
Expect reference8(Op op, unsigned a, unsigned b, unsigned c, uint8_t ccr_in) {
    const int sa = static_cast<int8_t>(a), sb = static_cast<int8_t>(b);
    const bool with_carry = op == Op::kAdc || op == Op::kSbc;
    // The caller puts a carry in the CCR for each operation, so those that ignore it must compute
    // with 0 here.
    const unsigned cin = with_carry ? c : 0;
    unsigned r = 0;
    // Starts from the incoming H; only the addition branch replaces it, so subtraction and compare
    // hand it through.
    bool carry = false, overflow = false, half = (ccr_in & kCcrH) != 0;
    if (op == Op::kAdd || op == Op::kAdc) {
        const unsigned sum = a + b + cin;
        r = sum & 0xFF;
        carry = sum > 0xFF;
        // The signed sum is exact in int, so leaving the 8-bit range is the overflow itself. 0x7F
        // + 0x01 gives 128: V is set, while the unsigned sum 0x80 leaves C clear.
        const int ssum = sa + sb + static_cast<int>(cin);
        overflow = ssum < -128 || ssum > 127;
        half = (a & 0xF) + (b & 0xF) + cin > 0xF;
    } else {
        // A negative difference means a borrow: 0x00 - 0x01 is -1, which gives 0xFF with C set.
        const int diff = static_cast<int>(a) - static_cast<int>(b) - static_cast<int>(cin);
        r = static_cast<unsigned>(diff) & 0xFF;
        carry = diff < 0;
        const int sdiff = sa - sb - static_cast<int>(cin);
        overflow = sdiff < -128 || sdiff > 127;
    }
    // Only the five arithmetic flags are cleared; the other CCR bits must come out as they went
    // in.
    uint8_t ccr = ccr_in & ~(kCcrN | kCcrZ | kCcrV | kCcrC | kCcrH);
    if (half) ccr |= kCcrH;
    if (r & 0x80) ccr |= kCcrN;
    if (r == 0) ccr |= kCcrZ;
    if (overflow) ccr |= kCcrV;
    if (carry) ccr |= kCcrC;
    return {op == Op::kCmp ? a : r, ccr};
}

class AluTest : public SimTest {};

TEST_F(AluTest, EightBitArithmeticAllOperandPairs) {
    struct Case {
        Op op;
        uint8_t opcode;  // immediate form on A
    };
    const Case cases[] = {
        {Op::kAdd, 0x8B}, {Op::kAdc, 0x89}, {Op::kSub, 0x80}, {Op::kSbc, 0x82}, {Op::kCmp, 0x81}};
    for (const Case& c : cases) {
        // Mismatches are counted per opcode but only the first five are printed, so a broken
        // instruction doesn't flood the log with up to 131072 messages.
        int failures = 0;
        for (unsigned a = 0; a < 256; ++a)
            for (unsigned b = 0; b < 256; ++b)
                for (unsigned carry = 0; carry < 2; ++carry) {
                    // H set beforehand shows that subtraction leaves it alone.
                    const uint8_t ccr_in = static_cast<uint8_t>(0xD0 | kCcrH | carry);
                    // A and the CCR are reloaded for each step because the previous instruction
                    // changed them.
                    s.regs().a = static_cast<uint8_t>(a);
                    s.regs().ccr = ccr_in;
                    exec({c.opcode, static_cast<uint8_t>(b)});
                    const Expect e = reference8(c.op, a, b, carry, ccr_in);
                    if ((s.regs().a != e.result || s.regs().ccr != e.ccr) && ++failures <= 5)
                        ADD_FAILURE()
                            << "opcode " << std::hex << int(c.opcode) << " a " << a << " b " << b
                            << " c " << carry << ": got A " << int(s.regs().a) << " CCR "
                            << int(s.regs().ccr) << ", want " << e.result << " " << int(e.ccr);
                }
        EXPECT_EQ(failures, 0);
    }
}

TEST_F(AluTest, NegateAndShiftsAllValues) {
    struct Case {
        const char* name;
        uint8_t opcode;  // accumulator A form
    };
    const Case cases[] = {{"NEG", 0x40}, {"LSR", 0x44}, {"ROL", 0x45},
                          {"ROR", 0x46}, {"ASR", 0x47}, {"ASL", 0x48}};
    for (const Case& c : cases) {
        int failures = 0;
        for (unsigned a = 0; a < 256; ++a)
            for (unsigned carry = 0; carry < 2; ++carry) {
                unsigned r = 0;
                bool out = false;
                const std::string n = c.name;
                if (n == "NEG") {
                    // Zero negates to zero without a borrow, so C is set for each other value;
                    // 0x80 negates to itself.
                    r = (256 - a) & 0xFF;
                    out = a != 0;
                } else if (n == "LSR") {
                    r = a / 2;
                    out = a & 1;
                } else if (n == "ROL") {
                    r = (a * 2 + carry) & 0xFF;
                    out = a >= 128;
                } else if (n == "ROR") {
                    // The old carry enters at bit 7 and bit 0 leaves: 0x01 with carry set gives
                    // 0x80 and C set.
                    r = a / 2 + carry * 128;
                    out = a & 1;
                } else if (n == "ASR") {
                    // The signed shift keeps bit 7: 0x81 is -127, which becomes -64, or 0xC0, with
                    // C set.
                    r = static_cast<unsigned>(static_cast<int8_t>(a) >> 1) & 0xFF;
                    out = a & 1;
                } else {
                    r = (a * 2) & 0xFF;
                    out = a >= 128;
                }
                const bool neg = r >= 128;
                // NEG overflows only for -128; the shifts set V to N xor C.
                const bool v = n == "NEG" ? a == 0x80 : neg != out;
                // H is set going in and expected coming out, since none of these instructions
                // changes it.
                uint8_t want = static_cast<uint8_t>(0xD0 | kCcrH);
                if (neg) want |= kCcrN;
                if (r == 0) want |= kCcrZ;
                if (v) want |= kCcrV;
                if (out) want |= kCcrC;
                s.regs().a = static_cast<uint8_t>(a);
                // V goes in set for odd values and clear for even ones, so an instruction that
                // merely left V alone would be caught.
                s.regs().ccr = static_cast<uint8_t>(0xD0 | kCcrH | kCcrV * (a & 1) | carry);
                exec({c.opcode});
                if ((s.regs().a != r || s.regs().ccr != want) && ++failures <= 5)
                    ADD_FAILURE() << c.name << " " << std::hex << a << " c " << carry << ": got "
                                  << int(s.regs().a) << " CCR " << int(s.regs().ccr) << ", want "
                                  << r << " " << int(want);
            }
        EXPECT_EQ(failures, 0) << c.name;
    }
}

TEST_F(AluTest, SixteenBitArithmeticSampled) {
    const unsigned seed = 12345;
    // The fixed seed gives the same operands on each run, and the failure messages print it with
    // them.
    std::mt19937 rng(seed);
    struct Case {
        const char* name;
        uint8_t opcode;  // immediate form on D
        // add picks the sum or the difference as the model. store is false for the compare, which
        // must set the flags but leave D as it was.
        bool add;
        bool store;
    };
    const Case cases[] = {
        {"ADDD", 0xC3, true, true}, {"SUBD", 0x83, false, true}, {"CPD", 0x8C, false, false}};
    for (const Case& c : cases) {
        for (int i = 0; i < 4000; ++i) {
            unsigned a = rng() & 0xFFFF, b = rng() & 0xFFFF;
            // The first four rounds pair 0x8000 and 0xFFFF with 0x8000 and 0x0001. In round 0,
            // ADDD makes 0x8000 + 0x8000 = 0x10000, so the result is 0 with Z, V and C all set.
            if (i < 4) {  // the corners
                a = i & 1 ? 0xFFFF : 0x8000;
                b = i & 2 ? 0x0001 : 0x8000;
            }
            const int sa = static_cast<int16_t>(a), sb = static_cast<int16_t>(b);
            // Kept unmasked, so that a value below 0 shows a borrow and one above 0xFFFF a carry.
            const int wide =
                c.add ? static_cast<int>(a + b) : static_cast<int>(a) - static_cast<int>(b);
            const int swide = c.add ? sa + sb : sa - sb;
            const unsigned r = static_cast<unsigned>(wide) & 0xFFFF;
            uint8_t want = 0xD0 | kCcrH;
            if (r & 0x8000) want |= kCcrN;
            if (r == 0) want |= kCcrZ;
            if (swide < -32768 || swide > 32767) want |= kCcrV;
            if (wide < 0 || wide > 0xFFFF) want |= kCcrC;
            s.regs().set_d(static_cast<uint16_t>(a));
            s.regs().ccr = 0xD0 | kCcrH;
            exec({c.opcode, static_cast<uint8_t>(b >> 8), static_cast<uint8_t>(b)});
            // ASSERT ends the whole test at the first mismatch, so no failure count is needed
            // here.
            ASSERT_EQ(s.regs().d(), c.store ? r : a)
                << c.name << " seed " << seed << " " << std::hex << a << " " << b;
            ASSERT_EQ(s.regs().ccr, want)
                << c.name << " seed " << seed << " " << std::hex << a << " " << b;
        }
    }
}

class AluTestX : public SimTest {
  protected:
    // The extended-carry forms belong to the S12X instruction set, so the fixture names an S12X
    // part.
    AluTestX() : SimTest(2, "MC9S12XDP512") {}
};

// The extended-precision forms add or subtract the carry and keep Z only while every part was 0.
TEST_F(AluTestX, ExtendedPrecisionChainsCarryAndZero) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint16_t d_in;
        uint8_t ccr_in;
        uint16_t d_out;
        uint8_t ccr_out;
    };
    // An incoming Z stands for the lower words of a longer number having been zero. A zero result
    // keeps it and a nonzero one clears it, but nothing sets it again, so after the last word Z
    // describes the whole number.
    const Case cases[] = {
        {{0x18, 0xC3, 0x00, 0x01}, 0x1234, 0xD1, 0x1236, 0xD0},  // ADED #1 with C
        {{0x18, 0xC3, 0xFF, 0xFF}, 0x0001, 0xD4, 0x0000, 0xD5},  // 1 + 0xFFFF: Z kept, C
        {{0x18, 0xC3, 0xFF, 0xFF}, 0x0001, 0xD0, 0x0000, 0xD1},  // Z was clear: stays clear
        {{0x18, 0x83, 0x00, 0x01}, 0x1234, 0xD1, 0x1232, 0xD0},  // SBED #1 with C
        {{0x18, 0x83, 0x00, 0x00}, 0x0001, 0xD5, 0x0000, 0xD4},  // 1 - 0 - 1 = 0, Z kept
        {{0x18, 0x8C, 0x12, 0x34}, 0x1234, 0xD4, 0x1234, 0xD4},  // CPED equal, no carry
    };
    for (const Case& c : cases) {
        s.regs().set_d(c.d_in);
        s.regs().ccr = c.ccr_in;
        exec(c.bytes);
        // bytes[1] is the opcode after the 0x18 prefix, which tells the failing instruction apart
        // in the message.
        EXPECT_EQ(s.regs().d(), c.d_out) << std::hex << int(c.bytes[1]) << " " << c.d_in;
        EXPECT_EQ(s.regs().ccr, c.ccr_out) << std::hex << int(c.bytes[1]) << " " << c.d_in;
    }
}

}  // namespace
