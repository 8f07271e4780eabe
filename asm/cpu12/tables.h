// Mnemonic tables of the CPU12/HCS12/HCS12X and of the XGATE co-processor.
//
// Each row is one mnemonic: its name, base opcode, accepted operand modes, extra bits and the
// format code that selects the encoder. Rows are grouped by first letter; lookup goes through a
// hash of the names built at compile time (encode.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace asmcpu12 {

// Operand mode bits (one bit set in a parsed operand; rows hold the accepted set).
namespace mode {
// Each constant is a single bit, so a row can list several accepted forms in one word and a check
// is one AND, as in encode_xgate's (b.mode & ins_.modes) == 0. A parsed operand must carry exactly
// one of them, because the XGATE encoder also compares with == and switches on the value; an
// operand with two bits set would fail those comparisons.
inline constexpr uint32_t IMM = 0x1;
inline constexpr uint32_t DIR = 0x2;
inline constexpr uint32_t BITOP = 0x4;  // with DIR: the rows of the bit instructions
inline constexpr uint32_t EXT = 0x8;
inline constexpr uint32_t INH = 0x10;
inline constexpr uint32_t IDX = 0x40;
inline constexpr uint32_t IDX1 = 0x80;
inline constexpr uint32_t IDX2 = 0x100;
inline constexpr uint32_t D_IDX = 0x200;     // [D,r]
inline constexpr uint32_t IDX2_IND = 0x800;  // [n,r]
// Marks a row rather than an operand form: it is ORed into the accepted set beside the real modes,
// as in INH | X12 = 0x1010. Since it shares the word with them, its value must stay clear of the
// operand bits.
inline constexpr uint32_t X12 = 0x1000;      // HCS12X only
inline constexpr uint32_t XREG = 0x4000;     // XGATE register
inline constexpr uint32_t XOFF = 0x8000;     // (Rb,#offset)
// The three register-indexed modes keep the base in postbyte and the index in second_reg. They
// differ only in the two lowest bits of the word that encode_xgate builds: 0 here, 1 for XINC, 2
// for XDEC.
inline constexpr uint32_t XIDX = 0x10000;    // (Rb,Ri)
inline constexpr uint32_t XINC = 0x20000;    // (Rb,Ri+)
inline constexpr uint32_t XDEC = 0x40000;    // (Rb,-Ri)
// XCCR and XPC stand for operands that are no general register, so xgate_register returns -1 for
// them and only the kFmtXTfr case of encode_xgate accepts them.
inline constexpr uint32_t XCCR = 0x80000;
inline constexpr uint32_t XPC = 0x100000;
// 0x40 + 0x80 + 0x100 + 0x200 + 0x800 = 0xBC0, the five CPU12 indexed forms with the indirect ones
// included. The lea rows spell out IDX, IDX1 and IDX2 instead, which leaves out the two bracketed
// forms.
inline constexpr uint32_t ANY_IDX = IDX | IDX1 | IDX2 | D_IDX | IDX2_IND;
}  // namespace mode

// One instruction as the encoder sees it. The format picks the encoder branch, and that branch
// decides how opcode, modes and extra are read, so the same number in extra means different things
// under different formats. Changing a row's format therefore means checking its other fields as
// well.
struct AsmMnemonicRow {
    // A view into a string literal, which lives as long as the program, so rows own no memory and
    // can be constexpr. It must not be empty, since make_group_index reads name[0].
    std::string_view name;  // lower case; the group letter is name[0], the tail name.substr(1)
    // For the CPU12 a value above 0xFF carries two bytes, prefix first: 0x1806 is 0x18, then 0x06.
    // For XGATE it is the whole 16-bit word with the operand fields zero, so that the encoder can
    // OR registers and immediates into it; a stray bit there would corrupt a register number.
    uint16_t opcode;
    // Zero where the format's encoder checks operands by itself, as for the kFmtXImm8 rows, whose
    // case tests for mode::IMM directly. encode_xgate consults the set only for kFmtXShift,
    // kFmtXSingle and the # form of kFmtXDyadic, so editing modes on other XGATE rows changes
    // nothing there.
    uint32_t modes;
    // The meaning follows format. With kFmtXDyadic it tells apart instructions that share a base
    // word: 0 for cmp and cpc, 1 for mov, 2 for neg, 3 for tst. With kFmtXSingle, 1 lets the
    // instruction take an immediate. In the kFmtPage2 rows it is the byte after the 0x18 prefix,
    // so emacs is 0x18 0x12.
    uint32_t extra;
    uint16_t format;
};

