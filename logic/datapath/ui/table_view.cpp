/*
 * Implements the data path window, in a simple variant and one with memory, where a table of
 * control signals drives registers and an ALU. Edits in the table and the clock buttons change the
 * model, after which refresh() copies its registers, ALU values, memory byte and table rows back
 * into the widgets. refresh() must block signals while doing so, because the check boxes and the
 * scroll bar report programmed changes too. paintEvent() draws the bus, modules and table grid
 * around the widgets, using the same unit positions. save() and load() move the model's state to
 * and from a file and clear its modified flag when they succeed.
 */
#include "logic/datapath/ui/table_view.h"

#include <QCloseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include "logic/datapath/ui/look.h"
#include "logic/datapath/ui/prompts.h"
#include "logic/datapath/view_files.h"

namespace logic::datapath {

namespace {

// Left edges of the columns in units (-1: the view has no such column).
constexpr int kSimpleX[ControlTableModel::kColumnCount] = {49, 52, 55, 58, 63, 66, 69, -1, 72,
                                                           76, 81, 84, 87, 90, -1, -1, 94, -1};
// Index order is not left-to-right order here. Column 9 stands at 86 under "Cin", to the right of
// columns 10 to 13, while 14 and 15 stand at 72 and 74 under the memory signals. The header
// strings and separators in paintEvent() must agree with these numbers.
constexpr int kRwmX[ControlTableModel::kColumnCount] = {52, 54, 56, 58, 61, 63, 65, -1, 69,
                                                        86, 77, 79, 81, 83, 72, 74, 90, 94};

QString hex(uint8_t b) { return QString::fromStdString(lt_hex_text(b)); }

}  // namespace

// The base class is constructed before model_, so its name, title and file commands are chosen
// from the parameter and not from model_.variant().
TableView::TableView(M::Variant variant, QWidget* parent)
    : StateFileView(parent, variant == M::kSimple ? "MdiView12Child" : "MdiView3Child",
                    variant == M::kSimple ? "Enkel Dataväg" : "Dataväg med RWM",
                    (variant == M::kSimple ? kSimpleFile : kRwmFile).load_command,
                    (variant == M::kSimple ? kSimpleFile : kRwmFile).save_command),
      model_(variant) {
    const Look& k = Look::get();
    const int u = k.u, v = k.v;
    const bool mem = variant == M::kWithMemory;
    model_.prompts = lt_model_prompts();

    struct Place {
        int m, x2, y2;  // half units
    };
    // Half units allow positions such as 59, which is 29.5 u. The product is formed before the
    // division by 2, so just the final pixel is rounded down.
    const Place places[] = {{M::kModSource, 18, 6},   {M::kModDisplay, 68, 10}, {M::kModA, 18, 24},
                            {M::kModB, 38, 24},       {M::kModT, 68, 24},       {M::kModR, 59, 52},
                            {M::kModSource2, 106, 44}};
    for (const Place& pl : places) {
        // The second source feeds the memory address and has no place in the simple variant.
        // refresh() and paintEvent() skip modules whose displays_ entry is null.
        if (pl.m == M::kModSource2 && !mem) continue;
        RegisterModule& m = model_.module(pl.m);
        m.busy = 1;
        m.x = pl.x2 * u / 2;
        m.y = pl.y2 * v / 2;
        displays_[pl.m] =
            lt_make_field(this, k.main, m.x + 3 * u / 2, m.y + 4 * v / 3, 3 * u, v + 4, true);
        displays_[pl.m]->setObjectName(QString(m.name).replace(' ', '_'));
        m.busy = 0;
    }
    // Reference corner of the ALU; its fields, outline and arrows are offset from it.
    alu_ = QPoint(26 * u, 18 * v);
    operand_a_ = lt_make_field(this, k.main, alu_.x() + 5, alu_.y() + v, 3 * u, v + 4, true);
    operand_b_ =
        lt_make_field(this, k.main, alu_.x() + 10 * u - 5, alu_.y() + v, 3 * u, v + 4, true);
    result_ = lt_make_field(this, k.main, alu_.x() + 5 * u, alu_.y() + 6 * v, 3 * u, v + 4, true);
    operand_a_->setObjectName("operand_a");
    result_->setObjectName("result");
    if (mem) {
        mem_ = QPoint(103 * u / 2, 26 * v);
        memory_ =
            lt_make_field(this, k.small, mem_.x() + 3 * u, mem_.y() + 2 * v, 3 * u, v + 4, true);
        memory_->setObjectName("memory_field");
        scroll_ = new QScrollBar(Qt::Vertical, this);
        scroll_->setObjectName("memory_scroll");
        scroll_->setGeometry(mem_.x() + 13 * u / 2, mem_.y() + v, 3 * u / 4, 4 * v);
        // One scroll step per memory address, and 16 addresses per page.
        scroll_->setRange(0, 255);
        scroll_->setPageStep(16);
        // A drag, a click and a key press all arrive here as the new value, so each is passed on
        // as a thumb position. The window is refreshed when scroll_memory() returns true.
        connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
            if (model_.scroll_memory(kThumbPosition, value)) refresh();
        });
    }
    const int* xs = mem ? kRwmX : kSimpleX;
    // Table rows count from 1 in the model, while boxes_ and fields_ count from 0, hence r - 1.
    // Row 1 lies at 7 v, just below the two header lines.
    for (int r = 1; r <= M::kRows; ++r) {
        for (int c = 0; c < M::kBoxColumns; ++c) {
            // A column the variant lacks gets no widget, so refresh() has to test each pointer.
            if (xs[c] < 0) continue;
            QCheckBox* b = lt_make_box(this, xs[c] * u, (6 + r) * v, 30 * u / 20, v);
            b->setObjectName(QString("row%1_%2").arg(r).arg(c));
            boxes_[r - 1][c] = b;
            // toggled also fires on setChecked() from code, which is why refresh() blocks the
            // box's signals before setting it.
            connect(b, &QCheckBox::toggled, this, [this, r, c](bool on) {
                model_.set_box(r, c, on);
                refresh();
            });
        }
        for (int c : {M::kColSource, M::kColAddress}) {
            if (xs[c] < 0) continue;
            QLineEdit* f =
                lt_make_field(this, k.small, xs[c] * u, (6 + r) * v, 3 * u + 4, v + 2, false);
            f->setObjectName(QString("row%1_%2").arg(r).arg(c));
            // c - kColSource must give 0 for the source and 1 for the address, the order of
            // row.field[] that refresh() reads.
            fields_[r - 1][c - M::kColSource] = f;
            connect(f, &QLineEdit::textEdited, this, [this, r, c, f](const QString& t) {
                model_.set_field(r, c, t.toStdString());
                uint8_t byte;
                // In the row of the current step, text that does not parse as a hex byte is
                // selected, so the next key replaces it. Other rows may hold unfinished text
                // without this.
                if (r == model_.step() && lt_get_hex_byte(t.toStdString(), &byte) < 0) {
                    f->setFocus();
                    f->selectAll();
                }
                model_.modified = true;  // a field of any row is part of the saved table
                refresh();
            });
        }
    }
    cp1_ = lt_make_button(this, "CP=1", k.main, 49 * u, 2 * v, 14 * u, 2 * v);
    clock_ = lt_make_button(this, "Klockpuls", k.main, 65 * u, 2 * v, 14 * u, 2 * v);
    reset_ = lt_make_button(this, "Återställ Reg.", k.small, 81 * u, 2 * v, 14 * u, 2 * v);
    connect(cp1_, &QPushButton::clicked, this, [this] {
        model_.cp1();
        refresh();
    });
    connect(clock_, &QPushButton::clicked, this, [this] {
        model_.clock();
        refresh();
    });
    connect(reset_, &QPushButton::clicked, this, [this] {
        model_.reset_registers();
        refresh();
    });
    resize(108 * u, (mem ? 40 : 38) * v);
    // Computes the derived values before they are first shown. The modified flag is cleared
    // afterwards, so that a newly opened window does not count as changed whatever the setup did
    // to it.
    model_.evaluate();
    model_.modified = false;
    refresh();
}

