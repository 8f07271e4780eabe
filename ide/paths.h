// Path helpers of the IDE and its start-up paths.
#pragma once

#include <string>
#include <string_view>

#include "util/path.h"

namespace ide {

// Absolute, '\' taken as '/', "." and ".." resolved, symbolic links left alone.
std::string canonical_path(std::string_view path);
// Whether two paths name the same file: canonical forms compared (case-sensitive on Linux), or
// one existing file reached by both (a link, "..", a second hard link).
bool same_path(std::string_view a, std::string_view b);
// 0 when path starts with prefix ('/' and '\' equal; letter case as the platform's path
// comparison: significant on Linux), else 1; 0 also when either is null.
int edit_path_differs_nocase(const char* path, const char* prefix);

// Paths the IDE keeps (start directory, remembered dialog directories, load file, last assembled).
struct IdePaths {
    std::string start_dir;  // folder of the program file
    std::string help_file;
    std::string dialog_dir;  // remembered directory of the source dialogs
    std::string load_file;   // S-record chosen last
    std::string load_dir;
    std::string last_assembled;
    std::string user_profile_dir;  // the C IDE's settings folder

    // ide_user_profile_dir: $HOME, or the start directory without one.
    void ide_user_profile_dir();
    const char* ide_settings_dir() const {
        return user_profile_dir.empty() ? nullptr : user_profile_dir.c_str();
    }

    // ide_init_paths: start directory from the program file; help file beside it.
    void init(std::string_view program_file);
    // ide_start_dir: null when empty.
    const char* ide_start_dir() const { return start_dir.empty() ? nullptr : start_dir.c_str(); }
};

}  // namespace ide
