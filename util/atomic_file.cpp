#include "util/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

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

}  // namespace

std::string make_temp_file(const std::string& dir, const char* prefix) {
    std::string tmpl = dir.empty() ? std::string(".") : dir;
    if (tmpl.back() != '/') tmpl += '/';
    tmpl += prefix;
    tmpl += "XXXXXX";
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

bool AtomicFile::open(const std::string& target, const char* prefix) {
    discard();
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
    std::filesystem::path t(real);
    std::string dir = t.has_parent_path() ? t.parent_path().string() : std::string(".");
    std::string tmpl = dir + "/" + prefix + "XXXXXX";
    const int fd = make_remembered_temp(tmpl);
    if (fd < 0) return false;
    give_mode(fd, exists ? &st : nullptr);
    fp_ = ::fdopen(fd, "wb");
    if (!fp_) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        forget(tmpl);
        return false;
    }
    temp_ = tmpl;
    target_ = real;
    return true;
}

bool AtomicFile::commit() {
    if (!fp_) return false;
    bool ok = std::ferror(fp_) == 0;
    ok = (std::fflush(fp_) == 0) && ok;
    ok = (std::fclose(fp_) == 0) && ok;
    fp_ = nullptr;
    if (through_) {
        through_ = false;
        return ok;
    }
    if (ok) {
        const int replaced = ::open(target_.c_str(), O_PATH | O_CLOEXEC);
        ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
        if (replaced >= 0) release_later(replaced);
    }
    if (!ok) ::unlink(temp_.c_str());
    forget(temp_);
    temp_.clear();
    return ok;
}

void AtomicFile::discard() {
    if (fp_) {
        std::fclose(fp_);
        fp_ = nullptr;
    }
    through_ = false;
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        forget(temp_);
        temp_.clear();
    }
}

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
    const bool exists = ::stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        give_mode(fd, exists ? &st : nullptr);
        ::close(fd);
    }
    if (std::rename(temp.c_str(), real.c_str()) != 0) return false;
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
