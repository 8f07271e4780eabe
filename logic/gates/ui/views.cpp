// Gate, exclusive-or, code converter, adder and multiplexer exercises.
#include "logic/gates/ui/views.h"

#include <QPainter>

#include "logic/gates/commands.h"

namespace logic {

// The size is given in layout units and converted to pixels once, at construction; the subclasses
// place their toggles and drawings in the same units. The white window colour and the automatic
// fill make Qt clear the widget before a repaint, so the paint methods need not erase old signals.
ExerciseView::ExerciseView(QWidget* parent, int width_units, int height_units) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    hint_ = QSize(width_units * lt_u(), height_units * lt_v());
    resize(hint_);
}

// Gives paint() a known starting state, a thin pen and a white brush. The painter lives for this
// one event, so whatever paint() leaves set in it does not carry over to the next repaint.
void ExerciseView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(lt_gdi().pen_thin);
    p.setBrush(Qt::white);
    paint(p);
}

// On a click the toggle is brought up to date first, then the view's clicked() hook runs, then a
// repaint is queued; the hook and the drawing thus see the new value. With `this` as the context
// object, Qt drops the connection when the view is destroyed.
void ExerciseView::connect_toggle(LtToggle* t) {
    connect(t, &QAbstractButton::clicked, this, [this, t] {
        lt_toggle_check(t);
        clicked(t);
        update();
    });
}

namespace {

// Signal names of a gate: inputs on the left, "u" at the output.
void gate_names(QPainter& p, const GateInputs& g, Gate kind) {
    // The label offsets are one v apart and centred on the output's offset, Y + v - 2: one input
    // at 1 v, two at 1/2 and 3/2 v, three at 0, 1 and 2 v, each less 2 pixels. The thin pen is put
    // back at the end because the caller goes on drawing gates.
    const int u = lt_u(), v = lt_v(), X = g.x, Y = g.y;
    p.setPen(Qt::black);
    if (kind == Gate::Not) {
        lt_draw_text(p, X - u, Y + v - 2, "x");
    } else if (kind == Gate::Nand3) {
        lt_draw_text(p, X - u, Y - 2, "z");
        lt_draw_text(p, X - u, Y + v - 2, "y");
        lt_draw_text(p, X - u, Y + 2 * v - 2, "x");
    } else {
        lt_draw_text(p, X - u, Y + v / 2 - 2, "y");
        lt_draw_text(p, X - u, Y + 3 * v / 2 - 2, "x");
    }
    lt_draw_text(p, X + 11 * u, Y + v - 2, "u");
    p.setPen(lt_gdi().pen_thin);
}

// The line stays open and unfilled, unlike a polygon. The list's storage lives until the call
// returns, which is long enough because drawPolyline draws at once.
void polyline(QPainter& p, std::initializer_list<QPoint> pts) {
    p.drawPolyline(std::data(pts), static_cast<int>(pts.size()));
}

}  // namespace

GatesView::GatesView(QWidget* parent) : ExerciseView(parent, 57, 28) {
    const int u = lt_u(), v = lt_v();
    // Indexed in step with kKinds and gates: entry i is the top left origin of gate i. A change of
    // order in one of the three has to be made in the others, and in the drawing order in paint().
    const QPoint origins[7] = {{5 * u, 3 * v},   {5 * u, 8 * v},  {5 * u, 13 * v}, {25 * u, 8 * v},
                               {25 * u, 13 * v}, {25 * u, 3 * v}, {40 * u, 8 * v}};
    for (int i = 0; i < 7; ++i) {
        if (kKinds[i] == Gate::Not)
            lt_create_toggle1(gates[i], origins[i].x(), origins[i].y(), this, true);
        else if (kKinds[i] == Gate::Nand3)
            lt_create_toggle3(gates[i], origins[i].x(), origins[i].y(), this, true);
        else
            lt_create_toggle2(gates[i], origins[i].x(), origins[i].y(), this, true);
        // A gate with fewer inputs than the array has places leaves null entries, hence the test.
        for (LtToggle* t : gates[i].t)
            if (t) connect_toggle(t);
    }
}

