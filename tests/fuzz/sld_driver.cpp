// The debugger's command-line front end on a program built with debug information: one
// command word a line.
#include <string>
#include <vector>

#include "sld/driver.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{KIT_FUZZ_PROGRAM};
    std::string_view text = kit::fuzz::bytes(data, size);
    // a few dozen commands: each run may take the whole instruction limit
    while (!text.empty() && args.size() < 40) {
        const size_t end = text.find('\n');
        args.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    kit::StringSink out, err;
    sld::sld_driver(args, out, err);
    kit::fuzz::clear();
    return 0;
}
