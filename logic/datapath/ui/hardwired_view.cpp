/*
 * Shows the TUVA computer with its hardwired control unit: the datapath panel on top, below it one
 * text field per control equation and the state counter. Input goes to the model first, and
 * refresh_view then copies the model back into the controls and marks the changed parts for
 * painting. Refresh and Clock also pass through after_evaluation, which leads the user to an
 * equation that failed. Painting reads the model and does not change it.
 */
#include "logic/datapath/ui/hardwired_view.h"

#include <QCloseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include "logic/datapath/ui/look.h"
#include "logic/datapath/ui/prompts.h"
#include "logic/datapath/view_files.h"

namespace logic::datapath {

namespace {

struct FieldPlace {
    int x, y;  // units
};
// Per equation, in the order of the equations.
constexpr FieldPlace kPlace[HardwiredUnit::kEquations] = {
    {4, 25},  {4, 27},  {4, 29},  {4, 31},  {4, 33},  {4, 35},  {4, 37},  {4, 39},
    {4, 41},  {24, 25}, {24, 29}, {24, 31}, {24, 33}, {24, 35}, {24, 37}, {24, 39},
    {24, 41}, {44, 25}, {44, 27}, {44, 31}, {44, 33}, {44, 35}, {44, 39}, {44, 41},
    {64, 25}, {64, 29}, {64, 31}, {64, 33}, {64, 35}, {64, 39}};

const char* const kFilter = "Fast styrenhet: ekvationer och minne (*.hwt)";
const char* const kExtension = ".hwt";

}  // namespace

HardwiredView::HardwiredView(QWidget* parent)
    : StateFileView(parent, "hwTuva", "TUVA-datorn med fast styrenhet", kCmdLoad, kCmdSave) {
    const Look& k = Look::get();
    const int u = k.u, v = k.v;
    setProperty("accelerators", false);  // the arrow and Delete keys belong to the fields
    model_.prompts = lt_model_prompts();
    // The panel keeps a reference to the datapath inside model_, so the model must outlive the
    // panel.
    panel_ = std::make_unique<DatapathPanel>(this, model_.datapath());
    refresh_ = lt_make_button(this, "Refresh", k.main, 90 * u, 24 * v, 7 * u, 3 * v / 2);
    clock_ = lt_make_button(this, "Clock", k.main, 80 * u, 32 * v - 3, 7 * u, 3 * v / 2);
    reset_ = new QRadioButton(this);
    // Without auto-exclusion a click can switch the mark off as well as on, which toggle_reset
    // relies on.
    reset_->setAutoExclusive(false);
    reset_->setFocusPolicy(Qt::NoFocus);
    reset_->setGeometry(85 * u, 28 * v, 2 * u, v);
    reset_->setObjectName("reset");
    for (int i = 0; i < HardwiredUnit::kEquations; ++i) {
        QLineEdit* f = lt_make_field(this, k.small, kPlace[i].x * u, kPlace[i].y * v, 14 * u, v + 2,
                                     false, "");
        f->setAlignment(Qt::AlignLeft);
        f->setMaxLength(kEquationMax);
        f->setObjectName(QString("eq_") + lt_equation_name(i));
        fields_[i] = f;
        // i is captured by value because the loop variable is gone when the signal arrives.
        // refresh_view sets the texts again, but that sends no textEdited, so there is no loop.
        connect(f, &QLineEdit::textEdited, this, [this, i](const QString& t) {
            model_.set_equation(i, t.toStdString());
            refresh_view(false);
        });
    }
    connect(refresh_, &QPushButton::clicked, this, [this] {
        model_.refresh();
        after_evaluation();
    });
    connect(clock_, &QPushButton::clicked, this, [this] {
        model_.clock();
        after_evaluation();
    });
    connect(reset_, &QRadioButton::clicked, this, [this] {
        model_.toggle_reset();
        refresh_view(false);
    });
    panel_->on_memory_typed = [this](const QString& t) {
        model_.set_memory_text(t.toStdString());
        refresh_view(false);
    };
    panel_->on_scroll = [this](int request, int position) {
        if (model_.scroll_memory(request, position)) refresh_view(false);
    };
    // Replaces the smaller size of 100u by 40v that the panel's constructor gave this same widget.
    resize(111 * u, 45 * v);
    refresh_view(true);
    // Comes last, so that nothing done while building the window counts as a change to be saved.
    model_.modified = false;
}

// failed() is the index of an equation, or negative when there is none. The refresh has to come
// first, since setting a field's text afterwards would drop the selection.
void HardwiredView::after_evaluation() {
    refresh_view(false);
    if (model_.failed() >= 0) {
        QLineEdit* f = fields_[model_.failed()];
        f->setFocus();
        f->selectAll();
    }
}

void HardwiredView::refresh_view(bool whole) {
    panel_->sync();
    refresh_->setEnabled(model_.refresh_enabled());
    clock_->setEnabled(model_.clock_enabled());
    {
        const QSignalBlocker block(reset_);
        // The model decides: the click has already flipped the button's own mark, and this sets it
        // to what toggle_reset made of it.
        reset_->setChecked(model_.reset());
    }
    for (int i = 0; i < HardwiredUnit::kEquations; ++i)
        lt_set_text(fields_[i], QString::fromStdString(model_.equation(i)));
    if (whole) {
        update();
        return;
    }
    // lt_hw_invalidate
    const Look& k = Look::get();
    const int u = k.u, v = k.v;
    panel_->invalidate();
    // The four state dots and the Q text. The next two updates cover the RESET and NF marks at the
    // counter and, in four narrow strips, the signal marks left of the equation columns;
    // paintEvent must keep its marks inside these areas.
    update(100 * u, 31 * v, 15 * u, 11 * v);
    update(89 * u, 55 * v / 2 - v, 2 * u, 5 * v);
    for (int x : {0, 19, 39, 60}) update(x * u, 25 * v, 2 * u, 19 * v);
}

void HardwiredView::paint_counter(QPainter& p) const {
    const Look& k = Look::get();
    const int u = k.u, v = k.v;
    const QFont& f = k.small;
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRect(QPoint(90 * u, 27 * v - 4), QPoint(98 * u, 42 * v)));
    for (int y : {34, 36, 38, 40}) p.drawLine(90 * u, y * v, 98 * u, y * v);
    lt_draw_label(p, 92 * u, 28 * v, "CTR4", f);
    lt_draw_label(p, 91 * u, 29 * v, "3CT=0", f);
    lt_draw_label(p, 91 * u, 30 * v, "M1", f);
    lt_draw_label(p, 91 * u, 31 * v, "M2", f);
    lt_draw_label(p, 92 * u, 32 * v, "C3", f);
    lt_draw_label(p, 92 * u, 33 * v, "2+", f);
    static const char* kLoad[4] = {"1", "1", "0", "0"};
    for (int i = 0; i < 4; ++i) {
        // Rows lie 2v apart from 35.5v, written in halves to stay in integers: i = 1 gives 75v /
        // 2, or 37.5v.
        const int row = (71 + 4 * i) * v / 2;
        lt_draw_label(p, 91 * u, row, "1,3D", f);
        lt_draw_label(p, 88 * u, row, kLoad[i], f);
        lt_draw_label(p, 102 * u, row, QString("q%1").arg(i), f);
        p.drawLine(98 * u, (35 + 2 * i) * v, 101 * u, (35 + 2 * i) * v);
        // Bit i belongs to output qi, with q0 on top: a counter of 6, binary 0110, lights q1 and
        // q2.
        lt_fill_dot(p, 101 * u, (35 + 2 * i) * v, 12,
                    (model_.state_counter() >> i) & 1 ? kColourOne : kColourZero);
    }
    lt_draw_label(p, 79 * u, 29 * v, "RESET", f);
    lt_draw_signal_mark(p, k, 90 * u - u / 2, 57 * v / 2, model_.reset());
    lt_draw_label(p, 85 * u, 31 * v, "NF", f);
    lt_draw_signal_mark(p, k, 90 * u - u / 2, 59 * v / 2, model_.nf());
    // M2 receives NF inverted, so exactly one of the marks at M1 and M2 is lit.
    lt_draw_signal_mark(p, k, 90 * u - u / 2, 61 * v / 2, !model_.nf());
    p.setBrush(Qt::white);
    p.drawEllipse(QRect(90 * u - u / 2 - 8, 61 * v / 2 - 4, 8, 8));  // the inverter of M2
    lt_draw_clock(p, 90 * u, 32 * v - 6, 32 * v - 1, 32 * v + 4, u);
    p.drawLine(87 * u, 32 * v - 1, 90 * u, 32 * v - 1);
    // One hexadecimal digit in upper case: state 10 reads QA.
    lt_draw_label(p, 105 * u, 77 * v / 2,
                  QString("Q%1").arg(model_.state_counter(), 1, 16).toUpper(), k.main);
}

