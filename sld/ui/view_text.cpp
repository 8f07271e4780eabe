/*
 * Turns source lines into coloured spans and works out scroll positions and margin actions,
 * leaving the painting to the caller. Both span functions walk a line from left to right and cover
 * it without gaps; the C one also carries an open block comment from line to line, and
 * sld_in_block_comment supplies that state when painting starts in the middle of a file. The
 * scroll functions return a target or a distance and leave storing it to the caller, except
 * sld_scroll_range, which resets the state.
 */
#include "sld/ui/view_text.h"

#include <algorithm>
#include <array>

#include "sld/sld.h"

namespace sld {

namespace {

// Without the cast, bytes from 128 up would be negative where char is signed and would count as
// blanks.
bool above_blank(char c) { return static_cast<unsigned char>(c) > ' '; }

void push(std::vector<Span>& v, int start, int length, Ink ink) {
    // Dropping empty spans here lets callers pass a missing label or operand without a test of
    // their own.
    if (length > 0) v.push_back({start, length, ink});
}

int run_above_blank(std::string_view s, int from) {
    int i = from;
    while (i < static_cast<int>(s.size()) && above_blank(s[static_cast<size_t>(i)])) ++i;
    return i;
}

int blanks(std::string_view s, int from, std::vector<Span>& v) {
    int i = from;
    while (i < static_cast<int>(s.size()) && !above_blank(s[static_cast<size_t>(i)])) {
        // Each blank gets a span of its own, so a run of three blanks gives three spans.
        push(v, i, 1, Ink::kBlank);
        ++i;
    }
    return i;
}

constexpr std::array<std::string_view, 34> kKeywords = {
    "if",      "do",      "int",      "for",      "asm",      "auto",    "case",
    "else",    "long",    "char",     "enum",     "goto",     "void",    "const",
    "break",   "float",   "union",    "while",    "short",    "extern",  "sizeof",
    "double",  "return",  "static",   "struct",   "signed",   "switch",  "typedef",
    "default", "defined", "register", "volatile", "continue", "unsigned"};

}  // namespace

Rgb ink_colour(Ink ink) {
    switch (ink) {
        case Ink::kGrey:
            return {128, 128, 128};
        case Ink::kLabel:
            return {0, 128, 0};
        case Ink::kMnemonic:
            return {0, 0, 255};
        case Ink::kOperand:
            return {255, 0, 0};
        case Ink::kComment:
            return {0, 192, 0};
        case Ink::kKeyword:
            return {0, 0, 192};
        case Ink::kNumber:
            return {192, 0, 0};
        case Ink::kOperator:
            return {0, 192, 192};
        // Blanks and plain C words both end up here and share black.
        default:
            return {0, 0, 0};
    }
}

std::string sld_expand_tabs(std::string_view line) {
    std::string out;
    for (char c : line) {
        if (c == '\n' || c == '\r') break;
        if (c != '\t') {
            out += c;
            continue;
        }
        // The test comes after the append, so a tab gives at least one blank. At the start of a
        // line it adds 5 blanks; after 5 characters it adds 6, up to length 11.
        do out += ' ';
        while ((out.size() + 1) % kTabStop != 0);
    }
    return out;
}

std::vector<Span> sld_asm_spans(std::string_view s) {
    std::vector<Span> v;
    const int n = static_cast<int>(s.size());
    if (n == 0) return v;
    if (s[0] == '*' || s[0] == ';') {
        push(v, 0, n, Ink::kGrey);
        return v;
    }
    // A line that starts with a blank has an empty label here, so its first word becomes the
    // mnemonic.
    int i = run_above_blank(s, 0);
    push(v, 0, i, Ink::kLabel);
    i = blanks(s, i, v);
    int e = run_above_blank(s, i);
    push(v, i, e - i, Ink::kMnemonic);
    i = blanks(s, e, v);
    // A quoted operand may contain blanks, so it runs to the closing quote, or to the end of the
    // line if there is none.
    if (i < n && s[static_cast<size_t>(i)] == '"') {
        const size_t close = s.find('"', static_cast<size_t>(i) + 1);
        e = close == std::string_view::npos ? n : static_cast<int>(close) + 1;
    } else {
        e = run_above_blank(s, i);
    }
    push(v, i, e - i, Ink::kOperand);
    push(v, e, n - e, Ink::kGrey);
    return v;
}

bool sld_is_c_operator(char c) {
    switch (c) {
        case '!':
        case '&':
        case '+':
        case '-':
        case '=':
        case '^':
        case '|':
        case '~':
            return true;
        default:
            return false;
    }
}

int sld_c_keyword_len(std::string_view s) {
    size_t n = 0;
    while (n < s.size() && s[n] >= 'a' && s[n] <= 'z') ++n;
    if (n == 0) return 0;
    // A keyword counts only before a blank, an opening bracket or the end. "while(" gives 5, but
    // "break;" gives 0 and is coloured as a word.
    if (n < s.size() && above_blank(s[n]) && s[n] != '(') return 0;
    const std::string_view word = s.substr(0, n);
    for (std::string_view k : kKeywords)
        if (k == word) return static_cast<int>(n);
    return 0;
}

// Measures the digits that fit the prefix and stops at the first that does not. "0x1F" gives 4,
// while "089" gives 1 because 8 is not octal, and the caller then reads "89" as a second number.
int sld_c_number_len(std::string_view s) {
    if (s.empty()) return 0;
    auto run = [&s](size_t from, auto digit) {
        size_t i = from;
        while (i < s.size() && above_blank(s[i]) && digit(s[i])) ++i;
        return static_cast<int>(i);
    };
    if (s[0] == '0' && s.size() > 1 && (s[1] == 'x' || s[1] == 'X'))
        return run(2, [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        });
    if (s[0] == '0') return run(1, [](char c) { return c >= '0' && c <= '7'; });
    if (s[0] >= '1' && s[0] <= '9') return run(1, [](char c) { return c >= '0' && c <= '9'; });
    return 0;
}

int sld_c_word_len(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && above_blank(s[i]) && !sld_is_c_operator(s[i])) ++i;
    return static_cast<int>(i);
}

