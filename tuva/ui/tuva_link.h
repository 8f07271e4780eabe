// The TUVA simulator in the IDE: one TUVA computer for the process, its window as an MDI child
// and the frame's Simulator commands (42097, 42098, 42174); the TUVA assembler for Assemble.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ide/ui/simulator_host.h"
#include "tuva/controller.h"

namespace ide {
class IdeFrame;
}

namespace tuvaui {

class TuvaSimulatorWindow;
class TuvaChild;

// Assemble of the frame through the TUVA back end, and the keyword test of its editor.
void tuva_install_assembler(ide::IdeFrame& frame);

// The TUVA simulator host of br6_tuva.
class TuvaSimulatorLink final : public ide::SimulatorHostBase,
                                public tuva::TuvaDialogs,
                                public sim::SimulatorFrame {
    Q_OBJECT
  public:
    // The frame holds the link as its simulator host.
    explicit TuvaSimulatorLink(ide::IdeFrame& frame);
    ~TuvaSimulatorLink() override;

    tuva::Machine& machine() { return *machine_; }
    tuva::TuvaController& controller() { return *controller_; }
    // The open window, or null.
    TuvaSimulatorWindow* window() const;

    // Runs TUVA_WBOX_SETUP and the breakpoint table modally; tests put their own here.
    std::function<std::optional<tuva::TuvaWboxChoices>(const tuva::TuvaWboxChoices&)>
        run_wbox_dialog;
    std::function<void(tuva::TuvaController&)> run_breakpoint_dialog;

    // TuvaDialogs
    std::optional<std::string> choose_load_file() override;
    void breakpoint_table() override;
    void error_box(const std::string& text) override;
    bool ask(const std::string& text) override;
    std::optional<tuva::TuvaWboxChoices> wbox_setup(const tuva::TuvaWboxChoices& now) override;
    std::optional<std::string> state_open_name() override;
    std::optional<std::string> state_save_name() override;
    // SimulatorFrame
    void update_menus() override;
    void load_file_chosen(const std::string& path) override;

  private:
    // SimulatorHostBase
    std::optional<NewWindow> make_window() override;
    void load(const std::string& path) override;
    void activated() override { controller_->activated(); }

    std::optional<std::string> state_name(bool save);

    std::unique_ptr<kit::MessageSink> machine_out_;  // the Output window, a row per message
    std::unique_ptr<tuva::Machine> machine_;
    tuva::TuvaWboxChoices choices_;
    std::unique_ptr<tuva::TuvaController> controller_;
    std::string state_dir_;  // folder of the state file chosen last
};

}  // namespace tuvaui
