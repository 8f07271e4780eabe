// Shared helpers of the C IDE tests: a scratch folder that is the current directory while a test
// runs, file writing with set times, a tool runner that records instead of running, stand-in
// tools and random texts.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cide/tools.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace cide_test {

namespace fs = std::filesystem;

class ScratchDir {
  public:
    const fs::path& path() const { return dir_.path(); }
    std::string str() const { return dir_.str(); }

  private:
    kit::testing::TempDir dir_{"cide", kit::testing::TempDir::kEnter};
};

using kit::testing::read_file;
using kit::testing::write_file;

// Sets a file's times to 2020-01-01 00:00:00 plus `seconds`.
inline void set_time(const fs::path& p, int seconds) {
    const timespec t{1577836800 + static_cast<time_t>(seconds), 0};
    const timespec both[2] = {t, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), both, 0), 0) << p;
}

inline std::vector<std::string> temporaries(const fs::path& dir) {
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        if (n.size() == 8 && (n.rfind("C1", 0) == 0 || n.rfind("C2", 0) == 0 ||
                              n.rfind("C3", 0) == 0 || n.rfind("M1", 0) == 0))
            left.push_back(n);
    }
    return left;
}

// Records every tool run and outside command; `answer` may give results and write outputs.
class RecordingRunner final : public cide::ToolRunner {
  public:
    struct Run {
        std::string tool;  // empty for an outside command
        std::vector<std::string> args;
        std::string line;
        std::string work_dir;  // where the child would run
        // A path argument as the child would find it.
        std::string at(const std::string& p) const {
            return work_dir.empty() || p.empty() || p[0] == '/' ? p : work_dir + "/" + p;
        }
    };
    std::vector<Run> runs;
    std::function<int(const Run&)> answer;
    bool stop = false;  // the user's stop, as the runner reports it
    bool stop_requested() const override { return stop; }

    int run_tool(const std::string& tool, const std::vector<std::string>& args, const char*,
                 const std::string& work_dir) override {
        runs.push_back({tool, args, {}, work_dir});
        return answer ? answer(runs.back()) : 0;
    }
    int run_command(const std::string& line, const std::string& work_dir) override {
        runs.push_back({{}, {}, line, work_dir});
        return answer ? answer(runs.back()) : 0;
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        for (const auto& r : runs) v.push_back(r.line);
        return v;
    }
};

// Stand-ins for cpp, dorn12, sel12 and trl that write their outputs where the real tools would.
inline int fake_tool_outputs(const RecordingRunner::Run& r) {
    const std::vector<std::string>& a = r.args;
    if (r.tool == "cpp.exe" || r.tool == "dorn12.exe") {
        write_file(r.at(a.back()), "text\n");
    } else if (r.tool == "sel12.exe") {
        for (size_t i = 0; i + 1 < a.size(); ++i)
            if (a[i] == "-o") write_file(r.at(a[i + 1]), "object\n");
    } else if (r.tool == "trl.exe") {
        for (const auto& w : a)
            if (w.rfind("-o", 0) == 0 && w.size() > 2) write_file(r.at(w.substr(2)), "S0\n");
    }
    return 0;
}

// Repeatable random texts over an alphabet, for inputs that must never do harm.
class RandomText {
  public:
    explicit RandomText(unsigned seed) : seed_(seed) {}
    unsigned seed() const { return seed_; }
    // Up to max_len - 1 characters of the alphabet.
    std::string text(const std::string& alphabet, unsigned max_len) {
        std::string t;
        unsigned n = next() % max_len;
        for (unsigned i = 0; i < n; ++i) t += alphabet[next() % alphabet.size()];
        return t;
    }

  private:
    unsigned next() {
        seed_ = seed_ * 1103515245u + 12345u;
        return (seed_ >> 16) & 0x7fff;
    }
    unsigned seed_;
};

}  // namespace cide_test
