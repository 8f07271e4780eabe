// Source breakpoints: the user and temporary lists, arming in the target, the automatic breaks
// and the model of the breakpoint dialog.
#include <cstdio>

#include "sld/sld.h"
#include "util/sink.h"

namespace sld {

namespace {

// A new breakpoint at the end of the list.
SldBreakpoint& add_break(BreakList& list, const SldModule* m, std::string module_name, int line,
                         int column, uint32_t address, uint8_t flags) {
    // The list owns the breakpoint through a pointer, so the returned reference stays valid while
    // the list grows, until this entry is erased. An address of 0 means that none is known yet.
    auto b = std::make_unique<SldBreakpoint>();
    b->module = m;
    b->module_name = std::move(module_name);
    b->line = line;
    b->column = column;
    b->address = address;
    b->flags = flags;
    list.push_back(std::move(b));
    return *list.back();
}

std::string name_of(const SldModule* m) { return m != nullptr ? m->name : std::string(); }

}  // namespace

// Column -1 in the question accepts any column. The module may match by pointer or by name, so a
// breakpoint whose module pointer was reset is still found; a null module matches nothing.
bool Debugger::sld_break_matches(const SldBreakpoint& b, const SldModule* m, int line, int column) {
    if (b.line != line || (column != -1 && column != b.column)) return false;
    return (m != nullptr && b.module == m) || (m != nullptr && b.module_name == m->name);
}

SldBreakpoint* Debugger::sld_find_user_break(const SldModule* m, int line) {
    // the stops the debugger sets itself are no line's breakpoint
    for (auto& b : user_)
        if (!sld_break_is_auto(*b) && sld_break_matches(*b, m, line, -1)) return b.get();
    return nullptr;
}

SldBreakpoint* Debugger::sld_find_temp_break(const SldModule* m, int line, int column) {
    for (auto& b : temp_)
        if (sld_break_matches(*b, m, line, column)) return b.get();
    return nullptr;
}

// Unlike the search by line, this one also finds the automatic stops.
SldBreakpoint* Debugger::sld_find_user_break_at(uint32_t address) {
    for (auto& b : user_)
        if (b->address == address) return b.get();
    return nullptr;
}

SldBreakpoint* Debugger::sld_find_temp_break_at(uint32_t address) {
    for (auto& b : temp_)
        if (b->address == address) return b.get();
    return nullptr;
}

// A line has one user breakpoint, so an existing one is reused. A new one is only listed here;
// sld_set_target_breaks() finds its address and arms it.
SldBreakpoint* Debugger::sld_add_user_break(const SldModule* m, int line, uint32_t address) {
    if (SldBreakpoint* b = sld_find_user_break(m, line)) {
        b->flags |= kBreakActive;
        // Remembered means it was enabled before it was lifted or suspended, so it comes back on.
        // One that the user disabled stays disabled.
        if (b->remembered) {
            b->enabled = true;
            b->remembered = false;
        }
        return b;
    }
    SldBreakpoint& b = add_break(user_, m, name_of(m), line, -1, address, kBreakActive);
    notify(&DebuggerListener::breakpoints_changed);
    return &b;
}

// The result may be a user breakpoint, so the caller must not take it for an entry of the
// temporary list.
SldBreakpoint* Debugger::sld_add_temp_break(const SldModule* m, int line, int column,
                                            uint32_t address) {
    // An enabled user breakpoint at the address serves as the step target; a disabled one
    // stays as the user left it and a temporary breakpoint stands beside it. A line of several
    // points (a loop head) gets a target at each of them, whatever breakpoint its first has.
    SldBreakpoint* b = sld_find_user_break(m, line);
    // If a line has points at 0x4000 and 0x4010 and its user breakpoint is at 0x4000, that one
    // serves the first point only and the second gets a temporary one.
    if (b != nullptr && (!b->enabled || b->address != address)) b = nullptr;
    if (b == nullptr) b = sld_find_temp_break_at(address);
    if (b != nullptr) {
        b->flags |= kBreakActive;
        b->remembered = b->enabled;
        b->enabled = true;
        return b;
    }
    return &add_break(temp_, m, name_of(m), line, column, address, kBreakActive);
}

// Erasing frees the breakpoint, so b is dead afterwards. The target is not told: an armed
// breakpoint has to be disarmed first.
void Debugger::unlink(BreakList& list, SldBreakpoint* b) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == b) {
            list.erase(it);
            return;
        }
}

void Debugger::sld_remove_user_break(const SldModule* m, int line) {
    SldBreakpoint* b = sld_find_user_break(m, line);
    if (b == nullptr) return;
    sld_break_arm(b->address, *b, false);
    unlink(user_, b);
    notify(&DebuggerListener::breakpoints_changed);
}

