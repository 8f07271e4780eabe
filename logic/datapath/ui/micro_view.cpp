/*
 * Shows a datapath controlled by a micro-program and lets the micro-memory be edited in a modal
 * dialog. The window's buttons act on unit_, after which refresh_view copies its state to the
 * controls and repaints. The dialog's widgets write into a MicroEditor, which stands between them
 * and the shared micro-memory, and show_fields copies the editor back to the widgets. After an
 * edit or a load the unit must decode again, since the word it stands on may have changed. Unsaved
 * work is tracked by two flags, one for the micro-memory and one for the primary memory.
 */
#include "logic/datapath/ui/micro_view.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "logic/datapath/ui/look.h"
#include "logic/datapath/ui/prompts.h"
#include "logic/datapath/view_files.h"
#include "util/path.h"
#include "util/sink.h"

namespace logic::datapath {

namespace {

const char* const kMicroFilter = "Mikrominne (*.mmtuva)";
const char* const kMicroExt = ".mmtuva";
const char* const kMemoryFilter = "Primärminne (*.mctuva)";
const char* const kMemoryExt = ".mctuva";

// A QPointer turns null by itself when the window it refers to is destroyed, so instance() cannot
// hand out a dangling pointer. It holds one window; a newer one takes the place of an older.
QPointer<MicroView>& open_window() {
    static QPointer<MicroView> w;
    return w;
}

QString bits_text(uint32_t value, int n) {
    return QString::fromStdString(lt_mm_write_bits(value, n));
}

// At least three upper-case digits, padded with zeros: 26 gives 01A.
QString hex3(int value) { return QString::fromStdString(kit::format("%3.3X", value)); }

// Check-box texts of bits 1..31 and their groups.
constexpr const char* kBitText[32] = {
    "",    "LDMA", "LDI",  "LDT", "MW",  "LDPC",  "LDS",  "LDX",  "LDCC", "LDR", "LDB",
    "LDA", "MR",   "OEPC", "OES", "OEX", "OECC",  "OER",  "OEB",  "OEA",  "f0",  "f1",
    "f2",  "f3",   "g0",   "g1",  "g2",  "IncPC", "IncS", "DecS", "NE",   "(NF)"};

}  // namespace

// Created at the first call and kept until the program ends, so the micro-program outlives the
// window. Views and dialogs work on this same object, not on copies.
MicroMemory& lt_micro_memory() {
    static MicroMemory mm;
    return mm;
}

// ---- MMDIALOG ----

MicroMemoryDialog::MicroMemoryDialog(MicroMemory& mm, QWidget* parent)
    : QDialog(parent), editor_(mm) {
    setObjectName("MMDIALOG");
    setWindowTitle("Edit Micro memory");
    setModal(true);
    editor_.error = [this](const std::string& t) { logic::lt_error_box(t); };
    // An answer other than 1 counts as no.
    editor_.ask_yes_no = [this](const std::string& q) { return lt_ask(q, false) == 1; };
    auto* top = new QHBoxLayout;
    // Builds one titled group for bits first to last and fills it column by column. The row count
    // is rounded up: LOAD has 11 boxes in 2 columns, (11 - 1 + 2) / 2 = 6 rows, so bit 7 with i =
    // 6 opens the second column at row 0.
    auto group = [&](const char* title, int first, int last, int columns) {
        auto* g = new QGroupBox(title);
        auto* grid = new QGridLayout(g);
        for (int b = first; b <= last; ++b) {
            auto* c = new QCheckBox(kBitText[b]);
            // control() finds the boxes by these names. Bits start at 1, which gives id1003;
            // id1002 belongs to the Close button.
            c->setObjectName(QString("id%1").arg(1002 + b));
            bits_[b] = c;
            const int i = b - first;
            const int rows = (last - first + columns) / columns;
            grid->addWidget(c, i % rows, i / rows);
            // clicked comes from the user and not from setChecked, so filling in the boxes from
            // the editor is not recorded as an edit.
            connect(c, &QCheckBox::clicked, this, [this, b](bool on) {
                editor_.bits[b] = on;
                editor_.touch();
            });
        }
        top->addWidget(g);
    };
    group("LOAD", 1, 11, 2);
    group("OE", 12, 19, 2);
    group("ALU-funk", 20, 23, 1);
    group("DIG", 24, 31, 2);

    auto* jump = new QGroupBox("JMPADR");
    auto* jl = new QGridLayout(jump);
    next_ = new QLineEdit;
    next_->setObjectName("id1063");
    next_->setMaxLength(63);
    jl->addWidget(next_, 0, 0, 1, 2);
    jl->addWidget(new QLabel("JMP CND"), 1, 0);
    invert_ = new QCheckBox("Invert");
    invert_->setObjectName("id1058");
    jl->addWidget(invert_, 1, 1);
    auto* cnd = new QGroupBox("JMPCND");
    auto* cl = new QGridLayout(cnd);
    for (int b = 0; b < 4; ++b) {
        jmp_[b] = new QCheckBox(QString("Bit %1").arg(b));
        jmp_[b]->setObjectName(QString("id%1").arg(1045 + b));
        cl->addWidget(jmp_[b], b % 2, b / 2);
        connect(jmp_[b], &QCheckBox::clicked, this, [this, b](bool on) {
            editor_.jmpcnd[b] = on;
            editor_.touch();
        });
    }
    jl->addWidget(cnd, 2, 0, 1, 2);
    top->addWidget(jump);
    connect(next_, &QLineEdit::textEdited, this, [this](const QString& t) {
        // setText moves the caret to the end, so its place is kept and put back; otherwise typing
        // in the middle of the text would jump. setText does not emit textEdited, so this handler
        // does not call itself.
        const int at = next_->cursorPosition();
        next_->setText(t.toUpper());
        next_->setCursorPosition(at);
        editor_.next_address = t.toUpper().toStdString();
        editor_.touch();
    });
    connect(invert_, &QCheckBox::clicked, this, [this](bool on) {
        editor_.invert = on;
        editor_.touch();
    });

    auto* address = new QGroupBox("Address");
    auto* al = new QGridLayout(address);
    const int ids[3] = {1049, 1050, 1051};
    // One entry for each hexadecimal digit of the address, the highest first, so a button moves
    // the address by 256, 16 or 1.
    const int dn[3] = {1059, 1061, 1052}, up[3] = {1060, 1062, 1053}, size[3] = {256, 16, 1};
    for (int i = 0; i < 3; ++i) {
        digits_[i] = new QLineEdit;
        digits_[i]->setObjectName(QString("id%1").arg(ids[i]));
        digits_[i]->setReadOnly(true);
        digits_[i]->setAlignment(Qt::AlignCenter);
        digits_[i]->setMaximumWidth(30);
        al->addWidget(digits_[i], 0, i);
        auto* d = new QPushButton("Dn");
        auto* u = new QPushButton("Up");
        d->setObjectName(QString("id%1").arg(dn[i]));
        u->setObjectName(QString("id%1").arg(up[i]));
        for (QPushButton* b : {d, u}) {
            // Push buttons in a dialog are auto-default, and Enter in a field would then press one
            // of them.
            b->setAutoDefault(false);
            b->setMaximumWidth(34);
        }
        al->addWidget(u, 1, i);
        al->addWidget(d, 2, i);
        // Kept with its signed step so that show_fields can disable the buttons whose move the
        // editor does not allow.
        steps_[2 * i] = {d, -size[i]};
        steps_[2 * i + 1] = {u, size[i]};
        // The array is captured by value, because the local one is gone by the time the button is
        // clicked.
        connect(d, &QPushButton::clicked, this, [this, i, size] { step(-size[i]); });
        connect(u, &QPushButton::clicked, this, [this, i, size] { step(size[i]); });
    }
    al->addWidget(new QLabel("Gå till"), 3, 0, 1, 3);
    go_to_ = new QLineEdit;
    go_to_->setObjectName("goto");
    go_to_->setMaxLength(3);
    go_to_->setPlaceholderText("000-7FF");
    go_to_->setToolTip("Skriv en hexadecimal adress (000 till 7FF) och tryck Enter");
    al->addWidget(go_to_, 4, 0, 1, 3);
    connect(go_to_, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int at = go_to_->cursorPosition();
        go_to_->setText(t.toUpper());
        go_to_->setCursorPosition(at);
    });
    connect(go_to_, &QLineEdit::returnPressed, this, [this] { go_to(); });
    top->addWidget(address);

