// "TUVA-datorn med fast styrenhet": the TUVA datapath under a CTR4 state counter and 30
// control equations.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <memory>

#include "logic/datapath/control.h"
#include "logic/datapath/ui/datapath_panel.h"
#include "logic/datapath/ui/view_base.h"

namespace logic::datapath {

// Window on a datapath whose control unit is the HardwiredUnit model. It owns that model and the
// panel by value or unique_ptr and holds plain pointers to the field, button and box widgets it
// hands out. The modified flag is the model's own, given to the base class by reference, so both
// work on one state.
class HardwiredView final : public StateFileView {
    Q_OBJECT
  public:
    static constexpr int kCmdLoad = kCmdLoadPrimaryMemory;
    static constexpr int kCmdSave = kCmdSavePrimaryMemory;

    explicit HardwiredView(QWidget* parent = nullptr);

    HardwiredUnit& model() { return model_; }
    // The index is not checked, so i must lie in 0 to kEquations - 1.
    QLineEdit* equation_field(int i) const { return fields_[i]; }
    QPushButton* refresh_button() const { return refresh_; }
    QPushButton* clock_button() const { return clock_; }
    QRadioButton* reset_box() const { return reset_; }
    DatapathPanel& panel() { return *panel_; }
    void refresh_view(bool whole);

  protected:
    void paintEvent(QPaintEvent*) override;
    bool& modified_flag() override { return model_.modified; }

  private:
    void after_evaluation();
    bool save() override;
    void load();
    void paint_counter(QPainter& p) const;

    HardwiredUnit model_;
    std::unique_ptr<DatapathPanel> panel_;
    std::array<QLineEdit*, HardwiredUnit::kEquations> fields_{};
    QPushButton *refresh_, *clock_;
    QRadioButton* reset_;
};

}  // namespace logic::datapath