// Format codes: the encoder a row's mnemonic takes (0-20 CPU12, 30-40 XGATE).
enum Format : uint16_t {
    // The gaps at 19 and 21 to 29 hold no format. The CPU12 and XGATE ranges do not overlap, so a
    // CPU12 code that reached encode_xgate would end in its default error and not be encoded as
    // something else.
    kFmtInherent = 0,    // one-byte inherent
    kFmtInherent2 = 1,   // two-byte inherent
    kFmtGeneral = 2,     // immediate, direct, extended, indexed
    kFmtBranch = 3,      // short branch
    kFmtLongBranch = 4,  // long branch
    kFmtLoop = 5,        // DBEQ ... TBNE
    kFmtMemory = 6,      // memory operand (extended or indexed)
    kFmtCcr = 7,         // immediate to CCR
    kFmtCall = 8,        // CALL
    kFmtPage2 = 9,       // page-2 extended arithmetic
    kFmtMoveByte = 10,   // MOVB
    kFmtMoveWord = 11,   // MOVW
    kFmtBit = 12,        // bit set and clear
    kFmtBitBranch = 13,  // bit test and branch
    kFmtTransfer = 14,   // TFR, EXG, SEX
    kFmtLea = 15,        // load effective address
    kFmtJump = 16,       // JMP, JSR
    kFmtTbl = 17,        // TBL
    kFmtTrap = 18,       // TRAP
    kFmtStore = 20,      // store-like: no immediate
    kFmtXInherent = 30,  // XGATE inherent
    kFmtXImm8 = 31,      // Rd,#imm8
    kFmtXTriadic = 32,   // Rd,Rs1,Rs2 | Rd,#imm16
    kFmtXBranch = 33,    // XGATE branch
    kFmtXShift = 34,     // Rd,#imm4 | Rd,Rs
    kFmtXSif = 35,       // SIF
    kFmtXSingle = 36,    // one register or a 3-bit immediate
    kFmtXIndexed = 37,   // Rd,(Rb,...)
    kFmtXTfr = 38,       // TFR with CCR or PC
    // Kept apart from kFmtXIndexed since ldw also accepts #imm16, which imm16_pair recognises by
    // this code without looking at the opcode.
    kFmtXLdw = 39,       // LDW: indexed or #imm16
    kFmtXDyadic = 40,    // CMP, CPC, MOV, NEG, TST
};

namespace detail {
using namespace mode;
// The digits match the format codes the sets serve: F2 for kFmtGeneral, F6 for kFmtMemory (and the
// jumps), F20 for kFmtStore. F2 is 0x1 + 0x2 + 0x8 + 0xBC0 = 0xBCB, and F20 is the same without
// IMM, 0xBCA. An X at the end adds X12, so F2X is 0x1BCB.
inline constexpr uint32_t F2 = IMM | DIR | EXT | ANY_IDX, F2X = F2 | X12, F6 = EXT | ANY_IDX,
                          F6X = F6 | X12, F20 = DIR | EXT | ANY_IDX, F20X = F20 | X12;
}  // namespace detail
// Pins the three sums, so that renumbering a mode bit in a way that alters them stops the build
// instead of quietly changing what many rows accept.
static_assert(detail::F2 == 0xBCB && detail::F6 == 0xBC8 && detail::F20 == 0xBCA);

using namespace mode;  // NOLINT: the rows name their modes

