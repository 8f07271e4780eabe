/*
 * Reads makefiles into macros, suffix rules and targets, then brings the goals up to date by
 * running commands. make_main calls make_init, which reads the options and feeds each makefile
 * line by line through make_parse_line; complete_rule stores a rule once its last line is known.
 * make_update_target then walks the dependencies depth first and sends out-of-date targets'
 * commands through make_execute_command to the tools. A raised stop_ ends the walk at every level,
 * while errors_ only counts. The stored C strings live in the arena and must not outlive it.
 */
#include "cide/make.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "util/input_file.h"
#include "util/path.h"
#include "util/txt.h"

namespace cide {

namespace {

// Index keys are folded so that map lookups ignore case just as the direct name comparisons do.
std::string fold_key(std::string_view s) { return kit::txt_fold_case(s); }

// "$$" read as '$'.
std::string dollars(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The first dollar of a pair is skipped and the second copied, so four become two, and a
        // single one stays.
        if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '$') ++i;
        out += s[i];
    }
    return out;
}

bool is_bt(char c) { return c == ' ' || c == '\t'; }

std::string_view skip_bt(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && is_bt(s[i])) ++i;
    return s.substr(i);
}

std::string fwd(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// A name as an absolute, lexically normal path from `base` (empty: the current directory), so
// that a goal written absolute finds the target written relative to the makefile's directory.
std::string normal_abs(std::string_view name, const std::string& base) {
    std::error_code ec;
    std::filesystem::path p(fwd(std::string(name)));
    // With base /p, the name src/../a.o68 becomes /p/a.o68. The path is worked out as text only,
    // so the file need not exist and links are not followed.
    if (p.is_relative())
        p = (base.empty() ? std::filesystem::current_path(ec) : std::filesystem::path(base)) / p;
    return p.lexically_normal().string();
}

bool same_name(std::string_view a, std::string_view b, const std::string& base) {
    if (kit::txt_equal_nocase(a, b)) return true;
    // An empty name would turn into the base folder itself, so it matches nothing but another
    // empty name.
    if (a.empty() || b.empty()) return false;
    return kit::txt_equal_nocase(normal_abs(a, base), normal_abs(b, base));
}

int64_t file_time(const std::string& path) {
    struct stat st;
    // A missing file has time 0, which makes it older than any existing dependency.
    if (::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_mtime);
}

bool file_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Suffix of a name: from the last '.', when that '.' is not the first character, the part has
// at most five characters and holds no separator.
void get_suffix(const std::string& name, std::string& base, std::string& suffix) {
    size_t dot = name.rfind('.');
    base = name;
    suffix.clear();
    if (dot == std::string::npos || dot == 0) return;
    std::string part = name.substr(dot);
    // In a.b/c the last dot belongs to a folder, so there is no suffix; a.o68 splits into a and
    // .o68.
    if (part.size() > 5 || part.find_first_of("/\\") != std::string::npos) return;
    base = name.substr(0, dot);
    suffix = part;
}

}  // namespace

// Hands out memory from the last block, which is never given back piece by piece but all at once
// when the arena is cleared. Sizes are rounded up to a multiple of 4, so 5 bytes take 8. A request
// larger than a block fails, as does one that needs a block beyond the limit. Blocks do not move
// when more are added, so earlier pointers stay valid.
void* MakeArena::make_arena_alloc(size_t size, kit::MessageSink& out) {
    size = (size + 3) & ~size_t(3);
    if (size > kBlockSize) {
        out.print("Can't get memory for ARENA\n");
        return nullptr;
    }
    // used_ counts within the last block only; what is left of the block before it is not used
    // again.
    if (blocks_.empty() || used_ + size > kBlockSize) {
        if (blocks() >= kMaxBlocks) {
            out.print("Can't get ARENA\n");
            return nullptr;
        }
        blocks_.push_back(std::make_unique<char[]>(kBlockSize));
        used_ = 0;
    }
    void* p = blocks_.back().get() + used_;
    used_ += size;
    return p;
}

Make::Make(kit::MessageSink& out, ToolRunner& runner, ToolPaths paths)
    : out_(out), runner_(runner), paths_(std::move(paths)), tools_(out_, runner_, paths_) {}

const char* Make::make_strdup(std::string_view s) {
    void* p = arena_.make_arena_alloc(s.size() + 1, out_);
    if (!p) {
        // Callers always get a valid string. Only the first failure counts an error and raises
        // stop_, and the flag also ends the reading loop in make_read_makefile.
        if (!arena_failed_) {
            arena_failed_ = true;
            ++errors_;
            ++stop_;
        }
        return "";
    }
    char* c = static_cast<char*>(p);
    std::memcpy(c, s.data(), s.size());
    c[s.size()] = 0;
    return c;
}

// Counts an error and lets the run go on; make_fatal also raises stop_, after which no further
// target is updated.
void Make::make_error(const std::string& text) {
    ++errors_;
    out_.report(kit::Diagnostic{}, text + "\n");
}

