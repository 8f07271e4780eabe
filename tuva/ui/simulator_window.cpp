/*
 * Draws the simulator panel and keeps its edit fields and buttons in step with the controller. The
 * fixed artwork is painted once into a pixmap; each paint event lays that down and draws the
 * changing values over it. Both take their positions from the same layout, which is computed from
 * the panel font, so pictures, fields and texts stay aligned. User input goes to the controller,
 * and the sync methods carry its state back to the widgets.
 */
#include "tuva/ui/simulator_window.h"

#include <QAction>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolBar>
#include <QVBoxLayout>
#include <cstdio>

#include "sim/ui/panel_widgets.h"

namespace tuvaui {

using simui::sim_set_field_text;
using tuva::TuvaController;

namespace {

const QColor kBoard(38, 62, 110);
const QColor kTrace(130, 160, 210);
const QColor kLabel(236, 240, 250);

// Indexed by register number, so the order has to match the one used for the label positions and
// the edit fields.
const char* const kRegNames[TuvaController::kRegisters] = {"PC", "SP", "CC", "A", "B", "X"};

// The layout code uses its own plain rectangle and point types; these two helpers turn them into
// Qt's.
QRect qrect(const sim::Rect& r) { return QRect(r.x, r.y, r.w, r.h); }
QPoint qpoint(const tuva::Point& p) { return QPoint(p.x, p.y); }

}  // namespace

// Paints the parts that do not change while the simulator runs. The result has exactly the
// layout's size, and build() fixes the panel widget to that size, so layout coordinates are also
// widget coordinates.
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
        // drawText() takes the baseline, while the layout gives roughly the middle of the text.
        // With an ascent of 10 the baseline lands 4 pixels below at.y.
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
    // The dark rectangle is two pixels larger on each side, and the white one drawn over it leaves
    // that margin as a border.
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
    // The field's width less a 3-pixel margin at each side is shared by eight letters: a field 70
    // pixels wide gives 8 pixels to each. The division is done in floating point so that rounding
    // does not add up along the row.
    const double step = (cc.width() - 6) / 8.0;
    for (int i = 0; i < 8; ++i) {
        p.setPen(kLabel);
        // Each letter gets a box 11 pixels high that starts 12 above the field, which leaves one
        // pixel between them.
        p.drawText(QRectF(cc.x() + 3 + i * step, cc.y() - 12, step, 11), Qt::AlignCenter,
                   QString(QChar(letters[i])));
    }
    p.setFont(f);

    // memory grid with its column headings
    p.fillRect(qrect(tuva::tuva_grid_frame(l)), QColor(200, 204, 212));
    return pm;
}

// Reads the window's private controller, layout and font through w_, which works because the
// window declares this class a friend.
class TuvaPanel : public simui::PanelWidget<TuvaSimulatorWindow> {
  public:
    using PanelWidget::PanelWidget;

  protected:
    void paintEvent(QPaintEvent*) override;
};

const simui::StackLook kStackLook{kLabel, " %2.2X  %2.2X", 0xFF};

void TuvaPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    TuvaController& c = w_.c_;
    const tuva::TuvaPanelLayout& l = w_.layout_;
    // The picture covers the whole panel, so it must come first; anything drawn before it would be
    // lost.
    p.drawPixmap(0, 0, picture);
    p.setFont(w_.font_);
    const QFontMetrics fm(w_.font_);
    const int ascent = fm.ascent();

    for (int i = 0; i < tuva::TuvaListing::kLines; ++i)
        simui::sim_paint_listing_line(p, qrect(tuva::tuva_listing_line_rect(l, i)), ascent,
                                      c.line_colours(i), c.listing().line(i));
    simui::sim_paint_counters(p, QColor(80, 255, 80), ascent, qpoint(tuva::tuva_counter_text(l, 0)),
                              c.panel_cycles(), qpoint(tuva::tuva_counter_text(l, 1)),
                              c.panel_bytes(), tuva::kCounterDigits);
    p.setRenderHint(QPainter::Antialiasing);
    // The order here must follow the lamp indexes used by kTuvaLampPlaces, or the two lamps would
    // light in each other's place.
    const bool lamps[tuva::kTuvaLampCount] = {c.io_break_lamp(), c.running_lamp()};
    for (int i = 0; i < tuva::kTuvaLampCount; ++i)
        simui::sim_paint_lamp(p, qpoint(tuva::kTuvaLampPlaces[i]), tuva::kLampRadius, lamps[i],
                              QColor(140, 140, 140));

    uint8_t bytes[tuva::kStackLines];
    // stack_paint() fills bytes as well as returning the view, so it has to run before the array
    // is painted. Its arrow line also decides where the arrow below is placed.
    const sim::StackView::Paint sp = c.stack_paint(bytes);
    const tuva::TuvaStackPlaces places = tuva::tuva_stack_places(l);
    const tuva::TuvaStackArrow a = tuva::tuva_stack_arrow(l, sp.arrow_line);
    simui::StackPlaces at{qpoint(places.sp_heading),
                          qpoint(places.value_heading),
                          {},
                          QLine(a.x0, a.y, a.x1, a.y),
                          QPoint(a.head, a.head)};
    for (int i = 0; i < tuva::kStackLines; ++i) at.line[i] = qpoint(places.line[i]);
    simui::sim_paint_stack(p, ascent, kStackLook, at, sp.first, bytes, sp.changed);

    // grid headings
    p.setPen(Qt::black);
    // Room for two hex digits and the terminator; column 10, for example, is headed "0A".
    char buf[4];
    for (int col = 0; col < tuva::kGridColumns; ++col) {
        std::snprintf(buf, sizeof buf, "%2.2X", col);
        p.drawText(qrect(tuva::tuva_grid_heading_rect(l, col)), Qt::AlignCenter, buf);
    }
}