// clang-format off
inline constexpr AsmMnemonicRow kCpu12Rows[] = {
    {"aba", 0x1806, INH, 0, kFmtInherent2}, {"abx", 0x1AE5, INH, 0, kFmtInherent2}, {"aby", 0x19ED, INH, 0, kFmtInherent2},
    {"adca", 0x89, detail::F2, 0, kFmtGeneral}, {"adcb", 0xC9, detail::F2, 0, kFmtGeneral},
    {"adda", 0x8B, detail::F2, 0, kFmtGeneral}, {"addb", 0xCB, detail::F2, 0, kFmtGeneral},
    {"addd", 0xC3, detail::F2, 1, kFmtGeneral}, {"anda", 0x84, detail::F2, 0, kFmtGeneral},
    {"andb", 0xC4, detail::F2, 0, kFmtGeneral}, {"addx", 0x188B, detail::F2X, 1, kFmtGeneral},
    {"addy", 0x18CB, detail::F2X, 1, kFmtGeneral}, {"aded", 0x18C3, detail::F2X, 1, kFmtGeneral},
    {"adex", 0x1889, detail::F2X, 1, kFmtGeneral}, {"adey", 0x18C9, detail::F2X, 1, kFmtGeneral},
    {"andx", 0x1884, detail::F2X, 1, kFmtGeneral}, {"andy", 0x18C4, detail::F2X, 1, kFmtGeneral},
    {"andcc", 0x10, IMM, 0, kFmtCcr},
    {"asla", 0x48, INH, 0, kFmtInherent}, {"aslb", 0x58, INH, 0, kFmtInherent}, {"asld", 0x59, INH, 0, kFmtInherent},
    {"asra", 0x47, INH, 0, kFmtInherent}, {"asrb", 0x57, INH, 0, kFmtInherent},
    {"aslx", 0x1848, INH | X12, 0, kFmtInherent2}, {"asly", 0x1858, INH | X12, 0, kFmtInherent2},
    {"asrx", 0x1847, INH | X12, 0, kFmtInherent2}, {"asry", 0x1857, INH | X12, 0, kFmtInherent2},
    {"asl", 0x68, detail::F6, 0, kFmtMemory}, {"asr", 0x67, detail::F6, 0, kFmtMemory},
    {"aslw", 0x1868, detail::F6X, 0, kFmtMemory}, {"asrw", 0x1867, detail::F6X, 0, kFmtMemory},

    {"bgnd", 0x00, EXT, 0, kFmtInherent},
    {"bita", 0x85, detail::F2, 0, kFmtGeneral}, {"bitb", 0xC5, detail::F2, 0, kFmtGeneral},
    {"bitx", 0x1885, detail::F2X, 1, kFmtGeneral}, {"bity", 0x18C5, detail::F2X, 1, kFmtGeneral},
    {"bcc", 0x24, EXT, 0, kFmtBranch}, {"bcs", 0x25, EXT, 0, kFmtBranch}, {"beq", 0x27, EXT, 0, kFmtBranch},
    {"bge", 0x2C, EXT, 0, kFmtBranch}, {"bgt", 0x2E, EXT, 0, kFmtBranch}, {"bhi", 0x22, EXT, 0, kFmtBranch},
    {"bhs", 0x24, EXT, 0, kFmtBranch}, {"ble", 0x2F, EXT, 0, kFmtBranch}, {"blo", 0x25, EXT, 0, kFmtBranch},
    {"bls", 0x23, EXT, 0, kFmtBranch}, {"blt", 0x2D, EXT, 0, kFmtBranch}, {"bmi", 0x2B, EXT, 0, kFmtBranch},
    {"bne", 0x26, EXT, 0, kFmtBranch}, {"bpl", 0x2A, EXT, 0, kFmtBranch}, {"bra", 0x20, EXT, 0, kFmtBranch},
    {"brn", 0x21, EXT, 0, kFmtBranch}, {"bsr", 0x07, EXT, 0, kFmtBranch}, {"bvc", 0x28, EXT, 0, kFmtBranch},
    {"bvs", 0x29, EXT, 0, kFmtBranch},
    {"bclr", 0x0D, DIR | BITOP, 0, kFmtBit}, {"bset", 0x0C, DIR | BITOP, 0, kFmtBit}, {"btas", 0x1830, DIR | BITOP | X12, 0, kFmtBit},
    {"brclr", 0x0F, DIR | BITOP, 0, kFmtBitBranch}, {"brset", 0x0E, DIR | BITOP, 0, kFmtBitBranch},

    {"clra", 0x87, INH, 0, kFmtInherent}, {"clrb", 0xC7, INH, 0, kFmtInherent},
    {"coma", 0x41, INH, 0, kFmtInherent}, {"comb", 0x51, INH, 0, kFmtInherent},
    {"cba", 0x1817, INH, 0, kFmtInherent2}, {"clc", 0x10FE, INH, 0, kFmtInherent2}, {"cli", 0x10EF, INH, 0, kFmtInherent2},
    {"clv", 0x10FD, INH, 0, kFmtInherent2}, {"clrx", 0x1887, INH | X12, 0, kFmtInherent2}, {"clry", 0x18C7, INH | X12, 0, kFmtInherent2},
    {"comx", 0x1841, INH | X12, 0, kFmtInherent2}, {"comy", 0x1851, INH | X12, 0, kFmtInherent2},
    {"cpd", 0x8C, detail::F2, 1, kFmtGeneral}, {"cpx", 0x8E, detail::F2, 1, kFmtGeneral},
    {"cps", 0x8F, detail::F2, 1, kFmtGeneral}, {"cpy", 0x8D, detail::F2, 1, kFmtGeneral},
    {"cped", 0x188C, detail::F2X, 1, kFmtGeneral}, {"cpes", 0x188F, detail::F2X, 1, kFmtGeneral},
    {"cpex", 0x188E, detail::F2X, 1, kFmtGeneral}, {"cpey", 0x188D, detail::F2X, 1, kFmtGeneral},
    {"cmpa", 0x81, detail::F2, 0, kFmtGeneral}, {"cmpb", 0xC1, detail::F2, 0, kFmtGeneral},
    {"clr", 0x49, detail::F6, 0, kFmtMemory}, {"clrw", 0x1849, detail::F6X, 0, kFmtMemory},
    {"com", 0x41, detail::F6, 0, kFmtMemory}, {"comw", 0x1841, detail::F6X, 0, kFmtMemory},
    {"call", 0x4A, 0, 0, kFmtCall},

    {"dex", 0x09, INH, 0, kFmtInherent}, {"dey", 0x03, INH, 0, kFmtInherent},
    {"deca", 0x43, INH, 0, kFmtInherent}, {"decb", 0x53, INH, 0, kFmtInherent},
    {"des", 0x1B9F, INH, 0, kFmtInherent2}, {"daa", 0x1807, INH, 0, kFmtInherent2},
    {"decx", 0x1843, INH | X12, 0, kFmtInherent2}, {"decy", 0x1853, INH | X12, 0, kFmtInherent2},
    {"dbeq", 0x04, 0, 0x00, kFmtLoop}, {"dbne", 0x04, 0, 0x20, kFmtLoop},
    {"dec", 0x43, detail::F6, 0, kFmtMemory}, {"decw", 0x1843, detail::F6X, 0, kFmtMemory},

    {"emul", 0x13, INH, 0, kFmtInherent}, {"ediv", 0x11, INH, 0, kFmtInherent},
    {"emuls", 0x1813, INH, 0, kFmtInherent2}, {"edivs", 0x1814, INH, 0, kFmtInherent2},
    {"eora", 0x88, detail::F2, 0, kFmtGeneral}, {"eorb", 0xC8, detail::F2, 0, kFmtGeneral},
    {"eorx", 0x1888, detail::F2X, 1, kFmtGeneral}, {"eory", 0x18C8, detail::F2X, 1, kFmtGeneral},
    {"emacs", 0x18, EXT, 0x12, kFmtPage2}, {"emaxd", 0x18, IDX | IDX1 | IDX2 | D_IDX | IDX2_IND, 0x1A, kFmtPage2},
    {"emaxm", 0x18, IDX | IDX1 | IDX2 | D_IDX | IDX2_IND, 0x1E, kFmtPage2}, {"emind", 0x18, IDX | IDX1 | IDX2 | D_IDX | IDX2_IND, 0x1B, kFmtPage2},
    {"eminm", 0x18, IDX | IDX1 | IDX2 | D_IDX | IDX2_IND, 0x1F, kFmtPage2}, {"etbl", 0x18, IDX, 0x3F, kFmtPage2},
    {"exg", 0xB7, 0, 2, kFmtTransfer},

    {"fdiv", 0x1811, INH, 0, kFmtInherent2},

    {"gldaa", 0x1886, detail::F20X, 0, kFmtStore}, {"gldab", 0x18C6, detail::F20X, 0, kFmtStore},
    {"gldd", 0x18CC, detail::F20X, 0, kFmtStore}, {"glds", 0x18CF, detail::F20X, 0, kFmtStore},
    {"gldx", 0x18CE, detail::F20X, 0, kFmtStore}, {"gldy", 0x18CD, detail::F20X, 0, kFmtStore},
    {"gstaa", 0x184A, detail::F20X, 0, kFmtStore}, {"gstab", 0x184B, detail::F20X, 0, kFmtStore},
    {"gstd", 0x184C, detail::F20X, 0, kFmtStore}, {"gsts", 0x184F, detail::F20X, 0, kFmtStore},
    {"gstx", 0x184E, detail::F20X, 0, kFmtStore}, {"gsty", 0x184D, detail::F20X, 0, kFmtStore},

    {"inx", 0x08, INH, 0, kFmtInherent}, {"iny", 0x02, INH, 0, kFmtInherent},
    {"inca", 0x42, INH, 0, kFmtInherent}, {"incb", 0x52, INH, 0, kFmtInherent},
    {"ins", 0x1B81, INH, 0, kFmtInherent2}, {"incx", 0x1842, INH | X12, 0, kFmtInherent2},
    {"incy", 0x1852, INH | X12, 0, kFmtInherent2}, {"idiv", 0x1810, INH, 0, kFmtInherent2},
    {"idivs", 0x1815, INH, 0, kFmtInherent2},
    {"ibeq", 0x04, 0, 0x80, kFmtLoop}, {"ibne", 0x04, 0, 0xA0, kFmtLoop},
    {"inc", 0x42, detail::F6, 0, kFmtMemory}, {"incw", 0x1862, detail::F6X, 0, kFmtMemory},

    {"jmp", 0x04, detail::F6, 0, kFmtJump}, {"jsr", 0x14, detail::F6, 0, kFmtJump},

    {"lsld", 0x59, INH, 0, kFmtInherent}, {"lsrd", 0x49, INH, 0, kFmtInherent},
    {"lsla", 0x48, INH, 0, kFmtInherent}, {"lslb", 0x58, INH, 0, kFmtInherent},
    {"lsra", 0x44, INH, 0, kFmtInherent}, {"lsrb", 0x54, INH, 0, kFmtInherent},
    {"lslx", 0x1848, INH | X12, 0, kFmtInherent2}, {"lsly", 0x1858, INH | X12, 0, kFmtInherent2},
    {"lsrx", 0x1844, INH | X12, 0, kFmtInherent2}, {"lsry", 0x1854, INH | X12, 0, kFmtInherent2},
    {"ldaa", 0x86, detail::F2, 0, kFmtGeneral}, {"ldab", 0xC6, detail::F2, 0, kFmtGeneral},
    {"ldd", 0xCC, detail::F2, 1, kFmtGeneral}, {"lds", 0xCF, detail::F2, 1, kFmtGeneral},
    {"ldx", 0xCE, detail::F2, 1, kFmtGeneral}, {"ldy", 0xCD, detail::F2, 1, kFmtGeneral},
    {"lbcc", 0x1824, EXT, 0, kFmtLongBranch}, {"lbcs", 0x1825, EXT, 0, kFmtLongBranch}, {"lbeq", 0x1827, EXT, 0, kFmtLongBranch},
    {"lbge", 0x182C, EXT, 0, kFmtLongBranch}, {"lbgt", 0x182E, EXT, 0, kFmtLongBranch}, {"lbhi", 0x1822, EXT, 0, kFmtLongBranch},
    {"lbhs", 0x1824, EXT, 0, kFmtLongBranch}, {"lble", 0x182F, EXT, 0, kFmtLongBranch}, {"lblo", 0x1825, EXT, 0, kFmtLongBranch},
    {"lbls", 0x1823, EXT, 0, kFmtLongBranch}, {"lblt", 0x182D, EXT, 0, kFmtLongBranch}, {"lbmi", 0x182B, EXT, 0, kFmtLongBranch},
    {"lbne", 0x1826, EXT, 0, kFmtLongBranch}, {"lbpl", 0x182A, EXT, 0, kFmtLongBranch}, {"lbra", 0x1820, EXT, 0, kFmtLongBranch},
    {"lbrn", 0x1821, EXT, 0, kFmtLongBranch}, {"lbvc", 0x1828, EXT, 0, kFmtLongBranch}, {"lbvs", 0x1829, EXT, 0, kFmtLongBranch},
    {"lsl", 0x48, detail::F6, 0, kFmtMemory}, {"lslw", 0x1868, detail::F6X, 0, kFmtMemory},
    {"lsrw", 0x1864, detail::F6X, 0, kFmtMemory}, {"lsr", 0x44, detail::F6, 0, kFmtMemory},
    {"leas", 0x1B, IDX | IDX1 | IDX2, 0, kFmtLea}, {"leax", 0x1A, IDX | IDX1 | IDX2, 0, kFmtLea}, {"leay", 0x19, IDX | IDX1 | IDX2, 0, kFmtLea},

    {"mul", 0x12, INH, 0, kFmtInherent}, {"mem", 0x01, INH, 0, kFmtInherent},
    {"mina", 0x18, IDX | IDX1 | IDX2 | D_IDX | IDX2_IND, 0x19, kFmtPage2}, {"minm", 0x18, IDX | IDX1 | IDX2 | D_IDX | IDX2_IND, 0x1D, kFmtPage2},
    {"maxa", 0x18, IDX | IDX1 | IDX2 | D_IDX | IDX2_IND, 0x18, kFmtPage2}, {"maxm", 0x18, IDX | IDX1 | IDX2 | D_IDX | IDX2_IND, 0x1C, kFmtPage2},
    {"movb", 0x18, 0, 0, kFmtMoveByte}, {"movw", 0x18, 0, 0, kFmtMoveWord},

    {"nega", 0x40, INH, 0, kFmtInherent}, {"negb", 0x50, INH, 0, kFmtInherent}, {"nop", 0xA7, INH, 0, kFmtInherent},
    {"negx", 0x1840, INH | X12, 0, kFmtInherent2}, {"negy", 0x1850, INH | X12, 0, kFmtInherent2},
    {"neg", 0x40, detail::F6, 0, kFmtMemory}, {"negw", 0x1860, detail::F6X, 0, kFmtMemory},

    {"oraa", 0x8A, detail::F2, 0, kFmtGeneral}, {"orab", 0xCA, detail::F2, 0, kFmtGeneral},
    {"orx", 0x188A, detail::F2X, 1, kFmtGeneral}, {"ory", 0x18CA, detail::F2X, 1, kFmtGeneral},
    {"orcc", 0x14, IMM, 0, kFmtCcr},

    {"psha", 0x36, INH, 0, kFmtInherent}, {"pshb", 0x37, INH, 0, kFmtInherent}, {"pshc", 0x39, INH, 0, kFmtInherent},
    {"pshd", 0x3B, INH, 0, kFmtInherent}, {"pshx", 0x34, INH, 0, kFmtInherent}, {"pshy", 0x35, INH, 0, kFmtInherent},
    {"pula", 0x32, INH, 0, kFmtInherent}, {"pulb", 0x33, INH, 0, kFmtInherent}, {"pulc", 0x38, INH, 0, kFmtInherent},
    {"puld", 0x3A, INH, 0, kFmtInherent}, {"pulx", 0x30, INH, 0, kFmtInherent}, {"puly", 0x31, INH, 0, kFmtInherent},
    {"pshcw", 0x1839, INH | X12, 0, kFmtInherent2}, {"pulcw", 0x1838, INH | X12, 0, kFmtInherent2},

    {"rola", 0x45, INH, 0, kFmtInherent}, {"rolb", 0x55, INH, 0, kFmtInherent},
    {"rora", 0x46, INH, 0, kFmtInherent}, {"rorb", 0x56, INH, 0, kFmtInherent},
    {"rti", 0x0B, INH, 0, kFmtInherent}, {"rts", 0x3D, INH, 0, kFmtInherent}, {"rtc", 0x0A, INH, 0, kFmtInherent},
    {"rolx", 0x1845, INH | X12, 0, kFmtInherent2}, {"roly", 0x1855, INH | X12, 0, kFmtInherent2},
    {"rorx", 0x1846, INH | X12, 0, kFmtInherent2}, {"rory", 0x1856, INH | X12, 0, kFmtInherent2},
    {"rev", 0x183A, 0, 0, kFmtInherent2}, {"revw", 0x183B, 0, 0, kFmtInherent2},
    {"rol", 0x45, detail::F6, 0, kFmtMemory}, {"ror", 0x66, detail::F6, 0, kFmtMemory},
    {"rolw", 0x1865, detail::F6X, 0, kFmtMemory}, {"rorw", 0x1866, detail::F6X, 0, kFmtMemory},

    {"swi", 0x3F, INH, 0, kFmtInherent},
    {"sba", 0x1816, INH, 0, kFmtInherent2}, {"sec", 0x1401, INH, 0, kFmtInherent2}, {"sei", 0x1410, INH, 0, kFmtInherent2},
    {"sev", 0x1402, INH, 0, kFmtInherent2}, {"stop", 0x183E, INH, 0, kFmtInherent2},
    {"sbca", 0x82, detail::F2, 0, kFmtGeneral}, {"sbcb", 0xC2, detail::F2, 0, kFmtGeneral},
    {"suba", 0x80, detail::F2, 0, kFmtGeneral}, {"subb", 0xC0, detail::F2, 0, kFmtGeneral},
    {"subd", 0x83, detail::F2, 1, kFmtGeneral}, {"sbed", 0x1883, detail::F2X, 1, kFmtGeneral},
    {"sbex", 0x1882, detail::F2X, 1, kFmtGeneral}, {"sbey", 0x18C2, detail::F2X, 1, kFmtGeneral},
    {"subx", 0x1880, detail::F2X, 1, kFmtGeneral}, {"suby", 0x18C0, detail::F2X, 1, kFmtGeneral},
    {"sex", 0xB7, 0, 3, kFmtTransfer},
    {"staa", 0x4A, detail::F20, 0, kFmtStore}, {"stab", 0x4B, detail::F20, 0, kFmtStore},
    {"std", 0x4C, detail::F20, 0, kFmtStore}, {"sts", 0x4F, detail::F20, 0, kFmtStore},
    {"stx", 0x4E, detail::F20, 0, kFmtStore}, {"sty", 0x4D, detail::F20, 0, kFmtStore},

    {"tsta", 0x97, INH, 0, kFmtInherent}, {"tstb", 0xD7, INH, 0, kFmtInherent},
    {"tab", 0x180E, INH, 0, kFmtInherent2}, {"tap", 0xB702, INH, 0, kFmtInherent2}, {"tpa", 0xB720, INH, 0, kFmtInherent2},
    {"tba", 0x180F, INH, 0, kFmtInherent2}, {"tsx", 0xB775, INH, 0, kFmtInherent2}, {"txs", 0xB757, INH, 0, kFmtInherent2},
    {"tys", 0xB767, INH, 0, kFmtInherent2}, {"tsy", 0xB776, INH, 0, kFmtInherent2},
    {"tstx", 0x1897, INH | X12, 0, kFmtInherent2}, {"tsty", 0x18D7, INH | X12, 0, kFmtInherent2},
    {"tbeq", 0x04, 0, 0x40, kFmtLoop}, {"tbne", 0x04, 0, 0x60, kFmtLoop},
    {"tst", 0xE7, detail::F6, 0, kFmtMemory}, {"tstw", 0x18E7, detail::F6X, 0, kFmtMemory},
    {"tfr", 0xB7, 0, 1, kFmtTransfer},
    {"tbl", 0x183D, 0, 0, kFmtTbl}, {"trap", 0x18, 0, 0, kFmtTrap},

    {"wai", 0x3E, INH, 0, kFmtInherent}, {"wavr", 0x3C, INH, 0, kFmtInherent},
    {"wav", 0x183C, INH, 0, kFmtInherent2},

    {"xgdx", 0xB7C5, INH, 0, kFmtInherent2}, {"xgdy", 0xB7C6, INH, 0, kFmtInherent2},
};

