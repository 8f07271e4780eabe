// Command lines as one text, by the Windows rules they were written for: the splitting and the
// quoting that gives a word back unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kit {

// Blanks, tabs and line ends separate words outside double quotes; 2n backslashes before a quote
// give n backslashes and the quote delimits; 2n+1 give n backslashes and a literal quote; "" inside
// a quoted run is a literal quote; other backslashes are literal.
std::vector<std::string> split_command_line(std::string_view text);

// `arg` in double quotes, escaped so that split_command_line gives it back as one word.
std::string quote_command_arg(std::string_view arg);

}  // namespace kit