void GatesView::paint(QPainter& p) {
    // drawn in the order NOT, OR, AND, NAND, NOR, XOR, 3-input NAND
    for (int i : {0, 2, 1, 3, 4, 5, 6}) {
        lt_draw_gate(p, kKinds[i], gates[i]);
        gate_names(p, gates[i], kKinds[i]);
    }
    p.setPen(Qt::black);
    lt_draw_legend(p, 5 * lt_u(), 18 * lt_v());
}

// Two circuits for the same function. Gates 0 to 4 are the upper one (two inverters, two ANDs, a
// NOR), gates 5 to 8 the lower one (four NANDs). The last argument separates gates the user sets
// (true) from inner gates whose inputs set_hidden() computes (false).
XorView::XorView(QWidget* parent) : ExerciseView(parent, 50, 32) {
    const int u = lt_u(), v = lt_v();
    lt_create_toggle1(gates[0], 5 * u, 3 * v, this, true);
    lt_create_toggle1(gates[1], 5 * u, 7 * v, this, true);
    lt_create_toggle2(gates[2], 15 * u, 5 * v, this, false);
    lt_create_toggle2(gates[3], 15 * u, 9 * v, this, false);
    lt_create_toggle2(gates[4], 25 * u, 7 * v, this, false);
    lt_create_toggle2(gates[5], 5 * u, 18 * v, this, true);
    lt_create_toggle2(gates[6], 15 * u, 16 * v, this, false);
    lt_create_toggle2(gates[7], 15 * u, 20 * v, this, false);
    lt_create_toggle2(gates[8], 25 * u, 18 * v, this, false);
    // Just the gates with user inputs are connected; the toggles of the inner gates are written by
    // set_hidden() during painting and must not act as controls.
    for (int i : {0, 1, 5})
        for (LtToggle* t : gates[i].t)
            if (t) connect_toggle(t);
}

// Derives the inputs of the inner gates from the user's toggles. In the upper circuit gate 0
// carries y and gate 1 carries x. It runs at the start of each paint, so the inner gates have to
// be drawn after it or they would show the levels of the previous state.
void XorView::set_hidden() {
    XorUpperInputs up = lt_xor_upper_inputs(gates[0].in(0), gates[1].in(0));
    XorLowerInputs lo = lt_xor_lower_inputs(gates[5].in(0), gates[5].in(1));
    // Needs both toggles to exist, so it is applied to two-input gates and not to the inverters.
    auto set2 = [](GateInputs& g, const std::array<bool, 2>& in) {
        g.t[0]->set_value(in[0]);
        g.t[1]->set_value(in[1]);
    };
    set2(gates[2], up.and1);
    set2(gates[3], up.and2);
    set2(gates[4], up.nor);
    set2(gates[6], lo.upper);
    set2(gates[7], lo.lower);
    set2(gates[8], lo.out);
}

