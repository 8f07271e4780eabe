// dorn12 on a preprocessed source from the standard input, with debug lines; the size's parity
// adds -O.
#include "ccomp/ccomp.h"
#include "tests/fuzz/fuzz.h"

namespace {

std::string input;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    input.assign(kit::fuzz::bytes(data, size));
    kit::StringSink err, out;
    ccomp::CcIo io{err, out, [] { return input; }, kit::fuzz::dir()};
    const char* argv_o[] = {"dorn12", "-g", "-O"};
    const char* argv_g[] = {"dorn12", "-g"};
    try {
        if (size % 2)
            ccomp::cc_main(3, argv_o, io);
        else
            ccomp::cc_main(2, argv_g, io);
    } catch (const std::bad_alloc&) {
    }
    kit::fuzz::clear();
    return 0;
}
