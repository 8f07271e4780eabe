// Segments, linkage directives, FILE, function marks, ORG inside a segment and data directives.
#include <cstdlib>
#include <cstring>

#include "asm/text.h"
#include "toolchain/reloc_asm/reloc_asm.h"
#include "util/objrec.h"

namespace sel12 {

using kasm::AsmSymbol;

// Finds this program's record by the address of the core's section, not by name. A null result
// means no directive has switched to that section yet; sel_switch_section then creates the record,
// and the segment directives take it as not declared so far.
Segment* RelocAssembler::segment_of(const kasm::AsmSection* s) {
    for (auto& seg : segments_)
        if (seg->section == s) return seg.get();
    return nullptr;
}

// Hands the collected bytes to the segment's code text as one record and empties the buffer. With
// nothing pending it writes no record, so callers may flush at any time.
void RelocAssembler::flush_pending(Segment& seg) {
    if (seg.pending_count == 0) return;
    kit::obj_write_code(seg.code, seg.name, seg.pending, static_cast<size_t>(seg.pending_count));
    seg.pending_count = 0;
}

// Collects code bytes in groups of 16. The flush at 16 keeps pending_count below 16 on entry,
// which keeps the write inside the array. For example, 20 bytes give one full record and leave 4
// pending until the next flush.
void RelocAssembler::put_code_byte(uint8_t byte) {
    if (current_ == nullptr) return;
    current_->pending[current_->pending_count++] = byte;
    if (current_->pending_count == 16) flush_pending(*current_);
}

// Makes the named segment current, creating its record at first use. Each segment keeps its own
// location counter: loc_ is parked in the old record and loaded from the new one. Naming the
// current segment again changes no location, because the value just saved is read back.
void RelocAssembler::sel_switch_section(const char* name) {
    if (current_ != nullptr) {
        current_->saved = loc_;
        // A partly filled buffer is written out before the switch, so the segment's next bytes
        // start a new record.
        if (pass() == 1) flush_pending(*current_);
    }
    kasm::AsmSection* s = asm_section_find(name, true);
    Segment* seg = segment_of(s);
    if (seg == nullptr) {
        segments_.push_back(std::make_unique<Segment>());
        seg = segments_.back().get();
        seg->section = s;
        seg->name = name;
    }
    // current_ and current_section_ have to change together: eval_operand compares a symbol's
    // section with current_->section to tell a local branch target from one in another segment.
    current_ = seg;
    current_section_ = s;
    loc_ = seg->saved;
    // sel_dir_data matches a waiting label by location number alone, and two segments can reach
    // the same number, so no label may wait across a switch.
    asm_pending_label_clear();
}

// Takes every segment back to location 0 with no code, while the records and their far marks stay.
// It leaves loc_ and current_ alone: if a segment is still current, the next switch stores the old
// loc_ in it again.
void RelocAssembler::sel_sections_clear_locations() {
    for (auto& seg : segments_) {
        seg->saved = 0;
        seg->pending_count = 0;
        seg->code.clear();
    }
}

namespace {

// The run of letters, digits and '_' at p.
std::string segment_word(const char* p) {
    std::string name;
    while (kasm::is_ident_char(*p)) name += *p++;
    return name;
}

}  // namespace

std::string RelocAssembler::sel_segment_name_operand() {
    std::string name = segment_word(kasm::skip_space_tab(lx_.cursor));
    if (name.empty()) {
        asm_error("Directive needs a segment name");
        return name;
    }
    // The segment record keeps 126 characters; longer names would meet other names.
    if (name.size() >= static_cast<size_t>(kMaxSegmentName) - 1) {
        asm_errorf("Segment name '%s' is to long (max %d characters)", name.c_str(),
                   name.size() >= static_cast<size_t>(kMaxSegmentName) ? kMaxSegmentName
                                                                       : kMaxSegmentName - 2);
        // An empty name is the one failure sign the callers test, so a name that is too long ends
        // the directive just as a missing one does.
        name.clear();
    }
    return name;
}

// Opens or reopens a segment that is not far. When the name is refused, the segment current before
// the line stays current and receives the code that follows.
void RelocAssembler::sel_dir_segment() {
    const std::string name = sel_segment_name_operand();
    if (name.empty()) return;
    if (Segment* seg = segment_of(asm_section_find(name.c_str(), false)); seg && seg->far) {
        asm_errorf("Segment '%s' is already declared 'far'", name.c_str());
        return;
    }
    sel_switch_section(name.c_str());
}

void RelocAssembler::sel_dir_farseg() {
    const std::string name = sel_segment_name_operand();
    if (name.empty()) return;
    // This test has to come before the switch, which creates a missing record with far unset;
    // afterwards a new segment would look like one already declared without far.
    if (Segment* seg = segment_of(asm_section_find(name.c_str(), false)); seg && !seg->far) {
        asm_errorf("Unconsistent redefinition of segment '%s'", name.c_str());
        return;
    }
    sel_switch_section(name.c_str());
    current_->far = true;
}

void RelocAssembler::sel_dir_std_segment(int type) {
    switch (type) {
        case 1:
            sel_switch_section("text");
            break;
        case 2:
            sel_switch_section("data");
            break;
        case 4:
            sel_switch_section("bss");
            break;
        case 8:
            sel_switch_section("rodata");
            break;
        default:
            break;
    }
}

// Pass 1 (pass() == 0) only collects flags and reports nothing: a conflict replaces all flags with
// kSymMulti. Pass 2 turns that mark into an error and checks what could not be known before the
// whole source was read.
void RelocAssembler::sel_declare_symbol(const char* name, int kind) {
    AsmSymbol* s = asm_symbol_get(name);
    if (s == nullptr) return;
    if (pass() == 0) {
        if (kind == kasm::kSymExtern) {
            if (s->flags & (kasm::kSymDefined | kasm::kSymAbsolute)) {
                s->flags = kasm::kSymMulti;
                return;
            }
            // An imported symbol has no section, so base_of takes the symbol itself as its base
            // and differences fold only between uses of the same import.
            s->flags = (s->flags & ~kasm::kSymUndef) | kasm::kSymExtern;
            s->section = nullptr;
        } else if (kind == kasm::kSymGlobal || kind == 0x800) {
            s->flags |= kind;
        } else if (kind == kasm::kSymFuncEntry || kind == kasm::kSymFuncExit) {
            // A second entry or exit mark of the same kind for one symbol is a conflict.
            if (s->flags & kind)
                s->flags = kasm::kSymMulti;
            else
                s->flags |= kind;
        }
        return;
    }
    if (s->flags & kasm::kSymMulti) {
        asm_error("Illegal redeclaration");
        return;
    }
    switch (kind) {
        case kasm::kSymExtern:
            s->section = nullptr;
            break;
        case kasm::kSymGlobal:
            if (!(s->flags & kasm::kSymDefined) || !(s->flags & kasm::kSymGlobal))
                asm_error("Undefined global symbol");
            break;
        case kasm::kSymFuncEntry:
        case kasm::kSymFuncExit:
            if (!(s->flags & kind)) asm_error("Ambigious declaration");
            break;
        case 0x800:
            // Kind 0x800 stays undecided through pass 1. By now it is known whether the source
            // defines the symbol: if so it becomes global, otherwise an import.
            s->flags &= ~0x800;
            s->flags |= (s->flags & kasm::kSymDefined) ? kasm::kSymGlobal : kasm::kSymExtern;
            break;
        default:
            break;
    }
}

// Works through a comma-separated list of names. The first error ends the directive, but names
// declared before it keep their declaration.
void RelocAssembler::sel_dir_linkage(int kind) {
    if (label_present_) {
        label_by_directive_ = true;
        asm_error("Label not allowed");
        return;
    }
    const char* p = lx_.cursor;
    bool unsized = false;
    for (;;) {
        p = kasm::skip_space_tab(p);
        lx_.cursor = p;
        if (!asm_read_identifier()) {
            asm_error("Illegal name for global/extern");
            return;
        }
        p = lx_.cursor;
        char name[kasm::kMaxIdent + 1];
        std::memcpy(name, lx_.ident, sizeof name);
        AsmSymbol* s = asm_symbol_get(name);
        if (s == nullptr) return;
        // Checked in pass 2 only, because the constant may be defined further down than this line.
        if (pass() == 1 && (s->flags & kasm::kSymAbsolute)) {
            asm_error("Constant can't be exported");
            return;
        }
        sel_declare_symbol(name, kind);
        if (kind == kasm::kSymExtern) {
            // An import may carry a size: "name:4" sets elem_count to 4. The digits must be
            // followed by a blank or a comma, so "name:4x" is an error.
            if (*p == ':') {
                ++p;
                char* end = nullptr;
                const long size = std::strtol(p, &end, 10);
                if (end == p || !(kasm::is_blank(*end) || *end == ',')) {
                    asm_error("Integer constant expected");
                    return;
                }
                p = end;
                if (!(s->flags & kasm::kSymMulti)) s->elem_count = static_cast<int>(size);
            } else {
                if (!(s->flags & kasm::kSymMulti)) s->elem_count = 2;
                unsized = true;
            }
        }
        p = kasm::skip_space_tab(p);
        if (*p != ',') break;
        ++p;
    }
    lx_.cursor = p;
    // Given once per directive, however many of its names lack a size.
    if (unsized) asm_warning("Unsized import, word (2 bytes) assumed");
}

void RelocAssembler::sel_dir_file() {
    const char* p = kasm::skip_space_tab(lx_.cursor);
    if (kasm::is_blank(*p)) {
        asm_error("Directive needs a filename");
        return;
    }
    char path[kasm::kMaxPath + 64];
    kasm::copy_arg(path, p, sizeof path);
    if (pass() == 0) {
        // The -r option outranks the directive, and among several directives the first one counts.
        // Pass 2 recognises that first one by its global line and warns about the others.
        if (!opt_.real_source.empty() || !file_directive_.empty()) return;
        file_directive_ = path;
        file_directive_line_ = global_line_;
        c_mode_ = true;
        return;
    }
    if (!opt_.real_source.empty())
        asm_warning("Already defined from command line, this line is ignored");
    else if (global_line_ != file_directive_line_)
        asm_warningf("Defined (first) at line %d, this line is ignored", file_directive_line_);
}

// Mark 0 is the form with two names, entry and end symbol; the other marks flag one symbol as
// entry or exit.
void RelocAssembler::sel_dir_function(int mark) {
    asm_pending_label_clear();
    show_loc_ = false;
    // The two-name form waits for pass 2, when both symbols have their definitions even if they
    // stand further down. The single marks run in both passes, but only with the debug option.
    if (mark == 0 && pass() != 1) return;
    if (mark != 0 && !opt_.debug) return;
    const char* p = kasm::skip_space_tab(lx_.cursor);
    if (kasm::is_blank(*p)) {
        asm_error("Directive requires function name");
        return;
    }
    lx_.cursor = p;
    if (!asm_read_identifier()) {
        asm_error("Directive requires function name");
        return;
    }
    char name[kasm::kMaxIdent + 1];
    std::memcpy(name, lx_.ident, sizeof name);
    if (mark != 0) sel_declare_symbol(name, mark);
    AsmSymbol* s = asm_symbol_get(name);
    if (s == nullptr) return;
    // The file that defines the symbol names its module; a mark before the definition names one.
    if (s->module == nullptr) s->module = current_module();
    const auto undefined = [](const AsmSymbol* x) {
        return (x->flags & (kasm::kSymExtern | kasm::kSymUndef)) != 0 ||
               !(x->flags & kasm::kSymDefined);
    };
    if (mark == kasm::kSymFuncEntry) {
        if (undefined(s)) {
            if (pass() == 1) asm_errorf("Undefined entry symbol '%s'", name);
        } else {
            // The global flag makes write_reloc refer to the symbol by name in an RG record
            // instead of by segment and value.
            s->flags |= kasm::kSymGlobal;
        }
        return;
    }
    if (mark == kasm::kSymFuncExit) {
        if (undefined(s)) {
            if (pass() == 1) asm_errorf("Undefined exit symbol '%s'", name);
            return;
        }
        // The exit is the place of the mark itself, not the value of the named symbol.
        s->exit_value = loc_;
        s->exit_line = file_line();
        return;
    }
    p = kasm::skip_space_tab(lx_.cursor);
    if (*p != ',') {
        asm_error("Expected ',END_SYMBOL'");
        return;
    }
    lx_.cursor = kasm::skip_space_tab(p + 1);
    if (!asm_read_identifier()) {
        asm_error("Expected ',END_SYMBOL'");
        return;
    }
    AsmSymbol* e = asm_symbol_get(lx_.ident);
    if (e == nullptr) return;
    if (undefined(s)) {
        asm_errorf("Undefined function entry symbol '%s'", s->name);
        return;
    }
    if (undefined(e)) {
        asm_errorf("Undefined function exit symbol '%s'", e->name);
        return;
    }
    s->exit_value = e->value;
    s->exit_line = e->def_file_line;
    // The flags are set directly: sel_declare_symbol in pass 2 would reject entry and exit marks
    // that pass 1 did not record, and this form does nothing in pass 1.
    s->flags |= kasm::kSymFuncEntry | kasm::kSymFuncExit | kasm::kSymGlobal;
}

// ORG inside a segment: the location moves forward only; the gap is kept as zero bytes.
void RelocAssembler::sel_dir_org() {
    asm_pending_label_clear();
    kasm::ExprValue v;
    if (asm_eval_operand_expr(&v, true) != 0) return;
    if (v.forward_refs > 0) {
        asm_error("Forward reference");
        return;
    }
    // An origin equal to the present location is accepted and leaves no gap.
    if (v.value < loc_) {
        asm_error("New origin will overwrite in current segment");
        return;
    }
    if (static_cast<int64_t>(v.value) - loc_ > 0x1000000) {
        asm_error("Undetermined size for reservation of storage");
        return;
    }
    // Code records are written without an address, so the gap must be filled for later bytes to
    // keep their offsets. From location 0x10, ORG 0x14 writes four zero bytes. Pass 1 needs only
    // the new location.
    if (pass() == 1) {
        gap_bytes_ = true;
        while (loc_ < v.value) {
            output_byte(0);
            ++loc_;
        }
        gap_bytes_ = false;
    }
    loc_ = v.value;
    list_addr_ = static_cast<uint32_t>(v.value);
    // A label on the line gets the new origin, not the location before the gap.
    define_directive_label(v.value);
}

// FCB/FDB/FQB with relocatable values.
void RelocAssembler::sel_dir_data(int size) {
    const int32_t start = loc_;
    define_directive_label(start);
    int count = 0;
    for (;;) {
        kasm::ExprValue v;
        const char* c = lx_.cursor;
        // With no branch format and no probe index, eval_operand treats the value as a plain
        // operand and adds no probe delta to it.
        branch_format_ = -1;
        fields_.clear();
        operand_probe_ = -1;
        if (eval_operand(&c, &v, true) != 0) return;
        lx_.cursor = c;
        // eval_operand notes a relocatable value in fields_ for encode_line. Data writes its own
        // record below, so the note is dropped.
        fields_.clear();
        ++count;
        const int32_t x = v.value;
        if (size == 1) {
            // The range covers signed and unsigned bytes, so -128 and 255 both pass and 256 warns.
            // A relocatable value is not checked, since it is only the constant part and the
            // linker adds the rest.
            if (!v.relocatable && (x < -128 || x > 255))
                asm_warning("Byte sized operand/data truncated");
            emit_byte(static_cast<uint32_t>(x));
        } else if (size == 2) {
            if (!v.relocatable && (x < -32768 || x > 65535))
                asm_warning("Word sized operand/data truncated");
            emit_byte(static_cast<uint32_t>(x) >> 8);
            emit_byte(static_cast<uint32_t>(x));
        } else {
            emit_word(static_cast<uint32_t>(x) >> 16);
            emit_word(static_cast<uint32_t>(x));
        }
        // Must follow the emitted bytes, because sel_emit_reloc counts back from loc_. With size 2
        // the code is 0x202: kind 'O', size 'W', field at loc_ - 2.
        if (v.relocatable) sel_emit_reloc(v.terms[0].symbol, x, kRelO | size);
        const char d = *lx_.cursor;
        if (kasm::is_blank(d)) break;
        if (d != ',') {
            asm_error("Bad delimiter");
            return;
        }
        ++lx_.cursor;
    }
    // Only a label of this line or one standing alone just before it gets the data's size.
    if (pass() == 1 && pending_loc_ == start) RegisterSymSize(start, count, size);
}

// Handles the directives that depend on segments, linkage or relocation and returns 1 for them.
int RelocAssembler::asm_dir_dispatch(int code) {
    if (!opt_.pure) {
        ins_.format = kasm::AsmInstruction::kNoFormat;
        asm_error("Illegal mnemonic");
        line_done_ = true;
        return 1;
    }
    switch (code) {
        case 6:
            sel_dir_org();
            break;
        case 10:
        case 18:
            sel_dir_data(1);
            break;
        case 11:
            sel_dir_data(2);
            break;
        case 12:
            sel_dir_data(4);
            break;
        case 21:
            asm_warn_old_directive("ENTRY", "FUNCTION");
            sel_dir_function(kasm::kSymFuncEntry);
            break;
        case 22:
            asm_warn_old_directive("EXIT", "FUNCTION");
            sel_dir_function(kasm::kSymFuncExit);
            break;
        case 23:
            sel_dir_function(0);
            break;
        case 24:
            show_loc_ = false;
            sel_dir_file();
            break;
        case 25:
            show_loc_ = false;
            sel_dir_linkage(kasm::kSymGlobal);
            break;
        case 26:
            show_loc_ = false;
            asm_warn_old_directive("DEFINE or XDEF", "EXPORT");
            sel_dir_linkage(kasm::kSymGlobal);
            break;
        case 27:
            show_loc_ = false;
            sel_dir_linkage(kasm::kSymExtern);
            break;
        case 28:
            show_loc_ = false;
            asm_warn_old_directive("EXTERN or XREF", "IMPORT");
            sel_dir_linkage(kasm::kSymExtern);
            break;
        case 30:
            sel_dir_segment();
            break;
        case 31:
            sel_dir_std_segment(4);
            break;
        case 32:
            sel_dir_std_segment(2);
            break;
        case 33:
            sel_dir_std_segment(1);
            break;
        case 35:
            sel_dir_std_segment(8);
            break;
        case 36:
            sel_dir_farseg();
            break;
        default:
            // Other codes go to the core, whose result is returned as it is; line_done_ is not set
            // here for them.
            return Assembler::asm_dir_dispatch(code);
    }
    line_done_ = true;
    return 1;
}

}  // namespace sel12
