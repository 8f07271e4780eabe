// The runtime routines, called from assembled harnesses in the simulator and
// compared with host arithmetic at their edge values.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "tests/runtime/program.h"

namespace {

using rttest::Program;

constexpr uint16_t kMark = 0x5A5A;  // X before each call; must survive it

// The kind picks the calling convention harness() emits. kBinary and kUnary pass two or one longs
// on the stack and return in Y:D, the flag kinds pass theirs the same way but return in the CCR,
// and kShiftInPlace takes its count in A and leaves the result in its operand's stack slot.
enum class Kind { kBinary, kUnary, kFlags, kFlagsUnary, kShiftInPlace };

struct Call {
    const char* routine;
    Kind kind;
    uint32_t left, right;  // right: the count in A for SHIFT32
};

std::string hex4(uint32_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "$%04X", static_cast<unsigned>(v & 0xFFFF));
    return b;
}

// One program calling every case; result k: 4 bytes Y:D (or CCR), 2 bytes X.
std::string harness(const std::vector<Call>& calls) {
    std::string s = "        export  _main, res\n        text\n_main:\n";
    for (size_t k = 0; k < calls.size(); ++k) {
        const Call& c = calls[k];
        const std::string at = "res+" + std::to_string(k * 6);
        // Pushing the low word first leaves the long big-endian on the downward-growing stack:
        // 0x12345678 goes through Y = $1234 and D = $5678 and lies in memory as 12 34 56 78.
        auto push = [&](uint32_t v) {
            s += "        ldy     #" + hex4(v >> 16) + "\n        ldd     #" + hex4(v) +
                 "\n        pshd\n        pshy\n";
        };
        const bool two = c.kind == Kind::kBinary || c.kind == Kind::kFlags;
        // The right operand goes first, so the left one is nearest the stack pointer when the call
        // is made.
        if (two) push(c.right);
        push(c.left);
        s += "        ldx     #" + hex4(kMark) + "\n";
        // A is half of D, which the pushes overwrite, so the count is loaded after them. A count
        // of -5 arrives as 0xFB, hex4 makes it "$00FB", and substr(3) leaves "FB".
        if (c.kind == Kind::kShiftInPlace)
            s += "        ldaa    #$" + hex4(c.right).substr(3) + "\n";
        s += std::string("        jsr     ") + c.routine + "\n";
        if (c.kind == Kind::kFlags || c.kind == Kind::kFlagsUnary) {
            // LEAS leaves the condition codes alone, so the arguments can be dropped before TPA
            // copies the CCR to A. An instruction that sets flags must not come between the call
            // and TPA.
            s += "        leas    " + std::string(two ? "8" : "4") + ",sp\n";
            s += "        tpa\n        staa    " + at + "\n";
        } else if (c.kind == Kind::kShiftInPlace) {
            // Popping in the reverse of the push order fetches the shifted long from its slot and
            // balances the stack at the same time.
            s += "        puly\n        puld\n        sty     " + at + "\n        std     " + at +
                 "+2\n";
        } else {
            s += "        leas    " + std::string(two ? "8" : "4") + ",sp\n";
            s += "        sty     " + at + "\n        std     " + at + "+2\n";
        }
        s += "        stx     " + at + "+4\n";
    }
    s += "        ldd     #0\n        rts\n        segment bss\nres:    ds      " +
         std::to_string(calls.size() * 6 + 2) + "\n";
    return s;
}

// For the flag kinds the CCR is the top byte of value, as the harness stores it in the slot's
// first byte.
struct Outcome {
    uint32_t value;
    uint16_t x;
};

// Runs the calls in batches, each a program of its own, and appends the outcomes in call order. An
// error cuts the list short, so callers must check its size before indexing it. steps is added to,
// not reset, so the caller starts it at zero.
std::vector<Outcome> run_calls(const std::string& name, const std::vector<Call>& calls,
                               long* steps = nullptr) {
    std::vector<Outcome> out;
    // The 625 calls of the cmp32 test make five batches of 120 and one of 25. The index of a
    // batch's first call goes into its directory name to keep the batches apart.
    for (size_t first = 0; first < calls.size(); first += 120) {
        const std::vector<Call> part(
            calls.begin() + static_cast<long>(first),
            calls.begin() + static_cast<long>(std::min(first + 120, calls.size())));
        Program p;
        rttest::build_and_run(&p, rttest::fresh_dir(name + std::to_string(first)),
                              {{"harness", harness(part)}}, {"libcc.e12", "libe.e12"});
        EXPECT_EQ(p.error, "");
        if (!p.error.empty()) return out;
        if (steps != nullptr) *steps += p.steps;
        const uint32_t res = p.symbols["res"];
        for (size_t k = 0; k < part.size(); ++k)
            out.push_back({p.quad(res + static_cast<uint32_t>(k * 6)),
                           p.word(res + static_cast<uint32_t>(k * 6 + 4))});
    }
    return out;
}

