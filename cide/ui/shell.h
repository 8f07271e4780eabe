// The C IDE's shell without its windows: the workspace and project commands, the build
// commands, Find in Files and the Project Manager's tree, driven by command numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cide/build.h"
#include "cide/project.h"
#include "cide/ui/dialog_models.h"
#include "cide/ui/find_files.h"
#include "cide/ui/menu_rules.h"
#include "cide/ui/tree_model.h"

namespace cide {

// What the shell asks of the windows around it.
class ShellHost {
  public:
    virtual ~ShellHost() = default;
    virtual void update_menus() = 0;
    virtual void update_title() = 0;
    virtual void status(const std::string& text) = 0;
    virtual void output_clear() = 0;
    virtual void output_activate() = 0;
    virtual void close_all_documents() = 0;  // each offered for saving
    // Every close question asked before anything closes: false when the student cancelled.
    virtual bool ask_close_questions() { return true; }
    virtual std::vector<std::string> document_paths() = 0;
    virtual void save_project_documents() = 0;
    virtual void reload_changed_documents() = 0;
    virtual void open_document(const std::string& path) = 0;
    virtual void show_project_manager(bool on) = 0;
    virtual void terminal_defaults() {}  // the terminals' settings for the board
    // The source-level debugger: the end of its session, and its breakpoints freed.
    virtual void end_debug_session() {}
    virtual void clear_breakpoints() {}
    // A build may move the code of every line: the breakpoints keep their lines only.
    virtual void forget_breakpoint_addresses() {}
    // The debugger's breakpoints of the project, to keep in its makefile; and taken back.
    virtual std::vector<Project::Breakpoint> breakpoints() { return {}; }
    virtual void restore_breakpoints(const std::vector<Project::Breakpoint>&) {}
    // The dialogs: 1 OK, 0 cancelled, -1 could not be created.
    virtual int type_select(int& type) = 0;
    virtual int project_settings(ProjectSettingsModel& m) = 0;
    virtual int file_settings(int doc_type, FileSettingsModel& m) = 0;
    virtual int project_select(ProjectSelectModel& m) = 0;
    virtual void file_properties(const FileProperties& p) = 0;
    virtual int find_in_files_dialog(FindInFiles& f) = 0;
    virtual int grep(const std::vector<std::string>& args, std::string& output) = 0;
    virtual void pump() = 0;  // the GUI's pending events
};

class CideShell {
  public:
    CideShell(Project& project, ToolRunner& tools, ShellHost& host, plat::Dialogs& dialogs);

    Project& project() { return p_; }
    BuildCommands& build() { return build_; }
    ProjectTree& tree() { return tree_; }
    FindInFiles& fif() { return fif_; }

    bool prj_is_workspace_open() const { return ws_open_; }
    bool prj_is_project_open() const { return loaded_; }
    int project_count() const { return count_; }
    bool prj_fif_is_running() const { return fif_.running; }

    // The shell's own commands; false for numbers it does not handle.
    bool on_command(int id, std::intptr_t arg = 0);
    // A Project Manager popup entry on a tree item.
    void on_popup(int id, TreeItem& item);

    // 4.112
    void prj_create_workspace();
    void prj_open_workspace();
    void prj_open_workspace_file(const std::string& path);
    void prj_read_workspace(const char* path);
    void prj_close_workspace();
    int prj_new_project();
    void prj_insert_project();
    int prj_load_project(const char* path);
    int prj_activate_project(const char* name);
    void prj_close_project();
    void prj_select_active_project();
    void prj_select_configuration(int kind);
    void prj_insert_files();
    void prj_settings();
    void prj_shutdown();
    int prj_save_all();
    void prj_find_in_files();
    void prj_show_file_properties(const std::string& path);

    // The "##OF" lines of the documents open at project close.
    std::vector<std::string> prj_write_open_editors();
    // The files a new project starts with (copied into its folder when it has none yet); its
    // sibling folders "<name>_<kind>" are further templates the user may choose instead.
    std::string template_dir;
    std::string box_title = "VEK12 - for VU12 (MC68HCS12)";

  private:
    void write_makefile_or_box(const char* format);
    // The makefile with a "##OF" line for each open document of the project.
    int write_makefile_with_open_files();
    // Of several workspace projects of one name only the first that is a file stays.
    void drop_projects_of_the_same_name();
    bool create_project_dialog();
    bool open_project_dialog(bool check);
    plat::FileDialogRequest project_request(bool create) const;
    void add_template_files();
    // The template folder of a new executable: template_dir, or a sibling the user chose.
    std::string choose_template();

    Project& p_;
    BuildCommands build_;
    ShellHost& host_;
    plat::Dialogs& dialogs_;
    ProjectTree tree_;
    FindInFiles fif_;
    bool ws_open_ = false, loaded_ = false;
    int count_ = 0;
};

}  // namespace cide
