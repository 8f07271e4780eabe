// The project makefile (.m12) writer and reader and the workspace file (.w12).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cide/project.h"
#include "ide/file_types.h"
#include "util/atomic_file.h"
#include "util/data_dir.h"
#include "util/input_file.h"
#include "util/path.h"

namespace cide {

namespace {

constexpr const char* kSep = "#-----------------------------------------------\n";

std::string fwd(std::string_view s) {
    std::string r(s);
    std::replace(r.begin(), r.end(), '\\', '/');
    return r;
}

bool rooted(const std::string& p) { return !p.empty() && (p[0] == '/' || p[0] == '\\'); }

bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// The first double-quoted string from pos (a quote written as \" does not end it), read back
// by prj_make_unescape; npos when there is none.
size_t find_quoted(const std::string& line, size_t pos, std::string& out) {
    out.clear();
    size_t q = line.find('"', pos);
    if (q == std::string::npos) return std::string::npos;
    size_t e = q + 1;
    while (e < line.size() && line[e] != '"') e += line[e] == '\\' && e + 1 < line.size() ? 2 : 1;
    if (e >= line.size()) {
        out = line.substr(q + 1);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        out = prj_make_unescape(out);
        return line.size();
    }
    out = prj_make_unescape(std::string_view(line).substr(q + 1, e - q - 1));
    return e + 1;
}

// Like find_quoted, but only a quote followed by a character below '!' (or the end) closes.
size_t find_quoted_loose(const std::string& line, size_t pos, std::string& out) {
    out.clear();
    size_t q = line.find('"', pos);
    if (q == std::string::npos) return std::string::npos;
    size_t i = q + 1;
    for (; i < line.size(); ++i)
        if (line[i] == '"' && (i + 1 >= line.size() || static_cast<signed char>(line[i + 1]) < '!'))
            break;
    out = line.substr(q + 1, i - q - 1);
    return i < line.size() ? i + 1 : line.size();
}

std::string take_run(const std::string& line, bool with_eq) {
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::string r;
    for (; i < line.size(); ++i) {
        char c = line[i];
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (with_eq && c == '='))
            r += c;
        else
            break;
    }
    return r;
}

// Longest line read: a key and one path, escaped (each character at most doubled).
constexpr size_t kLineMax = 2 * kit::kPathMax + 64;

// One physical line, cut to `max` characters.
bool read_line(FILE* f, std::string& line, size_t max) {
    if (!kit::read_physical_line(f, line, max)) return false;
    // CR LF reads as LF
    if (line.size() >= 2 && line[line.size() - 2] == '\r' && line.back() == '\n') {
        line.erase(line.size() - 2, 1);
    } else if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return true;
}

}  // namespace

std::string prj_make_escape(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c == '$') out += '$';
        if (c == '"') out += '\\';
        out += c;
    }
    return out;
}

std::string prj_make_unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if ((text[i] == '$' && i + 1 < text.size() && text[i + 1] == '$') ||
            (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"'))
            ++i;
        out += text[i];
    }
    return out;
}

