// The simulator in the IDE: one simulated target for the process, its window as an MDI child,
// the debug target layer over it, and the frame's Simulator commands (42097, 42098, 42174).
#pragma once

#include <QSize>
#include <cstdint>
#include <memory>

#include "ide/menu_state.h"
#include "ide/ui/simulator_host.h"

namespace sim {
struct Cpu12Target;
class SimulatorController;
}  // namespace sim
namespace simui {
class SimulatorWindow;
}

class QMdiSubWindow;
class QObject;
class QWidget;

namespace ide {

class IdeFrame;
class DebugTarget;

// The Load File dialog of the Simulator command: it offers the S-records of the document on top
// (or of the source assembled last) once they exist. False when cancelled.
bool ide_choose_simulator_load_file(IdeFrame& frame);

// Puts a simulator window into the frame's MDI area with the fixed frame buttons, `title` and
// `size`, centred in the area; the caller shows it. With a `panel` size the window follows
// sim_window_fit when the user sizes it.
QMdiSubWindow* ide_add_simulator_subwindow(IdeFrame& frame, QWidget* window, const char* title,
                                           QSize size, QSize panel = QSize());
// Takes a simulator subwindow out of the MDI area (its window has left its controller); it is
// deleted once the command that may be running in it has returned. `owner` stops hearing it.
void ide_remove_simulator_subwindow(IdeFrame& frame, QMdiSubWindow* sub, QObject* owner);

// The CPU12 simulator host of br6_vu12 and vek12.
class SimulatorLink final : public SimulatorHost {
  public:
    explicit SimulatorLink(IdeFrame& frame);
    ~SimulatorLink() override;
    SimulatorLink(const SimulatorLink&) = delete;
    SimulatorLink& operator=(const SimulatorLink&) = delete;

    bool on_frame_command(int id, std::intptr_t arg) override;
    void fill_menu_context(MenuContext& c) const override;

    sim::Cpu12Target& simulated();
    sim::SimulatorController& controller();
    DebugTarget& debug_target();
    // The open simulator window, or null.
    simui::SimulatorWindow* window() const;

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ide
