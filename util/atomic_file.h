// Output files that must never be left half-written: the text goes to a unique temporary in the
// target's folder (made with mkstemp from a template prefix) and is renamed over the target by
// commit(). Destroying an uncommitted AtomicFile removes the temporary; the old target stays.
#pragma once

#include <cstdio>
#include <string>

namespace kit {

class AtomicFile {
  public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile() { discard(); }

    // Opens a temporary for `target`; the temporary's name starts with `prefix` (default: "tmp").
    // Returns false (errno set) when no temporary can be created.
    bool open(const std::string& target, const char* prefix = "tmp");
    FILE* file() const { return fp_; }
    const std::string& temp_path() const { return temp_; }
    const std::string& target() const { return target_; }

    // Flushes, closes and renames over the target. False when any write or the rename failed;
    // the temporary is removed then.
    bool commit();
    void discard();

  private:
    FILE* fp_ = nullptr;
    std::string temp_;
    std::string target_;
};

// A unique temporary file name in `dir` from `prefix` + "XXXXXX"; the file is created empty.
// Empty string on failure.
std::string make_temp_file(const std::string& dir, const char* prefix);

}  // namespace kit
