/*
 * Puts the simulator's setup, device and breakpoint models behind Qt dialogs. A button typically
 * hands the selected row to the model, then the list is rebuilt from the model's rows and the
 * buttons are enabled to match. TargetSetupDialog creates its own SetupModel and gives it hooks
 * that open the two device dialogs on top of itself, so the model decides when they appear. Row
 * numbers link list and model, which is why a list is refilled after a change before its selection
 * is used again.
 */
#include "sim/ui/setup_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

namespace simui {

QFont simulator_list_font() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::Monospace);
    return f;
}

namespace {

// Clearing also drops the selection, so a caller has to set its buttons again or select a row
// afterwards. The rows keep the model's order, which lets a list row serve as an index into the
// model.
void fill_list(QListWidget* list, const std::vector<std::string>& rows) {
    list->clear();
    for (const std::string& r : rows) list->addItem(QString::fromStdString(r));
}

// The row the user selected, -1 when none. The list's current row is no choice: the list makes
// its first row current when it gets the focus, without selecting it.
int selected_row(const QListWidget* list) {
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.first());
}

}  // namespace

// ---- IOSETUPDIALOG ----

IoSetupDialog::IoSetupDialog(sim::IoSetupModel& model, ErrorBox error, QWidget* parent)
    : QDialog(parent), m_(model), error_(std::move(error)) {
    setObjectName("IOSETUPDIALOG");
    setWindowTitle(QString::fromStdString(m_.caption()));
    auto* v = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("1280");
    list_->setFont(simulator_list_font());
    fill_list(list_, m_.rows());
    v->addWidget(list_);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Base address:", this));
    base_ = new QLineEdit(QString::fromStdString(m_.base_text()), this);
    base_->setObjectName("1281");
    base_->setFont(simulator_list_font());
    base_->setMaxLength(31);
    row->addWidget(base_);
    connect_ = new QPushButton("C&onnect", this);
    connect_->setObjectName("1282");
    auto* close = new QPushButton("&Close", this);
    row->addWidget(connect_);
    row->addWidget(close);
    v->addLayout(row);
    QObject::connect(list_, &QListWidget::itemSelectionChanged, this, [this] { enabling(); });
    QObject::connect(connect_, &QPushButton::clicked, this, [this] { do_connect(); });
    QObject::connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(560, 360);
    enabling();
}

void IoSetupDialog::enabling() {
    const bool row = selected_row(list_) >= 0;
    connect_->setEnabled(row);
    base_->setEnabled(row && m_.base_editable());
}

// Passes the row and the typed address to the model, with three possible ends: a result with a
// message shows it and leaves the dialog open for another try, an attached device closes the
// dialog if the model says so, and otherwise the dialog stays open.
void IoSetupDialog::do_connect() {
    const sim::IoSetupModel::Result r =
        m_.connect(selected_row(list_), base_->text().toStdString());
    if (const char* msg = sim::IoSetupModel::message(r); *msg != 0) {
        if (error_) error_(this, msg);
        return;
    }
    if (r == sim::IoSetupModel::kAttached && m_.ends_after_connect()) accept();
}

// ---- IODETACHDIALOG ----

IoDetachDialog::IoDetachDialog(sim::IoDetachModel& model, QWidget* parent)
    : QDialog(parent), m_(model) {
    setObjectName("IODETACHDIALOG");
    setWindowTitle("Detach device");
    auto* v = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("1280");
    list_->setFont(simulator_list_font());
    v->addWidget(list_);
    auto* row = new QHBoxLayout;
    disconnect_ = new QPushButton("Disconnect", this);
    disconnect_->setObjectName("1288");
    auto* done = new QPushButton("Done", this);
    row->addWidget(disconnect_);
    row->addWidget(done);
    v->addLayout(row);
    connect(list_, &QListWidget::itemSelectionChanged, this,
            [this] { disconnect_->setEnabled(selected_row(list_) >= 0); });
    connect(disconnect_, &QPushButton::clicked, this, [this] {
        m_.disconnect(selected_row(list_));
        fill();
    });
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    fill();
}

void IoDetachDialog::fill() {
    fill_list(list_, m_.rows());
    disconnect_->setEnabled(false);
}

