/*
 * Scans, copies and compares pieces of byte text and turns digits into numbers. Most copiers pass
 * characters through a Dst, which enforces the destination's budget while the source pointer runs
 * on, so a caller can go on parsing from the returned position even after a cut copy. Since the
 * terminating NUL counts as a blank, a loop that stops at blanks also stops at the end of the
 * text. The UTF-8 helpers work on sized views instead and treat a sequence cut off by the end as
 * single bytes.
 */
#include "util/txt.h"

#include <cctype>
#include <cstring>

namespace kit {

namespace {

// Plain char is signed on some platforms and unsigned on others; the cast makes bytes from 0x80 up
// negative on both, so that the blank tests agree.
inline signed char sc(char c) { return static_cast<signed char>(c); }
inline bool blank(char c) { return sc(c) <= 0x20; }
inline bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_ident(char c) { return is_alpha(c) || is_digit(c) || c == '_'; }
inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// A destination with a byte budget; put() drops what does not fit, done() terminates.
struct Dst {
    char* p;
    char* limit;  // last byte usable for text (the NUL goes at most here)
    // With cap 4, limit is d + 3: three characters fit and the NUL goes in the fourth byte. A null
    // limit means no budget, and cap 0 clears p, so that nothing is written, not even the NUL.
    Dst(char* d, size_t cap) : p(d), limit(cap == kTxtNoCap ? nullptr : d + (cap ? cap - 1 : 0)) {
        if (cap == 0) p = nullptr;
    }
    void put(char c) {
        if (p && (!limit || p < limit)) *p++ = c;
    }
    char* done() {
        if (p) *p = '\0';
        return p;
    }
};

}  // namespace

int txt_is_comment_char(int ch) { return ch == '*' || ch == ';'; }

int txt_is_blank(int ch) { return static_cast<signed char>(ch) <= 0x20; }

int txt_is_continued(const char* line) {
    if (!line) return 0;
    size_t n = std::strlen(line);
    if (n < 2 || line[n - 1] != '\n') return 0;
    // The n > 2 test below keeps line[n - 3] inside the text when the line is only a CR LF.
    if (line[n - 2] == '\\') return 1;
    // A CR LF line end counts like LF.
    return n > 2 && line[n - 2] == '\r' && line[n - 3] == '\\';
}

static int word_equal(const char* a, const char* b, bool nocase) {
    if (!a || !b) return 0;
    while (sc(*a) >= 0x20 && sc(*b) >= 0x20) {
        if (nocase ? lower(*a) != lower(*b) : *a != *b) return 0;
        ++a;
        ++b;
    }
    // The text may run on after the word: "org $100" matches "org", as a space faces the NUL, but
    // "organ" does not, as 'a' is no blank.
    return blank(*a) && blank(*b);
}

namespace {

// The length of the UTF-8 sequence a lead byte starts (0: no lead byte).
size_t utf8_length(unsigned char c) {
    // 0xC0 and 0xC1 could only start overlong forms and 0xF5 upwards only code points above
    // U+10FFFF, so they count as no lead byte.
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 0;
}

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed sequence at s[i], 1 for a byte that starts none.
size_t char_length(std::string_view s, size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = utf8_length(c);
    if (n == 0 || i + n > s.size()) return 1;
    for (size_t k = 1; k < n; ++k)
        if (!is_continuation(static_cast<unsigned char>(s[i + k]))) return 1;
    // n is at least 2 here and the sequence fits, so the second byte exists. It alone decides the
    // remaining bad cases.
    const auto c1 = static_cast<unsigned char>(s[i + 1]);
    // overlong forms, surrogates and code points above U+10FFFF
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) ||
        (c == 0xF4 && c1 > 0x8F))
        return 1;
    return n;
}

}  // namespace

bool txt_is_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t n = char_length(s, i);
        // A length of 1 stands for both an ASCII character and a malformed byte; the high bit
        // tells them apart.
        if (n == 1 && static_cast<unsigned char>(s[i]) >= 0x80) return false;
        i += n;
    }
    return true;
}

// In the bytes 61 C3 A9, position 2 lies inside the C3 A9 pair: the result is 1 backward and 3
// forward. Position 1 is already a boundary and comes back unchanged.
size_t txt_char_boundary(std::string_view s, size_t at, bool forward) {
    if (at >= s.size()) return s.size();
    // a lead byte up to three bytes back whose sequence covers `at`
    for (size_t back = 1; back <= 3 && back <= at; ++back) {
        const size_t start = at - back;
        // Continuation bytes are stepped over until a byte that could start a sequence turns up;
        // only that nearest one can cover `at`, so the search ends there.
        if (is_continuation(static_cast<unsigned char>(s[start]))) continue;
        const size_t n = char_length(s, start);
        if (n > back) return forward ? start + n : start;
        break;
    }
    return at;
}