// The armed flag makes repeated calls harmless to the stored value: `saved` is what the target
// returned on setting, and it must go back unchanged on removal. The address has to be the one
// used for arming.
void Debugger::sld_break_arm(uint32_t address, SldBreakpoint& b, bool on) {
    if (on && !(b.flags & kBreakArmed)) {
        b.saved = target_->ide_target_set_breakpoint(address);
        b.flags |= kBreakArmed;
    } else if (!on && (b.flags & kBreakArmed)) {
        target_->ide_target_remove_breakpoint(address, static_cast<uint8_t>(b.saved));
        b.flags &= static_cast<uint8_t>(~kBreakArmed);
    }
}

// Brings the target into line with the flags: armed if active and enabled, otherwise disarmed.
// Address 0 is skipped as not yet resolved.
void Debugger::sld_break_apply(SldBreakpoint* b) {
    if (b == nullptr || b->address == 0) return;
    sld_break_arm(b->address, *b, (b->flags & kBreakActive) && b->enabled);
}

// Works in passes: find addresses for the user breakpoints, arm or disarm them, drop temporary
// ones that an enabled user breakpoint covers, then remove the temporary ones no longer active.
void Debugger::sld_set_target_breaks() {
    host_->ide_status_text("Setting target breakpoints");
    for (auto& u : user_) {
        if ((u->flags & kBreakResolved) || u->module == nullptr || u->module->points.empty())
            continue;
        const SldExecPoint* p = nullptr;
        for (const auto& q : u->module->points)
            if (q->line == u->line) {
                p = q.get();
                break;
            }
        // A line without code stays unresolved and is tried again on the next call.
        if (p == nullptr) continue;
        u->address = p->address;
        u->flags |= kBreakResolved;
        if (!u->enabled) continue;
        // The temporary breakpoint gives up the address before the user's is armed below, which
        // then finds it free.
        if (SldBreakpoint* t = sld_find_temp_break_at(p->address)) {
            sld_break_arm(t->address, *t, false);
            unlink(temp_, t);
        }
    }
    for (auto& u : user_) sld_break_apply(u.get());
    for (size_t i = 0; i < temp_.size();) {
        SldBreakpoint* t = temp_[i].get();
        bool shadowed = false;
        for (auto& u : user_)
            if (u->enabled && u->address == t->address) shadowed = true;
        if (shadowed) {
            // The user breakpoint holds the target's entry for this address.
            t->flags &= static_cast<uint8_t>(~kBreakArmed);
            temp_.erase(temp_.begin() + static_cast<long>(i));
            continue;
        }
        sld_break_apply(t);
        ++i;
    }
    // Sweeps out the temporary breakpoints that sld_break_deactivate_temps() marked and that
    // sld_add_temp_break() has not made active again since.
    for (size_t i = 0; i < temp_.size();) {
        if (!(temp_[i]->flags & kBreakActive)) {
            sld_break_arm(temp_[i]->address, *temp_[i], false);
            temp_.erase(temp_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    host_->ide_status_ready();
    notify(&DebuggerListener::breakpoints_changed);
}

// Takes the breakpoint at the address out of the target but leaves it in its list, for
// sld_break_restore_at() to put back. Gives null if there is none.
SldBreakpoint* Debugger::sld_break_lift_at(uint32_t address) {
    if (SldBreakpoint* t = sld_find_temp_break_at(address)) {
        t->enabled = false;
        sld_break_arm(address, *t, false);
        return t;
    }
    if (SldBreakpoint* u = sld_find_user_break_at(address)) {
        // Set only if it was enabled, so that a breakpoint the user had disabled is not switched
        // on by the restore.
        if (u->enabled) u->remembered = true;
        u->enabled = false;
        sld_break_arm(address, *u, false);
        return u;
    }
    return nullptr;
}

// A user breakpoint comes back only if it is remembered; failing that, a temporary one at the
// address is enabled and armed. A user breakpoint at 0x4000 that was enabled when lifted returns,
// while one that was already disabled stays off.
void Debugger::sld_break_restore_at(uint32_t address) {
    SldBreakpoint* b = nullptr;
    for (auto& u : user_)
        if (u->address == address && u->remembered) {
            b = u.get();
            break;
        }
    if (b == nullptr) b = sld_find_temp_break_at(address);
    if (b == nullptr) return;
    b->enabled = true;
    sld_break_arm(address, *b, true);
}

// Disarming comes before clearing because the value to give back to the target is stored in the
// breakpoint.
void Debugger::sld_break_clear_all() {
    for (auto* list : {&user_, &temp_})
        for (auto& b : *list)
            if (b->address != 0) sld_break_arm(b->address, *b, false);
    user_.clear();
    temp_.clear();
    notify(&DebuggerListener::breakpoints_changed);
}

// Keeps the user's lines and their enabled state but forgets where they lie in the target. The
// addresses are zeroed only after disarming, which needs them.
void Debugger::sld_break_forget_all() {
    for (auto* list : {&user_, &temp_})
        for (auto& b : *list)
            if (b->address != 0) sld_break_arm(b->address, *b, false);
    temp_.clear();
    // the stops at main and at the end come again with the next session
    std::erase_if(user_, [](const auto& b) { return sld_break_is_auto(*b); });
    for (auto& u : user_) u->address = 0;
    sld_break_unresolve_all();
    notify(&DebuggerListener::breakpoints_changed);
}

// The target drops its breakpoints in one call, so here the armed flags are just cleared and no
// saved value is given back one by one.
void Debugger::sld_break_drop_target() {
    for (size_t i = 0; i < user_.size();) {
        if (sld_break_is_auto(*user_[i])) {
            user_.erase(user_.begin() + static_cast<long>(i));
        } else {
            user_[i]->flags &= static_cast<uint8_t>(~kBreakArmed);
            ++i;
        }
    }
    temp_.clear();
    target_->ide_target_clear_breakpoints();
}

void Debugger::sld_break_rearm_all() {
    for (auto& u : user_) {
        // Drops the armed and resolved bits but keeps the automatic ones. Nothing is armed here:
        // the next sld_set_target_breaks() looks up the addresses and arms them again.
        u->flags = kBreakActive | (u->flags & (kBreakAutoMain | kBreakAutoExit));
        if (u->remembered) {
            u->enabled = true;
            u->remembered = false;
        }
    }
    temp_.clear();
    target_->ide_target_clear_breakpoints();
}

std::vector<SldSavedBreak> Debugger::sld_saved_breaks() const {
    std::vector<SldSavedBreak> v;
    for (const auto& b : user_)
        if (!sld_break_is_auto(*b) && !b->module_name.empty())
            v.push_back({b->module_name, b->line, b->remembered || b->enabled});
    return v;
}

void Debugger::sld_restore_breaks(const std::vector<SldSavedBreak>& saved) {
    for (const SldSavedBreak& s : saved) {
        // Lines of 0 or below count as known and are thus skipped, as are repeats of a module and
        // line, also within the saved list itself.
        bool known = s.line <= 0;
        for (const auto& b : user_)
            known = known || (b->module_name == s.module && b->line == s.line);
        if (known) continue;
        add_break(user_, sld_find_module(s.module), s.module, s.line, -1, 0, kBreakActive).enabled =
            s.enabled;
    }
    // Without a session the addresses stay 0 until a later call resolves them.
    if (session_) sld_set_target_breaks();
    notify(&DebuggerListener::breakpoints_changed);
}

// The module name is kept, since sld_set_startup_breaks() uses it to find the module again.
void Debugger::sld_break_unresolve_all() {
    for (auto& u : user_) {
        u->flags &= static_cast<uint8_t>(~kBreakResolved);
        u->module = nullptr;
    }
}

// Changes only the lists; the target follows at the next sld_break_apply(). A resume must come
// before another suspend, which would otherwise record the breakpoints as disabled.
void Debugger::sld_break_suspend_all() {
    for (auto& u : user_) {
        u->remembered = u->enabled;
        u->enabled = false;
    }
}

void Debugger::sld_break_resume_all() {
    for (auto& u : user_)
        if (u->remembered) u->enabled = true;
}

// Only marks them: they stay armed until sld_set_target_breaks() removes those not added again.
void Debugger::sld_break_deactivate_temps() {
    for (auto& t : temp_) t->flags &= static_cast<uint8_t>(~kBreakActive);
}

void Debugger::sld_break_drop_temps() {
    if (temp_.empty()) return;
    for (auto& t : temp_)
        if (t->address != 0) sld_break_arm(t->address, *t, false);
    temp_.clear();
    notify(&DebuggerListener::breakpoints_changed);
}

bool Debugger::sld_line_break_enabled(int line) {
    const SldBreakpoint* b = sld_find_user_break(display_module_, line);
    return b != nullptr && b->enabled;
}

// Not the opposite of sld_line_break_enabled(): both are false on a line without a breakpoint.
bool Debugger::sld_line_break_disabled(int line) {
    const SldBreakpoint* b = sld_find_user_break(display_module_, line);
    return b != nullptr && !b->enabled;
}

void Debugger::toggle_line_break(int line) {
    if (display_module_ == nullptr) return;
    if (sld_find_user_break(display_module_, line) != nullptr)
        sld_remove_user_break(display_module_, line);
    else
        sld_add_user_break(display_module_, line, 0);
}

// Renews the automatic stops, resets the target and points the view and the program counter at the
// entry. The new stops are only listed here, not armed.
void Debugger::sld_set_startup_breaks() {
    exec_point_ = nullptr;
    if (!host_->prj_is_project_open()) sld_break_clear_all();
    // the stops at main and at the end are made again for this program; the user's
    // breakpoints find their modules by name
    for (size_t i = 0; i < user_.size();) {
        SldBreakpoint& b = *user_[i];
        if (sld_break_is_auto(b)) {
            if (b.module != nullptr) sld_break_arm(b.address, b, false);
            user_.erase(user_.begin() + static_cast<long>(i));
            continue;
        }
        if (b.module == nullptr) b.module = sld_find_module(b.module_name);
        ++i;
    }
    bool main_seen = false, exit_seen = false;
    for (const auto& m : modules_) {
        for (const auto& f : m->functions) {
            const bool is_main = f->label == "_main" && !main_seen;
            const bool is_exit = f->label == "__lowexit" && !exit_seen;
            if (!is_main && !is_exit) continue;
            (is_main ? main_seen : exit_seen) = true;
            if (f->first == nullptr) continue;
            print(is_main ? "Setting break at '_main'\n" : "Setting break at '__lowexit'\n");
            // Entered as resolved, so that sld_set_target_breaks() keeps this address and does not
            // look the line up again.
            add_break(user_, m.get(), m->name, f->first->line, -1, f->first->address,
                      kBreakActive | kBreakResolved | (is_main ? kBreakAutoMain : kBreakAutoExit));
            if (main_seen && exit_seen) break;
        }
        if (main_seen && exit_seen) break;
    }
    target_->ide_target_reset();
    machine_view_ = false;
    exec_module_ = display_module_ = entry_module_;
    exec_point_ = entry_point_;
    // Must follow the reset, which would otherwise undo it. Without an entry point the program
    // counter stays as the reset left it.
    if (entry_point_ != nullptr) target_->ide_target_set_pc(entry_point_->address);
}

// ---- SLDBREAKDIALOG ----

void BreakDialogModel::fill() {
    lines_.clear();
    for (const auto& b : d_.user_) {
        if (b->module == nullptr || sld_break_is_auto(*b)) continue;
        // Inserting at the front lists the newest breakpoint first, so a row number is not an
        // index into user_.
        lines_.insert(lines_.begin(),
                      kit::format("at line %d: in '%s'  %s", b->line, b->module->file_name.c_str(),
                                  b->enabled ? "Enabled" : "Disabled"));
    }
    enable_on_ = remove_on_ = false;
    // Taken before the placeholder line is added, so it also tells selected_break() whether the
    // rows are real breakpoints.
    remove_all_on_ = !lines_.empty();
    if (lines_.empty()) lines_.push_back("No Breakpoints");
    selected_ = -1;
}

SldBreakpoint* BreakDialogModel::selected_break() {
    if (!remove_all_on_ || selected_ < 0 || selected_ >= static_cast<int>(lines_.size()))
        return nullptr;
    const std::string& l = lines_[static_cast<size_t>(selected_)];
    int line = 0;
    if (std::sscanf(l.c_str(), "at line %d:", &line) != 1) return nullptr;
    const size_t open = l.find('\'');
    const size_t close = l.rfind('\'');
    if (open == std::string::npos || close <= open) return nullptr;
    const SldModule* m = d_.sld_find_module_by_file(l.substr(open + 1, close - open - 1));
    return m != nullptr ? d_.sld_find_user_break(m, line) : nullptr;
}

// Returns false for kDone only. Any other id with a valid selection refreshes the buttons, and
// fill() then clears the selection after a change.
bool BreakDialogModel::on_command(int id) {
    if (id == kDone) return false;
    if (id == kRemoveAll) {
        for (size_t i = 0; i < d_.user_.size();) {
            SldBreakpoint* b = d_.user_[i].get();
            if (sld_break_is_auto(*b)) {
                ++i;
                continue;
            }
            // Disarm first, as the erase destroys the saved value. The automatic stops are passed
            // over and stay.
            d_.sld_break_arm(b->address, *b, false);
            d_.user_.erase(d_.user_.begin() + static_cast<long>(i));
        }
        d_.notify(&DebuggerListener::breakpoints_changed);
        fill();
        return true;
    }
    SldBreakpoint* b = selected_break();
    if (b == nullptr) return true;
    remove_on_ = enable_on_ = true;
    enable_label_ = b->enabled ? "Disable" : "Enable";
    if (id == kEnable) {
        if (b->enabled) {
            b->enabled = false;
            // Without this, sld_break_resume_all() would switch on a breakpoint that the user has
            // just disabled.
            b->remembered = false;
        } else {
            b->enabled = true;
        }
        d_.notify(&DebuggerListener::breakpoints_changed);
        fill();
    } else if (id == kRemove) {
        // The call frees b, so nothing may use it afterwards.
        d_.sld_remove_user_break(b->module, b->line);
        fill();
    }
    return true;
}

}  // namespace sld
