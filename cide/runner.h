// The make's tools run through the IDE's process runner: argument vectors are quoted so that the
// runner's splitting gives them back word for word.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "cide/tools.h"
#include "platform/process.h"

namespace cide {

// One argument quoted by the Windows rules, so that splitting gives it back unchanged.
std::string quote_arg(const std::string& arg);
std::string join_args(const std::vector<std::string>& args);

class PlatformToolRunner final : public ToolRunner {
  public:
    explicit PlatformToolRunner(plat::ProcessRunner& runner) : runner_(runner) {}
    int run_tool(const std::string& tool, const std::vector<std::string>& args, const char* status,
                 const std::string& work_dir) override;
    int run_command(const std::string& line, const std::string& work_dir) override;
    bool stop_requested() const override { return stop_.load(); }
    // Stop ends the running tool and keeps any other from starting until the next build.
    void request_stop() {
        stop_.store(true);
        runner_.request_stop();
    }
    void clear_stop() { stop_.store(false); }
    // Each tool's command line goes to the Output window before it runs.
    bool show_commands = false;

  private:
    void show(const std::string& line);
    plat::ProcessRunner& runner_;
    std::atomic<bool> stop_{false};
};

}  // namespace cide