// Every turn of the loop uses up at least one character. Comments are tried before tokens, and a
// keyword before a number, an operator or a plain word.
std::vector<Span> sld_c_spans(std::string_view s, bool& in_comment) {
    std::vector<Span> v;
    const int n = static_cast<int>(s.size());
    int i = 0;
    while (i < n) {
        const auto at = static_cast<size_t>(i);
        if (in_comment) {
            const size_t end = s.find("*/", at);
            const int e = end == std::string_view::npos ? n : static_cast<int>(end) + 2;
            if (end != std::string_view::npos) in_comment = false;
            push(v, i, e - i, Ink::kComment);
            i = e;
            continue;
        }
        if (!above_blank(s[at])) {
            push(v, i, 1, Ink::kBlank);
            ++i;
            continue;
        }
        if (s.substr(at, 2) == "/*") {
            in_comment = true;
            const size_t end = s.find("*/", at + 2);
            const int e = end == std::string_view::npos ? n : static_cast<int>(end) + 2;
            if (end != std::string_view::npos) in_comment = false;
            push(v, i, e - i, Ink::kComment);
            i = e;
            continue;
        }
        if (s.substr(at, 2) == "//") {
            push(v, i, n - i, Ink::kComment);
            break;
        }
        const std::string_view rest = s.substr(at);
        int len = sld_c_keyword_len(rest);
        Ink ink = Ink::kKeyword;
        if (len == 0) {
            len = sld_c_number_len(rest);
            ink = Ink::kNumber;
        }
        if (len == 0 && sld_is_c_operator(s[at])) {
            len = 1;
            ink = Ink::kOperator;
        }
        if (len == 0) {
            len = std::max(1, sld_c_word_len(rest));
            ink = Ink::kWord;
        }
        push(v, i, len, ink);
        i += len;
    }
    return v;
}

