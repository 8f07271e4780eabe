/*
 * Holds the logic behind the project and file dialogs, apart from any widgets.
 * ProjectSettingsModel moves data between three places: a stored configuration, the project's
 * working copy `templ`, and the text fields the dialog shows. The show methods fill the fields
 * from `templ`, the read methods parse them back into it, and only select_config and ok copy
 * `templ` to the stored configuration. Lists cross this border as text, joined by prj_join_list
 * and split again by the parsers. The remaining functions carry a file's settings and gather what
 * its properties dialog displays.
 */
#include "cide/ui/dialog_models.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <ctime>

#include "ide/file_types.h"
#include "platform/dialogs.h"
#include "util/path.h"
#include "util/sink.h"

namespace cide {

namespace {

// The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Every character outside a run separates, so "A=1, B" gives "A=1" and "B" with `with_equals`, and
// "A", "1" and "B" without it. A run cannot start with '='.
std::vector<std::string> parse_runs(std::string_view t, bool with_equals) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && !name_char(t[i])) ++i;
        size_t from = i;
        while (i < t.size() && (name_char(t[i]) || (with_equals && t[i] == '='))) ++i;
        if (i > from) out.emplace_back(t.substr(from, i - from));
    }
    return out;
}

std::string cut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

}  // namespace

std::vector<std::string> prj_parse_defines(std::string_view text) { return parse_runs(text, true); }
std::vector<std::string> prj_parse_names(std::string_view text) { return parse_runs(text, false); }

// Items in quotes may hold blanks and commas; an item without quotes ends only at a blank or tab,
// so `"a b" , c,d` gives "a b" and "c,d". Empty quotes give no item.
std::vector<std::string> prj_parse_quoted(std::string_view t) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && (t[i] == ' ' || t[i] == ',' || t[i] == '\t')) ++i;
        if (i >= t.size()) break;
        std::string item;
        if (t[i] == '"') {
            size_t end = t.find('"', i + 1);
            // Without a closing quote the rest of the text is the item.
            if (end == std::string_view::npos) end = t.size();
            item = std::string(t.substr(i + 1, end - i - 1));
            i = end < t.size() ? end + 1 : end;
        } else {
            size_t end = t.find_first_of(" \t", i);
            if (end == std::string_view::npos) end = t.size();
            item = std::string(t.substr(i, end - i));
            i = end;
            // A quote left at the end of an unquoted item is dropped.
            if (!item.empty() && item.back() == '"') item.pop_back();
        }
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

// Stops at the first item that would pass the limit and returns false, with the items before it
// left in `out`. Two quoted items of 600 characters need 602 + 3 + 602 = 1207, over 1019, so only
// the first is kept. The separators are ones that the matching parser skips.
bool prj_join_list(const std::vector<std::string>& items, bool quoted, std::string& out) {
    const size_t limit = quoted ? 1019 : 1022;
    out.clear();
    for (const auto& s : items) {
        std::string piece = quoted ? "\"" + s + "\"" : s;
        std::string sep = out.empty() ? "" : (quoted ? " , " : ",");
        if (out.size() + sep.size() + piece.size() > limit) return false;
        out += sep + piece;
    }
    return true;
}

// ---- PROJECTSETTING

std::string ProjectSettingsModel::title() const {
    const char* kind = p_.templ.type == kExecutable     ? "(Executable)"
                       : p_.templ.type == kLinkedObject ? "(Object)"
                                                        : "(Library)";
    return kit::format("Settings for project '%s' %s", p_.project_name().c_str(), kind);
}

// Edits are made on the working copy, so the stored configuration stays as it was until
// select_config or ok writes it back.
void ProjectSettingsModel::open() {
    p_.prj_config_copy(p_.templ, p_.prj_active_config() == kDebug ? p_.debug : p_.final_cfg);
    shown_ = p_.templ.kind;
    prj_settings_show_all();
}

