// Bytes as two hexadecimal digits: the text of a field and the pairs of the state files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace logic::datapath {

// Message boxes of the trainer as callbacks: error box and warning box.
using MessageFn = std::function<void(const std::string&)>;

inline constexpr const char* kHexDigitMessage = "Hexadecimal siffra ska anges";

// "00".."FF".
std::string lt_hex_text(uint8_t byte);

// 0..15 for "0".."9", "A".."F"; -1 for any other character (lowercase too).
int lt_hex_digit(char c);

// The byte of the first two characters of `text` (a third one is ignored); a lone digit gives
// its high nibble. 1 and *out set, or -1 (with `report` set the message goes to `error`).
int lt_get_hex_byte(std::string_view text, uint8_t* out, const MessageFn* report = nullptr);

// Two uppercase hexadecimal digits without a check (the readers check first).
uint8_t lt_hex_pair_value(char hi, char lo);

// 256 bytes as "%2.2X " each (768 characters), and its checked reader: exactly 256 pairs each
// followed by a blank (the last blank may be missing). False on any other text.
std::string lt_memory_line(const uint8_t* memory);
bool lt_parse_memory_line(std::string_view line, uint8_t* memory);

}  // namespace logic::datapath
