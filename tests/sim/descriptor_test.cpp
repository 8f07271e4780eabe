/*
 * Tests the text form of a board setup: devices in slots, their peripheral links, two switches,
 * the chip, the oscillator and the pace, one colon-separated line each. The fixture joins a
 * simulator and a slot table over a fake Wirebox; written() gives the current setup as text, and
 * load() puts text into a file and reads it back through the descriptor. Most tests compare the
 * resulting state or the text written again. A bad line is reported to the errors sink by its
 * number and the load goes on, so load() returning true does not mean that each line was accepted.
 */
#include "sim/descriptor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "sim/onchip.h"
#include "tests/support/fake_wirebox.h"

namespace {

// The order of the members matters: slots is built from box and errors, and chip and desc from s
// and slots, so those must be constructed first and destroyed last.
struct Descriptor : ::testing::Test {
    kit::testing::FakeWirebox box;
    kit::StringSink errors;
    sim::Simulator s;
    sim::DeviceSlots slots{box, errors};
    sim::OnChip chip{s, slots};
    sim::TargetDescriptor desc{s, slots, errors};
    // Named after the running test, so that tests run side by side do not overwrite each other's
    // file.
    std::string path = std::string("descriptor_") +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".hc12sim";

    Descriptor() {
        // The first field of a row is the type number the tests attach by: 1, 3 or 10. The list
        // must be set before sim_io_types_load reads it.
        box.list = "1\tLED\t1\tx\r3\t7-SEGMENT\t1\tx\r10\tConsole\t2\tx\r";
        slots.sim_io_types_load();
        s.sim_set_target_name("MC9S12DG256");
    }
    ~Descriptor() override { std::remove(path.c_str()); }