std::string ProjectSettingsModel::show_list(OptionKind k, bool quoted, const char* what) {
    std::string text;
    // The text keeps only what fitted, and read_list later rebuilds the list from that text, so
    // the user has to be told.
    if (!prj_join_list(p_.list_items(p_.template_list(p_.templ.kind, k)), quoted, text))
        errors.push_back(kit::format("List of %s is exhausted, not all items were saved", what));
    return text;
}

// Replaces the whole list with `items`. With `relative`, a path that starts with '/' is rewritten
// relative to the project folder; while the project has no folder, it is kept as it is.
void ProjectSettingsModel::read_list(OptionKind k, const std::vector<std::string>& items,
                                     bool relative) {
    int id = p_.template_list(p_.templ.kind, k);
    kit::klist_free(p_.lists, id);
    for (const auto& s : items) {
        std::string v = relative && !s.empty() && s[0] == '/' && !p_.project_dir().empty()
                            ? path_make_relative(p_.project_dir(), s)
                            : s;
        kit::klist_add_unique(p_.lists, id, v.c_str());
    }
}

void ProjectSettingsModel::prj_settings_show_asm() {
    asm_options = p_.templ.asm_options;
    asm_defines = show_list(kOptAsmDefine, false, "ASM DEFINES");
}

void ProjectSettingsModel::prj_settings_read_asm() {
    p_.templ.asm_options = cut(asm_options, 127);
    read_list(kOptAsmDefine, prj_parse_defines(asm_defines), false);
}

void ProjectSettingsModel::prj_settings_show_cc() {
    cc_options = p_.templ.compiler_options;
    std_include = p_.templ.std_include_path != 0;
    cc_defines = show_list(kOptDefine, false, "DEFINES");
    cc_undefines = show_list(kOptUndefine, false, "UNDEFINES");
    includes = show_list(kOptInclude, true, "INCLUDES");
}

void ProjectSettingsModel::prj_settings_read_cc() {
    p_.templ.compiler_options = cut(cc_options, 127);
    p_.templ.std_include_path = std_include ? 1 : 0;
    read_list(kOptDefine, prj_parse_defines(cc_defines), false);
    // Undefines are bare names, so '=' separates here, whereas in the defines it belongs to the
    // item.
    read_list(kOptUndefine, prj_parse_names(cc_undefines), false);
    read_list(kOptInclude, prj_parse_quoted(includes), true);
}

void ProjectSettingsModel::prj_settings_show_link() {
    ln_options = p_.templ.linker_options;
    if (link_lists_enabled()) {
        std_libraries = p_.templ.std_library_path != 0;
        libraries = show_list(kOptLibrary, true, "LIBRARIES");
        library_paths = show_list(kOptLibraryPath, true, "LIBRARY PATH");
    } else {
        // disabled controls are never filled
        std_libraries = false;
        libraries.clear();
        library_paths.clear();
    }
}

void ProjectSettingsModel::prj_settings_read_link() {
    p_.templ.linker_options = cut(ln_options, 1023);
    p_.templ.std_library_path = std_libraries ? 1 : 0;
    // Libraries keep the paths they were given; only the library paths are made relative.
    read_list(kOptLibrary, prj_parse_quoted(libraries), false);
    read_list(kOptLibraryPath, prj_parse_quoted(library_paths), true);
}

bool ProjectSettingsModel::browse_libraries() {
    if (!link_lists_enabled()) return true;
    std::vector<std::string> items = prj_parse_quoted(libraries);
    // Files already listed, compared as exact text, are not added twice; the others go after the
    // existing ones.
    for (const std::string& f : p_.prj_choose_libraries())
        if (std::find(items.begin(), items.end(), f) == items.end()) items.push_back(f);
    return prj_join_list(items, true, libraries);  // what fits is kept
}

void ProjectSettingsModel::prj_settings_show_all() {
    use_startup = p_.templ.use_startup != 0;
    prj_settings_show_asm();
    prj_settings_show_cc();
    prj_settings_show_link();
    base_name = p_.templ.target_name;
    object_dir = p_.templ.object_dir;
    target_dir = p_.templ.target_dir;
}

