// The debugger's target: the IDE's debug target layer (ide/target.h) over the CPU12 simulator.
// The C IDE hands it the layer of its simulator; without an IDE (the console debugger, tests,
// benchmarks) it makes a layer of its own over a simulator with no window, and `pump` runs it.
#pragma once

#include <functional>
#include <memory>

#include "ide/target.h"
#include "sim/run.h"
#include "sld/target.h"

namespace sld {

class SimTarget final : public Target, public sim::RunListener {
  public:
    // Over the IDE's layer, which drives `t`.
    SimTarget(ide::DebugTarget& layer, sim::Cpu12Target& t);
    // Over a layer of its own with the simulator selected.
    explicit SimTarget(sim::Cpu12Target& t);
    ~SimTarget() override;
    SimTarget(const SimTarget&) = delete;
    SimTarget& operator=(const SimTarget&) = delete;

    // Called after every halt of a run (breakpoint, return, error, Halt).
    void set_on_stopped(std::function<void()> f) { on_stopped_ = std::move(f); }
    // Runs timer ticks while the target runs, until it halted or about `max_steps` run steps
    // (instructions and idle cycles) went by; true when it halted.
    bool pump(uint64_t max_steps);

    int ide_target_get_register(int index) override {
        return layer_.ide_target_get_register(index);
    }
    void ide_target_set_register(int index, int value) override {
        layer_.ide_target_set_register(index, value);
    }
    uint32_t ide_target_get_pc() override { return layer_.ide_target_get_pc(); }
    void ide_target_set_pc(uint32_t address) override { layer_.ide_target_set_pc(address); }
    int ide_target_get_frame_base() override { return layer_.ide_target_get_frame_base(); }
    void ide_target_step() override { layer_.ide_target_step(); }
    // The debugger's Run goes as fast as possible, whatever the simulator's setup says.
    void ide_target_run() override {
        t_.run.sim_run_next_fastest();
        layer_.ide_target_run();
    }
    void ide_target_halt() override { layer_.ide_target_halt(); }
    void ide_target_reset() override { layer_.ide_target_reset(); }
    bool ide_target_is_running() override { return layer_.ide_target_is_running() != 0; }
    int ide_target_load(const std::string& path) override;
    int ide_target_reload() override { return layer_.ide_target_reload(); }
    void ide_target_close() override { layer_.ide_target_close(); }
    int ide_target_set_breakpoint(uint32_t address) override {
        return layer_.ide_target_set_breakpoint(address);
    }
    int ide_target_remove_breakpoint(uint32_t address, int saved) override {
        return layer_.ide_target_remove_breakpoint(address, static_cast<uint8_t>(saved));
    }
    void ide_target_clear_breakpoints() override { layer_.ide_target_clear_breakpoints(); }
    int ide_target_read_byte(uint32_t address, uint8_t* value) override {
        return layer_.ide_target_read_byte(address, value);
    }
    void ide_target_write_byte(uint32_t address, uint8_t value) override {
        layer_.ide_target_write_byte(address, value);
    }
    uint32_t ide_target_next_insn(uint32_t address) override;

    void halted(bool at_stop_point) override;

  private:
    struct OwnLayer;
    std::unique_ptr<OwnLayer> own_;
    ide::DebugTarget& layer_;
    sim::Cpu12Target& t_;
    std::function<void()> on_stopped_;
    bool in_call_ = false;
};

}  // namespace sld
