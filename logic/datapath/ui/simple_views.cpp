/*
 * Implements two exercise windows, one for bus transfers between registers and one for a 256-byte
 * read/write memory. Each view owns a model, and its controls hand user input to that model and
 * then call refresh(), which copies the model's state back into the widgets. The widgets therefore
 * hold no state of their own that counts, apart from text being typed. paintEvent() draws the
 * surrounding diagram from the same model, so refresh() ends with update(). Positions are
 * multiples of the units u and v from Look.
 */
#include "logic/datapath/ui/simple_views.h"

#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>

#include "logic/datapath/ui/look.h"
#include "logic/datapath/ui/prompts.h"

namespace logic::datapath {

namespace {

QString hex(uint8_t b) { return QString::fromStdString(lt_hex_text(b)); }

}  // namespace

// ---- bus transfer ----

BusTransferView::BusTransferView(QWidget* parent)
    : DatapathView(parent, "MdiView4Child", "Dataöverföring mellan register") {
    const Look& k = Look::get();
    const int u = k.u, v = k.v;
    model_.prompts = lt_model_prompts();
    // Module positions in whole units, scaled by u and v below. The arrows in paintEvent() use
    // matching fixed numbers, so a moved module needs its arrow moved too.
    struct Place {
        int m, x, y;
    };
    const Place places[] = {{M::kModA, 15, 15}, {M::kModB, 30, 15},    {M::kModT, 45, 15},
                            {M::kModR, 60, 15}, {M::kModSource, 8, 5}, {M::kModDisplay, 18, 8}};
    for (const Place& pl : places) {
        RegisterModule& m = model_.module(pl.m);
        m.busy = 1;
        m.x = pl.x * u;
        m.y = pl.y * v;
        const bool source = pl.m == M::kModSource;
        // The field sits inside its module's box, 1.5 u right of and 4/3 v below the corner. The
        // last argument is false for the source field alone, the one the user types into.
        displays_[pl.m] =
            lt_make_field(this, k.main, m.x + 3 * u / 2, m.y + 4 * v / 3, 3 * u, v + 4, !source);
        displays_[pl.m]->setObjectName(QString(m.name).replace(' ', '_'));
        m.busy = 0;
    }
    // textEdited fires for typing but not for setText(), so writing the field from refresh()
    // cannot come back here. The plain refresh() also leaves the source field alone while the user
    // is typing in it.
    connect(displays_[M::kModSource], &QLineEdit::textEdited, this, [this](const QString& t) {
        model_.set_source_text(t.toStdString());
        refresh();
    });
    for (int i = 0; i < M::kBoxCount; ++i) {
        // The boxes stand 4 u apart from 38 u, so box 2 is at 46 u. The heading string drawn in
        // paintEvent() is spaced to match.
        current_[i] = lt_make_box(this, (38 + 4 * i) * u, 8 * v, 30 * u / 20, v);
        previous_[i] = lt_make_box(this, (38 + 4 * i) * u, 13 * v / 2, 30 * u / 20, v);
        // The third state is needed to show kGreyed in refresh().
        previous_[i]->setTristate(true);
        // Lets mouse clicks pass through, since this row displays the model's earlier state and is
        // not an input.
        previous_[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
        current_[i]->setObjectName(QString("current%1").arg(i));
        // Qt has already flipped the box when this runs. The model decides what the click means,
        // and refresh() then sets the box to the model's answer.
        connect(current_[i], &QCheckBox::clicked, this, [this, i] {
            model_.click_box(i);
            refresh();
        });
    }
    clock_ = lt_make_button(this, "Klockpuls", k.main, 58 * u, 19 * v / 2, 14 * u, 2 * v);
    reset_ = lt_make_button(this, "Återställ", k.main, 38 * u, 19 * v / 2, 14 * u, 2 * v);
    connect(clock_, &QPushButton::clicked, this, [this] {
        model_.clock();
        refresh();
    });
    connect(reset_, &QPushButton::clicked, this, [this] {
        model_.reset();
        // Reset may change the source value as well, so here the source field must be rewritten
        // too.
        refresh(true);
    });
    resize(76 * u, 25 * v);
    refresh();
}

void BusTransferView::refresh(bool source) {
    for (int i = 0; i < M::kBoxCount; ++i) {
        // Keeps the boxes from sending signals while they are set from the model.
        const QSignalBlocker b1(current_[i]), b2(previous_[i]);
        current_[i]->setChecked(model_.current(i));
        const uint8_t prev = model_.previous(i);
        // kGreyed must be tested first, because it would otherwise fall under the nonzero values
        // shown as checked.
        previous_[i]->setCheckState(prev == M::kGreyed ? Qt::PartiallyChecked
                                                       : (prev ? Qt::Checked : Qt::Unchecked));
    }
    for (int m : {M::kModA, M::kModB, M::kModT, M::kModR})
        lt_set_text(displays_[m], hex(model_.module(m).value));
    if (source) lt_set_text(displays_[M::kModSource], hex(model_.module(M::kModSource).value));
    lt_set_text(displays_[M::kModDisplay], QString::fromStdString(model_.display_text()));
    update();
}

void BusTransferView::paintEvent(QPaintEvent*) {
    const Look& k = Look::get();
    const int u = k.u, v = k.v;
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    lt_draw_bus_arrow(p, k, 10 * u, 10 * v, 12 * v);
    p.setBrush(Qt::NoBrush);
    // The bus is the band between this outer rectangle and the inner lines: 1 v high at the top
    // and bottom, 2 u wide at the left.
    p.drawRect(QRect(QPoint(8 * u, 12 * v), QPoint(70 * u, 23 * v)));
    p.drawLine(10 * u, 13 * v, 70 * u, 13 * v);
    p.drawLine(10 * u, 22 * v, 70 * u, 22 * v);
    p.drawLine(10 * u, 13 * v, 10 * u, 22 * v);
    p.setBrush(Qt::white);
    // Each x is a register's left edge plus 2 u (15, 30, 45 and 60 in the constructor). The first
    // arrow leads from the bus down to the register, the second from the register to the lower
    // bus.
    for (int x : {17, 32, 47, 62}) {
        lt_draw_bus_arrow(p, k, x * u, 13 * v, 15 * v);
        lt_draw_bus_arrow(p, k, x * u, 20 * v, 22 * v);
    }
    for (int m = 0; m < M::kModCount; ++m)
        lt_draw_view_module(p, k, model_.module(m), model_.drivers() != 0, model_.bus());
    lt_draw_label(p, 37 * u, 6 * v, "OES OEA OEB OET OER LDA LDB LDT LDR", k.main);
    lt_draw_label(p, 27 * u, 15 * v / 2, "Föregående", k.main);
    lt_draw_label(p, 29 * u, 9 * v, "Aktuellt", k.main);
}

// ---- read/write memory ----

RwmView::RwmView(QWidget* parent)
    : DatapathView(parent, "MdiView11Child", "Läs- och skrivbart minne (RWM)") {
    const Look& k = Look::get();
    const int u = k.u, v = k.v;
    model_.prompts = lt_model_prompts();
    // Top left corner of the cell grid. The other controls and the drawing in paintEvent() are
    // placed relative to it, so the whole picture moves with this point.
    origin_ = QPoint(20 * u, 8 * v);
    const int x0 = origin_.x(), y0 = origin_.y();
    // Gives the fields that take input a pink background and blue text; data_out_ keeps its normal
    // colours.
    auto editable = [](QLineEdit* e) {
        QPalette pal = e->palette();
        pal.setColor(QPalette::Base, QColor(255, 190, 190));
        pal.setColor(QPalette::Text, QColor(0, 0, 255));
        e->setPalette(pal);
    };
    // Sixteen cells to a row, 3 u wide and 1.5 v apart. Cell 37 is in column 5 of row 2, at x0 +
    // 15 u and y0 + 3 v.
    for (int n = 0; n < 256; ++n) {
        QLineEdit* c = lt_make_field(this, k.small, x0 + 3 * u * (n % 16),
                                     y0 + 3 * v * (n / 16) / 2, 3 * u, v + 4, false, "AA");
        c->setObjectName(QString("cell%1").arg(n));
        editable(c);
        // The filter sees arrow keys before the line edit does, which would otherwise use Left and
        // Right for its text cursor.
        c->installEventFilter(this);
        cells_[n] = c;
        connect(c, &QLineEdit::textEdited, this, [this, n](const QString& t) {
            model_.set_cell(n, t.toStdString());
            refresh();
        });
    }
    address_ = lt_make_field(this, k.small, x0 + 22 * u, y0 - 6 * v, 3 * u, v + 4, false);
    data_in_ = lt_make_field(this, k.small, x0 + 24 * u, y0 + 28 * v, 3 * u, v + 4, false);
    data_out_ =
        lt_make_field(this, k.small, x0 + 27 * u / 2, y0 + 28 * v, 3 * u, v + 4, true, "FF");
    address_->setObjectName("address");
    data_in_->setObjectName("data_in");
    data_out_->setObjectName("data_out");
    editable(address_);
    editable(data_in_);
    connect(address_, &QLineEdit::textEdited, this, [this](const QString& t) {
        model_.set_address_text(t.toStdString());
        refresh();
    });
    connect(data_in_, &QLineEdit::textEdited, this, [this](const QString& t) {
        model_.set_data_in_text(t.toStdString());
        refresh();
    });
    clock_ = lt_make_button(this, "Clock", k.main, x0 - 37 * u / 2, y0 - 3 * v / 2 + 4, 7 * u,
                            3 * v / 2);
    connect(clock_, &QPushButton::clicked, this, [this] {
        // clock() returns the number of the cell it wrote, or a negative number when there is none
        // to show. refresh() runs before the selection is made, so that the selection covers the
        // new text.
        const int written = model_.clock();
        refresh();
        if (written >= 0) {
            cells_[written]->setFocus();
            cells_[written]->selectAll();
        }
    });
    mem_w_ = new QRadioButton(this);
    mem_r_ = new QRadioButton(this);
    for (QRadioButton* b : {mem_w_, mem_r_}) {
        // Radio buttons with the same parent exclude each other by default, and a checked one
        // cannot be clicked off. Here MEM_W and MEM_R are independent switches, each toggled by
        // its own click.
        b->setAutoExclusive(false);
        // Without focus of their own, the buttons leave it in the cell being edited, so the arrow
        // keys go on working there.
        b->setFocusPolicy(Qt::NoFocus);
    }
    mem_w_->setGeometry(x0 - 29 * u / 2, y0 + v, 2 * u, v);
    mem_r_->setGeometry(x0 - 29 * u / 2, y0 + 3 * v, 2 * u, v);
    connect(mem_w_, &QRadioButton::clicked, this, [this] {
        model_.toggle_mem_w();
        refresh();
    });
    connect(mem_r_, &QRadioButton::clicked, this, [this] {
        model_.toggle_mem_r();
        refresh();
    });
    resize(84 * u, 44 * v);
    refresh();
}

// Rewrites all 256 cells, including one being typed in, so a cell shows what the model returns for
// it. The address and data-in fields are left alone, since they are input and their text belongs
// to the user.
void RwmView::refresh() {
    for (int n = 0; n < 256; ++n) lt_set_text(cells_[n], QString::fromStdString(model_.cell(n)));
    lt_set_text(data_out_, QString::fromStdString(model_.data_out_text()));
    const QSignalBlocker b1(mem_w_), b2(mem_r_);
    mem_w_->setChecked(model_.mem_w());
    mem_r_->setChecked(model_.mem_r());
    update();
}

int RwmView::focused_cell() const {
    for (int n = 0; n < 256; ++n)
        if (cells_[n]->hasFocus()) return n;
    return -1;
}

// False means the command was not used: either no cell has the focus or move() gives no target
// from this cell. After a move the whole cell is selected, so typing replaces the old value.
bool RwmView::on_command(int id) {
    const int from = focused_cell();
    if (from < 0) return false;
    const int to = RwmModel::move(from, id);
    if (to < 0) return false;
    cells_[to]->setFocus();
    cells_[to]->selectAll();
    return true;
}

bool RwmView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        static const struct {
            int key, command;
        } kKeys[] = {{Qt::Key_Down, RwmModel::kCmdDown},
                     {Qt::Key_Up, RwmModel::kCmdUp},
                     {Qt::Key_Right, RwmModel::kCmdRight},
                     {Qt::Key_Left, RwmModel::kCmdLeft}};
        const int key = static_cast<QKeyEvent*>(event)->key();
        // An arrow key that moves the focus is consumed here. When on_command() returns false the
        // key goes on to the line edit as usual.
        for (const auto& kk : kKeys)
            if (key == kk.key) return on_command(kk.command);
    }
    return DatapathView::eventFilter(watched, event);
}

