/*
 * Holds the state of an open workspace and its active project and applies the rules for changing
 * it. The project path has to be set first, because relative file names, the simulator setup, the
 * target path and the output folders are all worked out from the project directory. Plain settings
 * live in the ProjectConfig records, while includes, defines and libraries live in rows of one
 * shared list table, chosen by configuration and option kind. The project's files are another row
 * of that table, with an index of counts beside it that has to change in step. Bad input is mostly
 * reported in a message box and leaves the stored state as it was.
 */
#include "cide/project.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "ide/file_types.h"
#include "util/atomic_file.h"
#include "util/data_dir.h"
#include "util/path.h"
#include "util/txt.h"

namespace cide {

namespace fs = std::filesystem;

namespace {

std::string fwd(std::string_view s) {
    std::string r(s);
    std::replace(r.begin(), r.end(), '\\', '/');
    return r;
}

std::string stem(std::string_view p) { return kit::path_strip_ext(kit::path_file_name(p)); }

// The limit counts a terminating zero, so the result has at most limit - 1 bytes: with a limit of
// 128, a text of 128 bytes or more becomes 127. The limit must be above zero, as limit - 1 would
// otherwise wrap.
std::string cut(std::string s, size_t limit) {
    if (s.size() >= limit) s.resize(limit - 1);
    return s;
}

// stat follows symbolic links, so a link to a directory counts as one. A path that is missing or
// can't be examined gives false.
bool is_dir(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// An unknown type still gives a printable text, so prj_set_active_config can build a path from it
// without a null test.
const char* prj_type_extension(int type) {
    switch (type) {
        case kExecutable:
            return "s19";
        case kLinkedObject:
            return "o12";
        case kLibrary:
            return "e12";
        default:
            return "???";
    }
}

int prj_is_object_source(std::string_view path) {
    return ide::ide_ext_equals(path, "s12") || ide::ide_ext_equals(path, "asm") ||
           ide::ide_ext_equals(path, "c");
}

int prj_is_source_file(std::string_view path) {
    int t = ide::ide_doc_type(path);
    return t == ide::kDocAsm || t == ide::kDocC;
}

// Looks at the file name up to its first '.', so "my-prj.m12" is judged by "my-prj", and ".m12"
// fails because nothing is left before the dot.
int prj_name_is_valid(std::string_view path) {
    std::string f = kit::path_file_name(path);
    size_t dot = f.find('.');
    std::string base = f.substr(0, dot);
    if (base.empty()) return 0;
    // The cast matters: isalnum is undefined for negative values, which a plain char holds for
    // bytes above 0x7F where char is signed.
    for (char c : base)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return 0;
    return 1;
}

std::string path_canonical_fwd(std::string_view path) {
    if (path.empty()) return {};
    std::string r = kit::path_canonical_string(path);
    // Drops a trailing '/', but leaves the root "/" whole, since removing it there would give an
    // empty path.
    if (r.size() > 1 && r.back() == '/') r.pop_back();
    return r;
}

// The directory is put in front even of an absolute name, which is why prj_add_file and
// prj_workspace_add_project test for a leading '/' before they call this.
std::string path_join_canonical(std::string_view dir, std::string_view name) {
    if (dir.empty()) return path_canonical_fwd(name);
    return path_canonical_fwd(std::string(dir) + "/" + std::string(name));
}

// For "/w/foo.m12" the directory's own name is "w", not "foo", so the result is "/w/foo/foo.m12".
// Choosing "/w/foo/foo.m12" gives the same path back, without a second "foo" folder.
std::string prj_new_project_makefile(std::string_view chosen) {
    const std::string abs = path_canonical_fwd(chosen);
    const std::string dir = kit::path_dir_name(abs);
    const std::string base = kit::path_strip_ext(kit::path_file_name(abs));
    if (kit::path_compare(kit::path_file_name(dir).c_str(), base.c_str()) == 0)
        return path_join_canonical(dir, base + ".m12");
    return path_join_canonical(dir, base + "/" + base + ".m12");
}

std::string path_make_relative(std::string_view from_dir, std::string_view path) {
    // The canonical form serves just for the tests; a path that fails them is returned exactly as
    // it was given.
    std::string p = path_canonical_fwd(path);
    if (from_dir.empty() || p.empty() || p[0] != '/') return std::string(path);
    return kit::path_relative_string(std::string(from_dir), std::string(path));
}

// Both references are kept for the life of the object, so the sink and the dialogs must outlive
// it.
Project::Project(kit::MessageSink& out, plat::Dialogs& dialogs) : out_(out), dialogs_(dialogs) {}

bool prj_has_control_char(std::string_view name) {
    return std::any_of(name.begin(), name.end(), [](char c) {
        // Without the cast, bytes of 0x80 and up, as in UTF-8 names, would be negative where char
        // is signed and would pass for control characters.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// Works byte by byte: 0x1B comes out as the four characters \x1B, while bytes from 0x80 up pass
// through, so UTF-8 text stays readable.
std::string prj_shown_name(std::string_view name) {
    std::string out;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (u < 0x20 || u == 0x7F)
            out += kit::format("\\x%02X", u);
        else
            out += c;
    }
    return out;
}

// Gathers names from files, both configurations, open documents and the external make settings,
// and stops at the first with a line end. The template's values are not looked at. An empty result
// means that no such name was found.
std::string Project::prj_unwritable_name() {
    // What the makefile reader reads back never holds a line end; a name given since may.
    auto breaks_line = [](std::string_view n) {
        return n.find_first_of("\r\n") != std::string_view::npos;
    };
    for (const ProjectFileEntry* e : files())
        for (const std::string* n : {&e->path, &e->custom_options})
            if (breaks_line(*n)) return *n;
    for (ProjectConfig* c : {&debug, &final_cfg}) {
        for (const std::string* n :
             {&c->target_name, &c->object_dir, &c->target_dir, &c->startup_object, &c->asm_options,
              &c->compiler_options, &c->linker_options})
            if (breaks_line(*n)) return *n;
        for (OptionKind k :
             {kOptInclude, kOptLibrary, kOptLibraryPath, kOptDefine, kOptAsmDefine, kOptUndefine})
            for (const std::string& n : list_items(config_list(*c, k)))
                if (breaks_line(n)) return n;
    }
    // The hook is asked just while closing, the time when the document lines are written, and it
    // may be unset.
    if (closing && open_project_documents)
        for (const std::string& d : open_project_documents())
            if (breaks_line(d)) return d;
    // These getters give null for a value that is not set or is held back, so null is skipped
    // before a string_view is made from it.
    for (const char* n : {prj_simulator_setup_rel(), prj_extmake_file(), prj_extmake_params()})
        if (n != nullptr && breaks_line(n)) return n;
    if (breaks_line(program_dir)) return program_dir;
    return {};
}

void Project::error_box(const std::string& text) {
    dialogs_.message_box("Error", text, plat::BoxIcon::Error, plat::BoxButtons::Ok);
}

void Project::warning_box(const std::string& text) {
    dialogs_.message_box("Warning", text, plat::BoxIcon::Warning, plat::BoxButtons::Ok);
}

// ---- paths

namespace {

// A file's path, its directory and its name without the part from the last '.'; NULL empties
// the three. Gives whether a path was stored.
bool set_file_paths(const char* file, std::string& path, std::string& dir, std::string& name) {
    if (!file) {
        path.clear();
        dir.clear();
        name.clear();
        return false;
    }
    path = fwd(file);
    dir = kit::path_dir_name(path);
    name = stem(path);
    return true;
}

}  // namespace

void Project::prj_set_project_path(const char* makefile) {
    set_file_paths(makefile, makefile_, project_dir_, project_name_);
}

void Project::prj_set_workspace_path(const char* file) {
    // The recent-files hook runs only when a path was stored, so clearing the workspace with null
    // adds no entry.
    if (set_file_paths(file, ws_file_, ws_dir_, ws_name_) && mru_add) mru_add(ws_file_);
}

// Stores the setup file both relative to the project directory and absolute. With project "/p" and
// file "/p/sim/a.cfg", the directory becomes "./sim", the relative form "./sim/a.cfg" and the
// absolute form "/p/sim/a.cfg". The project path must be set before this, and a later change of it
// does not update either form.
void Project::prj_set_simulator_setup(const char* path) {
    if (!path) {
        sim_rel_.clear();
        sim_abs_.clear();
        return;
    }
    std::string p = fwd(path);
    std::string dir = kit::path_dir_name(p);
    std::string rel = dir.empty() ? std::string() : path_make_relative(project_dir_, dir);
    // A bare file name has no directory part, so it is kept alone instead of getting a '/' in
    // front, which would make it absolute.
    sim_rel_ = rel.empty() ? kit::path_file_name(p) : rel + "/" + kit::path_file_name(p);
    sim_abs_ = project_dir_.empty() ? sim_rel_ : path_join_canonical(project_dir_, sim_rel_);
}

// A value starting with a space reads as null, while an empty one reads as an empty string;
// callers have to handle both. The pointer is into the stored string and lasts until that changes.
const char* Project::prj_extmake_file() const {
    return !extmake_file_.empty() && extmake_file_[0] == ' ' ? nullptr : extmake_file_.c_str();
}
const char* Project::prj_extmake_params() const {
    return !extmake_params_.empty() && extmake_params_[0] == ' ' ? nullptr
                                                                 : extmake_params_.c_str();
}
// Null and empty are ignored, so this can replace the stored value but not clear it.
void Project::prj_set_extmake_file(const char* v) {
    if (v && *v) extmake_file_ = std::string(v).substr(0, kit::kPathMax - 1);
}
void Project::prj_set_extmake_params(const char* v) {
    if (v && *v) extmake_params_ = std::string(v).substr(0, 31);
}

// ---- configurations

int Project::section_lists(const ProjectConfig& c) const {
    // The record is recognised by its address, not its contents: a copy of debug gives 0. So does
    // templ, whose two halves are reached through template_list instead.
    if (&c == &debug) return kListDebugFirst;
    if (&c == &final_cfg) return kListFinalFirst;
    return 0;
}

int Project::config_list(const ProjectConfig& c, OptionKind k) const {
    // Rows of a configuration are consecutive, one for each option kind, so the kind is an offset
    // from the first row. Zero stays zero and marks an unknown record.
    int first = section_lists(c);
    return first ? first + k : 0;
}

int Project::template_list(int half, OptionKind k) const {
    return (half == kFinal ? kListTemplateFinalFirst : kListTemplateDebugFirst) + k;
}

std::vector<std::string> Project::list_items(int id) { return klist_strings(lists, id); }

// Starts a walk that prj_config_next goes on with. The cursor belongs to the list row, so two
// walks over the same option list disturb each other; list_items gives copies when that matters.
// Null means the end of the list, or an unknown record after a warning.
const char* Project::prj_config_first(const ProjectConfig& c, OptionKind k) {
    int id = config_list(c, k);
    if (!id) {
        warning_box("Invalid Config descriptor");
        return nullptr;
    }
    kit::klist_rewind(lists, id);
    return static_cast<const char*>(kit::klist_next(lists, id));
}

const char* Project::prj_config_next(const ProjectConfig& c, OptionKind k) {
    int id = config_list(c, k);
    if (!id) {
        warning_box("Invalid Config descriptor");
        return nullptr;
    }
    return static_cast<const char*>(kit::klist_next(lists, id));
}

void Project::prj_config_add(ProjectConfig& c, OptionKind k, std::string_view text) {
    int id = config_list(c, k);
    if (!id) {
        // A string_view need not end in a zero, so its length is passed along with the pointer.
        warning_box(kit::format("Unidentified configuration for '%.*s'",
                                static_cast<int>(text.size()), text.data()));
        return;
    }
    std::string t(text);
    // Only directory options are treated as paths; defines and library names are stored as given.
    if (k == kOptInclude || k == kOptLibraryPath) {
        if (!kit::path_fits(t.size())) {
            t.resize(kit::kPathMax - 1);
            warning_box("Include dir path may be truncated '" + t + "'");
        }
        // A path starting with '.' keeps its relative form; others are made canonical, so two
        // spellings of one directory meet as the same text in the unique add below.
        if (!t.empty() && t[0] != '.') t = path_canonical_fwd(t);
    }
    kit::klist_add_unique(lists, id, t.c_str());
}

// Empties the text fields and the startup switch. The name, type, kind and include and library
// path switches stay, as do the option lists, which live outside the record and are freed
// separately.
void Project::prj_config_clear(ProjectConfig& c) {
    c.target_name.clear();
    c.object_dir.clear();
    c.target_dir.clear();
    c.asm_options.clear();
    c.compiler_options.clear();
    c.linker_options.clear();
    c.startup_object.clear();
    c.use_startup = 0;
}

namespace {

// Steps 4-6 of the defaults for one configuration's values.
void defaults_for(ProjectConfig& c, bool is_debug, int type, kit::KeyedListTable& lists,
                  int first) {
    c.asm_options = is_debug ? "-g -e" : "-e";
    kit::klist_free(lists, first + kOptAsmDefine);
    if (is_debug) kit::klist_add_unique(lists, first + kOptAsmDefine, "_DEBUG");
    c.std_include_path = 1;
    c.compiler_options = is_debug ? "-g -w4 -O" : "-w4 -O";
    kit::klist_free(lists, first + kOptInclude);
    kit::klist_free(lists, first + kOptUndefine);
    kit::klist_free(lists, first + kOptDefine);
    if (is_debug) kit::klist_add_unique(lists, first + kOptDefine, "_DEBUG");
    c.std_library_path = 1;
    c.output_type = 6;
    kit::klist_free(lists, first + kOptLibrary);
    kit::klist_free(lists, first + kOptLibraryPath);
    switch (type) {
        case kExecutable:
            // The startup object is left as it was here, whereas the other types clear it.
            c.use_startup = 1;
            c.linker_options = is_debug ? "-g -i default.lsc" : "-i default.lsc";
            static constexpr const char* kDebugLibs[] = {"libcd.e12", "libed.e12", "librtkd.e12"};
            static constexpr const char* kFinalLibs[] = {"libc.e12", "libe.e12", "librtk.e12"};
            for (const char* l : is_debug ? kDebugLibs : kFinalLibs)
                kit::klist_add_unique(lists, first + kOptLibrary, l);
            break;
        case kLinkedObject:
            c.use_startup = 0;
            c.linker_options = is_debug ? "-g -i default.lsc" : "-i default.lsc";
            c.startup_object.clear();
            break;
        default:
            c.use_startup = 0;
            c.linker_options = is_debug ? "-g -Ac" : "-Ac";
            c.startup_object.clear();
            break;
    }
}

}  // namespace

// Project "foo" gets the targets "foo_Debug" and "foo_Final", so the project path must be set
// before this call. Lists of both configurations and of both template halves are replaced.
void Project::prj_config_init_defaults(int type) {
    for (ProjectConfig* c : {&templ, &debug, &final_cfg}) {
        c->type = type;
        c->output_type = 6;
    }
    templ.target_name = project_name_ + "_Debug";
    debug.target_name = project_name_ + "_Debug";
    final_cfg.target_name = project_name_ + "_Final";
    debug.kind = kDebug;
    debug.object_dir = debug.target_dir = "debug";
    final_cfg.kind = kFinal;
    final_cfg.object_dir = final_cfg.target_dir = "final";
    templ.kind = kDebug;
    templ.object_dir = templ.target_dir = "debug";
    defaults_for(debug, true, type, lists, kListDebugFirst);
    defaults_for(final_cfg, false, type, lists, kListFinalFirst);
    // The template is filled twice: each call fills its own half of the lists, but both write the
    // same record. The Debug call must come last, so that the plain options match the Debug kind
    // set above.
    defaults_for(templ, false, type, lists, kListTemplateFinalFirst);
    defaults_for(templ, true, type, lists, kListTemplateDebugFirst);
}

// Besides the record, lists are copied when the template is on one side. Between debug and
// final_cfg directly, only the record is copied and their lists stay as they are.
void Project::prj_config_copy(ProjectConfig& dst, const ProjectConfig& src) {
    std::string name = std::move(dst.name);  // every field but the name
    dst = src;
    dst.name = std::move(name);
    if (&src == &templ) {
        // The rows are chosen by the kind of the template, not by which record dst is. The record
        // copy has also given dst that kind, so the two should already agree when this is called.
        int to = src.kind == kFinal ? kListFinalFirst : kListDebugFirst;
        int from = src.kind == kFinal ? kListTemplateFinalFirst : kListTemplateDebugFirst;
        for (int k = 0; k < 6; ++k) {
            kit::klist_free(lists, to + k);
            for (auto& s : list_items(from + k)) {
                bool dir = k == kOptInclude || k == kOptLibraryPath;
                kit::klist_add_unique(
                    lists, to + k,
                    (dir && !s.empty() && s[0] != '.' ? path_canonical_fwd(s) : s).c_str());
            }
        }
    } else if (&dst == &templ) {
        // Both template halves are emptied, but only the one matching the source's kind is filled
        // again.
        for (int id = kListTemplateDebugFirst; id < kListModules; ++id) kit::klist_free(lists, id);
        int from = src.kind == kDebug ? kListDebugFirst : kListFinalFirst;
        int to = src.kind == kDebug ? kListTemplateDebugFirst : kListTemplateFinalFirst;
        for (int k = 0; k < 6; ++k)
            for (auto& s : list_items(from + k)) kit::klist_add_unique(lists, to + k, s.c_str());
    }
}

// Any kind other than kFinal selects debug through active(). The target path is computed once
// here, so later changes to the target name, directory or type show in it only after another call.
// An executable "foo_Debug" in "debug" under "/p" gives "/p/debug/foo_Debug.s19".
void Project::prj_set_active_config(int kind) {
    active_ = kind;
    ProjectConfig& c = active();
    target_path_ = path_canonical_fwd(project_dir_ + "/" + c.target_dir + "/" + c.target_name +
                                      "." + prj_type_extension(c.type));
}

// ---- files

ProjectFileEntry* Project::prj_add_file_entry(const std::string& path, const std::string& options,
                                              int flags) {
    if (path.empty()) return nullptr;
    // Removal lowers a count to zero but leaves its key in the map, so finding the key is not
    // enough.
    if (auto it = file_index_.exact.find(path); it != file_index_.exact.end() && it->second > 0)
        return nullptr;
    auto e = std::make_unique<ProjectFileEntry>();
    e->path = cut(path, ProjectFileEntry::kPath);
    e->custom_options = cut(options, ProjectFileEntry::kOptions);
    e->flags = flags;
    kit::KeyedListNode* node = kit::klist_append(lists, kListFiles);
    file_index_change(*e, 1);
    // The entry stays owned by the unique_ptr until the list node exists to take it over.
    node->data = e.release();
    return static_cast<ProjectFileEntry*>(node->data);
}

// Everything is tested before anything is stored, so a refusal leaves the project unchanged.
// Returns 1 when added and 0 after a refusal.
int Project::prj_add_file(const std::string& path_in, const std::string& options, int flags) {
    std::string path = fwd(path_in);
    if (path.empty()) return 0;
    if (prj_has_control_char(path)) {
        error_box("File '" + prj_shown_name(path_in) +
                  "' can't be added to the project, its name holds a control character");
        return 0;
    }
    if (options.find_first_of("\r\n") != std::string::npos) {
        error_box("File '" + path_in +
                  "' can't be added to the project, its options hold a line end");
        return 0;
    }
    std::string abs = path[0] == '/' ? path : path_join_canonical(project_dir_, path);
    // Tested on the joined path, since a short relative name can still be too long below the
    // project directory, and prj_add_file_entry would cut it to a different name.
    if (!kit::path_fits(abs.size())) {
        error_box("File '" + abs + "' can't be added to the project, its path is too long");
        return 0;
    }
    int in = prj_file_in_project(abs);
    // With "main.c" in the project, "main.asm" is refused here, because both would build
    // "main.o12". Adding the same object source twice also ends here, not in the case below.
    if (in == 1) {
        error_box("File '" + abs +
                  "' can't be added to the project since it would introduce a multiply defined "
                  "object module");
        return 0;
    }
    if (in == 2) {
        error_box("File '" + path_in + "' is already in the project");
        return 0;
    }
    ProjectFileEntry* e = prj_add_file_entry(abs, options, flags);
    if (!e) return 0;
    e->relative_dir = path_make_relative(project_dir_, kit::path_dir_name(abs));
    e->file_name = kit::path_file_name(abs);
    return 1;
}

int Project::prj_remove_file(const std::string& path) {
    std::string p = path_canonical_fwd(path);
    // files() is a snapshot and the loop ends at the removal, so taking the entry out of the list
    // does not upset the walk.
    for (ProjectFileEntry* e : files())
        if (kit::txt_equal_nocase(path_canonical_fwd(e->path), p)) {
            prj_remove_file_entry(e);
            return 1;
        }
    return 0;
}

void Project::prj_remove_file_entry(ProjectFileEntry* e) {
    // The index reads the entry's path, so it is updated before the list lets go of the entry.
    file_index_change(*e, -1);
    kit::klist_remove(lists, kListFiles, e);
}

// Directories are ignored, so when two files share a name, the first in list order is returned.
ProjectFileEntry* Project::prj_find_file_by_name(std::string_view name) {
    for (ProjectFileEntry* e : files())
        if (kit::txt_equal_nocase(kit::path_file_name(e->path), name)) return e;
    return nullptr;
}

// Only letter case is ignored: the path is not made canonical, so "/p/./a.h" does not find
// "/p/a.h".
ProjectFileEntry* Project::prj_find_file_by_path(std::string_view path) {
    for (ProjectFileEntry* e : files())
        if (kit::txt_equal_nocase(e->path, path)) return e;
    return nullptr;
}

// Gives 1 when an object source would share its object name with a file of the project, 2 when
// another kind of file is already present by path, and 0 otherwise. A 1 does not prove that this
// very path is listed.
int Project::prj_file_in_project(std::string_view path) {
    auto counted = [](const std::unordered_map<std::string, int>& m, const std::string& key) {
        auto it = m.find(key);
        return it != m.end() && it->second > 0;
    };
    if (prj_is_object_source(path))
        return counted(file_index_.stem, kit::txt_fold_case(prj_object_name(path))) ? 1 : 0;
    return counted(file_index_.path, kit::txt_fold_case(fwd(path))) ? 2 : 0;
}

// Counts are kept instead of plain sets because prj_add_file_entry allows two entries with the
// same folded path or object name; removing one must leave the other counted. An entry's path must
// not change while it is listed, or the removal would lower the wrong keys.
void Project::file_index_change(const ProjectFileEntry& e, int delta) {
    file_index_.exact[e.path] += delta;
    file_index_.path[kit::txt_fold_case(fwd(e.path))] += delta;
    if (prj_is_object_source(e.path))
        file_index_.stem[kit::txt_fold_case(prj_object_name(e.path))] += delta;
}

ProjectFileEntry* Project::prj_find_linker_script() {
    for (ProjectFileEntry* e : files())
        if (ide::ide_ext_equals(e->path, "lsc")) return e;
    return nullptr;
}

std::string Project::prj_object_name(std::string_view path) {
    std::string f = kit::path_file_name(path);
    // Cuts at the first '.', unlike the project name, which is cut at the last: "a.b.c" becomes
    // "a.o12".
    return f.substr(0, f.find('.')) + ".o12";
}

std::string Project::startup_file() const {
    if (program_dir.empty()) return {};
    std::string data = kit::kit_data_dir(path_canonical_fwd(program_dir));
    if (data.empty()) return {};
    return data + "/src/startup/vek12/_startup.s12";
}

// Does nothing when the startup source can't be located or already is in the wanted state. Values
// of use other than 0 and 1 change nothing.
void Project::prj_set_startup_file(int use) {
    std::string s = startup_file();
    if (s.empty()) return;
    int in = prj_file_in_project(s);
    if (in != 0 && use == 0) {
        if (!prj_remove_file(s)) {
            // the clash was another file of the same stem; the startup source itself is absent
        }
    } else if (in == 0 && use == 1) {
        prj_add_file(s, "", 1);
    }
}

// ---- workspace projects

int Project::prj_workspace_add_project(const std::string& makefile_in) {
    std::string mf = fwd(makefile_in);
    if (mf.empty()) return 0;
    if (prj_has_control_char(mf)) {
        error_box("Project '" + prj_shown_name(makefile_in) +
                  "' can't be added to the workspace, its name holds a control character");
        return 0;
    }
    std::string abs = mf[0] == '/' ? path_canonical_fwd(mf) : path_join_canonical(ws_dir_, mf);
    // Compares the full path with letter case, so projects of the same name in different folders
    // can both be listed.
    if (prj_workspace_find_by_path(abs)) {
        error_box("This project is already in the workspace");
        return 0;
    }
    WorkspaceProject w;
    std::string f = kit::path_file_name(abs);
    w.name = f.substr(0, f.find('.'));
    w.makefile = abs;
    w.relative_dir = path_make_relative(ws_dir_, kit::path_dir_name(abs));
    ws_projects_.push_back(std::move(w));
    return 1;
}

// Removes the first project of that name. Pointers from the find methods are into the vector, so
// adding or removing a project can make them invalid.
int Project::prj_workspace_remove_project(const std::string& name) {
    for (size_t i = 0; i < ws_projects_.size(); ++i)
        if (ws_projects_[i].name == name) {
            ws_projects_.erase(ws_projects_.begin() + static_cast<long>(i));
            return 1;
        }
    error_box("Strange???, this project is not recorded");
    return 0;
}

WorkspaceProject* Project::prj_workspace_find_by_path(std::string_view p) {
    for (auto& w : ws_projects_)
        if (w.makefile == p) return &w;
    return nullptr;
}

WorkspaceProject* Project::prj_workspace_find_by_name(std::string_view n) {
    for (auto& w : ws_projects_)
        if (w.name == n) return &w;
    return nullptr;
}

// The pointer is into the stored project and lasts only while the workspace list is unchanged; an
// unknown name gives null.
const char* Project::prj_workspace_project_dir(std::string_view name) {
    WorkspaceProject* w = prj_workspace_find_by_name(name);
    return w ? w->relative_dir.c_str() : nullptr;
}

// ---- directories

int Project::prj_create_output_dirs() {
    if (!is_dir(project_dir_)) {
        error_box("Can not set directory '" + project_dir_ + "'");
        return 1;
    }
    auto writable = [&](const std::string& dir) {
        if (kit::folder_writable(dir)) return true;
        error_box(
            kit::format("The folder '%s' can't be written: %s", dir.c_str(), std::strerror(errno)));
        return false;
    };
    if (!writable(project_dir_)) return 1;
    if (debug.object_dir.empty() || final_cfg.object_dir.empty()) {
        error_box("No object directory specified");
        return 1;
    }
    if (debug.target_dir.empty() || final_cfg.target_dir.empty()) {
        error_box("No target directory specified");
        return 1;
    }
    auto ensure = [&](const std::string& d, const char* what) {
        std::string p = fwd(d);
        // Relative settings are taken from the project directory, not from the folder the process
        // runs in.
        if (p.empty() || p[0] != '/') p = project_dir_ + "/" + p;
        if (is_dir(p)) return writable(p);
        std::error_code ec;
        fs::create_directories(p, ec);
        // Success is judged by whether the folder now exists; the error code is passed so that a
        // failure does not throw.
        if (is_dir(p)) return writable(p);
        error_box(std::string("Can not create ") + what + " directory '" + d + "'");
        return false;
    };
    // When both are ".", the folder is the project directory, already tested above. If one
    // differs, both go through ensure, where "." resolves to the existing project directory.
    if (!(debug.object_dir == "." && final_cfg.object_dir == ".")) {
        if (!ensure(debug.object_dir, "object") || !ensure(final_cfg.object_dir, "object"))
            return 1;
    }
    if (!(debug.target_dir == "." && final_cfg.target_dir == ".")) {
        if (!ensure(debug.target_dir, "target") || !ensure(final_cfg.target_dir, "target"))
            return 1;
    }
    return 0;
}

void Project::prj_enter_object_dir() {
    if (ide_paths) {
        if (ide_paths->dialog_dir.empty()) ide_paths->dialog_dir = project_dir_;
        ide_paths->load_file.clear();  // ide_clear_load_file
    }
    // the folder is passed to what runs there; the process keeps its own
    const std::string obj = fwd(active().object_dir);
    std::string p = !obj.empty() && obj[0] == '/' ? obj : project_dir_ + "/" + obj;
    // The folder is tested at this moment, so if it is created later, this has to be called again
    // before object_dir_path() names it.
    object_dir_path_ = is_dir(p) ? p : project_dir_;
}

// ---- names and dialogs

int Project::check_name(const std::string& path, const char* ext, const char* what) {
    if (!ide::ide_ext_equals(path, ext)) {
        error_box(kit::format("The %s name has wrong extension (should be '%s')", what, ext));
        return 0;
    }
    if (!prj_name_is_valid(path)) {
        error_box(
            kit::format("The %s name contains invalid characters\n'%s': use letters, "
                        "digits, '_' and '-'",
                        what, kit::path_file_name(path).c_str()));
        return 0;
    }
    return 1;
}

int Project::prj_check_workspace_name(const std::string& path) {
    return check_name(path, "w12", "Workspace");
}
int Project::prj_check_project_name(const std::string& path) {
    return check_name(path, "m12", "Project");
}

std::vector<plat::FileFilter> Project::prj_source_filter() {
    return {
        {"Project File (.c,.h,.asm,.s12,.lsc,.o12,.e12)", "*.c;*.h;*.asm;*.s12;*.lsc;*.o12;*.e12"},
        {"Object or Library File (.o12,.e12)", "*.o12;*.e12"},
        {"Any File (*.*)", "*.*"}};
}

std::vector<std::string> Project::prj_choose_libraries() {
    plat::FileDialogRequest r;
    r.kind = plat::FileDialogRequest::Open;
    r.title = "Add Libraries";
    r.filters = {{"Library File (.e12)", "*.e12"}, {"Any File (*.*)", "*.*"}};
    r.initial_dir = project_dir_;
    r.must_exist = true;
    return dialogs_.file_dialog_files(r);
}

// Fills the parts shared by the open and create dialogs; the caller still has to set the kind, the
// title and the prompts.
plat::FileDialogRequest Project::prj_file_dialog_init() const {
    plat::FileDialogRequest r;
    r.filters = {{"vek12 - workspace (*.w12)", "*.w12"}, {"vek12 - project (*.m12)", "*.m12"}};
    r.default_ext = "w12";
    r.initial_dir = ws_dir_.empty() ? initial_dir : ws_dir_;
    return r;
}

// Records the chosen path without reading the file. Returns 0 on cancel, with the current
// workspace path unchanged.
int Project::prj_open_workspace_dialog() {
    plat::FileDialogRequest r = prj_file_dialog_init();
    r.kind = plat::FileDialogRequest::Open;
    r.title = "Open Workspace";
    r.must_exist = true;
    auto chosen = dialogs_.file_dialog(r);
    if (!chosen) return 0;
    prj_set_workspace_path(chosen->c_str());
    return 1;
}

int Project::prj_create_workspace_dialog() {
    plat::FileDialogRequest r = prj_file_dialog_init();
    r.kind = plat::FileDialogRequest::Save;
    r.title = "Create Workspace";
    r.overwrite_prompt = true;
    auto chosen = dialogs_.file_dialog(r);
    // The name is checked before the path is stored, so a rejected name, like a cancel, returns 0
    // and keeps the current workspace. Nothing is written to disk here.
    if (!chosen || !prj_check_workspace_name(*chosen)) return 0;
    prj_set_workspace_path(chosen->c_str());
    return 1;
}

}  // namespace cide
