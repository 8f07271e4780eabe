// Relocatable expressions and relocation records.
//
// A symbol of a segment or an imported one counts 0 in an operand's value and is kept as a term.
// After the evaluation the terms are checked: each must enter the value linearly (with +1 or -1),
// terms of one base (a segment, or one imported symbol) with a net count of 0 fold into the
// constant (a difference of two labels of one segment), and at most one term may remain, with a
// net count of +1. That term becomes a relocation record for the operand's field.
//
// The CPU12 encoders know nothing of relocation, so the field of a relocatable operand is found
// by encoding the instruction again with the operand changed (RelocBackend) and comparing bytes.
#include <strings.h>

#include <cstring>

#include "asm/cpu12/cpu12.h"
#include "asm/cpu12/tables.h"
#include "asm/text.h"
#include "toolchain/reloc_asm/reloc_asm.h"
#include "util/objrec.h"

namespace sel12 {

using kasm::AsmSymbol;
using kasm::ExprValue;

// The CPU12 back end with relocatable fields found around each encoding.
class RelocBackend final : public kasm::Backend {
  public:
    RelocAssembler* as = nullptr;
    asmcpu12::Cpu12Backend inner;

    bool lookup_mnemonic(int model, const char** cursor, kasm::AsmInstruction* ins) override {
        return inner.lookup_mnemonic(model, cursor, ins);
    }
    int encode(kasm::BackendHost&, const kasm::AsmInstruction& ins, const char* cursor) override {
        return as->encode_line(ins, cursor);
    }
    bool option_word(kasm::BackendHost& host, std::string_view word) override {
        return inner.option_word(host, word);
    }
    int register_token(int model, const char* p, int* length, int32_t* value) const override {
        return inner.register_token(model, p, length, value);
    }
    bool paren_ends_expression(int model) const override {
        return inner.paren_ends_expression(model);
    }
    kasm::ListingBanner banner() const override { return {kProgram, kTarget, kVersion, kNotice}; }
};

BackendHolder::BackendHolder() : wrap(std::make_unique<RelocBackend>()) {}
BackendHolder::~BackendHolder() = default;

RelocAssembler::RelocAssembler(kit::MessageSink& out, kit::MessageSink& diag)
    : BackendHolder(), kasm::Assembler(diag, *wrap, kasm::kModelHCS12), std_(out) {
    wrap->as = this;
}

RelocAssembler::~RelocAssembler() = default;

namespace {

constexpr int32_t kProbeA = 0x03A5C1B7;
constexpr int32_t kProbeB = 0x01C3E5A9;
constexpr int32_t kFieldDelta = 0x0101;

// The base of a term: the segment of a local symbol, or the symbol itself.
const void* base_of(const AsmSymbol* s) {
    if ((s->flags & (kasm::kSymExtern | kasm::kSymUndef)) || s->section == nullptr) return s;
    return s->section;
}

// Short, long, loop, bit-test branches and the XGATE branches.
bool is_branch_format(int f) {
    using namespace asmcpu12;
    return f == kFmtBranch || f == kFmtLongBranch || f == kFmtLoop || f == kFmtBitBranch ||
           f == kFmtXBranch;
}

// True when bytes [start, start + n) of `probe` hold the field of `base` plus the probe delta.
bool field_moved_by_delta(const std::vector<uint8_t>& base, const std::vector<uint8_t>& probe,
                          int start, int n) {
    uint32_t a = 0, b = 0;
    for (int i = 0; i < n; ++i) {
        a = a << 8 | base[static_cast<size_t>(start + i)];
        b = b << 8 | probe[static_cast<size_t>(start + i)];
    }
    const uint32_t mask = n == 4 ? 0xFFFFFFFFu : (1u << (8 * n)) - 1;
    return ((b - a) & mask) == (static_cast<uint32_t>(kFieldDelta) & mask);
}

}  // namespace

bool RelocAssembler::is_abs_section(const kasm::AsmSection* s) const {
    return s != nullptr && (s->name[0] | 0x20) == 'a' && strcasecmp(s->name, "abs") == 0;
}

int32_t RelocAssembler::symbol_term(AsmSymbol& sym, int context, ExprValue& out) {
    if (!in_operand_ || is_abs_section(sym.section)) return sym.value;
    const bool term = (sym.flags & (kasm::kSymExtern | kasm::kSymUndef)) || sym.section != nullptr;
    if (!term) return sym.value;
    const int index = probe_seen_++;
    if (probe_index_ < 0 && out.term_count < kasm::kMaxRelocTerms) {
        out.terms[out.term_count].context = context;
        out.terms[out.term_count].symbol = &sym;
        ++out.term_count;
    }
    return index == probe_index_ ? probe_value_ : 0;
}

// The operand at `start` again, with term `probe_index` counting `probe_value`.
int32_t RelocAssembler::probe_eval(const char* start, int probe_index, int32_t probe_value) {
    const char* c = start;
    ExprValue scratch;
    const bool saved_capture = capture_;
    capture_ = true;  // no messages from the probes
    probe_index_ = probe_index;
    probe_value_ = probe_value;
    probe_seen_ = 0;
    in_operand_ = true;
    Assembler::eval_operand(&c, &scratch, false);
    probe_index_ = -1;
    capture_ = saved_capture;
    return scratch.value;
}

int RelocAssembler::classify(const char* start, ExprValue* out, bool /*report*/) {
    const int n = out->term_count;
    const int32_t v0 = out->value;
    int coef[kasm::kMaxRelocTerms] = {};
    bool linear = true;
    // The probes of one operand text give the same coefficients each time the instruction is
    // encoded again.
    const Memo* memo = nullptr;
    if (branch_format_ >= 0)
        for (const Memo& m : memo_)
            if (m.start == start && m.count == n) memo = &m;
    bool known = true;
    if (memo != nullptr) {
        std::memcpy(coef, memo->coef, sizeof coef);
        linear = memo->linear;
    } else if (last_expr_plain_sum()) {
        // A sum needs no probes: the sign before each term is its count.
        for (int i = 0; i < n; ++i) coef[i] = out->terms[i].context == 1007 ? -1 : 1;
    } else {
        known = false;
    }
    for (int i = 0; i < n && !known; ++i) {
        const uint32_t da =
            static_cast<uint32_t>(probe_eval(start, i, kProbeA)) - static_cast<uint32_t>(v0);
        const uint32_t db =
            static_cast<uint32_t>(probe_eval(start, i, kProbeB)) - static_cast<uint32_t>(v0);
        if (da == static_cast<uint32_t>(kProbeA) && db == static_cast<uint32_t>(kProbeB))
            coef[i] = 1;
        else if (da == 0u - static_cast<uint32_t>(kProbeA) &&
                 db == 0u - static_cast<uint32_t>(kProbeB))
            coef[i] = -1;
        else
            linear = false;
    }
    if (!known && branch_format_ >= 0) {
        Memo m;
        m.start = start;
        m.count = n;
        m.linear = linear;
        std::memcpy(m.coef, coef, sizeof coef);
        memo_.push_back(m);
    }
    // Net count per base; the bases that keep a count.
    const void* kept_base = nullptr;
    int kept_count = 0;
    int remaining = 0;
    for (int i = 0; i < n && linear; ++i) {
        const void* b = base_of(out->terms[i].symbol);
        bool seen = false;
        for (int j = 0; j < i; ++j)
            if (base_of(out->terms[j].symbol) == b) seen = true;
        if (seen) continue;
        int net = 0;
        for (int j = i; j < n; ++j)
            if (base_of(out->terms[j].symbol) == b) net += coef[j];
        if (net != 0) {
            ++remaining;
            kept_base = b;
            kept_count = net;
        }
    }
    if (!linear || remaining > 1 || (remaining == 1 && kept_count != 1)) {
        if (pass() == 1) {
            // Reported; the field keeps its size so that later locations do not move.
            error("Non relocatable expression");
            out->relocatable = false;
            out->term_count = 0;
            if (out->forward_refs == 0) out->forward_refs = 1;
            return 0;
        }
        // Pass 1 only needs the size: keep the first term.
        out->relocatable = true;
        out->term_count = 1;
        if (out->forward_refs == 0) out->forward_refs = 1;
        return 0;
    }
    int32_t value = v0;
    int kept = -1;
    for (int i = 0; i < n; ++i) {
        if (kept < 0 && remaining == 1 && coef[i] == 1 &&
            base_of(out->terms[i].symbol) == kept_base) {
            kept = i;
            continue;
        }
        value += coef[i] * out->terms[i].symbol->value;
    }
    out->value = value;
    if (kept < 0) {
        out->relocatable = false;
        out->term_count = 0;
        out->term_sum = 0;
        return 0;
    }
    out->terms[0] = out->terms[kept];
    out->terms[0].context = 0;
    out->term_count = 1;
    out->term_sum = out->terms[0].symbol->value;
    out->relocatable = true;
    if (out->forward_refs == 0) out->forward_refs = 1;
    return 0;
}

// sel_emit_rel16_disp: a long branch within the segment; its 16 bits wrap like the program
// counter, so a distance beyond them is a warning.
void RelocAssembler::check_long_displacement(int32_t target) {
    if (pass() != 1) return;
    const int64_t d = int64_t{target} - line_location() - (insn_length_ >= 0 ? insn_length_ : 4);
    if (d < -32768 || d > 65535) warning("Displacement (16-bits) truncated");
}

// sel_eval_operand_expr: an operand expression with its relocatable terms.
int RelocAssembler::eval_operand(const char** cursor, ExprValue* out, bool report) {
    const char* const start = *cursor;
    const bool saved = in_operand_;
    in_operand_ = true;
    probe_index_ = -1;
    probe_seen_ = 0;
    int r = Assembler::eval_operand(cursor, out, report);
    if (r == 0 && out->term_count > 0) r = classify(start, out, report);
    in_operand_ = saved;
    if (r != 0) return r;
    const char* after = *cursor;
    const bool last = kasm::is_blank(*after);
    const int f = branch_format_;
    if (!out->relocatable) {
        if (f == asmcpu12::kFmtLongBranch && last) check_long_displacement(out->value);
        return r;
    }

    AsmSymbol* sym = out->terms[0].symbol;
    const int32_t k = out->value;
    const bool pcr =
        after[0] == ',' && strncasecmp(after, ",pcr", 4) == 0 && !kasm::is_ident_char(after[4]);
    if ((is_branch_format(f) && last) || pcr) {
        const bool unknown = (sym->flags & (kasm::kSymExtern | kasm::kSymUndef)) != 0;
        const bool same = !unknown && current_ != nullptr && sym->section == current_->section;
        out->relocatable = false;
        out->term_count = 0;
        if (same && !(f == asmcpu12::kFmtLongBranch && !pcr && (sym->flags & kasm::kSymGlobal))) {
            out->value = k + sym->value;
            if (f == asmcpu12::kFmtLongBranch && !pcr) check_long_displacement(out->value);
            return 0;
        }
        if (!pcr && (f == asmcpu12::kFmtLongBranch ||
                     ((f == asmcpu12::kFmtBranch || f == asmcpu12::kFmtBitBranch) && !unknown))) {
            // A PC-relative field: the encoder subtracts the instruction's end, the field keeps
            // the distance from its own address.
            fields_.push_back({sym, 'P', k});
            const int psize = f == asmcpu12::kFmtLongBranch ? 2 : 1;
            out->value = k + line_location() + (insn_length_ >= 0 ? insn_length_ - psize : 0);
            return 0;
        }
        if (pcr && (sym->flags & kasm::kSymUndef) == 0) {
            // An indexed PC-relative offset to another segment or an imported symbol: a 16-bit
            // field found by probing like an 'O' field. The field keeps the distance from its
            // own address, so the linker's P record adds the target minus the field address.
            const int index = operand_seen_++;
            fields_.push_back({sym, 'R', k});
            out->forward_refs = 1;
            int32_t at = line_location();
            if (static_cast<size_t>(index) < pcr_field_starts_.size() &&
                pcr_field_starts_[static_cast<size_t>(index)] >= 0)
                at += pcr_field_starts_[static_cast<size_t>(index)];
            out->value = k + at + (index == operand_probe_ ? kFieldDelta : 0);
            return 0;
        }
        if (unknown)
            error("External or undefined operand");
        else
            error(f == asmcpu12::kFmtLoop || f == asmcpu12::kFmtXBranch
                      ? "Illegal branch operand"
                      : "Illegal expression for operand");
        // The refused branch gets the displacement 0.
        out->value = line_location() + (insn_length_ >= 0 ? insn_length_ : 0);
        return 0;
    }
    const int index = operand_seen_++;
    fields_.push_back({sym, 'O', k});
    if (index == operand_probe_) out->value = k + kFieldDelta;
    return 0;
}

// ---- byte capture for instruction probes ----

void RelocAssembler::emit_byte(uint32_t value) {
    if (capture_) {
        capture_bytes_.push_back(static_cast<uint8_t>(value));
        capture_byte_mode_ = true;
        return;
    }
    Assembler::emit_byte(value);
}

void RelocAssembler::emit_word(uint32_t value) {
    if (capture_) {
        capture_bytes_.push_back(static_cast<uint8_t>(value >> 8));
        capture_bytes_.push_back(static_cast<uint8_t>(value));
        return;
    }
    Assembler::emit_word(value);
}

void RelocAssembler::emit_long(uint32_t value) {
    if (capture_) {
        emit_word(value >> 16);
        emit_word(value);
        return;
    }
    Assembler::emit_long(value);
}

int32_t RelocAssembler::location() const {
    return capture_ ? line_location() + static_cast<int32_t>(capture_bytes_.size()) : loc_;
}

void RelocAssembler::error(std::string_view text) {
    if (capture_)
        ++quiet_messages_;
    else
        asm_error(text);
}

void RelocAssembler::warning(std::string_view text) {
    if (capture_)
        ++quiet_messages_;
    else
        asm_warning(text);
}

// Encodes one instruction; in pass 2 also the relocation records of its operands.
int RelocAssembler::encode_line(const kasm::AsmInstruction& ins, const char* cursor) {
    branch_format_ = ins.format;
    memo_.clear();
    fields_.clear();
    operand_seen_ = 0;
    operand_probe_ = -1;
    insn_length_ = -1;
    auto& inner = wrap->inner;
    if (pass() == 0) {
        const int r = inner.encode(*this, ins, cursor);
        branch_format_ = -1;
        return r;
    }
    capture_ = true;
    capture_bytes_.clear();
    capture_byte_mode_ = false;
    const unsigned quiet_before = quiet_messages_;
    const int base_result = inner.encode(*this, ins, cursor);
    // Without messages and with absolute-address fields only, encoding once more for real
    // gives these same bytes, fields and result.
    bool same_again = quiet_messages_ == quiet_before;
    const bool base_byte_mode = capture_byte_mode_;
    // Copies kept in members, so that their storage serves every instruction.
    std::vector<uint8_t>& base = base_bytes_;
    std::vector<FieldUse>& seen = seen_fields_;
    base.assign(capture_bytes_.begin(), capture_bytes_.end());
    seen.assign(fields_.begin(), fields_.end());
    for (const FieldUse& u : seen)
        if (u.kind != 'O') same_again = false;
    std::vector<FieldRun>& runs = field_runs_;
    runs.assign(seen.size(), FieldRun{});
    int o_index = 0;
    for (size_t k = 0; k < seen.size(); ++k) {
        if (seen[k].kind == 'P') continue;
        capture_bytes_.clear();
        fields_.clear();
        operand_seen_ = 0;
        operand_probe_ = o_index++;
        inner.encode(*this, ins, cursor);
        if (capture_bytes_.size() != base.size()) continue;
        int first = -1, lastb = -1;
        for (size_t i = 0; i < base.size(); ++i)
            if (base[i] != capture_bytes_[i]) {
                if (first < 0) first = static_cast<int>(i);
                lastb = static_cast<int>(i);
            }
        const int length = lastb - first + 1;
        if (first >= 0 && (length == 1 || length == 2 || length == 4) &&
            field_moved_by_delta(base, capture_bytes_, first, length))
            runs[k] = {first, length};
    }
    pcr_field_starts_.clear();
    for (size_t k = 0, o = 0; k < seen.size(); ++k)
        if (seen[k].kind != 'P') {
            if (seen[k].kind == 'R') {
                pcr_field_starts_.resize(o + 1, -1);
                pcr_field_starts_[o] = runs[k].start;
            }
            ++o;
        }
    // sel_emit_page_reloc: a far call to a relocatable address leaves its page byte 0 for the
    // linker, which writes the page of the address's symbol there.
    AsmSymbol* page_of = nullptr;
    if (ins.format == asmcpu12::kFmtCall && base.size() == 4 && base[0] == 0x4A) {
        bool page_relocated = false;
        for (size_t k = 0; k < seen.size(); ++k) {
            if (runs[k].start == 3) page_relocated = true;
            if (seen[k].kind == 'O' && runs[k].start == 1 && runs[k].length == 2)
                page_of = seen[k].symbol;
        }
        if (page_relocated) page_of = nullptr;
        if (page_of != nullptr) base[3] = 0;
    }
    capture_ = false;
    operand_probe_ = -1;
    operand_seen_ = 0;
    fields_.clear();
    insn_length_ = static_cast<int>(base.size());
    int r = base_result;
    if (same_again) {
        for (uint8_t b : base) emit_one(b);
        if (base_byte_mode) byte_mode_ = true;
        fields_.assign(seen.begin(), seen.end());
    } else {
        r = inner.encode(*this, ins, cursor);
    }
    const std::vector<FieldUse>& used = fields_;  // not changed below
    const int n = insn_length_;
    insn_length_ = -1;
    pcr_field_starts_.clear();
    branch_format_ = -1;
    if (used.size() != seen.size()) return r;
    for (size_t k = 0; k < used.size(); ++k) {
        const FieldUse& u = used[k];
        const uint32_t at = static_cast<uint32_t>(line_location());
        if (u.kind == 'P') {
            const int psize = ins.format == asmcpu12::kFmtLongBranch ? 2 : 1;
            write_reloc(u.symbol, at + static_cast<uint32_t>(n - psize), 'P',
                        psize == 2 ? 'W' : 'B');
            continue;
        }
        const FieldRun run = runs[k];
        char size = 0;
        if (run.length == 1)
            size = 'B';
        else if (run.length == 2)
            size = 'W';
        else if (run.length == 4)
            size = 'L';
        if (run.start < 0 || size == 0) {
            error("Illegal expression for operand");
            continue;
        }
        if (u.kind == 'R') {
            if (size != 'W') {
                error("Illegal expression for operand");
                continue;
            }
            write_reloc(u.symbol, at + static_cast<uint32_t>(run.start), 'P', 'W');
            continue;
        }
        char kind = 'O';
        if (ins.format == asmcpu12::kFmtCall && size == 'B' && run.start == n - 1) kind = 'F';
        write_reloc(u.symbol, at + static_cast<uint32_t>(run.start), kind, size);
    }
    if (page_of != nullptr)
        write_reloc(page_of, static_cast<uint32_t>(line_location() + 3), 'F', 'B');
    return r;
}

void RelocAssembler::write_reloc(AsmSymbol* symbol, uint32_t offset, char kind, char size) {
    if (pass() != 1 || current_ == nullptr) return;
    if (symbol->flags & kasm::kSymUndef) return;  // reported as undefined already
    if (symbol->flags & (kasm::kSymExtern | kasm::kSymGlobal)) {
        kit::obj_write_rg(rg_,
                          {current_->name, module_, offset, kind, size, symbol->name, file_line()});
    } else if (symbol->section != nullptr) {
        const Segment* target = segment_of(symbol->section);
        const std::string_view target_name = target != nullptr
                                                 ? std::string_view(target->name)
                                                 : std::string_view(symbol->section->name);
        kit::obj_write_rl(rl_, {current_->name, module_, offset, kind, size,
                                static_cast<uint32_t>(symbol->value), target_name, file_line()});
    } else {
        error("Referenced symbol has no segment");
    }
}

// sel_emit_reloc: the record of a field just written (it ends at the location counter).
void RelocAssembler::sel_emit_reloc(AsmSymbol* symbol, int32_t /*addend*/, int code) {
    if (pass() != 1) return;
    if (symbol == nullptr) {
        error("(F1025)");
        return;
    }
    const int n = code & 0xFF;
    char size = 0;
    if (n == 1)
        size = 'B';
    else if (n == 2)
        size = 'W';
    else if (n == 4)
        size = 'L';
    else {
        error("(F1030)");
        return;
    }
    char kind = 0;
    switch (code & 0xF00) {
        case kRelA:
            kind = 'A';
            break;
        case kRelO:
            kind = 'O';
            break;
        case kRelP:
            kind = 'P';
            break;
        case kRelF:
            kind = 'F';
            break;
        default:
            error("(F1031)");
            return;
    }
    write_reloc(symbol, static_cast<uint32_t>(loc_ - n), kind, size);
}

}  // namespace sel12