    std::string written() { return desc.sim_descriptor_text(); }
    bool load(const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the load opens the file. Binary mode keeps the line ends as given.
        std::ofstream(path, std::ios::binary) << text;
        return desc.sim_descriptor_load(path.c_str());
    }
    // Row numbers differ between chips, so tests look a peripheral up by kind after selecting the
    // chip; -1 means the chip has no such row.
    int index_of(int kind) {
        for (int i = 0; i < s.peripheral_count(); ++i)
            if (s.peripheral(i).kind == kind) return i;
        return -1;
    }
};

TEST_F(Descriptor, WritesTheDocumentedLines) {
    const int porta = index_of(sim::kPortA);
    // The expected text below ends its iotarget line with this row number.
    ASSERT_EQ(porta, 5);
    const int a = slots.sim_slot_attach(3, 0, 0);
    // A link has two sides: the peripheral row holds the device's handle and the slot holds the
    // row number. Both are set here.
    s.sim_periph_link(porta, slots.slot(a).handle);
    slots.slot(a).peripheral_index = porta;
    slots.sim_slot_attach(1, 0x400, 0);
    // The fields are type, option, base in decimal and, for a linked device, the row: type 1 at
    // 0x400 with option 0 becomes 1:0:1024.
    EXPECT_EQ(written(),
              ":iotarget:3:0:0:5:\n:wbox:1:0:1024:\n:emul:1\n:debug:1\n:targ:MC9S12DG256\n");
}

TEST_F(Descriptor, RoundTripKeepsDevicesLinksAndSwitches) {
    const int sci0 = index_of(sim::kSci0);
    const int a = slots.sim_slot_attach(10, 0xC8, 0);
    s.sim_periph_link(sci0, slots.slot(a).handle);
    slots.slot(a).peripheral_index = sci0;
    slots.sim_slot_attach(1, 0x400, 2);
    slots.sim_slot_attach(1, 0x410, 0);
    s.bus().sim_set_emulate(false);
    s.bus().sim_set_preload_monitor(false);
    ASSERT_TRUE(desc.sim_descriptor_save(path.c_str()));
    const std::string before = written();

    // Cleared so that the first recorded call below is the first one made by the load.
    box.calls.clear();
    // The whole file is in the string before load() opens the same path for writing and truncates
    // it.
    ASSERT_TRUE(load(std::string(std::istreambuf_iterator<char>(std::ifstream(path).rdbuf()), {})));
    EXPECT_EQ(errors.text(), "");
    EXPECT_EQ(written(), before);
    EXPECT_FALSE(s.bus().sim_get_emulate());
    EXPECT_FALSE(s.bus().sim_get_preload_monitor());
    // Loading attaches the devices again, so the link must match the handle of the new slot 0.
    EXPECT_EQ(s.sim_periph_get_link(sci0), slots.slot(0).handle);
    EXPECT_EQ(s.sci_block_offset(0), 0xC8);
    EXPECT_EQ(slots.slot(1).base, 0x400);
    EXPECT_EQ(box.GetOptionSim(slots.slot(1).handle), 2);
    // Loading closed the devices of the old setup first.
    EXPECT_EQ(box.calls.front(), "Close 1");
}

TEST_F(Descriptor, BadLinesAreReportedAndSkipped) {
    const std::string text =
        ":wbox:1:0:1024:\n"
        ":wbox:1:x:1040:\n"
        ":wbox:99:0:1040:\n"
        ":wbox:1:0:-5:\n"
        ":wbox:1:0\n"
        ":iotarget:3:0:0:77:\n"
        ":iotarget:3:0:0:0:\n"
        ":iotarget:3:0:0:-1:\n"
        ":emul:7\n"
        ":wbox:1:0:99999999999999:\n"
        "a comment line\n"
        ":other:1:2:\n"
        ":" +
        std::string(200, 'w') +
        "\n"
        ":wbox:1:0:1056:\n";
    ASSERT_TRUE(load(text));
    // Only the first and last lines attach a device: 1024 is 0x400 and 1056 is 0x420.
    EXPECT_EQ(slots.used_count(), 2);
    EXPECT_EQ(slots.slot(0).base, 0x400);
    EXPECT_EQ(slots.slot(1).base, 0x420);
    for (int line : {2, 3, 4, 5, 6, 7, 8, 9, 10, 13})
        EXPECT_NE(errors.text().find("Line " + std::to_string(line) + " of"), std::string::npos)
            << line << "\n"
            << errors.text();
    EXPECT_EQ(errors.text().find("Line 1 of"), std::string::npos);
    EXPECT_EQ(errors.text().find("Line 11 of"), std::string::npos);
    EXPECT_EQ(errors.text().find("Line 12 of"), std::string::npos);
}

TEST_F(Descriptor, DeviceInTheRegisterBlockWithoutAPeripheralReadsBack) {
    // Base 104 is 0x68. With no peripheral row to name, the device must be written as a wbox line,
    // not as an iotarget line.
    ASSERT_TRUE(load(":wbox:1:0:104:\n"));
    const std::string text = written();
    EXPECT_EQ(text, ":wbox:1:0:104:\n:emul:1\n:debug:1\n:targ:MC9S12DG256\n");
    errors.clear();
    ASSERT_TRUE(load(text));
    EXPECT_EQ(errors.text(), "");
    EXPECT_EQ(written(), text);
}

TEST_F(Descriptor, FailedAttachLinksNothing) {
    // A device that does not open leaves neither a used slot nor a link on row 5, yet the load
    // itself succeeds.
    box.open_fails = true;
    ASSERT_TRUE(load(":iotarget:3:0:0:5:\n"));
    EXPECT_EQ(s.sim_periph_get_link(5), sim::kLinkNo);
    EXPECT_EQ(slots.used_count(), 0);
}

// The oscillator and the pace of Run Fast: written after the derivative, read back; a file
// without an oscillator line names 16 MHz and one without a pace line leaves the pace alone.
TEST_F(Descriptor, OscillatorAndPaceLines) {
    using sim::RunPace;
    sim::RunSettings run{RunPace::kFastest, 4'915'200};
    // The descriptor works on run itself, so the load below changes this variable. Without this
    // call the text has no osc and pace lines, as the tests above show.
    desc.set_run_settings(&run);
    const std::string text = written();
    EXPECT_EQ(text, ":emul:1\n:debug:1\n:targ:MC9S12DG256\n:osc:4915200:\n:pace:1:\n");
    run = {};
    ASSERT_TRUE(load(text));
    EXPECT_EQ(run.pace, RunPace::kFastest);
    EXPECT_EQ(run.oscillator_hz, 4'915'200u);

    // The oscillator may be 500000 to 50000000 Hz, both ends included; one below or above is
    // reported and gives 16 MHz. A bad pace is reported and leaves the pace as it was.
    struct Case {
        const char* text;
        RunPace before, pace;
        uint64_t oscillator;
        bool reported;
    } cases[] = {
        {":emul:1\n", RunPace::kFastest, RunPace::kFastest, 16'000'000, false},  // an old file
        {":pace:0:\n:osc:500000:\n", RunPace::kFastest, RunPace::kChipSpeed, 500'000, false},
        {":osc:50000000:\n", RunPace::kChipSpeed, RunPace::kChipSpeed, 50'000'000, false},
        {":osc:499999:\n", RunPace::kChipSpeed, RunPace::kChipSpeed, 16'000'000, true},
        {":osc:50000001:\n", RunPace::kChipSpeed, RunPace::kChipSpeed, 16'000'000, true},
        {":osc:16MHz:\n", RunPace::kChipSpeed, RunPace::kChipSpeed, 16'000'000, true},
        {":pace:2:\n", RunPace::kFastest, RunPace::kFastest, 16'000'000, true},
        {":pace:\n", RunPace::kChipSpeed, RunPace::kChipSpeed, 16'000'000, true},
        // the fixed pace of a check stays
        {":pace:1:\n", RunPace::kFixedSteps, RunPace::kFixedSteps, 16'000'000, false},
    };
    for (const Case& c : cases) {
        // Starting from 8 MHz shows that the 16 MHz expected in most cases was set by the load and
        // not left over.
        run = {c.before, 8'000'000};
        errors.clear();
        ASSERT_TRUE(load(c.text));
        EXPECT_EQ(run.pace, c.pace) << c.text;
        EXPECT_EQ(run.oscillator_hz, c.oscillator) << c.text;
        EXPECT_EQ(errors.text().find("Line 1 of") != std::string::npos, c.reported)
            << c.text << errors.text();
    }
}

// The targ line selects the named chip and its family, before the devices' lines (which the
// writer puts first) name its peripherals; a name no chip has gives the kit's board.
TEST_F(Descriptor, TargLineSelectsTheChipAndItsFamily) {
    struct Case {
        std::string text;
        const char* chip;
        int family, console_row;  // the row serving the console, -1: none
        bool reported;
    } cases[] = {
        {":iotarget:10:0:200:12:\n:targ:MC9S12XDP512\n", "MC9S12XDP512", 2, 12, false},
        {":targ:MC68HC812A4\n", "MC68HC812A4", 0, -1, false},
        {":iotarget:10:0:200:11:\n:targ:MC9S12DG256\n", "MC9S12DG256", 1, 11, false},
        // row 13 of the DG256 list is an SPI, which takes no device
        {":iotarget:10:0:200:13:\n:targ:MC9S12DG256\n", "MC9S12DG256", 1, -1, true},
        {":targ:MC9S12X\n", "MC9S12DG256", 1, -1, true},
        {":targ\n", "MC9S12DG256", 1, -1, true},
    };
    for (const Case& c : cases) {
        // Each case starts from a family 0 chip that no case expects, so a load that selects
        // nothing cannot pass.
        s.sim_select_chip("MC68HC912B32");
        errors.clear();
        ASSERT_TRUE(load(c.text)) << c.text;
        EXPECT_STREQ(s.sim_derivative_name(), c.chip) << c.text;
        EXPECT_EQ(s.sim_get_family(), c.family) << c.text;
        EXPECT_EQ(s.bus().sim_is_register_block(0x500), c.family == 2) << c.text;
        EXPECT_EQ(slots.used_count(), c.console_row >= 0 ? 1 : 0) << c.text;
        if (c.console_row >= 0) {
            EXPECT_GE(s.sim_periph_get_link(c.console_row), 0) << c.text;
        }
        EXPECT_EQ(!errors.text().empty(), c.reported) << c.text << errors.text();
    }
    // This is the message of the last case, a targ line without a name, which is why the quoted
    // name is empty.
    EXPECT_EQ(errors.text(), "Line 1 of '" + path + "': no derivative '', MC9S12DG256 taken\n");
}

// An HCS12X setup reads back as it was written.
TEST_F(Descriptor, Hcs12xSetupRoundTrips) {
    s.sim_select_chip("MC9S12XA512");
    const int sci0 = index_of(sim::kSci0);
    const int a = slots.sim_slot_attach(10, 0xC8, 0);
    s.sim_periph_link(sci0, slots.slot(a).handle);
    slots.slot(a).peripheral_index = sci0;
    const std::string text = written();
    // Another chip is selected first, so the family and the rows must come from the text.
    s.sim_select_chip("MC9S12DG256");
    ASSERT_TRUE(load(text));
    EXPECT_EQ(written(), text);
    EXPECT_EQ(s.sim_get_family(), 2);
}

TEST_F(Descriptor, MissingFileAndDisplayNames) {
    EXPECT_STREQ(desc.sim_descriptor_display_name(), "<DEFAULT>");
    // A file that cannot be opened makes the load return false, and the message carries no line
    // number.
    EXPECT_FALSE(desc.sim_descriptor_load("no/such/board.hc12sim"));
    EXPECT_EQ(errors.text(), "Can't open 'no/such/board.hc12sim'");
    desc.sim_set_descriptor_path("/tmp/boards/board.hc12sim");
    // The display name drops the directory and the extension, while the remembered path stays
    // whole; a null path clears both.
    EXPECT_STREQ(desc.sim_descriptor_display_name(), "board");
    EXPECT_STREQ(desc.sim_remembered_descriptor_path(), "/tmp/boards/board.hc12sim");
    desc.sim_set_descriptor_path("/tmp/boards/plain");
    EXPECT_STREQ(desc.sim_descriptor_display_name(), "plain");
    desc.sim_set_descriptor_path(nullptr);
    EXPECT_STREQ(desc.sim_descriptor_display_name(), "<DEFAULT>");
    EXPECT_EQ(desc.sim_remembered_descriptor_path(), nullptr);
    errors.clear();
    EXPECT_FALSE(desc.sim_descriptor_save("no/such/dir/x.hc12sim"));
    EXPECT_EQ(errors.text(), "Can't create 'no/such/dir/x.hc12sim'");
}

TEST(DescriptorField, EndsAtColonControlHighByteOrSixtyFourCharacters) {
    // One byte more than the longest field, for the terminating zero.
    char dst[sim::TargetDescriptor::kFieldMax + 1];
    struct Case {
        std::string src, field, rest;
    } cases[] = {
        {"abc:def", "abc", ":def"},
        {"ab\tc", "ab", "\tc"},
        {"ab\x80x", "ab", "\x80x"},
        {std::string(70, 'z'), std::string(64, 'z'), std::string(6, 'z')},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // The returned pointer stands on the first character not taken, so the caller still sees
        // the delimiter: "abc:def" gives "abc" and leaves ":def". Of 70 characters 64 are copied
        // and 6 remain.
        const char* end = sim::TargetDescriptor::sim_descriptor_field(dst, c.src.c_str());
        EXPECT_EQ(std::string(dst), c.field);
        EXPECT_EQ(std::string(end), c.rest);
    }
}

}  // namespace
