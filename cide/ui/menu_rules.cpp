/*
 * Computes which menu items are enabled from a snapshot of the shell's state, without touching any
 * menu. The rules write into one map in order and later ones overwrite earlier ones: project and
 * workspace first, then the open workspace, then debugging. Moving a block therefore changes the
 * result.
 */
#include "cide/ui/menu_rules.h"

#include "cide/project.h"
#include "cide/ui/commands.h"

namespace cide {

std::map<int, bool> prj_menu_states(const ShellState& s) {
    using namespace cmd;
    // An id that no rule reaches has no entry; kHalt, for example, appears only while debugging.
    std::map<int, bool> m;
    auto set = [&m](std::initializer_list<int> ids, bool on) {
        for (int id : ids) m[id] = on;
    };
    const std::initializer_list<int> dir_items = {kNewProjectDir, kNewWorkspaceDir, kOpenProjectDir,
                                                  kOpenWorkspaceDir};
    set(dir_items, false);
    m[kFindInFiles] = !s.search_running;
    m[kStopSearch] = s.search_running;
    m[kViewProjectManager] = !s.project_manager_shown;
    const std::initializer_list<int> project_items = {
        kCloseProject, kInsertProject, kNewProject, kSettings, kInsertFiles, kSetActiveProject};
    const std::initializer_list<int> build_items = {kMake, kBuild, kBuildAll, kClean};
    if (s.project_loaded) {
        set(project_items, true);
        set({kBuild, kBuildAll, kClean, kSaveAll}, true);
        set(dir_items, true);
        // The active configuration's own item is disabled: with kDebug active, Debug is off and
        // Final is on.
        m[kConfigDebug] = s.active_config != kDebug;
        m[kConfigFinal] = s.active_config == kDebug;
        // Make works on one file, so it needs an object source in the top editor as well as a
        // loaded project.
        m[kMake] = s.top_is_editor && prj_is_object_source(s.top_file);
    } else if (s.workspace_open) {
        set({kMake, kBuild, kBuildAll, kClean, kInsertFiles, kConfigDebug, kConfigFinal,
             kCloseProject, kSettings},
            false);
        set({kInsertProject, kNewProject, kSetActiveProject, kSaveAll, kNewWorkspaceDir,
             kOpenWorkspaceDir},
            true);
    } else {
        set(project_items, false);
        set(build_items, false);
        set({kConfigDebug, kConfigFinal, kSaveAll}, false);
    }
    if (s.workspace_open) {
        set({kNewWorkspace, kOpenWorkspace}, false);
        set({kCloseWorkspace, kNewWorkspaceDir, kOpenWorkspaceDir}, true);
    } else {
        set({kNewWorkspace, kOpenWorkspace}, true);
        m[kCloseWorkspace] = false;
    }
    // A simulator that exists already disables the machine level item.
    m[kMachineLevel] = !s.simulator_exists;
    // Takes back the build and configuration items that a loaded project enabled above.
    if (s.debugging) {
        set(build_items, false);
        set({kConfigDebug, kConfigFinal}, false);
        const std::initializer_list<int> dbg = {kStepOver,    kStepInto, kStepOut,     kRun,
                                                kRunNoBreaks, kRestart,  kBreakpoints, kEndSession};
        // A running target is tested before the disassembly view, so that view matters only while
        // the program is halted.
        if (s.target_running) {
            set(dbg, false);
            m[kHalt] = true;
            m[kEndSession] = true;  // the end of debugging halts the program first
        } else if (s.disassembly_view) {
            set(dbg, false);
            set({kStepInto, kRestart, kEndSession}, true);
            m[kHalt] = false;
        } else {
            set(dbg, true);
            m[kHalt] = false;
        }
    }
    // never greyed
    set({kRunSimulator, kSelectSimConfig, kEditSimConfig, kClearSimConfig}, true);
    return m;
}

}  // namespace cide
