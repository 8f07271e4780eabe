// A primary-memory file (.mctuva) read into the micro-programmed unit's memory.
#include "logic/datapath/datapath.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    logic::datapath::MicroMemory mm;
    logic::datapath::MicroUnit unit(mm);
    if (logic::datapath::lt_read_primary_memory(kit::fuzz::bytes(data, size),
                                                unit.datapath().mem.cells.data()))
        logic::datapath::lt_write_primary_memory(unit.datapath().mem.cells.data());
    return 0;
}