int Project::prj_write_config_section(FILE* f, ProjectConfig& c) {
    const char* x = prj_type_extension(c.type);
    std::fprintf(f, "\n!IFCONF\t%s\n", c.name.c_str());
    std::fprintf(f, "##TARGETNAME=\"%s\"\n", prj_make_escape(c.target_name).c_str());
    std::fprintf(f, "##OBJDIR=\"%s\"\n",
                 c.object_dir.empty() ? "." : prj_make_escape(c.object_dir).c_str());
    std::fprintf(f, "##TARGDIR=\"%s\"\n",
                 c.target_dir.empty() ? "." : prj_make_escape(c.target_dir).c_str());
    std::fprintf(f, "##STDINCPATH=%d\n", c.std_include_path ? 1 : 0);
    std::fprintf(f, "##STDLIBPATH=%d\n", c.std_library_path ? 1 : 0);
    if (!c.startup_object.empty())
        std::fprintf(f, "##CRT0=\"%s\"\n", prj_make_escape(c.startup_object).c_str());
    std::fprintf(f, "ASFLAGS=%s\n", c.asm_options.c_str());
    std::fprintf(f, "CCFLAGS=%s\n", c.compiler_options.c_str());
    std::fprintf(f, "LNFLAGS=%s\n", c.linker_options.c_str());

    // Names as the makefile holds them between quotes.
    auto q = [](std::string_view name) { return prj_make_escape(name); };
    const std::string objdir = q(fwd(c.object_dir.empty() ? std::string(".") : c.object_dir));
    const std::string targdir = q(fwd(c.target_dir.empty() ? std::string(".") : c.target_dir));
    const std::string target_name = q(c.target_name);
    const std::string data = q(kit::kit_data_dir(program_dir));
    std::fprintf(f, "%s#OBJECT FILES SECTION\n\nOBJ=", kSep);
    for (const ProjectFileEntry* e : files())
        if (prj_is_source_file(e->path))
            std::fprintf(f, " \\\n\t\"%s/%s\"", objdir.c_str(),
                         q(prj_object_name(e->path)).c_str());
    std::fprintf(f, "\n");

    auto list = [&](const char* key, OptionKind k, const char* item) {
        const bool quoted = std::string_view(item).find('"') != std::string_view::npos;
        std::fprintf(f, "\n%s=", key);
        for (const auto& s : list_items(config_list(c, k)))
            std::fprintf(f, item, quoted ? q(s).c_str() : s.c_str());
        std::fprintf(f, "\n");
    };
    std::fprintf(f, "%s#DEFINES/UNDEFINES SECTION\n", kSep);
    list("ASMDEFINES", kOptAsmDefine, " \\\n\t%s");
    list("DEFINES", kOptDefine, " \\\n\t%s");
    list("UNDEFINES", kOptUndefine, " \\\n\t%s");
    std::fprintf(f, "%s#INCLUDES AND LIBRARIES SECTION\n#\n", kSep);
    list("INCLUDES", kOptInclude, " \\\n\t\"%s\"");
    list("LIBRARIES", kOptLibrary, " \\\n\t\"%s\"");
    list("LIBRARYPATHS", kOptLibraryPath, " \\\n\t\"%s\"");
    std::fprintf(f, "%s#MACROS for MAKE\n", kSep);
    list("INC", kOptInclude, " \\\n\t-I\"%s\"");
    list("ASMDEF", kOptAsmDefine, " \\\n -D%s");
    list("DEF", kOptDefine, " \\\n -D%s");
    list("UNDEF", kOptUndefine, " \\\n -U%s");
    list("LIB", kOptLibrary, " \\\n\t-l\"%s\"");
    list("LIBPATH", kOptLibraryPath, " \\\n\t-L\"%s\"");

    // Object and library files of the project are linked as they are: objects after the
    // project's own, libraries (of an executable only) before the runtime's.
    std::string objects, libraries, library_options;
    for (const ProjectFileEntry* e : files()) {
        const ide::BuildFileKind k = ide::ide_file_kind(e->path);
        if (k == ide::kKindObject) objects += " \"" + q(e->path) + "\"";
        if (k == ide::kKindLibrary && c.type == kExecutable) {
            libraries += " \"" + q(e->path) + "\"";
            library_options += " -l\"" + q(e->path) + "\"";
        }
    }
    std::fprintf(f, "%s#RULES SECTION CONFIGURATION \n\n# Application\n", kSep);
    const char* t = targdir.c_str();
    const char* b = target_name.c_str();
    const char* o = objects.c_str();
    switch (c.type) {
        case kExecutable: {
            std::fprintf(f, "\"%s/%s.%s\": $(OBJ)", t, b, x);
            if (ProjectFileEntry* s = prj_find_linker_script())
                std::fprintf(f, " \"%s\" ", q(s->path).c_str());
            std::fprintf(f, "%s%s", o, libraries.c_str());
            std::fprintf(f, "\n\tLINK -o\"%s/%s.%s\" $(LNFLAGS) ", t, b, x);
            std::fprintf(f, " $(LIBPATH)");
            std::fprintf(f, " $(LIB)%s", library_options.c_str());
            if (c.std_library_path) std::fprintf(f, " -L\"%s/lib/%s\"", data.c_str(), "vek12");
            std::fprintf(f, " -l\"%s/lib/%s/%s.%s\" ", data.c_str(), "vek12",
                         &c == &final_cfg ? "libcc" : "libccd", "e12");
            std::fprintf(f, " $(OBJ)%s\n", o);
            break;
        }
        case kLinkedObject:
            std::fprintf(f, "\"%s/%s.%s\": $(OBJ)%s", t, b, x, o);
            std::fprintf(f, "\n\tLINK -r -o\"%s/%s.%s\" $(LNFLAGS) $(OBJ)%s\n", t, b, x, o);
            break;
        case kLibrary:
            std::fprintf(f, "\"%s/%s.%s\": $(OBJ)%s", t, b, x, o);
            std::fprintf(f, "\n\tLINK -o\"%s/%s.%s\" -Ac $(LNFLAGS) $(OBJ)%s\n", t, b, x, o);
            break;
        default:
            std::fprintf(f, "\nNOT A VALID PROJECT TYPE ");
            error_box("The project seems to be corrupted, you should recreate it.");
            return 0;
    }
    std::fprintf(f, "%s\n\n# Clean\nclean:", kSep);
    std::fprintf(f, "\n\tRMFI \"%s/%s.%s\"", t, b, x);
    const std::string od = fwd(c.object_dir.empty() ? std::string(".") : c.object_dir);
    const std::string od_path = rooted(od) ? od : project_dir_ + "/" + od;
    for (const ProjectFileEntry* e : files()) {
        // an object file of the project that lies in the object folder is no output of the build
        const std::string removed = path_canonical_fwd(od_path + "/" + prj_object_name(e->path));
        if (kit::path_compare(removed.c_str(), path_canonical_fwd(e->path).c_str()) == 0) continue;
        std::fprintf(f, "\n\tRMFI \"%s/%s\"", objdir.c_str(), q(prj_object_name(e->path)).c_str());
    }
    std::fprintf(f, "\n");

    std::fprintf(f, "%s\n\n# Dependencies and their build rules\n", kSep);
    for (const ProjectFileEntry* e : files()) {
        if (!prj_is_source_file(e->path)) continue;
        std::fprintf(f, "\n\"%s/%s\":\t", objdir.c_str(), q(prj_object_name(e->path)).c_str());
        prj_write_dependencies(e->path, f, 1);
        if (ide::ide_doc_type(e->path) == ide::kDocAsm) {
            std::fprintf(f, "\tASSM");
            if (e->flags & 1) std::fprintf(f, "  $(ASFLAGS) $(ASMDEF)");
            if (!e->custom_options.empty()) std::fprintf(f, "  %s", e->custom_options.c_str());
            std::fprintf(f, " -o\"%s/%s\"", objdir.c_str(), q(prj_object_name(e->path)).c_str());
            std::fprintf(f, " \"%s\"", q(e->path).c_str());
        } else {
            std::fprintf(f, "\tCOMP ");
            if (e->flags & 1) std::fprintf(f, " $(CCFLAGS) $(DEF) $(UNDEF) ");
            if (!e->custom_options.empty()) std::fprintf(f, "  %s", e->custom_options.c_str());
            if (c.std_include_path) std::fprintf(f, " \\\n\t-I\"%s/include\"", data.c_str());
            std::fprintf(f, " $(INC)");
            std::fprintf(f, " -o\"%s/%s\"", objdir.c_str(), q(prj_object_name(e->path)).c_str());
            std::fprintf(f, " \"%s\"", q(e->path).c_str());
        }
    }
    std::fprintf(f, "\n!EICONF\t%s\n", c.name.c_str());
    return 1;
}

