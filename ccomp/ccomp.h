// dorn12, the C compiler: preprocessed C in, CPU12 assembly text out.
//
// One compilation is one `Cc` object. Every record (types, symbols, trees, positions, names) comes
// from its two bump arenas and lives until the object is destroyed; nothing is kept between runs.
// Map of the front end:
//   driver.cpp    cc_main, options, files, pass order
//   diag.cpp      message table, reporters, error limit, absolute paths
//   arena.cpp     cc_alloc, scoped lookup, symbol insertion and merging of globals
//   lexer.cpp     line reader, line markers, pragmas, tokens, source-line store
//   decl.cpp      types, declarators, structs/unions/enums/bit fields, translation unit
//   expr.cpp      expression parser and typed trees, conversions
//   simplify.cpp  tree simplification and constant folding
//   stmt.cpp      statement parser and statement trees (stmt.h)
//   init.cpp      initialisers: static data, automatic variables
//   body.cpp      function definitions: parameters, body, the function's text
//   output.cpp    the assembly text: lines, segments, constants, data, strings (output.h)
//   sld.cpp       -g debug lines and the debug type table (sld.h)
//   dump.cpp      the -dump text of symbols, types and trees
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "util/cpu_family.h"
#include "util/sink.h"

namespace ccomp {

// ---- token codes -------------------------------------------------------------------------
enum Tok : int {
    T_ICONST = 1,
    T_LCONST = 2,
    T_STRING = 3,
    T_FCONST = 4,
    T_PLUS = 5,
    T_MINUS = 6,
    T_SLASH = 7,
    T_SHL = 8,
    T_SHR = 9,
    T_PERCENT = 10,
    T_EQ = 11,
    T_NE = 12,
    T_LT = 13,
    T_LE = 14,
    T_GT = 15,
    T_GE = 16,
    T_ASSIGN = 17,
    T_ADDASG = 18,
    T_SUBASG = 19,
    T_MULASG = 20,
    T_DIVASG = 21,
    T_MODASG = 22,
    T_XORASG = 23,
    T_SHLASG = 24,
    T_SHRASG = 25,
    T_ANDASG = 26,
    T_ORASG = 27,
    T_INC = 28,
    T_DEC = 29,
    T_QUEST = 30,
    T_TILDE = 31,
    T_COMMA = 32,
    T_COLON = 33,
    T_SEMI = 34,
    T_CARET = 35,
    T_LBRACK = 36,
    T_RBRACK = 37,
    T_LBRACE = 38,
    T_RBRACE = 39,
    T_RPAREN = 40,
    T_ARROW = 41,
    T_DOT = 42,
    T_OROR = 43,
    T_ANDAND = 44,
    T_NOT = 45,
    T_OR = 46,
    T_AND = 47,
    T_STAR = 48,
    T_LPAREN = 49,
    T_IDENT = 50,
    K_ASM = 51,
    K_PASCAL = 52,
    K_NOMANGLE = 54,
    K_FAR = 55,
    K_FARSEG = 56,
    K_INTERRUPT = 57,
    K_INT = 58,
    K_RESTRICT = 62,
    K_INLINE = 63,
    K_VOID = 64,
    K_CHAR = 65,
    K_FLOAT = 66,
    K_DOUBLE = 67,
    K_STRUCT = 68,
    K_UNION = 69,
    K_ENUM = 70,
    K_CONST = 71,
    K_VOLATILE = 72,
    K_SIGNED = 73,
    K_LONG = 74,
    K_SHORT = 75,
    K_UNSIGNED = 76,
    K_AUTO = 77,
    K_EXTERN = 78,
    K_REGISTER = 79,
    K_TYPEDEF = 80,
    K_STATIC = 81,
    K_GOTO = 82,
    K_RETURN = 83,
    K_SIZEOF = 84,
    K_BREAK = 85,
    K_CONTINUE = 86,
    K_IF = 87,
    K_ELSE = 88,
    K_FOR = 89,
    K_DO = 90,
    K_WHILE = 91,
    K_SWITCH = 92,
    K_CASE = 93,
    K_DEFAULT = 94,
    T_UICONST = 95,
    T_ULCONST = 96,
    T_EOF = 97,
};

// ---- types -------------------------------------------------------------------------------
enum TypeKind : int {
    TK_CHAR = 0,
    TK_SHORT = 1,
    TK_LONG = 2,
    TK_RES8 = 3,
    TK_UCHAR = 4,
    TK_USHORT = 5,
    TK_ULONG = 6,
    TK_RESU8 = 7,
    TK_FLOAT = 8,
    TK_DOUBLE = 9,
    TK_RES10 = 10,
    TK_STRUCT = 11,
    TK_UNION = 12,
    TK_FUNC = 13,
    TK_BITS = 14,
    TK_ELLIPSIS = 15,
    TK_PTR = 16,
    TK_FARPTR = 17,
    TK_VOID = 18,
};

enum StorageClass : int {
    SC_STATIC = 0,
    SC_AUTO = 1,
    SC_GLOBAL = 2,
    SC_EXTERN = 3,
    SC_TAG = 4,
    SC_ENUMCONST = 5,
    SC_MEMBER = 6,
    SC_LABEL = 7,
    SC_LABEL_USED = 8,
    SC_TYPEDEF = 9,
    SC_PARAM = 10,
};

struct SymbolRecord;
struct SourceText;

struct NameHash;

// The records of the file scope by name; a name put again replaces its record.
struct GlobalIndex {
    struct Slot {
        uint32_t hash;
        SymbolRecord* sym;
    };
    std::vector<Slot> slots;  // a power of two of them, at most three quarters used
    size_t count = 0;

    SymbolRecord* find(const char* name) const;
    void put(SymbolRecord* sym);
    void clear();

