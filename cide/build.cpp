#include "cide/build.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace cide {

namespace {

std::string current_dir() {
    std::error_code ec;
    return std::filesystem::current_path(ec).string();
}

void restore_dir(const std::string& d) {
    if (!d.empty() && ::chdir(d.c_str()) != 0) {
        // the directory went away meanwhile; stay where we are
    }
}

std::string base_name(const std::string& path) {
    size_t s = path.find_last_of("/\\");
    std::string f = s == std::string::npos ? path : path.substr(s + 1);
    return f.substr(0, f.find('.'));
}

}  // namespace

const char* BuildCommands::config_name() const {
    return project_.prj_active_config() == kDebug ? "Debug" : "Final";
}

bool BuildCommands::setup(std::string& saved_dir) {
    saved_dir = current_dir();
    if (project_.prj_create_output_dirs() != 0) {
        restore_dir(saved_dir);
        return false;
    }
    return true;
}

void BuildCommands::run_make() {
    Make make(project_.out(), runner_, ToolPaths{project_.program_dir, project_.project_dir()});
    make.force = force;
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
    std::string saved;
    if (!setup(saved)) return;
    if (save_documents) save_documents();
    std::string obj = base_name(source) + ".o12";
    std::string objdir = project_.project_dir() + "/" + project_.active().object_dir;
    last_args_ = {"make", "-f" + project_.project_makefile(), "-c", config_name(),
                  objdir + "/" + obj};
    if (activate_output) activate_output();
    if (clear_output) clear_output();
    project_.out().printf("------------- Make (%s) '%s'\n", config_name(), obj.c_str());
    force = true;
    run_make();
    restore_dir(saved);
    if (reload_changed) reload_changed();
}

void BuildCommands::prj_build() {
    force = pending_rebuild;
    pending_rebuild = false;
    prj_run_build();
}

void BuildCommands::prj_build_all() {
    force = true;
    prj_run_build();
}

void BuildCommands::prj_run_build() {
    std::string saved;
    if (!setup(saved)) return;
    const ProjectConfig& c = project_.active();
    std::string target = c.target_dir + "/" + c.target_name + "." + prj_type_extension(c.type);
    ::unlink(target.c_str());
    last_args_ = {"Make", "-f" + project_.project_makefile(), "-c", config_name()};
    if (clear_output) clear_output();
    if (save_documents) save_documents();
    std::string banner = prj_build_banner(force ? "Build All" : "Build");
    if (activate_output) activate_output();
    project_.out().print(banner);
    run_make();
    restore_dir(saved);
    if (reload_changed) reload_changed();
    if (forget_breakpoints) forget_breakpoints();
}

void BuildCommands::prj_clean() {
    std::string saved;
    if (setup(saved)) {
        last_args_ = {"make", "-f" + project_.project_makefile(), "clean"};
        if (activate_output) activate_output();
        if (clear_output) clear_output();
        project_.out().print(prj_build_banner("Cleaning"));
        force = false;
        run_make();
    }
    restore_dir(saved);
}

void BuildCommands::prj_update_dependencies() {
    if (save_documents) save_documents();
    if (clear_output) clear_output();
    if (!project_.prj_write_makefile())
        project_.error_box("Failed writing '" + project_.project_makefile() + "'");
    project_.out().print("Done updated dependencies");
}

}  // namespace cide
