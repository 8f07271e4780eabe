// Fonts, units, colours and the small drawing helpers of the register-transfer views.
// Every position is a multiple or fraction of the units u and v (integer arithmetic,
// multiplication before division).
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>
#include <QString>
#include <cstdint>

#include "logic/datapath/state.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace logic::datapath {

struct Look {
    int u = 10;  // average character width of the main font
    int v = 19;  // its height with the external leading
    int base = 12;
    QFont main, small, serif, serif_small;

    // The units and fonts of the trainer (lt_gdi).
    static const Look& get();
};

inline const QColor kColourOne(255, 64, 64);
inline const QColor kColourZero(64, 64, 255);
inline const QColor kColourUndefined(140, 140, 140);
inline const QColor kColourPanel(240, 240, 240);
inline const QColor kColourRow(255, 0, 0);

// Text on one line with its lower-left corner at (x, bottom).
void lt_draw_label(QPainter& p, int x, int bottom, const QString& text, const QFont& font,
                   const QColor& background = Qt::transparent);
// Text whose right end is at x.
void lt_draw_label_right(QPainter& p, int x, int bottom, const QString& text, const QFont& font);
// Square mark (u/2 by v, left edge x, centred on y) and the 6u bar.
void lt_draw_signal_mark(QPainter& p, const Look& k, int x, int y, int value);
void lt_draw_signal_bar(QPainter& p, const Look& k, int x, int y, int value);
// Round dot of the TUVA datapath.
void lt_draw_signal_dot(QPainter& p, const Look& k, int x, int y, int value);
// Eight bit lines, bit 7 first, a gap between the halves; grey when undefined.
void lt_draw_bit_lines(QPainter& p, const Look& k, int x, int y1, int y2, uint8_t byte,
                       bool undefined);
// Vertical bus arrows, 2u and u wide, pointing from y1 to y2.
void lt_draw_bus_arrow(QPainter& p, const Look& k, int x, int y1, int y2);
void lt_draw_line_arrow(QPainter& p, const Look& k, int x, int y1, int y2);
// A clock triangle on a left edge at x, from y1 over (x + w, ym) to y2.
void lt_draw_clock(QPainter& p, int x, int y1, int ym, int y2, int w);
// Module of the bus-transfer and control-table views; `driven`/`bus` feed a display.
void lt_draw_view_module(QPainter& p, const Look& k, const RegisterModule& m, bool driven,
                         uint8_t bus);

// A one-line field of the views: font, frame, upper case, size.
QLineEdit* lt_make_field(QWidget* parent, const QFont& font, int x, int y, int w, int h,
                         bool read_only, const char* text = "00");
// A push button and a check box without text, outside the keyboard focus chain.
QPushButton* lt_make_button(QWidget* parent, const QString& text, const QFont& font, int x, int y,
                            int w, int h);
QCheckBox* lt_make_box(QWidget* parent, int x, int y, int w, int h);
// Sets a field's text when it differs (so a caret and selection stay where they are).
void lt_set_text(QLineEdit* field, const QString& text);

}  // namespace logic::datapath
