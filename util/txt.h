// Text helpers on NUL-terminated byte strings, shared by the assembler, the IDEs and the tools.
//
// Characters are signed bytes: a blank is any character whose signed value is at most 0x20, so the
// terminating NUL, control characters, space and every byte 0x80-0xFF are blanks. An identifier
// character is a letter, a digit or '_' (default locale).
//
// Copies write into a caller's buffer and always terminate it. Most copies take an optional last
// argument `cap`, the size of the destination buffer in bytes (NUL included); a longer item is cut
// at cap - 1 characters, while the returned source position is the same as for an uncut copy.
// The _max forms take a character count instead.
// The functions keep no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

// No limit on a destination (the caller guarantees room).
inline constexpr size_t kTxtNoCap = static_cast<size_t>(-1);

// ---- tests and comparison ----
int txt_is_comment_char(int ch);  // 1 for '*' or ';'
int txt_is_blank(int ch);         // 1 when (signed char)ch <= 0x20
// 1 when the text is longer than one character and ends with a backslash and a newline.
int txt_is_continued(const char* line);
// Compares while both characters are above 0x20; 1 when both then stand at a blank.
int txt_word_equal_nocase(const char* text, const char* keyword);
int txt_word_equal(const char* text, const char* keyword);
// Same length and the same characters, letters in either case.
bool txt_equal_nocase(std::string_view a, std::string_view b);
// The text in lower case: the key under which txt_equal_nocase texts are equal.
std::string txt_fold_case(std::string_view s);

// ---- characters of byte texts (paths, messages) ----
// Texts are bytes; where they decode as UTF-8 a character is its whole sequence, every other
// byte is a character of its own.
// True when the whole text is well-formed UTF-8.
bool txt_is_utf8(std::string_view s);
// A position at `at` or, when `at` lies inside a character, at that character's start
// (`forward` false) or just after it (`forward` true): a cut there splits no character.
size_t txt_char_boundary(std::string_view s, size_t at, bool forward = false);

// ---- scanning (a NULL text is returned unchanged) ----
const char* txt_skip_blanks(const char* text);         // first non-blank, or the end
const char* txt_skip_word(const char* text);           // first blank after a word, or the end
const char* txt_find_char(const char* text, int ch);   // first ch, or the end
const char* txt_find_ident(const char* text);          // first identifier char, NULL if none
const char* txt_skip_blanks_commas(const char* text);  // first non-blank non-',', NULL at end
inline char* txt_skip_blanks(char* t) {
    return const_cast<char*>(txt_skip_blanks(static_cast<const char*>(t)));
}
inline char* txt_skip_word(char* t) {
    return const_cast<char*>(txt_skip_word(static_cast<const char*>(t)));
}
inline char* txt_find_char(char* t, int ch) {
    return const_cast<char*>(txt_find_char(static_cast<const char*>(t), ch));
}
inline char* txt_find_ident(char* t) {
    return const_cast<char*>(txt_find_ident(static_cast<const char*>(t)));
}
inline char* txt_skip_blanks_commas(char* t) {
    return const_cast<char*>(txt_skip_blanks_commas(static_cast<const char*>(t)));
}

// ---- copying (destination first) ----
// Up to the newline or the end; returns the end of the copy in dst.
char* txt_copy_line(char* dst, const char* src, size_t cap = kTxtNoCap);
// The same, then one trailing backslash is removed; returns the end of the copy.
char* txt_copy_line_nocont(char* dst, const char* src, size_t cap = kTxtNoCap);
// txt_copy_line_nocont at the end of dst's text; cap is the size of the whole dst buffer.
char* txt_append_line(char* dst, const char* src, size_t cap = kTxtNoCap);
// Identifier characters; returns the source position after them.
const char* txt_copy_ident(char* dst, const char* src, size_t cap = kTxtNoCap);
// At most n identifier characters (dst needs n + 1 bytes); NULL dst returns NULL.
const char* txt_copy_ident_max(char* dst, const char* src, size_t n);
// At most n characters above 0x20 (dst needs n + 1 bytes); returns the source position after
// them. n = 0 copies nothing (dst untouched) and returns src.
const char* txt_copy_word_max(char* dst, const char* src, size_t n);
// Up to ch or the end; returns the position of ch (or the end).
const char* txt_copy_until(char* dst, const char* src, int ch, size_t cap = kTxtNoCap);
// A double-quoted string without its quotes, or a word of characters of at least '!'; returns
// the position after the argument and its closing quote.
const char* txt_copy_arg(char* dst, const char* src, size_t cap = kTxtNoCap);
// When src starts with '"': the characters up to the closing quote or the end (dst empty
// otherwise); returns the position after the closing quote (src when not quoted).
const char* txt_copy_quoted(char* dst, const char* src, size_t cap = kTxtNoCap);
// The first quoted string of the text; the position after it, NULL (dst empty) when the text
// has no double quote.
const char* txt_find_quoted(char* dst, const char* text, size_t cap = kTxtNoCap);
// From after the first '"' up to a '"' followed by a character below '!' or the end; the position
// after that quote, NULL when the text has no double quote.
const char* txt_find_quoted_loose(char* dst, const char* text, size_t cap = kTxtNoCap);
// Letters, digits, '_' and '='; returns the source position after them.
const char* txt_take_ident_eq(char* dst, const char* src, size_t cap = kTxtNoCap);
// Letters, digits and '_'; returns the source position after them.
const char* txt_take_ident(char* dst, const char* src, size_t cap = kTxtNoCap);
// Characters of at least '!' up to ':'; returns the position of the stop.
const char* txt_copy_field(char* dst, const char* src, size_t cap = kTxtNoCap);
// A quoted string (as txt_copy_quoted), else a word up to the first blank. For a word: the stop
// position when the word is not empty and text follows it, else NULL.
const char* txt_copy_token(char* dst, const char* src, size_t cap = kTxtNoCap);
// Skips blanks, then txt_copy_token; NULL for an empty or all-blank text.
const char* txt_next_token(char* dst, const char* text, size_t cap = kTxtNoCap);
// Skips spaces and tabs, then txt_take_ident / txt_take_ident_eq.
const char* txt_skip_ws_take_ident(char* dst, const char* src, size_t cap = kTxtNoCap);
const char* txt_skip_ws_take_ident_eq(char* dst, const char* src, size_t cap = kTxtNoCap);
// The low n bits of value as '1'/'0', most significant first (n at most 32); returns the end.
char* txt_int_to_binary(uint32_t value, int n, char* dst);

// ---- numbers ----
// Optional leading '-'. Base 16: an optional leading '0', then an optional 'x'/'X', hex digits of
// either case up to a blank or ':'. Base 10: decimal digits up to a blank or ':'. Any other base:
// base 2, '0' and '1' up to the end. Returns 0, or -1 (value unwritten) for any other character
// before the stop, or a magnitude above 0xFFFFFFFF. No digits at all read as 0. The value is the
// 32-bit pattern (0xFFFFFFFF reads as -1).
int txt_parse_number(const char* text, int32_t* value, int base);
// "0x" (lower-case x) or '$' introduces hexadecimal; a text starting with '-' or a digit is
// decimal; anything else returns -1. Same stops and limits as txt_parse_number.
int txt_parse_int(const char* text, int32_t* value);

}  // namespace kit
