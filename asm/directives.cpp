// Directives: origin, constants, data, storage, strings, floats, alignment, includes, listing
// control, options, entry and END.
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "asm/asm.h"
#include "asm/text.h"

namespace kasm {

namespace {

// Several spellings may share one code: "byte", "fcb" and "dc.b" all carry 10, and
// asm_dir_dispatch sees nothing but the number.
struct Keyword {
    const char* word;
    int code;
};

// Searched first, so its codes win for words that come again later: "extern" gives 27 from here,
// not the 28 of kSecondTable.
constexpr Keyword kFirstTable[] = {
    {"org", 6},     {"global", 25}, {"extern", 27}, {"public", 29}, {"include", 1},
    {"end", 9},     {"set", 8},     {"=", 8},       {"equ", 7},     {"byte", 10},
    {"word", 11},   {"long", 12},   {"space", 15},  {"fill", 15},   {"ascii", 19},
    {"asciiz", 20}, {"float", 13},  {"double", 14}, {"option", 39}, {"pragma", 40},
};
// Codes without a case in asm_dir_dispatch, such as 23, 24 or 30, end in its default branch, so
// the word draws a warning as a directive and not an error as an illegal mnemonic.
constexpr Keyword kSecondTable[] = {
    {"align", 38},     {"export", 25}, {"end", 9},     {"file", 24},    {"function", 23},
    {"import", 27},    {"option", 39}, {"org", 6},     {"segment", 30}, {"use", 1},
    {"equ", 7},        {"set", 8},     {"list", 2},    {"listcond", 3}, {"nolist", 4},
    {"nolistcond", 5}, {"xdef", 26},   {"define", 26}, {"xref", 28},    {"extern", 28},
    {"entry", 21},     {"exit", 22},   {"bss", 31},    {"data", 32},    {"text", 33},
    {"rodata", 35},
};
constexpr Keyword kThirdTable[] = {
    {"rmb", 15},  {"ds", 15},   {"ds.b", 15}, {"ds.w", 16},   {"ds.l", 17},
    {"fcb", 10},  {"dc.b", 10}, {"fdb", 11},  {"dc.w", 11},   {"fqb", 12},
    {"dc.l", 12}, {"fcs", 19},  {"dc", 19},   {"farseg", 36}, {"even", 38},
};

// A digit stands for its own value, and one digit is taken, since dir_string steps over exactly
// two characters: \12 gives the byte 1 and then the character '2'. A character without a case of
// its own, such as a quote or a backslash, stands for itself.
int escape_value(char e) {
    if (is_digit(e)) return e - '0';
    switch (e) {
        case 'b':
            return 8;
        case 'n':
            return 10;
        case 'r':
            return 13;
        case 't':
            return 11;
        default:
            return static_cast<unsigned char>(e);
    }
}

// The three tables in search order, grouped by folded first character (the order within a group
// is kept, so the first table that holds a word still wins), with each keyword's length.
struct KeywordIndex {
    struct Entry {
        const char* word;
        int code;
        int len;
    };
    static constexpr int kCount =
        std::size(kFirstTable) + std::size(kSecondTable) + std::size(kThirdTable);
    Entry entries[kCount] = {};
    int start[129] = {};          // entries of first character c: [start[c], start[c + 1])
    // The 128 bits of a row lie in two words: for "org" the second character 'r' is 114, which is
    // bit 50 of pairs['o'][1].
    uint64_t pairs[128][2] = {};  // bit c1 of pairs[c0]: some keyword starts with c0 c1 (0: ends)