const std::vector<uint32_t> kEdges = {0,          1,          2,          3,          7,
                                      0x7F,       0x80,       0xFF,       0x100,      0x7FFF,
                                      0x8000,     0xFFFF,     0x10000,    0x12345678, 0x7FFFFFFF,
                                      0x80000000, 0x80000001, 0xFFFFFFFE, 0xFFFFFFFF, 0xDEADBEEF,
                                      0xFFFF0000, 10,         0xFFFFFFF6, 1000000,    0xFFF0BDC0};

int32_t s32(uint32_t v) { return static_cast<int32_t>(v); }

// Picks the expected value by routine name. Operands stay unsigned where they can, so overflow
// wraps modulo 2^32 instead of being undefined; an unknown name fails the test.
uint32_t host_int(const std::string& r, uint32_t a, uint32_t b) {
    if (r == "add32") return a + b;
    if (r == "sub32") return a - b;
    if (r == "and32") return a & b;
    if (r == "or32") return a | b;
    if (r == "eor32") return a ^ b;
    // The low 32 bits of a product are the same for signed and unsigned operands.
    if (r == "muls32" || r == "mulu32") return a * b;
    // Division by zero has a fixed answer: a quotient of all ones and, in modu32, the dividend as
    // remainder.
    if (r == "divu32") return b == 0 ? 0xFFFFFFFF : a / b;
    if (r == "modu32") return b == 0 ? a : a % b;
    if (r == "divs32") {
        // So -10 by 0 gives 1, and 10 by 0 gives -1.
        if (b == 0) return s32(a) < 0 ? 1 : 0xFFFFFFFF;
        // The quotient 2^31 doesn't fit in int32_t and dividing would be undefined in C++, so the
        // wrapped result is returned directly; mods32 needs the same guard.
        if (a == 0x80000000 && b == 0xFFFFFFFF) return a;
        return static_cast<uint32_t>(s32(a) / s32(b));
    }
    if (r == "mods32") {
        if (b == 0) return a;
        if (a == 0x80000000 && b == 0xFFFFFFFF) return 0;
        return static_cast<uint32_t>(s32(a) % s32(b));
    }
    if (r == "shl32") return b >= 32 ? 0 : a << b;
    if (r == "shru32") return b >= 32 ? 0 : a >> b;
    // Clamping the count to 31 fills the result with the sign bit: 0x80000000 by 255 gives
    // 0xFFFFFFFF.
    if (r == "shrs32") return static_cast<uint32_t>(s32(a) >> (b >= 32 ? 31 : b));
    ADD_FAILURE() << r;
    return 0;
}

TEST(RuntimeInteger, ArithmeticAndShiftsMatchHost) {
    const char* binops[] = {"add32",  "sub32",  "and32",  "or32",   "eor32", "muls32",
                            "mulu32", "divu32", "modu32", "divs32", "mods32"};
    std::vector<Call> calls;
    for (const char* r : binops)
        for (uint32_t a : kEdges)
            for (uint32_t b : kEdges) calls.push_back({r, Kind::kBinary, a, b});
    // 0x10000 has a zero low word, so a routine that read only 16 bits of the count would leave
    // the operand unshifted and fail.
    const uint32_t counts[] = {0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 255, 0x10000, 0xFFFFFFFF};
    for (const char* r : {"shl32", "shru32", "shrs32"})
        for (uint32_t a : kEdges)
            for (uint32_t c : counts) calls.push_back({r, Kind::kBinary, a, c});
    const std::vector<Outcome> got = run_calls("int", calls);
    ASSERT_EQ(got.size(), calls.size());
    for (size_t k = 0; k < calls.size(); ++k) {
        const Call& c = calls[k];
        EXPECT_EQ(got[k].value, host_int(c.routine, c.left, c.right))
            << c.routine << " " << std::hex << c.left << ", " << c.right;
        EXPECT_EQ(got[k].x, kMark) << c.routine << " changed X";
    }
}