void Make::make_fatal(const std::string& text) {
    kit::Diagnostic d;
    d.severity = kit::Severity::Fatal;
    out_.print("\n");
    out_.report(d, "ERROR: " + text + "\n");
    ++errors_;
    ++stop_;
}

void Make::make_stop_build() {
    out_.print("Stopped build...\n");
    // Raises stop_ without counting an error, so that report_stop can tell a stop from a failure
    // by errors_.
    ++stop_;
}

// Splits at blanks and tabs. A quote at the start of a word keeps blanks inside it, and a
// backslash before a quote gives a plain quote in both forms. The text a "b c" d\"e gives the
// three words a, b c and d"e. An empty word, even a quoted one, ends the split.
std::vector<std::string> Make::make_split_words(std::string_view text) {
    std::vector<std::string> words;
    size_t i = 0, n = text.size();
    for (;;) {
        while (i < n && is_bt(text[i])) ++i;
        std::string w;
        if (i < n && text[i] == '"') {
            ++i;
            while (i < n && text[i] != '"') {
                if (text[i] == '\\' && i + 1 < n && text[i + 1] == '"') {
                    w += '"';
                    i += 2;
                    continue;
                }
                w += text[i++];
            }
            // Steps over the closing quote; a quote that is never closed takes the rest of the
            // text.
            if (i < n) ++i;
        } else {
            while (i < n && !is_bt(text[i])) {
                if (text[i] == '\\' && i + 1 < n && text[i + 1] == '"') {
                    w += '"';
                    i += 2;
                    continue;
                }
                w += text[i++];
            }
        }
        if (w.empty()) break;
        words.push_back(std::move(w));
    }
    return words;
}

const MakeMacro* Make::make_lookup_macro(std::string_view name) const {
    auto it = macro_index_.find(fold_key(name));
    // The result points into macros_, so it holds only until the next new macro makes the vector
    // grow.
    return it == macro_index_.end() ? nullptr : &macros_[it->second];
}

void Make::make_define_macro(std::string_view name, std::string_view value) {
    // The index stores the position the push_back below will fill, so the two must stay together.
    // A position survives growth of the vector, which a pointer would not.
    auto [it, fresh] = macro_index_.emplace(fold_key(name), macros_.size());
    if (!fresh) {
        macros_[it->second].value = make_strdup(value);
        return;
    }
    macros_.push_back({make_strdup(name), make_strdup(value)});
}

const MakeSuffixRule* Make::make_find_suffix_rule(std::string_view from,
                                                  std::string_view to) const {
    for (const auto& r : suffix_rules_)
        if (kit::txt_equal_nocase(r.from, from) && kit::txt_equal_nocase(r.to, to)) return &r;
    return nullptr;
}

void Make::make_add_suffix_rule(std::string_view from, std::string_view to,
                                const std::vector<const char*>& cmds, bool builtin) {
    for (auto& r : suffix_rules_)
        if (kit::txt_equal_nocase(r.from, from) && kit::txt_equal_nocase(r.to, to)) {
            // A later rule for the same pair of suffixes replaces the commands but leaves the
            // builtin flag, so undefined macros in a replaced built-in rule still expand to
            // nothing without an error.
            r.commands = cmds;
            return;
        }
    suffix_rules_.push_back({make_strdup(from), make_strdup(to), cmds, builtin});
}

void Make::add_suffix(std::string_view word) {
    if (word.empty() || word[0] != '.') {
        ++errors_;
        out_.printf("add_suffix: bad syntax '%.*s'\n", static_cast<int>(word.size()), word.data());
    }
    suffixes_.emplace_back(word);
}

void Make::make_add_suffix_if_missing(std::string_view s) {
    for (const auto& x : suffixes_)
        if (kit::txt_equal_nocase(x, s)) return;
    suffixes_.emplace_back(s);
}

MakeTarget* Make::find_target(std::string_view name) {
    // The spelling in the makefile is tried first; only then is the name made absolute, which
    // costs more but finds the same file under another spelling.
    if (auto it = target_index_.find(fold_key(name)); it != target_index_.end()) return it->second;
    if (name.empty()) return nullptr;
    auto it = target_abs_index_.find(fold_key(normal_abs(name, paths_.work_dir)));
    return it == target_abs_index_.end() ? nullptr : it->second;
}

bool Make::make_is_goal(const std::string& name) const {
    for (const auto& g : goals_)
        if (same_name(g, name, paths_.work_dir)) return true;
    return false;
}

