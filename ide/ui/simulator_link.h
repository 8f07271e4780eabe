// The simulator in the IDE: one simulated target for the process, its window as an MDI child,
// the debug target layer over it, and the frame's Simulator commands (42097, 42098, 42174).
#pragma once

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

namespace ide {

class IdeFrame;
class DebugTarget;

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
    wboxui::DeviceWindowHost& device_windows();
    // The open simulator window, or null.
    simui::SimulatorWindow* window() const;

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// The frame's CPU12 simulator, in the programs that host it (br6_vu12, vek12).
SimulatorLink& simulator_link(IdeFrame& frame);

}  // namespace ide
