// The panel's pure rules: layout, number entry, register formats, colours, lamps, stack view,
// grid scrolling, focus moves, toolbar and menus.
#include "sim/panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

using namespace sim;

// Returns the first entry with this id, or null if there is none. The pointer goes into the
// caller's vector, so it is good only while that vector lives unchanged.
const ControlPlace* find(const std::vector<ControlPlace>& v, int id) {
    auto it = std::find_if(v.begin(), v.end(), [id](const ControlPlace& p) { return p.id == id; });
    return it == v.end() ? nullptr : &*it;
}

TEST(PanelLayout, ControlsSitWhereTheMetricsPutThem) {
    PanelLayout narrow, wide;
    ASSERT_TRUE(sim_layout(kTargetProcessorType, 1, 13, 8, &narrow));
    ASSERT_TRUE(sim_layout(kTargetProcessorType, 2, 13, 8, &wide));
    // The refused family gets the narrow layout filled above, which the checks below go on using,
    // so a refusal that altered its geometry would show there.
    EXPECT_FALSE(sim_layout(10, 1, 13, 8, &narrow));
    const auto n = sim_control_places(narrow, 13, 8);
    const ControlPlace* ccr = find(n, kCtlRegister0 + 2);
    ASSERT_NE(ccr, nullptr);
    EXPECT_EQ(ccr->x, 393);
    EXPECT_EQ(ccr->x + ccr->w, 461);
    EXPECT_EQ(ccr->y, 264);
    EXPECT_EQ(ccr->y + ccr->h, 282);
    // 390 is fifteen column steps of 26 pixels, which puts cell 15 at x 445, the last of the 16
    // columns.
    EXPECT_EQ(find(n, kCtlCell0 + 15)->x, 7 + 48 + 390);
    EXPECT_EQ(find(n, kCtlPageBar), nullptr);
    EXPECT_EQ(find(n, kCtlRowAddress0)->w, 40);
    EXPECT_EQ(find(n, 781)->y, 10 * 13 + 153);

    const auto w = sim_control_places(wide, 13, 8);
    EXPECT_NE(find(w, kCtlPageBar), nullptr);
    // Row addresses are 68 pixels wide here against 40 in the narrow layout.
    EXPECT_EQ(find(w, kCtlRowAddress0 + 3)->w, 68);
    // the registers start right of the Control group; PC beside Y
    EXPECT_EQ(wide.rx, std::max(345, sim_counters_right(8) + 24));
    EXPECT_EQ(find(w, kCtlRegister0 + 0)->x, wide.rx + 60);
    EXPECT_EQ(find(w, kCtlRegister0 + 2)->w, 132);
    EXPECT_EQ(wide.tab_stop, 20);
    // 16 headers, 4 row fields, mem, 64 cells, the bars, 8 buttons, 7 registers
    EXPECT_EQ(n.size(), 16u + 4 + 1 + 64 + 1 + 8 + 7);
    // The page bar is the one control that the wide layout has in addition.
    EXPECT_EQ(w.size(), n.size() + 1);
}

