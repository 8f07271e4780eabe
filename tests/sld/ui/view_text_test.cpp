// The debugger window's text and geometry without a window: tabs, the colouring of asm and C,
// the comment state of the first row, scrolling, the margin's menu, the panel switches and the
// docking pane's zones and drags.
#include "sld/ui/view_text.h"

#include <gtest/gtest.h>

#include "sld/sld.h"
#include "sld/ui/pane.h"
#include "sld/ui/switches.h"
#include "tests/sld/helpers.h"

namespace {

using sld::Ink;

// "text:ink" per span, blanks left out.
std::string spans_of(const std::string& line, const std::vector<sld::Span>& v) {
    std::string out;
    for (const sld::Span& s : v) {
        if (s.ink == Ink::kBlank) continue;
        // Indexed by the numeric value of the ink, so the names must keep the order of the Ink
        // enumeration.
        static const char* names[] = {"",    "grey", "label", "mnem", "opnd",
                                      "cmt", "kw",   "num",   "op",   "word"};
        out += line.substr(static_cast<size_t>(s.start), static_cast<size_t>(s.length)) + ":" +
               names[static_cast<int>(s.ink)] + " ";
    }
    return out;
}

// A tab fills the line to a length of 5, 11 and so on, adding at least one blank. In "a\t\tb" the
// first tab fills to 5 and the second to 11, so b lands in column 12. A newline ends the text.
TEST(Tabs, ExpandToEverySixthColumn) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"\tx", "     x"},             // column 1: five blanks, x in column 6
        {"abcd\tx", "abcd x"},         // one blank up to column 5
        {"abcde\tx", "abcde      x"},  // at least one blank: on to column 11
        {"a\t\tb", "a          b"},
        {"line\nrest", "line"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(sld::sld_expand_tabs(c.in), c.out) << c.in;
}

// A star or semicolon in the first column greys the whole line. Otherwise text in the first column
// is a label, and a leading blank means there is none. Blanks inside quotes belong to the operand.
// What follows the operand is grey with its leading blanks, hence the extra spaces before ";
// count".
TEST(AsmColours, LabelMnemonicOperandRest) {
    struct Case {
        const char* line;
        const char* spans;
    } cases[] = {
        {"* a comment", "* a comment:grey "},
        {"; also", "; also:grey "},
        {"loop  ldaa #1  ; count", "loop:label ldaa:mnem #1:opnd   ; count:grey "},
        {"      fcc \"a b\" rest", "fcc:mnem \"a b\":opnd  rest:grey "},
        {"      rts", "rts:mnem "},
    };
    for (const Case& c : cases) EXPECT_EQ(spans_of(c.line, sld::sld_asm_spans(c.line)), c.spans);
}

// Neighbouring plain characters join into one span, so "(x)" is a single word, while an operator
// such as + stands alone.
TEST(CColours, TokensOfALine) {
    struct Case {
        const char* line;
        const char* spans;
    } cases[] = {
        {"if(x) return 0x1F;", "if:kw (x):word return:kw 0x1F:num ;:word "},
        {"return;", "return;:word "},                    // a keyword followed by ';' is a word
        {"x = 08;", "x:word =:op 0:num 8:num ;:word "},  // 08 is no one number
        {"a+b // rest", "a:word +:op b:word // rest:cmt "},
        {"int /* c */ i", "int:kw /* c */:cmt i:word "},
        {"while (1)", "while:kw (1):word "},
    };
    for (const Case& c : cases) {
        // The flag carries an open block comment into the line and out again. It starts false for
        // each case and must end false, since a // comment stops with its line.
        bool in = false;
        EXPECT_EQ(spans_of(c.line, sld::sld_c_spans(c.line, in)), c.spans) << c.line;
        EXPECT_FALSE(in);
    }
}

// Both functions measure the token at the start of the text and return 0 if there is none. A
// leading 0 makes the number octal, so "0777" counts 4 digits but "08" stops after 1. "integer" is
// no keyword because letters follow "int".
TEST(CColours, NumbersAndKeywords) {
    EXPECT_EQ(sld::sld_c_number_len("0x1F;"), 4);
    EXPECT_EQ(sld::sld_c_number_len("08"), 1);
    EXPECT_EQ(sld::sld_c_number_len("0777"), 4);
    EXPECT_EQ(sld::sld_c_number_len("129a"), 3);
    EXPECT_EQ(sld::sld_c_number_len("x1"), 0);
    EXPECT_EQ(sld::sld_c_keyword_len("unsigned char"), 8);
    EXPECT_EQ(sld::sld_c_keyword_len("sizeof(x)"), 6);
    EXPECT_EQ(sld::sld_c_keyword_len("integer"), 0);
    EXPECT_EQ(sld::sld_c_keyword_len("int"), 3);  // the line's end counts as a blank
}

