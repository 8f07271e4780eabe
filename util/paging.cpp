/*
 * Converts banked addresses to a page and 16-bit offset and back, keeping no state; outputs are
 * written only when a banked conversion succeeds.
 */
#include "util/paging.h"

namespace kit {

int sim_page_split(int scheme, uint32_t address, uint8_t* page, uint16_t* offset) {
    if (scheme == kPagingLinear) return 0;
    if (scheme != kPagingBanked) return -1;
    const uint32_t low = address & 0xFFFFu;
    // This test sees only the low half, so 0x028123 gives page 2, offset 0x8123; the fixed ranges
    // test the whole address, so 0x014000 fails.
    if (low >= 0x8000u && low <= 0xBFFFu) {
        *page = static_cast<uint8_t>((address >> 16) & 0xFFu);
    } else if (address >= 0x4000u && address <= 0x7FFFu) {
        *page = 0x3E;
    } else if (address >= 0xC000u && address <= 0xFFFFu) {
        *page = 0x3F;
    } else {
        return -1;
    }
    *offset = static_cast<uint16_t>(low);
    return 0;
}

int sim_page_join(int scheme, uint32_t* address, uint8_t page, uint16_t offset) {
    if (scheme != kPagingBanked) return -1;
    if (offset >= 0x8000u && offset <= 0xBFFFu)
        *address = static_cast<uint32_t>(page) << 16 | offset;
    else
        *address = offset;
    return 0;
}

}  // namespace kit