void ProjectSettingsModel::prj_settings_read_all() {
    p_.templ.use_startup = use_startup ? 1 : 0;
    prj_settings_read_asm();
    prj_settings_read_cc();
    prj_settings_read_link();
    // longer texts are cut to the fields' sizes: 127 characters of a name, a folder as long as
    // the system allows
    p_.templ.target_name = cut(base_name, ProjectConfig::kTargetName - 1);
    p_.templ.object_dir = cut(object_dir, ProjectConfig::kDir - 1);
    p_.templ.target_dir = cut(target_dir, ProjectConfig::kDir - 1);
}

// The order matters. Going from Debug to Final, the fields are read into `templ`, `templ` is
// stored as Debug, Final is loaded into `templ`, and the fields are filled from it. Loading first
// would lose the edits. The kind already shown, or an unknown one, changes nothing.
void ProjectSettingsModel::select_config(int kind) {
    if (kind == shown_ || (kind != kDebug && kind != kFinal)) return;
    prj_settings_read_all();
    p_.prj_config_copy(shown_ == kDebug ? p_.debug : p_.final_cfg, p_.templ);
    p_.prj_config_copy(p_.templ, kind == kDebug ? p_.debug : p_.final_cfg);
    shown_ = kind;
    prj_settings_show_all();
}

// Builds a scratch project with the same program folder and makefile path, lets it work out its
// defaults, and copies one group of them into `templ`. Its output and dialogs are local objects,
// so they do not go through those of the real project.
void ProjectSettingsModel::take_defaults(int group) {
    kit::StringSink out;
    plat::ScriptedDialogs dialogs;
    Project fresh(out, dialogs);
    fresh.program_dir = p_.program_dir;
    if (!p_.project_makefile().empty()) fresh.prj_set_project_path(p_.project_makefile().c_str());
    fresh.prj_config_init_defaults(p_.templ.type);
    // The defaults come from the configuration of the same kind as the working copy.
    const ProjectConfig& d = p_.templ.kind == kDebug ? fresh.debug : fresh.final_cfg;
    // List ids belong to the project that holds the lists, so the strings are copied one by one
    // instead of the id.
    auto copy_list = [&](OptionKind k) {
        int id = p_.template_list(p_.templ.kind, k);
        kit::klist_free(p_.lists, id);
        for (const auto& s : fresh.list_items(fresh.config_list(d, k)))
            kit::klist_add_unique(p_.lists, id, s.c_str());
    };
    switch (group) {
        case 0:
            p_.templ.asm_options = d.asm_options;
            copy_list(kOptAsmDefine);
            break;
        case 1:
            p_.templ.compiler_options = d.compiler_options;
            p_.templ.std_include_path = d.std_include_path;
            for (OptionKind k : {kOptDefine, kOptUndefine, kOptInclude}) copy_list(k);
            break;
        default:
            p_.templ.linker_options = d.linker_options;
            p_.templ.std_library_path = d.std_library_path;
            for (OptionKind k : {kOptLibrary, kOptLibraryPath}) copy_list(k);
            break;
    }
}

// Only this group's fields are shown again, so unsaved typing in the other groups stays; the same
// holds for the next two methods.
void ProjectSettingsModel::default_asm() {
    take_defaults(0);
    prj_settings_show_asm();
}
void ProjectSettingsModel::default_cc() {
    take_defaults(1);
    prj_settings_show_cc();
}
void ProjectSettingsModel::default_link() {
    take_defaults(2);
    prj_settings_show_link();
}

void ProjectSettingsModel::ok(bool& pending_rebuild) {
    prj_settings_read_all();
    // Stores only the configuration on show; the other one was already written when select_config
    // left it.
    p_.prj_config_copy(p_.templ.kind == kDebug ? p_.debug : p_.final_cfg, p_.templ);
    // Set even if no field was changed.
    pending_rebuild = true;
}

// ---- file dialogs

FileSettingsModel FileSettingsModel::from(const ProjectFileEntry& e) {
    return {(e.flags & 1) != 0, e.custom_options};
}

