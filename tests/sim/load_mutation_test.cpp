// Mutated S-record files and target descriptors: each load ends with success or a message,
// never a crash or hang.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sim/descriptor.h"
#include "sim/loader.h"
#include "sim/onchip.h"
#include "sim/sim.h"
#include "tests/support/fake_wirebox.h"
#include "tests/support/files.h"
#include "tests/support/mutate.h"

namespace {

using kit::testing::write_file;

// Each test gets its own file name, taken from the running test, so the two tests here can't
// overwrite each other's file. current_test_info() is null outside a test, so call this only from
// a test body.
std::string test_file(const char* ext) {
    return std::string("mutation_") +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ext;
}

TEST(LoadMutation, SRecordFilesLoadOrSayWhy) {
    // header, code, a data block, a paged record, the reset vector and the end record
    const std::string golden =
        "S007000070726F6740\nS10B4000CF400086054220FDBB\n"
        "S1131000000102030405060708090A0B0C0D0E0F64\nS2073080003DA7A7BD\nS105FFFE4000BD\n"
        "S9034000BC\n";
    kit::StringSink out, messages;
    sim::Simulator s;
    s.sim_select_derivative("MC9S12DG256", true);
    sim::BusLoadTarget target(s.bus());
    sim::SRecordLoader loader(out, messages);
    const std::string path = test_file(".s19");
    write_file(path, golden);
    // The undamaged file has to load first; otherwise the mutants would start from text that was
    // already bad and prove little.
    ASSERT_EQ(loader.sim_load_srecords(path.c_str(), target), sim::kLoadOk) << out.text();

    kit::testing::Mutator mutate(1919, "S0123456789ABCDEFabcdef\r\n:x ");
    const int runs = kit::testing::mutation_runs();
    for (int i = 0; i < runs; ++i) {
        write_file(path, mutate(golden));
        // Without this, a message left by an earlier run would satisfy the check for non-empty
        // text below.
        out.clear();
        const int r = loader.sim_load_srecords(path.c_str(), target);
        // kLoadNoFile counts as a failure here, because the file was written just before the load.
        EXPECT_TRUE(r == sim::kLoadOk || (r == sim::kLoadBad && !out.text().empty()))
            << "seed " << mutate.seed() << " run " << i << " result " << r;
    }
    std::remove(path.c_str());
}

TEST(LoadMutation, DescriptorsLoadAndWriteBackStably) {
    kit::testing::FakeWirebox box;
    box.list = "1\tLED\t1\tx\r3\t7-SEGMENT\t1\tx\r10\tConsole\t2\tx\r";
    kit::StringSink errors;
    sim::Simulator s;
    sim::DeviceSlots slots{box, errors};
    sim::OnChip chip{s, slots};
    sim::TargetDescriptor desc{s, slots, errors};
    slots.sim_io_types_load();
    s.sim_set_target_name("MC9S12DG256");
    auto written = [&] { return desc.sim_descriptor_text(); };
    const std::string golden =
        ":iotarget:3:0:0:5:\n:iotarget:10:200:0:9:\n:wbox:1:0:1024:\n:wbox:1:2:1040:\n"
        ":emul:1\n:debug:0\n:targ:MC9S12DG256\n";
    const std::string path = test_file(".hc12sim");

    kit::testing::Mutator mutate(2020, ":0123456789-\nwboxiotargemuldebugMC9S12XDP512");
    const int runs = kit::testing::mutation_runs();
    for (int i = 0; i < runs; ++i) {
        write_file(path, mutate(golden));
        // Damaged text must still give true. Messages from this load are allowed and are dropped
        // before the second one.
        ASSERT_TRUE(desc.sim_descriptor_load(path.c_str()));
        // what was taken from a damaged file reads back as itself
        const std::string taken = written();
        // The first load may drop or change damaged entries, so the comparison is with what it
        // kept, not with the golden text. Loading that text again must give the same text and no
        // messages.
        write_file(path, taken);
        errors.clear();
        ASSERT_TRUE(desc.sim_descriptor_load(path.c_str()));
        EXPECT_EQ(written(), taken) << "seed " << mutate.seed() << " run " << i;
        EXPECT_EQ(errors.text(), "") << "seed " << mutate.seed() << " run " << i;
    }
    std::remove(path.c_str());
}

}  // namespace
