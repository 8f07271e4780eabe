// Path helpers of the IDE and its start-up paths.
#pragma once

#include <string>
#include <string_view>

namespace ide {

// Absolute, '\' taken as '/', "." and ".." resolved, symbolic links left alone.
std::string canonical_path(std::string_view path);
// Whether two paths name the same file: canonical forms compared, case-sensitive on Linux.
bool same_path(std::string_view a, std::string_view b);
std::string dir_part(std::string_view path);   // without the last separator; "" without one
std::string file_part(std::string_view path);  // after the last separator

// Paths the IDE keeps (start directory, remembered dialog directories, load file, last assembled).
struct IdePaths {
    std::string start_dir;       // folder of the program file
    std::string help_file;
    std::string dialog_dir;      // remembered directory of the source dialogs
    std::string load_file;       // S-record chosen last
    std::string load_dir;
    std::string last_assembled;

    // ide_init_paths: start directory from the program file; help file beside it.
    void init(std::string_view program_file);
    // ide_start_dir: null when empty.
    const char* ide_start_dir() const { return start_dir.empty() ? nullptr : start_dir.c_str(); }
};

}  // namespace ide
