// What the debugger needs from the program under test and from the program around it.
//
// `Target` mirrors the IDE's debug target layer (registers with D as A:B, side-effect-free memory
// reads, breakpoints, step, run, halt, reset, load); `Host` is the IDE side (Output window,
// status bar, message boxes, the frame's commands). Both are plain interfaces; the simulator
// adapter is in sld/sim_target.h, tests use scripted ones.
#pragma once

#include <cstdint>
#include <string>

namespace sld {

enum TargetRegister : int {
    kTargetPC = 0,
    kTargetSP = 1,
    kTargetCCR = 2,
    kTargetA = 3,
    kTargetB = 4,
    kTargetX = 5,
    kTargetY = 6,
    kTargetD = 7,
};

class Target {
  public:
    virtual ~Target() = default;

    virtual int ide_target_get_register(int index) = 0;
    virtual void ide_target_set_register(int index, int value) = 0;
    virtual uint32_t ide_target_get_pc() {
        return static_cast<uint32_t>(ide_target_get_register(kTargetPC));
    }
    virtual void ide_target_set_pc(uint32_t address) {
        ide_target_set_register(kTargetPC, static_cast<int>(address));
    }
    int ide_target_get_sp() { return ide_target_get_register(kTargetSP); }
    virtual int ide_target_get_frame_base() { return ide_target_get_sp(); }

    virtual void ide_target_step() = 0;
    virtual void ide_target_run() = 0;
    virtual void ide_target_halt() = 0;
    virtual void ide_target_reset() = 0;
    virtual bool ide_target_is_running() = 0;
    // 1 loaded, 0 failed.
    virtual int ide_target_load(const std::string& path) = 0;
    virtual int ide_target_reload() = 0;
    virtual void ide_target_close() {}

    // The byte the target reports for the address.
    virtual int ide_target_set_breakpoint(uint32_t address) = 0;
    virtual int ide_target_remove_breakpoint(uint32_t address, int saved) = 0;
    virtual void ide_target_clear_breakpoints() = 0;

    // 0 read, 1 failed; reads have no side effect on the target.
    virtual int ide_target_read_byte(uint32_t address, uint8_t* value) = 0;
    virtual void ide_target_write_byte(uint32_t address, uint8_t value) = 0;
    // Address of the instruction after the one at `address` (0: nothing readable).
    virtual uint32_t ide_target_next_insn(uint32_t address) = 0;

    // Big-endian, byte by byte; 0 when a byte is unreadable or the size is not 1, 2 or 4.
    uint32_t ide_target_read_value(uint32_t address, int size);
    void ide_target_write_value(uint32_t address, uint32_t value, int size);
    bool ide_target_is_return_at(uint32_t address);
    bool ide_target_is_call_at(uint32_t address);
};

// The IDE around the debugger. Defaults answer like a silent, headless IDE.
class Host {
  public:
    virtual ~Host() = default;
    virtual void ide_output_print(const std::string& text) { (void)text; }
    virtual void ide_status_text(const std::string& text) { (void)text; }
    void ide_status_ready() { ide_status_text("Ready"); }
    virtual bool ide_ask_yes_no(const std::string& question) {
        (void)question;
        return false;
    }
    virtual void ide_warning_box(const std::string& text) { (void)text; }
    virtual void ide_error_box(const std::string& text) { (void)text; }
    virtual void ide_message_box(const std::string& text, const std::string& caption) {
        (void)text;
        (void)caption;
    }
    // The frame's command with argument 1 (42097 opens the simulator at machine level).
    virtual void ide_post_command(int command) { (void)command; }
    // Folder of the program file; relative source paths start there.
    virtual std::string ide_start_dir() { return "."; }
    virtual bool prj_is_project_open() { return true; }
};

}  // namespace sld