    auto* texts = new QGridLayout;
    // Adds a labelled field on the given row and hands it back through out, so that the handlers
    // below can be connected to the member.
    auto text_field = [&](const char* label, int id, int row, QLineEdit** out) {
        texts->addWidget(new QLabel(label), row, 0);
        auto* e = new QLineEdit;
        e->setObjectName(QString("id%1").arg(id));
        texts->addWidget(e, row, 1);
        *out = e;
    };
    text_field("RTN-description", 1055, 0, &rtn_);
    text_field("Mnemonic ", 1056, 1, &mnemonic_);
    text_field("Comments", 1057, 2, &comment_);
    connect(rtn_, &QLineEdit::textEdited, this, [this](const QString& t) {
        editor_.rtn = t.toStdString();
        editor_.touch();
    });
    connect(mnemonic_, &QLineEdit::textEdited, this, [this](const QString& t) {
        editor_.mnemonic = t.toStdString();
        editor_.touch();
    });
    connect(comment_, &QLineEdit::textEdited, this, [this](const QString& t) {
        editor_.comment = t.toStdString();
        editor_.touch();
    });
    auto* apply = new QPushButton("&Apply changes");
    auto* close = new QPushButton("&Close");
    apply->setObjectName("id1001");
    close->setObjectName("id1002");
    for (QPushButton* b : {apply, close}) b->setAutoDefault(false);
    connect(apply, &QPushButton::clicked, this, [this] {
        // If the word is refused the caret goes to the next-address field with its text selected,
        // ready to be typed over.
        if (!editor_.lt_mm_apply()) {
            next_->setFocus();
            next_->selectAll();
        }
    });
    connect(close, &QPushButton::clicked, this, [this] { close_dialog(); });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(apply);
    buttons->addWidget(close);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(texts, 1);
    bottom->addLayout(buttons);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(bottom);
    // The editor must hold a word before the widgets are filled, and show_fields needs all of them
    // to exist, so these two calls come last.
    editor_.lt_mm_show_address(0);
    show_fields();
}

