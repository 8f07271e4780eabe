/*
 * Turns the IDE's build commands into runs of the built-in make on the project makefile. A command
 * that runs make first checks the output folders, lets the GUI hooks save and clear, fills
 * last_args_ and sets force; run_make then reads both and leaves the result in last_result_. A
 * hook is called only when it is set.
 */
#include "cide/build.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace cide {

const char* BuildCommands::config_name() const {
    return project_.prj_active_config() == kDebug ? "Debug" : "Final";
}

bool BuildCommands::setup() { return project_.prj_create_output_dirs() == 0; }

void BuildCommands::run_make() {
    // The make and its tools work in the project folder; the process's folder stays.
    Make make(project_.out(), runner_,
              ToolPaths{project_.program_dir, project_.project_dir(), project_.project_dir()});
    make.force = force;
    // The first element of last_args_ only fills the program name's place, since make_init starts
    // reading at index 1.
    last_result_ = make.make_main(last_args_);
}

std::string BuildCommands::prj_build_banner(const char* action) {
    const ProjectConfig& c = project_.active();
    std::string b = std::string("------------- ") + action + " " +
                    (project_.prj_active_config() == kDebug ? "Debug '" : "Final '") +
                    c.target_name + "." + prj_type_extension(c.type);
    std::replace(b.begin(), b.end(), '\\', '/');
    return b + "'\n";
}

void BuildCommands::prj_make_file(const char* source) {
    if (!source) return;
    if (!setup()) return;
    // Documents are saved first, because make compares and compiles the files on disk.
    if (save_documents) save_documents();
    std::string obj = Project::prj_object_name(source);
    std::string objdir = project_.project_dir() + "/" + project_.active().object_dir;
    last_args_ = {"make", "-f" + project_.project_makefile(), "-c", config_name(),
                  objdir + "/" + obj};
    if (activate_output) activate_output();
    if (clear_output) clear_output();
    project_.out().printf("------------- Make (%s) '%s'\n", config_name(), obj.c_str());
    // Forced, so the object is rebuilt even when it is newer than its source.
    force = true;
    run_make();
    if (reload_changed) reload_changed();
}

void BuildCommands::prj_build() {
    // The flag is used up here: changed settings force one full build, and the next Build goes by
    // time stamps again.
    force = pending_rebuild;
    pending_rebuild = false;
    prj_run_build();
}

void BuildCommands::prj_build_all() {
    force = true;
    prj_run_build();
}

void BuildCommands::prj_run_build() {
    if (!setup()) return;
    const ProjectConfig& c = project_.active();
    // The old target is deleted before make starts. A missing file has time 0 in make, so any
    // existing dependency is newer and the target is built again.
    std::string target = project_.project_dir() + "/" + c.target_dir + "/" + c.target_name + "." +
                         prj_type_extension(c.type);
    ::unlink(target.c_str());
    last_args_ = {"Make", "-f" + project_.project_makefile(), "-c", config_name()};
    if (clear_output) clear_output();
    if (save_documents) save_documents();
    std::string banner = prj_build_banner(force ? "Build All" : "Build");
    if (activate_output) activate_output();
    project_.out().print(banner);
    run_make();
    if (reload_changed) reload_changed();
    if (forget_breakpoints) forget_breakpoints();
}

void BuildCommands::prj_clean() {
    if (setup()) {
        last_args_ = {"make", "-f" + project_.project_makefile(), "clean"};
        if (activate_output) activate_output();
        if (clear_output) clear_output();
        project_.out().print(prj_build_banner("Cleaning"));
        force = false;
        run_make();
    }
}

void BuildCommands::prj_update_dependencies() {
    if (save_documents) save_documents();
    if (clear_output) clear_output();
    if (!project_.prj_write_makefile())
        project_.error_box("Failed writing '" + project_.project_makefile() + "'");
    project_.out().print("Done updated dependencies");
}

}  // namespace cide
