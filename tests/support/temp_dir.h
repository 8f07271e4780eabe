// A fresh folder for one test, removed with its contents when the object goes. Its name is
// unique, so test programs run side by side never share one; it lies outside the build tree, so
// a long checkout path does not matter.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kit::testing {

class TempDir {
  public:
    enum Cwd { kStay, kEnter };
    // kTemp: under the system's temporary folder ($TMPDIR); kShort: straight under /tmp, for
    // tools that limit the length of a path.
    enum Root { kTemp, kShort };

    // `prefix` starts the folder's name; kEnter makes it the current folder until the end.
    explicit TempDir(std::string_view prefix = "kit_test", Cwd cwd = kStay, Root root = kTemp) {
        const std::filesystem::path base =
            root == kShort ? std::filesystem::path("/tmp") : std::filesystem::temp_directory_path();
        std::string tmpl = (base / (std::string(prefix) + "XXXXXX")).string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp " + tmpl);
        path_ = tmpl;
        if (cwd == kEnter) {
            old_ = std::filesystem::current_path();
            std::filesystem::current_path(path_);
        }
    }
    ~TempDir() {
        // a forked child that ends normally leaves its parent's folder alone
        if (::getpid() != owner_) return;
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
    pid_t owner_ = ::getpid();
};

// The folder of this test program, under /tmp: made on first use, removed when the program ends.
inline const TempDir& program_dir() {
    static const TempDir dir("kit_test_", TempDir::kStay, TempDir::kShort);
    return dir;
}

// The folder `name` (it may hold "/") inside the program's folder, made empty.
inline std::string fresh_dir(const std::string& name) {
    const std::filesystem::path dir = program_dir().path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// A folder of exactly `length` characters inside `root` (at least two longer than root), made
// with its parents; its names are at most 50 characters.
inline std::string long_dir(const std::string& root, std::size_t length) {
    std::string dir = root;
    while (dir.size() + 1 < length) {
        const std::size_t left = length - dir.size() - 1;
        // never leave a single character, which could not hold "/" and a name
        const std::size_t n = left <= 50 ? left : (left - 50 >= 2 ? 50 : 40);
        dir += "/" + std::string(n, 'd');
    }
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace kit::testing
