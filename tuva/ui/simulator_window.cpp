#include "tuva/ui/simulator_window.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "sim/ui/panel_widgets.h"

namespace tuvaui {

using simui::sim_grid_key_command;
using simui::sim_make_toolbar;
using simui::sim_popup_menu;
using simui::sim_set_field_text;
using tuva::TuvaController;

namespace {

const QColor kBoard(38, 62, 110);
const QColor kTrace(130, 160, 210);
const QColor kLabel(236, 240, 250);

const char* const kRegNames[TuvaController::kRegisters] = {"PC", "SP", "CC", "A", "B", "X"};

QRect qrect(const sim::Rect& r) { return QRect(r.x, r.y, r.w, r.h); }
QPoint qpoint(const tuva::Point& p) { return QPoint(p.x, p.y); }

}  // namespace

QPixmap tuva_panel_picture(const tuva::TuvaPanelLayout& l) {
    QPixmap pm(l.width, l.height);
    pm.fill(kBoard);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f("sans-serif");
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(8);
    QFont bold = f;
    bold.setBold(true);
    bold.setPointSize(11);
    p.setFont(bold);
    p.setPen(kLabel);
    p.drawText(QPoint(8, 24), "TUVA Training Computer");
    p.setFont(f);
    const QFontMetrics fm(f);
    auto label = [&](tuva::Point at, const QString& t) {
        p.setPen(kLabel);
        p.drawText(QPoint(at.x, at.y + fm.ascent() / 2 - 1), t);
    };
    // mounting holes
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 36, 70));
    for (QPoint c :
         {QPoint(l.width - 10, 10), QPoint(10, l.height - 10), QPoint(l.width - 10, l.height - 10)})
        p.drawEllipse(c, 4, 4);

    // counters
    for (int row = 0; row < 2; ++row) {
        label(tuva::tuva_counter_label(l, row), row == 0 ? "Cycles" : "Bytes");
        p.fillRect(qrect(tuva::tuva_counter_rect(l, row)), QColor(20, 20, 20));
    }
    // lamps
    label(tuva::tuva_lamp_label(tuva::kTuvaLampIoBreak), "Break on IO");
    label(tuva::tuva_lamp_label(tuva::kTuvaLampRunning), "Running");

    // listing
    const QRect listing = qrect(tuva::tuva_listing_rect(l));
    p.fillRect(listing.adjusted(-2, -2, 2, 2), QColor(20, 20, 20));
    p.fillRect(listing, Qt::white);

    // stack: headings at the top line, eight lines below
    p.setPen(QPen(kTrace, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(qrect(tuva::tuva_stack_frame(l)), 4, 4);

    // registers
    p.drawRoundedRect(qrect(tuva::tuva_register_frame(l)), 4, 4);
    for (int i = 0; i < TuvaController::kRegisters; ++i)
        label(tuva::tuva_register_label(l, i), kRegNames[i]);
    // the flag letters over the CC digits
    QFont mono("monospace");
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(7);
    p.setFont(mono);
    const QRect cc = qrect(tuva::tuva_register_rect(l, tuva::kCC));
    const char* letters = "....NZVC";
    const double step = (cc.width() - 6) / 8.0;
    for (int i = 0; i < 8; ++i) {
        p.setPen(kLabel);
        p.drawText(QRectF(cc.x() + 3 + i * step, cc.y() - 12, step, 11), Qt::AlignCenter,
                   QString(QChar(letters[i])));
    }
    p.setFont(f);

    // memory grid with its column headings
    p.fillRect(qrect(tuva::tuva_grid_frame(l)), QColor(200, 204, 212));
    return pm;
}

class TuvaPanel : public simui::PanelWidget<TuvaSimulatorWindow> {
  public:
    using PanelWidget::PanelWidget;

  protected:
    void paintEvent(QPaintEvent*) override;
};

void TuvaPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    TuvaController& c = w_.c_;
    const tuva::TuvaPanelLayout& l = w_.layout_;
    p.drawPixmap(0, 0, picture);
    p.setFont(w_.font_);
    const QFontMetrics fm(w_.font_);
    const int ascent = fm.ascent();
    char buf[32];

    // listing
    for (int i = 0; i < tuva::TuvaListing::kLines; ++i) {
        const sim::LineColours col = c.line_colours(i);
        const QRect r = qrect(tuva::tuva_listing_line_rect(l, i));
        p.fillRect(r, QColor(col.background.r, col.background.g, col.background.b));
        p.setPen(QColor(col.text.r, col.text.g, col.text.b));
        p.drawText(r.x(), r.y() + ascent, QString::fromLatin1(c.listing().line(i)));
    }
    // counters
    p.setPen(QColor(80, 255, 80));
    std::snprintf(buf, sizeof buf, "%7.7llu", static_cast<unsigned long long>(c.panel_cycles()));
    p.drawText(qpoint(tuva::tuva_counter_text(l, 0)) + QPoint(0, ascent), buf);
    std::snprintf(buf, sizeof buf, "%7.7llu", static_cast<unsigned long long>(c.panel_bytes()));
    p.drawText(qpoint(tuva::tuva_counter_text(l, 1)) + QPoint(0, ascent), buf);
    // lamps
    p.setRenderHint(QPainter::Antialiasing);
    const bool lamps[tuva::kTuvaLampCount] = {c.io_break_lamp(), c.running_lamp()};
    for (int i = 0; i < tuva::kTuvaLampCount; ++i) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(lamps[i] ? QColor(255, 0, 0) : QColor(140, 140, 140));
        p.drawEllipse(qpoint(tuva::kTuvaLampPlaces[i]), tuva::kLampRadius, tuva::kLampRadius);
    }
    // stack view
    uint8_t bytes[8];
    const sim::StackView::Paint sp = c.stack_paint(bytes);
    p.setPen(kLabel);
    const tuva::TuvaStackPlaces at = tuva::tuva_stack_places(l);
    const QPoint down(0, ascent);
    p.drawText(qpoint(at.sp_heading) + down, "SP");
    p.drawText(qpoint(at.value_heading) + down, "(SP)");
    for (uint32_t i = 0; i < tuva::kStackLines; ++i) {
        std::snprintf(buf, sizeof buf, " %2.2X  %2.2X", (sp.first + i) & 0xFF, bytes[i]);
        p.drawText(qpoint(at.line[i]) + down, buf);
    }
    const tuva::TuvaStackArrow a = tuva::tuva_stack_arrow(l, sp.arrow_line);
    p.setPen(QPen(sp.changed ? QColor(255, 0, 0) : Qt::white, 3));
    p.drawLine(a.x0, a.y, a.x1, a.y);
    p.drawLine(a.x1, a.y, a.x1 - a.head, a.y - a.head);
    p.drawLine(a.x1, a.y, a.x1 - a.head, a.y + a.head);
    // grid headings
    p.setPen(Qt::black);
    for (int col = 0; col < tuva::kGridColumns; ++col) {
        std::snprintf(buf, sizeof buf, "%2.2X", col);
        p.drawText(qrect(tuva::tuva_grid_heading_rect(l, col)), Qt::AlignCenter, buf);
    }
}

