// trl on an object module: linked with another into a load file with debug lines and a map,
// then alone into a linked object (-r).
#include "tests/fuzz/trl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kit::fuzz;
    const std::string obj = put("a.o12", bytes(data, size));
    trl_run({"-g", "-i", trl_fixture("prog.lsc"), "-m", at("out.map"), "-o", at("out.s19"), obj,
             trl_fixture("io.o12")});
    put("a.o12", bytes(data, size));
    trl_run({"-r", "-g", "-o", at("out.trl"), at("a.o12")});
    return 0;
}