TEST(CColours, BlockCommentsAcrossLines) {
    // The three calls share one flag, as for consecutive rows. The order matters: "still" is a
    // comment only because the line before it left the flag set.
    bool in = false;
    EXPECT_EQ(spans_of("x /* open", sld::sld_c_spans("x /* open", in)), "x:word /* open:cmt ");
    EXPECT_TRUE(in);
    EXPECT_EQ(spans_of("still", sld::sld_c_spans("still", in)), "still:cmt ");
    EXPECT_EQ(spans_of("end */ y", sld::sld_c_spans("end */ y", in)), "end */:cmt y:word ");
    EXPECT_FALSE(in);
}

TEST(CColours, BackwardScanFindsTheOpenComment) {
    // opened on line 3, closed on line 7
    const std::vector<std::string_view> lines = {
        "int a;", "", "/* start", "b", "c", "d", "end */", "int z; /* x */", "/* y */ /* open"};
    EXPECT_FALSE(sld::sld_in_block_comment(lines, 3));
    EXPECT_TRUE(sld::sld_in_block_comment(lines, 4));
    EXPECT_TRUE(sld::sld_in_block_comment(lines, 5));
    EXPECT_TRUE(sld::sld_in_block_comment(lines, 7));
    EXPECT_FALSE(sld::sld_in_block_comment(lines, 8));
    EXPECT_FALSE(sld::sld_in_block_comment(lines, 9));  // the last marker of line 8 closes
    EXPECT_TRUE(sld::sld_in_block_comment(lines, 10));
    EXPECT_FALSE(sld::sld_in_block_comment(lines, 1));
}

TEST(Scroll, RangeClampAndCurrentLine) {
    sld::ScrollState s;
    s.rows = 20;
    sld::sld_scroll_range(s, 100);
    EXPECT_EQ(s.first, 1);
    // The last scroll position is the line count less the rows: 100 - 20 = 80.
    EXPECT_EQ(s.last, 80);
    EXPECT_EQ(sld::sld_scroll_target(s, -5), 1);
    EXPECT_EQ(sld::sld_scroll_target(s, 500), 80);
    sld::ScrollState small;
    small.rows = 20;
    sld::sld_scroll_range(small, 10);
    // 10 - 20 would be negative, so the end is held at 1 and a short text cannot scroll.
    EXPECT_EQ(small.last, 1);

    s.first = 30;  // rows 30..49 visible, B = 50
    // A line above the view is brought in with three lines over it: 20 - 3 - 30 = -13. In the last
    // three visible rows, 47 to 49, the view moves by one. From 50 on the line goes to the middle:
    // 50 - 10 - 30 = 10.
    struct Case {
        int line, delta;
    } cases[] = {{20, -13}, {30, 0}, {46, 0}, {47, 1}, {49, 1}, {50, 10}, {90, 50}};
    for (const Case& c : cases) EXPECT_EQ(sld::sld_exec_scroll_delta(s, c.line), c.delta) << c.line;
    // a line below the view comes to the middle
    s.first += sld::sld_exec_scroll_delta(s, 70);
    // The delta was 70 - 10 - 30 = 30, so the view now starts at 60.
    EXPECT_EQ(70 - s.first, s.rows / 2);

    s.first = 30;
    EXPECT_EQ(sld::sld_scroll_code_target(s, sld::kLineUp, 0), 29);
    EXPECT_EQ(sld::sld_scroll_code_target(s, sld::kPageDown, 0), 50);
    // The same call gives 50 again: the function only computes a target and leaves the state
    // alone.
    EXPECT_EQ(sld::sld_scroll_code_target(s, sld::kPageDown, 0), 50);
    // Only the thumb track uses the last argument, as the line to go to.
    EXPECT_EQ(sld::sld_scroll_code_target(s, sld::kThumbTrack, 77), 77);
    EXPECT_EQ(sld::sld_scroll_code_target(s, sld::kTop, 0), 1);
    EXPECT_EQ(sld::sld_scroll_code_target(s, sld::kBottom, 0), 80);
    EXPECT_EQ(sld::sld_scroll_code_target(s, 4, 0), 30);  // thumb position: nothing
}

