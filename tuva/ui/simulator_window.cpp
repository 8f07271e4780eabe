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

// Panel buttons: id, caption.
struct PanelButton {
    int id;
    const char* caption;
};
constexpr PanelButton kButtons[] = {{sim::SIMCMD_STEP, "Step"},
                                    {tuva::kCmdClearMemory, "Clear"},
                                    {tuva::kCmdPrevious, "Previous"},
                                    {sim::SIMCMD_APPLY_REGISTERS, "Apply"}};

QRect counter_rect(const TuvaLayout& l, int row) {
    return QRect(66, 56 + row * (l.lh + 8), 7 * l.cw + 6, l.lh + 4);
}
QRect button_rect(const TuvaLayout& l, int i) {
    const int w = std::max(64, 8 * l.cw + 4);
    return QRect(l.listing_x + i * (w + 6), 130 - l.lh - 14, w, l.lh + 8);
}
QRect register_rect(const TuvaLayout& l, int index) {
    return QRect(l.regs_x + 28, l.regs_y + index * (l.lh + 16), 9 * l.cw + 6, l.lh + 6);
}
QRect cell_rect(const TuvaLayout& l, int address) {
    return QRect(l.grid_x + (address % 16) * l.cell_w, l.grid_y + (address / 16) * l.cell_h,
                 l.cell_w - 1, l.cell_h - 1);
}

}  // namespace

TuvaLayout::TuvaLayout(int line_height, int char_width) : lh(line_height), cw(char_width) {
    regs_x = std::max(listing_x + 31 * cw + 24, 374 + 12 * cw);
    cell_w = 2 * cw + 10;
    cell_h = lh + 5;
    grid_x = 14;
    grid_y = listing_y + 12 * lh + 22 + lh + 4;
    width = std::max({regs_x + 28 + 9 * cw + 20, grid_x + 16 * cell_w + 14, 480});
    height = grid_y + 16 * cell_h + 12;
}

QPixmap tuva_panel_picture(const TuvaLayout& l) {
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
    auto label = [&](int x, int centre_y, const QString& t) {
        p.setPen(kLabel);
        p.drawText(QPoint(x, centre_y + fm.ascent() / 2 - 1), t);
    };
    // mounting holes
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 36, 70));
    for (QPoint c :
         {QPoint(l.width - 10, 10), QPoint(10, l.height - 10), QPoint(l.width - 10, l.height - 10)})
        p.drawEllipse(c, 4, 4);

    // counters
    for (int row = 0; row < 2; ++row) {
        const QRect r = counter_rect(l, row);
        label(8, r.center().y(), row == 0 ? "Cycles" : "Bytes");
        p.fillRect(r, QColor(20, 20, 20));
    }
    // lamps
    label(386, 64, "Break on IO");
    label(386, 83, "Running");

    // listing
    const QRect listing(l.listing_x, l.listing_y, 31 * l.cw, 12 * l.lh);
    p.fillRect(listing.adjusted(-2, -2, 2, 2), QColor(20, 20, 20));
    p.fillRect(listing, Qt::white);

    // stack: headings at the top line, eight lines below
    p.setPen(QPen(kTrace, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(
        QRect(l.stack_x - 4, l.stack_y - 4, l.listing_x - l.stack_x - 2, 9 * l.lh + 10), 4, 4);

    // registers
    p.drawRoundedRect(QRect(l.regs_x - 6, l.regs_y - 10, 28 + 9 * l.cw + 20, 6 * (l.lh + 16) + 8),
                      4, 4);
    for (int i = 0; i < TuvaController::kRegisters; ++i)
        label(l.regs_x, register_rect(l, i).center().y(), kRegNames[i]);
    // the flag letters over the CC digits
    QFont mono("monospace");
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(7);
    p.setFont(mono);
    const QRect cc = register_rect(l, tuva::kCC);
    const char* letters = "....NZVC";
    const double step = (cc.width() - 6) / 8.0;
    for (int i = 0; i < 8; ++i) {
        p.setPen(kLabel);
        p.drawText(QRectF(cc.x() + 3 + i * step, cc.y() - 12, step, 11), Qt::AlignCenter,
                   QString(QChar(letters[i])));
    }
    p.setFont(f);

    // memory grid with its column headings
    const QRect grid(l.grid_x - 6, l.grid_y - l.lh - 10, 16 * l.cell_w + 12,
                     16 * l.cell_h + l.lh + 16);
    p.fillRect(grid, QColor(200, 204, 212));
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
    const TuvaLayout& l = w_.layout_;
    p.drawPixmap(0, 0, picture);
    p.setFont(w_.font_);
    const QFontMetrics fm(w_.font_);
    const int ascent = fm.ascent();
    char buf[32];

    // listing
    for (int i = 0; i < tuva::TuvaListing::kLines; ++i) {
        const sim::LineColours col = c.line_colours(i);
        const QRect r(l.listing_x, l.listing_y + i * l.lh, 31 * l.cw, l.lh);
        p.fillRect(r, QColor(col.background.r, col.background.g, col.background.b));
        p.setPen(QColor(col.text.r, col.text.g, col.text.b));
        p.drawText(r.x(), r.y() + ascent, QString::fromLatin1(c.listing().line(i)));
    }
    // counters
    p.setPen(QColor(80, 255, 80));
    std::snprintf(buf, sizeof buf, "%7.7llu", static_cast<unsigned long long>(c.panel_cycles()));
    p.drawText(counter_rect(l, 0).adjusted(3, 2, 0, 0).topLeft() + QPoint(0, ascent), buf);
    std::snprintf(buf, sizeof buf, "%7.7llu", static_cast<unsigned long long>(c.panel_bytes()));
    p.drawText(counter_rect(l, 1).adjusted(3, 2, 0, 0).topLeft() + QPoint(0, ascent), buf);
    // lamps
    p.setRenderHint(QPainter::Antialiasing);
    for (auto [y, on] : {std::pair{64, c.io_break_lamp()}, std::pair{83, c.running_lamp()}}) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(on ? QColor(255, 0, 0) : QColor(140, 140, 140));
        p.drawEllipse(QPoint(374, y), 7, 7);
    }
    // stack view
    uint8_t bytes[8];
    const sim::StackView::Paint sp = c.stack_paint(bytes);
    p.setPen(kLabel);
    const int sx = l.stack_x + 14;
    p.drawText(sx + l.cw, l.stack_y + ascent, "SP");
    p.drawText(sx + 5 * l.cw, l.stack_y + ascent, "(SP)");
    for (uint32_t i = 0; i < 8; ++i) {
        std::snprintf(buf, sizeof buf, " %2.2X  %2.2X", (sp.first + i) & 0xFF, bytes[i]);
        p.drawText(sx, l.stack_y + static_cast<int>(i + 1) * l.lh + ascent, buf);
    }
    const int ay = l.stack_y + (sp.arrow_line + 1) * l.lh + l.lh / 2;
    p.setPen(QPen(sp.changed ? QColor(255, 0, 0) : Qt::white, 3));
    p.drawLine(l.stack_x, ay, l.stack_x + 10, ay);
    p.drawLine(l.stack_x + 10, ay, l.stack_x + 5, ay - 5);
    p.drawLine(l.stack_x + 10, ay, l.stack_x + 5, ay + 5);
    // grid headings
    p.setPen(Qt::black);
    for (int col = 0; col < 16; ++col) {
        std::snprintf(buf, sizeof buf, "%2.2X", col);
        p.drawText(QRect(l.grid_x + col * l.cell_w, l.grid_y - l.lh - 4, l.cell_w, l.lh),
                   Qt::AlignCenter, buf);
    }
}