// ---- HCS12TARGETSETUP ----

TargetSetupDialog::TargetSetupDialog(sim::Cpu12Target& target, sim::SetupHooks hooks,
                                     ErrorBox error, QWidget* parent)
    : QDialog(parent), error_(std::move(error)) {
    setObjectName("HCS12TARGETSETUP");
    setWindowTitle("HC(S)12(X) Settings");
    // Replaces any io_setup the caller supplied. exec() returns when the user closes the dialog,
    // so the model's call waits for that. The lambda uses this dialog and must not be called once
    // it is gone.
    hooks.io_setup = [this](sim::IoSetupModel& m) {
        IoSetupDialog d(m, error_, this);
        d.exec();
    };
    hooks.io_detach = [this](sim::IoDetachModel& m) {
        IoDetachDialog d(m, this);
        d.exec();
    };
    // Copied before the hooks are moved into the model, since a moved-from std::function has an
    // unspecified value. The copies decide below whether the Help and device window buttons exist,
    // and each button's handler keeps its own copy.
    const std::function<void()> show_help = hooks.show_help;
    const std::function<void()> show_devices = hooks.show_devices;
    // The two hooks above have to be in place before this move, and the model has to exist before
    // show_clock() and show_switches() below read from it.
    model_ = std::make_unique<sim::SetupModel>(target, std::move(hooks));

    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel("Family", this), 0, 0);
    family_ = new QComboBox(this);
    family_->setObjectName("1234");
    g->addWidget(family_, 0, 1);
    g->addWidget(new QLabel("Type", this), 0, 2);
    type_ = new QComboBox(this);
    type_->setObjectName("1233");
    g->addWidget(type_, 0, 3);
    emulate_ = new QCheckBox("Emulate VU12", this);
    emulate_->setObjectName("2068");
    preload_ = new QCheckBox("Preload MONI12", this);
    g->addWidget(emulate_, 1, 0, 1, 2);
    g->addWidget(preload_, 1, 2, 1, 2);
    note_ = new QLabel(this);
    note_->setObjectName("note");
    note_->setWordWrap(true);
    g->addWidget(note_, 2, 0, 1, 4);
    list_ = new QListWidget(this);
    list_->setObjectName("1280");
    list_->setFont(simulator_list_font());
    g->addWidget(list_, 3, 0, 1, 4);
    auto button = [this](const char* text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    connect_ = button("Connect", "2156");
    disconnect_ = button("Disconnect", "1288");
    attach_ = button("Attach New Device", "1297");
    detach_ = button("Show/Detach Device(s)", "1325");
    QPushButton* select = button("Select", "1295");
    QPushButton* save = button("Save As", "1296");
    QPushButton* defaults = button("Default", "2155");
    QPushButton* ok = button("OK", "1");
    QPushButton* cancel = button("Cancel", "2");
    g->addWidget(connect_, 4, 0);
    g->addWidget(disconnect_, 4, 1);
    g->addWidget(attach_, 4, 2);
    g->addWidget(detach_, 4, 3);
    g->addWidget(select, 5, 0);
    g->addWidget(save, 5, 1);
    g->addWidget(defaults, 5, 2);
    if (show_devices) {
        QPushButton* windows = button("Show Device Windows", "showdevices");
        connect(windows, &QPushButton::clicked, this, [show_devices] { show_devices(); });
        g->addWidget(windows, 5, 3);
    }
    pace_ = new QCheckBox("Run Fast at the chip's speed", this);
    pace_->setToolTip("Off: Run Fast runs as fast as possible");
    g->addWidget(pace_, 6, 0, 1, 2);
    auto* clock = new QHBoxLayout;
    auto* oscillator = new QLabel("&Oscillator", this);
    oscillator_ = new QDoubleSpinBox(this);
    oscillator_->setObjectName("oscillator");
    // The decimals come before the range because the spin box rounds its limits to the decimals
    // set at that time. Four decimals of a megahertz give steps of 100 Hz.
    oscillator_->setDecimals(4);
    oscillator_->setRange(static_cast<double>(sim::kMinOscillatorHz) / 1e6,
                          static_cast<double>(sim::kMaxOscillatorHz) / 1e6);
    oscillator_->setSuffix(" MHz");
    oscillator_->setToolTip(
        "The crystal of the board: the bus runs at half of it, or at what "
        "the PLL makes of it");
    oscillator->setBuddy(oscillator_);
    clock->addWidget(oscillator);
    clock->addWidget(oscillator_);
    clock->addStretch();
    g->addLayout(clock, 6, 2, 1, 2);
    show_clock();
    auto* ok_note = new QLabel(sim::SetupModel::ok_note(), this);
    ok_note->setObjectName("oknote");
    ok_note->setWordWrap(true);
    g->addWidget(ok_note, 7, 0, 1, 4);
    auto* end = new QHBoxLayout;
    if (show_help) {
        QPushButton* help = button("Help", "help");
        connect(help, &QPushButton::clicked, this, [show_help] { show_help(); });
        end->addWidget(help);
    }
    end->addStretch();
    end->addWidget(ok);
    end->addWidget(cancel);
    g->addLayout(end, 8, 0, 1, 4);

    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        model_->select(selected_row(list_));
        connect_->setEnabled(model_->can_connect());
        disconnect_->setEnabled(model_->can_disconnect());
    });
    // Wraps an action so that the list is rebuilt from the model once it is done. The result holds
    // its own copy of f and can outlive this constructor, as the connected signals need.
    auto then_fill = [this](auto f) {
        return [this, f] {
            f();
            fill();
        };
    };
    connect(connect_, &QPushButton::clicked, this, then_fill([this] { model_->connect(); }));
    connect(disconnect_, &QPushButton::clicked, this, then_fill([this] { model_->disconnect(); }));
    connect(attach_, &QPushButton::clicked, this, then_fill([this] { model_->attach_new(); }));
    connect(detach_, &QPushButton::clicked, this, then_fill([this] { model_->show_detach(); }));
    // The order matters: show_switches() writes the model's clock back into the widgets, so
    // without apply_clock() first, an oscillator value the user has just typed would be
    // overwritten by the old one.
    connect(select, &QPushButton::clicked, this, then_fill([this] {
                apply_clock();  // what the file does not name stays as shown
                model_->select_descriptor();
                show_switches();
            }));
    connect(save, &QPushButton::clicked, this, [this] {
        apply_clock();
        model_->save_as(preload_->isChecked());
    });
    connect(defaults, &QPushButton::clicked, this, then_fill([this] {
                apply_clock();
                model_->defaults();
                show_switches();
            }));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // a family or a type chosen here is the setup's derivative; OK starts the simulator on it
    connect(family_, &QComboBox::currentIndexChanged, this, then_fill([this] {
                apply_clock();
                model_->choose_family(family_->currentIndex());
                show_switches();
            }));
    connect(type_, &QComboBox::currentIndexChanged, this, then_fill([this] {
                apply_clock();
                model_->choose_derivative(type_->currentText().toStdString());
                show_switches();
            }));

    show_switches();
    emulate_->setEnabled(false);
    fill();
    resize(620, 580);
}

