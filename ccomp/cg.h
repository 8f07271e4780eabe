// dorn12 code generator, back end: operand records, register allocation and spilling, the
// instruction list with its peephole passes, and the CPU12 instruction text writer.
//
// The back end works on a `Cg` object that belongs to one compilation (`Cc`): it holds the
// register counters, the spill table, the scratch slots, the instruction list, the emit memory
// and the operand state of the writer. Records (AddrMode, InsnRecord) come from the arena of
// the Cc (cc_alloc) and are never freed one by one.
//   cg_amode.cpp     AddrMode constructors, predicates, dumps, cc_legalize
//   cg_regalloc.cpp  register counters, spill table, scratch slots, operand loaders
//   cg_list.cpp      instruction list, cc_emit, peephole passes, flush, jump tables
//   cg_writer.cpp    instruction text (cc_put_insn and its helpers)
//   cg_out.cpp       line writer, constants and diagnostic blocks of the generated text
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "ccomp/ccomp.h"
#include "ccomp/sld.h"

namespace ccomp {

// ---- operand records ---------------------------------------------------------------------
enum AmMode : uint32_t {
    am_ack = 1,
    am_dack = 2,
    am_xreg = 3,
    am_xack = 4,
    am_ixack = 5,
    am_yack = 7,
    am_iyack = 8,
    am_adrglob = 9,
    am_adrloc = 10,
    am_glob = 11,
    am_loc = 12,
    am_imm = 13,
    am_locind = 14,
    am_globind = 15,
    am_dxsum = 16,
    am_dxack = 17,
    am_idxack = 18,
    am_tos = 19,
    am_autoinc = 22,
};

enum AmFlag : uint32_t {
    F_ACK = 0x1,
    F_XREG = 0x2,
    F_XACK = 0x4,
    F_MEM = 0x8,
    F_IXACK = 0x10,
    F_IMMED = 0x20,
    F_ALL = 0x40,
    F_VOL = 0x80,
    F_NOVALUE = 0x100,
    F_USES = 0x200,
    F_NOIND = 0x400,
    F_NOMEM = 0x800,
    F_YREG = 0x1000,
};

// Register kinds (also the size field of many instructions).
// RK_CCR is only pushed and pulled.
enum RegKind : int { RK_B = 1, RK_D = 2, RK_X = 3, RK_Y = 5, RK_A = 6, RK_YD = 7, RK_CCR = 8 };

struct AddrMode {
    uint32_t mode;
    ExprNode* leaf;  // offset / immediate / address constant
    SymbolRecord* symbol;
    int32_t depth;     // register use count after taking it; -1 released; 0 no register
    AddrMode* low;     // low half of a pair; symbolic base of n,X / n,Y; X holder of D+X
    AddrMode* origin;  // record this one came from (pointer variable of autoinc)
    AddrMode* high;    // high half of a pair; D holder of D+X
    int8_t step;       // autoinc step; tos: pulled after use
    int8_t reg;        // RegKind owned
};

// ---- instruction op codes ----------------------------------------------------------------
enum InsnOp : int {
    op_move = 100,
    op_add = 106,
    op_sub = 110,
    op_emuls = 114,
    op_emul = 115,
    op_mul = 120,
    op_emul_alt = 122,
    op_emuls_alt = 123,
    op_idiv = 126,
    op_idivs = 127,
    op_ediv = 128,
    op_edivs = 129,
    op_idiv_alt = 132,
    op_idivs_alt = 133,
    op_edivs_alt = 134,
    op_ediv_alt = 135,
    op_and = 138,
    op_and_alt = 139,
    op_tfr = 141,
    op_exg_dy = 142,
    op_ora = 143,
    op_orab = 144,
    op_eor = 145,
    op_asl = 147,
    op_lsr = 148,
    op_jmp = 149,
    op_jsr = 150,
    op_rts = 152,
    op_tst = 153,
    op_sex = 154,
    op_lea = 156,
    op_neg = 158,
    op_bra = 159,
    op_beq = 160,
    op_bne = 161,
    op_blt = 162,
    op_ble = 163,
    op_bgt = 164,
    op_bge = 165,
    op_bhi = 166,
    op_bcc = 167,
    op_bmi = 168,
    op_bpl = 169,
    op_bcs = 170,
    op_bls = 171,
    op_com = 172,
    op_cmp = 173,
    op_clr = 176,
    op_frame_enter_alt = 177,
    op_frame_enter = 178,
    op_frame_leave_alt = 179,
    op_frame_leave = 180,
    op_label = 181,
    op_blank = 184,
    op_asr = 185,
    op_rol = 186,
    op_ror = 187,
    op_nop = 188,
    op_rti = 189,
    op_lbra = 2000,
    op_lbeq = 2001,
    op_lbne = 2002,
    op_lblt = 2003,
    op_lble = 2004,
    op_lbgt = 2005,
    op_lbge = 2006,
    op_lbhi = 2007,
    op_lbcc = 2008,
    op_lbcs = 2009,
    op_lbls = 2010,
    op_lbmi = 2011,
    op_lbpl = 2012,
    op_inc = 2021,
    op_dec = 2022,
    op_leas = 2025,
    op_load = 2026,
    op_store = 2027,
    op_loadlow = 2031,
    op_loadhigh = 2032,
    op_storehigh = 2033,
    op_storelow = 2034,
    op_leax = 2037,
    op_leay = 2038,
    op_clra = 2040,
    op_blockmove = 2042,
    op_blockpush = 2043,
    op_sba = 2044,
    op_tab = 2045,
    op_tba = 2046,
    op_aba = 2047,
    op_cba = 2048,
    op_pushreg = 2050,
    op_pullreg = 2051,
    op_pushlong = 2052,
    op_asl_alt = 2055,
    op_lsr_alt = 2056,
    op_asr_alt = 2057,
    op_shiftloop8 = 2058,
    op_shiftloop16 = 2059,
    op_call = 2060,
    op_rtc = 2061,
    op_exg_xy = 2067,
    op_cmplong = 2068,
    op_brclr = 2069,
    op_brset = 2070,
    op_bset = 2071,
    op_bclr = 2072,
    op_bitb = 2073,
    op_eora = 2074,
    op_eor16 = 2076,
    op_ora16 = 2077,
    op_tbeq = 2079,
    op_tbne = 2080,
    op_addlong = 2081,
    op_sublong = 2082,
    op_push_depth = 2084,
    op_inx = 2085,
    op_dex = 2086,
    op_iny = 2087,
    op_dey = 2088,
    op_idiv_alt2 = 2089,
    op_idivs_alt2 = 2090,
    op_exg = 2091,
    op_error = 2093,
    op_asm_text = 2094,
    op_pseudo = 2095,
};

// Pseudo-record kinds (debug lines).
enum PseudoKind : int { PS_STMT = 1000, PS_FEXIT = 1003, PS_SYMBOL = 1004, PS_EXPR = 1005 };

struct InsnRecord {
    int op;
    AddrMode* op1;
    AddrMode* op2;
    AddrMode* op3;
    InsnRecord* next;
    InsnRecord* prev;
    int size;          // operand size or register kind
    int error;         // op_error number
    const char* text;  // op_asm_text
    uint8_t live;
    int pseudo;         // PseudoKind of an op_pseudo record
    SymbolRecord* sym;  // PS_SYMBOL
    int line, column;   // PS_FEXIT
    StmtNode* stmt;
    ExprNode* expr;  // PS_EXPR
    SldRecord* sld;  // the debug line of an op_pseudo record
};

// A switch jump table: label and the label number of each entry.
struct SwitchTable {
    SwitchTable* next;  // older table
    int label;
    int count;
    int32_t* entries;
};

// ---- the back end's state of one compilation ---------------------------------------------
constexpr int kSpillEntries = 100;
constexpr int kScratchSlots = 100;

// A register's previous contents, saved when the holder at `depth` took it. Records that take
// over a holder (copies, changed modes) keep its depth, so the entry is found by kind and depth.
struct SpillEntry {
    int kind;
    int depth;
    AddrMode* slot;
    AddrMode* holder;
};

struct ScratchSlot {
    AddrMode* slot;
    uint8_t in_use;
    uint8_t size;
};

// Hook to the expression dispatcher, which lives elsewhere.
struct Cg;
using CgGenExpr = AddrMode* (*)(Cg& g, ExprNode* node, uint32_t flags, StmtNode* stmt);

struct Cg {
    explicit Cg(Cc& cc) : c(cc) {}
    Cg(const Cg&) = delete;
    Cg& operator=(const Cg&) = delete;

