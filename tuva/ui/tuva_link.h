// The TUVA simulator in the IDE: one TUVA computer for the process, its window as an MDI child
// and the frame's Simulator commands (42097, 42098, 42174); the TUVA assembler for Assemble.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tuva/controller.h"

class QMdiSubWindow;

namespace ide {
class IdeFrame;
}
namespace wbox {
class Library;
}
namespace wboxui {
class DeviceWindowHost;
}

namespace tuvaui {

class TuvaSimulatorWindow;
class TuvaChild;

// Assemble of the frame through the TUVA back end, and the keyword test of its editor.
void tuva_install_assembler(ide::IdeFrame& frame);

class TuvaSimulatorLink final : public QObject,
                                public tuva::TuvaDialogs,
                                public sim::SimulatorFrame {
    Q_OBJECT
  public:
    // Hooks itself into the frame's commands; the frame owns the link.
    explicit TuvaSimulatorLink(ide::IdeFrame& frame);
    ~TuvaSimulatorLink() override;

    bool on_frame_command(int id, std::intptr_t arg);
    tuva::Machine& machine() { return *machine_; }
    tuva::TuvaController& controller() { return *controller_; }
    wbox::Library& library() { return *box_; }
    wboxui::DeviceWindowHost& device_windows() { return *device_windows_; }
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
    std::optional<std::string> state_name(bool save);
    void open_window();
    void close_window();

    ide::IdeFrame& frame_;
    std::unique_ptr<wbox::Library> box_;
    std::unique_ptr<wboxui::DeviceWindowHost> device_windows_;
    std::unique_ptr<kit::MessageSink> machine_out_;  // the Output window, a row per message
    std::unique_ptr<tuva::Machine> machine_;
    tuva::TuvaWboxChoices choices_;
    std::unique_ptr<tuva::TuvaController> controller_;
    QMdiSubWindow* sub_ = nullptr;
    TuvaChild* child_ = nullptr;
    std::string state_dir_;  // folder of the state file chosen last
};

}  // namespace tuvaui