QWidget* MicroMemoryDialog::control(int id) const {
    // Returns null if no widget has that name. The go-to field is named without a number and
    // cannot be found this way.
    return findChild<QWidget*>(QString("id%1").arg(id));
}

// Copies the editor's word to the widgets, replacing what they show. It must not run after a
// refused write, or the text the user has to correct could be lost. The loop starts at 1 because
// bit 0 has no box.
void MicroMemoryDialog::show_fields() {
    for (int b = 1; b < 32; ++b) {
        const QSignalBlocker block(bits_[b]);
        bits_[b]->setChecked(editor_.bits[b]);
    }
    for (int b = 0; b < 4; ++b) {
        const QSignalBlocker block(jmp_[b]);
        jmp_[b]->setChecked(editor_.jmpcnd[b]);
    }
    {
        const QSignalBlocker block(invert_);
        invert_->setChecked(editor_.invert);
    }
    next_->setText(QString::fromStdString(editor_.next_address));
    rtn_->setText(QString::fromStdString(editor_.rtn));
    mnemonic_->setText(QString::fromStdString(editor_.mnemonic));
    comment_->setText(QString::fromStdString(editor_.comment));
    const int a = editor_.address;
    // Address 1A7 is split into 1, A and 7. The first digit is not masked, so it relies on the
    // address staying within three digits.
    digits_[0]->setText(QString::number(a >> 8, 16).toUpper());
    digits_[1]->setText(QString::number((a >> 4) & 15, 16).toUpper());
    digits_[2]->setText(QString::number(a & 15, 16).toUpper());
    for (const Step& s : steps_) s.button->setEnabled(editor_.step_enabled(s.delta));
}

void MicroMemoryDialog::step(int delta) {
    const int before = editor_.address;
    const bool was_dirty = editor_.dirty;
    editor_.step(delta);
    // A refused write is recognised by three signs together: there was an edit before, it is still
    // there, and the address has not moved. An unedited word that stays put simply has its fields
    // shown again.
    if (was_dirty && editor_.dirty && editor_.address == before) {
        // the word could not be written: its edit stays for the user to mend
        next_->setFocus();
        return;
    }
    show_fields();
}

