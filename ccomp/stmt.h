// Statement parser: function bodies into StmtNode trees, with the checks on break, continue,
// case/default, labels and goto, __asm operands, constant conditions and dead code (-Ordc).
#pragma once

#include "ccomp/ccomp.h"

namespace ccomp {

constexpr int kAsmOperandsMax = 5;

// The operands of an __asm statement (StmtNode::asm_operands).
struct AsmOperands {
    int count;
    ExprNode* op[kAsmOperandsMax];
};

void cc_stmt_init(Cc& c);
// One statement; none for an empty statement or after errors that leave nothing to build.
StmtNode* cc_statement(Cc& c, SymbolRecord* fn);
// A block after its '{' up to and including '}'.
StmtNode* cc_stmt_compound(Cc& c, SymbolRecord* fn);
// Marks a statement removed unless it is a case, default or label; true when it marked.
bool cc_mark_dead(StmtNode* stmt);
// Reports a duplicate default or case value in one switch's case chain.
void cc_check_cases(Cc& c, StmtNode* first);

}  // namespace ccomp
