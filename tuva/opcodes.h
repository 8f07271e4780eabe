// The TUVA opcode map: one row per byte value, shared by the decoder and the tests.
#pragma once

#include <array>
#include <cstdint>

namespace tuva {

// Register indexes (also the indexes of tuva_get_reg / tuva_set_reg).
enum RegIndex : uint8_t { kPC = 0, kSP = 1, kCC = 2, kA = 3, kB = 4, kX = 5 };

// Condition-code bits.
enum CcBit : uint8_t { kFlagC = 0x01, kFlagV = 0x02, kFlagZ = 0x04, kFlagN = 0x08 };

// Operand forms of an instruction (0 inherent, 2 relative branch).
enum OperandMode : uint8_t {
    // Zero is also the default of OpInfo::mode, so an undefined byte reads as kInh too; only op or
    // name tells it from NOP or RTS, which are kInh rows that name no register.
    kInh = 0,
    // A kImm row costs one cycle less than the kAbs row of the same mnemonic: LDAA takes 4 against
    // 5, ANDA 6 against 7. The stores have no kImm row.
    kImm = 1,
    // Only the Branch rows and BSR use this form. Their reg holds a Cond, so it must not be taken
    // for a register index.
    kRel = 2,
    kAbs = 3,
    // LDX has rows for kAX and kBX but none for kIX or kNX, unlike LDAA and LDAB.
    kAX = 4,
    kBX = 5,
    // One cycle cheaper than kAbs for the same mnemonic: JMP takes 3 against 4, CLR 4 against 5.
    kIX = 6,
    kPreDec = 7,
    kPostInc = 8,
    // Used by LEAS (0xE3) alone. It carries an operand byte, which kSP0 does not.
    kNSP = 9,
    // Used only by INC (0xE4) and DEC (0xE5), which work on memory here, so their reg stays 0.
    kSP0 = 10,
    // The values jump from 10 to 16, so the modes are not a dense range: a table indexed by mode
    // needs 17 entries, and a loop over them meets unused numbers.
    kNX = 16,
};

// True for the forms that carry an operand byte.
constexpr bool mode_has_byte(int mode) {
    // A new form with an operand byte must be added here. LEAS (kNSP) gives true, while INC in its
    // kSP0 form and INCA (kInh) give false, as do kIX, kAX, kBX, kPreDec and kPostInc.
    return mode == kImm || mode == kRel || mode == kAbs || mode == kNSP || mode == kNX;
}

// The op says what to do, and the row's reg and mode say on what. INCA, INX and INC all share Inc:
// the first two are kInh rows naming kA and kX, the last has kAbs, kIX and kSP0 rows that work on
// memory.
enum class Op : uint8_t {
    // The default of OpInfo::op, so a byte without a row in kDefined keeps it.
    Undef,
    Nop,
    Tfr,
    Exg,
    Ld,
    St,
    And,
    Or,
    Eor,
    Add,
    Adc,
    Sub,
    Sbc,
    Cmp,
    Bit,
    // ANDCC and ORCC have ops of their own, although their rows name kCC in reg; the And and Or
    // rows name only kA or kB.
    Andcc,
    Orcc,
    Com,
    Neg,
    Asl,
    Rol,
    Inc,
    Dec,
    Clr,
    Tst,
    Jmp,
    Jsr,
    Lea,
    Branch,
    // The BSR row has kAlways and kRel just like BRA, so only the op separates the two. It costs 7
    // cycles against 5.
    Bsr,
    Rts,
    Psh,
    Pul,
};

// Branch conditions (the `reg` field of a branch row).
enum Cond : uint8_t {
    // The conditions follow the order of the branch opcodes from 0x5A on: BEQ is 0x5A + kEq =
    // 0x5D. The map does not depend on this, as each branch row names its condition.
    kAlways,
    kMi,
    kPl,
    kEq,
    kNe,
    kVs,
    kVc,
    kCs,
    // Value 8, a condition; kCC, which differs only in spelling, is register index 2.
    kCc_,
    kHi,
    kLs,
    // From here opposite conditions stand two apart (kGt with kLe, kGe with kLt), while from kMi
    // to kLs they are neighbours, so no single offset negates a condition.
    kGt,
    kGe,
    kLe,
    kLt,
};

// The member defaults together describe an undefined byte, so a value-initialised OpInfo is
// already a valid entry. The member order matters, because the rows of kDefined fill it by
// position.
struct OpInfo {
    // Not unique to a row: LDAA names 0x0B, 0x0F and several more, which differ in mode and
    // cycles.
    const char* name = nullptr;  // mnemonic; nullptr for an undefined byte
    Op op = Op::Undef;
    // What the number means depends on op: 2 is kCC in PSHC but kPl in BPL. A memory row holds 0,
    // which equals kPC, so test mode, not reg, to find out whether a row works on memory.
    uint8_t reg = 0;   // register operated on (source of TFR/EXG; condition of a branch);
                       // kInh rows of read-modify-write ops name the register, others memory
    uint8_t reg2 = 0;  // destination of TFR / second register of EXG
    uint8_t mode = kInh;
    // One figure per opcode, so it cannot tell a taken branch from one not taken. The defined rows
    // run from 3 to 8; 0 marks an undefined byte.
    uint8_t cycles = 0;
};

namespace detail {

// Each row carries its own byte value, so the table may have gaps and its order does not affect
// the map.
struct Def {
    uint8_t code;
    OpInfo info;
};

// Rows read code, then name, op, reg, reg2, mode, cycles. For example 0x07 is EXG between kA and
// kB, inherent, 5 cycles. The codes must be distinct, since a repeated one would replace the
// earlier row in the map yet still add to kDefinedOpcodes. The gaps are 0x7E, 0x7F, 0x99, 0x9E to
// 0xC6 and 0xE6 to 0xFF.
inline constexpr Def kDefined[] = {
    {0x00, {"NOP", Op::Nop, 0, 0, kInh, 3}},          {0x01, {"TFR", Op::Tfr, kA, kB, kInh, 3}},
    {0x02, {"TFR", Op::Tfr, kB, kA, kInh, 3}},        {0x03, {"TFR", Op::Tfr, kA, kCC, kInh, 3}},
    {0x04, {"TFR", Op::Tfr, kCC, kA, kInh, 3}},       {0x05, {"TFR", Op::Tfr, kX, kSP, kInh, 3}},
    {0x06, {"TFR", Op::Tfr, kSP, kX, kInh, 3}},       {0x07, {"EXG", Op::Exg, kA, kB, kInh, 5}},
    {0x08, {"EXG", Op::Exg, kA, kCC, kInh, 5}},       {0x09, {"EXG", Op::Exg, kB, kCC, kInh, 5}},
    {0x0A, {"EXG", Op::Exg, kX, kSP, kInh, 5}},       {0x0B, {"LDAA", Op::Ld, kA, 0, kAbs, 5}},
    {0x0C, {"LDAB", Op::Ld, kB, 0, kAbs, 5}},         {0x0D, {"LDX", Op::Ld, kX, 0, kAbs, 5}},
    {0x0E, {"LDS", Op::Ld, kSP, 0, kAbs, 5}},         {0x0F, {"LDAA", Op::Ld, kA, 0, kImm, 4}},
    {0x10, {"LDAB", Op::Ld, kB, 0, kImm, 4}},         {0x11, {"LDX", Op::Ld, kX, 0, kImm, 4}},
    {0x12, {"LDS", Op::Ld, kSP, 0, kImm, 4}},         {0x13, {"STAA", Op::St, kA, 0, kAbs, 5}},
    {0x14, {"STAB", Op::St, kB, 0, kAbs, 5}},         {0x15, {"STX", Op::St, kX, 0, kAbs, 5}},
    {0x16, {"STS", Op::St, kSP, 0, kAbs, 5}},         {0x17, {"ANDA", Op::And, kA, 0, kAbs, 7}},
    {0x18, {"ANDB", Op::And, kB, 0, kAbs, 7}},        {0x19, {"ANDA", Op::And, kA, 0, kImm, 6}},
    {0x1A, {"ANDB", Op::And, kB, 0, kImm, 6}},        {0x1B, {"ORAA", Op::Or, kA, 0, kAbs, 7}},
    {0x1C, {"ORAB", Op::Or, kB, 0, kAbs, 7}},         {0x1D, {"ORAA", Op::Or, kA, 0, kImm, 6}},
    {0x1E, {"ORAB", Op::Or, kB, 0, kImm, 6}},         {0x1F, {"EORA", Op::Eor, kA, 0, kAbs, 7}},
    {0x20, {"EORB", Op::Eor, kB, 0, kAbs, 7}},        {0x21, {"EORA", Op::Eor, kA, 0, kImm, 6}},
    {0x22, {"EORB", Op::Eor, kB, 0, kImm, 6}},        {0x23, {"COMA", Op::Com, kA, 0, kInh, 4}},
    {0x24, {"COMB", Op::Com, kB, 0, kInh, 4}},        {0x25, {"COM", Op::Com, 0, 0, kAbs, 6}},
    {0x26, {"ANDCC", Op::Andcc, kCC, 0, kImm, 6}},    {0x27, {"ORCC", Op::Orcc, kCC, 0, kImm, 6}},
    {0x28, {"ADDA", Op::Add, kA, 0, kAbs, 7}},        {0x29, {"ADDB", Op::Add, kB, 0, kAbs, 7}},
    {0x2A, {"ADDA", Op::Add, kA, 0, kImm, 6}},        {0x2B, {"ADDB", Op::Add, kB, 0, kImm, 6}},
    {0x2C, {"ADCA", Op::Adc, kA, 0, kAbs, 7}},        {0x2D, {"ADCB", Op::Adc, kB, 0, kAbs, 7}},
    {0x2E, {"ADCA", Op::Adc, kA, 0, kImm, 6}},        {0x2F, {"ADCB", Op::Adc, kB, 0, kImm, 6}},
    {0x30, {"SUBA", Op::Sub, kA, 0, kAbs, 7}},        {0x31, {"SUBB", Op::Sub, kB, 0, kAbs, 7}},
    {0x32, {"SUBA", Op::Sub, kA, 0, kImm, 6}},        {0x33, {"SUBB", Op::Sub, kB, 0, kImm, 6}},
    {0x34, {"SBCA", Op::Sbc, kA, 0, kAbs, 7}},        {0x35, {"SBCB", Op::Sbc, kB, 0, kAbs, 7}},
    {0x36, {"SBCA", Op::Sbc, kA, 0, kImm, 6}},        {0x37, {"SBCB", Op::Sbc, kB, 0, kImm, 6}},
    {0x38, {"NEGA", Op::Neg, kA, 0, kInh, 5}},        {0x39, {"NEGB", Op::Neg, kB, 0, kInh, 5}},
    {0x3A, {"NEG", Op::Neg, 0, 0, kAbs, 7}},          {0x3B, {"ASLA", Op::Asl, kA, 0, kInh, 4}},
    {0x3C, {"ASLB", Op::Asl, kB, 0, kInh, 4}},        {0x3D, {"ASL", Op::Asl, 0, 0, kAbs, 6}},
    {0x3E, {"ROLA", Op::Rol, kA, 0, kInh, 4}},        {0x3F, {"ROLB", Op::Rol, kB, 0, kInh, 4}},
    {0x40, {"ROL", Op::Rol, 0, 0, kAbs, 6}},          {0x41, {"INCA", Op::Inc, kA, 0, kInh, 4}},
    {0x42, {"INCB", Op::Inc, kB, 0, kInh, 4}},        {0x43, {"INC", Op::Inc, 0, 0, kAbs, 6}},
    {0x44, {"DECA", Op::Dec, kA, 0, kInh, 4}},        {0x45, {"DECB", Op::Dec, kB, 0, kInh, 4}},
    {0x46, {"DEC", Op::Dec, 0, 0, kAbs, 6}},          {0x47, {"CLRA", Op::Clr, kA, 0, kInh, 4}},
    {0x48, {"CLRB", Op::Clr, kB, 0, kInh, 4}},        {0x49, {"CLR", Op::Clr, 0, 0, kAbs, 5}},
    {0x4A, {"CMPA", Op::Cmp, kA, 0, kAbs, 6}},        {0x4B, {"CMPB", Op::Cmp, kB, 0, kAbs, 6}},
    {0x4C, {"CPX", Op::Cmp, kX, 0, kAbs, 6}},         {0x4D, {"CPS", Op::Cmp, kSP, 0, kAbs, 6}},
    {0x4E, {"CMPA", Op::Cmp, kA, 0, kImm, 5}},        {0x4F, {"CMPB", Op::Cmp, kB, 0, kImm, 5}},
    {0x50, {"CPX", Op::Cmp, kX, 0, kImm, 5}},         {0x51, {"CPS", Op::Cmp, kSP, 0, kImm, 5}},
    {0x52, {"TSTA", Op::Tst, kA, 0, kInh, 3}},        {0x53, {"TSTB", Op::Tst, kB, 0, kInh, 3}},
    {0x54, {"TST", Op::Tst, 0, 0, kAbs, 5}},          {0x55, {"BITA", Op::Bit, kA, 0, kAbs, 6}},
    {0x56, {"BITB", Op::Bit, kB, 0, kAbs, 6}},        {0x57, {"BITA", Op::Bit, kA, 0, kImm, 5}},
    {0x58, {"BITB", Op::Bit, kB, 0, kImm, 5}},        {0x59, {"JMP", Op::Jmp, 0, 0, kAbs, 4}},
    {0x5A, {"BRA", Op::Branch, kAlways, 0, kRel, 5}}, {0x5B, {"BMI", Op::Branch, kMi, 0, kRel, 5}},
    {0x5C, {"BPL", Op::Branch, kPl, 0, kRel, 5}},     {0x5D, {"BEQ", Op::Branch, kEq, 0, kRel, 5}},
    {0x5E, {"BNE", Op::Branch, kNe, 0, kRel, 5}},     {0x5F, {"BVS", Op::Branch, kVs, 0, kRel, 5}},
    {0x60, {"BVC", Op::Branch, kVc, 0, kRel, 5}},     {0x61, {"BCS", Op::Branch, kCs, 0, kRel, 5}},
    {0x62, {"BCC", Op::Branch, kCc_, 0, kRel, 5}},    {0x63, {"BHI", Op::Branch, kHi, 0, kRel, 5}},
    {0x64, {"BLS", Op::Branch, kLs, 0, kRel, 5}},     {0x65, {"BGT", Op::Branch, kGt, 0, kRel, 5}},
    {0x66, {"BGE", Op::Branch, kGe, 0, kRel, 5}},     {0x67, {"BLE", Op::Branch, kLe, 0, kRel, 5}},
    {0x68, {"BLT", Op::Branch, kLt, 0, kRel, 5}},     {0x69, {"JSR", Op::Jsr, 0, 0, kAbs, 7}},
    {0x6A, {"RTS", Op::Rts, 0, 0, kInh, 4}},          {0x6B, {"BSR", Op::Bsr, kAlways, 0, kRel, 7}},
    {0x6C, {"PSHA", Op::Psh, kA, 0, kInh, 5}},        {0x6D, {"PSHB", Op::Psh, kB, 0, kInh, 5}},
    {0x6E, {"PSHC", Op::Psh, kCC, 0, kInh, 5}},       {0x6F, {"PSHX", Op::Psh, kX, 0, kInh, 5}},
    {0x70, {"PULA", Op::Pul, kA, 0, kInh, 4}},        {0x71, {"PULB", Op::Pul, kB, 0, kInh, 4}},
    {0x72, {"PULC", Op::Pul, kCC, 0, kInh, 4}},       {0x73, {"PULX", Op::Pul, kX, 0, kInh, 4}},
    {0x74, {"LEAX", Op::Lea, kX, 0, kPreDec, 4}},     {0x75, {"LEAX", Op::Lea, kX, 0, kPostInc, 4}},
    {0x76, {"LEAX", Op::Lea, kX, 0, kNX, 6}},         {0x77, {"LEAX", Op::Lea, kX, 0, kAX, 5}},
    {0x78, {"LEAX", Op::Lea, kX, 0, kBX, 5}},         {0x79, {"LDAA", Op::Ld, kA, 0, kIX, 4}},
    {0x7A, {"LDAB", Op::Ld, kB, 0, kIX, 4}},          {0x7B, {"LDAA", Op::Ld, kA, 0, kPostInc, 5}},
    {0x7C, {"LDAB", Op::Ld, kB, 0, kPostInc, 5}},     {0x7D, {"LDAA", Op::Ld, kA, 0, kPreDec, 5}},
    {0x80, {"LDAB", Op::Ld, kB, 0, kPreDec, 5}},      {0x81, {"LDAA", Op::Ld, kA, 0, kNX, 7}},
    {0x82, {"LDAB", Op::Ld, kB, 0, kNX, 7}},          {0x83, {"LDAA", Op::Ld, kA, 0, kAX, 6}},
    {0x84, {"LDAB", Op::Ld, kB, 0, kAX, 6}},          {0x85, {"LDAA", Op::Ld, kA, 0, kBX, 6}},
    {0x86, {"LDAB", Op::Ld, kB, 0, kBX, 6}},          {0x87, {"LDX", Op::Ld, kX, 0, kAX, 6}},
    {0x88, {"LDX", Op::Ld, kX, 0, kBX, 6}},           {0x89, {"STAA", Op::St, kA, 0, kIX, 4}},
    {0x8A, {"STAB", Op::St, kB, 0, kIX, 4}},          {0x8B, {"STAA", Op::St, kA, 0, kPostInc, 5}},
    {0x8C, {"STAB", Op::St, kB, 0, kPostInc, 5}},     {0x8D, {"STAA", Op::St, kA, 0, kPreDec, 5}},
    {0x8E, {"STAB", Op::St, kB, 0, kPreDec, 5}},      {0x8F, {"STAA", Op::St, kA, 0, kNX, 7}},
    {0x90, {"STAB", Op::St, kB, 0, kNX, 7}},          {0x91, {"STAA", Op::St, kA, 0, kAX, 6}},
    {0x92, {"STAB", Op::St, kB, 0, kAX, 6}},          {0x93, {"STAA", Op::St, kA, 0, kBX, 6}},
    {0x94, {"STAB", Op::St, kB, 0, kBX, 6}},          {0x95, {"JMP", Op::Jmp, 0, 0, kIX, 3}},
    {0x96, {"JMP", Op::Jmp, 0, 0, kNX, 6}},           {0x97, {"JMP", Op::Jmp, 0, 0, kAX, 5}},
    {0x98, {"JMP", Op::Jmp, 0, 0, kBX, 5}},           {0x9A, {"JSR", Op::Jsr, 0, 0, kIX, 6}},
    {0x9B, {"JSR", Op::Jsr, 0, 0, kNX, 8}},           {0x9C, {"JSR", Op::Jsr, 0, 0, kAX, 7}},
    {0x9D, {"JSR", Op::Jsr, 0, 0, kBX, 7}},           {0xC7, {"ANDA", Op::And, kA, 0, kIX, 6}},
    {0xC8, {"ANDB", Op::And, kB, 0, kIX, 6}},         {0xC9, {"ORAA", Op::Or, kA, 0, kIX, 6}},
    {0xCA, {"ORAB", Op::Or, kB, 0, kIX, 6}},          {0xCB, {"EORA", Op::Eor, kA, 0, kIX, 6}},
    {0xCC, {"EORB", Op::Eor, kB, 0, kIX, 6}},         {0xCD, {"COM", Op::Com, 0, 0, kIX, 5}},
    {0xCE, {"ADDA", Op::Add, kA, 0, kIX, 6}},         {0xCF, {"ADDB", Op::Add, kB, 0, kIX, 6}},
    {0xD0, {"ADCA", Op::Adc, kA, 0, kIX, 6}},         {0xD1, {"ADCB", Op::Adc, kB, 0, kIX, 6}},
    {0xD2, {"SUBA", Op::Sub, kA, 0, kIX, 6}},         {0xD3, {"SUBB", Op::Sub, kB, 0, kIX, 6}},
    {0xD4, {"SBCA", Op::Sbc, kA, 0, kIX, 6}},         {0xD5, {"SBCB", Op::Sbc, kB, 0, kIX, 6}},
    {0xD6, {"NEG", Op::Neg, 0, 0, kIX, 6}},           {0xD7, {"ASL", Op::Asl, 0, 0, kIX, 5}},
    {0xD8, {"ROL", Op::Rol, 0, 0, kIX, 5}},           {0xD9, {"INC", Op::Inc, 0, 0, kIX, 5}},
    {0xDA, {"DEC", Op::Dec, 0, 0, kIX, 5}},           {0xDB, {"CLR", Op::Clr, 0, 0, kIX, 4}},
    {0xDC, {"CMPA", Op::Cmp, kA, 0, kIX, 5}},         {0xDD, {"CMPB", Op::Cmp, kB, 0, kIX, 5}},
    {0xDE, {"TST", Op::Tst, 0, 0, kIX, 4}},           {0xDF, {"BITA", Op::Bit, kA, 0, kIX, 5}},
    {0xE0, {"BITB", Op::Bit, kB, 0, kIX, 5}},         {0xE1, {"INX", Op::Inc, kX, 0, kInh, 4}},
    {0xE2, {"DEX", Op::Dec, kX, 0, kInh, 4}},         {0xE3, {"LEAS", Op::Lea, kSP, 0, kNSP, 6}},
    {0xE4, {"INC", Op::Inc, 0, 0, kSP0, 5}},          {0xE5, {"DEC", Op::Dec, 0, 0, kSP0, 5}},
};

// Spreads the compact rows over all 256 byte values, so that a lookup is a plain index instead of
// a search.
constexpr std::array<OpInfo, 256> make_map() {
    // The braces give all entries the OpInfo defaults first; the loop then overwrites only the
    // defined ones.
    std::array<OpInfo, 256> t{};
    // code is a uint8_t, so it cannot index past the 256 entries.
    for (const Def& d : kDefined) t[d.code] = d.info;
    return t;
}

}  // namespace detail

// Built at compile time, so it is ready before any static initialiser runs, and inline makes it
// one shared object across source files. An opcode fetched as uint8_t can index it directly; check
// op or name before using the rest of the entry.
inline constexpr std::array<OpInfo, 256> kOpcodeMap = detail::make_map();
// Counts the rows of kDefined, not the filled entries of the map.
inline constexpr int kDefinedOpcodes = sizeof(detail::kDefined) / sizeof(detail::kDefined[0]);
// Adding or dropping a row stops the build until this number is changed too. With 186 distinct
// codes, 70 of the 256 byte values stay undefined.
static_assert(kDefinedOpcodes == 186);

}  // namespace tuva
