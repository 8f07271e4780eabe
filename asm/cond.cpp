// Conditional assembly: #if/#ifdef/#ifndef/#elif/#else/#endif, #define, #error.
#include <cstring>

#include "asm/asm.h"
#include "asm/text.h"

namespace kasm {

namespace {

struct PpKeyword {
    const char* word;
    int code;
};

constexpr PpKeyword kHashKeywords[] = {{"if", 41},     {"else", 42},  {"endif", 43},
                                       {"elif", 44},   {"ifdef", 45}, {"define", 46},
                                       {"ifndef", 47}, {"error", 48}};
constexpr PpKeyword kDotKeywords[] = {{".if", 41},     {".else", 42},  {".endif", 43},
                                      {".elseif", 44}, {".ifdef", 45}, {".ifndef", 47},
                                      {".error", 48}};

// Length of the keyword at p when it matches as a whole word, else 0.
int match_word(const char* p, const char* word) {
    if (!word_equal_nocase(p, word)) return 0;
    return static_cast<int>(std::strlen(word));
}

// The first character picks the table. Blanks may stand between '#' and its word, but not after
// '.'. On a match *cursor moves past the keyword; otherwise it stays put and the result is 0.
int find_keyword(const char** cursor) {
    const char* p = *cursor;
    if (*p == '#') {
        const char* q = skip_space_tab(p + 1);
        for (const PpKeyword& k : kHashKeywords)
            if (int n = match_word(q, k.word)) {
                *cursor = q + n;
                return k.code;
            }
        return 0;
    }
    if (*p == '.') {
        for (const PpKeyword& k : kDotKeywords)
            if (int n = match_word(p, k.word)) {
                *cursor = p + n;
                return k.code;
            }
    }
    return 0;
}

// Copies the next blank-separated word of at most n - 1 characters.
const char* next_word(const char* p, const char* end, char* dst, int n) {
    while (p < end && is_blank(*p) && *p != '\0') ++p;
    int k = 0;
    while (p < end && !is_blank(*p)) {
        if (k < n - 1) dst[k++] = *p;
        ++p;
    }
    dst[k] = '\0';
    return p;
}

}  // namespace

int Assembler::asm_find_pp_keyword(const char** cursor) const { return find_keyword(cursor); }

// Returns 1 for a directive, whatever its length, but the matched length for a conditional
// keyword: "#  else" gives 7, the '#' and the blanks included.
int asm_is_keyword(const char* text) {
    if (Assembler::asm_find_directive(text) != 0) return 1;
    const char* p = text;
    if (find_keyword(&p) != 0) return static_cast<int>(p - text);
    return 0;
}

// cond_level_ counts open conditionals, cond_skip_ is the level whose branch is being skipped (0
// while assembling), and cond_state_ holds for a level 0 while no branch was taken, 1 after one
// was, and 2 once #else was seen.
void Assembler::asm_pp_reset() {
    cond_level_ = 0;
    cond_skip_ = 0;
    for (int& s : cond_state_) s = 0;
}

int Assembler::asm_pp_defined(const char* name) {
    AsmSymbol* s = asm_symbol_find(name);
    if (s == nullptr) {
        // An unknown name is entered as undefined, so a later test still answers 0 and a later
        // #define fills this record instead of inserting another.
        s = asm_symbol_insert(name, 0, global_line_, kSymDefine | kSymUndef, -1);
        if (s == nullptr) {
            asm_error("Bad preproc");
            return 0;
        }
        return 0;
    }
    return (s->flags & kSymUndef) ? 0 : 1;
}

int Assembler::asm_pp_directive(int code) {
    // The words after the keyword (at most 512 characters of the line are considered).
    const char* p = lx_.cursor;
    const char* end = p;
    while (*end != '\0' && end - p < 512) ++end;
    char w1[520];
    char w2[520];
    const char* after1 = next_word(p, end, w1, sizeof w1);
    next_word(after1, end, w2, sizeof w2);
    const bool skipping = cond_skip_ != 0;
    const bool deep = cond_level_ >= kMaxCondLevels;  // levels past the stack have no state

    switch (code) {
        case 41:
        case 45:
        case 47: {
            // The level is counted even in skipped text, so that the matching #endif has a level
            // to close.
            ++cond_level_;
            if (cond_level_ >= kMaxCondLevels) {
                asm_error(code == 47 ? "#ifndef too deeply nested" : "#if too deeply nested");
                return 1;
            }
            // Inside skipped text the condition is not evaluated and no state is stored. The #else
            // and #elif cases return early for such levels, so the stale state is not read.
            if (skipping) return 1;
            cond_state_[cond_level_] = 0;
            bool truth;
            if (code == 41)
                truth = w1[0] != '\0' && asm_eval(w1) != 0;
            else if (code == 45)
                truth = w1[0] != '\0' && asm_pp_defined(w1) != 0;
            else
                truth = !(w1[0] != '\0' && asm_pp_defined(w1) != 0);
            if (truth) {
                cond_state_[cond_level_] = 1;
            } else {
                asm_list_line();
                // Skipping lasts until this level changes branch or closes. If a false #if at
                // level 1 contains an #ifdef, cond_skip_ stays 1 while the level goes to 2 and
                // back.
                cond_skip_ = cond_level_;
            }
            return 1;
        }
        case 42:
            // A skip that began at an outer level covers this whole conditional, so its #else must
            // not restart assembly.
            if (cond_skip_ != 0 && cond_skip_ < cond_level_) return 1;
            if (cond_level_ == 0) {
                asm_error("#else with no #if");
                return 1;
            }
            if (deep) return 1;
            if (cond_state_[cond_level_] == 2) {
                asm_error("#else after #else");
                return 1;
            }
            // State 1 means an earlier branch was assembled, so the #else part is skipped; state 0
            // means none was, and assembly resumes. Storing 2 afterwards makes a second #else or a
            // later #elif an error.
            cond_skip_ = cond_state_[cond_level_] != 0 ? cond_level_ : 0;
            cond_state_[cond_level_] = 2;
            return 1;
        case 44: {
            if (cond_skip_ != 0 && cond_skip_ < cond_level_) return 1;
            if (cond_level_ == 0) {
                asm_error("#elif with no #if");
                return 1;
            }
            if (deep) return 1;
            if (cond_state_[cond_level_] == 2) {
                asm_error("#elif after #else");
                return 1;
            }
            const bool truth = w1[0] != '\0' && asm_pp_defined(w1) != 0;
            if (truth && cond_state_[cond_level_] == 0) {
                cond_skip_ = 0;
                cond_state_[cond_level_] = 1;
            } else if (truth) {
                cond_skip_ = cond_level_;
            } else {
                // The line is listed only where assembly turns into skipping, not when the text
                // before it was already skipped.
                if (cond_skip_ == 0) asm_list_line();
                cond_skip_ = cond_level_;
            }
            return 1;
        }
        case 43:
            if (skipping) {
                --cond_level_;
                // Skipping ends once the level falls below the one that started it: with
                // cond_skip_ 1, closing level 2 leaves 1 < 1 false, while closing level 1 gives 0
                // < 1 and clears it.
                if (cond_level_ < cond_skip_) cond_skip_ = 0;
                return 1;
            }
            if (cond_level_ == 0) {
                asm_error("#endif with no #if");
                return 1;
            }
            --cond_level_;
            return 1;
        case 46: {
            if (skipping) return 1;
            if (std::strchr(w1, '(') != nullptr || std::strchr(w1, ')') != nullptr) {
                asm_warning("Macro Expansions is NOT supported, 'define' igored");
                return 1;
            }
            if (w1[0] == '\0') return 1;
            AsmSymbol* s = asm_symbol_find(w1);
            // A comment after the name does not count as a value; the symbol is then defined
            // without one being evaluated.
            const bool has_value = w2[0] != '\0' && !is_comment_char(w2[0]);
            if (s != nullptr && !(s->flags & kSymUndef)) {
                s->flags |= kSymMulti;
            } else {
                if (s == nullptr) s = asm_symbol_insert(w1, 0, global_line_, kSymUndef, -1);
                if (s == nullptr) return 1;
                s->flags = (s->flags & ~kSymUndef) | kSymDefine | kSymAbsolute | kSymDefined;
                s->def_line = global_line_;
                if (has_value) s->value = asm_eval(w2);
                s->section = asm_section_find("abs", true);
            }
            // Meeting the same #define again, as a second pass does, finds an equal line number
            // and reports nothing. A #define on another line warns, and is an error as well if it
            // gives a different value. The first value stays in the record.
            if ((s->flags & kSymMulti) && s->def_line != global_line_) {
                asm_warningf("symbol '%s' previously defined at line %d", s->name, s->def_line);
                if (has_value && asm_eval(w2) != s->value)
                    asm_errorf("symbol '%s' redefined at line %d", s->name, global_line_);
            }
            return 1;
        }
        case 48:
            if (!skipping) asm_error("Message Directive");
            return 1;
        default:
            return 0;
    }
}

}  // namespace kasm
