// Assembly text conventions: line state, segments, names, constants, data, strings, comments.
#include "ccomp/output.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "ccomp/sld.h"

namespace ccomp {

namespace {

// Formats into a buffer of kOutLineMax characters plus the terminator. vsnprintf returns the
// length it wanted to write, not the length it stored, so the result is clamped to the buffer
// before the string is built. Longer text is cut without notice, and a formatting error gives an
// empty string.
std::string vformat_bounded(const char* format, va_list ap) {
    char buf[kOutLineMax + 1];
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    if (n < 0) return {};
    return std::string(
        buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

std::string hex(uint32_t v) { return kit::format("$%X", v); }

}  // namespace

// ---- line writers ---------------------------------------------------------------------------

void cc_end_line(Cc& c) {
    // A nonzero open_len means text was written without its newline yet. Clearing cont as well
    // makes the next FCB or FDB value start a fresh directive instead of joining the old one.
    if (c.output.open_len > 0) c.out += '\n';
    c.output.open_len = 0;
    c.output.cont = 0;
}

// 100 is above the limits of 60 and 64 that the FCB and FDB writers test, so no data joins this
// line, and the next cc_end_line still writes a newline.
void cc_mark_line_open(Cc& c) { c.output.open_len = 100; }

// Appends raw text and leaves open_len alone. Callers that begin a new line this way must call
// cc_end_line first, and must supply their own newline.
void cc_out_text(Cc& c, std::string_view text) { c.out.append(text); }

// Sends the buffered text to the file once it reaches 256 KiB (1 << 18 bytes), or at any size when
// `everything` is set. With no file the text simply stays in c.out.
void cc_out_drain(Cc& c, bool everything) {
    constexpr size_t kDrainBytes = 1 << 18;
    if (!c.out_file || (!everything && c.out.size() < kDrainBytes)) return;
    // Cleared so that a short write that sets no errno is reported as EIO rather than as some
    // stale earlier value. Only the first failure is kept in out_error.
    errno = 0;
    if (std::fwrite(c.out.data(), 1, c.out.size(), c.out_file) != c.out.size() && !c.out_error)
        c.out_error = errno ? errno : EIO;
    // The buffer is emptied even after a failed write, so out_error is the only trace of the lost
    // text.
    c.out.clear();
}

// Unlike cc_out_line this neither closes the open line nor cuts long text, and it leaves open_len
// unchanged.
void cc_out_printf(Cc& c, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    char buf[1024];
    va_list copy;
    // The first vsnprintf uses up `ap`, so the second pass for long text needs its own copy of the
    // arguments.
    va_copy(copy, ap);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    // A result equal to the buffer size is already too long because the terminator needs a byte:
    // 1023 characters fit, 1024 take the second pass with a string of 1025.
    if (n >= static_cast<int>(sizeof buf)) {
        std::string big(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, copy);
        big.resize(static_cast<size_t>(n));
        c.out += big;
    } else if (n > 0) {
        c.out.append(buf, static_cast<size_t>(n));
    }
    va_end(copy);
    va_end(ap);
}

// Closes the previous line, then writes the new one without a newline; the next line writer adds
// it. cc_end_line has set cont to 0, so a following FCB or FDB value goes on a line of its own.
void cc_out_line(Cc& c, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string text = vformat_bounded(format, ap);
    va_end(ap);
    cc_end_line(c);
    c.out += text;
    c.output.open_len = 100;
}

void cc_out_line_nonempty(Cc& c, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string text = vformat_bounded(format, ap);
    va_end(ap);
    // Empty text returns before cc_end_line, so the previous line stays open and can still be
    // continued.
    if (text.empty()) return;
    cc_end_line(c);
    c.out += text;
    c.output.open_len = 100;
}

void cc_out_label(Cc& c, unsigned label) { cc_out_line(c, "_%u:", label); }

void cc_out_data_label(Cc& c, const SymbolRecord* sym) {
    cc_out_line(c, "%s", cc_data_label(sym).c_str());
}

// Goes through cc_out_printf so that a long path is not cut at kOutLineMax. The newline is part of
// the text and open_len stays 0, so the next writer adds no second one.
void cc_out_file_directive(Cc& c, const std::string& path) {
    cc_end_line(c);
    cc_out_printf(c, "\tFILE\t\"%s\"\n", path.c_str());
}

// ---- names ----------------------------------------------------------------------------------

std::string cc_asm_name(const char* name, bool nomangle) {
    if (!name) return "_";
    std::string r;
    // An unmangled name is used as it stands, a leading dot is dropped with no underscore added,
    // and other names get an underscore: ".foo" becomes "foo", "foo" becomes "_foo".
    if (nomangle)
        r = name;
    else if (name[0] == '.')
        r = name + 1;
    else
        r = std::string("_") + name;
    // The limit applies after the underscore is added, so names must differ within the first
    // kAsmNameMax characters of the final form to stay distinct.
    if (r.size() > static_cast<size_t>(kAsmNameMax)) r.resize(kAsmNameMax);
    return r;
}

std::string cc_asm_name(const SymbolRecord* sym) { return cc_asm_name(sym->name, sym->nomangle); }

// A global is labelled by name. For other storage classes `value` must already hold a label
// number, so 12 gives "_12:". The trailing tab lets a directive follow on the same line.
std::string cc_data_label(const SymbolRecord* sym) {
    if (sym->sclass == SC_GLOBAL) return cc_asm_name(sym) + ":\t";
    return kit::format("_%u:\t", static_cast<unsigned>(sym->value));
}

// ---- header and segments --------------------------------------------------------------------

void cc_out_header(Cc& c) {
    cc_out_printf(c, "* %s - Valdor Cross C compiler (V %s)\n", "DORN12", "2.2.4a");
    cc_out_text(c,
                c.opt.no_promotion ? "* No integer promotion\n" : "* Standard integer promotion\n");
    std::string o = "* optimization:";
    if (c.opt.speed) o += " -Osp";
    if (c.opt.size) o += " -Osi";
    if (c.opt.peephole) o += " -Op";
    if (c.opt.remove_dead) o += " -Ordc";
    if (!c.opt.speed && !c.opt.size && !c.opt.peephole && !c.opt.remove_dead) o += " None";
    cc_out_text(c, o + "\n");
    if (c.opt.debug) cc_out_text(c, "* -g option supplied\n");
    cc_out_text(c, "* Default Code generation: ");
    cc_out_text(c, cc_family(c) == kit::CpuFamily::kHcs12x  ? "HCS12X\n"
                   : cc_family(c) == kit::CpuFamily::kXgate ? "XGATE\n"
                                                            : "HCS12\n");
    // The assembler's instruction set follows: INCW, DECW and the XL/XH transfers are HCS12X only.
    if (cc_family(c) == kit::CpuFamily::kHcs12x) cc_out_text(c, "\tOPTION\tHCS12X\n");
    // Output state and segment state are reset before the default SEGMENT lines, so that `written`
    // records exactly the names announced below.
    c.output.frame_reg = "SP";
    c.output.push_depth = 0;
    c.output.open_len = 0;
    c.output.cont = 0;
    c.seg = Segments{};
    cc_out_text(c, "* Compiler Default segment names\n");
    cc_out_line(c, "\tSEGMENT\t%s", "text");
    c.seg.written[SEG_CODE] = "text";
    cc_out_line(c, "\tSEGMENT\t%s", "bss");
    c.seg.written[SEG_BSS] = "bss";
    cc_out_line(c, "\tSEGMENT\t%s", "data");
    c.seg.written[SEG_DATA] = "data";
    cc_out_line(c, "\tSEGMENT\t%s", "rodata");
    c.seg.written[SEG_RODATA] = "rodata";
    // The last directive written was for rodata, yet code is made current. That works because
    // cc_out_segment always writes its directive, and the first switch to data, rodata or bss sees
    // a different current kind and writes one too.
    c.seg.current = SEG_CODE;
}

void cc_out_segment(Cc& c) {
    cc_end_line(c);
    // The directive is written even if the segment has not changed. Any current kind other than
    // far code, data kinds included, falls back to the near code segment, so a far function needs
    // cc_set_far_code_segment just before this call.
    if (c.seg.current == SEG_FAR_CODE) {
        cc_out_line(c, "\tFARSEG\t%s", c.seg.far_code.c_str());
        c.seg.written[SEG_FAR_CODE] = c.seg.far_code;
    } else {
        cc_out_line(c, "\tSEGMENT\t%s", c.seg.code.c_str());
        c.seg.written[SEG_CODE] = c.seg.code;
        c.seg.current = SEG_CODE;
    }
}

namespace {

void switch_segment(Cc& c, int kind, const std::string& name) {
    // Both tests are needed. Going from data to rodata and back finds the data name unchanged but
    // the current kind different, so the directive is repeated; a new data name while data is
    // current also forces one.
    if (c.seg.current == kind && c.seg.written[kind] == name) return;
    cc_out_line(c, "\tSEGMENT\t%s", name.c_str());
    c.seg.written[kind] = name;
    c.seg.current = kind;
}

}  // namespace

void cc_out_data_segment(Cc& c) { switch_segment(c, SEG_DATA, c.seg.data); }
void cc_out_rodata_segment(Cc& c) { switch_segment(c, SEG_RODATA, c.seg.rodata); }
void cc_out_bss_segment(Cc& c) { switch_segment(c, SEG_BSS, c.seg.bss); }

// Only selects the segment and writes nothing; cc_out_segment must follow before code is emitted.
void cc_set_far_code_segment(Cc& c, const std::string& name) {
    c.seg.far_code = name;
    c.seg.current = SEG_FAR_CODE;
}
void cc_set_code_segment(Cc& c, const std::string& name) {
    c.seg.code = name;
    c.seg.current = SEG_CODE;
}
// The data, rodata and bss setters store a name without changing the current kind. The new name
// takes effect at the next matching cc_out_*_segment call, which finds that it differs from the
// one last written.
void cc_set_data_segment(Cc& c, const std::string& name) { c.seg.data = name; }
void cc_set_rodata_segment(Cc& c, const std::string& name) { c.seg.rodata = name; }
void cc_set_bss_segment(Cc& c, const std::string& name) { c.seg.bss = name; }
const std::string& cc_code_segment_name(const Cc& c) { return c.seg.code; }
const std::string& cc_far_code_segment_name(const Cc& c) { return c.seg.far_code; }

// ---- constants ------------------------------------------------------------------------------

namespace {

// Writes the operand text of a constant tree into `dest`; false for a node of no constant form.
bool const_text(const Cc& c, std::string& dest, const ExprNode* e, bool string_form, int depth) {
    // Bounds the recursion; a tree that is too deep fails like a node with no constant form. On
    // any failure `dest` may already hold the part written so far, such as the left operand and
    // its "+".
    if (depth > kMaxTreeDepth) return false;
    switch (e->op) {
        case OP_ICONST: {
            int32_t v = e->value;
            // Values from -9 to 9 print in decimal, the rest in hex. With a size other than 4, 10
            // gives "$0A", or "$000A" in string form, and -10 is masked to 16 bits and gives
            // "$FFF6"; with size 4 it gives "$FFFFFFF6".
            if (v > -10 && v < 10) {
                dest += kit::format("%d", v);
            } else if (e->size == 4) {
                // A 4-byte constant keeps its high word.
                dest += kit::format(string_form ? "$%8.8X" : "$%X", static_cast<uint32_t>(v));
            } else {
                dest += kit::format(string_form ? "$%2.4X" : "$%2.2X",
                                    static_cast<uint32_t>(v) & 0xFFFFu);
            }
            return true;
        }
        case OP_FCONST:
            dest += kit::format("$%X", cc_float_bits(e->fvalue));
            return true;
        case OP_LABEL:
            dest += kit::format("_%d", e->value);
            return true;
        case OP_GLOBAL:
            // The node's own name wins over the symbol's, but the nomangle flag comes only from
            // the symbol. With neither name the result is a bare "_".
            dest += cc_asm_name(e->name  ? e->name
                                : e->sym ? e->sym->name
                                         : "",
                                e->sym && e->sym->nomangle);
            return true;
        case OP_RAWNAME:
            dest += e->name ? e->name : "";
            return true;
        case OP_FRAME:
            // `value` is relative to the frame, so the locals and the bytes now pushed are added
            // to reach the operand offset: -4 with 10 bytes of locals and 2 pushed prints 8.
            // push_depth must be current when this runs.
            dest += kit::format("%d", e->value + c.locals_size + c.output.push_depth);
            return true;
        case OP_ADD:
        case OP_SUB:
            if (!e->left || !e->right) return false;
            if (!const_text(c, dest, e->left, string_form, depth + 1)) return false;
            dest += e->op == OP_ADD ? "+" : "-";
            return const_text(c, dest, e->right, string_form, depth + 1);
        case OP_NEG:
            if (!e->left) return false;
            dest += "-";
            return const_text(c, dest, e->left, string_form, depth + 1);
        default:
            return false;
    }
}

}  // namespace

void putconst(Cc& c, const ExprNode* node) {
    // A missing node leaves visible marker text in the assembly instead of raising an internal
    // error.
    if (!node) {
        c.out += " putconst(NULL) ";
        return;
    }
    std::string t;
    if (!const_text(c, t, node, false, 0)) {
        // The partial text goes out before the error is raised, so the output shows how far the
        // tree could be written.
        c.out += t;
        cc_internal_error(c, kCiNoConstant);
        return;
    }
    c.out += t;
}

void stringconst(Cc& c, std::string& dest, const ExprNode* node) {
    if (!node) {
        dest += " stringconst(NULL) ";
        return;
    }
    std::string t;
    bool ok = const_text(c, t, node, true, 0);
    // Appended whether or not the walk succeeded, so `dest` keeps the partial operand when the
    // error is raised.
    dest += t;
    if (!ok) cc_internal_error(c, kCiNoConstant);
}

// ---- data directives ------------------------------------------------------------------------

namespace {

// Operand text of a data word: the putconst form, but a 4-byte integer at its full width.
std::string data_text(Cc& c, const ExprNode* node) {
    if (!node) return " putconst(NULL) ";
    std::string t;
    if (!const_text(c, t, node, false, 0)) cc_internal_error(c, kCiNoConstant);
    return t;
}

}  // namespace

void cc_out_fcb(Cc& c, unsigned byte) {
    byte &= 0xFFu;
    // cont is 1 while an FCB line is open and 3 for an FDB line, so bytes and words never mix in
    // one directive. open_len is an estimate: it starts at 19 and grows by 4 per byte, which puts
    // at most 12 bytes on a line.
    if (c.output.cont == 1 && c.output.open_len > 0 && c.output.open_len < 60) {
        c.out += kit::format(",$%X", byte);
        c.output.open_len += 4;
        return;
    }
    cc_end_line(c);
    c.out += kit::format("\tFCB\t$%X", byte);
    c.output.open_len = 19;
    c.output.cont = 1;
}

namespace {

void fdb_text(Cc& c, const std::string& text) {
    // Words start at 21 and count 6 each whatever their real length, so a line holds up to 9
    // operands. A long symbolic operand makes the real line longer than open_len says.
    if (c.output.cont == 3 && c.output.open_len > 0 && c.output.open_len <= 64) {
        c.out += "," + text;
        c.output.open_len += 6;
        return;
    }
    cc_end_line(c);
    c.out += "\tFDB\t" + text;
    c.output.open_len = 21;
    c.output.cont = 3;
}

}  // namespace

void cc_out_fdb(Cc& c, const ExprNode* node) { fdb_text(c, data_text(c, node)); }

void cc_out_fdb_value(Cc& c, unsigned word) { fdb_text(c, hex(word & 0xFFFFu)); }

// Writes the high word first: 0x12345678 gives "$1234,$5678". Setting cont to 3 lets later FDB
// words join this line, while each further call here starts a new one.
void cc_out_long_words(Cc& c, uint32_t value) {
    cc_end_line(c);
    c.out += kit::format(" fdb $%X,$%X", value >> 16, value & 0xFFFFu);
    c.output.open_len = 25;
    c.output.cont = 3;
}

void cc_out_long_words_float(Cc& c, double value) {
    cc_out_long_words(c, cc_float_bits(value));
    // Stops later FDB words from being appended to the float. open_len stays nonzero, so the line
    // still gets its newline.
    c.output.cont = 0;
}

void cc_out_fqb(Cc& c, const ExprNode* node) {
    cc_out_line(c, "\tFQB\t%s", data_text(c, node).c_str());
}
void cc_out_fqb_value(Cc& c, uint32_t value) { cc_out_line(c, "\tFQB\t$%X", value); }
void cc_out_fqb_float(Cc& c, double value) { cc_out_fqb_value(c, cc_float_bits(value)); }

// The label gets a line of its own and the FQB goes beneath it, because both go through
// cc_out_line. The labelled FDB and FCB writers put label and directive on one line instead.
void cc_out_labeled_fqb(Cc& c, const SymbolRecord* sym, const ExprNode* node) {
    cc_out_data_label(c, sym);
    cc_out_fqb(c, node);
}
void cc_out_labeled_fqb_value(Cc& c, const SymbolRecord* sym, uint32_t value) {
    cc_out_data_label(c, sym);
    cc_out_fqb_value(c, value);
}

void cc_out_fdb_line(Cc& c, const ExprNode* node) {
    cc_out_line(c, "\tFDB\t%s", data_text(c, node).c_str());
}
void cc_out_fdb_line_value(Cc& c, unsigned value) { cc_out_line(c, "\tFDB\t$%X", value & 0xFFFFu); }

void cc_out_labeled_fdb(Cc& c, const SymbolRecord* sym, const ExprNode* node) {
    cc_out_line(c, "%s\tFDB\t%s", cc_data_label(sym).c_str(), data_text(c, node).c_str());
}
void cc_out_labeled_fdb_value(Cc& c, const SymbolRecord* sym, unsigned value) {
    cc_out_line(c, "%s\tFDB\t\t$%X", cc_data_label(sym).c_str(), value & 0xFFFFu);
}

void cc_out_fcb_line(Cc& c, const ExprNode* node) {
    cc_out_line(c, "\tFCB\t%s", data_text(c, node).c_str());
}
void cc_out_fcb_line_value(Cc& c, unsigned value) { cc_out_line(c, "\tFCB\t$%X", value & 0xFFu); }

void cc_out_labeled_fcb(Cc& c, const SymbolRecord* sym, const ExprNode* node) {
    cc_out_line(c, "%sFCB\t%s", cc_data_label(sym).c_str(), data_text(c, node).c_str());
}
void cc_out_labeled_fcb_value(Cc& c, const SymbolRecord* sym, unsigned value) {
    cc_out_line(c, "%sFCB\t$%X", cc_data_label(sym).c_str(), value & 0xFFu);
}

void cc_out_rmb(Cc& c, SymbolRecord* sym, int alignment) {
    if (sym->is_const)
        cc_out_rodata_segment(c);
    else
        cc_out_bss_segment(c);
    cc_sld_global_sym(c, sym);
    // Alignment comes before the label so that the label takes the aligned address.
    if (alignment > 1) cc_out_line(c, "\tALIGN\t%d", alignment);
    // A missing type or a size that is not positive reserves 0 bytes, but the label is still
    // defined.
    int size = sym->type && sym->type->size > 0 ? sym->type->size : 0;
    cc_out_line(c, "%sRMB\t$%X", cc_data_label(sym).c_str(), static_cast<unsigned>(size));
}

void cc_out_export(Cc& c, const SymbolRecord* sym) {
    cc_end_line(c);
    int size = sym->type ? sym->type->size : 0;
    cc_out_printf(c, "\tEXPORT\t%s\t[%c,%d]\n", cc_asm_name(sym).c_str(), sym->is_const ? 'a' : 'r',
                  size);
}

// ---- functions ------------------------------------------------------------------------------

void cc_dump_symbol(Cc& c, const SymbolRecord* sym) {
    // Same sum as for an OP_FRAME operand. A value of 2 with 6 bytes of locals and nothing pushed
    // prints as 8, and the raw 2 follows in parentheses.
    int operand = sym->value + c.locals_size + c.output.push_depth;
    const char* reg = c.output.frame_reg.c_str();
    bool aggregate = sym->type && (sym->type->kind == TK_STRUCT || sym->type->kind == TK_UNION);
    if (aggregate)
        cc_out_printf(c, "\n;\t\tstruct/union '%s' at %d,%s", sym->name, operand, reg);
    else
        cc_out_printf(c, "\n;\t\t'%s' at %d,%s", sym->name, operand, reg);
    cc_out_printf(c, " (Value: %d,%s)", sym->value, reg);
    // Lists direct members only; nested aggregates are not expanded, and each member shows its own
    // value without the frame adjustment.
    if (aggregate)
        for (const SymbolRecord* m = sym->type->members.first; m; m = m->next)
            cc_out_printf(c, "\n;\t\t\t.'%s' (Value: %d,%s)", m->name ? m->name : "", m->value,
                          reg);
}

void cc_out_function_head(Cc& c, SymbolRecord* fn) {
    if (c.opt.dump) {
        // Operand offsets at or above the frame size are parameters, below it locals.
        cc_end_line(c);
        bool first = true;
        for (const SymbolRecord* p : c.func_params) {
            // Parameters have values of 0 and up and locals have negative ones; entries on the
            // wrong side and statics are left out. The heading is printed with the first entry
            // that passes, so an empty list has none.
            if (p->sclass == SC_STATIC || p->value < 0) continue;
            if (first) cc_out_text(c, ";\tparameters:");
            first = false;
            cc_dump_symbol(c, p);
        }
        first = true;
        for (const SymbolRecord* l : c.func_locals) {
            if (l->sclass == SC_STATIC || l->value >= 0) continue;
            if (first) cc_out_text(c, "\n;\tlocals:");
            first = false;
            cc_dump_symbol(c, l);
        }
        if (c.output.scratch_size != 0)
            cc_out_printf(c, "\n;\tTotal scratch space: %d (bytes)", c.output.scratch_size);
    }
    cc_end_line(c);
    // The dump text starts its lines with a newline and never marks them open, so cc_end_line does
    // nothing after it and this newline ends the last one. Without a dump it leaves an empty line.
    cc_out_text(c, "\n");
    // The function's own segment wins; otherwise the far or near name now in force is used. A
    // function with segment_given set goes out under FARSEG even if it is not far.
    std::string seg = fn->segment ? fn->segment : (fn->far ? c.seg.far_code : c.seg.code);
    if (fn->far || fn->segment_given)
        cc_set_far_code_segment(c, seg);
    else
        cc_set_code_segment(c, seg);
    cc_out_segment(c);
    // cc_out_segment leaves its line open, and cc_out_text below does not close it.
    cc_end_line(c);
    if (c.opt.debug) cc_out_text(c, "\n\tNOP\n");
    if (fn->sclass == SC_GLOBAL) cc_out_export(c, fn);
    cc_out_text(c, cc_asm_name(fn) + ":\n");
    c.output.open_len = 100;
}

void cc_out_function_end(Cc& c, const SymbolRecord* fn) {
    if (!c.opt.dump) return;
    cc_end_line(c);
    cc_out_printf(c, "; end of function:'%s'\n", fn->name);
}

// ---- string literals ------------------------------------------------------------------------

int cc_add_string(Cc& c, const char* bytes, int length, SymbolRecord* owner) {
    // Returns the label of the literal. Literals without an owner are looked up by bytes and
    // length, so embedded zeros count and equal text gets the same label; an owned literal always
    // gets a new one.
    if (length < 0) length = 0;
    // Literals owned by a __func__ symbol may never be written: they are not shared.
    const std::string_view key(bytes, static_cast<size_t>(length));
    if (!owner) {
        const auto found = c.output.shared.find(key);
        if (found != c.output.shared.end()) return found->second;
    }
    // The count is raised only while the two allocations run, so an early exit added between these
    // lines would have to restore it.
    ++c.global_count;
    StringLiteral* e = cc_new<StringLiteral>(c);
    char* copy = static_cast<char*>(cc_alloc(c, static_cast<size_t>(length) + 1));
    --c.global_count;
    if (length > 0) std::memcpy(copy, bytes, static_cast<size_t>(length));
    copy[length] = 0;
    *e = StringLiteral{c.output.pool, copy, c.label_counter++, length, owner};
    // New literals go to the front of the list, so cc_flush_strings writes the latest first.
    c.output.pool = e;
    // The key views the stored copy, not the caller's bytes, so it does not depend on how long the
    // caller's buffer lives.
    if (!owner) c.output.shared.emplace(std::string_view(copy, key.size()), e->label);
    return e->label;
}

// Builds the quoted form of a literal. Bytes outside the plain set and the escapes below, such as
// quotes, backslashes or an embedded zero, make it return false; `escaped` then holds only a
// prefix and must not be used.
bool cc_escape_fcs(const char* bytes, int length, std::string& escaped) {
    escaped.clear();
    for (int i = 0; i < length; ++i) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
            b == ' ' || b == '%' || b == ',' || b == '-' || b == '.' || b == '_') {
            escaped += static_cast<char>(b);
            continue;
        }
        switch (b) {
            case 4:
                escaped += "\\d";
                break;
            case 8:
                escaped += "\\b";
                break;
            case 10:
                escaped += "\\n";
                break;
            case 11:
                escaped += "\\t";
                break;
            case 12:
                escaped += "\\f";
                break;
            case 13:
                escaped += "\\r";
                break;
            default:
                return false;
        }
    }
    return true;
}

void cc_out_string(Cc& c, int label, const char* bytes, int length) {
    if (length > kStringMax) {
        cc_end_line(c);
        cc_out_printf(c, "CI100000 label/str/size:\t\"%d %.*s %d\"", label, length, bytes, length);
        c.output.open_len = 100;
        cc_internal_error(c, kCiLongString);
        return;
    }
    // An empty literal still needs storage, so it becomes its label and a single zero byte.
    if (length == 0) {
        if (label > 0) cc_out_line(c, "_%u: ", static_cast<unsigned>(label));
        cc_out_fcb(c, 0);
        return;
    }
    // The 24 spare characters in the test below cover the label, the directive and the quotes: a
    // ten-digit label needs 19. Without that test cc_out_line would cut the text and lose the
    // closing quote.
    std::string text;
    // The quoted form must fit one output line; otherwise the bytes go out as FCB values.
    if (cc_escape_fcs(bytes, length, text) &&
        text.size() + 24 <= static_cast<size_t>(kOutLineMax)) {
        if (label > 0)
            cc_out_line(c, "_%u:\tFCS\t\"%s\"", static_cast<unsigned>(label), text.c_str());
        else
            cc_out_line(c, "\tFCS\t\"%s\"", text.c_str());
        // FCS is given only the text, so the terminating zero follows as a separate directive.
        cc_out_line(c, "\tFCB\t0");
        return;
    }
    if (label > 0) cc_out_line(c, "_%u: ", static_cast<unsigned>(label));
    // The label line has set cont to 0, so the first byte opens a new FCB line and the rest are
    // packed onto it and its successors. Without a label, bytes may join an FCB line that is
    // already open.
    for (int i = 0; i < length; ++i) cc_out_fcb(c, static_cast<unsigned char>(bytes[i]));
    cc_out_fcb(c, 0);
}

void cc_flush_strings(Cc& c) {
    if (!c.output.pool) {
        cc_end_line(c);
        return;
    }
    // Forces a newline before whatever cc_out_line writes next, even if the text so far was
    // written without updating open_len.
    cc_mark_line_open(c);
    cc_out_rodata_segment(c);
    for (StringLiteral* e = c.output.pool; e; e = e->next) {
        // A literal with an owner is written only if the owner is marked used, so SF_USED must be
        // set before the flush; skipped entries are dropped with the pool.
        if (e->owner && !(e->owner->flags & SF_USED)) continue;
        cc_out_string(c, e->label, e->bytes, e->length);
    }
    // `shared` is kept, so an equal ownerless literal added later gets the label already written
    // and is not emitted twice.
    c.output.pool = nullptr;
}

// ---- source-line comments -------------------------------------------------------------------

void cc_out_source_lines_in(Cc& c, SourceText* text, int line) {
    if (!text) return;
    int n = text->written_upto + 1;
    for (; n <= line && text->has_line(n); ++n) {
        // Line n uses entry n - 1, and the vector grows only as lines are reached. A line already
        // marked is skipped but still counts as covered.
        if (text->written.size() < static_cast<size_t>(n)) text->written.resize(n, false);
        if (text->written[static_cast<size_t>(n) - 1]) continue;
        text->written[static_cast<size_t>(n) - 1] = true;
        std::string_view t = text->line(n);
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.remove_suffix(1);
        cc_out_line(c, "; %5d | %.*s", n, static_cast<int>(t.size()), t.data());
        // Draining inside the loop keeps the buffer from growing with a long run of source lines.
        cc_out_drain(c);
    }
    // n stops one past the last line handled, and the test keeps the mark from moving back when an
    // earlier line is requested.
    if (n - 1 > text->written_upto) text->written_upto = n - 1;
}

void cc_out_source_lines_to(Cc& c, int line) {
    cc_out_source_lines_in(c, cc_current_source_text(c), line);
}

void cc_out_source_lines(Cc& c, const SourcePosition* pos) {
    if (!pos) return;
    cc_out_source_lines_in(c, pos->text ? pos->text : cc_current_source_text(c), pos->line0);
}

// ---- diagnostic blocks ----------------------------------------------------------------------

void cc_out_invalid_mode(Cc& c, const char* where, const std::string& mode_text) {
    cc_out_printf(c, "-INVALID MODE in:'%s':%s\n", where, mode_text.c_str());
}

const char* cc_op_error_name(int error) {
    static constexpr const char* kNames[] = {"g_longload",
                                             "g_value",
                                             "g_deref",
                                             "g_asop8:logic",
                                             "g_asop16:logic",
                                             "g_fcall:1",
                                             "unbalanced X allocation",
                                             "unbalanced U allocation",
                                             "unbalanced Y allocation",
                                             "unbalanced A allocation",
                                             "unbalanced B allocation"};
    // The bounds match the eleven names above, so 4006 selects index 6, "unbalanced X allocation".
    // They must change together with the table. Other codes give nullptr, and cc_dump_op_error
    // then prints the number.
    if (error < 4000 || error > 4010) return nullptr;
    return kNames[error - 4000];
}

void cc_dump_op_error(Cc& c, int error, const SourcePosition* stmt, const std::string* mode_text,
                      int mode_size) {
    cc_out_text(c, "\n-- OP_ERROR");
    if (const char* name = cc_op_error_name(error))
        cc_out_printf(c, "\n; '%s'", name);
    else
        cc_out_printf(c, "\n; error num: %d", error);
    if (stmt) {
        std::string_view l;
        // Quotes the statement if its source line can be found, and otherwise prints only its
        // position.
        if (cc_find_source_line(stmt->text ? stmt->text : c.cur_source, stmt->line0, &l))
            cc_out_printf(c, "\n;(%d,%d)\t:'%.*s'", stmt->line0, stmt->col0,
                          static_cast<int>(l.size()), l.data());
        else
            cc_out_printf(c, "\n; Statement at (%d,%d)", stmt->line0, stmt->col0);
    } else {
        cc_out_text(c, "\n;No statement information\n");
    }
    if (!mode_text)
        cc_out_text(c, "\n;No address mode information\n");
    else
        cc_out_printf(c, "\n; Address mode information: %s %d", mode_text->c_str(), mode_size);
}

// ---- inline assembly arguments --------------------------------------------------------------

std::string cc_asm_arg_local(const Cc& c, int operand_offset) {
    // Prints the offset as given, without adding locals_size or push_depth, so the caller must
    // pass the final operand offset.
    return kit::format("%d,%s", operand_offset, c.output.frame_reg.c_str());
}
std::string cc_asm_arg_name(const char* name, bool nomangle) {
    // `name` must not be null. Unlike cc_asm_name, this neither strips a leading dot nor limits
    // the length.
    return kit::format(nomangle ? "%s" : "_%s", name);
}
std::string cc_asm_arg_const(int32_t value) {
    // Pads to two digits and keeps all 32 bits: 5 gives 0x05 and -1 gives 0xFFFFFFFF.
    return kit::format("0x%2.2X", static_cast<unsigned>(value));
}

}  // namespace ccomp
