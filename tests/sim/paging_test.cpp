/*
 * Checks how a flat address splits into a page byte and a 16-bit offset, and how the pair joins
 * back. Under the banked scheme a paged address splits only with its offset in the 0x8000 to
 * 0xBFFF window, while 0x4100 and 0xC000 get the pages 0x3E and 0x3F. A failing call must leave
 * its outputs alone, so the tests preset them and look for the same values afterwards.
 */
#include "util/paging.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    uint32_t address;
    int result;
    uint8_t page;
    uint16_t offset;
};

TEST(Paging, BankedSplit) {
    const SplitCase cases[] = {
        {0x388000, 0, 0x38, 0x8000},  {0x30BFFF, 0, 0x30, 0xBFFF}, {0x8000, 0, 0x00, 0x8000},
        {0x4100, 0, 0x3E, 0x4100},    {0x5000, 0, 0x3E, 0x5000},   {0xC000, 0, 0x3F, 0xC000},
        {0xFFFF, 0, 0x3F, 0xFFFF},    {0x2000, -1, 0xAA, 0xAAAA},  {0x3E4000, -1, 0xAA, 0xAAAA},
        {0x38C000, -1, 0xAA, 0xAAAA}, {0x3FFF, -1, 0xAA, 0xAAAA},
    };
    for (const SplitCase& c : cases) {
        uint8_t page = 0xAA;
        uint16_t offset = 0xAAAA;
        EXPECT_EQ(kit::sim_page_split(kit::kPagingBanked, c.address, &page, &offset), c.result)
            << std::hex << c.address;
        EXPECT_EQ(page, c.page) << std::hex << c.address;
        EXPECT_EQ(offset, c.offset) << std::hex << c.address;
    }
}

TEST(Paging, LinearAndUnknownSchemes) {
    uint8_t page = 7;
    uint16_t offset = 9;
    EXPECT_EQ(kit::sim_page_split(kit::kPagingLinear, 0x388000, &page, &offset), 0);
    // Neither the linear split, which succeeds, nor the unknown scheme 3 may write the outputs.
    EXPECT_EQ(kit::sim_page_split(3, 0x388000, &page, &offset), -1);
    EXPECT_EQ(page, 7);
    EXPECT_EQ(offset, 9);
    uint32_t address = 5;
    EXPECT_EQ(kit::sim_page_join(kit::kPagingLinear, &address, 1, 0x8000), -1);
    EXPECT_EQ(address, 5u);
}

TEST(Paging, JoinInvertsSplitInWindow) {
    uint32_t address = 0;
    EXPECT_EQ(kit::sim_page_join(kit::kPagingBanked, &address, 0x38, 0x8123), 0);
    EXPECT_EQ(address, 0x388123u);
    // Offset 0xC123 lies above the window, so the join drops page 0x38.
    EXPECT_EQ(kit::sim_page_join(kit::kPagingBanked, &address, 0x38, 0xC123), 0);
    EXPECT_EQ(address, 0xC123u);
    uint8_t page = 0;
    uint16_t offset = 0;
    ASSERT_EQ(kit::sim_page_split(kit::kPagingBanked, 0x3A9ABC, &page, &offset), 0);
    ASSERT_EQ(kit::sim_page_join(kit::kPagingBanked, &address, page, offset), 0);
    EXPECT_EQ(address, 0x3A9ABCu);
}

}  // namespace