void XorView::paint(QPainter& p) {
    const int u = lt_u(), v = lt_v();
    // Has to come before the gates are drawn, since they are drawn from the toggles written here.
    set_hidden();
    p.setPen(lt_gdi().pen_thin);
    // Upper circuit: these two wires take y and x, before the inverters, down to the inputs of
    // gate 3. Products are formed before the division, so halves of a unit are not lost early:
    // with u = 7, 5 * u / 2 is 17, while 5 * (u / 2) would be 15.
    polyline(p, {{5 * u + 5 * u / 2, 3 * v + v / 2}, {5 * u + 5 * u / 2, 9 * v}, {17 * u, 9 * v}});
    polyline(p, {{7 * u, 3 * v + 9 * v / 2}, {7 * u, 10 * v}, {17 * u, 10 * v}});
    // The inverter outputs go to the two inputs of gate 2, at 5v and 6v. The next pair joins gates
    // 2 and 3 to the NOR at 7v and 8v. For y = 1, x = 0 both ANDs give 0 and the NOR gives 1; for
    // y = x = 1 gate 3 gives 1 and the NOR 0.
    polyline(p, {{15 * u, 3 * v + v / 2},
                 {5 * u + 23 * u / 2, 3 * v + v / 2},
                 {5 * u + 23 * u / 2, 5 * v}});
    polyline(p, {{15 * u, 3 * v + 9 * v / 2},
                 {5 * u + 23 * u / 2, 3 * v + 9 * v / 2},
                 {5 * u + 23 * u / 2, 3 * v + 6 * v / 2}});
    polyline(p, {{25 * u, 3 * v + 5 * v / 2},
                 {5 * u + 43 * u / 2, 3 * v + 5 * v / 2},
                 {5 * u + 43 * u / 2, 7 * v}});
    polyline(p, {{25 * u, 3 * v + 13 * v / 2},
                 {5 * u + 43 * u / 2, 3 * v + 13 * v / 2},
                 {5 * u + 43 * u / 2, 8 * v}});
    // Lower circuit: gates 6 and 7 feed the last NAND at 18v and 19v.
    polyline(p, {{25 * u, 16 * v + v / 2},
                 {5 * u + 43 * u / 2, 16 * v + v / 2},
                 {5 * u + 43 * u / 2, 18 * v}});
    polyline(p, {{25 * u, 16 * v + 9 * v / 2},
                 {5 * u + 43 * u / 2, 16 * v + 9 * v / 2},
                 {5 * u + 43 * u / 2, 19 * v}});
    // The output of gate 5 branches to the lower input of gate 6 (17v) and the upper input of gate
    // 7 (20v). The two wires after it bring y to gate 6 and x to gate 7. For y = 1, x = 0 the
    // gates 5, 6, 7 and 8 give 1, 0, 1, 1.
    p.drawLine(5 * u + 23 * u / 2, 17 * v, 5 * u + 23 * u / 2, 20 * v);
    p.drawLine(5 * u + 23 * u / 2, 16 * v + 5 * v / 2, 15 * u, 16 * v + 5 * v / 2);
    polyline(p, {{5 * u + 23 * u / 2, 16 * v}, {7 * u, 16 * v}, {7 * u, 18 * v}});
    polyline(p, {{5 * u + 23 * u / 2, 21 * v}, {7 * u, 21 * v}, {7 * u, 19 * v}});

    // Puts the thin pen back after the black label, so that labels and gates can be drawn in turn.
    auto text = [&](const GateInputs& g, int dx, int dy, const char* t) {
        p.setPen(Qt::black);
        lt_draw_text(p, g.x + dx, g.y + dy, t);
        p.setPen(lt_gdi().pen_thin);
    };
    // The gates follow the wires because several wires end inside a gate's area, such as the one
    // to 17u for a gate that starts at 15u; the gate is painted over them.
    lt_draw_gate(p, Gate::And, gates[2]);
    lt_draw_gate(p, Gate::And, gates[3]);
    lt_draw_gate(p, Gate::Nor, gates[4]);
    lt_draw_gate(p, Gate::Not, gates[0]);
    text(gates[0], -u, v - 2, "y");
    lt_draw_gate(p, Gate::Not, gates[1]);
    text(gates[1], -u, v - 2, "x");
    text(gates[4], 11 * u, v - 2, "u");
    lt_draw_gate(p, Gate::Nand, gates[5]);
    text(gates[5], -u, v / 2 - 2, "y");
    text(gates[5], -u, 3 * v / 2 - 2, "x");
    lt_draw_gate(p, Gate::Nand, gates[6]);
    lt_draw_gate(p, Gate::Nand, gates[7]);
    lt_draw_gate(p, Gate::Nand, gates[8]);
    text(gates[8], 11 * u, v - 2, "u");
    p.setPen(Qt::black);
    lt_draw_legend(p, 5 * u, 24 * v);
}

CodeConverterView::CodeConverterView(QWidget* parent) : ExerciseView(parent, 50, 24) {
    const int u = lt_u(), v = lt_v();
    for (int i = 0; i < 4; ++i) {
        // A toggle is v high, so starting v / 2 above row k centres it on the wire drawn at k * v
        // in paint().
        int k = 6 - i;  // x bottom, w top
        toggles[i] = new LtToggle(this);
        toggles[i]->setGeometry(5 * u, k * v - v / 2 + 1, 30 * u / 20, v);
        connect_toggle(toggles[i]);
    }
}

