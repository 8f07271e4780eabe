/*
 * Brings paths to one comparable form and derives the start-up paths from it. init must run before
 * ide_user_profile_dir, which falls back on start_dir when HOME is unset or empty.
 */
#include "ide/paths.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "util/atomic_file.h"
#include "util/data_dir.h"
#include "util/path.h"

namespace ide {

std::string canonical_path(std::string_view path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    if (p.empty()) return p;
    std::error_code ec;
    std::filesystem::path a = std::filesystem::absolute(p, ec);
    if (ec) a = p;
    return a.lexically_normal().generic_string();
}

bool same_path(std::string_view a, std::string_view b) {
    if (kit::path_compare(canonical_path(a).c_str(), canonical_path(b).c_str()) == 0) return true;
    // Reached only when the canonical spellings differ, for instance when one is a link to the
    // other.
    return kit::same_file(std::string(a), std::string(b));
}

int edit_path_differs_nocase(const char* path, const char* prefix) {
    if (!path || !prefix) return 0;
    for (; *prefix; ++path, ++prefix) {
        char a = *path == '\\' ? '/' : *path;
        char b = *prefix == '\\' ? '/' : *prefix;
        // A path that ends before the prefix does counts as different: "a" against "a/" gives 1,
        // while "a\b" against "a/" gives 0.
        if (a == '\0' || a != b) return 1;
    }
    return 0;
}

void IdePaths::ide_user_profile_dir() {
    const char* home = std::getenv("HOME");
    user_profile_dir = (home && *home) ? std::string(home) : start_dir;
}

void IdePaths::init(std::string_view program_file) {
    last_assembled.clear();
    load_file.clear();
    start_dir = kit::path_dir_name(canonical_path(program_file));
    help_file = start_dir.empty() ? std::string() : kit::kit_help_dir(start_dir) + "/index.html";
}

}  // namespace ide
