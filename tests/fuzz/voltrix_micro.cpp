// A micro-memory file (.mmtuva) read into the micro-programmed unit, which then runs a few
// clock pulses.
#include "logic/datapath/datapath.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    logic::datapath::MicroMemory mm;
    logic::datapath::MicroUnit unit(mm);
    mm.lt_mm_read_file(kit::fuzz::bytes(data, size));
    unit.lt_mp_decode();
    for (int i = 0; i < 16; ++i) unit.lt_mp_clock();
    mm.lt_mm_write_file("m.mmtuva");
    return 0;
}