// A table of its own because many names recur with other encodings: asr is 0x67 for the CPU12 and
// 0x0801 here. Base words also repeat inside the table: sub, cmp, neg and tst all start at 0x1800,
// or and mov at 0x1002. The opcode alone therefore does not identify an instruction; format and
// extra are needed too. A new row may stand anywhere inside its letter's run.
inline constexpr AsmMnemonicRow kXgateRows[] = {
    {"andl", 0x8000, 0, 0, kFmtXImm8}, {"andh", 0x8800, 0, 0, kFmtXImm8},
    {"addl", 0xE000, 0, 0, kFmtXImm8}, {"addh", 0xE800, 0, 0, kFmtXImm8},
    {"and", 0x1000, 0, 0, kFmtXTriadic}, {"add", 0x1802, 0, 0, kFmtXTriadic}, {"adc", 0x1803, 0, 0, kFmtXTriadic},
    {"asr", 0x0801, IMM | XREG, 0, kFmtXShift},

    {"brk", 0x0000, INH, 0, kFmtXInherent},
    {"bitl", 0x9000, 0, 0, kFmtXImm8}, {"bith", 0x9800, 0, 0, kFmtXImm8},
    {"bfext", 0x6003, 0, 0, kFmtXTriadic}, {"bfins", 0x6803, 0, 0, kFmtXTriadic},
    {"bfinsi", 0x7003, 0, 0, kFmtXTriadic}, {"bfinsx", 0x7803, 0, 0, kFmtXTriadic},
    {"bcc", 0x2000, EXT, 0, kFmtXBranch}, {"bcs", 0x2200, EXT, 0, kFmtXBranch}, {"bne", 0x2400, EXT, 0, kFmtXBranch},
    {"beq", 0x2600, EXT, 0, kFmtXBranch}, {"bpl", 0x2800, EXT, 0, kFmtXBranch}, {"bmi", 0x2A00, EXT, 0, kFmtXBranch},
    {"bvc", 0x2C00, EXT, 0, kFmtXBranch}, {"bvs", 0x2E00, EXT, 0, kFmtXBranch}, {"bhi", 0x3000, EXT, 0, kFmtXBranch},
    {"bls", 0x3200, EXT, 0, kFmtXBranch}, {"bge", 0x3400, EXT, 0, kFmtXBranch}, {"blt", 0x3600, EXT, 0, kFmtXBranch},
    {"bgt", 0x3800, EXT, 0, kFmtXBranch}, {"ble", 0x3A00, EXT, 0, kFmtXBranch}, {"bra", 0x3C00, EXT, 0, kFmtXBranch},
    {"bffo", 0x0800, XREG, 0, kFmtXShift},

    {"cmpl", 0xD000, 0, 0, kFmtXImm8}, {"cpch", 0xD800, 0, 0, kFmtXImm8},
    {"csl", 0x0802, IMM | XREG, 0, kFmtXShift}, {"csr", 0x0803, IMM | XREG, 0, kFmtXShift},
    {"csem", 0x00F0, IMM | XREG, 1, kFmtXSingle},
    {"cmp", 0x1800, IMM, 0, kFmtXDyadic}, {"cpc", 0x1801, 0, 0, kFmtXDyadic},

    {"jal", 0x00F6, IMM | XREG, 0, kFmtXSingle},

    {"ldl", 0xF000, 0, 0, kFmtXImm8}, {"ldh", 0xF800, 0, 0, kFmtXImm8},
    {"lsl", 0x0804, IMM | XREG, 0, kFmtXShift}, {"lsr", 0x0805, IMM | XREG, 0, kFmtXShift},
    {"ldb", 0x4000, XOFF | XIDX | XINC | XDEC, 0, kFmtXIndexed}, {"ldw", 0x4800, XOFF | XIDX | XINC | XDEC, 0, kFmtXLdw},

    {"mov", 0x1002, 0, 1, kFmtXDyadic},

    {"nop", 0x0100, 0, 0, kFmtXInherent},
    {"neg", 0x1800, 0, 2, kFmtXDyadic},

    {"orl", 0xA000, 0, 0, kFmtXImm8}, {"orh", 0xA800, 0, 0, kFmtXImm8},
    {"or", 0x1002, 0, 0, kFmtXTriadic},

    {"par", 0x00F5, IMM | XREG, 0, kFmtXSingle},

    {"rts", 0x0200, 0, 0, kFmtXInherent},
    {"rol", 0x0806, IMM | XREG, 0, kFmtXShift}, {"ror", 0x0807, IMM | XREG, 0, kFmtXShift},

    {"subl", 0xC000, 0, 0, kFmtXImm8}, {"subh", 0xC800, 0, 0, kFmtXImm8},
    {"sub", 0x1800, 0, 0, kFmtXTriadic}, {"sbc", 0x1801, 0, 0, kFmtXTriadic},
    {"sif", 0x0000, 0, 0, kFmtXSif},
    {"ssem", 0x00F2, IMM | XREG, 1, kFmtXSingle}, {"sex", 0x00F4, IMM | XREG, 0, kFmtXSingle},
    {"stb", 0x5000, XOFF | XIDX | XINC | XDEC, 0, kFmtXIndexed}, {"stw", 0x5800, XOFF | XIDX | XINC | XDEC, 0, kFmtXIndexed},

    {"tfr", 0x00F8, 0, 0, kFmtXTfr},
    {"tst", 0x1800, 0, 3, kFmtXDyadic},

    {"xnorl", 0xB000, 0, 0, kFmtXImm8}, {"xnorh", 0xB800, 0, 0, kFmtXImm8},
    {"xnor", 0x1003, 0, 0, kFmtXTriadic},
};
// clang-format on

