// A small stand-in for the assembler run: numbers, symbols, '*', + and -; collects bytes and
// messages so encoder tests can look at one instruction at a time.
#pragma once

#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "asm/cpu12/encoder.h"

namespace asmcpu12::testing {

// Stands in for the assembler behind the encoder: it answers questions about model, location and
// operands, and records what is emitted or reported. A test sets the model, location and symbols,
// calls encode() below, and then reads bytes, errors and warnings. Symbol lookup, text evaluation
// and relocation are stubs, so operand values come from eval_operand() alone.
class FakeHost final : public kasm::BackendHost {
  public:
    int pass_ = 1;
    int model_ = 1;
    // Start of the instruction; it stays put while bytes are emitted, and location() adds their
    // count.
    int32_t loc_ = 0;
    std::map<std::string, int32_t> symbols;
    // Just the presence of a name counts; the number is not read.
    std::map<std::string, int> forward;  // symbols that count as forward references
    std::vector<uint8_t> bytes;
    std::string errors, warnings;

    int pass() const override { return pass_; }
    int model() const override { return model_; }
    void set_model(int m) override { model_ = m; }
    int32_t location() const override { return loc_ + static_cast<int32_t>(bytes.size()); }
    int32_t line_location() const override { return loc_; }
    const char* line_start() const override { return ""; }
    int32_t eval_text(const char*) override { return 0; }
    int core_token(kasm::LexState&) override { return 0; }
    kasm::AsmSymbol* find_symbol(std::string_view) override { return nullptr; }
    // High byte first: 0x1234 gives 12 34. The upper bits passed along are dropped by the cast in
    // emit_byte().
    void emit_word(uint32_t v) override {
        emit_byte(v >> 8);
        emit_byte(v);
    }
    void emit_long(uint32_t v) override {
        emit_word(v >> 16);
        emit_word(v);
    }
    void relocate_field(const kasm::ExprValue&, int, kasm::RelocKind) override {}
    void mark_line_done() override {}
    // Keeps the first message, so later errors on the line do not change what a test compares.
    void error(std::string_view t) override {
        if (errors.empty()) errors = std::string(t);
    }
    void warning(std::string_view t) override { warnings += std::string(t); }
    void emit_byte(uint32_t b) override { bytes.push_back(static_cast<uint8_t>(b)); }

    // Adds and subtracts terms from left to right and stops at the first character that cannot
    // continue, such as the comma in "4,X". Returns 1 on failure and then leaves cursor and out
    // untouched.
    int eval_operand(const char** cursor, kasm::ExprValue* out, bool /*report*/) override {
        const char* p = *cursor;
        int32_t acc = 0;
        int sign = 1;
        bool have = false;
        kasm::ExprValue v;
        for (;;) {
            // Each minus before a term flips the sign, so "5--3" gives 8. A leading plus is not
            // accepted.
            if (*p == '-' && !have) {
                sign = -sign;
                ++p;
                continue;
            }
            int32_t term = 0;
            if (*p == '*') {
                // Uses the start address, not location(), so bytes already emitted do not shift
                // '*'.
                term = loc_;
                ++p;
            } else if (*p == '$') {
                ++p;
                if (!std::isxdigit(static_cast<unsigned char>(*p))) return 1;
                term = static_cast<int32_t>(std::strtoul(p, const_cast<char**>(&p), 16));
            } else if (std::isdigit(static_cast<unsigned char>(*p))) {
                term = static_cast<int32_t>(std::strtol(p, const_cast<char**>(&p), 10));
            } else if (std::isalpha(static_cast<unsigned char>(*p)) || *p == '_') {
                std::string name;
                while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') name += *p++;
                auto it = symbols.find(name);
                if (it == symbols.end()) return 1;
                term = it->second;
                ++v.symbol_terms;
                if (forward.count(name)) ++v.forward_refs;
            } else {
                return 1;
            }
            acc += sign * term;
            have = true;
            // Clearing have demands another term, so "5+" fails.
            if (*p == '+') {
                sign = 1;
                ++p;
                have = false;
                continue;
            }
            if (*p == '-') {
                sign = -1;
                ++p;
                have = false;
                continue;
            }
            break;
        }
        v.value = acc;
        *out = v;
        *cursor = p;
        return 0;
    }
};

// Encodes one line (mnemonic and operands) and gives the bytes as "86 12".
inline std::string encode(FakeHost& h, const char* line) {
    // Clears results but not model, location or symbols, so one host can encode several lines.
    h.bytes.clear();
    h.errors.clear();
    h.warnings.clear();
    Cpu12Encoder enc(h);
    const char* p = line;
    AsmInstruction ins;
    // Cannot be mistaken for hex pairs, so an unknown mnemonic fails a comparison visibly.
    if (enc.asm_lookup_mnemonic(&p, &ins) == 0) return "no mnemonic";
    while (*p == ' ' || *p == '\t') ++p;
    // The result code is dropped; callers judge by bytes and messages.
    enc.asm_encode_instruction(p, ins);
    std::string s;
    char buf[4];
    for (uint8_t b : h.bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        if (!s.empty()) s += ' ';
        s += buf;
    }
    return s;
}

}  // namespace asmcpu12::testing