// Collects the controls and the painted areas as rectangles and compares each pair, for both
// families and six font sizes, since positions depend on line height and character width.
TEST(PanelLayout, NothingOverlapsAtAnyFontSize) {
    // The comparisons are strict, so rectangles that only touch do not overlap: one from 0 to 10
    // and one starting at 10 give 10 < 10, which is false.
    auto overlap = [](const Rect& a, const Rect& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    for (int family : {1, 2}) {
        for (auto [lh, cw] : {std::pair{13, 8}, {15, 8}, {16, 8}, {16, 10}, {19, 10}, {19, 11}}) {
            SCOPED_TRACE(testing::Message() << family << " lh " << lh << " cw " << cw);
            PanelLayout l;
            ASSERT_TRUE(sim_layout(kTargetProcessorType, family, lh, cw, &l));
            const auto places = sim_control_places(l, lh, cw);
            std::vector<std::pair<int, Rect>> areas;
            for (const ControlPlace& p : places) areas.push_back({p.id, {p.x, p.y, p.w, p.h}});
            // Painted areas have no control id; negative numbers mark them in the failure text.
            // With 8 by 13 characters the listing is 31 * 8 = 248 wide and 12 * 13 = 156 high.
            areas.push_back({-100, {123, 174, 31 * cw, 12 * lh}});   // listing
            areas.push_back({-101, {9, 227, 20 + 7 * cw, 9 * lh}});  // stack
            // the counters and their labels ("Cycles" after them)
            areas.push_back(
                {-102, {176 + 4 * cw, 97, sim_counters_right(cw) - (176 + 4 * cw), 2 * lh}});
            // The two service lamps are left out because their rectangle is a whole column to
            // repaint, not the place of a single lamp.
            for (int lamp = 0; lamp < kLampCount; ++lamp)
                if (lamp != kLampIrqService && lamp != kLampXirqService)
                    areas.push_back({-110 - lamp, sim_lamp_rect(lamp)});
            // Starting j after i compares each pair once and never a rectangle with itself.
            for (size_t i = 0; i < areas.size(); ++i)
                for (size_t j = i + 1; j < areas.size(); ++j)
                    EXPECT_FALSE(overlap(areas[i].second, areas[j].second))
                        << areas[i].first << " and " << areas[j].first << " at "
                        << areas[i].second.x << "," << areas[i].second.y;
        }
    }
}

TEST(PanelNumbers, ParseReadsWholeTextsInTheBase) {
    struct Case {
        const char* text;
        int base;
        int result;
        int64_t value;
    } cases[] = {
        {"", 16, 0, 0},
        {"1f", 16, 0, 0x1F},
        {"FFFF", 16, 0, 0xFFFF},
        {"$1F", 16, 1, -7},
        {"0x10", 16, 1, -7},
        {"1 ", 16, 1, -7},
        {"101", 2, 0, 5},
        {"102", 2, 1, -7},
        {"A", 2, 1, -7},
        {"-1", 10, 1, -7},
        {"99", 10, 0, 99},
        {"1A", 10, 1, -7},
        {"10000000000000001", 16, 0, 1},  // wraps in 64 bits
        {"7", 8, 0, 7},                   // other bases read hexadecimal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The preset -7 shows that a refused text leaves the value alone, while an empty text
        // succeeds and stores 0.
        int64_t v = -7;
        EXPECT_EQ(sim_parse_number(c.text, &v, c.base), c.result);
        EXPECT_EQ(v, c.value);
    }
}

// A counter keeps to its field: the whole count while it fits, else in a unit.
TEST(PanelNumbers, CountersFitTheirField) {
    // Units cut digits off and do not round: 12345678 in 7 places becomes 12345k. The largest
    // count needs T in 9 places, 18446744T, because a G text would take 12. Small counts are
    // padded with zeros to 7 digits.
    struct Case {
        uint64_t value;
        int digits;
        const char* text;
    } cases[] = {
        {0, 9, "0000000"},           {1234567, 9, "1234567"},     {12345678, 9, "12345678"},
        {999999999, 9, "999999999"}, {1000000000, 9, "1000000k"}, {UINT64_MAX, 9, "18446744T"},
        {12345678, 7, "12345k"},     {UINT64_MAX, 7, "18446P"},   {UINT64_MAX, 4, "18E"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sim_counter_text(c.value, c.digits), c.text) << c.value;
        EXPECT_LE(sim_counter_text(c.value, c.digits).size(), static_cast<size_t>(c.digits));
    }
}

TEST(PanelNumbers, RegisterFormatsByBaseAndWidth) {
    // Hexadecimal is padded to a digit for every 4 bits and binary to one for each bit, while
    // decimal is signed and unpadded. A width that the base does not support, such as 100 bits in
    // hexadecimal or 5 in binary, gives an empty text.
    struct Case {
        int base, width;
        int64_t value;
        const char* text;
    } cases[] = {
        {16, 8, 0x5, "05"},         {16, 16, 0x4000, "4000"},
        {16, 32, 0x12, "00000012"}, {16, 64, -1, "FFFFFFFFFFFFFFFF"},
        {2, 8, 0xD0, "11010000"},   {2, 16, 0x01D0, "0000000111010000"},
        {2, 3, 5, "101"},           {10, 8, -5, "-5"},
        {16, 100, 1, ""},           {2, 5, 1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(sim_format_register(c.base, c.width, c.value), c.text);
}

TEST(PanelPaint, ListingColoursFirstRuleWins) {
    constexpr Rgb W{255, 255, 255}, K{0, 0, 0}, Y{255, 255, 0}, R{255, 0, 0}, G{160, 160, 160},
        L{220, 220, 220};
    // Selection beats the program counter, which beats the breakpoint value. On the program
    // counter's line a bp of -1 gives the opposite colour pair to 0 or 1; elsewhere 1 and 2 look
    // alike.
    struct Case {
        bool selected, pc;
        int bp;
        LineColours want;
    } cases[] = {
        {true, true, 1, {G, W}},   {false, true, 1, {K, Y}},   {false, true, 0, {K, Y}},
        {false, true, -1, {Y, K}}, {false, false, 1, {R, K}},  {false, false, 2, {R, K}},
        {false, false, 0, {L, K}}, {false, false, -1, {W, K}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim_listing_colours(c.selected, c.pc, c.bp), c.want)
            << c.selected << c.pc << c.bp;
}

TEST(PanelPaint, LampsReportOnlyChangesAndServiceLampsRepaintTheirColumn) {
    LampShadows s;
    bool now[kLampCount] = {};
    // Fresh shadows count every lamp as off, so an all-off state reports nothing.
    EXPECT_EQ(s.diff(now), 0u);
    now[kLampRunning] = now[kLampIrqService] = true;
    EXPECT_EQ(s.diff(now), 1u << kLampRunning | 1u << kLampIrqService);
    // The call before stored the new state, so the same lamps are not reported twice. A caller
    // must therefore act on the bits it gets, as they do not come again.
    EXPECT_EQ(s.diff(now), 0u);
    const Rect r = sim_lamp_rect(kLampIrqService);
    EXPECT_EQ(r.y, 111);
    // The column is 42 pixels high and ends at 153, one pixel above the I/O break lamp's top at
    // 154.
    EXPECT_EQ(r.y + r.h, 153);
    const Rect io = sim_lamp_rect(kLampIoBreak);
    EXPECT_EQ(io.x, 10);
    EXPECT_EQ(io.y, 154);
}

TEST(PanelPaint, StackViewMovesOnlyWhenSpLeavesTheMiddleLines) {
    StackView v;
    StackView::Paint p = v.place(0x0002);
    // A newly placed view starts 6 below SP, and 2 - 6 wraps in 32 bits to 0xFFFFFFFC.
    EXPECT_EQ(p.first, 0xFFFFFFFCu);
    EXPECT_EQ(p.arrow_line, 6);
    EXPECT_TRUE(p.changed);
    p = v.place(0x0002);
    EXPECT_FALSE(p.changed);
    v = StackView{};
    p = v.place(0x3C00);
    EXPECT_EQ(p.first, 0x3BFAu);
    p = v.place(0x3BFF);  // a push: stays, the arrow turns red
    EXPECT_EQ(p.first, 0x3BFAu);
    EXPECT_EQ(p.arrow_line, 5);
    EXPECT_TRUE(p.changed);
    p = v.place(0x3BFC);  // the third line: the view moves
    // 0x3BFC is only 2 above the first address 0x3BFA, so the view is placed anew at 0x3BFC - 6 =
    // 0x3BF6.
    EXPECT_EQ(p.first, 0x3BF6u);
    EXPECT_EQ(p.arrow_line, 6);
}

TEST(PanelGrid, ScrollBarsAndFocusMoves) {
    // The row bar stops at 0 and 4092, the page bar wraps in 16 bits. The flag tells that the code
    // was handled, not that the position differs: line up at row 0 stays at 0 and still reports
    // true. The page bar ignores thumb tracking and takes only the final thumb position.
    struct Case {
        bool page_bar;
        int position, code, thumb, want;
        bool changed;
    } cases[] = {
        {false, 0, kScrollLineUp, 0, 0, true},
        {false, 4092, kScrollLineDown, 0, 4092, true},
        {false, 10, kScrollPageUp, 0, 0, true},
        {false, 10, kScrollPageDown, 0, 26, true},
        {false, 10, kScrollThumbTrack, 300, 300, true},
        {false, 10, kScrollBottom, 0, 4092, true},
        {false, 10, 8, 0, 10, false},
        {true, 0, kScrollLineUp, 0, 0xFFFF, true},
        {true, 0xFFFF, kScrollLineDown, 0, 0, true},
        {true, 5, kScrollThumbPosition, 0xFFFF, 0xFFFF, true},
        {true, 5, kScrollThumbTrack, 9, 5, false},
        {true, 5, kScrollBottom, 0, 0xFFFB, true},
    };
    for (const Case& c : cases) {
        // Starting from the opposite of the expected flag proves that the function writes it in
        // both cases.
        bool changed = !c.changed;
        const int got = c.page_bar ? sim_page_scroll(c.position, c.code, c.thumb, &changed)
                                   : sim_row_scroll(c.position, c.code, c.thumb, &changed);
        EXPECT_EQ(got, c.want) << c.page_bar << " " << c.position << " " << c.code;
        EXPECT_EQ(changed, c.changed);
    }
    // A row holds 16 bytes, so row 4092 is 0xFFC0 and the page argument has no effect. With the
    // page bar, row 0x800 is offset 0x8000, and page 0x30 goes above it.
    EXPECT_EQ(sim_grid_address(false, 4092, 0x30), 0xFFC0u);
    EXPECT_EQ(sim_grid_address(true, 0x800, 0x30), 0x308000u);
    // The 64 cells form a ring with 16 to a row. The four commands move by -1, +16, -16 and +1: 60
    // + 16 = 76 wraps to 12, and 5 - 16 = -11 wraps to 53.
    EXPECT_EQ(sim_grid_focus_move(0, 40030), 63);
    EXPECT_EQ(sim_grid_focus_move(60, 40032), 12);
    EXPECT_EQ(sim_grid_focus_move(5, 40031), 53);
    EXPECT_EQ(sim_grid_focus_move(63, 40033), 0);
}

TEST(PanelMenus, ToolbarTipsAndMenusFollowTheState) {
    EXPECT_STREQ(sim_toolbar_tip(771), "Run Fast");
    EXPECT_STREQ(sim_toolbar_tip(1), "Huh?");
    EXPECT_TRUE(sim_toolbar_enabled(808, false));
    EXPECT_FALSE(sim_toolbar_enabled(772, false));
    EXPECT_TRUE(sim_toolbar_enabled(772, true));
    EXPECT_FALSE(sim_toolbar_enabled(770, true));

    // Reduces a menu to its ids so that order and grouping can be compared without the texts.
    auto ids = [](const std::vector<MenuItem>& m) {
        std::vector<int> v;
        for (const MenuItem& i : m) v.push_back(i.id);
        return v;
    };
    EXPECT_EQ(ids(sim_listing_menu(-1)), (std::vector<int>{797, 0, 807}));
    EXPECT_EQ(ids(sim_listing_menu(1)), (std::vector<int>{798, 0, 801, 0, 807}));
    EXPECT_EQ(ids(sim_listing_menu(0)), (std::vector<int>{798, 0, 800, 0, 807}));
    EXPECT_EQ(ids(sim_general_menu(true, false, true, "x.s19")),
              (std::vector<int>{806, 803, 804, 799, 0, 772}));
    const auto halted = sim_general_menu(false, true, false, "x.s19");
    EXPECT_EQ(ids(halted),
              (std::vector<int>{806, 802, 805, 799, 0, 808, 810, 0, 768, 769, 770, 771, 0, 812}));
    // Index 6 is item 810, counting the 0 entry at index 4.
    EXPECT_EQ(halted[6].text, "Reload (x.s19)");
    // Without a file name the menu is one entry shorter.
    EXPECT_EQ(ids(sim_general_menu(false, false, false, "")).size(), halted.size() - 1);
}

}  // namespace
