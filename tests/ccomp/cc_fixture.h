// Runs C text through the outside preprocessor and the compiler in this process.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ccomp/ccomp.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace cctest {

struct Run {
    int exit = -1;
    std::string err;       // diagnostics as written
    std::string out;       // standard output
    std::string asm_text;  // the output file
    // Diagnostic lines without their path: "(3) Error: text".
    std::vector<std::string> messages() const {
        std::vector<std::string> r;
        std::istringstream in(err);
        std::string line;
        while (std::getline(in, line)) {
            size_t q = line.find("\" (");
            r.push_back(q == std::string::npos ? line : line.substr(q + 2));
        }
        return r;
    }
    bool has_line(const std::string& want) const {
        std::istringstream in(asm_text);
        std::string line;
        while (std::getline(in, line))
            if (line == want) return true;
        return false;
    }
};

using kit::testing::read_file;
using kit::testing::write_file;

inline std::string work_dir() { return kit::testing::program_dir().str(); }

// A name unique to the running test.
inline std::string test_stem() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return work_dir() + "/" + name;
}

// Runs dorn12 with `args` (file names included) in this process.
inline Run run_args(const std::vector<std::string>& args, const std::string& stdin_text = {}) {
    kit::StringSink err, out;
    static thread_local std::string pending;
    pending = stdin_text;
    ccomp::CcIo io{err, out, [] { return pending; }, {}};
    std::vector<const char*> argv{"dorn12"};
    for (const auto& a : args) argv.push_back(a.c_str());
    Run r;
    r.exit = ccomp::cc_main(static_cast<int>(argv.size()), argv.data(), io);
    r.err = err.text();
    r.out = out.text();
    return r;
}

inline bool preprocess(const std::string& c_path, const std::string& i_path) {
    std::string cmd = "cpp -undef -nostdinc \"" + c_path + "\" -o \"" + i_path + "\" 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
}

// Preprocesses `source` with cpp and compiles it with -dump and `options`.
inline Run compile(const std::string& source, const std::vector<std::string>& options = {},
                   const std::string& suffix = "") {
    std::string stem = test_stem() + suffix;
    write_file(stem + ".c", source);
    std::filesystem::remove(stem + ".s");
    Run r;
    if (!preprocess(stem + ".c", stem + ".i")) {
        ADD_FAILURE() << "cpp failed on:\n" << source;
        return r;
    }
    std::vector<std::string> args{"-dump"};
    for (const auto& o : options) args.push_back(o);
    args.push_back(stem + ".i");
    args.push_back(stem + ".s");
    r = run_args(args);
    r.asm_text = read_file(stem + ".s");
    return r;
}

// gcc's verdict on a corpus entry as strict C89 (true: accepted).
inline bool gcc_accepts(const std::string& source) {
    std::string stem = test_stem() + "_gcc";
    write_file(stem + ".c", source);
    std::string cmd =
        "gcc -std=c89 -pedantic-errors -fsyntax-only -w \"" + stem + ".c\" 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace cctest
