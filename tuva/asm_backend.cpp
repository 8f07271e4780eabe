/*
 * Turns TUVA source lines into machine bytes for the kasm assembler host. lookup_mnemonic has to
 * come first: it copies the matching table row into an AsmInstruction, whose format then selects
 * the case that encode runs. Each encode call builds a fresh TuvaEncoder; operand parsing leaves
 * the value and addressing mode in its fields, and the emitting steps read them from there.
 * Register names inside operands are read through tuva_read_token, which also splits numbers,
 * names and operators. An accepted instruction is one or two bytes long, and the emitters write
 * the same number of bytes whatever the pass.
 */
#include "tuva/asm_backend.h"

namespace tuva {

namespace {

using kasm::BackendHost;
using kasm::ExprValue;
using kasm::LexState;

// ---- mnemonic table ----

#define INH(t, op) \
    { t, op, kModeInh, {0, 0, 0, 0}, kClassInherent }
// The opcode sits in the row itself because a branch has a single form; the displacement byte is
// worked out by tuva_make_rel.
#define BR(t, op) \
    { t, op, kModeAbs, {0, 0, 0, 0}, kClassBranch }
// Byte order matters here: the encoder takes bytes[0] for ",X", bytes[1] for an immediate and
// bytes[2] for an absolute operand. "adda #5" therefore takes 0x2A from its row and becomes 2A 05.
#define ALU(t, x, i, n) \
    { t, 0, 265, {x, i, n, 0}, kClassAlu }
// bytes[0] is the ",X" opcode and bytes[1] the absolute one. bytes[2] stays 0, so the mode mask
// has to keep ",SP" out, or opcode 0x00 would be emitted for it.
#define RMW(t, x, n) \
    { t, 0, 264, {x, n, 0, 0}, kClassRmw }
// Same layout as RMW, with bytes[2] filled in as the opcode for ",SP".
#define RMW3(t, x, n, s) \
    { t, 0, 1288, {x, n, s, 0}, kClassRmw }
// Without a ",X" form the bytes shift down by one: bytes[0] is immediate and bytes[1] absolute.
// The encoder tells this layout from the ALU one by the class.
#define IA(t, i, n) \
    { t, 0, 9, {i, n, 0, 0}, kClassImmAbs }
// One opcode with one permitted mode, always followed by an operand byte.
#define ONE(t, op, mask) \
    { t, op, mask, {0, 0, 0, 0}, kClassByte }
// The row carries only a class; its opcodes and legal modes live in the per-instruction tables
// further down.
#define CLS(t, c) \
    { t, 0, 0, {0, 0, 0, 0}, c }
// The null tail stops the loops that walk a group, so each group must end with this row.
#define END \
    { nullptr, 0, 0, {0, 0, 0, 0}, 0 }

// Rows hold the mnemonic without its first letter, in lower case, since lookup picks the group by
// that letter and lowers the input before comparing. "dca" here is the mnemonic "adca".
constexpr TuvaMnemonicRow kGroupA[] = {ALU("dca", 0xD0, 0x2E, 0x2C),
                                       ALU("dcb", 0xD1, 0x2F, 0x2D),
                                       ALU("dda", 0xCE, 0x2A, 0x28),
                                       ALU("ddb", 0xCF, 0x2B, 0x29),
                                       ALU("nda", 0xC7, 0x19, 0x17),
                                       ALU("ndb", 0xC8, 0x1A, 0x18),
                                       ONE("ndcc", 0x26, kModeImm),
                                       RMW("sl", 0xD7, 0x3D),
                                       INH("sla", 0x3B),
                                       INH("slb", 0x3C),
                                       END};
// Two pairs are synonyms with one encoding: "bhs" shares 0x62 with "bcc", and "blo" shares 0x61
// with "bcs".
constexpr TuvaMnemonicRow kGroupB[] = {BR("cc", 0x62),
                                       BR("cs", 0x61),
                                       BR("eq", 0x5D),
                                       BR("ge", 0x66),
                                       BR("gt", 0x65),
                                       BR("hi", 0x63),
                                       BR("hs", 0x62),
                                       ALU("ita", 0xDF, 0x57, 0x55),
                                       ALU("itb", 0xE0, 0x58, 0x56),
                                       BR("le", 0x67),
                                       BR("lo", 0x61),
                                       BR("ls", 0x64),
                                       BR("lt", 0x68),
                                       BR("mi", 0x5B),
                                       BR("ne", 0x5E),
                                       BR("pl", 0x5C),
                                       BR("ra", 0x5A),
                                       BR("sr", 0x6B),
                                       BR("vc", 0x60),
                                       BR("vs", 0x5F),
                                       END};
constexpr TuvaMnemonicRow kGroupC[] = {RMW("lr", 0xDB, 0x49),
                                       INH("lra", 0x47),
                                       INH("lrb", 0x48),
                                       ALU("mpa", 0xDC, 0x4E, 0x4A),
                                       ALU("mpb", 0xDD, 0x4F, 0x4B),
                                       RMW("om", 0xCD, 0x25),
                                       INH("oma", 0x23),
                                       INH("omb", 0x24),
                                       IA("ps", 0x51, 0x4D),
                                       IA("px", 0x50, 0x4C),
                                       END};
constexpr TuvaMnemonicRow kGroupD[] = {RMW3("ec", 0xDA, 0x46, 0xE5), INH("eca", 0x44),
                                       INH("ecb", 0x45), INH("ex", 0xE2), END};
constexpr TuvaMnemonicRow kGroupE[] = {ALU("ora", 0xCB, 0x21, 0x1F), ALU("orb", 0xCC, 0x22, 0x20),
                                       CLS("xg", kClassExg), END};
constexpr TuvaMnemonicRow kGroupI[] = {RMW3("nc", 0xD9, 0x43, 0xE4), INH("nca", 0x41),
                                       INH("ncb", 0x42), INH("nx", 0xE1), END};
constexpr TuvaMnemonicRow kGroupJ[] = {CLS("mp", kClassJmp), CLS("sr", kClassJsr), END};
constexpr TuvaMnemonicRow kGroupL[] = {CLS("daa", kClassLdaa),
                                       CLS("dab", kClassLdab),
                                       IA("ds", 0x12, 0x0E),
                                       CLS("dx", kClassLdx),
                                       CLS("eas", kClassLeas),
                                       CLS("eax", kClassLeax),
                                       END};
constexpr TuvaMnemonicRow kGroupN[] = {RMW("eg", 0xD6, 0x3A), INH("ega", 0x38), INH("egb", 0x39),
                                       INH("op", 0x00), END};
constexpr TuvaMnemonicRow kGroupO[] = {ALU("raa", 0xC9, 0x1D, 0x1B), ALU("rab", 0xCA, 0x1E, 0x1C),
                                       ONE("rcc", 0x27, kModeImm), END};
constexpr TuvaMnemonicRow kGroupP[] = {INH("sha", 0x6C), INH("shb", 0x6D), INH("shc", 0x6E),
                                       INH("shx", 0x6F), INH("ula", 0x70), INH("ulb", 0x71),
                                       INH("ulc", 0x72), INH("ulx", 0x73), END};
constexpr TuvaMnemonicRow kGroupR[] = {RMW("ol", 0xD8, 0x40), INH("ola", 0x3E), INH("olb", 0x3F),
                                       INH("ts", 0x6A), END};
constexpr TuvaMnemonicRow kGroupS[] = {
    ALU("bca", 0xD4, 0x36, 0x34), ALU("bcb", 0xD5, 0x37, 0x35), ONE("ts", 0x16, kModeAbs),
    ONE("tx", 0x15, kModeAbs),    CLS("taa", kClassStaa),       CLS("tab", kClassStab),
    ALU("uba", 0xD2, 0x32, 0x30), ALU("ubb", 0xD3, 0x33, 0x31), END};
constexpr TuvaMnemonicRow kGroupT[] = {CLS("fr", kClassTfr), RMW("st", 0xDE, 0x54),
                                       INH("sta", 0x52), INH("stb", 0x53), END};
constexpr TuvaMnemonicRow kGroupNone[] = {END};

#undef INH
#undef BR
#undef ALU
#undef RMW
#undef RMW3
#undef IA
#undef ONE
#undef CLS
#undef END

// Indexed by letter minus 'a', so the order must follow the alphabet. Letters without mnemonics
// point at the empty group rather than null, because the loops read the first row without a null
// check.
constexpr const TuvaMnemonicRow* kGroups[26] = {
    kGroupA,    kGroupB,    kGroupC,    kGroupD,    kGroupE,   kGroupNone, kGroupNone,
    kGroupNone, kGroupI,    kGroupJ,    kGroupNone, kGroupL,   kGroupNone, kGroupN,
    kGroupO,    kGroupP,    kGroupNone, kGroupR,    kGroupS,   kGroupT,    kGroupNone,
    kGroupNone, kGroupNone, kGroupNone, kGroupNone, kGroupNone};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Since '.' and '$' count as part of a name, "a.b" or "x$" is not taken for register A or X
// followed by something else.
bool is_ident_char(char c) {
    return is_alpha(c) || is_digit(c) || c == '_' || c == '$' || c == '.';
}
// The cast matters where char is signed: bytes from 0x80 up would otherwise be negative and pass
// the first test for the wrong reason. The terminating NUL counts as an end too.
bool is_blank_end(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u <= 0x20 || u >= 0x80;
}

// Characters a number runs on with.
bool number_continues(char c) {
    // Letters and the symbols below are accepted although they may not be digits, so a malformed
    // number is consumed whole instead of breaking into several tokens.
    if (is_alpha(c) || is_digit(c)) return true;
    switch (c) {
        case '_':
        case '`':
        case '$':
        case '?':
        case '@':
        case '"':
        case '#':
        case '\'':
        case '\\':
        case 0x7F:
            return true;
        default:
            return false;
    }
}

// A register name at p (not followed by an identifier character): its token, *len its length.
int register_at(const char* p, int* len) {
    struct Name {
        const char* text;
        int token;
    };
    static constexpr Name kNames[] = {
        {"ccr", kTokCCR}, {"sp", kTokSP}, {"a", kTokA}, {"b", kTokB}, {"x", kTokX}};
    // The comparison stops at the first mismatch, which includes the input's NUL, so it never
    // reads beyond the end of the line.
    for (const Name& n : kNames) {
        int i = 0;
        while (n.text[i] != '\0' && lower(p[i]) == n.text[i]) ++i;
        // The boundary test keeps "abc" from matching A and "xyz" from matching X, and makes the
        // order of the names irrelevant. *len is written only on a match.
        if (n.text[i] == '\0' && !is_ident_char(p[i])) {
            *len = i;
            return n.token;
        }
    }
    return 0;
}

// ---- encoders ----

struct ModeOp {
    uint32_t mode;
    uint8_t opcode;
    bool operand;  // followed by the operand byte
};

// encode_table accepts exactly the modes listed in a table, so adding a row here also makes that
// mode legal for the instruction.
constexpr ModeOp kLeax[] = {{kModeAX, 0x77, false},
                            {kModeBX, 0x78, false},
                            {kModeExprX, 0x76, true},
                            {kModePreDec, 0x74, false},
                            {kModePostInc, 0x75, false}};
constexpr ModeOp kLeas[] = {{kModeExprSP, 0xE3, true}};
// ",X" and "0,X" are separate modes and the zero offset is not shortened: "jmp ,x" is the single
// byte 95, while "jmp 0,x" is 96 00.
constexpr ModeOp kJmp[] = {{kModeAbs, 0x59, true},
                           {kModeAX, 0x97, false},
                           {kModeBX, 0x98, false},
                           {kModeIX, 0x95, false},
                           {kModeExprX, 0x96, true}};
constexpr ModeOp kJsr[] = {{kModeAbs, 0x69, true},
                           {kModeAX, 0x9C, false},
                           {kModeBX, 0x9D, false},
                           {kModeIX, 0x9A, false},
                           {kModeExprX, 0x9B, true}};
constexpr ModeOp kLdaa[] = {{kModeImm, 0x0F, true},     {kModeAbs, 0x0B, true},
                            {kModeExprX, 0x81, true},   {kModeIX, 0x79, false},
                            {kModeAX, 0x83, false},     {kModeBX, 0x85, false},
                            {kModePreDec, 0x7D, false}, {kModePostInc, 0x7B, false}};
constexpr ModeOp kLdab[] = {{kModeImm, 0x10, true},     {kModeAbs, 0x0C, true},
                            {kModeExprX, 0x82, true},   {kModeIX, 0x7A, false},
                            {kModeAX, 0x84, false},     {kModeBX, 0x86, false},
                            {kModePreDec, 0x80, false}, {kModePostInc, 0x7C, false}};
constexpr ModeOp kLdx[] = {
    {kModeImm, 0x11, true}, {kModeAbs, 0x0D, true}, {kModeAX, 0x87, false}, {kModeBX, 0x88, false}};
constexpr ModeOp kStaa[] = {{kModeAbs, 0x13, true},     {kModeExprX, 0x8F, true},
                            {kModeIX, 0x89, false},     {kModeAX, 0x91, false},
                            {kModeBX, 0x93, false},     {kModePreDec, 0x8D, false},
                            {kModePostInc, 0x8B, false}};
constexpr ModeOp kStab[] = {{kModeAbs, 0x14, true},     {kModeExprX, 0x90, true},
                            {kModeIX, 0x8A, false},     {kModeAX, 0x92, false},
                            {kModeBX, 0x94, false},     {kModePreDec, 0x8E, false},
                            {kModePostInc, 0x8C, false}};

// Operands are matched in the order they are written, first then second.
struct RegPairOp {
    int first;
    int second;
    uint8_t opcode;
};
// Direction selects the opcode: "A,B" gives 0x01 and "B,A" gives 0x02.
constexpr RegPairOp kTfr[] = {{kTokA, kTokB, 0x01},   {kTokB, kTokA, 0x02},  {kTokA, kTokCCR, 0x03},
                              {kTokCCR, kTokA, 0x04}, {kTokX, kTokSP, 0x05}, {kTokSP, kTokX, 0x06}};
constexpr RegPairOp kExg[] = {
    {kTokA, kTokB, 0x07}, {kTokA, kTokCCR, 0x08}, {kTokB, kTokCCR, 0x09}, {kTokX, kTokSP, 0x0A}};

// Works on one instruction. Parsing returns 0 for success and -1 for failure, emitting returns 1
// or -1, and tuva_parse_register_pair returns 1 or 0, so the results can't be tested alike.
class TuvaEncoder {
  public:
    explicit TuvaEncoder(BackendHost& host) : h_(host) {}

