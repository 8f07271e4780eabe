// The S-record loader and the breakpoint table in the forms the TUVA machine uses.
#pragma once

#include <cstdint>
#include <string>

#include "tuva/bus.h"
#include "util/sink.h"

namespace tuva {

struct BreakpointEntry {
    int address = -1;  // -1: free
    int state = 0;     // 0 disabled, 1 enabled, 2 temporary
};

class BreakpointTable {
  public:
    static constexpr int kEntries = 4000;

    // True when an enabled or temporary entry is at `address`; a temporary one is removed.
    bool sim_bp_hit(int address);
    // Takes the first free entry (nothing when the table is full or the address is there).
    void sim_bp_set(int address, int state = 1);
    void sim_bp_remove(int address);
    void sim_bp_enable(int address);
    void sim_bp_disable(int address);
    bool sim_bp_exists(int address) const { return sim_bp_find(address) >= 0; }
    int sim_bp_find(int address) const;
    void sim_bp_clear_all();

  private:
    BreakpointEntry entries_[kEntries];
};

// Loads an S-record file through the bus: 0 loaded, 1 the file cannot be opened, 2 a bad
// record or an address that is not writable RAM ("VM: Can't write to simulator memory at
// 0x%08lX"). *start gets the end record's address, or the first data record's when none.
int sim_load_srecords(const std::string& path, Bus& bus, kit::MessageSink& out, int* start);

}  // namespace tuva
