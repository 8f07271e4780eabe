// trl: links text object modules and libraries into an S-record load file, a linked object
// (-r) or a library (-Ac).
#include <string>
#include <vector>

#include "toolchain/linker/linker.h"

int main(int argc, char** argv) {
    kit::StdoutSink out;
    kit::StderrSink err;
    trl::Linker linker(out, err);
    try {
        return linker.run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const kit::FatalError&) {
        return 1;
    }
}
