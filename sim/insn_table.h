// The CPU12 instruction table: one row per opcode of the first page, of the second page (behind
// 0x18) and of the HCS12X second page, with its mnemonic, addressing mode, handler kind,
// arguments and cycles. The executor's dispatch, the disassembler's text, lengths and cycle counts
// all come from these rows; other facts about opcodes (calls, returns, postbytes) are derived
// from them here.
#pragma once

#include <array>
#include <cstdint>

namespace sim::isa {

// Instructions whose operands fit none of these modes use kInh too: the short and long branches,
// MOVB and MOVW, the loop and the transfer opcode. So kInh alone doesn't mean that no bytes follow
// the opcode; the kind has to be looked at as well.
enum Mode : uint8_t { kInh = 0, kImm = 1, kDir = 2, kExt = 3, kIdx = 4 };

// Operand forms, the columns of the cycle table.
enum Form : uint8_t { kFImm, kFDir, kFExt, kFIdx, kFIdx1, kFIdx2, kFInd };

// The kind decides how a and b of a row are read, as their meaning changes from kind to kind.
// kNone is 0, the value an entry has before a table builder fills it, which lets
// all_rows_have_handlers find gaps.
enum Kind : uint8_t {
    kNone,  // no instruction (never left in a table)
    kLd8,
    kLd16,
    kSt8,
    kSt16,
    kAlu8,
    kAlu16,
    kUnary,
    kShiftD,  // LSRD, ASLD: a is the operation (UnaryCode)
    // a is 0 for INX, 1 for DEX, 2 for INY and 3 for DEY: bit 0 means decrement, bit 1 means Y.
    kIncDecXY,
    kBcc,
    kLbcc,
    kBsr,
    kJmp,
    kJsr,
    kRts,
    kCall,
    kRtc,
    // One opcode serves the whole group of loop primitives. The postbyte selects the operation and
    // the register, so the row itself has no mnemonic.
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
    // a is the size of a table entry in bytes: 1 for TBL, 2 for ETBL.
    kTbl,
    kEmacs,
    kTfr,
    kLea,
    // a is the operand variant, 0 to 5, and b the width in bytes: 2 for MOVW, 1 for MOVB.
    kMov,
    kMul,
    kEmul,
    kEmuls,
    kIdiv,
    kIdivs,
    kFdiv,
    kEdiv,
    kEdivs,
    // a is the index into the minmax names: bit 0 selects minimum, bit 1 a 16-bit operation, bit 2
    // a result written to memory. For example 6 is EMAXM: maximum, 16 bits, to memory.
    kMinMax,
    kAba,
    kSba,
    kCba,
    kTab,
    kTba,
    kDaa,
    // The prefix 0x18. The row describes no instruction by itself; the next byte indexes kRows2 or
    // kRows2X.
    kPage2,
    // b says which enum a belongs to: 0 for an 8-bit Target, 1 for a Reg16. GLDAA and GLDD differ
    // only by it, since kTA and kRD are both 0. kGst follows the same rule.
    kGld,
    kGst,
    kMem,   // fuzzy membership grade
    kRev,   // fuzzy rule evaluation: a 0 REV, 1 REVW
    kWav,   // weighted average sums
    kWavr,  // WAV resumed after an interrupt
};

// Arithmetic and logic operations (kAlu8 / kAlu16).
enum AluCode : uint8_t { kAdd, kAdc, kSub, kSbc, kCmp, kCpc, kAnd, kOr, kEor, kBit };
// Single-operand operations (kUnary).
enum UnaryCode : uint8_t { kNeg, kCom, kInc, kDec, kLsr, kRol, kRor, kAsr, kAsl, kClr, kTst };
// Targets of kUnary and registers of the 16-bit rows.
enum Target : uint8_t { kTA, kTB, kTMem, kTX, kTY, kTWord };
// These numbers overlap with Target: 1 is kTB in an 8-bit load but kRX in a 16-bit one, so a
// register number means something only together with its kind.
enum Reg16 : uint8_t { kRD, kRX, kRY, kRSP };

// Cycle classes: cycles by operand form (imm, dir, ext, idx, idx1, idx2, [ind]).
enum CycleClass : uint8_t {
    // Rows of this class have their cycles in OpRow::cyc instead of the table.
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
    // The classes from here to kCGst cost one cycle more than their first-page counterparts in the
    // forms they have: an immediate kCLd16X takes 3 where kCLd16 takes 2, and an extended kCRmwW
    // takes 5 where kCRmw takes 4.
    kCLd16X,
    kCRmwW,
    kCClrW,
    kCTstW,
    kCGld,
    kCGst,
    kCBtas,
    kCTbl,
    kCEtbl,
    // The number of classes, not a class. It sizes the cycle tables, so a new class has to go
    // above it.
    kCycleClasses
};

// Cycles by operand form (imm, dir, ext, idx, idx1, idx2, [ind]), one labelled row per class.
struct CycleRow {
    CycleClass cls;
    // Indexed by Form. Outside kCConst, a 0 marks a form that the instructions of the class don't
    // have, such as an immediate store.
    std::array<uint8_t, 7> cycles;
};
// Mode kIdx alone doesn't select a column: the postbyte decides between the last four. LDAA has
// class kCLd8, so it takes 1 cycle immediate, 3 extended, 4 with a 16-bit offset and 6 when
// indirect.
inline constexpr CycleRow kCycleRows[] = {
    {kCConst, {0, 0, 0, 0, 0, 0, 0}}, {kCLd8, {1, 3, 3, 3, 3, 4, 6}},
    {kCLd16, {2, 3, 3, 3, 3, 4, 6}},  {kCSt, {0, 2, 3, 2, 3, 3, 5}},
    {kCRmw, {0, 0, 4, 3, 4, 5, 6}},   {kCClr, {0, 0, 3, 2, 3, 3, 5}},
    {kCTst, {0, 0, 3, 3, 3, 4, 6}},   {kCJmp, {0, 0, 3, 3, 3, 4, 6}},
    {kCJsr, {0, 4, 4, 4, 4, 5, 7}},   {kCCall, {0, 0, 7, 7, 7, 8, 10}},
    {kCBrset, {0, 4, 5, 4, 5, 6, 6}}, {kCBset, {0, 4, 4, 4, 4, 6, 6}},
    {kCLea, {2, 2, 2, 2, 2, 2, 2}},   {kCMaxa, {0, 0, 0, 4, 4, 5, 7}},
    {kCMaxm, {0, 0, 0, 4, 5, 6, 7}},  {kCLd16X, {3, 4, 4, 4, 4, 5, 7}},
    {kCRmwW, {0, 0, 5, 4, 5, 6, 7}},  {kCClrW, {0, 0, 4, 3, 4, 4, 6}},
    {kCTstW, {0, 0, 4, 4, 4, 5, 7}},  {kCGld, {0, 4, 4, 4, 4, 5, 7}},
    {kCGst, {0, 3, 4, 3, 4, 4, 6}},   {kCBtas, {0, 5, 5, 5, 5, 7, 7}},
    {kCTbl, {0, 0, 0, 8, 8, 8, 8}},   {kCEtbl, {0, 0, 0, 10, 10, 10, 10}},
};
// The right number of rows alone would still allow one class twice and another left out; with
// each_class_once it proves that each class has exactly one row.
static_assert(std::size(kCycleRows) == kCycleClasses, "one cycle row per class");

using CycleTable = std::array<std::array<uint8_t, 7>, kCycleClasses>;
// Rows are placed by their label, not by their position, so kCycleRows may be listed in a
// different order from the enum.
constexpr CycleTable make_cycles() {
    CycleTable t{};
    for (const CycleRow& r : kCycleRows) t[r.cls] = r.cycles;
    return t;
}
// Marks each class as it is met and fails on the second sight of one. It runs at compile time, so
// a bad table stops the build.
constexpr bool each_class_once() {
    bool seen[kCycleClasses] = {};
    for (const CycleRow& r : kCycleRows) {
        if (seen[r.cls]) return false;
        seen[r.cls] = true;
    }
    return true;
}
static_assert(each_class_once(), "no cycle class has two rows");
// Read as kCycles[row.cls][form]; for kCConst the result is 0 and the row's cyc counts instead.
inline constexpr CycleTable kCycles = make_cycles();

// One opcode of one page. The fields are plain bytes rather than enums because a and b hold values
// of different enums depending on kind.
struct OpRow {
    const char* mnem = "";
    uint8_t kind = kNone;
    uint8_t mode = kInh;
    // For kAlu8, kAlu16 and kUnary this is the operation and the register or target is in b; for
    // loads and stores the register is here.
    uint8_t a = 0;  // operation, register or condition
    uint8_t b = 0;  // second argument (target, width)
    uint8_t cls = kCConst;
    // Has a meaning only when cls is kCConst. The branch rows leave it at 0, because their cycles
    // depend on whether the branch is taken and come from the constants below.
    uint8_t cyc = 2;  // cycles of a constant row
};

using Table = std::array<OpRow, 256>;

// a and b are int so that values of the different enums can be passed without casts; they are cut
// to a byte, so they must lie in 0 to 255. The mnemonic pointer is stored, not the text, which is
// why callers pass string literals. Leaving out cyc gives 0, not the default 2 of OpRow.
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

// Order of the addressing modes in the opcode map, where indexed comes before extended, unlike in
// Mode. Row 0xA0 is therefore indexed and 0xB0 extended.
inline constexpr Mode kColumnMode[4] = {kImm, kDir, kIdx, kExt};

// Cycles of the instructions that loop over a list: a base, then per element of the list (a
// rule-list entry of REV and REVW, separators and the end mark included; a value pair of WAV and
// WAVR), and for each weight that REVW applies.
inline constexpr int kRevBase = 4, kRevElement = 3, kRevWeight = 5;
// WAV over 4 value pairs takes 3 + 4 * 7 = 31 cycles, and WAVR with 4 pairs left takes 6 + 4 * 7 =
// 34.
inline constexpr int kWavBase = 3, kWavrBase = 6, kWavElement = 7;
// Cycles of a short and of a long branch, taken or not.
inline constexpr int kBranchTaken = 3, kBranchNotTaken = 1;
// Unlike the short form, a long branch that isn't taken saves only one cycle.
inline constexpr int kLongBranchTaken = 4, kLongBranchNotTaken = 3;

// Starts from a table of kNone rows and sets each opcode once, partly by loops over regular blocks
// of the map and partly by single rows for the gaps between them. An opcode that is forgotten here
// fails the static_assert on kRows1.
constexpr Table make_page1() {
    Table t{};
    // Shares kQuiet with NOP at 0xA7; the two rows differ only in mnemonic and cycles.
    t[0x00] = row("BGND", kQuiet, kInh, 0, 0, kCConst, 5);
    t[0x01] = row("MEM", kMem, kInh, 0, 0, kCConst, 5);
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
    // The cycles of a prefixed instruction are in its second-page row, so cyc stays 0 here.
    t[0x18] = row("", kPage2, kInh);
    t[0x19] = row("LEAY", kLea, kIdx, kRY, 0, kCLea);
    t[0x1A] = row("LEAX", kLea, kIdx, kRX, 0, kCLea);
    t[0x1B] = row("LEAS", kLea, kIdx, kRSP, 0, kCLea);
    t[0x1C] = row("BSET", kBset, kExt, 0, 0, kCBset);
    t[0x1D] = row("BCLR", kBclr, kExt, 0, 0, kCBset);
    t[0x1E] = row("BRSET", kBrset, kExt, 0, 0, kCBrset);
    t[0x1F] = row("BRCLR", kBrclr, kExt, 0, 0, kCBrset);
    // The position is the condition code and also the low half of the opcode: BEQ is 7 and sits at
    // 0x27. Neighbours are opposites, an even code and the odd one after it, so BNE is 6.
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
    // The same byte behind 0x18 is WAV, which starts the sum that this opcode resumes.
    t[0x3C] = row("WAVR", kWavr, kInh, 0, 0, kCConst, kWavrBase);
    t[0x3D] = row("RTS", kRts, kInh, 0, 0, kCConst, 5);
    t[0x3E] = row("WAI", kWai, kInh, 0, 0, kCConst, 8);
    t[0x3F] = row("SWI", kSwi, kInh, 0, 0, kCConst, 9);
    // The names follow the order of UnaryCode, so the loop index serves as the operation. Only
    // nine fit here, because 0x49 and 0x59 belong to LSRD and ASLD; CLRA and CLRB are set at 0x87
    // and 0xC7.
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
        // CLR writes without needing the old value, so it has its own, shorter class: 2 cycles
        // against 3 in the short indexed form.
        t[0x60 + i] = row(um[i], kUnary, kIdx, i, kTMem, i == kClr ? kCClr : kCRmw);
        t[0x70 + i] = row(um[i], kUnary, kExt, i, kTMem, i == kClr ? kCClr : kCRmw);
    }
    t[0x49] = row("LSRD", kShiftD, kInh, kLsr, 0, kCConst, 1);
    t[0x4A] = row("CALL", kCall, kExt, 0, 0, kCCall);
    t[0x4B] = row("CALL", kCall, kIdx, 0, 0, kCCall);
    t[0x4C] = row("BSET", kBset, kDir, 0, 0, kCBset);
    t[0x4D] = row("BCLR", kBclr, kDir, 0, 0, kCBset);
    t[0x4E] = row("BRSET", kBrset, kDir, 0, 0, kCBrset);
    t[0x4F] = row("BRCLR", kBrclr, kDir, 0, 0, kCBrset);
    t[0x59] = row("ASLD", kShiftD, kInh, kAsl, 0, kCConst, 1);
    constexpr Mode store_modes[3] = {kDir, kIdx, kExt};
    for (int m = 0; m < 3; ++m) {
        // The stores fill the last six columns of rows 5x, 6x and 7x. With m 1 the base is 0x6A,
        // so STD indexed lands on 0x6C. The registers run D, Y, X, SP there, not in the order of
        // Reg16.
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
        // a is the row for accumulator A and b the one for B, 0x40 higher. With m 3 they are 0xB0
        // and 0xF0, so LDAB extended is 0xF6. These locals aren't the fields of OpRow. Column 7 is
        // left out of the loop, as it holds unrelated instructions.
        const int a = 0x80 + m * 0x10, b = 0xC0 + m * 0x10;
        t[a + 0x0] = row("SUBA", kAlu8, md, kSub, kTA, kCLd8);
        t[a + 0x1] = row("CMPA", kAlu8, md, kCmp, kTA, kCLd8);
        t[a + 0x2] = row("SBCA", kAlu8, md, kSbc, kTA, kCLd8);
        // Column 3 breaks the symmetry of the two halves: it is SUBD here and ADDD in the other
        // half.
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
    // Column 7 of rows 8x to Fx, which the loop above leaves empty; without these eight rows the
    // table would keep kNone entries.
    t[0x87] = row("CLRA", kUnary, kInh, kClr, kTA, kCConst, 1);
    t[0x97] = row("TSTA", kUnary, kInh, kTst, kTA, kCConst, 1);
    t[0xA7] = row("NOP", kQuiet, kInh, 0, 0, kCConst, 1);
    // Transfer, exchange and sign extension share this opcode, and the postbyte tells them apart,
    // so there is no mnemonic.
    t[0xB7] = row("", kTfr, kInh, 0, 0, kCConst, 1);
    t[0xC7] = row("CLRB", kUnary, kInh, kClr, kTB, kCConst, 1);
    t[0xD7] = row("TSTB", kUnary, kInh, kTst, kTB, kCConst, 1);
    // TST reads memory but writes nothing back, hence its own class: 3 cycles extended against 4
    // for the read-modify-write rows.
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
    // The variants are 0 immediate to indexed, 1 extended to indexed, 2 indexed to indexed, 3
    // immediate to extended, 4 extended to extended and 5 indexed to extended. indexed_operands
    // relies on this numbering.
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
    t[0x12] = row("EMACS", kEmacs, kInh, 0, 0, kCConst, 13);
    t[0x13] = row("EMULS", kEmuls, kInh, 0, 0, kCConst, 3);
    t[0x14] = row("EDIVS", kEdivs, kInh, 0, 0, kCConst, 12);
    t[0x15] = row("IDIVS", kIdivs, kInh, 0, 0, kCConst, 12);
    t[0x16] = row("SBA", kSba, kInh, 0, 0, kCConst, 2);
    t[0x17] = row("CBA", kCba, kInh, 0, 0, kCConst, 2);
    constexpr const char* minmax[8] = {"MAXA", "MINA", "EMAXD", "EMIND",
                                       "MAXM", "MINM", "EMAXM", "EMINM"};
    for (int i = 0; i < 8; ++i)
        t[0x18 + i] = row(minmax[i], kMinMax, kIdx, i, 0, i < 4 ? kCMaxa : kCMaxm);
    // Same order as the short branches, so both kinds share one set of condition codes.
    constexpr const char* lbranches[16] = {"LBRA", "LBRN", "LBHI", "LBLS", "LBCC", "LBCS",
                                           "LBNE", "LBEQ", "LBVC", "LBVS", "LBPL", "LBMI",
                                           "LBGE", "LBLT", "LBGT", "LBLE"};
    for (int i = 0; i < 16; ++i) t[0x20 + i] = row(lbranches[i], kLbcc, kInh, i);
    t[0x3A] = row("REV", kRev, kInh, 0, 0, kCConst, kRevBase);
    t[0x3B] = row("REVW", kRev, kInh, 1, 0, kCConst, kRevBase);
    t[0x3C] = row("WAV", kWav, kInh, 0, 0, kCConst, kWavBase);
    t[0x3D] = row("TBL", kTbl, kIdx, 1, 0, kCTbl);
    t[0x3E] = row("STOP", kStop, kInh, 0, 0, kCConst, 9);
    t[0x3F] = row("ETBL", kTbl, kIdx, 2, 0, kCEtbl);
    // The HC12 table ends here, with TRAP left in place where the rows below would go.
    if (!extended) return t;

    // Code 3 is the 16-bit CCRH:CCR, where PULC and PSHC on the first page use code 2 for the low
    // byte alone.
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
    // Laid out like the first page with X and Y in place of A and B, at 2 cycles instead of 1.
    // 0x49 and 0x59 aren't set and stay TRAP.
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
        // The 1 in b marks a 16-bit register, so a is a Reg16 from here on and a Target in the two
        // rows above.
        t[base + 2] = row("GSTD", kGst, store_modes[m], kRD, 1, kCGst);
        t[base + 3] = row("GSTY", kGst, store_modes[m], kRY, 1, kCGst);
        t[base + 4] = row("GSTX", kGst, store_modes[m], kRX, 1, kCGst);
        t[base + 5] = row("GSTS", kGst, store_modes[m], kRSP, 1, kCGst);
    }
    for (int m = 0; m < 4; ++m) {
        const Mode md = kColumnMode[m];
        // The same grid as on the first page, with X in the A half and Y in the B half. Column 1
        // isn't set and stays TRAP.
        const int a = 0x80 + m * 0x10, b = 0xC0 + m * 0x10;
        t[a + 0x0] = row("SUBX", kAlu16, md, kSub, kRX, kCLd16X);
        t[a + 0x2] = row("SBEX", kAlu16, md, kSbc, kRX, kCLd16X);
        t[a + 0x3] = row("SBED", kAlu16, md, kSbc, kRD, kCLd16X);
        // Columns that hold a D operation or a compare on the first page hold the version with
        // carry here: SUBD becomes SBED, ADDD becomes ADED, and CPD becomes CPED through kCpc.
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
        // Skipping the rest leaves 0x86, 0xC6 and 0xCC to 0xCF as TRAP.
        if (m == 0) continue;  // no global loads with immediate operands
        t[a + 0x6] = row("GLDAA", kGld, md, kTA, 0, kCGld);
        t[b + 0x6] = row("GLDAB", kGld, md, kTB, 0, kCGld);
        t[b + 0xC] = row("GLDD", kGld, md, kRD, 1, kCGld);
        t[b + 0xD] = row("GLDY", kGld, md, kRY, 1, kCGld);
        t[b + 0xE] = row("GLDX", kGld, md, kRX, 1, kCGld);
        t[b + 0xF] = row("GLDS", kGld, md, kRSP, 1, kCGld);
    }
    // Column 7 again, but 0xA7 and 0xB7 have no row here and stay TRAP.
    t[0x87] = row("CLRX", kUnary, kInh, kClr, kTX, kCConst, 2);
    t[0x97] = row("TSTX", kUnary, kInh, kTst, kTX, kCConst, 2);
    t[0xC7] = row("CLRY", kUnary, kInh, kClr, kTY, kCConst, 2);
    t[0xD7] = row("TSTY", kUnary, kInh, kTst, kTY, kCConst, 2);
    t[0xE7] = row("TSTW", kUnary, kIdx, kTst, kTWord, kCTstW);
    t[0xF7] = row("TSTW", kUnary, kExt, kTst, kTWord, kCTstW);
    return t;
}