// Toggle 0, the bottom one (x), has the weight 8 and toggle 3, the top one (w), the weight 1. With
// x and w on, the input is 8 + 1 = 9; the range is 0 to 15.
int CodeConverterView::input() const {
    return 8 * toggles[0]->value() + 4 * toggles[1]->value() + 2 * toggles[2]->value() +
           toggles[3]->value();
}

void CodeConverterView::paint(QPainter& p) {
    const LtGdi& g = lt_gdi();
    const int u = g.unit_x, v = g.unit_y;
    CodeWord w = lt_code_convert(input());
    p.setPen(g.pen_thin);
    // The wires run straight through to the output side and are drawn first, so the dark box
    // filled below hides their middle part.
    for (int k = 3; k <= 6; ++k) p.drawLine(5 * u + 4 * u / 3, k * v, 20 * u, k * v);
    p.setFont(g.font_main);
    p.setPen(Qt::black);
    lt_draw_centred(p, 3 * u, 3 * v - 3 * v / 4, 5 * u, 3 * v + v / 4, "w");
    lt_draw_centred(p, 3 * u, 3 * v + v / 4, 5 * u, 3 * v + 5 * v / 4, "z");
    lt_draw_centred(p, 3 * u, 3 * v + 6 * v / 4, 5 * u, 3 * v + 10 * v / 4, "y");
    lt_draw_centred(p, 3 * u, 3 * v + 10 * v / 4, 5 * u, 3 * v + 14 * v / 4, "x");
    const char* outs[] = {"d", "c", "b", "a"};
    for (int i = 0; i < 4; ++i) lt_draw_text(p, 20 * u, 3 * v + (2 * i + 1) * v / 2, outs[i]);
    // QRect takes two corner points here, not a corner and a size.
    p.fillRect(QRect(QPoint(21 * u, v), QPoint(31 * u, 8 * v)), QColor(192, 220, 192));
    p.fillRect(QRect(QPoint(9 * u, v), QPoint(15 * u, 8 * v)), QColor(40, 40, 40));
    p.setFont(g.font_huge);
    p.setPen(Qt::white);
    lt_draw_text(p, 10 * u, 3 * v, "?");
    p.setPen(g.pen_thin);
    for (int bit = 0; bit < 4; ++bit)  // d (bit 0) at 3v ... a (bit 3) at 6v
        lt_fill_dot(p, 18 * u, (3 + bit) * v, lt_dot_size(), lt_signal((w.m >> bit) & 1));
    // Bit i of the mask belongs to lines[i]: top, upper left, upper right, middle, lower left,
    // lower right, bottom. The mask 0x24 has bits 2 and 5 set and lights the two bars on the
    // right. The order of the table must stay in step with lt_segments().
    std::uint8_t seg = lt_segments(w.digit);
    const QLine lines[7] = {
        {5 * u + 81 * u / 4, 3 * v - 3 * v / 2, 5 * u + 97 * u / 4, 3 * v - 3 * v / 2},
        {5 * u + 37 * u / 2, 3 * v + v, 5 * u + 39 * u / 2, 3 * v - v},
        {5 * u + 47 * u / 2, 3 * v + v, 5 * u + 49 * u / 2, 3 * v - v},
        {5 * u + 75 * u / 4, 3 * v + 3 * v / 2, 5 * u + 91 * u / 4, 3 * v + 3 * v / 2},
        {5 * u + 17 * u, 3 * v + 4 * v, 5 * u + 18 * u, 3 * v + 2 * v},
        {5 * u + 22 * u, 3 * v + 4 * v, 5 * u + 23 * u, 3 * v + 2 * v},
        {5 * u + 69 * u / 4, 3 * v + 9 * v / 2, 5 * u + 85 * u / 4, 3 * v + 9 * v / 2},
    };
    for (int i = 0; i < 7; ++i) {
        // Dark segments are drawn too, in pale green, so that the whole figure stays visible.
        QPen pen((seg >> i) & 1 ? QColor(255, 0, 0) : QColor(140, 240, 140), 4);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(lines[i]);
    }
    p.setFont(g.font_main);
    p.setPen(Qt::black);
    lt_draw_legend(p, 5 * u, 13 * v);
}

