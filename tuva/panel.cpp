/*
 * Computes where everything on the panel goes and what the user may press, without drawing
 * anything. tuva_panel_layout must come first: it turns line height and character width into a
 * TuvaPanelLayout, and the rectangle, frame and label functions derive their pixels from that,
 * except the lamp labels, which use fixed places. tuva_control_places gathers the cell, register,
 * button and counter rectangles into one list keyed by control id. The enable rule and the menu
 * depend only on the state passed in. Worked numbers below use lh 13 and cw 8.
 */
#include "tuva/panel.h"

#include <algorithm>

#include "sim/controller.h"

namespace tuva {

using sim::ControlPlace;
using sim::MenuItem;

namespace {

// Panel buttons over the listing: id, caption.
struct PanelButton {
    int id;
    const char* caption;
};
// The position here is the button's slot from the left. The loop in tuva_control_places runs to 4,
// so it must change with this table.
constexpr PanelButton kButtons[] = {{sim::SIMCMD_STEP, "Step"},
                                    {kCmdClearMemory, "Clear"},
                                    {kCmdPrevious, "Previous"},
                                    {sim::SIMCMD_APPLY_REGISTERS, "Apply"}};

// A button is 8 * 8 + 4 = 68 wide, so slot 1 starts at 102 + 74 = 176. The floor of 64 takes over
// for narrow characters.
Rect button_rect(const TuvaPanelLayout& l, int i) {
    const int w = std::max(64, 8 * l.cw + 4);
    return {l.listing_x + i * (w + 6), l.buttons_y, w, l.lh + 8};
}

// The vertical centre of a rectangle, rounded up as the toolkits round a pixel rectangle.
int centre_y(const Rect& r) { return (2 * r.y + r.h - 1) / 2; }

}  // namespace

TuvaPanelLayout tuva_panel_layout(int lh, int cw) {
    TuvaPanelLayout l;
    l.lh = lh;
    l.cw = cw;
    // With lh 13 this is 130 - 27 = 103; buttons 21 high then end 6 pixels above the listing.
    l.buttons_y = l.listing_y - lh - 14;
    // the two counter rows end where the buttons begin
    l.counters_y = std::min(l.counters_y, l.buttons_y - 2 * (lh + 4) - 4);
    // The registers must clear both the listing and the lamp captions. The listing asks for 102 +
    // 248 + 24 = 374, the lamps for 374 + 96 = 470, so 470 wins.
    l.regs_x = std::max(l.listing_x + kListingColumns * cw + 24, kTuvaLampPlaces[0].x + 12 * cw);
    l.cell_w = 2 * cw + 10;
    l.cell_h = lh + 5;
    l.grid_x = 14;
    // Leaves a gap of 22 under the listing, then one line for the column headings: 130 + 156 + 22
    // + 13 + 4 = 325.
    l.grid_y = l.listing_y + kListingLines * lh + 22 + lh + 4;
    l.width = std::max({l.regs_x + 28 + 9 * cw + 20, l.grid_x + kGridColumns * l.cell_w + 14, 480});
    l.height = l.grid_y + kGridColumns * l.cell_h + 12;
    return l;
}

// Address 0x2B falls in column 11, row 2, at x 14 + 286 = 300 and y 325 + 36 = 361. The size is
// one pixel under the pitch, which leaves a line between cells.
Rect tuva_cell_rect(const TuvaPanelLayout& l, int address) {
    return {l.grid_x + (address % kGridColumns) * l.cell_w,
            l.grid_y + (address / kGridColumns) * l.cell_h, l.cell_w - 1, l.cell_h - 1};
}

Rect tuva_register_rect(const TuvaPanelLayout& l, int index) {
    return {l.regs_x + 28, l.regs_y + index * (l.lh + 16), 9 * l.cw + 6, l.lh + 6};
}

// Row 1 ends 2 * lh + 12 below counters_y, exactly the room tuva_panel_layout reserves, so the two
// must change together. With lh 20 the counters start at 44 and end at 96, where the buttons
// begin.
Rect tuva_counter_rect(const TuvaPanelLayout& l, int row) {
    return {66, l.counters_y + row * (l.lh + 8), kCounterDigits * l.cw + 6, l.lh + 4};
}

Point tuva_counter_text(const TuvaPanelLayout& l, int row) {
    const Rect r = tuva_counter_rect(l, row);
    return {r.x + 3, r.y + 2};
}

Rect tuva_listing_rect(const TuvaPanelLayout& l) {
    return {l.listing_x, l.listing_y, kListingColumns * l.cw, kListingLines * l.lh};
}

Rect tuva_listing_line_rect(const TuvaPanelLayout& l, int line) {
    return {l.listing_x, l.listing_y + line * l.lh, kListingColumns * l.cw, l.lh};
}

Rect tuva_grid_heading_rect(const TuvaPanelLayout& l, int column) {
    return {l.grid_x + column * l.cell_w, l.grid_y - l.lh - 4, l.cell_w, l.lh};
}

std::vector<ControlPlace> tuva_control_places(const TuvaPanelLayout& l) {
    std::vector<ControlPlace> v;
    // Cell ids run from 256 to 511, below the panel commands from 782 and the register ids from
    // 1024, so they do not collide.
    for (int a = 0; a < 256; ++a) {
        const Rect r = tuva_cell_rect(l, a);
        v.push_back({kCtlCell0 + a, r.x, r.y, r.w, r.h, nullptr, false});
    }
    for (int i = 0; i < 6; ++i) {
        const Rect r = tuva_register_rect(l, i);
        v.push_back({kCtlRegister0 + i, r.x, r.y, r.w, r.h, nullptr, false});
    }
    for (int i = 0; i < 4; ++i) {
        const Rect r = button_rect(l, i);
        v.push_back({kButtons[i].id, r.x, r.y, r.w, r.h, kButtons[i].caption, false});
    }
    // the C buttons just right of their counters
    for (int row = 0; row < 2; ++row) {
        const Rect r = tuva_counter_rect(l, row);
        v.push_back({row == 0 ? sim::SIMCMD_CLEAR_CYCLES : sim::SIMCMD_CLEAR_BYTES, r.x + r.w + 5,
                     r.y, r.h + 2, r.h, "C", true});
    }
    return v;
}

TuvaStackPlaces tuva_stack_places(const TuvaPanelLayout& l) {
    TuvaStackPlaces p{};
    const int x = l.stack_x + 14;
    p.sp_heading = {x + l.cw, l.stack_y};
    p.value_heading = {x + 5 * l.cw, l.stack_y};
    for (int i = 0; i < kStackLines; ++i) p.line[i] = {x, l.stack_y + (i + 1) * l.lh};
    return p;
}

TuvaStackArrow tuva_stack_arrow(const TuvaPanelLayout& l, int arrow_line) {
    return {l.stack_x, l.stack_x + 10, l.stack_y + (arrow_line + 1) * l.lh + l.lh / 2, 5};
}

// Nine lines: the headings and the 8 entries.
Rect tuva_stack_frame(const TuvaPanelLayout& l) {
    return {l.stack_x - 4, l.stack_y - 4, l.listing_x - l.stack_x - 2, 9 * l.lh + 10};
}

Rect tuva_register_frame(const TuvaPanelLayout& l) {
    return {l.regs_x - 6, l.regs_y - 10, 28 + 9 * l.cw + 20, 6 * (l.lh + 16) + 8};
}

Rect tuva_grid_frame(const TuvaPanelLayout& l) {
    return {l.grid_x - 6, l.grid_y - l.lh - 10, kGridColumns * l.cell_w + 12,
            kGridColumns * l.cell_h + l.lh + 16};
}

Point tuva_counter_label(const TuvaPanelLayout& l, int row) {
    return {8, centre_y(tuva_counter_rect(l, row))};
}

Point tuva_register_label(const TuvaPanelLayout& l, int index) {
    return {l.regs_x, centre_y(tuva_register_rect(l, index))};
}

Point tuva_lamp_label(int lamp) { return {kTuvaLampPlaces[lamp].x + 12, kTuvaLampPlaces[lamp].y}; }

bool tuva_control_enabled(int id, bool running, bool apply, bool previous) {
    switch (id) {
        case sim::SIMCMD_STEP:
        case kCmdClearMemory:
            return !running;
        case kCmdPrevious:
            return previous && !running;
        // Does not depend on running, unlike the buttons above.
        case sim::SIMCMD_APPLY_REGISTERS:
            return apply;
        case sim::SIMCMD_CLEAR_CYCLES:
        case sim::SIMCMD_CLEAR_BYTES:
            return true;
        default:
            return sim::sim_toolbar_enabled(id, running);
    }
}

std::vector<MenuItem> tuva_general_menu(bool break_on_io, bool running,
                                        const std::string& reload_name) {
    std::vector<MenuItem> m;
    m.push_back({sim::SIMCMD_BREAKPOINT_TABLE, "&Breakpoint Table"});
    m.push_back(break_on_io ? MenuItem{sim::SIMCMD_NO_BREAK_ON_IO, "&Disable Break on IO"}
                            : MenuItem{sim::SIMCMD_BREAK_ON_IO, "&Enable Break on IO"});
    m.push_back({sim::SIMCMD_CLEAR_ALL_BREAKS, "&Clear All Breaks"});
    m.push_back({0, ""});
    // During a run the menu ends with Halt, so state files, loading, resets and setup are offered
    // only while halted.
    if (running) {
        m.push_back({sim::SIMCMD_HALT, "&Halt"});
        return m;
    }
    m.push_back({kCmdSaveState, "Save state"});
    m.push_back({kCmdLoadState, "Load state"});
    m.push_back({0, ""});
    m.push_back({sim::SIMCMD_LOAD_NEW, "Load &New"});
    if (!reload_name.empty()) m.push_back({sim::SIMCMD_RELOAD, "Reload (" + reload_name + ")"});
    m.push_back({0, ""});
    m.push_back({sim::SIMCMD_RESET_SIMULATOR, "&Reset Simulator"});
    m.push_back({sim::SIMCMD_RESET_CPU, "Reset &CPU"});
    m.push_back({sim::SIMCMD_RUN, "R&un"});
    m.push_back({sim::SIMCMD_RUN_FAST, "Run &Fast"});
    m.push_back({0, ""});
    m.push_back({sim::SIMCMD_SETUP, "Simulator Setup"});
    return m;
}

}  // namespace tuva
