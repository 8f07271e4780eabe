// A manual-control datapath state (.vx6), evaluated and clocked once read.
#include "logic/datapath/datapath.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    logic::datapath::ManualControlModel m;
    if (logic::datapath::lt_read_manual_state(m, kit::fuzz::bytes(data, size)) == 0) {
        m.evaluate();
        m.clock();
        logic::datapath::lt_write_manual_state(m);
    }
    return 0;
}
