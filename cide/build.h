// The build commands of the C IDE: Make (one file), Build, Build All, Clean and the rewriting of
// the project makefile, each running the built-in make on the project makefile.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cide/make.h"
#include "cide/project.h"

namespace cide {

class BuildCommands {
  public:
    BuildCommands(Project& project, ToolRunner& runner) : project_(project), runner_(runner) {}

    bool force = false;            // the make's force flag
    bool pending_rebuild = false;  // set when the Project Settings dialog ended with OK

    // GUI hooks: Output window, saving and reloading documents, the debugger's breakpoints.
    std::function<void()> clear_output, activate_output, save_documents, reload_changed,
        forget_breakpoints;

    void prj_make_file(const char* source);  // 42107
    void prj_build();                        // 42108
    void prj_build_all();                    // 42109
    void prj_run_build();
    void prj_clean();                // 42117
    void prj_update_dependencies();  // 42114
    std::string prj_build_banner(const char* action);

    // The vector of the last make run and its result.
    const std::vector<std::string>& last_args() const { return last_args_; }
    int last_result() const { return last_result_; }

  private:
    bool setup();
    void run_make();
    const char* config_name() const;

    Project& project_;
    ToolRunner& runner_;
    std::vector<std::string> last_args_;
    int last_result_ = -1;
};

}  // namespace cide