int Project::prj_write_makefile() {
    if (makefile_.empty()) return 1;
    if (const std::string bad = prj_unwritable_name(); !bad.empty()) {
        error_box("'" + prj_shown_name(bad) +
                  "' holds a line end and can't be written into the project makefile");
        return 0;
    }
    kit::AtomicFile file;
    if (!file.open(makefile_, "M1")) {
        const int why = errno;
        if (why == EACCES || why == EPERM || why == EROFS)
            out_.printf("FATAL: The project folder '%s' can't be written: %s\n",
                        project_dir_.c_str(), std::strerror(why));
        else if (why == EISDIR)
            out_.printf("FATAL: The project makefile '%s' is a folder\n", makefile_.c_str());
        else if (why == ENXIO)
            out_.printf("FATAL: The project makefile '%s' is a FIFO that nobody reads\n",
                        makefile_.c_str());
        else
            out_.print("FATAL: Can't create temporary filename for MAKE\n");
        return 0;
    }
    FILE* f = file.file();
    std::fprintf(f, "# V %s", kVersion);
    std::fprintf(f, "\n# Created by Vek-project manager \n# DO NOT EDIT\n#\n");
    std::fprintf(f, "%s#SETTINGS SECTION\n", kSep);
    if (prj_simulator_setup_rel())
        std::fprintf(f, "##CSIMSET=\"%s\"\n", prj_make_escape(prj_simulator_setup_rel()).c_str());
    if (prj_extmake_file())
        std::fprintf(f, "##EXTMAKEFILE=\"%s\"\n", prj_make_escape(prj_extmake_file()).c_str());
    if (prj_extmake_params())
        std::fprintf(f, "##EXTMAKEFILEPARAM=\"%s\"\n",
                     prj_make_escape(prj_extmake_params()).c_str());
    if (term_write_settings) term_write_settings(f);
    // beyond the Part's lines, only when there is something to keep (Debug is the default)
    if (chosen_config == kFinal) std::fprintf(f, "##ACTIVECONF=\"Final\"\n");
    for (const Breakpoint& b : breakpoints)
        std::fprintf(f, "##BREAK \"%s\" %d %d\n", prj_make_escape(b.module).c_str(), b.line,
                     b.enabled ? 1 : 0);
    std::fprintf(f, "%s", kSep);
    switch (debug.type) {
        case kExecutable:
            std::fprintf(f, "##TYPE E\n");
            break;
        case kLinkedObject:
            std::fprintf(f, "##TYPE O\n");
            break;
        case kLibrary:
            std::fprintf(f, "##TYPE L\n");
            break;
        default:
            break;
    }
    std::fprintf(f, "##USESTARTUP=%d\n", debug.use_startup ? 1 : 0);
    std::fprintf(f, "##OTYPE=%d\n", debug.output_type == 6 ? 1 : 0);
    std::fprintf(f, "%s#OPEN FILE SECTION\n", kSep);
    if (closing && open_project_documents)
        for (const auto& d : open_project_documents())
            std::fprintf(f, "##OF \"%s\"\n", prj_make_escape(d).c_str());
    std::fprintf(f, "%s#PROJECT FILES SECTION\n\nFILES=", kSep);
    for (const ProjectFileEntry* e : files()) {
        if (e->relative_dir.empty())
            std::fprintf(f, " \\\n\t\"%s\" \"%s\" \"%d\" ", prj_make_escape(e->path).c_str(),
                         e->custom_options.c_str(), e->flags);
        else
            std::fprintf(
                f, " \\\n\t\"%s/%s\" \"%s\" \"%d\" ", prj_make_escape(fwd(e->relative_dir)).c_str(),
                prj_make_escape(e->file_name).c_str(), e->custom_options.c_str(), e->flags);
    }
    std::fprintf(f, "\n");
    std::fprintf(f, "%s#PROJECT OPTIONS SECTION\n", kSep);
    debug.name = "Debug";
    int ok = prj_write_config_section(f, debug);
    if (ok) {
        final_cfg.name = "Final";
        ok = prj_write_config_section(f, final_cfg);
    }
    if (!ok) {
        file.discard();
        return 0;
    }
    // The old makefile stays in place until the new one has replaced it.
    if (!file.commit()) {
        out_.print("Can't rename project makefile\n");
        return 0;
    }
    return 1;
}

