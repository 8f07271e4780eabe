/*
 * Builds and paints a front panel whose state lives in the controller c_. build() lays Qt child
 * widgets over a picture drawn beforehand, while the panel's paint code draws the listing,
 * counters, name, lamps and stack onto that picture itself. Input travels from the widgets'
 * signals to the controller, and the results come back through sync_grid(), sync_controls() and
 * repaint_areas(), which refresh the widgets or mark rectangles for painting. Painting and marking
 * share the window's rectangle functions, so a change of position must be made in both the drawing
 * and its rectangle. The constructor measures the fonts; the fields and bars exist only after
 * build().
 */
#include "sim/ui/simulator_window.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "sim/ui/panel_widgets.h"
#include "sim/ui/pictures.h"

namespace simui {

using sim::SimulatorController;

class SimulatorPanel : public PanelWidget<SimulatorWindow> {
  public:
    using PanelWidget::PanelWidget;

  protected:
    void paintEvent(QPaintEvent*) override;
};

const StackLook kStackLook{Qt::black, "%4.4X %2.2X", 0xFFFF};

// Starts by copying the picture back over the damaged rectangles, which wipes the old text and
// lamps. Then each part whose rectangle touches the region is drawn again in full.
void SimulatorPanel::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    SimulatorController& c = w_.c_;
    // Without views the panel shows the plain window colour, and the code below must not ask for
    // the listing or the stack.
    if (!c.views()) {
        p.fillRect(rect(), palette().window());
        return;
    }
    // Only the parts in the region are drawn: a Run Fast tick repaints counters, lamps and stack.
    const QRegion& region = e->region();
    // The picture begins at the panel's origin, so the same rectangle serves as source and as
    // destination.
    for (const QRect& r : region) p.drawPixmap(r.topLeft(), picture, r);
    // The strip to the right of the picture; max() makes it empty instead of negative when the
    // panel is no wider than the picture.
    const QRect outside(picture.width(), 0, std::max(0, width() - picture.width()), height());
    if (region.intersects(outside)) p.fillRect(outside, QColor(196, 196, 196));
    p.setFont(w_.panel_font_);
    const QFontMetrics fm(w_.panel_font_);
    const int lh = w_.lh_, cw = w_.cw_, ascent = fm.ascent();
    if (region.intersects(w_.listing_rect())) {
        const sim::Listing& listing = c.target().listing;
        // listing_rect() reserves 12 line heights for these rows, so a change of the line count
        // has to be made there too. With lh 13, row 2 starts at y 174 + 26 = 200.
        for (int i = 0; i < sim::Listing::kLines; ++i)
            sim_paint_listing_line(p, QRect(123, 174 + i * lh, 31 * cw, lh), ascent,
                                   c.line_colours(i), listing.line(i));
    }
    // The rows at y 97 and 114 lie 17 pixels apart, which is the 17 in the height of
    // counters_rect().
    if (region.intersects(w_.counters_rect()))
        sim_paint_counters(p, Qt::white, ascent, QPoint(176 + 4 * cw, 97), c.panel_cycles(),
                           QPoint(176 + 4 * cw, 114), c.panel_bytes(), sim::kCounterDigits);
    const QRect name(5, 49, 146 + 4 * cw - 13, lh + 2);
    if (region.intersects(name)) {
        p.setPen(Qt::black);
        // The clip holds a long name inside its field; restoring it keeps the lamps and the stack
        // from being cut off.
        p.save();
        p.setClipRect(name);
        // the baseline a pixel above the field's middle keeps an underscore inside it
        p.drawText(7, 50 + ascent, c.target().descriptor.sim_descriptor_display_name());
        p.restore();
    }

    bool lamps[sim::kLampCount];
    c.lamp_states(lamps);
    for (int i = 0; i < sim::kLampCount; ++i) {
        const sim::LampPlace at = sim::kLampPlaces[i];
        // The square runs from 8 pixels before the lamp's place to 8 pixels after it, 17 in each
        // direction.
        if (region.intersects(QRect(at.x - 8, at.y - 8, 17, 17)))
            sim_paint_lamp(p, QPoint(at.x, at.y), 7, lamps[i], QColor(144, 140, 140));
    }