std::string txt_fold_case(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool txt_equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int txt_word_equal_nocase(const char* text, const char* keyword) {
    return word_equal(text, keyword, true);
}
int txt_word_equal(const char* text, const char* keyword) {
    return word_equal(text, keyword, false);
}

const char* txt_skip_blanks(const char* t) {
    if (!t) return t;
    while (*t && blank(*t)) ++t;
    return t;
}

// No separate end test is needed, because the NUL is itself a blank.
const char* txt_skip_word(const char* t) {
    if (!t) return t;
    while (!blank(*t)) ++t;
    return t;
}

const char* txt_find_char(const char* t, int ch) {
    if (!t) return t;
    while (*t && *t != static_cast<char>(ch)) ++t;
    return t;
}

const char* txt_find_ident(const char* t) {
    if (!t) return t;
    while (*t && !is_ident(*t)) ++t;
    return *t ? t : nullptr;
}

const char* txt_skip_blanks_commas(const char* t) {
    if (!t) return t;
    while (*t && (blank(*t) || *t == ',')) ++t;
    return *t ? t : nullptr;
}

char* txt_copy_line(char* dst, const char* src, size_t cap) {
    Dst d(dst, cap);
    if (src) {
        // A CR is dropped only directly before the newline; one elsewhere in the line is copied.
        for (; *src && *src != '\n'; ++src)
            if (!(*src == '\r' && src[1] == '\n')) d.put(*src);
    }
    return d.done();
}

char* txt_copy_line_nocont(char* dst, const char* src, size_t cap) {
    char* end = txt_copy_line(dst, src, cap);
    // The end > dst test keeps end[-1] inside the buffer when the copy is empty; end is null when
    // cap is 0.
    if (end && end > dst && end[-1] == '\\') *--end = '\0';
    return end;
}

// dst must already hold terminated text. With cap 10 and 6 characters in use, 4 bytes remain:
// three characters and the NUL. Only the appended part is checked for a trailing backslash, so one
// in the earlier text stays.
char* txt_append_line(char* dst, const char* src, size_t cap) {
    size_t used = std::strlen(dst);
    if (cap != kTxtNoCap && used >= cap) return dst + used;
    return txt_copy_line_nocont(dst + used, src, cap == kTxtNoCap ? cap : cap - used);
}

const char* txt_copy_ident(char* dst, const char* src, size_t cap) {
    Dst d(dst, cap);
    while (src && is_ident(*src)) d.put(*src++);
    d.done();
    return src;
}

// Unlike a cut by cap, the count also stops the source: n = 3 on "label" copies "lab" and returns
// the position of "el".
const char* txt_copy_ident_max(char* dst, const char* src, size_t n) {
    if (!dst) return nullptr;
    size_t i = 0;
    while (src && i < n && is_ident(*src)) dst[i++] = *src++;
    dst[i] = '\0';
    return src;
}

const char* txt_copy_word_max(char* dst, const char* src, size_t n) {
    if (n == 0 || !dst) return src;
    size_t i = 0;
    while (src && i < n && sc(*src) > 0x20) dst[i++] = *src++;
    dst[i] = '\0';
    return src;
}

const char* txt_copy_until(char* dst, const char* src, int ch, size_t cap) {
    Dst d(dst, cap);
    while (src && *src && *src != static_cast<char>(ch)) d.put(*src++);
    d.done();
    return src;
}

// Copies a quoted string starting at the opening quote; returns the position after the closing
// quote, or the end when it is missing.
static const char* quoted_body(Dst& d, const char* src) {
    // The caller must have seen the opening quote at src, and must call done() on d afterwards.
    ++src;
    while (*src && *src != '"') d.put(*src++);
    if (*src == '"') ++src;
    return src;
}

const char* txt_copy_arg(char* dst, const char* src, size_t cap) {
    Dst d(dst, cap);
    if (!src) {
        d.done();
        return src;
    }
    if (*src == '"') {
        src = quoted_body(d, src);
    } else {
        while (sc(*src) >= '!') d.put(*src++);
    }
    d.done();
    return src;
}

const char* txt_copy_quoted(char* dst, const char* src, size_t cap) {
    Dst d(dst, cap);
    if (src && *src == '"') src = quoted_body(d, src);
    d.done();
    return src;
}

const char* txt_find_quoted(char* dst, const char* text, size_t cap) {
    const char* q = text ? std::strchr(text, '"') : nullptr;
    if (!q) {
        Dst(dst, cap).done();
        return nullptr;
    }
    return txt_copy_quoted(dst, q, cap);
}

const char* txt_find_quoted_loose(char* dst, const char* text, size_t cap) {
    Dst d(dst, cap);
    const char* q = text ? std::strchr(text, '"') : nullptr;
    if (!q) {
        d.done();
        return nullptr;
    }
    const char* p = q + 1;
    while (*p && !(*p == '"' && sc(p[1]) < '!')) d.put(*p++);
    if (*p == '"') ++p;
    d.done();
    return p;
}

static const char* take(char* dst, const char* src, size_t cap, bool eq) {
    Dst d(dst, cap);
    while (src && (is_ident(*src) || (eq && *src == '='))) d.put(*src++);
    d.done();
    return src;
}

const char* txt_take_ident_eq(char* dst, const char* src, size_t cap) {
    return take(dst, src, cap, true);
}
const char* txt_take_ident(char* dst, const char* src, size_t cap) {
    return take(dst, src, cap, false);
}

const char* txt_copy_field(char* dst, const char* src, size_t cap) {
    Dst d(dst, cap);
    while (src && sc(*src) >= '!' && *src != ':') d.put(*src++);
    d.done();
    return src;
}

// The last word of a text is copied although NULL comes back, so a loop over tokens must use dst
// before it tests the result. For "a b" the first call returns the position of the space; the next
// one, through txt_next_token, copies "b" and returns NULL. A quoted string at the end returns the
// end position instead.
const char* txt_copy_token(char* dst, const char* src, size_t cap) {
    if (src && *src == '"') return txt_copy_quoted(dst, src, cap);
    Dst d(dst, cap);
    const char* p = src;
    while (p && !blank(*p)) d.put(*p++);
    d.done();
    if (!p || p == src || !*p) return nullptr;
    return p;
}

const char* txt_next_token(char* dst, const char* text, size_t cap) {
    const char* p = txt_skip_blanks(text);
    if (!p || !*p) {
        Dst(dst, cap).done();
        return nullptr;
    }
    return txt_copy_token(dst, p, cap);
}

// Narrower than txt_skip_blanks: it stops at a newline, so the identifier taken next cannot come
// from the following line.
static const char* skip_ws(const char* s) {
    while (s && (*s == ' ' || *s == '\t')) ++s;
    return s;
}

const char* txt_skip_ws_take_ident(char* dst, const char* src, size_t cap) {
    return txt_take_ident(dst, skip_ws(src), cap);
}

const char* txt_skip_ws_take_ident_eq(char* dst, const char* src, size_t cap) {
    return txt_take_ident_eq(dst, skip_ws(src), cap);
}

// dst needs n + 1 bytes. Value 5 with n = 4 gives "0101"; n of 0 or less writes just the NUL.
char* txt_int_to_binary(uint32_t value, int n, char* dst) {
    // Shifting a 32-bit value by 32 or more is undefined.
    if (n > 32) n = 32;
    for (int i = n - 1; i >= 0; --i) *dst++ = ((value >> i) & 1) ? '1' : '0';
    *dst = '\0';
    return dst;
}

static int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Larger than either base that uses this function, so the caller's v >= base test rejects the
    // character.
    return 99;
}

