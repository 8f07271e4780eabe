// A target descriptor (.hc12sim) read into the simulator's setup, then written back.
#include "platform/wirebox/library.h"
#include "sim/run.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = kit::fuzz::put("t.hc12sim", kit::fuzz::bytes(data, size));
    wbox::Library box;
    kit::StringSink out, messages;
    sim::Cpu12Target cpu(box, out, messages);
    if (cpu.descriptor.sim_descriptor_load(path.c_str()))
        cpu.descriptor.sim_descriptor_save(kit::fuzz::at("back.hc12sim").c_str());
    kit::fuzz::clear();
    return 0;
}
