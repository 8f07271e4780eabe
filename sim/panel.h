// The simulator panel without a toolkit: the window's command numbers, layout metrics and
// control places, number entry and register formats, listing colours, lamps, the stack view,
// grid scrolling and focus moves, the toolbar and the two context menus. The window (sim/ui)
// draws what these functions decide.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// The window's command numbers: its toolbar, buttons and menus send them, and so do the frame
// and the debugger.
enum SimulatorCommand : int {
    SIMCMD_IDOK = 1,
    SIMCMD_RESET_SIMULATOR = 768,
    SIMCMD_RESET_CPU = 769,
    SIMCMD_RUN = 770,
    SIMCMD_RUN_FAST = 771,
    SIMCMD_HALT = 772,
    SIMCMD_STEP = 773,
    SIMCMD_CLEAR_CYCLES = 774,
    SIMCMD_CLEAR_BYTES = 775,
    SIMCMD_TOGGLE_ROM_WRITE = 779,
    SIMCMD_TOGGLE_EXCEPTIONS = 780,
    SIMCMD_APPLY_REGISTERS = 781,
    SIMCMD_IRQ_LEVEL1 = 787,
    SIMCMD_IRQ_LEVEL2 = 788,
    SIMCMD_IRQ_LEVEL7 = 793,
    SIMCMD_SET_BREAK = 797,
    SIMCMD_REMOVE_BREAK = 798,
    SIMCMD_CLEAR_ALL_BREAKS = 799,
    SIMCMD_ENABLE_BREAK = 800,
    SIMCMD_DISABLE_BREAK = 801,
    SIMCMD_BREAK_ON_IO = 802,
    SIMCMD_NO_BREAK_ON_IO = 803,
    SIMCMD_BREAK_ON_IRQ = 804,
    SIMCMD_NO_BREAK_ON_IRQ = 805,
    SIMCMD_BREAKPOINT_TABLE = 806,
    SIMCMD_GOTO_HERE = 807,
    SIMCMD_LOAD_NEW = 808,
    SIMCMD_LOAD = 809,
    SIMCMD_RELOAD = 810,
    SIMCMD_SHOW_START = 811,
    SIMCMD_SETUP = 812,
    SIMCMD_MEMORY_ADDRESS = 1101,
    SIMCMD_GRID_LEFT = 40030,
    SIMCMD_GRID_UP = 40031,
    SIMCMD_GRID_DOWN = 40032,
    SIMCMD_GRID_RIGHT = 40033,
};

// Control identifiers of the panel.
enum PanelControl : int {
    kCtlRowAddress0 = 90,  // 90-93
    kCtlCell0 = 256,       // 256-319
    kCtlRowBar = 512,
    kCtlPageBar = 513,
    kCtlRegister0 = 1024,  // 1024 + CpuRegisterIndex
    kCtlRegisterLast = 1098,
    kCtlMemButton = SIMCMD_MEMORY_ADDRESS,
};

inline constexpr int kTargetProcessorType = 16;

// Places are the panel's pixel coordinates at a line height of 13 and a character width of 8;
// a larger font moves the grid down and the registers right so that nothing overlaps.
struct PanelLayout {
    int x0 = 7, y0 = 358;
    int colx = 48;
    int rx = 393, ry = 147;
    int apply_x = 0, apply_y = 0, apply_w = 0, apply_h = 0;
    bool wide = false;
    int tab_stop = 17;
};

// Metrics for a processor type and family at line height lh and character width cw; false
// for a type without a layout.
bool sim_layout(int processor_type, int family, int lh, int cw, PanelLayout* out);

// The digits of the panel's Cycles and Bytes fields.
inline constexpr int kCounterDigits = 9;

// Bottom of the stack view and right edge of the listing.
inline int sim_stack_bottom(int lh) { return 227 + 9 * lh; }
inline int sim_listing_right(int cw) { return 123 + 31 * cw; }
// Where the B field starts right of A's start: a colon stands between the two fields.
inline constexpr int kRegBOffset = 30;
// Right edge of the Control group: the counters, their labels ("Cycles") and the margin.
inline int sim_counters_right(int cw) { return 176 + (4 + kCounterDigits + 6) * cw + 18; }

struct ControlPlace {
    int id;  // -1 for the column headers
    int x, y, w, h;
    const char* caption;  // buttons: the caption; column headers: null (the view writes "%2.2X")
    bool small_font;
};
// Every child control with its place, in creation order. Button heights are limited to the
// room between their neighbours.
std::vector<ControlPlace> sim_control_places(const PanelLayout& layout, int lh, int cw);

