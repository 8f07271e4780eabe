// Pieces shared by the simulator windows: the toolbar, the context-menu popup, the grid's arrow
// keys, quiet field updates and the painting of the listing, counters, lamps and stack view.
#pragma once

#include <QColor>
#include <QFont>
#include <QLine>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/panel.h"

class QLineEdit;
class QPainter;
class QToolBar;
class QWidget;

namespace simui {

// The nine toolbar buttons with their images and tips; a press sends its command number.
QToolBar* sim_make_toolbar(QWidget* parent, const std::function<void(int)>& send);
// Pops up the items at a global point; the chosen command, 0 for none.
int sim_popup_menu(QWidget* parent, const std::vector<sim::MenuItem>& items, const QPoint& global);
// The grid focus command (SIMCMD_GRID_*) of an arrow key, else 0.
int sim_grid_key_command(int key);
// Shows a text in a field without a change notice (nothing when it shows it already).
void sim_set_field_text(QLineEdit* field, const std::string& text);
// The panels' fixed-pitch font.
QFont sim_panel_font(int point_size);

// Painting. Each window gives its places, colours and its font's ascent; a text place is the
// top left of the text.

// A listing line: its rectangle in the background colour, the text from the rectangle's corner.
void sim_paint_listing_line(QPainter& p, const QRect& r, int ascent,
                            const sim::LineColours& colours, const char* text);
// The cycle and byte counters in fields of `digits` characters (sim_counter_text).
void sim_paint_counters(QPainter& p, const QColor& colour, int ascent, QPoint cycles_at,
                        uint64_t cycles, QPoint bytes_at, uint64_t bytes, int digits);
// A lamp: a circle of `radius` around `centre`, red when lit, with a black rim.
void sim_paint_lamp(QPainter& p, QPoint centre, int radius, bool lit, const QColor& unlit);

// The stack view: the headings "SP" and "(SP)", eight lines of address and byte from `first`
// on, and the arrow at the stack pointer's line, red when the pointer moved.
struct StackLook {
    QColor text;
    const char* line_format;  // of the address and the byte
    uint32_t address_mask;
};
struct StackPlaces {
    QPoint sp_heading, value_heading;
    QPoint line[8];
    QLine arrow;        // the shaft, pointing right
    QPoint arrow_head;  // how far each barb reaches back and aside from the tip
};
void sim_paint_stack(QPainter& p, int ascent, const StackLook& look, const StackPlaces& at,
                     uint32_t first, const uint8_t bytes[8], bool changed);

}  // namespace simui