bool sld_in_block_comment(const std::vector<std::string_view>& lines, int first) {
    for (int l = std::min(first - 1, static_cast<int>(lines.size())); l >= 1; --l) {
        const std::string_view s = lines[static_cast<size_t>(l - 1)];
        for (size_t i = s.size(); i >= 2; --i) {
            const std::string_view two = s.substr(i - 2, 2);
            if (two == "*/") return false;
            if (two == "/*") return true;
        }
    }
    return false;
}

void sld_scroll_range(ScrollState& s, int line_count) {
    s.first = 1;
    // With 100 lines and 30 rows the last first line is 70; a text that fits the rows stays at 1.
    s.last = line_count > s.rows ? line_count - s.rows : 1;
}

int sld_scroll_target(const ScrollState& s, int n) {
    // std::clamp needs its lower bound not to exceed the upper, hence the max around s.last.
    return std::clamp(s.first + n, 1, std::max(1, s.last));
}

int sld_exec_scroll_delta(const ScrollState& s, int exec_line) {
    const int t = s.first, r = s.rows, b = t + r, l = exec_line;
    if (l < t) return l - t - 3;
    if (l >= b - 3 && l <= b - 1) return 1;
    if (l >= b) return r / 2 - b + l;
    return 0;
}

int sld_scroll_code_target(const ScrollState& s, int code, int track) {
    const int page = std::max(1, s.rows);
    switch (code) {
        case kLineUp:
            return sld_scroll_target(s, -1);
        case kLineDown:
            return sld_scroll_target(s, 1);
        case kPageUp:
            return sld_scroll_target(s, -page);
        case kPageDown:
            return sld_scroll_target(s, page);
        case kThumbTrack:
            // The thumb gives an absolute line, turned into a distance so that the same clamp
            // applies.
            return sld_scroll_target(s, track - s.first);
        case kTop:
            return sld_scroll_target(s, 1 - s.first);
        case kBottom:
            return sld_scroll_target(s, s.last - s.first);
        default:
            return s.first;
    }
}

std::vector<MarginItem> sld_margin_menu(Debugger& d, int line) {
    if (!d.sld_display_has_point(line)) return {};
    const SldBreakpoint* b = d.sld_find_user_break(d.sld_display_module(), line);
    if (b == nullptr) return {{kInsertBreak, "Insert Breakpoint"}};
    if (b->enabled)
        return {{kDisableBreak, "Disable Breakpoint"}, {kRemoveBreak, "Remove Breakpoint"}};
    return {{kEnableBreak, "Enable Breakpoint"}, {kRemoveBreak, "Remove Breakpoint"}};
}

void sld_margin_choose(Debugger& d, int line, int command) {
    const SldModule* m = d.sld_display_module();
    // Looked up anew from the line, since the menu passes back only a command; the result may be
    // null, so the flags are guarded.
    SldBreakpoint* b = d.sld_find_user_break(m, line);
    switch (command) {
        case kInsertBreak:
            d.sld_add_user_break(m, line, 0);
            break;
        case kRemoveBreak:
            d.sld_remove_user_break(m, line);
            break;
        case kDisableBreak:
            // The flags are set before the call below, which receives the record they belong to.
            if (b != nullptr) b->enabled = b->remembered = false;
            d.sld_break_apply(b);
            break;
        case kEnableBreak:
            if (b != nullptr) b->enabled = true;
            d.sld_break_apply(b);
            break;
        default:
            break;
    }
}

// The outline is closed by repeating its first point. It reaches from x - 8 to the tip at x + 12,
// y + 7, and from y + 1 down to y + 13.
std::vector<Point> sld_pc_arrow(int x, int y) {
    return {{x - 8, y + 4},  {x + 8, y + 4},  {x + 8, y + 1},  {x + 12, y + 7},
            {x + 8, y + 13}, {x + 8, y + 10}, {x - 8, y + 10}, {x - 8, y + 4}};
}

}  // namespace sld
