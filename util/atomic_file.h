// Output files that must never be left half-written: the text goes to a temporary in the target's
// folder and takes the target's place in commit(). Destroying an uncommitted AtomicFile drops the
// temporary; the old target stays.
//
// The temporary is unnamed where the file system allows it (O_TMPFILE): no kill, SIGKILL
// included, leaves it behind. commit() links it to the target's name, or, over an existing
// target, to a fresh name (the prefix and six characters) that is renamed over the target at
// once, the ending signals held between the two (only a SIGKILL there leaves that name). Where
// the file system refuses an unnamed file, the temporary is a named mkstemp file from the
// prefix, renamed over the target.
//
// A target with more than one hard link keeps its inode: once the new contents are complete in
// the temporary, the old ones are copied to a named backup beside it, the new ones written in
// place, and the backup removed; a failed write puts the old contents back. Only a SIGKILL in
// that window leaves the backup (the old contents) behind.
//
// What the user has is kept: a new file gets 0666 less the umask, a rewritten file keeps its mode
// (and its group where allowed), a symbolic link keeps pointing at the file it names (that file
// is replaced), and a character device or FIFO is written through instead of being replaced.
// A directory is never a target. Named temporaries are known to the signal handlers that
// `install_temp_cleanup()` sets, so a killed run leaves none behind.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kit {

class AtomicFile {
  public:
    // What open() does when the target's folder refuses a temporary (EACCES, EPERM, EROFS).
    enum class FolderRefused {
        kFail,
        // A writable existing target is written in place at commit, the temporary and the
        // backup of the old contents lying in the system's temporary folder.
        kWriteInPlace,
    };

    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile() { discard(); }

    // Opens a temporary for `target`; the temporary's name starts with `prefix` (default: "tmp").
    // Returns false (errno set) when no temporary can be created or the target is a directory
    // (EISDIR) or a block device or socket (EINVAL).
    bool open(const std::string& target, const char* prefix = "tmp",
              FolderRefused refused = FolderRefused::kFail);
    FILE* file() const { return fp_; }
    // The named temporary; empty when it is unnamed.
    const std::string& temp_path() const { return temp_; }
    const std::string& target() const { return target_; }
    // True when the target is a device or FIFO written in place (no temporary).
    bool writes_through() const { return through_; }
    // True when the target's folder refused the temporary in open().
    bool folder_refused() const { return folder_refused_; }
    // True when the target is (or was, by commit) written in place.
    bool in_place() const { return in_place_; }
    // True after a failed commit whose write in place could not put the old contents back; they
    // are then kept in backup_path().
    bool damaged() const { return !backup_.empty(); }
    const std::string& backup_path() const { return backup_; }

    // Flushes, closes and renames over the target. False when any write or the rename failed;
    // the temporary is removed then.
    bool commit();
    void discard();

  private:
    FILE* fp_ = nullptr;
    std::string temp_;    // the named temporary; empty when it is unnamed
    std::string target_;  // the file that is replaced (a symbolic link resolved)
    std::string prefix_;
    std::string spare_dir_;  // where the backup of a write in place goes
    std::string backup_;     // old contents a failed write in place could not restore
    bool through_ = false;
    bool folder_refused_ = false;
    bool in_place_ = false;
};

// Opens an unnamed scratch file in `dir` for writing and reading back ("w+b"); it is gone when
// closed. Where the file system refuses an unnamed file, a named one from `prefix` is removed
// right after it is made. nullptr on failure.
FILE* open_scratch_file(const std::string& dir, const char* prefix);

// False: every temporary is a named one, as on a file system that refuses unnamed files (for
// tests of that path).
void use_unnamed_temporaries(bool on);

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

// Puts a temporary made by make_temp_file (and filled by someone else) in the place of `target`
// as AtomicFile::commit does (a target with several hard links written in place), with the mode
// an AtomicFile gives: an old target's mode, otherwise 0666 less the umask. The temporary is gone
// on success; false (the temporary kept) when that fails or the target is a link loop.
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