    Cc& c;
    CgGenExpr gen_expr = nullptr;

    // registers
    int cnt_b = 0, cnt_a = 0, cnt_x = 0, cnt_y = 0;
    bool keep_flags = false;  // between a compare and its branch: reloads keep the condition codes
    SpillEntry spill[kSpillEntries] = {};
    ScratchSlot* scratch[kScratchSlots] = {};
    int scratch_total = 0;  // base of new slot offsets
    int scratch_size = 0;   // what the frame adds below the locals
    SymbolRecord* function = nullptr;
    StmtNode* stmt = nullptr;  // statement context of the allocator's instructions

    // instruction list
    InsnRecord* head = nullptr;
    InsnRecord* tail = nullptr;
    int emit_op = 0, emit_size = 0;  // reload check: last load/store through cc_emit
    AddrMode* emit_operand = nullptr;
    SwitchTable* tables = nullptr;

    // writer operand state (the push depth and the register text are in Cc::output)
    int frame_size = 0;               // of the current function
    const InsnRecord* put = nullptr;  // the record being written
};

// ---- AddrMode -----------------------------------------------------------------------------
AddrMode* cc_make_amode(Cg& g, AddrMode* parent, uint32_t mode);
AddrMode* cc_copy_amode(Cg& g, const AddrMode* p);
AddrMode* cc_amode_imm(Cg& g, int32_t value);
AddrMode* cc_amode_label(Cg& g, int label);
AddrMode* cc_amode_local(Cg& g, const ExprNode* node);
AddrMode* cc_make_dreg(Cg& g, AddrMode* b, AddrMode* a);
AddrMode* cc_make_ydpair(Cg& g, AddrMode* d, AddrMode* y);
// Frame-slot record at a given frame offset (offsets outside -32768..32766 are an error).
AddrMode* cc_amode_frame(Cg& g, int32_t offset);
ExprNode* cc_const_leaf(Cg& g, int32_t value);
int32_t cc_amode_offset(const AddrMode* p);  // the leaf's integer value (0 otherwise)

bool cc_is_const_node(const ExprNode* e);
// An integer constant, a label or global address, or such an address plus or minus a constant.
bool cc_is_addr_const(const ExprNode* e);
bool cc_is_simple_operand(const ExprNode* e);
bool cc_is_cheap(const ExprNode* e);
bool cc_is_zero_const(const ExprNode* e);
bool cc_is_x_mode(uint32_t mode);
bool cc_is_short_index(const AddrMode* p);
bool cc_is_short_index_imm(const AddrMode* p);

std::string cc_amode_text(const AddrMode* p, int size);  // the dump line, without newline
void cc_dump_amode(Cg& g, FILE* stream, const AddrMode* p, int size);
std::string cc_flags_text(uint32_t flags);
void cc_dump_flags(FILE* stream, uint32_t flags);
AddrMode* cc_legalize(Cg& g, AddrMode* p, uint32_t flags, int size);

// ---- registers ----------------------------------------------------------------------------
void cc_reset_regs(Cg& g);
void cc_check_reg_balance(Cg& g);
void cc_temps_init(Cg& g, SymbolRecord* fn);
AddrMode* cc_temp_alloc(Cg& g, int size);
void cc_temp_free(Cg& g, const AddrMode* slot);
AddrMode* cc_alloc_reg(Cg& g, int kind);
AddrMode* cc_alloc_ptr_reg(Cg& g);
AddrMode* cc_alloc_word_reg(Cg& g);
void cc_spill_reg(Cg& g, AddrMode* holder, int kind);
int cc_restore_reg(Cg& g, AddrMode* holder);
void cc_release(Cg& g, AddrMode* p);
// `to` takes over the registers `from` holds, with the saves their release gives back.
void cc_hand_over(Cg& g, AddrMode* from, AddrMode* to);

// Code with branches inside an expression (?:, a compare as a value) must not save or reload a
// register on one path only: the registers held when it starts go to scratch slots first, the
// code runs with every register free, and they come back at the join.
struct HeldRegs {
    int counts[4] = {};       // B, A, X, Y
    AddrMode* slots[4] = {};  // where each held register went
    SpillEntry spill[kSpillEntries] = {};
};
void cc_park_held(Cg& g, StmtNode* st, HeldRegs* h);
// Brings the parked registers back; returns the value (size bytes), moved to a scratch slot
// when it sits in one of them.
AddrMode* cc_unpark_held(Cg& g, StmtNode* st, HeldRegs* h, AddrMode* value, int size);
AddrMode* cc_load_long(Cg& g, AddrMode* p, StmtNode* stmt);
void cc_store_long(Cg& g, AddrMode* p, StmtNode* stmt);
AddrMode* cc_gen_address(Cg& g, ExprNode* node, StmtNode* stmt);
// The X holder of p (its low part, else a new X) as an operand of `mode` at 0 from X; p's
// low part is handed over.
AddrMode* cc_x_holder_copy(Cg& g, AddrMode* p, uint32_t mode);
// A D+X sum, or an operand at D,X or [D,X], as the same on X alone (LEAX D,X); p is used up.
AddrMode* cc_dx_on_x(Cg& g, AddrMode* p, StmtNode* stmt);
AddrMode* cc_gen_value(Cg& g, ExprNode* node, StmtNode* stmt);
AddrMode* cc_gen_in_acc(Cg& g, ExprNode* node, StmtNode* stmt);
AddrMode* cc_gen_xmem(Cg& g, ExprNode* node, StmtNode* stmt);
AddrMode* cc_gen_xptr(Cg& g, ExprNode* node, StmtNode* stmt);
// Register `kind` gets the pointer value of p: a frame slot's address by LEA, else a load.
void cc_load_pointer(Cg& g, StmtNode* stmt, int kind, AddrMode* p);
// A value of 1, 2 or 4 bytes from `from` into the accumulator (D, B, or Y:D); from is used up.
AddrMode* cc_load_acc(Cg& g, AddrMode* from, int size, StmtNode* stmt);
// The pointer value of a memory operand in X (an xreg record); p is used up.
AddrMode* cc_load_xptr(Cg& g, AddrMode* p, StmtNode* stmt);

// ---- instruction list ---------------------------------------------------------------------
InsnRecord* cc_append_insn(Cg& g, int op, int size, AddrMode* op1, AddrMode* op2);
InsnRecord* cc_append_insn_stmt(Cg& g, StmtNode* stmt, int op, int size, AddrMode* op1,
                                AddrMode* op2);
// nullptr when a redundant reload was dropped (*dropped is set then, when given).
InsnRecord* cc_emit(Cg& g, StmtNode* stmt, int op, int size, AddrMode* op1, AddrMode* op2,
                    bool* dropped = nullptr);
InsnRecord* cc_prepend_insn(Cg& g, StmtNode* stmt, int op, int size, AddrMode* op1, AddrMode* op2);
InsnRecord* cc_new_record(Cg& g, int op);
void cc_append_record(Cg& g, InsnRecord* rec);
// A debug pseudo-record carrying a copy of the mark (written by cc_sld_stmt at the flush).
InsnRecord* cc_append_sld(Cg& g, const SldRecord& mark, StmtNode* stmt, ExprNode* expr);
void cc_new_label(Cg& g, int label);
int cc_next_label(Cg& g);  // a fresh label number
InsnRecord* cc_op_error(Cg& g, int error, StmtNode* stmt, AddrMode* operand, int size);
InsnRecord* cc_last_insn(Cg& g);
void cc_drop_last_insn(Cg& g);
// Moves the value of the last record (op, register or form `from`) to `to`, keeping the reload
// memory true; nullptr (and nothing changed) when the last record is not that.
InsnRecord* cc_retarget_last(Cg& g, int op, int from, int to);
InsnRecord* cc_last_real_insn(Cg& g);
bool cc_same_operand(const AddrMode* a, const AddrMode* b);
bool cc_same_leaf(const ExprNode* a, const ExprNode* b);
int cc_invert_branch(int op);
bool cc_is_branch(int op);
SwitchTable* cc_add_switch_table(Cg& g, int label, int count, const int32_t* entries);
// The passes alone (no output); cc_flush_code runs them and writes the list.
void cc_optimize_list(Cg& g);
void cc_flush_code(Cg& g);

// ---- instruction writer -------------------------------------------------------------------
void cc_reset_operand_state(Cg& g);
int cc_frame_offset(const Cg& g, const AddrMode* p);
void cc_put_insn(Cg& g, InsnRecord* rec, bool live);
void put_amode(Cg& g, const char* mn, const AddrMode* p, int size, bool word, bool split,
               bool only_operand = false);
void put_amode_high(Cg& g, const char* mn, const AddrMode* p);
void put_amode_low(Cg& g, const char* mn, const AddrMode* p);
void put_amode_line(Cg& g, const AddrMode* p, int offset);
void put_binary(Cg& g, int op, const AddrMode* p, int size);
void put_load(Cg& g, int kind, const AddrMode* p);
void put_store(Cg& g, int kind, const AddrMode* p);
void put_lea(Cg& g, int kind, const AddrMode* p);
void put_loadlow(Cg& g, int kind, const AddrMode* p);
void put_loadhigh(Cg& g, int kind, const AddrMode* p);
void put_storelow(Cg& g, int kind, const AddrMode* p);
void put_storehigh(Cg& g, int kind, const AddrMode* p);
bool cc_is_move_operand(const Cg& g, const AddrMode* p);
const char* cc_shift_mnemonic(int op);

// ---- generated text (through the output layer)
// -----------------------------------------------------------------------
void cg_end_line(Cg& g);
void cg_text(Cg& g, const std::string& text);
void cg_printf(Cg& g, const char* format, ...) __attribute__((format(printf, 2, 3)));
void cg_label(Cg& g, unsigned label);                 // "_%u:" with the line left open
std::string cg_const_text(Cg& g, const ExprNode* e);  // putconst text of a constant tree
void cg_const(Cg& g, const ExprNode* e);
// A fault of the code generator: the marked text stays in the output, and an error at the
// statement's line goes to standard error.
void cg_fault(Cg& g, const std::string& text);
void cg_invalid_mode(Cg& g, const char* where, const AddrMode* p, int size);
void cg_op_error_block(Cg& g, const InsnRecord* rec);
void cg_source_lines(Cg& g, const InsnRecord* rec);

}  // namespace ccomp