int Project::prj_read_makefile() {
    FILE* f = kit::open_input(makefile_);
    if (!f) return 0;
    kit::klist_free_all(lists);
    prj_free_files();
    prj_config_clear(debug);
    prj_config_clear(final_cfg);
    missing_.clear();
    chosen_config = kDebug;
    breakpoints.clear();
    ProjectConfig* cur = &debug;
    bool startup_seen = false;
    std::string line;

    enum ListKind { kNone, kFiles, kDefs, kAsmDefs, kUndefs, kIncs, kLibs, kLibPaths };
    auto list_key = [](const std::string& l) {
        static const struct {
            const char* key;
            ListKind kind;
        } keys[] = {{"FILES= \\\n", kFiles},
                    {"DEFINES= \\\n", kDefs},
                    {"DEFINESREL= \\\n", kDefs},
                    {"ASMDEFINES= \\\n", kAsmDefs},
                    {"ASMDEFINESREL= \\\n", kAsmDefs},
                    {"UNDEFINES= \\\n", kUndefs},
                    {"UNDEFINESREL= \\\n", kUndefs},
                    {"INCLUDES= \\\n", kIncs},
                    {"INCLUDESREL= \\\n", kIncs},
                    {"LIBRARIES= \\\n", kLibs},
                    {"LIBRARIESREL= \\\n", kLibs},
                    {"LIBRARYPATHS= \\\n", kLibPaths},
                    {"LIBRARYPATHSREL= \\\n", kLibPaths}};
        for (const auto& k : keys)
            if (l == k.key) return k.kind;
        return kNone;
    };
    auto read_item = [&](ListKind kind, const std::string& l) -> bool {
        std::string a, b, c;
        switch (kind) {
            case kFiles: {
                size_t p = find_quoted(l, 0, a);
                if (p == std::string::npos) return false;
                p = find_quoted_loose(l, p, b);
                if (p == std::string::npos) return false;
                p = find_quoted(l, p, c);
                if (p == std::string::npos) return false;
                std::string path = fwd(a);
                if (!rooted(path)) path = path_join_canonical(project_dir_, path);
                if (!exists(path)) {
                    out_.printf("Project file '%s' is missing\n", path.c_str());
                    missing_.push_back(path);
                }
                prj_add_file(path, b, std::atoi(c.c_str()));
                return true;
            }
            case kDefs:
            case kAsmDefs:
            case kUndefs: {
                a = take_run(l, kind != kUndefs);
                if (a.empty()) return false;
                prj_config_add(*cur,
                               kind == kDefs      ? kOptDefine
                               : kind == kAsmDefs ? kOptAsmDefine
                                                  : kOptUndefine,
                               a);
                return true;
            }
            case kIncs:
            case kLibPaths:
                if (find_quoted(l, 0, a) == std::string::npos || a.empty()) return false;
                prj_config_add(*cur, kind == kIncs ? kOptInclude : kOptLibraryPath, a);
                return true;
            case kLibs:
                if (find_quoted(l, 0, a) == std::string::npos) return false;
                prj_config_add(*cur, kOptLibrary, a);
                return true;
            default:
                return false;
        }
    };

    while (read_line(f, line, kLineMax)) {
        if (line[0] == '!') {
            auto word = [&](const char* key) {
                if (line.compare(0, std::strlen(key), key) != 0) return false;
                return true;
            };
            if (word("!IFCONF")) {
                std::string name = line.substr(7);
                size_t s = name.find_first_not_of(" \t");
                name = s == std::string::npos ? std::string() : name.substr(s);
                while (!name.empty() &&
                       (name.back() == '\n' || name.back() == ' ' || name.back() == '\t'))
                    name.pop_back();
                cur = name == "Final" ? &final_cfg : &debug;
            } else if (word("!EICONF")) {
                cur = &debug;
            }
            continue;
        }
        if (line.compare(0, 2, "#+") == 0) {
            if (term_read_settings_entry) term_read_settings_entry(line.substr(2), f);
            continue;
        }
        auto value_after = [&](const char* key, bool quoted, std::string& v) {
            size_t at = line.find(key);
            if (at == std::string::npos) return false;
            size_t from = at + std::strlen(key);
            if (quoted) {
                find_quoted(line, from, v);
            } else {
                v = line.substr(from);
                while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
            }
            return true;
        };
        std::string v;
        if (line.find("##TYPE E\n") != std::string::npos)
            cur->type = kExecutable;
        else if (line.find("##TYPE O\n") != std::string::npos)
            cur->type = kLinkedObject;
        else if (line.find("##TYPE L\n") != std::string::npos)
            cur->type = kLibrary;
        else if (line.find("##USESTARTUP=1") != std::string::npos)
            cur->use_startup = 1, startup_seen = true;
        else if (line.find("##USESTARTUP=0") != std::string::npos)
            cur->use_startup = 0, startup_seen = true;
        else if (line.find("##EXTMAKEFILEPARAM=") != std::string::npos) {
            value_after("##EXTMAKEFILEPARAM=", true, v);
            prj_set_extmake_params(v.c_str());
        } else if (value_after("##EXTMAKEFILE=", true, v))
            prj_set_extmake_file(v.c_str());
        else if (value_after("##CSIMSET=", true, v))
            prj_set_simulator_setup(v.empty() ? nullptr : v.c_str());
        else if (value_after("##CRT0=", true, v))
            cur->startup_object = v.substr(0, ProjectConfig::kStartup - 1);
        else if (line.find("##OTYPE=1") != std::string::npos)
            cur->output_type = 6;
        else if (line.find("##OTYPE=0") != std::string::npos)
            cur->output_type = 7;
        else if (value_after("##OBJDIR=", true, v))
            cur->object_dir = v.substr(0, ProjectConfig::kDir - 1);
        else if (value_after("##TARGDIR=", true, v))
            cur->target_dir = v.substr(0, ProjectConfig::kDir - 1);
        else if (line.find("##STDINCPATH=1") != std::string::npos)
            cur->std_include_path = 1;
        else if (line.find("##STDINCPATH=0") != std::string::npos)
            cur->std_include_path = 0;
        else if (line.find("##STDLIBPATH=1") != std::string::npos)
            cur->std_library_path = 1;
        else if (line.find("##STDLIBPATH=0") != std::string::npos)
            cur->std_library_path = 0;
        else if (value_after("ASFLAGS=", false, v))
            cur->asm_options = v.substr(0, ProjectConfig::kOptions - 1);
        else if (value_after("CCFLAGS=", false, v))
            cur->compiler_options = v.substr(0, ProjectConfig::kOptions - 1);
        else if (value_after("LNFLAGS=", false, v))
            cur->linker_options = v.substr(0, ProjectConfig::kLinkerOptions - 1);
        else if (value_after("##TARGETNAME=", true, v))
            cur->target_name = v.substr(0, ProjectConfig::kTargetName - 1);
        else if (value_after("##ACTIVECONF=", true, v))
            chosen_config = v == "Final" ? kFinal : kDebug;
        else if (line.compare(0, 8, "##BREAK ") == 0 && value_after("##BREAK ", true, v)) {
            Breakpoint b;
            b.module = v;
            int line_no = 0, enabled = 1;
            const size_t after = line.find('"', line.find('"') + 1);
            if (after != std::string::npos &&
                std::sscanf(line.c_str() + after + 1, "%d %d", &line_no, &enabled) >= 1 &&
                line_no > 0 && !b.module.empty()) {
                b.line = line_no;
                b.enabled = enabled != 0;
                breakpoints.push_back(b);
            }
        } else if (value_after("##OF", true, v)) {
            if (!reading_workspace && !v.empty()) {
                std::string p = fwd(v);
                if (!rooted(p)) p = path_join_canonical(project_dir_, p);
                if (show_document) show_document(p);
            }
        } else if (line[0] == '#' || line == "\n") {
            // comment
        } else if (ListKind k = list_key(line); k != kNone) {
            std::string item;
            while (read_line(f, item, kLineMax)) {
                if (!read_item(k, item)) break;
                if (item.find('\\') == std::string::npos) break;
            }
        }
    }
    std::fclose(f);
    final_cfg.type = debug.type;
    final_cfg.use_startup = debug.use_startup;
    final_cfg.output_type = debug.output_type;
    debug.kind = kDebug;
    final_cfg.kind = kFinal;
    for (ProjectConfig* c : {&debug, &final_cfg})
        if (c->target_dir.empty()) c->target_dir = c->object_dir;
    if (!startup_seen) debug.use_startup = debug.startup_object.empty() ? 0 : 1;
    prj_set_startup_file(debug.use_startup);
    return 1;
}