// Holds two exercises: a plain adder from p_, q_ and ci on the left, and an adder with subtraction
// from x_, y_ and sub on the right. Index i is the bit of weight 2^i in the arrays; the toggles
// run from right to left, so a row reads like a written binary number.
AdderView::AdderView(QWidget* parent) : ExerciseView(parent, 88, 32) {
    const int u = lt_u(), v = lt_v();
    auto make = [&](int x, int y) {
        auto* t = new LtToggle(this);
        t->setGeometry(x, y, 30 * u / 20, v);
        connect_toggle(t);
        return t;
    };
    for (int i = 0; i < 4; ++i) {
        int left = (11 - 2 * i) * u;  // p3 at 5u ... p0 at 11u
        p_[i] = make(left, 2 * v);
        q_[i] = make(left, 9 * v);
        x_[i] = make((42 - 2 * i) * u, 5 * v / 2 + 1);
        y_[i] = make((42 - 2 * i) * u, 19 * v / 2 + 1);
        // The inputs of these gates are not user controls; paint_addsub() copies y and SUB into
        // them.
        lt_create_toggle2(xors[i], 45 * u, 10 * v + 2 * i * v, this, false);
    }
    ci = make(11 * u, 14 * v);
    sub = make(42 * u, 35 * v / 2 + 1);
}

namespace {

// Entry 0 is the lowest bit: with entries 0 and 3 on, the result is 1 + 8 = 9.
int bits_of(const std::array<LtToggle*, 4>& t) {
    int n = 0;
    for (int i = 0; i < 4; ++i) n |= t[i]->value() << i;
    return n;
}

// A sum sign at x with the polyline of the block symbol.
void sigma(QPainter& p, int x) {
    // x is the right edge; the sign reaches 2u to the left. Its height is fixed at 7v to 9v, which
    // suits both adder blocks because they start at the same row.
    const int u = lt_u(), v = lt_v();
    polyline(p, {{x, 15 * v / 2},
                 {x, 7 * v},
                 {x - 2 * u, 7 * v},
                 {x - u, 8 * v},
                 {x - 2 * u, 9 * v},
                 {x, 9 * v},
                 {x, 17 * v / 2}});
}

void cell(QPainter& p, int cx, int cy, int w, const QString& text) {
    const int v = lt_v();
    // Centres a box w wide and v high on (cx, cy). The far sides use w - w / 2 and v - v / 2 so
    // that an odd size keeps its last pixel: w = 21 gives 10 to the left and 11 to the right.
    lt_draw_centred(p, cx - w / 2, cy - v / 2, cx + w - w / 2, cy + v - v / 2, text);
}

}  // namespace

// Bits 0 to 3 of the result are the sum and bit 4 is drawn as the carry c4: 17, binary 10001,
// lights c4 and s0.
int AdderView::adder_sum() const { return lt_adder(bits_of(p_), bits_of(q_), ci->value()); }

AddSub AdderView::addsub() const { return lt_addsub(bits_of(x_), bits_of(y_), sub->value()); }

void AdderView::paint(QPainter& p) {
    paint_adder(p);
    paint_addsub(p);
    p.setPen(Qt::black);
    // The legend needs its font and pen set again, since the two parts before it end with the thin
    // pen.
    p.setFont(lt_gdi().font_main);
    lt_draw_legend(p, 5 * lt_u(), 23 * lt_v());
}

