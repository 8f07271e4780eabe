// Small character and word helpers of the assembler core.
#pragma once

namespace kasm {

// ASCII case folding (the tools read their sources byte by byte, whatever the locale).
constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
}
constexpr char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c & ~0x20) : c;
}

// A blank is any character whose signed value is at most 0x20 (the end of the text, controls,
// space and every byte from 0x80 up).
constexpr bool is_blank(char c) { return static_cast<signed char>(c) <= 0x20; }
inline bool is_space_tab(char c) { return c == ' ' || c == '\t'; }
inline bool is_comment_char(char c) { return c == '*' || c == ';'; }
inline bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_alnum(char c) { return is_alpha(c) || is_digit(c); }
inline bool is_ident_char(char c) { return is_alnum(c) || c == '_'; }

inline const char* skip_blanks(const char* p) {
    while (*p != '\0' && is_blank(*p)) ++p;
    return p;
}
inline const char* skip_space_tab(const char* p) {
    while (is_space_tab(*p)) ++p;
    return p;
}

// Compares a word of `text` with `keyword` ignoring case: equal while both characters are at
// least 0x20, and both must then stand at a character of at most 0x20.
inline bool word_equal_nocase(const char* text, const char* keyword) {
    while (static_cast<signed char>(*text) >= 0x20 && static_cast<signed char>(*keyword) >= 0x20) {
        if (ascii_lower(*text) != ascii_lower(*keyword)) return false;
        ++text;
        ++keyword;
    }
    return is_blank(*text) && is_blank(*keyword);
}

// Copies a double-quoted string without its quotes, or a word of characters of at least '!',
// into dst (at most n - 1 characters, terminated). Returns the position after the argument.
inline const char* copy_arg(char* dst, const char* src, int n) {
    int k = 0;
    if (*src == '"') {
        ++src;
        while (*src != '\0' && *src != '"' && *src != '\n') {
            if (k < n - 1) dst[k++] = *src;
            ++src;
        }
        if (*src == '"') ++src;
    } else {
        while (static_cast<signed char>(*src) >= '!') {
            if (k < n - 1) dst[k++] = *src;
            ++src;
        }
    }
    dst[k] = '\0';
    return src;
}

}  // namespace kasm
