// The source-level debugger without a toolkit (its windows are in sld/ui).
//
// Map of the library:
//   target.h     Target (the debug target layer it drives) and Host (Output, status, boxes)
//   types.h      TypeTable: the 5000-slot type table, sld_parse_type_record, sld_type_name
//   symbols.h    SldModule, SldFunction, SldExecPoint, SldSourceLine, SldLocal, SldGlobal
//   sld.h        Debugger: sld_read_debug_info, the symbol tables and context, breakpoints
//                (user and temporary lists, SLDBREAKDIALOG's model), the session and the step
//                planners, sld_locate_pc
//   watch.h      WatchModel: watch slots, classification, expansion, reading, formats, edits
//   sim_target.h SimTarget: the IDE's debug target layer without an IDE, for the console and tests
//   commands.h   sld::cmd: the debugger windows' command numbers, one table for sld/ui and cide/ui
//   driver.h     sld_driver: the command-line front end (break, run, next, step, out, where,
//                locals, print) over SimTarget
// One Debugger is one debugging picture; several may live side by side.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sld/symbols.h"
#include "sld/target.h"
#include "sld/types.h"

namespace sld {

class WatchModel;

// The status while a step runs: a loop of one line runs until Halt.
inline constexpr const char* kStepRunsText =
    "Target Busy: the step runs until the line changes (Halt stops it)";

// Commands of the step and run requests.
enum SldStepKind : int {
    kStepOver = 0,
    kStepInto = 1,
    kStepRun = 2,
    kStepOut = 3,
    kStepRunNoBreaks = 4,
};

enum SldBreakFlag : uint8_t {
    kBreakArmed = 0x02,
    kBreakActive = 0x04,
    kBreakAutoMain = 0x08,
    kBreakAutoExit = 0x10,
    kBreakResolved = 0x20,
};

struct SldBreakpoint {
    int line = 0;
    int column = -1;
    uint32_t address = 0;
    int saved = 0;
    bool enabled = true;
    bool remembered = false;
    uint8_t flags = 0;
    const SldModule* module = nullptr;
    std::string module_name;
};

using BreakList = std::vector<std::unique_ptr<SldBreakpoint>>;

// A stop the debugger sets itself (main, the end of the program).
inline bool sld_break_is_auto(const SldBreakpoint& b) {
    return (b.flags & (kBreakAutoMain | kBreakAutoExit)) != 0;
}

// What the debugger windows hear about.
class DebuggerListener {
  public:
    virtual ~DebuggerListener() = default;
    virtual void views_changed() {}        // the PC was located, the source view may scroll
    virtual void breakpoints_changed() {}  // the margin and the dialog
    virtual void display_changed() {}      // another file or module is shown
    virtual void session_changed() {}      // started or ended
};

// The model of the dialog SLDBREAKDIALOG.
class BreakDialogModel {
  public:
    static constexpr int kDone = 1, kList = 2054, kEnable = 2055, kRemove = 2056, kRemoveAll = 2057;
    explicit BreakDialogModel(class Debugger& d) : d_(d) { fill(); }

    const std::vector<std::string>& lines() const { return lines_; }
    bool enable_enabled() const { return enable_on_; }
    bool remove_enabled() const { return remove_on_; }
    bool remove_all_enabled() const { return remove_all_on_; }
    const std::string& enable_label() const { return enable_label_; }
    // -1: no selection.
    void select(int row) { selected_ = row; }
    // The dialog's commands; false once "Done" closed it.
    bool on_command(int id);

  private:
    void fill();
    SldBreakpoint* selected_break();

    Debugger& d_;
    std::vector<std::string> lines_;
    int selected_ = -1;
    bool enable_on_ = false, remove_on_ = false, remove_all_on_ = false;
    std::string enable_label_ = "Enable";
};

// A user breakpoint as a project keeps it between sessions.
struct SldSavedBreak {
    std::string module;
    int line = 0;
    bool enabled = true;
    bool operator==(const SldSavedBreak&) const = default;
};

// One active function of the call chain.
struct SldFrame {
    const SldModule* module = nullptr;
    const SldFunction* function = nullptr;
    uint32_t pc = 0;
    uint32_t frame_base = 0;
    int line = 0;
};

class Debugger {
  public:
    Debugger(Target& target, Host& host);
    ~Debugger();
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;

    Target& target() { return *target_; }
    Host& host() { return *host_; }
    TypeTable& types() { return types_; }
    WatchModel& watches() { return *watches_; }
    void add_listener(DebuggerListener* l) { listeners_.push_back(l); }
    void remove_listener(DebuggerListener* l);

