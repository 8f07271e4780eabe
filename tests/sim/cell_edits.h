// The memory grid's edit rule, one table for the CPU12 and the TUVA grid: texts typed into one
// RAM cell in this order, what the cell shows afterwards and the byte memory holds.
#pragma once

#include <cstdint>

namespace sim::testing {

struct CellEdit {
    const char* typed;
    const char* shown;
    uint8_t memory;
};

inline constexpr CellEdit kCellEdits[] = {
    {"42", "42", 0x42},
    {"7G", "42", 0x42},  // not hexadecimal: the cell shows the byte memory holds
    {"a", "a", 0x0A},
    {"", "", 0x00},        // empty reads as 0
    {"1FF", "1FF", 0xFF},  // the low 8 bits go in, and read back as written
    {"100", "100", 0x00},  // so does a byte 0
    {"zz", "00", 0x00},
    {"0c", "0c", 0x0C},
    {"12345678", "12345678", 0x67},  // a cell reads its first 7 characters
};

}  // namespace sim::testing