void AdderView::paint_adder(QPainter& p) {
    const LtGdi& g = lt_gdi();
    const int u = g.unit_x, v = g.unit_y;
    p.setPen(g.pen_medium);
    // Without this the white brush from paintEvent() would fill the block.
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(14 * u, v), QPoint(23 * u, 17 * v)));
    sigma(p, 19 * u);
    p.setPen(g.pen_thin);
    p.drawLine(12 * u, 5 * v / 2 - 1, 14 * u, 5 * v / 2 - 1);
    p.drawLine(12 * u, 19 * v / 2 - 1, 14 * u, 19 * v / 2 - 1);
    // Bit 0 sits next to the block and has a straight wire. Bit i drops i rows below its toggle
    // before it turns right, so the wires do not cross: p1 enters at 7v / 2, p3 at 11v / 2. The q
    // wires do the same 7v lower.
    for (int i = 1; i < 4; ++i) {
        int x = (10 - 2 * (i - 1)) * u - 3;
        int row = (5 + 2 * i) * v / 2 - 1;
        polyline(p, {{x, 5 * v / 2 - 1}, {x, row}, {14 * u, row}});
        int qrow = (19 + 2 * i) * v / 2 - 1;
        polyline(p, {{x, 19 * v / 2 - 1}, {x, qrow}, {14 * u, qrow}});
    }
    p.drawLine(12 * u, 29 * v / 2 - 1, 14 * u, 29 * v / 2 - 1);
    p.drawLine(23 * u, 29 * v / 2 - 1, 25 * u, 29 * v / 2 - 1);
    p.drawLine(23 * u, 21 * v / 2 - 1, 51 * u / 2, 21 * v / 2 - 1);
    const int right[3] = {55 * u / 2, 59 * u / 2, 63 * u / 2};
    // The rows go upwards from s2 to s0 while the columns go to the right, so that the lamps below
    // read s3 s2 s1 s0; s3 has the straight wire drawn just before.
    for (int i = 0; i < 3; ++i) {
        int row = (19 - 2 * i) * v / 2 - 1;
        polyline(p, {{23 * u, row}, {right[i], row}, {right[i], 21 * v / 2 - 1}});
    }
    p.setFont(g.font_main);
    p.setPen(Qt::black);
    for (int i = 0; i < 4; ++i) {
        cell(p, 31 * u / 2, (5 + 2 * i) * v / 2, 3 * u, QString("p%1").arg(i));
        cell(p, 31 * u / 2, (19 + 2 * i) * v / 2, 3 * u, QString("q%1").arg(i));
        cell(p, 43 * u / 2, (15 + 2 * i) * v / 2, 3 * u, QString("s%1").arg(i));
    }
    cell(p, 31 * u / 2, 29 * v / 2, 3 * u, "CI");
    cell(p, 41 * u / 2, 29 * v / 2, 3 * u, "CO");
    lt_draw_text(p, 8 * u, 15 * v, "c0");
    lt_draw_text(p, 27 * u, 15 * v, "c4");
    p.setPen(g.pen_thin);
    int s = adder_sum();
    lt_fill_dot(p, 51 * u / 2, 29 * v / 2, lt_dot_size(), lt_signal(s & 16));
    const int dots[4] = {63 * u / 2, 59 * u / 2, 55 * u / 2, 51 * u / 2};  // s0 .. s3
    for (int i = 0; i < 4; ++i)
        lt_fill_dot(p, dots[i], 21 * v / 2, lt_dot_size(), lt_signal((s >> i) & 1));
}

