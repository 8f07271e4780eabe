// The C IDE's frame: the IDE frame with the C IDE's menus, toolbar, Project Manager and
// commands, over the Qt-free shell.
#pragma once

#include <memory>

#include "cide/runner.h"
#include "cide/ui/cide_dialogs.h"
#include "cide/ui/shell.h"
#include "ide/ui/frame.h"

class QToolBar;

namespace ide {
class TerminalHost;
}

namespace cide {

class ProjectManager;

// The source-level debugger plugs in here: Run Simulator and the debugging menu's commands go
// to the installed one; the frame tells it when the project's simulator setup changed.
class SourceDebugger {
  public:
    virtual ~SourceDebugger() = default;
    virtual bool on_command(int id) = 0;
    virtual bool session_active() const = 0;
    virtual bool target_running() const = 0;
    virtual bool disassembly_view() const = 0;
    // Frees the user breakpoints (the project was closed).
    virtual void clear_breakpoints() {}
    // The program was built again: the user breakpoints keep their lines, not their addresses.
    virtual void forget_breakpoint_addresses() {}
    // The user breakpoints as the project keeps them, and taken back from there.
    virtual std::vector<Project::Breakpoint> breakpoints() const { return {}; }
    virtual void restore_breakpoints(const std::vector<Project::Breakpoint>&) {}
    // Select or Clear Simulator Configuration has run.
    virtual void simulator_setup_changed() {}
};

class CideFrame;
// Installs the terminal host on the frame and keeps its settings in the project makefile;
// `port_store` holds the COM port map.
ide::TerminalHost* cide_install_terminals(CideFrame& frame, plat::SettingsStore& port_store);

class CideFrame : public ide::IdeFrame, public ShellHost {
    Q_OBJECT
  public:
    CideFrame(plat::SettingsStore& settings, plat::Dialogs& dialogs, QWidget* parent = nullptr);
    ~CideFrame() override;

    bool on_command(int id, std::intptr_t arg = 0) override;
    void ide_update_menus() override;
    // Editors keep to reading while a program is debugged.
    void fill_menu_context(ide::MenuContext& c) const override;
    void ide_update_title() override;
    ide::EditorDocument* ide_output_jump_to_source(const std::string& file, int number) override;

    CideShell& shell() { return *shell_; }
    Project& project() { return project_; }
    ProjectManager* project_manager() const { return pm_; }
    QToolBar* build_toolbar() const { return toolbar_; }
    ShellState shell_state() const;
    bool building() const { return building_; }

    // Start-up: paths from the program file, then the command line's workspace.
    void prj_init_paths(const std::string& program_file, const std::string& command_line);
    void prj_open_workspace_file(const std::string& command_line);

    // The source-level debugger; the frame owns it and ends it before its own windows go.
    void install_debugger(std::unique_ptr<SourceDebugger> d) { debugger_ = std::move(d); }
    SourceDebugger* debugger() const { return debugger_.get(); }
    DialogRunner dialog_runner;                  // null: modal exec
    std::function<void()> on_terminal_defaults;  // the terminal host's defaults for the board

    // ShellHost
    void update_menus() override { ide_update_menus(); }
    void update_title() override { ide_update_title(); }
    void status(const std::string& text) override { ide_status_text(text); }
    void output_clear() override { ide_output_clear(); }
    void output_activate() override { ide_output_activate(); }
    void close_all_documents() override { edit_close_all_ask_save(); }
    bool ask_close_questions() override { return ide_ask_close_questions(documents()); }
    std::vector<std::string> document_paths() override;
    void save_project_documents() override;
    void reload_changed_documents() override { edit_reload_changed_all(); }
    void open_document(const std::string& path) override { ide_show_document(path); }
    void show_project_manager(bool on) override;
    void terminal_defaults() override {
        if (on_terminal_defaults) on_terminal_defaults();
    }
    void end_debug_session() override;
    std::vector<Project::Breakpoint> breakpoints() override {
        return debugger_ ? debugger_->breakpoints() : std::vector<Project::Breakpoint>{};
    }
    void restore_breakpoints(const std::vector<Project::Breakpoint>& b) override {
        if (debugger_) debugger_->restore_breakpoints(b);
    }
    void clear_breakpoints() override {
        if (debugger_) debugger_->clear_breakpoints();
    }
    void forget_breakpoint_addresses() override {
        if (debugger_) debugger_->forget_breakpoint_addresses();
    }
    int type_select(int& type) override;
    int project_settings(ProjectSettingsModel& m) override;
    int file_settings(int doc_type, FileSettingsModel& m) override;
    int project_select(ProjectSelectModel& m) override;
    void file_properties(const FileProperties& p) override;
    int find_in_files_dialog(FindInFiles& f) override;
    int grep(const std::vector<std::string>& args, std::string& output) override;
    void pump() override;

  protected:
    void build_menus() override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void set_debugging_bar(bool on);
    void dir_shortcut_command(int id);
    std::string shortcut_dir(int id) const;
    void run_build_command(int id);

    Project project_;
    PlatformToolRunner tools_;
    std::unique_ptr<CideShell> shell_;
    ProjectManager* pm_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    std::vector<QMenu*> normal_bar_, debug_bar_;
    bool debugging_bar_ = false;
    bool building_ = false;
    plat::ProcessRunner grep_runner_;
    QMetaObject::Connection activated_;
    std::unique_ptr<SourceDebugger> debugger_;
};

}  // namespace cide
