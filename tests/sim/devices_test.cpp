/*
 * Drives the device slots against a fake device library and checks how they attach, address, poll
 * and close peripherals. The fake records its calls as text, so a test acts on the slots and then
 * compares take_calls() with the exact sequence expected; that call also empties the log. Handles
 * count from 1 while slots count from 0, so the first device sits in slot 0 with handle 1. The
 * last test puts the slots behind a simulator bus and reaches the device by plain memory accesses.
 */
#include "sim/devices.h"

#include <gtest/gtest.h>

#include "sim/onchip.h"
#include "tests/support/fake_wirebox.h"

namespace {

using kit::testing::FakeWirebox;

// slots is built from box and errors, so both must stay declared before it. The constructor loads
// the type list, so types 1 and 2 are known when a test body starts.
struct Slots : ::testing::Test {
    FakeWirebox box;
    kit::StringSink errors;
    sim::DeviceSlots slots{box, errors};
    Slots() { slots.sim_io_types_load(); }
};

// Names are cut to 15 characters and descriptions to 63. The description starts after the third
// tab, and further tabs belong to it.
TEST_F(Slots, TypeListLinesAreParsedAndBounded) {
    struct Case {
        const char* line;
        int type, size;
        const char* name;
        const char* description;
    } cases[] = {
        {"3\t7-SEGMENT\t1\tOne digit", 3, 1, "7-SEGMENT", "One digit"},
        {"4 WIDE 2", 4, 2, "WIDE", ""},  // fewer than three tabs: no description
        {"5\tANAMEOFTWENTYCHARSXX\t4\tx", 5, 4, "ANAMEOFTWENTYCH", "x"},
        {"6\tK\t2\t\t\tsecond tab run", 6, 2, "K", "\t\tsecond tab run"},
    };
    for (const Case& c : cases) {
        slots.sim_io_type_parse(c.line);
        EXPECT_EQ(slots.io_type(c.type).size, c.size) << c.line;
        EXPECT_STREQ(slots.io_type(c.type).name, c.name) << c.line;
        EXPECT_STREQ(slots.io_type(c.type).description, c.description) << c.line;
    }
    slots.sim_io_type_parse(("7\tD\t1\t" + std::string(100, 'd')).c_str());
    EXPECT_EQ(std::string(slots.io_type(7).description), std::string(63, 'd'));
    // Types 0 and 15 lie just outside the accepted range, and the last two lines hold no number at
    // all. None may change the table, so both sizes stay 0.
    for (const char* ignored : {"0\tZERO\t1\tx", "15\tBIG\t1\tx", "x\tNONE\t1\tx", ""}) {
        slots.sim_io_type_parse(ignored);
    }
    EXPECT_EQ(slots.io_type(0).size, 0);
    EXPECT_EQ(slots.io_type(15).size, 0);
}

TEST_F(Slots, TypeListIsFetchedOnce) {
    EXPECT_STREQ(slots.io_type(1).name, "LED");
    EXPECT_EQ(slots.io_type(2).size, 16);
    // The changed list would rename type 1 if the second load asked the library again.
    box.list = "1\tOTHER\t1\tx\r";
    slots.sim_io_types_load();
    EXPECT_STREQ(slots.io_type(1).name, "LED");
}

TEST_F(Slots, TwentyFirstAttachIsRefusedWithTheMessage) {
    for (int i = 0; i < sim::DeviceSlots::kSlotCount; ++i)
        ASSERT_EQ(slots.sim_slot_attach(1, 0x400 + 16 * i, 0), i);
    // Drops the twenty Open calls, so the empty log below shows that the refusal comes before the
    // library is asked.
    box.calls.clear();
    EXPECT_EQ(slots.sim_slot_attach(1, 0x800, 0), -1);
    EXPECT_EQ(errors.text(),
              "You already have max (20) devices connected, disconnect one and try again");
    EXPECT_EQ(box.take_calls(), "");  // nothing opened
    EXPECT_EQ(slots.last_attach_slot(), 19);
}

// The base is written in hex without leading zeros. Option 3 causes a separate Option call on the
// new handle 2, while option 0 causes none. A failed open leaves slot 2 empty, reports nothing and
// keeps the last attach at slot 1.
TEST_F(Slots, AttachOpensWithDollarBaseAndPassesOnlyPositiveOptions) {
    EXPECT_EQ(slots.sim_slot_attach(2, 0xFD, 0), 0);
    EXPECT_EQ(slots.sim_slot_attach(1, 0x400, 3), 1);
    EXPECT_EQ(box.take_calls(), "Open 2 $FD 0, Open 1 $400 0, Option 2 3");
    box.open_fails = true;
    EXPECT_EQ(slots.sim_slot_attach(1, 0x500, 0), -1);
    EXPECT_EQ(slots.slot(2).handle, -1);
    EXPECT_EQ(errors.text(), "");
    EXPECT_EQ(slots.last_attach_type(), 1);
    EXPECT_EQ(slots.last_attach_slot(), 1);
}

// The windows overlap from $408. $40A lies in both and goes to slot 0; $410 is past the first
// window and reaches handle 2 at offset 8. The fake answers $1A for handle 1, offset $0A.
TEST_F(Slots, WindowAccessGoesToTheLowestCoveringSlot) {
    slots.sim_slot_attach(1, 0x400, 0);  // handle 1
    slots.sim_slot_attach(2, 0x408, 0);  // handle 2
    box.calls.clear();
    int offset = -1;
    EXPECT_EQ(slots.sim_slot_find_addr(0x40A, &offset), 0);
    EXPECT_EQ(offset, 0x0A);
    EXPECT_EQ(slots.sim_slot_find_addr(0x417, &offset), 1);
    EXPECT_EQ(offset, 0x0F);
    EXPECT_EQ(slots.sim_slot_find_addr(0x418, &offset), -1);
    uint8_t v = 0;
    EXPECT_TRUE(slots.sim_slot_read(0x40A, &v));
    EXPECT_EQ(v, 0x1A);
    EXPECT_TRUE(slots.sim_slot_write(0x410, 0x55));
    EXPECT_EQ(box.take_calls(), "In 1 10, Out 2 85 8");
}

// The failed read must leave the caller's byte alone as well as free the slot.
TEST_F(Slots, DeadHandleReleasesItsSlotAtTheNextAccess) {
    slots.sim_slot_attach(1, 0x400, 0);
    box.alive[1] = false;
    uint8_t v = 0x04;
    EXPECT_FALSE(slots.sim_slot_read(0x400, &v));
    EXPECT_EQ(v, 0x04);
    EXPECT_EQ(slots.slot(0).handle, -1);
    EXPECT_EQ(slots.used_count(), 0);
}

TEST_F(Slots, PruneCancelCloseAllAndCloseByBase) {
    slots.sim_slot_attach(1, 0x400, 0);  // 1: attached with Attach New Device
    slots.sim_slot_attach(1, 0x00, 0);   // 2: connected in the dialog
    // Ending the dialog with false closes the slot marked here and keeps slot 0.
    slots.slot(1).unconfirmed = 1;
    slots.sim_slot_attach(1, 0x410, 0);  // 3: dies
    box.alive[3] = false;
    slots.sim_slots_prune();
    EXPECT_EQ(slots.slot(2).handle, -1);
    box.calls.clear();
    slots.sim_slots_dialog_end(false);
    EXPECT_EQ(box.take_calls(), "Close 2");
    EXPECT_EQ(slots.slot(0).handle, 1);
    EXPECT_EQ(slots.slot(1).handle, -1);

    // Devices sharing one base are all closed.
    slots.sim_slot_attach(1, 0x500, 0);
    slots.sim_slot_attach(2, 0x500, 0);
    EXPECT_EQ(slots.sim_slots_close_base(0x500), 2);
    EXPECT_EQ(box.take_calls(), "Open 1 $500 0, Open 2 $500 0, Close 4, Close 5");

    slots.sim_slots_close_all();
    EXPECT_EQ(box.take_calls(), "Close 1");
    EXPECT_EQ(slots.used_count(), 0);
}

TEST_F(Slots, IrqPollAsksOnlyLiveDevices) {
    EXPECT_FALSE(slots.sim_io_irq_pending());
    slots.sim_slot_attach(1, 0x400, 0);
    slots.sim_slot_attach(1, 0x410, 0);
    box.irq[2] = true;
    EXPECT_TRUE(slots.sim_io_irq_pending());
    // The request flag of handle 2 stays set, so only its death can turn the answer to false.
    box.alive[2] = false;
    EXPECT_FALSE(slots.sim_io_irq_pending());
}

// A latch that holds the byte already and a device that cannot request cost no library call.
TEST_F(Slots, LatchesAndSilentDevicesAreNotAskedAgain) {
    box.latch[1] = box.silent[1] = true;
    slots.sim_slot_attach(1, 0x400, 0);  // 1: lamps
    slots.sim_slot_attach(2, 0x410, 0);  // 2: may request, no latch
    box.calls.clear();
    // The second $55 is dropped as a repeat; $56 and the return to $55 are both sent.
    for (uint8_t v : {0x55, 0x55, 0x56, 0x55}) slots.sim_slot_write(0x400, v);
    slots.sim_slot_write(0x401, 0x56);  // not the latch's offset
    slots.sim_slot_write(0x401, 0x56);
    slots.sim_slot_write(0x410, 0x01);
    slots.sim_slot_write(0x410, 0x01);
    EXPECT_EQ(box.take_calls(),
              "Out 1 85 0, Out 1 86 0, Out 1 85 0, Out 1 86 1, Out 1 86 1, Out 2 1 0, Out 2 1 0");
    EXPECT_FALSE(slots.sim_slot_quiet(0x410));
    EXPECT_TRUE(slots.sim_slot_quiet(0x400));
    EXPECT_TRUE(slots.sim_slot_quiet(0x420));  // no device there

    EXPECT_FALSE(slots.sim_io_irq_pending());
    EXPECT_EQ(box.irq_asks, 1);  // only device 2
    // This leaves only the silent device, so the next poll asks nobody.
    slots.sim_slot_release(1);
    box.irq_asks = 0;
    EXPECT_FALSE(slots.sim_io_irq_pending());
    EXPECT_EQ(box.irq_asks, 0);

    // A new device in the slot is told the byte the old one held.
    slots.sim_slot_release(0);
    box.latch[3] = true;
    slots.sim_slot_attach(1, 0x400, 0);
    box.calls.clear();
    slots.sim_slot_write(0x400, 0x55);
    EXPECT_EQ(box.take_calls(), "Out 3 85 0");
}

TEST(SlotsOnBus, UnservedWindowReadsTheAddressHighByte) {
    FakeWirebox box;
    kit::StringSink errors;
    sim::Simulator s;
    sim::DeviceSlots slots(box, errors);
    sim::OnChip onchip(s, slots);
    slots.sim_io_types_load();
    s.sim_select_derivative("MC9S12DG256", true);
    uint8_t v = 0;
    EXPECT_EQ(s.sim_mem_read(0x0700, &v), 0);
    EXPECT_EQ(v, 0x07);
    // The same page answered $07 just before; now $0703 reaches offset 3 and returns the device's
    // $13.
    slots.sim_slot_attach(1, 0x700, 0);
    EXPECT_EQ(s.sim_mem_read(0x0703, &v), 0);
    EXPECT_EQ(v, 0x13);
    EXPECT_EQ(s.sim_mem_write(0x0701, 0x99), 0);
    EXPECT_EQ(box.take_calls(), "Open 1 $700 0, In 1 3, Out 1 153 1");
    // Views do not reach the device.
    EXPECT_EQ(s.sim_mem_peek(0x0703, &v), 0);
    EXPECT_EQ(v, 0x07);
    EXPECT_EQ(box.take_calls(), "");
}

}  // namespace
