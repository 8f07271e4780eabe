// The debug target layer: one small interface through which the IDE and the debugger reach the
// program under test. The simulator kinds act on the simulator; the board kinds have no
// transport in this kit and answer with neutral values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sim/controller.h"
#include "util/path.h"

namespace ide {

enum TargetKind : int {
    kTargetNone = 0,
    kTargetBoard1 = 42093,
    kTargetBoard2 = 42094,
    kTargetSimulatorAlt = 42095,
    kTargetSimulator = 42097,
};

// Register index of D (A high, B low) beside the CPU's own indices.
inline constexpr int kTargetRegD = 7;

// What the layer shows while it works.
class TargetHost {
  public:
    virtual ~TargetHost() = default;
    virtual void status(std::string_view /*text*/) {}
    virtual void wait_cursor(bool /*on*/) {}
    // Closes the simulator window (when there is one).
    virtual void close_simulator_window() {}
};

// The layer's calls as the debugger makes them; DebugTarget is the IDE's, tests script others.
// Registers take the simulator's indices, with kTargetRegD for D.
class TargetLayer {
  public:
    virtual ~TargetLayer() = default;

    virtual int ide_target_get_register(int index) = 0;
    virtual void ide_target_set_register(int index, int value) = 0;
    virtual uint32_t ide_target_get_pc() {
        return static_cast<uint32_t>(ide_target_get_register(sim::kRegPC));
    }
    virtual void ide_target_set_pc(uint32_t address) {
        ide_target_set_register(sim::kRegPC, static_cast<int>(address));
    }
    virtual int ide_target_get_sp() { return ide_target_get_register(sim::kRegSP); }
    virtual int ide_target_get_frame_base() { return ide_target_get_sp(); }

    virtual void ide_target_step() = 0;
    // As fast as possible, whatever the simulator's pace.
    virtual void ide_target_run() = 0;
    virtual void ide_target_halt() = 0;
    virtual void ide_target_reset() = 0;
    virtual int ide_target_is_running() const = 0;

    // 1 loaded, 0 failed.
    virtual int ide_target_load(const char* path) = 0;
    virtual int ide_target_reload() = 0;
    virtual void ide_target_close() {}

    // The byte the target reports for the address.
    virtual int ide_target_set_breakpoint(uint32_t address) = 0;
    virtual int ide_target_remove_breakpoint(uint32_t address, uint8_t saved) = 0;
    virtual void ide_target_clear_breakpoints() = 0;

    // 0 read, 1 failed; reads have no side effect on the target.
    virtual int ide_target_read_byte(uint32_t address, uint8_t* value) = 0;
    virtual void ide_target_write_byte(uint32_t address, uint8_t value) = 0;
    // Address of the instruction after the one at `address` (0: nothing readable).
    virtual uint32_t ide_target_next_insn(uint32_t address) = 0;

    // Big-endian value of size 1, 2 or 4; 0 when a byte cannot be read or the size is another.
    uint32_t ide_target_read_value(uint32_t address, int size);
    void ide_target_write_value(uint32_t address, uint32_t value, int size);
    int ide_target_is_return_at(uint32_t address);
    int ide_target_is_call_at(uint32_t address);
};

class DebugTarget final : public TargetLayer {
  public:
    static constexpr int kLoadPathMax = static_cast<int>(kit::kPathMax);

    DebugTarget(sim::SimulatorController& simulator, TargetHost& host)
        : sim_(simulator), t_(simulator.target()), host_(host) {}

    int ide_target_select(int kind);
    int ide_target_kind() const { return kind_; }
    int ide_target_is_simulator() const { return simulator() ? 1 : 0; }

    int ide_target_get_register(int index) override;
    void ide_target_set_register(int index, int value) override;
    uint32_t ide_target_get_pc() override;
    void ide_target_set_pc(uint32_t address) override;
    int ide_target_get_sp() override;
    int ide_target_get_frame_base() override;

    void ide_target_step() override;
    void ide_target_run() override;
    void ide_target_run_until_return();
    void ide_target_halt() override;
    void ide_target_reset() override;
    int ide_target_is_running() const override;

    // The simulator's load file becomes `path`.
    int ide_target_load(const char* path) override;
    int ide_target_reload() override;
    void ide_target_close() override;

    int ide_target_set_breakpoint(uint32_t address) override;
    int ide_target_remove_breakpoint(uint32_t address, uint8_t saved) override;
    void ide_target_clear_breakpoints() override;

    int ide_target_read_byte(uint32_t address, uint8_t* value) override;
    void ide_target_write_byte(uint32_t address, uint8_t value) override;
    uint32_t ide_target_next_insn(uint32_t address) override;
    // The number of the 8 bytes that could not be read.
    int ide_target_read_8(uint32_t address, uint8_t* bytes);
    // Text of the instruction into `buffer` (sim::Listing::kBufferSize bytes); the next address.
    uint32_t ide_target_disassemble(uint32_t address, char* buffer);

    const std::string& load_path() const { return load_path_; }
    bool pc_stale() const { return stale_; }

  private:
    bool simulator() const { return kind_ == kTargetSimulator || kind_ == kTargetSimulatorAlt; }

    sim::SimulatorController& sim_;
    sim::Cpu12Target& t_;
    TargetHost& host_;
    int kind_ = kTargetNone;
    uint32_t pc_cache_ = 0;
    bool stale_ = false;
    std::string load_path_;
};

}  // namespace ide