TEST(Margin, MenuFollowsTheLinesBreakpoint) {
    sldtest::FakeTarget target;
    sldtest::RecordingHost host;
    sld::Debugger d(target, host);
    sld::SldModule* m = d.sld_add_module("prog", "/x/prog.c", 'C');
    ASSERT_NE(m, nullptr);
    d.sld_add_exec_point("prog", 5, 0, 0x4000);
    // The margin calls below name a line but no module, so the shown module has to be set first.
    d.sld_set_display_module(m);

    EXPECT_TRUE(sld::sld_margin_menu(d, 6).empty());  // no execution point, no menu
    // Builds the menu afresh on each call and joins its texts, so the order and number of the
    // items are checked too.
    auto texts = [&](int line) {
        std::string s;
        for (const sld::MarginItem& i : sld::sld_margin_menu(d, line))
            s += std::string(i.text) + ";";
        return s;
    };
    EXPECT_EQ(texts(5), "Insert Breakpoint;");
    sld::sld_margin_choose(d, 5, sld::kInsertBreak);
    EXPECT_EQ(texts(5), "Disable Breakpoint;Remove Breakpoint;");
    // Disabling keeps the breakpoint: only the first item changes, and Remove stays on offer.
    sld::sld_margin_choose(d, 5, sld::kDisableBreak);
    EXPECT_TRUE(d.sld_line_break_disabled(5));
    EXPECT_EQ(texts(5), "Enable Breakpoint;Remove Breakpoint;");
    // a disabled mark stays disabled over a stop
    d.sld_break_resume_all();
    EXPECT_TRUE(d.sld_line_break_disabled(5));
    sld::sld_margin_choose(d, 5, sld::kEnableBreak);
    EXPECT_TRUE(d.sld_line_break_enabled(5));
    sld::sld_margin_choose(d, 5, sld::kRemoveBreak);
    EXPECT_EQ(texts(5), "Insert Breakpoint;");
}

TEST(Margin, PcArrowOutline) {
    const auto p = sld::sld_pc_arrow(15, 26);
    // Seven corners and the first one repeated, which closes the outline. The points are offset
    // from the arguments: the tip is at 15 + 12, 26 + 7.
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p[0].x, 7);
    EXPECT_EQ(p[0].y, 30);
    EXPECT_EQ(p[3].x, 27);  // the tip
    EXPECT_EQ(p[3].y, 33);
    EXPECT_EQ(p[7].x, p[0].x);
    EXPECT_EQ(p[7].y, p[0].y);
}

TEST(Switches, HitPressAndRelease) {
    sld::PanelSwitches s;
    sld::sim_switch_init(s);
    std::vector<int> sent;
    auto send = [&sent](int id) { sent.push_back(id); };
    struct Case {
        int x, y, command;
    } cases[] = {{270, 280, 773}, {238, 265, 783}, {36, 295, 782}, {350, 265, 781},
                 {145, 280, 774}, {81, 110, 787},  {99, 120, 787}};
    for (const Case& c : cases) {
        sent.clear();
        // The result tells whether a switch was hit, not whether a command went out: the repeated
        // press below also returns true.
        EXPECT_TRUE(sld::sim_switch_press(s, c.x, c.y, send)) << c.x << "," << c.y;
        EXPECT_EQ(sent, std::vector<int>{c.command}) << c.x << "," << c.y;
        // a second press before the release sends nothing
        EXPECT_TRUE(sld::sim_switch_press(s, c.x, c.y, send));
        EXPECT_EQ(sent.size(), 1u);
        EXPECT_TRUE(sld::sim_switch_release(s));
        // The first release let the switch go, so a second one finds nothing held.
        EXPECT_FALSE(sld::sim_switch_release(s));
    }
    sent.clear();
    EXPECT_FALSE(sld::sim_switch_press(s, 264, 265, send));  // just left of switch 0
    EXPECT_FALSE(sld::sim_switch_press(s, 265, 296, send));  // just below it
    EXPECT_FALSE(sld::sim_switch_press(s, 100, 100, send));
    EXPECT_TRUE(sent.empty());
}

