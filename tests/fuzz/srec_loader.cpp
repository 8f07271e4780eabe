// The S-record loader on a load file (debug lines included), as the simulator window's Load
// and the TUVA machine's load take it; the CPU12 load builds the listing of what was loaded.
#include "platform/wirebox/library.h"
#include "sim/run.h"
#include "tests/fuzz/fuzz.h"
#include "tuva/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = kit::fuzz::put("p.s19", kit::fuzz::bytes(data, size));
    wbox::Library box;
    kit::StringSink out, messages;
    {
        sim::Cpu12Target cpu(box, out, messages);
        cpu.sim.bus().sim_set_preload_monitor(false);
        cpu.load_program(path.c_str());
    }
    {
        tuva::Machine m(out, &box);
        m.load(path);
    }
    kit::fuzz::clear();
    return 0;
}
