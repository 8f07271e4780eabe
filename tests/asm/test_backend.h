// A tiny instruction set for exercising the assembler core without the CPU12 back end.
//   NOP          A7           (format 0)
//   BYT expr     01 <byte>    (format 1)
//   WRD expr     <word>       (format 2, words only: word-mode listing)
//   BAD          emits 01, then fails with "Bad operand syntax" (format 3)
//   SIZ expr     02 <byte> when the value is known and fits a byte, else 03 <word> (format 4):
//                sized by forward references like a real operand parser
// Register names A (289) and X (294) are reserved in expressions; OPTION TEST sets model 2.
#pragma once

#include <cctype>
#include <cstring>

#include "asm/backend.h"

namespace kasm_test {

class TestBackend final : public kasm::Backend {
  public:
    bool lookup_mnemonic(int /*model*/, const char** cursor, kasm::AsmInstruction* ins) override {
        static constexpr struct {
            const char* name;
            uint16_t opcode;
            uint16_t format;
        } kRows[] = {
            {"nop", 0xA7, 0}, {"byt", 0x01, 1}, {"wrd", 0, 2}, {"bad", 0x01, 3}, {"siz", 0x02, 4}};
        for (const auto& r : kRows) {
            const size_t n = std::strlen(r.name);
            bool same = true;
            for (size_t i = 0; i < n && same; ++i)
                same = std::tolower(static_cast<unsigned char>((*cursor)[i])) == r.name[i];
            if (same && static_cast<signed char>((*cursor)[n]) <= 0x20) {
                ins->opcode = r.opcode;
                ins->format = r.format;
                *cursor += n;
                return true;
            }
        }
        return false;
    }

    int encode(kasm::BackendHost& host, const kasm::AsmInstruction& ins,
               const char* cursor) override {
        kasm::ExprValue v;
        switch (ins.format) {
            case 0:
                host.emit_byte(ins.opcode);
                return 1;
            case 1:
                if (host.eval_operand(&cursor, &v, true) != 0) return -1;
                host.emit_byte(ins.opcode);
                host.emit_byte(static_cast<uint32_t>(v.value));
                return 1;
            case 2:
                if (host.eval_operand(&cursor, &v, true) != 0) return -1;
                host.emit_word(static_cast<uint32_t>(v.value));
                return 1;
            case 4:
                if (host.eval_operand(&cursor, &v, true) != 0) return -1;
                if (v.forward_refs == 0 && v.value >= 0 && v.value < 256) {
                    host.emit_byte(0x02);
                    host.emit_byte(static_cast<uint32_t>(v.value));
                } else {
                    host.emit_byte(0x03);
                    host.emit_byte(static_cast<uint32_t>(v.value) >> 8);
                    host.emit_byte(static_cast<uint32_t>(v.value));
                }
                return 1;
            default:
                host.emit_byte(ins.opcode);
                host.error("Bad operand syntax");
                return -1;
        }
    }

    bool option_word(kasm::BackendHost& host, std::string_view word) override {
        if (word.size() == 4 && std::strncmp(word.data(), "TEST", 4) == 0) {
            host.set_model(2);
            return true;
        }
        return false;
    }

    int register_token(int /*model*/, const char* p, int* length, int32_t* value) const override {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
        const char next = p[1];
        if ((c == 'A' || c == 'X') &&
            !(std::isalnum(static_cast<unsigned char>(next)) || next == '_')) {
            *length = 1;
            *value = 0;
            return c == 'A' ? 289 : 294;
        }
        return 0;
    }

    kasm::ListingBanner banner() const override {
        return {"TAM12", "MC68HC12", kasm::kAsmVersion, kasm::kAsmNotice, false};
    }
};

}  // namespace kasm_test
