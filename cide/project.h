// The C IDE's project model: the open workspace, its one active project with the Debug and
// Final configurations and the settings template, the project's files, the project makefile
// (.m12) and workspace file (.w12), the dependency scanner and the build commands.
//
// Message boxes go through plat::Dialogs, Output text through a kit::MessageSink; the editor
// and terminal parts that the makefile touches are hooks the GUI fills.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cide/klist_table.h"
#include "ide/paths.h"
#include "platform/dialogs.h"
#include "util/path.h"
#include "util/sink.h"

namespace cide {

enum ProjectType : int { kExecutable = 1, kLinkedObject = 2, kLibrary = 3 };
enum ConfigKind : int { kFinal = 4, kDebug = 5 };

const char* prj_type_extension(int type);

struct ProjectConfig {
    static constexpr size_t kName = 32, kTargetName = 128, kDir = kit::kPathMax, kOptions = 128,
                            kLinkerOptions = 1024, kStartup = kit::kPathMax;
    int type = kExecutable;
    int kind = kDebug;
    int output_type = 6;
    int std_include_path = 0;
    int std_library_path = 0;
    int use_startup = 0;
    std::string name;
    std::string target_name;
    std::string object_dir;
    std::string target_dir;
    std::string asm_options;
    std::string compiler_options;
    std::string linker_options;
    std::string startup_object;
};

struct ProjectFileEntry {
    static constexpr size_t kPath = kit::kPathMax, kOptions = 128;
    std::string path;          // absolute
    std::string relative_dir;  // relative to the project directory
    std::string file_name;
    std::string custom_options;
    int flags = 0;  // bit 0: also the project's options
};

struct WorkspaceProject {
    std::string name;          // makefile name up to its first '.'
    std::string makefile;      // absolute
    std::string relative_dir;  // relative to the workspace directory
};

// Classification of project files by extension.
int prj_is_object_source(std::string_view path);  // s12, asm, c
int prj_is_source_file(std::string_view path);    // assembler or C document
// A name as the project makefile writes it between double quotes: '$' doubled (so that make
// expands nothing in it) and '"' as \". prj_make_unescape reads it back.
std::string prj_make_escape(std::string_view name);
std::string prj_make_unescape(std::string_view text);
int prj_name_is_valid(std::string_view path);
// True when a name holds a control character (a line end would become makefile text).
bool prj_has_control_char(std::string_view name);
// A name for a message: control characters as \n, \t or \xHH.
std::string prj_shown_name(std::string_view name);

// Path helpers of the project model ('/' separators; '\' read as a separator).
std::string path_canonical_fwd(std::string_view path);
std::string path_join_canonical(std::string_view dir, std::string_view name);
// The makefile of a new project named by the Create Project dialog: <dir>/<name>/<name>.m12, so
// that the project has a folder of its own, unless the chosen path already names the makefile
// inside a folder of the project's name.
std::string prj_new_project_makefile(std::string_view chosen);
// Directory form: "." for the same directory, "./sub" below it, "../x" beside it; the path
// unchanged when from is empty or the path is not absolute.
std::string path_make_relative(std::string_view from_dir, std::string_view path);

class Project {
  public:
    static constexpr const char* kVersion = "1.8.6 (27 December, 2011)";

    Project(kit::MessageSink& out, plat::Dialogs& dialogs);

    // Installation and GUI hooks.
    std::string program_dir;                                // ide_start_dir
    std::function<void(const std::string&)> mru_add;        // ide_mru_add
    std::function<void(const std::string&)> show_document;  // ide_show_document (##OF)
    std::function<void(FILE*)> term_write_settings;         // "#+" lines
    std::function<void(const std::string&, FILE*)> term_read_settings_entry;
    std::function<std::vector<std::string>()> open_project_documents;  // ##OF lines at close
    ide::IdePaths* ide_paths = nullptr;  // the shell's file-dialog directory and load file
    bool reading_workspace = false;
    bool closing = false;                // write ##OF lines
    bool keep_missing_projects = false;  // a missing project stays listed when read

    kit::KeyedListTable lists = klist_make_table();
    ProjectConfig debug, final_cfg, templ;

    // Kept in the makefile's settings section as "##ACTIVECONF=" and "##BREAK" lines, comments
    // to other readers and to the make: the configuration the user chose last (the active one
    // goes back to Debug while a project is closed) and the debugger's breakpoints, each a
    // module (the source's name without extension), a line and whether it is enabled.
    struct Breakpoint {
        std::string module;
        int line = 0;
        bool enabled = true;
        bool operator==(const Breakpoint&) const = default;
    };
    int chosen_config = kDebug;
    std::vector<Breakpoint> breakpoints;