    int tuva_encode_instruction(const char* cursor, const kasm::AsmInstruction& ins);

    int tuva_parse_operand(const char* p);
    int tuva_parse_operand_checked(const char* p, uint32_t mask, const char* syntax_msg,
                                   const char* mode_msg);
    int tuva_parse_register_pair(const char* p, int* first, int* second);
    int tuva_emit_operand(int32_t value);
    int tuva_make_rel(int32_t target);
    int tuva_emit_rel8(int32_t target);

  private:
    int read_register(const char** p);
    int encode_table(const char* p, const ModeOp* table, int count);
    int encode_pair(const char* p, const RegPairOp* table, int count);
    // The value of an auto increment or decrement step must be 1 (only that step exists).
    bool step_ok();

    BackendHost& h_;
    // Value of the last parsed operand; reset to empty for the forms that carry no expression.
    ExprValue v_;
    // Mode found by the last parse, 0 until one has been recognised. It is compared with table
    // entries for equality but tested against masks bit by bit.
    uint32_t mode_ = 0;
};

// Reads one token with the operator rules switched off and keeps it only if it is a register. *p
// moves on success alone, so a caller can still inspect the text where it failed.
int TuvaEncoder::read_register(const char** p) {
    LexState lx;
    lx.cursor = *p;
    lx.line_start = h_.line_start();
    const int t = TuvaBackend::tuva_read_token(h_, lx, 1);
    // Relies on the register tokens having values in one run from kTokA to kTokSP; a register
    // token outside it would be rejected here.
    if (t < kTokA || t > kTokSP) return 0;
    *p = lx.cursor;
    return t;
}

// Recognises the addressing mode from the text alone; whether the instruction allows it is decided
// by the caller. No blanks are skipped before '#' or ',', so p must point at the first character
// of the operand.
int TuvaEncoder::tuva_parse_operand(const char* p) {
    v_ = ExprValue{};
    mode_ = 0;
    if (*p == '#') {
        ++p;
        if (h_.eval_operand(&p, &v_, true) != 0) return -1;
        mode_ = kModeImm;
    } else {
        const char* q = p;
        // An expression is tried first, on a copy of the pointer, so that a failed attempt leaves
        // p at the start for the register forms. "5" is absolute, "5,X" indexed, "1,-X"
        // pre-decrement and "1,X+" post-increment.
        if (h_.eval_operand(&q, &v_, false) == 0) {
            p = q;
            if (*p == ',') {
                ++p;
                if (*p == '-') {
                    ++p;
                    if (read_register(&p) != kTokX) return -1;
                    mode_ = kModePreDec;
                } else {
                    const int r = read_register(&p);
                    if (r == kTokX) {
                        if (*p == '+') {
                            ++p;
                            mode_ = kModePostInc;
                        } else {
                            mode_ = kModeExprX;
                        }
                    } else if (r == kTokSP) {
                        mode_ = kModeExprSP;
                    } else {
                        return -1;
                    }
                }
            } else {
                mode_ = kModeAbs;
            }
        } else {
            // The failed evaluation may have written to v_, so it is cleared before the forms that
            // have no value: ",X", ",SP", "A,X" and "B,X".
            v_ = ExprValue{};
            if (*p == ',') {
                ++p;
                const int r = read_register(&p);
                if (r == kTokX)
                    mode_ = kModeIX;
                else if (r == kTokSP)
                    mode_ = kModeSP;
                else
                    return -1;
            } else {
                const int r = read_register(&p);
                if (r != kTokA && r != kTokB) return -1;
                if (*p != ',') return -1;
                ++p;
                if (read_register(&p) != kTokX) return -1;
                mode_ = r == kTokA ? kModeAX : kModeBX;
            }
        }
    }
    // Text stuck to the operand, as in "5,X)", is a syntax error, while anything after a blank is
    // left unread.
    return is_blank_end(*p) ? 0 : -1;
}

// Reports exactly one message on failure, either for unreadable text or for a mode missing from
// mask, so callers must not report again. Nothing has been emitted at that point.
int TuvaEncoder::tuva_parse_operand_checked(const char* p, uint32_t mask, const char* syntax_msg,
                                            const char* mode_msg) {
    if (tuva_parse_operand(p) != 0) {
        h_.error(syntax_msg);
        return -1;
    }
    if ((mode_ & mask) == 0) {
        h_.error(mode_msg);
        return -1;
    }
    return 0;
}

// Both registers are required, with a comma directly between them and a blank or the line end
// after the second. *second is left unwritten when the first part fails.
int TuvaEncoder::tuva_parse_register_pair(const char* p, int* first, int* second) {
    *first = read_register(&p);
    if (*first == 0 || *p != ',') return 0;
    ++p;
    *second = read_register(&p);
    if (*second == 0 || !is_blank_end(*p)) return 0;
    return 1;
}

// The byte goes out before the range check, so the instruction keeps its length even when the
// value is refused.
int TuvaEncoder::tuva_emit_operand(int32_t value) {
    h_.emit_byte(static_cast<uint32_t>(value) & 0xFF);
    // The range covers both signed and unsigned bytes: -1 goes out as FF and 255 does too. 300 is
    // 0x12C, so 2C is emitted and pass 1 reports the truncation.
    if (h_.pass() == 1 && (value < -128 || value > 255)) {
        h_.error("Word sized operand/data truncated");
        return -1;
    }
    return 1;
}

int TuvaEncoder::tuva_emit_rel8(int32_t target) {
    // Displacements count from the end of the two-byte branch. A branch to its own address at 0x10
    // gives 0x10 - 0x12 = -2, emitted as FE.
    const int32_t d = target - (h_.line_location() + 2);
    if (d < -128 || d > 127) h_.error("8-bit displacement truncated");
    h_.emit_byte(static_cast<uint32_t>(d) & 0xFF);
    return 1;
}

// Only pass 1 computes and checks the distance. The other passes emit a zero byte in its place,
// which keeps the branch at two bytes.
int TuvaEncoder::tuva_make_rel(int32_t target) {
    if (h_.pass() == 1) return tuva_emit_rel8(target);
    h_.emit_byte(0);
    return 1;
}

// Reads v_ and mode_, so it must follow a successful parse. Modes other than the two stepping ones
// pass whatever their value is.
bool TuvaEncoder::step_ok() {
    if ((mode_ & (kModePreDec | kModePostInc)) == 0 || v_.value == 1) return true;
    h_.error("Only 1,-X and 1,X+ can be encoded");
    return false;
}

// Builds the mask of legal modes from the table itself, so the check and the opcode choice can't
// disagree.
int TuvaEncoder::encode_table(const char* p, const ModeOp* table, int count) {
    uint32_t mask = 0;
    for (int i = 0; i < count; ++i) mask |= table[i].mode;
    if (tuva_parse_operand_checked(p, mask, "Syntax Error", "Illegal addressing mode") != 0)
        return -1;
    // a step other than 1 is refused in every pass, and the instruction keeps its size, so
    // the labels after it stay where they are
    const bool step = step_ok();
    for (int i = 0; i < count; ++i) {
        if (table[i].mode != mode_) continue;
        h_.emit_byte(table[i].opcode);
        const int r = table[i].operand ? tuva_emit_operand(v_.value) : 1;
        return step ? r : -1;
    }
    return -1;
}

// The opcode alone encodes both registers, so no operand byte follows. A failure emits nothing, in
// any pass.
int TuvaEncoder::encode_pair(const char* p, const RegPairOp* table, int count) {
    int a = 0;
    int b = 0;
    if (!tuva_parse_register_pair(p, &a, &b)) {
        h_.error("Bad register(s)");
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        if (table[i].first == a && table[i].second == b) {
            h_.emit_byte(table[i].opcode);
            return 1;
        }
    }
    h_.error("Illegal register combination");
    return -1;
}

template <size_t N>
constexpr int count_of(const ModeOp (&)[N]) {
    return static_cast<int>(N);
}

// Dispatches on the class copied from the table row. Failing cases leave the switch with break
// instead of returning, so that mark_line_done below still runs; a new case should do the same.
int TuvaEncoder::tuva_encode_instruction(const char* p, const kasm::AsmInstruction& ins) {
    int r = -1;
    switch (ins.format) {
        case kClassInherent:
            // The operand text isn't examined for this class.
            h_.emit_byte(ins.opcode & 0xFF);
            r = 1;
            break;
        case kClassByte:
            if (tuva_parse_operand_checked(p, ins.modes, "Syntax Error",
                                           "Illegal Addressing Mode") != 0)
                break;
            h_.emit_byte(ins.opcode & 0xFF);
            r = tuva_emit_operand(v_.value);
            break;
        case kClassBranch:
            if (tuva_parse_operand_checked(p, ins.modes, "Bad operand syntax",
                                           "Illegal addressing mode") != 0)
                break;
            h_.emit_byte(ins.opcode & 0xFF);
            r = tuva_make_rel(v_.value);
            break;
        case kClassLeax:
            r = encode_table(p, kLeax, count_of(kLeax));
            break;
        case kClassLeas:
            r = encode_table(p, kLeas, count_of(kLeas));
            break;
        case kClassRmw: {
            // Pairs the row's bytes with their modes in the order the RMW macros store them. The
            // ",SP" entry exists for all rows, but the mask check below lets it through only where
            // the row permits that mode.
            const ModeOp t[] = {{kModeIX, ins.bytes[0], false},
                                {kModeAbs, ins.bytes[1], true},
                                {kModeSP, ins.bytes[2], false}};
            uint32_t mask = ins.modes;
            if (tuva_parse_operand_checked(p, mask, "Syntax Error", "Illegal addressing mode") != 0)
                break;
            for (const ModeOp& m : t) {
                if (m.mode != mode_) continue;
                h_.emit_byte(m.opcode);
                r = m.operand ? tuva_emit_operand(v_.value) : 1;
            }
            break;
        }
        case kClassAlu:
        case kClassImmAbs: {
            const bool alu = ins.format == kClassAlu;
            if (tuva_parse_operand_checked(p, ins.modes, "Syntax Error",
                                           "Illegal addressing mode") != 0)
                break;
            // Whatever is neither ",X" nor immediate is encoded as absolute, so the masks of these
            // two classes must not admit another mode.
            uint8_t op = 0;
            if (mode_ == kModeIX)
                op = ins.bytes[0];
            else if (mode_ == kModeImm)
                op = alu ? ins.bytes[1] : ins.bytes[0];
            else
                op = alu ? ins.bytes[2] : ins.bytes[1];
            h_.emit_byte(op);
            r = mode_ == kModeIX ? 1 : tuva_emit_operand(v_.value);
            break;
        }
        case kClassJmp:
            r = encode_table(p, kJmp, count_of(kJmp));
            break;
        case kClassJsr:
            r = encode_table(p, kJsr, count_of(kJsr));
            break;
        case kClassLdaa:
            r = encode_table(p, kLdaa, count_of(kLdaa));
            break;
        case kClassLdab:
            r = encode_table(p, kLdab, count_of(kLdab));
            break;
        case kClassLdx:
            r = encode_table(p, kLdx, count_of(kLdx));
            break;
        case kClassStaa:
            r = encode_table(p, kStaa, count_of(kStaa));
            break;
        case kClassStab:
            r = encode_table(p, kStab, count_of(kStab));
            break;
        case kClassTfr:
            // count_of takes only ModeOp arrays, so the sizes here and for kExg are written by
            // hand and must change along with the tables.
            r = encode_pair(p, kTfr, 6);
            break;
        case kClassExg:
            r = encode_pair(p, kExg, 4);
            break;
        default:
            break;
    }
    h_.mark_line_done();
    return r;
}

}  // namespace

// Accepts either case and never returns null: a character that isn't a letter gets the empty
// group, which callers can walk like any other.
const TuvaMnemonicRow* tuva_mnemonic_group(char letter) {
    const char c = lower(letter);
    if (c < 'a' || c > 'z') return kGroupNone;
    return kGroups[c - 'a'];
}

// Synonyms such as "bcc" and "bhs" are separate rows and count separately.
int tuva_mnemonic_count() {
    int n = 0;
    for (const TuvaMnemonicRow* g : kGroups)
        for (const TuvaMnemonicRow* r = g; r->tail != nullptr; ++r) ++n;
    return n;
}

// On a match, fills ins and moves the cursor just past the mnemonic, still in front of any blanks.
// Without a match neither is touched.
bool TuvaBackend::lookup_mnemonic(int, const char** cursor, kasm::AsmInstruction* ins) {
    const char* p = *cursor;
    if (!is_alpha(p[0])) return false;
    for (const TuvaMnemonicRow* r = tuva_mnemonic_group(p[0]); r->tail != nullptr; ++r) {
        int i = 0;
        while (r->tail[i] != '\0' && lower(p[1 + i]) == r->tail[i]) ++i;
        // The whole word must match, so "incx" isn't found as "inc". Bytes from 0x80 up, which
        // is_blank_end accepts, are excluded here and do not end a mnemonic.
        if (r->tail[i] != '\0' || !is_blank_end(p[1 + i]) ||
            static_cast<unsigned char>(p[1 + i]) >= 0x80)
            continue;
        ins->opcode = r->opcode;
        ins->modes = r->modes;
        ins->extra = 0;
        for (int k = 0; k < 4; ++k) ins->bytes[k] = r->bytes[k];
        ins->format = r->cls;
        *cursor = p + 1 + i;
        return true;
    }
    return false;
}

// The encoder lives for this call only, so no value or mode carries over from one instruction to
// the next.
int TuvaBackend::encode(kasm::BackendHost& host, const kasm::AsmInstruction& ins,
                        const char* cursor) {
    TuvaEncoder enc(host);
    return enc.tuva_encode_instruction(cursor, ins);
}

// Returns 0 when no register stands at p, and then leaves *length unset.
int TuvaBackend::register_token(int, const char* p, int* length, int32_t* value) const {
    *value = 0;
    return register_at(p, length);
}

kasm::ListingBanner TuvaBackend::banner() const {
    return {"TAMtuva", "TUVA", kasm::kAsmVersion,
            "TUVA training computer assembler - teaching kit edition.", true};
}

// Reads one token at lx.cursor, moves the cursor past it and records it in lx.last_token. Blanks
// aren't skipped; they come back as tokens of their own. With flag 0 operators are recognised,
// otherwise their characters are returned singly.
int TuvaBackend::tuva_read_token(kasm::BackendHost& host, kasm::LexState& lx, int flag) {
    const char* p = lx.cursor;
    auto done = [&](int tok, int len) {
        lx.cursor = p + len;
        lx.last_token = tok;
        return tok;
    };
    const char c = *p;
    if (c == '\0') return done(0, 0);

    int len = 0;
    // Registers are tested before names, so A, B, X, SP and CCR in either case can never be read
    // as symbols.
    if (const int reg = register_at(p, &len); reg != 0) {
        lx.number = 0;
        return done(reg, len);
    }

    if (flag == 0) {
        const char d = p[1];
        switch (c) {
            case '=':
                // A single '=' isn't an operator here and ends up as a plain character token at
                // the bottom.
                if (d == '=') return done(kasm::kTokEq, 2);
                break;
            case '!':
                return d == '=' ? done(kasm::kTokNe, 2) : done(kasm::kTokNot, 1);
            case '<':
                if (d == '=') return done(kasm::kTokLe, 2);
                if (d == '<') return done(kasm::kTokShl, 2);
                return done(kasm::kTokLt, 1);
            case '>':
                if (d == '=') return done(kasm::kTokGe, 2);
                if (d == '>') return done(kasm::kTokShr, 2);
                return done(kasm::kTokGt, 1);
            case '|':
                return d == '|' ? done(kasm::kTokLogOr, 2) : done(kasm::kTokOr, 1);
            case '&':
                return d == '&' ? done(kasm::kTokLogAnd, 2) : done(kasm::kTokAnd, 1);
            case '%':
                // A single '%' falls through to the number code, which reads "%101" as binary 5.
                if (d == '%') return done(kasm::kTokRem, 2);
                break;
            case '(':
                return done(kasm::kTokLParen, 1);
            case ')':
                return done(kasm::kTokRParen, 1);
            case '*':
                return done(kasm::kTokMul, 1);
            case '+':
                return done(kasm::kTokPlus, 1);
            case '-':
                return done(kasm::kTokMinus, 1);
            case '/':
                return done(kasm::kTokDiv, 1);
            case '^':
                return done(kasm::kTokXor, 1);
            case '~':
                return done(kasm::kTokCompl, 1);
            default:
                break;
        }
    }

    // Character constant: quote, one character, quote.
    if (c == '\'' && p[1] != '\0' && p[2] == '\'') {
        // The cast keeps characters from 0x80 up positive. 'A' gives 65 and uses up three
        // characters; a quote without its partner becomes a plain character token.
        lx.number = static_cast<unsigned char>(p[1]);
        return done(kasm::kTokNumber, 3);
    }

    // Numbers.
    int base = 0;
    int start = 0;
    // The prefix counts only when a number character follows; a lone '$' or '%' drops through to
    // the last return.
    if (c == '$' && number_continues(p[1])) {
        base = 16;
        start = 1;
    } else if (c == '%' && number_continues(p[1])) {
        base = 2;
        start = 1;
    } else if (is_digit(c)) {
        base = 10;
    }
    if (base != 0) {
        uint32_t value = 0;
        bool bad = false;
        int n = start;
        for (; number_continues(p[n]); ++n) {
            const char ch = lower(p[n]);
            int digit = -1;
            if (is_digit(ch))
                digit = ch - '0';
            else if (ch >= 'a' && ch <= 'f')
                digit = ch - 'a' + 10;
            if (digit < 0 || digit >= base) {
                // One message per number, however many bad digits it has. They are skipped and the
                // rest still counts: "12q4" reports once and yields 124.
                if (!bad) {
                    host.error(base == 16  ? "Illegal hexadecimal digit"
                               : base == 2 ? "Illegal binary digit"
                                           : "Illegal decimal digit");
                }
                bad = true;
                continue;
            }
            // Unsigned arithmetic makes an oversized number wrap modulo 2^32 without undefined
            // behaviour. "$1F" goes 1, then 1 * 16 + 15 = 31, and "$FFFFFFFF" is stored as -1.
            value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
        }
        lx.number = static_cast<int32_t>(value);
        return done(kasm::kTokNumber, n);
    }

    // Identifiers.
    if (is_alpha(c) || c == '_') {
        int n = 0;
        // One place in lx.ident is kept for the terminator. The case of the name is preserved,
        // unlike mnemonics and registers.
        while (is_ident_char(p[n]) && n < static_cast<int>(sizeof lx.ident) - 1) {
            lx.ident[n] = p[n];
            ++n;
        }
        lx.ident[n] = '\0';
        return done(kasm::kTokSymbol, n);
    }

    // Any other character is its own token with its unsigned byte value, so callers can compare it
    // with a character literal.
    return done(static_cast<unsigned char>(c), 1);
}

}  // namespace tuva
