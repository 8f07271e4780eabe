// The debugger's reader on a load file with debug lines, through the command-line front end:
// the session starts, shows the stop and the locals and prints a global.
#include "sld/driver.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = kit::fuzz::put("p.s19", kit::fuzz::bytes(data, size));
    kit::StringSink out, err;
    sld::sld_driver({path, "where", "locals", "print", "gb.f2", "print", "*gp"}, out, err);
    kit::fuzz::clear();
    return 0;
}
