// Archives (-Ac) and libraries: search, index, resolution passes and module extraction.
#include <filesystem>

#include "toolchain/linker/linker.h"
#include "util/input_file.h"

namespace trl {

std::string trl_display_path(std::string_view path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    if (!p.empty() && p[0] == '.') return p;
    // The normalisation works on the text alone and never touches the disk, so links are not
    // followed: "lib//a/../b.lib" becomes "lib/b.lib".
    std::string n = std::filesystem::path(p).lexically_normal().generic_string();
    return n.empty() ? p : n;
}

// The match is case-sensitive, so a "seg:" line is not taken for a debug record although it begins
// with an s.
static bool is_debug_line(const std::string& l) {
    return (!l.empty() && l[0] == 'S') || (l.size() > 1 && l[1] == 'Y');
}

// Without debug output, debug records are dropped; with it and a source path set, the path in SY
// lines that carry an M at index 5 is replaced. All other lines are copied unchanged.
void Linker::trl_archive_copy_module(std::string& out, const TrlModuleFile& mf) {
    bool continuation = false;  // inside the continuation lines of a dropped debug record
    for (const std::string& l : mf.lines) {
        if (!debug_) {
            if (continuation || is_debug_line(l)) {
                // A trailing backslash means the record goes on, so the next line is dropped
                // whatever it starts with. The first line without one is still dropped but ends
                // the run.
                continuation = !l.empty() && l.back() == '\\';
                continue;
            }
        } else if (archive_src_set_ && l.size() > 5 && l[0] == 'S' && l[1] == 'Y' && l[5] == 'M') {
            size_t dollar = l.find('$');
            size_t sep = l.find_last_of("/\\");
            if (dollar == std::string::npos || sep == std::string::npos || sep < dollar)
                trl_diag(2, "can't substitute path '%s'\n", l);
            // Everything between the dollar sign and the file name is replaced: with archive_src_
            // "lib", "SY:00Mab$/src/x.c" becomes "SY:00Mab$lib/x.c".
            out += l.substr(0, dollar) + "$" + archive_src_ + "/" + l.substr(sep + 1) + "\n";
            continue;
        }
        out += l;
        out += '\n';
    }
}

// Loads bare names through the library directories first, then names containing a separator
// directly from their path. The resulting order of libraries_ matters, because trl_index_libraries
// lets the first library that defines a symbol win.
int Linker::trl_open_libraries() {
    // Directories form the outer loop, so every bare name found in the first directory precedes
    // those of the second. The search does not stop at a hit: a name present in two directories is
    // loaded twice.
    for (const std::string& dir : lib_dirs_) {
        for (TrlLibraryName& n : lib_names_) {
            if (n.name.find_first_of("/\\") != std::string::npos) continue;
            std::string path = dir + "/" + n.name;
            int error = 0;
            std::vector<std::string> lines = read_lines_file(path, &error);
            // Absence from one directory is normal here; a name found in none of them is reported
            // after both passes.
            if (kit::input_missing(error)) continue;
            if (error != 0) {
                trl_diag(1, "can't open library '%s': %s", trl_display_path(path),
                         kit::input_error_text(error));
                continue;
            }
            read_files_.push_back(path);
            auto lib = std::make_unique<TrlLibrary>();
            lib->path = trl_display_path(path);
            lib->request = trl_display_path(n.name);
            lib->lines = std::move(lines);
            n.found = true;
            if (verbose_)
                out_.printf("Combined/Installed search library :'%s'\n", lib->path.c_str());
            libraries_.push_back(std::move(lib));
        }
    }
    for (TrlLibraryName& n : lib_names_) {
        if (n.name.find_first_of("/\\") == std::string::npos) continue;
        std::string path = n.name;
        for (char& c : path)
            if (c == '\\') c = '/';
        int error = 0;
        std::vector<std::string> lines = read_lines_file(path, &error);
        if (kit::input_missing(error)) trl_diag(2, "can't open library '%s'", n.name);
        if (error != 0)
            trl_diag(2, "can't open library '%s': %s", n.name, kit::input_error_text(error));
        read_files_.push_back(path);
        auto lib = std::make_unique<TrlLibrary>();
        lib->path = trl_display_path(path);
        lib->request = lib->path;
        lib->lines = std::move(lines);
        n.found = true;
        if (verbose_) out_.printf("Installed search library:'%s'\n", lib->path.c_str());
        libraries_.push_back(std::move(lib));
    }
    for (const TrlLibraryName& n : lib_names_)
        if (!n.found) trl_diag(2, "can't find library '%s'", n.name);
    extracted_.clear();
    return 1;
}

// Maps each global of the libraries to the module that supplies it. Symbols already defined must
// be known beforehand, since they are left out of the index.
void Linker::trl_index_libraries() {
    for (const auto& lib : libraries_) {
        for (const std::string& l : lib->lines) {
            if (l.rfind("G:", 0) != 0) continue;
            // G:<segment>:<module>:<value>:<name>
            std::string_view t = std::string_view(l).substr(2);
            size_t c1 = t.find(':');
            if (c1 == std::string_view::npos) continue;
            GRecord r;
            // The segment field is cut off first: from "G:text:mod1:10:foo" the parser gets
            // "mod1:10:foo".
            if (!trl_parse_g(r, t.substr(c1 + 1))) continue;
            if (const TrlSymbol* d = trl_defined_symbol(r.name, false)) {
                if (verbose_ && d->module)
                    trl_diag(0,
                             "symbol '%s' defined in module '%s' and in library '%s', library "
                             "version skipped\t",
                             d->name, d->module->file, lib->path);
                continue;
            }
            if (TrlSymbol* s = trl_library_symbol(r.name, false)) {
                // The entry keeps pointing at the first library and module; later definitions only
                // set this flag.
                s->multiple = true;
                continue;
            }
            TrlSymbol* s = trl_library_symbol(r.name, true);
            if (!s) continue;
            s->library = lib.get();
            s->lib_module = r.module.substr(0, kModuleNameMax);
        }
    }
}

// Returns 1 only the first time a name is seen, which keeps a module that supplies several needed
// symbols from being linked twice.
int Linker::trl_note_extracted_module(std::string_view name) {
    return extracted_.emplace(name).second ? 1 : 0;
}

// Copies the lines from the matching "mod:" record through the closing "e". The copy is owned by
// extract_files_, so the returned pointer must not be freed. The result is null when the module is
// not found or has no closing line.
std::vector<std::string>* Linker::trl_extract_module(std::string_view name, const TrlLibrary& lib) {
    const auto& lines = lib.lines;
    size_t i = 0;
    for (; i < lines.size(); ++i) {
        std::string_view l = lines[i];
        if (l.rfind("mod:", 0) != 0) continue;
        std::string_view rest = l.substr(4);
        // The whole field up to the colon must match, so "foo" does not select "mod:foobar:".
        if (rest.substr(0, rest.find(':')) == name) break;
    }
    if (i == lines.size()) return nullptr;
    auto mod = std::make_unique<std::vector<std::string>>();
    for (; i < lines.size(); ++i) {
        mod->push_back(lines[i]);
        if (lines[i] == "e") {
            // The last argument is the index of the "mod:" line within the library: with "e" at
            // index 14 and five lines copied, 14 + 1 - 5 gives 10.
            trl_check_module_lines(*mod, lib.path, i + 1 - mod->size());
            extract_files_.push_back(std::move(mod));
            return extract_files_.back().get();
        }
    }
    return nullptr;
}

// Each pass flags the index entries that open references need, then extracts their modules. A
// module that brings in new references starts another pass. This ends because every restart
// requires a module not extracted before.
int Linker::trl_resolve_from_libraries() {
    for (;;) {
        int unresolvable = 0;
        for (const auto& r : referenced_.all()) {
            if (r->definition || r->unresolvable) continue;
            if (defined_.find(r->name)) continue;
            if (TrlSymbol* e = libindex_.find(r->name)) {
                e->needed = true;
            } else {
                trl_mark_unresolvable(r->name);
                ++unresolvable;
            }
        }
        // A symbol found in neither list stops the work before this pass extracts anything.
        if (unresolvable) return unresolvable;
        bool again = false;
        for (const auto& e : libindex_.all()) {
            // The test that records the name must stay last, or modules nobody needs would be
            // noted as extracted.
            if (!e->needed || e->lib_module.empty() || !trl_note_extracted_module(e->lib_module))
                continue;
            std::vector<std::string>* lines = trl_extract_module(e->lib_module, *e->library);
            if (!lines)
                trl_diag(2, "TRL failed to extract '%s' from '%s'", e->lib_module,
                         e->library->path);
            TrlModuleFile* mf = trl_add_module_file("", *lines);
            if (trl_read_header(*mf) < 0) trl_diag(2, "can't init extracted file module");
            if (mf->module->type != common_type_) {
                trl_diag(1, "can't link type '%s' with type '%s'", common_type_, mf->module->type);
                end_run();
            }
            trl_read_xmods(*mf);
            e->needed = false;
            trl_read_globals(*mf);
            int fresh = trl_read_references(*mf);
            mf->processed = true;
            // New references must be checked against the index before going on. Entries not yet
            // reached keep their needed flag and are handled in the next pass.
            if (fresh > 0) {
                again = true;
                break;
            }
        }
        if (!again) return trl_count_unresolved();
    }
}

// Releases nothing; it reads the flags left by indexing and resolution, so it has to run after
// both.
void Linker::trl_close_libraries() {
    for (const auto& e : libindex_.all())
        if (e->needed && e->multiple)
            trl_diag(0, "found multiple library instances of '%s'", e->name);
}

}  // namespace trl