TuvaSimulatorWindow::TuvaSimulatorWindow(TuvaController& controller, QWidget* parent)
    : PanelWindow(controller, TuvaController::kRunTickMs, parent),
      layout_(tuva::tuva_panel_layout(13, 8)) {
    setWindowTitle(TuvaController::kCaption);
    font_ = QFont("monospace");
    font_.setStyleHint(QFont::TypeWriter);
    font_.setFixedPitch(true);
    font_.setPointSize(9);
    small_font_ = font_;
    small_font_.setPointSize(8);
    const QFontMetrics fm(font_);
    layout_ = tuva::tuva_panel_layout(fm.height() + fm.leading(), fm.horizontalAdvance('0'));
}

TuvaSimulatorWindow::~TuvaSimulatorWindow() { detach(); }

QRect TuvaSimulatorWindow::listing_rect() const { return qrect(tuva::tuva_listing_rect(layout_)); }

int TuvaSimulatorWindow::cell_of(const QLineEdit* field) const {
    const auto it = std::find(cells_.begin(), cells_.end(), field);
    return it == cells_.end() ? -1 : static_cast<int>(it - cells_.begin());
}

void TuvaSimulatorWindow::build() {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(add_toolbar());
    auto* panel = new TuvaPanel(*this);
    panel->picture = tuva_panel_picture(layout_);
    panel->setFixedSize(panel->picture.size());
    panel_ = panel;
    // the picture cannot shrink: on a screen too low for it, it scrolls under the toolbar
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName("panel_scroller");
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(false);
    scroller->setWidget(panel_);
    box->addWidget(scroller, 1);

    const QString edit_style =
        "QLineEdit { padding: 0px; margin: 0px; border: 1px solid #707070; background: white; "
        "color: black; }"
        "QLineEdit[readOnly=\"true\"] { background: #d8d8d8; color: #606060; }";
    auto make_edit = [&](const QRect& r) {
        auto* e = new QLineEdit(panel_);
        e->setFont(font_);
        e->setGeometry(r);
        e->setAlignment(Qt::AlignCenter);
        e->setStyleSheet(edit_style);
        e->setFrame(false);
        e->installEventFilter(this);
        return e;
    };
    for (const sim::ControlPlace& pl : tuva::tuva_control_places(layout_)) {
        const QRect r(pl.x, pl.y, pl.w, pl.h);
        const int a = pl.id - tuva::kCtlCell0;
        const int i = pl.id - tuva::kCtlRegister0;
        if (a >= 0 && a < TuvaController::kCells) {
            QLineEdit* e = make_edit(r);
            e->setObjectName(QString::number(pl.id));
            e->setMaxLength(2);
            cells_[static_cast<size_t>(a)] = e;
            connect(e, &QLineEdit::textEdited, this, [this, e, a](const QString& t) {
                if (t != t.toUpper()) {
                    const int at = e->cursorPosition();
                    const QSignalBlocker block(e);
                    e->setText(t.toUpper());
                    e->setCursorPosition(at);
                }
                c_.cell_edited(a, t.toUpper().toStdString());
            });
        } else if (i >= 0 && i < TuvaController::kRegisters) {
            QLineEdit* e = make_edit(r);
            e->setObjectName(QString::number(pl.id));
            e->setMaxLength(i == tuva::kCC ? 8 : 2);
            regs_[static_cast<size_t>(i)] = e;
            connect(e, &QLineEdit::textEdited, this, [this, i](const QString& t) {
                c_.register_edited(i, t.toUpper().toStdString());
            });
        } else {
            add_button(pl.id, QString::fromLatin1(pl.caption), pl.small_font ? small_font_ : font_,
                       r)
                ->setObjectName(QString::number(pl.id));
        }
    }
    full_size_ = QSize(panel_->width(), toolbar_->sizeHint().height() + panel_->height());
    resize(full_size_);
}

