// The include graph of the source tree: arrows between library folders point one way, between
// top-level folders as well, and no model folder includes a Qt header.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// from -> to -> the first include that makes the arrow ("sim/bus.cpp:3 includes ide/x.h")
using Graph = std::map<std::string, std::map<std::string, std::string>>;

// The result of read_tree(). The order of `folders` is part of its meaning, because owner() takes
// the first match. `top` is kept apart since it can hold a cycle that `graph` lacks: p/ui -> s ->
// p is a line between folders, but p -> s -> p between top-level ones.
struct Tree {
    std::vector<std::string> folders;  // library folders, relative to the root
    Graph graph;                       // between library folders
    Graph top;                         // between top-level folders
    std::vector<std::string> qt_in_models;
};

// A library folder holds a CMakeLists.txt; tests, benchmarks and build trees are no libraries.
std::vector<std::string> library_folders(const fs::path& root) {
    std::vector<std::string> out;
    // With an error code the walk does not throw; a root that cannot be opened gives an empty
    // list. SourceTreeHasNoCycleAndNoQtInModels checks for known folders for that reason.
    std::error_code ec;
    fs::recursive_directory_iterator it(root, ec), end;
    for (; it != end; it.increment(ec)) {
        if (!it->is_directory(ec)) continue;
        const fs::path rel = it->path().lexically_relative(root);
        const std::string name = it->path().filename().string();
        // Depth 0 is directly below the root, so only the root's own `tests` and `bench` are left
        // out; a folder of that name further down is walked like others.
        const bool top = it.depth() == 0;
        if (name.starts_with('.') || (top && (name == "tests" || name == "bench")) ||
            fs::exists(it->path() / "CMakeCache.txt")) {
            // Stops the walk from going down into this folder. `continue` alone would skip just
            // the folder itself and still visit what lies below it.
            it.disable_recursion_pending();
            continue;
        }
        // A folder without a CMakeLists.txt is not listed but is still walked, so libraries below
        // it are found. The generic form uses forward slashes, as the include lines do.
        if (fs::exists(it->path() / "CMakeLists.txt")) out.push_back(rel.generic_string());
    }
    // longest first, so the first prefix that matches a path is its owner
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        // A subfolder's path is longer than its parent's, so `a/ui` comes before `a`. Equal
        // lengths are ordered by name, which keeps the result independent of the directory order.
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    return out;
}

// Finds the deepest library folder that holds `path`: with `sim/ui` listed before `sim`, the path
// sim/ui/w.h belongs to `sim/ui`. The added slash keeps `sim` from claiming simx/a.h. The result
// is empty when no library matches, as for a header named without a folder.
std::string owner(const std::vector<std::string>& folders, const std::string& path) {
    for (const std::string& f : folders)
        if (path.starts_with(f + "/")) return f;
    return {};
}

// `logic/gates` gives `logic`. Without a slash find() returns npos and substr() yields the whole
// name.
std::string top_of(const std::string& folder) { return folder.substr(0, folder.find('/')); }

// Only */ui folders, the GUI parts of platform (both */ui) and apps may use Qt.
bool is_model(const std::string& folder) { return !folder.ends_with("/ui") && folder != "apps"; }