void AdderView::paint_addsub(QPainter& p) {
    const LtGdi& g = lt_gdi();
    const int u = g.unit_x, v = g.unit_y;
    // Has to precede the drawing of the XOR gates below, which take their levels from these
    // toggles.
    for (int i = 0; i < 4; ++i) {
        xors[i].t[0]->set_value(y_[i]->value());
        xors[i].t[1]->set_value(sub->value());
    }
    p.setPen(g.pen_medium);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(58 * u, v), QPoint(68 * u, 20 * v)));
    sigma(p, 64 * u);
    p.setPen(g.pen_thin);
    // SUB feeds the carry input and, through the vertical wire, the lower input of each XOR gate.
    // With SUB on, the drawn circuit adds the inverted y plus 1: for 5 - 3 that is 0101 + 1100 + 1
    // = 10010, whose low four bits are 2.
    p.drawLine(43 * u, 18 * v, 58 * u, 18 * v);
    p.drawLine(93 * u / 2, 18 * v, 93 * u / 2, 11 * v);
    p.drawLine(93 * u / 2, 10 * v, 43 * u, 10 * v);
    const int cols[3] = {41 * u - 2, 39 * u - 2, 37 * u - 2};
    for (int i = 1; i < 4; ++i) {
        // Bit i of y drops to the upper input of XOR gate i at (10 + 2i)v, and bit i of x enters
        // the block directly at (3 + i)v. Both share the column under their toggles.
        polyline(p, {{93 * u / 2, 10 * v + 2 * i * v},
                     {cols[i - 1], 10 * v + 2 * i * v},
                     {cols[i - 1], 10 * v + 4}});
        polyline(p, {{58 * u, (3 + i) * v}, {cols[i - 1], (3 + i) * v}, {cols[i - 1], 3 * v + 4}});
    }
    for (int i = 0; i < 4; ++i)
        p.drawLine(55 * u, (21 + 4 * i) * v / 2, 58 * u, (21 + 4 * i) * v / 2);
    p.drawLine(43 * u + 2, 3 * v, 58 * u, 3 * v);
    p.drawLine(68 * u, 18 * v, 71 * u, 18 * v);
    p.drawLine(68 * u, 16 * v, 71 * u, 16 * v);
    const int right[3] = {73 * u, 75 * u, 77 * u};
    for (int i = 0; i < 3; ++i)
        polyline(p, {{68 * u, (14 - 2 * i) * v}, {right[i], (14 - 2 * i) * v}, {right[i], 16 * v}});
    p.setFont(g.font_main);
    p.setPen(Qt::black);
    for (int i = 0; i < 4; ++i) {
        cell(p, 119 * u / 2, (3 + i) * v, 3 * u, QString("p%1").arg(i));
        cell(p, 119 * u / 2, (21 + 4 * i) * v / 2, 3 * u, QString("q%1").arg(i));
        cell(p, 133 * u / 2, (10 + 2 * i) * v, 3 * u, QString("s%1").arg(i));
    }
    cell(p, 119 * u / 2, 18 * v, 3 * u, "CI");
    cell(p, 133 * u / 2, 18 * v, 3 * u, "CO");
    lt_draw_text(p, 38 * u, 37 * v / 2, "SUB");
    lt_draw_text(p, 73 * u, 37 * v / 2, "c4");
    lt_draw_text(p, 35 * u - 5, 19 * v / 2, "y(3 2 1 0)");
    lt_draw_text(p, 35 * u - 5, 5 * v / 2, "x(3 2 1 0)");
    for (const GateInputs& x : xors) lt_draw_gate(p, Gate::Xor, x);
    AddSub r = addsub();
    lt_fill_dot(p, 71 * u, 18 * v, lt_dot_size(), lt_signal(r.sum & 16));
    const int dots[4] = {77 * u, 75 * u, 73 * u, 71 * u};  // s0 .. s3
    for (int i = 0; i < 4; ++i)
        lt_fill_dot(p, dots[i], 16 * v, lt_dot_size(), lt_signal((r.sum >> i) & 1));
}

// The first select toggle is the highest bit: on, on, off gives 1, 3, 6 in turn and picks data[6].
// The index stays in range because the constructor makes 2^n data toggles for n select toggles.
bool MuxView::Mux::output() const {
    int s = 0;
    for (LtToggle* t : select) s = 2 * s + t->value();
    return data[s]->value();
}

MuxView::MuxView(QWidget* parent) : ExerciseView(parent, 85, 22) {
    const int u = lt_u(), v = lt_v();
    const int xs[3] = {5 * u, 32 * u, 59 * u};
    for (int m = 0; m < 3; ++m) {
        Mux& mx = muxes[m];
        mx.x = xs[m];
        mx.y = 5 * v;
        // 2, 4 and 8 inputs, matched by the m + 1 select toggles made below.
        mx.inputs = 2 << m;
        auto make = [&](int x, int y) {
            auto* t = new LtToggle(this);
            t->setGeometry(x, y, 30 * u / 20, v);
            connect_toggle(t);
            return t;
        };
        for (int k = 0; k < mx.inputs; ++k) {
            // The spacing shrinks as inputs are added: 6v, 2v and v. paint_mux() repeats this
            // layout for the wires, so the two must be changed together.
            int top = m == 0 ? mx.y + 6 * k * v : m == 1 ? mx.y + 2 * k * v : mx.y - v / 2 + k * v;
            mx.data.push_back(make(mx.x, top));
        }
        // Offsets in u from the multiplexer's origin; the loop reads the first m + 1 of a row and
        // the zeros just fill it up. The order from left to right makes the leftmost toggle the
        // highest select bit, as output() expects.
        const int sel[3][3] = {{5, 0, 0}, {5, 7, 0}, {4, 6, 8}};
        for (int k = 0; k <= m; ++k) mx.select.push_back(make(mx.x + sel[m][k] * u, mx.y + 9 * v));
    }
}