// Copies the whole model into the widgets and asks for a repaint. Handlers call it after changing
// the model, so it must not trigger them again.
void TableView::refresh() {
    for (int m = 0; m < M::kModCount; ++m) {
        if (!displays_[m]) continue;
        lt_set_text(displays_[m], m == M::kModDisplay
                                      ? QString::fromStdString(model_.display_text())
                                      : hex(model_.module(m).value));
    }
    lt_set_text(operand_a_, hex(model_.alu().operand_a));
    lt_set_text(operand_b_, hex(model_.alu().operand_b));
    lt_set_text(result_, hex(model_.alu().result));
    // memory_ and scroll_ are created together, so this test covers both.
    if (memory_) {
        lt_set_text(memory_, hex(model_.memory(model_.view_address())));
        // Without the block, setValue() would emit valueChanged and run scroll_memory() and
        // refresh() again from inside this refresh.
        const QSignalBlocker block(scroll_);
        scroll_->setValue(model_.view_address());
    }
    for (int r = 1; r <= M::kRows; ++r) {
        const M::Row& row = model_.row(r);
        for (int c = 0; c < M::kBoxColumns; ++c) {
            QCheckBox* b = boxes_[r - 1][c];
            // Boxes that already agree are left untouched. For the others the block is essential:
            // toggled would otherwise call set_box() and start a nested refresh() halfway through
            // the table.
            if (b && b->isChecked() != row.box[c]) {
                const QSignalBlocker block(b);
                b->setChecked(row.box[c]);
            }
        }
        for (int i = 0; i < 2; ++i)
            if (fields_[r - 1][i])
                lt_set_text(fields_[r - 1][i], QString::fromStdString(row.field[i]));
    }
    update();
}

