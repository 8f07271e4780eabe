/*
 * Finds the files a source depends on by following its include and use lines, and writes them
 * either as makefile continuation lines or as plain text. prj_write_dependencies and
 * dependency_text split the source path and start prj_depscan_file with a new Scan. That method
 * opens a file, passes its lines to the two line parsers and calls itself for the names they find.
 * The Scan is shared by the whole recursion, so a file is listed once per source.
 */
#include "cide/depscan.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "cide/project.h"
#include "ide/file_types.h"
#include "util/data_dir.h"
#include "util/input_file.h"
#include "util/path.h"
#include "util/txt.h"

namespace cide {

namespace {

// Control characters count too, so a CR or LF ends a word; compared as a signed value, so does a
// byte from 0x80 up.
bool blank(char c) { return static_cast<signed char>(c) <= 0x20; }

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    char last = dir.back();
    return last == '/' || last == '\\' ? dir + name : dir + "/" + name;
}

}  // namespace

// Comments are blanked out first, so an include followed by a comment still counts; the
// directive must then be the first thing on the line.
std::optional<std::string> prj_depscan_c_include(std::string_view line, int& comment_open) {
    std::string code;
    size_t i = 0;
    while (i < line.size()) {
        if (comment_open) {
            // Still inside a comment, perhaps from an earlier line: the text up to the end mark is
            // dropped and one space stands for the comment. Without an end mark the line names
            // nothing and the state stays open for the next line.
            size_t e = line.find("*/", i);
            if (e == std::string_view::npos) return std::nullopt;
            comment_open = 0;
            code += ' ';
            i = e + 2;
            continue;
        }
        if (line.compare(i, 2, "/*") == 0) {
            comment_open = 1;
            i += 2;
            continue;
        }
        if (line.compare(i, 2, "//") == 0) break;
        code += line[i++];
    }
    size_t p = 0;
    while (p < code.size() && (code[p] == ' ' || code[p] == '\t')) ++p;
    if (p >= code.size() || code[p] != '#') return std::nullopt;
    ++p;
    while (p < code.size() && (code[p] == ' ' || code[p] == '\t')) ++p;
    if (code.compare(p, 7, "include") != 0) return std::nullopt;
    size_t q = code.find_first_of("\"<\n", p + 7);
    // An include without a quoted or bracketed name, such as one through a macro, gives an empty
    // string, which the scanner skips.
    if (q == std::string::npos || code[q] == '\n') return std::string();
    size_t e = code.find_first_of(code[q] == '"' ? "\"\n" : ">\n", q + 1);
    if (e == std::string::npos || code[e] == '\n') return std::string();
    return code.substr(q + 1, e - q - 1);
}

std::optional<std::string> prj_depscan_asm_use(std::string_view line) {
    if (line.empty() || line[0] == '*' || line[0] == '\n' || line[0] == '\r') return std::nullopt;
    size_t i = 0;
    while (i < line.size() && blank(line[i])) ++i;
    if (i + 3 > line.size() || !kit::txt_equal_nocase(line.substr(i, 3), "use"))
        return std::nullopt;
    i += 3;
    if (i >= line.size() || !blank(line[i])) return std::nullopt;
    while (i < line.size() && blank(line[i])) ++i;
    size_t e = i;
    while (e < line.size() && !blank(line[e])) ++e;
    if (e == i) return std::nullopt;
    // Quotes around the name stay on here; prj_depscan_file removes them.
    return std::string(line.substr(i, e - i));
}

struct Project::Scan {
    std::vector<std::string> seen;
    int comment = 0;
    bool enabled = true;
    bool was_seen(const std::string& p) const {
        for (const auto& s : seen)
            if (kit::txt_equal_nocase(s, p)) return true;
        return false;
    }
};

const char* Project::prj_std_include_dir() {
    if (!active().std_include_path || program_dir.empty()) return nullptr;
    std_include_ = kit::kit_data_dir(program_dir) + "/include";
    // The pointer is into std_include_ and holds only until a later call assigns it again.
    return std_include_.c_str();
}