int txt_parse_number(const char* text, int32_t* value, int base) {
    if (!text) return -1;
    const char* p = text;
    bool neg = false;
    if (*p == '-') {
        neg = true;
        ++p;
    }
    uint64_t acc = 0;
    if (base == 16 || base == 10) {
        if (base == 16) {
            // The two prefix characters are skipped independently: "0x1F", "x1F" and "1F" all give
            // 1 * 16 + 15 = 31, and a lone "0" leaves no digits and reads as 0.
            if (*p == '0') ++p;
            if (*p == 'x' || *p == 'X') ++p;
        }
        for (; !blank(*p) && *p != ':'; ++p) {
            int v = digit_value(*p);
            if (v >= base) return -1;
            acc = acc * static_cast<unsigned>(base) + static_cast<unsigned>(v);
            // Checking after each digit keeps acc within 32 bits before the next multiplication,
            // so the 64-bit accumulator cannot overflow however long the text is.
            if (acc > 0xFFFFFFFFu) return -1;
        }
    } else {
        // Only the NUL ends a binary number; a trailing blank or ':' makes it fail.
        for (; *p; ++p) {
            if (*p != '0' && *p != '1') return -1;
            acc = acc * 2 + static_cast<unsigned>(*p - '0');
            if (acc > 0xFFFFFFFFu) return -1;
        }
    }
    uint32_t bits = static_cast<uint32_t>(acc);
    // Negating in unsigned arithmetic wraps instead of overflowing: 1 becomes 0xFFFFFFFF, which is
    // stored as -1.
    if (neg) bits = 0u - bits;
    if (value) *value = static_cast<int32_t>(bits);
    return 0;
}

// The prefix is looked for before any sign, so "-0x10" is taken as decimal and fails at the x.
// "$-10" gives -16, because txt_parse_number reads the sign after the '$'.
int txt_parse_int(const char* text, int32_t* value) {
    if (!text) return -1;
    if (text[0] == '0' && text[1] == 'x') return txt_parse_number(text, value, 16);
    if (text[0] == '$') return txt_parse_number(text + 1, value, 16);
    if (text[0] == '-' || is_digit(text[0])) return txt_parse_number(text, value, 10);
    return -1;
}

}  // namespace kit