// The model keeps hertz and the box shows megahertz: 16000000 becomes 16.0000. The spin box clamps
// a value outside its range, and apply_clock() would then store the clamped one.
void TargetSetupDialog::show_clock() {
    pace_->setChecked(model_->chip_speed());
    oscillator_->setValue(static_cast<double>(model_->oscillator_hz()) / 1e6);
}

// Rounds instead of truncating, because the floating point product can land just under the whole
// number: a shown 16.3840 must give 16384000 and not 16383999.
void TargetSetupDialog::apply_clock() {
    model_->set_chip_speed(pace_->isChecked());
    model_->set_oscillator_hz(static_cast<uint64_t>(std::llround(oscillator_->value() * 1e6)));
}

void TargetSetupDialog::show_switches() {
    // Clearing and filling a combo box changes its current index, first to -1 and then to 0 with
    // the first item. Unblocked, each change would run the handlers connected in the constructor,
    // which change the model and call this method again. The blockers restore the signals when the
    // method returns.
    const QSignalBlocker quiet_family(family_), quiet_type(type_);
    family_->clear();
    for (const std::string& f : sim::SetupModel::family_names())
        family_->addItem(QString::fromStdString(f));
    family_->setCurrentIndex(model_->family_shown());
    type_->clear();
    for (const std::string& d : model_->derivatives_shown())
        type_->addItem(QString::fromStdString(d));
    // On a box that is not editable this picks the matching entry; if the model's derivative is
    // not among them, the first entry stays current.
    type_->setCurrentText(QString::fromStdString(model_->derivative()));
    emulate_->setChecked(model_->emulate());
    preload_->setChecked(model_->preload());
    attach_->setEnabled(model_->external_buttons());
    detach_->setEnabled(model_->external_buttons());
    note_->setText(QString::fromStdString(model_->switches_note()));
    show_clock();
    emulate_->setToolTip("Set by the target descriptor: Select another one to change it");
    family_->setToolTip("The processor family: HCS12X for programs with OPTION HCS12X or -m-12x");
}

