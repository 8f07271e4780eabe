// What the debugger needs from the program under test and from the program around it.
//
// `Target` is the IDE's debug target layer (ide/target.h: registers with D as A:B,
// side-effect-free memory reads, breakpoints, step, run, halt, reset, load); `Host` is the IDE
// side (Output window, status bar, message boxes, the frame's commands). Both are plain
// interfaces; sld/sim_target.h makes a layer without an IDE, tests use scripted ones.
#pragma once

#include <cstdint>
#include <string>

#include "ide/target.h"

namespace sld {

// The layer's register indices: the simulator's, and D as A:B.
enum TargetRegister : int {
    kTargetPC = sim::kRegPC,
    kTargetSP = sim::kRegSP,
    kTargetCCR = sim::kRegCCR,
    kTargetA = sim::kRegA,
    kTargetB = sim::kRegB,
    kTargetX = sim::kRegX,
    kTargetY = sim::kRegY,
    kTargetD = ide::kTargetRegD,
};

using Target = ide::TargetLayer;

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
