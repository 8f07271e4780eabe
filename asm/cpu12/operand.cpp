// Operand parser: general CPU12 operands with their indexed postbytes, the special shapes of the
// loop, bit, CALL, move and transfer instructions, and the XGATE operands.
#include "asm/cpu12/encoder.h"

namespace asmcpu12 {

namespace {

// Decides where a register name ends. Since '_' and digits count as identifier characters, a
// symbol such as x1 or sp_top is not taken for X or SP.
bool ident_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The range test has to come first, because setting bit 0x20 would also change characters that are
// not letters, for example '[' into '{'.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c; }

// Length of word at p when p starts with it (case-insensitive) and no identifier character
// follows; else 0.
int match_word(const char* p, const char* word) {
    // The text is lowered but word is not, so callers must pass word in lower case. A short text
    // ends the loop safely: its terminating NUL differs from the next letter of word.
    int n = 0;
    for (; word[n] != '\0'; ++n) {
        if (lower(p[n]) != word[n]) return 0;
    }
    return ident_char(p[n]) ? 0 : n;
}

}  // namespace

// The narrowest class wins, so 15 gives 5, 16 gives 8, 128 gives 9 and 256 gives 16. The 16-bit
// class spans -32768..65535 to admit both signed offsets and unsigned addresses. A forward
// reference gives 32 whatever v holds, which makes build_indexed choose the two-byte offset form.
int asm_size_class(int32_t v, int forward_refs) {
    if (forward_refs > 0) return 32;
    if (v >= -16 && v <= 15) return 5;
    if (v >= -128 && v <= 127) return 8;
    if (v >= -256 && v <= 255) return 9;
    if (v >= -32768 && v <= 65535) return 16;
    return 32;
}

// Besides the 255 register codes this sets mode to 0, which the CALL and move parsers rely on to
// tell a real failure from a plain address.
void Cpu12Encoder::asm_operand_clear(AsmOperand& op) { op = AsmOperand{}; }

bool Cpu12Encoder::accept(char c) {
    if (*cur_ != c) return false;
    ++cur_;
    return true;
}

// Copies the value and the reference counts and leaves mode and postbyte alone, so the caller sets
// the mode itself. When evaluation fails, op keeps what it held before.
bool Cpu12Encoder::eval(AsmOperand& op, bool report) {
    ExprValue v;
    if (host_.eval_operand(&cur_, &v, report) != 0) return false;
    op.value = v.value;
    op.forward_refs = v.forward_refs;
    op.symbol_terms = v.symbol_terms;
    return true;
}

int Cpu12Encoder::peek_word(const char* word) const { return match_word(cur_, word); }

// Looks without moving the cursor; the caller adds the returned length. PC and PCR share code 3
// and differ in the pcr flag alone. For model 3 neither output is written, so callers initialize
// both.
int Cpu12Encoder::peek_base(int* rr, bool* pcr) {
    if (host_.model() == 3) return 0;
    *pcr = false;
    int n;
    if ((n = peek_word("x")) != 0) {
        *rr = 0;
        return n;
    }
    if ((n = peek_word("y")) != 0) {
        *rr = 1;
        return n;
    }
    if ((n = peek_word("sp")) != 0) {
        *rr = 2;
        return n;
    }
    if ((n = peek_word("pcr")) != 0) {
        *rr = 3;
        *pcr = true;
        return n;
    }
    if ((n = peek_word("pc")) != 0) {
        *rr = 3;
        return n;
    }
    return 0;
}

// The codes go straight into the low two bits of the 0xE4 postbyte. They are not the codes of
// asm_parse_loop_operand, where D is 4.
int Cpu12Encoder::peek_accumulator(int* code) {
    if (host_.model() == 3) return 0;
    int n;
    if ((n = peek_word("a")) != 0) {
        *code = 0;
        return n;
    }
    if ((n = peek_word("b")) != 0) {
        *code = 1;
        return n;
    }
    if ((n = peek_word("d")) != 0) {
        *code = 2;
        return n;
    }
    return 0;
}

// Asked before an expression is evaluated, so that a register name is not looked up as a symbol.
bool Cpu12Encoder::starts_register() const {
    int len = 0;
    int32_t value = 0;
    return asm_register_word(host_.model(), cur_, &len, &value) != 0;
}

// Postbyte of a constant-offset or auto increment/decrement form. pre/post: 0 none, '+' or '-'.
int Cpu12Encoder::build_indexed(AsmOperand& op, int rr, bool pcr, int pre, int post,
                                bool indirect) {
    // One sign is allowed, before or after the base: 2,+x+ is refused.
    if (pre != 0 && post != 0) return 1;
    if (pcr && (pre != 0 || post != 0)) return 1;
    // Keeps the absolute target beside the flag, because the offset computed below is provisional
    // for PCR and resolve_pcr needs the target to redo it.
    op.pc_relative = pcr;
    op.pcr_target = op.value;
    if (pre != 0 || post != 0) {
        int32_t n = op.value;
        int sign = pre != 0 ? pre : post;
        // The step is 1 to 8. Base code 3 is refused because 3 << 6 | 0x20 is 0xE0, where the
        // postbytes of the longer offset forms begin.
        if (indirect || n < 1 || n > 8 || rr == 3) return 1;
        // Increments store n - 1 and decrements store -n in four bits. So 2,x+ gives 0x20 | 0x10 |
        // 1 = 0x31, and 3,-y gives 0x40 | 0x20 | 0x0D = 0x6D.
        op.postbyte = static_cast<uint16_t>((rr << 6) | 0x20 | (post != 0 ? 0x10 : 0) |
                                            (sign == '+' ? n - 1 : (-n) & 0x0F));
        op.size_class = 5;
        op.mode = mode::IDX;
        return 0;
    }
    // A PCR operand names a target address, so its offset is the distance from the current line;
    // other bases use the value as written.
    int32_t off = pcr ? op.value - host_.line_location() : op.value;
    op.size_class = asm_size_class(off, op.forward_refs);
    // The indirect form has a single 16-bit layout, so the size class does not influence the
    // postbyte, even for a small offset.
    if (indirect) {
        if (!accept(']')) return 1;
        op.postbyte = static_cast<uint16_t>(0xE3 | rr << 3);
        op.mode = mode::IDX2_IND;
        return 0;
    }
    if (op.size_class > 9) {
        op.postbyte = static_cast<uint16_t>(0xE2 | rr << 3);
        op.mode = mode::IDX2;
    } else if (op.size_class > 5) {
        // Classes 8 and 9 share this form: the low offset byte follows the postbyte and bit 0
        // holds the sign. For example, -20,y gives 0xE0 | 0x08 | 1 = 0xE9.
        op.postbyte = static_cast<uint16_t>(0xE0 | rr << 3 | (off < 0 ? 1 : 0));
        op.mode = mode::IDX1;
    } else {
        if (pcr) off = op.value - (host_.line_location() + 1);
        // The offset sits in the low five bits as two's complement: 5,sp gives 0x80 | 5 = 0x85 and
        // -1,x gives 0x1F.
        op.postbyte = static_cast<uint16_t>((rr << 6) | (off & 0x1F));
        op.mode = mode::IDX;
    }
    return 0;
}

// After an offset expression and its ',': [-+] base [-+] and the postbyte. On a word that is no
// base the cursor goes back to the ',' and the mode is EXT.
int Cpu12Encoder::parse_indexed_after_offset(AsmOperand& op, bool indirect, bool /*bit_rules*/) {
    // The caller must have consumed exactly one separator just before this call, since the cursor
    // is put back by one character from here.
    const char* comma = cur_ - 1;
    int pre = 0, post = 0;
    if (*cur_ == '-' || *cur_ == '+') pre = *cur_++;
    int rr = 0;
    bool pcr = false;
    int n = peek_base(&rr, &pcr);
    // Returning 1 with mode EXT means "an address, then something that is no base". The CALL and
    // move parsers test for this pair and go on from the ','; a sign already skipped is given back
    // as well.
    if (n == 0) {
        cur_ = comma;
        op.mode = mode::EXT;
        return 1;
    }
    cur_ += n;
    if (*cur_ == '-' || *cur_ == '+') post = *cur_++;
    return build_indexed(op, rr, pcr, pre, post, indirect);
}

// operand := '#' expr | '<' expr | '>' expr | ['['] expr [',' [-+] base [-+]] [']']
//          | ['['] ',' base | ['['] acc ',' base [']']
int Cpu12Encoder::asm_parse_operand(AsmOperand& op) {
    asm_operand_clear(op);
    if (accept('#')) {
        if (!eval(op, true)) return 1;
        op.mode = mode::IMM;
        return 0;
    }
    if (accept('<')) {
        if (!eval(op, true)) return 1;
        op.mode = mode::DIR;
        return 0;
    }
    if (accept('>')) {
        if (!eval(op, true)) return 1;
        op.mode = mode::EXT;
        return 0;
    }
    bool indirect = accept('[');
    // The register test comes first so that d,x reaches the accumulator branch below. Evaluation
    // is silent here because a failure may just mean the offset is missing, as in ,x.
    if (!starts_register() && eval(op, false)) {
        if (*cur_ != ',') {
            if (indirect) return 1;
            op.mode = mode::EXT;
            return 0;
        }
        ++cur_;
        return parse_indexed_after_offset(op, indirect, false);
    }
    int rr = 0;
    bool pcr = false;
    // An empty offset is encoded as a 5-bit offset of zero, so ,y gives 0x40. Inside '[' it is
    // refused.
    if (*cur_ == ',') {
        ++cur_;
        int n = peek_base(&rr, &pcr);
        if (n == 0 || indirect) return 1;
        cur_ += n;
        op.value = 0;
        op.size_class = 5;
        op.postbyte = static_cast<uint16_t>(rr << 6);
        op.mode = mode::IDX;
        return 0;
    }
    int acc = 0;
    int n = peek_accumulator(&acc);
    if (n == 0 || cur_[n] != ',') return 1;
    cur_ += n + 1;
    n = peek_base(&rr, &pcr);
    if (n == 0 || pcr) return 1;
    cur_ += n;
    // The accumulator code fills the low two bits: b,y gives 0xE4 | 0x08 | 1 = 0xED.
    op.postbyte = static_cast<uint16_t>(0xE4 | rr << 3 | acc);
    op.mode = mode::IDX;
    if (indirect) {
        // D is the one accumulator with an indirect form. Its code 2 becomes 3 below, turning 0xE6
        // for d,x into 0xE7 for [d,x].
        if (acc != 2 || !accept(']')) return 1;
        op.postbyte |= 3;
        op.mode = mode::D_IDX;
    }
    return 0;
}

int Cpu12Encoder::asm_parse_operand_end(AsmOperand& op) {
    if (asm_parse_operand(op) != 0) return 1;
    // Anything up to a space ends the operand, including NUL and tab, and so do bytes from 0x80
    // up, which are negative as signed char.
    return at_blank() ? 0 : 1;
}

// loop := reg (' ' | ',') expr
int Cpu12Encoder::asm_parse_loop_operand(AsmOperand& reg, AsmOperand& target) {
    asm_operand_clear(reg);
    asm_operand_clear(target);
    static constexpr struct {
        const char* name;
        int code;
    } kRegs[] = {{"a", 0}, {"b", 1}, {"d", 4}, {"x", 5}, {"y", 6}, {"sp", 7}};
    int n = 0;
    for (const auto& r : kRegs) {
        if ((n = peek_word(r.name)) != 0) {
            reg.postbyte = static_cast<uint16_t>(r.code);
            break;
        }
    }
    // -1 means that no loop register was found, while 1 means a fault after it; a caller testing
    // for failure must accept both.
    if (n == 0) return -1;
    cur_ += n;
    if (*cur_ != ' ' && *cur_ != ',') return 1;
    ++cur_;
    if (!eval(target, false)) return 1;
    target.mode = mode::EXT;
    return 0;
}

// bit := ['<'] expr sep ['#'] mask [target]
//      | expr ',' [-+] base [-+] sep ['#'] mask [target]
// target := [','] [' '] ('*' | expr)
int Cpu12Encoder::asm_parse_bit_operands(AsmOperand& addr, AsmOperand& mask, AsmOperand& target,
                                         bool with_target) {
    asm_operand_clear(addr);
    asm_operand_clear(mask);
    asm_operand_clear(target);
    bool direct = accept('<');
    if (starts_register() || !eval(addr, false)) return 1;
    addr.mode = direct ? mode::DIR : mode::EXT;
    if (*cur_ != ',' && *cur_ != ' ') return 1;
    ++cur_;
    // Remembered because the next field may be the mask or an index base; a failed try as mask,
    // with its optional '#', is undone from here.
    const char* after_sep = cur_;
    accept('#');
    if (!starts_register() && eval(mask, false)) {
        mask.mode = mode::IMM;
    } else {
        // A '<' address cannot be indexed, so it needs the mask right after the separator.
        if (direct) return 1;
        cur_ = after_sep;
        int pre = 0, post = 0;
        if (*cur_ == '-' || *cur_ == '+') pre = *cur_++;
        int rr = 0;
        bool pcr = false;
        int n = peek_base(&rr, &pcr);
        if (n == 0) return 1;
        cur_ += n;
        if (*cur_ == '-' || *cur_ == '+') post = *cur_++;
        if (build_indexed(addr, rr, pcr, pre, post, false) != 0) return 1;
        if (pre == 0 && post == 0 && !pcr) {
            // The offset alone decides: no 8-bit class here.
            int32_t off = addr.value;
            // A forward reference takes the two-byte offset, as its value is not final. Offsets
            // from -16 to 15 match neither branch and keep the short postbyte of build_indexed.
            if (addr.forward_refs > 0 || off < -256 || off > 255) {
                addr.postbyte = static_cast<uint16_t>(0xE2 | rr << 3);
                addr.mode = mode::IDX2;
            } else if (off < -16 || off > 15) {
                addr.postbyte = static_cast<uint16_t>(0xE0 | rr << 3 | (off < 0 ? 1 : 0));
                addr.mode = mode::IDX1;
            }
        }
        if (*cur_ != ',' && *cur_ != ' ') return 1;
        ++cur_;
        accept('#');
        if (starts_register() || !eval(mask, false)) return 1;
        mask.mode = mode::IMM;
    }
    if (with_target) {
        // At most one comma and then one space are skipped, so the target may follow the mask
        // after either or both.
        accept(',');
        accept(' ');
        // A '*' that does not evaluate as an expression stands for the address of the current
        // line, which makes the instruction branch to itself.
        if (!eval(target, false)) {
            if (*cur_ != '*') return 1;
            ++cur_;
            target.value = host_.line_location();
        }
        target.mode = mode::EXT;
    }
    return at_blank() ? 0 : 1;
}

// call := '[' (expr | 'D') ',' base ']'
//       | acc ',' base ',' ['#'] page
//       | expr ',' ['#'] page
//       | expr ',' [-+] base [-+] (',' | ' ') ['#'] page
int Cpu12Encoder::asm_parse_call_operand(AsmOperand& addr, AsmOperand& page) {
    asm_operand_clear(addr);
    asm_operand_clear(page);
    int rr = 0;
    bool pcr = false;
    auto base_xys = [&]() -> bool {
        int n = peek_base(&rr, &pcr);
        // CALL refuses PC and PCR in the forms that use this helper, and the cursor stays put on a
        // refusal.
        if (n == 0 || rr == 3) return false;
        cur_ += n;
        return true;
    };
    if (accept('[')) {
        int acc = 0;
        int n = peek_accumulator(&acc);
        if (n != 0 && acc == 2 && cur_[n] == ',') {
            cur_ += n + 1;
            if (!base_xys() || !accept(']')) return 1;
            addr.postbyte = static_cast<uint16_t>(0xE7 | rr << 3);
            addr.mode = mode::D_IDX;
        } else {
            if (starts_register() || !eval(addr, false) || !accept(',')) return 1;
            if (!base_xys() || !accept(']')) return 1;
            addr.postbyte = static_cast<uint16_t>(0xE3 | rr << 3);
            addr.size_class = 16;
            addr.mode = mode::IDX2_IND;
        }
        // The indirect forms take no page operand, so page stays cleared with mode 0.
        return at_blank() ? 0 : 1;
    }
    int acc = 0;
    int n = peek_accumulator(&acc);
    if (n != 0 && cur_[n] == ',') {
        cur_ += n + 1;
        if (!base_xys() || !accept(',')) return 1;
        addr.postbyte = static_cast<uint16_t>(0xE4 | rr << 3 | acc);
        addr.mode = mode::IDX;
    } else {
        if (starts_register() || !eval(addr, false) || !accept(',')) return 1;
        // In $8000,$30 the text after the comma is no base, so the address stays EXT and $30 is
        // read as the page. In 5,x,$30 the base is consumed and a further separator must follow.
        if (parse_indexed_after_offset(addr, false, false) == 0) {
            if (*cur_ != ',' && *cur_ != ' ') return 1;
            ++cur_;
        } else if (addr.mode == mode::EXT) {
            ++cur_;  // back at the ',' before the page
        } else {
            return 1;
        }
    }
    accept('#');
    if (starts_register() || !eval(page, false)) return 1;
    page.mode = mode::IMM;
    return at_blank() ? 0 : 1;
}

// move := ('#' expr | operand) ',' operand
int Cpu12Encoder::asm_parse_move_operands(AsmOperand& src, AsmOperand& dst) {
    asm_operand_clear(src);
    if (accept('#')) {
        if (!eval(src, true)) return 1;
        // Failure with mode EXT is the normal case for two plain addresses: in $10,$20 the operand
        // parser stops at the ',' which is then accepted below.
        src.mode = mode::IMM;
    } else if (asm_parse_operand(src) != 0 && src.mode != mode::EXT) {
        return 1;
    }
    if (!accept(',')) return 1;
    return asm_parse_operand_end(dst);
}

Reg Cpu12Encoder::take_register() {
    static constexpr struct {
        const char* name;
        Reg reg;
        bool x_only;
    } kRegs[] = {{"a", Reg::A, false},      {"b", Reg::B, false},      {"ccrw", Reg::CCRW, true},
                 {"ccrl", Reg::CCRL, true}, {"ccrh", Reg::CCRH, true}, {"ccr", Reg::CCR, false},
                 {"d", Reg::D, false},      {"xh", Reg::XH, true},     {"xl", Reg::XL, true},
                 {"x", Reg::X, false},      {"yh", Reg::YH, true},     {"yl", Reg::YL, true},
                 {"y", Reg::Y, false},      {"sph", Reg::SPH, true},   {"spl", Reg::SPL, true},
                 {"sp", Reg::SP, false}};
    for (const auto& r : kRegs) {
        int n = peek_word(r.name);
        if (n == 0) continue;
        // The byte and word parts of registers exist for model 2 alone; on other models the name
        // is refused without moving the cursor.
        if (r.x_only && host_.model() != 2) return Reg::None;
        cur_ += n;
        return r.reg;
    }
    return Reg::None;
}

int Cpu12Encoder::asm_parse_reg_pair(Reg* first, Reg* second) {
    *first = take_register();
    // On failure the cursor may already be past the first register, and second is not written if
    // the first register or the comma is missing.
    if (*first == Reg::None || !accept(',')) return 0;
    *second = take_register();
    return *second == Reg::None ? 0 : 1;
}

// xgate operand := '#' expr | expr | 'CCR' | 'PC' | 'R0'..'R7'
int Cpu12Encoder::asm_parse_xgate_operand(AsmOperand& op) {
    asm_operand_clear(op);
    if (accept('#')) {
        if (!eval(op, true)) return 1;
        op.mode = mode::IMM;
        return 0;
    }
    // Testing for a register first keeps R0 to R7, CCR and PC from being evaluated as symbols;
    // each gets its own mode below.
    if (!starts_register() && eval(op, false)) {
        op.mode = mode::EXT;
        return 0;
    }
    int n;
    if ((n = peek_word("ccr")) != 0) {
        op.mode = mode::XCCR;
    } else if ((n = peek_word("pc")) != 0) {
        op.mode = mode::XPC;
    } else if ((cur_[0] == 'r' || cur_[0] == 'R') && cur_[1] >= '0' && cur_[1] <= '7' &&
               !ident_char(cur_[2])) {
        n = 2;
        // The register number travels in postbyte. The check on the third character keeps r10 from
        // being read as R1.
        op.postbyte = static_cast<uint16_t>(cur_[1] - '0');
        op.mode = mode::XREG;
    } else {
        return 1;
    }
    cur_ += n;
    return 0;
}

// xgate indexed := '(' Rb ',' ('-' Ri | '#' expr | Ri '+' | Ri) ')'
int Cpu12Encoder::asm_parse_xgate_indexed(AsmOperand& op) {
    asm_operand_clear(op);
    auto reg = [&](uint16_t* out) -> bool {
        if ((cur_[0] == 'r' || cur_[0] == 'R') && cur_[1] >= '0' && cur_[1] <= '7' &&
            !ident_char(cur_[2])) {
            *out = static_cast<uint16_t>(cur_[1] - '0');
            cur_ += 2;
            return true;
        }
        return false;
    };
    // The base register goes to postbyte and the index register to second_reg, which stays 255 in
    // the '#' offset form.
    if (!accept('(') || !reg(&op.postbyte) || !accept(',')) return 1;
    if (accept('-')) {
        if (!reg(&op.second_reg)) return 1;
        op.mode = mode::XDEC;
    } else if (accept('#')) {
        uint16_t base = op.postbyte;
        if (!eval(op, true)) return 1;
        op.postbyte = base;
        op.mode = mode::XOFF;
    } else {
        if (!reg(&op.second_reg)) return 1;
        // A '+' after the index register selects post-increment, as '-' before it selected
        // pre-decrement.
        op.mode = accept('+') ? mode::XINC : mode::XIDX;
    }
    // The mode is already set when ')' turns out to be missing, so callers must go by the return
    // value and not by the mode.
    return accept(')') ? 0 : 1;
}

}  // namespace asmcpu12