  private:
    // The slot of the name with hash h, or the empty slot where it would go.
    size_t probe(uint32_t h, const char* name) const;
};

struct SymbolList {
    SymbolRecord* first = nullptr;
    SymbolRecord* last = nullptr;
    // The names of a long list by hash (cc_find_in_list), kept up to `last` on each lookup.
    mutable NameHash* hash = nullptr;
};

struct TypeRecord {
    SymbolList members;  // struct/union members, function parameters (first == none: no list)
    TypeRecord* base;    // pointed-to, element or return type
    const char* tag;
    int32_t size;  // -1 unknown
    int32_t kind;
    int32_t count;  // arrays: element count (-1 unsized)
    uint8_t array;  // value not loaded through an indirection (arrays, functions, enum)
    uint8_t permanent;
    uint8_t bit_width, bit_pos, unit_bits;
    uint8_t const_mark, volatile_mark;
    uint8_t hole;  // stands for the type outside a parenthesised declarator until it is known
};

enum SymFlag : uint8_t { SF_USED = 1, SF_DEFINED = 2, SF_CONST_INIT = 4 };

struct SourcePosition {
    SourceText* text;
    int32_t line0, col0, line1, col1;
};

struct SymbolRecord {
    SymbolRecord* next;
    SymbolRecord* prev;
    const char* name;
    TypeRecord* type;
    int32_t value;
    int32_t sclass;
    const char* segment;
    int32_t body_line0, body_col0, body_line1, body_col1;
    int32_t decl_line;
    int32_t block_level;
    uint8_t defined_function, far, segment_given, reserved, nomangle, is_volatile, is_const;
    uint8_t inline_asm, interrupt, pascal, flags, emitted;
    uint8_t sld_written;  // its .stab sym line is in the output
    // An automatic of an inner block: the lines of the block's braces (0: the whole function).
    int32_t scope_line0, scope_line1;
    int32_t init_value;  // last scalar value of the initialiser (floats as single-precision bits)
    SourcePosition* pos;
};

// ---- expression trees --------------------------------------------------------------------
enum ExprOp : int {
    OP_COMMA = 0,
    OP_ICONST = 1,
    OP_FCONST = 2,
    OP_LABEL = 3,
    OP_GLOBAL = 4,
    OP_RAWNAME = 5,
    OP_FRAME = 6,
    OP_CALL = 7,
    OP_RES8 = 8,
    OP_ADD = 9,
    OP_SUB = 10,
    OP_MUL = 11,
    OP_MOD = 12,
    OP_DIV = 13,
    OP_SHL = 14,
    OP_SHR = 15,
    OP_COND = 16,
    OP_ASSIGN = 17,
    OP_SASSIGN = 18,
    OP_EQ = 19,
    OP_NE = 20,
    OP_ADDASG = 21,
    OP_SUBASG = 22,
    OP_MULASG = 23,
    OP_DIVASG = 24,
    OP_MODASG = 25,
    OP_SHRASG = 26,
    OP_XORASG = 27,
    OP_SHLASG = 28,
    OP_ANDASG = 29,
    OP_ORASG = 30,
    OP_NEG = 31,
    OP_LNOT = 32,
    OP_COMPL = 33,
    OP_LT = 34,
    OP_LE = 35,
    OP_GT = 36,
    OP_GE = 37,
    OP_AND = 38,
    OP_OR = 39,
    OP_LAND = 40,
    OP_LOR = 41,
    OP_XOR = 42,
    OP_POSTINC = 43,
    OP_POSTDEC = 44,
    OP_IND = 45,
    OP_CAST = 46,
    OP_SVAL = 47,
    OP_BITS = 48,
    OP_ARG = 49,
    OP_OBJSIZE = 50,
};

struct ExprNode {
    int32_t op;
    int32_t kind;         // value type kind; TK_VOID until set
    int32_t size;         // -1 until set
    int32_t string_size;  // string literal: length + 1
    SymbolRecord* sym;
    uint8_t bit_width, bit_pos;
    uint8_t fold_reported;  // a folding warning was given for this node
    // A compound assignment whose operation C computes in another type than its target's: that
    // type's kind + 1 (the right operand has it); 0 when the target's type gives C's value.
    uint8_t compute_kind;
    int32_t depth;     // height of the tree below and including this node
    int32_t value;     // constant, label number, frame offset, object size
    const char* name;  // global address: the name
    double fvalue;     // floating constant
    ExprNode* left;
    ExprNode* right;
    SourcePosition* pos;
};

// ---- statement trees ---------------------------------------------------------------------
enum StmtType : int {
    ST_EXPR = 0,
    ST_WHILE = 1,
    ST_FOR = 2,
    ST_DO = 3,
    ST_IF = 4,
    ST_SWITCH = 5,
    ST_CASE = 6,
    ST_GOTO = 7,
    ST_BREAK = 8,
    ST_CONTINUE = 9,
    ST_LABEL = 10,
    ST_RETURN = 11,
    ST_BLOCK = 12,
    ST_DEFAULT = 13,
    ST_ASM = 14,
};

struct StmtNode {
    int32_t type;
    StmtNode* next;
    ExprNode* expr;
    StmtNode* body;
    StmtNode* cond_marker;
    StmtNode* for_cond_marker;
    void* asm_operands;
    void* child;     // if else-part, for condition, switch body, case statement, asm text
    ExprNode* incr;  // for increment
    int32_t value;   // case value, label number
    int32_t end_line, end_col;
    int32_t removed;
    SourcePosition* pos;
};

// ---- source text store -------------------------------------------------------------------
// A source file's lines for the source-line comments. A line is read from the file when it is
// asked for, and the file only as far as the lines asked for: where each line starts is found on
// the way, and a window of the file is kept for the lines that follow.
struct SourceText {
    std::string name;
    std::string path;           // where the lines are read from
    std::vector<bool> written;  // line n at index n - 1 has been written as a comment
    int written_upto = 0;       // source-line comments written up to this line

    // True when the file has a line n (1-based).
    bool has_line(int n) const;
    // Line n (has_line(n)) without its line end, as a 0-terminated text that stays valid until
    // the next call. Empty when the file can no longer be read.
    std::string_view line(int n) const;

  private:
    bool index_more() const;  // finds the lines of the next part of the file; false at its end

