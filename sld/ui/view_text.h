// What the debugger window draws, without a toolkit: tab expansion, the colouring of assembly
// and C lines, the comment state of the first painted line, the scroll arithmetic, the margin's
// menu and the PC arrow's outline.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sld {

class Debugger;
struct SldModule;

// Colour classes of painted text.
enum class Ink : uint8_t {
    kBlank,     // blanks (drawn in the text colour)
    kGrey,      // asm comment lines and the rest of an asm line; C while running
    kLabel,     // green
    kMnemonic,  // blue
    kOperand,   // red
    kComment,   // C comment (0, 192, 0)
    kKeyword,   // (0, 0, 192)
    kNumber,    // (192, 0, 0)
    kOperator,  // (0, 192, 192)
    kWord,      // black
};

struct Rgb {
    uint8_t r, g, b;
};
Rgb ink_colour(Ink ink);

struct Span {
    int start = 0, length = 0;
    Ink ink = Ink::kBlank;
};

inline constexpr int kTabStop = 6;
// Tabs up to the next column whose 1-based number is a multiple of 6 (at least one blank);
// the copy ends at a line end.
std::string sld_expand_tabs(std::string_view line);

std::vector<Span> sld_asm_spans(std::string_view line);

int sld_c_keyword_len(std::string_view s);
int sld_c_number_len(std::string_view s);
bool sld_is_c_operator(char c);
int sld_c_word_len(std::string_view s);
// The spans of one C line; `in_comment` carries an open block comment into the next line.
std::vector<Span> sld_c_spans(std::string_view line, bool& in_comment);
// Whether line `first` (1-based) starts inside a block comment: backward from the line before
// it, the last marker of the nearest line that has one decides.
bool sld_in_block_comment(const std::vector<std::string_view>& lines, int first);

// ---- scrolling
struct ScrollState {
    int first = 0;  // first visible line, 0 until the range is computed
    int last = 1;   // the largest first visible line
    int rows = 1;   // visible rows
};
// sld_scroll(0): the range from the line count.
void sld_scroll_range(ScrollState& s, int line_count);
// The first visible line after moving by n, clamped.
int sld_scroll_target(const ScrollState& s, int n);
// How far to scroll to bring the current line into view (0: stays).
int sld_exec_scroll_delta(const ScrollState& s, int exec_line);
// Scroll bar codes (line up, line down, page up, page down, track, top, bottom).
enum ScrollCode : int {
    kLineUp = 0,
    kLineDown = 1,
    kPageUp = 2,
    kPageDown = 3,
    kThumbTrack = 5,
    kTop = 6,
    kBottom = 7,
};
// The first visible line a scroll bar code asks for.
int sld_scroll_code_target(const ScrollState& s, int code, int track);

// ---- margin
enum MarginCommand : int {
    kInsertBreak = 100,
    kRemoveBreak = 101,
    kDisableBreak = 102,
    kEnableBreak = 103,
};
struct MarginItem {
    int command;
    const char* text;
};
// The margin's menu for a line of the display module (empty: no menu).
std::vector<MarginItem> sld_margin_menu(Debugger& d, int line);
void sld_margin_choose(Debugger& d, int line, int command);

// Outline of the PC arrow with its left end at x, top at y.
struct Point {
    int x, y;
};
std::vector<Point> sld_pc_arrow(int x, int y);

}  // namespace sld