    // Paths.
    void prj_set_project_path(const char* makefile);
    void prj_set_workspace_path(const char* file);
    const char* prj_workspace_dir() const { return ws_dir_.empty() ? nullptr : ws_dir_.c_str(); }
    const std::string& project_makefile() const { return makefile_; }
    const std::string& project_dir() const { return project_dir_; }
    const std::string& project_name() const { return project_name_; }
    const std::string& workspace_file() const { return ws_file_; }
    const std::string& workspace_name() const { return ws_name_; }
    void prj_set_simulator_setup(const char* path);
    const char* prj_get_simulator_setup() const {
        return sim_abs_.empty() ? nullptr : sim_abs_.c_str();
    }
    const char* prj_simulator_setup_rel() const {
        return sim_rel_.empty() ? nullptr : sim_rel_.c_str();
    }
    const char* prj_extmake_file() const;
    const char* prj_extmake_params() const;
    void prj_set_extmake_file(const char* v);
    void prj_set_extmake_params(const char* v);

    // Configurations.
    void prj_config_clear(ProjectConfig& c);
    void prj_config_init_defaults(int type);
    void prj_config_copy(ProjectConfig& dst, const ProjectConfig& src);
    int prj_active_config() const { return active_; }
    void prj_set_active_config(int kind);
    ProjectConfig& active() { return active_ == kFinal ? final_cfg : debug; }
    const std::string& target_path() const { return target_path_; }

    const char* prj_config_first(const ProjectConfig& c, OptionKind k);
    const char* prj_config_next(const ProjectConfig& c, OptionKind k);
    void prj_config_add(ProjectConfig& c, OptionKind k, std::string_view text);
    // The named accessors of each option list.
    const char* prj_config_first_asm_define(const ProjectConfig& c) {
        return prj_config_first(c, kOptAsmDefine);
    }
    const char* prj_config_next_asm_define(const ProjectConfig& c) {
        return prj_config_next(c, kOptAsmDefine);
    }
    void prj_config_add_asm_define(ProjectConfig& c, std::string_view t) {
        prj_config_add(c, kOptAsmDefine, t);
    }
    const char* prj_config_first_define(const ProjectConfig& c) {
        return prj_config_first(c, kOptDefine);
    }
    const char* prj_config_next_define(const ProjectConfig& c) {
        return prj_config_next(c, kOptDefine);
    }
    void prj_config_add_define(ProjectConfig& c, std::string_view t) {
        prj_config_add(c, kOptDefine, t);
    }
    const char* prj_config_first_undefine(const ProjectConfig& c) {
        return prj_config_first(c, kOptUndefine);
    }
    const char* prj_config_next_undefine(const ProjectConfig& c) {
        return prj_config_next(c, kOptUndefine);
    }
    void prj_config_add_undefine(ProjectConfig& c, std::string_view t) {
        prj_config_add(c, kOptUndefine, t);
    }
    const char* prj_config_first_include(const ProjectConfig& c) {
        return prj_config_first(c, kOptInclude);
    }
    const char* prj_config_next_include(const ProjectConfig& c) {
        return prj_config_next(c, kOptInclude);
    }
    void prj_config_add_include(ProjectConfig& c, std::string_view t) {
        prj_config_add(c, kOptInclude, t);
    }
    const char* prj_config_first_library(const ProjectConfig& c) {
        return prj_config_first(c, kOptLibrary);
    }
    const char* prj_config_next_library(const ProjectConfig& c) {
        return prj_config_next(c, kOptLibrary);
    }
    void prj_config_add_library(ProjectConfig& c, std::string_view t) {
        prj_config_add(c, kOptLibrary, t);
    }
    const char* prj_config_first_library_path(const ProjectConfig& c) {
        return prj_config_first(c, kOptLibraryPath);
    }
    const char* prj_config_next_library_path(const ProjectConfig& c) {
        return prj_config_next(c, kOptLibraryPath);
    }
    void prj_config_add_library_path(ProjectConfig& c, std::string_view t) {
        prj_config_add(c, kOptLibraryPath, t);
    }
    // Template lists: half 5 Debug, 4 Final.
    int template_list(int half, OptionKind k) const;
    int config_list(const ProjectConfig& c, OptionKind k) const;  // 0 for another record
    std::vector<std::string> list_items(int id);

    // Files of the active project (row 1001).
    ProjectFileEntry* prj_add_file_entry(const std::string& path, const std::string& options,
                                         int flags);
    int prj_add_file(const std::string& path, const std::string& options, int flags);
    int prj_remove_file(const std::string& path);
    void prj_remove_file_entry(ProjectFileEntry* e);
    void prj_free_files() {
        kit::klist_free(lists, kListFiles);
        file_index_ = {};
    }
    // The entries in order (a snapshot; the row's cursor does not move).
    std::vector<ProjectFileEntry*> files() {
        return klist_items_as<ProjectFileEntry>(lists, kListFiles);
    }
    void klist_rewind_1001() { kit::klist_rewind(lists, kListFiles); }
    ProjectFileEntry* klist_next_1001() {
        return static_cast<ProjectFileEntry*>(kit::klist_next(lists, kListFiles));
    }
    ProjectFileEntry* prj_find_file_by_name(std::string_view name);
    ProjectFileEntry* prj_find_file_by_path(std::string_view path);
    int prj_file_in_project(std::string_view path);
    ProjectFileEntry* prj_find_linker_script();
    static std::string prj_object_name(std::string_view path);
    std::string startup_file() const;
    void prj_set_startup_file(int use);

