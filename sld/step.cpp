// The debugging session, locating the PC and the two step planners.
#include "sld/sld.h"
#include "sld/watch.h"

namespace sld {

namespace {

// Where a function leaves: its exit, or its end when it never returns.
uint32_t exit_of(const SldFunction& f) {
    // A linked exit point wins, then a recorded exit address, where 0 means that none was
    // recorded. The last resort, end_address, lies just outside the half-open range scope_of uses,
    // so a PC inside the function never equals it and sld_step_source_level plans no stop there.
    if (f.exit != nullptr) return f.exit->address;
    return f.exit_address != 0 ? f.exit_address : f.end_address;
}

}  // namespace

// Returns 1 when the program is ready, 0 for an empty path or when the reader answers anything but
// 1. A failed read returns before the target is reset.
int Debugger::sld_prepare_program(const std::string& path) {
    if (path.empty()) return 0;
    host_->ide_status_text("Reading Debug Info");
    if (sld_read_debug_info(path) != 1) {
        host_->ide_status_ready();
        return 0;
    }
    target_->ide_target_reset();
    host_->ide_status_ready();
    return 1;
}

// session_ goes up before the load, so listeners already see session() as true while the program
// loads. A failed load takes it back and notifies a second time, so a listener must cope with a
// start that is followed at once by an end.
int Debugger::sld_start_session(const std::string& path) {
    session_ = true;
    load_path_ = path;
    notify(&DebuggerListener::session_changed);
    if (target_->ide_target_load(path.c_str()) == 0) {
        target_->ide_target_close();
        session_ = false;
        notify(&DebuggerListener::session_changed);
        return 0;
    }
    host_->ide_status_ready();
    sld_set_startup_breaks();
    sld_break_rearm_all();
    watches_->sld_watch_restore_and_update();
    return 1;
}

void Debugger::sld_end_session() {
    if (!session_) return;
    // Cleared before the teardown, so a nested call returns at the check above.
    session_ = false;
    target_->ide_target_halt();
    // Breakpoints keep raw pointers to modules, so they are unresolved, and the watches
    // remembered, before sld_free_symbols destroys the modules. The context pointers are cleared
    // right after it for the same reason.
    sld_break_unresolve_all();
    watches_->sld_watch_remember();
    sld_free_symbols();
    sld_reset_context();
    target_->ide_target_close();
    host_->ide_status_ready();
    notify(&DebuggerListener::session_changed);
}

// Halts, resets and reloads the target, puts the debugger's own state back to the entry point, and
// then treats the result as an ordinary stop so that status, views and PC position are refreshed
// along the same path.
void Debugger::sld_restart() {
    target_->ide_target_halt();
    target_->ide_target_reset();
    target_->ide_target_reload();
    sld_restart_session();
    sld_on_target_stopped();
}

void Debugger::sld_restart_session() {
    // A step left from before the restart must not survive: continue_step would judge the next
    // stop by its old function and frame.
    step_.active = false;
    exec_module_ = display_module_ = entry_module_;
    sld_set_display_file(entry_module_);
    sld_break_drop_target();
    sld_set_startup_breaks();
    exec_point_ = entry_point_;
    watches_->sld_watch_restore_and_update();
}

void Debugger::sld_refresh_views() {
    watches_->sld_update_auto_pane();
    watches_->sld_watch_update_all();
    notify(&DebuggerListener::views_changed);
}

// Decides at a stop whether the source step under way is really over. Returns true only when the
// target was set running again, in which case sld_on_target_stopped does nothing more; otherwise
// the step is marked finished.
bool Debugger::continue_step() {
    if (!step_.active || target_->ide_target_is_running()) return false;
    // a stop at a breakpoint of the step's own plan in a deeper frame of its function (a
    // recursive call) runs on; Step Out at its own exit goes on into the caller
    for (int guard = 0; guard < 1000000; ++guard) {
        const uint32_t pc = target_->ide_target_get_pc();
        const SldFunction* f = step_.function;
        const SldBreakpoint* u = sld_find_user_break_at(pc);
        const SldBreakpoint* t = sld_find_temp_break_at(pc);
        const bool planned = t != nullptr && (t->flags & kBreakActive);
        const bool in_f = f->start_address <= pc && pc < f->end_address;
        // With Step Into, arriving at the first point of the step's own function means that a
        // recursive call was entered, which is a valid end of the step although the frame is
        // deeper.
        const bool callee_start =
            step_.kind == kStepInto && f->first != nullptr && pc == f->first->address;
        // An enabled user breakpoint ends the step in whatever frame it is hit. So does a stop
        // that the step did not plan, or one outside its function.
        if ((u != nullptr && u->enabled) || !planned || !in_f || callee_start) break;
        const uint32_t frame = frame_base_in(step_.module);
        // The stack grows downwards, so a lower frame base is a deeper call. With a step begun at
        // base 0x3FF0, a stop at 0x3FE0 belongs to a recursive call and runs on, while one at
        // 0x3FF0 is the step's own frame.
        if (frame < step_.frame) {
            sld_run_from(pc, step_.kind);
            if (target_->ide_target_is_running()) return true;
            // sld_run_from can come back without running when its single step lands on another
            // active breakpoint; the loop then judges that new PC.
            continue;
        }
        if (step_.kind == kStepOut && pc == exit_of(*f)) {
            step_.active = false;
            sld_break_deactivate_temps();
            step_out_of_exit();
        }
        break;
    }
    step_.active = false;
    return false;
}

// Steps by instruction through what is left of the function until a return instruction is next,
// runs that return, and goes on until sld_locate_pc finds a position in the caller. Both loops
// give up after 10 instructions, so a PC in code without lines cannot hold the debugger here.
void Debugger::step_out_of_exit() {
    for (int i = 0; i < 10 && !target_->ide_target_is_return_at(target_->ide_target_get_pc()); ++i)
        sld_single_step(target_->ide_target_get_pc(), true);
    sld_single_step(target_->ide_target_get_pc(), true);
    for (int i = 0; i < 10 && sld_locate_pc() == 0; ++i)
        sld_single_step(target_->ide_target_get_pc(), true);
}

// Common end of runs and steps. sld_step and sld_run_to_line also call it right after starting a
// run, so the target may still be running; the planned breakpoints are dropped only when it is
// not, since a running step needs them to stop.
void Debugger::sld_on_target_stopped() {
    if (continue_step()) return;
    if (!target_->ide_target_is_running()) {
        // a stop ends "Target Busy", whatever command started the run, and the stops that
        // the step planned are gone from the target (its listing shows none of them)
        host_->ide_status_ready();
        sld_break_drop_temps();
    }
    sld_break_resume_all();
    machine_view_ = false;
    if (sld_locate_pc() == 0 && !sld_pc_has_source()) {
        // no line of any module holds the PC: the view shows the machine code there
        machine_view_ = true;
        // machine_view_ has to be set by now: sld_set_display_module turns null into exec_module_
        // unless it is.
        exec_point_ = nullptr;
        sld_set_display_module(nullptr);
    }
    sld_refresh_views();
}

bool Debugger::sld_pc_has_source() const {
    const uint32_t pc = target_->ide_target_get_pc();
    for (const auto& m : modules_) {
        if (!m->source_loaded) continue;
        if (scope_of(m.get(), pc) != nullptr) return true;
        // Catches lines that belong to no function, which scope_of cannot see.
        for (const auto& p : m->points)
            if (p->address == pc) return true;
    }
    return false;
}

bool Debugger::sld_line_at(uint32_t address) const {
    for (const auto& m : modules_)
        for (const auto& p : m->points)
            if (p->address == address) return true;
    return false;
}

// Returns true when this module claims the PC, which ends the search in sld_locate_pc; *answer is
// 1 only if a point was chosen as the current position. A point exactly at the PC is tried first,
// then the functions whose code surrounds it.
bool Debugger::locate_in_module(SldModule& m, uint32_t pc, int* answer) {
    const SldExecPoint* p = nullptr;
    for (const auto& q : m.points)
        if (q->address == pc) {
            p = q.get();
            break;
        }
    if (p != nullptr) {
        exec_module_ = &m;
        sld_set_display_file(&m);
        if (exec_point_ == nullptr || p->address != exec_point_->address) {
            exec_point_ = p;
            *answer = 1;
            return true;
        }
        // Several statements at this address: the first not before the current one.
        for (const SldExecPoint* q = p; q != nullptr; q = m.next_point(q)) {
            if (q->address != pc) {
                exec_point_ = q;
                *answer = 1;
                return true;
            }
            if (q->line >= exec_point_->line && q->column >= exec_point_->column) {
                exec_point_ = q;
                *answer = 1;
                return true;
            }
        }
        *answer = 0;
        return true;
    }
    for (const auto& f : m.functions) {
        // The start address is excluded, so a PC there is matched only by a point standing exactly
        // on it.
        if (!(f->start_address < pc && pc < f->end_address)) continue;
        *answer = 0;  // success only when a point took the PC
        for (const auto& q : m.points) {
            const SldExecPoint* n = m.next_point(q.get());
            // The PC belongs to the point whose successor lies beyond it: with points at 0x4010
            // and 0x4018, a PC of 0x4014 selects 0x4010. A point without a successor cannot match
            // this way.
            if (q->address == pc || (q->address < pc && n != nullptr && n->address > pc)) {
                exec_point_ = q.get();
                exec_module_ = &m;
                sld_set_display_file(&m);
                *answer = 1;
                break;
            }
        }
        return true;
    }
    return false;
}

// Moves exec_module_ and exec_point_ to the PC and returns 1, or returns 0 when no point took it.
// The display follows to the executing module only on success.
int Debugger::sld_locate_pc() {
    const uint32_t pc = target_->ide_target_get_pc();
    if (exec_module_ == nullptr) return 0;
    // an assembly routine without functions (a library's) lies outside the range of the
    // functions, but its lines are known
    if (!sld_pc_in_debugged_code(pc) && !sld_line_at(pc)) return 0;
    for (auto& m : modules_) {
        int answer = 0;
        if (locate_in_module(*m, pc, &answer)) {
            if (answer == 1 && display_module_ != exec_module_)
                sld_set_display_module(exec_module_);
            return answer;
        }
    }
    return 0;
}

// Lifts the breakpoint at the address for the length of one instruction. The address only selects
// that breakpoint; the step itself starts at the target's PC, so callers pass the PC. With restore
// false the breakpoint stays lifted.
void Debugger::sld_single_step(uint32_t address, bool restore) {
    const SldBreakpoint* lifted = sld_break_lift_at(address);
    target_->ide_target_step();
    if (restore && lifted != nullptr) sld_break_restore_at(address);
}

// Starts the target at its PC; as in sld_single_step, the address only selects a breakpoint. One
// found there is passed with a single step first, so the run does not begin on it. If that step
// lands on another active breakpoint the run is not started, and callers see a target that is not
// running.
void Debugger::sld_run_from(uint32_t address, SldStepKind kind) {
    if (sld_find_temp_break_at(address) != nullptr || sld_find_user_break_at(address) != nullptr) {
        sld_break_lift_at(address);
        target_->ide_target_step();
        if (kind != kStepRunNoBreaks) sld_break_restore_at(address);
        const uint32_t pc = target_->ide_target_get_pc();
        const SldBreakpoint* t = sld_find_temp_break_at(pc);
        const SldBreakpoint* u = sld_find_user_break_at(pc);
        if ((t != nullptr && t->enabled && (t->flags & kBreakActive)) ||
            (u != nullptr && u->enabled && (u->flags & kBreakActive))) {
            sld_break_lift_at(pc);
            sld_break_restore_at(pc);
            return;  // already standing on a breakpoint
        }
    }
    target_->ide_target_run();
}

// Turns a source step into temporary breakpoints and a run: it marks the places where the step may
// end, records the step's function and frame in step_ for continue_step, and lets the target go.
// Assembly modules are handed to sld_step_machine_level.
void Debugger::sld_step_source_level(SldStepKind kind) {
    step_.active = false;
    sld_break_deactivate_temps();
    const uint32_t pc0 = target_->ide_target_get_pc();
    if (exec_module_ != nullptr && !exec_module_->source_loaded) {
        if (kind == kStepInto) sld_single_step(pc0, true);
        if (kind == kStepRunNoBreaks) sld_run_from(0, kStepRunNoBreaks);
        return;
    }
    const uint32_t pc = pc0;
    if (sld_locate_pc() == 0) {
        sld_single_step(pc, true);
        return;
    }
    if (exec_module_->language == 'A') {
        sld_step_machine_level(kind);
        return;
    }
    if (kind == kStepRun) {
        sld_set_target_breaks();
        sld_run_from(pc, kStepRun);
        return;
    }
    if (kind == kStepRunNoBreaks) {
        sld_break_suspend_all();
        sld_set_target_breaks();
        sld_run_from(pc, kStepRunNoBreaks);
        return;
    }
    const SldModule* m = exec_module_;
    const SldFunction* f = scope_of(m, pc);
    if (f == nullptr) {
        print("Can't determine scope.\n");
        return;
    }
    const uint32_t first = f->first != nullptr ? f->first->address : f->start_address;
    const uint32_t exit = exit_of(*f);
    // From the exit point, over, into and out all mean the same: return to the caller.
    if (pc == exit) {
        step_out_of_exit();
        return;
    }
    if (kind == kStepOver || kind == kStepInto) {
        const SldExecPoint* n = m->next_point(exec_point_);
        if (n != nullptr && n->address == pc &&
            (n->line != exec_point_->line || n->column != exec_point_->column)) {
            exec_point_ = n;
            return;
        }
    }
    if (kind == kStepInto) {
        for (const auto& mm : modules_)
            for (const auto& fn : mm->functions) {
                if (fn->first == nullptr) break;
                if (fn->start_address == pc) continue;
                sld_add_temp_break(mm.get(), fn->first->line, -1, fn->first->address);
            }
    }
    // Every other statement between the function's first point and its exit is a possible end, so
    // branches need no analysis. Step Over leaves out points on the current line, which is why a
    // loop written on one line runs until the line changes.
    if (kind == kStepOver || kind == kStepInto) {
        const int cur_line = exec_point_ != nullptr ? exec_point_->line : 0;
        for (const auto& q : m->points)
            if (q->address > first && q->address < exit && q->address != pc &&
                (q->line != cur_line || kind == kStepInto))
                sld_add_temp_break(m, q->line, q->column, q->address);
    }
    // Stops the step when the function is left; for Step Out it is the only planned stop. A
    // function without an exit has exit equal to end_address and gets none.
    if (exit < f->end_address) sld_add_temp_break(m, f->end_line, -1, exit);
    sld_set_target_breaks();
    // The frame base is taken before the run, while the PC and stack still belong to the step's
    // start.
    step_ = {true, kind, m, f, frame_base_in(m)};
    sld_run_from(pc, kind);
}

void Debugger::sld_step_machine_level(SldStepKind kind) {
    Target& t = *target_;
    if (kind == kStepRun || kind == kStepRunNoBreaks) {
        print("Run.\n");
        sld_break_deactivate_temps();
        if (kind == kStepRunNoBreaks) sld_break_suspend_all();
        sld_set_target_breaks();
        sld_run_from(t.ide_target_get_pc(), kind);
        return;
    }
    if (kind == kStepInto) {
        sld_single_step(t.ide_target_get_pc(), true);
        return;
    }
    if (kind == kStepOver) {
        const uint32_t a = exec_point_ != nullptr ? exec_point_->address : t.ide_target_get_pc();
        const SldExecPoint* n = exec_module_->next_point(exec_point_);
        // Only a call needs a breakpoint behind it; other instructions, or a call without a
        // following point, are single-stepped.
        if (t.ide_target_is_call_at(a) && n != nullptr) {
            sld_break_deactivate_temps();
            sld_add_temp_break(exec_module_, n->line, n->column, n->address);
            sld_set_target_breaks();
            sld_run_from(a, kStepOver);
        } else {
            sld_single_step(a, true);
        }
        return;
    }
    // Step out.
    if (t.ide_target_is_return_at(t.ide_target_get_pc())) {
        sld_single_step(t.ide_target_get_pc(), true);
        return;
    }
    // Step Out runs instruction by instruction until a return is next with the stack no lower than
    // at the start. If sp0 is 0x3FE0, a nested routine's return at 0x3FDE is passed over. The
    // target is left standing on the return, which has not run yet.
    const uint32_t sp0 = static_cast<uint32_t>(t.ide_target_get_sp()) & 0xFFFF;
    int counter = 100;
    for (int guard = 0; guard < 1000000; ++guard) {
        const uint32_t here = t.ide_target_get_pc();
        // 0 after a call keeps the jump into the callee out of the two loop checks below.
        const uint32_t prev = t.ide_target_is_call_at(here) ? 0 : here;
        sld_single_step(here, true);
        const uint32_t pc = t.ide_target_get_pc();
        const uint32_t sp = static_cast<uint32_t>(t.ide_target_get_sp()) & 0xFFFF;
        // An instruction that jumps to itself would never reach a return.
        if (pc == prev) break;
        if (t.ide_target_is_return_at(pc) && sp >= sp0) break;
        // Counts moves to a lower address as a sign of looping; 100 are tolerated and the 101st
        // gives the warning and stops.
        if (pc < prev && --counter < 0) {
            host_->ide_warning_box("Difficult to step out, this looks like a loop");
            break;
        }
    }
}

void Debugger::sld_step(SldStepKind kind) {
    host_->ide_status_text("Target Busy");
    sld_step_source_level(kind);
    if (target_->ide_target_is_running())
        host_->ide_status_text(kind == kStepOver || kind == kStepInto ? kStepRunsText
                                                                      : "Target Busy");
    // also where no line holds the PC: the view shows the machine code there
    sld_on_target_stopped();
}

// Uses the first point listed for the line; without one it returns false before touching
// breakpoints or the target.
bool Debugger::sld_run_to_line(int line) {
    const SldModule* m = display_module_;
    if (m == nullptr) return false;
    const SldExecPoint* p = nullptr;
    for (const auto& q : m->points)
        if (q->line == line) {
            p = q.get();
            break;
        }
    if (p == nullptr) return false;
    // This is a plain run, so continue_step must not treat its stop as part of an older step.
    step_.active = false;
    sld_break_deactivate_temps();
    sld_add_temp_break(m, p->line, -1, p->address);
    sld_set_target_breaks();
    host_->ide_status_text("Target Busy");
    sld_run_from(target_->ide_target_get_pc(), kStepRun);
    sld_on_target_stopped();
    return true;
}

}  // namespace sld