void TuvaSimulatorWindow::update_areas(unsigned areas) {
    if (!created_ || panel_ == nullptr) return;
    if ((areas & sim::kAreaGrid) != 0) sync_grid();
    if ((areas & sim::kAreaRegisters) != 0) sync_registers();
    if ((areas & (sim::kAreaControls | sim::kAreaTimer | sim::kAreaLamps)) != 0) sync_controls();
    follow_timer(areas);
    if ((areas & sim::kAreaFocus) != 0) apply_focus();
    // one paint per event-loop turn: Qt joins the requests
    panel_->update();
}

void TuvaSimulatorWindow::sync_grid() {
    for (int a = 0; a < TuvaController::kCells; ++a) {
        QLineEdit* e = cells_[static_cast<size_t>(a)];
        if (!e->hasFocus() || c_.cell_text(a) != e->text().toUpper().toStdString())
            sim_set_field_text(e, c_.cell_text(a));
        e->setReadOnly(c_.cell_read_only(a));
    }
}

void TuvaSimulatorWindow::sync_registers() {
    for (int i = 0; i < TuvaController::kRegisters; ++i)
        sim_set_field_text(regs_[static_cast<size_t>(i)], c_.register_text(i));
}

void TuvaSimulatorWindow::sync_controls() {
    const bool running = c_.running_lamp();
    auto enabled = [&](int id) {
        return tuva::tuva_control_enabled(id, running, c_.apply_enabled(), c_.previous_enabled());
    };
    const int buttons[] = {sim::SIMCMD_STEP, tuva::kCmdClearMemory, tuva::kCmdPrevious,
                           sim::SIMCMD_APPLY_REGISTERS};
    for (int id : buttons)
        if (QPushButton* b = button(id)) b->setEnabled(enabled(id));
    for (QAction* a : toolbar_->actions()) a->setEnabled(enabled(a->data().toInt()));
}

void TuvaSimulatorWindow::apply_focus() {
    const int f = c_.focus_request();
    if (f == TuvaController::kFocusWindow) {
        panel_->setFocus();
    } else if (f >= 0 && f < TuvaController::kCells) {
        cells_[static_cast<size_t>(f)]->setFocus();
        cells_[static_cast<size_t>(f)]->selectAll();
    }
}

}  // namespace tuvaui
