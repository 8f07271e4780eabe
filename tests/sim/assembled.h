// Test programs in assembly: assembled by our assembler (HCS12) into <name>.s19 in the
// current folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "asm/asm.h"
#include "asm/cpu12/cpu12.h"
#include "util/sink.h"

namespace sim::testing {

// Writes <name>.asm, assembles it and returns the path of <name>.s19.
inline std::string assemble_s19(const std::string& name, const std::string& source) {
    std::ofstream(name + ".asm") << source;
    std::remove((name + ".s19").c_str());
    kit::StringSink log;
    asmcpu12::Cpu12Backend backend;
    kasm::Assembler as(log, backend, kasm::kModelHCS12);
    EXPECT_EQ(as.asm_main(name + ".asm"), 1) << log.text();
    return name + ".s19";
}

}  // namespace sim::testing
