/*
 * Paints one component of the circuit box in a given mode, or the dotted outline of a component
 * type. lt_circuit_draw_component bundles the painter, box, slot, mode and slot position into a
 * Ctx and picks a drawing function by type number. Those functions place their strokes relative to
 * the slot's position, mostly in grid steps, and go through Ctx, which turns the mode into pens
 * and colours, so erasing is the same drawing done in white. Input markers take their colour from
 * input_value and output dots from the slot's out bytes, so pin numbers here must match the
 * indices of ref and out.
 */
#include "logic/gates/ui/circuit_symbols.h"

#include <QPainter>

#include "logic/gates/circuit_geometry.h"
#include "logic/gates/ui/draw.h"

namespace logic {

namespace {

// Coordinates are integers, so products are written before the division: 3 * g / 2 loses at most
// half a pixel, while 3 * (g / 2) would lose more for an odd g.
constexpr int g = kGrid;
// Stands for a pin value that is neither 0 nor 1, and for input markers while the box is not
// analysing.
const QColor kGrey(140, 140, 140);

// Lives for one drawing call, as it holds references to the painter and the box. The helpers set
// the pen and brush they need and leave them set, so code that draws through p directly must set
// its own first.
struct Ctx {
    QPainter& p;
    const CircuitBox& box;
    int slot;
    int mode;
    int X, Y;
    // Modes 0 and 3 both erase. They differ in pen width, since a symbol drawn with the thick grey
    // pen of mode 2 needs an equally thick white one to cover it.
    bool hidden() const { return mode == 0 || mode == 3; }
    QPen pen() const {
        const LtGdi& gdi = lt_gdi();
        switch (mode) {
            case 0:
                return gdi.pen_white;
            case 2:
                return gdi.pen_grey_thick;
            case 3:
                return gdi.pen_white_thick;
            case 4:
                return gdi.pen_dot;
            default:
                return gdi.pen_thin;
        }
    }
    void line(int x1, int y1, int x2, int y2) {
        p.setPen(pen());
        p.drawLine(x1, y1, x2, y2);
    }
    // The brush is cleared because bubble and dot leave a white one behind, which would fill a
    // closed shape and hide what lies under it.
    void poly(std::initializer_list<QPoint> pts, bool closed = false) {
        p.setPen(pen());
        p.setBrush(Qt::NoBrush);
        if (closed)
            p.drawPolygon(std::data(pts), static_cast<int>(pts.size()));
        else
            p.drawPolyline(std::data(pts), static_cast<int>(pts.size()));
    }
    // Circle centred on (x, y). The white filling hides the lead beneath it, so the lead has to be
    // drawn first.
    void bubble(int x, int y, int d) {
        p.setPen(pen());
        p.setBrush(Qt::white);
        int r = d / 2;
        p.drawEllipse(QRect(x - r, y - r, 2 * r, 2 * r));
    }
    void label(int x, int y, const QString& t, bool serif = false) {
        p.setFont(serif ? lt_gdi().font_serif_small : lt_gdi().font_main);
        lt_draw_label(p, x, y, t, mode);
    }
    // An output dot of diameter g, by the output byte.
    void dot(int x, int y, int pin) {
        // The cast makes the byte signed: 0xFF becomes -1, matches none of the tests below and is
        // drawn grey. A value of 3 gets the same colour as 1.
        int v = static_cast<std::int8_t>(box.components[slot].out[pin]);
        QColor c = hidden()           ? QColor(Qt::white)
                   : v == 0           ? lt_gdi().colour_zero
                   : v == 1 || v == 3 ? lt_gdi().colour_one
                                      : kGrey;
        p.setPen(pen());
        p.setBrush(c);
        int r = g / 2;
        p.drawEllipse(QRect(x - r, y - r, 2 * r, 2 * r));
        p.setBrush(Qt::white);
    }
    // The input marker of a pin at (x, y); active-low pins show the inverted value.
    void marker(int x, int y, int pin, bool active_low = false) {
        QColor c = kGrey;
        if (hidden()) {
            c = Qt::white;
        } else if (box.analysing) {
            int v = box.input_value(slot, box.components[slot].ref[pin]);
            // Only a known value is inverted, so an undefined one stays negative and grey. On an
            // active-low pin, 0 turns into 1 and shows colour_one, meaning that the input is
            // active.
            if (v >= 0 && active_low) v = v == 0 ? 1 : 0;
            c = v < 0 ? kGrey : v == 0 ? lt_gdi().colour_zero : lt_gdi().colour_one;
        }
        // The marker starts at the symbol's edge and reaches g / 3 into it, centred on the pin's
        // height.
        p.fillRect(QRect(x, y - g / 2, g / 3, g), c);
    }
    QString name() const { return QString::fromStdString(box.components[slot].name); }
    QString out_name(int pin) const { return name() + ":" + QString::number(pin); }
};

// Draws types 1 to 6. The type decides the number of inputs and half the body height: one input
// for type 1, three for type 5 and two for the others. Having one output, a gate is labelled with
// its bare name, without a pin number.
void gate(Ctx& c) {
    const int X = c.X, Y = c.Y, type = c.box.components[c.slot].type;
    std::vector<int> ys;
    int half = 3 * g / 2;
    if (type == 1)
        ys = {Y}, half = g;
    else if (type == 5)
        ys = {Y - g, Y, Y + g}, half = 2 * g;
    else
        ys = {Y - g / 2, Y + g / 2};
    // The index in ys is also the pin number, counted from the top.
    for (std::size_t i = 0; i < ys.size(); ++i) {
        c.line(X - 2 * g, ys[i], X - g, ys[i]);
        c.marker(X - g, ys[i], static_cast<int>(i));
    }
    c.p.setPen(c.pen());
    c.p.setBrush(Qt::NoBrush);
    c.p.drawRect(QRect(QPoint(X - g, Y - half), QPoint(X + g, Y + half)));
    c.line(X + g, Y, X + 2 * g, Y);
    // Types 1, 2, 4 and 5 have an inverted output. The bubble covers the first half of the output
    // lead, from X + g to about X + 3 * g / 2, where the dot begins.
    if (type == 1 || type == 2 || type == 4 || type == 5) c.bubble(X + g + g / 4, Y, g / 2);
    c.dot(X + 2 * g, Y, 0);
    const char* fn = type == 1 ? "1" : type == 4 ? "&>1" : type == 6 ? "=1" : "&&";
    c.label(X - g / 3, Y + g / 2, fn);
    c.label(X + 5 * g / 2, Y + g / 2, c.name());
}

// Inputs 0 to 3 are p0 to p3, 4 to 7 are q0 to q3 and 8 is CI. Outputs 0 to 3 are the sum bits and
// 4 is CO.
void adder(Ctx& c) {
    const int X = c.X, Y = c.Y;
    c.p.setPen(c.pen());
    c.p.setBrush(Qt::NoBrush);
    c.p.drawRect(QRect(QPoint(X - 3 * g / 2, Y - 6 * g), QPoint(X + 3 * g / 2, Y + 6 * g)));
    for (int k = 0; k < 9; ++k) {
        // Leaves one empty grid step between the groups: p0 to p3 lie at Y - 5g to Y - 2g, q0 to
        // q3 at Y to Y + 3g, and CI at Y + 5g.
        int y = k < 4 ? Y - (5 - k) * g : k < 8 ? Y + (k - 4) * g : Y + 5 * g;
        c.line(X - 3 * g, y, X - 3 * g / 2, y);
        c.marker(X - 3 * g / 2, y, k);
        QString t = k < 4 ? QString("p%1").arg(k) : k < 8 ? QString("q%1").arg(k - 4) : "CI";
        c.label(X - 3 * g / 2 + 5, y + g / 2, t, true);
    }
    for (int k = 0; k < 5; ++k) {
        int y = k < 4 ? Y + k * g : Y + 5 * g;
        c.line(X + 3 * g / 2, y, X + 3 * g, y);
        c.dot(X + 3 * g, y, k);
        c.label(X + g / 2, y + g / 2, k < 4 ? QString("s%1").arg(k) : "CO", true);
        c.label(X + 7 * g / 2, y + g / 2, c.out_name(k));
    }
    // The sigma sign, drawn as one open line from the tip of the upper right stroke to that of the
    // lower right one.
    c.poly({{X + g / 2, Y - 2 * g},
            {X + g / 2, Y - 5 * g / 2},
            {X - g / 2, Y - 5 * g / 2},
            {X, Y - 3 * g / 2},
            {X - g / 2, Y - g / 2},
            {X + g / 2, Y - g / 2},
            {X + g / 2, Y - g}});
}

// Uses the polygon from lt_outline, which also gives the dotted outline that follows the mouse, so
// the two have the same shape. The type passed in must be the one being drawn.
void outline_poly(Ctx& c, int type) {
    std::vector<Point> o = lt_outline(type, {c.X, c.Y});
    std::vector<QPoint> q;
    for (Point pt : o) q.emplace_back(pt.x, pt.y);
    c.p.setPen(c.pen());
    c.p.setBrush(Qt::NoBrush);
    c.p.drawPolygon(q.data(), static_cast<int>(q.size()));
}

// Two four-way multiplexers in one body. Pins 0 and 1 are the select inputs in the common head;
// pins 2 and 7 are the active-low enables, each followed by the four data pins of its half.
void dual_mux(Ctx& c) {
    const int X = c.X, Y = c.Y;
    outline_poly(c, 8);
    // Listed in pin order, so ys, labels and the pin passed to marker must be changed together.
    const int ys[12] = {Y - 7 * g, Y - 6 * g,     Y - 9 * g / 2, Y - 3 * g, Y - 2 * g, Y - g,
                        Y,         Y + 3 * g / 2, Y + 3 * g,     Y + 4 * g, Y + 5 * g, Y + 6 * g};
    const char* labels[12] = {"0", "1", "EN", "0", "1", "2", "3", "EN", "0", "1", "2", "3"};
    for (int k = 0; k < 12; ++k) {
        bool en = k == 2 || k == 7;
        c.line(X - 3 * g, ys[k], X - 3 * g / 2, ys[k]);
        // Centred 5 pixels left of the edge with a radius of 4, so the bubble lies just outside
        // the body and clear of the marker.
        if (en) c.bubble(X - 3 * g / 2 - 5, ys[k], 8);
        c.marker(X - 3 * g / 2, ys[k], k, en);
        c.label(X - 3 * g / 2 + 5, ys[k] + g / 2, labels[k], true);
    }
    c.line(X + 3 * g / 2, Y - 2 * g, X + 5 * g / 2, Y - 2 * g);
    c.line(X + 3 * g / 2, Y + 4 * g, X + 5 * g / 2, Y + 4 * g);
    c.dot(X + 5 * g / 2, Y - 2 * g, 0);
    c.dot(X + 5 * g / 2, Y + 4 * g, 1);
    c.label(X + 3 * g, Y - 3 * g / 2, c.out_name(0));
    c.label(X + 3 * g, Y + 9 * g / 2, c.out_name(1));
    c.label(X - g / 2 + 2, Y - 6 * g, "G", true);
    c.label(X + g / 2 + 2, Y - 13 * g / 2, "0", true);
    c.label(X + g / 2 + 2, Y - 11 * g / 2, "3", true);
    c.line(X + g / 2 + 1, Y - 13 * g / 2, X + g + 1, Y - 13 * g / 2);
    // The brace joining the two select pins. Its offsets are in pixels and it is 24 high at any
    // grid size, so it must be adjusted by hand if kGrid changes.
    c.poly({{X - g + 3, Y - 7 * g - 3},
            {X - g + 7, Y - 7 * g + 1},
            {X - g + 7, Y - 7 * g + 7},
            {X - g + 9, Y - 7 * g + 9},
            {X - g + 7, Y - 7 * g + 11},
            {X - g + 7, Y - 7 * g + 17},
            {X - g + 3, Y - 7 * g + 21}});
    c.line(X - 3 * g / 2, Y - 5 * g, X + 3 * g / 2, Y - 5 * g);
    c.line(X - 3 * g / 2, Y + g / 2, X + 3 * g / 2, Y + g / 2);
}

// Pins 0 to 7 are the data inputs x0 to x7. The select inputs follow from the left as pins 8, 9
// and 10, which are s2, s1 and s0.
void mux8(Ctx& c) {
    const int X = c.X, Y = c.Y;
    outline_poly(c, 9);
    for (int k = 0; k < 8; ++k) {
        int y = Y + (k - 4) * g;
        // Odd inputs get a lead of one grid step and even ones a lead of three, so the ends of
        // neighbouring leads do not crowd each other.
        c.line(k % 2 ? X - 3 * g : X - 5 * g, y, X - 2 * g, y);
        c.marker(X - 2 * g, y, k);
        c.label(X - 2 * g + 7, y + g / 2, QString("x%1").arg(k), true);
    }
    const int mx[3] = {X - 8, X, X + 8};
    const int lx[3] = {X - g - 4, X + 2, X + 3 * g / 2 + 2};
    const char* names[3] = {"s2", "s1", "s0"};
    for (int k = 0; k < 3; ++k) {
        c.marker(mx[k], Y + 2 * g, 8 + k);
        c.label(lx[k], Y + 9 * g / 2, names[k], true);
    }
    // The markers of the select pins are only 8 pixels apart, so the s2 lead bends out to the left
    // while s1 and s0 go straight down. All three end at Y + 5g.
    c.poly({{X - 3 * g / 2, Y + 4 * g - 4},
            {X - 3 * g / 2, Y + 9 * g / 2},
            {X - 4 * g, Y + 9 * g / 2},
            {X - 4 * g, Y + 5 * g}});
    c.line(X, Y + 3 * g, X, Y + 5 * g);
    c.line(X + 3 * g / 2, Y + 5 * g / 2 - 3, X + 3 * g / 2, Y + 5 * g);
    c.line(X + 2 * g, Y - g / 2, X + 3 * g, Y - g / 2);
    c.dot(X + 3 * g, Y - g / 2, 0);
    c.label(X + 7 * g / 2, Y, c.name());
}

// Draws both kinds of flip-flop. The clock lead CP has no pin number and no marker.
void flipflop(Ctx& c, bool jk) {
    const int X = c.X, Y = c.Y;
    c.p.setPen(c.pen());
    c.p.setBrush(Qt::NoBrush);
    c.p.drawRect(QRect(QPoint(X - g, Y - 3 * g), QPoint(X + g, Y + 3 * g)));
    for (int k = -2; k <= 2; ++k) c.line(X - 2 * g, Y + k * g, X - g, Y + k * g);
    struct Pin {
        int pin, y;
        const char* label;
        bool low;
    };
    // The pin numbers differ between the kinds: R is pin 3 of the JK type but pin 2 of the D type,
    // although it is drawn at the same place.
    std::vector<Pin> pins;
    if (jk)
        pins = {{0, Y - 2 * g, "S", true},
                {1, Y - g, "1J", false},
                {2, Y + g, "1K", false},
                {3, Y + 2 * g, "R", true}};
    else
        pins = {{0, Y - 2 * g, "S", true}, {1, Y - g, "1D", false}, {2, Y + 2 * g, "R", true}};
    for (const Pin& pn : pins) {
        if (pn.low) c.bubble(X - g - 5, pn.y, 8);
        c.marker(X - g, pn.y, pn.pin, pn.low);
        c.label(X - g + 5, pn.y + g / 2, pn.label, true);
    }
    c.poly({{X - g, Y - g / 2 + 2}, {X - 4, Y}, {X - g, Y + g / 2 - 2}});
    c.label(X - 2, Y + g / 2, "C1", true);
    c.label(X - 3 * g, Y + g / 2, "CP", true);
    c.line(X + g, Y - 2 * g, X + 2 * g, Y - 2 * g);
    c.line(X + g, Y + 2 * g, X + 2 * g, Y + 2 * g);
    c.bubble(X + g + 5, Y + 2 * g, 8);
    c.dot(X + 2 * g, Y - 2 * g, 0);
    c.dot(X + 2 * g, Y + 2 * g, 1);
    c.label(X + 5 * g / 2, Y - 3 * g / 2, c.out_name(0));
    c.label(X + 5 * g / 2, Y + 5 * g / 2, c.out_name(1));
}

// Inputs 0 to 7 are reset, mode, G3, G4 and the four data bits; outputs 0 to 3 are the counter
// bits and 4 is the carry. The first two inputs are active low.
void counter(Ctx& c) {
    const int X = c.X, Y = c.Y;
    outline_poly(c, 12);
    struct Pin {
        int y;
        const char* label;
        bool low;
    };
    const Pin pins[8] = {{Y - 4 * g, "5CT=0", true},    {Y - 3 * g, "M1", true},
                         {Y - g, "G3   3CT=15", false}, {Y, "G4", false},
                         {Y + 4 * g, "1,5D", false},    {Y + 5 * g, "1,5D", false},
                         {Y + 6 * g, "1,5D", false},    {Y + 7 * g, "1,5D", false}};
    for (int k = 0; k < 8; ++k) {
        c.line(X - 4 * g, pins[k].y, X - 2 * g, pins[k].y);
        if (pins[k].low) c.bubble(X - 2 * g - 5, pins[k].y, 8);
        c.marker(X - 2 * g, pins[k].y, k, pins[k].low);
        c.label(X - 2 * g + 5, pins[k].y + g / 2, pins[k].label, true);
    }
    // M2 is no pin of its own: its line branches off the lead of M1. CP branches in the same way
    // below, to C5 and to the counting input.
    c.label(X - 2 * g + 5, Y - 2 * g + g / 2, "M2", true);
    c.poly({{X - 3 * g, Y - 3 * g}, {X - 3 * g, Y - 2 * g}, {X - 2 * g, Y - 2 * g}});
    c.line(X - 4 * g, Y + g, X - 2 * g, Y + g);
    c.poly({{X - 3 * g, Y + g}, {X - 3 * g, Y + 2 * g}, {X - 2 * g, Y + 2 * g}});
    for (int y : {Y + g, Y + 2 * g})
        c.poly({{X - 2 * g, y - g / 2 + 2}, {X - g, y}, {X - 2 * g, y + g / 2 - 2}});
    c.label(X - 5 * g + 2, Y + 3 * g / 2, "CP", true);
    c.label(X - g + 2, Y + 3 * g / 2, "C5", true);
    c.label(X - g + 2, Y + 5 * g / 2, "2,3,4+", true);
    for (int k : {7, 9, 11, 13}) c.line(X - 2 * g, Y + k * g / 2, X + 2 * g, Y + k * g / 2);
    c.line(X + 2 * g, Y - g, X + 3 * g, Y - g);
    c.dot(X + 3 * g, Y - g, 4);
    // The carry label swaps the first character of the name for u, so a component named R3 gets
    // u3:4 here and R3:0 to R3:3 at its bits.
    QString carry = "u" + c.name().mid(1) + ":4";
    c.label(X + 7 * g / 2, Y - g / 2, carry);
    for (int k = 0; k < 4; ++k) {
        int y = Y + (4 + k) * g;
        c.line(X + 2 * g, y, X + 3 * g, y);
        c.dot(X + 3 * g, y, k);
        c.label(X + 7 * g / 2, y + g / 2, c.out_name(k));
    }
}

void seven_segment(Ctx& c) {
    const int X = c.X, Y = c.Y;
    c.p.setPen(c.pen());
    c.p.setBrush(Qt::NoBrush);
    c.p.drawRect(QRect(QPoint(X - 2 * g, Y - 3 * g), QPoint(X + 2 * g, Y + 3 * g)));
    // Starts one pixel inside the frame so as not to paint over it, and leaves a strip one grid
    // step wide at the left for the pin labels. The segments are drawn on top, so this must come
    // first.
    c.p.fillRect(QRect(QPoint(X - g + 1, Y - 3 * g + 1), QPoint(X + 2 * g - 1, Y + 3 * g - 1)),
                 c.hidden() ? QColor(Qt::white) : QColor(128, 180, 128));
    const int ys[4] = {Y - 2 * g, Y - g, Y + g, Y + 2 * g};
    const char* labels[4] = {"d", "c", "b", "a"};
    for (int k = 0; k < 4; ++k) {
        c.marker(X - 2 * g, ys[k], k);
        c.label(X - 2 * g + 7, ys[k] + g / 2, labels[k], true);
    }
    const int a = 2 * g / 5, b = 3 * g / 5, cc = 7 * g / 5, h = 5 * g / 2;
    // In the bit order of lt_segments: top, upper left, upper right, middle, lower left, lower
    // right, bottom. The index is also what segment_lit is asked for, so the order must not
    // change.
    const QLine segs[7] = {{X - a, Y - h, X + cc, Y - h}, {X - b, Y - h, X - b, Y},
                           {X + cc, Y - h, X + cc, Y},    {X - a, Y, X + cc, Y},
                           {X - b, Y, X - b, Y + h},      {X + cc, Y, X + cc, Y + h},
                           {X - a, Y + h, X + cc, Y + h}};
    for (int k = 0; k < 7; ++k) {
        const LtGdi& gdi = lt_gdi();
        bool lit = CircuitBox::segment_lit(c.box.components[c.slot], k);
        c.p.setPen(c.hidden() ? gdi.pen_white_wide : lit ? gdi.pen_red_wide : gdi.pen_green_wide);
        c.p.drawLine(segs[k]);
    }
}

}  // namespace

// The mode is a parameter, so a slot can be drawn in another mode than its stored one. The caller
// must pass a valid slot; an unknown type draws nothing. Saving and restoring keeps the pens,
// brushes and fonts set here from reaching the caller.
void lt_circuit_draw_component(QPainter& p, const CircuitBox& box, int slot, int mode) {
    const ComponentSlot& s = box.components[slot];
    Ctx c{p, box, slot, mode, s.x, s.y};
    p.save();
    switch (s.type) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
            gate(c);
            break;
        case 7:
            adder(c);
            break;
        case 8:
            dual_mux(c);
            break;
        case 9:
            mux8(c);
            break;
        case 10:
            flipflop(c, true);
            break;
        case 11:
            flipflop(c, false);
            break;
        case 12:
            counter(c);
            break;
        case 13:
            seven_segment(c);
            break;
        default:
            break;
    }
    p.restore();
}

// Needs just a type and a position, no slot, and does not depend on the mode of a component.
void lt_circuit_draw_outline(QPainter& p, int type, int x, int y) {
    std::vector<Point> o = lt_outline(type, {x, y});
    std::vector<QPoint> q;
    for (Point pt : o) q.emplace_back(pt.x, pt.y);
    p.save();
    p.setPen(lt_gdi().pen_dot);
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(q.data(), static_cast<int>(q.size()));
    p.restore();
}

}  // namespace logic
