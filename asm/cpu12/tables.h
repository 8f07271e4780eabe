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
inline constexpr uint32_t IMM = 0x1;
inline constexpr uint32_t DIR = 0x2;
inline constexpr uint32_t EXT = 0x8;
inline constexpr uint32_t INH = 0x10;
inline constexpr uint32_t IDX = 0x40;
inline constexpr uint32_t IDX1 = 0x80;
inline constexpr uint32_t IDX2 = 0x100;
inline constexpr uint32_t D_IDX = 0x200;     // [D,r]
inline constexpr uint32_t IDX2_IND = 0x800;  // [n,r]
inline constexpr uint32_t X12 = 0x1000;      // HCS12X only
inline constexpr uint32_t XREG = 0x4000;     // XGATE register
inline constexpr uint32_t XOFF = 0x8000;     // (Rb,#offset)
inline constexpr uint32_t XIDX = 0x10000;    // (Rb,Ri)
inline constexpr uint32_t XINC = 0x20000;    // (Rb,Ri+)
inline constexpr uint32_t XDEC = 0x40000;    // (Rb,-Ri)
inline constexpr uint32_t XCCR = 0x80000;
inline constexpr uint32_t XPC = 0x100000;
inline constexpr uint32_t ANY_IDX = IDX | IDX1 | IDX2 | D_IDX | IDX2_IND;
}  // namespace mode

struct AsmMnemonicRow {
    std::string_view name;  // lower case; the group letter is name[0], the tail name.substr(1)
    uint16_t opcode;
    uint32_t modes;
    uint32_t extra;
    uint16_t format;
};

namespace detail {
using namespace mode;
inline constexpr uint32_t F2 = 0xBCB, F2X = 0x1BCB, F6 = 0xBC8, F6X = 0x1BC8, F20 = 0xBCA,
                          F20X = 0x1BCA;
}  // namespace detail

