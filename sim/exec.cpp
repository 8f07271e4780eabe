// One decoder for execution and disassembly.
//
// Every opcode has one row (mnemonic, addressing mode, handler kind, arguments, cycles). The
// handlers are instantiated three times, for execute, text, and both, and three dispatch tables of
// function pointers are built from the rows at compile time. A handler consumes the same bytes in
// every instantiation; only the execute instantiation touches CPU state, only the text one
// formats.
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "sim/sim.h"

namespace sim {
namespace {

enum Mode : uint8_t { kInh = 0, kImm = 1, kDir = 2, kExt = 3, kIdx = 4 };

// Operand forms, the columns of the cycle table.
enum Form : uint8_t { kFImm, kFDir, kFExt, kFIdx, kFIdx1, kFIdx2, kFInd };

enum Kind : uint8_t {
    kNone,  // no instruction (never left in a table)
    kLd8,
    kLd16,
    kSt8,
    kSt16,
    kAlu8,
    kAlu16,
    kUnary,
    kLsrd,
    kAsld,
    kIncDecXY,
    kBcc,
    kLbcc,
    kBsr,
    kJmp,
    kJsr,
    kRts,
    kCall,
    kRtc,
    kLoop,
    kBset,
    kBclr,
    kBrset,
    kBrclr,
    kBtas,
    kPsh,
    kPul,
    kSwi,
    kTrap,
    kWai,
    kStop,
    kRti,
    kAndcc,
    kOrcc,
    kQuiet,
    kTbl,
    kEmacs,
    kTfr,
    kLea,
    kMov,
    kMul,
    kEmul,
    kEmuls,
    kIdiv,
    kIdivs,
    kFdiv,
    kEdiv,
    kEdivs,
    kMinMax,
    kAba,
    kSba,
    kCba,
    kTab,
    kTba,
    kDaa,
    kPage2,
    kGld,
    kGst,
};

// Arithmetic and logic operations (kAlu8 / kAlu16).
enum AluCode : uint8_t { kAdd, kAdc, kSub, kSbc, kCmp, kCpc, kAnd, kOr, kEor, kBit };
// Single-operand operations (kUnary).
enum UnaryCode : uint8_t { kNeg, kCom, kInc, kDec, kLsr, kRol, kRor, kAsr, kAsl, kClr, kTst };
// Targets of kUnary and registers of the 16-bit rows.
enum Target : uint8_t { kTA, kTB, kTMem, kTX, kTY, kTWord };
enum Reg16 : uint8_t { kRD, kRX, kRY, kRSP };

// Cycle classes: cycles by operand form (imm, dir, ext, idx, idx1, idx2, [ind]).
enum CycleClass : uint8_t {
    kCConst,
    kCLd8,
    kCLd16,
    kCSt,
    kCRmw,
    kCClr,
    kCTst,
    kCJmp,
    kCJsr,
    kCCall,
    kCBrset,
    kCBset,
    kCLea,
    kCMaxa,
    kCMaxm,
    kCLd16X,
    kCRmwW,
    kCClrW,
    kCTstW,
    kCGld,
    kCGst,
    kCBtas,
    kCTbl,
    kCEtbl,
    kCycleClasses
};
constexpr uint8_t kCycles[kCycleClasses][7] = {
    {0, 0, 0, 0, 0, 0, 0}, {1, 3, 3, 3, 3, 4, 6},  {2, 3, 3, 3, 3, 4, 6}, {0, 2, 3, 2, 3, 3, 5},
    {0, 0, 4, 3, 4, 5, 6}, {0, 0, 3, 2, 3, 3, 5},  {0, 0, 3, 3, 3, 4, 6}, {0, 0, 3, 3, 3, 4, 6},
    {0, 4, 4, 4, 4, 5, 7}, {0, 0, 7, 7, 7, 8, 10}, {0, 4, 5, 4, 5, 6, 6}, {0, 4, 4, 4, 4, 6, 6},
    {2, 2, 2, 2, 2, 2, 2}, {0, 0, 0, 4, 4, 5, 7},  {0, 0, 0, 4, 5, 6, 7}, {3, 4, 4, 4, 4, 5, 7},
    {0, 0, 5, 4, 5, 6, 7}, {0, 0, 4, 3, 4, 4, 6},  {0, 0, 4, 4, 4, 5, 7}, {0, 4, 4, 4, 4, 5, 7},
    {0, 3, 4, 3, 4, 4, 6}, {0, 5, 5, 5, 5, 7, 7},  {0, 0, 0, 8, 8, 8, 8}, {0, 0, 0, 10, 10, 10, 10},
};

struct OpRow {
    const char* mnem = "";
    uint8_t kind = kNone;
    uint8_t mode = kInh;
    uint8_t a = 0;  // operation, register or condition
    uint8_t b = 0;  // second argument (target, width)
    uint8_t cls = kCConst;
    uint8_t cyc = 2;  // cycles of a constant row
};

using Table = std::array<OpRow, 256>;

constexpr OpRow row(const char* m, Kind k, Mode md, int a = 0, int b = 0, CycleClass cls = kCConst,
                    int cyc = 0) {
    OpRow r;
    r.mnem = m;
    r.kind = k;
    r.mode = md;
    r.a = static_cast<uint8_t>(a);
    r.b = static_cast<uint8_t>(b);
    r.cls = cls;
    r.cyc = static_cast<uint8_t>(cyc);
    return r;
}

constexpr Mode kColumnMode[4] = {kImm, kDir, kIdx, kExt};

constexpr Table make_page1() {
    Table t{};
    t[0x00] = row("BGND", kQuiet, kInh, 0, 0, kCConst, 5);
    t[0x01] = row("MEM", kQuiet, kInh, 0, 0, kCConst, 5);
    t[0x02] = row("INY", kIncDecXY, kInh, 2, 0, kCConst, 1);
    t[0x03] = row("DEY", kIncDecXY, kInh, 3, 0, kCConst, 1);
    t[0x04] = row("", kLoop, kInh, 0, 0, kCConst, 3);
    t[0x05] = row("JMP", kJmp, kIdx, 0, 0, kCJmp);
    t[0x06] = row("JMP", kJmp, kExt, 0, 0, kCJmp);
    t[0x07] = row("BSR", kBsr, kInh, 0, 0, kCConst, 4);
    t[0x08] = row("INX", kIncDecXY, kInh, 0, 0, kCConst, 1);
    t[0x09] = row("DEX", kIncDecXY, kInh, 1, 0, kCConst, 1);
    t[0x0A] = row("RTC", kRtc, kInh, 0, 0, kCConst, 6);
    t[0x0B] = row("RTI", kRti, kInh, 0, 0, kCConst, 8);
    t[0x0C] = row("BSET", kBset, kIdx, 0, 0, kCBset);
    t[0x0D] = row("BCLR", kBclr, kIdx, 0, 0, kCBset);
    t[0x0E] = row("BRSET", kBrset, kIdx, 0, 0, kCBrset);
    t[0x0F] = row("BRCLR", kBrclr, kIdx, 0, 0, kCBrset);
    t[0x10] = row("ANDCC", kAndcc, kImm, 0, 0, kCConst, 1);
    t[0x11] = row("EDIV", kEdiv, kInh, 0, 0, kCConst, 11);
    t[0x12] = row("MUL", kMul, kInh, 0, 0, kCConst, 3);
    t[0x13] = row("EMUL", kEmul, kInh, 0, 0, kCConst, 3);
    t[0x14] = row("ORCC", kOrcc, kImm, 0, 0, kCConst, 1);
    t[0x15] = row("JSR", kJsr, kIdx, 0, 0, kCJsr);
    t[0x16] = row("JSR", kJsr, kExt, 0, 0, kCJsr);
    t[0x17] = row("JSR", kJsr, kDir, 0, 0, kCJsr);
    t[0x18] = row("", kPage2, kInh);
    t[0x19] = row("LEAY", kLea, kIdx, kRY, 0, kCLea);
    t[0x1A] = row("LEAX", kLea, kIdx, kRX, 0, kCLea);
    t[0x1B] = row("LEAS", kLea, kIdx, kRSP, 0, kCLea);
    t[0x1C] = row("BSET", kBset, kExt, 0, 0, kCBset);
    t[0x1D] = row("BCLR", kBclr, kExt, 0, 0, kCBset);
    t[0x1E] = row("BRSET", kBrset, kExt, 0, 0, kCBrset);
    t[0x1F] = row("BRCLR", kBrclr, kExt, 0, 0, kCBrset);
    constexpr const char* branches[16] = {"BRA", "BRN", "BHI", "BLS", "BCC", "BCS", "BNE", "BEQ",
                                          "BVC", "BVS", "BPL", "BMI", "BGE", "BLT", "BGT", "BLE"};
    for (int i = 0; i < 16; ++i) t[0x20 + i] = row(branches[i], kBcc, kInh, i);
    // Stack register codes: 0 A, 1 B, 2 CCR, 3 CCRH:CCR, 4 D, 5 X, 6 Y.
    t[0x30] = row("PULX", kPul, kInh, 5, 0, kCConst, 3);
    t[0x31] = row("PULY", kPul, kInh, 6, 0, kCConst, 3);
    t[0x32] = row("PULA", kPul, kInh, 0, 0, kCConst, 3);
    t[0x33] = row("PULB", kPul, kInh, 1, 0, kCConst, 3);
    t[0x34] = row("PSHX", kPsh, kInh, 5, 0, kCConst, 2);
    t[0x35] = row("PSHY", kPsh, kInh, 6, 0, kCConst, 2);
    t[0x36] = row("PSHA", kPsh, kInh, 0, 0, kCConst, 2);
    t[0x37] = row("PSHB", kPsh, kInh, 1, 0, kCConst, 2);
    t[0x38] = row("PULC", kPul, kInh, 2, 0, kCConst, 3);
    t[0x39] = row("PSHC", kPsh, kInh, 2, 0, kCConst, 2);
    t[0x3A] = row("PULD", kPul, kInh, 4, 0, kCConst, 3);
    t[0x3B] = row("PSHD", kPsh, kInh, 4, 0, kCConst, 2);
    t[0x3C] = row("WAVR ui", kQuiet, kInh, 0, 0, kCConst, 1);
    t[0x3D] = row("RTS", kRts, kInh, 0, 0, kCConst, 5);
    t[0x3E] = row("WAI", kWai, kInh, 0, 0, kCConst, 8);
    t[0x3F] = row("SWI", kSwi, kInh, 0, 0, kCConst, 9);
    constexpr const char* ua[9] = {"NEGA", "COMA", "INCA", "DECA", "LSRA",
                                   "ROLA", "RORA", "ASRA", "ASLA"};
    constexpr const char* ub[9] = {"NEGB", "COMB", "INCB", "DECB", "LSRB",
                                   "ROLB", "RORB", "ASRB", "ASLB"};
    constexpr const char* um[10] = {"NEG", "COM", "INC", "DEC", "LSR",
                                    "ROL", "ROR", "ASR", "ASL", "CLR"};
    for (int i = 0; i < 9; ++i) {
        t[0x40 + i] = row(ua[i], kUnary, kInh, i, kTA, kCConst, 1);
        t[0x50 + i] = row(ub[i], kUnary, kInh, i, kTB, kCConst, 1);
    }
    for (int i = 0; i < 10; ++i) {
        t[0x60 + i] = row(um[i], kUnary, kIdx, i, kTMem, i == kClr ? kCClr : kCRmw);
        t[0x70 + i] = row(um[i], kUnary, kExt, i, kTMem, i == kClr ? kCClr : kCRmw);
    }
    t[0x49] = row("LSRD", kLsrd, kInh, 0, 0, kCConst, 1);
    t[0x4A] = row("CALL", kCall, kExt, 0, 0, kCCall);
    t[0x4B] = row("CALL", kCall, kIdx, 0, 0, kCCall);
    t[0x4C] = row("BSET", kBset, kDir, 0, 0, kCBset);
    t[0x4D] = row("BCLR", kBclr, kDir, 0, 0, kCBset);
    t[0x4E] = row("BRSET", kBrset, kDir, 0, 0, kCBrset);
    t[0x4F] = row("BRCLR", kBrclr, kDir, 0, 0, kCBrset);
    t[0x59] = row("ASLD", kAsld, kInh, 0, 0, kCConst, 1);
    constexpr Mode store_modes[3] = {kDir, kIdx, kExt};
    for (int m = 0; m < 3; ++m) {
        const int base = 0x5A + m * 0x10;
        t[base + 0] = row("STAA", kSt8, store_modes[m], kTA, 0, kCSt);
        t[base + 1] = row("STAB", kSt8, store_modes[m], kTB, 0, kCSt);
        t[base + 2] = row("STD", kSt16, store_modes[m], kRD, 0, kCSt);
        t[base + 3] = row("STY", kSt16, store_modes[m], kRY, 0, kCSt);
        t[base + 4] = row("STX", kSt16, store_modes[m], kRX, 0, kCSt);
        t[base + 5] = row("STS", kSt16, store_modes[m], kRSP, 0, kCSt);
    }
    // Rows 8x-Fx: columns by operation, rows by addressing mode (#, dir, idx, ext).
    for (int m = 0; m < 4; ++m) {
        const Mode md = kColumnMode[m];
        const int a = 0x80 + m * 0x10, b = 0xC0 + m * 0x10;
        t[a + 0x0] = row("SUBA", kAlu8, md, kSub, kTA, kCLd8);
        t[a + 0x1] = row("CMPA", kAlu8, md, kCmp, kTA, kCLd8);
        t[a + 0x2] = row("SBCA", kAlu8, md, kSbc, kTA, kCLd8);
        t[a + 0x3] = row("SUBD", kAlu16, md, kSub, kRD, kCLd16);
        t[a + 0x4] = row("ANDA", kAlu8, md, kAnd, kTA, kCLd8);
        t[a + 0x5] = row("BITA", kAlu8, md, kBit, kTA, kCLd8);
        t[a + 0x6] = row("LDAA", kLd8, md, kTA, 0, kCLd8);
        t[a + 0x8] = row("EORA", kAlu8, md, kEor, kTA, kCLd8);
        t[a + 0x9] = row("ADCA", kAlu8, md, kAdc, kTA, kCLd8);
        t[a + 0xA] = row("ORAA", kAlu8, md, kOr, kTA, kCLd8);
        t[a + 0xB] = row("ADDA", kAlu8, md, kAdd, kTA, kCLd8);
        t[a + 0xC] = row("CPD", kAlu16, md, kCmp, kRD, kCLd16);
        t[a + 0xD] = row("CPY", kAlu16, md, kCmp, kRY, kCLd16);
        t[a + 0xE] = row("CPX", kAlu16, md, kCmp, kRX, kCLd16);
        t[a + 0xF] = row("CMPS", kAlu16, md, kCmp, kRSP, kCLd16);
        t[b + 0x0] = row("SUBB", kAlu8, md, kSub, kTB, kCLd8);
        t[b + 0x1] = row("CMPB", kAlu8, md, kCmp, kTB, kCLd8);
        t[b + 0x2] = row("SBCB", kAlu8, md, kSbc, kTB, kCLd8);
        t[b + 0x3] = row("ADDD", kAlu16, md, kAdd, kRD, kCLd16);
        t[b + 0x4] = row("ANDB", kAlu8, md, kAnd, kTB, kCLd8);
        t[b + 0x5] = row("BITB", kAlu8, md, kBit, kTB, kCLd8);
        t[b + 0x6] = row("LDAB", kLd8, md, kTB, 0, kCLd8);
        t[b + 0x8] = row("EORB", kAlu8, md, kEor, kTB, kCLd8);
        t[b + 0x9] = row("ADCB", kAlu8, md, kAdc, kTB, kCLd8);
        t[b + 0xA] = row("ORAB", kAlu8, md, kOr, kTB, kCLd8);
        t[b + 0xB] = row("ADDB", kAlu8, md, kAdd, kTB, kCLd8);
        t[b + 0xC] = row("LDD", kLd16, md, kRD, 0, kCLd16);
        t[b + 0xD] = row("LDY", kLd16, md, kRY, 0, kCLd16);
        t[b + 0xE] = row("LDX", kLd16, md, kRX, 0, kCLd16);
        t[b + 0xF] = row("LDS", kLd16, md, kRSP, 0, kCLd16);
    }
    t[0x87] = row("CLRA", kUnary, kInh, kClr, kTA, kCConst, 1);
    t[0x97] = row("TSTA", kUnary, kInh, kTst, kTA, kCConst, 1);
    t[0xA7] = row("NOP", kQuiet, kInh, 0, 0, kCConst, 1);
    t[0xB7] = row("", kTfr, kInh, 0, 0, kCConst, 1);
    t[0xC7] = row("CLRB", kUnary, kInh, kClr, kTB, kCConst, 1);
    t[0xD7] = row("TSTB", kUnary, kInh, kTst, kTB, kCConst, 1);
    t[0xE7] = row("TST", kUnary, kIdx, kTst, kTMem, kCTst);
    t[0xF7] = row("TST", kUnary, kExt, kTst, kTMem, kCTst);
    return t;
}

// Second page, common part; `extended` adds the HCS12X rows, otherwise 0x30-0x39 and 0x40-0xFF
// are TRAP.
constexpr Table make_page2(bool extended) {
    Table t{};
    // Bytes without an instruction are TRAP, on the HCS12X as well.
    for (int i = 0; i < 256; ++i) t[i] = row("", kTrap, kInh, 0, 0, kCConst, 10);
    for (int v = 0; v < 6; ++v) {
        t[0x00 + v] = row("MOVW", kMov, kInh, v, 2);
        t[0x08 + v] = row("MOVB", kMov, kInh, v, 1);
    }
    t[0x06] = row("ABA", kAba, kInh, 0, 0, kCConst, 2);
    t[0x07] = row("DAA", kDaa, kInh, 0, 0, kCConst, 3);
    t[0x0E] = row("TAB", kTab, kInh, 0, 0, kCConst, 2);
    t[0x0F] = row("TBA", kTba, kInh, 0, 0, kCConst, 2);
    t[0x10] = row("IDIV", kIdiv, kInh, 0, 0, kCConst, 12);
    t[0x11] = row("FDIV", kFdiv, kInh, 0, 0, kCConst, 12);
    t[0x12] = row("EMACS (ui)", kEmacs, kInh, 0, 0, kCConst, 13);
    t[0x13] = row("EMULS", kEmuls, kInh, 0, 0, kCConst, 3);
    t[0x14] = row("EDIVS", kEdivs, kInh, 0, 0, kCConst, 12);
    t[0x15] = row("IDIVS", kIdivs, kInh, 0, 0, kCConst, 12);
    t[0x16] = row("SBA", kSba, kInh, 0, 0, kCConst, 2);
    t[0x17] = row("CBA", kCba, kInh, 0, 0, kCConst, 2);
    constexpr const char* minmax[8] = {"MAXA", "MINA", "EMAXD", "EMIND",
                                       "MAXM", "MINM", "EMAXM", "EMINM"};
    for (int i = 0; i < 8; ++i)
        t[0x18 + i] = row(minmax[i], kMinMax, kIdx, i, 0, i < 4 ? kCMaxa : kCMaxm);
    constexpr const char* lbranches[16] = {"LBRA", "LBRN", "LBHI", "LBLS", "LBCC", "LBCS",
                                           "LBNE", "LBEQ", "LBVC", "LBVS", "LBPL", "LBMI",
                                           "LBGE", "LBLT", "LBGT", "LBLE"};
    for (int i = 0; i < 16; ++i) t[0x20 + i] = row(lbranches[i], kLbcc, kInh, i);
    t[0x3A] = row("REV ui", kQuiet, kInh, 0, 0, kCConst, 2);
    t[0x3B] = row("REVW ui", kQuiet, kInh, 0, 0, kCConst, 2);
    t[0x3C] = row("WAV ui", kQuiet, kInh, 0, 0, kCConst, 2);
    t[0x3D] = row("TBL (ui)", kTbl, kIdx, 1, 0, kCTbl);
    t[0x3E] = row("STOP", kStop, kInh, 0, 0, kCConst, 9);
    t[0x3F] = row("ETBL (ui)", kTbl, kIdx, 2, 0, kCEtbl);
    if (!extended) return t;

    t[0x38] = row("PULCW", kPul, kInh, 3, 0, kCConst, 3);
    t[0x39] = row("PSHCW", kPsh, kInh, 3, 0, kCConst, 2);
    t[0x35] = row("BTAS", kBtas, kDir, 0, 0, kCBtas);
    t[0x36] = row("BTAS", kBtas, kExt, 0, 0, kCBtas);
    t[0x37] = row("BTAS", kBtas, kIdx, 0, 0, kCBtas);
    constexpr const char* ux[9] = {"NEGX", "COMX", "INCX", "DECX", "LSRX",
                                   "ROLX", "RORX", "ASRX", "ASLX"};
    constexpr const char* uy[9] = {"NEGY", "COMY", "INCY", "DECY", "LSRY",
                                   "ROLY", "RORY", "ASRY", "ASLY"};
    constexpr const char* uw[10] = {"NEGW", "COMW", "INCW", "DECW", "LSRW",
                                    "ROLW", "RORW", "ASRW", "ASLW", "CLRW"};
    for (int i = 0; i < 9; ++i) {
        t[0x40 + i] = row(ux[i], kUnary, kInh, i, kTX, kCConst, 2);
        t[0x50 + i] = row(uy[i], kUnary, kInh, i, kTY, kCConst, 2);
    }
    for (int i = 0; i < 10; ++i) {
        t[0x60 + i] = row(uw[i], kUnary, kIdx, i, kTWord, i == kClr ? kCClrW : kCRmwW);
        t[0x70 + i] = row(uw[i], kUnary, kExt, i, kTWord, i == kClr ? kCClrW : kCRmwW);
    }
    constexpr Mode store_modes[3] = {kDir, kIdx, kExt};
    for (int m = 0; m < 3; ++m) {
        const int base = 0x5A + m * 0x10;
        t[base + 0] = row("GSTAA", kGst, store_modes[m], kTA, 0, kCGst);
        t[base + 1] = row("GSTAB", kGst, store_modes[m], kTB, 0, kCGst);
        t[base + 2] = row("GSTD", kGst, store_modes[m], kRD, 1, kCGst);
        t[base + 3] = row("GSTY", kGst, store_modes[m], kRY, 1, kCGst);
        t[base + 4] = row("GSTX", kGst, store_modes[m], kRX, 1, kCGst);
        t[base + 5] = row("GSTS", kGst, store_modes[m], kRSP, 1, kCGst);
    }
    for (int m = 0; m < 4; ++m) {
        const Mode md = kColumnMode[m];
        const int a = 0x80 + m * 0x10, b = 0xC0 + m * 0x10;
        t[a + 0x0] = row("SUBX", kAlu16, md, kSub, kRX, kCLd16X);
        t[a + 0x2] = row("SBEX", kAlu16, md, kSbc, kRX, kCLd16X);
        t[a + 0x3] = row("SBED", kAlu16, md, kSbc, kRD, kCLd16X);
        t[a + 0x4] = row("ANDX", kAlu16, md, kAnd, kRX, kCLd16X);
        t[a + 0x5] = row("BITX", kAlu16, md, kBit, kRX, kCLd16X);
        t[a + 0x8] = row("EORX", kAlu16, md, kEor, kRX, kCLd16X);
        t[a + 0x9] = row("ADEX", kAlu16, md, kAdc, kRX, kCLd16X);
        t[a + 0xA] = row("ORX", kAlu16, md, kOr, kRX, kCLd16X);
        t[a + 0xB] = row("ADDX", kAlu16, md, kAdd, kRX, kCLd16X);
        t[a + 0xC] = row("CPED", kAlu16, md, kCpc, kRD, kCLd16X);
        t[a + 0xD] = row("CPEY", kAlu16, md, kCpc, kRY, kCLd16X);
        t[a + 0xE] = row("CPEX", kAlu16, md, kCpc, kRX, kCLd16X);
        t[a + 0xF] = row("CPES", kAlu16, md, kCpc, kRSP, kCLd16X);
        t[b + 0x0] = row("SUBY", kAlu16, md, kSub, kRY, kCLd16X);
        t[b + 0x2] = row("SBEY", kAlu16, md, kSbc, kRY, kCLd16X);
        t[b + 0x3] = row("ADED", kAlu16, md, kAdc, kRD, kCLd16X);
        t[b + 0x4] = row("ANDY", kAlu16, md, kAnd, kRY, kCLd16X);
        t[b + 0x5] = row("BITY", kAlu16, md, kBit, kRY, kCLd16X);
        t[b + 0x8] = row("EORY", kAlu16, md, kEor, kRY, kCLd16X);
        t[b + 0x9] = row("ADEY", kAlu16, md, kAdc, kRY, kCLd16X);
        t[b + 0xA] = row("ORY", kAlu16, md, kOr, kRY, kCLd16X);
        t[b + 0xB] = row("ADDY", kAlu16, md, kAdd, kRY, kCLd16X);
        if (m == 0) continue;  // no global loads with immediate operands
        t[a + 0x6] = row("GLDAA", kGld, md, kTA, 0, kCGld);
        t[b + 0x6] = row("GLDAB", kGld, md, kTB, 0, kCGld);
        t[b + 0xC] = row("GLDD", kGld, md, kRD, 1, kCGld);
        t[b + 0xD] = row("GLDY", kGld, md, kRY, 1, kCGld);
        t[b + 0xE] = row("GLDX", kGld, md, kRX, 1, kCGld);
        t[b + 0xF] = row("GLDS", kGld, md, kRSP, 1, kCGld);
    }
    t[0x87] = row("CLRX", kUnary, kInh, kClr, kTX, kCConst, 2);
    t[0x97] = row("TSTX", kUnary, kInh, kTst, kTX, kCConst, 2);
    t[0xC7] = row("CLRY", kUnary, kInh, kClr, kTY, kCConst, 2);
    t[0xD7] = row("TSTY", kUnary, kInh, kTst, kTY, kCConst, 2);
    t[0xE7] = row("TSTW", kUnary, kIdx, kTst, kTWord, kCTstW);
    t[0xF7] = row("TSTW", kUnary, kExt, kTst, kTWord, kCTstW);
    return t;
}

constexpr Table kRows1 = make_page1();
constexpr Table kRows2 = make_page2(false);
constexpr Table kRows2X = make_page2(true);

constexpr bool all_rows_have_handlers(const Table& t) {
    for (const OpRow& r : t)
        if (r.kind == kNone) return false;
    return true;
}
static_assert(all_rows_have_handlers(kRows1), "every first-page opcode has a handler");
static_assert(all_rows_have_handlers(kRows2), "every HC12 second-page opcode has a handler");
static_assert(all_rows_have_handlers(kRows2X), "every HCS12X second-page opcode has a handler");

}  // namespace

template <bool E, bool T>
struct Exec {
    using S = Simulator;

