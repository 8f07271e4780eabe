#include <cctype>

#include "asm/cpu12/cpu12.h"
#include "asm/cpu12/encoder.h"
#include "util/txt.h"

namespace asmcpu12 {

namespace {

struct RegName {
    const char* name;
    int token;
};

// Register names by model group; R0-R7 are handled apart.
constexpr RegName kCpuRegs[] = {{"a", 289},  {"b", 290},  {"d", 291},  {"ccr", 292},
                                {"x", 294},  {"y", 295},  {"sp", 297}, {"pc", 298},
                                {"pcr", 309}};
constexpr RegName kHcs12xRegs[] = {{"xh", 299},  {"xl", 300},   {"yh", 301},
                                   {"yl", 302},  {"sph", 303},  {"spl", 304},
                                   {"ccrw", 305}, {"ccrl", 306}, {"ccrh", 307}};
constexpr RegName kXgateRegs[] = {{"pc", 298}, {"ccr", 292}};

bool ident_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_';
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c; }

int match(const char* p, const char* word) {
    int n = 0;
    for (; word[n] != '\0'; ++n)
        if (lower(p[n]) != word[n]) return 0;
    return ident_char(p[n]) ? 0 : n;
}

// Register names start with one of these letters.
bool may_start_register(char c) {
    switch (lower(c)) {
    case 'a': case 'b': case 'c': case 'd': case 'p': case 'r': case 's': case 'x': case 'y':
        return true;
    default: return false;
    }
}

}  // namespace

bool Cpu12Backend::lookup_mnemonic(int model, const char** cursor, kasm::AsmInstruction* ins) {
    int len = 0;
    const AsmMnemonicRow* row = asm_find_mnemonic(*cursor, model, &len);
    if (row == nullptr) return false;
    ins->opcode = row->opcode;
    ins->modes = row->modes;
    ins->extra = row->extra;
    ins->format = row->format;
    *cursor += len;
    return true;
}

int Cpu12Backend::encode(kasm::BackendHost& host, const kasm::AsmInstruction& ins,
                         const char* cursor) {
    Cpu12Encoder enc(host);
    return enc.asm_encode_instruction(cursor, ins);
}

bool Cpu12Backend::option_word(kasm::BackendHost& host, std::string_view word) {
    if (kit::txt_equal_nocase(word, "HCS12")) {
        host.set_model(kasm::kModelHCS12);
    } else if (kit::txt_equal_nocase(word, "HCS12X")) {
        host.set_model(kasm::kModelHCS12X);
    } else if (kit::txt_equal_nocase(word, "XGATE")) {
        host.set_model(kasm::kModelXGATE);
    } else {
        return false;
    }
    return true;
}

int Cpu12Backend::register_token(int model, const char* p, int* length, int32_t* value) const {
    *value = 0;
    if (!may_start_register(p[0])) return 0;
    if (model == kasm::kModelXGATE) {
        if ((p[0] == 'r' || p[0] == 'R') && p[1] >= '0' && p[1] <= '7' && !ident_char(p[2])) {
            *length = 2;
            *value = p[1] - '0';
            return 308;
        }
        for (const RegName& r : kXgateRegs)
            if ((*length = match(p, r.name)) != 0) return r.token;
        return 0;
    }
    for (const RegName& r : kCpuRegs)
        if ((*length = match(p, r.name)) != 0) return r.token;
    if (model == kasm::kModelHCS12X)
        for (const RegName& r : kHcs12xRegs)
            if ((*length = match(p, r.name)) != 0) return r.token;
    return 0;
}

kasm::ListingBanner Cpu12Backend::banner() const {
    return {"TAM12", "MC68HC12", kasm::kAsmVersion, kasm::kAsmNotice, false};
}

}  // namespace asmcpu12
