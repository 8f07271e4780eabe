/*
 * Builds two modal dialogs: one chooses the devices connected to the ports, the other edits the
 * breakpoint table. The device dialog works on its own model, seeded from the caller's choices, so
 * cancelling leaves those as they were. Each click on a device box goes to the model, and sync()
 * then copies the model's state back to the boxes. The breakpoint dialog has no such copy: its
 * buttons act on the controller at once, and the list is refilled from there.
 */
#include "tuva/ui/dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "tuva/controller.h"

namespace tuvaui {

using namespace tuva;

namespace {

// A small drawing of a device beside its box.
QLabel* device_picture(const char* kind, QWidget* parent) {
    QPixmap pm(56, 22);
    pm.fill(QColor(60, 60, 60));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QString k = QString::fromLatin1(kind);
    if (k == "LED") {
        for (int i = 0; i < 8; ++i) {
            // Lamps 0, 3 and 6 are drawn bright and the other five dark, so the picture shows a
            // mixed pattern.
            p.setBrush(i % 3 == 0 ? QColor(255, 40, 40) : QColor(110, 30, 30));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPoint(5 + i * 6 + 1, 11), 2, 2);
        }
    } else if (k == "DIP") {
        for (int i = 0; i < 8; ++i) {
            p.fillRect(3 + i * 6 + 1, 4, 4, 14, Qt::white);
            // The blue knob covers half of the 14-pixel white slot: the upper half (y 4 to 10) for
            // odd switches, the lower half (y 11 to 17) for even ones.
            p.fillRect(3 + i * 6 + 1, i % 2 ? 4 : 11, 4, 7, QColor(40, 40, 160));
        }
    } else {
        p.setPen(QColor(255, 60, 60));
        QFont f("monospace");
        f.setPixelSize(16);
        f.setBold(true);
        p.setFont(f);
        p.drawText(pm.rect(), Qt::AlignCenter, k);
    }
    // Painting has to end before the label takes the pixmap, because a pixmap should not be shared
    // while a painter is active on it.
    p.end();
    auto* l = new QLabel(parent);
    l->setPixmap(pm);
    return l;
}

}  // namespace

WboxSetupDialog::WboxSetupDialog(const TuvaWboxChoices& choices, QWidget* parent)
    : QDialog(parent), model_(choices) {
    setObjectName("TUVA_WBOX_SETUP");
    setWindowTitle("TUVA Wbox connect");
    auto* top = new QVBoxLayout(this);
    // Adds one check box, with an optional picture beside it, and enters it in boxes_ under its
    // control number. The same number becomes the object name, so a box can be found either way.
    auto add_box = [this](QGridLayout* g, int row, int control, const char* text,
                          const char* picture) {
        auto* b = new QCheckBox(QString::fromLatin1(text), this);
        b->setObjectName(QString::number(control));
        g->addWidget(b, row, 0);
        if (picture != nullptr) g->addWidget(device_picture(picture, this), row, 1);
        boxes_[control] = b;
        // the model decides; the box shows
        connect(b, &QCheckBox::clicked, this, [this, control] {
            model_.click(control);
            sync();
        });
    };
    auto* single = new QGroupBox(this);
    auto* sg = new QGridLayout(single);
    add_box(sg, 0, kBoxDrill, "Drill (FD out, FE in)", "DRL");
    add_box(sg, 1, kBoxKeyboard, "Keyboard (FD and FE in)", "KBD");
    add_box(sg, 2, kBoxConsole, "Console (FD out, FE in)", "CON");
    top->addWidget(single);
    auto* ports = new QHBoxLayout;
    auto group = [&](const char* title) {
        auto* gb = new QGroupBox(QString::fromLatin1(title), this);
        auto* g = new QGridLayout(gb);
        ports->addWidget(gb);
        return g;
    };
    QGridLayout* fd_in = group("FD in");
    add_box(fd_in, 0, kBoxFdInDip, "DIPSWITCH", "DIP");
    QGridLayout* fe_in = group("FE in");
    add_box(fe_in, 0, kBoxFeInDip, "DIPSWITCH", "DIP");
    top->addLayout(ports);
    auto* outs = new QHBoxLayout;
    // group() captures ports by reference, so from here on it puts its boxes into the second row.
    // The first row must already have been added to the dialog, as its pointer is replaced.
    ports = outs;
    QGridLayout* fd_out = group("FD out");
    add_box(fd_out, 0, kBoxFdLed, "LED", "LED");
    add_box(fd_out, 1, kBoxFdHex, "HEXDISPLAY", "3F");
    add_box(fd_out, 2, kBoxFd7Seg, "7-SEGMENT", "8.");
    QGridLayout* fe_out = group("FE out");
    add_box(fe_out, 0, kBoxFeLed, "LED", "LED");
    add_box(fe_out, 1, kBoxFeHex, "HEXDISPLAY", "3F");
    add_box(fe_out, 2, kBoxFe7Seg, "7-SEGMENT", "8.");
    top->addLayout(outs);
    auto* fastest =
        new QCheckBox("Run Fast as fast as possible (off: 400 instructions every 100 ms)", this);
    fastest->setObjectName("fastest");
    fastest->setChecked(model_.fastest());
    // Connected after the initial setChecked(), so the starting value is not sent back to the
    // model. This box is not in boxes_, and sync() leaves it alone.
    connect(fastest, &QCheckBox::toggled, this, [this](bool on) { model_.set_fastest(on); });
    top->addWidget(fastest);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
    // Until this call the device boxes show Qt's defaults, not the choices passed in; it has to
    // follow the last add_box().
    sync();
}