// $(NAME) and ${NAME} by the macro table, $@ the target, $* the target without its suffix.
std::string Make::make_expand_macros(std::string_view text, std::string_view target, int flags) {
    // Bit 0 of flags makes an undefined macro an error; without it the macro expands to nothing. A
    // macro's value is inserted as it stands and is not expanded again.
    std::string out;
    size_t i = 0, n = text.size();
    while (i < n) {
        char c = text[i];
        if (c != '$' || i + 1 >= n) {
            out += c;
            ++i;
            continue;
        }
        char d = text[i + 1];
        if (d == '(' || d == '{') {
            char close = d == '(' ? ')' : '}';
            // Nested brackets of the same kind are counted, so that $(A$(B)) is taken as one macro
            // whose name is A$(B).
            int depth = 1;
            size_t j = i + 2;
            for (; j < n; ++j) {
                if (text[j] == d)
                    ++depth;
                else if (text[j] == close && --depth == 0)
                    break;
            }
            if (j >= n) {
                make_fatal(kit::format("No closing brace/paren for %.*s", static_cast<int>(n),
                                       text.data()));
                out.append(text.substr(i));
                return out;
            }
            std::string_view name = text.substr(i + 2, j - i - 2);
            if (macros_.empty()) {
                if (flags & 1)
                    make_error(kit::format("No macros defined -- %.*s",
                                           static_cast<int>(name.size()), name.data()));
            } else {
                const MakeMacro* m = make_lookup_macro(name);
                // A name that is itself built from macros is expanded first: with B set to X, the
                // name A$(B) becomes AX, and that macro is looked up.
                if (!m && name.find('$') != std::string_view::npos) {
                    std::string inner = make_expand_macros(name, target, flags);
                    m = make_lookup_macro(inner);
                }
                if (m)
                    out += m->value;
                else if (flags & 1)
                    make_error(kit::format("Can't expand macro -- %.*s",
                                           static_cast<int>(name.size()), name.data()));
            }
            i = j + 1;
            continue;
        }
        if (d == '@') {
            out.append(target);
            i += 2;
            continue;
        }
        if (d == '*') {
            // Only dots in the last part of the path count, and the first of them ends the result:
            // obj/a.b.o68 gives obj/a. Without a dot the whole target is used.
            size_t start = 0;
            for (size_t k = 0; k < target.size(); ++k)
                if (target[k] == switch_char_ || target[k] == '/' || target[k] == '\\')
                    start = k + 1;
            size_t dot = target.find('.', start);
            out.append(target.substr(0, dot));
            i += 2;
            continue;
        }
        // Other pairs pass through untouched for make_expand_command_specials, which runs once the
        // dependencies are known. Copying both characters also keeps the second dollar of $$(X)
        // from starting a macro.
        out += c;
        out += d;
        i += 2;
    }
    return out;
}

// Clears what an earlier run left, sets the defaults, loads the built-in rules and then reads
// options and makefiles. The built-in rules go in before any makefile so that a makefile can
// replace their commands. False means the run cannot go on.
bool Make::make_init(int argc, const char* const* argv) {
    macros_.clear();
    suffix_rules_.clear();
    targets_.clear();
    suffixes_.clear();
    goals_.clear();
    makefiles_.clear();
    arena_.clear();
    execute_ = true;
    stop_at_errors_ = true;
    keep_going_ = false;
    silent_ = false;
    config_.clear();
    cont_char_ = '\\';
    switch_char_ = '\\';
    first_target_goal_ = true;
    errors_ = 0;
    negative_ = false;
    stop_ = 0;
    commands_run_ = known_ = false;
    linking_ = assembling_ = compiling_ = false;
    arena_failed_ = false;

    if (!arena_.make_arena_alloc(4, out_)) {
        out_.print("Can't get ARENA\n");
        return false;
    }
    make_add_suffix_rule(".c", ".s", {make_strdup("$(CC) -S $(CFLAGS) $*.c")}, true);
    make_add_suffix_rule(
        ".c", ".o68",
        {make_strdup("$(CC) -c $(DEFINES) $(UNDEFINES) $(MINCLUDES) $(CW) $(CS) $(CG) $*.c")},
        true);
    make_add_suffix_rule(".s68", ".o68",
                         {make_strdup("$(AS) $(ASLF) $(ASST) $(ASUE) $(ASDW) $(ASAF)  $*.s68")},
                         true);
    // The order decides which source wins, because make_target_from_rules searches only after the
    // target's own suffix. For a.o68 an existing a.s68 is therefore taken before a.c.
    for (const char* s : {".o68", ".o68", ".s68", ".s68", ".c", ".c"}) suffixes_.emplace_back(s);
    std::string mflags;
    for (int i = 1; i < argc; ++i) {
        mflags += argv[i] ? argv[i] : "";
        mflags += ' ';
    }
    // Defined before the makefiles are read, so a makefile can use it or set it anew.
    make_define_macro("MFLAGS", mflags);

    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i] ? argv[i] : "";
        if (a.empty() || a[0] != '-') {
            goals_.push_back(a);
            // A goal named in the arguments switches off the default, which is the first target
            // stored.
            first_target_goal_ = false;
        } else if (a == "-i" || a == "-I") {
            stop_at_errors_ = false;
        } else if (a == "-k" || a == "-K") {
            keep_going_ = true;
        } else if (a == "-n" || a == "-N") {
            execute_ = false;
        } else if (a == "-s" || a == "-S") {
            silent_ = true;
        } else if (a == "-c") {
            // The configuration name is the next argument, and the extra step keeps it from being
            // read as a goal.
            if (i + 1 < argc && argv[i + 1] && argv[i + 1][0]) {
                config_ = argv[i + 1];
                ++i;
            }
        } else if (a.size() >= 2 && a[1] == 'f') {
            makefiles_.push_back(a.substr(2));
        } else {
            make_error(kit::format("unknown option '%s'", a.c_str()));
        }
    }
    if (makefiles_.empty()) {
        // A missing default makefile is no error, since the suffix rules alone may be enough to
        // make a goal.
        if (!file_exists(paths_.at("eMake"))) return true;
        return make_read_makefile(paths_.at("eMake")) != 0;
    }
    for (const auto& f : makefiles_)
        if (!make_read_makefile(f)) return false;
    return true;
}

