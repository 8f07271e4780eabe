// The built-in make: options, makefile language, target update by file times and command
// execution. One Make object is one run at a time; several can live side by side.
//
//   make_main(argc, argv)   options -f<file> -c <config> -i -k -n -s, then goals
//   language                logical lines with a continuation character, macros (names ignore
//                           case), target rules, suffix rules, directives .NAME: / !NAME
//                           (SUFFIXES IGNORE SILENT SWITCH LINECONT IFCONF EICONF)
//   commands                LINK ASSM COMP RMFI run the toolchain (cide/tools.h); any other
//                           line runs as an outside command
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cide/tools.h"
#include "util/sink.h"

namespace cide {

// Up to 100 blocks of 64 KB, carved in multiples of 4 bytes, freed as a whole.
class MakeArena {
  public:
    static constexpr size_t kBlockSize = 65536;
    static constexpr int kMaxBlocks = 100;
    // nullptr when the request cannot be served (message printed through `out`).
    void* make_arena_alloc(size_t size, kit::MessageSink& out);
    void clear() {
        blocks_.clear();
        used_ = 0;
    }
    int blocks() const { return static_cast<int>(blocks_.size()); }

  private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t used_ = 0;
};

struct MakeMacro {
    const char* name;
    const char* value;
};

struct MakeSuffixRule {
    const char* from;
    const char* to;
    std::vector<const char*> commands;
    bool builtin;
};

struct MakeTarget {
    const char* name;
    std::string abs;  // the name as an absolute, normal path
    bool made = false;
    int64_t time = 0;
    std::vector<const char*> deps;
    std::vector<const char*> commands;
};

class Make {
  public:
    // Longest chain of targets each depending on the next.
    static constexpr size_t kMaxDependencyDepth = 256;

    Make(kit::MessageSink& out, ToolRunner& runner, ToolPaths paths = {});

    // A whole run: 1 when every goal was processed without a failed command, 0 otherwise.
    int make_main(int argc, const char* const* argv);
    int make_main(const std::vector<std::string>& args);

    // While set, every target counts as out of date (the build commands set it).
    bool force = false;

    // Results of the last run, for the callers and tests.
    int error_count() const { return errors_; }
    bool stopped() const { return stop_ != 0; }

    // Word splitting of the makefile language: blanks separate, a word beginning with '"' runs
    // to the next '"', and \" stands for a quote. Stops at the first empty word.
    static std::vector<std::string> make_split_words(std::string_view text);

  private:
    enum Statement { kEof = 1, kTarget = 2, kSuffix = 3, kMacro = 4, kDirective = 5 };

    bool make_init(int argc, const char* const* argv);
    int make_read_makefile(const std::string& path);
    bool read_logical_line(FILE* f, std::string& line);
    int make_parse_line(FILE* f);
    void complete_rule();
    void store_target(const char* name, const std::vector<const char*>& deps,
                      const std::vector<const char*>& cmds);
    void directive(const std::string& name, const std::string& value);

    std::string make_expand_macros(std::string_view text, std::string_view target, int flags);
    const MakeMacro* make_lookup_macro(std::string_view name) const;
    void make_define_macro(std::string_view name, std::string_view value);
    void make_add_suffix_rule(std::string_view from, std::string_view to,
                              const std::vector<const char*>& cmds, bool builtin);
    const MakeSuffixRule* make_find_suffix_rule(std::string_view from, std::string_view to) const;
    void add_suffix(std::string_view word);
    void make_add_suffix_if_missing(std::string_view s);
    MakeTarget* find_target(std::string_view name);

    int64_t make_update_target(const std::string& name);
    bool make_target_from_rules(const std::string& name, MakeTarget& out);
    void make_implicit_source(std::string& list, const std::string& dep, std::string& base,
                              std::string& own, std::string& chosen);
    std::string make_expand_command_specials(std::string_view cmd, const std::string& lt,
                                             const std::string& gt, const std::string& q);
    int make_execute_command(std::string_view line);
    int make_run_internal_command(std::string_view line);
    bool make_is_goal(const std::string& name) const;
    void add_result(int r);

    void make_error(const std::string& text);
    void make_fatal(const std::string& text);
    void make_stop_build();

    const char* make_strdup(std::string_view s);

    kit::MessageSink& out_;
    ToolRunner& runner_;
    ToolPaths paths_;
    ToolCommands tools_;
    MakeArena arena_;

    std::vector<MakeMacro> macros_;
    std::vector<MakeSuffixRule> suffix_rules_;
    std::deque<MakeTarget> targets_;
    std::vector<std::string> suffixes_;
    std::vector<std::string> goals_;
    std::vector<std::string> makefiles_;

    bool execute_ = true, stop_at_errors_ = true, keep_going_ = false, silent_ = false;
    std::string config_;
    char cont_char_ = '\\';
    char switch_char_ = '\\';
    bool first_target_goal_ = true;
    int errors_ = 0;         // counted errors and failed results
    bool negative_ = false;  // a tool gave a negative result
    int stop_ = 0;
    bool commands_run_ = false;
    bool known_ = false;
    bool linking_ = false, assembling_ = false, compiling_ = false;
    bool arena_failed_ = false;

    // Parser state of the makefile being read.
    bool skipping_ = false;
    std::string pending_;  // a line read again after completing a rule
    bool have_pending_ = false;
    bool collecting_ = false;
    bool suffix_collecting_ = false;
    std::string rule_targets_, rule_deps_, suffix_from_, suffix_to_;
    std::vector<std::string> rule_cmds_;
    bool bad_suffix_ = false;
    std::vector<std::string> visiting_;  // targets being updated (cycle guard)
    std::unordered_set<std::string> visiting_keys_;
    // Lookups by name folded to lower case (names ignore case).
    std::unordered_map<std::string, size_t> macro_index_;
    std::unordered_map<std::string, MakeTarget*> target_index_, target_abs_index_;
};

}  // namespace cide
