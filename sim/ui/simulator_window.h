// The simulator window: toolbar and front panel over a SimulatorController. The window draws
// the controller's state, forwards the user's input to it and runs the 100 ms run timer.
#pragma once

#include <array>

#include "sim/controller.h"
#include "sim/ui/panel_window.h"

class QLabel;
class QScrollBar;

namespace simui {

class SimulatorPanel;

class SimulatorWindow : public PanelWindow<sim::SimulatorController> {
    Q_OBJECT
  public:
    static constexpr const char* kTitle = "VU12 Visual Simulator";

    explicit SimulatorWindow(sim::SimulatorController& controller, QWidget* parent = nullptr);
    ~SimulatorWindow() override;

    // Metrics of the panel font.
    int line_height() const { return lh_; }
    int char_width() const { return cw_; }
    QLineEdit* row_field(int r) const { return rows_[static_cast<size_t>(r)]; }
    QScrollBar* row_bar() const { return row_bar_; }
    QScrollBar* page_bar() const { return page_bar_; }
    // The status at the toolbar's end: the pace of Run Fast.
    QLabel* pace_label() const { return pace_label_; }
    QRect listing_rect() const override;
    // The stack view with its arrow.
    QRect stack_rect() const;
    // The two counters.
    QRect counters_rect() const;

  private:
    friend class SimulatorPanel;
    void build() override;
    int listing_line_height() const override { return lh_; }
    void sync_grid() override;
    void sync_controls() override;
    void repaint_areas(unsigned areas) override;
    void apply_other_focus(int request) override;
    void on_scroll(QScrollBar* bar, int action);

    QFont panel_font_, small_font_;
    int lh_ = 13, cw_ = 8;
    sim::PanelLayout layout_;
    std::array<QLineEdit*, 4> rows_{};
    QScrollBar* row_bar_ = nullptr;
    QScrollBar* page_bar_ = nullptr;
    QLabel* pace_label_ = nullptr;
    QAction* pace_action_ = nullptr;
};

}  // namespace simui