void MicroMemoryDialog::go_to() {
    const int before = editor_.address;
    // On failure the go-to text is parsed once more to find the cause: if it is a valid address
    // and the edit is still pending at the same place, the word was at fault and not the address.
    if (!editor_.go_to(go_to_->text().toStdString())) {
        // a bad address is mended in its field; a word that could not be written, in its own
        QLineEdit* f = editor_.address == before && editor_.dirty &&
                               MicroEditor::lt_mm_parse_address(go_to_->text().toStdString()) >= 0
                           ? next_
                           : go_to_;
        f->setFocus();
        f->selectAll();
        return;
    }
    show_fields();
    // With the text selected, the next address typed replaces this one.
    go_to_->selectAll();
}

void MicroMemoryDialog::close_dialog() {
    // A negative result means that the dialog must stay open. Otherwise the number becomes the
    // result of exec, where the window takes 1 to mean that the micro-memory was changed.
    const int result = editor_.close();
    if (result >= 0) {
        done(result);
        return;
    }
    next_->setFocus();
    next_->selectAll();
}

// QDialog calls this for Escape. Since the base version is not called, the key does not close the
// dialog or drop the edit.
void MicroMemoryDialog::reject() { editor_.touch(); }

void MicroMemoryDialog::closeEvent(QCloseEvent* e) {
    // The event is refused first, because close_dialog may decide to stay open; when it agrees,
    // done() ends the dialog instead.
    e->ignore();
    close_dialog();
}

void MicroMemoryDialog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter in the go-to field has already been handled by returnPressed and reaches the
        // dialog afterwards, so it must not count as an edit there. Elsewhere it does, and in
        // neither case is it passed on to QDialog, which could press a button.
        if (focusWidget() != go_to_) editor_.touch();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---- the window ----

MicroView* MicroView::instance() { return open_window().data(); }

// Builds the unit on the shared micro-memory, so a new window starts with the micro-program
// already there. The panel is made from the unit's datapath, and the first refresh comes when all
// controls exist.
MicroView::MicroView(QWidget* parent)
    : DatapathView(parent, "mpTuva", "TUVA-datorn med mikroprogrammerad styrenhet"),
      unit_(lt_micro_memory()) {
    const Look& k = Look::get();
    const int u = k.u, v = k.v;
    open_window() = this;
    unit_.prompts = lt_model_prompts();
    panel_ = std::make_unique<DatapathPanel>(this, unit_.datapath());
    reset_ = new QRadioButton("Reset", this);
    clear_ = new QRadioButton("Clear", this);
    for (QRadioButton* b : {reset_, clear_}) {
        // Radio buttons with the same parent normally exclude each other, and a checked one cannot
        // be clicked off. Reset and Clear must be switched on and off independently.
        b->setAutoExclusive(false);
        b->setFont(k.small);
        b->setFocusPolicy(Qt::NoFocus);
    }
    reset_->setGeometry(3 * u, 28 * v, 8 * u, v);
    clear_->setGeometry(3 * u, 30 * v, 8 * u, v);
    clock_ = lt_make_button(this, "Klockpuls", k.small, 3 * u, 34 * v, 15 * u, 2 * v);
    edit_ = lt_make_button(this, "Ändra MikroM", k.small, 3 * u, 37 * v, 15 * u, 2 * v);
    connect(reset_, &QRadioButton::clicked, this, [this] {
        // The model holds the state: it is toggled here, and refresh_view then sets the button
        // from reset_box, whatever the click did to it.
        unit_.toggle_reset();
        refresh_view();
    });
    connect(clear_, &QRadioButton::clicked, this, [this] {
        unit_.toggle_clear();
        refresh_view();
    });
    connect(clock_, &QPushButton::clicked, this, [this] {
        unit_.lt_mp_clock();
        refresh_view();
    });
    connect(edit_, &QPushButton::clicked, this, [this] {
        MicroMemoryDialog dialog(unit_.memory(), this);
        // Other results leave the flag as it was, so changes from an earlier visit to the dialog
        // still count as unsaved. The decoding below is done in either case.
        if (dialog.exec() == 1) unit_.micro_edited = true;
        unit_.lt_mp_decode();
        refresh_view();
    });
    panel_->on_memory_typed = [this](const QString& t) {
        unit_.set_memory_text(t.toStdString());
        refresh_view();
    };
    panel_->on_scroll = [this](int request, int position) {
        if (unit_.scroll_memory(request, position)) refresh_view();
    };
    resize(108 * u, 45 * v);
    unit_.memory_modified = false;
    // With no file loaded yet, the first load skips the question about clearing the micro-memory.
    unit_.micro_loaded = false;
    refresh_view();
}