int Project::prj_write_workspace() {
    if (ws_file_.empty()) return 1;
    kit::AtomicFile file;
    for (const auto& w : ws_projects_)
        if (prj_has_control_char(w.relative_dir) || prj_has_control_char(w.name)) {
            error_box("'" + prj_shown_name(w.makefile) +
                      "' holds a control character and can't be written into the workspace");
            return 0;
        }
    if (!file.open(ws_file_, "W")) return 0;
    FILE* f = file.file();
    std::fprintf(f, "#Vek V %s, Workspace", kVersion);
    for (const auto& w : ws_projects_)
        std::fprintf(f, "\n%s/%s.%s", w.relative_dir.c_str(), w.name.c_str(), "m12");
    return file.commit() ? 1 : 0;
}

int Project::prj_read_workspace_file() {
    FILE* f = kit::open_input(ws_file_);
    if (!f) return 0;
    int failures = 0;
    std::string line;
    while (read_line(f, line, kLineMax)) {
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (line.empty() || line[0] == '#' || static_cast<signed char>(line[0]) <= 0x20) continue;
        std::string path = fwd(line);
        std::string open_path = rooted(path) || ws_dir_.empty() ? path : ws_dir_ + "/" + path;
        FILE* p = kit::open_input(open_path);
        if (!p && keep_missing_projects) {
            warning_box("Project file: '" + line +
                        "' can't be found; it stays in the workspace until you remove it");
            prj_workspace_add_project(path);
            continue;
        }
        if (!p) {
            error_box("Project file: '" + line +
                      "' can't be found and is removed from the workspace");
            ++failures;
            continue;
        }
        std::fclose(p);
        if (!prj_workspace_add_project(path)) {
            error_box("Can't extract project name '" + line + "'");
            ++failures;
        }
    }
    std::fclose(f);
    return failures == 0 ? 1 : 0;
}

}  // namespace cide
