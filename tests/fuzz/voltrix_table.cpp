// A control-table datapath state (.vx12 and .vx3: the size's parity picks the variant),
// evaluated and clocked once read.
#include "logic/datapath/datapath.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using logic::datapath::ControlTableModel;
    ControlTableModel m(size % 2 ? ControlTableModel::kWithMemory : ControlTableModel::kSimple);
    if (logic::datapath::lt_read_table_state(m, kit::fuzz::bytes(data, size)) == 0) {
        m.evaluate();
        m.clock();
        logic::datapath::lt_write_table_state(m);
    }
    return 0;
}
