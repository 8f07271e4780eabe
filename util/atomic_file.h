// Output files that must never be left half-written: the text goes to a unique temporary in the
// target's folder (made with mkstemp from a template prefix) and is renamed over the target by
// commit(). Destroying an uncommitted AtomicFile removes the temporary; the old target stays.
//
// What the user has is kept: a new file gets 0666 less the umask, a rewritten file keeps its mode
// (and its group where allowed), a symbolic link keeps pointing at the file it names (that file
// is replaced), and a character device or FIFO is written through instead of being replaced.
// A directory is never a target. Temporaries are known to the signal handlers that
// `install_temp_cleanup()` sets, so a killed run leaves none behind.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kit {

class AtomicFile {
  public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile() { discard(); }

    // Opens a temporary for `target`; the temporary's name starts with `prefix` (default: "tmp").
    // Returns false (errno set) when no temporary can be created or the target is a directory
    // (EISDIR) or a block device or socket (EINVAL).
    bool open(const std::string& target, const char* prefix = "tmp");
    FILE* file() const { return fp_; }
    const std::string& temp_path() const { return temp_; }
    const std::string& target() const { return target_; }
    // True when the target is a device or FIFO written in place (no temporary).
    bool writes_through() const { return through_; }

    // Flushes, closes and renames over the target. False when any write or the rename failed;
    // the temporary is removed then.
    bool commit();
    void discard();

  private:
    FILE* fp_ = nullptr;
    std::string temp_;
    std::string target_;  // the file that is replaced (a symbolic link resolved)
    bool through_ = false;
};

// A unique temporary file name in `dir` from `prefix` + "XXXXXX"; the file is created empty and
// known to the signal cleanup until `forget_temp_file` or `remove_temp_file`. Empty on failure.
std::string make_temp_file(const std::string& dir, const char* prefix);
void forget_temp_file(const std::string& path);
// Removes a temporary made by make_temp_file and forgets it.
void remove_temp_file(const std::string& path);

// Installs handlers for SIGTERM, SIGINT and SIGHUP that remove every live temporary, then end
// the process by the same signal. Console tools call it first thing in main.
void install_temp_cleanup();

// True when both names are the same existing file (same device and inode).
bool same_file(const std::string& a, const std::string& b);

// The reason an output name cannot be written, or empty: a directory, or the same file as one of
// `inputs`. The text completes "Can't write '%s': " style messages ("is a directory",
// "is also an input file").
std::string output_refusal(const std::string& output, const std::vector<std::string>& inputs);

// True when two output names would land in one file: the same existing file, or the same path
// once both are made absolute and normalised.
bool same_output(const std::string& a, const std::string& b);
// The first of `outputs` that lands in the same file as one before it (same_output), or empty.
std::string shared_output(const std::vector<std::string>& outputs);

// True when a file can be made in `dir` (tried with a temporary that is removed again); false
// with errno set otherwise.
bool folder_writable(const std::string& dir);

// Removes the output `path` of a failed run when it is a regular file; a symbolic link, a FIFO,
// a device or a directory of that name stays.
void remove_failed_output(const std::string& path);

// Renames a temporary made by make_temp_file (and filled by someone else) over `target`, with the
// mode an AtomicFile gives: an old target's mode, otherwise 0666 less the umask. The temporary is
// forgotten on success; false (the temporary kept) when the rename fails or the target is a
// link loop.
bool install_temp_file(const std::string& temp, const std::string& target);

// A file by device and inode, to tell whether a run reads what it would write.
struct FileId {
    unsigned long long dev = 0, ino = 0;
    bool operator==(const FileId&) const = default;
};
// The id of what `path` names (links followed); false when nothing is there.
bool file_id(const std::string& path, FileId* id);
bool file_id(FILE* f, FileId* id);

// Flushes the standard output; when that or an earlier write failed (a full disk, /dev/full),
// says so on standard error as "<program>: cannot write the standard output" and returns false.
bool check_standard_output(const char* program);

}  // namespace kit
