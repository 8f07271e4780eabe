// A debugging session in the C IDE, without Qt: its start and end, the stops the simulator
// reports, the commands in progress; which simulator commands leave the program stopped, the
// breakpoint marks and PC line of the editors, the editor's line commands and the Debug
// toolbar's states.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sld/sld.h"

namespace cide {

// A breakpoint mark in an editor: its line (from 0) and whether it is enabled.
struct EditorMark {
    int line = 0;
    bool enabled = true;
    bool operator==(const EditorMark&) const = default;
};

// Where the debugger's windows open in the work area (w by h, the rows above `top` left to the
// Output window): the debugger at the left, the Global pane over the Auto pane at the right, side
// by side with it and each readable down to a 1024x768 screen.
struct DebugRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const DebugRect&) const = default;
};
struct DebugLayout {
    DebugRect debugger, globals, autos;
    bool operator==(const DebugLayout&) const = default;
};
DebugLayout debug_layout(int w, int h, int top);
// A layout the user left that still lies in the work area (at least its title bars).
bool debug_layout_fits(const DebugLayout& l, int w, int h);
// The layout as the settings keep it: twelve numbers, x y w h of each window; nothing for a
// text that is not one.
std::string debug_layout_text(const DebugLayout& l);
std::optional<DebugLayout> debug_layout_parse(const std::string& text);

// What a session needs of the IDE around it: the simulator and the debugger's windows.
class DebugSessionFrame {
  public:
    virtual ~DebugSessionFrame() = default;
    // The simulator becomes the target.
    virtual void select_simulator() = 0;
    // The simulator window and the debugger's windows open for the load file `path`; false
    // when they could not.
    virtual bool open_windows(const std::string& path) = 0;
    // The program is loaded: the windows come to the front, before the first views.
    virtual void windows_shown() = 0;
    // The first views are shown: the editors follow the session.
    virtual void session_started() = 0;
    // The debugger's windows go and the editors drop the session's marks.
    virtual void close_windows() = 0;
    virtual bool has_windows() const = 0;
    // A stop is about to be shown: the debugger's window takes the keyboard.
    virtual void focus_window() = 0;
    // The menus and the Debug toolbar follow the session's state.
    virtual void commands_changed() = 0;
};

class DebugSession {
  public:
    DebugSession(sld::Debugger& d, DebugSessionFrame& f) : d_(d), f_(f) {}

    // A command of the session in progress, for the guard's life: the stops that the simulator
    // reports meanwhile are the command's to show.
    class Busy {
      public:
        explicit Busy(DebugSession& s) : s_(s) { ++s_.busy_; }
        ~Busy() { --s_.busy_; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

      private:
        DebugSession& s_;
    };
    [[nodiscard]] Busy busy_guard() { return Busy(*this); }
    bool busy() const { return busy_ != 0; }

    // Start with the program `path`: the simulator selected, the debug information read, the
    // windows opened, the program loaded, the first views shown. False when a step failed (a
    // failed load ends the session with a message in the Output window).
    bool start(const std::string& path);
    // The end: the debugger's session, then its windows; a second call while ending does nothing.
    void end();
    bool ending() const { return ending_; }

    // The simulator halted. True when the stop is to be shown once the run's tick has returned
    // (`show_pending_stop`); false while a command shows it, while one is pending, or without
    // windows.
    bool stop_reported();
    void show_pending_stop() {
        if (stop_pending_) target_stopped();
    }
    // The views follow the program where it stopped.
    void target_stopped();
    // The simulator window carried out a command.
    void simulator_command_done(int id) {
        if (leaves_target_stopped(id) && !busy()) target_stopped();
    }

    // A command of the simulator window after which the program stands still, so the
    // debugger's views follow it.
    static bool leaves_target_stopped(int sim_command);

    bool active() const { return d_.session(); }
    bool running() const { return d_.target().ide_target_is_running(); }
    // Lines may be changed: a session whose program is not running.
    bool stopped() const { return active() && !running(); }

    // The enabled state of a Debug toolbar command.
    bool toolbar_enabled(int id) const;

    // The module of a source file, else null.
    const sld::SldModule* module_of(const std::string& path) const;
    // The breakpoint marks of the editor of `path` (none outside a session).
    std::vector<EditorMark> editor_marks(const std::string& path) const;
    // The line (from 1) the editor of `path` shows the PC arrow on, while stopped there.
    std::optional<int> pc_line(const std::string& path) const;

    // A click in the breakpoint margin of the editor of `path` on `line` (from 0): toggles a
    // breakpoint where the line has a point; the debugger's view keeps its module. False:
    // nothing to do (no session, running, not a module).
    bool margin_click(const std::string& path, int line);
    // Run to / toggle a breakpoint on `line` (from 1) of the displayed module; 0: no line.
    // False when the session does not take it.
    bool run_to_line(int line);
    bool toggle_break(int line);

  private:
    sld::Debugger& d_;
    DebugSessionFrame& f_;
    int busy_ = 0;
    bool stop_pending_ = false;
    bool ending_ = false;
};

}  // namespace cide
