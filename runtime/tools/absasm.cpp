// Build-time helper: assembles one CPU12 source with the kit's absolute assembler into an
// S-record file. Usage: absasm [--] <source.s12> <output.s19>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "asm/asm.h"
#include "asm/cpu12/cpu12.h"
#include "util/atomic_file.h"
#include "util/cmdline.h"
#include "util/sink.h"

int main(int argc, char** argv) {
    kit::install_temp_cleanup();
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--") == 0) first = 2;  // names may begin with '-'
    if (argc - first != 2) {
        std::fprintf(stderr, "usage: absasm [--] <source.s12> <output.s19>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path out = fs::absolute(argv[first + 1]);
    kit::StderrSink messages;
    asmcpu12::Cpu12Backend backend;
    kasm::DriverSwitches sw;
    sw.srec_name = (out.parent_path() / out.stem()).string();
    const std::string line = kit::quote_command_arg(fs::absolute(argv[first]).string());
    return kasm::asm_run(messages, backend, kit::from_asm_model(kasm::kModelHCS12), {}, line,
                         &sw) == 1
               ? 0
               : 1;
}