// clang-format off
inline constexpr AsmMnemonicRow kCpu12Rows[] = {
    {"aba", 0x1806, 0x10, 0, 1}, {"abx", 0x1AE5, 0x10, 0, 1}, {"aby", 0x19ED, 0x10, 0, 1},
    {"adca", 0x89, detail::F2, 0, 2}, {"adcb", 0xC9, detail::F2, 0, 2},
    {"adda", 0x8B, detail::F2, 0, 2}, {"addb", 0xCB, detail::F2, 0, 2},
    {"addd", 0xC3, detail::F2, 1, 2}, {"anda", 0x84, detail::F2, 0, 2},
    {"andb", 0xC4, detail::F2, 0, 2}, {"addx", 0x188B, detail::F2X, 1, 2},
    {"addy", 0x18CB, detail::F2X, 1, 2}, {"aded", 0x18C3, detail::F2X, 1, 2},
    {"adex", 0x1889, detail::F2X, 1, 2}, {"adey", 0x18C9, detail::F2X, 1, 2},
    {"andx", 0x1884, detail::F2X, 1, 2}, {"andy", 0x18C4, detail::F2X, 1, 2},
    {"andcc", 0x10, 0x1, 0, 7},
    {"asla", 0x48, 0x10, 0, 0}, {"aslb", 0x58, 0x10, 0, 0}, {"asld", 0x59, 0x10, 0, 0},
    {"asra", 0x47, 0x10, 0, 0}, {"asrb", 0x57, 0x10, 0, 0},
    {"aslx", 0x1848, 0x1010, 0, 1}, {"asly", 0x1858, 0x1010, 0, 1},
    {"asrx", 0x1847, 0x1010, 0, 1}, {"asry", 0x1857, 0x1010, 0, 1},
    {"asl", 0x68, detail::F6, 0, 6}, {"asr", 0x67, detail::F6, 0, 6},
    {"aslw", 0x1868, detail::F6X, 0, 6}, {"asrw", 0x1867, detail::F6X, 0, 6},

    {"bgnd", 0x00, 0x8, 0, 0},
    {"bita", 0x85, detail::F2, 0, 2}, {"bitb", 0xC5, detail::F2, 0, 2},
    {"bitx", 0x1885, detail::F2X, 1, 2}, {"bity", 0x18C5, detail::F2X, 1, 2},
    {"bcc", 0x24, 0x8, 0, 3}, {"bcs", 0x25, 0x8, 0, 3}, {"beq", 0x27, 0x8, 0, 3},
    {"bge", 0x2C, 0x8, 0, 3}, {"bgt", 0x2E, 0x8, 0, 3}, {"bhi", 0x22, 0x8, 0, 3},
    {"bhs", 0x24, 0x8, 0, 3}, {"ble", 0x2F, 0x8, 0, 3}, {"blo", 0x25, 0x8, 0, 3},
    {"bls", 0x23, 0x8, 0, 3}, {"blt", 0x2D, 0x8, 0, 3}, {"bmi", 0x2B, 0x8, 0, 3},
    {"bne", 0x26, 0x8, 0, 3}, {"bpl", 0x2A, 0x8, 0, 3}, {"bra", 0x20, 0x8, 0, 3},
    {"brn", 0x21, 0x8, 0, 3}, {"bsr", 0x07, 0x8, 0, 3}, {"bvc", 0x28, 0x8, 0, 3},
    {"bvs", 0x29, 0x8, 0, 3},
    {"bclr", 0x0D, 0x6, 0, 12}, {"bset", 0x0C, 0x6, 0, 12}, {"btas", 0x1830, 0x1006, 0, 12},
    {"brclr", 0x0F, 0x6, 0, 13}, {"brset", 0x0E, 0x6, 0, 13},

    {"clra", 0x87, 0x10, 0, 0}, {"clrb", 0xC7, 0x10, 0, 0},
    {"coma", 0x41, 0x10, 0, 0}, {"comb", 0x51, 0x10, 0, 0},
    {"cba", 0x1817, 0x10, 0, 1}, {"clc", 0x10FE, 0x10, 0, 1}, {"cli", 0x10EF, 0x10, 0, 1},
    {"clv", 0x10FD, 0x10, 0, 1}, {"clrx", 0x1887, 0x1010, 0, 1}, {"clry", 0x18C7, 0x1010, 0, 1},
    {"comx", 0x1841, 0x1010, 0, 1}, {"comy", 0x1851, 0x1010, 0, 1},
    {"cpd", 0x8C, detail::F2, 1, 2}, {"cpx", 0x8E, detail::F2, 1, 2},
    {"cps", 0x8F, detail::F2, 1, 2}, {"cpy", 0x8D, detail::F2, 1, 2},
    {"cped", 0x188C, detail::F2X, 1, 2}, {"cpes", 0x188F, detail::F2X, 1, 2},
    {"cpex", 0x188E, detail::F2X, 1, 2}, {"cpey", 0x188D, detail::F2X, 1, 2},
    {"cmpa", 0x81, detail::F2, 0, 2}, {"cmpb", 0xC1, detail::F2, 0, 2},
    {"clr", 0x49, detail::F6, 0, 6}, {"clrw", 0x1849, detail::F6X, 0, 6},
    {"com", 0x41, detail::F6, 0, 6}, {"comw", 0x1841, detail::F6X, 0, 6},
    {"call", 0x4A, 0, 0, 8},

    {"dex", 0x09, 0x10, 0, 0}, {"dey", 0x03, 0x10, 0, 0},
    {"deca", 0x43, 0x10, 0, 0}, {"decb", 0x53, 0x10, 0, 0},
    {"des", 0x1B9F, 0x10, 0, 1}, {"daa", 0x1807, 0x10, 0, 1},
    {"decx", 0x1843, 0x1010, 0, 1}, {"decy", 0x1853, 0x1010, 0, 1},
    {"dbeq", 0x04, 0, 0x00, 5}, {"dbne", 0x04, 0, 0x20, 5},
    {"dec", 0x43, detail::F6, 0, 6}, {"decw", 0x1843, detail::F6X, 0, 6},

    {"emul", 0x13, 0x10, 0, 0}, {"ediv", 0x11, 0x10, 0, 0},
    {"emuls", 0x1813, 0x10, 0, 1}, {"edivs", 0x1814, 0x10, 0, 1},
    {"eora", 0x88, detail::F2, 0, 2}, {"eorb", 0xC8, detail::F2, 0, 2},
    {"eorx", 0x1888, detail::F2X, 1, 2}, {"eory", 0x18C8, detail::F2X, 1, 2},
    {"emacs", 0x18, 0x8, 0x12, 9}, {"emaxd", 0x18, 0xBC0, 0x1A, 9},
    {"emaxm", 0x18, 0xBC0, 0x1E, 9}, {"emind", 0x18, 0xBC0, 0x1B, 9},
    {"eminm", 0x18, 0xBC0, 0x1F, 9}, {"etbl", 0x18, 0x40, 0x3F, 9},
    {"exg", 0xB7, 0, 2, 14},

    {"fdiv", 0x1811, 0x10, 0, 1},

    {"gldaa", 0x1886, detail::F20X, 0, 20}, {"gldab", 0x18C6, detail::F20X, 0, 20},
    {"gldd", 0x18CC, detail::F20X, 0, 20}, {"glds", 0x18CF, detail::F20X, 0, 20},
    {"gldx", 0x18CE, detail::F20X, 0, 20}, {"gldy", 0x18CD, detail::F20X, 0, 20},
    {"gstaa", 0x184A, detail::F20X, 0, 20}, {"gstab", 0x184B, detail::F20X, 0, 20},
    {"gstd", 0x184C, detail::F20X, 0, 20}, {"gsts", 0x184F, detail::F20X, 0, 20},
    {"gstx", 0x184E, detail::F20X, 0, 20}, {"gsty", 0x184D, detail::F20X, 0, 20},

    {"inx", 0x08, 0x10, 0, 0}, {"iny", 0x02, 0x10, 0, 0},
    {"inca", 0x42, 0x10, 0, 0}, {"incb", 0x52, 0x10, 0, 0},
    {"ins", 0x1B81, 0x10, 0, 1}, {"incx", 0x1842, 0x1010, 0, 1},
    {"incy", 0x1852, 0x1010, 0, 1}, {"idiv", 0x1810, 0x10, 0, 1},
    {"idivs", 0x1815, 0x10, 0, 1},
    {"ibeq", 0x04, 0, 0x80, 5}, {"ibne", 0x04, 0, 0xA0, 5},
    {"inc", 0x42, detail::F6, 0, 6}, {"incw", 0x1862, detail::F6X, 0, 6},

    {"jmp", 0x04, detail::F6, 0, 16}, {"jsr", 0x14, detail::F6, 0, 16},

    {"lsld", 0x59, 0x10, 0, 0}, {"lsrd", 0x49, 0x10, 0, 0},
    {"lsla", 0x48, 0x10, 0, 0}, {"lslb", 0x58, 0x10, 0, 0},
    {"lsra", 0x44, 0x10, 0, 0}, {"lsrb", 0x54, 0x10, 0, 0},
    {"lslx", 0x1848, 0x1010, 0, 1}, {"lsly", 0x1858, 0x1010, 0, 1},
    {"lsrx", 0x1844, 0x1010, 0, 1}, {"lsry", 0x1854, 0x1010, 0, 1},
    {"ldaa", 0x86, detail::F2, 0, 2}, {"ldab", 0xC6, detail::F2, 0, 2},
    {"ldd", 0xCC, detail::F2, 1, 2}, {"lds", 0xCF, detail::F2, 1, 2},
    {"ldx", 0xCE, detail::F2, 1, 2}, {"ldy", 0xCD, detail::F2, 1, 2},
    {"lbcc", 0x1824, 0x8, 0, 4}, {"lbcs", 0x1825, 0x8, 0, 4}, {"lbeq", 0x1827, 0x8, 0, 4},
    {"lbge", 0x182C, 0x8, 0, 4}, {"lbgt", 0x182E, 0x8, 0, 4}, {"lbhi", 0x1822, 0x8, 0, 4},
    {"lbhs", 0x1824, 0x8, 0, 4}, {"lble", 0x182F, 0x8, 0, 4}, {"lblo", 0x1825, 0x8, 0, 4},
    {"lbls", 0x1823, 0x8, 0, 4}, {"lblt", 0x182D, 0x8, 0, 4}, {"lbmi", 0x182B, 0x8, 0, 4},
    {"lbne", 0x1826, 0x8, 0, 4}, {"lbpl", 0x182A, 0x8, 0, 4}, {"lbra", 0x1820, 0x8, 0, 4},
    {"lbrn", 0x1821, 0x8, 0, 4}, {"lbvc", 0x1828, 0x8, 0, 4}, {"lbvs", 0x1829, 0x8, 0, 4},
    {"lsl", 0x48, detail::F6, 0, 6}, {"lslw", 0x1868, detail::F6X, 0, 6},
    {"lsrw", 0x1864, detail::F6X, 0, 6}, {"lsr", 0x44, detail::F6, 0, 6},
    {"leas", 0x1B, 0x1C0, 0, 15}, {"leax", 0x1A, 0x1C0, 0, 15}, {"leay", 0x19, 0x1C0, 0, 15},

    {"mul", 0x12, 0x10, 0, 0}, {"mem", 0x01, 0x10, 0, 0},
    {"mina", 0x18, 0xBC0, 0x19, 9}, {"minm", 0x18, 0xBC0, 0x1D, 9},
    {"maxa", 0x18, 0xBC0, 0x18, 9}, {"maxm", 0x18, 0xBC0, 0x1C, 9},
    {"movb", 0x18, 0, 0, 10}, {"movw", 0x18, 0, 0, 11},

    {"nega", 0x40, 0x10, 0, 0}, {"negb", 0x50, 0x10, 0, 0}, {"nop", 0xA7, 0x10, 0, 0},
    {"negx", 0x1840, 0x1010, 0, 1}, {"negy", 0x1850, 0x1010, 0, 1},
    {"neg", 0x40, detail::F6, 0, 6}, {"negw", 0x1860, detail::F6X, 0, 6},

    {"oraa", 0x8A, detail::F2, 0, 2}, {"orab", 0xCA, detail::F2, 0, 2},
    {"orx", 0x188A, detail::F2X, 1, 2}, {"ory", 0x18CA, detail::F2X, 1, 2},
    {"orcc", 0x14, 0x1, 0, 7},

    {"psha", 0x36, 0x10, 0, 0}, {"pshb", 0x37, 0x10, 0, 0}, {"pshc", 0x39, 0x10, 0, 0},
    {"pshd", 0x3B, 0x10, 0, 0}, {"pshx", 0x34, 0x10, 0, 0}, {"pshy", 0x35, 0x10, 0, 0},
    {"pula", 0x32, 0x10, 0, 0}, {"pulb", 0x33, 0x10, 0, 0}, {"pulc", 0x38, 0x10, 0, 0},
    {"puld", 0x3A, 0x10, 0, 0}, {"pulx", 0x30, 0x10, 0, 0}, {"puly", 0x31, 0x10, 0, 0},
    {"pshcw", 0x1839, 0x1010, 0, 1}, {"pulcw", 0x1838, 0x1010, 0, 1},

    {"rola", 0x45, 0x10, 0, 0}, {"rolb", 0x55, 0x10, 0, 0},
    {"rora", 0x46, 0x10, 0, 0}, {"rorb", 0x56, 0x10, 0, 0},
    {"rti", 0x0B, 0x10, 0, 0}, {"rts", 0x3D, 0x10, 0, 0}, {"rtc", 0x0A, 0x10, 0, 0},
    {"rolx", 0x1845, 0x1010, 0, 1}, {"roly", 0x1855, 0x1010, 0, 1},
    {"rorx", 0x1846, 0x1010, 0, 1}, {"rory", 0x1856, 0x1010, 0, 1},
    {"rev", 0x183A, 0, 0, 1}, {"revw", 0x183B, 0, 0, 1},
    {"rol", 0x45, detail::F6, 0, 6}, {"ror", 0x66, detail::F6, 0, 6},
    {"rolw", 0x1865, detail::F6X, 0, 6}, {"rorw", 0x1866, detail::F6X, 0, 6},

    {"swi", 0x3F, 0x10, 0, 0},
    {"sba", 0x1816, 0x10, 0, 1}, {"sec", 0x1401, 0x10, 0, 1}, {"sei", 0x1410, 0x10, 0, 1},
    {"sev", 0x1402, 0x10, 0, 1}, {"stop", 0x183E, 0x10, 0, 1},
    {"sbca", 0x82, detail::F2, 0, 2}, {"sbcb", 0xC2, detail::F2, 0, 2},
    {"suba", 0x80, detail::F2, 0, 2}, {"subb", 0xC0, detail::F2, 0, 2},
    {"subd", 0x83, detail::F2, 1, 2}, {"sbed", 0x1883, detail::F2X, 1, 2},
    {"sbex", 0x1882, detail::F2X, 1, 2}, {"sbey", 0x18C2, detail::F2X, 1, 2},
    {"subx", 0x1880, detail::F2X, 1, 2}, {"suby", 0x18C0, detail::F2X, 1, 2},
    {"sex", 0xB7, 0, 3, 14},
    {"staa", 0x4A, detail::F20, 0, 20}, {"stab", 0x4B, detail::F20, 0, 20},
    {"std", 0x4C, detail::F20, 0, 20}, {"sts", 0x4F, detail::F20, 0, 20},
    {"stx", 0x4E, detail::F20, 0, 20}, {"sty", 0x4D, detail::F20, 0, 20},

    {"tsta", 0x97, 0x10, 0, 0}, {"tstb", 0xD7, 0x10, 0, 0},
    {"tab", 0x180E, 0x10, 0, 1}, {"tap", 0xB702, 0x10, 0, 1}, {"tpa", 0xB720, 0x10, 0, 1},
    {"tba", 0x180F, 0x10, 0, 1}, {"tsx", 0xB775, 0x10, 0, 1}, {"txs", 0xB757, 0x10, 0, 1},
    {"tys", 0xB767, 0x10, 0, 1}, {"tsy", 0xB776, 0x10, 0, 1},
    {"tstx", 0x1897, 0x1010, 0, 1}, {"tsty", 0x18D7, 0x1010, 0, 1},
    {"tbeq", 0x04, 0, 0x40, 5}, {"tbne", 0x04, 0, 0x60, 5},
    {"tst", 0xE7, detail::F6, 0, 6}, {"tstw", 0x18E7, detail::F6X, 0, 6},
    {"tfr", 0xB7, 0, 1, 14},
    {"tbl", 0x183D, 0, 0, 17}, {"trap", 0x18, 0, 0, 18},

    {"wai", 0x3E, 0x10, 0, 0}, {"wavr", 0x3C, 0x10, 0, 0},
    {"wav", 0x183C, 0x10, 0, 1},

    {"xgdx", 0xB7C5, 0x10, 0, 1}, {"xgdy", 0xB7C6, 0x10, 0, 1},
};