inline constexpr Table kRows1 = make_page1();
inline constexpr Table kRows2 = make_page2(false);
inline constexpr Table kRows2X = make_page2(true);

// kTrap counts as a handler, so a second-page opcode left to the TRAP fill passes.
constexpr bool all_rows_have_handlers(const Table& t) {
    for (const OpRow& r : t)
        if (r.kind == kNone) return false;
    return true;
}
static_assert(all_rows_have_handlers(kRows1), "every first-page opcode has a handler");
static_assert(all_rows_have_handlers(kRows2), "every HC12 second-page opcode has a handler");
static_assert(all_rows_have_handlers(kRows2X), "every HCS12X second-page opcode has a handler");

// Indexed operands (postbytes of the indexed modes) of an instruction: MOVB and MOVW have one or
// two by variant.
constexpr int indexed_operands(const OpRow& r) {
    // MOVB and MOVW rows have mode kInh, so the test of mode below would give 0 for them. Variant
    // 2 has two indexed operands, 0, 1 and 5 have one, and 3 and 4 have none.
    if (r.kind == kMov) return r.a == 2 ? 2 : (r.a == 0 || r.a == 1 || r.a == 5) ? 1 : 0;
    return r.mode == kIdx ? 1 : 0;
}
// A postbyte follows the opcode: an indexed operand, or the loop or transfer postbyte.
constexpr bool has_postbyte(const OpRow& r) {
    return indexed_operands(r) > 0 || r.kind == kLoop || r.kind == kTfr;
}
// Covers only the instructions meant as subroutine calls; SWI and TRAP, which also stack a return
// address, give false.
constexpr bool is_call(const OpRow& r) {
    return r.kind == kBsr || r.kind == kJsr || r.kind == kCall;
}
// RTI counts as a return although the entry to an interrupt isn't a call by is_call.
constexpr bool is_return(const OpRow& r) {
    return r.kind == kRts || r.kind == kRtc || r.kind == kRti;
}

}  // namespace sim::isa
