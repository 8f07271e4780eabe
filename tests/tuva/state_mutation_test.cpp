// Mutated state files: a load either takes all 262 bytes or leaves the machine as it was with a
// message; a machine loaded from any image runs without harm.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/fake_wirebox.h"
#include "tests/support/mutate.h"
#include "tests/tuva/tuva_tools.h"
#include "tuva/machine.h"

namespace tuva {
namespace {

using testing::read_file;
using testing::write_file;

TEST(StateMutation, LoadsWholeOrNotAtAll) {
    kit::StringSink out;
    kit::testing::FakeWirebox lib{kit::testing::FakeWirebox::kHex};
    Machine m{out, &lib};
    for (int a = 0; a < 0xF0; ++a) m.bus().tuva_mem_poke(a, static_cast<uint8_t>(a * 7 + 3));
    ASSERT_TRUE(m.save_state("golden.tvstate")) << out.text();
    const std::string golden = read_file("golden.tvstate");

    kit::testing::Mutator mutate(3131, std::string("\x00\x01\x7F\x80\xFF\n", 6));
    const int runs = kit::testing::mutation_runs();
    for (int i = 0; i < runs; ++i) {
        ASSERT_TRUE(m.save_state("before.tvstate"));
        const std::string image = mutate(golden);
        write_file("mutated.tvstate", image);
        out.clear();
        const bool loaded = m.load_state("mutated.tvstate");
        EXPECT_EQ(loaded, image.size() == golden.size())
            << "seed " << mutate.seed() << " run " << i;
        ASSERT_TRUE(m.save_state("after.tvstate"));
        if (loaded) {
            // registers but CC (it keeps its flag bits) and RAM as loaded
            const std::string after = read_file("after.tvstate");
            EXPECT_EQ(after.substr(0, 3) + after.substr(4, 2 + 0xF0),
                      image.substr(0, 3) + image.substr(4, 2 + 0xF0))
                << "seed " << mutate.seed() << " run " << i;
            m.run(200);
        } else {
            EXPECT_NE(out.text(), "");
            EXPECT_EQ(read_file("after.tvstate"), read_file("before.tvstate"))
                << "seed " << mutate.seed() << " run " << i;
        }
    }
    for (const char* f : {"golden.tvstate", "before.tvstate", "mutated.tvstate", "after.tvstate"})
        std::remove(f);
}

}  // namespace
}  // namespace tuva
