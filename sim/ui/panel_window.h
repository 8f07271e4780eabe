// What the CPU12 and the TUVA simulator windows share over their controllers: creation and
// detaching, the run timer, the toolbar, the panel buttons, the register fields, the grid's
// focus and arrow keys, the focus requests and the context menu. A window builds its panel and
// fields in build() and repaints its panel in repaint_areas().
#pragma once

#include <QAction>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <algorithm>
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

    // The fields follow the controller, the run timer and the focus follow its wishes, then
    // the window repaints what changed.
    void update_areas(unsigned areas) final {
        if (!created_ || panel_ == nullptr) return;
        if ((areas & sim::kAreaGrid) != 0) sync_grid();
        if ((areas & sim::kAreaRegisters) != 0) sync_registers();
        if ((areas & (sim::kAreaControls | sim::kAreaTimer | sim::kAreaLamps)) != 0)
            sync_controls();
        follow_timer(areas);
        if ((areas & sim::kAreaFocus) != 0) apply_focus();
        repaint_areas(areas);
    }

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
    QLineEdit* cell(int k) const { return cells_[static_cast<size_t>(k)]; }
    // A register field; null for a register the processor lacks.
    QLineEdit* register_field(int index) const { return regs_[static_cast<size_t>(index)]; }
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
    PanelWindow(Controller& controller, int tick_ms, int register_fields, QWidget* parent)
        : QWidget(parent),
          c_(controller),
          cells_(Controller::kCells, nullptr),
          regs_(static_cast<size_t>(register_fields), nullptr) {
        setObjectName("VekSimulatorChild");
        timer_ = new QTimer(this);
        timer_->setInterval(tick_ms);
        connect(timer_, &QTimer::timeout, this, [this] { c_.on_timer(); });
    }

    // A window calls detach() in its own destructor, while its panel still stands.
    virtual void build() = 0;
    virtual int listing_line_height() const = 0;
    // The grid's texts and read-only states.
    virtual void sync_grid() = 0;
    // The states of the buttons and the toolbar.
    virtual void sync_controls() = 0;
    // Repaints the panel for an update with `areas`.
    virtual void repaint_areas(unsigned areas) = 0;
    // A focus request other than the window's and a cell's.
    virtual void apply_other_focus(int /*request*/) {}

    // The grid cell a field shows, -1 for other fields.
    int cell_of(const QLineEdit* field) const {
        const auto it = std::find(cells_.begin(), cells_.end(), field);
        return it == cells_.end() ? -1 : static_cast<int>(it - cells_.begin());
    }
    void sync_registers() {
        for (size_t i = 0; i < regs_.size(); ++i)
            if (regs_[i] != nullptr)
                sim_set_field_text(regs_[i], c_.register_text(static_cast<int>(i)));
    }
    // The focus moves within the window only while it is the active one: a focused child
    // would activate its MDI window in front of the one the user works in.
    void apply_focus() {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
            sub != nullptr && sub->mdiArea() != nullptr && sub->mdiArea()->activeSubWindow() != sub)
            return;
        const int f = c_.focus_request();
        if (f == Controller::kFocusWindow) {
            panel_->setFocus();
        } else if (f >= 0 && f < static_cast<int>(cells_.size())) {
            cells_[static_cast<size_t>(f)]->setFocus();
            cells_[static_cast<size_t>(f)]->selectAll();
        } else {
            apply_other_focus(f);
        }
    }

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
    // A register field, its edits going to the controller.
    void add_register_field(int index, QLineEdit* field) {
        regs_[static_cast<size_t>(index)] = field;
        connect(field, &QLineEdit::textEdited, this, [this, index](const QString& t) {
            c_.register_edited(index, t.toUpper().toStdString());
        });
    }
    // The panel under the toolbar. The picture cannot shrink: in a window too small for it
    // (a low screen, Tile) it scrolls.
    void add_panel(QBoxLayout* box, QWidget* panel) {
        panel_ = panel;
        auto* scroller = new QScrollArea(this);
        scroller->setObjectName("panel_scroller");
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidgetResizable(false);
        scroller->setWidget(panel_);
        box->addWidget(scroller, 1);
    }
    // The end of build(): the window's size is the toolbar over the whole panel.
    void fit_to_panel() {
        full_size_ = QSize(panel_->width(), toolbar_->sizeHint().height() + panel_->height());
        resize(full_size_);
    }
    // Starts or stops the run timer as the controller wants it, for an update with its area.
    // Run Fast has its first tick as soon as the command is over, not a tick later.
    void follow_timer(unsigned areas) {
        if ((areas & sim::kAreaTimer) == 0) return;
        if (c_.timer_active()) {
            // as fast as possible the ticks follow each other, the events handled between them
            if constexpr (requires { c_.tick_ms(); })
                timer_->start(c_.tick_ms());
            else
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
    std::vector<QLineEdit*> cells_, regs_;  // placed by build()
    QTimer* timer_ = nullptr;
    std::vector<sim::MenuItem> last_menu_;
    bool created_ = false;
    QSize full_size_;
};

}  // namespace simui
