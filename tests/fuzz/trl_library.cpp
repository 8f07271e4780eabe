// trl on a library: searched for a program's imports, then taken as an input of -Ac.
#include "tests/fuzz/trl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kit::fuzz;
    put("l.e12", bytes(data, size));
    trl_run({"-v", "-g", "-M", "-R", "text:0x1000", "-L", dir(), "-l", "l.e12", "-m", at("out.map"),
             "-o", at("out.s19"), trl_fixture("app.o12")});
    put("l.e12", bytes(data, size));
    trl_run({"-Ac", "-g", "-o", at("out.e12"), at("l.e12")});
    return 0;
}
