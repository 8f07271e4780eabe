// The make's internal tool commands LINK, ASSM, COMP and RMFI, and the seam through which they
// and the make's outside commands run child processes.
//
// Every tool runs from an argument vector: file names, option text or search text that contain
// quotes or shell characters never change what runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/sink.h"

namespace cide {

// Runs child processes for the make; the IDE answers it with its process runner, tests with a
// recorder. Results are exit codes, -1 when the program could not be started.
class ToolRunner {
  public:
    virtual ~ToolRunner() = default;
    // A toolchain program of the program directory ("trl", "sel12", "dorn12", "cpp"); `status`
    // is the status-bar text while it runs. Children run in `work_dir` (empty: the current
    // directory).
    virtual int run_tool(const std::string& tool, const std::vector<std::string>& args,
                         const char* status, const std::string& work_dir) = 0;
    // A makefile command that is not an internal command, run as the user wrote it.
    virtual int run_command(const std::string& line, const std::string& work_dir) = 0;
    // The user asked the build to stop: the make starts nothing more.
    virtual bool stop_requested() const { return false; }
};

// Where the tools find the installation: the program directory (the folder of the IDE and
// the tools) and the project directory (default output directory of COMP).
struct ToolPaths {
    std::string program_dir;
    std::string project_dir;
    // The folder that relative names are read from and the tools run in; empty: the current
    // directory. Each build names its own, so two can run side by side.
    std::string work_dir;
    // `name` as it is found from the working folder.
    std::string at(std::string_view name) const;
};

// The three option texts of one command; each is a list of argument words whose length as
// quoted text stays below the fixed limit.
struct ToolOptionBuffers {
    static constexpr size_t kLimit = 2047;
    struct Text {
        std::vector<std::string> words;
        size_t length = 0;  // as " \"word\"" items
        void clear() {
            words.clear();
            length = 0;
        }
    };
    Text pre, comp, assm;
};

class ToolCommands {
  public:
    ToolCommands(kit::MessageSink& out, ToolRunner& runner, const ToolPaths& paths)
        : out_(out), runner_(runner), paths_(paths) {}

    int make_cmd_link(std::string_view text);
    int make_cmd_assm(std::string_view text);
    int make_cmd_comp(std::string_view text);
    int make_cmd_rmfi(std::string_view text);

    // Appends one option item ('-' + chars up to a blank; a single quote is the border between
    // two words). Returns the characters the item takes, 0 after an overflow (reported).
    size_t add_opt(ToolOptionBuffers::Text& text, std::string_view chars);
    // Appends "-<letter>" and `value` as two whole words (the value may hold any character).
    size_t add_opt_value(ToolOptionBuffers::Text& text, char letter, std::string value);

    // The directory handed to the linker for its scripts: <program dir>/../config/vek12.
    std::string config_dir() const;

  private:
    int make_run_assembler(const std::vector<std::string>& args);
    size_t add_words(ToolOptionBuffers::Text& text, std::vector<std::string> words);

    kit::MessageSink& out_;
    ToolRunner& runner_;
    const ToolPaths& paths_;
    ToolOptionBuffers buf_;
};

// Splits command text by the Windows quoting rules it is written in (quotes group, 2n
// backslashes before a quote give n backslashes, 2n+1 give n and a literal quote).
std::vector<std::string> split_command_args(std::string_view text);

}  // namespace cide
