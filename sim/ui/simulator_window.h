// The simulator window: toolbar and front panel over a SimulatorController. The window draws
// the controller's state, forwards the user's input to it and runs the 100 ms run timer.
#pragma once

#include <QWidget>
#include <array>

#include "sim/controller.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTimer;
class QToolBar;
class QAction;

namespace simui {

class SimulatorPanel;

class SimulatorWindow : public QWidget, public sim::SimulatorView {
    Q_OBJECT
  public:
    static constexpr const char* kTitle = "VU12 Visual Simulator";

    explicit SimulatorWindow(sim::SimulatorController& controller, QWidget* parent = nullptr);
    ~SimulatorWindow() override;

    // The creation steps; false when the window cannot be made.
    bool create();
    // Leaves the controller (the destruction steps) before the widget itself goes; after this
    // the window shows nothing and sends nothing.
    void detach();
    sim::SimulatorController& controller() { return c_; }

    void update_areas(unsigned areas) override;

    // Metrics of the panel font.
    int line_height() const { return lh_; }
    int char_width() const { return cw_; }
    QWidget* panel() const;
    QToolBar* toolbar() const { return toolbar_; }
    QAction* tool_action(int command) const;
    QLineEdit* cell(int k) const { return cells_[static_cast<size_t>(k)]; }
    QLineEdit* row_field(int r) const { return rows_[static_cast<size_t>(r)]; }
    QLineEdit* register_field(int index) const { return regs_[static_cast<size_t>(index)]; }
    QPushButton* button(int id) const;
    QScrollBar* row_bar() const { return row_bar_; }
    QScrollBar* page_bar() const { return page_bar_; }
    QTimer* run_timer() const { return timer_; }
    // The listing area and the point's row (-1 outside), in panel coordinates.
    QRect listing_rect() const;
    // The stack view with its arrow.
    QRect stack_rect() const;
    // Opens the context menu for a panel point; `pick` chooses instead of a popup (tests).
    void context_menu(const QPoint& at, int pick = -1);
    // Texts of the last context menu (for tests).
    const std::vector<sim::MenuItem>& last_menu() const { return last_menu_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class SimulatorPanel;
    void build();
    void sync_grid();
    void sync_registers();
    void sync_controls();
    void apply_focus();
    void on_scroll(QScrollBar* bar, int action);

    sim::SimulatorController& c_;
    QFont panel_font_, small_font_;
    int lh_ = 13, cw_ = 8;
    sim::PanelLayout layout_;
    SimulatorPanel* panel_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    std::array<QLineEdit*, 64> cells_{};
    std::array<QLineEdit*, 4> rows_{};
    std::array<QLineEdit*, sim::SimulatorController::kRegisterFields> regs_{};
    std::vector<std::pair<int, QPushButton*>> buttons_;
    QScrollBar* row_bar_ = nullptr;
    QScrollBar* page_bar_ = nullptr;
    QTimer* timer_ = nullptr;
    std::vector<sim::MenuItem> last_menu_;
    bool created_ = false;
};

}  // namespace simui
