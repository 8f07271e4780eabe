/*
 * Connects the assembler core to the CPU12 and XGATE instruction sets. For a statement, the core
 * first has the mnemonic looked up, which copies the matching table row into an AsmInstruction,
 * and then passes that record with the operand text to an encoder that works through the host.
 * Register names are recognised separately, by packing a word into an integer key and searching
 * key tables built at compile time. The processor model chooses the tables, and the OPTION words
 * handled here change that model in the host.
 */
#include <array>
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
constexpr RegName kCpuRegs[] = {{"a", 289}, {"b", 290},  {"d", 291},  {"ccr", 292}, {"x", 294},
                                {"y", 295}, {"sp", 297}, {"pc", 298}, {"pcr", 309}};
constexpr RegName kHcs12xRegs[] = {{"xh", 299},   {"xl", 300},   {"yh", 301},
                                   {"yl", 302},   {"sph", 303},  {"spl", 304},
                                   {"ccrw", 305}, {"ccrl", 306}, {"ccrh", 307}};
constexpr RegName kXgateRegs[] = {{"pc", 298}, {"ccr", 292}};

bool ident_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c; }

// Register names have 1-4 characters; a lower-case word of up to 4 characters packs into one
// key, first character in the low byte.
constexpr uint32_t pack_name(const char* name) {
    // "sp" packs to 0x7073: 's' (0x73) in the low byte, 'p' (0x70) above it. Unused bytes stay
    // zero, so a shorter name cannot equal a longer one.
    uint32_t key = 0;
    for (int n = 0; name[n] != '\0'; ++n) key |= static_cast<uint32_t>(name[n]) << (8 * n);
    return key;
}

struct RegKey {
    uint32_t key;
    int token;
};

template <size_t N>
constexpr std::array<RegKey, N> make_keys(const RegName (&regs)[N]) {
    std::array<RegKey, N> keys{};
    for (size_t i = 0; i < N; ++i) keys[i] = {pack_name(regs[i].name), regs[i].token};
    return keys;
}

constexpr auto kCpuKeys = make_keys(kCpuRegs);
constexpr auto kHcs12xKeys = make_keys(kHcs12xRegs);
constexpr auto kXgateKeys = make_keys(kXgateRegs);

template <size_t N>
int find_key(const std::array<RegKey, N>& keys, uint32_t key) {
    for (const RegKey& k : keys)
        if (k.key == key) return k.token;
    return 0;
}

// Register names start with one of these letters.
bool may_start_register(char c) {
    switch (lower(c)) {
        case 'a':
        case 'b':
        case 'c':
        case 'd':
        case 'p':
        case 'r':
        case 's':
        case 'x':
        case 'y':
            return true;
        default:
            return false;
    }
}

}  // namespace

int asm_register_word(int model, const char* p, int* length, int32_t* value) {
    // This early return leaves *length and *value unwritten, so a caller may use *length only
    // after a nonzero token.
    if (!may_start_register(p[0])) return 0;
    *length = 0;
    uint32_t key = 0;
    int n = 0;
    for (; ident_char(p[n]); ++n) {
        // A fifth identifier character rules out a register, so "count" is rejected here. It also
        // keeps the shift at 24 or less; shifting a 32-bit key by 32 would be undefined.
        if (n == 4) return 0;
        key |= static_cast<uint32_t>(static_cast<unsigned char>(lower(p[n]))) << (8 * n);
    }
    int token = 0;
    if (model == kasm::kModelXGATE) {
        // "R5" gives token 308, value 5 and length 2. "R8" fails the digit test, is not in the key
        // table either, and yields 0.
        if (n == 2 && (key & 0xFF) == 'r' && p[1] >= '0' && p[1] <= '7') {
            *length = 2;
            *value = p[1] - '0';
            return 308;
        }
        token = find_key(kXgateKeys, key);
    } else {
        token = find_key(kCpuKeys, key);
        // The extra names count only for HCS12X; for the HC12 and HCS12 models "xh" yields 0.
        if (token == 0 && model == kasm::kModelHCS12X) token = find_key(kHcs12xKeys, key);
    }
    if (token != 0) *length = n;
    return token;
}

// On a miss neither *cursor nor *ins is changed. On a match ins->bytes keeps its previous content,
// as the row fills only the other fields.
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
    // A new encoder is built for each instruction, so its members carry nothing over from the
    // previous line.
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

// The value is cleared first because asm_register_word writes it only for R0-R7.
int Cpu12Backend::register_token(int model, const char* p, int* length, int32_t* value) const {
    *value = 0;
    return asm_register_word(model, p, length, value);
}

kasm::ListingBanner Cpu12Backend::banner() const {
    return {"TAM12", "MC68HC12", kasm::kAsmVersion, kasm::kAsmNotice, false};
}

}  // namespace asmcpu12