// Row ranges of the groups 'a'..'z' of one table: group g spans [first[g], first[g + 1]).
struct GroupIndex {
    // There are 27 entries for 26 letters: the last one is the row count, so 'z' finds its end at
    // first[26] just as other groups do at first[g + 1]. A letter without rows has two equal
    // neighbours and gives an empty range.
    std::array<uint16_t, 27> first{};
};

// Walks the rows once with a cursor that does not move back, so it depends on the rows being in
// letter order. N is deduced from the array, and being constexpr the whole index can be built
// during compilation.
template <size_t N>
constexpr GroupIndex make_group_index(const AsmMnemonicRow (&rows)[N]) {
    GroupIndex gi;
    size_t r = 0;
    for (int g = 0; g < 26; ++g) {
        // Stored before the cursor moves, so a letter with no rows records the same start as the
        // next one. In the XGATE table the a rows are 0 to 7, b 8 to 30 and c 31 to 37; first[3]
        // to first[9] are then all 38, and jal makes first[10] 39. The bound r < N must come first
        // in the loop test, as rows[N] does not exist.
        gi.first[g] = static_cast<uint16_t>(r);
        while (r < N && rows[r].name[0] == 'a' + g) ++r;
    }
    // This is where the cursor stopped, which need not be N: a row out of order, or one whose name
    // starts outside a to z, halts it early. rows_well_formed relies on that difference to refuse
    // such a table. The casts assume at most 65535 rows.
    gi.first[26] = static_cast<uint16_t>(r);
    return gi;
}

