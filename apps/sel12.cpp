// sel12: assembles one CPU12 source into one relocatable object module.
#include <cstdio>
#include <string>
#include <vector>

#include "toolchain/reloc_asm/reloc_asm.h"
#include "util/atomic_file.h"
#include "util/sink.h"

int main(int argc, char** argv) {
    kit::StdoutSink out;
    kit::StderrSink diag;
    std::vector<std::string> args(argv + 1, argv + argc);
    int rc = 1;
    kit::install_temp_cleanup();
    try {
        rc = sel12::sel12_main(args, out, diag);
    } catch (const kit::FatalError& e) {
        // A fatal error still goes on to the output check below.
        std::fprintf(stderr, "%s: %s\n", sel12::kProgram, e.what());
        rc = 1;
    }
    // The check is the left operand, so it runs after a failed assembly too; it turns 0 into 1 but
    // keeps a nonzero rc.
    if (!kit::check_standard_output(sel12::kProgram) && rc == 0) rc = 1;
    std::fflush(stderr);
    return rc;
}