    // ---- reader ----
    int sld_read_debug_info(const std::string& path);
    const std::string& entry_label() const { return entry_label_; }

    // ---- symbol tables ----
    SldModule* sld_add_module(const std::string& name, const std::string& path, char language);
    void sld_add_function(const std::string& module, const std::string& label, uint32_t address,
                          int line, bool end);
    void sld_add_exec_point(const std::string& module, int line, int column, uint32_t address);
    void sld_add_exit_point(const std::string& module, int line, int column, uint32_t address);
    void sld_set_function_cname(const std::string& module, const std::string& cname,
                                const std::string& label);
    // A local of an inner block is visible from its first to its last line only.
    void sld_add_local(const std::string& module, const std::string& fcname,
                       const std::string& name, int frame_offset, const std::string& type_text,
                       int scope_first = 0, int scope_last = 0);
    void sld_add_global(const std::string& module, const std::string& name, uint32_t address,
                        const std::string& type_text, int global_flag);
    int sld_load_module_source(SldModule& m);
    void sld_free_symbols();
    void sld_reset_context();

    const std::vector<std::unique_ptr<SldModule>>& modules() const { return modules_; }
    std::vector<SldGlobal>& sld_global_list() { return globals_; }
    SldModule* sld_find_module(const std::string& name) const;
    SldModule* sld_find_module_by_file(const std::string& file) const;
    const SldFunction* sld_find_function(const std::string& label);
    const SldGlobal* sld_find_global(const std::string& shown) const;
    // The locals visible at the PC: an inner block's only between its lines, a shadowed name
    // as the innermost block's. One list per set of visible locals, so that a change of the
    // set is a change of the pointer.
    const std::vector<SldLocal>* sld_current_locals(const SldModule* m);
    bool sld_pc_in_debugged_code(uint32_t address) const {
        return code_low_ <= address && address <= code_high_;
    }
    uint32_t code_low() const { return code_low_; }
    uint32_t code_high() const { return code_high_; }
    // The function of module m around the address (start <= a < end), or null.
    const SldFunction* scope_of(const SldModule* m, uint32_t address) const;
    // Frame base of the locals at the PC: the stack pointer corrected by the bytes the code of
    // the current statement pushed (or the frame it has not yet entered).
    uint32_t sld_frame_base();
    // The frame base of function f of module m with the PC at `pc` and the stack at `sp`.
    uint32_t frame_base_at(const SldModule* m, const SldFunction* f, uint32_t pc, uint32_t sp);
    // The C functions active at the stop, innermost first: each with the line it stands on
    // (a caller's is the line of its call). Ends at the first frame outside C code.
    std::vector<SldFrame> sld_call_chain();

    // ---- context ----
    const SldModule* sld_exec_module() const { return exec_module_; }
    const SldModule* sld_display_module() const { return display_module_; }
    const SldModule* entry_module() const { return entry_module_; }
    const SldExecPoint* entry_point() const { return entry_point_; }
    const SldExecPoint* exec_point() const { return exec_point_; }
    void sld_set_exec_point(const SldExecPoint* p) {
        if (exec_module_ != nullptr) exec_point_ = p;
    }
    void sld_set_display_module(const SldModule* m);
    void sld_set_display_file(const SldModule* m);
    const std::string& sld_display_file_name() const { return display_file_name_; }
    const std::string& displayed_path() const { return display_path_; }
    bool sld_display_is_asm() const {
        return display_module_ != nullptr && display_module_->language == 'A';
    }
    bool sld_display_is_exec() const { return display_module_ == exec_module_; }
    int sld_display_line_count() const {
        return display_module_ != nullptr ? display_module_->line_count : 0;
    }
    bool sld_display_has_point(int line) const;
    int sld_exec_line() const;
    bool sld_view_is_disassembly() const {
        return display_module_ == nullptr || !display_module_->source_loaded;
    }
    int first_visible_line() const { return first_visible_line_; }
    void set_first_visible_line(int line) { first_visible_line_ = line; }

