// Helpers of the differential test and the benchmark: files, S-records, running the GNU tools.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace asmcpu12::tools {

using kit::testing::read_file;
using kit::testing::write_file;

// Runs argv (no shell) with stderr captured into *err; returns the exit status, -1 when the
// program could not be started.
inline int run(const std::vector<std::string>& argv, std::string* err) {
    // One file per process: tests of one folder run side by side.
    std::string err_path = "tool_stderr_" + std::to_string(getpid()) + ".txt";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (err != nullptr) *err = read_file(err_path);
    std::remove(err_path.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Bytes of S1/S2/S3 records by address; false on a malformed record.
inline bool parse_srec(const std::string& text, std::map<uint32_t, uint8_t>* image) {
    std::istringstream in(text);
    std::string line;
    auto hex = [](const std::string& s, size_t pos, size_t n, uint32_t* out) {
        if (pos + n > s.size()) return false;
        *out = static_cast<uint32_t>(std::stoul(s.substr(pos, n), nullptr, 16));
        return true;
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() < 4 || line[0] != 'S') continue;
        int kind = line[1] - '0';
        if (kind < 1 || kind > 3) continue;
        uint32_t count = 0, addr = 0;
        size_t abytes = static_cast<size_t>(kind + 1);
        if (!hex(line, 2, 2, &count) || !hex(line, 4, abytes * 2, &addr)) return false;
        size_t data = count - abytes - 1;
        for (size_t i = 0; i < data; ++i) {
            uint32_t b = 0;
            if (!hex(line, 4 + abytes * 2 + i * 2, 2, &b)) return false;
            (*image)[addr + static_cast<uint32_t>(i)] = static_cast<uint8_t>(b);
        }
    }
    return true;
}

inline std::string hex_bytes(const uint8_t* p, size_t n) {
    std::string s;
    char buf[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", p[i]);
        if (!s.empty()) s += ' ';
        s += buf;
    }
    return s;
}

}  // namespace asmcpu12::tools
