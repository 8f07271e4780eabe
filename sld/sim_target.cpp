#include "sld/sim_target.h"

#include <algorithm>

namespace sld {

SimTarget::SimTarget(sim::Cpu12Target& t) : t_(t) { t_.run.add_listener(this); }

SimTarget::~SimTarget() { t_.run.remove_listener(this); }

int SimTarget::ide_target_get_register(int index) {
    if (index == kTargetD) return t_.sim.regs().d();
    return static_cast<int>(t_.sim.sim_get_register(index));
}

void SimTarget::ide_target_set_register(int index, int value) {
    if (index == kTargetD) {
        t_.sim.regs().set_d(static_cast<uint16_t>(value));
        return;
    }
    t_.sim.sim_set_register(index, static_cast<int64_t>(value));
}

int SimTarget::ide_target_load(const std::string& path) {
    path_ = path;
    return t_.load_program(path.c_str()) ? 1 : 0;
}

int SimTarget::ide_target_reload() { return ide_target_load(path_); }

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
