#include "sld/sim_target.h"

#include <algorithm>

#include "sim/controller.h"

namespace sld {

// The simulator window's controller without a window, and the layer over it.
struct SimTarget::OwnLayer {
    explicit OwnLayer(sim::Cpu12Target& t)
        : controller(t, dialogs, frame), layer(controller, host) {
        // the selection switches the views on; a simulator without a window keeps its own
        const bool views = t.run.views_enabled();
        layer.ide_target_select(ide::kTargetSimulator);
        t.run.sim_set_views_enabled(views);
    }
    sim::SimulatorDialogs dialogs;
    sim::SimulatorFrame frame;
    sim::SimulatorController controller;
    ide::TargetHost host;
    ide::DebugTarget layer;
};

SimTarget::SimTarget(ide::DebugTarget& layer, sim::Cpu12Target& t) : layer_(layer), t_(t) {
    t_.run.add_listener(this);
}

SimTarget::SimTarget(sim::Cpu12Target& t)
    : own_(std::make_unique<OwnLayer>(t)), layer_(own_->layer), t_(t) {
    t_.run.add_listener(this);
}

SimTarget::~SimTarget() { t_.run.remove_listener(this); }

int SimTarget::ide_target_load(const std::string& path) {
    // the layer loads the simulator's load file: the path becomes it
    t_.loader.set_load_file(path);
    return layer_.ide_target_load(path.c_str());
}

uint32_t SimTarget::ide_target_next_insn(uint32_t address) {
    int cycles = 0, flow = 0;
    const int n = t_.sim.sim_exec_insn(address, false, false, &cycles, &flow);
    return n > 0 ? address + static_cast<uint32_t>(n) : 0;
}

bool SimTarget::pump(uint64_t max_steps) {
    // A tick that ran nothing still counts, so a target that never steps ends too.
    for (uint64_t done = 0; done < max_steps && t_.run.run_state() != sim::kHalted;)
        done += static_cast<uint64_t>(std::max(1, t_.run.sim_timer_proc()));
    return t_.run.run_state() == sim::kHalted;
}

void SimTarget::halted(bool at_stop_point) {
    (void)at_stop_point;
    if (on_stopped_ && !in_call_) {
        in_call_ = true;
        on_stopped_();
        in_call_ = false;
    }
}

}  // namespace sld
