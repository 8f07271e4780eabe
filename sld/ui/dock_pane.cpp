/*
 * Hosts a widget inside painted bars and lets the user move or resize the surrounding window by
 * dragging them. The mouse handlers feed positions to `drag_`, which decides whether a press
 * starts a drag and holds the proposed rectangle. That rectangle is shown as a rubber band during
 * the drag and handed to `drag_done` on release.
 */
#include "sld/ui/dock_pane.h"

#include <QCursor>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <algorithm>

namespace sldui {

namespace {

// A PaneRect ends one past its last pixel while QRect's right and bottom are the last pixel
// itself: a width of 100 from 0 has right() 99 and becomes 100 here, and to_q takes the one off
// again.
sld::PaneRect to_pane(const QRect& r) { return {r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }
QRect to_q(const sld::PaneRect& r) {
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

}  // namespace

DockPane::DockPane(QWidget* window, bool vertical, QWidget* parent)
    : QWidget(parent), window_(window), vertical_(vertical) {
    setObjectName("VEKHC12##CntrlWindow");
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // when hovering over an edge.
    setMouseTracking(true);
    drag_done = [this](const QRect& r) {
        if (QWidget* w = target_window()) w->setGeometry(r);
    };
}

QWidget* DockPane::target_window() const {
    if (window_ != nullptr) return window_;
    // the MDI child around the pane, else its parent
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
        if (qobject_cast<QMdiSubWindow*>(w) != nullptr) return w;
    return parentWidget();
}

// The window's geometry is in its parent's coordinates, so the band is drawn in that parent. A
// window without a parent stands in for itself.
QWidget* DockPane::owner() const {
    QWidget* w = target_window();
    return w != nullptr && w->parentWidget() != nullptr ? w->parentWidget() : w;
}

void DockPane::set_client(QWidget* w) {
    client_ = w;
    if (w != nullptr) {
        w->setParent(this);
        w->setGeometry(fit_client());
        // setParent hides a widget, so it has to be shown again, after it has its place.
        w->show();
    }
}

QRect DockPane::fit_client() const {
    return to_q(sld::sld_pane_fit_client(to_pane(QRect(QPoint(0, 0), size())), vertical_));
}

void DockPane::resizeEvent(QResizeEvent*) {
    if (client_ != nullptr) client_->setGeometry(fit_client());
}

void DockPane::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor c = palette().color(QPalette::Inactive, QPalette::Window).darker(110);
    // The four fields are used as bar thicknesses here, not as a position.
    const sld::PaneRect b = sld::sld_pane_bars(vertical_);
    const int w = width(), h = height();
    p.fillRect(0, 0, b.left, h, c);
    p.fillRect(w - b.right, 0, b.right, h, c);
    p.fillRect(0, 0, w, b.top, c);
    p.fillRect(0, h - b.bottom, w, b.bottom, c);
}

void DockPane::show_band() {
    QWidget* o = owner();
    if (o == nullptr) return;
    // Created at the first drag and kept for later ones; the owner, as its parent, deletes it.
    if (band_ == nullptr) band_ = new QRubberBand(QRubberBand::Rectangle, o);
    band_->setGeometry(to_q(drag_.rect()));
    band_->show();
}

void DockPane::mouseMoveEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    if (drag_.state() == sld::PaneDrag::kIdle) {
        switch (drag_.hover(to_pane(rect()), at.x(), at.y())) {
            case sld::kEdgeLeft:
            case sld::kEdgeRight:
                setCursor(Qt::SizeHorCursor);
                break;
            case sld::kEdgeTop:
            case sld::kEdgeBottom:
                setCursor(Qt::SizeVerCursor);
                break;
            default:
                unsetCursor();
                break;
        }
        return;
    }
    const QPoint to = confined(e);
    const sld::PaneDrag::Report r = drag_.move(to.x(), to.y());
    if (r == sld::PaneDrag::kNothing) return;
    show_band();
    if (drag_step)
        drag_step(r == sld::PaneDrag::kMovingReport ? 0 : sld::sld_pane_sizing_code(drag_.edge()),
                  to_q(drag_.rect()));
}

// Clamps in global coordinates and returns pane coordinates. With an owner covering x 0 to 799, a
// mouse at 850 is put back to 799.
QPoint DockPane::confined(const QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    QWidget* o = owner();
    if (o == nullptr) return at;
    const QRect area(o->mapToGlobal(QPoint(0, 0)), o->size());
    const QPoint global = mapToGlobal(at);
    if (area.contains(global)) return at;
    const QPoint kept(std::clamp(global.x(), area.left(), area.right()),
                      std::clamp(global.y(), area.top(), area.bottom()));
    QCursor::setPos(kept);
    return mapFromGlobal(kept);
}

void DockPane::mousePressEvent(QMouseEvent* e) {
    QWidget* w = target_window();
    if (e->button() != Qt::LeftButton || w == nullptr) return;
    const QPoint at = e->position().toPoint();
    if (drag_.button_down(at.x(), at.y(), vertical_, to_pane(w->geometry())) !=
        sld::PaneDrag::kIdle) {
        // The grab keeps moves and the release coming when the mouse leaves the pane;
        // mouseReleaseEvent has to undo it.
        grabMouse();
        show_band();
    }
}

void DockPane::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // Read before button_up, because the drag is over after that call.
    const bool sizing = drag_.state() == sld::PaneDrag::kSizing;
    if (!drag_.button_up()) return;
    releaseMouse();
    if (band_ != nullptr) band_->hide();
    if (sizing)
        if (QWidget* w = target_window()) w->update();
    if (drag_done) drag_done(to_q(drag_.rect()));
}

}  // namespace sldui