void FileSettingsModel::apply(ProjectFileEntry& e) const {
    // Bit 0 alone carries the choice and the other flags survive: 6 becomes 7 when project
    // settings are used, and 7 becomes 6 when they are not.
    e.flags = (e.flags & ~1) | (use_project ? 1 : 0);
    e.custom_options = cut(options, 127);
}

ProjectSelectModel ProjectSelectModel::from(const Project& p) {
    ProjectSelectModel m;
    for (const auto& w : p.workspace_projects()) {
        // The first project with the active name wins; its index is taken before the push, so it
        // matches its place in `names`.
        if (w.name == p.project_name() && m.selected < 0)
            m.selected = static_cast<int>(m.names.size());
        m.names.push_back(w.name);
    }
    return m;
}

const char* prj_file_kind_text(int kind) {
    static constexpr const char* kTexts[] = {"object",
                                             "library",
                                             "C source",
                                             "assembler source",
                                             "project",
                                             "workspace",
                                             "preprocessor output",
                                             "executable",
                                             "header",
                                             "linker script"};
    // Kinds 10 to 19 index the table from 0, so 12 gives "C source".
    return kind >= 10 && kind <= 19 ? kTexts[kind - 10] : "???";
}

// The time is given in UTC, not local time, and with a blank at the end: 86400 gives "Friday 2
// January 1970, 00:00:00 ". Zero and negative times count as unknown.
std::string prj_format_file_time(int64_t seconds) {
    static constexpr const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    static constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (seconds <= 0 || !gmtime_r(&t, &tm)) return "Unknown";
    return kit::format("%s %d %s %d, %2.2d:%2.2d:%2.2d ", kDays[tm.tm_wday], tm.tm_mday,
                       kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// False only for an unknown file type, with `error` set and the name and folder already filled in.
// A file that cannot be examined on disk still succeeds, with "Unknown" for its size and times.
bool prj_file_properties(Project& p, const std::string& path, FileProperties& out,
                         std::string& error) {
    out = {};
    if (const ProjectFileEntry* e = p.prj_find_file_by_path(path)) out.persist_as = e->relative_dir;
    out.name = cut(kit::path_file_name(path), 63);
    out.dir = cut(kit::path_dir_name(path), kit::kPathMax - 1);
    int kind = ide::ide_file_kind(out.name);
    if (kind == ide::kKindNone) {
        error = kit::format("File type of '%s' is unknown to Vek", out.name.c_str());
        return false;
    }
    out.kind_text = prj_file_kind_text(kind);
    if (ide::ide_doc_type(out.name) != ide::kDocText) {
        std::string text = p.dependency_text(path, p.prj_active_config() == kDebug ? 1 : 0);
        // The first line is skipped; a text without a line break gives no dependencies.
        size_t nl = text.find('\n');
        // complete lines only, without their first and last characters
        for (size_t at = nl == std::string::npos ? text.size() : nl + 1; at < text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) break;
            std::string line = text.substr(at, end - at);
            // The carriage return has to go first, or it would be cut as the last character in
            // place of the real one.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // A tab, "b.h" and a backslash make five characters, of which the middle three, "b.h",
            // are kept; a line shorter than two gives an empty entry.
            out.dependencies.push_back(line.size() >= 2 ? line.substr(1, line.size() - 2) : "");
            at = end + 1;
        }
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        // A size of 4096 reads "4096 (0x1000) bytes".
        out.size_text = kit::format("%lld (0x%llX) bytes", static_cast<long long>(st.st_size),
                                    static_cast<unsigned long long>(st.st_size));
        // Linux keeps no creation time: the last status change stands in for it
        out.created = prj_format_file_time(st.st_ctime);
        out.accessed = prj_format_file_time(st.st_atime);
        out.written = prj_format_file_time(st.st_mtime);
    } else {
        out.size_text = "Unknown";
        out.created = out.accessed = out.written = "Unknown";
    }
    return true;
}

}  // namespace cide