MicroView::~MicroView() {
    // An older window that closes late must not remove the entry of a newer one.
    if (open_window() == this) open_window() = nullptr;
}

void MicroView::refresh_view() {
    panel_->sync();
    // The check marks are set from the unit without signals, so this does not look like user
    // input. The repaint is only scheduled by update() and happens later, in paintEvent.
    const QSignalBlocker b1(reset_), b2(clear_);
    reset_->setChecked(unit_.reset_box);
    clear_->setChecked(unit_.clear_box);
    update();
}

// Draws the sequencer below the datapath at fixed positions, from the unit's present values; it
// changes nothing in the unit. Boxes come first, since they are filled white and would cover text
// and marks drawn earlier.
void MicroView::paint_sequencer(QPainter& p) const {
    const Look& k = Look::get();
    const int u = k.u, v = k.v;
    const QFont& f = k.small;
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    // Boxes: the micro-program counter, its selector, the flip-flop and the micro-memory.
    p.drawRect(QRect(QPoint(46 * u, 29 * v + v / 2), QPoint(56 * u, 32 * v + v / 2)));
    p.drawRect(QRect(QPoint(46 * u, 33 * v), QPoint(54 * u, 35 * v + v / 2)));
    p.drawRect(QRect(QPoint(72 * u, 31 * v), QPoint(76 * u, 35 * v)));
    p.drawRect(QRect(QPoint(27 * u, 29 * v), QPoint(30 * u, 32 * v + v / 2)));
    p.drawRect(QRect(QPoint(77 * u, 25 * v), QPoint(82 * u, 30 * v)));
    p.drawRect(QRect(QPoint(19 * u, 37 * v + v / 2), QPoint(100 * u, 40 * v + v / 2)));
    lt_draw_label(p, 20 * u, 26 * v, "Villkor=", f);
    lt_draw_label(p, 29 * u, 26 * v, QString::fromStdString(unit_.condition_text()), f);
    lt_draw_label(p, 51 * u, 25 * v, "000    I(8)", f);
    lt_draw_label(p, 52 * u, 26 * v, "0", f);
    lt_draw_label(p, 55 * u, 26 * v, bits_text(unit_.opcode, 8), f);
    lt_draw_label(p, 20 * u, 40 * v, "Villkorskod(B)", f);
    // The mask keeps the low five bits, matching the five digits written.
    lt_draw_label(p, 24 * u, 39 * v, bits_text(unit_.condition_code & 0x1F, 5), f);
    lt_draw_label(p, 35 * u, 40 * v, "Nästa styrminnesadress(H)", f);
    lt_draw_label(p, 45 * u, 39 * v, hex3(unit_.next_address), f);
    lt_draw_label(p, 64 * u, 40 * v, "Styrord för datavägen(B)", f);
    lt_draw_label(p, 61 * u, 39 * v, bits_text(unit_.control_word, 32), f);
    lt_draw_label(p, 91 * u, 40 * v, "myAdr(H)", f);
    lt_draw_label(p, 93 * u, 39 * v, hex3(unit_.micro_pc), f);
    lt_draw_label(p, 52 * u, 37 * v, "100H (Resetadress i styrminnet)", f);
    lt_draw_label(p, 48 * u, 31 * v + v / 2, hex3(unit_.micro_pc), k.main);
    lt_draw_label(p, 52 * u, 31 * v + v / 2, "myPC", f);
    // Half lines are written as odd multiples of v / 2, multiplied before dividing: with v = 19,
    // 61 * v / 2 is 579, and taking off v / 2 = 9 gives 570, which is exactly 30v.
    lt_draw_signal_mark(p, k, 42 * u, 61 * v / 2 - v / 2, unit_.increment);
    lt_draw_label(p, 43 * u, 31 * v, "Inc", f);
    lt_draw_signal_mark(p, k, 42 * u, 63 * v / 2, unit_.load);
    lt_draw_label(p, 43 * u, 32 * v + v / 2, "LD", f);
    lt_draw_label(p, 47 * u, 35 * v, "0    1", f);
    lt_draw_label(p, 49 * u, 34 * v, "MUX", f);
    // The two marks are opposites, so one input of the selector is lit at a time: 0 without reset,
    // 1 with it.
    lt_draw_signal_mark(p, k, 46 * u - u / 2, 34 * v + v / 2, !unit_.reset);
    lt_draw_signal_mark(p, k, 54 * u, 34 * v + v / 2, unit_.reset);
    // OR of jump and reset into LD.
    p.setBrush(Qt::white);
    p.drawRect(QRect(QPoint(36 * u, 30 * v), QPoint(40 * u, 33 * v)));
    lt_draw_label(p, 37 * u, 32 * v, "\u22651", f);
    lt_draw_signal_mark(p, k, 35 * u, 61 * v / 2, unit_.jump);
    lt_draw_signal_mark(p, k, 35 * u, 65 * v / 2, unit_.reset);
    lt_draw_label(p, 31 * u, 31 * v, "CP", f);
    lt_draw_label(p, 31 * u, 33 * v, "Reset", f);
    p.drawLine(40 * u, 63 * v / 2, 42 * u, 63 * v / 2);
    // OR of not-NE and reset into the D input of the NE flip-flop.
    lt_draw_label(p, 63 * u, 63 * v / 2, "NE", f);
    p.drawRect(QRect(QPoint(66 * u, 31 * v), QPoint(70 * u, 34 * v)));
    lt_draw_label(p, 67 * u, 33 * v, "\u22651", f);
    p.drawEllipse(QRect(66 * u - 8, 32 * v - 4, 8, 8));
    // The mark shows the value at the D input, worked out here from ne and reset: it is 0 only
    // when ne is set and reset is not.
    lt_draw_signal_mark(p, k, 71 * u, 32 * v + v / 2, !unit_.ne || unit_.reset);
    lt_draw_label(p, 72 * u + 4, 32 * v + v / 2, "1D", f);
    lt_draw_label(p, 72 * u + 4, 34 * v + v / 2, "C1", f);
    lt_draw_label(p, 75 * u - 2, 32 * v + v / 2, "Q", f);
    p.drawLine(70 * u, 32 * v + v / 2 - 4, 71 * u, 32 * v + v / 2 - 4);
    // The selector in front of the micro-memory address.
    lt_draw_label(p, 78 * u, 53 * v / 2, "0", f);
    lt_draw_label(p, 78 * u, 59 * v / 2, "1", f);
    lt_draw_label(p, 80 * u, 27 * v, "M", f);
    lt_draw_label(p, 80 * u, 28 * v, "U", f);
    lt_draw_label(p, 80 * u, 29 * v, "X", f);
    // The latched value chooses the input, not the present ne; again one of the two marks is lit.
    lt_draw_signal_mark(p, k, 82 * u + 2, 53 * v / 2 - v / 2, !unit_.ne_latch);
    lt_draw_signal_mark(p, k, 82 * u + 2, 59 * v / 2 - v / 2, unit_.ne_latch);
    // The selector feeding the micro-program counter.
    lt_draw_label(p, 28 * u, 30 * v, "M", f);
    lt_draw_label(p, 28 * u, 31 * v, "U", f);
    lt_draw_label(p, 28 * u, 32 * v, "X", f);
    p.drawLine(30 * u, 30 * v + v / 2, 36 * u, 30 * v + v / 2);
    p.drawLine(56 * u, 31 * v, 66 * u - 8, 31 * v);
    p.drawLine(76 * u, 32 * v, 77 * u, 28 * v);
}

