/*
 * Converts bytes to uppercase hexadecimal text and back, for single fields and for a whole
 * 256-byte memory line. One digit decoder, which answers -1 for a bad character, serves both
 * readers. The memory reader tests both digits of a pair before combining them, because the
 * combining step cannot report an error.
 */
#include "logic/datapath/hex.h"

namespace logic::datapath {

std::string lt_hex_text(uint8_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[byte >> 4], kDigits[byte & 15]};
}

int lt_hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int lt_get_hex_byte(std::string_view text, uint8_t* out, const MessageFn* report) {
    const int hi = text.empty() ? -1 : lt_hex_digit(text[0]);
    int lo = 0;
    if (hi >= 0 && text.size() > 1) lo = lt_hex_digit(text[1]);
    // An empty text leaves hi at -1 and fails here, while "A" alone keeps lo at 0 and gives 0xA0.
    if (hi < 0 || lo < 0) {
        if (report && *report) (*report)(kHexDigitMessage);
        return -1;
    }
    *out = static_cast<uint8_t>(hi << 4 | lo);
    return 1;
}

uint8_t lt_hex_pair_value(char hi, char lo) {
    return static_cast<uint8_t>((lt_hex_digit(hi) & 15) << 4 | (lt_hex_digit(lo) & 15));
}

std::string lt_memory_line(const uint8_t* memory) {
    std::string line;
    line.reserve(768);
    for (int i = 0; i < 256; ++i) {
        line += lt_hex_text(memory[i]);
        line += ' ';
    }
    return line;
}

bool lt_parse_memory_line(std::string_view line, uint8_t* memory) {
    if (line.size() != 768 && line.size() != 767) return false;
    // Pairs collect here first, so a fault in a late pair leaves the caller's memory untouched.
    uint8_t bytes[256];
    for (int i = 0; i < 256; ++i) {
        const size_t at = static_cast<size_t>(i) * 3;
        if (lt_hex_digit(line[at]) < 0 || lt_hex_digit(line[at + 1]) < 0) return false;
        if (at + 2 < line.size() && line[at + 2] != ' ') return false;
        bytes[i] = lt_hex_pair_value(line[at], line[at + 1]);
    }
    for (int i = 0; i < 256; ++i) memory[i] = bytes[i];
    return true;
}

}  // namespace logic::datapath