// One logical line: skipped lines dropped, continuations joined, CR LF read as LF.
bool Make::read_logical_line(FILE* f, std::string& line) {
    static constexpr size_t kPhys = 65536;
    bool too_long = false;
    auto physical = [&](std::string& out) -> bool {
        // A longer line is one line, too long (not two).
        bool cut = false;
        if (!kit::read_physical_line(f, out, kPhys, &cut)) return false;
        too_long = too_long || cut;
        if (!out.empty() && out.back() == '\n') out.pop_back();
        if (!out.empty() && out.back() == '\r') out.pop_back();
        return true;
    };
    auto skipped = [](const std::string& s) {
        std::string_view v = skip_bt(s);
        return v.empty() || v[0] == '#';
    };
    std::string phys;
    // Blank lines and lines whose first visible character is # are dropped before a logical line
    // starts.
    do {
        if (!physical(phys)) return false;
    } while (skipped(phys));
    line = phys;
    // The continuation character is removed and the next line is added with its leading blanks.
    // Blank and comment lines between the two parts are passed over, so a comment does not break a
    // long dependency list.
    while (!line.empty() && line.back() == cont_char_) {
        line.pop_back();
        bool got = false;
        while (physical(phys)) {
            if (!skipped(phys)) {
                got = true;
                break;
            }
        }
        // The text gathered so far is still handed on as a line, but the error is counted.
        if (!got) {
            make_error("end of file before end of line");
            break;
        }
        line += phys;
        if (line.size() >= kPhys) break;
    }
    if (too_long || line.size() >= kPhys) {
        // The line is cut and still returned as read; the raised stop_ keeps any goal from being
        // made from it.
        if (line.size() >= kPhys) line.resize(kPhys - 1);
        make_fatal(kit::format("line too long\n'%.60s'", line.c_str()));
    }
    return true;
}

void Make::store_target(const char* name, const std::vector<const char*>& deps,
                        const std::vector<const char*>& cmds) {
    // Applies across all makefiles: the first target stored becomes the goal when the arguments
    // named none.
    if (first_target_goal_) {
        goals_.emplace_back(name);
        first_target_goal_ = false;
    }
    if (auto it = target_index_.find(fold_key(name)); it != target_index_.end()) {
        // A target may appear in several rules. Dependencies and commands are added to the earlier
        // ones, in the order read, so a separate dependency line can extend a rule.
        MakeTarget& t = *it->second;
        t.deps.insert(t.deps.end(), deps.begin(), deps.end());
        t.commands.insert(t.commands.end(), cmds.begin(), cmds.end());
        return;
    }
    MakeTarget t;
    t.name = name;
    t.deps = deps;
    t.commands = cmds;
    // The time is taken while the makefile is read, before any command has run.
    t.time = file_time(paths_.at(name));
    if (*name) t.abs = normal_abs(name, paths_.work_dir);
    targets_.push_back(std::move(t));
    // Both indexes keep this pointer, so targets_ must be a container whose elements stay in place
    // when it grows.
    MakeTarget* added = &targets_.back();
    target_index_.emplace(fold_key(name), added);
    // When two spellings lead to the same path, emplace keeps the target that was stored first.
    if (!added->abs.empty()) target_abs_index_.emplace(fold_key(added->abs), added);
}

// Stores the collected rule, expanding its macros only now. A macro defined between the rule's
// line and the next rule therefore still counts for it. A rule with several targets is stored once
// for each, with $@ and $* standing for that target in its dependencies and commands.
void Make::complete_rule() {
    if (collecting_) {
        collecting_ = false;
        std::vector<std::string> dep_words = make_split_words(rule_deps_);
        for (auto tname : make_split_words(make_expand_macros(rule_targets_, "", 2))) {
            // In names "$$" is a '$' (commands keep it until they run).
            tname = dollars(tname);
            std::vector<const char*> cmds, deps;
            for (const auto& c : rule_cmds_)
                cmds.push_back(make_strdup(skip_bt(make_expand_macros(c, tname, 1))));
            for (const auto& d : dep_words) {
                std::string e = make_expand_macros(d, tname, 1);
                // An expansion that starts with a quote may hold several words, so "a.o68" "b.o68"
                // gives two dependencies. Any other expansion is quoted again and stays one word,
                // blanks included; an empty one adds no dependency.
                if (e.empty() || e[0] != '"') {
                    // One word again, its quotes kept.
                    std::string quoted = "\"";
                    for (char ch : e) {
                        if (ch == '"') quoted += '\\';
                        quoted += ch;
                    }
                    e = quoted + "\"";
                }
                for (const auto& w : make_split_words(e)) deps.push_back(make_strdup(dollars(w)));
            }
            store_target(make_strdup(tname), deps, cmds);
        }
        rule_cmds_.clear();
    }
    if (suffix_collecting_) {
        suffix_collecting_ = false;
        if (suffix_to_.size() < 1 || suffix_to_[0] != '.') {
            make_error(kit::format("Bad rule '%s'", (suffix_from_ + suffix_to_).c_str()));
            bad_suffix_ = true;
        } else {
            std::vector<const char*> cmds;
            // These commands are kept unexpanded, because their target is known only when
            // make_target_from_rules applies the rule.
            for (const auto& c : rule_cmds_) cmds.push_back(make_strdup(c));
            make_add_suffix_rule(suffix_from_, suffix_to_, cmds, false);
            // The target suffix is added before the source suffix, since the search for a source
            // looks only at suffixes further down the list.
            make_add_suffix_if_missing(suffix_to_);
            make_add_suffix_if_missing(suffix_from_);
        }
        rule_cmds_.clear();
    }
}

