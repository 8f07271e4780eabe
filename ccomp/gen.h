// dorn12 code generators: the expression dispatcher and the operator generators for 8-, 16-
// and 32-bit values and floats (32-bit and float operations through the runtime routines),
// comparisons and the conditional branches.
//   gen_expr.cpp    cc_gen_expr, the operator generators, calls
//   gen_assign.cpp  assignments, compound assignments, increments
//   gen_func.cpp    statements and the frame of a function
// All of them append through the back end (cg.h) and return the operand of the value.
#pragma once

#include "ccomp/cg.h"

namespace ccomp {

// The expression dispatcher; installs itself as g.gen_expr through cc_gen_install.
AddrMode* cc_gen_expr(Cg& g, StmtNode* stmt, ExprNode* node, uint32_t flags);
void cc_gen_install(Cg& g);

// Integer operators.
AddrMode* cc_gen_add(Cg& g, StmtNode* stmt, ExprNode* node, uint32_t flags, int op);
AddrMode* cc_gen_logic(Cg& g, StmtNode* stmt, ExprNode* node, uint32_t flags, int op);
bool cc_op_commutes(Cg& g, int op);
AddrMode* cc_gen_unary(Cg& g, ExprNode* node, StmtNode* stmt, int op);
AddrMode* cc_gen_mul(Cg& g, ExprNode* node, StmtNode* stmt);
AddrMode* cc_gen_mul16(Cg& g, StmtNode* stmt, ExprNode* node);
AddrMode* cc_gen_div(Cg& g, StmtNode* stmt, ExprNode* node, uint32_t flags);
AddrMode* cc_gen_mod(Cg& g, StmtNode* stmt, ExprNode* node, uint32_t flags);
AddrMode* cc_gen_divmod8(Cg& g, StmtNode* stmt, ExprNode* node, int op, bool modulo);
AddrMode* cc_gen_divmod16(Cg& g, StmtNode* stmt, ExprNode* node, int op, bool modulo);
AddrMode* cc_gen_shift(Cg& g, ExprNode* node, StmtNode* stmt, uint32_t flags, int op);
void cc_shift_const(Cg& g, int size, StmtNode* stmt, int count, AddrMode* reg);
AddrMode* cc_gen_cond(Cg& g, StmtNode* stmt, ExprNode* node);
// Address arithmetic: an address plus or minus an integer (already scaled), as an X, D or X+D
// form; an address plus a constant as an X form (n,X when dereferenced). `uses`: how often the
// caller reaches the operand (a symbol or wide offset reached more than once is added once).
AddrMode* cc_gen_ptr_add(Cg& g, ExprNode* node, StmtNode* stmt, int op, int uses = 1);
AddrMode* cc_gen_addr_offset(Cg& g, ExprNode* node, StmtNode* stmt, int uses = 1);
// The operand an address expression points at (object of the given kind and size); with F_XREG
// *p++ through a pointer variable is a post-increment operand, written back by the caller.
AddrMode* cc_gen_deref(Cg& g, ExprNode* addr, int kind, int size, StmtNode* stmt, uint32_t flags);

// Runtime routines, conversions, comparisons and branches.
InsnRecord* cc_call_runtime(Cg& g, StmtNode* stmt, const char* name);
AddrMode* cc_gen_runtime_binop(Cg& g, ExprNode* node, StmtNode* stmt, const char* name);
AddrMode* cc_gen_runtime_unop(Cg& g, ExprNode* operand, StmtNode* stmt, const char* name);
AddrMode* cc_gen_convert(Cg& g, StmtNode* stmt, AddrMode* p, int from, int to, uint32_t flags);
AddrMode* cc_gen_test_long(Cg& g, ExprNode* node, StmtNode* stmt);
// Leaves the condition codes of left against right; true when the comparison is unsigned.
bool cc_gen_compare(Cg& g, StmtNode* stmt, ExprNode* node);
void cc_jump_if_false(Cg& g, StmtNode* stmt, ExprNode* cond, int label);
void cc_jump_if_true(Cg& g, StmtNode* stmt, ExprNode* cond, int label);
void cc_swap_const_compare(ExprNode* node);
bool cc_insn_tests_b(const InsnRecord* rec);

// Calls.
int cc_push_arg(Cg& g, ExprNode* arg, StmtNode* stmt);
int cc_push_args(Cg& g, ExprNode* list, StmtNode* stmt);
AddrMode* g_fcall(Cg& g, AddrMode* result_area, StmtNode* stmt, ExprNode* call, uint32_t flags);
AddrMode* g_fderef(Cg& g, ExprNode* node, StmtNode* stmt);

// Assignments (gen_assign.cpp).
AddrMode* cc_gen_assign(Cg& g, ExprNode* node, uint32_t flags, StmtNode* stmt);
// Stores of a value into a destination; they return the register that holds the value.
AddrMode* cc_gen_store_byte(Cg& g, StmtNode* stmt, AddrMode* value, AddrMode* dest,
                            ExprNode* right);
AddrMode* cc_gen_store_word(Cg& g, StmtNode* stmt, AddrMode* value, AddrMode* dest);
// A 32-bit store; Y:D when the value is needed, else null (two MOVW on the HCS12X and XGATE).
AddrMode* cc_gen_store_long(Cg& g, AddrMode* dest, StmtNode* stmt, AddrMode* value, bool keep);
// Removes a just-appended TFR X,D or TFR Y,D; true when there was one.
bool cc_drop_tfr_to_d(Cg& g);
// *p++ = *q++ of bytes, words and 4-byte values through two pointer variables.
bool cc_is_autoinc_copy(const ExprNode* node);
// A constant into a bit field: BCLR and BSET on the unit where it is directly addressed.
AddrMode* cc_gen_bitfield_assign_const(Cg& g, ExprNode* node, uint32_t flags, StmtNode* stmt);
// dest_at: the destination's address when it is computed already (a pointer operand).
void cc_gen_struct_assign(Cg& g, StmtNode* stmt, ExprNode* node, AddrMode* dest_at = nullptr);
// Compound assignments: per operator, the 8- and 16-bit forms, bit-field targets and the 32-bit
// and float forms through the runtime routines. `op` is an instruction op code or, for the
// multiply, divide and remainder forms, the code that selects the instruction by type.
AddrMode* cc_gen_compound(Cg& g, ExprNode* node, uint32_t flags, StmtNode* stmt);
AddrMode* cc_gen_add_asop(Cg& g, ExprNode* node, uint32_t flags, StmtNode* stmt, int op);
AddrMode* cc_gen_mul_asop(Cg& g, ExprNode* node, uint32_t flags, StmtNode* stmt);
AddrMode* cc_gen_div_asop(Cg& g, ExprNode* node, uint32_t flags, StmtNode* stmt);
AddrMode* cc_gen_mod_asop(Cg& g, ExprNode* node, uint32_t flags, StmtNode* stmt);
AddrMode* cc_gen_shift_asop(Cg& g, ExprNode* node, uint32_t flags, StmtNode* stmt, int op);
AddrMode* cc_gen_logic_asop(Cg& g, ExprNode* node, uint32_t flags, StmtNode* stmt, int op);
AddrMode* cc_gen_asop(Cg& g, ExprNode* node, int op, int size, StmtNode* stmt, uint32_t flags);
AddrMode* cc_gen_bitfield_asop(Cg& g, StmtNode* stmt, ExprNode* node, uint32_t flags, int op);
// The 32-bit and float forms: the destination addressed once, the routine called on both values.
AddrMode* cc_gen_runtime_asop(Cg& g, ExprNode* node, StmtNode* stmt, uint32_t flags,
                              const char* name);
// Pushes an operand of 1, 2 or 4 bytes for a routine (loaded into B, D or Y:D unless it is there;
// a move straight onto the stack is longer) and gives its registers back.
void cc_push_operand(Cg& g, AddrMode* operand, StmtNode* stmt, int size);
// The operand of a bit field's storage unit, X-, Y-indexed or direct.
AddrMode* cc_gen_unit_address(Cg& g, ExprNode* unit, StmtNode* stmt, int kind);
AddrMode* cc_gen_incdec(Cg& g, ExprNode* node, uint32_t flags, StmtNode* stmt, int op);

// Functions and statements (gen_func.cpp).
void cc_gen_function(Cc& c, SymbolRecord* fn, StmtNode* body, int param_count);

}  // namespace ccomp
