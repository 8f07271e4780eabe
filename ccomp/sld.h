// Source-level-debug output (-g): the module name, the debug type table and the .stab lines.
// Statement marks are kept by the instruction list as pseudo-records; cc_sld_stmt writes the
// line of one such record when the list is flushed.
#pragma once

#include <string>

#include "ccomp/ccomp.h"

namespace ccomp {

// Pseudo-record kinds of the instruction list.
enum SldMark : int { SLD_STMT = 1000, SLD_FEXIT = 1003, SLD_SYMBOL = 1004, SLD_EXPR = 1005 };

// What a debug pseudo-record carries.
struct SldRecord {
    int kind;          // SldMark
    int line, col;     // statement / expression / exit position
    SymbolRecord sym;  // SLD_SYMBOL: the symbol as it was when queued
};

void cc_sld_init(Cc& c);
void cc_sld_module_name(Cc& c, const std::string& path);
void cc_sld_new_type(Cc& c, TypeRecord* type);
int cc_sld_type_index(const Cc& c, const TypeRecord* type);
std::string cc_sld_type_name(const Cc& c, int index);
void cc_sld_function_entry(Cc& c, SymbolRecord* fn);
// The text of a ".stab sym" line after "sym "; empty when the symbol gives none.
std::string cc_sld_sym(const Cc& c, const SymbolRecord* sym, bool global_form);
void cc_sld_global_sym(Cc& c, SymbolRecord* sym);
// Marks: true when a record is to be made (one per source line). `owner` is the statement whose
// code follows the mark (a loop's for the mark of its condition, the marked statement when
// null); a statement whose code already follows its own mark or one of its parts' gets none.
bool cc_sld_stmt_mark(Cc& c, const StmtNode* stmt, SldRecord* record,
                      const StmtNode* owner = nullptr);
bool cc_sld_expr_mark(Cc& c, const ExprNode* expr, SldRecord* record, const StmtNode* owner);
bool cc_sld_fexit_mark(Cc& c, int line, int col, SldRecord* record);
bool cc_sld_queue_symbol(Cc& c, const SymbolRecord* sym, SldRecord* record);
// Writes the line(s) of one record.
void cc_sld_stmt(Cc& c, const SldRecord& record);
void cc_sld_fstart(Cc& c, const SymbolRecord* fn, int line, int col);
void cc_sld_fend(Cc& c, const SymbolRecord* fn, int line);
void cc_sld_symbols(Cc& c);

}  // namespace ccomp