void Make::directive(const std::string& raw_name, const std::string& value) {
    std::string name;
    // Blanks inside the name are ignored, so a space before the colon does no harm.
    for (char c : raw_name)
        if (!is_bt(c)) name += c;
    std::string v = value;
    while (!v.empty() && (is_bt(v.back()) || v.back() == '\r')) v.pop_back();
    // The two configuration directives are tested before skipping_, because a skipped block could
    // not be ended otherwise.
    if (kit::txt_equal_nocase(name, "EICONF")) {
        skipping_ = false;
    } else if (kit::txt_equal_nocase(name, "IFCONF")) {
        // Without a configuration from the -c option nothing is skipped and every block is read.
        // With Debug given, a block for Final is skipped until EICONF or a matching IFCONF.
        if (!config_.empty()) skipping_ = !kit::txt_equal_nocase(v, config_);
    } else if (skipping_) {
        return;
    } else if (kit::txt_equal_nocase(name, "SUFFIXES")) {
        if (v.empty())
            suffixes_.clear();
        else
            for (const auto& w : make_split_words(v)) add_suffix(w);
    } else if (kit::txt_equal_nocase(name, "IGNORE")) {
        stop_at_errors_ = false;
    } else if (kit::txt_equal_nocase(name, "SWITCH")) {
        if (!v.empty()) switch_char_ = v[0];
    } else if (kit::txt_equal_nocase(name, "LINECONT")) {
        if (!v.empty()) cont_char_ = v[0];
    } else if (kit::txt_equal_nocase(name, "SILENT")) {
        silent_ = true;
    } else {
        make_error(kit::format("unknown directive (rule?) '%s'", raw_name.c_str()));
    }
}

// Classifies and stores one logical line. Returns the statement kind.
int Make::make_parse_line(FILE* f) {
    std::string line;
    // A line put back by the previous call, or read ahead by make_read_makefile, comes before the
    // file.
    if (have_pending_) {
        line = pending_;
        have_pending_ = false;
    } else if (!read_logical_line(f, line)) {
        // No further line will end the last rule, so it is stored here.
        complete_rule();
        return kEof;
    }
    auto bang_directive = [&]() {
        size_t e = 1;
        while (e < line.size() && !is_bt(line[e])) ++e;
        directive(line.substr(1, e - 1), std::string(skip_bt(std::string_view(line).substr(e))));
        return kDirective;
    };
    // A new rule first ends the one being collected; the line is then read again.
    auto end_rule_first = [&]() {
        // True means the caller must return at once: the old rule is stored and the same line
        // comes back on the next call, when no rule is being collected.
        if (!collecting_ && !suffix_collecting_) return false;
        complete_rule();
        pending_ = line;
        have_pending_ = true;
        return true;
    };
    // Inside a skipped block only lines starting with an exclamation mark are looked at, so a
    // block opened with either form of IFCONF must be ended by that form.
    if (skipping_) {
        if (!line.empty() && line[0] == '!') return bang_directive();
        return kDirective;
    }
    if (line[0] == '.') {
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            make_error("bad rule or directive, needs colon separator:\n" + line);
            return kDirective;
        }
        size_t dot2 = line.find('.', 1);
        // A second dot before the colon marks a suffix rule: .c.o68: has the source suffix .c and
        // the target suffix .o68. With one dot, as in .SUFFIXES:, the line is a directive.
        if (dot2 != std::string::npos && dot2 < colon) {
            if (end_rule_first()) return kTarget;
            suffix_from_ = line.substr(0, dot2);
            size_t e = dot2 + 1;
            while (e < colon && !is_bt(line[e])) ++e;
            suffix_to_ = line.substr(dot2, e - dot2);
            rule_cmds_.clear();
            std::string_view rest = skip_bt(std::string_view(line).substr(colon + 1));
            // A command may follow a semicolon on the rule's own line; it becomes the first
            // command, with indented lines added after it.
            if (!rest.empty() && rest[0] == ';') {
                rule_cmds_.emplace_back(skip_bt(rest.substr(1)));
            } else if (!rest.empty() && rest[0] != '#') {
                make_error("rule needs ';<rule>' or <newline> after ':'");
            }
            suffix_collecting_ = true;
            return kSuffix;
        }
        directive(line.substr(1, colon - 1),
                  std::string(skip_bt(std::string_view(line).substr(colon + 1))));
        return kDirective;
    }
    // The first word ends at a blank, an equals sign or a colon. The colon matters because a line
    // such as a:b=c must stay a rule and not define a macro.
    size_t w = 0;
    while (w < line.size() && line[w] != '=' && line[w] != ':' && !is_bt(line[w])) ++w;
    size_t p = w;
    while (p < line.size() && is_bt(line[p])) ++p;
    // An indented line has an empty first word, so a command that contains an equals sign is not
    // taken for a macro.
    if (w > 0 && p < line.size() && line[p] == '=') {
        make_define_macro(std::string_view(line).substr(0, w),
                          skip_bt(std::string_view(line).substr(p + 1)));
        return kMacro;
    }
    if (w > 0 && p >= line.size() && line[0] != '!') {
        make_fatal("\nbad macro or definition '" + line + "'");
        return kMacro;
    }
    // The command is kept as written; complete_rule expands it later and removes the indent.
    if (is_bt(line[0])) {
        if (collecting_ || suffix_collecting_)
            rule_cmds_.push_back(line);
        else
            make_error("how-to line without preceeding definition or rule\n" + line);
        return kDirective;
    }
    // The first colon divides the line, so a target name cannot contain one.
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
        if (end_rule_first()) return kTarget;
        rule_targets_ = line.substr(0, colon);
        rule_deps_ = line.substr(colon + 1);
        rule_cmds_.clear();
        collecting_ = true;
        return kTarget;
    }
    if (line[0] == '!') return bang_directive();
    if (line == "\r") return kDirective;
    make_fatal("unable to parse line '" + line + "'");
    return kDirective;
}

