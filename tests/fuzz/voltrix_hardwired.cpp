// A hardwired control unit's state (.hwt), clocked once read.
#include "logic/datapath/datapath.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    logic::datapath::HardwiredUnit hw;
    logic::datapath::lt_hw_read_state(hw, kit::fuzz::bytes(data, size));
    hw.after_load();
    hw.clock();
    logic::datapath::lt_hw_write_state(hw);
    return 0;
}
