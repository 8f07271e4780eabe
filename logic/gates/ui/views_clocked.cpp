// Flip-flop, clocked register, sequential network and counter exercises.
#include <QCheckBox>
#include <QPainter>

#include "logic/gates/ui/views.h"

namespace logic {

namespace {

// Drives four clocked-logic drawings whose buttons and toggles feed model objects. Flip-flops and
// the counter copy their toggles into the model and update it on each click and again on each
// paint, with a clock press passed along as a pending flag. The register view instead shuttles
// text and check boxes between widgets and model, guarded by a busy flag, and its pull, model call
// and push must stay in that order. The sequential view holds just a three-bit number that its
// buttons step or set. Widget positions and painted wires are computed separately from the same
// drawing units, so they have to be changed together.
void poly(QPainter& p, std::initializer_list<QPoint> pts) {
    p.drawPolyline(std::data(pts), static_cast<int>(pts.size()));
}

// The parent owns the button, so callers keep only a plain pointer. Without a focus policy of its
// own, a click on the button leaves the keyboard focus where it was.
QPushButton* push_button(QWidget* parent, const QString& text, int x, int y, int w, int h) {
    auto* b = new QPushButton(text, parent);
    b->setGeometry(x, y, w, h);
    b->setFont(lt_gdi().font_serif_small);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

FlipFlopView::FlipFlopView(QWidget* parent, bool le)
    : ExerciseView(parent, le ? 57 : 80, le ? 15 : 16), load_enable(le) {
    const int u = lt_u(), v = lt_v();
    // Each kind is paired with the left edge of its box in horizontal units.
    std::vector<std::pair<FlipFlopKind, int>> kinds;
    if (le)
        kinds = {{FlipFlopKind::GatedD, 10}, {FlipFlopKind::MuxD, 40}};
    else
        kinds = {{FlipFlopKind::D, 5},
                 {FlipFlopKind::SR, 25},
                 {FlipFlopKind::JK, 45},
                 {FlipFlopKind::T, 65}};
    // Sized once before the loop, so the reference taken to each unit stays valid while its
    // widgets are created.
    units.resize(kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        Unit& un = units[i];
        un.ff.kind = kinds[i].first;
        un.x = kinds[i].second * u;
        un.y = 3 * v;
        const int X = un.x, Y = un.y;
        auto make = [&](int x, int y) {
            auto* t = new LtToggle(this);
            t->setGeometry(x, y, 3 * u / 2, v);
            connect_toggle(t);
            return t;
        };
        bool mux = un.ff.kind == FlipFlopKind::MuxD;
        // Toggle tops at Y + v, 2v, 3v, 4v and 5v put their centres at Y + 3v/2, 5v/2, 7v/2, 9v/2
        // and 11v/2, the heights at which paint_unit() draws the input wires. The multiplexer kind
        // moves in1 and in2 out to the multiplexer's data and select inputs.
        un.s = make(X - 3 * u, Y + v);
        un.in1 = make(mux ? X - 13 * u : X - 3 * u, mux ? Y + 3 * v : Y + 2 * v);
        un.clock = new QPushButton(this);
        un.clock->setGeometry(X - 3 * u, Y + 3 * v, 3 * u / 2, v);
        un.clock->setFocusPolicy(Qt::NoFocus);
        // Captures the index by value, since the loop's own variables are gone when the button is
        // pressed. The pending flag has to be set before clicked(), which runs the update that is
        // to see it.
        connect(un.clock, &QPushButton::clicked, this, [this, i] {
            units[i].ff.clock_pending = true;
            clicked(nullptr);
            update();
        });
        // The D and T kinds get no second input, so in2 stays null there and must be tested before
        // use.
        if (un.ff.kind == FlipFlopKind::SR || un.ff.kind == FlipFlopKind::JK ||
            un.ff.kind == FlipFlopKind::GatedD)
            un.in2 = make(X - 3 * u, Y + 4 * v);
        if (mux) un.in2 = make(X - 9 * u, Y + 5 * v);
        un.r = make(X - 3 * u, Y + 5 * v);
        // S and R are drawn with inversion circles, so 1 is their inactive level; starting both at
        // 1 leaves the flip-flop free to follow its other inputs.
        un.s->set_value(true);
        un.r->set_value(true);
    }
}

// The update of every drawing, applied at once so that clicks between two paints count.
void FlipFlopView::clicked(QObject*) {
    for (Unit& un : units) apply(un);
}

// Copies the toggles into the model before updating it. It runs from clicks and from painting
// alike, so a clock edge is never implied by the call itself; only the clock button raises
// clock_pending.
void FlipFlopView::apply(Unit& un) {
    FlipFlop& ff = un.ff;
    ff.s = un.s->value();
    ff.r = un.r->value();
    ff.in1 = un.in1->value();
    // the T flip-flop has no second input
    ff.in2 = un.in2 ? un.in2->value() : false;
    lt_flipflop_update(ff);
}

void FlipFlopView::paint(QPainter& p) {
    for (Unit& un : units) paint_unit(p, un);
}

void FlipFlopView::paint_unit(QPainter& p, Unit& un) {
    const LtGdi& g = lt_gdi();
    const int u = g.unit_x, v = g.unit_y, X = un.x, Y = un.y;
    // Brings the model in step with the toggles before q() and q_bar() are read for the output
    // dots below.
    apply(un);
    const FlipFlop& ff = un.ff;

    p.setPen(g.pen_medium);
    p.setBrush(Qt::white);
    p.drawRect(QRect(QPoint(X, Y), QPoint(X + 6 * u, Y + 7 * v)));
    p.setPen(g.pen_thin);
    // The numbers are wire heights in half units: 3 is S, 5 the first input, 7 the clock, 11 R.
    // Height 9 is added for a second input on the box itself; the multiplexer kind has its second
    // input at the select line instead.
    std::vector<int> ks{3, 5, 7, 11};
    if (un.in2 && ff.kind != FlipFlopKind::MuxD) ks.push_back(9);
    for (int k : ks) p.drawLine(X - 2 * u + 2, Y + k * v / 2 - 1, X, Y + k * v / 2 - 1);
    // The circles come after the wires so that their white fill covers the wire ends beneath them.
    lt_circle(p, X - 5, Y + 3 * v / 2, 8);
    lt_circle(p, X - 5, Y + 11 * v / 2, 8);
    poly(p, {{X, Y + 3 * v}, {X + u, Y + 7 * v / 2}, {X, Y + 4 * v}});
    p.drawLine(X + 6 * u, Y + 3 * v / 2, X + 8 * u, Y + 3 * v / 2);
    p.drawLine(X + 6 * u, Y + 11 * v / 2, X + 8 * u, Y + 11 * v / 2);
    lt_circle(p, X + 6 * u + 5, Y + 11 * v / 2, 8);
    lt_fill_dot(p, X + 9 * u, Y + 3 * v / 2, lt_dot_size(), lt_signal(ff.q()));
    lt_fill_dot(p, X + 9 * u, Y + 11 * v / 2, lt_dot_size(), lt_signal(ff.q_bar()));

    p.setFont(g.font_main);
    const char* title = nullptr;
    const char *first = "1D", *second = nullptr, *clock = "C1";
    // The labels use dependency notation, where a number links a controlling input to what it
    // affects. For the gated kind, G1 enables the clock 1C2, and that clock in turn governs the
    // data input 2D. The two load-enable kinds have no title.
    switch (ff.kind) {
        case FlipFlopKind::D:
            title = "D";
            break;
        case FlipFlopKind::SR:
            title = "SR", first = "1S", second = "1R";
            break;
        case FlipFlopKind::JK:
            title = "JK", first = "1J", second = "1K";
            break;
        case FlipFlopKind::T:
            title = "T", first = "1T";
            break;
        case FlipFlopKind::GatedD:
            first = "2D", second = "G1", clock = "1C2";
            break;
        case FlipFlopKind::MuxD:
            break;
    }
    if (title) lt_draw_label(p, X + 5 * u / 2, Y - v / 2, title, 1);
    lt_draw_label(p, X + u / 2, Y + 2 * v, "S", 1);
    lt_draw_label(p, X + 4 * u, Y + 2 * v, "Q", 1);
    lt_draw_label(p, X + u / 2, Y + 3 * v, first, 1);
    lt_draw_label(p, X + u, Y + 4 * v, clock, 1);
    if (second) lt_draw_label(p, X + u / 2, Y + 5 * v, second, 1);
    lt_draw_label(p, X + u / 2, Y + 6 * v, "R", 1);
    lt_draw_label(p, X + 4 * u, Y + 6 * v, "Q'", 1);

    if (ff.kind == FlipFlopKind::MuxD) {
        p.setPen(g.pen_medium);
        p.setBrush(Qt::NoBrush);
        const QPoint trap[4] = {{X - 10 * u, Y + v},
                                {X - 10 * u, Y + 4 * v},
                                {X - 13 * u / 2, Y + 7 * v / 2},
                                {X - 13 * u / 2, Y + 3 * v / 2}};
        p.drawPolygon(trap, 4);
        p.setPen(g.pen_thin);
        p.drawLine(X - 13 * u / 2, Y + 5 * v / 2 - 1, X, Y + 5 * v / 2 - 1);
        // Feeds Q back over the top of the box to multiplexer input 0, while D goes to input 1.
        // With LD at 0 the flip-flop is therefore drawn reloading its own value, and with LD at 1
        // it takes D.
        poly(p, {{X + 7 * u, Y + 3 * v / 2},
                 {X + 7 * u, Y - v},
                 {X - 11 * u, Y - v},
                 {X - 11 * u, Y + 3 * v / 2},
                 {X - 10 * u, Y + 3 * v / 2}});
        p.drawLine(X - 12 * u + 2, Y + 7 * v / 2, X - 10 * u, Y + 7 * v / 2);
        p.drawLine(X - 17 * u / 2 + 2, Y + 5 * v, X - 17 * u / 2 + 2, Y + 7 * v / 2 + 2);
        p.setFont(g.font_serif_small);
        lt_draw_label(p, X - 10 * u + 2, Y + 3 * v, "MUX", 1);
        lt_draw_label(p, X - 10 * u + 2, Y + 2 * v, "0", 1);
        lt_draw_label(p, X - 10 * u + 2, Y + 4 * v - 3, "1", 1);
        p.setFont(g.font_main);
        lt_draw_label(p, X - 11 * u, Y + 6 * v, "LD", 1);
        lt_draw_label(p, X - 15 * u, Y + 4 * v, "D", 1);
    }
    p.setPen(g.pen_thin);
}

RegisterView::RegisterView(QWidget* parent) : ExerciseView(parent, 59, 20) {
    const int u = lt_u(), v = lt_v(), W = 20, H = 20;
    auto check = [&](const char* text, int x, int y, int w, int h) {
        auto* c = new QCheckBox(text, this);
        c->setGeometry(x, y, w, h);
        c->setFont(lt_gdi().font_serif_small);
        c->setFocusPolicy(Qt::NoFocus);
        // Uses clicked, which Qt emits for user action but not when code calls setChecked().
        connect(c, &QCheckBox::clicked, this, [this] { after_command(); });
        return c;
    };
    // Only the source row is editable. It listens to textEdited, which setText() does not emit, so
    // push() can rewrite the fields without starting another edit cycle.
    auto row = [&](Fields& f, int x, int y, bool editable) {
        f.bits = lt_create_edit_row(8, x, y, W, H, !editable, this);
        for (QLineEdit* e : f.bits) {
            e->setMaxLength(31);
            if (editable)
                connect(e, &QLineEdit::textEdited, this, [this] { field_edited(); });
            else
                e->setFocusPolicy(Qt::NoFocus);
        }
    };
    // source at (4u, v)
    int x = 4 * u, y = v;
    // With W = 20 the offset 2 * W * u / 10 is 4u, so the bit fields start at 8u and, at 2u per
    // bit, the first is centred on 9u. The ticks in paint() and paint_module() start from that
    // same 9u.
    row(source, x + 2 * W * u / 10, y + v / 2, true);
    source.oe = check("OE", x + u * W + 1, y + H * v / 20, 2 * u * W / 10 - 1, H * v / 18);
    // register at (4u, 7v)
    y = 7 * v;
    row(reg, x + 2 * W * u / 10, y + v / 2, false);
    reg.ld = check("LD", x + u * 10 * W / 10 + 1, y + 1, 2 * u * W / 10 - 1, v * H / 20);
    reg.oe =
        check("OE", x + u * 10 * W / 10 + 1, y + H * 2 * v / 30, 2 * u * W / 10 - 1, v * H / 20);
    clk = push_button(this, "Clk", x + 1, y + H * 2 * v / 30, 3 * u, 4 * v / 3);
    connect(clk, &QPushButton::clicked, this, [this] { clock_clicked(); });
    // display at (4u, 13v)
    y = 13 * v;
    row(display, x + 2 * W * u / 10, y + v, false);
}

// Copies widgets to model. The source has no LD box and the display has neither box, so null
// pointers are skipped and the model's own flags remain as they were.
void RegisterView::pull() {
    auto get = [](const Fields& f, BinaryModule& m) {
        for (int i = 0; i < 8; ++i) m.fields[i] = f.bits[i]->text().toStdString();
        if (f.ld) m.ld = f.ld->isChecked();
        if (f.oe) m.oe = f.oe->isChecked();
    };
    get(source, model.source);
    get(reg, model.reg);
    get(display, model.display);
}

// Copies field texts from model to widgets; check boxes are never written back. Unchanged texts
// are left alone because setText() would move the cursor to the end and drop the undo history in
// the field being typed in.
void RegisterView::push() {
    auto put = [](Fields& f, const BinaryModule& m) {
        for (int i = 0; i < 8; ++i)
            if (f.bits[i]->text().toStdString() != m.fields[i])
                f.bits[i]->setText(QString::fromStdString(m.fields[i]));
    };
    put(source, model.source);
    put(reg, model.reg);
    put(display, model.display);
}

// The model judges its own copy of the texts, so pull() has to come first. On a refusal the push
// puts the model's texts back on screen, and the normal refresh is skipped.
void RegisterView::field_edited() {
    if (busy_) return;
    pull();
    if (!model.field_changed()) {
        // Set before the message box as well as the push, so that any handler reached meanwhile
        // returns at once instead of pulling the rejected text again.
        busy_ = true;
        lt_error_box("Illegal binary digit");
        push();
        busy_ = false;
        return;
    }
    after_command();
}

// The push must come before after_command(), which starts by pulling the widgets: without it the
// old field texts would overwrite the newly clocked values. busy_ must also be cleared first, or
// after_command() would return without refreshing or repainting.
void RegisterView::clock_clicked() {
    if (busy_) return;
    pull();
    busy_ = true;
    model.clock();
    push();
    busy_ = false;
    after_command();
}

// Common end of edits, check box clicks and clock presses: takes in the widgets, lets the model
// refresh itself, shows the outcome and repaints the ticks.
void RegisterView::after_command() {
    if (busy_) return;
    pull();
    busy_ = true;
    model.refresh();
    push();
    busy_ = false;
    update();
}

void RegisterView::paint_module(QPainter& p, int x, int y, const BinaryModule& m, const char* name,
                                bool is_register) {
    const LtGdi& g = lt_gdi();
    const int u = g.unit_x, v = g.unit_y, W = 20, H = 20;
    // Here a is the 2u bit pitch and b is half the box height, 4v/3. The upper ticks cover the
    // first half and the lower ticks the second.
    const int a = W * u / 10, b = 2 * H * v / 30;
    QRect r(QPoint(x, y), QPoint(x + W * 25 * u / 20, y + H * 2 * v * 2 / 30));
    p.fillRect(r, palette().color(QPalette::Button));
    p.setFont(g.font_serif_small);
    p.setPen(Qt::black);
    int name_w = is_register ? 5 * u : static_cast<int>(std::strlen(name)) * u;
    p.drawText(QRect(x, y, name_w, v), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    p.setPen(is_register ? g.pen_thin : g.pen_medium);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    const int first = x + 2 * a + a / 2;
    // Thick ticks mark an enabled path. On the register the upper half follows LD and the lower
    // half OE; a module with only OE shows the lower half, and one without OE shows thick upper
    // ticks permanently.
    if (is_register) {
        p.setPen(m.ld ? g.pen_thick : g.pen_thin);
        lt_draw_bit_ticks(p, first, a, y + 1, b);
        p.setPen(m.oe ? g.pen_thick : g.pen_thin);
        lt_draw_bit_ticks(p, first, a, y + b, b);
    } else if (m.has_oe) {
        p.setPen(m.oe ? g.pen_thick : g.pen_thin);
        lt_draw_bit_ticks(p, first, a, y + b, b);
    } else {
        p.setPen(g.pen_thick);
        lt_draw_bit_ticks(p, first, a, y + 1, b);
    }
    p.setPen(g.pen_thin);
}

void RegisterView::paint(QPainter& p) {
    const LtGdi& g = lt_gdi();
    const int u = g.unit_x, v = g.unit_y;
    p.setPen(g.pen_thick);
    // The connecting ticks are drawn before the modules. The first set starts at 3v, but the
    // source box reaches down to about 3.67v, so the box's fill hides the overlap and the lines
    // seem to leave its lower edge.
    lt_draw_bit_ticks(p, 9 * u, 2 * u, 3 * v, 4 * v);
    lt_draw_bit_ticks(p, 9 * u, 2 * u, 9 * v, 4 * v);
    paint_module(p, 4 * u, v, model.source, "Source", false);
    paint_module(p, 4 * u, 7 * v, model.reg, "Register", true);
    paint_module(p, 4 * u, 13 * v, model.display, "Display", false);
    p.setFont(g.font_main);
    p.setPen(Qt::black);
    lt_draw_text(p, 30 * u, 2 * v, "(Source modul)");
    lt_draw_text(p, 30 * u, 8 * v, "(Register modul)");
    lt_draw_text(p, 30 * u, 14 * v, "(Display modul)");
}

// The CP and Set buttons are centred on 5u and 9u, where paint() starts the clock and set lines.
// Bit i of state is output qi, so Set's value 7 means that q0, q1 and q2 are all 1.
SequentialView::SequentialView(QWidget* parent) : ExerciseView(parent, 85, 42) {
    const int u = lt_u(), v = lt_v();
    cp = push_button(this, "CP", 5 * u - 3 * u / 2, v, 3 * u, 4 * v / 3);
    set = push_button(this, "Set", 5 * u + 5 * u / 2, v, 3 * u, 4 * v / 3);
    connect(cp, &QPushButton::clicked, this, [this] {
        state = lt_sequential_step(state);
        update();
    });
    connect(set, &QPushButton::clicked, this, [this] {
        state = 7;
        update();
    });
}

void SequentialView::paint(QPainter& p) {
    const LtGdi& g = lt_gdi();
    const int u = g.unit_x, v = g.unit_y;
    // The boxes are placed from this base at 8.5v, so the pin heights a + 3v/2, 5v/2, 7v/2 and
    // 9v/2 land on 10v, 11v, 12v and 13v. The wires further down use those whole units directly.
    const int a = 3 * v + 11 * v / 2;
    p.setBrush(Qt::white);
    for (int x : {15 * u, 40 * u, 65 * u}) {
        p.setPen(g.pen_medium);
        p.drawRect(QRect(QPoint(x, a + v / 2), QPoint(x + 6 * u, a + 11 * v / 2)));
        p.setPen(g.pen_thin);
        for (int k : {3, 5, 9}) p.drawLine(x - 2 * u, a + k * v / 2, x, a + k * v / 2);
        lt_circle(p, x - 4, a + 3 * v / 2, 8);
        p.drawLine(x - 4 * u, a + 7 * v / 2, x, a + 7 * v / 2);
        poly(p, {{x, a + 3 * v}, {x + u, a + 7 * v / 2}, {x, a + 4 * v}});
        p.drawLine(x + 6 * u, a + 3 * v / 2, x + 8 * u, a + 3 * v / 2);
        p.drawLine(x + 6 * u, a + 9 * v / 2, x + 8 * u, a + 9 * v / 2);
        lt_circle(p, x + 6 * u + 4, a + 9 * v / 2, 8);
        p.setFont(g.font_main);
        lt_draw_label(p, x + u / 2, a + 2 * v, "S", 1);
        lt_draw_label(p, x + 4 * u, a + 2 * v, "Q", 1);
        lt_draw_label(p, x + u / 2, a + 3 * v, "1J", 1);
        lt_draw_label(p, x + 3 * u / 2, a + 4 * v, "C1", 1);
        lt_draw_label(p, x + u / 2, a + 5 * v, "1K", 1);
        lt_draw_label(p, x + 4 * u, a + 5 * v, "Q'", 1);
        p.setPen(g.pen_thin);
    }
    // NAND at (30u, 11v) and AND at (55u, 9v)
    for (auto [left, top, neg] :
         {std::tuple{30 * u, 11 * v, true}, std::tuple{55 * u, 9 * v, false}}) {
        p.setPen(g.pen_thin);
        p.drawRect(QRect(QPoint(left, top), QPoint(left + 3 * u, top + 4 * v)));
        p.drawLine(left - 2 * u, top + v, left, top + v);
        p.drawLine(left - 2 * u, top + 3 * v, left, top + 3 * v);
        p.drawLine(left + 3 * u, top + 2 * v, left + 6 * u, top + 2 * v);
        if (neg) lt_circle(p, left + 3 * u + 4, top + 2 * v, 8);
        p.setFont(g.font_main);
        lt_draw_label(p, left + u, top + 5 * v / 2, "&&", 1);
    }
    p.setPen(g.pen_thin);
    // set line and clock line
    for (int x : {13 * u, 38 * u, 63 * u}) p.drawLine(x, 10 * v, x, 3 * v);
    // The set line ends at x - 2u of each box and the clock line at x - 4u, which gives 13u and
    // 11u for the first box at 15u.
    poly(p, {{63 * u, 3 * v}, {9 * u, 3 * v}, {9 * u, 2 * v}});
    for (int x : {11 * u, 36 * u, 61 * u}) p.drawLine(x, 12 * v, x, 4 * v);
    poly(p, {{61 * u, 4 * v}, {5 * u, 4 * v}, {5 * u, 2 * v + v / 3}});
    // q0, q0', q1, q2'
    poly(p, {{23 * u, 10 * v}, {37 * u, 10 * v}, {37 * u, 11 * v}, {38 * u, 11 * v}});
    poly(p, {{27 * u, 10 * v}, {27 * u, 8 * v}, {53 * u, 8 * v}, {53 * u, 10 * v}});
    poly(p, {{23 * u, 13 * v}, {27 * u, 13 * v}, {27 * u, 12 * v}, {28 * u, 12 * v}});
    p.drawLine(36 * u, 13 * v, 39 * u, 13 * v);
    poly(p, {{48 * u, 10 * v}, {51 * u, 10 * v}, {51 * u, 12 * v}, {53 * u, 12 * v}});
    poly(p, {{51 * u, 10 * v}, {51 * u, 14 * v}, {63 * u, 14 * v}, {63 * u, 13 * v}});
    p.drawLine(61 * u, 11 * v, 63 * u, 11 * v);
    poly(p, {{73 * u, 13 * v}, {73 * u, 16 * v}, {28 * u, 16 * v}, {28 * u, 14 * v}});
    // crossings: the vertical is broken 3 pixels on each side of the horizontal line
    for (auto [x, y] :
         {std::pair{13 * u, 4 * v}, std::pair{36 * u, 8 * v}, std::pair{36 * u, 10 * v},
          std::pair{38 * u, 4 * v}, std::pair{38 * u, 8 * v}, std::pair{61 * u, 11 * v}}) {
        // Has to follow the wiring: the white stroke cuts the vertical wire but also the
        // horizontal one, which the thin line then restores. The gap shows that the two wires are
        // not joined.
        p.setPen(g.pen_white_thick);
        p.drawLine(x, y - 3, x, y + 3);
        p.setPen(g.pen_thin);
        p.drawLine(x - 4, y, x + 4, y);
    }
    p.setPen(Qt::black);
    p.setFont(g.font_main);
    lt_draw_text(p, 5 * u + 13 * u / 2, 3 * v + 17 * v / 2, "1");
    lt_draw_text(p, 5 * u + 13 * u / 2, 3 * v + 21 * v / 2, "1");
    p.setPen(g.pen_thin);
    const int xs[3] = {23, 48, 73};
    for (int i = 0; i < 3; ++i) {
        lt_fill_dot(p, xs[i] * u, 10 * v, lt_dot_size(), lt_signal((state >> i) & 1));
        p.setPen(Qt::black);
        lt_draw_text(p, (xs[i] - 1) * u, 3 * v + 13 * v / 2, QString("q%1").arg(i));
        p.setPen(g.pen_thin);
    }
    // Indexed by state number, clockwise from the upper left, so state 3 sits at 52u, 33v.
    const QPoint centres[8] = {{35 * u, 25 * v}, {45 * u, 25 * v}, {52 * u, 28 * v},
                               {52 * u, 33 * v}, {45 * u, 36 * v}, {35 * u, 36 * v},
                               {28 * u, 33 * v}, {28 * u, 28 * v}};
    for (int s = 0; s < 8; ++s) {
        QPoint c = centres[s];
        p.setPen(g.pen_thin);
        p.setBrush(s == state ? QColor(255, 0, 0) : QColor(128, 128, 128));
        lt_circle(p, c.x(), c.y(), 4 * u);
        p.setPen(Qt::black);
        // Written as q2 q1 q0, highest bit first: state 6 reads 110. The output dots above run the
        // other way, with q0 on the left.
        QString bits = QString("%1%2%3").arg((s >> 2) & 1).arg((s >> 1) & 1).arg(s & 1);
        lt_draw_text(p, c.x() - 3 * u / 2, c.y() + v / 2, bits);
    }
    p.setBrush(Qt::white);
}

// Control inputs start at 1 and data at 0. Since RESET and LOAD are drawn active low, the counter
// begins out of reset, in count mode and with both enables on.
CounterView::CounterView(QWidget* parent) : ExerciseView(parent, 50, 29) {
    const int u = lt_u(), v = lt_v();
    auto make = [&](int top, bool checked) {
        auto* t = new LtToggle(this);
        t->setGeometry(20 * u - 7 * u / 2, top + 1, 3 * u / 2, v);
        t->set_value(checked);
        connect_toggle(t);
        return t;
    };
    reset = make(5 * v - v / 2, true);
    mode = make(5 * v + v / 2, true);
    g3 = make(5 * v + 5 * v / 2, true);
    g4 = make(5 * v + 7 * v / 2, true);
    // The tops begin at 13.5v and step by 2v, which centres the toggles on the data wires at 14v,
    // 16v, 18v and 20v.
    for (int i = 0; i < 4; ++i) d[i] = make(5 * v + (17 + 4 * i) * v / 2, false);
    cp = push_button(this, "CP", 15 * u, 5 * v + 9 * v / 2, 3 * u, v + 2);
    connect(cp, &QPushButton::clicked, this, [this] {
        // The edge is recorded before clicked() so that the update it runs can act on it. Toggle
        // clicks take the same path without setting the flag.
        counter.clock_pending = true;
        clicked(nullptr);
        update();
    });
}

void CounterView::clicked(QObject*) { apply(); }

// Data is cleared before the bits are ORed in, otherwise a toggle turned off would keep its old
// bit. With d0 and d2 on, data becomes 1 | 4 = 5.
void CounterView::apply() {
    counter.reset = reset->value();
    counter.mode = mode->value();
    counter.g3 = g3->value();
    counter.g4 = g4->value();
    counter.data = 0;
    for (int i = 0; i < 4; ++i) counter.data |= d[i]->value() << i;
    lt_counter_update(counter);
}

void CounterView::paint(QPainter& p) {
    const LtGdi& g = lt_gdi();
    const int u = g.unit_x, v = g.unit_y;
    // Updates the counter first, so the carry and state dots painted below match the toggles.
    apply();

    p.setPen(g.pen_medium);
    p.setBrush(Qt::NoBrush);
    // The upper part is the control block common to the whole counter. Below the notch at 12v to
    // 13v are four cells, one per bit, with bit 0 on top.
    const QPoint outline[] = {{20 * u, 3 * v},  {20 * u, 12 * v}, {21 * u, 12 * v},
                              {21 * u, 13 * v}, {20 * u, 13 * v}, {20 * u, 21 * v},
                              {30 * u, 21 * v}, {30 * u, 13 * v}, {29 * u, 13 * v},
                              {29 * u, 12 * v}, {30 * u, 12 * v}, {30 * u, 3 * v}};
    p.drawPolygon(outline, 12);
    p.setPen(g.pen_thin);
    for (int y : {15, 17, 19}) p.drawLine(20 * u, y * v, 30 * u, y * v);
    const int start = 20 * u - 5 * u / 2 + 4;
    for (int y : {5, 6, 8, 9, 14, 16, 18, 20}) p.drawLine(start, y * v, 20 * u, y * v);
    p.setBrush(Qt::white);
    lt_circle(p, 20 * u - 5, 5 * v, 8);
    lt_circle(p, 20 * u - 5, 6 * v, 8);
    // Branches the mode line past its inversion circle: the circled pin at 6v is M1, active at 0
    // for load, and the plain pin at 7v is M2, active at 1 for count.
    poly(p, {{19 * u - 5, 6 * v}, {19 * u - 5, 7 * v}, {20 * u, 7 * v}});
    p.drawLine(start, 10 * v, 20 * u, 10 * v);
    // Splits the clock between two pins, one labelled for loading and reset and one for counting.
    poly(p, {{19 * u - 5, 10 * v}, {19 * u - 5, 11 * v}, {20 * u, 11 * v}});
    for (int y : {10 * v, 11 * v}) poly(p, {{20 * u, y - 3}, {21 * u, y}, {20 * u, y + 3}});
    for (int y : {8, 14, 16, 18, 20}) p.drawLine(30 * u, y * v, 34 * u, y * v);
    lt_fill_dot(p, 34 * u, 8 * v, lt_dot_size(), lt_signal(counter.carry()));
    for (int i = 0; i < 4; ++i)
        lt_fill_dot(p, 34 * u, (14 + 2 * i) * v, lt_dot_size(),
                    lt_signal((counter.state >> i) & 1));
    p.setPen(Qt::black);
    p.setFont(g.font_main);
    lt_draw_text(p, 23 * u, 4 * v + 2, "CTR4");
    // In dependency notation 1,5D loads data in mode 1 on clock C5. Likewise 5CT=0 below is a
    // reset tied to that clock, 2,3,4+ counts up in mode 2 while G3 and G4 are 1, and 3CT=15 is a
    // carry at 15 that also needs G3.
    for (int i = 0; i < 4; ++i) lt_draw_text(p, 20 * u + 2, 5 * v + (19 + 4 * i) * v / 2, "1,5D");
    p.setFont(g.font_serif_small);
    lt_draw_text(p, 20 * u + 2, 5 * v + v / 2, "5CT=0");
    lt_draw_text(p, 20 * u + 2, 5 * v + 3 * v / 2, "M1");
    lt_draw_text(p, 20 * u + 2, 5 * v + 5 * v / 2, "M2");
    lt_draw_text(p, 20 * u + 2, 5 * v + 7 * v / 2, "G3");
    lt_draw_text(p, 20 * u + 2, 5 * v + 9 * v / 2, "G4");
    lt_draw_text(p, 21 * u + 2, 5 * v + 11 * v / 2, "C5");
    lt_draw_text(p, 21 * u + 2, 5 * v + 13 * v / 2, "2,3,4+");
    lt_draw_text(p, 26 * u, 5 * v + 7 * v / 2, "3CT=15");
    p.setFont(g.font_main);
    lt_draw_text(p, 11 * u, 5 * v + v / 2, "RESET");
    // Overbar marking RESET as active low; the shorter bar further down covers only the LOAD half
    // of the mode label.
    p.drawLine(11 * u, 5 * v - v / 2, 16 * u, 5 * v - v / 2);
    lt_draw_text(p, 4 * u, 5 * v + 3 * v / 2, "M=COUNT/LOAD");
    p.drawLine(12 * u, 5 * v + v / 2, 16 * u, 5 * v + v / 2);
    lt_draw_text(p, 14 * u, 5 * v + 7 * v / 2, "G3");
    lt_draw_text(p, 14 * u, 5 * v + 9 * v / 2, "G4");
    lt_draw_text(p, 36 * u, 5 * v + 7 * v / 2, "Cut");
    for (int i = 0; i < 4; ++i) {
        lt_draw_text(p, 14 * u, 5 * v + (19 + 4 * i) * v / 2, QString("d%1").arg(i));
        lt_draw_text(p, 36 * u, 5 * v + (19 + 4 * i) * v / 2, QString("q%1").arg(i));
    }
    p.setPen(g.pen_thin);
}

}  // namespace logic
