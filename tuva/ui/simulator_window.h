// The TUVA simulator window: toolbar and the B_TUVA panel over a TuvaController. The window
// draws the controller's state where tuva/panel.h places it, forwards the user's input and
// runs the 100 ms run timer.
#pragma once

#include "sim/ui/panel_window.h"
#include "tuva/controller.h"
#include "tuva/panel.h"

namespace tuvaui {

class TuvaPanel;

// The panel picture B_TUVA: frames, labels and headings that the controls and texts sit on.
QPixmap tuva_panel_picture(const tuva::TuvaPanelLayout& layout);

class TuvaSimulatorWindow : public simui::PanelWindow<tuva::TuvaController> {
    Q_OBJECT
  public:
    explicit TuvaSimulatorWindow(tuva::TuvaController& controller, QWidget* parent = nullptr);
    ~TuvaSimulatorWindow() override;

    const tuva::TuvaPanelLayout& layout() const { return layout_; }
    QRect listing_rect() const override;

  private:
    friend class TuvaPanel;
    void build() override;
    int listing_line_height() const override { return layout_.lh; }
    void sync_grid() override;
    void sync_controls() override;
    void repaint_areas(unsigned areas) override;

    QFont font_, small_font_;
    tuva::TuvaPanelLayout layout_;
};

}  // namespace tuvaui
