#include "util/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "util/path.h"

namespace kit {

namespace {

// Live temporaries, readable from a signal handler: a slot is claimed (1), filled, then published
// (2); the handler removes the published ones.
constexpr int kTempSlots = 32;
constexpr size_t kTempPathMax = kPathMax;
struct TempSlot {
    std::atomic<int> state{0};
    char path[kTempPathMax];
};
TempSlot g_temps[kTempSlots];

void remember(const std::string& path) {
    if (path.size() >= kTempPathMax) return;
    for (TempSlot& s : g_temps) {
        int expected = 0;
        if (s.state.compare_exchange_strong(expected, 1)) {
            std::memcpy(s.path, path.c_str(), path.size() + 1);
            s.state.store(2);
            return;
        }
    }
}

void forget(const std::string& path) {
    for (TempSlot& s : g_temps) {
        if (s.state.load() == 2 && path == s.path) {
            s.state.store(0);
            return;
        }
    }
}

extern "C" void remove_temps_on_signal(int sig) {
    for (TempSlot& s : g_temps)
        if (s.state.load() == 2) ::unlink(s.path);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

mode_t current_umask() {
    mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

// Follows symbolic links (also dangling ones) to the name that is finally written.
std::string resolve_links(const std::string& target) {
    std::string cur = target;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (::lstat(cur.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return cur;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = ::readlink(cur.c_str(), link.data(), link.size());
        if (n < 0) return cur;
        link.resize(static_cast<size_t>(n));
        std::filesystem::path next(link);
        if (next.is_relative()) next = std::filesystem::path(cur).parent_path() / next;
        cur = next.lexically_normal().string();
    }
    return cur;
}

// Drops the last reference to a replaced file on a thread of its own: freeing its blocks may
// wait on the disk (a file system that discards freed blocks), and nothing waits for that.
void release_later(int fd) {
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (...) {
        ::close(fd);
    }
}

// The mode of a new output: the old file's mode (and owner and group where allowed), otherwise
// 0666 less the umask.
void give_mode(int fd, const struct stat* old) {
    if (old != nullptr) {
        ::fchmod(fd, old->st_mode & 07777);
        // Owner only when allowed (root); the group where the user belongs to it.
        if (::fchown(fd, ::geteuid() == 0 ? old->st_uid : static_cast<uid_t>(-1), old->st_gid) != 0)
            errno = 0;
    } else {
        ::fchmod(fd, 0666 & ~current_umask());
    }
}

// mkstemp and its record as one step: a signal between the two would leave the file behind.
int make_remembered_temp(std::string& tmpl) {
    sigset_t block, old;
    sigemptyset(&block);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&block, sig);
    ::pthread_sigmask(SIG_BLOCK, &block, &old);
    const int fd = ::mkstemp(tmpl.data());
    if (fd >= 0) remember(tmpl);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return fd;
}

std::atomic<bool> g_unnamed{true};

// The ending signals held back while a name stands that only this code may remove.
class HoldSignals {
  public:
    HoldSignals() {
        sigset_t block;
        sigemptyset(&block);
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&block, sig);
        ::pthread_sigmask(SIG_BLOCK, &block, &old_);
    }
    ~HoldSignals() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    HoldSignals(const HoldSignals&) = delete;
    HoldSignals& operator=(const HoldSignals&) = delete;

  private:
    sigset_t old_;
};

std::string template_in(const std::string& dir, const std::string& prefix) {
    std::string t = dir.empty() ? std::string(".") : dir;
    if (t.back() != '/') t += '/';
    return t + prefix + "XXXXXX";
}

// A temporary in `dir`, open for reading and writing: unnamed (*named left empty) where the file
// system allows it, else a named mkstemp file from `prefix` known to the signal cleanup.
int make_output_temp(const std::string& dir, const std::string& prefix, std::string* named) {
    named->clear();
    // an unnamed file is named at the end through /proc (see link_unnamed)
    static const bool can_name = ::access("/proc/self/fd", X_OK) == 0;
    if (can_name && g_unnamed.load()) {
        const int fd =
            ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        // a file system or kernel without unnamed files says so by one of these
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
    }
    std::string tmpl = template_in(dir, prefix);
    const int fd = make_remembered_temp(tmpl);
    if (fd >= 0) *named = tmpl;
    return fd;
}

bool folder_refusal(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// The system's temporary folder for a target whose own folder refuses temporaries: one on the
// target's file system where there is one.
std::string spare_folder(const std::string& target) {
    std::vector<std::string> dirs;
    if (const char* t = std::getenv("TMPDIR"); t != nullptr && *t != '\0') dirs.push_back(t);
    dirs.push_back("/tmp");
    dirs.push_back("/var/tmp");
    struct stat ts;
    const bool known = ::stat(target.c_str(), &ts) == 0;
    std::string first;
    for (const std::string& d : dirs) {
        struct stat ds;
        if (::stat(d.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode) ||
            ::access(d.c_str(), W_OK | X_OK) != 0)
            continue;
        if (known && ds.st_dev == ts.st_dev) return d;
        if (first.empty()) first = d;
    }
    return first;
}

bool write_all_at(int fd, const char* data, size_t n, off_t at) {
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, data, n, at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
        at += w;
    }
    return true;
}

// The whole of `from` written over `to` from its start, `to` cut to that length.
bool copy_contents(int from, int to) {
    static constexpr size_t kBlock = size_t{1} << 20;
    std::unique_ptr<char[]> buf(new (std::nothrow) char[kBlock]);
    if (!buf) {
        errno = ENOMEM;
        return false;
    }
    off_t at = 0;
    for (;;) {
        const ssize_t r = ::pread(from, buf.get(), kBlock, at);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) break;
        if (!write_all_at(to, buf.get(), static_cast<size_t>(r), at)) return false;
        at += r;
    }
    return ::ftruncate(to, at) == 0;
}

// Writes the contents of `from` into the existing file `target` in place, keeping its inode (and
// so every hard link). The old contents go first to a backup in `backup_dir`, which is removed
// when the new ones are complete or the old ones are back. *kept names the backup when the old
// contents could not be put back.
bool write_in_place(int from, const std::string& target, const std::string& backup_dir,
                    const std::string& prefix, std::string* kept) {
    const int out = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
    if (out < 0) return false;
    HoldSignals hold;  // a caught signal waits until the file is whole again
    std::string backup = template_in(backup_dir, prefix);
    const int old = ::mkstemp(backup.data());
    if (old < 0) {
        const int err = errno;
        ::close(out);
        errno = err;
        return false;
    }
    bool ok = copy_contents(out, old);
    int err = errno;
    if (!ok) {
        ::unlink(backup.c_str());
        ::close(old);
        ::close(out);
        errno = err;
        return false;
    }
    ok = copy_contents(from, out);
    err = errno;
    if (!ok && !copy_contents(old, out)) *kept = backup;
    if (kept->empty()) ::unlink(backup.c_str());
    ::close(old);
    ok = ::close(out) == 0 && ok;
    if (!ok) errno = err;
    return ok;
}

bool several_links(const std::string& path, struct stat* st) {
    return ::lstat(path.c_str(), st) == 0 && S_ISREG(st->st_mode) && st->st_nlink > 1;
}

// Six characters for a fresh name, different for every call of the process.
std::string fresh_suffix() {
    static std::atomic<unsigned long long> count{0};
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    unsigned long long v = static_cast<unsigned long long>(ts.tv_nsec) ^
                           (static_cast<unsigned long long>(::getpid()) << 24) ^
                           (count.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    std::string s;
    for (int i = 0; i < 6; ++i, v /= 62) s += kChars[v % 62];
    return s;
}

// Renames the named temporary over the target; the replaced file is let go on a thread.
bool rename_over(const std::string& temp, const std::string& target) {
    const int replaced = ::open(target.c_str(), O_PATH | O_CLOEXEC);
    const bool ok = std::rename(temp.c_str(), target.c_str()) == 0;
    const int err = errno;
    if (replaced >= 0) release_later(replaced);
    errno = err;
    return ok;
}

// Gives the unnamed file `fd` the name `name` (no existing file replaced).
bool link_unnamed(int fd, const std::string& name) {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno == EEXIST) return false;
    // without /proc: by the descriptor itself (where the process may)
    return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

// Puts the unnamed file `fd` in the place of `target`: linked to that name when nothing is
// there, else linked to a fresh name in `dir` renamed over the target at once.
bool name_unnamed(int fd, const std::string& dir, const std::string& prefix,
                  const std::string& target) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 && errno == ENOENT) {
        if (link_unnamed(fd, target)) return true;
        if (errno != EEXIST) return false;
    }
    HoldSignals hold;
    std::string base = dir.empty() ? std::string(".") : dir;
    if (base.back() != '/') base += '/';
    for (int tries = 0; tries < 100; ++tries) {
        const std::string fresh = base + prefix + fresh_suffix();
        if (!link_unnamed(fd, fresh)) {
            if (errno == EEXIST) continue;
            return false;
        }
        remember(fresh);
        const bool ok = rename_over(fresh, target);
        const int err = errno;
        if (!ok) ::unlink(fresh.c_str());
        forget(fresh);
        errno = err;
        return ok;
    }
    errno = EEXIST;
    return false;
}

std::string folder_of(const std::string& path) {
    std::filesystem::path t(path);
    return t.has_parent_path() ? t.parent_path().string() : std::string(".");
}

}  // namespace

