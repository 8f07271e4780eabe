// trl: links text object modules and libraries into an S-record load file, a linked object
// (-r) or a library (-Ac).
#include <string>
#include <vector>

#include "toolchain/linker/linker.h"
#include "util/atomic_file.h"

int main(int argc, char** argv) {
    kit::StdoutSink out;
    kit::StderrSink err;
    trl::Linker linker(out, err);
    kit::install_temp_cleanup();
    int rc;
    try {
        rc = linker.run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const kit::FatalError&) {
        rc = 1;
    }
    if (!kit::check_standard_output("trl") && rc == 0) rc = 1;
    return rc;
}