inline constexpr AsmMnemonicRow kXgateRows[] = {
    {"andl", 0x8000, 0, 0, 31}, {"andh", 0x8800, 0, 0, 31},
    {"addl", 0xE000, 0, 0, 31}, {"addh", 0xE800, 0, 0, 31},
    {"and", 0x1000, 0, 0, 32}, {"add", 0x1802, 0, 0, 32}, {"adc", 0x1803, 0, 0, 32},
    {"asr", 0x0801, 0x4001, 0, 34},

    {"brk", 0x0000, 0x10, 0, 30},
    {"bitl", 0x9000, 0, 0, 31}, {"bith", 0x9800, 0, 0, 31},
    {"bfext", 0x6003, 0, 0, 32}, {"bfins", 0x6803, 0, 0, 32},
    {"bfinsi", 0x7003, 0, 0, 32}, {"bfinsx", 0x7803, 0, 0, 32},
    {"bcc", 0x2000, 0x8, 0, 33}, {"bcs", 0x2200, 0x8, 0, 33}, {"bne", 0x2400, 0x8, 0, 33},
    {"beq", 0x2600, 0x8, 0, 33}, {"bpl", 0x2800, 0x8, 0, 33}, {"bmi", 0x2A00, 0x8, 0, 33},
    {"bvc", 0x2C00, 0x8, 0, 33}, {"bvs", 0x2E00, 0x8, 0, 33}, {"bhi", 0x3000, 0x8, 0, 33},
    {"bls", 0x3200, 0x8, 0, 33}, {"bge", 0x3400, 0x8, 0, 33}, {"blt", 0x3600, 0x8, 0, 33},
    {"bgt", 0x3800, 0x8, 0, 33}, {"ble", 0x3A00, 0x8, 0, 33}, {"bra", 0x3C00, 0x8, 0, 33},
    {"bffo", 0x0800, 0x4000, 0, 34},

    {"cmpl", 0xD000, 0, 0, 31}, {"cpch", 0xD800, 0, 0, 31},
    {"csl", 0x0802, 0x4001, 0, 34}, {"csr", 0x0803, 0x4001, 0, 34},
    {"csem", 0x00F0, 0x4001, 1, 36},
    {"cmp", 0x1800, 0x1, 0, 40}, {"cpc", 0x1801, 0, 0, 40},

    {"jal", 0x00F6, 0x4001, 0, 36},

    {"ldl", 0xF000, 0, 0, 31}, {"ldh", 0xF800, 0, 0, 31},
    {"lsl", 0x0804, 0x4001, 0, 34}, {"lsr", 0x0805, 0x4001, 0, 34},
    {"ldb", 0x4000, 0x78000, 0, 37}, {"ldw", 0x4800, 0x78000, 0, 39},

    {"mov", 0x1002, 0, 1, 40},

    {"nop", 0x0100, 0, 0, 30},
    {"neg", 0x1800, 0, 2, 40},

    {"orl", 0xA000, 0, 0, 31}, {"orh", 0xA800, 0, 0, 31},
    {"or", 0x1002, 0, 0, 32},

    {"par", 0x00F5, 0x4001, 0, 36},

    {"rts", 0x0200, 0, 0, 30},
    {"rol", 0x0806, 0x4001, 0, 34}, {"ror", 0x0807, 0x4001, 0, 34},

    {"subl", 0xC000, 0, 0, 31}, {"subh", 0xC800, 0, 0, 31},
    {"sub", 0x1800, 0, 0, 32}, {"sbc", 0x1801, 0, 0, 32},
    {"sif", 0x0000, 0, 0, 35},
    {"ssem", 0x00F2, 0x4001, 1, 36}, {"sex", 0x00F4, 0x4001, 0, 36},
    {"stb", 0x5000, 0x78000, 0, 37}, {"stw", 0x5800, 0x78000, 0, 37},

    {"tfr", 0x00F8, 0, 0, 38},
    {"tst", 0x1800, 0, 3, 40},

    {"xnorl", 0xB000, 0, 0, 31}, {"xnorh", 0xB800, 0, 0, 31},
    {"xnor", 0x1003, 0, 0, 32},
};
// clang-format on