    // --- fetch and text -----------------------------------------------------------------

    [[gnu::always_inline]] static uint8_t fetch(S& s) {
        uint8_t v = 0xFF;
        if constexpr (E) {
            if (s.bus_.cpu_fetch(static_cast<uint16_t>(s.fp_), &v))
                ++s.fp_;
            else
                v = 0xFF;
        } else {
            // A CPU address wraps at 64 KB; a paged logical address is read as it stands.
            const uint32_t a =
                s.insn_ <= 0xFFFF ? s.bus_.cpu_address(static_cast<uint16_t>(s.fp_)) : s.fp_;
            if (s.bus_.sim_mem_peek(a, &v) == 0)
                ++s.fp_;
            else
                v = 0xFF;
        }
        return v;
    }
    [[gnu::always_inline]] static uint16_t fetch16(S& s) {
        const uint8_t hi = fetch(s);
        return static_cast<uint16_t>(hi << 8 | fetch(s));
    }
    static uint16_t here(const S& s) { return static_cast<uint16_t>(s.fp_); }

    static void put(S& s, const char* text) {
        if constexpr (T) {
            const int room = S::kTextSize - 1 - s.tlen_;
            const int n = static_cast<int>(std::strlen(text));
            const int k = n < room ? n : room;
            std::memcpy(s.text_ + s.tlen_, text, static_cast<size_t>(k));
            s.tlen_ += k;
            s.text_[s.tlen_] = '\0';
        }
    }
    __attribute__((format(printf, 2, 3))) static void putf(S& s, const char* fmt, ...) {
        if constexpr (T) {
            char buf[64];
            va_list ap;
            va_start(ap, fmt);
            std::vsnprintf(buf, sizeof buf, fmt, ap);
            va_end(ap);
            put(s, buf);
        }
    }
    // Mnemonic padded for an operand to follow.
    static void mnem(S& s, const char* m, int width = 6) {
        if constexpr (T) putf(s, "%-*s", width, m);
    }

