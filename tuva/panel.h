// The TUVA panel without a toolkit: its metrics at a line height and character width, the
// places of the controls, texts, frames and lamps, which control is enabled, the grid's focus
// moves and the general context menu. The window (tuva/ui) draws what these functions decide.
#pragma once

#include <string>
#include <vector>

#include "sim/panel.h"

namespace tuva {

using sim::Rect;

// Commands of this window beside the shared simulator numbers.
enum TuvaCommand : int {
    kCmdClearMemory = 782,
    kCmdPrevious = 783,
    kCmdSaveState = 784,
    kCmdLoadState = 785,
};

struct Point {
    int x, y;
    bool operator==(const Point&) const = default;
};

// Controls of the panel: cells 256 + address, register fields 1024 + register index, the
// buttons by the command they send.
inline constexpr int kCtlCell0 = 256;
inline constexpr int kCtlRegister0 = 1024;
inline constexpr int kGridColumns = 16;
inline constexpr int kListingLines = 12;
inline constexpr int kListingColumns = 31;
// The digits of the Cycles and Bytes fields (the C buttons stand right of them).
inline constexpr int kCounterDigits = 7;
inline constexpr int kStackLines = 8;

// Places on the panel at line height `lh` and character width `cw`. The listing and the
// stack view stay where the panel puts them; the registers move right of a wide listing, the
// grid below a tall one, and the counters up so that the buttons over the listing keep room.
struct TuvaPanelLayout {
    int lh = 13, cw = 8;
    int counters_y = 56;
    int buttons_y = 0;
    int listing_x = 102, listing_y = 130;
    int stack_x = 8, stack_y = 140;
    int regs_x = 0, regs_y = 130;
    int grid_x = 0, grid_y = 0, cell_w = 0, cell_h = 0;
    int width = 0, height = 0;  // the whole panel
};
TuvaPanelLayout tuva_panel_layout(int lh, int cw);

// Every control with its place: the 256 cells, the 6 register fields, Step, Clear, Previous,
// Apply and the two counters' C buttons.
std::vector<sim::ControlPlace> tuva_control_places(const TuvaPanelLayout& l);

Rect tuva_cell_rect(const TuvaPanelLayout& l, int address);
Rect tuva_register_rect(const TuvaPanelLayout& l, int index);
// Row 0 the cycle counter, row 1 the byte counter; the text starts at tuva_counter_text.
Rect tuva_counter_rect(const TuvaPanelLayout& l, int row);
Point tuva_counter_text(const TuvaPanelLayout& l, int row);
Rect tuva_listing_rect(const TuvaPanelLayout& l);
Rect tuva_listing_line_rect(const TuvaPanelLayout& l, int line);
// The heading "%2.2X" over grid column `column`.
Rect tuva_grid_heading_rect(const TuvaPanelLayout& l, int column);

// The stack view: line 0 carries the headings "SP" (at sp_heading) and "(SP)" (at
// value_heading), lines 1 to 8 the entries; texts start at the top left given.
struct TuvaStackPlaces {
    Point sp_heading, value_heading;
    Point line[kStackLines];
};
TuvaStackPlaces tuva_stack_places(const TuvaPanelLayout& l);
// The arrow at stack line `arrow_line` (0-7): a shaft from x0 to x1 at y, the head back from
// x1 by `head` pixels each way.
struct TuvaStackArrow {
    int x0, x1, y, head;
};
TuvaStackArrow tuva_stack_arrow(const TuvaPanelLayout& l, int arrow_line);

// The frames and labels of the panel picture.
Rect tuva_stack_frame(const TuvaPanelLayout& l);
Rect tuva_register_frame(const TuvaPanelLayout& l);
Rect tuva_grid_frame(const TuvaPanelLayout& l);
// The centre line of the label in front of a counter or a register field.
Point tuva_counter_label(const TuvaPanelLayout& l, int row);
Point tuva_register_label(const TuvaPanelLayout& l, int index);

// The two lamps: break-on-IO and running, circles of kLampRadius; each label follows its lamp.
enum TuvaLamp : int { kTuvaLampIoBreak, kTuvaLampRunning, kTuvaLampCount };
inline constexpr Point kTuvaLampPlaces[kTuvaLampCount] = {{374, 64}, {374, 83}};
inline constexpr int kLampRadius = 7;
Point tuva_lamp_label(int lamp);

// Whether the panel button or toolbar command `id` is enabled: Step and Clear while halted,
// Previous while halted with an undo image, Apply after a register edit, the counters' C
// always, the toolbar by the run state.
bool tuva_control_enabled(int id, bool running, bool apply, bool previous);

// The general context menu of the TUVA window.
std::vector<sim::MenuItem> tuva_general_menu(bool break_on_io, bool running,
                                             const std::string& reload_name);

}  // namespace tuva
