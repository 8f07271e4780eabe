/*
 * Paints the background pixmap of the simulator's front panel and the small toolbar icons.
 * sim_panel_picture first settles the pixmap's size from the control places, then paints from back
 * to front: board, frames and captions, flag letters, the grey grid area and last the borders of
 * the entry fields. Most positions follow from the layout, the line height lh and the character
 * width cw. group and label measure text with the painter's current font, so a font change must
 * come before the call it is meant for.
 */
#include "sim/ui/pictures.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace simui {

namespace {

const QColor kGround(24, 104, 112);  // board green-blue
const QColor kTrace(120, 190, 190);
const QColor kLabel(236, 246, 246);
const QColor kGridArea(196, 196, 196);

// The size is in points, so its pixel size varies with the screen's resolution. Widths that depend
// on text are therefore measured with QFontMetrics instead of being written as constants.
QFont label_font() {
    QFont f("sans-serif");
    f.setPointSize(7);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

// A framed group with its title cut into the top line.
void group(QPainter& p, const QRect& r, const QString& title, int title_x) {
    p.setPen(QPen(kTrace, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 4, 4);
    if (title.isEmpty()) return;
    const QFontMetrics fm(p.font());
    // The strip is centred on the top line and leaves 3 pixels on each side of the text: with a
    // font 12 high and a frame top at 77 it covers y 71 to 82. It is filled after the frame is
    // drawn, or the line would run through the title.
    const QRect t(title_x, r.top() - fm.height() / 2, fm.horizontalAdvance(title) + 6, fm.height());
    p.fillRect(t, kGround);
    p.setPen(kLabel);
    p.drawText(t, Qt::AlignCenter, title);
}

// x is the left edge of the text, or its right edge when right_aligned is set: for x 100 and a
// text 20 wide the text then starts at 80.
void label(QPainter& p, int x, int centre_y, const QString& text, bool right_aligned = false) {
    const QFontMetrics fm(p.font());
    const int w = fm.horizontalAdvance(text);
    p.setPen(kLabel);
    p.drawText(QRect(right_aligned ? x - w : x, centre_y - fm.height() / 2, w + 1, fm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text);
}

}  // namespace

QPixmap sim_panel_picture(const sim::PanelLayout& l, int lh, int cw) {
    // These are minimum sizes; the loop grows them to keep 10 pixels free beyond each control. A
    // control at x 540 that is 40 wide makes the wide picture 590 instead of 559.
    int w = l.wide ? 559 : 500, h = l.wide ? 462 : 466;
    for (const sim::ControlPlace& c : sim::sim_control_places(l, lh, cw)) {
        w = std::max(w, c.x + c.w + 10);
        h = std::max(h, c.y + c.h + 10);
    }
    w = std::max(w, sim::sim_listing_right(cw) + 10);
    QPixmap pm(w, h);
    pm.fill(kGround);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont lf = label_font();
    p.setFont(lf);
    const QFontMetrics fm(lf);

    // mounting holes and a few traces make it a board
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(12, 70, 76));
    for (QPoint c : {QPoint(w - 10, 10), QPoint(w - 10, l.y0 - 18), QPoint(10, l.y0 - 18)})
        p.drawEllipse(c, 4, 4);

    // heading and the descriptor name strip (the name is written at 7, 51)
    QFont bold = lf;
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(kLabel);
    p.drawText(QPoint(7, 44), "Current target setup");
    p.setFont(lf);
    const int strip_right = 146 + 4 * cw - 8;
    p.fillRect(QRect(5, 49, strip_right - 5, lh + 2), QColor(222, 236, 236));

    // Interrupts: request buttons at 81 and 101, service lamps under them
    group(p, QRect(5, 77, 116, 57), "Interrupts", 10);
    // Half the button width, capped at 19, finds the middle of the button, and the small
    // subtraction allows for half the letter. With cw 8 the i starts at 81 + 8 - 2 = 87.
    label(p, 81 + std::min(2 * cw, 19) / 2 - 2, 82, "i");
    label(p, 101 + std::min(2 * cw, 19) / 2 - 3, 82, "X");
    label(p, 10, 98, "Activate");
    label(p, 10, 118, "Service");

    // Status lamps at 17, 161/178/195
    group(p, QRect(5, 150, 112, 56), "Status", 10);
    label(p, 28, 161, "IO break");
    label(p, 28, 178, "IRQ break");
    label(p, 28, 195, "Running");

    // Control: toggles at 200, lamps at 188, counters and their C buttons
    const int c_x = 146 + 4 * cw;
    const int text_x = 200 + 2 * cw + 6;
    const int counters_right = 176 + (4 + sim::kCounterDigits) * cw;
    const int control_right = std::max({text_x + fm.horizontalAdvance("Exception handling") + 6,
                                        counters_right + fm.horizontalAdvance("Cycles") + 12});
    group(p, QRect(c_x - 6, 46, control_right - (c_x - 6), 90), "Control", c_x);
    label(p, text_x, 63, "Exception handling");
    label(p, text_x, 80, "ROM write");
    label(p, counters_right + 6, 97 + lh / 2, "Cycles");
    label(p, counters_right + 6, 114 + lh / 2, "Bytes");
    // the toggles switch Enable/Disable
    label(p, text_x + fm.horizontalAdvance("Exception handling") - fm.horizontalAdvance("E/D"), 80,
          "E/D");

    // Program: the white listing area
    const QRect listing(123, 174, 31 * cw, 12 * lh);
    p.setFont(bold);
    label(p, 123, 162, "Program");
    p.setFont(lf);
    // The dark rectangle is 2 pixels larger on each side and goes first; the white one over it
    // leaves a 2 pixel border.
    p.fillRect(listing.adjusted(-2, -2, 2, 2), QColor(70, 70, 70));
    p.fillRect(listing, Qt::white);

    // Stack: texts from 29, 227; the arrow at 13
    group(p, QRect(5, 221, 24 + 7 * cw + 8, 9 * lh + 12), "Stack", 24 + 7 * cw - 40);

    // Registers
    if (l.wide) {
        const int h2 = 3 * lh / 2;
        const int right = std::max(l.rx + 132, l.apply_x + l.apply_w) + 8;
        // The top is kept at 8 or more, and the height is worked out from that top, so the bottom
        // edge does not move when the limit applies. With ry 20 and lh 16 the top is 8 rather than
        // 4 and the height 126, which ends at 134.
        group(p,
              QRect(l.rx - 20, std::max(l.ry - 16, 8), right - (l.rx - 20),
                    l.ry + 11 * lh / 2 + 26 - std::max(l.ry - 16, 8)),
              "Registers", l.rx + 50);
        label(p, l.rx - 3, l.ry + 9, "A:B", true);
        label(p, l.rx - 3, l.ry + h2 + 9, "X", true);
        label(p, l.rx - 3, l.ry + 3 * lh + 9, "Y", true);
        label(p, l.rx + 57, l.ry + h2 + 9, "SP", true);
        label(p, l.rx + 57, l.ry + 3 * lh + 9, "PC", true);
        label(p, l.rx - 3, l.ry + 11 * lh / 2 + 9, "CCR", true);
    } else {
        const int right = std::max(l.rx + 68, l.apply_x + l.apply_w) + 6;
        group(p,
              QRect(l.rx - 20, l.ry - 24, right - (l.rx - 20),
                    10 * lh + 153 + 5 * lh / 3 + 8 - (l.ry - 24)),
              "Registers", l.rx);
        label(p, l.rx, l.ry - 9, "A:B (D)");
        label(p, l.rx - 3, l.ry + 3 * lh / 2 + 9, "X", true);
        label(p, l.rx - 3, l.ry + 3 * lh + 9, "Y", true);
        label(p, l.rx - 3, l.ry + 9 * lh / 2 + 9, "PC", true);
        label(p, l.rx - 3, l.ry + 6 * lh + 9, "SP", true);
    }
    // the flag letters over the CCR field, one per binary digit
    {
        const int digits = l.wide ? 16 : 8;
        const int field_w = l.wide ? 132 : 68;
        const int fy = l.wide ? l.ry + 11 * lh / 2 : l.ry + 9 * lh;
        QFont mono("monospace");
        mono.setStyleHint(QFont::TypeWriter);
        mono.setPointSize(7);
        p.setFont(mono);
        // The string needs exactly one character per digit, as the loop indexes it by i; the
        // blanks in the wide one stand for digits that get no letter.
        const QString letters = l.wide ? "     iplSXHINZVC" : "SXHINZVC";
        // Kept as a fraction: 126 / 16 is 7.875, and rounding down to 7 would put the last of the
        // 16 letters 13 pixels too far left.
        const double step = static_cast<double>(field_w - 6) / digits;
        for (int i = 0; i < digits; ++i) {
            if (letters[i] == ' ') continue;
            const QRectF cell(l.rx + 3 + i * step, fy - 12, step, 11);
            p.setPen(kLabel);
            p.drawText(cell, Qt::AlignCenter, QString(letters[i]));
        }
        p.setFont(lf);
    }
    // the colon between the A and B fields
    p.setPen(kLabel);
    p.drawText(QRect(l.rx + 22, l.ry, sim::kRegBOffset - 22, 18), Qt::AlignCenter, ":");

    // the memory grid sits on a grey area across the bottom
    p.fillRect(QRect(0, l.y0 - 8, w, h - (l.y0 - 8)), kGridArea);
    p.setPen(QColor(150, 150, 150));
    p.drawLine(0, l.y0 - 8, w, l.y0 - 8);

    // a border around every entry field
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(112, 112, 112));
    p.setBrush(Qt::NoBrush);
    for (const sim::ControlPlace& c : sim::sim_control_places(l, lh, cw)) {
        const bool field = (c.id >= sim::kCtlRowAddress0 && c.id < sim::kCtlRowAddress0 + 4) ||
                           (c.id >= sim::kCtlCell0 && c.id < sim::kCtlCell0 + 64) ||
                           (c.id >= sim::kCtlRegister0 && c.id <= sim::kCtlRegisterLast);
        // A one pixel pen draws an outline one pixel larger than the rectangle given, so it lies
        // just outside the field: for x 100 and w 20 it runs at 99 and 120 around 100 to 119.
        if (field) p.drawRect(QRect(c.x - 1, c.y - 1, c.w + 1, c.h + 1));
    }
    return pm;
}

// The pixmap starts transparent and each case draws at fixed pixel positions; an index outside 0
// to 8 returns it empty.
QPixmap sim_toolbar_image(int index) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor green(20, 150, 40), red(200, 30, 30), blue(30, 80, 170), dark(40, 40, 40);
    switch (index) {
        case 0: {  // Load New: a folder
            p.setPen(QPen(QColor(140, 100, 10), 1));
            p.setBrush(QColor(240, 200, 80));
            p.drawRect(1, 4, 13, 10);
            p.drawRect(1, 2, 6, 2);
            p.setPen(QPen(blue, 2));
            p.drawLine(8, 6, 8, 12);
            p.drawLine(5, 9, 8, 12);
            p.drawLine(11, 9, 8, 12);
            break;
        }
        case 1: {  // Reload: a circular arrow
            p.setPen(QPen(blue, 2));
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
            // The arc starts at 60 degrees and runs 280, and the arrowhead below sits on its start
            // near (11, 3).
            p.drawArc(QRect(2, 2, 12, 12), 60 * 16, 280 * 16);
            p.setBrush(blue);
            p.setPen(Qt::NoPen);
            p.drawPolygon(QPolygon({QPoint(9, 0), QPoint(14, 3), QPoint(9, 6)}));
            break;
        }
        case 2:  // Breakpoints: red dot on a listing
            p.setPen(QPen(dark, 1));
            for (int y = 3; y <= 13; y += 3) p.drawLine(7, y, 15, y);
            p.setPen(Qt::NoPen);
            p.setBrush(red);
            p.drawEllipse(QPoint(4, 8), 3, 3);
            break;
        case 3:    // Reset Simulator: an R in a circle
        case 4: {  // Reset CPU: a chip
            if (index == 3) {
                p.setPen(QPen(blue, 1.5));
                p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
                QFont f("sans-serif");
                f.setPixelSize(10);
                f.setBold(true);
                p.setFont(f);
                p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, "R");
            } else {
                p.setPen(QPen(dark, 1));
                // Four lines cross the image at y 4, 7, 10 and 13; the body drawn over them
                // afterwards leaves just their ends visible as pins.
                for (int i = 0; i < 4; ++i) {
                    p.drawLine(1, 4 + 3 * i, 14, 4 + 3 * i);
                }
                p.setBrush(dark);
                p.drawRect(4, 2, 8, 12);
                p.setPen(QPen(Qt::white, 1));
                p.drawEllipse(QPoint(6, 4), 1, 1);
            }
            break;
        }
        case 5:  // Run Slow: one triangle
            p.setPen(Qt::NoPen);
            p.setBrush(green);
            p.drawPolygon(QPolygon({QPoint(4, 2), QPoint(13, 8), QPoint(4, 14)}));
            break;
        case 6:  // Run Fast: two triangles
            p.setPen(Qt::NoPen);
            p.setBrush(green);
            p.drawPolygon(QPolygon({QPoint(1, 2), QPoint(8, 8), QPoint(1, 14)}));
            p.drawPolygon(QPolygon({QPoint(8, 2), QPoint(15, 8), QPoint(8, 14)}));
            break;
        case 7:  // Halt: a red square
            p.setPen(Qt::NoPen);
            p.setBrush(red);
            p.drawRect(3, 3, 10, 10);
            break;
        case 8: {  // Simulator Setup: a cog
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(90, 90, 90));
            // Each tooth is the same rectangle turned about the centre by 45 degrees times i.
            // Without save and restore the transforms would add up from tooth to tooth. The disc
            // drawn next covers the inner ends.
            for (int i = 0; i < 8; ++i) {
                p.save();
                p.translate(8, 8);
                p.rotate(45.0 * i);
                p.drawRect(-1, -8, 3, 4);
                p.restore();
            }
            p.drawEllipse(QPoint(8, 8), 5, 5);
            p.setBrush(Qt::white);
            p.drawEllipse(QPoint(8, 8), 2, 2);
            break;
        }
        default:
            break;
    }
    return pm;
}

}  // namespace simui