    // --- registers ----------------------------------------------------------------------

    static uint16_t get16(const S& s, int r) {
        switch (r) {
            case kRD:
                return s.regs_.d();
            case kRX:
                return s.regs_.x;
            case kRY:
                return s.regs_.y;
            default:
                return s.regs_.sp;
        }
    }
    static void set16(S& s, int r, uint16_t v) {
        switch (r) {
            case kRD:
                s.regs_.set_d(v);
                break;
            case kRX:
                s.regs_.x = v;
                break;
            case kRY:
                s.regs_.y = v;
                break;
            default:
                s.regs_.sp = v;
                break;
        }
    }
    static uint8_t& acc(S& s, int t) { return t == kTA ? s.regs_.a : s.regs_.b; }
    [[gnu::always_inline]] static uint16_t& index_reg(S& s, int rr) {
        return rr == 0 ? s.regs_.x : rr == 1 ? s.regs_.y : s.regs_.sp;
    }

    static void nz8(S& s, uint8_t v) {
        uint8_t c = static_cast<uint8_t>(s.regs_.ccr & ~(kCcrN | kCcrZ | kCcrV));
        if (v & 0x80) c |= kCcrN;
        if (v == 0) c |= kCcrZ;
        s.regs_.ccr = c;
    }
    static void nz16(S& s, uint16_t v) {
        uint8_t c = static_cast<uint8_t>(s.regs_.ccr & ~(kCcrN | kCcrZ | kCcrV));
        if (v & 0x8000) c |= kCcrN;
        if (v == 0) c |= kCcrZ;
        s.regs_.ccr = c;
    }
    static bool carry(const S& s) { return (s.regs_.ccr & kCcrC) != 0; }

    // --- operand decoder ----------------------------------------------------------------

    static constexpr const char* kIndexNames[4] = {"X", "Y", "SP", "PC"};

