// Child processes of tests: an argument vector, never a shell, and an environment in which the
// values a test gives replace the inherited ones of the same name.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace kit::testing {

// The inherited environment with each "NAME=value" of `overrides` in place of NAME's value.
inline std::vector<std::string> child_environment(const std::vector<std::string>& overrides,
                                                  char** inherited = environ) {
    auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** e = inherited; e != nullptr && *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& o : overrides) replaced = replaced || name_of(o) == name_of(entry);
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), overrides.begin(), overrides.end());
    return env;
}

// The NULL-ended pointer array that posix_spawn takes, over `words` (which must outlive it).
inline std::vector<char*> c_strings(const std::vector<std::string>& words) {
    std::vector<char*> p;
    for (const auto& w : words) p.push_back(const_cast<char*>(w.c_str()));
    p.push_back(nullptr);
    return p;
}

// Starts argv[0] from PATH with its output thrown away; -1 when it cannot start.
inline pid_t spawn_quiet(const std::vector<std::string>& argv,
                         const std::vector<std::string>& overrides = {}) {
    const std::vector<std::string> env = child_environment(overrides);
    std::vector<char*> a = c_strings(argv), v = c_strings(env);
    pid_t pid = -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid, a[0], &fa, nullptr, a.data(), v.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Runs argv[0] (a path, or a name from PATH) in `dir` (the current folder when empty) and
// waits; its standard output and error go to *out. The exit code, or 128 + the signal, or -1
// when it cannot start.
inline int run_capture(const std::vector<std::string>& argv, std::string* out,
                       const std::string& dir = {},
                       const std::vector<std::string>& overrides = {}) {
    const std::vector<std::string> env = child_environment(overrides);
    std::vector<char*> a = c_strings(argv), v = c_strings(env);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, a[0], &fa, nullptr, a.data(), v.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return -1;
    }
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
        if (n > 0)
            out->append(buf, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace kit::testing
