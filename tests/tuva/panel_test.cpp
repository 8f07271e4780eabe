// The TUVA panel's pure rules: where the controls, texts and lamps go at a font's metrics,
// which control is enabled, and the grid's focus moves.
#include "tuva/panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "sim/controller.h"

namespace tuva {
namespace {

// Checks the panel's layout and control rules as plain functions, with no window involved. A line
// height and character width go into tuva_panel_layout, and the rectangles derived from that
// layout are compared with fixed positions or with each other. One test pins exact places at a
// single font, another looks for collisions over several fonts, and the last two cover enabling
// and focus moves. The helper find looks controls up by id, because their order in the list is not
// part of what is checked.
const sim::ControlPlace* find(const std::vector<sim::ControlPlace>& v, int id) {
    auto it =
        std::find_if(v.begin(), v.end(), [id](const sim::ControlPlace& p) { return p.id == id; });
    // The pointer leads into the caller's vector, so it is valid only while that vector lives
    // unchanged. An unknown id gives null.
    return it == v.end() ? nullptr : &*it;
}

Rect rect(const sim::ControlPlace& p) { return {p.x, p.y, p.w, p.h}; }

TEST(TuvaPanelLayout, ControlsAndTextsSitWhereThePanelPutsThem) {
    const TuvaPanelLayout l = tuva_panel_layout(13, 8);
    const auto places = tuva_control_places(l);
    // 256 memory cells, 6 registers, 4 command buttons and the 2 counter buttons, 268 in all. A
    // control added to the panel has to be counted here.
    EXPECT_EQ(places.size(), 256u + 6 + 4 + 2);
    // the cells in address order, 16 to a row
    for (int a = 0; a < 256; ++a) {
        SCOPED_TRACE(a);
        const sim::ControlPlace* p = find(places, kCtlCell0 + a);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->x, l.grid_x + (a % 16) * l.cell_w);
        EXPECT_EQ(p->y, l.grid_y + (a / 16) * l.cell_h);
        // A cell must have room for the two hex digits of a byte.
        EXPECT_GE(p->w, 2 * l.cw);
    }
    for (int i = 0; i < 6; ++i) {
        const sim::ControlPlace* p = find(places, kCtlRegister0 + i);
        ASSERT_NE(p, nullptr) << i;
        // Register rows are one line height plus 16 pixels apart, 29 pixels at this font.
        EXPECT_EQ(p->y, l.regs_y + i * (l.lh + 16));
    }
    // CC is shown in binary, so its field needs more room than a two-digit hex one.
    EXPECT_GE(find(places, kCtlRegister0 + 2)->w, 8 * l.cw) << "CC shows eight digits";
    const std::pair<int, std::string> buttons[] = {
        {sim::SIMCMD_STEP, "Step"},      {kCmdClearMemory, "Clear"},
        {kCmdPrevious, "Previous"},      {sim::SIMCMD_APPLY_REGISTERS, "Apply"},
        {sim::SIMCMD_CLEAR_CYCLES, "C"}, {sim::SIMCMD_CLEAR_BYTES, "C"}};
    for (const auto& [id, caption] : buttons) {
        const sim::ControlPlace* p = find(places, id);
        ASSERT_NE(p, nullptr) << id;
        EXPECT_EQ(p->caption, caption);
    }
    // each C button just right of its counter, on its row
    for (int row = 0; row < 2; ++row) {
        const Rect counter = tuva_counter_rect(l, row);
        // Adding the row relies on the id after SIMCMD_CLEAR_CYCLES belonging to the button of the
        // second counter.
        const sim::ControlPlace* c = find(places, sim::SIMCMD_CLEAR_CYCLES + row);
        EXPECT_EQ(c->y, counter.y);
        EXPECT_GT(c->x, counter.x + counter.w);
        EXPECT_LT(c->x, counter.x + counter.w + 10);
    }
    // the listing's 12 lines of 31 characters from (102, 130), the stack view at y 140
    EXPECT_EQ(tuva_listing_line_rect(l, 0).x, 102);
    EXPECT_EQ(tuva_listing_line_rect(l, 0).y, 130);
    EXPECT_EQ(tuva_listing_line_rect(l, 11).y, 130 + 11 * 13);
    EXPECT_EQ(tuva_listing_rect(l).w, 31 * 8);
    const TuvaStackPlaces st = tuva_stack_places(l);
    EXPECT_EQ(st.sp_heading.y, 140);
    EXPECT_EQ(st.line[7].y, 140 + 8 * 13);
    EXPECT_LT(st.sp_heading.x, st.value_heading.x);
    // the arrow points at the middle of its line
    EXPECT_EQ(tuva_stack_arrow(l, 3).y, st.line[3].y + 13 / 2);
    // Lamp places are constants that don't follow the font, so the rest of the layout has to keep
    // clear of them at each size.
    EXPECT_EQ(kTuvaLampPlaces[kTuvaLampIoBreak], (Point{374, 64}));
    EXPECT_EQ(kTuvaLampPlaces[kTuvaLampRunning], (Point{374, 83}));
    EXPECT_EQ(tuva_grid_heading_rect(l, 15).x, tuva_cell_rect(l, 15).x);
}

// The comparisons are strict, so rectangles that only share an edge don't overlap: one ending at x
// 10 and one starting there are apart.
bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// At every font the controls, the texts and the lamps keep apart and inside the panel.
TEST(TuvaPanelLayout, NothingOverlapsAtAnyFontSize) {
    for (auto [lh, cw] : {std::pair{13, 8}, {14, 7}, {15, 8}, {16, 9}, {17, 10}, {19, 11}}) {
        SCOPED_TRACE(testing::Message() << "lh " << lh << " cw " << cw);
        const TuvaPanelLayout l = tuva_panel_layout(lh, cw);
        // Areas that aren't controls get negative ids, which tell them apart from controls in a
        // failure message: -1 to -4 for the texts, from -10 down for lamps and from -20 down for
        // grid headings.
        std::vector<std::pair<int, Rect>> areas;
        for (const sim::ControlPlace& p : tuva_control_places(l)) areas.push_back({p.id, rect(p)});
        areas.push_back({-1, tuva_listing_rect(l)});
        areas.push_back({-2, tuva_stack_frame(l)});
        areas.push_back({-3, tuva_counter_rect(l, 0)});
        areas.push_back({-4, tuva_counter_rect(l, 1)});
        for (int i = 0; i < kTuvaLampCount; ++i) {
            const Point c = kTuvaLampPlaces[i];
            // The centre pixel counts too, so a lamp is 2 * kLampRadius + 1 pixels wide and high.
            areas.push_back(
                {-10 - i,
                 {c.x - kLampRadius, c.y - kLampRadius, 2 * kLampRadius + 1, 2 * kLampRadius + 1}});
        }
        for (int col = 0; col < 16; ++col)
            areas.push_back({-20 - col, tuva_grid_heading_rect(l, col)});
        for (size_t i = 0; i < areas.size(); ++i) {
            const Rect& a = areas[i].second;
            EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= l.width && a.y + a.h <= l.height)
                << areas[i].first;
            // Starting at i + 1 compares each pair once and never an area with itself.
            for (size_t j = i + 1; j < areas.size(); ++j)
                EXPECT_FALSE(overlap(a, areas[j].second))
                    << areas[i].first << " and " << areas[j].first;
        }
    }
}

