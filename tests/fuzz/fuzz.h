// Shared parts of the fuzz targets: a private folder for the files of one input, emptied after
// each input and removed when the target ends.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace kit::fuzz {

// The folder of this process: three levels inside a fresh one, so that what a tool writes at a
// name with "../" stays inside too.
inline const std::string& dir() {
    static const kit::testing::TempDir folder("kit_fuzz_", kit::testing::TempDir::kStay,
                                              kit::testing::TempDir::kShort);
    static const std::string path = [] {
        const std::filesystem::path p = folder.path() / "w/w/w";
        std::filesystem::create_directories(p);
        return p.string();
    }();
    return path;
}

// Makes the folder the current one, for tools that write a name relative to it (a listing, an
// output a linker script names); false when it cannot.
inline bool enter() {
    static const bool entered = ::chdir(dir().c_str()) == 0;
    return entered;
}

// The path of `name` in the folder.
inline std::string at(std::string_view name) { return dir() + "/" + std::string(name); }

// Writes `text` as `name` in the folder; its path.
inline std::string put(std::string_view name, std::string_view text) {
    const std::string path = at(name);
    kit::testing::write_file(path, text);
    return path;
}

inline std::string_view bytes(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Empties the folder (what the run wrote beside the input included).
inline void clear() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir(), ec)) {
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(e.path(), ec);
    }
}

// A file of the source tree.
inline std::string source(std::string_view rel) {
    return std::string(KIT_SOURCE_DIR) + "/" + std::string(rel);
}

}  // namespace kit::fuzz