TuvaSimulatorWindow::TuvaSimulatorWindow(TuvaController& controller, QWidget* parent)
    : PanelWindow(controller, TuvaController::kRunTickMs, TuvaController::kRegisters, parent),
      layout_(tuva::tuva_panel_layout(13, 8)) {
    setWindowTitle(TuvaController::kCaption);
    font_ = simui::sim_panel_font(9);
    small_font_ = simui::sim_panel_font(8);
    const QFontMetrics fm(font_);
    // The final layout uses the real line height and the width of the digit 0. build() places the
    // widgets from layout_ and the fonts, so it must not run before this.
    layout_ = tuva::tuva_panel_layout(fm.height() + fm.leading(), fm.horizontalAdvance('0'));
}

// Detaching here happens while this class's members and overrides still exist; in the base class
// destructor they would already be gone.
TuvaSimulatorWindow::~TuvaSimulatorWindow() { detach(); }

QRect TuvaSimulatorWindow::listing_rect() const { return qrect(tuva::tuva_listing_rect(layout_)); }

// Creates the toolbar, the panel and then one widget for each place in the layout. The object
// names are the control ids, which lets a widget be looked up by number.
void TuvaSimulatorWindow::build() {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(add_toolbar());
    auto* panel = new TuvaPanel(*this);
    panel->picture = tuva_panel_picture(layout_);
    panel->setFixedSize(panel->picture.size());
    add_panel(box, panel);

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
        // Events for the field pass through the window's eventFilter() before the field handles
        // them.
        e->installEventFilter(this);
        return e;
    };
    for (const sim::ControlPlace& pl : tuva::tuva_control_places(layout_)) {
        const QRect r(pl.x, pl.y, pl.w, pl.h);
        // The id alone decides the kind of widget: an offset inside the cell range makes a memory
        // cell, one inside the register range makes a register field, and anything else becomes a
        // button. The id kCtlCell0 + 16 is thus cell 16.
        const int a = pl.id - tuva::kCtlCell0;
        const int i = pl.id - tuva::kCtlRegister0;
        if (a >= 0 && a < TuvaController::kCells) {
            QLineEdit* e = make_edit(r);
            e->setObjectName(QString::number(pl.id));
            e->setMaxLength(2);
            cells_[static_cast<size_t>(a)] = e;
            // textEdited reports typing but not setText(), so values written by sync_grid() are
            // not taken for user edits.
            connect(e, &QLineEdit::textEdited, this, [this, e, a](const QString& t) {
                if (t != t.toUpper()) {
                    // setText() moves the cursor to the end, so its position is saved and put
                    // back; otherwise correcting the first digit would make the cursor jump.
                    const int at = e->cursorPosition();
                    const QSignalBlocker block(e);
                    e->setText(t.toUpper());
                    e->setCursorPosition(at);
                }
                // Sent on each keystroke, so the controller also gets texts of one character or
                // none.
                c_.cell_edited(a, t.toUpper().toStdString());
            });
        } else if (i >= 0 && i < TuvaController::kRegisters) {
            QLineEdit* e = make_edit(r);
            e->setObjectName(QString::number(pl.id));
            // CC is shown as eight characters, one under each flag letter of the picture; the
            // other registers take two.
            e->setMaxLength(i == tuva::kCC ? 8 : 2);
            add_register_field(i, e);
        } else {
            add_button(pl.id, QString::fromLatin1(pl.caption), pl.small_font ? small_font_ : font_,
                       r)
                ->setObjectName(QString::number(pl.id));
        }
    }
    fit_to_panel();
}

// The area mask is ignored and the whole panel is redrawn.
void TuvaSimulatorWindow::repaint_areas(unsigned) {
    // one paint per event-loop turn: Qt joins the requests
    panel_->update();
}

void TuvaSimulatorWindow::sync_grid() {
    for (int a = 0; a < TuvaController::kCells; ++a) {
        QLineEdit* e = cells_[static_cast<size_t>(a)];
        // The field being typed in is rewritten only when its value really differs, ignoring case,
        // so a refresh does not disturb the user's cursor. Fields without focus are always set.
        if (!e->hasFocus() || c_.cell_text(a) != e->text().toUpper().toStdString())
            sim_set_field_text(e, c_.cell_text(a));
        e->setReadOnly(c_.cell_read_only(a));
    }
}

// The toolbar and the panel buttons go through the same rule, so a command offered in both places
// is enabled or disabled in both together.
void TuvaSimulatorWindow::sync_controls() {
    const bool running = c_.running_lamp();
    auto enabled = [&](int id) {
        return tuva::tuva_control_enabled(id, running, c_.apply_enabled(), c_.previous_enabled());
    };
    const int buttons[] = {sim::SIMCMD_STEP, tuva::kCmdClearMemory, tuva::kCmdPrevious,
                           sim::SIMCMD_APPLY_REGISTERS};
    for (int id : buttons)
        if (QPushButton* b = button(id)) b->setEnabled(enabled(id));
    // Each action carries its command id as data; one without data, such as a separator, is tested
    // as id 0.
    for (QAction* a : toolbar_->actions()) a->setEnabled(enabled(a->data().toInt()));
}

}  // namespace tuvaui