    // Effective address of a direct, extended or indexed operand. `trailing` is the number of
    // instruction bytes after this operand: PC-relative offsets count from the next instruction.
    [[gnu::always_inline]] static uint16_t ea(S& s, int mode, int trailing) {
        if (mode == kDir) {
            const uint8_t lo = fetch(s);
            putf(s, "<$%2.2X", lo);
            s.form_ = kFDir;
            return static_cast<uint16_t>(s.bus_.sim_get_direct() << 8 | lo);
        }
        if (mode == kExt) {
            const uint16_t a = fetch16(s);
            putf(s, "$%4.4X", a);
            s.form_ = kFExt;
            return a;
        }
        const uint8_t pb = fetch(s);
        if constexpr (E && !T) {
            // The common 5-bit offset from X, Y or SP, inline.
            if ((pb & 0x20) == 0 && (pb & 0xC0) != 0xC0) {
                s.form_ = kFIdx;
                const int n = (pb & 0x10) != 0 ? (pb & 0x1F) - 32 : (pb & 0x1F);
                return static_cast<uint16_t>(index_reg(s, pb >> 6) + n);
            }
        }
        return idx(s, pb, trailing);
    }
    static uint16_t idx(S& s, uint8_t pb, int trailing) {
        if ((pb & 0x20) == 0) {
            // 5-bit constant offset.
            const int rr = pb >> 6;
            const int n = (pb & 0x10) != 0 ? (pb & 0x1F) - 32 : (pb & 0x1F);
            s.form_ = kFIdx;
            if (rr == 3) {
                const uint16_t target = static_cast<uint16_t>(here(s) + trailing + n);
                putf(s, "$%4.4X,PC", target);
                return target;
            }
            putf(s, "%d,%s", n, kIndexNames[rr]);
            if constexpr (E) return static_cast<uint16_t>(index_reg(s, rr) + n);
            return 0;
        }
        if ((pb & 0xC0) != 0xC0) {
            // Auto pre/post increment or decrement by 1 to 8.
            const int rr = pb >> 6;
            const int amount = (pb & 0x08) != 0 ? (pb & 0x0F) - 16 : (pb & 0x0F) + 1;
            const bool post = (pb & 0x10) != 0;
            const int mag = amount < 0 ? -amount : amount;
            const char sign = amount < 0 ? '-' : '+';
            if (post)
                putf(s, "%d,%s%c", mag, kIndexNames[rr], sign);
            else
                putf(s, "%d,%c%s", mag, sign, kIndexNames[rr]);
            s.form_ = kFIdx;
            if constexpr (E) {
                uint16_t& r = index_reg(s, rr);
                if (post) {
                    const uint16_t a = r;
                    r = static_cast<uint16_t>(r + amount);
                    return a;
                }
                r = static_cast<uint16_t>(r + amount);
                return r;
            }
            return 0;
        }
        const int rr = (pb >> 3) & 3;
        auto base = [&](int extra) -> uint16_t {
            if (rr == 3) return static_cast<uint16_t>(here(s) + extra);
            if constexpr (E) return index_reg(s, rr);
            return 0;
        };
        switch (pb & 7) {
            case 4:
            case 5:
            case 6: {
                static constexpr const char* kAcc[3] = {"A", "B", "D"};
                putf(s, "%s,%s", kAcc[pb & 3], kIndexNames[rr]);
                s.form_ = kFIdx;
                if constexpr (E) {
                    const uint16_t off = (pb & 3) == 0   ? s.regs_.a
                                         : (pb & 3) == 1 ? s.regs_.b
                                                         : s.regs_.d();
                    return static_cast<uint16_t>(base(trailing) + off);
                }
                return 0;
            }
            case 7: {
                putf(s, "[D,%s]", kIndexNames[rr]);
                s.form_ = kFInd;
                if constexpr (E) {
                    s.ind_ptr_ = static_cast<uint16_t>(base(trailing) + s.regs_.d());
                    return s.bus_.cpu_read16(s.ind_ptr_);
                }
                return 0;
            }
            case 0:
            case 1: {
                const uint8_t lo = fetch(s);
                const int off = (pb & 1) != 0 ? lo - 256 : lo;
                s.form_ = kFIdx1;
                if (rr == 3) {
                    const uint16_t target = static_cast<uint16_t>(base(trailing) + off);
                    putf(s, "$%4.4X,PC", target);
                    return target;
                }
                putf(s, "%d,%s", off, kIndexNames[rr]);
                if constexpr (E) return static_cast<uint16_t>(base(0) + off);
                return 0;
            }
            case 2: {
                const uint16_t off = fetch16(s);
                s.form_ = kFIdx2;
                if (rr == 3) {
                    const uint16_t target = static_cast<uint16_t>(base(trailing) + off);
                    putf(s, "$%4.4X,PC", target);
                    return target;
                }
                putf(s, "$%4.4X,%s", off, kIndexNames[rr]);
                if constexpr (E) return static_cast<uint16_t>(base(0) + off);
                return 0;
            }
            default: {
                const uint16_t off = fetch16(s);
                s.form_ = kFInd;
                const uint16_t ptr = static_cast<uint16_t>(base(trailing) + off);
                if (rr == 3)
                    putf(s, "[$%4.4X,PC]", ptr);
                else
                    putf(s, "[$%4.4X,%s]", off, kIndexNames[rr]);
                if constexpr (E) {
                    s.ind_ptr_ = ptr;
                    return s.bus_.cpu_read16(ptr);
                }
                return 0;
            }
        }
    }

    template <int M>
    [[gnu::always_inline]] static uint8_t operand8(S& s, int trailing = 0) {
        if (M == kImm) {
            const uint8_t v = fetch(s);
            putf(s, "#$%2.2X", v);
            s.form_ = kFImm;
            return v;
        }
        const uint16_t a = ea(s, M, trailing);
        if constexpr (E) return s.bus_.cpu_read8(a);
        return 0;
    }
    template <int M>
    [[gnu::always_inline]] static uint16_t operand16(S& s, int trailing = 0) {
        if (M == kImm) {
            const uint16_t v = fetch16(s);
            putf(s, "#$%4.4X", v);
            s.form_ = kFImm;
            return v;
        }
        const uint16_t a = ea(s, M, trailing);
        if constexpr (E) return s.bus_.cpu_read16(a);
        return 0;
    }
    static void cycles(S& s, const OpRow& r) { s.cyc_ = kCycles[r.cls][s.form_]; }

    // --- arithmetic ---------------------------------------------------------------------

    template <int W>
    [[gnu::always_inline]] static uint32_t arith(S& s, int op, uint32_t a, uint32_t b) {
        constexpr uint32_t kAll = W == 8 ? 0xFF : 0xFFFF, kTop = W == 8 ? 0x80 : 0x8000;
        uint8_t& cc = s.regs_.ccr;
        const uint32_t c = carry(s) ? 1 : 0;
        uint32_t r = 0;
        switch (op) {
            case kAdd:
            case kAdc: {
                const uint32_t cin = op == kAdc ? c : 0;
                const uint32_t sum = a + b + cin;
                r = sum & kAll;
                uint8_t f = static_cast<uint8_t>(cc & ~(kCcrN | kCcrZ | kCcrV | kCcrC));
                if (W == 8) {
                    f &= static_cast<uint8_t>(~kCcrH);
                    if (((a ^ b ^ r) & 0x10) != 0) f |= kCcrH;
                }
                if (r & kTop) f |= kCcrN;
                if (r == 0 && (W == 8 || op == kAdd || (cc & kCcrZ) != 0)) f |= kCcrZ;
                if (((a ^ r) & (b ^ r) & kTop) != 0) f |= kCcrV;
                if (sum > kAll) f |= kCcrC;
                cc = f;
                return r;
            }
            case kSub:
            case kSbc:
            case kCmp:
            case kCpc: {
                const uint32_t cin = (op == kSbc || op == kCpc) ? c : 0;
                r = (a - b - cin) & kAll;
                uint8_t f = static_cast<uint8_t>(cc & ~(kCcrN | kCcrZ | kCcrV | kCcrC));
                if (r & kTop) f |= kCcrN;
                // The 16-bit extended-precision forms keep Z only while every part was zero.
                const bool chained = W == 16 && cin_forms(op);
                if (r == 0 && (!chained || (cc & kCcrZ) != 0)) f |= kCcrZ;
                if (((a ^ b) & (a ^ r) & kTop) != 0) f |= kCcrV;
                if (a < b + cin) f |= kCcrC;
                cc = f;
                return r;
            }
            case kAnd:
            case kBit:
                r = a & b;
                break;
            case kOr:
                r = a | b;
                break;
            default:
                r = (a ^ b) & kAll;
                break;
        }
        if (W == 8)
            nz8(s, static_cast<uint8_t>(r));
        else
            nz16(s, static_cast<uint16_t>(r));
        return r;
    }
    static constexpr bool cin_forms(int op) { return op == kSbc || op == kCpc; }

    template <int W>
    static uint32_t unary(S& s, int op, uint32_t v) {
        constexpr uint32_t kAll = W == 8 ? 0xFF : 0xFFFF, kTop = W == 8 ? 0x80 : 0x8000;
        uint8_t& cc = s.regs_.ccr;
        const bool cin = carry(s);
        uint32_t r = 0;
        bool c = cin, v_flag = false;
        bool shift = false;
        switch (op) {
            case kNeg:
                r = (0u - v) & kAll;
                v_flag = r == kTop;
                c = r != 0;
                break;
            case kCom:
                r = ~v & kAll;
                c = true;
                break;
            case kInc:
                r = (v + 1) & kAll;
                v_flag = r == kTop;
                break;
            case kDec:
                r = (v - 1) & kAll;
                v_flag = r == kTop - 1;
                break;
            case kLsr:
                c = v & 1;
                r = v >> 1;
                shift = true;
                break;
            case kRol:
                c = (v & kTop) != 0;
                r = ((v << 1) | (cin ? 1 : 0)) & kAll;
                shift = true;
                break;
            case kRor:
                c = v & 1;
                r = (v >> 1) | (cin ? kTop : 0);
                shift = true;
                break;
            case kAsr:
                c = v & 1;
                r = (v >> 1) | (v & kTop);
                shift = true;
                break;
            case kAsl:
                c = (v & kTop) != 0;
                r = (v << 1) & kAll;
                shift = true;
                break;
            case kClr:
                r = 0;
                c = false;
                break;
            default:
                r = v;
                c = false;
                break;  // TST
        }
        const bool n = (r & kTop) != 0;
        if (shift) v_flag = n != c;
        uint8_t f = static_cast<uint8_t>(cc & ~(kCcrN | kCcrZ | kCcrV | kCcrC));
        if (n) f |= kCcrN;
        if (r == 0) f |= kCcrZ;
        if (v_flag) f |= kCcrV;
        if (c) f |= kCcrC;
        cc = f;
        return r;
    }

