// What the CPU12 and the TUVA simulator windows share over their controllers: creation and
// detaching, the run timer, the toolbar, the panel buttons, the grid's focus and arrow keys and
// the context menu. A window builds its panel and fields in build().
#pragma once

#include <QAction>
#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <utility>
#include <vector>

#include "sim/controller.h"
#include "sim/ui/panel_widgets.h"

namespace simui {

// A window's front panel: its picture with what the window paints over it, at the panel's own
// coordinates; a right click asks the window for its context menu.
template <class Window>
class PanelWidget : public QWidget {
  public:
    explicit PanelWidget(Window& w) : QWidget(&w), w_(w) {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QPixmap picture;

  protected:
    void contextMenuEvent(QContextMenuEvent* e) override { w_.context_menu(e->pos()); }
    Window& w_;
};

// The sizing of a simulator window for a size the user asks for: a window wider than its panel
// keeps that size; one no wider but taller than the panel with 7 pixels to spare gets the
// panel's width and that height; any other size stays.
inline QSize sim_window_fit(QSize wanted, QSize panel) {
    if (wanted.width() > panel.width()) return wanted;
    if (wanted.height() > panel.height() + 7) return {panel.width(), panel.height() + 7};
    return wanted;
}

template <class Controller>
class PanelWindow : public QWidget, public sim::SimulatorView {
  public:
    // The creation steps; false when the window cannot be made.
    bool create() {
        if (!c_.window_created(this)) return false;
        created_ = true;
        build();
        update_areas(~0u);
        return true;
    }
    // Leaves the controller (the destruction steps) before the widget itself goes; after this
    // the window shows nothing and sends nothing.
    void detach() {
        if (!created_) return;
        created_ = false;
        timer_->stop();
        c_.window_destroyed();
        setEnabled(false);
    }
    Controller& controller() { return c_; }

    QWidget* panel() const { return panel_; }
    QToolBar* toolbar() const { return toolbar_; }
    QAction* tool_action(int command) const {
        for (QAction* a : toolbar_->actions())
            if (a->data().toInt() == command) return a;
        return nullptr;
    }
    QPushButton* button(int id) const {
        for (auto [i, b] : buttons_)
            if (i == id) return b;
        return nullptr;
    }
    QTimer* run_timer() const { return timer_; }
    // The listing area, in panel coordinates.
    virtual QRect listing_rect() const = 0;
    // Opens the context menu for a panel point; `pick` chooses instead of a popup (tests).
    void context_menu(const QPoint& at, int pick = -1) {
        const QRect lr = listing_rect();
        const bool in_listing = at.x() >= lr.left() && at.x() <= lr.left() + lr.width() &&
                                at.y() >= lr.top() && at.y() < lr.top() + lr.height();
        if (in_listing) {
            last_menu_ = c_.listing_menu((at.y() - lr.top()) / listing_line_height());
            panel_->repaint();
        } else {
            last_menu_ = c_.general_menu();
        }
        const int chosen =
            pick >= 0 ? pick : sim_popup_menu(this, last_menu_, panel_->mapToGlobal(at));
        if (chosen > 0)
            c_.menu_chosen(chosen);
        else if (in_listing)
            c_.menu_closed();
    }
    // Texts of the last context menu (for tests).
    const std::vector<sim::MenuItem>& last_menu() const { return last_menu_; }
    // The toolbar and the whole panel: the window's size after creation and the measure of its
    // sizing rule (sim_window_fit).
    QSize full_size() const { return full_size_; }

  protected:
    PanelWindow(Controller& controller, int tick_ms, QWidget* parent)
        : QWidget(parent), c_(controller) {
        setObjectName("VekSimulatorChild");
        timer_ = new QTimer(this);
        timer_->setInterval(tick_ms);
        connect(timer_, &QTimer::timeout, this, [this] { c_.on_timer(); });
    }

    // A window calls detach() in its own destructor, while its panel still stands.
    virtual void build() = 0;
    virtual int listing_line_height() const = 0;
    // The grid cell a field shows, -1 for other fields.
    virtual int cell_of(const QLineEdit* field) const = 0;

    // The toolbar, sending its commands to the controller.
    QToolBar* add_toolbar() {
        toolbar_ = sim_make_toolbar(this, [this](int cmd) { c_.on_command(cmd); });
        return toolbar_;
    }
    // A panel button that sends its command when pressed.
    QPushButton* add_button(int id, const QString& caption, const QFont& font, const QRect& r) {
        auto* b = new QPushButton(caption, panel_);
        b->setFont(font);
        b->setGeometry(r);
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet("QPushButton { padding: 0px; }");
        connect(b, &QPushButton::clicked, this, [this, id] { c_.on_command(id); });
        buttons_.push_back({id, b});
        return b;
    }
    // Starts or stops the run timer as the controller wants it, for an update with its area.
    // Run Fast has its first tick as soon as the command is over, not a tick later.
    void follow_timer(unsigned areas) {
        if ((areas & sim::kAreaTimer) == 0) return;
        if (c_.timer_active()) {
            timer_->start();
            if (c_.running_fast())
                QTimer::singleShot(0, this, [this] {
                    if (created_ && c_.timer_active()) c_.on_timer();
                });
        } else {
            timer_->stop();
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* e = qobject_cast<QLineEdit*>(watched);
        if (e == nullptr) return false;
        const int cell = cell_of(e);
        if (event->type() == QEvent::FocusIn) {
            c_.cell_focused(cell);
            if (cell >= 0) QTimer::singleShot(0, e, [e] { e->selectAll(); });
        } else if (event->type() == QEvent::KeyPress && cell >= 0) {
            const int cmd = sim_grid_key_command(static_cast<QKeyEvent*>(event)->key());
            if (cmd != 0) {
                c_.on_command(cmd);
                return true;
            }
        }
        return false;
    }

    Controller& c_;
    QWidget* panel_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    std::vector<std::pair<int, QPushButton*>> buttons_;
    QTimer* timer_ = nullptr;
    std::vector<sim::MenuItem> last_menu_;
    bool created_ = false;
    QSize full_size_;
};

}  // namespace simui
