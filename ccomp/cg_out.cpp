// Line writer, constant text and diagnostic blocks of the code generator's output. The text
// goes into Cc::out.
#include <cstdarg>
#include <cstring>

#include "ccomp/cg.h"

namespace ccomp {

void cg_end_line(Cg& g) {
    if (g.line_open) g.c.out += '\n';
    g.line_open = false;
}

void cg_text(Cg& g, const std::string& text) {
    if (text.empty()) return;
    g.c.out += text;
    g.line_open = text.back() != '\n';
}

void cg_printf(Cg& g, const char* format, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n < 0) return;
    size_t len = static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1;
    if (len == 0) return;
    g.c.out.append(buf, len);
    g.line_open = buf[len - 1] != '\n';
}

void cg_label(Cg& g, unsigned label) {
    cg_end_line(g);
    cg_printf(g, "_%u:", label);
    g.line_open = true;
}

namespace {

std::string name_text(const ExprNode* e) {
    const char* n = e->name ? e->name : (e->sym && e->sym->name ? e->sym->name : "");
    if (e->sym && e->sym->nomangle) return n;
    if (n[0] == '.') return std::string(n + 1);
    return std::string("_") + n;
}

void const_text(std::string& s, const ExprNode* e, int depth) {
    char buf[32];
    if (!e || depth > 64) {
        s += "?";
        return;
    }
    switch (e->op) {
    case OP_ICONST:
    case OP_FRAME:
        std::snprintf(buf, sizeof buf, "%d", e->value);
        s += buf;
        return;
    case OP_FCONST:
        std::snprintf(buf, sizeof buf, "$%8.8X", cc_float_bits(e->fvalue));
        s += buf;
        return;
    case OP_LABEL:
        std::snprintf(buf, sizeof buf, "_%d", e->value);
        s += buf;
        return;
    case OP_GLOBAL:
    case OP_RAWNAME:
        s += name_text(e);
        return;
    case OP_ADD:
        const_text(s, e->left, depth + 1);
        if (e->right && e->right->op == OP_ICONST && e->right->value < 0) {
            std::snprintf(buf, sizeof buf, "-%u", 0u - static_cast<uint32_t>(e->right->value));
            s += buf;
            return;
        }
        s += "+";
        const_text(s, e->right, depth + 1);
        return;
    case OP_SUB:
        const_text(s, e->left, depth + 1);
        s += "-";
        const_text(s, e->right, depth + 1);
        return;
    case OP_NEG:
        s += "-";
        const_text(s, e->left, depth + 1);
        return;
    default:
        s += "?";
        return;
    }
}

}  // namespace

std::string cg_const_text(const ExprNode* e) {
    std::string s;
    const_text(s, e, 0);
    return s;
}

void cg_const(Cg& g, const ExprNode* e) { cg_text(g, cg_const_text(e)); }

void cg_invalid_mode(Cg& g, const char* where, const AddrMode* p, int size) {
    cg_end_line(g);
    cg_printf(g, "\n-INVALID MODE in:'%s':", where);
    cg_text(g, cc_amode_text(p, size));
    cg_text(g, "\n");
}

void cg_op_error_block(Cg& g, const InsnRecord* rec) {
    static constexpr const char* kNames[] = {
        "g_longload", "g_value", "g_deref", "g_asop8:logic", "g_asop16:logic", "g_fcall:1",
        "unbalanced X allocation", "unbalanced U allocation", "unbalanced Y allocation",
        "unbalanced A allocation", "unbalanced B allocation"};
    cg_end_line(g);
    cg_text(g, "\n-- OP_ERROR");
    if (rec->error >= 4000 && rec->error <= 4010) cg_printf(g, "\n; '%s'", kNames[rec->error - 4000]);
    else cg_printf(g, "\n; error num: %d", rec->error);
    if (rec->stmt && rec->stmt->pos) cg_printf(g, "\n; Statement at (%d,%d)", rec->stmt->pos->line0, rec->stmt->pos->col0);
    else cg_text(g, "\n;No statement information\n");
    if (rec->op1) cg_text(g, "\n; Address mode information: " + cc_amode_text(rec->op1, rec->size));
    else cg_text(g, "\n;No address mode information\n");
    cg_text(g, "\n");
}

void cg_source_lines(Cg&, const InsnRecord*) {}

}  // namespace ccomp
