// "Dataväg med manuell styrenhet": the TUVA datapath under eleven steps of 29 check boxes.
#pragma once

#include <QCheckBox>
#include <QPushButton>
#include <array>
#include <memory>

#include "logic/datapath/exercises.h"
#include "logic/datapath/ui/datapath_panel.h"
#include "logic/datapath/ui/view_base.h"

namespace logic::datapath {

// Window that pairs a ManualControlModel with a grid of check boxes and a datapath panel. Changes
// to the model from outside must be followed by refresh, which brings the controls into line with
// it. The base class reaches the model's own modified flag by reference and calls save and load
// through the overrides.
class ManualView final : public StateFileView {
    Q_OBJECT
  public:
    static constexpr int kCmdLoad = kCmdLoadManualState;
    static constexpr int kCmdSave = kCmdSaveManualState;

    explicit ManualView(QWidget* parent = nullptr);

    ManualControlModel& model() { return model_; }
    // Rows start at 1 and columns at 0: box(1, 0) is boxes_[0][0]. Neither index is checked.
    QCheckBox* box(int row, int col) const { return boxes_[row - 1][col]; }
    QPushButton* clock_button() const { return clock_; }
    QPushButton* cp1_button() const { return cp1_; }
    QPushButton* reset_button() const { return reset_; }
    DatapathPanel& panel() { return *panel_; }
    // Model to controls, and a repaint of what changed.
    void refresh(bool whole);

  protected:
    void paintEvent(QPaintEvent*) override;
    bool& modified_flag() override { return model_.modified; }

    bool save() override;
    void load() override;

  private:
    ManualControlModel model_;
    // Declared after the model, so it is destroyed first; the panel is built on the model's
    // datapath.
    std::unique_ptr<DatapathPanel> panel_;
    std::array<std::array<QCheckBox*, ManualControlModel::kColumns>, ManualControlModel::kRows>
        boxes_{};
    QPushButton *cp1_, *clock_, *reset_;
};

}  // namespace logic::datapath
