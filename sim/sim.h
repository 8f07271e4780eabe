// The CPU12 simulator core: one object holds a CPU, its memory bus and the selected derivative.
//
// Map of the library:
//   derivative.h  DerivativeRecord (with its family), PeripheralEntry, PeripheralKind, the
//                 derivative table and its count, sim_find_derivative
//   bus.h         MemoryBus: sim_mem_read / sim_mem_write / sim_mem_peek, the memory map, PPAGE
//   insn_table.h  the instruction table (rows, kinds, cycle rows) and facts derived from it
//   exec_*.h      the decoder's operands, ALU and handlers over the table
//   sim.h         Simulator: CpuRegisterIndex, sim_get_register, sim_set_register, sim_get_pc,
//                 sim_set_pc, the stack and arithmetic services, sim_interrupt_entry,
//                 sim_select_derivative, sim_select_chip, sim_exec_insn (execute and/or
//                 disassemble), sim_disassemble_insn (const, into a caller's buffer),
//                 sim_step_insn, step, run_steps (batches of instructions, fast.cpp)
//   devices.h     DeviceSlots: the twenty device slots and the device-type table (no CPU needed)
//   onchip.h      OnChip: the register block (CRG, SCI, mapping registers), ports, SCI channels,
//                 real-time interrupt, breakpoint module, interrupt vectors, sim_device_reset
//   loader.h      SRecordLoader over any LoadTarget (reload, changed-file and family checks),
//                 BreakpointTable (4000 entries)
//   descriptor.h  TargetDescriptor: .hc12sim files
//   listing.h     Listing: sim_disassemble and the twelve-line program listing
//   pace.h        TickPacer and RunSettings: how much one Run Fast tick runs
//   run.h         RunControl (run steps, ticks, Halt, break-on-IO/IRQ) and Cpu12Target, which
//                 bundles all of the above over one device library
//   panel.h       the window's command numbers (SIMCMD_*), the panel's layout, number formats,
//                 lamps, stack view and menus, toolkit-free
//   panel_controller.h  PanelController, the base the CPU12 and TUVA window controllers share
//                 (the run state and the commands a run takes, grid, fields, breakpoint menu)
//   controller.h  SimulatorController: the simulator window's commands and views, toolkit-free
//   setup_model.h the target setup and the device attach and detach dialogs, toolkit-free
// Several simulators may live in one process; nothing here is global but constant tables.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/bus.h"
#include "sim/derivative.h"
#include "sim/insn_table.h"
#include "util/cpu_family.h"

namespace sim {

namespace exec {
template <bool E, bool T>
struct Operands;
template <bool E, bool T>
struct Alu;
template <bool E, bool T>
struct Handlers;
template <bool E, bool T>
struct Exec;
}  // namespace exec

enum CpuRegisterIndex : int {
    kRegPC = 0,
    kRegSP = 1,
    kRegCCR = 2,
    kRegA = 3,
    kRegB = 4,
    kRegX = 5,
    kRegY = 6,
};

enum CcrBit : uint8_t {
    kCcrS = 0x80,
    kCcrX = 0x40,
    kCcrH = 0x20,
    kCcrI = 0x10,
    kCcrN = 0x08,
    kCcrZ = 0x04,
    kCcrV = 0x02,
    kCcrC = 0x01,
};

// Operations of the arithmetic unit.
enum class AluOp : char { kAdd = '+', kSub = '-', kAnd = 'A', kOr = 'O', kRotL = 'L', kRotR = 'R' };

struct CpuRegisters {
    uint16_t pc = 0, sp = 0, x = 0, y = 0;
    uint8_t a = 0, b = 0, ccr = 0xD0, ccrh = 0;
    uint16_t d() const { return static_cast<uint16_t>(a << 8 | b); }
    void set_d(uint16_t v) {
        a = static_cast<uint8_t>(v >> 8);
        b = static_cast<uint8_t>(v);
    }
};

// Interrupt side of the on-chip peripherals, installed by the peripheral model.
class CpuHooks {
  public:
    virtual ~CpuHooks() = default;
    // The hardware breakpoint module matches at the current PC.
    virtual bool bkp_match() { return false; }
    // Vector of a pending on-chip request for an accepted level; false: use the IRQ vector.
    virtual bool irq_vector(int /*level*/, uint16_t* /*vector*/) { return false; }
    // RTI ends the service of the accepted source.
    virtual void irq_service_end(int /*source*/) {}
    // An interrupt would be taken before the next instruction: asked between the elements of
    // the instructions that can stop inside (REV, REVW, WAV).
    virtual bool irq_waiting() { return false; }
    // Exchange with the attached devices around every executed instruction, while `poll` is
    // set (the simulator sets it whenever a peripheral link changes).
    virtual void io_poll_before() {}
    virtual void io_poll_after() {}
    bool poll = true;
};

// Why the last step did not simply complete.
enum class StepStatus : int {
    kOk = 0,
    kIllegal = 1,     // illegal transfer postbyte: PC stays, the run must stop
    kUnreadable = 2,  // nothing could be fetched at PC
};

// What ended Simulator::run_steps.
enum class BatchStop : int {
    kLimit = 0,       // the step limit was reached
    kCycles = 1,      // the cycle counter reached the cycle limit
    kAddress = 2,     // the next instruction's address is marked in the stop map
    kHook = 3,        // the last instruction reached the register block or the I/O window
    kStopped = 4,     // WAI or STOP holds the CPU
    kIllegal = 5,     // as StepStatus::kIllegal
    kUnreadable = 6,  // as StepStatus::kUnreadable
};

struct BatchRequest {
    uint64_t max_steps = 1;
    // Stops before an instruction once the cycle counter is at or above this.
    uint64_t cycle_limit = UINT64_MAX;
    // 8 KB, one bit per 16-bit address (bit a & 7 of byte a >> 3): stops before an instruction
    // at a marked address, except the first one of the run. Null: no such stop.
    const uint8_t* stop_map = nullptr;
    // Stops after an instruction that reached the register block or the I/O window.
    bool stop_on_hook = false;
};

// Instructions decoded by the batch runner, by CPU address (fast.cpp).
struct DecodeCache;

struct BatchResult {
    uint64_t steps = 0;   // instructions executed
    uint64_t cycles = 0;  // cycles they took
    uint64_t bytes = 0;   // their lengths
    BatchStop stop = BatchStop::kLimit;
};

class Simulator {
  public:
    static constexpr int kTextSize = 128;

    Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    MemoryBus& bus() { return bus_; }
    const MemoryBus& bus() const { return bus_; }
    // Installs the peripheral side (null: none); installed hooks are polled around every step.
    void set_cpu_hooks(CpuHooks* hooks);