    mutable std::vector<uint32_t> starts_;  // line n starts at byte starts_[n - 1] of the file
    mutable uint64_t indexed_ = 0;          // bytes of the file looked at for line starts
    mutable bool line_open_ = false;        // the last byte looked at was no line end
    mutable bool complete_ = false;         // the whole file was looked at
    mutable std::string window_;            // bytes of the file from window_at_
    mutable uint32_t window_at_ = 0;
    mutable std::string line_;
};

// ---- options -----------------------------------------------------------------------------
struct Options {
    int warn_level = 4;
    bool dump = false;
    bool remove_dead = false;
    bool no_promotion = false;
    bool peephole = false;
    bool speed = false;
    bool size = false;
    bool debug = false;
    bool short_int = true;
    int int_bits = 16;
    int target = 1;  // 1 HCS12, 2 HCS12X, 3 XGATE
    int max_errors = 100;
};

// Ends the compilation with an exit code (cc_exit); caught by cc_main.
struct CcExit : kit::FatalError {
    int code;
    explicit CcExit(int c) : kit::FatalError("dorn12 stopped"), code(c) {}
};

// Where a compilation reads and writes besides its files.
struct CcIo {
    kit::MessageSink& err;  // diagnostics
    kit::MessageSink& out;  // standard output: internal errors, notes, assembly without a file
    std::string (*read_stdin)() = nullptr;
    std::string cwd;  // current directory for messages; empty: the process's
};

struct ArenaBlock;
struct Arena {
    ArenaBlock* block = nullptr;
    size_t offset = 0;
    size_t remaining = 0;
};

// The keyword counts of a declaration.
struct Keywords {
    int far = 0, farseg = 0, is_volatile = 0, is_const = 0, interrupt = 0, pascal = 0, nomangle = 0;
    const char* farseg_name = nullptr;
};

// Segment names: the current name of each kind and the name last written for it.
enum SegKind : int { SEG_FAR_CODE = 1, SEG_CODE = 2, SEG_DATA = 3, SEG_BSS = 4, SEG_RODATA = 5 };
struct Segments {
    std::string code = "text", far_code = "fartext", data = "data", rodata = "rodata", bss = "bss";
    std::string written[6];  // by SegKind
    int current = SEG_CODE;
};

// One entry of the string-literal pool (newest first).
struct StringLiteral {
    StringLiteral* next;
    const char* bytes;
    int label;
    int length;
    SymbolRecord* owner;  // the __func__ symbol of a function-name literal, else none
};

struct OutputState {
    int open_len = 0;  // 0: the last line is complete
    int cont = 0;      // 1 an FCB line, 3 an FDB line can take more values
    StringLiteral* pool = nullptr;
    // The label of every shared literal by its bytes (the bytes live in the global arena).
    std::unordered_map<std::string_view, int> shared;
    std::string frame_reg = "SP";  // register text of local operands
    int push_depth = 0;            // bytes pushed at the current point of the code
    int scratch_size = 0;          // temporaries below the locals (-dump frame comments)
};

// Debug type table entry.
struct SldEntry {
    TypeRecord* type;
    SymbolRecord* fn;
    char letter;
};

// The table grows with the file: a debug entry never costs code.
struct SldState {
    std::vector<SldEntry> entries;  // 16 built-in entries, then the file's types and functions
    std::unordered_map<const TypeRecord*, int> first_entry;  // by record
    std::vector<int> chains;                                 // pointer and array entries
    std::string module = "_";
    int last_mark_line = 0, last_mark_col = 0;
    const StmtNode* last_mark_owner = nullptr;  // the statement whose code follows that mark
};

// Statement parser state.
struct StmtState {
    int break_depth = 0, loop_depth = 0, switch_depth = 0;
    StmtNode* case_tail = nullptr;  // last entry of the current switch's case chain
    bool return_seen = false;
    int last_skip_line = -1, last_skip_col = -1, last_skip_tok = -1;
    bool unclosed = false;  // a '}' is missing: the open blocks of the function end
};

// One compilation.
class Cc {
  public:
    explicit Cc(CcIo& io);
    ~Cc();
    Cc(const Cc&) = delete;
    Cc& operator=(const Cc&) = delete;

    CcIo& io;
    Options opt;
    std::string out;  // the assembly text written so far and not yet drained
    // Where cc_out_drain moves the text of `out` (none: everything stays in `out`), and the
    // errno of a failed write to it.
    std::FILE* out_file = nullptr;
    int out_error = 0;

    // diagnostics
    int errors = 0, warnings = 0;
    int report_line = 0, saved_report_line = 0;
    int last_line = -1, last_number = -1;
    bool last_error = false;  // the last message shown was an error or fatal message
    std::string source_name = " ";
    int stmt_line = 0, stmt_col = 0;
    bool in_statement = false;

    // arenas; `kept_arena` holds the function blocks that records of the whole unit point into
    Arena global_arena, func_arena, kept_arena;
    ArenaBlock* spare_block = nullptr;  // a zeroed block of the function arena, for the next one
    int body_depth = 0;                 // function bodies being compiled (a nested one is an error)
    bool hold_func_arena = false;       // a declaration in the body reached the file scope
    int global_count = 1;

    // reader
    std::string input;
    size_t input_pos = 0;
    bool input_is_stdin = false;
    bool at_eof = false;
    std::string line;
    size_t line_pos = 0;
    int column = 0;
    int ch = ' ';
    int input_line = 0;
    std::string tok_text;
    int tok = 0;
    int32_t ival = 0;
    double fval = 0;
    int str_len = 0;
    int in_comment = 0;
    int tok_line0 = 0, tok_col0 = 0, tok_line1 = 0, tok_col1 = 0;
    int pos_rparen[2] = {0, 0}, pos_semi[2] = {0, 0}, pos_lbrace[2] = {0, 0},
        pos_rbrace[2] = {0, 0};
    bool first_file = false;
    std::string first_file_name;  // the first source file a line marker named
    int inside_function = 0;
    std::vector<SourceText*> sources;
    SourceText* cur_source = nullptr;

