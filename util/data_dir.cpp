/*
 * Derives the kit's folders from where the running executable lies. program_file resolves the
 * process's own link, program_dir takes the parent folder, and the three kit_* functions look for
 * the installed tree first, then fall back to the build layout. No result is cached, so the file
 * system is asked again on each call.
 */
#include "util/data_dir.h"

#include <filesystem>
#include <system_error>

namespace kit {

namespace fs = std::filesystem;

namespace {

// A folder's text without a trailing separator ("/" stays).
std::string folder(const fs::path& p) {
    // Normalising folds the "..": "/opt/bin/../share" becomes "/opt/share", while "/b/apps/.."
    // becomes "/b/", whose slash the loop then strips.
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// <program_dir>/../<up>/valdor-kit when that folder exists (an installed tree).
std::string installed(std::string_view program_dir, const char* up) {
    if (program_dir.empty()) return {};
    // With an error_code, is_directory reports an unreadable path as false instead of throwing.
    std::error_code ec;
    std::string p = folder(fs::path(program_dir) / ".." / up / kKitFolder);
    return fs::is_directory(p, ec) ? p : std::string();
}

}  // namespace

std::string program_file(std::string_view fallback) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(fallback) : exe.string();
}

std::string program_dir(std::string_view fallback) {
    return fs::path(program_file(fallback)).parent_path().string();
}

std::string kit_data_dir(std::string_view program_dir) {
    if (program_dir.empty()) return {};
    if (std::string dir = installed(program_dir, "share"); !dir.empty()) return dir;
    return folder(fs::path(program_dir) / "..");
}

std::string kit_help_dir(std::string_view program_dir) {
    if (program_dir.empty()) return {};
    if (std::string dir = installed(program_dir, "share"); !dir.empty()) return dir + "/help";
    return std::string(program_dir) + "/help";
}

std::string kit_tool_dir(std::string_view program_dir) {
    if (std::string dir = installed(program_dir, "libexec"); !dir.empty()) return dir;
    return std::string(program_dir);
}

}  // namespace kit