    static bool condition(const S& s, int cond) {
        const uint8_t cc = s.regs_.ccr;
        const bool c = cc & kCcrC, z = cc & kCcrZ, v = cc & kCcrV, n = cc & kCcrN;
        switch (cond) {
            case 0x0:
                return true;
            case 0x1:
                return false;
            case 0x2:
                return !c && !z;
            case 0x3:
                return c || z;
            case 0x4:
                return !c;
            case 0x5:
                return c;
            case 0x6:
                return !z;
            case 0x7:
                return z;
            case 0x8:
                return !v;
            case 0x9:
                return v;
            case 0xA:
                return !n;
            case 0xB:
                return n;
            case 0xC:
                return n == v;
            case 0xD:
                return n != v;
            case 0xE:
                return !z && n == v;
            default:
                return z || n != v;
        }
    }
    static void jump(S& s, uint16_t target) {
        if constexpr (E) {
            s.regs_.pc = target;
            ++s.flow_;
        }
    }

    // --- handlers -----------------------------------------------------------------------

    static void op_none(S& s, const OpRow& r) { s.cyc_ = r.cyc; }

    static void op_quiet(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
    }

    template <int M>
    static void op_ld8(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint8_t v = operand8<M>(s);
        cycles(s, r);
        if constexpr (E) {
            acc(s, r.a) = v;
            nz8(s, v);
        }
    }
    template <int M>
    static void op_ld16(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint16_t v = operand16<M>(s);
        cycles(s, r);
        if constexpr (E) {
            set16(s, r.a, v);
            nz16(s, v);
        }
    }
    template <int M>
    static void op_st8(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint16_t a = ea(s, M, 0);
        cycles(s, r);
        if constexpr (E) {
            const uint8_t v = acc(s, r.a);
            s.bus_.cpu_write8(a, v);
            nz8(s, v);
        }
    }
    template <int M>
    static void op_st16(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint16_t a = ea(s, M, 0);
        cycles(s, r);
        if constexpr (E) {
            const uint16_t v = get16(s, r.a);
            s.bus_.cpu_write16(a, v);
            nz16(s, v);
        }
    }
    template <int M>
    static void op_alu8(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint8_t v = operand8<M>(s);
        cycles(s, r);
        if constexpr (E) {
            uint8_t& reg = acc(s, r.b);
            const uint8_t out = static_cast<uint8_t>(arith<8>(s, r.a, reg, v));
            if (r.a != kCmp && r.a != kBit) reg = out;
        }
    }