    // types
    TypeRecord t_void{}, t_long{}, t_ulong{}, t_char{}, t_uchar{}, t_short{}, t_ushort{}, t_float{},
        t_double{}, t_ldouble{}, t_charptr{}, t_intfunc{}, t_intfuncptr{}, t_int{}, t_uint{},
        t_enum{};
    TypeRecord sld_voidptr{};  // debug type entry 15, pointer to void

    // declarations
    SymbolList globals, global_tags, locals, local_tags, labels;
    GlobalIndex global_index;             // names are unique there
    SymbolRecord* emit_cursor = nullptr;  // last global looked at by cc_emit_pending_globals
    bool emit_rescan = false;             // an older global became pending again
    // Names that get an initialiser at file scope: their tentative definitions wait for it.
    std::unordered_set<std::string_view> initialised_names;
    std::vector<SymbolRecord*> waiting_globals;
    Keywords kw;
    int block_level = 0;
    int label_counter = 1;
    TypeRecord* return_type = nullptr;
    SymbolRecord* cur_function = nullptr;
    std::vector<const char*> oldstyle_names;
    int bit_pos = 0, bit_unit_offset = 0;
    int register_vars[20] = {};
    int register_count = 0;
    bool far_after_star = false;
    const char* decl_name = nullptr;  // the name the current declarator declares
    Segments seg;
    bool far_code_pragma = false;

    // expressions
    int sizeof_ctx = 0;
    int nesting = 0;  // parser recursion depth (NestGuard)

    // output, debug lines, statements
    OutputState output;
    SldState sld;
    StmtState st;

