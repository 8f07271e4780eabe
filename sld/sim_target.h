// The debugger's target without an IDE (the console debugger, tests, benchmarks): the IDE's
// debug target layer (ide/target.h) over the simulator window's controller with no window, the
// simulator selected; `pump` runs it, `set_on_stopped` hears its halts.
#pragma once

#include <functional>

#include "ide/target.h"
#include "sim/controller.h"
#include "sim/run.h"

namespace sld {

class SimTarget final : public sim::RunListener {
  public:
    explicit SimTarget(sim::Cpu12Target& t);
    ~SimTarget() override;
    SimTarget(const SimTarget&) = delete;
    SimTarget& operator=(const SimTarget&) = delete;

    ide::DebugTarget& layer() { return layer_; }

    // Called after every halt of a run (breakpoint, return, error, Halt).
    void set_on_stopped(std::function<void()> f) { on_stopped_ = std::move(f); }
    // Runs timer ticks while the target runs, until it halted or about `max_steps` run steps
    // (instructions and idle cycles) went by; true when it halted.
    bool pump(uint64_t max_steps);

    void halted(bool at_stop_point) override;

  private:
    sim::Cpu12Target& t_;
    sim::SimulatorDialogs dialogs_;
    sim::SimulatorFrame frame_;
    sim::SimulatorController controller_;
    ide::TargetHost host_;
    ide::DebugTarget layer_;
    std::function<void()> on_stopped_;
    bool in_call_ = false;
};

}  // namespace sld
