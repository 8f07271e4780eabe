/*
 * Fixes the behaviour of the text helpers: parsing numbers, testing and skipping words, copying
 * with a size limit, finding character boundaries and writing binary digits. Tables hold input and
 * expected result where many forms share a signature. Much of what is checked is about edges: what
 * ends a word or number, which calls answer null and which the end of the text, and what stays in
 * the buffer when a copy is cut. Buffers and results are often filled with a marker first, so that
 * a missing write or a stray one can be seen.
 */
#include "util/txt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace kit;

namespace {

// Base 0 selects the parser that reads the base from the text: 0x or $ for hex, else decimal. With
// rc -1 the value column is not used.
struct NumberCase {
    const char* text;
    int base;  // 0: txt_parse_int
    int rc;
    int32_t value;
};

}  // namespace

TEST(TxtNumber, Forms) {
    // Numbers may use all 32 bits and are stored as signed, so FFFFFFFF gives -1 while 4294967296
    // fails. A colon or a blank may end a number ("12 more" gives 12) but a letter may not
    // ("12a"). Base 2 is stricter and refuses "1 0".
    const NumberCase cases[] = {
        {"0x1F", 16, 0, 31},       {"0X1f", 16, 0, 31},      {"1F", 16, 0, 31},
        {"01F", 16, 0, 31},        {"x1F", 16, 0, 31},       {"-0x10", 16, 0, -16},
        {"ff:rest", 16, 0, 255},   {"FFFFFFFF", 16, 0, -1},  {"80000000", 16, 0, INT32_MIN},
        {"1G", 16, -1, 0},         {"-12", 10, 0, -12},      {"12:", 10, 0, 12},
        {"12 more", 10, 0, 12},    {"12a", 10, -1, 0},       {"4294967295", 10, 0, -1},
        {"4294967296", 10, -1, 0}, {"100000000", 16, -1, 0}, {"1010", 2, 0, 10},
        {"1 0", 2, -1, 0},         {"102", 2, -1, 0},        {"0x1F", 0, 0, 31},
        {"$1f", 0, 0, 31},         {"-7", 0, 0, -7},         {"42", 0, 0, 42},
        {"0X1F", 0, -1, 0},        {"abc", 0, -1, 0},        {"%101", 0, -1, 0},
    };
    for (const NumberCase& c : cases) {
        // No case expects 12345, so a failed parse that still writes a value is noticed.
        int32_t v = 12345;
        int rc = c.base ? txt_parse_number(c.text, &v, c.base) : txt_parse_int(c.text, &v);
        SCOPED_TRACE(std::string(c.text) + " base " + std::to_string(c.base));
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(v, c.rc == 0 ? c.value : 12345) << "a failed parse leaves the value alone";
    }
}

TEST(TxtNumber, HighBytesStopAsBlanks) {
    int32_t v = 0;
    // The byte E9 ends the number as a space would, instead of making it invalid.
    EXPECT_EQ(txt_parse_number("12\xE9", &v, 10), 0);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(txt_parse_number(nullptr, &v, 10), -1);
}

TEST(TxtTest, BlanksAndWords) {
    EXPECT_TRUE(txt_is_blank('\xE9'));
    EXPECT_TRUE(txt_is_blank(' '));
    // The terminator counts as a blank, so a word at the end of the text ends like one before a
    // space.
    EXPECT_TRUE(txt_is_blank('\0'));
    EXPECT_FALSE(txt_is_blank('!'));
    EXPECT_TRUE(txt_is_comment_char(';'));
    EXPECT_TRUE(txt_is_comment_char('*'));
    EXPECT_FALSE(txt_is_comment_char('#'));

    // The word must also end in the text: a tab or space after "org" is accepted, the x of "orgx"
    // is not.
    EXPECT_EQ(txt_word_equal_nocase("ORG\t$1000", "org"), 1);
    EXPECT_EQ(txt_word_equal_nocase("org $1000", "org"), 1);
    EXPECT_EQ(txt_word_equal_nocase("orgx", "org"), 0);
    EXPECT_EQ(txt_word_equal_nocase("or", "org"), 0);
    // The word looked for may itself hold a blank; it is compared as a whole.
    EXPECT_EQ(txt_word_equal_nocase("end if", "end if"), 1);
    EXPECT_EQ(txt_word_equal("ORG", "org"), 0);
    EXPECT_EQ(txt_word_equal("org\n", "org"), 1);
    EXPECT_TRUE(txt_equal_nocase("HCS12x", "hcs12X"));
    EXPECT_TRUE(txt_equal_nocase("", ""));
    // These calls compare the full strings, so a common beginning is not enough.
    EXPECT_FALSE(txt_equal_nocase("HCS12", "HCS12X"));
    EXPECT_FALSE(txt_equal_nocase("a_b", "a-b"));

    // The backslash must stand right before the line end, LF or CR LF. With no line end after it,
    // the line is not continued.
    EXPECT_EQ(txt_is_continued("a\\\n"), 1);
    EXPECT_EQ(txt_is_continued("a\\\r\n"), 1);
    EXPECT_EQ(txt_is_continued("\n"), 0);
    EXPECT_EQ(txt_is_continued("a\\"), 0);
}