    // The memory bus (see bus.h).
    int sim_mem_read(uint32_t address, uint8_t* value) { return bus_.sim_mem_read(address, value); }
    int sim_mem_write(uint32_t address, uint8_t value) {
        return bus_.sim_mem_write(address, value);
    }
    int sim_mem_peek(uint32_t address, uint8_t* value) const {
        return bus_.sim_mem_peek(address, value);
    }

    // Family and derivative.
    int sim_get_family() const { return family_; }
    void sim_set_family(int family);
    kit::CpuFamily cpu_family() const { return kit::from_sim_family(family_); }
    void set_cpu_family(kit::CpuFamily f) { sim_set_family(kit::to_sim_family(f)); }
    const char* sim_derivative_name();
    void sim_select_derivative(const char* name, bool reset);
    // The derivative of the name with its family and reset values; false, changing nothing,
    // for a name no derivative has.
    bool sim_select_chip(const char* name);
    // The `targ` key of a target descriptor: the named derivative as sim_select_chip
    // (MC9S12DG256 for a name no derivative has: false then), emulation on.
    bool sim_set_target_name(const char* value);
    const DerivativeRecord& derivative() const { return derivative_; }
    bool derivative_selected() const { return selected_; }

    // Peripheral list of the current derivative (links to attached devices).
    int peripheral_count() const { return derivative_.peripheral_count; }
    const PeripheralEntry& peripheral(int index) const { return peripherals_[index]; }
    void sim_periph_unlink_all();
    void sim_periph_iter_reset() { iter_ = 0; }
    bool sim_periph_iterate(int* address, int* link, const char** display);
    int sim_periph_get_link(int index) const;
    int sim_periph_get_offset(int index) const;
    void sim_periph_link(int index, int handle);
    int sim_periph_unlink(int index);
    // Register block offset of SCI channel 0-5 (0 while not linked).
    int sci_block_offset(int channel) const { return sci_offset_[channel]; }
    void set_sci_block_offset(int channel, int offset) { sci_offset_[channel] = offset; }
    // Changes whenever a link or the peripheral list changes (for caches of the linked entries).
    uint32_t link_generation() const { return link_gen_; }

    // Registers.
    CpuRegisters& regs() { return regs_; }
    const CpuRegisters& regs() const { return regs_; }
    int64_t sim_get_register(int index) const;
    void sim_set_register(int index, int64_t value);
    int sim_reg_width(int index) const;
    static int sim_reg_display_base(int index);
    uint32_t sim_get_pc() const;
    void sim_set_pc(uint32_t address);
    uint16_t sim_get_y() const { return regs_.y; }

    // Stack.
    void sim_push_byte(uint8_t v);
    void sim_push_word(uint16_t v);
    uint8_t sim_pull_byte();
    uint16_t sim_pull_word();
    void sim_push_all();
    void sim_pull_all();

    // Arithmetic unit: result, with the CCR bits in `mask` updated.
    uint8_t sim_alu8(AluOp op, uint8_t a, uint8_t b, int carry_in, uint8_t mask);
    uint16_t sim_alu16(AluOp op, uint16_t a, uint16_t b, int carry_in, uint8_t mask);
    void sim_set_nzv(uint32_t value, uint8_t mask, bool word);