TEST(Pane, FitClientAndHoverZones) {
    // The wide inset leaves room for the caption bar: 23 at the top of a horizontal pane, 18 at
    // the left of a vertical one.
    EXPECT_EQ(sld::sld_pane_fit_client({0, 0, 200, 150}, false), (sld::PaneRect{5, 23, 195, 147}));
    EXPECT_EQ(sld::sld_pane_fit_client({0, 0, 200, 150}, true), (sld::PaneRect{18, 3, 197, 147}));
    const sld::PaneRect c{0, 0, 200, 150};
    // The corner point (198, 148) lies in both the right and the bottom zone, and the right edge
    // wins. A point outside the client area has no edge.
    struct Case {
        int x, y;
        sld::PaneEdge edge;
    } cases[] = {{196, 10, sld::kEdgeRight}, {100, 146, sld::kEdgeBottom},
                 {3, 60, sld::kEdgeLeft},    {100, 4, sld::kEdgeTop},
                 {100, 60, sld::kEdgeNone},  {198, 148, sld::kEdgeRight},
                 {-1, 60, sld::kEdgeNone}};
    for (const Case& k : cases) EXPECT_EQ(sld::sld_pane_hover_edge(c, k.x, k.y), k.edge) << k.x;
    EXPECT_EQ(sld::sld_pane_sizing_code(sld::kEdgeBottom), 6);
    EXPECT_EQ(sld::sld_pane_sizing_code(sld::kEdgeTop), 3);
}

TEST(Pane, DragsMoveAndResize) {
    // Rectangles are left, top, right, bottom. Mouse points refer to the client area, while the
    // drag changes the parent's rectangle.
    const sld::PaneRect client{0, 0, 200, 150}, parent{40, 100, 290, 350};
    {
        // the caption bar below the move zone and away from the edges starts nothing
        sld::PaneDrag d;
        d.hover(client, 100, 20);
        EXPECT_EQ(d.button_down(100, 20, false, parent), sld::PaneDrag::kIdle);
        // False means no drag was under way, so there is no final rectangle to apply.
        EXPECT_FALSE(d.button_up());
    }
    {
        // the top edge zone of a horizontal pane moves it; the first move is skipped
        sld::PaneDrag d;
        d.hover(client, 100, 3);
        EXPECT_EQ(d.button_down(100, 3, false, parent), sld::PaneDrag::kMoving);
        EXPECT_EQ(d.move(110, 8), sld::PaneDrag::kNothing);
        EXPECT_EQ(d.rect(), parent);
        EXPECT_EQ(d.move(120, 13), sld::PaneDrag::kMovingReport);
        // The offset counts from the press, not from the skipped move: 120 - 100 = 20 across and
        // 13 - 3 = 10 down, added to both corners.
        EXPECT_EQ(d.rect(), (sld::PaneRect{60, 110, 310, 360}));
        EXPECT_TRUE(d.button_up());
    }
    {
        // no move at all still reports the unchanged rectangle
        sld::PaneDrag d;
        // No hover comes first here: height 10 is within the move zone, while 20 above was not.
        d.button_down(50, 10, false, parent);
        EXPECT_TRUE(d.button_up());
        EXPECT_EQ(d.rect(), parent);
    }
    {
        sld::PaneDrag d;
        // The hover chooses the edge that the next press will size, so it has to come before
        // button_down.
        EXPECT_EQ(d.hover(client, 198, 80), sld::kEdgeRight);
        EXPECT_EQ(d.button_down(198, 80, false, parent), sld::PaneDrag::kSizing);
        EXPECT_EQ(d.move(208, 90), sld::PaneDrag::kSizingReport);  // sizing skips nothing
        // Only the right edge follows the mouse, 290 + 10 = 300; the 10 rows moved down are
        // ignored.
        EXPECT_EQ(d.rect(), (sld::PaneRect{40, 100, 300, 350}));
        // Ends the sizing so that the same object can begin another drag.
        d.button_up();
        // a vertical pane's caption bar is on the left
        d.hover(client, 10, 80);
        EXPECT_EQ(d.button_down(10, 80, true, parent), sld::PaneDrag::kMoving);
    }
}

}  // namespace