    // The stack is painted last, so this return skips nothing else. A part added below it would be
    // missed whenever the stack is not in the region.
    if (!region.intersects(w_.stack_rect())) return;
    uint8_t bytes[8];
    const sim::StackView::Paint sp = c.stack_paint(bytes);
    StackPlaces at{{37, 227}, {62, 227}, {}, {}, {5, 6}};
    // The heading takes the line at 227 and the bytes follow below it: with lh 13 the first stands
    // at y 240 and the eighth at 331.
    for (int i = 0; i < 8; ++i) at.line[i] = QPoint(29, 227 + (i + 1) * lh);
    // One line for the heading and half a line more puts the arrow at the middle of its row: with
    // lh 13, row 0 gives 227 + 19 = 246.
    const int ay = 227 + sp.arrow_line * lh + 3 * lh / 2;
    at.arrow = QLine(13, ay, 23, ay);
    sim_paint_stack(p, ascent, kStackLook, at, sp.first, bytes, sp.changed);
}

// The measured metrics replace the header's defaults and must be set before build(), which hands
// them to the layout. Taking the width of '0' for every character relies on a fixed-width font.
SimulatorWindow::SimulatorWindow(SimulatorController& controller, QWidget* parent)
    : PanelWindow(controller, 100, SimulatorController::kRegisterFields, parent) {
    setWindowTitle(kTitle);
    panel_font_ = sim_panel_font(10);
    small_font_ = sim_panel_font(8);
    const QFontMetrics fm(panel_font_);
    lh_ = fm.height() + fm.leading();
    cw_ = fm.horizontalAdvance('0');
}

// Detaching here runs while the members and overrides of this class still exist; virtual calls
// from a base destructor would no longer reach them.
SimulatorWindow::~SimulatorWindow() { detach(); }

QRect SimulatorWindow::listing_rect() const { return QRect(123, 174, 31 * cw_, 12 * lh_); }

// Nine lines, the heading and eight bytes, plus 4 pixels: 121 pixels at lh 13.
QRect SimulatorWindow::stack_rect() const { return QRect(5, 227, 128, 9 * lh_ + 4); }

QRect SimulatorWindow::counters_rect() const {
    return QRect(176 + 4 * cw_, 97, sim::kCounterDigits * cw_ + 1, 17 + lh_);
}

