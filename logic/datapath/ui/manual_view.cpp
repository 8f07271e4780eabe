/*
 * Runs a datapath from a grid of check boxes, one row for each step and one column for each
 * control signal. A click or a typed memory text goes to the model first, and refresh then copies
 * the model back into the panel and the boxes, so the model holds the truth and the widgets mirror
 * it. Saving writes the model as text; loading reads it back, evaluates it and refreshes. The
 * modified flag is cleared as the last step of set-up, load and save.
 */
#include "logic/datapath/ui/manual_view.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QSignalBlocker>
#include <algorithm>

#include "logic/datapath/ui/prompts.h"
#include "logic/datapath/view_files.h"

namespace logic::datapath {

namespace {

// Left edges of the columns in units.
constexpr int kColumnX[ManualControlModel::kColumns] = {4,  6,  8,  10, 12, 14, 22, 16, 18, 20,
                                                        25, 27, 29, 31, 35, 37, 33, 40, 42, 45,
                                                        47, 49, 52, 54, 57, 60, 62, 64, 66};
// The name over each column, drawn on its own so that neighbours do not run together.
constexpr const char* kColumnName[ManualControlModel::kColumns] = {
    "A",  "B",  "T",  "R",  "X", "CC", "I", "S",  "PC", "MA", "A", "B", "R", "X", "S",
    "PC", "CC", "MR", "MW", "2", "1",  "0", "In", "De", "In", "3", "2", "1", "0"};
// The groups of columns, each name centred over its columns.
struct ColumnGroup {
    const char* name;
    // Both are column indexes, and last is included in the group.
    int first, last;
};
constexpr ColumnGroup kColumnGroup[] = {{"LD", 0, 9},       {"OE", 10, 16}, {"Mem", 17, 18},
                                        {"g", 19, 21},      {"S", 22, 23},  {"PC", 24, 24},
                                        {"ALUfunk", 25, 28}};

}  // namespace

ManualView::ManualView(QWidget* parent)
    : StateFileView(parent, "MdiView6Child", "Dataväg med manuell styrenhet", kCmdLoad, kCmdSave) {
    const Look& k = Look::get();
    const int u = k.u, v = k.v;
    model_.prompts = lt_model_prompts();
    panel_ = std::make_unique<DatapathPanel>(this, model_.datapath());
    cp1_ = lt_make_button(this, "CP=1", k.main, 72 * u, 29 * v, 14 * u, 2 * v);
    clock_ = lt_make_button(this, "Klockpuls", k.main, 72 * u, 25 * v, 14 * u, 2 * v);
    reset_ = lt_make_button(this, "Nollställ Reg.", k.small, 72 * u, 33 * v, 14 * u, 2 * v);
    // Rows count from 1 in the model and in the captured r, but from 0 in boxes_. Row 1 lies
    // between 27v and 28v, the same line on which paintEvent writes its number.
    for (int r = 1; r <= ManualControlModel::kRows; ++r)
        for (int c = 0; c < ManualControlModel::kColumns; ++c) {
            QCheckBox* b = lt_make_box(this, kColumnX[c] * u, (26 + r) * v, 30 * u / 20, v);
            b->setObjectName(QString("row%1_%2").arg(r).arg(c));
            boxes_[r - 1][c] = b;
            connect(b, &QCheckBox::toggled, this, [this, r, c](bool on) {
                model_.set_box(r, c, on);
                refresh(false);
            });
        }
    connect(cp1_, &QPushButton::clicked, this, [this] {
        model_.cp1();
        refresh(true);
    });
    connect(clock_, &QPushButton::clicked, this, [this] {
        model_.clock();
        refresh(true);
    });
    connect(reset_, &QPushButton::clicked, this, [this] {
        model_.reset();
        refresh(true);
    });
    panel_->on_memory_typed = [this](const QString& t) {
        // The flag is read before the text is stored, so the choice to repaint rests on the state
        // in which the user typed.
        const bool mr = model_.datapath().mem.mr;
        model_.set_memory_text(t.toStdString());
        if (mr) refresh(true);
    };
    panel_->on_scroll = [this](int request, int position) {
        if (model_.scroll_memory(request, position)) refresh(false);
    };
    resize(108 * u, 44 * v);
    model_.evaluate();
    refresh(true);
    // Cleared last, so that nothing done while setting up counts as a change to be saved.
    model_.modified = false;
}

void ManualView::refresh(bool whole) {
    panel_->sync();
    for (int r = 1; r <= ManualControlModel::kRows; ++r)
        for (int c = 0; c < ManualControlModel::kColumns; ++c) {
            QCheckBox* b = boxes_[r - 1][c];
            if (b->isChecked() != model_.box(r, c)) {
                // setChecked emits toggled, whose handler would write to the model and call
                // refresh again from inside this loop.
                const QSignalBlocker block(b);
                b->setChecked(model_.box(r, c));
            }
        }
    if (whole) {
        update();
        return;
    }
    // Without whole, the panel decides which parts need repainting, and the grid's rows and step
    // bar are not asked to repaint here.
    panel_->invalidate();
}

void ManualView::paintEvent(QPaintEvent*) {
    const Look& k = Look::get();
    const int u = k.u, v = k.v;
    QPainter p(this);
    panel_->paint(p);
    for (int r = 1; r <= ManualControlModel::kRows; ++r) {
        const int bottom = (27 + r) * v;
        // The bar is painted before the row number, which would otherwise be covered. A step
        // outside 1 to kRows marks no row.
        if (r == model_.step()) p.fillRect(QRect(2 * u, bottom - v, 66 * u, v), kColourRow);
        lt_draw_label(p, 2 * u, bottom, QString::number(r), k.main);
    }
    lt_draw_label(p, 2 * u, 26 * v, "CP", k.main);
    const QFontMetrics heads(k.main);
    for (const ColumnGroup& g : kColumnGroup) {
        // The columns of a group are not stored from left to right, so both ends must be searched
        // for. In OE the last column stands at 33, while the rightmost is at 37.
        int left = kColumnX[g.first], right = kColumnX[g.first];
        for (int c = g.first; c <= g.last; ++c) {
            left = std::min(left, kColumnX[c]);
            right = std::max(right, kColumnX[c]);
        }
        // A box is 3u / 2 wide, so the right edge of the last box counts too. For OE with u = 10
        // this is (250 + 370 + 15) / 2 = 317.
        const int centre = (left * u + right * u + 3 * u / 2) / 2;
        lt_draw_label(p, centre - heads.horizontalAdvance(g.name) / 2, 26 * v, g.name, k.main);
    }
    const QFontMetrics names(k.small);
    for (int c = 0; c < ManualControlModel::kColumns; ++c) {
        const QString name = kColumnName[c];
        const int centre = kColumnX[c] * u + 3 * u / 4;
        lt_draw_label(p, centre - names.horizontalAdvance(name) / 2, 27 * v - 1, name, k.small);
    }
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    // The frame and the line beside the numbers have fixed ends: row 11 finishes at 38v, so
    // another row would need these figures moved as well.
    p.drawRect(QRect(QPoint(2 * u, 25 * v), QPoint(68 * u, 38 * v + 2)));
    p.drawLine(4 * u, 25 * v, 4 * u, 38 * v + 2);
    p.drawLine(2 * u, 27 * v, 68 * u, 27 * v);
}

bool ManualView::save() {
    // A false result leaves the modified flag set, so the state still counts as unsaved.
    if (!lt_save_state_file("Spara Tillstånd", kManualFile.filter, kManualFile.extension,
                            lt_write_manual_state(model_)))
        return false;
    model_.modified = false;
    return true;
}

void ManualView::load() {
    std::string text, path;
    if (!lt_open_state_file("Läs in tillstånd", kManualFile.filter, kManualFile.extension, &text,
                            &path))
        return;
    // The reader returns 0 on success and otherwise the number of the offending line. On failure
    // neither the refresh nor the clearing of the flag takes place.
    if (const int line = lt_read_manual_state(model_, text)) {
        lt_bad_file(path, line);
        return;
    }
    model_.evaluate();
    refresh(true);
    model_.modified = false;
}

}  // namespace logic::datapath
