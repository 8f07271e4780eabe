/*
 * Formats debug records as text lines, one writer per record kind, straight into the caller's
 * TextOut. The form picks the second letter of the line and, where the two layouts differ, whether
 * the segment is printed. Statement and function-exit records share c_point, function start and
 * end share c_func, and only their letter differs. No state is kept between calls, so the order of
 * the records is the caller's.
 */
#include "util/debugrec.h"

#include "util/recline.h"

namespace kit {

namespace {
// Expands to two arguments, the precision and the pointer that "%.*s" takes, so a view needs no
// terminating NUL. The argument is evaluated twice, so pass a plain field.
#define SV(s) static_cast<int>((s).size()), (s).data()

// The enumerators' values are the letters themselves, so the cast yields 'X' or 'Y' without a
// table.
char tag(DbgForm form) { return static_cast<char>(form); }
}  // namespace

void dbg_write_module(TextOut& out, DbgForm form, const DbgModule& r) {
    out.printf("S%c:%c:M:%.*s$%.*s\n", tag(form), r.kind, SV(r.module), SV(r.path));
}

void dbg_write_asm_line(TextOut& out, DbgForm form, const DbgAsmLine& r) {
    RecLine l(out);
    l.str(form == DbgForm::SX ? "SX:A:X:" : "SY:A:X:").str(r.module).chr(':').dec(r.line);
    if (form != DbgForm::SX) l.chr(':').str(r.segment);
    l.chr(':').hex(r.address).chr('\n').end();
}

void dbg_write_asm_fstart(TextOut& out, DbgForm form, const DbgAsmFunc& r) {
    if (form == DbgForm::SX)
        out.printf("SX:A:F:%.*s:%.*s:%X:%d\n", SV(r.module), SV(r.name), r.address, r.line);
    else
        out.printf("SY:A:F:%.*s:%.*s:%.*s:%8.8X:%d\n", SV(r.module), SV(r.segment), SV(r.name),
                   r.address, r.line);
}

// The SY offset is unpadded here, unlike in the start record: 0x1A prints as "1A", where
// dbg_write_asm_fstart prints "0000001A".
void dbg_write_asm_fend(TextOut& out, DbgForm form, const DbgAsmFunc& r) {
    if (form == DbgForm::SX)
        out.printf("SX:A:E:%.*s:%.*s:%X:%d\n", SV(r.module), SV(r.name), r.address, r.line);
    else
        out.printf("SY:A:E:%.*s:%.*s:%.*s:%X:%d\n", SV(r.module), SV(r.segment), SV(r.name),
                   r.address, r.line);
}

static void c_point(TextOut& out, DbgForm form, char letter, const DbgCPoint& r) {
    if (form == DbgForm::SX)
        out.printf("SX:C:%c:%.*s:%d:%d:%X\n", letter, SV(r.module), r.first, r.second, r.address);
    else
        out.printf("SY:C:%c:%.*s:%d:%d:%.*s:%X\n", letter, SV(r.module), r.first, r.second,
                   SV(r.segment), r.address);
}

void dbg_write_c_stmt(TextOut& out, DbgForm form, const DbgCPoint& r) {
    c_point(out, form, 'X', r);
}
void dbg_write_c_fexit(TextOut& out, DbgForm form, const DbgCPoint& r) {
    c_point(out, form, 'Z', r);
}

void dbg_write_c_block(TextOut& out, DbgForm form, const DbgCBlock& r) {
    out.printf("S%c:C:B:%.*s$%d$%c$%d$%8.8X\n", tag(form), SV(r.file), r.block, r.kind, r.value,
               r.address);
}

void dbg_write_c_sym(TextOut& out, DbgForm form, const DbgCSym& r) {
    // No newline is added: r.rest must bring it, or the next record continues on this line.
    out.printf("S%c:C:S:%c:%.*s:%.*s:%.*s:%8.8X:%.*s", tag(form), r.kind, SV(r.module),
               SV(r.segment), SV(r.symbol), r.value, SV(r.rest));
}

void dbg_write_c_sym_other(TextOut& out, DbgForm form, const DbgCSymOther& r) {
    // An empty entry yields a blank kind and no rest. The length test also keeps substr(2) from
    // throwing on a one-character entry.
    char kind = r.entry.empty() ? ' ' : r.entry[0];
    std::string_view rest = r.entry.size() > 2 ? r.entry.substr(2) : std::string_view();
    // As "%.*s" prints them: up to a NUL.
    auto text = [](std::string_view t) { return t.substr(0, t.find('\0')); };
    RecLine l(out);
    l.chr('S').chr(tag(form)).str(":C:S:").chr(kind).chr(':').str(text(r.module)).chr(':');
    l.str(text(rest)).end();
}

void dbg_write_c_type(TextOut& out, DbgForm form, std::string_view text) {
    out.printf("S%c:C:T:%.*s", tag(form), SV(text));
}

// Addresses are padded to eight digits in both forms, whereas c_point leaves them unpadded.
static void c_func(TextOut& out, DbgForm form, char letter, const DbgCFunc& r) {
    if (form == DbgForm::SX)
        out.printf("SX:C:%c:%.*s:%.*s:%8.8X:%d\n", letter, SV(r.module), SV(r.symbol), r.address,
                   r.line);
    else
        out.printf("SY:C:%c:%.*s:%.*s:%.*s:%8.8X:%d\n", letter, SV(r.module), SV(r.segment),
                   SV(r.symbol), r.address, r.line);
}

void dbg_write_c_fstart(TextOut& out, DbgForm form, const DbgCFunc& r) {
    c_func(out, form, 'F', r);
}
void dbg_write_c_fend(TextOut& out, DbgForm form, const DbgCFunc& r) { c_func(out, form, 'E', r); }

void dbg_write_c_start(TextOut& out, std::string_view name) {
    if (name.empty()) name = "start";
    out.printf("SX:C:s:%.*s\n", SV(name));
}

}  // namespace kit