    constexpr KeywordIndex() {
        int n = 0;
        auto add = [&](const Keyword& k) {
            int len = 0;
            while (k.word[len] != '\0') ++len;
            entries[n++] = {k.word, k.code, len};
        };
        for (const Keyword& k : kFirstTable) add(k);
        for (const Keyword& k : kSecondTable) add(k);
        for (const Keyword& k : kThirdTable) add(k);
        // Swapping on a strictly greater character leaves equal ones in table order; with >= the
        // "extern" of kSecondTable would overtake that of kFirstTable.
        for (int i = 1; i < kCount; ++i)  // stable insertion sort by first character
            for (int j = i; j > 0 && first(entries[j - 1]) > first(entries[j]); --j) {
                const Entry t = entries[j];
                entries[j] = entries[j - 1];
                entries[j - 1] = t;
            }
        int e = 0;
        // e only moves forward, so start[c] is the index of the first entry whose character is at
        // least c. A character without keywords gets start[c] == start[c + 1], an empty range, and
        // start[128] ends up as kCount.
        for (int c = 0; c <= 128; ++c) {
            while (e < kCount && first(entries[e]) < c) ++e;
            start[c] = e;
        }
        for (const Entry& k : entries) {
            // The one-character keyword "=" has its terminating NUL here and sets bit 0, the bit
            // may_start tests when a blank follows the first character.
            const int c1 = static_cast<unsigned char>(ascii_lower(k.word[1]));
            pairs[first(k)][c1 >> 6] |= uint64_t{1} << (c1 & 63);
        }
    }
    // Whether a word starting with these characters can be a keyword at all.
    constexpr bool may_start(const char* word) const {
        // A yes is no match yet: "orx" passes because of "org", and the lookup then finds nothing.
        // A no is final and lets asm_directive return before it copies the word.
        const int c0 = static_cast<unsigned char>(ascii_lower(word[0]));
        if (c0 >= 128 || is_blank(word[0])) return false;
        const int c1 = is_blank(word[1]) ? 0 : static_cast<unsigned char>(ascii_lower(word[1]));
        return (pairs[c0][c1 >> 6] >> (c1 & 63)) & 1;
    }
    static constexpr int first(const Entry& e) {
        return static_cast<unsigned char>(ascii_lower(e.word[0]));
    }
};

constexpr KeywordIndex kKeywordIndex;

}  // namespace

// Returns the code of the word at the start of the text, or 0, which no keyword uses. The word
// runs to the next blank and its length must agree, so "org:" does not match "org". The scan
// relies on is_blank being true for the closing NUL.
int Assembler::asm_find_directive(const char* word) {
    if (!kKeywordIndex.may_start(word)) return 0;
    const int c = static_cast<unsigned char>(ascii_lower(word[0]));
    int len = 0;
    while (!is_blank(word[len])) ++len;
    for (int i = kKeywordIndex.start[c]; i < kKeywordIndex.start[c + 1]; ++i) {
        const KeywordIndex::Entry& k = kKeywordIndex.entries[i];
        if (k.len == len && word_equal_nocase(word, k.word)) return k.code;
    }
    return 0;
}

// Runs the directive at the cursor and returns its code, or returns 0 with the cursor untouched,
// so that asm_line can look the word up as a mnemonic.
int Assembler::asm_directive() {
    const char* start = lx_.cursor;
    if (!kKeywordIndex.may_start(start)) return 0;
    char word[65];
    int n = 0;
    const char* p = start;
    while (!is_blank(*p) && n < 64) word[n++] = *p++;
    word[n] = '\0';
    const int code = asm_find_directive(word);
    if (code == 0) return 0;
    while (!is_blank(*p)) ++p;
    lx_.cursor = skip_space_tab(p);
    asm_dir_dispatch(code);
    line_done_ = true;
    return code;
}

void Assembler::asm_warn_old_directive(const char* keyword, const char* replacement) {
    asm_warningf("Old fashioned directive: '%s', use '%s' instead", keyword, replacement);
}

void Assembler::asm_dir_unimplemented() {
    asm_pending_label_clear();
    asm_warning("Unimplemented assembler directive, ignored");
}

// Remembers the label that the next RegisterSymSize calls describe. The name ends at a colon, a
// blank or after kMaxIdent characters, so pending_label_ needs room for one more than that; an
// empty name leaves nothing pending.
void Assembler::asm_pending_label_set(const char* line_text, int32_t location) {
    int n = 0;
    while (n < kMaxIdent && line_text[n] != ':' && !is_blank(line_text[n])) {
        pending_label_[n] = line_text[n];
        ++n;
    }
    pending_label_[n] = '\0';
    pending_loc_ = location;
    pending_active_ = n > 0;
    pending_registered_ = false;
}

void Assembler::asm_pending_label_clear() {
    pending_active_ = false;
    pending_registered_ = false;
}

// The first call after a label sets count and size; later ones, from data lines without a label of
// their own, only add their count. A labelled FCB 1,2 followed by FCB 3 gives 2 elements and then
// 3. The element size stays that of the first call.
void Assembler::RegisterSymSize(int32_t /*location*/, int count, int size) {
    if (!pending_active_) return;
    AsmSymbol* s = asm_symbol_find(pending_label_);
    if (s == nullptr) {
        asm_error("RegisterSymSize failed");
        return;
    }
    if (!pending_registered_) {
        s->elem_count = count;
        s->elem_size = size;
        pending_registered_ = true;
    } else {
        // Added as unsigned, because signed overflow would be undefined.
        s->elem_count =
            static_cast<int>(static_cast<unsigned>(s->elem_count) + static_cast<unsigned>(count));
    }
}

// Labels of data lines are defined by the directive, at the location before any byte.
void Assembler::define_directive_label(int32_t location) {
    if (!label_present_) return;
    asm_define_symbol(label_name_, location, true);
    asm_pending_label_set(label_name_, location);
    // Keeps asm_line from defining the label a second time at the location where the line began,
    // which for ORG is a different one.
    label_by_directive_ = true;
    show_loc_ = true;
}

// Returns 1 and marks the line done for any code, also one without a case.
int Assembler::asm_dir_dispatch(int code) {
    switch (code) {
        case 1:
            dir_include();
            break;
        case 2:
            asm_warn_old_directive("LIST", "OPTION LIST");
            dir_listing_option("LIST");
            break;
        case 3:
            asm_warn_old_directive("LISTCOND", "OPTION LISTCOND");
            dir_listing_option("LISTCOND");
            break;
        case 4:
            asm_warn_old_directive("NOLIST", "OPTION NOLIST");
            dir_listing_option("NOLIST");
            break;
        case 5:
            asm_warn_old_directive("NOLISTCOND", "OPTION NOLISTCOND");
            dir_listing_option("NOLISTCOND");
            break;
        case 6:
            dir_org();
            break;
        case 7:
            dir_equ(false);
            break;
        // Code 8 covers "=" too, so a name assigned with "=" can be assigned again, unlike one
        // given by EQU.
        case 8:
            dir_equ(true);
            break;
        case 9:
            dir_end();
            break;
        case 10:
            dir_data(1);
            break;
        case 11:
            dir_data(2);
            break;
        case 12:
            dir_data(4);
            break;
        case 13:
            dir_float(false);
            break;
        case 14:
            dir_float(true);
            break;
        case 15:
            dir_storage(1);
            break;
        case 16:
            dir_storage(2);
            break;
        case 17:
            dir_storage(4);
            break;
        case 18:
            dir_data(1);
            break;
        // With string_delimiters on, FCS, ASCII and bare DC take a list of values and strings in
        // freely chosen delimiters; otherwise they take one string in double quotes.
        case 19:
            if (switches_.string_delimiters)
                dir_string_list();
            else
                dir_string(false);
            break;
        case 20:
            dir_string(true);
            break;
        case 21:
            asm_warn_old_directive("ENTRY", "FUNCTION");
            dir_entry();
            break;
        case 22:
            asm_warn_old_directive("EXIT", "FUNCTION");
            asm_dir_unimplemented();
            break;
        case 26:
            asm_warn_old_directive("DEFINE or XDEF", "EXPORT");
            asm_dir_unimplemented();
            break;
        case 28:
            asm_warn_old_directive("EXTERN or XREF", "IMPORT");
            asm_dir_unimplemented();
            break;
        case 38:
            dir_align();
            break;
        case 39:
            dir_option();
            break;
        case 40:
            break;
        case 50:
            dir_dpr();
            break;
        default:
            asm_dir_unimplemented();
            break;
    }
    line_done_ = true;
    return 1;
}

// ORG expression
void Assembler::dir_org() {
    asm_pending_label_clear();
    ExprValue v;
    if (asm_eval_operand_expr(&v, true) != 0) return;
    // The labels after an ORG take their locations from it in the first pass already, so an origin
    // that rests on a symbol defined further down is refused.
    if (v.forward_refs > 0) {
        asm_error("Forward reference");
        return;
    }
    output_origin(v.value);
    loc_ = v.value;
    list_addr_ = static_cast<uint32_t>(v.value);
    // Not reset between the passes, so first_org_ stays the first origin of the first pass; finish
    // uses it as the start address when no entry is defined.
    if (!org_seen_) {
        org_seen_ = true;
        first_org_ = v.value;
    }
    if (++orgs_in_pass_ == 1) {
        first_org_path_ = current_path();
        first_org_line_ = file_line_;
    }
    define_directive_label(v.value);
}

// name EQU expression / name SET expression
void Assembler::dir_equ(bool set) {
    show_loc_ = false;
    // The name stands for a value and not for a location, so asm_line must not define it as a
    // label, even if an error ends the directive early.
    label_by_directive_ = true;
    if (!label_present_) {
        asm_error("No label for \"equ\"");
        return;
    }
    const bool has_operand = !is_blank(*lx_.cursor);
    const char* operand = lx_.cursor;
    AsmSymbol* s = asm_symbol_find(label_name_);
    // The first pass enters a new name, completes one known so far only by use, or gives a SET
    // name its new value. Anything else, including a mix of EQU and SET on one name, is marked
    // kSymMulti and judged in the second pass, where messages are shown.
    if (pass_ == 0) {
        const int32_t value = asm_eval(operand);
        const int flags = kSymDefined | kSymAbsolute | (set ? kSymSet : 0);
        if (s == nullptr) {
            s = asm_symbol_insert(label_name_, value, global_line_, flags, -1);
            if (s != nullptr) s->section = asm_section_find("abs", true);
        } else if (s->flags & kSymUndef) {
            s->flags = (s->flags & ~kSymUndef) | flags;
            s->value = value;
            s->def_line = global_line_;
            s->elem_count = -1;
            s->section = asm_section_find("abs", true);
        } else if (set && (s->flags & kSymSet)) {
            s->value = value;
        } else {
            s->flags |= kSymMulti;
        }
        return;
    }
    if (s == nullptr) return;
    if (s->def_line == 0) s->def_line = global_line_;
    const int32_t value = asm_eval(operand);
    // The line that defined the name is left alone; any other gets a warning, and an error too if
    // its value differs. A second "A EQU 5" after the first is just a warning, while "A EQU 6" is
    // an error and A stays 5.
    const bool redefinition = (s->flags & kSymMulti) && s->def_line != global_line_;
    if (redefinition) {
        asm_warningf("symbol '%s' previously defined at line %d", s->name, s->def_line);
        if (has_operand && value != s->value)
            asm_errorf("symbol '%s' redefined at line %d", s->name, file_line_);
    } else {
        // Set again in this pass, as the operand may use names that had no value yet in the first
        // one, and a SET name has to follow its lines in order.
        s->value = value;
    }
    if ((s->flags & kSymForward) && s->def_line == global_line_)
        asm_warningf("symbol '%s' is forward referenced from line %d", s->name, s->fwd_line);
    const uint32_t u = static_cast<uint32_t>(s->value);
    list_put(static_cast<uint8_t>(u >> 24));
    list_put(static_cast<uint8_t>(u >> 16));
    list_put(static_cast<uint8_t>(u >> 8));
    list_put(static_cast<uint8_t>(u));
}

// END [start-symbol]
void Assembler::dir_end() {
    // The signed cast makes characters of 0x80 and up negative, so they count as no operand, like
    // blanks. The symbol is looked up in the last pass, when its value is settled.
    if (pass_ == 1 && static_cast<signed char>(*lx_.cursor) > 0x20) {
        if (asm_read_identifier()) {
            AsmSymbol* s = asm_symbol_find(lx_.ident);
            if (s == nullptr || (s->flags & kSymUndef)) {
                asm_warningf("Start symbol '%s' is not defined, END ignores it", lx_.ident);
            } else if (entry_defined_ && entry_ != s->value) {
                asm_warning("Program entry defined, END <address> ignored");
            } else {
                entry_ = s->value;
                entry_defined_ = true;
                end_symbol_.assign(s->name);
            }
        }
    }
    // Makes the next asm_read_line close the open files and stop, so an END inside an include ends
    // the whole source.
    end_seen_ = true;
}

// FCB/FDB/FQB expression {, expression}
void Assembler::dir_data(int size) {
    const int32_t start = loc_;
    define_directive_label(start);
    int count = 0;
    for (;;) {
        ExprValue v;
        if (asm_eval_operand_expr(&v, true) != 0) return;
        ++count;
        const int32_t x = v.value;
        if (size == 1) {
            // The range admits signed and unsigned readings: -1 and 255 both stand for $FF without
            // a warning, while 256 draws one.
            if (x < -128 || x > 255) asm_warning("Byte sized operand/data truncated");
            asm_emit_byte(static_cast<uint32_t>(x));
        } else if (size == 2) {
            if (x < -32768 || x > 65535) asm_warning("Word sized operand/data truncated");
            asm_emit_byte(static_cast<uint32_t>(x) >> 8);
            asm_emit_byte(static_cast<uint32_t>(x));
        } else {
            asm_emit_word(static_cast<uint32_t>(x) >> 16);
            asm_emit_word(static_cast<uint32_t>(x));
        }
        const char c = *lx_.cursor;
        if (is_blank(c)) break;
        if (c != ',') {
            asm_error("Bad delimiter");
            return;
        }
        ++lx_.cursor;
    }
    if (pass_ == 1) RegisterSymSize(start, count, size);
}

// RMB/DS.W/DS.L count
void Assembler::dir_storage(int unit) {
    const int32_t start = loc_;
    define_directive_label(start);
    ExprValue v;
    if (asm_eval_operand_expr(&v, true) != 0) return;
    if (!is_blank(*lx_.cursor)) {
        asm_error("Bad constant delimiter");
        return;
    }
    // Multiplied in 64 bits, so that the limit is tested on the true size: $40000000 units of 4
    // bytes would wrap to 0 in 32 bits.
    const int64_t total = static_cast<int64_t>(v.value) * unit;
    // Past the 24-bit address space a reservation cannot be loaded anywhere.
    if (total <= 0 || total > 0x1000000) {
        asm_error("Undetermined size for reservation of storage");
        return;
    }
    if (pass_ == 1) RegisterSymSize(start, v.value, unit);
    // The first pass only moves the location; the second writes zeros and advances by one for
    // each, so both end at the same place.
    if (pass_ == 0) {
        advance(static_cast<uint32_t>(total));
        return;
    }
    for (int64_t i = 0; i < total; ++i) {
        output_byte(0);
        advance(1);
    }
    list_put(0);
    byte_mode_ = true;
}

// FCS/ASCII "text", ASCIIZ "text"
void Assembler::dir_string(bool zero) {
    const int32_t start = loc_;
    define_directive_label(start);
    const char* p = lx_.cursor;
    if (*p != '"') {
        asm_error("Bad operand syntax");
        return;
    }
    ++p;
    int count = 0;
    for (;;) {
        char c = *p;
        if (c == '"') break;
        if (c == '\0' || c == '\n') {
            asm_error("Bad operand syntax");
            return;
        }
        int byte;
        // The pair is consumed as a unit, so \" puts a quote in the string instead of ending it. A
        // backslash right before the end of the line stays an ordinary character, and the missing
        // quote is then reported.
        if (c == '\\' && p[1] != '\0' && p[1] != '\n') {
            byte = escape_value(p[1]);
            p += 2;
        } else {
            if (static_cast<unsigned char>(c) >= 0x80) asm_warning("Illegal ASCII character");
            byte = static_cast<unsigned char>(c);
            ++p;
        }
        asm_emit_byte(static_cast<uint32_t>(byte));
        ++count;
    }
    lx_.cursor = p + 1;
    if (zero) asm_emit_byte(0);
    if (pass_ == 1) RegisterSymSize(start, count, 1);
}

// FCS with the string-delimiter switch: item {, item}, an item a value or a delimited string.
void Assembler::dir_string_list() {
    const int32_t start = loc_;
    define_directive_label(start);
    int count = 0;
    for (;;) {
        const char c = *lx_.cursor;
        // The first character decides: a letter, digit or '$' starts a value, and any other that
        // is not a blank is a delimiter that must come again. So 65,/AB/ emits three bytes, and an
        // item that begins with '-' is read as a string, not as a negative number.
        if (is_alnum(c) || c == '$') {
            ExprValue v;
            if (asm_eval_operand_expr(&v, true) != 0) return;
            if (v.value < -128 || v.value > 255) asm_warning("Byte sized operand/data truncated");
            asm_emit_byte(static_cast<uint32_t>(v.value));
            ++count;
        } else if (is_blank(c)) {
            asm_error("Invalid argument for FCC");
            return;
        } else {
            const char delim = c;
            const char* p = lx_.cursor + 1;
            // Escapes are not decoded here: a backslash is emitted as it stands, and a string
            // cannot hold its own delimiter.
            while (*p != delim) {
                if (*p == '\0' || *p == '\n') {
                    asm_error("Invalid argument for FCC");
                    return;
                }
                if (static_cast<unsigned char>(*p) >= 0x80) asm_warning("Illegal ASCII character");
                asm_emit_byte(static_cast<unsigned char>(*p));
                ++count;
                ++p;
            }
            lx_.cursor = p + 1;
        }
        const char d = *lx_.cursor;
        if (is_blank(d)) break;
        if (d != ',') {
            asm_error("Bad delimiter");
            return;
        }
        ++lx_.cursor;
    }
    if (pass_ == 1) RegisterSymSize(start, count, 1);
}

// FLOAT number {, number} / DOUBLE number {, number}
void Assembler::dir_float(bool dbl) {
    define_directive_label(loc_);
    for (;;) {
        const char* p = lx_.cursor;
        char* endp = nullptr;
        const double d = std::strtod(p, &endp);
        const char* q = endp != nullptr && endp != p ? endp : p;
        if (dbl) {
            uint64_t bits;
            // memcpy yields the bit pattern without breaking the aliasing rules, and the shifts
            // emit it high byte first on any host: 1.0 as FLOAT is 3F 80 00 00.
            std::memcpy(&bits, &d, sizeof bits);
            for (int i = 7; i >= 0; --i) asm_emit_byte(static_cast<uint32_t>(bits >> (8 * i)));
        } else {
            const float f = static_cast<float>(d);
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            for (int i = 3; i >= 0; --i) asm_emit_byte(bits >> (8 * i));
        }
        const bool more = *q == ',';
        while (!is_blank(*q) && *q != ',') ++q;
        if (!more) break;
        lx_.cursor = q + 1;
    }
}

// ALIGN n / EVEN
void Assembler::dir_align() {
    // atoi takes a plain decimal number, so symbols and expressions are not evaluated; 0 leaves
    // the location as it is. A label on the line is defined by asm_line at the location before the
    // padding.
    const int n = std::atoi(lx_.cursor);
    if (n == 0) return;
    // What passes is a power of two up to 32, so the padding is at most 31 bytes: at $1003, ALIGN
    // 8 emits five.
    if (n != 2 && n != 4 && n != 8 && n != 16 && n != 32) {
        asm_error("Illegal alignment");
        return;
    }
    while ((static_cast<uint32_t>(loc_) % static_cast<uint32_t>(n)) != 0) asm_emit_byte(0xA7);
}

// INCLUDE "file" / USE file
void Assembler::dir_include() {
    show_loc_ = false;
    asm_pending_label_clear();
    char name[kMaxPath + 64];
    copy_arg(name, lx_.cursor, sizeof name);
    // asm_open_source also returns 1 for a file it skips, as in a recursion, so the depth of the
    // stack tells whether a new file was entered.
    const size_t depth = files_.size();
    if (asm_open_source(name) == 0) {
        asm_errorf("%s: '%s'", open_failure_text().c_str(), name);
        return;
    }
    if (files_.size() > depth) file_changed_ = true;
}

void Assembler::dir_listing_option(const char* word) {
    if (word_equal_nocase(word, "LIST")) {
        if (lst_ != nullptr) list_out_ = true;
    } else if (word_equal_nocase(word, "NOLIST")) {
        if (lst_ != nullptr) nolist_pending_ = true;
    } else if (word_equal_nocase(word, "LISTCOND")) {
        listcond_ = true;
    } else if (word_equal_nocase(word, "NOLISTCOND")) {
        listcond_ = false;
    }
}

// OPTION word
void Assembler::dir_option() {
    show_loc_ = false;
    char word[64];
    int n = 0;
    const char* p = lx_.cursor;
    while (is_ident_char(*p) && n < 63) word[n++] = *p++;
    word[n] = '\0';
    if (n == 0) {
        asm_error("'option' requires argument(s)");
        return;
    }
    if (word_equal_nocase(word, "SELFTEST")) return;
    if (word_equal_nocase(word, "LIST") || word_equal_nocase(word, "NOLIST") ||
        word_equal_nocase(word, "LISTCOND") || word_equal_nocase(word, "NOLISTCOND")) {
        dir_listing_option(word);
        return;
    }
    // Words not known here go to the backend, and an error follows only when it refuses them too.
    if (!backend_.option_word(*this, std::string_view(word, static_cast<size_t>(n))))
        asm_error("Unrecognised option");
}

// ENTRY expression
void Assembler::dir_entry() {
    asm_pending_label_clear();
    show_loc_ = false;
    // Evaluated in the last pass alone, so ENTRY may name a label defined further down.
    if (pass_ != 1) return;
    ExprValue v;
    if (asm_eval_operand_expr(&v, true) != 0) {
        asm_error("Directive function name or address");
        return;
    }
    // The last ENTRY wins, whereas END gives way to an entry that is already defined.
    if (entry_defined_) asm_warning("Multiple entry definitions");
    entry_ = v.value;
    entry_defined_ = true;
}

// The direct-page register value.
void Assembler::dir_dpr() {
    ExprValue v;
    if (asm_eval_operand_expr(&v, true) != 0) return;
    if (!is_blank(*lx_.cursor)) {
        asm_error("Bad constant delimiter");
        return;
    }
    if (v.value < 0 || v.value > 255) {
        asm_error("DPR register is 8 bits");
        return;
    }
    // reset_pass_state sets this back to 0, so both passes meet the same sequence of values.
    dpr_ = v.value;
}

}  // namespace kasm