    template <int M>
    static void op_alu16(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint16_t v = operand16<M>(s);
        cycles(s, r);
        if constexpr (E) {
            const int op = r.a;
            const uint16_t out = static_cast<uint16_t>(arith<16>(s, op, get16(s, r.b), v));
            if (op != kCmp && op != kCpc && op != kBit) set16(s, r.b, out);
        }
    }
    template <int M>
    static void op_unary(S& s, const OpRow& r) {
        const int op = r.a;
        switch (r.b) {
            case kTA:
            case kTB:
                put(s, r.mnem);
                s.cyc_ = r.cyc;
                if constexpr (E) acc(s, r.b) = static_cast<uint8_t>(unary<8>(s, op, acc(s, r.b)));
                return;
            case kTX:
            case kTY: {
                put(s, r.mnem);
                s.cyc_ = r.cyc;
                if constexpr (E) {
                    uint16_t& reg = r.b == kTX ? s.regs_.x : s.regs_.y;
                    reg = static_cast<uint16_t>(unary<16>(s, op, reg));
                }
                return;
            }
            default:
                break;
        }
        mnem(s, r.mnem);
        const uint16_t a = ea(s, M, 0);
        cycles(s, r);
        if constexpr (E) {
            if (r.b == kTMem) {
                const uint8_t old = op == kClr ? 0 : s.bus_.cpu_read8(a);
                const uint8_t res = static_cast<uint8_t>(unary<8>(s, op, old));
                if (op != kTst) s.bus_.cpu_write8(a, res);
            } else {
                const uint16_t old = op == kClr ? 0 : s.bus_.cpu_read16(a);
                const uint16_t res = static_cast<uint16_t>(unary<16>(s, op, old));
                if (op != kTst) s.bus_.cpu_write16(a, res);
            }
        }
    }
    static void op_lsrd(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) s.regs_.set_d(static_cast<uint16_t>(unary<16>(s, kLsr, s.regs_.d())));
    }
    static void op_asld(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) s.regs_.set_d(static_cast<uint16_t>(unary<16>(s, kAsl, s.regs_.d())));
    }
    static void op_incdec_xy(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            uint16_t& reg = r.a < 2 ? s.regs_.x : s.regs_.y;
            reg = static_cast<uint16_t>((r.a & 1) != 0 ? reg - 1 : reg + 1);
            s.regs_.ccr =
                static_cast<uint8_t>(reg == 0 ? s.regs_.ccr | kCcrZ : s.regs_.ccr & ~kCcrZ);
        }
    }

    static void op_bcc(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint8_t off = fetch(s);
        const uint16_t target = static_cast<uint16_t>(here(s) + static_cast<int8_t>(off));
        putf(s, "$%4.4X", target);
        const bool taken = condition(s, r.a);
        s.cyc_ = taken ? 3 : 1;
        if (taken) jump(s, target);
    }
    static void op_lbcc(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint16_t off = fetch16(s);
        const uint16_t target = static_cast<uint16_t>(here(s) + off);
        putf(s, "$%4.4X", target);
        const bool taken = condition(s, r.a);
        s.cyc_ = taken ? 4 : 3;
        if (taken) jump(s, target);
    }
    static void op_bsr(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint8_t off = fetch(s);
        const uint16_t target = static_cast<uint16_t>(here(s) + static_cast<int8_t>(off));
        putf(s, "$%4.4X", target);
        s.cyc_ = r.cyc;
        if constexpr (E) s.sim_push_word(here(s));
        jump(s, target);
    }
    template <int M>
    static void op_jmp(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint16_t a = ea(s, M, 0);
        cycles(s, r);
        jump(s, a);
    }
    template <int M>
    static void op_jsr(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint16_t a = ea(s, M, 0);
        cycles(s, r);
        if constexpr (E) s.sim_push_word(here(s));
        jump(s, a);
    }
    static void op_rts(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) jump(s, s.sim_pull_word());
    }
    static void op_call(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        bool indirect = false;
        if (r.mode == kIdx) {
            uint8_t pb = 0;
            const uint32_t at = s.insn_ <= 0xFFFF ? s.bus_.cpu_address(here(s)) : s.fp_;
            if (s.bus_.sim_mem_peek(at, &pb) != 0) pb = 0xFF;
            indirect = (pb & 0xE3) == 0xE3;
        }
        const uint16_t a = ea(s, r.mode, indirect ? 0 : 1);
        cycles(s, r);
        uint8_t page = 0;
        if (!indirect) {
            page = fetch(s);
            putf(s, ",$%2.2X", page);
        } else if constexpr (E) {
            // The pointer holds the address and, after it, the page.
            page = s.bus_.cpu_read8(static_cast<uint16_t>(s.ind_ptr_ + 2));
        }
        if constexpr (E) {
            s.sim_push_word(here(s));
            s.sim_push_byte(s.bus_.sim_get_ppage());
            s.bus_.sim_set_ppage(page);
            jump(s, a);
        }
    }
    static void op_rtc(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            s.bus_.sim_set_ppage(s.sim_pull_byte());
            jump(s, s.sim_pull_word());
        }
    }

    static uint16_t loop_get(const S& s, int code) {
        switch (code) {
            case 0:
                return s.regs_.a;
            case 1:
                return s.regs_.b;
            case 4:
                return s.regs_.d();
            case 5:
                return s.regs_.x;
            case 6:
                return s.regs_.y;
            case 7:
                return s.regs_.sp;
            default:
                return 0;
        }
    }
    static void loop_set(S& s, int code, uint16_t v) {
        switch (code) {
            case 0:
                s.regs_.a = static_cast<uint8_t>(v);
                break;
            case 1:
                s.regs_.b = static_cast<uint8_t>(v);
                break;
            case 4:
                s.regs_.set_d(v);
                break;
            case 5:
                s.regs_.x = v;
                break;
            case 6:
                s.regs_.y = v;
                break;
            case 7:
                s.regs_.sp = v;
                break;
            default:
                break;
        }
    }
    static void op_loop(S& s, const OpRow& r) {
        static constexpr const char* kOps[8] = {"DBEQ", "DBNE", "TBEQ", "TBNE",
                                                "IBEQ", "IBNE", "????", "????"};
        static constexpr const char* kRegs[8] = {"A,", "B,", "????  ", "????  ",
                                                 "D,", "X,", "Y,",     "SP,"};
        const uint8_t pb = fetch(s);
        const uint8_t lo = fetch(s);
        const int op = pb >> 5, code = pb & 7;
        const uint16_t target = static_cast<uint16_t>(here(s) + ((pb & 0x10) != 0 ? lo - 256 : lo));
        mnem(s, kOps[op]);
        put(s, kRegs[code]);
        putf(s, "$%4.4X", target);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            const bool narrow = code < 2;
            uint16_t v = loop_get(s, code);
            bool taken = false;
            switch (op) {
                case 0:
                case 1:
                    v = static_cast<uint16_t>(v - 1);
                    break;
                case 4:
                case 5:
                    v = static_cast<uint16_t>(v + 1);
                    break;
                default:
                    break;
            }
            if (narrow) v &= 0xFF;
            const bool zero = v == 0;
            switch (op) {
                case 0:
                case 2:
                case 4:
                    taken = zero;
                    break;
                case 1:
                case 3:
                case 5:
                    taken = !zero;
                    break;
                default:
                    break;
            }
            if (op < 6) loop_set(s, code, v);
            if (taken) jump(s, target);
        }
    }

    template <int M>
    static void op_bits(S& s, const OpRow& r) {
        const bool branch = r.kind == kBrset || r.kind == kBrclr;
        mnem(s, r.mnem);
        const uint16_t a = ea(s, M, branch ? 2 : 1);
        const uint8_t mask = fetch(s);
        putf(s, branch ? ",#$%2.2x," : ",#$%2.2x", mask);
        cycles(s, r);
        uint16_t target = 0;
        if (branch) {
            const uint8_t off = fetch(s);
            target = static_cast<uint16_t>(here(s) + static_cast<int8_t>(off));
            putf(s, "$%4.4X", target);
        }
        if constexpr (E) {
            const uint8_t m = s.bus_.cpu_read8(a);
            switch (r.kind) {
                case kBrset:
                    if ((m & mask) == mask) jump(s, target);
                    break;
                case kBrclr:
                    if ((m & mask) == 0) jump(s, target);
                    break;
                case kBset:
                    s.bus_.cpu_write8(a, m | mask);
                    nz8(s, m | mask);
                    break;
                case kBclr: {
                    const uint8_t v = static_cast<uint8_t>(m & ~mask);
                    s.bus_.cpu_write8(a, v);
                    nz8(s, v);
                    break;
                }
                default:  // BTAS
                    s.bus_.cpu_write8(a, m | mask);
                    nz8(s, m & mask);
                    break;
            }
        }
    }

    static void op_psh(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            switch (r.a) {
                case 0:
                    s.sim_push_byte(s.regs_.a);
                    break;
                case 1:
                    s.sim_push_byte(s.regs_.b);
                    break;
                case 2:
                    s.sim_push_byte(s.regs_.ccr);
                    break;
                case 3:
                    s.sim_push_byte(s.regs_.ccr);
                    s.sim_push_byte(s.regs_.ccrh);
                    break;
                case 4:
                    s.sim_push_byte(s.regs_.b);
                    s.sim_push_byte(s.regs_.a);
                    break;
                case 5:
                    s.sim_push_word(s.regs_.x);
                    break;
                default:
                    s.sim_push_word(s.regs_.y);
                    break;
            }
        }
    }
    static void op_pul(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            switch (r.a) {
                case 0:
                    s.regs_.a = s.sim_pull_byte();
                    break;
                case 1:
                    s.regs_.b = s.sim_pull_byte();
                    break;
                case 2:
                    s.write_ccr(s.sim_pull_byte());
                    break;
                case 3:
                    s.regs_.ccrh = s.sim_pull_byte();
                    s.write_ccr(s.sim_pull_byte());
                    break;
                case 4:
                    s.regs_.a = s.sim_pull_byte();
                    s.regs_.b = s.sim_pull_byte();
                    break;
                case 5:
                    s.regs_.x = s.sim_pull_word();
                    break;
                default:
                    s.regs_.y = s.sim_pull_word();
                    break;
            }
        }
    }
    static void software_interrupt(S& s, uint16_t vector) {
        if constexpr (E) {
            s.regs_.pc = here(s);
            s.sim_push_all();
            s.regs_.ccr |= kCcrI;
            jump(s, s.bus_.cpu_read16(vector));
        }
    }
    static void op_swi(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        software_interrupt(s, 0xFFF6);
    }
    static void op_trap(S& s, const OpRow& r) {
        putf(s, "TRAP  $%2.2X", s.page2_byte_);
        s.cyc_ = r.cyc;
        software_interrupt(s, 0xFFF8);
    }
    // WAI and STOP: registers stacked, then the core waits.
    static void stack_and_stop(S& s) {
        if constexpr (E) {
            s.regs_.pc = here(s);
            s.sim_push_all();
            s.stopped_ = true;
        }
    }
    static void op_wai(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        stack_and_stop(s);
    }
    static void op_stop(S& s, const OpRow& r) {
        put(s, r.mnem);
        if ((s.regs_.ccr & kCcrS) != 0) {
            s.cyc_ = 2;
            return;
        }
        s.cyc_ = r.cyc;
        stack_and_stop(s);
    }
    static void op_rti(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            s.sim_pull_all();
            s.cpu_hooks_->irq_service_end(s.accepted_source_);
            s.accepted_source_ = 0;
            ++s.flow_;
        }
    }
    static void op_ccr(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint8_t v = fetch(s);
        putf(s, "#$%2.2X", v);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            if (r.kind == kAndcc)
                s.regs_.ccr &= v;
            else
                s.write_ccr(s.regs_.ccr | v);
        }
    }
    static void op_tbl(S& s, const OpRow& r) {
        put(s, r.mnem);
        const uint16_t a = ea(s, kIdx, 0);
        cycles(s, r);
        if constexpr (E) {
            if (r.a == 1)
                (void)s.bus_.cpu_read8(a);
            else
                (void)s.bus_.cpu_read16(a);
        }
    }
    static void op_emacs(S& s, const OpRow& r) {
        put(s, r.mnem);
        (void)fetch16(s);
        s.cyc_ = r.cyc;
    }

    // Transfer and exchange registers; 8-bit parts of the HCS12X rows included.
    enum TReg : uint8_t {
        kQA,
        kQB,
        kQCcr,
        kQCcrH,
        kQCcrW,
        kQD,
        kQX,
        kQY,
        kQSP,
        kQXH,
        kQYH,
        kQSPH,
        kQYL,
        kQSPL,
        kQNone
    };
    static constexpr bool wide(int q) {
        return q == kQCcrW || q == kQD || q == kQX || q == kQY || q == kQSP;
    }
    static uint16_t tget(const S& s, int q) {
        const CpuRegisters& g = s.regs_;
        switch (q) {
            case kQA:
                return g.a;
            case kQB:
                return g.b;
            case kQCcr:
                return g.ccr;
            case kQCcrH:
                return g.ccrh;
            case kQCcrW:
                return static_cast<uint16_t>(g.ccrh << 8 | g.ccr);
            case kQD:
                return g.d();
            case kQX:
                return g.x;
            case kQY:
                return g.y;
            case kQSP:
                return g.sp;
            case kQXH:
                return g.x >> 8;
            case kQYH:
                return g.y >> 8;
            case kQSPH:
                return g.sp >> 8;
            case kQYL:
                return g.y & 0xFF;
            default:
                return g.sp & 0xFF;
        }
    }
    static void tset(S& s, int q, uint16_t v) {
        CpuRegisters& g = s.regs_;
        const uint8_t lo = static_cast<uint8_t>(v);
        switch (q) {
            case kQA:
                g.a = lo;
                break;
            case kQB:
                g.b = lo;
                break;
            case kQCcr:
                s.write_ccr(lo);
                break;
            case kQCcrH:
                g.ccrh = lo;
                break;
            case kQCcrW:
                g.ccrh = static_cast<uint8_t>(v >> 8);
                s.write_ccr(lo);
                break;
            case kQD:
                g.set_d(v);
                break;
            case kQX:
                g.x = v;
                break;
            case kQY:
                g.y = v;
                break;
            case kQSP:
                g.sp = v;
                break;
            case kQXH:
                g.x = static_cast<uint16_t>(lo << 8 | (g.x & 0xFF));
                break;
            case kQYH:
                g.y = static_cast<uint16_t>(lo << 8 | (g.y & 0xFF));
                break;
            case kQSPH:
                g.sp = static_cast<uint16_t>(lo << 8 | (g.sp & 0xFF));
                break;
            case kQYL:
                g.y = static_cast<uint16_t>((g.y & 0xFF00) | lo);
                break;
            default:
                g.sp = static_cast<uint16_t>((g.sp & 0xFF00) | lo);
                break;
        }
    }
    struct TCell {
        uint8_t first, second;
        const char* n1;
        const char* n2;
        uint8_t special;  // 1: TFR is a 16-bit sign extension, 2: EXG CCRH,X
    };
    static TCell tcell(int family, int f, int c) {
        static constexpr uint8_t kCode[8] = {kQA, kQB, kQCcr, kQNone, kQD, kQX, kQY, kQSP};
        static constexpr const char* kName[8] = {"A", "B", "CCR", "", "D", "X", "Y", "SP"};
        if (c < 8) {
            TCell t{kCode[f], kCode[c], kName[f], kName[c], 0};
            if (family == 2) {
                const bool with_b = f == 1 || c == 1;
                if (f == 2 && !with_b) t.n1 = "CCRL";
                if (c == 2 && !with_b) t.n2 = "CCRL";
                if (f >= 5 && (c <= 2)) {
                    static constexpr const char* kLow[3] = {"XL", "YL", "SPL"};
                    t.n1 = kLow[f - 5];
                }
            }
            return t;
        }
        // HCS12X second codes 8-15 (0xB is empty and never reaches here).
        const int col = c - 8;
        static constexpr uint8_t kHigh[3] = {kQXH, kQYH, kQSPH};
        static constexpr const char* kHighName[3] = {"XH", "YH", "SPH"};
        static constexpr const char* kLowName[3] = {"XL", "YL", "SPL"};
        static constexpr uint8_t kWide[3] = {kQX, kQY, kQSP};
        static constexpr const char* kWideName[3] = {"X", "Y", "SP"};
        switch (f) {
            case 0:
            case 1: {
                const uint8_t self = f == 0 ? kQA : kQB;
                const char* sn = f == 0 ? "A" : "B";
                switch (col) {
                    case 0:
                        return {self, kQA, sn, "A", 0};
                    case 1:
                        return {self, kQB, sn, "B", 0};
                    case 2:
                        return {self, kQCcrH, sn, "CCRH", 0};
                    case 4:
                        return {self, kQD, sn, "D", 0};
                    default:
                        return {self, kHigh[col - 5], sn, kHighName[col - 5], 0};
                }
            }
            case 2:
                switch (col) {
                    case 0:
                        return {kQCcrH, kQA, "CCRH", "A", 0};
                    case 1:
                        return {kQCcr, kQB, "CCR", "B", 0};
                    case 2:
                        return {kQCcrH, kQCcrH, "CCRH", "CCRH", 0};
                    case 4:
                        return {kQCcrW, kQD, "CCRW", "D", 0};
                    case 5:
                        return {kQCcrW, kQX, "CCRW", "X", 2};
                    case 6:
                        return {kQB, kQYL, "B", "YL", 0};
                    default:
                        return {kQB, kQSPL, "B", "SPL", 0};
                }
            case 4:
                switch (col) {
                    case 0:
                        return {kQD, kQA, "D", "A", 0};
                    case 1:
                        return {kQD, kQB, "D", "B", 0};
                    case 2:
                        return {kQD, kQCcrW, "D", "CCRW", 0};
                    case 4:
                        return {kQD, kQD, "D", "D", 0};
                    case 5:
                        return {kQD, kQX, "D", "X", 1};
                    case 6:
                        return {kQD, kQY, "D", "Y", 1};
                    default:
                        return {kQD, kQSP, "D", "SP", 0};
                }
            default: {
                const int i = f - 5;
                switch (col) {
                    case 0:
                        return {kHigh[i], kQA, kHighName[i], "A", 0};
                    case 1:
                        return {kWide[i], kQB, kLowName[i], "B", 0};
                    case 2:
                        return {kWide[i], kQCcrW, kWideName[i], "CCRW", 0};
                    case 4:
                        return {kWide[i], kQD, kWideName[i], "D", 0};
                    default:
                        return {kWide[i], kWide[col - 5], kWideName[i], kWideName[col - 5], 0};
                }
            }
        }
    }
    static void op_tfr(S& s, const OpRow& r) {
        const uint8_t pb = fetch(s);
        const bool exg = (pb & 0x80) != 0;
        const int f = (pb >> 4) & 7, c = pb & 0x0F;
        s.cyc_ = r.cyc;
        if (c == 3 || c == 0xB) return;  // no second register: nothing at all
        if (f == 3 || (c >= 8 && s.family_ != 2)) {
            s.illegal_ = true;
            return;
        }
        const TCell t = tcell(s.family_, f, c);
        const bool w1 = wide(t.first), w2 = wide(t.second);
        const bool sex = !exg && ((!w1 && w2) || t.special == 1);
        if (t.special == 2 && exg) {
            mnem(s, "EXG");
            putf(s, "CCRH,X");
        } else {
            mnem(s, exg ? "EXG" : sex ? "SEX" : "TFR");
            putf(s, "%s,%s", t.n1, t.n2);
        }
        if constexpr (E) {
            if (t.first == t.second) return;
            const uint16_t v1 = tget(s, t.first), v2 = tget(s, t.second);
            if (!exg) {
                if (t.special == 1)
                    tset(s, t.second, (v1 & 0x8000) != 0 ? 0xFFFF : 0);
                else if (!w1 && w2)
                    tset(s, t.second, static_cast<uint16_t>((v1 & 0x80) != 0 ? 0xFF00 | v1 : v1));
                else
                    tset(s, t.second, v1);
                return;
            }
            if (t.special == 2) {
                // CCRH takes X's high byte, X the whole condition code register.
                s.regs_.ccrh = static_cast<uint8_t>(v2 >> 8);
                s.regs_.x = v1;
                return;
            }
            if (w1 == w2) {
                tset(s, t.first, v2);
                tset(s, t.second, v1);
            } else if (!w1) {
                // 8-bit first: its partner's low byte, then the 16-bit register's result stands.
                tset(s, t.first, v2 & 0xFF);
                tset(s, t.second, v1 & 0xFF);
            } else {
                const uint16_t high = t.second == kQA ? 0x0000 : 0xFF00;
                tset(s, t.first, static_cast<uint16_t>(high | (v2 & 0xFF)));
                tset(s, t.second, v1 & 0xFF);
            }
        }
    }
    static void op_lea(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint16_t a = ea(s, kIdx, 0);
        s.cyc_ = 2;
        if constexpr (E) set16(s, r.a, a);
    }

    // MOVB / MOVW: variant 0 #,idx  1 ext,idx  2 idx,idx  3 #,ext  4 ext,ext  5 idx,ext.
    static void op_mov(S& s, const OpRow& r) {
        static constexpr uint8_t kCyclesB[6] = {4, 5, 5, 4, 6, 5};
        static constexpr uint8_t kCyclesW[6] = {4, 5, 5, 5, 6, 5};
        const bool word = r.b == 2;
        const int v = r.a;
        const int n = word ? 2 : 1;
        mnem(s, r.mnem);
        int extra = 0;
        auto form_extra = [&]() { return s.form_ == kFIdx1 ? 1 : s.form_ >= kFIdx2 ? 2 : 0; };
        uint16_t dst = 0, value = 0;
        auto immediate = [&]() -> uint16_t {
            const uint16_t x = word ? fetch16(s) : fetch(s);
            if (word)
                putf(s, "#$%4.4X", x);
            else
                putf(s, "#$%2.2X", x);
            return x;
        };
        auto read = [&](uint16_t src) -> uint16_t {
            return word ? s.bus_.cpu_read16(src) : s.bus_.cpu_read8(src);
        };
        char dtext[48] = "";
        if (v == 0 || v == 1) {
            // The destination postbyte comes first; the source operand follows it.
            const int mark = s.tlen_;
            dst = ea(s, kIdx, v == 0 ? n : 2);
            extra += form_extra();
            if constexpr (T) {
                std::snprintf(dtext, sizeof dtext, "%s", s.text_ + mark);
                s.tlen_ = mark;
                s.text_[mark] = '\0';
            }
            if (v == 0) {
                value = immediate();
            } else {
                const uint16_t src = ea(s, kExt, 0);
                if constexpr (E) value = read(src);
            }
            put(s, ",");
            put(s, dtext);
        } else {
            if (v == 3) {
                value = immediate();
            } else {
                const uint16_t src = ea(s, v == 4 ? kExt : kIdx, v == 2 ? 1 : 2);
                if (v != 4) extra += form_extra();
                if constexpr (E) value = read(src);
            }
            put(s, ",");
            dst = ea(s, v == 2 ? kIdx : kExt, 0);
            if (v == 2) extra += form_extra();
        }
        s.cyc_ = (word ? kCyclesW : kCyclesB)[v] + extra;
        if constexpr (E) {
            if (word)
                s.bus_.cpu_write16(dst, value);
            else
                s.bus_.cpu_write8(dst, static_cast<uint8_t>(value));
        }
    }

    static void set_flag(S& s, uint8_t bit, bool on) {
        s.regs_.ccr = static_cast<uint8_t>(on ? s.regs_.ccr | bit : s.regs_.ccr & ~bit);
    }
    static void op_mul(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            const uint16_t p = static_cast<uint16_t>(s.regs_.a * s.regs_.b);
            s.regs_.set_d(p);
            set_flag(s, kCcrC, (p & 0x80) != 0);
        }
    }
    static void emul_flags(S& s, uint32_t p) {
        set_flag(s, kCcrC, (p & 0x8000) != 0);
        set_flag(s, kCcrN, (p & 0x80000000u) != 0);
        set_flag(s, kCcrZ, p == 0);
    }
    static void op_emul(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            uint32_t p;
            if (r.kind == kEmul) {
                p = static_cast<uint32_t>(s.regs_.d()) * s.regs_.y;
            } else {
                const int32_t sp = static_cast<int32_t>(static_cast<int16_t>(s.regs_.d())) *
                                   static_cast<int16_t>(s.regs_.y);
                p = static_cast<uint32_t>(sp);
            }
            s.regs_.y = static_cast<uint16_t>(p >> 16);
            s.regs_.set_d(static_cast<uint16_t>(p));
            emul_flags(s, p);
        }
    }
    static void op_idiv(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            CpuRegisters& g = s.regs_;
            const uint16_t d = g.d(), x = g.x;
            switch (r.kind) {
                case kIdiv:
                    if (x == 0) {
                        g.x = 0xFFFF;
                        g.set_d(0);
                    } else {
                        g.x = static_cast<uint16_t>(d / x);
                        g.set_d(static_cast<uint16_t>(d % x));
                    }
                    set_flag(s, kCcrZ, g.x == 0);
                    set_flag(s, kCcrV, false);
                    set_flag(s, kCcrC, x == 0);
                    break;
                case kFdiv:
                    if (x == 0 || x <= d) {
                        g.x = 0xFFFF;
                        g.set_d(0);
                    } else {
                        const uint32_t n = static_cast<uint32_t>(d) << 16;
                        g.x = static_cast<uint16_t>(n / x);
                        g.set_d(static_cast<uint16_t>(n % x));
                    }
                    set_flag(s, kCcrZ, g.x == 0);
                    set_flag(s, kCcrV, x <= d);
                    set_flag(s, kCcrC, x == 0);
                    break;
                default: {  // IDIVS
                    uint16_t q = 0xFFFF;
                    bool overflow = true;
                    if (x != 0) {
                        const int32_t n = static_cast<int16_t>(d), m = static_cast<int16_t>(x);
                        const int32_t quo = n / m;
                        overflow = quo > 32767 || quo < -32768;
                        q = static_cast<uint16_t>(quo);
                        g.x = q;
                        g.set_d(static_cast<uint16_t>(n % m));
                    }
                    set_flag(s, kCcrN, (q & 0x8000) != 0);
                    set_flag(s, kCcrZ, q == 0);
                    set_flag(s, kCcrV, overflow);
                    set_flag(s, kCcrC, x == 0);
                    break;
                }
            }
        }
    }
    static void op_ediv(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            CpuRegisters& g = s.regs_;
            const uint32_t n = static_cast<uint32_t>(g.y) << 16 | g.d();
            const uint16_t x = g.x;
            if (x == 0) {
                set_flag(s, kCcrN, true);
                set_flag(s, kCcrZ, false);
                set_flag(s, kCcrV, true);
                set_flag(s, kCcrC, true);
                return;
            }
            int64_t quo, rem;
            bool overflow;
            if (r.kind == kEdiv) {
                quo = n / x;
                rem = n % x;
                overflow = quo > 0xFFFF;
            } else {
                const int64_t sn = static_cast<int32_t>(n), sx = static_cast<int16_t>(x);
                quo = sn / sx;
                rem = sn % sx;
                overflow = quo > 32767 || quo < -32768;
            }
            const uint16_t q = static_cast<uint16_t>(quo);
            // On overflow the registers keep their values.
            if (!overflow) {
                g.y = q;
                g.set_d(static_cast<uint16_t>(rem));
            }
            set_flag(s, kCcrN, (q & 0x8000) != 0);
            set_flag(s, kCcrZ, q == 0 && !overflow);
            set_flag(s, kCcrV, overflow);
            set_flag(s, kCcrC, false);
        }
    }
    static void op_minmax(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint16_t a = ea(s, kIdx, 0);
        cycles(s, r);
        if constexpr (E) {
            const bool word = (r.a & 2) != 0;  // EMAXD, EMIND, EMAXM, EMINM
            const bool max = (r.a & 1) == 0;
            const bool to_memory = r.a >= 4;
            const uint16_t reg = word ? s.regs_.d() : s.regs_.a;
            const uint16_t m = word ? s.bus_.cpu_read16(a) : s.bus_.cpu_read8(a);
            if (word)
                arith<16>(s, kSub, reg, m);
            else
                arith<8>(s, kSub, reg, m);
            const bool below = carry(s);
            const bool take_memory = max ? below : !below;
            if (!to_memory) {
                if (take_memory) {
                    if (word)
                        s.regs_.set_d(m);
                    else
                        s.regs_.a = static_cast<uint8_t>(m);
                }
            } else if (!take_memory) {
                // The result goes to the operand's own address.
                if (word)
                    s.bus_.cpu_write16(a, reg);
                else
                    s.bus_.cpu_write8(a, static_cast<uint8_t>(reg));
            }
        }
    }
    static void op_acc2(S& s, const OpRow& r) {
        put(s, r.mnem);
        s.cyc_ = r.cyc;
        if constexpr (E) {
            CpuRegisters& g = s.regs_;
            switch (r.kind) {
                case kAba:
                    g.a = static_cast<uint8_t>(arith<8>(s, kAdd, g.a, g.b));
                    break;
                case kSba:
                    g.a = static_cast<uint8_t>(arith<8>(s, kSub, g.a, g.b));
                    break;
                case kCba:
                    arith<8>(s, kCmp, g.a, g.b);
                    break;
                case kTab:
                    g.b = g.a;
                    nz8(s, g.b);
                    break;
                case kTba:
                    g.a = g.b;
                    nz8(s, g.a);
                    break;
                default: {  // DAA
                    const uint8_t a = g.a;
                    const bool c = carry(s), h = (g.ccr & kCcrH) != 0;
                    const int low = a & 0x0F;
                    uint8_t fix = (h || low > 9) ? 0x06 : 0x00;
                    const bool high = c || a >= 0xA0 || (a >= 0x90 && low > 9);
                    if (high) fix |= 0x60;
                    const uint32_t sum = static_cast<uint32_t>(a) + fix;
                    g.a = static_cast<uint8_t>(sum);
                    uint8_t f = static_cast<uint8_t>(g.ccr & ~(kCcrN | kCcrZ | kCcrC));
                    if (g.a & 0x80) f |= kCcrN;
                    if (g.a == 0) f |= kCcrZ;
                    if (sum > 0xFF || c || high) f |= kCcrC;
                    g.ccr = f;
                    break;
                }
            }
        }
    }
    static void op_gld(S& s, const OpRow& r) {
        mnem(s, r.mnem);
        const uint16_t a = ea(s, r.mode, 0);
        cycles(s, r);
        if constexpr (E) {
            const uint16_t v = s.bus_.sim_global_access(a, 0, false, r.b != 0);
            if (r.b != 0) {
                set16(s, r.a, v);
                nz16(s, v);
            } else {
                acc(s, r.a) = static_cast<uint8_t>(v);
                nz8(s, static_cast<uint8_t>(v));
            }
        }
    }
    static void op_gst(S& s, const OpRow& r) {
        mnem(s, r.mnem, 7);
        const uint16_t a = ea(s, r.mode, 0);
        cycles(s, r);
        if constexpr (E) {
            const uint16_t v = r.b != 0 ? get16(s, r.a) : acc(s, r.a);
            s.bus_.sim_global_access(a, v, true, r.b != 0);
            if (r.b != 0)
                nz16(s, v);
            else
                nz8(s, static_cast<uint8_t>(v));
        }
    }
    static void op_page2(S& s, const OpRow&);

    // --- dispatch -----------------------------------------------------------------------

    using Fn = void (*)(S&, const OpRow&);
    template <template <int> class H>
    static constexpr Fn by_mode(uint8_t mode) {
        switch (mode) {
            case kImm:
                return &H<kImm>::f;
            case kDir:
                return &H<kDir>::f;
            case kExt:
                return &H<kExt>::f;
            case kIdx:
                return &H<kIdx>::f;
            default:
                return &H<kInh>::f;
        }
    }
