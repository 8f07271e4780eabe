// Encodings, range checks, model checks and messages of single instructions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <string>

#include "tests/asm/cpu12/fake_host.h"

namespace asmcpu12::testing {
namespace {

// Checks the encoder one source line at a time, along with the mnemonic and register lookups. A
// Case pairs a line, a model and a start address with the expected bytes and messages; the
// parameterised test builds a new FakeHost from it, runs encode() and compares the three results,
// so new coverage usually means a new row in a suite. The later tests leave that path: one builds
// expected XGATE words from a second table, others call the lookups directly, and the last feeds
// pseudo-random operands to the encoder and checks that a failure leaves a message. Expected texts
// must match exactly, including letter case.
struct Case {
    // One of kS12, kX and kXG. Legality depends on it: "addx #1" gives 18 8B 00 01 on kX but an
    // error and no bytes on kS12.
    int model;
    // Address of the instruction's first byte, which is also the value of '*'. It matters for
    // relative operands; rows with other operands mostly leave it 0.
    int32_t loc;
    const char* line;
    // Uppercase hex pairs with one space between them, or "" when nothing is emitted. Bytes and an
    // error can go together: "ldaa #300" expects 86 2C, the low byte of 0x12C, as well as the
    // truncation error.
    const char* bytes;
    // FakeHost keeps the first error of a line, so a follow-up error would not show up here.
    const char* error;    // "" for none
    // FakeHost joins warnings without a separator, so an unexpected second warning changes this
    // text and fails the row.
    const char* warning;  // "" for none
};

// Holds no state of its own; the suites below all instantiate the one test body on it, and the
// suite name shows up in the name of a failing test.
class EncoderCases : public ::testing::TestWithParam<Case> {};

// A new host for each row keeps messages and location from leaking into the next one. EXPECT
// instead of ASSERT lets a bad row report wrong bytes, error and warning in one run.
TEST_P(EncoderCases, Encodes) {
    const Case& c = GetParam();
    FakeHost h;
    h.model_ = c.model;
    h.loc_ = c.loc;
    // The operands of the rows rely on these values: L1000 is even and serves as the usual branch
    // target, odd is there for the misaligned XGATE branch, and fwd also counts as a forward
    // reference.
    h.symbols = {{"L1000", 0x1000}, {"odd", 0x1001}, {"fwd", 0x1010}};
    h.forward = {{"fwd", 1}};
    // Has to come before the two message checks, because encode() clears the host's messages and
    // then fills them.
    EXPECT_EQ(encode(h, c.line), c.bytes) << c.line;
    EXPECT_EQ(h.errors, c.error) << c.line;
    EXPECT_EQ(h.warnings, c.warning) << c.line;
}

// Model numbers as the host reports them. The CPU12 models 1 and 2 share one mnemonic table and
// differ in what they accept; 3 selects the XGATE table.
constexpr int kS12 = 1, kX = 2, kXG = 3;

// Indexed postbytes and the general formats.
INSTANTIATE_TEST_SUITE_P(
    Indexed, EncoderCases,
    ::testing::Values(
        Case{kS12, 0, "ldaa 0,X", "A6 00", "", ""}, Case{kS12, 0, "ldaa 15,Y", "A6 4F", "", ""},
        Case{kS12, 0, "ldaa -16,SP", "A6 90", "", ""},
        Case{kS12, 0, "ldaa 16,X", "A6 E0 10", "", ""},
        Case{kS12, 0, "ldaa -17,X", "A6 E1 EF", "", ""},
        Case{kS12, 0, "ldaa 256,X", "A6 E2 01 00", "", ""},
        Case{kS12, 0, "ldaa ,X", "A6 00", "", ""}, Case{kS12, 0, "ldaa 1,+X", "A6 20", "", ""},
        Case{kS12, 0, "ldaa 8,X+", "A6 37", "", ""}, Case{kS12, 0, "ldaa 1,-X", "A6 2F", "", ""},
        Case{kS12, 0, "ldaa 8,SP-", "A6 B8", "", ""},
        Case{kS12, 0, "ldaa 9,X+", "", "Syntax Error", ""},
        Case{kS12, 0, "ldaa 1,PC+", "", "Syntax Error", ""},
        Case{kS12, 0, "ldaa 1,+X+", "", "Syntax Error", ""},
        Case{kS12, 0, "ldaa A,X", "A6 E4", "", ""}, Case{kS12, 0, "ldaa B,Y", "A6 ED", "", ""},
        Case{kS12, 0, "ldaa D,SP", "A6 F6", "", ""}, Case{kS12, 0, "ldaa [D,X]", "A6 E7", "", ""},
        Case{kS12, 0, "ldaa [A,X]", "", "Syntax Error", ""},
        Case{kS12, 0, "ldaa [10,Y]", "A6 EB 00 0A", "", ""},
        Case{kS12, 0, "ldaa [1,X+]", "", "Syntax Error", ""},
        Case{kS12, 0, "ldaa 5,PC", "A6 C5", "", ""},
        Case{kS12, 0, "ldaa fwd,X", "A6 E2 10 10", "", ""},
        Case{kS12, 0, "ldaa 70000,X", "A6 E2 11 70", "Word sized operand/data truncated", ""},
        Case{kS12, 0, "ldaa 2,Q", "", "Syntax Error", ""}));

// PC-relative offsets count from the address after the postbyte and its offset bytes: the next
// instruction for loads and stores, not for the bit, move and CALL instructions. BRSET and BRCLR
// with a 16-bit offset count from the end of the instruction.
INSTANTIATE_TEST_SUITE_P(
    PcRelative, EncoderCases,
    ::testing::Values(Case{kS12, 0x1000, "ldaa L1000,PCR", "A6 DE", "", ""},
                      Case{kS12, 0x0FF0, "ldaa L1000,PCR", "A6 CE", "", ""},
                      Case{kS12, 0x0F00, "ldaa L1000,PCR", "A6 F8 FD", "", ""},
                      Case{kS12, 0x10F0, "ldaa L1000,PCR", "A6 F9 0D", "", ""},
                      Case{kS12, 0x0100, "ldaa L1000,PCR", "A6 FA 0E FC", "", ""},
                      Case{kS12, 0x1000, "ldaa [L1000,PCR]", "A6 FB FF FC", "", ""},
                      Case{kS12, 0x1000, "ldx L1000,PCR", "EE DE", "", ""},
                      Case{kX, 0x1000, "ldy L1000,PCR", "ED DE", "", ""},
                      Case{kX, 0x1000, "gldaa L1000,PCR", "18 A6 DD", "", ""},
                      Case{kS12, 0x1000, "leax L1000,PCR", "1A DE", "", ""},
                      Case{kS12, 0x1000, "jmp L1000,PCR", "05 DE", "", ""},
                      Case{kS12, 0x1000, "inc L1000,PCR", "62 DE", "", ""},
                      Case{kS12, 0x1001, "bset L1000,PCR,#1", "0C DD 01", "", ""},
                      Case{kS12, 0x0F00, "bclr L1000,PCR,#1", "0D F8 FD 01", "", ""},
                      Case{kS12, 0x10F0, "bset L1000,PCR,#1", "0C F9 0D 01", "", ""},
                      Case{kS12, 0x0100, "bset L1000,PCR,#1", "0C FA 0E FC 01", "", ""},
                      Case{kX, 0x1000, "btas L1000,PCR,#1", "18 37 DD 01", "", ""},
                      Case{kS12, 0x1000, "brset L1000,PCR,#1,*", "0E DE 01 FC", "", ""},
                      Case{kS12, 0x0F00, "brclr L1000,PCR,#1,*", "0F F8 FD 01 FB", "", ""},
                      Case{kS12, 0x0100, "brset L1000,PCR,#1,*", "0E FA 0E FA 01 FA", "", ""},
                      Case{kS12, 0x1000, "movb #1,L1000,PCR", "18 08 DD 01", "", ""},
                      Case{kS12, 0x1000, "movw #1,L1000,PCR", "18 00 DD 00 01", "", ""},
                      Case{kS12, 0x1000, "movw $2000,L1000,PCR", "18 01 DD 20 00", "", ""},
                      Case{kS12, 0x1000, "movb L1000,PCR,$2000", "18 0D DD 20 00", "", ""},
                      Case{kS12, 0x1000, "movb L1000,PCR,L1000,PCR", "18 0A DD DC", "", ""},
                      Case{kX, 0x0F00, "movb #1,L1000,PCR", "18 08 F8 FC 01", "", ""},
                      Case{kX, 0x0100, "movw L1000,PCR,L1000,PCR", "18 02 FA 0E FB FA 0E F8", "",
                           ""},
                      Case{kS12, 0x1000, "call L1000,PCR,1", "4B DE 01", "", ""},
                      Case{kS12, 0x1000, "ldaa 1,PCR+", "", "Syntax Error", ""}));

// Without '<' an address takes the 16-bit form even when it is small: "ldaa $40" gives B6 00 40,
// while "ldaa <$40" gives 96 40. A value too wide for its field is cut to the low bits and
// reported, so <$140 still emits 40. An instruction without a direct form, such as inc, falls back
// to the extended one with a warning instead of an error. Rows that break the addressing rules or
// the model expect no bytes at all.
INSTANTIATE_TEST_SUITE_P(
    General, EncoderCases,
    ::testing::Values(Case{kS12, 0, "ldaa #$12", "86 12", "", ""},
                      Case{kS12, 0, "ldd #$1234", "CC 12 34", "", ""},
                      Case{kS12, 0, "ldaa <$40", "96 40", "", ""},
                      Case{kS12, 0, "ldaa $1234", "B6 12 34", "", ""},
                      Case{kS12, 0, "ldaa $40", "B6 00 40", "", ""},
                      Case{kS12, 0, "ldaa <$140", "96 40", "8-bit direct-page offset truncated",
                           ""},
                      Case{kS12, 0, "ldaa #300", "86 2C", "Word sized operand/data truncated", ""},
                      Case{kS12, 0, "ldaa #$12]", "", "Syntax Error", ""},
                      Case{kX, 0, "addx #1", "18 8B 00 01", "", ""},
                      Case{kX, 0, "gstaa <$40", "18 5A 40", "", ""},
                      Case{kS12, 0, "staa #1", "", "Illegal Addressing Mode", ""},
                      Case{kS12, 0, "addx #1", "", "Invalid instruction for this model", ""},
                      Case{kS12, 0, "aslx", "", "Invalid instruction for this model", ""},
                      Case{kS12, 0, "gldaa $1000", "", "Invalid instruction for this model", ""},
                      Case{kS12, 0, "inc <$40", "72 00 40", "",
                           "Direct Page is not allowed, substituting with extended mode"},
                      Case{kX, 0, "aslw 0,X", "18 68 00", "", ""},
                      Case{kX, 0, "clrw $1234", "18 79 12 34", "", ""},
                      Case{kS12, 0, "inc #1", "", "Illegal Addressing Mode", ""},
                      Case{kS12, 0, "andcc #$FE", "10 FE", "", ""},
                      Case{kS12, 0, "orcc $10", "", "Illegal addressing mode", ""},
                      Case{kS12, 0, "nop", "A7", "", ""}, Case{kS12, 0, "xgdx", "B7 C5", "", ""}));

// Displacements count from the end of the instruction: "bra *" is two bytes long, so 0x1000 -
// 0x1002 = -2 gives FE, and the four-byte lbra gives FFFC. From 0x0F7F the distance is 0x7F, the
// largest that fits in 8 bits; from 0x0F00 it is 0xFE, which is reported as truncated. The loop
// instructions have nine bits, with the sign in bit 4 of the postbyte: at 0x10FD the distance to
// L1000 is 0x1000 - 0x1100 = -256, so the postbyte is 14 and the low byte 00.
INSTANTIATE_TEST_SUITE_P(
    Branches, EncoderCases,
    ::testing::Values(Case{kS12, 0x1000, "bra *", "20 FE", "", ""},
                      Case{kS12, 0x1000, "bra L1000", "20 FE", "", ""},
                      Case{kS12, 0x0F00, "bra L1000", "20 FE", "8-bit displacement truncated", ""},
                      Case{kS12, 0x0F7F, "bra L1000", "20 7F", "", ""},
                      Case{kS12, 0x1000, "bra #1", "", "Illegal addressing mode", ""},
                      Case{kS12, 0x1000, "lbra L1000", "18 20 FF FC", "", ""},
                      Case{kS12, 0x1000, "dbne A,*", "04 30 FD", "", ""},
                      Case{kS12, 0x1000, "ibeq sp,L1000", "04 97 FD", "", ""},
                      Case{kS12, 0x0F03, "tbne X,L1000", "04 65 FA", "", ""},
                      Case{kS12, 0x0E00, "dbeq D,L1000", "04 04 FD", "9-bit displacement truncated",
                           ""},
                      Case{kS12, 0x10FD, "dbeq D,L1000", "04 14 00", "", ""},
                      Case{kS12, 0x1000, "dbeq CCR,*", "", "Syntax Error", ""}));

// Commas separate the two operands and also sit inside indexed ones, so "2,X,4,Y" must split into
// 2,X and 4,Y, giving postbytes 02 and 44. Emission order can differ from source order: the
// postbyte goes first even if the other operand was written first, as in "movb #1,4,Y" with 44
// before 01. A direct destination is widened, <$20 becoming 00 20. Model 1 takes only indexed
// forms that fit in the postbyte, so 100,X is refused there, while model 2 encodes it as E0 64.
INSTANTIATE_TEST_SUITE_P(
    Moves, EncoderCases,
    ::testing::Values(
        Case{kS12, 0, "movb #5,$1000", "18 0B 05 10 00", "", ""},
        Case{kS12, 0, "movw #$1234,$1000", "18 03 12 34 10 00", "", ""},
        Case{kS12, 0, "movw 2,X,4,Y", "18 02 02 44", "", ""},
        Case{kS12, 0, "movb #1,4,Y", "18 08 44 01", "", ""},
        Case{kS12, 0, "movw $1000,$2000", "18 04 10 00 20 00", "", ""},
        Case{kS12, 0, "movb $1000,1,X+", "18 09 30 10 00", "", ""},
        Case{kS12, 0, "movb 1,X+,<$20", "18 0D 30 00 20", "", ""},
        Case{kS12, 0, "movb 100,X,$1000", "", "Source mode illegal for HCS12", ""},
        Case{kS12, 0, "movb $1000,100,X", "", "Destination mode illegal for HCS12", ""},
        Case{kS12, 0, "movb $1000,[D,X]", "", "Destination mode illegal for HCS12", ""},
        Case{kX, 0, "movb 100,X,$1000", "18 0D E0 64 10 00", "", ""},
        Case{kX, 0, "movw [D,X],1000,Y", "18 02 E7 EA 03 E8", "", ""},
        Case{kS12, 0, "movb $1000,#1", "", "Illegal destination operand", ""},
        Case{kS12, 0, "movb $1000", "", "Bad operand syntax", ""}));

// The postbyte after B7 holds the source in its high nibble and the destination in the low one,
// and EXG adds 0x80: "exg D,X" is 0x80 | 4 << 4 | 5 = C5. The half registers such as XH exist on
// model 2 only. The same text can also encode differently: "sex D,X" is B7 45 on model 1 and B7 4D
// on model 2, so a change to one model's codes needs a check against the other's rows.
INSTANTIATE_TEST_SUITE_P(
    Transfers, EncoderCases,
    ::testing::Values(
        Case{kS12, 0, "tfr A,B", "B7 01", "", ""}, Case{kS12, 0, "exg D,X", "B7 C5", "", ""},
        Case{kS12, 0, "sex A,D", "B7 04", "", ""}, Case{kS12, 0, "sex D,X", "B7 45", "", ""},
        Case{kS12, 0, "sex X,D", "", "Illegal register combination", ""},
        Case{kS12, 0, "tfr PC,X", "", "Bad Register(s)", ""},
        Case{kS12, 0, "tfr A,XH", "", "Bad Register(s)", ""},
        Case{kX, 0, "tfr A,XH", "B7 0D", "", ""}, Case{kX, 0, "tfr A,D", "B7 0C", "", ""},
        Case{kX, 0, "tfr YH,A", "B7 68", "", ""}, Case{kX, 0, "tfr SPH,A", "B7 78", "", ""},
        Case{kX, 0, "exg YH,A", "B7 E8", "", ""}, Case{kX, 0, "exg SPH,A", "B7 F8", "", ""},
        Case{kX, 0, "exg XL,B", "B7 D9", "", ""},
        Case{kX, 0, "exg XL,A", "", "Illegal register combination", ""},
        Case{kX, 0, "sex D,X", "B7 4D", "", ""},
        Case{kX, 0, "sex X,D", "", "Illegal register combination", ""}));

// The mask follows the address bytes, and the displacement of BRSET and BRCLR comes last. It
// counts from the end of the whole instruction, so it changes with the operand size: "brclr
// 0,X,#1,*" has four bytes and ends in FC (-4), while the 1000,Y row has six and ends in FA (-6).
// CALL takes a page byte except with the [D,X] and [100,Y] forms. The table and MAXA rows limit
// the addressing: "etbl 2,X" fits in the postbyte, but 100,X needs an extra offset byte and is
// refused.
INSTANTIATE_TEST_SUITE_P(
    BitsCallsAndOthers, EncoderCases,
    ::testing::Values(
        Case{kS12, 0, "bset $1000,#$80", "1C 10 00 80", "", ""},
        Case{kS12, 0, "bset <$40,#1", "4C 40 01", "", ""},
        Case{kS12, 0, "bset <$140,#1", "4C 40 01", "8-bit direct-page offset truncated", ""},
        Case{kS12, 0, "bset $40,#1", "1C 00 40 01", "", ""},
        Case{kS12, 0, "bclr 100,X,#3", "0D E0 64 03", "", ""},
        Case{kS12, 0, "bclr 1000,Y,#3", "0D EA 03 E8 03", "", ""},
        Case{kS12, 0x1000, "brclr 0,X,#1,*", "0F 00 01 FC", "", ""},
        Case{kS12, 0x1000, "brset <$40,#1,*", "4E 40 01 FC", "", ""},
        Case{kS12, 0x1000, "brclr 1000,Y,#$80,*", "0F EA 03 E8 80 FA", "", ""},
        Case{kX, 0, "btas <$40,#1", "18 35 40 01", "", ""},
        Case{kX, 0, "btas 2,X,#1", "18 37 02 01", "", ""},
        Case{kS12, 0, "btas 2,X,#1", "", "Invalid instruction for this model", ""},
        Case{kS12, 0, "bset $1000", "", "Bad operand syntax", ""},
        Case{kS12, 0, "call $1234,3", "4A 12 34 03", "", ""},
        Case{kS12, 0, "call 4,X,3", "4B 04 03", "", ""},
        Case{kS12, 0, "call 1000,X,2", "4B E2 03 E8 02", "", ""},
        Case{kS12, 0, "call B,SP,3", "4B F5 03", "", ""},
        Case{kS12, 0, "call [D,X]", "4B E7", "", ""},
        Case{kS12, 0, "call [100,Y]", "4B EB 00 64", "", ""},
        Case{kS12, 0, "call [D,PC]", "", "Bad operand syntax", ""},
        Case{kS12, 0, "emacs $1234", "18 12 12 34", "", ""},
        Case{kS12, 0, "etbl 2,X", "18 3F 02", "", ""},
        Case{kS12, 0, "etbl 100,X", "", "Illegal Addressing Mode", ""},
        Case{kS12, 0, "maxa [D,Y]", "18 18 EF", "", ""},
        Case{kS12, 0, "maxa $1000", "", "Illegal Addressing Mode", ""},
        Case{kS12, 0, "tbl 3,Y", "18 3D 43", "", ""},
        Case{kS12, 0, "tbl 30,Y", "", "Illegal Adressing Mode", ""},
        Case{kS12, 0, "leax 2,X+", "1A 31", "", ""},
        Case{kS12, 0, "leas [D,X]", "", "Illegal Addressing Mode", ""},
        Case{kS12, 0, "jsr <$40", "17 40", "", ""}, Case{kS12, 0, "jmp <$40", "06 00 40", "", ""},
        Case{kS12, 0, "jsr [D,X]", "15 E7", "", ""}, Case{kS12, 0, "trap #$30", "18 30", "", ""},
        Case{kS12, 0, "trap #$20", "18 20", "", "Unrecognized trap vector"},
        Case{kS12, 0, "trap $30", "", "Illegal Adressing Mode", ""}));

// Branch distances are in words, counted from the address after the branch: at 0x11FE beq gets
// (0x1000 - 0x1200) / 2 = -256, the lowest nine-bit value, and one word further at 0x1200 it is
// reported as too long. BRA has ten bits, so its limits are -512 and 511. A 16-bit immediate
// becomes two instructions, low half first: "add R1,#$1234" is ADDL with 34 and then ADDH with 12;
// adc and bfext refuse it. Small counts wrap with a warning: 17 becomes 1 for a shift, 33 becomes
// 1 for an offset, 9 becomes 1 for csem.
INSTANTIATE_TEST_SUITE_P(
    Xgate, EncoderCases,
    ::testing::Values(
        Case{kXG, 0, "addl R1,#$12", "E1 12", "", ""},
        Case{kXG, 0, "addl R1,#$123", "E1 23", "", "8-bit immediate value truncated"},
        Case{kXG, 0, "addl R1,R2", "", "Immediate operand expected", ""},
        Case{kXG, 0, "addl #1,#2", "", "Register expected", ""},
        Case{kXG, 0, "addl R1 #2", "", "Comma expected", ""},
        Case{kXG, 0, "add R1,R2,R3", "19 4E", "", ""},
        Case{kXG, 0, "add R1,R2,R3)", "", "Extra characters in operand", ""},
        Case{kXG, 0, "add R1,#$1234", "E1 34 E9 12", "", ""},
        Case{kXG, 0, "sub R2,#$1234", "C2 34 CA 12", "", ""},
        Case{kXG, 0, "adc R1,#$1234", "", "Illegal adressing mode", ""},
        Case{kXG, 0, "bfext R1,#$1234", "", "Illegal adressing mode", ""},
        Case{kXG, 0, "ldw R1,#$1234", "F1 34 F9 12", "", ""},
        Case{kXG, 0, "cmp R1,#$1234", "D1 34 D9 12", "", ""},
        Case{kXG, 0x1000, "bra L1000", "3F FF", "", ""},
        Case{kXG, 0x1000, "bls L1000", "33 FF", "", ""},
        Case{kXG, 0x1000, "bhi L1000", "31 FF", "", ""},
        Case{kXG, 0x1000, "bra odd", "3F FF", "Branch to misaligned instruction", ""},
        Case{kXG, 0x11FE, "beq L1000", "27 00", "", ""},
        Case{kXG, 0x1200, "beq L1000", "26 FF", "Branch to long", ""},
        Case{kXG, 0x0E00, "bne L1000", "24 FF", "", ""},
        Case{kXG, 0x0DFE, "bne L1000", "25 00", "Branch to long", ""},
        Case{kXG, 0x13FE, "bra L1000", "3E 00", "", ""},
        Case{kXG, 0x1400, "bra L1000", "3D FF", "Branch to long", ""},
        Case{kXG, 0x0C00, "bra L1000", "3D FF", "", ""}, Case{kXG, 0, "lsl R1,#3", "09 3C", "", ""},
        Case{kXG, 0, "lsl R1,R2", "09 54", "", ""},
        Case{kXG, 0, "lsl R1,#17", "09 1C", "", "Operand out of range, truncated"},
        Case{kXG, 0, "bffo R1,R2", "09 50", "", ""},
        Case{kXG, 0, "bffo R1,#2", "", "Illegal adressing mode", ""},
        Case{kXG, 0, "ldb R1,(R2,#31)", "41 5F", "", ""},
        Case{kXG, 0, "ldb R1,(R2,#33)", "41 41", "", "Operand out of range, truncated"},
        Case{kXG, 0, "stw R3,(R4,R5+)", "7B 95", "", ""},
        Case{kXG, 0, "ldw R3,(R4,-R5)", "6B 96", "", ""},
        Case{kXG, 0, "stb R3,(R4,R5)", "73 94", "", ""},
        Case{kXG, 0, "stb #1,(R4,R5)", "", "Register expected", ""},
        Case{kXG, 0, "stb R1,(R4,R5", "", "Syntax error", ""},
        Case{kXG, 0, "tfr R1,CCR", "01 F8", "", ""}, Case{kXG, 0, "tfr CCR,R2", "02 F9", "", ""},
        Case{kXG, 0, "tfr R1,PC", "01 FA", "", ""},
        Case{kXG, 0, "tfr R1,R2", "", "Invalid register", ""},
        Case{kXG, 0, "cmp R1,R2", "18 28", "", ""}, Case{kXG, 0, "cpc R1,R2", "18 29", "", ""},
        Case{kXG, 0, "mov R1,R2", "11 0A", "", ""}, Case{kXG, 0, "neg R3", "1B 0C", "", ""},
        Case{kXG, 0, "neg R3,R4", "1B 10", "", ""}, Case{kXG, 0, "tst R4", "18 80", "", ""},
        Case{kXG, 0, "csem #2", "02 F0", "", ""},
        Case{kXG, 0, "csem #9", "01 F0", "", "Operand out of range, truncated"},
        Case{kXG, 0, "csem R3", "03 F1", "", ""}, Case{kXG, 0, "ssem R3", "03 F3", "", ""},
        Case{kXG, 0, "jal R1", "01 F6", "", ""}, Case{kXG, 0, "jal #1", "", "Illegal operand", ""},
        Case{kXG, 0, "sif", "03 00", "", ""}, Case{kXG, 0, "sif R2", "02 F7", "", ""},
        Case{kXG, 0, "sif #2", "", "Illegal operand", ""}, Case{kXG, 0, "brk", "00 00", "", ""},
        Case{kXG, 0, "rts", "02 00", "", ""}));

// Every XGATE mnemonic of each format, with one operand form, against its own opcode word; the
// table holds these rows and no others.
TEST(XgateTable, EveryMnemonicOfEachFormat) {
    // Expected counterpart of a kXgateRows entry, written out by hand so that the encoder's table
    // is not checked against itself.
    struct Row {
        const char* name;
        uint16_t opcode;
        // Selects the operand form below and must equal the format in the encoder's table, which
        // the last loop of this test compares.
        int format;
    };
    // The opcode is the instruction word with its operand bits clear, so one value can appear more
    // than once: neg, tst and cmp all hold 0x1800, and their operand layouts tell them apart.
    const Row rows[] = {
        {"brk", 0x0000, 30},    {"nop", 0x0100, 30},    {"rts", 0x0200, 30},
        {"andl", 0x8000, 31},   {"andh", 0x8800, 31},   {"addl", 0xE000, 31},
        {"addh", 0xE800, 31},   {"bitl", 0x9000, 31},   {"bith", 0x9800, 31},
        {"cmpl", 0xD000, 31},   {"cpch", 0xD800, 31},   {"ldl", 0xF000, 31},
        {"ldh", 0xF800, 31},    {"orl", 0xA000, 31},    {"orh", 0xA800, 31},
        {"subl", 0xC000, 31},   {"subh", 0xC800, 31},   {"xnorl", 0xB000, 31},
        {"xnorh", 0xB800, 31},  {"and", 0x1000, 32},    {"add", 0x1802, 32},
        {"adc", 0x1803, 32},    {"bfext", 0x6003, 32},  {"bfins", 0x6803, 32},
        {"bfinsi", 0x7003, 32}, {"bfinsx", 0x7803, 32}, {"or", 0x1002, 32},
        {"sub", 0x1800, 32},    {"sbc", 0x1801, 32},    {"xnor", 0x1003, 32},
        {"bcc", 0x2000, 33},    {"bcs", 0x2200, 33},    {"bne", 0x2400, 33},
        {"beq", 0x2600, 33},    {"bpl", 0x2800, 33},    {"bmi", 0x2A00, 33},
        {"bvc", 0x2C00, 33},    {"bvs", 0x2E00, 33},    {"bhi", 0x3000, 33},
        {"bls", 0x3200, 33},    {"bge", 0x3400, 33},    {"blt", 0x3600, 33},
        {"bgt", 0x3800, 33},    {"ble", 0x3A00, 33},    {"bra", 0x3C00, 33},
        {"asr", 0x0801, 34},    {"bffo", 0x0800, 34},   {"csl", 0x0802, 34},
        {"csr", 0x0803, 34},    {"lsl", 0x0804, 34},    {"lsr", 0x0805, 34},
        {"rol", 0x0806, 34},    {"ror", 0x0807, 34},    {"sif", 0x0000, 35},
        {"csem", 0x00F0, 36},   {"jal", 0x00F6, 36},    {"par", 0x00F5, 36},
        {"ssem", 0x00F2, 36},   {"sex", 0x00F4, 36},    {"ldb", 0x4000, 37},
        {"stb", 0x5000, 37},    {"stw", 0x5800, 37},    {"tfr", 0x00F8, 38},
        {"ldw", 0x4800, 39},    {"cmp", 0x1800, 40},    {"cpc", 0x1801, 40},
        {"mov", 0x1002, 40},    {"neg", 0x1800, 40},    {"tst", 0x1800, 40},
    };
    // Returns operand text for the row's format and stores the full expected word through the
    // pointer. Registers are numbered differently within a form, so swapped fields would change
    // the word.
    auto form = [](const Row& r, uint16_t* word) -> const char* {
        const uint16_t op = r.opcode;
        const std::string n = r.name;
        switch (r.format) {
            case 30:
                *word = op;
                return "";
            // The register sits at bit 8 and the immediate in the low byte: andl 0x8000 becomes
            // 0x8112.
            case 31:
                *word = op | 1 << 8 | 0x12;
                return "R1,#$12";
            // Three registers at bits 8, 5 and 2: add 0x1802 | 0x100 | 0x40 | 0x0C = 0x194E.
            case 32:
                *word = op | 1 << 8 | 2 << 5 | 3 << 2;
                return "R1,R2,R3";
            // The branch is placed at its own target, so the distance is -1 word: all ones in ten
            // bits for bra and in nine for the conditional branches, for example bcc 0x21FF.
            case 33:
                *word = op | (n == "bra" ? 0x3FF : 0x1FF);
                return "L1000";
            // 0x10 marks a count taken from a register; the immediate form sets 8 instead, as in
            // "lsl R1,#3" with 09 3C.
            case 34:
                *word = op | 1 << 8 | 2 << 5 | 0x10;
                return "R1,R2";
            // The opcode of the row belongs to sif without an operand, so the word for the
            // register form is built without it.
            case 35:
                *word = 2 << 8 | 0xF7;
                return "R2";
            // For csem and ssem the opcode is that of the immediate form, and the register form is
            // one higher: "csem R3" is 0x03F1. The others take the register without that change.
            case 36:
                *word = op | 3 << 8 | (n == "csem" || n == "ssem" ? 1 : 0);
                return "R3";
            // Both formats take a base register and a five-bit offset, so ldb gives 0x4143. Format
            // 39, used by ldw, also accepts a 16-bit immediate, which the Xgate suite covers.
            case 37:
            case 39:
                *word = op | 1 << 8 | 2 << 5 | 3;
                return "R1,(R2,#3)";
            // One register at bit 8; CCR itself adds no bits, since 0x00F8 already stands for the
            // move to it.
            case 38:
                *word = op | 1 << 8;
                return "R1,CCR";
            // cmp and cpc have no destination, so their registers move down to bits 5 and 2:
            // 0x1800 | 0x20 | 0x08 = 0x1828. The others keep the destination at bit 8 and put the
            // source at bit 2, so mov gives 0x110A.
            default:
                *word = n == "cmp" || n == "cpc" ? op | 1 << 5 | 2 << 2 : op | 1 << 8 | 2 << 2;
                return "R1,R2";
        }
    };
    for (const Row& r : rows) {
        FakeHost h;
        h.model_ = kXG;
        // Must equal the address of L1000, or the -1 word distance that format 33 expects is
        // wrong.
        h.loc_ = 0x1000;
        h.symbols = {{"L1000", 0x1000}};
        uint16_t word = 0;
        // form() also fills word, so this has to run before the expected text is printed. With an
        // empty operand the line ends in a space, which the lookup and the encoder must accept.
        const std::string line = std::string(r.name) + " " + form(r, &word);
        char want[8];
        // High byte first, the order in which the host emits a word.
        std::snprintf(want, sizeof want, "%02X %02X", word >> 8, word & 0xFF);
        EXPECT_EQ(encode(h, line.c_str()), want) << line;
        EXPECT_EQ(h.errors, "") << line;
        EXPECT_EQ(h.warnings, "") << line;
    }
    // Together with the loop below this keeps the two tables in step: a table entry without a row
    // here fails the search, and a row without a table entry already failed above, because
    // encode() returns "no mnemonic".
    EXPECT_EQ(std::size(kXgateRows), std::size(rows));
    for (const AsmMnemonicRow& t : kXgateRows)
        EXPECT_TRUE(std::any_of(std::begin(rows), std::end(rows), [&](const Row& r) {
            return t.name == r.name && t.format == r.format;
        })) << t.name;
}

// A match ignores case and ends at the first character that cannot belong to a word; the reported
// length covers the mnemonic alone, so a caller can skip it and go on to the operands.
TEST(MnemonicLookup, MatchesWholeWordsOfTheModelsTable) {
    int len = 0;
    EXPECT_NE(asm_find_mnemonic("LdAa #1", 1, &len), nullptr);
    EXPECT_EQ(len, 4);
    // One letter more than ldaa, and then one less, must both fail: neither a prefix of the text
    // nor a prefix of a table name is enough.
    EXPECT_EQ(asm_find_mnemonic("ldaax", 1, &len), nullptr);
    EXPECT_EQ(asm_find_mnemonic("lda", 1, &len), nullptr);
    EXPECT_NE(asm_find_mnemonic("nop\xA0", 1, &len), nullptr);  // high bytes end a word
    // Words with no entry, including one that does not start with a letter, must give null and not
    // a neighbouring row.
    EXPECT_EQ(asm_find_mnemonic("zap", 1, &len), nullptr);
    EXPECT_EQ(asm_find_mnemonic("_x", 1, &len), nullptr);
    EXPECT_EQ(asm_find_mnemonic("ldaa", 3, &len), nullptr);  // not an XGATE mnemonic
    const AsmMnemonicRow* row = asm_find_mnemonic("bls", 3, &len);
    // ASSERT, because the next line dereferences the row.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->opcode, 0x3200);
}

// Every row is found by its own name in any case and returns itself; one more letter finds no row
// unless that longer name is a row of its own.
TEST(MnemonicLookup, EveryRowFindsItselfAndNoLongerWord) {
    // Model 2 is left out because it reads the same table as model 1.
    for (int model : {1, 3}) {
        const AsmMnemonicRow* rows = model == 3 ? kXgateRows : kCpu12Rows;
        size_t count = model == 3 ? std::size(kXgateRows) : std::size(kCpu12Rows);
        for (size_t r = 0; r < count; ++r) {
            std::string name(rows[r].name);
            std::string upper = name;
            // The cast to unsigned char keeps the argument in the range toupper is defined for.
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            int len = 0;
            // Compares addresses, not names, so two rows with the same name in one table would
            // fail here. The tab checks that it ends a word just as a space does.
            EXPECT_EQ(asm_find_mnemonic((upper + "\t#1").c_str(), model, &len), &rows[r]) << name;
            EXPECT_EQ(len, static_cast<int>(name.size())) << name;
            const AsmMnemonicRow* longer = asm_find_mnemonic((name + "q").c_str(), model, &len);
            // Null is the normal result; a non-null one must be a row spelled exactly like the
            // longer word, not the shorter row matched by its prefix.
            if (longer != nullptr) {
                EXPECT_EQ(longer->name, name + "q");
            }
        }
    }
}

// Checks token, length and value together. The model decides which names exist: "ccrw" is a
// register on 2 but not on 1, and on 3 "xh" and "a" are not registers while R3 is.
TEST(RegisterWord, WholeNamesOfTheModelOnly) {
    struct Case {
        int model;
        const char* text;
        // 0 means that the text does not start with a register name.
        int token;
        int length;
        // The register number for the XGATE names, so "R3," gives 3; 0 for the other names and on
        // failure.
        int32_t value;
    };
    // The character after the name decides: a comma, plus or bracket ends it, while a letter or
    // underscore makes it a longer word, so "spx" and "a_" are rejected whole. "r7" is accepted
    // and "r8" is not.
    const Case cases[] = {
        {1, "X,", 294, 1, 0},   {1, "Sp+", 297, 2, 0}, {1, "PCR]", 309, 3, 0},
        {1, "pc", 298, 2, 0},   {1, "ccr", 292, 3, 0}, {1, "ccrw", 0, 0, 0},
        {2, "CCRW", 305, 4, 0}, {2, "ccrwx", 0, 0, 0}, {2, "spl,", 304, 3, 0},
        {1, "a_", 0, 0, 0},     {1, "spx", 0, 0, 0},   {1, "r3", 0, 0, 0},
        {3, "R3,", 308, 2, 3},  {3, "r7", 308, 2, 7},  {3, "r8", 0, 0, 0},
        {3, "r1x", 0, 0, 0},    {3, "CCR", 292, 3, 0}, {3, "xh", 0, 0, 0},
        {3, "a", 0, 0, 0},      {0, "y", 295, 1, 0},   {0, "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Both start at 0 for each row, so a rejected name passes if the function leaves them
        // alone or sets them to 0.
        int len = 0;
        int32_t value = 0;
        EXPECT_EQ(asm_register_word(c.model, c.text, &len, &value), c.token) << c.text;
        EXPECT_EQ(len, c.length) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

}  // namespace
}  // namespace asmcpu12::testing

namespace asmcpu12::testing {
namespace {

// Random operand fields for every mnemonic of every model: no crash, no overrun (under the
// sanitizers), and a failed encoding always says why.
TEST(EncoderFuzz, EveryFailureIsReported) {
    static constexpr char kAlphabet[] = "#<>[](),+-*$0123456789ABDXYSPCRxyspcr_ \t;";
    // A fixed seed gives the same lines on each run, so a failure can be reproduced.
    uint32_t seed = 12345;
    // A linear congruential generator that relies on unsigned wraparound. The upper half is
    // returned because the low bits of such a generator repeat after short periods.
    auto next = [&]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    // One host serves all the lines, so bytes and errors must be cleared before each of them; a
    // leftover error would hide a silent failure.
    FakeHost h;
    h.symbols = {{"L", 0x1000}, {"R", 4}};
    int failures = 0;
    for (int model : {1, 2, 3}) {
        h.model_ = model;
        const AsmMnemonicRow* rows = model == 3 ? kXgateRows : kCpu12Rows;
        size_t count = model == 3 ? std::size(kXgateRows) : std::size(kCpu12Rows);
        for (size_t r = 0; r < count; ++r) {
            for (int k = 0; k < 40; ++k) {
                std::string line(rows[r].name);
                line += ' ';
                // 0 to 13 characters; 0 leaves the bare mnemonic, so missing operands are tried
                // too.
                int len = static_cast<int>(next() % 14);
                // The - 1 leaves out the terminating null, which would cut the line short.
                for (int i = 0; i < len; ++i) line += kAlphabet[next() % (sizeof kAlphabet - 1)];
                h.bytes.clear();
                h.errors.clear();
                Cpu12Encoder enc(h);
                const char* p = line.c_str();
                AsmInstruction ins;
                // ASSERT, since the encoder needs the instruction filled in here. The lookup also
                // moves p past the mnemonic.
                ASSERT_EQ(enc.asm_lookup_mnemonic(&p, &ins), 1) << line;
                while (*p == ' ') ++p;
                int rc = enc.asm_encode_instruction(p, ins);
                if (rc < 0) {
                    ++failures;
                    // A negative result without a message would leave the user with a failed line
                    // and no reason for it.
                    EXPECT_FALSE(h.errors.empty()) << "silent failure: " << line;
                }
                EXPECT_LE(h.bytes.size(), 6u) << line;
            }
        }
    }
    // Guards against an empty success: if few random lines failed, the check for a message would
    // hardly have run. Changes to the alphabet, the seed or the 40 lines per row move this count.
    EXPECT_GT(failures, 1000);
}

}  // namespace
}  // namespace asmcpu12::testing