int Make::make_read_makefile(const std::string& path) {
    int error = 0;
    FILE* f = kit::open_input(paths_.at(path), &error);
    if (!f) {
        if (kit::input_missing(error))
            make_error(kit::format("couldn't open %s", path.c_str()));
        else
            make_error(kit::format("couldn't open %s: %s", path.c_str(),
                                   kit::input_error_text(error).c_str()));
        return 0;
    }
    // The state of line reading belongs to one makefile, while macros, suffixes and targets carry
    // over to the next.
    skipping_ = false;
    have_pending_ = false;
    collecting_ = suffix_collecting_ = false;
    bad_suffix_ = false;
    rule_cmds_.clear();
    std::string first;
    // The first line is read here to tell a makefile without any statement from a usable one, and
    // is then handed to the parser as the pending line.
    if (!read_logical_line(f, first)) {
        std::fclose(f);
        make_error("There is no files in this project");
        return 0;
    }
    pending_ = first;
    have_pending_ = true;
    while (make_parse_line(f) != kEof) {
        // A rule that cannot be stored makes further reading pointless.
        if (bad_suffix_ || arena_failed_) break;
    }
    std::fclose(f);
    if (bad_suffix_) return 0;
    if (skipping_) make_error("EOF within active config");
    skipping_ = false;
    return 1;
}

// Target from a suffix rule: base + S exists for a suffix S after N's suffix, with a rule S -> N.
bool Make::make_target_from_rules(const std::string& name, MakeTarget& out) {
    if (!kit::path_fits(name.size())) return false;
    std::string base, suf;
    get_suffix(name, base, suf);
    if (suf.empty()) return false;
    size_t pos = 0;
    for (; pos < suffixes_.size(); ++pos)
        if (kit::txt_equal_nocase(suffixes_[pos], suf)) break;
    // A suffix outside the list has no implicit rule, even when a matching suffix rule is stored.
    if (pos >= suffixes_.size()) return false;
    for (size_t i = pos + 1; i < suffixes_.size(); ++i) {
        const std::string& s = suffixes_[i];
        const MakeSuffixRule* r = make_find_suffix_rule(s, suf);
        // Both a rule and an existing source file are needed; the first suffix that has both is
        // used.
        if (!r || !file_exists(paths_.at(base + s))) continue;
        std::string tname = base + r->to;
        out.name = make_strdup(tname);
        out.deps = {make_strdup(base + s)};
        out.made = false;
        out.time = file_time(paths_.at(tname));
        out.commands.clear();
        // Built-in commands name many macros that a makefile may leave undefined, so only rules
        // from a makefile report them.
        for (const char* c : r->commands)
            out.commands.push_back(
                make_strdup(skip_bt(make_expand_macros(c, tname, r->builtin ? 0 : 1))));
        return true;
    }
    return false;
}