// Gives nullptr for a control number that has no box.
QCheckBox* WboxSetupDialog::box(int control) const {
    auto it = boxes_.find(control);
    return it == boxes_.end() ? nullptr : it->second;
}

// Refreshes every box rather than just the clicked one, since a click may change what the model
// reports for others.
void WboxSetupDialog::sync() {
    for (auto [control, b] : boxes_) {
        b->setChecked(model_.checked(control));
        b->setEnabled(model_.enabled(control));
    }
}

BreakpointDialog::BreakpointDialog(TuvaController& c, QWidget* parent) : QDialog(parent), c_(c) {
    setObjectName("NEWBPDIALOG");
    setWindowTitle("Breakpoints");
    auto* top = new QHBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("1283");
    list_->setMinimumWidth(140);
    top->addWidget(list_);
    auto* side = new QVBoxLayout;
    address_ = new QLineEdit("00", this);
    address_->setObjectName("1284");
    add_ = new QPushButton("&Add", this);
    add_->setObjectName("1285");
    toggle_ = new QPushButton("&Disable", this);
    toggle_->setObjectName("1286");
    remove_ = new QPushButton("&Remove", this);
    remove_->setObjectName("1287");
    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("1231");
    side->addWidget(new QLabel("Address", this));
    for (QWidget* w : std::initializer_list<QWidget*>{address_, add_, toggle_, remove_})
        side->addWidget(w);
    side->addStretch(1);
    side->addWidget(ok_);
    top->addLayout(side);
    connect(add_, &QPushButton::clicked, this, [this] {
        // A refused address leaves the list and its selection untouched.
        if (c_.breakpoint_add(address_->text().toStdString())) fill();
    });
    connect(toggle_, &QPushButton::clicked, this, [this] {
        // The row is saved first because fill() clears the list and with it the selection. Setting
        // it again lets the user toggle the same breakpoint repeatedly.
        const int row = list_->currentRow();
        c_.breakpoint_toggle(row);
        fill();
        list_->setCurrentRow(row);
    });
    connect(remove_, &QPushButton::clicked, this, [this] {
        c_.breakpoint_remove(list_->currentRow());
        // After a removal no row is selected, so Disable and Remove stay off until the user picks
        // another one.
        fill();
    });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(list_, &QListWidget::currentRowChanged, this, [this] { selection_changed(); });
    fill();
}

QPushButton* BreakpointDialog::button(int id) const {
    for (QPushButton* b : {add_, toggle_, remove_, ok_})
        if (b->objectName() == QString::number(id)) return b;
    return nullptr;
}

// List rows double as breakpoint indexes for the controller, so the texts must be added in the
// controller's order.
void BreakpointDialog::fill() {
    list_->clear();
    for (const std::string& t : c_.breakpoint_texts()) list_->addItem(QString::fromStdString(t));
    // Called directly because currentRowChanged is not sent when the row was already -1, as on the
    // first fill.
    selection_changed();
}

void BreakpointDialog::selection_changed() {
    const int row = list_->currentRow();
    const bool any = row >= 0;
    toggle_->setEnabled(any);
    remove_->setEnabled(any);
    // The state is read from the item's text, so this suffix must match the one the controller
    // appends: "3A (Disabled)" turns the button into Enable, while "3A" leaves it at Disable.
    const bool disabled = any && list_->item(row)->text().endsWith(" (Disabled)");
    toggle_->setText(disabled ? "&Enable" : "&Disable");
}

}  // namespace tuvaui