#define KIT_MODE_HANDLER(name)                                 \
    template <int M>                                           \
    struct name##_h {                                          \
        static void f(S& s, const OpRow& r) { name<M>(s, r); } \
    };
    KIT_MODE_HANDLER(op_ld8)
    KIT_MODE_HANDLER(op_ld16)
    KIT_MODE_HANDLER(op_st8)
    KIT_MODE_HANDLER(op_st16)
    KIT_MODE_HANDLER(op_alu8)
    KIT_MODE_HANDLER(op_alu16)
    KIT_MODE_HANDLER(op_unary)
    KIT_MODE_HANDLER(op_jmp)
    KIT_MODE_HANDLER(op_jsr)
    KIT_MODE_HANDLER(op_bits)
#undef KIT_MODE_HANDLER
    static constexpr Fn handler(const OpRow& r) {
        switch (r.kind) {
            case kLd8:
                return by_mode<op_ld8_h>(r.mode);
            case kLd16:
                return by_mode<op_ld16_h>(r.mode);
            case kSt8:
                return by_mode<op_st8_h>(r.mode);
            case kSt16:
                return by_mode<op_st16_h>(r.mode);
            case kAlu8:
                return by_mode<op_alu8_h>(r.mode);
            case kAlu16:
                return by_mode<op_alu16_h>(r.mode);
            case kUnary:
                return by_mode<op_unary_h>(r.mode);
            case kLsrd:
                return &op_lsrd;
            case kAsld:
                return &op_asld;
            case kIncDecXY:
                return &op_incdec_xy;
            case kBcc:
                return &op_bcc;
            case kLbcc:
                return &op_lbcc;
            case kBsr:
                return &op_bsr;
            case kJmp:
                return by_mode<op_jmp_h>(r.mode);
            case kJsr:
                return by_mode<op_jsr_h>(r.mode);
            case kRts:
                return &op_rts;
            case kCall:
                return &op_call;
            case kRtc:
                return &op_rtc;
            case kLoop:
                return &op_loop;
            case kBset:
            case kBclr:
            case kBrset:
            case kBrclr:
            case kBtas:
                return by_mode<op_bits_h>(r.mode);
            case kPsh:
                return &op_psh;
            case kPul:
                return &op_pul;
            case kSwi:
                return &op_swi;
            case kTrap:
                return &op_trap;
            case kWai:
                return &op_wai;
            case kStop:
                return &op_stop;
            case kRti:
                return &op_rti;
            case kAndcc:
            case kOrcc:
                return &op_ccr;
            case kQuiet:
                return &op_quiet;
            case kTbl:
                return &op_tbl;
            case kEmacs:
                return &op_emacs;
            case kTfr:
                return &op_tfr;
            case kLea:
                return &op_lea;
            case kMov:
                return &op_mov;
            case kMul:
                return &op_mul;
            case kEmul:
            case kEmuls:
                return &op_emul;
            case kIdiv:
            case kIdivs:
            case kFdiv:
                return &op_idiv;
            case kEdiv:
            case kEdivs:
                return &op_ediv;
            case kMinMax:
                return &op_minmax;
            case kAba:
            case kSba:
            case kCba:
            case kTab:
            case kTba:
            case kDaa:
                return &op_acc2;
            case kPage2:
                return &op_page2;
            case kGld:
                return &op_gld;
            case kGst:
                return &op_gst;
            default:
                return &op_none;
        }
    }
    static constexpr std::array<Fn, 256> build(const Table& t) {
        std::array<Fn, 256> fns{};
        for (int i = 0; i < 256; ++i) fns[i] = handler(t[i]);
        return fns;
    }
    static constexpr std::array<Fn, 256> kFns1 = build(kRows1);
    static constexpr std::array<Fn, 256> kFns2 = build(kRows2);
    static constexpr std::array<Fn, 256> kFns2X = build(kRows2X);

    // Execution without text: every first-page opcode gets its own instance with its row as a
    // constant, so operation, register, mode and cycle class fold away.
    template <int Op>
    [[gnu::flatten]] static void fixed1(S& s, const OpRow&) {
        static constexpr OpRow r = kRows1[Op];
        constexpr Fn f = handler(r);
        f(s, r);
    }
    template <size_t... I>
    static constexpr std::array<Fn, 256> build_fixed(std::index_sequence<I...>) {
        return {{&fixed1<static_cast<int>(I)>...}};
    }
    static constexpr std::array<Fn, 256> kFns1Fixed = build_fixed(std::make_index_sequence<256>{});

    static int run(S& s, uint32_t address, int* cycles_out, int* flow_out) {
        s.fp_ = address;
        s.insn_ = address;
        s.flow_ = 0;
        s.cyc_ = 0;
        s.illegal_ = false;
        if constexpr (T) {
            s.tlen_ = 0;
            s.text_[0] = '\0';
        }
        const uint8_t op = fetch(s);
        if (s.fp_ == address) [[unlikely]] {
            // Nothing readable here: no instruction.
            *cycles_out = 0;
            *flow_out = 0;
            return 0;
        }
        if constexpr (E && !T)
            kFns1Fixed[op](s, kRows1[op]);
        else
            kFns1[op](s, kRows1[op]);
        if (s.illegal_) [[unlikely]] {
            if constexpr (T) {
                s.tlen_ = 0;
                s.text_[0] = '\0';
                putf(s, "FCB   $%2.2X", op);
            }
            *cycles_out = 1;
            *flow_out = 0;
            return 1;
        }
        if constexpr (E) {
            if (s.flow_ == 0) s.regs_.pc = static_cast<uint16_t>(s.fp_);
        }
        *cycles_out = s.cyc_;
        *flow_out = s.flow_;
        return static_cast<int>(s.fp_ - address);
    }
};