// Works line by line on the text and does not preprocess: includes inside an inactive #if count as
// well. Included paths are taken as relative to the root and are not looked up on disk.
Tree read_tree(const fs::path& root) {
    Tree t;
    t.folders = library_folders(root);
    // Spaces are allowed around the `#`, and the path between the quotes is captured. The raw
    // string needs the `re` delimiter because the pattern itself contains a closing parenthesis
    // followed by a quote, which would end a plain one.
    static const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
    // Case decides here: <QString> and <Qsci/qsciscintilla.h> match, <queue> does not.
    static const std::regex qt(R"(^\s*#\s*include\s*<(Q[A-Za-z]*|Qsci)[/>.])");
    for (const std::string& folder : t.folders) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root / folder, ec), end; it != end;
             it.increment(ec)) {
            const std::string ext = it->path().extension().string();
            if (!it->is_regular_file(ec) || (ext != ".cpp" && ext != ".h")) continue;
            const std::string file = it->path().lexically_relative(root).generic_string();
            // The walk of `a` passes through `a/ui` too. This check leaves those files to the turn
            // of `a/ui`, so each file is read for one folder only.
            if (owner(t.folders, file) != folder) continue;  // a library folder below this one
            std::ifstream in(it->path());
            std::string line;
            // The counter is stepped in the loop header, so lines skipped by `continue` are
            // counted and the reported number is the real one, starting from 1.
            for (int n = 1; std::getline(in, line); ++n) {
                // A cheap test before the regular expressions; both patterns contain this word, so
                // no match is lost.
                if (line.find("include") == std::string::npos) continue;
                std::smatch m;
                const std::string at = file + ":" + std::to_string(n);
                if (std::regex_search(line, m, quoted)) {
                    const std::string to = owner(t.folders, m[1].str());
                    // Includes that belong to no library and those within the same folder make no
                    // arrow.
                    if (to.empty() || to == folder) continue;
                    const std::string where = at + " includes " + m[1].str();
                    // emplace() leaves an existing entry alone, so the first include met stays as
                    // the reason for the arrow.
                    t.graph[folder].emplace(to, where);
                    // An include from `sim/ui` to `sim` is an arrow between folders but none
                    // between top-level folders, where it would point at itself.
                    if (top_of(to) != top_of(folder))
                        t.top[top_of(folder)].emplace(top_of(to), where);
                } else if (is_model(folder) && std::regex_search(line, qt)) {
                    t.qt_in_models.push_back(at + ": " + line);
                }
            }
        }
    }
    return t;
}

