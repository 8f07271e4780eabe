// Translation between paged logical addresses and (page, 16-bit offset) pairs.
//
// Scheme 1 is unpaged (linear): split succeeds and writes nothing. Scheme 2 is the PPAGE window:
// logical address page << 16 | offset with the offset in 0x8000-0xBFFF; the fixed pages at
// 0x4000-0x7FFF and 0xC000-0xFFFF are pages 0x3E and 0x3F. Shared by the simulator and the linker.
#pragma once

#include <cstdint>

namespace kit {

enum PagingScheme : int { kPagingLinear = 1, kPagingBanked = 2 };

// Returns 0, or -1 for an address the scheme cannot express or an unknown scheme.
int sim_page_split(int scheme, uint32_t address, uint8_t* page, uint16_t* offset);

// Returns 0 (scheme 2), or -1 for any other scheme (nothing written).
int sim_page_join(int scheme, uint32_t* address, uint8_t page, uint16_t offset);

}  // namespace kit
