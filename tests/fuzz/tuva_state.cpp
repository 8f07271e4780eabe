// A TUVA state file loaded into the machine, which then runs a little and saves its state.
#include "platform/wirebox/library.h"
#include "tests/fuzz/fuzz.h"
#include "tuva/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = kit::fuzz::put("m.tvstate", kit::fuzz::bytes(data, size));
    wbox::Library box;
    kit::StringSink out;
    tuva::Machine m(out, &box);
    if (m.load_state(path)) {
        m.run(200);
        m.save_state(kit::fuzz::at("back.tvstate"));
    }
    kit::fuzz::clear();
    return 0;
}
