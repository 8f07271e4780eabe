// The C IDE's menu enabling rules: from the shell's state to the enabled state of each item.
#pragma once

#include <map>
#include <string>

namespace cide {

struct ShellState {
    bool workspace_open = false;
    bool project_loaded = false;
    int active_config = 5;  // 5 Debug, 4 Final
    bool project_manager_shown = false;
    bool search_running = false;
    bool top_is_editor = false;
    std::string top_file;  // file of the top editor document
    bool simulator_exists = false;
    bool debugging = false;  // a debugging session runs
    bool target_running = false;
    bool disassembly_view = false;  // halted without a source view
};

// The states of the C IDE's own items, rules applied in order; the document items of the
// assembler IDE's rules stay with the frame and the active document.
std::map<int, bool> prj_menu_states(const ShellState& s);

}  // namespace cide
