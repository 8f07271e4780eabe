/*
 * Puts command lines together and hands them to the platform's process runner. Both run methods
 * test the stop flag first, then show the line if showing is on, then run it, so a command refused
 * by a stop is not shown.
 */
#include "cide/runner.h"

#include "util/cmdline.h"

namespace cide {

std::string quote_arg(const std::string& arg) { return kit::quote_command_arg(arg); }

std::string join_args(const std::vector<std::string>& args) {
    std::string text;
    for (const auto& a : args) {
        if (!text.empty()) text += ' ';
        text += quote_arg(a);
    }
    return text;
}

void PlatformToolRunner::show(const std::string& line) {
    if (show_commands && runner_.output != nullptr) runner_.output->print(line + "\n");
}

int PlatformToolRunner::run_tool(const std::string& tool, const std::vector<std::string>& args,
                                 const char* status, const std::string& work_dir) {
    if (stop_requested()) return -1;
    // Only the shown name loses the suffix: "trl.exe" is shown as "trl", while the runner still
    // gets the full name.
    const std::string name = tool.ends_with(".exe") ? tool.substr(0, tool.size() - 4) : tool;
    show(name + " " + join_args(args));
    return plat::ide_run_tool(runner_, tool, join_args(args), status, work_dir);
}

int PlatformToolRunner::run_command(const std::string& line, const std::string& work_dir) {
    if (stop_requested()) return -1;
    show(line);
    return plat::ide_run_piped(runner_, nullptr, line, work_dir);
}

}  // namespace cide