// A cycle as "a -> b -> a" with the include behind each arrow, or empty.
std::string find_cycle(const Graph& g) {
    // Depth-first search. A folder not yet seen has state 0, because operator[] creates it with
    // that value.
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    std::string found;
    // A lambda has no name to call itself by, so it receives itself as `self`. True means that a
    // cycle was found and written to `found`, and it ends the search at every level.
    auto visit = [&](auto&& self, const std::string& v) -> bool {
        state[v] = 1;
        path.push_back(v);
        // A folder that includes nothing from other libraries is no key of the graph, hence find()
        // and not at().
        if (auto e = g.find(v); e != g.end()) {
            for (const auto& [to, where] : e->second) {
                // `to` is still on the current path, so this arrow closes a ring.
                if (state[to] == 1) {
                    // The ring starts at `to`; folders before it only led there. With the path x,
                    // a, b and an arrow b -> a, the text names a and b but not x.
                    auto from = std::find(path.begin(), path.end(), to);
                    for (auto p = from; p != path.end(); ++p) {
                        // The last folder on the path has no successor there, so its arrow goes to
                        // `to`. Each pair is an edge of g, which makes the two at() calls valid.
                        const std::string& next = p + 1 != path.end() ? *(p + 1) : to;
                        found += *p + " -> " + next + " (" + g.at(*p).at(next) + ")\n";
                    }
                    return true;
                }
                if (state[to] == 0 && self(self, to)) return true;
            }
        }
        path.pop_back();
        // Everything reachable from here was searched without finding a ring, so later arrows to
        // it need no second visit.
        state[v] = 2;
        return false;
    };
    // Starts in the map's sorted order, so the same graph gives the same text. The expected
    // strings in the tests rely on this: a ring of a and b is reported from a.
    for (const auto& [v, edges] : g)
        if (state[v] == 0 && visit(visit, v)) break;
    return found;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

TEST(IncludeGraph, SourceTreeHasNoCycleAndNoQtInModels) {
    const Tree t = read_tree(KIT_SOURCE_DIR);
    // the walk found the tree (a wrong root would pass every check below)
    for (const char* f : {"util", "asm", "sim", "sim/ui", "ccomp", "logic/gates", "apps"})
        EXPECT_NE(std::find(t.folders.begin(), t.folders.end(), f), t.folders.end()) << f;
    // Shows that include lines were read too, and not just folders found. count() comes first
    // because at() throws for a missing key.
    EXPECT_TRUE(t.graph.count("sim") && t.graph.at("sim").count("util"));
    // Comparing with an empty string puts the whole ring, with the includes behind it, into the
    // failure message.
    EXPECT_EQ(find_cycle(t.graph), "");
    EXPECT_EQ(find_cycle(t.top), "");
    EXPECT_EQ(joined(t.qt_in_models), "");
}

// Small trees, each with one fault or none, show what the checks see.
TEST(IncludeGraph, FindsCyclesAndQtIncludes) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;  // path -> text; "CMakeLists.txt" marks a library
        const char* cycle;                         // expected find_cycle of the folder graph
        const char* top_cycle;                     // and of the top-level graph
        size_t qt;                                 // Qt includes found in model folders
    };
    // Only the presence of a CMakeLists.txt is tested, so its text does not matter.
    const std::string lib = "# library\n";
    // The expected texts fix the starting folder, the order and the line numbers. In the ring of
    // three, a/ui/z.h begins with an empty line, hence its `:2`. In the Qt case the two Qt lines
    // of m/a.cpp count, while <queue>, the `ui` folder and `apps` do not, which gives 2.
    const Case cases[] = {
        {"one way",
         {{"a/CMakeLists.txt", lib},
          {"b/CMakeLists.txt", lib},
          {"a/x.h", "#pragma once\n"},
          {"b/y.cpp", "#include \"a/x.h\"\n#include <vector>\n"}},
         "",
         "",
         0},
        {"two folders include each other",
         {{"a/CMakeLists.txt", lib},
          {"b/CMakeLists.txt", lib},
          {"a/x.h", "#include \"b/y.h\"\n"},
          {"b/y.h", "  #  include \"a/x.h\"\n"}},
         "a -> b (a/x.h:1 includes b/y.h)\nb -> a (b/y.h:1 includes a/x.h)\n",
         "a -> b (a/x.h:1 includes b/y.h)\nb -> a (b/y.h:1 includes a/x.h)\n",
         0},
        {"a ring of three through a sub-library",
         {{"a/CMakeLists.txt", lib},
          {"a/ui/CMakeLists.txt", lib},
          {"b/CMakeLists.txt", lib},
          {"a/x.h", "#include \"b/y.h\"\n"},
          {"b/y.h", "#include \"a/ui/z.h\"\n"},
          {"a/ui/z.h", "\n#include \"a/x.h\"\n"}},
         "a -> b (a/x.h:1 includes b/y.h)\nb -> a/ui (b/y.h:1 includes a/ui/z.h)\n"
         "a/ui -> a (a/ui/z.h:2 includes a/x.h)\n",
         "a -> b (a/x.h:1 includes b/y.h)\nb -> a (b/y.h:1 includes a/ui/z.h)\n",
         0},
        {"top-level folders only: a model below includes the GUI part of another",
         {{"p/CMakeLists.txt", lib},
          {"p/ui/CMakeLists.txt", lib},
          {"s/CMakeLists.txt", lib},
          {"s/x.h", "#include \"p/y.h\"\n"},
          {"p/ui/w.cpp", "#include \"s/x.h\"\n"}},
         "",
         "p -> s (p/ui/w.cpp:1 includes s/x.h)\ns -> p (s/x.h:1 includes p/y.h)\n",
         0},
        {"Qt in a model folder, a ui folder and apps",
         {{"m/CMakeLists.txt", lib},
          {"m/ui/CMakeLists.txt", lib},
          {"apps/CMakeLists.txt", lib},
          {"m/a.cpp", "#include <QString>\n#include <Qsci/qsciscintilla.h>\n#include <queue>\n"},
          {"m/ui/b.cpp", "#include <QWidget>\n"},
          {"apps/main.cpp", "#include <QApplication>\n"}},
         "",
         "",
         2},
        {"tests, build trees and hidden folders are not read",
         {{"m/CMakeLists.txt", lib},
          {"tests/m/CMakeLists.txt", lib},
          {"tests/m/t.cpp", "#include <QWidget>\n#include \"m/a.h\"\n"},
          {"build/CMakeCache.txt", ""},
          {"build/gen/CMakeLists.txt", lib},
          {"build/gen/g.cpp", "#include <QObject>\n"},
          {".git/CMakeLists.txt", lib},
          {".git/h.cpp", "#include <QObject>\n"},
          {"m/a.h", "#pragma once\n"}},
         "",
         "",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so files of one case cannot add arrows to the next.
        kit::testing::TempDir dir("kit_layers");
        for (const auto& [path, text] : c.files) kit::testing::write_file(dir.path() / path, text);
        const Tree t = read_tree(dir.path());
        EXPECT_EQ(find_cycle(t.graph), c.cycle);
        EXPECT_EQ(find_cycle(t.top), c.top_cycle);
        EXPECT_EQ(t.qt_in_models.size(), c.qt) << joined(t.qt_in_models);
    }
}

}  // namespace