TEST(RuntimeInteger, Shift32InPlaceBySignedCount) {
    std::vector<Call> calls;
    const int counts[] = {0, 1, 5, 8, 16, 31, 32, 40, 127, -1, -5, -16, -31, -32, -128};
    for (uint32_t a : {0x80000001u, 0xFFFFFFFFu, 0x12345678u})
        for (int c : counts)
            calls.push_back({"SHIFT32", Kind::kShiftInPlace, a, static_cast<uint32_t>(c & 0xFF)});
    const std::vector<Outcome> got = run_calls("shift", calls);
    ASSERT_EQ(got.size(), calls.size());
    for (size_t k = 0; k < calls.size(); ++k) {
        const int c = static_cast<int8_t>(calls[k].right);
        const uint32_t a = calls[k].left;
        // Positive counts shift right without sign fill, negative ones left: 0x12345678 by 8 gives
        // 0x00123456, by -16 gives 0x56780000. The limits come first because C++ defines these
        // shifts only for counts below 32.
        const uint32_t want = c >= 32 || c <= -32 ? 0 : c >= 0 ? a >> c : a << -c;
        EXPECT_EQ(got[k].value, want) << std::hex << a << " by " << std::dec << c;
        EXPECT_EQ(got[k].x, kMark);
    }
}

// The branches the compiler puts after a comparison, decided from the CCR.
struct Branches {
    bool eq, slt, sle, ult, ule;
};
Branches from_ccr(uint8_t ccr) {
    const bool n = ccr & sim::kCcrN, z = ccr & sim::kCcrZ, v = ccr & sim::kCcrV,
               c = ccr & sim::kCcrC;
    // Signed less is N xor V, unsigned less is C. Comparing 0x80000000 with 1 leaves 0x7FFFFFFF,
    // so N is clear and V set, which means less when signed; C is clear, so not less when
    // unsigned.
    return {z, n != v, z || (n != v), c, c || z};
}

TEST(RuntimeCompare, Cmp32SetsSignedAndUnsignedBranches) {
    std::vector<Call> calls;
    for (uint32_t a : kEdges)
        for (uint32_t b : kEdges) calls.push_back({"cmp32", Kind::kFlags, a, b});
    const std::vector<Outcome> got = run_calls("cmp", calls);
    ASSERT_EQ(got.size(), calls.size());
    for (size_t k = 0; k < calls.size(); ++k) {
        const uint32_t a = calls[k].left, b = calls[k].right;
        const Branches br = from_ccr(static_cast<uint8_t>(got[k].value >> 24));
        EXPECT_EQ(br.eq, a == b) << std::hex << a << " " << b;
        EXPECT_EQ(br.slt, s32(a) < s32(b)) << std::hex << a << " " << b;
        EXPECT_EQ(br.sle, s32(a) <= s32(b)) << std::hex << a << " " << b;
        EXPECT_EQ(br.ult, a < b) << std::hex << a << " " << b;
        EXPECT_EQ(br.ule, a <= b) << std::hex << a << " " << b;
        EXPECT_EQ(got[k].x, kMark);
    }
}

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }
float flt(uint32_t v) { return std::bit_cast<float>(v); }

// These are bit patterns, so that signed zeros, subnormals, infinities and a NaN can be listed
// exactly.
const std::vector<uint32_t> kFloats = {
    0x00000000, 0x80000000, 0x3F800000, 0xBF800000, 0x40000000, 0x3F000000, 0x40490FDB, 0xC0490FDB,
    0x3EAAAAAB, 0x4B800000, 0x4B7FFFFF, 0x3F800001, 0x7F7FFFFF, 0xFF7FFFFF, 0x00800000, 0x80800000,
    0x00000001, 0x807FFFFF, 0x00400000, 0x7F800000, 0xFF800000, 0x7FC00000, 0x4F000000, 0xCF000000,
    0x4F800000, 0x42F6E979, 0x3DCCCCCD, 0x33800000, 0x4CBEBC20, 0xCEFFFFFF};

uint32_t host_float(const std::string& r, uint32_t a, uint32_t b) {
    float x = flt(a), y = flt(b), z = 0;
    if (r == "addf") z = x + y;
    if (r == "subf") z = x - y;
    if (r == "mulf") z = x * y;
    if (r == "divf") z = x / y;
    // The sign and payload of a computed NaN differ between hosts, so any NaN becomes the one
    // pattern the routines must return.
    return std::isnan(z) ? 0x7FC00000 : bits(z);
}

TEST(RuntimeFloat, ArithmeticRoundsLikeTheHost) {
    std::vector<Call> calls;
    for (const char* r : {"addf", "subf", "mulf", "divf"})
        for (uint32_t a : kFloats)
            for (uint32_t b : kFloats) calls.push_back({r, Kind::kBinary, a, b});
    long steps = 0;
    const std::vector<Outcome> got = run_calls("float", calls, &steps);
    ASSERT_EQ(got.size(), calls.size());
    for (size_t k = 0; k < calls.size(); ++k) {
        const Call& c = calls[k];
        // Comparing bits rather than floats makes the sign of a zero count and lets a NaN match
        // itself.
        EXPECT_EQ(got[k].value, host_float(c.routine, c.left, c.right))
            << c.routine << " " << std::hex << c.left << ", " << c.right;
        EXPECT_EQ(got[k].x, kMark);
    }
}