void Make::make_implicit_source(std::string& list, const std::string& dep, std::string& base,
                                std::string& own, std::string& chosen) {
    get_suffix(dep, base, own);
    chosen.clear();
    if (own.empty()) return;
    size_t pos = 0;
    for (; pos < suffixes_.size(); ++pos)
        if (kit::txt_equal_nocase(suffixes_[pos], own)) break;
    // The search starts with the dependency's own suffix. If a.o68 is not there yet and only a.c
    // is, a.c goes on the list; if a.o68 exists, it is listed itself.
    for (size_t i = pos; i < suffixes_.size(); ++i)
        if (file_exists(paths_.at(base + suffixes_[i]))) {
            chosen = suffixes_[i];
            list += " " + base + chosen;
            return;
        }
}

// Updates one target after all its dependencies and returns its time, or 0 once the run is
// stopped. A caller must test stop_ before it uses the time.
int64_t Make::make_update_target(const std::string& name) {
    if (stop_) return 0;
    if (visiting_keys_.count(fold_key(name)) != 0) {
        make_fatal(kit::format("circular dependency on '%s'", name.c_str()));
        return 0;
    }
    // Each dependency level is one more recursive call, so this limit bounds the use of the stack.
    if (visiting_.size() >= kMaxDependencyDepth) {
        make_fatal(kit::format("dependencies nested more than %d deep at '%s'",
                               static_cast<int>(kMaxDependencyDepth), name.c_str()));
        return 0;
    }
    MakeTarget* t = find_target(name);
    MakeTarget local;
    if (t) {
        // A target already made in this run is not made again for its other dependents.
        if (t->made) return t->time;
        // A rule that only lists dependencies takes its commands from a suffix rule, and the
        // source file found there joins the dependencies.
        if (t->commands.empty() && make_target_from_rules(name, local)) {
            t->deps.push_back(local.deps[0]);
            t->commands = local.commands;
        }
    } else if (make_target_from_rules(name, local)) {
        // A target known only through a suffix rule lives in this call alone and is not entered in
        // the table.
        t = &local;
    } else {
        // Neither a target nor makeable by rule: the name must be an existing file. Clearing
        // known_ lets make_main report a goal of this sort as one it cannot make.
        known_ = false;
        int64_t tm = file_time(paths_.at(name));
        if (tm == 0)
            make_fatal(kit::format("'%s' does not exist, don't know how to make it", name.c_str()));
        return tm;
    }
    visiting_.push_back(name);
    visiting_keys_.insert(fold_key(name));
    // Leaves the chain of targets being updated.
    auto leave = [&]() {
        visiting_keys_.erase(fold_key(visiting_.back()));
        visiting_.pop_back();
    };
    std::string lt, gt, q, base, own, chosen;
    int64_t latest = 0;
    for (size_t i = 0; i < t->deps.size(); ++i) {
        std::string d = t->deps[i];
        // This must come before the update below, which may create the dependency and so change
        // which file is found.
        make_implicit_source(lt, d, base, own, chosen);
        int64_t td = make_update_target(d);
        if (stop_) {
            leave();
            return 0;
        }
        latest = std::max(latest, td);
        // Only strictly newer dependencies go on the $> and $? lists; an equal time counts as up
        // to date.
        if (td > t->time) {
            if (!chosen.empty()) gt += " " + base + chosen;
            q += " " + d;
        }
    }
    leave();
    // Set after the loop, because plain source files among the dependencies have cleared it.
    known_ = true;
    // A target without dependencies has nothing to compare with and is made on every run, as a
    // clean rule needs.
    bool out_of_date = latest > t->time || t->deps.empty() || force;
    if (!out_of_date) return t->time;
    if (t->commands.empty()) {
        // A goal may do without commands and merely gather its dependencies; for any other target
        // that is out of date this stops the build.
        if (!make_is_goal(name)) {
            out_.printf("Missing command line for '%s'\n", name.c_str());
            make_stop_build();
            return 0;
        }
    } else {
        for (const char* c : t->commands) {
            std::string line = make_expand_command_specials(c, lt, gt, q);
            int r = make_execute_command(line);
            if (runner_.stop_requested()) {
                make_stop_build();
                return 0;
            }
            if (r != 0) {
                // With -k the target's remaining commands are dropped and the walk goes on. By
                // default the first failure stops the build, and with -i the next command runs.
                if (keep_going_) break;
                if (stop_at_errors_) {
                    make_stop_build();
                    return 0;
                }
            }
        }
        commands_run_ = true;
    }
    // The current time is used instead of the file's, so dependents see the target as newer even
    // if its commands wrote no file.
    t->time = static_cast<int64_t>(std::time(nullptr));
    t->made = true;
    return t->time;
}

std::string Make::make_expand_command_specials(std::string_view cmd, const std::string& lt,
                                               const std::string& gt, const std::string& q) {
    std::string out;
    for (size_t i = 0; i < cmd.size(); ++i) {
        char c = cmd[i];
        // A dollar at the very end has no partner and is copied.
        if (c != '$' || i + 1 >= cmd.size()) {
            out += c;
            continue;
        }
        char d = cmd[++i];
        switch (d) {
            case '$':
                out += '$';
                break;
            case '<':
                // Each name in these lists is preceded by a space, so the text for one source is "
                // a.c".
                out += lt;
                break;
            case '>':
                out += gt;
                break;
            case '?':
                out += q;
                break;
            default:
                // An unknown pair is kept whole, so a dollar meant for the command itself gets
                // through.
                out += '$';
                out += d;
                break;
        }
    }
    return out;
}