void Project::prj_depscan_file(const std::string& name, const std::string& dir, FILE* f,
                               std::string* text, int selector, Scan& scan, int depth) {
    int kind = ide::ide_doc_type(name);
    if (kind == ide::kDocText)
        out_.printf("Warning: File '%s' is not recognised, scanner assumes C-style\n",
                    name.c_str());
    std::string path = path_canonical_fwd(join(dir, name));
    FILE* in = kit::open_input(path);
    if (!in) {
        if (const char* std_dir = prj_std_include_dir()) {
            path = path_canonical_fwd(join(std_dir, name));
            in = kit::open_input(path);
            // Without a text to fill, the output is a makefile, and a header from the standard
            // folder is neither listed nor scanned.
            if (in && !text) {
                std::fclose(in);
                return;
            }
        }
    }
    if (!in) {
        const ProjectConfig& c = selector ? debug : final_cfg;
        int id = config_list(c, kOptInclude);
        for (const auto& inc : list_items(id)) {
            if (inc.empty()) continue;
            std::string cand =
                inc[0] == '/' ? join(inc, name) : join(project_dir_ + "/" + inc, name);
            path = path_canonical_fwd(cand);
            in = kit::open_input(path);
            if (in) break;
            // A name that starts with a dot is tried in the first non-empty include folder and in
            // no other.
            if (name[0] == '.') break;
        }
    }
    if (!in || name.empty()) {
        if (in) std::fclose(in);
        return;
    }
    // The resolved path is compared, ignoring case, so files that include each other end the
    // recursion here.
    if (scan.was_seen(path)) {
        std::fclose(in);
        return;
    }
    scan.seen.push_back(path);
    // In the makefile each path comes after a backslash and newline that continue the rule's line;
    // prj_write_dependencies ends that line.
    if (text)
        *text += "'" + path + "'\n";
    else
        std::fprintf(f, "\\\n\t\"%s\"", prj_make_escape(path).c_str());
    // Nested includes are looked up beside the file that includes them.
    const std::string here = kit::path_dir_name(path);
    std::string buf;
    // a line holds a whole include path, as long as the system allows
    while (scan.enabled && kit::read_physical_line(in, buf, kit::kPathMax + 64)) {
        std::string_view line(buf);
        std::optional<std::string> found;
        // An assembly line that is no use directive may still be a C include.
        if (kind == ide::kDocAsm) found = prj_depscan_asm_use(line);
        if (!found) found = prj_depscan_c_include(line, scan.comment);
        if (!found || found->empty()) continue;
        std::string n = *found;
        if (n[0] == '"') {
            size_t e = n.find('"', 1);
            n = n.substr(1, e == std::string::npos ? std::string::npos : e - 1);
        }
        std::replace(n.begin(), n.end(), '\\', '/');
        if (n.empty()) continue;
        // Every level keeps its own file open, so the depth limit also bounds the number of open
        // files.
        if (depth < 200) prj_depscan_file(n, here, f, text, selector, scan, depth + 1);
    }
    std::fclose(in);
}

void Project::prj_write_dependencies(const std::string& source, FILE* f, int selector) {
    std::string path = path_canonical_fwd(source[0] == '/' ? source : project_dir_ + "/" + source);
    std::string dir = kit::path_dir_name(path);
    // For /p/src/a.c the folder is /p/src, six characters, and the name starts at 7. The root
    // folder already ends in its slash, so there the name starts at 1.
    std::string name = path.substr(dir.empty() ? 0 : dir.size() + (dir == "/" ? 0 : 1));
    if (name.size() > 63) name.resize(63);
    Scan scan;
    prj_depscan_file(name, dir, f, nullptr, selector, scan, 0);
    std::fprintf(f, "\n");
}

std::string Project::dependency_text(const std::string& source, int selector) {
    std::string path = path_canonical_fwd(source[0] == '/' ? source : project_dir_ + "/" + source);
    std::string dir = kit::path_dir_name(path);
    std::string name = path.substr(dir.empty() ? 0 : dir.size() + (dir == "/" ? 0 : 1));
    if (name.size() > 63) name.resize(63);
    Scan scan;
    std::string text;
    prj_depscan_file(name, dir, nullptr, &text, selector, scan, 0);
    return text;
}

}  // namespace cide
