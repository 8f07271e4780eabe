// The debugger's target over the CPU12 simulator: registers, peeked memory, the simulator's
// breakpoint table and its run control. Headless users drive the run with `pump`.
#pragma once

#include <functional>

#include "sim/run.h"
#include "sld/target.h"

namespace sld {

class SimTarget final : public Target, public sim::RunListener {
  public:
    explicit SimTarget(sim::Cpu12Target& t);
    ~SimTarget() override;
    SimTarget(const SimTarget&) = delete;
    SimTarget& operator=(const SimTarget&) = delete;

    // Called after every halt of a run (breakpoint, return, error, Halt).
    void set_on_stopped(std::function<void()> f) { on_stopped_ = std::move(f); }
    // Runs timer ticks while the target runs, until it halted or about `max_steps` run steps
    // (instructions and idle cycles) went by; true when it halted.
    bool pump(uint64_t max_steps);

    int ide_target_get_register(int index) override;
    void ide_target_set_register(int index, int value) override;
    uint32_t ide_target_get_pc() override { return t_.sim.sim_get_pc(); }
    void ide_target_set_pc(uint32_t address) override { t_.run.sim_set_pc_and_show(address); }
    void ide_target_step() override { t_.run.sim_cmd_step(); }
    // The debugger's Run goes as fast as possible.
    void ide_target_run() override {
        t_.run.sim_run_next_fastest();
        t_.run.sim_cmd_run(true);
    }
    void ide_target_halt() override {
        if (t_.run.run_state() != sim::kHalted) t_.run.sim_cmd_halt();
    }
    void ide_target_reset() override { t_.run.sim_reset_run_state(); }
    bool ide_target_is_running() override { return t_.run.sim_is_running_fast(); }
    int ide_target_load(const std::string& path) override;
    int ide_target_reload() override;
    int ide_target_set_breakpoint(uint32_t address) override {
        return t_.breakpoints.sim_bp_set(address, false);
    }
    int ide_target_remove_breakpoint(uint32_t address, int saved) override {
        (void)saved;
        return t_.breakpoints.sim_bp_remove(address);
    }
    void ide_target_clear_breakpoints() override { t_.breakpoints.sim_bp_clear_all(); }
    int ide_target_read_byte(uint32_t address, uint8_t* value) override {
        return t_.sim.sim_mem_peek(address, value) == 0 ? 0 : 1;
    }
    void ide_target_write_byte(uint32_t address, uint8_t value) override {
        t_.sim.sim_mem_write(address, value);
    }
    uint32_t ide_target_next_insn(uint32_t address) override;

    void halted(bool at_stop_point) override;

  private:
    sim::Cpu12Target& t_;
    std::function<void()> on_stopped_;
    std::string path_;
    bool in_call_ = false;
};

}  // namespace sld