// A positive result is a number of errors and is added as such; a negative one marks a fatal
// failure and counts as one.
void Make::add_result(int r) {
    if (r > 0)
        errors_ += r;
    else if (r < 0) {
        negative_ = true;
        ++errors_;
    }
}

int Make::make_execute_command(std::string_view line) {
    size_t i = 0;
    bool ignored = false;
    // Leading dashes, at signs and blanks may come in any mix. A dash makes the caller see
    // success, though the errors are still counted and show in the final result.
    while (i < line.size() && (is_bt(line[i]) || line[i] == '-' || line[i] == '@')) {
        if (line[i] == '-') ignored = true;
        ++i;
    }
    // With -n the command counts as successful without being run.
    if (!execute_) return 0;
    int r = make_run_internal_command(line.substr(i));
    // a tool ended by the user's stop counts no errors
    if (runner_.stop_requested()) return r;
    add_result(r);
    return ignored ? 0 : r;
}

// The first four characters, in capitals, choose a built-in tool; anything else goes to the runner
// in the work folder.
int Make::make_run_internal_command(std::string_view line) {
    std::string_view head = line.substr(0, 4);
    auto mark = [&](bool& which, const char* text) {
        if (!which) {
            out_.print(text);
            // The heading is printed only when the kind of work changes. The flag passed in is one
            // of these three, so it must be set after they are cleared.
            linking_ = assembling_ = compiling_ = false;
            which = true;
        }
    };
    if (head == "LINK") {
        mark(linking_, "linking...\n");
        return tools_.make_cmd_link(line.substr(4));
    }
    if (head == "ASSM") {
        mark(assembling_, "assembling...\n");
        return tools_.make_cmd_assm(line.substr(4));
    }
    if (head == "COMP") {
        mark(compiling_, "compiling...\n");
        return tools_.make_cmd_comp(line.substr(4));
    }
    if (head == "RMFI") return tools_.make_cmd_rmfi(line.substr(4));
    return runner_.run_command(std::string(line), paths_.work_dir);
}

int Make::make_main(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    return make_main(static_cast<int>(argv.size()), argv.data());
}

int Make::make_main(int argc, const char* const* argv) {
    // The destructor runs on every return, so the strings and all that points to them go together.
    // The goals stay, as report_stop and the messages need them only as copies.
    struct Free {
        Make& m;
        ~Free() {
            m.arena_.clear();
            m.macros_.clear();
            m.suffix_rules_.clear();
            m.targets_.clear();
            m.visiting_.clear();
            m.visiting_keys_.clear();
            m.macro_index_.clear();
            m.target_index_.clear();
            m.target_abs_index_.clear();
        }
    } free_at_end{*this};
    if (!make_init(argc, argv)) return 0;
    // Nothing to make is success, unless reading the makefiles already ended the run.
    if (goals_.empty()) return stop_ ? 0 : 1;
    const std::string first = fwd(goals_[0]);
    auto report_stop = [&]() {
        // The order matters, because a fatal tool result has also raised errors_ and would
        // otherwise be reported as a plain count.
        if (negative_)
            out_.print("Tool reported fatal error(s)\n");
        else if (errors_ > 0)
            out_.printf("'%s' - %d error(s)\n", first.c_str(), errors_);
        else
            out_.print("User cancelled tool\n");
        // Only a plain file goes; a link, FIFO or device named like the goal stays.
        struct stat st;
        // A half-written goal left in place would have a fresh time stamp and could look up to
        // date on the next run.
        if (errors_ != 0 && ::lstat(paths_.at(goals_[0]).c_str(), &st) == 0 &&
            S_ISREG(st.st_mode) && ::unlink(paths_.at(goals_[0]).c_str()) == 0)
            out_.printf("Removed '%s'\n", first.c_str());
        return 0;
    };
    // A fatal error while reading the makefiles ends the run before any goal is tried.
    if (stop_) return report_stop();
    for (size_t g = 0; g < goals_.size(); ++g) {
        // Cleared for each goal, so that commands run for an earlier goal do not hide one for
        // which nothing was done.
        commands_run_ = false;
        make_update_target(goals_[g]);
        if (stop_) return report_stop();
        if (!commands_run_) {
            if (known_) {
                if (!silent_) out_.printf("'%s' is up to date\n", fwd(goals_[g]).c_str());
                return 0;
            }
            out_.printf("Don't know how to make '%s'\n", fwd(goals_[g]).c_str());
            if (stop_at_errors_) return 0;
        }
    }
    if (!silent_) out_.printf("'%s' - %d Error(s)\n", first.c_str(), errors_);
    // Errors passed over with -i or -k still make the result 0; only a run without any gives 1.
    return errors_ == 0 ? 1 : 0;
}

}  // namespace cide
