// Runs the outside logic tools (iverilog, vvp, yosys) for cross-checks.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace logic::testing {

inline bool tool_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin";
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::filesystem::path f = std::filesystem::path(p.substr(start, end - start)) / name;
        if (::access(f.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Skips the test when the tool is missing; on CI a missing tool is a failure.
#define LOGIC_REQUIRE_TOOL(name)                                                     \
    do {                                                                             \
        if (!::logic::testing::tool_on_path(name)) {                                 \
            const char* ci = std::getenv("CI");                                      \
            if (ci && std::string(ci) == "true") FAIL() << name " is not installed"; \
            GTEST_SKIP() << name " is not installed";                                \
        }                                                                            \
    } while (0)

// Runs the program (looked up on PATH) in dir; its standard output, or nothing when it failed.
inline std::optional<std::string> run_tool(const std::vector<std::string>& args,
                                           const std::filesystem::path& dir) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addclose(&fa, fds[1]);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    std::string out;
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    if (rc != 0) return std::nullopt;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

inline std::filesystem::path scratch_dir(const std::string& name);

// Compiles a Verilog source with iverilog and runs it with vvp; its output, or nothing.
inline std::optional<std::string> simulate_verilog(const std::string& name,
                                                   const std::string& source) {
    auto dir = scratch_dir(name);
    std::ofstream(dir / "c.v", std::ios::binary) << source;
    if (!run_tool({"iverilog", "-o", "c.vvp", "c.v"}, dir)) return std::nullopt;
    return run_tool({"vvp", "-n", "c.vvp"}, dir);
}

// A fresh folder for one test's files.
inline std::filesystem::path scratch_dir(const std::string& name) {
    return kit::testing::fresh_dir(name);
}

}  // namespace logic::testing
