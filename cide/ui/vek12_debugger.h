// The source-level debugger in the C IDE: the debugging session over the IDE's simulator, the
// debugger window, the watch panes, the debugging menu's commands, breakpoints from the editor's
// margin and the C IDE's changes to the simulator window.
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

#include "cide/ui/cide_frame.h"
#include "cide/ui/debug_session.h"
#include "sim/run.h"
#include "sld/sld.h"
#include "sld/ui/switches.h"

class QMdiSubWindow;
class QToolBar;

namespace sldui {
class SldWindow;
class WatchPane;
}  // namespace sldui

namespace cide {

// Run Fast steps a tick in the C IDE.
inline constexpr int kStepsPerTick = 500;

class Vek12Debugger final : public QObject,
                            public SourceDebugger,
                            public sim::RunListener,
                            public sld::DebuggerListener,
                            private DebugSessionFrame {
  public:
    // The frame owns it (CideFrame::install_debugger).
    explicit Vek12Debugger(CideFrame& frame);
    ~Vek12Debugger() override;

    // SourceDebugger
    bool on_command(int id) override;
    bool session_active() const override;
    bool target_running() const override;
    bool disassembly_view() const override;
    void clear_breakpoints() override;
    void forget_breakpoint_addresses() override;
    std::vector<Project::Breakpoint> breakpoints() const override;
    void restore_breakpoints(const std::vector<Project::Breakpoint>& saved) override;
    void simulator_setup_changed() override;

    sld::Debugger& debugger() { return *d_; }
    const DebugSession& session() const { return *session_; }
    sldui::SldWindow* window() const { return window_; }
    sldui::WatchPane* global_pane() const { return globals_; }
    sldui::WatchPane* auto_pane() const { return autos_; }
    QMdiSubWindow* window_sub() const { return sub_; }
    const sld::PanelSwitches& switches() const { return switches_; }
    // The frame's Debug toolbar.
    QToolBar* toolbar() const { return toolbar_; }

    // The margin click of an editor on a line (from 0).
    void editor_margin_click(const std::string& path, int line);

    // RunListener
    void halted(bool at_stop_point) override;
    // Run Slow shows every step, and the debugger follows each one.
    void refresh() override;
    // DebuggerListener
    void views_changed() override;
    void breakpoints_changed() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class Host;
    void run_simulator();
    bool create_window();
    void destroy_windows();
    void adopt_simulator_window();
    void hook_editors();
    void update_editor_marks();
    void break_dialog();
    void run_to_cursor();
    void toggle_break_at_cursor();
    // The line of the caret when an editor of a module is on top (its module shown), else the
    // line clicked in the debugger's view; 0: none.
    int cursor_line();
    void build_toolbar();
    void update_toolbar();
    bool dispatch(int id);

    // DebugSessionFrame
    void select_simulator() override;
    bool open_windows(const std::string& path) override;
    void windows_shown() override;
    void session_started() override { hook_editors(); }
    void close_windows() override;
    bool has_windows() const override { return window_ != nullptr; }
    void focus_window() override;
    void commands_changed() override;

    CideFrame& frame_;
    QToolBar* toolbar_ = nullptr;
    std::unique_ptr<Host> host_;
    std::unique_ptr<sld::Debugger> d_;
    std::unique_ptr<DebugSession> session_;
    sldui::SldWindow* window_ = nullptr;
    QMdiSubWindow* sub_ = nullptr;
    sldui::WatchPane* globals_ = nullptr;
    sldui::WatchPane* autos_ = nullptr;
    QMdiSubWindow* globals_sub_ = nullptr;
    QMdiSubWindow* autos_sub_ = nullptr;
    QPointer<QWidget> sim_sub_;
    QPointer<QWidget> sim_panel_;
    sld::PanelSwitches switches_{};
    // the windows' places when the last session ended
    std::optional<DebugLayout> layout_;
};

}  // namespace cide
