// The shared processor family against each edge's own numbers.
#include "util/cpu_family.h"

#include <gtest/gtest.h>

namespace {

using kit::CpuFamily;

TEST(CpuFamily, EachEdgeKeepsItsNumbers) {
    struct Case {
        CpuFamily family;
        int asm_model, sim_family, cc_target;
    };
    // Only the assembler model number tells all four families apart. The simulator gives kHcs12x
    // and kXgate the same 2, and the compiler gives kHc12 and kHcs12 the same 1.
    const Case cases[] = {
        {CpuFamily::kHc12, 0, 0, 1},
        {CpuFamily::kHcs12, 1, 1, 1},
        {CpuFamily::kHcs12x, 2, 2, 2},
        {CpuFamily::kXgate, 3, 2, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kit::to_asm_model(c.family), c.asm_model);
        EXPECT_EQ(kit::to_sim_family(c.family), c.sim_family);
        EXPECT_EQ(kit::to_cc_target(c.family), c.cc_target);
        // The way back is checked here for the assembler alone, since the shared numbers elsewhere
        // can't return both of their families.
        EXPECT_EQ(kit::from_asm_model(c.asm_model), c.family);
    }
    // Of the two families sharing simulator number 2, the reverse lookup settles on kHcs12x.
    EXPECT_EQ(kit::from_sim_family(2), CpuFamily::kHcs12x);
    EXPECT_EQ(kit::from_cc_target(3), CpuFamily::kXgate);
    // Numbers no edge uses read as the HCS12, every program's default.
    for (int n : {-1, 4, 99}) {
        EXPECT_EQ(kit::from_asm_model(n), CpuFamily::kHcs12) << n;
        EXPECT_EQ(kit::from_sim_family(n), CpuFamily::kHcs12) << n;
        EXPECT_EQ(kit::from_cc_target(n), CpuFamily::kHcs12) << n;
    }
}

}  // namespace
