// The code generator's text goes through the assembly output layer: whole instruction lines
// end the open line first; local labels stay open so the next instruction shares their line.
#include <cstdarg>

#include "ccomp/cg.h"
#include "ccomp/output.h"

namespace ccomp {

void cg_end_line(Cg& g) { cc_end_line(g.c); }

// The last character decides the line state: a trailing newline clears the open line's length and
// continuation, anything else marks the line open. Empty text returns first, since back() needs a
// character.
void cg_text(Cg& g, const std::string& text) {
    if (text.empty()) return;
    cc_out_text(g.c, text);
    if (text.back() == '\n') {
        g.c.output.open_len = 0;
        g.c.output.cont = 0;
    } else {
        cc_mark_line_open(g.c);
    }
}

void cg_printf(Cg& g, const char* format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n <= 0) return;
    // vsnprintf returns the length the full text would need, so a result of 1500 is cut to the
    // 1023 characters that fit before the terminator.
    size_t len = static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1;
    cg_text(g, std::string(buf, len));
}

void cg_label(Cg& g, unsigned label) { cc_out_label(g.c, label); }

// Borrows the output buffer as scratch: putconst appends there, then the new tail is copied and
// cut off again, so the text is returned without staying in the output.
std::string cg_const_text(Cg& g, const ExprNode* e) {
    size_t at = g.c.out.size();
    putconst(g.c, e);
    std::string s = g.c.out.substr(at);
    g.c.out.resize(at);
    return s;
}

void cg_const(Cg& g, const ExprNode* e) { cg_text(g, cg_const_text(g, e)); }

namespace {

void report_fault(Cg& g, std::string what) {
    const InsnRecord* r = g.put;
    // A statement on the record wins over its expression even when it has no position; then the
    // current statement is tried, and last the report line.
    const SourcePosition* pos = r && r->stmt ? r->stmt->pos : r && r->expr ? r->expr->pos : nullptr;
    if (!pos && g.stmt) pos = g.stmt->pos;
    // Strips a leading arrow as well as blanks, so "-> bad mode" is reported as "bad mode"; text
    // made of nothing else becomes "unknown".
    const size_t from = what.find_first_not_of(" \t\n->");
    const size_t to = what.find_last_not_of(" \t\n");
    what = from == std::string::npos ? std::string("unknown") : what.substr(from, to - from + 1);
    cc_codegen_fault(g.c, pos ? pos->line0 : g.c.report_line, what);
}

}  // namespace

void cg_fault(Cg& g, const std::string& text) {
    cg_text(g, text);
    report_fault(g, text);
}

void cg_invalid_mode(Cg& g, const char* where, const AddrMode* p, int size) {
    cc_end_line(g.c);
    const std::string mode = cc_amode_text(p, size);
    cc_out_invalid_mode(g.c, where, mode);
    report_fault(g, std::string(where) + " " + mode);
}

void cg_op_error_block(Cg& g, const InsnRecord* rec) {
    cc_end_line(g.c);
    std::string mode = rec->op1 ? cc_amode_text(rec->op1, rec->size) : std::string();
    size_t at = g.c.out.size();
    cc_dump_op_error(g.c, rec->error, rec->stmt ? rec->stmt->pos : nullptr,
                     rec->op1 ? &mode : nullptr, rec->size);
    if (g.c.out.size() > at && g.c.out.back() != '\n') cc_mark_line_open(g.c);
    const char* name = cc_op_error_name(rec->error);
    report_fault(g, name ? std::string(name) : "error " + std::to_string(rec->error));
}

void cg_source_lines(Cg& g, const InsnRecord* rec) {
    const SourcePosition* pos = rec->stmt ? rec->stmt->pos : nullptr;
    // Unlike in report_fault, a statement without a position still falls back to the expression's.
    if (!pos && rec->expr) pos = rec->expr->pos;
    cc_out_source_lines(g.c, pos);
}

}  // namespace ccomp
