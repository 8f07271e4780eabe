// A fresh folder for one test under the system's temporary folder, removed with its contents
// when the object goes. mkdtemp takes the whole path, so a long checkout path does not matter.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kit::testing {

class TempDir {
  public:
    enum Cwd { kStay, kEnter };

    // `prefix` starts the folder's name; kEnter makes it the current folder until the end.
    explicit TempDir(std::string_view prefix = "kit_test", Cwd cwd = kStay) {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp " + tmpl);
        path_ = tmpl;
        if (cwd == kEnter) {
            old_ = std::filesystem::current_path();
            std::filesystem::current_path(path_);
        }
    }
    ~TempDir() {
        std::error_code ec;
        if (!old_.empty()) std::filesystem::current_path(old_, ec);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

  private:
    std::filesystem::path path_, old_;
};

}  // namespace kit::testing