void RwmView::paintEvent(QPaintEvent*) {
    const Look& k = Look::get();
    const int u = k.u, v = k.v, x0 = origin_.x(), y0 = origin_.y();
    QPainter p(this);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(x0 - 6 * u, y0 - 2 * v), QPoint(x0 + 51 * u, y0 + 26 * v)));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    lt_draw_bus_arrow(p, k, x0 + 45 * u / 2, y0 - 5 * v + v + 4, y0 - 2 * v);
    lt_draw_label(p, x0 + 14 * u, y0 - 5 * v, "ADDRESS", k.main);
    // The last argument of lt_draw_bit_lines() ends up true just when MEM_R is on and the data is
    // not valid. With MEM_R off the lines are drawn for FF and the flag is false, whatever
    // data_valid() says.
    const bool undefined = !model_.mem_r() || !model_.data_valid();
    lt_draw_bit_lines(p, k, x0 + 12 * u, y0 + 24 * v, y0 + 26 * v,
                      model_.mem_r() ? model_.data() : 0xFF, undefined && model_.mem_r());
    lt_draw_signal_bar(p, k, x0 + 12 * u, y0 + 26 * v, model_.mem_r());
    p.setPen(QPen(Qt::black, 2));
    lt_draw_bus_arrow(p, k, x0 + 14 * u, y0 + 53 * v / 2, y0 + 28 * v);
    p.setPen(QPen(Qt::black, 1));
    lt_draw_label(p, x0 + 5 * u, y0 + 29 * v, "DATA OUT", k.main);
    // Drawn upwards, from 28 v to 26 v, because this data goes into the memory.
    lt_draw_bus_arrow(p, k, x0 + 49 * u / 2, y0 + 28 * v, y0 + 26 * v);
    lt_draw_label(p, x0 + 27 * u, y0 + 29 * v, "DATA IN", k.main);
    p.drawLine(x0 - 12 * u, y0 - v / 2, x0 - 6 * u, y0 - v / 2);
    lt_draw_label(p, x0 - 5 * u, y0, "CP", k.main);
    lt_draw_clock(p, x0 - 6 * u, y0 - v / 2 - 6, y0 - v / 2, y0 - v / 2 + 6, u);
    lt_draw_label(p, x0 - 12 * u, y0 + 2 * v, "MEM_W", k.main);
    lt_draw_signal_mark(p, k, x0 - 6 * u, y0 + 3 * v / 2, model_.mem_w());
    lt_draw_label(p, x0 - 11 * u / 2, y0 + 2 * v, "WRITE", k.small);
    lt_draw_label(p, x0 - 12 * u, y0 + 4 * v, "MEM_R", k.main);
    lt_draw_signal_mark(p, k, x0 - 6 * u, y0 + 7 * v / 2, model_.mem_r());
    lt_draw_label(p, x0 - 11 * u / 2, y0 + 4 * v, "READ", k.small);
}

}  // namespace logic::datapath