    // function bodies
    // The initialisers of the automatics declared at a block's start, each with the position
    // of its declarator: one statement each.
    struct PendingInit {
        ExprNode* expr;
        int32_t line, col;
    };
    std::vector<PendingInit> pending_init;
    std::vector<SymbolRecord*> func_locals;
    std::vector<SymbolRecord*> func_params;
    int locals_size = 0;
};

// Bounds the parsers' recursion: deeper input ends the compilation with a message instead of
// exhausting the stack.
constexpr int kMaxNesting = 1000;
constexpr int kMaxTreeDepth = 2000;  // trees are walked recursively by every later pass
struct NestGuard {
    Cc& c;
    explicit NestGuard(Cc& cc);
    ~NestGuard() { --c.nesting; }
    NestGuard(const NestGuard&) = delete;
    NestGuard& operator=(const NestGuard&) = delete;
};

// ---- driver ------------------------------------------------------------------------------
int cc_main(int argc, const char* const* argv, CcIo& io);
[[noreturn]] void cc_exit(Cc& c, int code);

// ---- diagnostics -------------------------------------------------------------------------
// Message numbers: the index of each text in cc_messages.
enum CcMessage : int {
    M_ILLEGAL_OPERATOR_REGISTER_VARIABLE = 0,      // Illegal operator on register variable '%s'
    M_ARGUMENT_MISSING = 1,                        // Argument '%s' missing
    M_BITFIELDS_SAME_SIZE = 2,                     // Bitfields must have the same size
    M_ILLEGAL_OPERATOR_BITFIELDS = 3,              // Illegal operator on bitfields
    M_FUNCTION_BODY_EXPECTED = 4,                  // Function body expected
    M_BREAK_USED_WITHIN_LOOP = 5,                  // Break must be used within loop
    M_CASE_USED_WITHIN_SWITCH = 6,                 // Case must be used within switch
    M_ILLEGAL_CAST = 7,                            // Illegal cast
    M_ILLEGAL_CAST_CONSTANT = 8,                   // Illegal cast on constant
    M_UNTERMINATED_STRING_CHARACTER_CONSTANT = 9,  // Unterminated string or character constant
    M_CONSTANT_EXPRESSION_EXPECTED = 10,           // Constant expression expected
    M_FLOATING_POINT_CONSTANT_EXPECTED = 11,       // Floating point constant expected
    M_CANT_USE_CONTINUE = 12,                      // Can't use continue here
    M_INCONSISTENT_PARAMETER_COUNT_FUNCTION = 13,  // Inconsistent parameter count in function %s
    M_ILLEGAL_POINTER_REFERENCE = 14,              // Illegal pointer reference
    M_DUPLICATE_CASE = 15,                         // Duplicate case '%s'
    M_DUPLICATE_DEFAULT = 16,                      // Duplicate 'default'
    M_DUPLICATE_LABEL = 17,                        // Duplicate label '%s'
    M_ENUM_OUT_RANGE = 18,                         // Enum out of range
    M_UNEXPECTED_END_FILE = 19,                    // Unexpected end of file
    M_EXPRESSION_EXPECTED = 20,                    // Expression expected
    M_FIELD_NOT_ALLOWED_HERE = 21,                 // Field not allowed here
    M_ILLEGAL_FLOATING_POINT_CONSTANT = 22,        // Illegal floating-point constant
    M_IDENTIFIER_EXPECTED = 23,                    // Identifier expected
    M_ILLEGAL_CAST_OPERATION = 24,                 // Illegal cast operation
    M_ILLEGAL_CHARACTER = 25,                      // Illegal character '%s'
    M_ILLEGAL_STORAGE_CLASS = 26,                  // Illegal storage class
    M_ILLEGAL_INITIALIZATION = 27,                 // Illegal initialization
    M_ILLEGAL_SIZEOF_OPERATION = 28,               // Illegal 'sizeof' operation
    M_ILLEGAL_CHARACTER_0X = 29,                   // Illegal character (0x%x)
    M_INCOMPLETE_STRUCT_UNION_ENUM = 30,           // incomplete struct/union/enum declaration
    M_TOO_MANY_INITIALIZERS = 31,                  // Too many initializers
    M_INTEGER_VALUED_TYPE_EXPECTED = 32,           // Integer-valued type expected
    M_ILLEGAL_CONSTANT_INTEGER_EXPRESSION = 33,    // Illegal constant integer expression
    M_CANNOT_USED_AS_LABEL = 34,                   // '%s' cannot be used as a label here
    M_LVALUE_REQUIRED = 35,                        // Lvalue required
    M_TYPE_MISMATCH = 36,                          // Type mismatch
    M_CANNOT_NEST_FUNCTION_DEFINITION = 37,        // Cannot nest function definition '%s()'
    M_FUNCTION_TYPE_EXPECTED = 38,                 // Function type expected
    M_ILLEGAL_INITIALIZATION_39 = 39,              // Illegal initialization
    M_STRUCT_UNION_MEMBER_EXPECTED = 40,           // struct/union member expected
    M_POINTER_TYPE_EXPECTED = 41,                  // Pointer type expected
    M_ILLEGAL_PARAMETER_LIST = 42,                 // Illegal parameter list
    M_WRONG_SIZE_PARAMETER_FUNCTION = 43,          // Wrong size for parameter %d of function %s
    M_UNKNOWN_DIRECTIVE = 44,                      // Unknown '#'-directive
    M_FUNCTION_DECLARATION_DIFFERS_FROM = 45,      // Function declaration differs from prototype
    M_UNEXPECTED_SYMBOL_FOUND = 46,                // Unexpected symbol '%s' found
    M_ILLEGAL_REDECLARATION = 47,                  // Illegal redeclaration of '%s'
    M_UNKNOWN_TYPE_OPERAND_SIZE = 48,              // Unknown type/operand size
    M_STATIC_FUNCTION_NOT_DEFINED = 49,            // Static function '%s' is not defined
    M_UNTERMINATED_STRING_CONSTANT = 50,           // Unterminated string constant
    M_SYNTAX_ERROR = 51,                           // Syntax error
    M_UNDEFINED_IDENTIFIER = 52,                   // Undefined identifier '%s'
    M_UNDEFINED_LABEL = 53,                        // Undefined label '%s'
    M_VOID_FUNCTION_CANNOT_RETURN = 54,            // Void function cannot return value
    M_VOID_PARAMETER_FUNCTION = 55,                // Void parameter to function %s
    M_VOID_ILLEGAL_ALL_TYPES = 56,                 // Void is illegal with all types
    M_RETURN_EXPRESSION_TYPE_VOID = 57,            // return expression of type void
    M_WHILE_EXPECTED_DO_LOOP = 58,                 // 'while' expected in do-loop
    M_ILLEGAL_FIELD_WIDTH = 59,                    // Illegal field width
    M_EXTRA_CHARACTERS_LINE = 60,                  // Extra characters on line
    M_EXPECTED = 61,                               // '{' expected
    M_EXPECTED_62 = 62,                            // '}' expected
    M_NO_FILES_AVAILABLE = 63,                     // No Files Available
    M_LONG_PARAMETER_LIST = 64,                    // To long parameter list
    M_NON_STANDARD_KEYWORD_NOT = 65,               // Non standard keyword not allowed
    M_ILLEGAL_ASSIGNMENT_UNSIZED_ARRAY = 66,       // Illegal assignment to unsized array
    M_ASSIGNMENT_EXTERN_CONSTANT = 67,             // Assignment to extern constant
    M_INTERRUPT_FUNCTION_CANT = 68,                // Interrupt function can't have parameter(s)
    M_INTERRUPT_FUNCTION_RETURN_VALUE = 69,        // Interrupt function return value must be void
    M_CALL_FROM_FAR_FUNCTION = 70,  // Call to '%s' from far function cannot be implicitly declared
    M_NO_SUCH_INTRISIC_FUNCTION = 71,          // No such intrisic function
    M_INTRINSIC_FUNCTION_PARAMETER_LIST = 72,  // Intrinsic function parameter list mismatch
    M_ASM_PARAMETER_MISMATCH = 73,             // 'asm'-parameter mismatch
    M_EXPECTED_74 = 74,                        // ',' expected
    M_BLANK = 75,                              // (blank)
    M_CODE_GENERATOR_SOFT_REGISTER =
        76,  // Code Generator: Soft register stack exhausted, please simpli
    M_ILLEGAL_OPERATION_STRUCT_UNION = 77,    // Illegal operation for struct/union
    M_CONSTANT_REQUIRES_INITIALISATION = 78,  // Constant '%s' requires initialisation
    M_L_VALUE_DECLARED_CONSTANT = 79,         // l-value is declared constant
    M_TYPE_MISMATCH_80 = 80,                  // Type mismatch
    M_UNEXPECTED_END_FILE_COMMENT = 81,    // Unexpected end of file in comment started at line %d
    M_CAST_CHANGED_CONSTANT = 82,          // Cast may have changed constant
    M_CAST_LOST_ACCURACY = 83,             // Cast may have lost accuracy
    M_POSSIBLY_INCORRECT_ASSIGNMENT = 84,  // Possibly incorrect assignment
    M_RETURN_VALUE_FROM_DISCARDED = 85,    // Return value from '%s' discarded
    M_RETURN_VALUE_DISCARDED = 86,         // Return value is discarded
    M_CONDITION_ALWAYS_TRUE = 87,          // Condition is always true
    M_CONDITION_ALWAYS_FALSE = 88,         // Condition is always false
    M_ZERO_SIZED_TYPEDEF_CHANGED = 89,     // Zero-sized typedef may be changed by initializations
    M_OPERATOR_ARRAY_IGNORED = 90,         // & operator on array ignored
    M_OPERATOR_FUNCTION_IGNORED = 91,      // & operator on function ignored
    M_EMPTY_STATMENT = 92,                 // Empty statment
    M_ARGUMENT_IMPLICITLY_DECLARED_INT = 93,   // Argument '%s' implicitly declared 'int'
    M_FUNCTION_IMPLICITLY_DECLARED_INT = 94,   // Function '%s' implicitly declared 'int'
    M_INCOMPLETE_INITIALIZATION = 95,          // Incomplete initialization
    M_USE_ANSI = 96,                           // Use of '%s' is ANSI
    M_VARIABLE_NOT_USED = 97,                  // Variable '%s' not used
    M_FUNCTION_NOT_USED = 98,                  // Function '%s' not used
    M_PARAMETER_NOT_USED = 99,                 // Parameter '%s' not used
    M_EXPRESSION_SYMBOL_SPILLED = 100,         // Expression for symbol '%s' is spilled
    M_BITFIELDS_ARE_UNSIGNED = 101,            // Bitfields are unsigned
    M_ESCAPE_IGNORED_SEQUENCE = 102,           // Escape ignored in sequence '\\%s'
    M_TYPE_MISMATCH_PARAMETER_FUNCTION = 103,  // Type mismatch in parameter %d to function '%s'
    M_CONVERSION_BETWEEN_INCOMPATIBLE_POINTER =
        104,                             // Conversion between incompatible pointer types
    M_POINTER_OFFSET_CAST_16 = 105,      // Pointer offset cast to 16-bits
    M_CAST_FROM_SHORT_POINTER = 106,     // Cast from short to pointer
    M_NO_VALUE_SPECIFIED_RETURN = 107,   // No value specified in 'return' statement
    M_SYMBOL_BOTH_CONST_VOLATILE = 108,  // symbol '%s' has both const and volatile qualifiers
    M_REDEFINITION_HIDES_EARLIER_DECLARATION =
        109,                                  // Redefinition of '%s' hides earlier declaration
    M_AUTO_INITIALISATION_NOT_REACHED = 110,  // Auto initialisation not reached
    M_X_NOT_FOLLOWED_HEX = 111,               // \\x not followed by hex character
    M_REDEFINITION = 112,                     // Redefinition of '%s'
    M_SIZEOF_VALUE_ZERO = 113,                // 'sizeof' value is zero
    M_SIZEOF_VALUE_GREATER_THAN = 114,        // 'sizeof' value is greater than '65535'
    M_CONVERSION_BETWEEN_INCOMPATIBLE_TYPES = 115,  // Conversion between incompatible types
    M_ATTEMPT_ALLOCATE_ZERO_STORAGE = 116,          // Attempt to allocate zero storage
    M_FUNCTION_SHOULD_RETURN_VALUE = 117,           // Function '%s' should return a value
    M_UNARY_MINUS_OPERATOR_APPLIED = 118,           // Unary minus operator applied to unsigned type
    M_ARRAY_BOUND_OVERFLOW = 119,                   // array bound of '%s' overflow
    M_BIT_FIELD_IMPLICITLY_CONVERTED = 120,         // Bit field implicitly converted to 'int'
    M_DIDNT_COPY_LOCAL = 121,                       // didn't copy local struct/union in save_type
    M_UNRECOGNISED_PRAGMA_IGNORED = 122,            // unrecognised #pragma ignored
    M_NEAR_FAR_SEGMENT_NAMES = 123,  // 'near' or 'far' segment names are not allowed, pragma ignore
    M_ILLEGAL_SEGMENT_NAME_PRAGMA = 124,     // illegal segment name, pragma ignored
    M_SHIFT_COUNT_NEGATED = 125,             // shift count is negated
    M_INTEGER_CONSTANT_MODIFIED_X = 126,     // Integer constant modified (%08lx->%08lx)
    M_DIVISION_ZERO_CONSTANT = 127,          // Division by zero constant
    M_ILLEGAL_CONSTANT_OPERATION = 128,      // Illegal constant operation  %s
    M_SHIFT_CONSTANT_0 = 129,                // Shift constant < 0
    M_SHIFT_CONSTANT_OUT_RANGE = 130,        // Shift constant out of range
    M_REMOVED_DEAD_CODE = 131,               // Removed dead code
    M_ARGUMENT_SYMBOL_TABLE = 132,           // *** argument symbol table ***
    M_ERROR = 133,                           // Error:
    M_ERRORS_FOUND = 134,                    // -- %d errors found
    M_TOO_MANY_PARAMETERS_SUPPLIED = 135,    // Too many parameters supplied
    M_FATAL_ERROR_CANT = 136,                // Fatal error:%s, can't recover
    M_CANT_OPEN_INPUT = 137,                 // Can't open input file '%s'
    M_LABEL_SYMBOL_TABLE = 138,              // *** label symbol table ***
    M_CANT_OPEN_LISTING = 139,               // Can't open listing file '%s'
    M_MEMORY_EXHAUSTED = 140,                // Memory exhausted
    M_LOCAL_STRUCTURES_UNIONS = 141,         // *** local structures and unions ***
    M_LOCAL_SYMBOL_TABLE = 142,              // *** local symbol table ***
    M_PROGRAM_TERMINATED_DUE_MAXIMUM = 143,  // Program terminated due to maximum error count
    M_MAXIMUM_MEMORY_REQUEST_WAS = 144,      // Maximum memory request was %2d Kbytes
    M_BLANK_145 = 145,                       // (blank)
    M_MEMORY_EXHAUSTED_146 = 146,            // Memory exhausted
    M_CANT_OPEN_OUTPUT = 147,                // Can't open output file '%s'
    M_INCONSISTENCY_PEEP_LABEL_FATAL = 148,  // INCONSISTENCY: PEEP LABEL (FATAL?)
    M_BLANK_149 = 149,                       // (blank)
    M_UNKNOWN_OPTION_IGNORED = 150,          // Unknown option '%s', ignored
    M_WARNING = 151,                         // Warning:
    M_LINE = 152,                            // \"%s\", line %d:
    M_FAR_POINTER_ACCESS = 153,              // far pointer access is not generated
    M_DECLARATION_AFTER_STATEMENT = 154,     // declarations open a block
    kMessageCount = 155,
    kFirstWarning = M_CAST_CHANGED_CONSTANT,
    kLastWarning = M_REMOVED_DEAD_CODE,
};
extern const char* const cc_messages[kMessageCount];
extern const int cc_warning_thresholds[7];
void cc_error(Cc& c, int number);
// Message `number` for a part that failed, unless an error since `errors_before` said why.
void cc_error_unless_said(Cc& c, int errors_before, int number);
void cc_error_args(Cc& c, int number, const char* arg);
void cc_error_args2(Cc& c, int number, ...);
void cc_error_fmt(Cc& c, int number, ...);
void cc_error_at_line(Cc& c, int line, int number, ...);
void cc_push_report_line(Cc& c, int line);
void cc_pop_report_line(Cc& c);
// Codes of "Internal Error (CI n)", named by where they are raised. A code shared by two sites has
// a name for each.
enum InternalError : int {
    kCiReturnKind = 12,        // a return value of a kind with no result register
    kCiAlignKind = 13,         // the alignment of a reserved kind or of "..."
    kCiNoOperand = 19,         // a missing operand record to copy, load or store
    kCiFloatComplement = 20,   // ~ of a floating value
    kCiFrameRange = 20,        // a frame offset beyond the largest frame
    kCiUnaryType = 21,         // - or ~ of a type without a form
    kCiPushBalance = 21,       // a function's pushes and pulls do not match
    kCiAddType = 22,           // + or - of a type without a form
    kCiDivType = 23,           // / or % of a type without a form
    kCiMulType = 25,           // * of a type without a form
    kCiAddAsopType = 27,       // +=, -=, *= of a type without a form
    kCiLogicAsopType = 28,     // &=, |=, ^= of a type without a form
    kCiShiftAsopType = 29,     // <<=, >>= of a type without a form
    kCiDivAsopType = 31,       // /= of a type without a form
    kCiModAsopType = 32,       // %= of a type without a form
    kCiIncDecType = 33,        // ++ or -- of a type without a form
    kCiArgList = 34,           // an argument list entry that is not an argument pair
    kCiConvertPair = 36,       // a conversion between two types without a form
    kCiNoNode = 37,            // a missing expression node
    kCiNoGenerator = 39,       // an operator without a generator
    kCiCompareType = 40,       // a comparison of a type without a form
    kCiNoTrueCondition = 41,   // a missing condition of a jump when true
    kCiNoFalseCondition = 42,  // a missing condition of a jump when false
    kCiStmtKind = 43,          // a statement kind without code
    kCiCallSize = 152,         // a call result of a size without a register
    kCiShiftType = 233,        // << or >> of a type without a form
    kCiShiftAsopOp = 299,      // a shift-assignment operation other than ASL, ROL, LSR, ASR
    kCiNoConstant = 4282,      // a constant operand the writer has no text for
    kCiLongString = 100000,    // a string literal longer than the writer takes
};
void cc_internal_error(Cc& c, int code);
// A fault of the code generator at a source line: an error on standard error, so the run fails.
void cc_codegen_fault(Cc& c, int line, const std::string& what);
std::string cc_current_dir(const Cc& c);
std::string cc_abs_source_path(const Cc& c, const std::string& name);
std::string cc_canonical_path(const Cc& c, const std::string& name);
void path_normalize_cc(std::string& dest, std::string& src);

// ---- arena and scopes --------------------------------------------------------------------
void* cc_alloc(Cc& c, size_t size);
void cc_free_arena(Cc& c);
void cc_free_all(Cc& c);
// The end of a function body: its records go, or with `keep` stay to the end of the unit.
void cc_end_func_arena(Cc& c, bool keep);
template <class T>
T* cc_new(Cc& c) {
    return static_cast<T*>(cc_alloc(c, sizeof(T)));
}
SymbolRecord* cc_lookup_in_list(const char* name, SymbolRecord* last);
// The same over a whole list, through a hash of its names once the list is long.
SymbolRecord* cc_find_in_list(Cc& c, const SymbolList& list, const char* name);
SymbolRecord* cc_lookup_symbol(Cc& c, const char* name);
SymbolRecord* cc_lookup_global(Cc& c, const char* name);
void cc_append_global(Cc& c, SymbolRecord* sym);
void cc_insert_symbol(Cc& c, SymbolRecord*& sym, SymbolList& list);
void cc_append_symbol(SymbolRecord* sym, SymbolList& list);
const char* cc_strdup(Cc& c, const char* text);
const char* cc_strdup(Cc& c, const std::string& text);

// ---- lexer -------------------------------------------------------------------------------
void cc_lex_init(Cc& c);
void cc_next_token(Cc& c);
void cc_expect(Cc& c, int token);
int cc_read_line(Cc& c);
void cc_read_char(Cc& c);
void cc_skip_blanks(Cc& c);
void cc_pragma(Cc& c, const std::string& rest);
SourcePosition* cc_make_position(Cc& c);
void cc_load_source_lines(Cc& c, const std::string& name);
// The files that the line markers of `input` name, as the paths the source-line store reads.
std::vector<std::string> cc_marker_files(const Cc& c, std::string_view input);
SourceText* cc_current_source_text(Cc& c);
// Line `line` of the text; false when there is no such line.
bool cc_find_source_line(const SourceText* text, int line, std::string_view* out);
const char* cc_source_line_text(Cc& c, int line);
int cc_find_char_position(Cc& c, int ch, int result[2]);
// A function definition starts at the current token (the first of a declaration): its
// declarator has parentheses, and a '{' comes before any ';', '=' or '}'.
bool cc_definition_follows(const Cc& c);
// Whether the code after the current token has the '}'s that close `open` blocks.
bool cc_blocks_close_ahead(const Cc& c, int open);
// After a broken part inside parentheses: skips to the ')' that closes them (not consumed), or
// to a ';', a brace or the end of input.
void cc_skip_to_rparen(Cc& c);
std::string cc_token_name(const Cc& c);

// ---- types and declarations --------------------------------------------------------------
void cc_types_setup(Cc& c);
void cc_types_init(Cc& c);
void cc_translation_unit(Cc& c);
void cc_decl_statement(Cc& c, int context);
bool cc_starts_declaration(Cc& c);
TypeRecord* cc_type_name(Cc& c);
bool cc_is_type_name_start(Cc& c);
TypeRecord* cc_make_type(Cc& c, int kind, int size);
TypeRecord* cc_pointer_to(Cc& c, TypeRecord* base);
bool cc_types_identical(const TypeRecord* a, const TypeRecord* b);
bool cc_types_compatible(const Cc& c, const TypeRecord* a, const TypeRecord* b);
bool cc_params_compatible(const Cc& c, const SymbolRecord* a, const SymbolRecord* b);
TypeRecord* save_type(Cc& c, TypeRecord* type);
int cc_type_align(Cc& c, const TypeRecord* type);
int cc_check_qualifiers(Cc& c, SymbolRecord* sym);
void cc_emit_pending_globals(Cc& c);
// The processor family of the -m option.
inline kit::CpuFamily cc_family(const Cc& c) { return kit::from_cc_target(c.opt.target); }

inline bool cc_is_integer_kind(int k) {
    return k == TK_CHAR || k == TK_SHORT || k == TK_LONG || k == TK_UCHAR || k == TK_USHORT ||
           k == TK_ULONG;
}
inline bool cc_is_arith_kind(int k) {
    return cc_is_integer_kind(k) || k == TK_FLOAT || k == TK_DOUBLE;
}
inline bool cc_is_pointer_kind(int k) { return k == TK_PTR || k == TK_FARPTR; }
inline bool cc_is_unsigned_kind(int k) { return k == TK_UCHAR || k == TK_USHORT || k == TK_ULONG; }

// The compound assignments: the token, the tree operator, the operator it applies and its text.
struct CompoundAssign {
    int tok;
    int op;
    int base;
    const char* text;
};
inline constexpr CompoundAssign kCompoundAssigns[] = {
    {T_ADDASG, OP_ADDASG, OP_ADD, "+="}, {T_SUBASG, OP_SUBASG, OP_SUB, "-="},
    {T_MULASG, OP_MULASG, OP_MUL, "*="}, {T_DIVASG, OP_DIVASG, OP_DIV, "/="},
    {T_MODASG, OP_MODASG, OP_MOD, "%="}, {T_SHRASG, OP_SHRASG, OP_SHR, ">>="},
    {T_XORASG, OP_XORASG, OP_XOR, "^="}, {T_SHLASG, OP_SHLASG, OP_SHL, "<<="},
    {T_ANDASG, OP_ANDASG, OP_AND, "&="}, {T_ORASG, OP_ORASG, OP_OR, "|="},
};
// The entry for a tree operator, or null when it is no compound assignment.
inline const CompoundAssign* cc_compound_by_op(int op) {
    for (const CompoundAssign& a : kCompoundAssigns)
        if (a.op == op) return &a;
    return nullptr;
}
inline const CompoundAssign* cc_compound_by_tok(int tok) {
    for (const CompoundAssign& a : kCompoundAssigns)
        if (a.tok == tok) return &a;
    return nullptr;
}
inline bool cc_is_compound_assign(int op) { return cc_compound_by_op(op) != nullptr; }

// ---- expressions -------------------------------------------------------------------------
void cc_expr_init(Cc& c);
ExprNode* cc_make_node(Cc& c, int op, ExprNode* left, ExprNode* right);
ExprNode* cc_make_const(Cc& c, int32_t value);
TypeRecord* cc_expr_comma(Cc& c, ExprNode** tree);
TypeRecord* cc_expr_assign(Cc& c, ExprNode** tree);
TypeRecord* cc_expr_cond(Cc& c, ExprNode** tree);
TypeRecord* cc_expr_unary(Cc& c, ExprNode** tree);
TypeRecord* cc_expr_or_none(Cc& c, ExprNode** tree);
TypeRecord* cc_assign_or_none(Cc& c, ExprNode** tree);
// A value used as a condition (if, loops, ! && || ?:) is a scalar: a void or aggregate one is
// reported; true when it is a scalar.
bool cc_check_condition(Cc& c, const TypeRecord* t);
// A switch value: a scalar of an integer type.
void cc_check_switch_value(Cc& c, const TypeRecord* t);
TypeRecord* cc_convert(Cc& c, ExprNode** tree, TypeRecord* from, TypeRecord* to, bool expl);
TypeRecord* cc_apply_type(Cc& c, TypeRecord* type, ExprNode** tree);
int32_t cc_const_expr(Cc& c);
int32_t cc_const_unsigned(Cc& c);
double cc_const_float(Cc& c);
// The value of a folded constant tree as an integer or a floating value; false when it is none.
bool cc_tree_unsigned(const ExprNode* e, int32_t* out);
bool cc_tree_float(const ExprNode* e, double* out);

// ---- simplification ----------------------------------------------------------------------
void cc_simplify_expr(Cc& c, ExprNode** tree);
void cc_simplify(Cc& c, ExprNode** tree);
void cc_fold_const(Cc& c, ExprNode** tree);
void cc_collect_offsets(Cc& c, ExprNode** tree);
int32_t cc_extract_constant(Cc& c, ExprNode* tree);
void cc_opt_tree(Cc& c, StmtNode* list);
void cc_swap_operands(ExprNode* node);
int cc_same_operand(const ExprNode* a, const ExprNode* b);
int cc_log2(uint32_t value);
int32_t cc_truncate_to_kind(int32_t value, int kind);
uint32_t cc_float_bits(double value);
// The nearest single-precision value (ties to even; beyond the range, infinity), as the target
// computes every float and double.
double cc_round_float(double value);

// ---- function bodies and initialisers ----------------------------------------------------
void cc_function_body(Cc& c, SymbolRecord* fn, const std::vector<const char*>& params);
void cc_init_static(Cc& c, SymbolRecord* sym);
int cc_init_auto(Cc& c, SymbolRecord* sym);
StmtNode* cc_make_stmt(Cc& c);

// ---- dump --------------------------------------------------------------------------------
std::string cc_dump_type(const TypeRecord* t, int depth = 0);
std::string cc_dump_expr(const ExprNode* e);
void cc_dump_symbol_line(Cc& c, const char* what, const SymbolRecord* s);
void cc_dump_function(Cc& c, SymbolRecord* fn, StmtNode* body);
void cc_dump_globals(Cc& c);

}  // namespace ccomp
