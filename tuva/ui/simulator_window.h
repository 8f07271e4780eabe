// The TUVA simulator window: toolbar and the B_TUVA panel over a TuvaController. The window
// draws the controller's state, forwards the user's input and runs the 100 ms run timer.
#pragma once

#include <QWidget>
#include <array>
#include <vector>

#include "tuva/controller.h"

class QAction;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolBar;

namespace tuvaui {

class TuvaPanel;

// Places on the panel at a line height and character width.
struct TuvaLayout {
    int lh = 13, cw = 8;
    int listing_x = 102, listing_y = 130;
    int stack_x = 8, stack_y = 140;
    int regs_x = 0, regs_y = 130;
    int grid_x = 0, grid_y = 0, cell_w = 0, cell_h = 0;
    int width = 0, height = 0;
    explicit TuvaLayout(int line_height, int char_width);
};

// The panel picture B_TUVA: frames, labels and headings that the controls and texts sit on.
QPixmap tuva_panel_picture(const TuvaLayout& layout);

class TuvaSimulatorWindow : public QWidget, public sim::SimulatorView {
    Q_OBJECT
  public:
    explicit TuvaSimulatorWindow(tuva::TuvaController& controller, QWidget* parent = nullptr);
    ~TuvaSimulatorWindow() override;

    // The creation steps; false when the window cannot be made.
    bool create();
    // Leaves the controller before the widget goes.
    void detach();
    tuva::TuvaController& controller() { return c_; }

    void update_areas(unsigned areas) override;

    const TuvaLayout& layout() const { return layout_; }
    QWidget* panel() const;
    QToolBar* toolbar() const { return toolbar_; }
    QAction* tool_action(int command) const;
    QLineEdit* cell(int address) const { return cells_[static_cast<size_t>(address)]; }
    QLineEdit* register_field(int index) const { return regs_[static_cast<size_t>(index)]; }
    QPushButton* button(int id) const;
    QTimer* run_timer() const { return timer_; }
    QRect listing_rect() const;
    // Opens the context menu for a panel point; `pick` chooses instead of a popup (tests).
    void context_menu(const QPoint& at, int pick = -1);
    const std::vector<sim::MenuItem>& last_menu() const { return last_menu_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class TuvaPanel;
    void build();
    void sync_grid();
    void sync_registers();
    void sync_controls();
    void apply_focus();

    tuva::TuvaController& c_;
    QFont font_, small_font_;
    TuvaLayout layout_;
    TuvaPanel* panel_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    std::array<QLineEdit*, tuva::TuvaController::kCells> cells_{};
    std::array<QLineEdit*, tuva::TuvaController::kRegisters> regs_{};
    std::vector<std::pair<int, QPushButton*>> buttons_;
    QTimer* timer_ = nullptr;
    std::vector<sim::MenuItem> last_menu_;
    bool created_ = false;
};

}  // namespace tuvaui
