/*
 * Runs a debugging session over the sld debugger and the DebugSessionFrame around it: start
 * prepares the program, opens the windows, loads it and shows the first views, and end takes this
 * down again. A stop reported by the simulator goes in two steps: stop_reported notes it and
 * target_stopped shows it later, while the busy counter keeps a command's own stops out of that
 * path. Line commands are taken only while the program stands still. The free functions compute,
 * check and store the window layout.
 */
#include "cide/ui/debug_session.h"

#include <algorithm>
#include <cstdio>

#include "cide/ui/commands.h"
#include "sim/controller.h"
#include "sld/watch.h"

namespace cide {

// For w 1024, h 700 and top 200 the panes are 307 wide, the debugger 717, and the 500 rows left
// split into 250 and 250; an odd row goes to the Auto pane.
DebugLayout debug_layout(int w, int h, int top) {
    // the panes take a third of the width, within what a name and a value need
    const int pane = std::clamp(w * 3 / 10, 220, 360);
    if (top > h / 2) top = 0;  // no room under the Output window: over it
    const int rest = std::max(1, h - top);
    DebugLayout l;
    l.debugger = {0, top, std::max(1, w - pane), rest};
    l.globals = {w - pane, top, pane, rest / 2};
    l.autos = {w - pane, top + rest / 2, pane, rest - rest / 2};
    return l;
}

bool debug_layout_fits(const DebugLayout& l, int w, int h) {
    // A window may hang out at the left by half its width, but never above the top, and its corner
    // must stay 60 short of the right edge and 30 short of the bottom.
    for (const DebugRect& r : {l.debugger, l.globals, l.autos})
        if (r.w < 100 || r.h < 60 || r.x < -r.w / 2 || r.x > w - 60 || r.y < 0 || r.y > h - 30)
            return false;
    return true;
}

std::string debug_layout_text(const DebugLayout& l) {
    std::string t;
    for (const DebugRect& r : {l.debugger, l.globals, l.autos})
        for (int v : {r.x, r.y, r.w, r.h}) t += (t.empty() ? "" : " ") + std::to_string(v);
    return t;
}

std::optional<DebugLayout> debug_layout_parse(const std::string& text) {
    DebugLayout l;
    DebugRect* rects[] = {&l.debugger, &l.globals, &l.autos};
    int n = 0;
    char rest = 0;
    for (DebugRect* r : rects) {
        int used = 0;
        // %n is not counted in sscanf's result, so 4 means that all four numbers were read; `used`
        // then moves the next scan past them.
        if (std::sscanf(text.c_str() + n, "%d %d %d %d%n", &r->x, &r->y, &r->w, &r->h, &used) != 4)
            return std::nullopt;
        n += used;
    }
    // The blank in the format skips trailing white space; anything else after the twelfth number
    // refuses the text.
    if (std::sscanf(text.c_str() + n, " %c", &rest) == 1) return std::nullopt;
    return l;
}

bool DebugSession::start(const std::string& path) {
    // Held until return, so a stop reported during the load is not queued; end() may nest its own
    // guard because busy_ is a counter.
    const Busy busy = busy_guard();
    f_.select_simulator();
    if (d_.sld_prepare_program(path) != 1) return false;
    if (!f_.open_windows(path)) {
        // No session exists yet, so only the prepared target has to be closed.
        d_.target().ide_target_close();
        return false;
    }
    if (d_.sld_start_session(path) != 1) {
        end();
        d_.host().ide_output_print("Failed to open debugger due to Target Load Error\n");
        f_.commands_changed();
        return false;
    }
    f_.windows_shown();
    d_.watches().sld_watch_restore_and_update();
    d_.sld_refresh_views();
    f_.session_started();
    f_.commands_changed();
    return true;
}

void DebugSession::end() {
    if (ending_) return;
    ending_ = true;
    {
        // The inner block drops the guard before commands_changed runs.
        const Busy busy = busy_guard();
        d_.sld_end_session();
        f_.close_windows();
    }
    ending_ = false;
    f_.commands_changed();
}

bool DebugSession::stop_reported() {
    if (busy() || stop_pending_ || !f_.has_windows()) return false;
    stop_pending_ = true;
    return true;
}

void DebugSession::target_stopped() {
    // Cleared before the checks: a stop left pending after the windows went would otherwise make
    // stop_reported refuse each later one.
    stop_pending_ = false;
    if (!f_.has_windows() || !active()) return;
    f_.focus_window();
    {
        const Busy busy = busy_guard();
        d_.sld_on_target_stopped();
    }
    f_.commands_changed();
}

bool DebugSession::leaves_target_stopped(int sim_command) {
    switch (sim_command) {
        case sim::SIMCMD_RESET_SIMULATOR:
        case sim::SIMCMD_RESET_CPU:
        case sim::SIMCMD_RUN_FAST:
        case sim::SIMCMD_HALT:
        case sim::SIMCMD_STEP:
            return true;
        default:
            return false;
    }
}

bool DebugSession::toolbar_enabled(int id) const {
    using namespace cmd;
    const bool on = active(), run = running();
    switch (id) {
        case kRunSimulator:
            return !on;
        case kEndSession:
            return on;
        case kHalt:
            return on && run;
        // Other commands need a session whose program is not running.
        default:
            return on && !run;
    }
}

const sld::SldModule* DebugSession::module_of(const std::string& path) const {
    const sld::SldModule* m = nullptr;
    for (const auto& mod : d_.modules())
        if (mod->source_path == path) m = mod.get();
    return m;
}

std::vector<EditorMark> DebugSession::editor_marks(const std::string& path) const {
    std::vector<EditorMark> v;
    if (!active()) return v;
    for (const auto& b : d_.user_breaks())
        if (b->module != nullptr && b->module->source_path == path && !sld::sld_break_is_auto(*b))
            v.push_back({b->line - 1, b->enabled});
    return v;
}

std::optional<int> DebugSession::pc_line(const std::string& path) const {
    const sld::SldModule* m = d_.sld_exec_module();
    const sld::SldExecPoint* p = d_.exec_point();
    if (m == nullptr || p == nullptr || m->source_path != path || running()) return std::nullopt;
    return p->line;
}

bool DebugSession::margin_click(const std::string& path, int line) {
    if (!stopped()) return false;
    const sld::SldModule* m = module_of(path);
    if (m == nullptr) return false;
    const sld::SldModule* shown = d_.sld_display_module();
    // The point test and the toggle work on the displayed module, so the clicked one is put in its
    // place for the moment and the former one is restored even if the line has no point.
    d_.sld_set_display_module(m);
    if (d_.sld_display_has_point(line + 1)) d_.toggle_line_break(line + 1);
    d_.sld_set_display_module(shown);
    return true;
}

bool DebugSession::run_to_line(int line) {
    if (!stopped()) return false;
    if (line > 0) d_.sld_run_to_line(line);
    return true;
}

bool DebugSession::toggle_break(int line) {
    if (!stopped()) return false;
    if (line > 0 && d_.sld_display_has_point(line)) d_.toggle_line_break(line);
    return true;
}

}  // namespace cide
