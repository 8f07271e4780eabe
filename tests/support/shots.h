// Pictures of windows that tests save for a person to look at go into one folder per `group`:
// under the folder the environment variable KIT_SHOTS names (they stay after the run), else in
// the test program's temporary folder (removed at its end).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace kit::testing {

// The group's folder, made when missing.
inline std::string shot_dir(const std::string& group) {
    const char* keep = std::getenv("KIT_SHOTS");
    const std::filesystem::path root = keep != nullptr && *keep != 0
                                           ? std::filesystem::path(keep)
                                           : program_dir().path() / "shots";
    const std::filesystem::path dir = root / group;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir.string();
}

}  // namespace kit::testing