// The order matters: the layout gives the picture, the picture gives the panel its size, and the
// controls are then placed on the panel as its children.
void SimulatorWindow::build() {
    sim::sim_layout(sim::kTargetProcessorType, c_.target().sim.sim_get_family(), lh_, cw_,
                    &layout_);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(add_toolbar());
    // An empty widget that takes up the spare width and so pushes the pace label to the toolbar's
    // end.
    auto* spring = new QWidget(toolbar_);
    spring->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(spring);
    pace_label_ = new QLabel(toolbar_);
    pace_label_->setObjectName("pace");
    pace_label_->setFont(small_font_);
    pace_label_->setContentsMargins(4, 0, 6, 0);
    // The action is kept so that sync_controls() can leave the label out when it enables actions
    // by command number.
    pace_action_ = toolbar_->addWidget(pace_label_);
    auto* panel = new SimulatorPanel(*this);
    panel->picture = sim_panel_picture(layout_, lh_, cw_);
    panel->setFixedSize(panel->picture.size());
    add_panel(box, panel);

    // Plain frameless fields (their borders are part of the picture): a style sheet on 79 fields
    // would double the cost of every refresh.
    QPalette edit_palette = palette();
    edit_palette.setColor(QPalette::Base, Qt::white);
    edit_palette.setColor(QPalette::Text, Qt::black);
    // The tests run in order: id -1 is a column heading, then come the scroll bars, then anything
    // with a caption as a button, and what is left becomes an edit field.
    for (const sim::ControlPlace& pl : sim::sim_control_places(layout_, lh_, cw_)) {
        const QRect r(pl.x, pl.y, pl.w, pl.h);
        if (pl.id == -1) {
            auto* l = new QLabel(panel_);
            l->setFont(panel_font_);
            l->setFrameStyle(QFrame::Box | QFrame::Plain);
            l->setAlignment(Qt::AlignCenter);
            l->setStyleSheet("QLabel { background: #f0f0f0; color: black; }");
            char t[4];
            // Turns the position back into a column number, the columns being 2 * lh_ apart: with
            // lh 13, an offset of 78 gives 78 / 26 = 3, shown as "03".
            std::snprintf(t, sizeof t, "%2.2X", (r.x() - layout_.x0 - layout_.colx) / (2 * lh_));
            l->setText(t);
            l->setGeometry(r);
            continue;
        }
        if (pl.id == sim::kCtlRowBar || pl.id == sim::kCtlPageBar) {
            auto* bar = new QScrollBar(Qt::Vertical, panel_);
            bar->setGeometry(r);
            bar->setRange(0, pl.id == sim::kCtlRowBar ? 4096 : 0xFFFF);
            bar->setPageStep(16);
            connect(bar, &QScrollBar::actionTriggered, this,
                    [this, bar](int action) { on_scroll(bar, action); });
            connect(bar, &QScrollBar::sliderReleased, this, [this, bar] {
                // row_bar_ is read when the signal fires, so it may be assigned after the connect.
                // The release sends the final position, after the tracking codes sent during the
                // drag.
                c_.scroll(bar == row_bar_ ? sim::kCtlRowBar : sim::kCtlPageBar,
                          sim::kScrollThumbPosition, bar->sliderPosition());
            });
            (pl.id == sim::kCtlRowBar ? row_bar_ : page_bar_) = bar;
            continue;
        }
        if (pl.caption != nullptr) {
            add_button(pl.id, QString::fromLatin1(pl.caption),
                       pl.small_font ? small_font_ : panel_font_, r);
            continue;
        }
        auto* e = new QLineEdit(panel_);
        e->setFont(panel_font_);
        e->setGeometry(r);
        e->setAlignment(Qt::AlignCenter);
        e->setPalette(edit_palette);
        e->setFrame(false);
        e->setTextMargins(0, 0, 0, 0);
        e->installEventFilter(this);
        if (pl.id >= sim::kCtlCell0 && pl.id < sim::kCtlCell0 + 64) {
            const int k = pl.id - sim::kCtlCell0;
            cells_[static_cast<size_t>(k)] = e;
            e->setMaxLength(7);
            // textEdited comes only from the user's typing, not from setText(), so text written by
            // sync_grid() is not sent back as input.
            connect(e, &QLineEdit::textEdited, this,
                    [this, k](const QString& t) { c_.cell_edited(k, t.toUpper().toStdString()); });
        } else if (pl.id >= sim::kCtlRowAddress0 && pl.id < sim::kCtlRowAddress0 + 4) {
            const int r_index = pl.id - sim::kCtlRowAddress0;
            rows_[static_cast<size_t>(r_index)] = e;
            // Row addresses start read-only. Only the first can be clicked into or typed in, and
            // only once apply_other_focus() or sync_grid() has opened it.
            e->setReadOnly(true);
            e->setFocusPolicy(r_index == 0 ? Qt::ClickFocus : Qt::NoFocus);
            if (r_index == 0)
                connect(e, &QLineEdit::textEdited, this, [this](const QString& t) {
                    c_.row_address_edited(t.toUpper().toStdString());
                });
        } else if (pl.id >= sim::kCtlRegister0 && pl.id <= sim::kCtlRegisterLast) {
            add_register_field(pl.id - sim::kCtlRegister0, e);
        }
    }
    fit_to_panel();
}

// Qt emits actionTriggered after moving the slider but before taking its position as the value, so
// the position can still be corrected here.
void SimulatorWindow::on_scroll(QScrollBar* bar, int action) {
    int code = -1;
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            code = sim::kScrollLineDown;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            code = sim::kScrollLineUp;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = sim::kScrollPageDown;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = sim::kScrollPageUp;
            break;
        case QAbstractSlider::SliderToMinimum:
            code = sim::kScrollTop;
            break;
        case QAbstractSlider::SliderToMaximum:
            code = sim::kScrollBottom;
            break;
        case QAbstractSlider::SliderMove:
            code = sim::kScrollThumbTrack;
            break;
        default:
            return;
    }
    const bool rows = bar == row_bar_;
    c_.scroll(rows ? sim::kCtlRowBar : sim::kCtlPageBar, code, bar->sliderPosition());
    // The controller decides where the view really lands; writing its position back keeps the bar
    // in step when that differs from the one asked for.
    bar->setSliderPosition(rows ? c_.row_position() : c_.page_position());
}

