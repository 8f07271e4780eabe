// Which menu items are enabled, from the state of the frame and its active child.
#pragma once

#include <map>

namespace ide {

enum class ChildKind { None, Editor, Output, Simulator, Terminal };

struct MenuContext {
    bool any_document = false;  // an editor document is open
    ChildKind active = ChildKind::None;
    bool selection = false;  // active editor: selection not empty
    bool clipboard_text = false;
    bool can_undo = false, can_redo = false;  // active editor
    bool modified_writable = false;           // active editor answers 42002 with 1
    bool simulator_exists = false;
    bool debugger_active = false;
    // What the program offers: printing, find/replace, the simulator and terminals.
    bool can_print = false;
    bool can_find = false;
    bool can_simulate = false;
    bool can_terminal = false;
};

// Command number -> enabled, for every item whose state the frame or a document decides.
std::map<int, bool> ide_menu_states(const MenuContext& c);

}  // namespace ide