void TableView::paint_alu(QPainter& p) const {
    const Look& k = Look::get();
    const int u = k.u, v = k.v, x = alu_.x(), y = alu_.y();
    // Clockwise from the lower left corner. The third to fifth points form the notch between the
    // two operand inputs, which reaches down to y + 2 v; drawPolygon() closes the shape.
    const QPoint outline[] = {{x + 5 * u, y + 7 * v + v / 5}, {x - u, y + v},
                              {x + 11 * u / 2, y + v},        {x + 13 * u / 2, y + 2 * v},
                              {x + 15 * u / 2, y + v},        {x + 14 * u, y + v},
                              {x + 8 * u, y + 7 * v + v / 5}};
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(outline, 7);
    lt_draw_label(p, x + 5 * u, y + 9 * v / 2, "ALU", k.main);
    const M::Alu& a = model_.alu();
    static const char* kDigits[4] = {"3", "2", "1", "0"};
    lt_draw_label(p, x - 5 * u / 2 - 2 * u, y + 2 * v, "f", k.small);
    // The function bits run upwards: i = 0 is bit 3 on the lowest row, y + 6 v, and i = 3 is bit 0
    // at y + 3 v. With f = 8, just the lowest mark is set.
    for (int i = 0; i < 4; ++i) {
        const int row = y + (6 - i) * v;
        lt_draw_label(p, x - 5 * u / 2 - 2 * u, row, kDigits[i], k.small);
        lt_draw_signal_mark(p, k, x - u - 2 * u, row - v / 2, (a.f >> (3 - i)) & 1);
    }
    lt_draw_label(p, x - 3 * u / 2 - 3 * u, y + 7 * v + v, "Cin", k.small);
    lt_draw_signal_mark(p, k, x + 3 * u / 2 - 2 * u, y + 13 * v / 2 + v, a.cin);
    lt_draw_label(p, x + 15 * u, y + 2 * v, "FLAGS", k.small);
    static const char* kFlags[4] = {"N", "Z", "V", "C"};
    // The flags run downwards from bit 3 (N) to bit 0 (C). With flags = 4, just Z is marked, at y
    // + 4 v.
    for (int i = 0; i < 4; ++i) {
        const int row = y + (3 + i) * v;
        lt_draw_label(p, x + 15 * u, row, kFlags[i], k.small);
        lt_draw_signal_mark(p, k, x + 29 * u / 2 - u, row - v / 2, (a.flags >> (3 - i)) & 1);
    }
}