// Whole text read in `base` (2, 10, else 16): 0 and the value; 1 at a bad character (the
// value untouched). An empty text reads as 0.
int sim_parse_number(const char* text, int64_t* value, int base);
// A register value in its display base and width ("" for a combination without a format).
std::string sim_format_register(int base, int width, int64_t value);

// A counter in a field of `digits` characters (at least 4): the whole count, zero-padded to 7
// digits, while it fits; else in thousands, millions, ... with k, M, G, T, P or E after it.
std::string sim_counter_text(uint64_t value, int digits);

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
struct LineColours {
    Rgb background, text;
    bool operator==(const LineColours&) const = default;
};
// bp_state: -1 no breakpoint, else its state (0 disabled, 1 enabled, 2 temporary).
LineColours sim_listing_colours(bool selected, bool pc_line, int bp_state);

enum Lamp : int {
    kLampIoBreak,
    kLampIrqBreak,
    kLampRunning,
    kLampExceptions,
    kLampRomWrite,
    kLampIrqService,
    kLampXirqService,
    kLampCount
};
struct LampPlace {
    int x, y;
};
inline constexpr LampPlace kLampPlaces[kLampCount] = {{17, 161}, {17, 178}, {17, 195}, {188, 63},
                                                      {188, 80}, {89, 118}, {109, 118}};
struct Rect {
    int x, y, w, h;
};
// The area to repaint when a lamp changes.
Rect sim_lamp_rect(int lamp);

// Lamp states last drawn; `diff` takes the new states and answers the lamps that changed.
struct LampShadows {
    bool drawn[kLampCount] = {};
    unsigned diff(const bool now[kLampCount]);
};

// The stack view: eight lines from `first`, moved only when SP leaves the fourth to seventh.
struct StackView {
    uint32_t first = 0, bound = 0;
    uint32_t last_sp = 0;
    struct Paint {
        uint32_t first;
        int arrow_line;  // SP - first
        bool changed;    // SP differs from the last paint
    };
    Paint place(uint32_t sp);
};

enum ScrollCode : int {
    kScrollLineUp = 0,
    kScrollLineDown = 1,
    kScrollPageUp = 2,
    kScrollPageDown = 3,
    kScrollThumbPosition = 4,
    kScrollThumbTrack = 5,
    kScrollTop = 6,
    kScrollBottom = 7,
};
inline constexpr int kRowLast = 4092;
// New bar positions; `changed` false for a code the bar ignores.
int sim_row_scroll(int position, int code, int thumb, bool* changed);
int sim_page_scroll(int position, int code, int thumb, bool* changed);
uint32_t sim_grid_address(bool wide, int row, int page);
// The cell that a focus command (SIMCMD_GRID_LEFT to SIMCMD_GRID_RIGHT) moves to from `cell` in a
// grid of `cells` cells, 16 a row: by 1 or 16 cells, wrapping within the grid.
int sim_grid_focus_move(int cell, int command, int cells = 64);

struct ToolButton {
    int command;
    const char* tip;
};
inline constexpr ToolButton kToolButtons[9] = {{SIMCMD_LOAD_NEW, "Load New"},
                                               {SIMCMD_RELOAD, "Reload"},
                                               {SIMCMD_BREAKPOINT_TABLE, "Breakpoints"},
                                               {SIMCMD_RESET_SIMULATOR, "Reset Simulator"},
                                               {SIMCMD_RESET_CPU, "Reset CPU"},
                                               {SIMCMD_RUN, "Run Slow"},
                                               {SIMCMD_RUN_FAST, "Run Fast"},
                                               {SIMCMD_HALT, "Halt"},
                                               {SIMCMD_SETUP, "Simulator Setup"}};
const char* sim_toolbar_tip(int command);
// Enabled while halted: all but Halt; while running only Halt.
bool sim_toolbar_enabled(int command, bool running);

struct MenuItem {
    int id;  // 0: separator
    std::string text;
};
// bp_state: -1 when the row's address has no breakpoint.
std::vector<MenuItem> sim_listing_menu(int bp_state);
std::vector<MenuItem> sim_general_menu(bool break_on_io, bool break_on_irq, bool running,
                                       const std::string& reload_name);

}  // namespace sim