void HardwiredView::paintEvent(QPaintEvent*) {
    const Look& k = Look::get();
    const int u = k.u, v = k.v;
    QPainter p(this);
    panel_->paint(p);
    for (int i = 0; i < HardwiredUnit::kEquations; ++i) {
        const QString name = lt_equation_name(i);
        int px = (kPlace[i].x - 3) * u;
        if (name.size() == 4) px -= u / 2;
        // This replaces the position worked out above, including the shift for four-letter names,
        // so it must stay after that test.
        if (name == "OECC" || name == "OEPC") px = 20 * u;
        const int top = kPlace[i].y * v;
        lt_draw_label(p, px, top + v, name, k.small);
        int mark = px - 3 - k.u / 2;
        // A four-letter name in the first column would fall outside the window: with u = 8, px is
        // 8 - 4 = 4 and the mark 4 - 3 - 4 = -3, so it is moved to 0.
        if (mark < 0) mark = 0;
        lt_draw_signal_mark(p, k, mark, top + v / 2, model_.signal_value(i));
    }
    paint_counter(p);
}

bool HardwiredView::save() {
    // When nothing was saved, modified keeps its value and the caller gets false.
    if (!lt_save_state_file("Spara Tillstånd", kFilter, kExtension, lt_hw_write_state(model_)))
        return false;
    model_.modified = false;
    return true;
}

void HardwiredView::load() {
    std::string text, path;
    if (lt_open_state_file("Läs in tillstånd", kFilter, kExtension, &text, &path)) {
        // A result other than 0 is the number of the line that could not be read, which
        // lt_bad_file reports.
        if (const int line = lt_hw_read_state(model_, text)) lt_bad_file(path, line);
    }
    // Runs after a cancelled dialog or a bad file too, so the window shows whatever the model now
    // holds.
    model_.after_load();
    after_evaluation();
    update();
}

}  // namespace logic::datapath
