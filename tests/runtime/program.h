// Builds a CPU12 program from assembly text with sel12 and trl (start-up code,
// default linker script, the installed libraries) and runs it in the simulator.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/sim.h"
#include "tests/support/temp_dir.h"

namespace rttest {

struct Program {
    std::string error;                        // empty when built and run
    std::map<std::string, uint32_t> symbols;  // global symbols from the map file
    std::string map;                          // the map file text
    sim::Simulator sim;
    long steps = 0;
    std::string asm_options;   // more sel12 options
    std::string link_options;  // more trl options
    int ram_fill = -1;         // 0..255: written over the RAM before the load
    bool hcs12x = false;       // run on an HCS12X derivative instead of an HCS12 one
    std::string script;        // a linker script's text to link with instead of the default one

    uint8_t byte(uint32_t address);
    uint16_t word(uint32_t address) { return uint16_t(byte(address) << 8 | byte(address + 1)); }
    uint32_t quad(uint32_t address) { return uint32_t(word(address)) << 16 | word(address + 2); }
};

// A linker script for programs whose code outgrows the default 8 KB (random and Csmith programs):
// code and constants in the flash from $4000 to the vectors (the page window at $8000 stays on
// its reset page), data and bss in the RAM below the stack.
inline constexpr const char* kWideCodeScript =
    "entry(__start)\n"
    "memory(RWX , 0x1000, 0xEF00)\n"
    "group(x, CODE) { text, rodata }\n"
    "group(r, IDATA) { data }\n"
    "group(w, BSS) { bss }\n"
    "layout {\n"
    "  0x4000, 0xFEFF <= CODE,\n"
    "  0x1000, 0x1FFF <= IDATA,\n"
    "  0x2000, 0x37FF <= BSS\n"
    "}\n";

// Working folder of one build, made empty.
using kit::testing::fresh_dir;

// Runs a command line; its output is appended to *log.
int run_command(const std::string& cmd, std::string* log);

// Assembles each source (name, text) in `dir`, links them after the start-up
// module with `libs` (-l names) into dir/prog.s19, loads it and runs from
// __start to __lowexit, at most `step_cap` instructions.
void build_and_run(Program* p, const std::string& dir,
                   const std::vector<std::pair<std::string, std::string>>& sources,
                   const std::vector<std::string>& libs, long step_cap = 20000000);

// The dorn12 option sets every C program of the tests is built with.
inline constexpr const char* kCompilerModes[] = {"", "-O", "-Osp", "-m-12x"};

// A C source file through cpp and dorn12 with `options` into *assembly; "" or the failure with
// its output. Code-generator error blocks in the output count as failures.
std::string compile_c(const std::string& dir, const std::string& source, const std::string& options,
                      std::string* assembly);

// compile_c, then build_and_run with -g, RAM filled with 0x5A and the C libraries.
void compile_and_run_c(Program* p, const std::string& dir, const std::string& source,
                       const std::string& options, std::string* assembly, long step_cap = 5000000);

}  // namespace rttest