TEST(TxtTest, Scanning) {
    const char* t = "  \tlabel: lda ,x";
    EXPECT_STREQ(txt_skip_blanks(t), "label: lda ,x");
    // A word runs up to the next blank, so the colon is skipped along with the label.
    EXPECT_STREQ(txt_skip_word(txt_skip_blanks(t)), " lda ,x");
    EXPECT_STREQ(txt_find_char(t, ':'), ": lda ,x");
    // A character that is not found gives the end of the text, which can be read on. The
    // identifier search and the blank-and-comma skip answer null instead, and their callers must
    // test for it.
    EXPECT_STREQ(txt_find_char(t, '#'), "");
    EXPECT_STREQ(txt_find_ident("  ,_x1"), "_x1");
    EXPECT_EQ(txt_find_ident(" ,;"), nullptr);
    EXPECT_STREQ(txt_skip_blanks_commas(" , ,x"), "x");
    EXPECT_EQ(txt_skip_blanks_commas(" , "), nullptr);
    // Null in gives null out, so calls can be nested as above without a check between them.
    EXPECT_EQ(txt_skip_blanks(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(txt_skip_word(static_cast<const char*>(nullptr)), nullptr);
}

TEST(TxtCopy, Lines) {
    char buf[64];
    char* end = txt_copy_line(buf, "abc\ndef");
    EXPECT_STREQ(buf, "abc");
    // The result points at the terminator, where more text can be added.
    EXPECT_EQ(end, buf + 3);
    txt_copy_line(buf, "crlf\r\nx");
    EXPECT_STREQ(buf, "crlf");
    // The backslash goes and the blank before it stays, so joined lines keep a separator.
    txt_copy_line_nocont(buf, "first \\\n");
    EXPECT_STREQ(buf, "first ");
    txt_copy_line_nocont(buf, "");
    EXPECT_STREQ(buf, "");
    // Appending starts at the terminator already in the buffer, which was just emptied. It drops
    // the backslash as well.
    end = txt_append_line(buf, "second\\\n");
    EXPECT_STREQ(buf, "second");
    txt_append_line(buf, " third\n");
    EXPECT_STREQ(buf, "second third");
    // Bounded: cut at cap - 1 characters, always terminated.
    char small[5];
    // The marker leaves no zero byte that could pass for the terminator.
    std::memset(small, 'z', sizeof small);
    end = txt_copy_line(small, "123456789", sizeof small);
    EXPECT_STREQ(small, "1234");
    EXPECT_EQ(end, small + 4);
    std::strcpy(small, "ab");
    // The limit is the size of the whole buffer, not of the added part: after "ab" there is room
    // for two characters and the terminator.
    txt_append_line(small, "cdefg", sizeof small);
    EXPECT_STREQ(small, "abcd");
}

namespace {

using CopyFn = const char* (*)(char*, const char*, size_t);

// All rows go through one function type. The calls that need a delimiter are wrapped in lambdas
// without captures, which convert to a plain function pointer.
struct CopyCase {
    const char* name;
    CopyFn fn;
    const char* src;
    const char* copied;
    int rest;  // offset of the returned position in src, -1 for NULL
};

// Cuts of byte texts split no UTF-8 character; bytes that are no UTF-8 are characters of
// their own (a Latin-1 'ö' is one byte).
TEST(TxtChars, BoundariesKeepWholeCharacters) {
    // The offsets are the nearest boundary at or before the given one, and at or after it. Some
    // texts are split in two literals because a hex escape takes in every hex digit that follows,
    // and b is one.
    struct Case {
        const char* text;
        size_t at, back, forward;
    } cases[] = {
        {"a\xC3\xB6"
         "b",
         2, 1, 3},  // inside the two-byte ö
        {"a\xC3\xB6"
         "b",
         1, 1, 1},                       // at its start
        {"\xE2\x82\xAC", 2, 0, 3},       // inside a three-byte euro sign
        {"\xF0\x9F\x98\x80x", 3, 0, 4},  // inside a four-byte character
        {"a\xF6"
         "b",
         2, 2, 2},                  // Latin-1: every byte a character
        {"\x80\x80\x80", 1, 1, 1},  // stray continuation bytes
        {"\xC3", 5, 1, 1},          // beyond the end: the end
    };
    // For the first text, offset 2 is the second byte of the ö: cutting back gives 1 and cutting
    // forward gives 3.
    for (const Case& c : cases) {
        EXPECT_EQ(txt_char_boundary(c.text, c.at), c.back) << c.text;
        EXPECT_EQ(txt_char_boundary(c.text, c.at, true), c.forward) << c.text;
    }
    EXPECT_TRUE(txt_is_utf8("\xC3\xB6vning"));
    EXPECT_FALSE(txt_is_utf8("\xF6vning"));
    EXPECT_FALSE(txt_is_utf8("\xC0\xAF"));  // overlong
}

}  // namespace

TEST(TxtCopy, Table) {
    // The last number is where parsing goes on: past the closing quote for "my file.s", which is
    // 1+9+1 = 11. The loose form takes a quote as closing only before a blank or the end, so -D"X
    // keeps its inner quote. The token calls answer null once the text is used up, where the other
    // copies return the end position.
    const CopyCase cases[] = {
        {"ident", txt_copy_ident, "ab_1+c", "ab_1", 4},
        {"until", [](char* d, const char* s, size_t c) { return txt_copy_until(d, s, ',', c); },
         "a b,c", "a b", 3},
        {"until end", [](char* d, const char* s, size_t c) { return txt_copy_until(d, s, ',', c); },
         "abc", "abc", 3},
        {"arg quoted", txt_copy_arg, "\"my file.s\" rest", "my file.s", 11},
        {"arg word", txt_copy_arg, "name rest", "name", 4},
        {"arg open quote", txt_copy_arg, "\"abc", "abc", 4},
        {"quoted", txt_copy_quoted, "\"a b\"c", "a b", 5},
        {"quoted not", txt_copy_quoted, "abc", "", 0},
        {"find quoted", txt_find_quoted, "x = \"v w\" y", "v w", 9},
        {"find quoted none", txt_find_quoted, "no quotes", "", -1},
        {"loose", txt_find_quoted_loose, "\"-D\"X\" \"n\"", "-D\"X", 6},
        {"loose to end", txt_find_quoted_loose, "\"abc", "abc", 4},
        {"loose none", txt_find_quoted_loose, "abc", "", -1},
        {"take ident eq", txt_take_ident_eq, "N=5 x", "N=5", 3},
        {"take ident", txt_take_ident, "N=5 x", "N", 1},
        {"field", txt_copy_field, "seg:rest", "seg", 3},
        {"field blank", txt_copy_field, "a b:c", "a", 1},
        {"token word", txt_copy_token, "word rest", "word", 4},
        {"token last", txt_copy_token, "word", "word", -1},
        {"token empty", txt_copy_token, " x", "", -1},
        {"token quoted", txt_copy_token, "\"q w\" x", "q w", 5},
        {"next token", txt_next_token, "   tok more", "tok", 6},
        {"next token blank", txt_next_token, "   ", "", -1},
        {"ws ident", txt_skip_ws_take_ident, " \t abc=1", "abc", 6},
        {"ws ident eq", txt_skip_ws_take_ident_eq, " \t abc=1 ", "abc=1", 8},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        char buf[64];
        // The marker makes an unterminated or unwritten result differ from the expected text.
        std::memset(buf, 'z', sizeof buf);
        const char* r = c.fn(buf, c.src, sizeof buf);
        EXPECT_STREQ(buf, c.copied);
        if (c.rest < 0)
            EXPECT_EQ(r, nullptr);
        else
            EXPECT_EQ(r, c.src + c.rest);
        // A small destination is cut, terminated, and the source position does not change.
        char small[3];
        // Three bytes hold two characters and the terminator. The position must be the same as
        // with the large buffer, or a caller would read the cut part again as the next item.
        const char* r2 = c.fn(small, c.src, sizeof small);
        EXPECT_EQ(std::string(small), std::string(c.copied).substr(0, 2));
        EXPECT_EQ(r2, r);
    }
}

TEST(TxtCopy, MaxForms) {
    char buf[16];
    const char* s = "abcdef gh";
    // The maximum counts characters without the terminator: 3 writes four bytes. The size in the
    // table above includes it.
    EXPECT_EQ(txt_copy_ident_max(buf, s, 3), s + 3);
    EXPECT_STREQ(buf, "abc");
    // With no destination the call answers null and copies nothing.
    EXPECT_EQ(txt_copy_ident_max(nullptr, s, 3), nullptr);
    EXPECT_EQ(txt_copy_word_max(buf, s, 20), s + 6);
    EXPECT_STREQ(buf, "abcdef");
    EXPECT_EQ(txt_copy_word_max(buf, s, 2), s + 2);
    EXPECT_STREQ(buf, "ab");
    std::strcpy(buf, "keep");
    // A maximum of zero writes nothing at all, not even a terminator, so the old text stays.
    EXPECT_EQ(txt_copy_word_max(buf, s, 0), s);
    EXPECT_STREQ(buf, "keep");
}

TEST(TxtTest, IntToBinary) {
    char buf[40];
    // Writes exactly the number of digits asked for, highest bit first, and returns the position
    // of the terminator.
    EXPECT_EQ(txt_int_to_binary(0xA5, 8, buf), buf + 8);
    EXPECT_STREQ(buf, "10100101");
    txt_int_to_binary(5, 4, buf);
    // A small value is filled with zeros on the left up to the width.
    EXPECT_STREQ(buf, "0101");
    // The widest case needs 33 bytes with the terminator.
    txt_int_to_binary(0x80000001u, 32, buf);
    EXPECT_STREQ(buf, "10000000000000000000000000000001");
}