void TargetSetupDialog::fill() {
    fill_list(list_, model_->rows());
    connect_->setEnabled(false);
    disconnect_->setEnabled(false);
}

// Takes the clock over first so that ok() works with the values shown, and keeps what ok() returns
// in result_ before the dialog closes.
void TargetSetupDialog::accept() {
    apply_clock();
    result_ = model_->ok(preload_->isChecked());
    QDialog::accept();
}

// Qt also comes here for Escape and the window's close button, so these cancel the model as well.
// The clock widgets are not written back, and result_ is 0.
void TargetSetupDialog::reject() {
    model_->cancel();
    result_ = 0;
    QDialog::reject();
}

// ---- NEWBPDIALOG ----

BreakpointDialog::BreakpointDialog(sim::BreakpointTable& table, bool wide, ErrorBox error,
                                   QWidget* parent)
    : QDialog(parent), m_(table, wide), error_(std::move(error)) {
    setObjectName("NEWBPDIALOG");
    setWindowTitle("Breakpoints");
    auto* g = new QGridLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("1283");
    list_->setFont(simulator_list_font());
    g->addWidget(list_, 0, 0, 4, 1);
    edit_ = new QLineEdit(QString::fromStdString(m_.initial_text()), this);
    edit_->setObjectName("1284");
    edit_->setFont(simulator_list_font());
    g->addWidget(edit_, 4, 0);
    auto* add = new QPushButton("&Add", this);
    toggle_ = new QPushButton("&Disable", this);
    remove_ = new QPushButton("&Remove", this);
    auto* ok = new QPushButton("&OK", this);
    g->addWidget(add, 0, 1);
    g->addWidget(toggle_, 1, 1);
    g->addWidget(remove_, 2, 1);
    g->addWidget(ok, 4, 1);
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { enabling(); });
    connect(add, &QPushButton::clicked, this, [this] { do_add(); });
    // The row is kept in r because fill() clears the selection. Passing it on selects the same row
    // again, so pressing the button twice toggles one breakpoint both ways.
    connect(toggle_, &QPushButton::clicked, this, [this] {
        const int r = selected_row(list_);
        m_.toggle(r);
        fill(r);
    });
    // Nothing is reselected, since the old row number would now name the next breakpoint.
    connect(remove_, &QPushButton::clicked, this, [this] {
        m_.remove(selected_row(list_));
        fill(-1);
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    fill(-1);
    edit_->setFocus();
}

// A badly formed address leaves the dialog open with the text still there to correct. A good one
// is added and closes the dialog, so each opening adds at most one breakpoint.
void BreakpointDialog::do_add() {
    if (!m_.add(edit_->text().trimmed().toStdString())) {
        if (error_) error_(this, "Badly formed address");
        return;
    }
    fill(0);
    accept();
}

// select is the row to choose after the refill: with 3 rows, 2 selects the last, while -1 or 3
// selects none. enabling() is called outright so that the buttons are right even when no row gets
// selected.
void BreakpointDialog::fill(int select) {
    fill_list(list_, m_.rows());
    if (select >= 0 && select < list_->count()) list_->setCurrentRow(select);
    enabling();
}

void BreakpointDialog::enabling() {
    const int r = selected_row(list_);
    toggle_->setText(QString::fromStdString(m_.toggle_text(r)));
    toggle_->setEnabled(m_.buttons_enabled(r));
    remove_->setEnabled(m_.buttons_enabled(r));
}

}  // namespace simui
