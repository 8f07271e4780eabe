// Child processes with their output piped into a message sink.
//
// ide_run_piped starts a command line (split by the quoting rules it was written for; never a
// shell), forwards the child's standard output and error in chunks of at most 2047 bytes and lets
// the caller pump its event loop once per cycle. ide_run_tool runs a program from the start folder.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/sink.h"

namespace plat {

// Splits a command line by the Windows rules: blanks and tabs separate words outside double
// quotes; 2n backslashes before a quote give n backslashes and the quote delimits; 2n+1 give n
// backslashes and a literal quote; "" inside a quoted run is a literal quote; other backslashes
// are literal.
std::vector<std::string> split_command_line(std::string_view text);

// One runner per IDE. Everything it reports goes through the hooks; unset hooks do nothing.
class ProcessRunner {
  public:
    kit::MessageSink* output = nullptr;               // the Output window (ide_output_print)
    std::function<void(std::string_view)> status;     // status bar part 0
    std::function<void(std::string_view)> error_box;  // message box seam
    std::function<void()> pump;                       // one round of the GUI's events
    std::string start_dir;                            // folder of the program file
    int cycle_ms = 500;                               // longest wait of one cycle
    int stop_grace_ms = 2000;                         // SIGTERM -> SIGKILL delay

    bool busy() const { return busy_; }
    // Asks the running child (and its process group) to end; safe from a pump callback or
    // another thread.
    void request_stop() { stop_.store(true); }

  private:
    friend int ide_run_piped(ProcessRunner&, const char*, std::string_view, const std::string&);
    bool busy_ = false;
    std::atomic<bool> stop_{false};
};

// Largest piece of output handed to the sink at once.
inline constexpr std::size_t kRunChunk = 2047;

// Runs the command line to its end, in `work_dir` when one is given (the caller's current
// directory stays as it is). Returns the exit code; -1 when the pipe cannot be made, the program
// cannot be started or the runner is already busy; 128 + n when signal n ended the child.
int ide_run_piped(ProcessRunner& runner, const char* app_name, std::string_view command_line,
                  const std::string& work_dir = {});

// "\"<start dir>/<tool>\" <args>", with the status text shown while it runs and "Ready" after.
// A tool named "x.exe" runs as "x" when only that file exists; a tool missing from the start
// folder is looked up on PATH.
int ide_run_tool(ProcessRunner& runner, std::string_view tool, std::string_view args,
                 std::string_view status_text, const std::string& work_dir = {});

int ide_find_in_files_grep(ProcessRunner& runner, std::string_view args);
int ide_find_in_files_fgrep(ProcessRunner& runner, std::string_view args);

}  // namespace plat