    // ---- breakpoints ----
    BreakList& user_breaks() { return user_; }
    BreakList& temp_breaks() { return temp_; }
    static bool sld_break_matches(const SldBreakpoint& b, const SldModule* m, int line, int column);
    SldBreakpoint* sld_find_user_break(const SldModule* m, int line);
    SldBreakpoint* sld_find_temp_break(const SldModule* m, int line, int column);
    SldBreakpoint* sld_find_user_break_at(uint32_t address);
    SldBreakpoint* sld_find_temp_break_at(uint32_t address);
    SldBreakpoint* sld_add_user_break(const SldModule* m, int line, uint32_t address);
    SldBreakpoint* sld_add_temp_break(const SldModule* m, int line, int column, uint32_t address);
    void sld_remove_user_break(const SldModule* m, int line);
    void sld_break_arm(uint32_t address, SldBreakpoint& b, bool on);
    void sld_break_apply(SldBreakpoint* b);
    void sld_set_target_breaks();
    SldBreakpoint* sld_break_lift_at(uint32_t address);
    void sld_break_restore_at(uint32_t address);
    void sld_break_clear_all();
    // The program was built again: the user's breakpoints stay on their lines and find their
    // addresses in the next session (one on a line left without code stops nowhere).
    void sld_break_forget_all();
    void sld_break_drop_target();
    void sld_break_rearm_all();
    void sld_break_unresolve_all();
    void sld_break_suspend_all();
    void sld_break_resume_all();
    void sld_break_deactivate_temps();
    // The planned stops leave the target and the list.
    void sld_break_drop_temps();
    bool sld_line_break_enabled(int line);
    bool sld_line_break_disabled(int line);
    void sld_set_startup_breaks();
    // The user's breakpoints (not the stops the debugger sets itself at main and at the end),
    // and breakpoints taken back from such a list (kept by module name until a session finds
    // the module).
    std::vector<SldSavedBreak> sld_saved_breaks() const;
    void sld_restore_breaks(const std::vector<SldSavedBreak>& saved);
    // The margin's toggle on a line of the display module.
    void toggle_line_break(int line);

    // ---- session, run and step ----
    bool session() const { return session_; }
    int sld_prepare_program(const std::string& path);
    int sld_start_session(const std::string& path);
    void sld_end_session();
    void sld_restart();
    void sld_restart_session();
    void sld_on_target_stopped();
    // Some module with its source has a function around the PC or a line at it.
    bool sld_pc_has_source() const;
    // Some module has a line at the address.
    bool sld_line_at(uint32_t address) const;
    // The last stop was outside every module's source: the view shows the machine code.
    bool machine_view() const { return machine_view_; }
    void sld_step(SldStepKind kind);
    // A source step is under way: a stop of its run may run on (a deeper frame of a recursion).
    bool sld_step_pending() const { return step_.active; }
    void sld_step_source_level(SldStepKind kind);
    void sld_step_machine_level(SldStepKind kind);
    int sld_locate_pc();
    void sld_single_step(uint32_t address, bool restore);
    void sld_run_from(uint32_t address, SldStepKind kind);
    void sld_refresh_views();
    // Run to cursor: a temporary breakpoint on a line of the display module, then run.
    bool sld_run_to_line(int line);

  private:
    friend class BreakDialogModel;
    void print(const std::string& text) { host_->ide_output_print(text); }
    void notify(void (DebuggerListener::*what)());
    void unlink(BreakList& list, SldBreakpoint* b);
    void drop_points_at_function_ends();
    void link_functions();
    const SldExecPoint* sld_find_entry();
    void no_debug_answer();
    bool locate_in_module(SldModule& m, uint32_t pc, int* answer);
    uint32_t frame_base_in(const SldModule* m);
    // At a stop: true when a source step ran on (see step.cpp).
    bool continue_step();
    // From a function's exit point through its return to the caller's position.
    void step_out_of_exit();

    class OutSink;
    Target* target_;
    Host* host_;
    std::unique_ptr<OutSink> out_;
    TypeTable types_;
    std::unique_ptr<WatchModel> watches_;
    std::vector<DebuggerListener*> listeners_;

    std::vector<std::unique_ptr<SldModule>> modules_;
    std::vector<SldGlobal> globals_;
    uint32_t code_low_ = 0xFFFFFF, code_high_ = 0;
    std::string entry_label_;

    const SldModule* exec_module_ = nullptr;
    const SldModule* display_module_ = nullptr;
    const SldModule* entry_module_ = nullptr;
    const SldExecPoint* entry_point_ = nullptr;
    const SldExecPoint* exec_point_ = nullptr;
    std::string display_path_, display_file_name_;
    int first_visible_line_ = 0;

    BreakList user_, temp_;
    // The source step under way: its function and the frame base it started in.
    struct Step {
        bool active = false;
        SldStepKind kind = kStepOver;
        const SldModule* module = nullptr;
        const SldFunction* function = nullptr;
        uint32_t frame = 0;
    } step_;
    bool session_ = false;
    bool machine_view_ = false;
    std::string load_path_;
};

}  // namespace sld