void TableView::paint_memory(QPainter& p) const {
    const Look& k = Look::get();
    const int u = k.u, v = k.v, x = mem_.x(), y = mem_.y();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(x, y, 9 * u, 6 * v);
    lt_draw_clock(p, x, y + 3, y + 7, y + 11, u);
    lt_draw_label(p, x - 2 * u - 2, y + v - 2, "CP", k.serif_small);
    p.drawLine(x - 5, y + v / 2 - 1, x, y + v / 2 - 1);
    lt_draw_label(p, x + 2 * u - 2, y + v - 2, "ADDRESS", k.small);
    lt_draw_label(p, x + 4, y + 2 * v - 2, "MEMORY", k.small);
    lt_draw_label(p, x + 2 * u + 2, y + 4 * v + v / 2, "DATA", k.small);
    lt_draw_label(p, x + u, y + 6 * v - 2, "OUT", k.small);
    lt_draw_label(p, x + 7 * u, y + 6 * v - 2, "IN", k.small);
    lt_draw_label(p, x - 5 * u - 2, y + 3 * v - 2, "MEM_W", k.small);
    lt_draw_label(p, x - 5 * u - 2, y + 6 * v - 2, "MEM_R", k.small);
    lt_draw_signal_mark(p, k, x - k.u / 2, y + 5 * v / 2, model_.mw());
    lt_draw_signal_mark(p, k, x - k.u / 2, y + 11 * v / 2, model_.mr());
    lt_draw_label(p, x + u, y + 3 * v - 2 + v / 2, hex(model_.view_address()), k.small);
    // Shows the byte at the viewed address even when MEM_R is off; the state of MEM_R itself is
    // passed to the signal bar below.
    lt_draw_bit_lines(p, k, x, y + 6 * v, y + 7 * v, model_.memory(model_.view_address()), false);
    lt_draw_signal_bar(p, k, x, y + 15 * v / 2, model_.mr());
}