template <bool E, bool T>
void Exec<E, T>::op_page2(S& s, const OpRow&) {
    const uint8_t op = fetch(s);
    s.page2_byte_ = op;
    if (s.family_ == 2)
        kFns2X[op](s, kRows2X[op]);
    else
        kFns2[op](s, kRows2[op]);
}

int Simulator::sim_exec_insn(uint32_t address, bool execute, bool text, int* cycles, int* flow) {
    if (execute && text) return Exec<true, true>::run(*this, address & 0xFFFF, cycles, flow);
    if (execute) return Exec<true, false>::run(*this, address & 0xFFFF, cycles, flow);
    if (text) return Exec<false, true>::run(*this, address, cycles, flow);
    return Exec<false, false>::run(*this, address, cycles, flow);
}

int Simulator::sim_step_insn(uint32_t address, bool execute, bool text, int* cycles, int* flow) {
    if (!execute) return sim_exec_insn(address, false, text, cycles, flow);
    const bool polling = cpu_hooks_->poll;
    if (polling) cpu_hooks_->io_poll_before();
    const int length = text ? Exec<true, true>::run(*this, address & 0xFFFF, cycles, flow)
                            : Exec<true, false>::run(*this, address & 0xFFFF, cycles, flow);
    if (polling) cpu_hooks_->io_poll_after();
    return length;
}

StepStatus Simulator::step() {
    if (stopped_) [[unlikely]] {
        ++cycles_;
        last_length_ = 0;
        last_cycles_ = 1;
        return StepStatus::kOk;
    }
    int cyc = 0, flow = 0;
    const uint16_t pc = regs_.pc;
    const int length = sim_step_insn(pc, true, false, &cyc, &flow);
    cycles_ += static_cast<uint64_t>(cyc);
    last_length_ = length;
    last_cycles_ = cyc;
    if (illegal_) [[unlikely]] {
        std::snprintf(stop_message_, sizeof stop_message_, "Illegal instruction at $%4.4X", pc);
        return StepStatus::kIllegal;
    }
    if (length == 0) [[unlikely]] {
        std::snprintf(stop_message_, sizeof stop_message_, "Invalid Memory at $%4.4X", pc);
        return StepStatus::kUnreadable;
    }
    return StepStatus::kOk;
}

}  // namespace sim