// Row ranges of the groups 'a'..'z' of one table: group g spans [first[g], first[g + 1]).
struct GroupIndex {
    std::array<uint16_t, 27> first{};
};

template <size_t N>
constexpr GroupIndex make_group_index(const AsmMnemonicRow (&rows)[N]) {
    GroupIndex gi;
    size_t r = 0;
    for (int g = 0; g < 26; ++g) {
        gi.first[g] = static_cast<uint16_t>(r);
        while (r < N && rows[r].name[0] == 'a' + g) ++r;
    }
    gi.first[26] = static_cast<uint16_t>(r);
    return gi;
}

// True when the rows stand grouped by first letter, in alphabetical group order, names in lower
// case, with no name twice.
template <size_t N>
constexpr bool rows_well_formed(const AsmMnemonicRow (&rows)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (rows[i].name.empty()) return false;
        for (char c : rows[i].name)
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
        if (i > 0 && rows[i].name[0] < rows[i - 1].name[0]) return false;
        for (size_t j = 0; j < i; ++j)
            if (rows[j].name == rows[i].name) return false;
    }
    return make_group_index(rows).first[26] == N;
}

static_assert(rows_well_formed(kCpu12Rows), "CPU12 table must be grouped and unique");
static_assert(rows_well_formed(kXgateRows), "XGATE table must be grouped and unique");

inline constexpr GroupIndex kCpu12Groups = make_group_index(kCpu12Rows);
inline constexpr GroupIndex kXgateGroups = make_group_index(kXgateRows);

// The row whose mnemonic stands at text (case-insensitive; the mnemonic must end at a character
// of 0x20 or below, bytes of 0x80 and above included). *length receives the mnemonic's length.
// Model 3 searches the XGATE table, every other model the CPU12 table.
const AsmMnemonicRow* asm_find_mnemonic(const char* text, int model, int* length);

}  // namespace asmcpu12