void SimulatorWindow::repaint_areas(unsigned areas) {
    if ((areas & sim::kAreaPanel) != 0) {
        // Called for its effect alone: the whole panel is repainted, lamps included, so the list
        // of changed lamps is not needed.
        c_.lamp_changes();
        panel_->update();
        return;
    }
    // Only the parts that changed are repainted; Qt joins them into one paint.
    if ((areas & sim::kAreaListing) != 0) panel_->update(listing_rect());
    if ((areas & (sim::kAreaListing | sim::kAreaCounters)) != 0) panel_->update(counters_rect());
    if ((areas & sim::kAreaStack) != 0) panel_->update(stack_rect());
    if ((areas & sim::kAreaName) != 0) panel_->update(QRect(5, 49, 27 * cw_, lh_ + 2));
    if ((areas & sim::kAreaLamps) != 0) {
        const unsigned changed = c_.lamp_changes();
        for (int i = 0; i < sim::kLampCount; ++i) {
            // Bit i stands for lamp i: a value of 5 repaints lamps 0 and 2.
            if ((changed & (1u << i)) == 0) continue;
            const sim::Rect r = sim::sim_lamp_rect(i);
            panel_->update(QRect(r.x, r.y, r.w, r.h));
        }
    }
}

namespace {
// Read-only fields are grey.
void set_read_only(QLineEdit* e, bool on) {
    // The "shown" property marks a field that has been coloured once. Without it, a field already
    // in the wanted state, such as the first row address after build(), would return here and
    // never turn grey.
    if (e->isReadOnly() == on && e->property("shown").isValid()) return;
    e->setReadOnly(on);
    e->setProperty("shown", true);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, on ? QColor(232, 232, 232) : Qt::white);
    e->setPalette(p);
}
}  // namespace

void SimulatorWindow::sync_grid() {
    for (int k = 0; k < 64; ++k) {
        QLineEdit* e = cells_[static_cast<size_t>(k)];
        sim_set_field_text(e, c_.cell_text(k));
        set_read_only(e, c_.cell_read_only(k));
    }
    for (int r = 0; r < 4; ++r) sim_set_field_text(rows_[static_cast<size_t>(r)], c_.row_text(r));
    // The first address can be edited only while the controller has address entry open, so each
    // sync also closes it again.
    set_read_only(rows_[0], !c_.address_entry_open());
}

void SimulatorWindow::sync_controls() {
    const bool running = !c_.is_halted();
    if (QPushButton* b = button(sim::SIMCMD_APPLY_REGISTERS)) b->setEnabled(c_.apply_enabled());
    if (QPushButton* b = button(sim::SIMCMD_STEP)) b->setEnabled(c_.step_enabled());
    if (QPushButton* b = button(sim::kCtlMemButton); b && b->text() != c_.mem_caption())
        b->setText(c_.mem_caption());
    for (QAction* a : toolbar_->actions())
        if (a != pace_action_) a->setEnabled(sim::sim_toolbar_enabled(a->data().toInt(), running));
    const QString pace = QString::fromStdString(c_.pace_status());
    if (pace_label_->text() != pace) pace_label_->setText(pace);
    {
        const QSignalBlocker block(row_bar_);
        row_bar_->setValue(c_.row_position());
    }
    // A layout may have no page bar, and the pointer then stays null. The row bar is used without
    // a test, so each layout must supply one.
    if (page_bar_ != nullptr) {
        const QSignalBlocker block(page_bar_);
        page_bar_->setValue(c_.page_position());
    }
}

void SimulatorWindow::apply_other_focus(int request) {
    if (request != SimulatorController::kFocusRowAddress) return;
    // The field must be writable before the user types; selecting all lets the first key replace
    // the old address.
    set_read_only(rows_[0], false);
    rows_[0]->setFocus();
    rows_[0]->selectAll();
}

}  // namespace simui