void MicroView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    panel_->paint(p);
    paint_sequencer(p);
}

// True means that the caller may go on. Answer 0 goes on without saving, 1 goes on only if the
// save succeeds, and anything else stops, so a cancelled file dialog also stops the close or load.
bool MicroView::ask_save_micro() {
    if (!unit_.micro_edited) return true;
    const int a = lt_ask(kSaveMicroQuestion, true);
    return a == 0 || (a == 1 && save_micro());
}

bool MicroView::ask_save_memory() {
    if (!unit_.memory_modified) return true;
    const int a = lt_ask(kSaveMemoryQuestion, true);
    return a == 0 || (a == 1 && save_memory());
}

// The micro-memory is asked about first; if that is cancelled, the second question is not put.
bool MicroView::ask_before_close() { return ask_save_micro() && ask_save_memory(); }

bool MicroView::save_micro() {
    const std::string p = lt_choose_file(true, "Spara Mikrominne", kMicroFilter, kMicroExt);
    // An empty path means that no file was chosen. The edited flag then stays set, as it does
    // after a write error.
    if (p.empty()) return false;
    const std::string err =
        lt_save_text_file(p, unit_.memory().lt_mm_write_file(kit::path_file_name(p)));
    if (!err.empty()) {
        logic::lt_error_box(err);
        return false;
    }
    unit_.micro_edited = false;  // saved: nothing to ask about on closing
    return true;
}

