// The seam between the two-pass assembler core and an instruction-set back end.
//
// The core (asm/asm.h, class kasm::Assembler) owns the passes, the file stack, the line loop,
// symbols, the preprocessor, the directives, the listing and the output. A back end owns what is
// particular to one processor: the mnemonic table, the operand reader, the encoders, the register
// names of the expression lexer (or a whole token reader of its own), the listing address column,
// the banner and its own OPTION words.
//
//   core  --calls-->  Backend       (lookup_mnemonic, encode, option_word, register_token, ...)
//   back end --calls--> BackendHost (eval, error, emit_byte, pass, model, ...)
//
// The Assembler implements BackendHost. A back end keeps no run state of its own beyond the
// current line; one back-end object may serve several runs one after another.
#pragma once

#include <cstdint>
#include <string_view>

#include "util/cpu_family.h"
#include "util/version.h"

namespace kasm {

struct AsmSymbol;

// Processor models (the run's processor family sets the start model; OPTION changes it).
enum Model : int {
    kModelHC12 = kit::to_asm_model(kit::CpuFamily::kHc12),
    kModelHCS12 = kit::to_asm_model(kit::CpuFamily::kHcs12),
    kModelHCS12X = kit::to_asm_model(kit::CpuFamily::kHcs12x),
    kModelXGATE = kit::to_asm_model(kit::CpuFamily::kXgate),
};
static_assert(kModelHC12 == 0 && kModelHCS12 == 1 && kModelHCS12X == 2 && kModelXGATE == 3);

// Token codes of the expression lexer. Characters without a meaning are returned as their own
// code (below 256) and end an expression.
enum Token : int {
    kTokLocation = 257,  // '*' where an operand is expected, or '.'
    kTokEq = 258,
    kTokNe = 259,
    kTokLe = 260,
    kTokGe = 261,
    kTokLogOr = 262,
    kTokLogAnd = 264,
    kTokNot = 265,
    kTokCompl = 266,
    kTokXor = 267,
    kTokMinus = 268,
    kTokPlus = 269,
    kTokMul = 270,
    kTokDiv = 271,
    kTokShl = 272,
    kTokShr = 273,
    kTokAnd = 274,
    kTokOr = 275,
    kTokNumber = 276,
    kTokSymbol = 277,
    kTokSymbolH = 278,   // name@h
    kTokSymbolHA = 279,  // name@ha
    kTokSymbolL = 280,   // name@l
    kTokLt = 284,
    kTokGt = 285,
    kTokRem = 286,  // "%%"
    kTokLParen = 287,
    kTokRParen = 288,
    // Register names: 289..309 (kTokRegFirst..kTokRegLast). The CPU12 back end uses A 289,
    // B 290, D 291, CCR 292, X 294, Y 295, SP 297, PC 298, XH 299 .. CCRH 307, R0-R7 308 (the
    // register number in the token value), PCR 309; TUVA uses its own numbers in the same range.
    kTokRegFirst = 289,
    kTokRegLast = 309,
};

// Node codes of the expression evaluator: the unary operators, then the binary ones.
enum ExprNode : int {
    kNodeCompl = 1004,  // ~
    kNodeNot,           // !
    kNodeAdd,           // +
    kNodeSub,           // - (and unary minus)
    kNodeMul,
    kNodeDiv,
    kNodeRem,
    kNodeShl,
    kNodeShr,
    kNodeAnd,
    kNodeOr,
    kNodeXor,
    kNodeLogOr,
    kNodeLogAnd,
    kNodeEq,
    kNodeNe,
    kNodeLe,
    kNodeGe,  // 1021
};
static_assert(kNodeGe == 1021);

// One relocatable term of an expression (used by the relocating assembler; the absolute
// assembler never records terms). `context` is 0 for a first term or one after '(', else the
// evaluator node (ExprNode) whose right operand the term is.
struct RelocTerm {
    int context;
    AsmSymbol* symbol;
};

inline constexpr int kMaxRelocTerms = 10;

// The result of evaluating one operand expression.
struct ExprValue {
    ExprValue() { clear(); }
    // Every field zero, the terms included (field by field: cheaper than one block fill).
    void clear() {
        value = 0;
        forward_refs = 0;
        symbol_terms = 0;
        relocatable = false;
        term_count = 0;
        for (RelocTerm& t : terms) t = RelocTerm{0, nullptr};
        term_sum = 0;
        nonlocal = 0;
    }

    int32_t value;     // the whole value; for a relocatable result the constant part
    int forward_refs;  // forward references counted in the expression
    int symbol_terms;  // symbols not followed by a multiplicative operator
    // Relocation information, filled only by a relocating run.
    bool relocatable;
    int term_count;  // terms recorded (at most kMaxRelocTerms)
    RelocTerm terms[kMaxRelocTerms];
    int32_t term_sum;  // values of added terms minus subtracted ones
    int nonlocal;      // references that are not plain local ones
};

// How a field depends on a relocatable value (the kind letters of relocation records).
enum class RelocKind : uint8_t { Absolute /* 'O' */, PcRelative /* 'P' */, FarPage /* 'F' */ };

// The instruction of the current line, copied from the table row that matched.
struct AsmInstruction {
    static constexpr uint16_t kNoFormat = 0xFFFF;
    uint16_t opcode = 0;
    uint32_t modes = 0;
    uint32_t extra = 0;
    uint8_t bytes[4] = {0, 0, 0, 0};  // per-mode opcode bytes (back ends that need them)
    uint16_t format = kNoFormat;      // format code / class; kNoFormat while none was found
};

// The scanner state the expression lexer works on. A back end with its own token reader reads
// and advances `cursor` and fills `ident` / `number` for identifier and number tokens.
struct LexState {
    const char* cursor = nullptr;      // the line cursor
    const char* line_start = nullptr;  // start of the current line (positions in messages)
    int last_token = 0;
    char ident[128] = {};  // text of the last identifier (at most 127 characters)
    int32_t number = 0;    // value of the last number or register token
};

// Services of the assembler run that a back end may use.
class BackendHost {
  public:
    // 0 during pass 1, 1 during pass 2.
    virtual int pass() const = 0;
    // Current processor model (kModel*); set_model is for OPTION words.
    virtual int model() const = 0;
    virtual void set_model(int model) = 0;
    // Location counter now, and at the start of the current line (the value of '*').
    virtual int32_t location() const = 0;
    virtual int32_t line_location() const = 0;
    // Start of the current source line (for positions).
    virtual const char* line_start() const = 0;

