// "Enkel Dataväg" and "Dataväg med RWM": a datapath of A B T R, sources, a display and the ALU
// under a control table of eleven steps.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <array>

#include "logic/datapath/exercises.h"
#include "logic/datapath/ui/view_base.h"

namespace logic::datapath {

class TableView final : public StateFileView {
    Q_OBJECT
  public:
    using M = ControlTableModel;
    explicit TableView(M::Variant variant, QWidget* parent = nullptr);

    M& model() { return model_; }
    QCheckBox* box(int row, int col) const { return boxes_[row - 1][col]; }
    QLineEdit* field(int row, int col) const { return fields_[row - 1][col - M::kColSource]; }
    QLineEdit* module_display(int m) const { return displays_[m]; }
    QLineEdit* memory_field() const { return memory_; }
    QScrollBar* scroll_bar() const { return scroll_; }
    QPushButton* clock_button() const { return clock_; }
    QPushButton* cp1_button() const { return cp1_; }
    QPushButton* reset_button() const { return reset_; }
    void refresh();

  protected:
    void paintEvent(QPaintEvent*) override;
    bool& modified_flag() override { return model_.modified; }

    bool save() override;
    void load() override;

  private:
    void paint_alu(QPainter& p) const;
    void paint_memory(QPainter& p) const;

    M model_;
    std::array<std::array<QCheckBox*, M::kBoxColumns>, M::kRows> boxes_{};
    std::array<std::array<QLineEdit*, 2>, M::kRows> fields_{};
    std::array<QLineEdit*, M::kModCount> displays_{};
    QLineEdit *operand_a_, *operand_b_, *result_;
    QLineEdit* memory_ = nullptr;
    QScrollBar* scroll_ = nullptr;
    QPushButton *cp1_, *clock_, *reset_;
    QPoint alu_, mem_;
};

}  // namespace logic::datapath
