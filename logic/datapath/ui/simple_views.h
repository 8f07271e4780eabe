// "Dataöverföring mellan register" (bus transfer) and "Läs- och skrivbart minne (RWM)".
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>

#include "logic/datapath/exercises.h"
#include "logic/datapath/ui/view_base.h"

namespace logic::datapath {

// Window for moving bytes between registers over a shared bus. Clicks and typed text go to model_,
// and refresh() shows the result.
class BusTransferView final : public DatapathView {
    Q_OBJECT
  public:
    using M = BusTransferModel;
    explicit BusTransferView(QWidget* parent = nullptr);
    // This window handles no menu commands, so each one is reported as unused.
    bool on_command(int) override { return false; }

    M& model() { return model_; }
    QCheckBox* current_box(int i) const { return current_[i]; }
    QCheckBox* previous_box(int i) const { return previous_[i]; }
    QLineEdit* display(int m) const { return displays_[m]; }
    QPushButton* clock_button() const { return clock_; }
    QPushButton* reset_button() const { return reset_; }
    // With `source` the source field too (it is typed into, only Reset changes it).
    void refresh(bool source = false);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    M model_;
    // One pair of boxes per control signal: the state being set, and the one before it, which
    // cannot be clicked.
    std::array<QCheckBox*, M::kBoxCount> current_{}, previous_{};
    // Indexed by the model's module numbers.
    std::array<QLineEdit*, M::kModCount> displays_{};
    QPushButton *clock_, *reset_;
};

// Window for a 256-byte memory, with one editable field per byte around the same
// model-then-refresh pattern.
class RwmView final : public DatapathView {
    Q_OBJECT
  public:
    explicit RwmView(QWidget* parent = nullptr);
    // The arrow-key commands move between the cells while a cell has the focus.
    bool on_command(int id) override;

    RwmModel& model() { return model_; }
    // The index wraps to 0..255, so 256 gives cell 0 and -1 gives cell 255.
    QLineEdit* cell(int n) const { return cells_[n & 255]; }
    QLineEdit* address_field() const { return address_; }
    QLineEdit* data_in_field() const { return data_in_; }
    QLineEdit* data_out_field() const { return data_out_; }
    QPushButton* clock_button() const { return clock_; }
    QRadioButton* mem_w_box() const { return mem_w_; }
    QRadioButton* mem_r_box() const { return mem_r_; }
    void refresh();

  protected:
    void paintEvent(QPaintEvent*) override;
    // Installed on the cells; turns arrow keys into on_command() calls.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Number of the cell with the keyboard focus, or -1.
    int focused_cell() const;

    RwmModel model_;
    std::array<QLineEdit*, 256> cells_{};
    QLineEdit *address_, *data_in_, *data_out_;
    QPushButton* clock_;
    QRadioButton *mem_w_, *mem_r_;
    // Top left corner of the cell grid, set in the constructor before any control is placed;
    // paintEvent() uses it as well.
    QPoint origin_;
};

}  // namespace logic::datapath