void MuxView::paint(QPainter& p) {
    for (const Mux& m : muxes) paint_mux(p, m);
}

void MuxView::paint_mux(QPainter& p, const Mux& m) {
    const LtGdi& g = lt_gdi();
    const int u = g.unit_x, v = g.unit_y, X = m.x, Y = m.y;
    p.setPen(g.pen_thick);
    p.setBrush(Qt::NoBrush);
    // Both upright edges have their middle at Y + 7v / 2, where the output wire leaves.
    const QPoint trap[4] = {
        {X + 3 * u, Y - v}, {X + 3 * u, Y + 8 * v}, {X + 10 * u, Y + 6 * v}, {X + 10 * u, Y + v}};
    p.drawPolygon(trap, 4);
    p.setPen(Qt::black);
    lt_draw_mux_text(p, X + 6 * u, Y + 2 * v);
    p.setPen(g.pen_thin);
    p.drawLine(X + 10 * u, Y + 7 * v / 2, X + 13 * u, Y + 7 * v / 2);
    for (int k = 0; k < m.inputs; ++k) {
        // In the three cases the wire lies at the toggle's top + v / 2 - 2. For four inputs and k
        // = 1 the top is Y + 2v and the row Y + 5v / 2 - 2.
        int row = m.inputs == 2   ? (k ? Y + 13 * v / 2 - 2 : Y + v / 2 - 2)
                  : m.inputs == 4 ? Y + (4 * k + 1) * v / 2 - 2
                                  : Y + k * v - 2;
        p.drawLine(X + u + 2, row, X + 3 * u, row);
    }
    struct Sel {
        int x, top;
    };
    // One wire for each select toggle, 2u / 3 in from its left edge. The upper ends rise from left
    // to right to follow the slanted lower edge of the symbol.
    std::vector<Sel> lines;
    if (m.inputs == 2) lines = {{X + 17 * u / 3, Y + 7 * v + 2}};
    if (m.inputs == 4) lines = {{X + 17 * u / 3, Y + 7 * v + 2}, {X + 23 * u / 3, Y + 13 * v / 2}};
    if (m.inputs == 8)
        lines = {{X + 14 * u / 3, Y + 7 * v + 6},
                 {X + 20 * u / 3, Y + 13 * v / 2 + 5},
                 {X + 26 * u / 3, Y + 13 * v / 2 - 1}};
    for (const Sel& s : lines) p.drawLine(s.x, Y + 9 * v, s.x, s.top);
    lt_fill_dot(p, X + 13 * u, Y + 7 * v / 2, lt_dot_size(), lt_signal(m.output()));
    p.setFont(g.font_serif_small);
    p.setPen(Qt::black);
    for (int k = 0; k < m.inputs; ++k) {
        // Read from the widget itself, so the label follows the toggle's real position.
        int top = m.data[k]->y();
        lt_draw_centred(p, X - 3 * u, top, X, top + v, QString("x%1").arg(k));
    }
    std::vector<std::pair<int, int>> cells;
    if (m.inputs == 2) cells = {{X + 6 * u, X + 9 * u}};
    if (m.inputs == 4) cells = {{X + 4 * u, X + 7 * u + 5}, {X + 6 * u, X + 9 * u}};
    if (m.inputs == 8)
        cells = {{X + 3 * u, X + 6 * u}, {X + 5 * u, X + 8 * u}, {X + 7 * u, X + 10 * u}};
    const int n = static_cast<int>(cells.size());
    // Numbered downwards from the left, so s0 is the rightmost toggle and the lowest bit, in
    // agreement with output().
    for (int k = 0; k < n; ++k)
        lt_draw_centred(p, cells[k].first, Y + 10 * v, cells[k].second, Y + 11 * v,
                        QString("s%1").arg(n - 1 - k));
    lt_draw_centred(p, X + 14 * u, Y + 3 * v, X + 16 * u, Y + 4 * v, "f");
    p.setPen(g.pen_thin);
}

}  // namespace logic