TEST(TuvaPanelLayout, ControlsEnabledByRunState) {
    struct Case {
        int id;
        bool running, apply, previous;
        bool enabled;
    };
    // Previous and Apply need both a stopped machine and their own flag. Clearing the cycle
    // counter stays possible during a run, and Halt is enabled only then.
    const Case cases[] = {
        {sim::SIMCMD_STEP, false, false, false, true},
        {sim::SIMCMD_STEP, true, false, false, false},
        {kCmdClearMemory, true, false, false, false},
        {kCmdPrevious, false, false, true, true},
        {kCmdPrevious, false, false, false, false},
        {kCmdPrevious, true, false, true, false},
        {sim::SIMCMD_APPLY_REGISTERS, false, true, false, true},
        {sim::SIMCMD_APPLY_REGISTERS, false, false, false, false},
        {sim::SIMCMD_CLEAR_CYCLES, true, false, false, true},
        {sim::SIMCMD_HALT, true, false, false, true},
        {sim::SIMCMD_HALT, false, false, false, false},
        {sim::SIMCMD_RUN_FAST, true, false, false, false},
        {sim::SIMCMD_LOAD_NEW, false, false, false, true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(tuva_control_enabled(k.id, k.running, k.apply, k.previous), k.enabled)
            << k.id << " running " << k.running;
}

TEST(TuvaPanelLayout, GridFocusMovesWrapWithinTheGrid) {
    // Moves wrap over the whole grid of 256 cells, not within a row: left from 0x00 lands on 0xFF.
    // Up subtracts 16, so 0x05 becomes 0xF5 in the same column.
    const int cases[][3] = {
        {0x00, sim::SIMCMD_GRID_LEFT, 0xFF}, {0xFF, sim::SIMCMD_GRID_RIGHT, 0x00},
        {0x05, sim::SIMCMD_GRID_UP, 0xF5},   {0xF5, sim::SIMCMD_GRID_DOWN, 0x05},
        {0x21, sim::SIMCMD_GRID_DOWN, 0x31},
    };
    for (const auto& k : cases) EXPECT_EQ(sim::sim_grid_focus_move(k[0], k[1], 256), k[2]);
}

}  // namespace
}  // namespace tuva