std::string make_temp_file(const std::string& dir, const char* prefix) {
    std::string tmpl = template_in(dir, prefix);
    const int fd = make_remembered_temp(tmpl);
    if (fd < 0) return {};
    ::close(fd);
    return tmpl;
}

void forget_temp_file(const std::string& path) { forget(path); }

void remove_temp_file(const std::string& path) {
    ::unlink(path.c_str());
    forget(path);
}

void install_temp_cleanup() {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction sa {};
        sa.sa_handler = remove_temps_on_signal;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
}

bool AtomicFile::open(const std::string& target, const char* prefix, FolderRefused refused) {
    discard();
    folder_refused_ = false;
    in_place_ = false;
    backup_.clear();
    const std::string real = resolve_links(target);
    struct stat st;
    // A link that still names a link is a loop (or a chain too long to follow): never replaced.
    if (::lstat(real.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        errno = ELOOP;
        return false;
    }
    const bool exists = ::stat(real.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        // Written in place: a FIFO without a reader fails at once instead of blocking.
        int fd = ::open(real.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        fp_ = ::fdopen(fd, "wb");
        if (!fp_) {
            ::close(fd);
            return false;
        }
        target_ = real;
        through_ = true;
        return true;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    prefix_ = prefix;
    spare_dir_ = folder_of(real);
    int fd = make_output_temp(spare_dir_, prefix_, &temp_);
    if (fd < 0 && folder_refusal(errno)) {
        folder_refused_ = true;
        const int err = errno;
        // only a file that can be written in place gets its temporary elsewhere
        const int probe = exists && refused == FolderRefused::kWriteInPlace
                              ? ::open(real.c_str(), O_WRONLY | O_CLOEXEC)
                              : -1;
        if (probe < 0) {
            if (!exists || refused == FolderRefused::kFail) errno = err;
            return false;
        }
        ::close(probe);
        spare_dir_ = spare_folder(real);
        if (spare_dir_.empty()) {
            errno = err;
            return false;
        }
        fd = make_output_temp(spare_dir_, prefix_, &temp_);
        in_place_ = fd >= 0;
    }
    if (fd < 0) return false;
    if (!in_place_) give_mode(fd, exists ? &st : nullptr);
    fp_ = ::fdopen(fd, "w+b");
    if (!fp_) {
        const int err = errno;
        ::close(fd);
        if (!temp_.empty()) remove_temp_file(temp_);
        temp_.clear();
        errno = err;
        return false;
    }
    target_ = real;
    return true;
}

bool AtomicFile::commit() {
    if (!fp_) return false;
    bool ok = std::ferror(fp_) == 0;
    ok = (std::fflush(fp_) == 0) && ok;
    if (through_) {
        ok = (std::fclose(fp_) == 0) && ok;
        fp_ = nullptr;
        through_ = false;
        return ok;
    }
    const int fd = ::fileno(fp_);
    struct stat st;
    if (ok && (in_place_ || several_links(target_, &st))) {
        in_place_ = true;
        ok = write_in_place(fd, target_, spare_dir_, prefix_, &backup_);
    } else if (ok && temp_.empty()) {
        ok = name_unnamed(fd, spare_dir_, prefix_, target_);
    } else if (ok) {
        ok = rename_over(temp_, target_);
        if (ok) {
            forget(temp_);
            temp_.clear();
        }
    }
    const int err = errno;
    std::fclose(fp_);
    fp_ = nullptr;
    if (!temp_.empty()) remove_temp_file(temp_);
    temp_.clear();
    if (!ok) errno = err;
    return ok;
}

void AtomicFile::discard() {
    if (fp_) {
        std::fclose(fp_);
        fp_ = nullptr;
    }
    through_ = false;
    if (!temp_.empty()) {
        remove_temp_file(temp_);
        temp_.clear();
    }
}

FILE* open_scratch_file(const std::string& dir, const char* prefix) {
    std::string named;
    const int fd = make_output_temp(dir, prefix, &named);
    if (fd < 0) return nullptr;
    if (!named.empty()) remove_temp_file(named);
    FILE* f = ::fdopen(fd, "w+b");
    if (f == nullptr) ::close(fd);
    return f;
}

void use_unnamed_temporaries(bool on) { g_unnamed.store(on); }

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string output_refusal(const std::string& output, const std::vector<std::string>& inputs) {
    struct stat st;
    if (::stat(output.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "is a directory";
    for (const std::string& in : inputs)
        if (same_file(output, in)) return "is also an input file";
    return {};
}

bool same_output(const std::string& a, const std::string& b) {
    if (same_file(a, b)) return true;
    std::error_code ec;
    auto norm = [&ec](const std::string& p) {
        return std::filesystem::absolute(std::filesystem::path(p), ec).lexically_normal();
    };
    return norm(a) == norm(b);
}

std::string shared_output(const std::vector<std::string>& outputs) {
    for (size_t j = 1; j < outputs.size(); ++j)
        for (size_t i = 0; i < j; ++i)
            if (same_output(outputs[i], outputs[j])) return outputs[j];
    return {};
}

bool folder_writable(const std::string& dir) {
    const std::string probe = make_temp_file(dir, "wr");
    if (probe.empty()) return false;
    remove_temp_file(probe);
    return true;
}

void remove_failed_output(const std::string& path) {
    struct stat st;
    if (!path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::unlink(path.c_str());
}

bool install_temp_file(const std::string& temp, const std::string& target) {
    const std::string real = resolve_links(target);
    struct stat st;
    if (::lstat(real.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        errno = ELOOP;
        return false;
    }
    if (several_links(real, &st)) {
        const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        std::string name = std::filesystem::path(temp).filename().string();
        name.resize(name.size() > 6 ? name.size() - 6 : 0);  // the prefix, for the backup
        std::string kept;
        const bool ok = write_in_place(fd, real, folder_of(real), name, &kept);
        ::close(fd);
        if (ok) remove_temp_file(temp);
        return ok;
    }
    const bool exists = ::stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        give_mode(fd, exists ? &st : nullptr);
        ::close(fd);
    }
    if (!rename_over(temp, real)) return false;
    forget(temp);
    return true;
}

bool file_id(const std::string& path, FileId* id) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    *id = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
    return true;
}

bool file_id(FILE* f, FileId* id) {
    struct stat st;
    if (f == nullptr || ::fstat(::fileno(f), &st) != 0) return false;
    *id = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
    return true;
}

bool check_standard_output(const char* program) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::fprintf(stderr, "%s: cannot write the standard output\n", program);
    return false;
}

}  // namespace kit
