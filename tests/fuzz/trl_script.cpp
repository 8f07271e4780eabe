// trl on a linker script, with modules of the linker's tests.
#include "tests/fuzz/trl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kit::fuzz;
    const std::string script = put("s.lsc", bytes(data, size));
    trl_run({"-g", "-i", script, "-v", "-m", at("out.map"), "-o", at("out.s19"),
             trl_fixture("main.o12"), trl_fixture("io.o12"), trl_fixture("far.o12")});
    return 0;
}
