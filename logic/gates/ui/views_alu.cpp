// The two ALU exercises.
#include <QPainter>

#include "logic/gates/ui/views.h"

namespace logic {

namespace {

// Runs an interactive ALU drawing in a small and a full variant. Toggles hold the operands,
// function code and carry in. A click packs them into the view's AluState, has lt_alu_compute work
// on it, then writes the result and flags into read-only fields. Painting draws only the static
// circuit, labels and function table and does not look at the state, so the fields change only
// through that click path. Bit arrays run from bit 7 down to bit 0, matching the screen from left
// to right.
QLineEdit* output_field(QWidget* parent, int x, int y) {
    auto* e = new QLineEdit("0", parent);
    e->setGeometry(x, y, 2 * lt_u(), 10 * lt_v() / 7);
    e->setReadOnly(true);
    e->setFont(lt_gdi().font_main);
    e->setAlignment(Qt::AlignCenter);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

}  // namespace

// The full variant opens 96 units wide because its function table starts at 64u, which is where
// the small variant's window ends. busy_ stays set during construction so that clicked() cannot
// read toggles or fields that do not exist yet.
AluView::AluView(QWidget* parent, bool full_alu)
    : ExerciseView(parent, full_alu ? 96 : 64, full_alu ? 23 : 24), full(full_alu) {
    const int u = lt_u(), v = lt_v();
    busy_ = true;
    auto make = [&](int x, int y) {
        auto* t = new LtToggle(this, true);
        t->setGeometry(x, y, 2 * u, v);
        connect_toggle(t);
        return t;
    };
    // Index 0 is the leftmost column and bit 7. The printed digits 7 to 0 and the packing in
    // read_inputs() both rely on this order.
    for (int i = 0; i < 8; ++i) {
        d[i] = make((12 + 2 * i) * u, 2 * v);
        e[i] = make((32 + 2 * i) * u, 2 * v);
        result[i] = output_field(this, (22 + 2 * i) * u, 12 * v);
    }
    // Positions are in half units and each toggle is 2u wide, so 5, 9, 13 and 17 give centres at
    // 7u/2, 11u/2, 15u/2 and 19u/2, where paint() starts the select wires. The output fields are
    // likewise centred on the wires at 47u, 49u, 51u and 53u.
    if (full) {
        for (int x : {5, 9, 13, 17}) f.push_back(make(x * u / 2, 4 * v));
        for (int i = 0; i < 4; ++i) outputs.push_back(output_field(this, (46 + 2 * i) * u, 12 * v));
    } else {
        for (int x : {9, 13}) f.push_back(make(x * u / 2, 4 * v));
        outputs.push_back(output_field(this, 46 * u, 9 * v));
    }
    cin = make(10 * u, 9 * v);
    // The first result comes from the state's initial values, not from the toggles, so the fields
    // already agree with the model before any click.
    lt_alu_compute(state, full);
    show_outputs();
    busy_ = false;
}

// Packs by shifting, first toggle into the highest bit: d[0] alone gives a = 0x80, and function
// toggles reading 1 0 0 1 give f = 9. The accumulators must be cleared first, or f would keep
// growing from the previous call.
void AluView::read_inputs() {
    state.a = state.b = 0;
    for (int i = 0; i < 8; ++i) {
        state.a = static_cast<std::uint8_t>(state.a << 1 | d[i]->value());
        state.b = static_cast<std::uint8_t>(state.b << 1 | e[i]->value());
    }
    state.f = 0;
    for (LtToggle* t : f) state.f = 2 * state.f + t->value();
    state.cin = cin->value();
}

void AluView::show_outputs() {
    if (full) {
        // This order must match both the field order and the "N Z V C" caption; the position of
        // the bits inside flags does not matter.
        const std::uint8_t bits[4] = {kFlagN, kFlagZ, kFlagV, kFlagC};
        for (int i = 0; i < 4; ++i) outputs[i]->setText(state.flags & bits[i] ? "1" : "0");
    } else {
        outputs[0]->setText(state.carry ? "1" : "0");
    }
    for (int i = 0; i < 8; ++i) result[i]->setText(state.r & (0x80 >> i) ? "1" : "0");
}

void AluView::clicked(QObject*) {
    if (busy_) return;
    read_inputs();
    lt_alu_compute(state, full);
    show_outputs();
}

void AluView::paint(QPainter& p) {
    const LtGdi& g = lt_gdi();
    const int u = g.unit_x, v = g.unit_y;
    const int T = full ? 10 * v / 3 : 3 * v;
    p.setPen(g.pen_thick);
    p.setBrush(Qt::NoBrush);
    // The notch at 30u, 6v separates the two operand inputs. The sides slope inwards, so wires
    // that meet them lower down need end points nearer the middle.
    const QPoint outline[7] = {{12 * u, T}, {28 * u, T},      {30 * u, 6 * v}, {32 * u, T},
                               {48 * u, T}, {38 * u, 12 * v}, {22 * u, 12 * v}};
    p.drawPolygon(outline, 7);
    p.setPen(g.pen_thin);
    auto poly = [&](std::initializer_list<QPoint> pts) {
        p.drawPolyline(std::data(pts), static_cast<int>(pts.size()));
    };
    if (full) {
        poly({{19 * u / 2, 5 * v}, {19 * u / 2, 6 * v}, {16 * u - 5, 6 * v}});
        poly({{15 * u / 2, 5 * v}, {15 * u / 2, 13 * v / 2}, {16 * u, 13 * v / 2}});
        poly({{11 * u / 2, 5 * v}, {11 * u / 2, 7 * v}, {16 * u + 1, 7 * v}});
        poly({{7 * u / 2, 5 * v}, {7 * u / 2, 15 * v / 2}, {17 * u, 15 * v / 2}});
        poly({{47 * u, 12 * v}, {47 * u, 10 * v}, {81 * u / 2, 10 * v}});
        poly({{49 * u, 12 * v}, {49 * u, 19 * v / 2}, {41 * u, 19 * v / 2}});
        poly({{51 * u, 12 * v}, {51 * u, 9 * v}, {41 * u + 2, 9 * v}});
        poly({{53 * u, 12 * v}, {53 * u, 17 * v / 2}, {42 * u, 17 * v / 2}});
    } else {
        poly({{15 * u / 2, 5 * v}, {15 * u / 2, 13 * v / 2}, {16 * u, 13 * v / 2}});
        poly({{11 * u / 2, 5 * v}, {11 * u / 2, 7 * v}, {16 * u + 1, 7 * v}});
        p.drawLine(47 * u + 2, 19 * v / 2, 81 * u / 2, 19 * v / 2);
    }
    p.drawLine(12 * u, 19 * v / 2, 19 * u, 19 * v / 2);
    p.setPen(Qt::black);
    p.setFont(g.font_serif_small);
    if (full)
        lt_draw_centred(p, -6 * u, 3 * v, 18 * u, 4 * v, "f3     f2     f1     f0");
    else
        lt_draw_centred(p, u, 3 * v, 11 * u, 4 * v, "f1     f0");
    lt_draw_centred(p, 9 * u, 21 * v / 2, 13 * u, 23 * v / 2, "Cin");
    p.setFont(g.font_main);
    if (full)
        lt_draw_centred(p, 46 * u, 13 * v, 54 * u, 15 * v, "N Z V C");
    else {
        p.setFont(g.font_serif_small);
        lt_draw_centred(p, 45 * u, 21 * v / 2, 50 * u, 23 * v / 2, "Cout");
        p.setFont(g.font_main);
    }
    lt_draw_text(p, 18 * u + 3, v, "D(8)");
    lt_draw_text(p, 12 * u + 3, 2 * v, "7 6 5 4 3 2 1 0");
    lt_draw_text(p, 38 * u + 3, v, "E(8)");
    lt_draw_text(p, 32 * u + 3, 2 * v, "7 6 5 4 3 2 1 0");
    lt_draw_text(p, 28 * u + 3, 31 * v / 2, "U(8)");
    lt_draw_text(p, 22 * u + 3, 29 * v / 2, "7 6 5 4 3 2 1 0");
    if (full) {
        lt_draw_input_legend(p, 15 * u, 17 * v);
        p.setPen(Qt::black);
        // the sixteen functions, f3 f2 f1 f0 as the toggles read
        p.setFont(g.font_small);
        lt_draw_text(p, 64 * u, 2 * v, "f3 f2 f1 f0   U =");
        // This f is the function code and hides the toggle vector of the same name. Code 10 prints
        // as 1 0 1 0 on row 13, in the same order as the toggles.
        for (int f = 0; f < 16; ++f) {
            const QString bits = QString(" %1  %2  %3  %4   ")
                                     .arg(f >> 3 & 1)
                                     .arg(f >> 2 & 1)
                                     .arg(f >> 1 & 1)
                                     .arg(f & 1);
            lt_draw_text(p, 64 * u, (3 + f) * v, bits + lt_alu_function_text(f));
        }
        lt_draw_text(p, 64 * u, 20 * v, "D', E': inverterade");
        lt_draw_text(p, 64 * u, 21 * v, "C och V är 0 utom för 1000 till 1100");
        p.setFont(g.font_main);
    } else {
        const char* lines[] = {"f1 f0 Funktion", " 0  0 Add", " 0  1 Sub", " 1  0 AND", " 1  1 OR"};
        for (int i = 0; i < 5; ++i) lt_draw_text(p, u, (15 + i) * v, lines[i]);
        lt_draw_input_legend(p, 17 * u, 17 * v);
    }
    p.setPen(Qt::black);
    p.setFont(g.font_huge);
    lt_draw_text(p, 24 * u, 7 * v, "ALU");
}

}  // namespace logic
