// The TUVA simulator in the IDE: one TUVA computer for the process, its window as an MDI child
// and the frame's Simulator commands (42097, 42098, 42174); the TUVA assembler for Assemble.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ide/ui/simulator_host.h"
#include "tuva/controller.h"
#include "tuva/ui/simulator_window.h"

namespace ide {
class IdeFrame;
}

namespace tuvaui {

using TuvaChild = ide::HostedPanel<TuvaSimulatorWindow, &tuva::TuvaController::is_command>;

// Assemble of the frame through the TUVA back end, and the keyword test of its editor.
void tuva_install_assembler(ide::IdeFrame& frame);

// The TUVA simulator host of br6_tuva.
class TuvaSimulatorLink final
    : public ide::PanelHost<TuvaChild, tuva::TuvaController, tuva::TuvaDialogs> {
  public:
    // The frame holds the link as its simulator host.
    explicit TuvaSimulatorLink(ide::IdeFrame& frame);
    ~TuvaSimulatorLink() override;

    tuva::Machine& machine() { return *machine_; }
    tuva::TuvaController& controller() override { return *controller_; }
    // The open window, or null.
    TuvaSimulatorWindow* window() const { return panel(); }

    // Runs TUVA_WBOX_SETUP and the breakpoint table modally; tests put their own here.
    std::function<std::optional<tuva::TuvaWboxChoices>(const tuva::TuvaWboxChoices&)>
        run_wbox_dialog;
    std::function<void(tuva::TuvaController&)> run_breakpoint_dialog;

    // TuvaDialogs
    void breakpoint_table() override;
    std::optional<tuva::TuvaWboxChoices> wbox_setup(const tuva::TuvaWboxChoices& now) override;
    std::optional<std::string> state_open_name() override;
    std::optional<std::string> state_save_name() override;

  private:
    QSize window_size(const TuvaChild& w, QSize panel, QSize frame) const override;

    std::optional<std::string> state_name(bool save);

    std::unique_ptr<tuva::Machine> machine_;
    tuva::TuvaWboxChoices choices_;
    std::unique_ptr<tuva::TuvaController> controller_;
    std::string state_dir_;  // folder of the state file chosen last
};

}  // namespace tuvaui
