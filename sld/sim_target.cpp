#include "sld/sim_target.h"

#include <algorithm>

namespace sld {

SimTarget::SimTarget(sim::Cpu12Target& t)
    : t_(t), controller_(t, dialogs_, frame_), layer_(controller_, host_) {
    // the selection switches the views on; a simulator without a window keeps its own
    const bool views = t_.run.views_enabled();
    layer_.ide_target_select(ide::kTargetSimulator);
    t_.run.sim_set_views_enabled(views);
    t_.run.add_listener(this);
}

SimTarget::~SimTarget() { t_.run.remove_listener(this); }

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
