// One trl run in the fuzz folder, as the program's main runs it. A script's option line may name
// an output relative to the current folder: the run works in the fuzz folder.
#pragma once

#include <string>
#include <vector>

#include "tests/fuzz/fuzz.h"
#include "toolchain/linker/linker.h"

namespace kit::fuzz {

inline void trl_run(const std::vector<std::string>& args) {
    if (!enter()) return;
    kit::StringSink out, err;
    trl::Linker linker(out, err);
    try {
        linker.run(args);
    } catch (const kit::FatalError&) {
    }
    clear();
}

// A fixture of the linker's tests.
inline std::string trl_fixture(const char* name) {
    return source(std::string("tests/toolchain/linker/fixtures/") + name);
}

}  // namespace kit::fuzz
