// Build-time helper: assembles one CPU12 source with the kit's absolute assembler into an
// S-record file. Usage: absasm <source.s12> <output.s19>
#include <cstdio>
#include <filesystem>
#include <string>

#include "asm/asm.h"
#include "asm/cpu12/cpu12.h"
#include "util/atomic_file.h"
#include "util/cmdline.h"
#include "util/sink.h"

int main(int argc, char** argv) {
    kit::install_temp_cleanup();
    if (argc != 3) {
        std::fprintf(stderr, "usage: absasm <source.s12> <output.s19>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path out = fs::absolute(argv[2]);
    kit::StderrSink messages;
    asmcpu12::Cpu12Backend backend;
    kasm::Assembler as(messages, backend, kasm::kModelHCS12);
    kasm::DriverSwitches sw;
    sw.srec_name = (out.parent_path() / out.stem()).string();
    const std::string line = kit::quote_command_arg(fs::absolute(argv[1]).string());
    return as.asm_main_with(sw, line) == 1 ? 0 : 1;
}