TuvaSimulatorWindow::TuvaSimulatorWindow(TuvaController& controller, QWidget* parent)
    : PanelWindow(controller, TuvaController::kRunTickMs, parent), layout_(13, 8) {
    setWindowTitle(TuvaController::kCaption);
    font_ = QFont("monospace");
    font_.setStyleHint(QFont::TypeWriter);
    font_.setFixedPitch(true);
    font_.setPointSize(9);
    small_font_ = font_;
    small_font_.setPointSize(8);
    const QFontMetrics fm(font_);
    layout_ = TuvaLayout(fm.height() + fm.leading(), fm.horizontalAdvance('0'));
}

TuvaSimulatorWindow::~TuvaSimulatorWindow() { detach(); }

QRect TuvaSimulatorWindow::listing_rect() const {
    return QRect(layout_.listing_x, layout_.listing_y, 31 * layout_.cw, 12 * layout_.lh);
}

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
    for (int a = 0; a < TuvaController::kCells; ++a) {
        QLineEdit* e = make_edit(cell_rect(layout_, a));
        e->setObjectName(QString::number(256 + a));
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
    }
    for (int i = 0; i < TuvaController::kRegisters; ++i) {
        QLineEdit* e = make_edit(register_rect(layout_, i));
        e->setObjectName(QString::number(1024 + i));
        e->setMaxLength(i == tuva::kCC ? 8 : 2);
        regs_[static_cast<size_t>(i)] = e;
        connect(e, &QLineEdit::textEdited, this,
                [this, i](const QString& t) { c_.register_edited(i, t.toUpper().toStdString()); });
    }
    auto make_button = [&](int id, const char* caption, const QRect& r, bool small) {
        add_button(id, QString::fromLatin1(caption), small ? small_font_ : font_, r)
            ->setObjectName(QString::number(id));
    };
    for (int i = 0; i < 4; ++i)
        make_button(kButtons[i].id, kButtons[i].caption, button_rect(layout_, i), false);
    for (int row = 0; row < 2; ++row) {
        const QRect r = counter_rect(layout_, row);
        make_button(row == 0 ? sim::SIMCMD_CLEAR_CYCLES : sim::SIMCMD_CLEAR_BYTES, "C",
                    QRect(r.right() + 6, r.y(), r.height() + 2, r.height()), true);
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
    if (QPushButton* b = button(sim::SIMCMD_APPLY_REGISTERS)) b->setEnabled(c_.apply_enabled());
    if (QPushButton* b = button(sim::SIMCMD_STEP)) b->setEnabled(c_.step_enabled());
    if (QPushButton* b = button(tuva::kCmdPrevious))
        b->setEnabled(c_.previous_enabled() && !running);
    if (QPushButton* b = button(tuva::kCmdClearMemory)) b->setEnabled(!running);
    for (QAction* a : toolbar_->actions())
        a->setEnabled(sim::sim_toolbar_enabled(a->data().toInt(), running));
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
