// The simulator window: toolbar and front panel over a SimulatorController. The window draws
// the controller's state, forwards the user's input to it and runs the 100 ms run timer.
#pragma once

#include <array>

#include "sim/controller.h"
#include "sim/ui/panel_window.h"

class QScrollBar;

namespace simui {

class SimulatorPanel;

class SimulatorWindow : public PanelWindow<sim::SimulatorController> {
    Q_OBJECT
  public:
    static constexpr const char* kTitle = "VU12 Visual Simulator";

    explicit SimulatorWindow(sim::SimulatorController& controller, QWidget* parent = nullptr);
    ~SimulatorWindow() override;

    void update_areas(unsigned areas) override;

    // Metrics of the panel font.
    int line_height() const { return lh_; }
    int char_width() const { return cw_; }
    QLineEdit* cell(int k) const { return cells_[static_cast<size_t>(k)]; }
    QLineEdit* row_field(int r) const { return rows_[static_cast<size_t>(r)]; }
    QLineEdit* register_field(int index) const { return regs_[static_cast<size_t>(index)]; }
    QScrollBar* row_bar() const { return row_bar_; }
    QScrollBar* page_bar() const { return page_bar_; }
    QRect listing_rect() const override;
    // The stack view with its arrow.
    QRect stack_rect() const;

  private:
    friend class SimulatorPanel;
    void build() override;
    int listing_line_height() const override { return lh_; }
    int cell_of(const QLineEdit* field) const override;
    void sync_grid();
    void sync_registers();
    void sync_controls();
    void apply_focus();
    void on_scroll(QScrollBar* bar, int action);

    QFont panel_font_, small_font_;
    int lh_ = 13, cw_ = 8;
    sim::PanelLayout layout_;
    std::array<QLineEdit*, 64> cells_{};
    std::array<QLineEdit*, 4> rows_{};
    std::array<QLineEdit*, sim::SimulatorController::kRegisterFields> regs_{};
    QScrollBar* row_bar_ = nullptr;
    QScrollBar* page_bar_ = nullptr;
};

}  // namespace simui