// The save question, the clearing question once a file was loaded, then the file: a damaged
// file is refused by its line and changes nothing, not even the clearing.
void MicroView::load_micro() {
    if (!ask_save_micro()) return;
    bool clear = false;
    if (unit_.micro_loaded) {
        const int a = lt_ask(kClearMicroQuestion, true);
        // Backing out here comes before the file dialog, with the memory still untouched.
        if (a < 0) return;
        clear = a == 1;
    }
    std::string text, path;
    if (!lt_open_state_file("Läs in mikrominne", kMicroFilter, kMicroExt, &text, &path)) return;
    MicroMemory& mm = unit_.memory();
    // The text is first read into a scratch memory, whose only use is to find a bad line; 0 means
    // that the file can be read. The same text is read a second time into the shared memory below.
    if (const int line = std::make_unique<MicroMemory>()->lt_mm_read_file(text)) {
        lt_bad_file(path, line);
        return;
    }
    // Clearing has to come before the reading, or it would wipe out the words just loaded. Without
    // it the file is read on top of the present contents.
    if (clear) mm.lt_mm_clear();
    mm.lt_mm_read_file(text);
    unit_.micro_loaded = true;
    // what was asked about is answered; the memory now holds the file
    unit_.micro_edited = false;
}

bool MicroView::save_memory() {
    if (!lt_save_state_file("Spara primärminnesinnehåll", kMemoryFilter, kMemoryExt,
                            lt_write_primary_memory(unit_.datapath().mem.cells.data())))
        return false;
    unit_.memory_modified = false;
    return true;
}

void MicroView::load_memory() {
    std::string text, path;
    if (!lt_open_state_file("Läs in primärminnesinnehåll", kMemoryFilter, kMemoryExt, &text, &path))
        return;
    if (!lt_read_primary_memory(text, unit_.datapath().mem.cells.data())) {
        lt_bad_file(path, 1);
        return;
    }
    unit_.memory_modified = false;
    refresh_view();
}

// True means that the command belongs to this window, even if the user cancelled it or it failed;
// false leaves an unknown id to the caller.
bool MicroView::on_command(int id) {
    switch (id) {
        case kCmdLoadMemory:
            if (ask_save_memory()) load_memory();
            return true;
        case kCmdSaveMemory:
            if (ask_save_memory()) save_memory();
            return true;
        case kCmdLoadMicro:
            load_micro();
            // Also runs when the load was cancelled or refused; the unit then decodes the
            // unchanged memory once more.
            unit_.lt_mp_decode();
            refresh_view();
            return true;
        case kCmdSaveMicro:
            save_micro();
            return true;
        case kCmdExport:
            lt_info_box(
                "This option will save a load-file for the TUVA system\n"
                "Unfortunatly it is still to be implemented");
            return true;
        case kCmdHelp:
            return true;
        default:
            return false;
    }
}

void MicroView::closeEvent(QCloseEvent* e) {
    if (!ask_on_close()) {
        // Ignoring the event keeps the window open with its unsaved work.
        e->ignore();
        return;
    }
    e->accept();
}

}  // namespace logic::datapath