TEST(RuntimeFloat, CompareAndTest) {
    std::vector<Call> calls;
    for (uint32_t a : kFloats)
        for (uint32_t b : kFloats) calls.push_back({"cmpf", Kind::kFlags, a, b});
    for (uint32_t a : kFloats) calls.push_back({"tstf", Kind::kFlagsUnary, a, 0});
    const std::vector<Outcome> got = run_calls("fcmp", calls);
    ASSERT_EQ(got.size(), calls.size());
    for (size_t k = 0; k < calls.size(); ++k) {
        const float x = flt(calls[k].left), y = flt(calls[k].right);
        const Branches br = from_ccr(static_cast<uint8_t>(got[k].value >> 24));
        if (calls[k].kind == Kind::kFlagsUnary) {
            EXPECT_EQ(br.eq, x == 0.0f) << std::hex << calls[k].left;
            continue;
        }
        EXPECT_EQ(br.eq, x == y) << std::hex << calls[k].left << " " << calls[k].right;
        // Z was already found clear above, so with N xor V and C clear too, the less-or-equal
        // branches aren't taken either.
        if (std::isnan(x) || std::isnan(y)) {  // unordered counts as greater
            EXPECT_FALSE(br.slt || br.ult);
            continue;
        }
        EXPECT_EQ(br.slt, x < y) << std::hex << calls[k].left << " " << calls[k].right;
        EXPECT_EQ(br.sle, x <= y) << std::hex << calls[k].left << " " << calls[k].right;
        // C must agree with N xor V, so signed and unsigned branches both work after cmpf.
        EXPECT_EQ(br.ult, x < y) << std::hex << calls[k].left << " " << calls[k].right;
        EXPECT_EQ(got[k].x, kMark);
    }
}

uint32_t host_ftosl(uint32_t a) {
    const float f = flt(a);
    // NaN is handled first: it fails both range comparisons and would reach the cast, which is
    // undefined for it.
    if (std::isnan(f)) return 0;
    // 2^31 is exact as a float while 0x7FFFFFFF is not, so the upper limit is tested with >=. The
    // lower one uses <, since -2^31 itself converts.
    if (f >= 2147483648.0f) return 0x7FFFFFFF;
    if (f < -2147483648.0f) return 0x80000000;
    return static_cast<uint32_t>(static_cast<int32_t>(f));
}
uint32_t host_ftoul(uint32_t a) {
    const float f = flt(a);
    if (std::isnan(f) || f <= 0.0f) return 0;
    if (f >= 4294967296.0f) return 0xFFFFFFFF;
    return static_cast<uint32_t>(f);
}

TEST(RuntimeFloat, ConversionsTruncateAndRound) {
    std::vector<Call> calls;
    std::vector<uint32_t> fl = kFloats;
    for (uint32_t v :
         {0x3FC00000u, 0xBFC00000u, 0x3F7FFFFFu, 0xBF7FFFFFu, 0x4F7FFFFFu, 0xCF000001u})
        fl.push_back(v);
    for (uint32_t a : fl) {
        calls.push_back({"ftosl", Kind::kUnary, a, 0});
        calls.push_back({"ftoul", Kind::kUnary, a, 0});
    }
    std::vector<uint32_t> ints = kEdges;
    // These need rounding or lie at its edge: 0x01000001 is halfway between two floats and goes
    // down to the even 0x01000000, while 0x01000003 goes up to 0x01000004.
    for (uint32_t v : {0x01000001u, 0x01000003u, 0x00FFFFFFu, 0x7FFFFFC0u, 0xFFFFFF81u})
        ints.push_back(v);
    for (uint32_t a : ints) {
        calls.push_back({"sltof", Kind::kUnary, a, 0});
        calls.push_back({"ultof", Kind::kUnary, a, 0});
    }
    const std::vector<Outcome> got = run_calls("conv", calls);
    ASSERT_EQ(got.size(), calls.size());
    for (size_t k = 0; k < calls.size(); ++k) {
        const std::string r = calls[k].routine;
        const uint32_t a = calls[k].left;
        const uint32_t want = r == "ftosl"   ? host_ftosl(a)
                              : r == "ftoul" ? host_ftoul(a)
                              : r == "sltof" ? bits(static_cast<float>(s32(a)))
                                             : bits(static_cast<float>(a));
        EXPECT_EQ(got[k].value, want) << r << " " << std::hex << a;
        EXPECT_EQ(got[k].x, kMark);
    }
}

}  // namespace
