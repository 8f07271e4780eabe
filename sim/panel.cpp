/*
 * Computes what the simulator panel shows and where, with no drawing of its own. sim_layout fixes
 * the origins that depend on font and family, and sim_control_places turns them into a list of
 * control rectangles. The other functions map values to text, colours, scroll positions or menu
 * entries and keep no state. LampShadows and StackView do remember the last paint, so their
 * results depend on being called once for each repaint.
 */
#include "sim/panel.h"

#include <algorithm>
#include <cstdio>

#include "sim/bus.h"

namespace sim {

// On a false return *out is left untouched. The constants come from a line height of 13 and a
// character width of 8, and the max and min calls move things only when a larger font needs the
// room.
bool sim_layout(int processor_type, int family, int lh, int cw, PanelLayout* out) {
    if (processor_type != kTargetProcessorType) return false;
    PanelLayout l;
    l.wide = family == kFamilyHcs12x;
    // At line height 13 the three candidates are 358, 358 and 344. At 16 the stack view decides
    // with 385, and from 18 upwards the last term is the largest.
    l.y0 = std::max({358, sim_stack_bottom(lh) + 14, 174 + 12 * lh + 14});
    if (l.wide) {
        l.colx = 78;
        // the register group starts right of the counters' labels
        l.rx = std::max(345, sim_counters_right(cw) + 24);
        // The flags field ends above the listing.
        l.ry = std::min(53, 172 - 18 - 11 * lh / 2);
        l.apply_x = 455 + (l.rx - 345);
        l.apply_y = 48;
        l.apply_w = 4 * lh;
        l.tab_stop = 20;
    } else {
        // At character width 8 this is 371 + 22 - 393 = 0. At width 10 the listing reaches 433, so
        // the registers and the Apply button both move right by 62.
        const int dx = std::max(0, sim_listing_right(cw) + 22 - l.rx);
        l.rx += dx;
        l.apply_x = 401 + dx;
        l.apply_y = 10 * lh + 153;
        l.apply_w = 6 * lh;
    }
    l.apply_h = 5 * lh / 3;
    *out = l;
    return true;
}

std::string sim_counter_text(uint64_t value, int digits) {
    std::string s = std::to_string(value);
    // Padding comes before the fit test, so 42 shows as 0000042.
    if (s.size() < 7) s.insert(0, 7 - s.size(), '0');
    if (static_cast<int>(s.size()) <= digits) return s;
    const char* units = "kMGTPE";
    for (int n = 0; units[n] != 0; ++n) {
        // Each round drops three digits by truncation, not rounding: 1234567890 in 9 characters
        // becomes 1234567k. The largest 64-bit count ends as 18446744T there.
        value /= 1000;
        s = std::to_string(value) + units[n];
        if (static_cast<int>(s.size()) <= digits) break;
    }
    return s;
}

std::vector<ControlPlace> sim_control_places(const PanelLayout& l, int lh, int cw) {
    std::vector<ControlPlace> v;
    // Headers, cells and the bars all count from cell_x with a column pitch of 2 * lh, so the
    // columns stay aligned when the font grows.
    const int cell_x = l.x0 + l.colx;
    for (int k = 0; k < 16; ++k)
        v.push_back({-1, cell_x + 2 * lh * k, l.y0, 22, 18, nullptr, false});
    for (int r = 0; r < 4; ++r)
        v.push_back({kCtlRowAddress0 + r, l.x0, l.y0 + (r + 1) * 3 * lh / 2, l.wide ? 68 : 40, 18,
                     nullptr, false});
    v.push_back({kCtlMemButton, l.x0, l.y0 - 1, std::min(l.wide ? 9 * cw - 4 : 5 * cw, l.colx - 2),
                 std::min(5 * lh / 3 - 2, 3 * lh / 2), "mem", false});
    // Cell identifiers run row by row, so an identifier minus kCtlCell0 gives the row as the
    // quotient by 16 and the column as the remainder.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 16; ++k)
            v.push_back({kCtlCell0 + 16 * r + k, cell_x + 2 * lh * k, l.y0 + (r + 1) * 3 * lh / 2,
                         22, 18, nullptr, false});
    v.push_back({kCtlRowBar, cell_x + 32 * lh, l.y0, 20, 8 * lh - 8, nullptr, false});
    if (l.wide) v.push_back({kCtlPageBar, cell_x + 34 * lh, l.y0, 20, 8 * lh - 8, nullptr, false});
    // The toggles sit 17 pixels apart, the C buttons too; Step ends above the listing.
    const int small_w = 2 * cw, small_h = std::min(4 * lh / 3, 17);
    const int c_h = std::min(5 * lh / 3, 17), step_h = std::min(5 * lh / 3, 174 - 151 - 2);
    v.push_back({SIMCMD_TOGGLE_ROM_WRITE, 200, 72, small_w, small_h, "", false});
    v.push_back({SIMCMD_IRQ_LEVEL1, 81, 90, std::min(small_w, 19), small_h, "", false});
    v.push_back({SIMCMD_IRQ_LEVEL2, 101, 90, std::min(small_w, 19), small_h, "", false});
    // Step stays left of the register group when its fields reach down to Step's row.
    int step_w = 8 * lh;
    const int regs_bottom = l.ry + (l.wide ? 11 * lh / 2 : 9 * lh) + 18;
    // In the narrow layout at line height 13 the limit is 393 - 22 - 267 = 104, exactly 8 * lh, so
    // Step loses width only with other metrics. The limit applies only when the register fields
    // and Step's row overlap vertically.
    if (l.ry < 151 + step_h && regs_bottom > 151) step_w = std::min(step_w, l.rx - 22 - 267);
    v.push_back({SIMCMD_STEP, 267, 151, step_w, step_h, "Step", true});
    v.push_back({SIMCMD_TOGGLE_EXCEPTIONS, 200, 55, small_w, small_h, "", true});
    v.push_back(
        {SIMCMD_APPLY_REGISTERS, l.apply_x, l.apply_y, l.apply_w, l.apply_h, "Apply", true});
    const int c_w = std::min(3 * cw, 28);
    v.push_back({SIMCMD_CLEAR_CYCLES, 146 + 4 * cw, 92, c_w, c_h, "C", true});
    v.push_back({SIMCMD_CLEAR_BYTES, 146 + 4 * cw, 109, c_w, c_h, "C", true});
    // One row serves both layouts: nx, ny and nw place the field in the narrow one, wx, wy and ww
    // in the wide one. The identifier comes from index, not from the row's position in the table,
    // so reordering rows changes the creation order only.
    struct Reg {
        int index, nx, ny, nw, wx, wy, ww;
    };
    const int h = 3 * lh / 2;
    const Reg regs[] = {
        // A and B: two fields with a colon between them
        {3, l.rx, l.ry, 22, l.rx, l.ry, 22},
        {4, l.rx + kRegBOffset, l.ry, 22, l.rx + kRegBOffset, l.ry, 22},
        {5, l.rx, l.ry + h, 40, l.rx, l.ry + h, 40},
        {6, l.rx, l.ry + 3 * lh, 40, l.rx, l.ry + 3 * lh, 40},
        {0, l.rx, l.ry + 9 * lh / 2, 40, l.rx + 60, l.ry + 3 * lh, 40},
        {1, l.rx, l.ry + 6 * lh, 40, l.rx + 60, l.ry + h, 40},
        {2, l.rx, l.ry + 9 * lh, 68, l.rx, l.ry + 11 * lh / 2, 132},
    };
    for (const Reg& r : regs) {
        if (l.wide)
            v.push_back({kCtlRegister0 + r.index, r.wx, r.wy, r.ww, 18, nullptr, false});
        else
            v.push_back({kCtlRegister0 + r.index, r.nx, r.ny, r.nw, 18, nullptr, false});
    }
    return v;
}

// Signs, blanks and prefixes such as 0x count as bad characters. The result is stored only after
// the whole text has been read. Arithmetic is modulo 2^64, so a longer hex text keeps its last 16
// digits.
int sim_parse_number(const char* text, int64_t* value, int base) {
    uint64_t v = 0;
    const uint64_t b = base == 2 ? 2 : base == 10 ? 10 : 16;
    for (const char* p = text; *p != 0; ++p) {
        int d = -1;
        const char c = *p;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (b == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (b == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        // The first test catches characters that are no digit at all, the second digits too large
        // for the base, such as 2 in binary.
        if (d < 0 || static_cast<uint64_t>(d) >= b) return 1;
        v = v * b + static_cast<uint64_t>(d);
    }
    *value = static_cast<int64_t>(v);
    return 0;
}

std::string sim_format_register(int base, int width, int64_t value) {
    // The zeroed buffer gives the empty result for unsupported combinations and also terminates
    // the binary digits, which are written without a closing null.
    char buf[80] = {};
    const auto u = static_cast<uint64_t>(value);
    if (base == 16) {
        switch (width) {
            case 8:
                // The precision sets the least number of digits and does not mask: 0x1FF at width
                // 8 comes out as 1FF.
                std::snprintf(buf, sizeof buf, "%2.2X", static_cast<unsigned>(u));
                break;
            case 16:
                std::snprintf(buf, sizeof buf, "%4.4X", static_cast<unsigned>(u));
                break;
            case 32:
                std::snprintf(buf, sizeof buf, "%8.8X", static_cast<unsigned>(u));
                break;
            case 64:
                std::snprintf(buf, sizeof buf, "%16.16llX", static_cast<unsigned long long>(u));
                break;
            default:
                break;
        }
    } else if (base == 10) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
    } else if (base == 2 && (width == 3 || width == 8 || width == 16 || width == 32)) {
        for (int bit = width - 1, i = 0; bit >= 0; --bit, ++i) buf[i] = (u >> bit & 1) ? '1' : '0';
    }
    return buf;
}

LineColours sim_listing_colours(bool selected, bool pc_line, int bp_state) {
    constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0}, kYellow{255, 255, 0};
    // The order of the tests is the priority: selection hides the PC line, and the PC line hides
    // the plain breakpoint colours. A breakpoint on the PC line still shows, because yellow and
    // black swap places.
    if (selected) return {{160, 160, 160}, kWhite};
    if (pc_line) return bp_state >= 0 ? LineColours{kBlack, kYellow} : LineColours{kYellow, kBlack};
    if (bp_state > 0) return {{255, 0, 0}, kBlack};
    if (bp_state == 0) return {{220, 220, 220}, kBlack};
    return {kWhite, kBlack};
}

Rect sim_lamp_rect(int lamp) {
    const LampPlace p = kLampPlaces[lamp];
    // The two service lamps repaint a taller area, from the same top edge (118 - 7 = 111) but 42
    // pixels high instead of 15.
    if (lamp == kLampIrqService || lamp == kLampXirqService) return {p.x - 7, 111, 15, 42};
    return {p.x - 7, p.y - 7, 15, 15};
}

// Bit i of the result stands for lamp i. The new states are stored at once, so a change is
// reported only one time and the caller must repaint every lamp in the mask.
unsigned LampShadows::diff(const bool now[kLampCount]) {
    unsigned changed = 0;
    for (int i = 0; i < kLampCount; ++i) {
        if (now[i] != drawn[i]) changed |= 1u << i;
        drawn[i] = now[i];
    }
    return changed;
}

StackView::Paint StackView::place(uint32_t sp) {
    // Keeps bound - 2 from wrapping on a view that has not been placed yet.
    if (bound < 2) bound = 2;
    if (sp > bound - 2 || sp < first + 3) {
        bound = sp + 2;
        first = bound - 8;
    }
    const Paint p{first, static_cast<int>(sp - first), sp != last_sp};
    last_sp = sp;
    return p;
}

namespace {

// The position a scroll-bar code asks for: lines of 1, pages of 16, the thumb (its track too
// when `track`), the top and `bottom`; false for a code that does not scroll.
bool scroll_target(int position, int code, int thumb, bool track, int bottom, int* p) {
    // Targets are written without any range check; each caller limits them in its own way. A false
    // return leaves *p alone.
    switch (code) {
        case kScrollLineUp:
            *p = position - 1;
            return true;
        case kScrollLineDown:
            *p = position + 1;
            return true;
        case kScrollPageUp:
            *p = position - 16;
            return true;
        case kScrollPageDown:
            *p = position + 16;
            return true;
        case kScrollThumbTrack:
            // A bar that ignores dragging moves only when the thumb is released at its final
            // position.
            if (!track) return false;
            [[fallthrough]];
        case kScrollThumbPosition:
            *p = thumb;
            return true;
        case kScrollTop:
            *p = 0;
            return true;
        case kScrollBottom:
            *p = bottom;
            return true;
        default:
            return false;
    }
}

}  // namespace

int sim_row_scroll(int position, int code, int thumb, bool* changed) {
    int p = position;
    *changed = scroll_target(position, code, thumb, true, kRowLast, &p);
    if (!*changed) return position;
    // Row 4092 is the last start that fills four rows: 4092 * 16 is 0xFFC0, and 64 more bytes end
    // at 0xFFFF.
    return p < 0 ? 0 : p > kRowLast ? kRowLast : p;
}

int sim_page_scroll(int position, int code, int thumb, bool* changed) {
    int p = position;
    *changed = scroll_target(position, code, static_cast<int16_t>(thumb), false, 0xFFFB, &p);
    if (!*changed) return position;
    // The page wraps instead of stopping: a line up from 0 gives 0xFFFF. The mask also undoes the
    // sign extension of the 16-bit thumb, so 0xFFFB passes through as -5 and comes back as 0xFFFB.
    return p & 0xFFFF;
}

uint32_t sim_grid_address(bool wide, int row, int page) {
    const uint32_t offset = static_cast<uint32_t>(row) * 16;
    // The shift binds tighter than the or, so page 2 and row 3 give 0x20030. The narrow grid
    // ignores the page.
    return wide ? static_cast<uint32_t>(page) << 16 | offset : offset;
}

int sim_grid_focus_move(int cell, int command, int cells) {
    // The order must match the command numbers: left, up, down, right.
    static constexpr int kStep[4] = {-1, -16, 16, 1};
    if (command < SIMCMD_GRID_LEFT || command > SIMCMD_GRID_RIGHT) return cell;
    // The remainder of a negative number is negative in C++, hence the added cells and the second
    // remainder. Up from cell 5 of 64 gives -11, then 53, the same column in the last row.
    return ((cell + kStep[command - SIMCMD_GRID_LEFT]) % cells + cells) % cells;
}

const char* sim_toolbar_tip(int command) {
    for (const ToolButton& b : kToolButtons)
        if (b.command == command) return b.tip;
    return "Huh?";
}

// Any command other than Halt, including one without a toolbar button, counts as enabled while
// halted.
bool sim_toolbar_enabled(int command, bool running) { return (command == SIMCMD_HALT) == running; }

std::vector<MenuItem> sim_listing_menu(int bp_state) {
    std::vector<MenuItem> m;
    if (bp_state >= 0) {
        m.push_back({SIMCMD_REMOVE_BREAK, "&Remove Break"});
        m.push_back({0, ""});
        // A temporary breakpoint (state 2) is offered Disable just like an enabled one.
        if (bp_state != 0)
            m.push_back({SIMCMD_DISABLE_BREAK, "&Disable Break"});
        else
            m.push_back({SIMCMD_ENABLE_BREAK, "&Enable Break"});
    } else {
        m.push_back({SIMCMD_SET_BREAK, "&Set Break"});
    }
    m.push_back({0, ""});
    m.push_back({SIMCMD_GOTO_HERE, "&Goto here"});
    return m;
}

std::vector<MenuItem> sim_general_menu(bool break_on_io, bool break_on_irq, bool running,
                                       const std::string& reload_name) {
    std::vector<MenuItem> m;
    m.push_back({SIMCMD_BREAKPOINT_TABLE, "&Breakpoint Table"});
    // Both break entries carry the command that reverses the current setting, so the menu has to
    // be built anew each time it opens.
    m.push_back(break_on_io ? MenuItem{SIMCMD_NO_BREAK_ON_IO, "&Disable Break on IO"}
                            : MenuItem{SIMCMD_BREAK_ON_IO, "&Enable Break on IO"});
    m.push_back(break_on_irq ? MenuItem{SIMCMD_NO_BREAK_ON_IRQ, "D&isable Break on IRQ"}
                             : MenuItem{SIMCMD_BREAK_ON_IRQ, "E&nable Break on IRQ"});
    m.push_back({SIMCMD_CLEAR_ALL_BREAKS, "&Clear All Breaks"});
    m.push_back({0, ""});
    // While the program runs, the menu ends here, leaving out loading, resets, runs and setup; the
    // breakpoint entries above stay available.
    if (running) {
        m.push_back({SIMCMD_HALT, "&Halt"});
        return m;
    }
    m.push_back({SIMCMD_LOAD_NEW, "Load &New"});
    // An empty name drops the entry altogether, so the positions of later entries vary and items
    // must be told apart by identifier.
    if (!reload_name.empty()) m.push_back({SIMCMD_RELOAD, "Reload (" + reload_name + ")"});
    m.push_back({0, ""});
    m.push_back({SIMCMD_RESET_SIMULATOR, "&Reset Simulator"});
    m.push_back({SIMCMD_RESET_CPU, "Reset &CPU"});
    m.push_back({SIMCMD_RUN, "R&un"});
    m.push_back({SIMCMD_RUN_FAST, "Run &Fast"});
    m.push_back({0, ""});
    m.push_back({SIMCMD_SETUP, "Simulator Setup"});
    return m;
}

}  // namespace sim