    // Evaluates the expression at *cursor (syntax check first). On success *cursor stands after
    // the expression and the result is 0; otherwise nonzero, *cursor unchanged. With `report`, a
    // malformed expression is the error "%s, Position[%d]"; undefined symbols are reported in
    // pass 2 either way.
    virtual int eval_operand(const char** cursor, ExprValue* out, bool report) = 0;
    // Evaluates a whole text as one expression (errors reported); 0 after an error.
    virtual int32_t eval_text(const char* text) = 0;
    // The standard lexer, for a back end that reads register names itself and wants the rest.
    virtual int core_token(LexState& lx) = 0;

    // Symbol table access: the record of a name (ends at a blank) or nullptr.
    virtual AsmSymbol* find_symbol(std::string_view name) = 0;

    // Messages (pass 2 only; the first error of a line is shown and counted, it also marks the
    // line handled; warnings only with -w).
    virtual void error(std::string_view text) = 0;
    virtual void warning(std::string_view text) = 0;
    // Formats, then reports as an error.
    void errorf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // Byte output at the location counter. Pass 1 only advances the location; pass 2 also
    // feeds the output (S-records or a segment) and the line's listing bytes. emit_byte puts
    // the listing line in byte mode; words and longs alone are listed as 16-bit words.
    virtual void emit_byte(uint32_t value) = 0;
    virtual void emit_word(uint32_t value) = 0;  // 16 bits, most significant byte first
    virtual void emit_long(uint32_t value) = 0;  // 32 bits, most significant byte first
    // Called right after the `size` bytes of a field that carries value `v` were emitted; a
    // relocating run writes one relocation record per term there. No effect in absolute runs.
    virtual void relocate_field(const ExprValue& v, int size, RelocKind kind) = 0;
    // Marks the line handled (no further statement processing).
    virtual void mark_line_done() = 0;

  protected:
    ~BackendHost() = default;
};

// The listing banner: "%s - %s Absolute crossassembler, Version %s" (program, target,
// version), "\n%s\n\n" (notice), then "\nFile: %s\n" naming the listing file, or the source
// file when `file_line_names_source` is set.
struct ListingBanner {
    const char* program;
    const char* target;
    const char* version;
    const char* notice;
    bool file_line_names_source = false;
};

// Our version and notice for the listing banner (back ends use them in banner()).
inline constexpr const char* kAsmVersion = kit::kKitVersion;
inline constexpr const char* kAsmNotice = "Teaching kit edition - free for course and lab use.";

// One instruction set.
class Backend {
  public:
    virtual ~Backend() = default;

    // The mnemonic at *cursor in the table of `model`: on a match fills `ins`, moves *cursor
    // past the mnemonic and returns true. A match needs the mnemonic to end at a blank.
    virtual bool lookup_mnemonic(int model, const char** cursor, AsmInstruction* ins) = 0;

    // Encodes `ins` with the operand field at `cursor` (blanks after the mnemonic skipped).
    // Returns 1 or 0 on success, -1 on failure (already reported). On failure the core clears
    // the line's listing bytes; bytes already emitted stay in the output.
    virtual int encode(BackendHost& host, const AsmInstruction& ins, const char* cursor) = 0;

    // An OPTION word the core does not know (the core handles SELFTEST, LIST, NOLIST,
    // LISTCOND, NOLISTCOND). True when the word was taken; false gives "Unrecognised option".
    virtual bool option_word(BackendHost& host, std::string_view word) = 0;

    // A register name at `p` in `model`: its token code (kTokRegFirst..kTokRegLast) with *length
    // set to the characters it spans and *value to the token value, or 0 for none.
    virtual int register_token(int model, const char* p, int* length, int32_t* value) const = 0;

    // A back end with a token reader of its own (other number forms, no location counter)
    // returns true here and implements read_token; the core's syntax check and evaluator then
    // read every token through it.
    virtual bool has_token_reader() const { return false; }
    virtual int read_token(BackendHost& host, LexState& lx) { return host.core_token(lx); }

    // In this model an unmatched ')' ends an expression without error (the parenthesis
    // belongs to the operand, as in the XGATE indexed forms).
    virtual bool paren_ends_expression(int /*model*/) const { return false; }

    // True when the bytes of an instruction that refers to no symbol follow from its text, the
    // model and the location alone (the second pass may then reuse those of the first).
    virtual bool encoding_by_text() const { return false; }

    // Hexadecimal digits of the listing address column (6: page and offset; 4: offset only).
    virtual int listing_address_digits() const { return 6; }

    virtual ListingBanner banner() const = 0;
};

}  // namespace kasm
