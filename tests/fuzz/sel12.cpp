// sel12 on a source, with debug records, a listing and the symbol table. The listing goes to
// the current folder, as the program's does: the target works in its own.
#include "tests/fuzz/fuzz.h"
#include "toolchain/reloc_asm/reloc_asm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!kit::fuzz::enter()) return 0;
    const std::string src = kit::fuzz::put("a.s12", kit::fuzz::bytes(data, size));
    kit::StringSink out, diag;
    try {
        sel12::sel12_main({"-g", "-L", "-S", "-o", kit::fuzz::at("a.o12"), src}, out, diag);
    } catch (const kit::FatalError&) {
    }
    kit::fuzz::clear();
    return 0;
}