// True when the rows stand grouped by first letter, in alphabetical group order, names in lower
// case, with no name twice.
template <size_t N>
constexpr bool rows_well_formed(const AsmMnemonicRow (&rows)[N]) {
    for (size_t i = 0; i < N; ++i) {
        // Has to come before anything that reads name[0], both below and in make_group_index,
        // since an empty view has no first character.
        if (rows[i].name.empty()) return false;
        // Lower case is needed for the comparison with 'a' + g, and it means the duplicate test
        // below need not care about case. A digit passes here even in first place but is refused
        // further down: at row 0, for example, the cursor would stay at 0, which is not N.
        for (char c : rows[i].name)
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
        // Only a step backwards is an error. Equal letters continue a group, and a jump ahead,
        // such as from c to j in the XGATE table, just leaves the letters between empty.
        if (i > 0 && rows[i].name[0] < rows[i - 1].name[0]) return false;
        // Each row is compared with all earlier ones, so duplicates need not be adjacent to be
        // found. A name occurring twice would leave it unclear which opcode a lookup returns. The
        // quadratic cost falls on the compiler, since the function is evaluated in the
        // static_asserts below.
        for (size_t j = 0; j < i; ++j)
            if (rows[j].name == rows[i].name) return false;
    }
    return make_group_index(rows).first[26] == N;
}

static_assert(rows_well_formed(kCpu12Rows), "CPU12 table must be grouped and unique");
// Checked apart from the CPU12 rows: names need to be unique only within one table, and nop, bra
// and tfr stand in both.
static_assert(rows_well_formed(kXgateRows), "XGATE table must be grouped and unique");

inline constexpr GroupIndex kCpu12Groups = make_group_index(kCpu12Rows);
// The numbers are row positions in kXgateRows and mean nothing for kCpu12Rows, so a lookup has to
// take table and index for the same processor.
inline constexpr GroupIndex kXgateGroups = make_group_index(kXgateRows);

// The row whose mnemonic stands at text (case-insensitive; the mnemonic must end at a character
// of 0x20 or below, bytes of 0x80 and above included). *length receives the mnemonic's length.
// Model 3 searches the XGATE table, every other model the CPU12 table.
const AsmMnemonicRow* asm_find_mnemonic(const char* text, int model, int* length);

}  // namespace asmcpu12