// Later drawing covers earlier drawing, so the bus and its white arrows come first, then the
// modules, ALU and memory, and last the control table.
void TableView::paintEvent(QPaintEvent*) {
    const Look& k = Look::get();
    const int u = k.u, v = k.v;
    const bool mem = model_.variant() == M::kWithMemory;
    QPainter p(this);
    // The bus: along the top and down the left edge, closed along the bottom.
    p.setPen(QPen(Qt::black, 1));
    // The lower bus runs on to 62 u in the memory variant, to pass under the memory block, whose
    // left edge is at 51.5 u.
    const int right = mem ? 62 * u : 40 * u;
    p.drawLine(3 * u, 9 * v, 40 * u, 9 * v);
    p.drawLine(4 * u, 10 * v, 40 * u, 10 * v);
    p.drawLine(40 * u, 9 * v, 40 * u, 10 * v);
    p.drawLine(3 * u, 9 * v, 3 * u, 37 * v);
    p.drawLine(4 * u, 10 * v, 4 * u, 36 * v);
    p.drawLine(3 * u, 37 * v, right, 37 * v);
    p.drawLine(4 * u, 36 * v, right, 36 * v);
    p.drawLine(right, 36 * v, right, 37 * v);
    p.setBrush(Qt::white);
    const RegisterModule& src = model_.module(M::kModSource);
    lt_draw_bus_arrow(p, k, src.x + u, src.y + 5 * v, 9 * v);
    // These three registers are loaded from the upper bus.
    for (int m : {M::kModA, M::kModB, M::kModT}) {
        const RegisterModule& r = model_.module(m);
        lt_draw_bus_arrow(p, k, r.x + 2 * u, 10 * v, r.y);
    }
    // A and B can also drive the lower bus. T is left out because its output goes to the ALU,
    // drawn below.
    for (int m : {M::kModA, M::kModB}) {
        const RegisterModule& r = model_.module(m);
        lt_draw_bus_arrow(p, k, r.x + 2 * u, r.y + 5 * v, 36 * v);
    }
    // The left ALU operand comes straight from the upper bus, the right one from T. The result
    // goes down through R to the lower bus.
    lt_draw_bus_arrow(p, k, alu_.x() + u, 10 * v, alu_.y() + v);
    const RegisterModule& t = model_.module(M::kModT);
    lt_draw_bus_arrow(p, k, t.x + 2 * u, t.y + 3 * v, alu_.y() + v);
    const RegisterModule& r = model_.module(M::kModR);
    lt_draw_bus_arrow(p, k, r.x + 2 * u, alu_.y() + 7 * v + v / 5, r.y);
    lt_draw_bus_arrow(p, k, r.x + 2 * u, r.y + 5 * v, 36 * v);
    if (mem) {
        const RegisterModule& s2 = model_.module(M::kModSource2);
        // The second source supplies the address from above. The next arrow takes memory data down
        // to the bus, and the last one runs upwards to bring bus data in.
        lt_draw_bus_arrow(p, k, s2.x + 2 * u, s2.y + 3 * v, mem_.y());
        lt_draw_bus_arrow(p, k, mem_.x() + u, mem_.y() + 8 * v, 36 * v);
        lt_draw_bus_arrow(p, k, mem_.x() + 6 * u, 36 * v, mem_.y() + 6 * v);
    }
    for (int m = 0; m < M::kModCount; ++m) {
        if (!displays_[m]) continue;
        lt_draw_view_module(p, k, model_.module(m), model_.driven(), model_.bus());
    }
    paint_alu(p);
    if (mem) paint_memory(p);

    // The control table.
    const int tx = mem ? 49 * u : 45 * u;
    const int right_edge = 98 * u;
    for (int row = 1; row <= M::kRows; ++row) {
        const int bottom = (7 + row) * v;
        // The band for the current step is filled before the row number and the grid lines, which
        // would otherwise be hidden. For step 3 it covers 9 v to 10 v.
        if (row == model_.step()) p.fillRect(QRect(tx, bottom - v, right_edge - tx, v), kColourRow);
        lt_draw_label(p, tx, bottom, QString::number(row), k.main);
    }
    lt_draw_label(p, tx, 6 * v,
                  mem ? "CP   OE         LD     Mem  ALU funkt.   SrcVal"
                      : "CP      OE            LD       C    ALU funkt.",
                  k.main);
    lt_draw_label(p, tx, 7 * v,
                  mem ? "   S1A B R  A B T   R  R W  3 2 1 0  Cin  1   2"
                      : "    S  A  B  R    A  B  T  R   in   3  2  1  0   Src",
                  k.main);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    // The bottom edge is fixed at 18 v, while the rows end at (7 + kRows) v, so another number of
    // rows means changing this frame and the separators as well.
    p.drawRect(QRect(QPoint(tx - 2, 5 * v), QPoint(right_edge, 18 * v + 2)));
    p.drawLine(tx - 2, 7 * v + 2, right_edge, 7 * v + 2);
    // Each separator lies in a gap between column groups, or just left of the first column. In the
    // memory variant, 60 falls between the columns at 58 and 61, so these lists have to follow
    // kSimpleX and kRwmX.
    const QList<int> seps =
        mem ? QList<int>{51, 60, 71, 76, 85, 89} : QList<int>{48, 61, 75, 79, 93};
    // the group names of the memory view's first header line start on the separators
    const int sep_top = mem ? 6 * v : 5 * v;
    for (int s : seps) p.drawLine(s * u, sep_top, s * u, 18 * v + 2);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    // Dotted lines separate neighbouring rows; the last row needs none because the frame closes
    // it.
    for (int row = 1; row < M::kRows; ++row)
        p.drawLine(tx - 2, (7 + row) * v, right_edge, (7 + row) * v);
}

// Returns true once the file is written. After a cancel or a write error the modified flag stays
// as it was, so the changes still count as unsaved.
bool TableView::save() {
    const ViewFileKind& kind = lt_view_file_kind(model_);
    if (!lt_save_state_file("Spara Tillstånd", kind.filter, kind.extension,
                            lt_write_table_state(model_)))
        return false;
    model_.modified = false;
    return true;
}

void TableView::load() {
    const ViewFileKind& kind = lt_view_file_kind(model_);
    std::string text, path;
    if (!lt_open_state_file("Läs in tillstånd", kind.filter, kind.extension, &text, &path)) return;
    // A nonzero result is the number of the faulty line, passed on to the error box. That path
    // returns without recomputing, redrawing or clearing the modified flag.
    if (const int line = lt_read_table_state(model_, text)) {
        lt_bad_file(path, line);
        return;
    }
    // The values derived from the loaded state must be recomputed before refresh() shows them. The
    // flag is cleared after that, since the window now matches the file.
    model_.evaluate();
    model_.modified = false;
    refresh();
}

}  // namespace logic::datapath
