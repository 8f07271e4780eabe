/*
 * Runs a text search over a folder by walking it and starting grep once per matching file, then
 * turns grep's output into messages that carry a file and line. prj_find_in_files_run() drives it:
 * it splits the pattern list, hands fif_walk() a callback, and the callback builds the arguments
 * with fif_grep_args() and reads the result. The stop flag in FindInFiles is shared by reference
 * through the whole walk, so setting it in the callback or in between_files ends the search. The
 * histories supply the current text, folder and patterns, and prepare_dialog() must run first if
 * empty slots are to get defaults.
 */
#include "cide/ui/find_files.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>

namespace cide {

namespace fs = std::filesystem;

void FifHistory::add(const std::string& s) {
    // The comparison covers slot 0 alone, so adding a, b, a leaves a, b, a with the older a still
    // listed.
    if (s == slots_[0]) return;
    // Shifts from the back so that no slot is overwritten before it is copied; the oldest entry
    // drops out and the number of slots stays fixed.
    std::move_backward(slots_.begin(), slots_.end() - 1, slots_.end());
    slots_[0] = s;
}

void FindInFiles::prepare_dialog(const std::string& current_dir) {
    if (folder.current().empty()) folder.add(current_dir);
    if (types.current().empty()) types.add("*.c;*.h;*.s12");
}

std::vector<std::string> fif_split_patterns(std::string_view list) {
    std::vector<std::string> out;
    auto sep = [](char c) { return c == ' ' || c == ',' || c == ';'; };
    size_t i = 0;
    while (i < list.size()) {
        // " *.c" gives "" and "*.c", because the first run is empty; a trailing separator adds
        // nothing, as the loop ends after skipping it.
        size_t from = i;
        while (i < list.size() && !sep(list[i])) ++i;
        out.emplace_back(list.substr(from, i - from));
        while (i < list.size() && sep(list[i])) ++i;
    }
    return out;
}

namespace {

std::vector<fs::directory_entry> sorted_entries(const std::string& dir) {
    std::vector<fs::directory_entry> v;
    // An unreadable folder or an error midway ends the listing with the entries read so far
    // instead of throwing.
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        v.push_back(*it);
    // Directory iteration has no defined order; sorting makes the messages come out the same way
    // each time.
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
        return a.path().filename().string() < b.path().filename().string();
    });
    return v;
}

}  // namespace

void fif_walk(const std::string& folder, const std::vector<std::string>& patterns, bool subfolders,
              const bool& stop,
              const std::function<void(const std::string&, const std::string&)>& visit) {
    if (stop) return;
    const auto entries = sorted_entries(folder);
    // A file that matches two patterns is visited twice: with "*.c;m*", main.c is searched and
    // counted once for each.
    for (const auto& pat : patterns) {
        if (pat.empty()) continue;
        for (const auto& e : entries) {
            if (stop) return;
            std::error_code ec;
            const std::string name = e.path().filename().string();
            // regular files only: a FIFO or a device would never end
            if (!e.is_regular_file(ec) || fnmatch(pat.c_str(), name.c_str(), 0) != 0) continue;
            visit(name, folder);
        }
    }
    if (!subfolders) return;
    for (const auto& e : entries) {
        if (stop) return;
        std::error_code ec;
        const std::string name = e.path().filename().string();
        // a link to a folder is not followed: it may lead to '/' or back up the tree
        if (!e.is_directory(ec) || e.is_symlink(ec) || name[0] == '.') continue;
        fif_walk(folder + "/" + name, patterns, true, stop, visit);
    }
}

std::vector<std::string> fif_grep_args(const FindInFiles& f, const std::string& path) {
    std::vector<std::string> a;
    if (!f.regex) a.push_back("-F");
    // Whole words apply to plain text; with a regular expression the choice is ignored.
    if (!f.match_case) a.push_back("-i");
    if (!f.regex && f.whole_words) a.push_back("-w");
    a.insert(a.end(), {"-n", "-e", f.text.current(), "--", path});
    return a;
}

void prj_find_in_files_run(FindInFiles& f, kit::MessageSink& out, const GrepRun& grep,
                           const std::function<void()>& between_files) {
    const std::string text = f.text.current();
    if (text.empty()) return;
    const std::string folder = f.folder.current();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        out.print("Can't set current directory\n");
        return;
    }
    out.printf("Searching for '%s'\n", text.c_str());
    // A cancelled earlier search leaves stop set, and fif_walk() would then return at once.
    f.stop = false;
    f.count = 0;
    fif_walk(folder, fif_split_patterns(f.types.current()), f.subfolders, f.stop,
             [&](const std::string& name, const std::string& dir) {
                 if (between_files) between_files();
                 // between_files may just have set stop, so it is tested again before grep starts.
                 if (f.stop) return;
                 const std::string path = dir + "/" + name;
                 std::string output;
                 int rc = grep(fif_grep_args(f, path), output);
                 // grep could not be started, so further files are not tried and the search ends
                 // with the cancelled message.
                 if (rc < 0) {
                     f.stop = true;
                     return;
                 }
                 // "<line>:<text>" lines become "path:line:text" messages with their place
                 size_t at = 0;
                 while (at < output.size()) {
                     size_t end = output.find('\n', at);
                     if (end == std::string::npos) end = output.size();
                     std::string line = output.substr(at, end - at);
                     at = end + 1;
                     size_t colon = line.find(':');
                     bool numbered = rc != 2 && colon != std::string::npos && colon > 0 &&
                                     std::all_of(line.begin(), line.begin() + colon, ::isdigit);
                     if (numbered) {
                         kit::Diagnostic d;
                         d.file = path;
                         d.line = std::atoi(line.substr(0, colon).c_str());
                         d.severity = kit::Severity::Note;
                         out.report(d, path + ":" + line + "\n");
                         ++f.count;
                     } else {
                         out.print(line + "\n");
                     }
                 }
                 if (rc == 2) out.printf("Error searching '%s'\n", path.c_str());
             });
    if (f.stop)
        out.print("Search cancelled");
    else if (f.count)
        out.printf("Search finished, %d occurance(s) found", f.count);
    else
        out.print("Search finished, no occurances found");
}

}  // namespace cide
