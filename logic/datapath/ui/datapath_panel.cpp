/*
 * Builds the child controls of the TUVA datapath on an owner widget and draws the picture behind
 * them, both from one shared DatapathState. The constructor lays everything out in the units u and
 * v and stores the register origins in the state, where the painting and invalidating methods read
 * them. User input leaves through on_memory_typed and on_scroll; the panel itself writes no memory
 * cell and no view address. Once the receiver has changed the state it has to call sync for the
 * controls and invalidate for the painted parts, after which the owner's paint event calls paint.
 */
#include "logic/datapath/ui/datapath_panel.h"

#include <QLineEdit>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWidget>

#include "logic/datapath/hex.h"

namespace logic::datapath {

namespace {

QString hex(uint8_t b) { return QString::fromStdString(lt_hex_text(b)); }

}  // namespace

// The panel keeps a reference to d, so the state must outlive it. The modules must already carry
// kind and name, because both are read here; their x and y are written here.
DatapathPanel::DatapathPanel(QWidget* owner, DatapathState& d)
    : owner_(owner), d_(d), k_(Look::get()) {
    const int u = k_.u, v = k_.v;
    struct Origin {
        int x2, y2;  // in half units
    };
    // Indexed by Reg, so an entry must stand at the same position as its register in the enum.
    // Half units allow places such as 65, which is 32.5u.
    static constexpr Origin kOrigin[kRegCount] = {{10, 10},  {24, 10}, {72, 10},  {65, 32},
                                                  {88, 28},  {10, 32}, {102, 10}, {118, 10},
                                                  {134, 10}, {150, 10}};  // A B T R CC I X S PC MA
    for (int r = 0; r < kRegCount; ++r) {
        RegisterModule& m = d_.reg[r];
        // Multiplying before halving keeps the half unit: with u = 8, R lands at 65 * 8 / 2 = 260,
        // whereas 65 / 2 first would give 32 * 8 = 256.
        m.x = kOrigin[r].x2 * u / 2;
        m.y = kOrigin[r].y2 * v / 2;
        const bool cc = m.kind == RegisterModule::kFlagRegister;
        // The CC box is 2v high instead of 3v, so its display sits higher: with v = 16 it starts
        // 13 pixels below the origin, the others 64 / 3 - 4 = 17.
        const int fx = cc ? m.x + 7 * u / 2 - 3 : m.x + 3 * u;
        const int fy = cc ? m.y + v - 3 : m.y + 4 * v / 3 - 4;
        displays_[r] = lt_make_field(owner, k_.main, fx, fy, 3 * u, v + 4, true);
        displays_[r]->setObjectName(QString("reg_") + m.name);
    }
    // T and MA have no output enable among the control signals. They feed the ALU and the address
    // bus directly instead of the data bus, so their outputs are marked as enabled here.
    d_.reg[kT].oe = 1;
    d_.reg[kMA].oe = 1;
    mem = QPoint(85 * u, 11 * v);
    alu = QPoint(29 * u, 9 * v);
    mux1 = QPoint(43 * u, 11 * v);
    mux2 = QPoint(22 * u, 17 * v / 2);
    memory_ = lt_make_field(owner, k_.main, mem.x() + 5 * u, mem.y() + 4 * v, 3 * u, v + 4, false);
    memory_->setObjectName("memory_field");
    scroll_ = new QScrollBar(Qt::Vertical, owner);
    scroll_->setObjectName("memory_scroll");
    scroll_->setGeometry(mem.x() + 10 * u, mem.y() + 2 * v, 3 * u / 4, 4 * v);
    // One position per memory cell, so the value of the bar is the address itself. A page step
    // moves 16 cells, for example from 20 to 30 hexadecimal.
    scroll_->setRange(0, 255);
    scroll_->setSingleStep(1);
    scroll_->setPageStep(16);
    operand_a_ =
        lt_make_field(owner, k_.main, alu.x() + 3 * u / 2, alu.y() + 2, 3 * u, v + 4, true);
    operand_b_ =
        lt_make_field(owner, k_.main, alu.x() + 17 * u / 2, alu.y() + 2, 3 * u, v + 4, true);
    result_ =
        lt_make_field(owner, k_.main, alu.x() + 5 * u, alu.y() + 4 * v - 4, 3 * u, v + 4, true);
    cc_input_ =
        lt_make_field(owner, k_.main, mux1.x() + 4 * u, mux1.y() + v - 4, 3 * u, v + 4, true);
    operand_a_->setObjectName("operand_a");
    operand_b_->setObjectName("operand_b");
    result_->setObjectName("result");
    cc_input_->setObjectName("cc_input");
    // textEdited reports typing but not setText, so sync can rewrite the field without ending up
    // in on_memory_typed. The callback is tested on use because it is assigned after construction.
    QObject::connect(memory_, &QLineEdit::textEdited, owner, [this](const QString& t) {
        if (on_memory_typed) on_memory_typed(t);
    });
    // valueChanged gives the position reached, however the bar was moved, so every move goes out
    // as kThumbPosition with an absolute address. It also fires on setValue, which is why sync
    // blocks it.
    QObject::connect(scroll_, &QScrollBar::valueChanged, owner, [this](int value) {
        if (on_scroll) on_scroll(kThumbPosition, value);
    });
    owner->resize(100 * u, 40 * v);
}

void DatapathPanel::sync() {
    for (int r = 0; r < kRegCount; ++r) lt_set_text(displays_[r], hex(d_.reg[r].value));
    lt_set_text(operand_a_, hex(d_.alu.operand_a));
    lt_set_text(operand_b_, hex(d_.alu.operand_b));
    lt_set_text(result_, hex(d_.alu.result));
    lt_set_text(cc_input_, hex(d_.mux1.cc_input));
    uint8_t shown;
    // A text that already reads as the cell's byte is left alone: with 05 in the cell and only 5
    // typed so far, a rewrite would disturb the typing before the second digit. The && also keeps
    // shown from being read when the parse did not set it.
    const bool same = lt_get_hex_byte(memory_->text().toStdString(), &shown) > 0 &&
                      shown == d_.mem.cells[d_.mem.view_address];
    if (!same) lt_set_text(memory_, hex(d_.mem.cells[d_.mem.view_address]));
    // Without the block, setValue would send valueChanged to on_scroll, and a receiver that
    // refreshes its view would come back into sync. The block ends with the function.
    const QSignalBlocker block(scroll_);
    scroll_->setValue(d_.mem.view_address);
}

// The areas repeat offsets used in the paint methods, so moving a mark there means moving its area
// here, or it keeps its old look after a signal changes. Qt gathers the areas into a later paint
// event; the text displays redraw themselves when sync sets them.
void DatapathPanel::invalidate() const {
    const int u = k_.u, v = k_.v;
    // The height of 6v takes in the output mark at the lower edge of a 3v box and also the
    // separate output box of CC, which ends at y + 5v + 1.
    for (const RegisterModule& m : d_.reg) owner_->update(m.x, m.y, 6 * u, 6 * v);
    owner_->update(mem.x() + u + 5, mem.y() + 8 * v - 10, 10, 2 * v + 3);
    owner_->update(mem.x() + 9 * u + 5, mem.y() + 8 * v - 10, 10, 2 * v + 3);
    owner_->update(mem.x() + u, mem.y() + 4 * v, 4 * u, v);  // view address
    owner_->update(mux1.x() - u, mux1.y() + v, 3 * u, v + 4);
    owner_->update(mux2.x(), mux2.y() + 2 * v, 4 * u, 3 * v);
    owner_->update(alu.x() - 2 * u, alu.y() + v, 3 * u, 5 * v);      // Cin
    owner_->update(alu.x() + u, alu.y() + 2 * v, 3 * u, 4 * v);      // function
    owner_->update(alu.x() + 7 * u, alu.y() + 2 * v, 3 * u, 4 * v);  // flags
    // The data bus and address bus texts. paint places them at 22v + 4 and at 9v, and the areas
    // start one v higher because the text stands above its y.
    owner_->update(84 * u, 22 * v + 4 - v, 14 * u, v);
    owner_->update(84 * u, 9 * v - v, 14 * u, v);
}

void DatapathPanel::paint_register(QPainter& p, const RegisterModule& m, bool lit_oe) const {
    const int u = k_.u, v = k_.v, x = m.x, y = m.y;
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(kColourPanel);
    // CC is drawn as two boxes: the register itself, 2v high, and 4v below the origin its output
    // stage with the OE mark. The return means that lit_oe, Inc and Dec have no effect on this
    // kind.
    if (m.kind == RegisterModule::kFlagRegister) {
        p.drawRect(x, y, 6 * u + 1, 2 * v + 1);
        p.drawRect(x, y + 4 * v, 6 * u + 1, v + 1);
        lt_draw_label(p, x + 4 * u - 2, y + 16, m.name, k_.main);
        lt_draw_clock(p, x, y + v + 6, y + v + 10, y + v + 14, u);
        lt_draw_label(p, x + u, y + 2 * v + 1, "CP", k_.serif_small);
        lt_draw_signal_dot(p, k_, x, y + v - 3, m.ld);
        lt_draw_label(p, x + u, y + v - 3, m.ld_label, k_.serif_small);
        lt_draw_label(p, x + u, y + 5 * v - 2, m.oe_label, k_.serif_small);
        lt_draw_signal_dot(p, k_, x + 5 * u, y + 5 * v - 2, m.oe);
        return;
    }
    p.drawRect(x, y, 6 * u + 1, 3 * v + 1);
    lt_draw_label(p, x + 4 * u - 4, y + v + 2, m.name, k_.main);
    lt_draw_clock(p, x, y + 2 * v + 6, y + 2 * v + 10, y + 2 * v + 14, u);
    lt_draw_label(p, x + u, y + 3 * v + 1, "CP", k_.serif_small);
    lt_draw_signal_dot(p, k_, x, y + v - 3, m.ld);
    lt_draw_label(p, x + u, y + v - 3, m.ld_label, k_.serif_small);
    // A label stands for a real control signal, so the mark follows m.oe. Without a label, lit_oe
    // asks for a mark that is constantly lit; a register with neither gets no output mark.
    if (m.oe_label[0]) {
        lt_draw_label(p, x + 3 * u, y + 3 * v + 1, m.oe_label, k_.serif_small);
        lt_draw_signal_dot(p, k_, x + 5 * u, y + 3 * v + 1, m.oe);
    } else if (lit_oe) {
        lt_draw_signal_dot(p, k_, x + 5 * u, y + 3 * v + 1, 1);
    }
    // Both counting kinds get the Inc mark; the next test adds Dec for kIncDecRegister alone.
    if (m.kind == RegisterModule::kIncRegister || m.kind == RegisterModule::kIncDecRegister) {
        lt_draw_label(p, x + u, y + 3 * v / 2, "Inc", k_.serif_small);
        lt_draw_signal_dot(p, k_, x, y + 3 * v / 2, m.inc);
    }
    if (m.kind == RegisterModule::kIncDecRegister) {
        lt_draw_label(p, x + u, y + 5 * v / 2 - 4, "Dec", k_.serif_small);
        lt_draw_signal_dot(p, k_, x, y + 5 * v / 2 - 4, m.dec);
    }
}

void DatapathPanel::paint_alu(QPainter& p) const {
    const int u = k_.u, v = k_.v, x = alu.x(), y = alu.y();
    // Clockwise from the top left corner; the third point dips by v and forms the notch between
    // the two operand inputs.
    const QPoint outline[] = {
        {x, y},          {x + 6 * u, y},          {x + 13 * u / 2, y + v}, {x + 7 * u, y},
        {x + 13 * u, y}, {x + 11 * u, y + 5 * v}, {x + 2 * u, y + 5 * v}};
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(kColourPanel);
    p.drawPolygon(outline, 7);
    lt_draw_label(p, x + 5 * u - 4, y + 2 * v, "ALU", k_.serif);
    lt_draw_signal_dot(p, k_, x + u, y + 3 * v - 9, d_.alu.cin);
    lt_draw_label(p, x - u - 4, y + 2 * v, "Cin", k_.serif_small, Qt::white);
    // The bottom row comes first, so bit 3 is lowest and bit 0 on top. With v = 16 the offsets are
    // 78, 66, 54 and 42, an even step of 12.
    const int rows[4] = {y + 5 * v - 2, y + 4 * v + 2, y + 3 * v + 6, y + 3 * v - 6};
    static const char* kF[4] = {"f3", "f2", "f1", "f0"};
    static const char* kFlag[4] = {"N", "Z", "V", "C"};
    for (int i = 0; i < 4; ++i) {
        // 3 - i turns the row into its bit number: f = 6 is 0110 in binary and lights f2 and f1,
        // while flags = 9 is 1001 and lights N and C.
        lt_draw_signal_dot(p, k_, x + u + 15, rows[i], (d_.alu.f >> (3 - i)) & 1);
        lt_draw_label(p, x + 3 * u + 7, rows[i], kF[i], k_.serif_small);
        lt_draw_signal_dot(p, k_, x + 8 * u + 15, rows[i], (d_.alu.flags >> (3 - i)) & 1);
        lt_draw_label_right(p, x + 8 * u + 13, rows[i], kFlag[i], k_.serif_small);
    }
}

void DatapathPanel::paint_selectors(QPainter& p) const {
    const int u = k_.u, v = k_.v;
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(kColourPanel);
    {
        const int x = mux1.x(), y = mux1.y();
        const QPoint t[] = {{x, y}, {x + 8 * u, y}, {x + 7 * u, y + 2 * v}, {x + u, y + 2 * v}};
        p.drawPolygon(t, 4);
        // Input 0 lies on the side where paint_wiring brings in the ALU flags, input 1 where it
        // brings in the data bus.
        lt_draw_label(p, x + 2 * u + 2, y + v - 2, "0", k_.serif_small);
        lt_draw_label(p, x + 5 * u + 2 + 2 * u, y + v - 2, "1", k_.serif_small);
        lt_draw_signal_dot(p, k_, x + u - 3 - u, y + 2 * v - 4, d_.mux1.g2);
        lt_draw_label_right(p, x - u - 5, y + 2 * v - 4, "g2", k_.serif_small);
    }
    {
        const int x = mux2.x(), y = mux2.y();
        const QPoint q[] = {{x, y}, {x + 4 * u, y + v}, {x + 4 * u, y + 4 * v}, {x, y + 5 * v}};
        p.setBrush(kColourPanel);
        p.drawPolygon(q, 4);
        static const char* kIn[4] = {"0", "1", "C", "C"};
        for (int i = 0; i < 4; ++i) {
            const int row = y + v * (i + 1);
            const int text = y + v * (2 * i + 3) / 2 - 2;
            p.drawLine(x - u, row, x, row);
            lt_draw_label(p, x + 2, text, QString::number(i), k_.serif_small);
            lt_draw_label(p, x - 2 * u, text, kIn[i], k_.serif_small, Qt::white);
        }
        // The line over the last C makes input 3 the inverted carry. It starts from that row's
        // text position (i = 3 gives 9v / 2 - 2) and goes up by the font height, so a change of
        // the row formula must be repeated here.
        const int bar_y = y + v * 9 / 2 - 2 - QFontMetrics(k_.serif_small).height();
        p.drawLine(x - 2 * u, bar_y,
                   x - 2 * u + QFontMetrics(k_.serif_small).horizontalAdvance("C"), bar_y);
        lt_draw_signal_dot(p, k_, x + u + 2, y + 4 * v, d_.mux2.g1);
        lt_draw_label(p, x + 2 * u + 4, y + 4 * v, "g1", k_.serif_small);
        lt_draw_signal_dot(p, k_, x + u + 2, y + 3 * v + 2, d_.mux2.g0);
        lt_draw_label(p, x + 2 * u + 4, y + 3 * v + 2, "g0", k_.serif_small);
        p.drawLine(x + 4 * u, y + 5 * v / 2, x + 8 * u, y + 5 * v / 2);  // to Cin of the ALU
    }
}

void DatapathPanel::paint_memory(QPainter& p) const {
    const int u = k_.u, v = k_.v, x = mem.x(), y = mem.y();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(kColourPanel);
    p.drawRect(x, y, 12 * u, 8 * v);
    lt_draw_label(p, x + 2 * u, y + 2 * v, "MainMem", k_.main, kColourPanel);
    lt_draw_clock(p, x, y + 6 * v, y + 6 * v + 4, y + 6 * v + 8, u);
    lt_draw_label(p, x + u + 2, y + 6 * v + 8, "CP", k_.serif_small);
    // This is view_address, the cell that the scroll bar and the data field stand on. MA appears
    // in the address bus text instead, and the two can differ.
    lt_draw_label(p, x + 2 * u, y + 5 * v, hex(d_.mem.view_address), k_.main);
    lt_draw_label(p, x + u, y + 3 * v, "Edit", k_.serif_small);
    lt_draw_label(p, x + u, y + 4 * v, "Address", k_.serif_small);
    lt_draw_label(p, x + 6 * u, y + 4 * v, "Data", k_.serif_small);
    lt_draw_signal_dot(p, k_, x + u + 5, y + 8 * v, d_.mem.mr);
    lt_draw_label(p, x + 2 * u + 5, y + 8 * v, "MR", k_.serif_small);
    lt_draw_signal_dot(p, k_, x + 9 * u + 5, y + 8 * v, d_.mem.mw);
    lt_draw_label(p, x + 10 * u + 5, y + 8 * v, "MW", k_.serif_small);
}

// Buses and the paths between the parts.
void DatapathPanel::paint_wiring(QPainter& p) const {
    // Fixed coordinates such as 14v and 20v for the bus are mixed with ones taken from the part
    // origins, so moving a part in the constructor also means checking the fixed ones here.
    const int u = k_.u, v = k_.v;
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    // The data bus: a band along the top (the registers load from it), the left edge and the
    // bottom (the drivers put their values on it).
    p.drawLine(2 * u, 3 * v, 82 * u, 3 * v);
    p.drawLine(3 * u, 4 * v, 82 * u, 4 * v);
    p.drawLine(82 * u, 3 * v, 82 * u, 4 * v);
    p.drawLine(2 * u, 3 * v, 2 * u, 21 * v);
    p.drawLine(3 * u, 4 * v, 3 * u, 14 * v);
    p.drawLine(3 * u, 15 * v, 3 * u, 17 * v);
    p.drawLine(3 * u, 18 * v, 3 * u, 20 * v);
    p.drawLine(2 * u, 21 * v, 98 * u, 21 * v);
    p.drawLine(3 * u, 20 * v, 98 * u, 20 * v);
    p.drawLine(98 * u, 20 * v, 98 * u, 21 * v);
    // Loads from the top band.
    for (int r : {kA, kB, kT, kX, kS, kPC, kMA}) {
        const RegisterModule& m = d_.reg[r];
        lt_draw_bus_arrow(p, k_, m.x + 2 * u, 4 * v, m.y);
    }
    // Outputs onto the bottom band.
    for (int r : {kB, kX, kS, kPC}) {
        const RegisterModule& m = d_.reg[r];
        // The lower line of the box lies at y + 3v + 1, so the arrow starts one pixel below it.
        lt_draw_bus_arrow(p, k_, m.x + u, m.y + 3 * v + 2, 20 * v);
    }
    // A turns left into the edge of the bus above I.
    {
        const int x = d_.reg[kA].x + u, top = d_.reg[kA].y + 3 * v + 2;
        // The left line stops at 14v and the right one at 15v, so the two corners nest and the
        // path keeps its width of v up to the gap in the edge.
        p.drawLine(x, top, x, 14 * v);
        p.drawLine(x + 2 * u, top, x + 2 * u, 15 * v);
        p.drawLine(x, 14 * v, 3 * u + 8, 14 * v);
        p.drawLine(x + 2 * u, 15 * v, 3 * u + 8, 15 * v);
        const QPoint head[] = {
            {3 * u, 14 * v + v / 2}, {3 * u + 10, 14 * v - 4}, {3 * u + 10, 15 * v + 4}};
        // Drawn after the lines to cover their ends, which run 2 pixels into the head: they stop
        // at 3u + 8, its base is at 3u + 10.
        p.drawPolygon(head, 3);
    }
    // I loads from the edge; its op code goes to the control unit.
    {
        const RegisterModule& m = d_.reg[kI];
        p.drawLine(3 * u, 17 * v, m.x - 8, 17 * v);
        p.drawLine(3 * u, 18 * v, m.x - 8, 18 * v);
        const QPoint head[] = {
            {m.x, 17 * v + v / 2}, {m.x - 10, 17 * v - 4}, {m.x - 10, 18 * v + 4}};
        p.drawPolygon(head, 3);
        lt_draw_line_arrow(p, k_, m.x + 2 * u, m.y + 3 * v + 2, 23 * v + v / 2);
    }
    // The ALU: D from the bus, E from T, U into R; flags into mux1, the carry from mux2.
    lt_draw_bus_arrow(p, k_, alu.x() + u, 4 * v, alu.y());
    lt_draw_line_arrow(p, k_, d_.reg[kT].x + 2 * u, d_.reg[kT].y + 3 * v + 2, alu.y());
    lt_draw_line_arrow(p, k_, d_.reg[kR].x + 3 * u / 2, alu.y() + 5 * v, d_.reg[kR].y);
    lt_draw_bus_arrow(p, k_, d_.reg[kR].x + u, d_.reg[kR].y + 3 * v + 2, 20 * v);
    p.drawLine(alu.x() + 12 * u, alu.y() + v, mux1.x() + 2 * u, alu.y() + v);
    lt_draw_line_arrow(p, k_, mux1.x() + 2 * u - u / 2, alu.y() + v, mux1.y());
    lt_draw_line_arrow(p, k_, mux1.x() + 6 * u, 4 * v, mux1.y());
    // mux1 into CC; CC onto the bus and its flags to the control unit.
    const RegisterModule& cc = d_.reg[kCC];
    lt_draw_line_arrow(p, k_, cc.x + 2 * u, mux1.y() + 2 * v, cc.y);
    lt_draw_line_arrow(p, k_, cc.x + 3 * u, cc.y + 2 * v + 1, cc.y + 4 * v);
    lt_draw_bus_arrow(p, k_, cc.x + 2 * u, cc.y + 5 * v + 2, 20 * v);
    p.drawLine(cc.x, cc.y + v, 42 * u, cc.y + v);
    lt_draw_line_arrow(p, k_, 42 * u - u / 2, cc.y + v, 23 * v + v / 2);
    // MA drives the address bus into the memory.
    const RegisterModule& ma = d_.reg[kMA];
    // Nested corners again: the left line turns at 10v and the right one half a v higher, which
    // makes a band half a v wide running to the memory.
    p.drawLine(ma.x + 3 * u, ma.y + 3 * v + 2, ma.x + 3 * u, 10 * v);
    p.drawLine(ma.x + 4 * u, ma.y + 3 * v + 2, ma.x + 4 * u, 10 * v - v / 2);
    p.drawLine(ma.x + 3 * u, 10 * v, mem.x() + 5 * u, 10 * v);
    p.drawLine(ma.x + 4 * u, 10 * v - v / 2, mem.x() + 6 * u, 10 * v - v / 2);
    lt_draw_line_arrow(p, k_, mem.x() + 5 * u, 10 * v - v / 2, mem.y());
    // Memory out onto the bus, bus into the memory.
    lt_draw_line_arrow(p, k_, mem.x() + 3 * u, mem.y() + 8 * v + 8, 20 * v);
    // The end lies above the start, so this arrow points up into the memory while the one before
    // it points down to the bus.
    lt_draw_line_arrow(p, k_, mem.x() + 8 * u, 20 * v, mem.y() + 8 * v + 8);
}

// The order matters: the wiring goes first, so that the filled boxes drawn later cover whatever
// reaches into them. save and restore hand the painter back unchanged, and the caller can go on
// drawing with it.
void DatapathPanel::paint(QPainter& p) const {
    const int u = k_.u, v = k_.v;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    paint_wiring(p);
    p.setPen(QPen(QColor(255, 0, 0), 1, Qt::DotLine));
    p.drawLine(u, 23 * v, 96 * u, 23 * v);
    p.drawLine(82 * u, 23 * v, 82 * u, v);
    lt_draw_label(p, 61 * u / 2 - 4, 9 * v, "D", k_.serif_small);
    lt_draw_label(p, 40 * u + 2, 9 * v, "E", k_.serif_small);
    lt_draw_label(p, 67 * u / 2 - 4, 15 * v + v / 2, "U", k_.serif_small);
    // Compared by address, since a module does not know its own Reg index. The loop variable has
    // to stay a reference; a copy would match neither T nor MA.
    for (const RegisterModule& m : d_.reg)
        paint_register(p, m, &m == &d_.reg[kT] || &m == &d_.reg[kMA]);
    paint_alu(p);
    paint_selectors(p);
    paint_memory(p);
    lt_draw_label(p, u, 2 * v, "Dataväg", k_.serif);
    lt_draw_label(p, 84 * u, 9 * v, QString("Adressbuss (%1)").arg(hex(d_.reg[kMA].value)),
                  k_.serif, Qt::white);
    lt_draw_label(p, 84 * u, 22 * v + 4, QString("Databuss (%1)").arg(hex(d_.bus)), k_.serif,
                  Qt::white);
    lt_draw_label(p, u, 24 * v + 4, "Styrenhet", k_.serif);
    lt_draw_label(p, 42 * u + 3, 19 * v / 2 - 3, "Flaggor", k_.serif_small);
    lt_draw_label(p, 42 * u + 5, 22 * v, "Flaggor", k_.serif_small, Qt::white);
    lt_draw_label(p, 9 * u + 3, 22 * v, "OP-kod", k_.serif_small, Qt::white);
    p.restore();
}

}  // namespace logic::datapath
