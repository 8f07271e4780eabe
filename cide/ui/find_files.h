// Find in Files without its dialog: the histories, the pattern list, the walk over a folder and
// the argument vector of one grep run per file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/sink.h"

namespace cide {

// Newest first; slot 0 is the current entry. An entry equal to slot 0 changes nothing.
class FifHistory {
  public:
    explicit FifHistory(size_t slots) : slots_(slots) {}
    void add(const std::string& s);
    const std::string& current() const { return slots_[0]; }
    const std::vector<std::string>& entries() const { return slots_; }

  private:
    std::vector<std::string> slots_;
};

struct FindInFiles {
    FifHistory text{8}, folder{4}, types{4};
    bool whole_words = false, match_case = false, regex = false, subfolders = false;
    bool running = false, stop = false;
    int count = 0;  // lines found

    // Fills the empty folder and type slots before the dialog shows.
    void prepare_dialog(const std::string& current_dir);
};

// Patterns split at blanks, commas and semicolons; a leading separator gives an empty first
// pattern (which matches nothing).
std::vector<std::string> fif_split_patterns(std::string_view list);

// Visits every matching file of the folder (in name order, pattern by pattern), then with
// subfolders each subfolder not starting with '.' and not reached through a symbolic link
// (depth first, in name order), while `stop` stays clear.
void fif_walk(const std::string& folder, const std::vector<std::string>& patterns, bool subfolders,
              const bool& stop,
              const std::function<void(const std::string& name, const std::string& dir)>& visit);

// grep's arguments (after the program name) for one file: options, the text after -e, and the
// path after --, so no text or name is ever read as an option.
std::vector<std::string> fif_grep_args(const FindInFiles& f, const std::string& path);

// Runs grep with the arguments: its exit code (0 match, 1 none, 2 trouble; -1 not started) and
// its output.
using GrepRun = std::function<int(const std::vector<std::string>& args, std::string& output)>;

// The whole search into `out` (lines "path:line:text" with their records); `between_files`
// runs before each file (the GUI takes its events there and may set stop).
void prj_find_in_files_run(FindInFiles& f, kit::MessageSink& out, const GrepRun& grep,
                           const std::function<void()>& between_files);

}  // namespace cide
