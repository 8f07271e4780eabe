// The machine-state image: undo snapshot and .tvstate files, read and written without
// reaching a device.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/fake_wirebox.h"
#include "tests/tuva/tuva_tools.h"
#include "tuva/machine.h"

namespace tuva {
namespace {

using testing::read_file;
using testing::write_file;

class StateTest : public ::testing::Test {
  protected:
    kit::StringSink out;
    kit::testing::FakeWirebox lib{kit::testing::FakeWirebox::kHex};
    // Declared last because it is built on the sink and the fake library, which must exist first.
    Machine m{out, &lib};

    // Puts a device on the input and output side of both ports, so a state access that went out
    // through a port would have something to reach. Connecting may itself call the library, so the
    // record is cleared and each test starts from an empty list.
    void SetUp() override {
        TuvaWboxChoices c;
        c.drill = false;
        c.fd_in_dip = true;
        c.fe_in_dip = true;
        c.fd_led = true;
        c.fe_led = true;
        m.bus().tuva_devices_connect(c);
        lib.calls.clear();
    }
    void poke(int a, std::vector<uint8_t> bytes) {
        for (uint8_t b : bytes) m.bus().tuva_mem_poke(a++, b);
    }
};

TEST_F(StateTest, FileLayoutAndRoundTrip) {
    poke(0x00, {0x03});  // TFR A,CCR
    m.cpu().tuva_set_reg(kA, 0xF5);
    m.cpu().tuva_set_reg(kB, 0x0B);
    m.cpu().tuva_set_reg(kX, 0x0C);
    m.cpu().tuva_set_reg(kSP, 0xE0);
    // Gives every address its own value, so a shifted or swapped copy cannot pass: cell $20 holds
    // $7A and must appear at file offset $26.
    for (int a = 0x10; a < 0xF0; ++a) m.bus().tuva_mem_poke(a, static_cast<uint8_t>(a ^ 0x5A));
    // The step does two jobs: it moves A into CC with all its bits, and it leaves an undo step for
    // the save to end.
    ASSERT_EQ(m.step(), StopReason::kStep);
    ASSERT_TRUE(m.save_state("round.tvstate")) << out.text();

    const std::string file = read_file("round.tvstate");
    // Six register bytes followed by 256 memory bytes, so address a is found at offset 6 + a; the
    // ports $FD and $FE are at $103 and $104.
    ASSERT_EQ(file.size(), 262u);
    EXPECT_EQ(static_cast<uint8_t>(file[0]), 0x01);  // PC
    EXPECT_EQ(static_cast<uint8_t>(file[1]), 0xE0);  // SP
    EXPECT_EQ(static_cast<uint8_t>(file[2]), 0x0C);  // X
    EXPECT_EQ(static_cast<uint8_t>(file[3]), 0xF5);  // CC, the whole byte
    EXPECT_EQ(static_cast<uint8_t>(file[4]), 0xF5);  // A
    EXPECT_EQ(static_cast<uint8_t>(file[5]), 0x0B);  // B
    EXPECT_EQ(static_cast<uint8_t>(file[6 + 0x20]), 0x20 ^ 0x5A);
    EXPECT_EQ(static_cast<uint8_t>(file[0x103]), 0xFF);  // ports read as nothing connected
    EXPECT_EQ(static_cast<uint8_t>(file[0x104]), 0xFF);
    EXPECT_FALSE(m.previous_enabled()) << "saving a state ends the undo step";

    // Change everything, load the file back.
    for (int a = 0; a < 256; ++a) m.bus().tuva_mem_poke(a, 0);
    // $77 differs from all six saved values, so a register that the load skipped would be noticed.
    for (int r = 0; r < 6; ++r) m.cpu().tuva_set_reg(r, 0x77);
    ASSERT_TRUE(m.load_state("round.tvstate")) << out.text();
    EXPECT_EQ(m.cpu().tuva_get_reg(kPC), 0x01);
    // The file holds $F5, but the register reads back as $05: the upper four bits do not survive
    // the load.
    EXPECT_EQ(m.cpu().tuva_get_reg(kCC), 0x05);
    EXPECT_EQ(m.cpu().tuva_get_reg(kA), 0xF5);
    EXPECT_EQ(m.cpu().tuva_get_reg(kX), 0x0C);
    EXPECT_EQ(m.bus().tuva_mem_peek(0x20), 0x20 ^ 0x5A);
    EXPECT_EQ(m.bus().tuva_mem_peek(0x00), 0x03);
    EXPECT_TRUE(lib.calls.empty()) << "state files never reach a device";
    EXPECT_FALSE(m.previous_enabled());
}

TEST_F(StateTest, BadFilesAreRejectedAndLeaveTheMachine) {
    struct Case {
        const char* name;
        size_t size;  // bytes written; 0: no file
        const char* message;
    };
    const Case cases[] = {
        {"short.tvstate", 100,
         "File 'short.tvstate' is not a TUVA state file (262 bytes expected)\n"},
        {"empty.tvstate", 0,
         "File 'empty.tvstate' is not a TUVA state file (262 bytes expected)\n"},
        {"long.tvstate", 263,
         "File 'long.tvstate' is not a TUVA state file (262 bytes expected)\n"},
        {"missing.tvstate", 0, "Cannot open file 'missing.tvstate'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears leftovers of an earlier run; for the missing file this is what makes it missing.
        std::remove(c.name);
        // Decided by name, since the empty and the missing file both have size 0.
        if (std::string(c.name) != "missing.tvstate")
            write_file(c.name, std::string(c.size, '\x11'));
        // Both markers differ from the $11 the files are filled with. A is at offset 4 and cell
        // $30 at offset $36, both within even the 100-byte file, so a load that copied before
        // checking the size would overwrite them.
        m.cpu().tuva_set_reg(kA, 0x42);
        m.bus().tuva_mem_poke(0x30, 0x99);
        out.clear();
        EXPECT_FALSE(m.load_state(c.name));
        EXPECT_EQ(out.text(), c.message);
        EXPECT_EQ(m.cpu().tuva_get_reg(kA), 0x42);
        EXPECT_EQ(m.bus().tuva_mem_peek(0x30), 0x99);
    }
}

TEST_F(StateTest, SaveIntoAMissingFolderFailsWithoutAFile) {
    EXPECT_FALSE(m.save_state("no_such_folder/x.tvstate"));
    EXPECT_EQ(out.text(), "File 'no_such_folder/x.tvstate' cannot be created\n");
    EXPECT_FALSE(std::filesystem::exists("no_such_folder"));
}

TEST_F(StateTest, PreviousUndoesTheLastStepOnce) {
    poke(0x00, {0x0F, 0x12, 0x13, 0x40, 0x0F, 0x34});  // LDAA #$12; STAA $40; LDAA #$34
    EXPECT_FALSE(m.previous_enabled());
    // Two steps lead to PC $04 with $12 stored at $40. Only the second can be undone: PC returns
    // to $02 and $40 to 0, while A keeps the $12 from the first step.
    m.step();
    m.step();
    EXPECT_TRUE(m.previous_enabled());
    EXPECT_EQ(m.bus().tuva_mem_peek(0x40), 0x12);
    m.previous();
    EXPECT_FALSE(m.previous_enabled());
    EXPECT_EQ(m.cpu().tuva_get_pc(), 0x02);
    EXPECT_EQ(m.bus().tuva_mem_peek(0x40), 0x00);
    EXPECT_EQ(m.cpu().tuva_get_reg(kA), 0x12);
    m.previous();  // nothing left to undo
    EXPECT_EQ(m.cpu().tuva_get_pc(), 0x02);

    // Save state after a step ends the undo step; a failed save keeps it.
    m.step();
    EXPECT_FALSE(m.save_state("no_such_folder/x.tvstate"));
    EXPECT_TRUE(m.previous_enabled());
    ASSERT_TRUE(m.save_state("after_step.tvstate"));
    EXPECT_FALSE(m.previous_enabled());
    // The successful save dropped the undo step, so this call does nothing and PC stays at $04
    // instead of going back to $02.
    m.previous();
    EXPECT_EQ(m.cpu().tuva_get_pc(), 0x04);
    EXPECT_TRUE(lib.calls.empty());
}

TEST_F(StateTest, SnapshotIgnoresBreakOnIo) {
    // With both switches on, a port access made the way a program makes it would ask for a halt.
    // The snapshot covers the port addresses too, so taking and restoring it must go round that
    // path.
    m.bus().set_break_on_io(true);
    m.bus().set_running(true);
    m.state().tuva_snapshot_take(m.cpu(), m.bus());
    m.state().tuva_snapshot_restore(m.cpu(), m.bus());
    EXPECT_FALSE(m.bus().halt_requested());
    EXPECT_TRUE(lib.calls.empty());
}

}  // namespace
}  // namespace tuva