    // 1 when the CPU entered the interrupt of `source` (2 XIRQ, 1 or 255 IRQ, 3-7 buttons).
    int sim_interrupt_entry(int source);
    bool cpu_stopped() const { return stopped_; }
    void set_cpu_stopped(bool on) { stopped_ = on; }
    int accepted_source() const { return accepted_source_; }

    // Decodes the instruction at `address` without executing it, reading memory through the
    // peek: its text goes into `text` (`size` bytes, none when null), its cycles and flow changes
    // to the pointers. Returns its length in bytes (0: nothing readable).
    int sim_disassemble_insn(uint32_t address, char* text, int size, int* cycles, int* flow) const;
    // Decodes the instruction at `address`; executes it and/or writes its text (insn_text()).
    // Returns its length in bytes (0: nothing readable). Disassembly alone has no side effect.
    int sim_exec_insn(uint32_t address, bool execute, bool text, int* cycles, int* flow);
    // sim_exec_insn with the device exchange before and after an executed instruction.
    int sim_step_insn(uint32_t address, bool execute, bool text, int* cycles, int* flow);
    // One step at PC: executes the instruction (or idles one cycle while WAI or STOP holds the
    // CPU) and adds its cycles to the cycle counter.
    StepStatus step();
    // Instructions at PC until one of the request's limits, with exactly the registers, memory,
    // flags and cycles of as many step() calls; interrupts are not looked at (the caller checks
    // them between runs). Returns at once, with no step, while WAI or STOP holds the CPU.
    // last_length() and last_cycles() are left to step(); the result has the batch's totals.
    // The common first-page instructions run on a register file held in locals, decoded once
    // per address and kept until their bytes or the page map change; the rest, and any access
    // off the direct memory pages, go through the decoder's handlers.
    BatchResult run_steps(const BatchRequest& request);
    const char* insn_text() const { return text_; }
    // Bytes and cycles of the last step (0 bytes and 1 cycle for an idle step).
    int last_length() const { return last_length_; }
    int last_cycles() const { return last_cycles_; }
    uint64_t cycles() const { return cycles_; }
    void set_cycles(uint64_t cycles) { cycles_ = cycles; }
    // Text of the last step that stopped (empty when none).
    const char* stop_message() const { return stop_message_; }

  private:
    template <bool E, bool T>
    friend struct exec::Operands;
    template <bool E, bool T>
    friend struct exec::Alu;
    template <bool E, bool T>
    friend struct exec::Handlers;
    template <bool E, bool T>
    friend struct exec::Exec;

    void write_ccr(uint8_t v);
    // One decoder step at `pc` without the device exchange; its cycles to *cycles.
    int exec_at(uint16_t pc, int* cycles);
    // Stop text and status of a step at `pc` that decoded `length` bytes.
    StepStatus step_status(uint16_t pc, int length);
    // Plain steps with the device exchange; `started`: the run's first instruction is behind.
    BatchResult run_steps_slow(const BatchRequest& request, bool started = false);
    BatchResult run_fast(const BatchRequest& request);
    struct CacheDeleter {
        void operator()(DecodeCache* cache) const;
    };
    std::unique_ptr<DecodeCache, CacheDeleter> cache_;  // instructions decoded by run_fast
    void links_changed() {
        ++link_gen_;
        if (cpu_hooks_ != &default_cpu_hooks_) cpu_hooks_->poll = true;
    }

    MemoryBus bus_;
    CpuHooks default_cpu_hooks_;
    CpuHooks* cpu_hooks_ = &default_cpu_hooks_;
    CpuRegisters regs_;
    int family_ = 1;
    DerivativeRecord derivative_{};
    PeripheralEntry peripherals_[kMaxPeripherals] = {};
    bool selected_ = false;
    char name_[16] = {};
    int iter_ = 0;
    char iter_text_[64] = {};
    int sci_offset_[6] = {};
    uint32_t link_gen_ = 0;

    bool stopped_ = false;
    int accepted_source_ = 0;
    uint64_t cycles_ = 0;
    int last_length_ = 0, last_cycles_ = 0;
    char stop_message_[64] = {};

    // Working state of the instruction being decoded.
    uint32_t fp_ = 0;       // fetch pointer
    uint32_t insn_ = 0;     // address of the instruction
    int cyc_ = 0;           // its cycles
    int flow_ = 0;          // flow changes
    uint8_t form_ = 0;      // operand form for the cycle tables
    uint16_t ind_ptr_ = 0;  // pointer address of the last indirect operand
    bool illegal_ = false;
    uint8_t page2_byte_ = 0;     // second opcode byte behind 0x18
    char text_[kTextSize] = {};  // text of sim_exec_insn
};

// 1 for BSR, JSR and CALL opcodes, else -1.
constexpr int sim_is_call_opcode(uint8_t op) { return isa::is_call(isa::kRows1[op]) ? 1 : -1; }
// 1 for RTS, RTC and RTI, else -1.
constexpr int sim_is_return_opcode(uint8_t op) { return isa::is_return(isa::kRows1[op]) ? 1 : -1; }

}  // namespace sim