    // Workspace projects.
    int prj_workspace_add_project(const std::string& makefile);
    int prj_workspace_remove_project(const std::string& name);
    WorkspaceProject* prj_workspace_find_by_path(std::string_view p);
    WorkspaceProject* prj_workspace_find_by_name(std::string_view n);
    const char* prj_workspace_project_dir(std::string_view name);
    void prj_workspace_free() { ws_projects_.clear(); }
    void prj_workspace_remove_at(size_t i) {
        if (i < ws_projects_.size())
            ws_projects_.erase(ws_projects_.begin() + static_cast<long>(i));
    }
    const std::vector<WorkspaceProject>& workspace_projects() const { return ws_projects_; }

    // Directories.
    int prj_create_output_dirs();
    // Makes the active configuration's object folder (the project folder when it is missing)
    // the one object_dir_path() names, without changing the process's folder. Also gives the
    // file-dialog directory the project directory when it is empty and forgets the load file
    // (through ide_paths).
    void prj_enter_object_dir();
    const std::string& object_dir_path() const { return object_dir_path_; }

    // Project makefile and workspace file.
    int prj_write_makefile();
    // The first name or option the makefile would hold that has a line end, or empty.
    std::string prj_unwritable_name();
    int prj_write_config_section(FILE* f, ProjectConfig& c);
    int prj_read_makefile();
    // Listed files that did not exist when the makefile was read (kept in the project).
    const std::vector<std::string>& missing_files() const { return missing_; }
    int prj_write_workspace();
    int prj_read_workspace_file();

    // Dependency scanner.
    void prj_write_dependencies(const std::string& source, FILE* f, int selector);
    std::string dependency_text(const std::string& source, int selector);
    const char* prj_std_include_dir();

    // Names, dialogs and small state of the project manager.
    int prj_check_workspace_name(const std::string& path);
    int prj_check_project_name(const std::string& path);
    static std::vector<plat::FileFilter> prj_source_filter();
    // The Libraries browse button of the settings: library files chosen in a dialog that starts
    // in the project folder; none when cancelled.
    std::vector<std::string> prj_choose_libraries();
    plat::FileDialogRequest prj_file_dialog_init() const;
    int prj_open_workspace_dialog();
    int prj_create_workspace_dialog();
    std::string initial_dir;  // the directory chosen at start-up
    void prj_selected_file_set(const std::string& p) { selected_ = p; }
    const char* prj_selected_file_get() const {
        return selected_.empty() ? nullptr : selected_.c_str();
    }
    void prj_selected_file_clear() { selected_.clear(); }
    void prj_set_project_style(int style) { style_ = style >= 0 && style <= 5 ? style : 0; }
    int prj_project_style() const { return 1; }
    void prj_free_debug_lists() { free_lists(kListDebugFirst, kListFinalFirst); }
    void prj_free_final_lists() { free_lists(kListFinalFirst, kListTemplateDebugFirst); }
    void prj_free_template_lists() { free_lists(kListTemplateDebugFirst, kListModules); }

    void error_box(const std::string& text);
    void warning_box(const std::string& text);
    kit::MessageSink& out() { return out_; }

  private:
    // Counts of the entries of row 1001 by exact path, by path ignoring case and, for object
    // sources, by object name ignoring case: the membership tests of adding a file without a walk.
    struct FileIndex {
        std::unordered_map<std::string, int> exact, path, stem;
    };
    FileIndex file_index_;
    void file_index_change(const ProjectFileEntry& e, int delta);
    struct Scan;
    void prj_depscan_file(const std::string& name, const std::string& dir, FILE* f,
                          std::string* text, int selector, Scan& scan, int depth);
    int section_lists(const ProjectConfig& c) const;
    void free_lists(int from, int to) {
        for (int id = from; id < to; ++id) kit::klist_free(lists, id);
    }
    int check_name(const std::string& path, const char* ext, const char* what);

    kit::MessageSink& out_;
    plat::Dialogs& dialogs_;
    std::vector<WorkspaceProject> ws_projects_;
    int active_ = kDebug;
    std::string makefile_, project_dir_, project_name_;
    std::string ws_file_, ws_dir_, ws_name_;
    std::string target_path_, object_dir_path_;
    std::string sim_rel_, sim_abs_;
    std::string extmake_file_, extmake_params_;
    std::string std_include_;
    std::vector<std::string> missing_;
    std::string selected_;
    int style_ = 0;
};

}  // namespace cide
