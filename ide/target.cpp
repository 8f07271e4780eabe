/*
 * Carries out the debugger's target commands, which reach the simulator only while simulator()
 * holds; otherwise they do their bookkeeping, show status texts or answer 0. ide_target_select
 * sets kind_ and tells the bus which case holds. Outside the simulator the program counter is
 * cached in pc_cache_, and stale_, set by select, step, run, halt and reset, makes the next
 * ide_target_get_pc read it again. TargetLayer's value and opcode helpers are built on the
 * single-byte read and write calls.
 */
#include "ide/target.h"

namespace ide {

int DebugTarget::ide_target_select(int kind) {
    kind_ = kind;
    stale_ = true;
    t_.sim.bus().set_target_is_simulator(simulator());
    if (!simulator()) return 0;
    t_.run.sim_set_views_enabled(true);
    return 1;
}

int DebugTarget::ide_target_get_register(int index) {
    host_.status("Getting register values");
    int value = 0;
    if (simulator()) {
        const sim::Simulator& s = t_.sim;
        // kTargetRegD is put together here from two registers, A as the high byte and B as the low
        // one: A = 0x12 and B = 0x34 read as 0x1234.
        if (index == kTargetRegD)
            value = static_cast<int>(s.sim_get_register(sim::kRegA) << 8 |
                                     s.sim_get_register(sim::kRegB));
        else
            value = static_cast<int>(static_cast<uint32_t>(s.sim_get_register(index)));
    }
    host_.status("Ready");
    return value;
}

void DebugTarget::ide_target_set_register(int index, int value) {
    host_.status("Setting register values");
    if (simulator()) {
        sim::Simulator& s = t_.sim;
        if (index == kTargetRegD) {
            // The reverse split: 0x1234 puts 0x12 in A and 0x34 in B; bits above the low 16 are
            // dropped.
            s.sim_set_register(sim::kRegA, (value >> 8) & 0xFF);
            s.sim_set_register(sim::kRegB, value & 0xFF);
        } else {
            s.sim_set_register(index, static_cast<int64_t>(value));
        }
    }
    host_.status("Ready");
}

uint32_t DebugTarget::ide_target_get_pc() {
    if (simulator()) return t_.sim.sim_get_pc();
    if (!stale_) return pc_cache_;
    stale_ = false;
    pc_cache_ =
        kind_ == kTargetNone ? 0 : static_cast<uint32_t>(ide_target_get_register(sim::kRegPC));
    return pc_cache_;
}

void DebugTarget::ide_target_set_pc(uint32_t address) {
    if (simulator()) {
        t_.run.sim_set_pc_and_show(address);
        return;
    }
    if (kind_ == kTargetNone) return;
    if (address != pc_cache_) {
        ide_target_set_register(sim::kRegPC, static_cast<int>(address));
        pc_cache_ = address;
    }
    stale_ = false;
}

int DebugTarget::ide_target_get_sp() {
    return simulator() ? ide_target_get_register(sim::kRegSP) : 0;
}

int DebugTarget::ide_target_get_frame_base() {
    // Reads the stack pointer directly, so unlike ide_target_get_sp it shows no status text.
    return simulator() ? static_cast<int>(t_.sim.sim_get_register(sim::kRegSP)) : 0;
}

void DebugTarget::ide_target_step() {
    stale_ = true;
    if (simulator()) sim_.sim_post_step();
}

void DebugTarget::ide_target_run() {
    stale_ = true;
    if (!simulator()) return;
    t_.run.sim_run_next_fastest();
    sim_.sim_post_run_fast();
}

void DebugTarget::ide_target_run_until_return() {
    stale_ = true;
    if (simulator()) sim_.sim_post_run_until_return();
}

void DebugTarget::ide_target_halt() {
    stale_ = true;
    if (simulator()) sim_.sim_post_halt();
}

void DebugTarget::ide_target_reset() {
    stale_ = true;
    if (simulator()) t_.run.sim_reset_run_state();
}

int DebugTarget::ide_target_is_running() const {
    return simulator() && t_.run.sim_is_running_fast() ? 1 : 0;
}

int DebugTarget::ide_target_load(const char* path) {
    const std::string p = path != nullptr ? path : "";
    // A null path empties load_path_. The name is kept cut to kLoadPathMax - 1 characters, and
    // ide_target_reload uses this kept copy later.
    if (p != load_path_) load_path_ = p.substr(0, kLoadPathMax - 1);
    host_.wait_cursor(true);
    host_.status("Loading to Target");
    if (simulator()) t_.loader.set_load_file(load_path_);
    const int answer = simulator() ? sim_.sim_post_reload(load_path_.c_str()) : 0;
    host_.wait_cursor(false);
    host_.status("Load Done");
    return answer;
}

int DebugTarget::ide_target_reload() {
    return simulator() ? sim_.sim_post_reload(load_path_.c_str()) : 0;
}

void DebugTarget::ide_target_close() {
    if (simulator()) host_.close_simulator_window();
}

int DebugTarget::ide_target_set_breakpoint(uint32_t address) {
    return simulator() ? t_.breakpoints.sim_bp_set(address, false) : 0;
}

int DebugTarget::ide_target_remove_breakpoint(uint32_t address, uint8_t saved) {
    if (simulator()) return t_.breakpoints.sim_bp_remove(address);
    ide_target_write_value(address, saved, 1);
    return 0;
}

void DebugTarget::ide_target_clear_breakpoints() {
    if (simulator()) t_.breakpoints.sim_bp_clear_all();
}

int DebugTarget::ide_target_read_byte(uint32_t address, uint8_t* value) {
    // 0 means no failure; without the simulator the call also answers 0 but leaves *value
    // untouched, so callers must give it a starting value.
    if (!simulator()) return 0;
    // The debugger's reads have no side effects on the simulated peripherals.
    return t_.sim.bus().sim_mem_peek(address, value) == 0 ? 0 : 1;
}

void DebugTarget::ide_target_write_byte(uint32_t address, uint8_t value) {
    if (simulator()) t_.sim.bus().sim_mem_write(address, value);
}

uint32_t DebugTarget::ide_target_next_insn(uint32_t address) {
    if (!simulator()) return 0;
    int cycles = 0, flow = 0;
    const int n = t_.sim.sim_exec_insn(address, false, false, &cycles, &flow);
    // A positive result is taken as the instruction's length: 2 at 0x1000 gives 0x1002. Otherwise
    // the answer is 0, meaning no next instruction is known.
    return n > 0 ? address + static_cast<uint32_t>(n) : 0;
}

int DebugTarget::ide_target_read_8(uint32_t address, uint8_t* bytes) {
    if (!simulator()) return 0;
    int failed = 0;
    // Counts the failed bytes, 0 to 8, and goes on after a failure, so the remaining bytes are
    // still fetched.
    for (uint32_t i = 0; i < 8; ++i) failed += ide_target_read_byte(address + i, &bytes[i]);
    return failed;
}

uint32_t TargetLayer::ide_target_read_value(uint32_t address, int size) {
    if (size != 1 && size != 2 && size != 4) return 0;
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        // Stays 0 when a read reports no failure but stores nothing, as happens without the
        // simulator.
        uint8_t b = 0;
        // One unreadable byte makes the whole result 0, which a caller can't tell from stored
        // zeros.
        if (ide_target_read_byte(address + static_cast<uint32_t>(i), &b) != 0) return 0;
        // The first byte ends up highest: 0x12 followed by 0x34 gives 0x1234.
        value = value << 8 | b;
    }
    return value;
}

void TargetLayer::ide_target_write_value(uint32_t address, uint32_t value, int size) {
    if (size != 1 && size != 2 && size != 4) return;
    // Highest byte first, matching ide_target_read_value: size 2 shifts by 8 and then by 0, so
    // 0x1234 is written as 0x12, 0x34.
    for (int i = 0; i < size; ++i)
        ide_target_write_byte(address + static_cast<uint32_t>(i),
                              static_cast<uint8_t>(value >> (8 * (size - 1 - i))));
}

int TargetLayer::ide_target_is_return_at(uint32_t address) {
    // An unreadable address yields 0, so opcode 0 is what gets tested then.
    return sim::sim_is_return_opcode(static_cast<uint8_t>(ide_target_read_value(address, 1))) == 1
               ? 1
               : 0;
}

int TargetLayer::ide_target_is_call_at(uint32_t address) {
    return sim::sim_is_call_opcode(static_cast<uint8_t>(ide_target_read_value(address, 1))) == 1
               ? 1
               : 0;
}

uint32_t DebugTarget::ide_target_disassemble(uint32_t address, char* buffer) {
    return simulator() ? t_.listing.sim_disassemble(address, buffer) : 0;
}

}  // namespace ide
