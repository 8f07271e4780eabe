// The project and file dialogs without their windows: the texts and checks each control shows,
// read back into the project model by the dialogs' rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cide/project.h"

namespace cide {

// List texts of the settings dialog.
std::vector<std::string> prj_parse_defines(std::string_view text);  // NAME or NAME=VALUE
std::vector<std::string> prj_parse_names(std::string_view text);
std::vector<std::string> prj_parse_quoted(std::string_view text);
// Joined by "," (comma) or as "\"a\" , \"b\"" (quoted); false when items had to be left out.
bool prj_join_list(const std::vector<std::string>& items, bool quoted, std::string& out);

// PROJECTSETTING ("Project Settings") over the settings template.
class ProjectSettingsModel {
  public:
    explicit ProjectSettingsModel(Project& p) : p_(p) {}

    // Control texts and checks.
    bool use_startup = false;
    std::string base_name, object_dir, target_dir;
    std::string asm_options, asm_defines;
    std::string cc_options, cc_defines, cc_undefines, includes;
    bool std_include = false;
    std::string ln_options;
    bool std_libraries = false;
    std::string libraries, library_paths;

    // Enabled state of the controls that depend on the project type.
    bool startup_enabled() const { return p_.templ.type == kExecutable && shown_ == kDebug; }
    bool link_lists_enabled() const { return p_.templ.type == kExecutable; }
    int shown() const { return shown_; }  // 5 Debug, 4 Final
    std::string title() const;
    // Error-box texts raised while the controls were filled (lists that did not fit).
    std::vector<std::string> errors;

    void open();
    void prj_settings_show_all();
    void prj_settings_read_all();
    void prj_settings_show_asm();
    void prj_settings_read_asm();
    void prj_settings_show_cc();
    void prj_settings_read_cc();
    void prj_settings_show_link();
    void prj_settings_read_link();
    // The "Project Configuration" list changed to kind 5 or 4.
    void select_config(int kind);
    void default_asm();
    void default_cc();
    void default_link();
    // The Libraries browse button: the chosen library files are added to the Libraries text;
    // false when not all of them fit into it.
    bool browse_libraries();
    void ok(bool& pending_rebuild);
    void cancel(bool& pending_rebuild) { pending_rebuild = false; }

  private:
    std::string show_list(OptionKind k, bool quoted, const char* what);
    void read_list(OptionKind k, const std::vector<std::string>& items, bool relative);
    // A project of the same name and type with fresh defaults, for the "Default" buttons.
    void take_defaults(int group);
    Project& p_;
    int shown_ = kDebug;
};

// AFILESETTING / CFILESETTING on one project file.
struct FileSettingsModel {
    bool use_project = true;
    std::string options;
    static FileSettingsModel from(const ProjectFileEntry& e);
    void apply(ProjectFileEntry& e) const;
};

// PROJECTSELECT: the workspace's projects, the active one selected (-1 none).
struct ProjectSelectModel {
    std::vector<std::string> names;
    int selected = -1;
    static ProjectSelectModel from(const Project& p);
};

// FILEPROPERTIES.
struct FileProperties {
    std::string name, dir, persist_as, kind_text, size_text;
    std::string created, accessed, written;
    std::vector<std::string> dependencies;
};
const char* prj_file_kind_text(int kind);
// Seconds since 1970 (UTC) as "Tuesday 27 December 2011, 11:14:58 ".
std::string prj_format_file_time(int64_t seconds);
// False (with the error text) when the file's kind is unknown.
bool prj_file_properties(Project& p, const std::string& path, FileProperties& out,
                         std::string& error);

}  // namespace cide
