// The TUVA memory bus: RAM and ports, routing of port accesses to the connected devices by
// priority, break-on-IO, the connect order and the check-box rules of the connect dialog.
#include "tuva/bus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/wirebox/library.h"
#include "tests/support/fake_wirebox.h"
#include "tuva/cpu.h"

namespace tuva {
namespace {

using Calls = std::vector<std::string>;

// A default TuvaWboxChoices has the drill and the FD dip switch set, as the "initial" dialog case
// below shows. Clearing these two gives tests a start with no device chosen.
TuvaWboxChoices none() {
    TuvaWboxChoices c;
    c.drill = false;
    c.fd_in_dip = false;
    return c;
}

// The fake library records its calls as text, so tests can compare whole call lists. The bus keeps
// using `out` and `lib`, so both are declared before it: members are built in this order and
// destroyed in reverse.
class BusTest : public ::testing::Test {
  protected:
    kit::StringSink out;
    kit::testing::FakeWirebox lib{kit::testing::FakeWirebox::kHex};
    Bus bus{out, &lib};

    // Connects `c`, then forgets the calls of the connect.
    void connect(const TuvaWboxChoices& c) {
        // Close the old devices before the handle counter goes back to 1, so no handle is given
        // out twice while still open. The restart keeps expected texts such as "In 1 0" the same
        // in every case.
        bus.tuva_devices_close_all();
        lib.next_handle = 1;
        bus.tuva_devices_connect(c);
        lib.calls.clear();
    }
    int read(int address) {
        // 0x5A is a value no caller expects, so a read that reports success without storing a byte
        // fails the test.
        uint8_t b = 0x5A;
        EXPECT_EQ(bus.tuva_mem_read(address, &b), 0);
        return b;
    }
};

TEST_F(BusTest, RamAndAddressLimits) {
    EXPECT_EQ(bus.tuva_mem_write(0x00, 0x11), 0);
    EXPECT_EQ(bus.tuva_mem_write(0xFC, 0x22), 0);
    EXPECT_EQ(bus.tuva_mem_write(0xFF, 0x33), 0);
    EXPECT_EQ(read(0x00), 0x11);
    EXPECT_EQ(read(0xFC), 0x22);
    EXPECT_EQ(read(0xFF), 0x33);
    // A refused access returns 1 and must leave the caller's byte alone; 0x77 has to survive both
    // failed reads.
    uint8_t b = 0x77;
    EXPECT_EQ(bus.tuva_mem_write(0x100, 0x44), 1);
    EXPECT_EQ(bus.tuva_mem_read(0x100, &b), 1);
    EXPECT_EQ(bus.tuva_mem_read(-1, &b), 1);
    EXPECT_EQ(b, 0x77);
    // The two ports are a hole in the RAM: 0xFC below and 0xFF above them are ordinary memory.
    for (int a = 0; a < 256; ++a)
        EXPECT_EQ(Bus::tuva_is_ram_address(a), a != 0xFD && a != 0xFE) << a;
    EXPECT_EQ(Bus::tuva_is_ram_address(256), 0);
    EXPECT_EQ(Bus::tuva_is_io_port(0xFD) + Bus::tuva_is_io_port(0xFE), 2);
    EXPECT_EQ(Bus::tuva_is_io_port(0xFC) + Bus::tuva_is_io_port(0xFF), 0);
    EXPECT_TRUE(lib.calls.empty());
}

TEST_F(BusTest, PortsWithoutDevicesReadFFAndHaveNoRamBehind) {
    // A port write with no device still returns 0, but the value is dropped: reading FD back gives
    // 0xFF, not 0x12.
    EXPECT_EQ(bus.tuva_mem_write(0xFD, 0x12), 0);
    EXPECT_EQ(bus.tuva_mem_write(0xFE, 0x34), 0);
    EXPECT_EQ(read(0xFD), 0xFF);
    EXPECT_EQ(read(0xFE), 0xFF);
    EXPECT_EQ(bus.tuva_mem_peek(0xFD), 0xFF);
    bus.tuva_mem_poke(0xFE, 0x01);
    EXPECT_EQ(bus.tuva_mem_peek(0xFE), 0xFF);
    EXPECT_TRUE(lib.calls.empty());
}

// The panel's view of a port is what the CPU would read there, and reading it for the view
// changes no device: a key stays waiting, the drill's head stays where it is.
TEST(BusPeek, PortsShowTheirInputDeviceWithoutTouchingIt) {
    kit::StringSink out;
    // The real library is used here because the test looks at device state, which recorded calls
    // would not show.
    wbox::Library box;
    Bus bus(out, &box);
    TuvaWboxChoices c = none();
    c.fd_in_dip = true;
    c.drill = true;
    bus.tuva_devices_connect(c);
    const int dip = bus.devices().fd_in, drill = bus.devices().drill;
    ASSERT_GE(dip, 0);
    ASSERT_GE(drill, 0);
    box.device_as<wbox::DipSwitch>(dip)->set_switches(0x3C);
    // After this command a CPU read changes the drill's status, as the last check on the drill
    // shows. That gives the equal peeks in between their meaning.
    box.OutputSim(drill, wbox::kDrillDown, 0);
    EXPECT_EQ(bus.tuva_mem_peek(0xFD), 0x3C);
    const uint8_t top = box.device_as<wbox::Drill>(drill)->status();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bus.tuva_mem_peek(0xFE), top);
    uint8_t b = 0;
    ASSERT_EQ(bus.tuva_mem_read(0xFE, &b), 0);
    EXPECT_NE(box.device_as<wbox::Drill>(drill)->status(), top) << "the CPU's read moves it";

    bus.tuva_devices_close_all();
    TuvaWboxChoices k = none();
    k.keyboard = true;
    bus.tuva_devices_connect(k);
    auto* keys = box.device_as<wbox::Keyboard>(bus.devices().keyboard);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(bus.tuva_mem_peek(0xFE), 0);  // status: no key
    keys->press_key(0x41);
    EXPECT_EQ(bus.tuva_mem_peek(0xFE), 1);
    EXPECT_EQ(bus.tuva_mem_peek(0xFD), 0x41);
    // The peeks at both ports left the key in the queue; the CPU's read of FD takes it out, and
    // the count drops from 1 to 0.
    EXPECT_EQ(keys->keys_waiting(), 1u);
    ASSERT_EQ(bus.tuva_mem_read(0xFD, &b), 0);
    EXPECT_EQ(b, 0x41);
    EXPECT_EQ(keys->keys_waiting(), 0u);
}

// Port accesses with a set of devices: the calls they make, and the byte read.
TEST_F(BusTest, PortRoutingByPriority) {
    struct Case {
        const char* what;
        TuvaWboxChoices choices;
        bool write;
        int port;
        int value;
        // The list must match exactly, so an empty one means that no device was touched.
        Calls calls;
        // The fake answers with handle * 16 plus the last number of the call: "In 3 1" gives 0x31.
        // With no input device on the port the bus itself supplies 0xFF.
        int read_value;  // for reads
    };
    auto with = [](auto set) {
        TuvaWboxChoices c = none();
        set(c);
        return c;
    };
    const TuvaWboxChoices keyboard = with([](TuvaWboxChoices& c) { c.keyboard = true; });
    const TuvaWboxChoices console = with([](TuvaWboxChoices& c) { c.console = true; });
    // Opened in the order FD dip, FE LED, drill, these get handles 1, 2 and 3. The drill shares FD
    // input with the dip, which wins, but serves FE input and FD output itself.
    const TuvaWboxChoices drill_dip = with([](TuvaWboxChoices& c) {
        c.drill = true;
        c.fd_in_dip = true;
        c.fe_led = true;
    });
    // The handles are FD dip 1, FE dip 2, FD hex 3 and keyboard 4. The keyboard could answer on
    // both ports, but the dips come first, so handle 4 appears in no expected call.
    const TuvaWboxChoices dips_hex = with([](TuvaWboxChoices& c) {
        c.fd_in_dip = true;
        c.fe_in_dip = true;
        c.fd_hex = true;
        c.keyboard = true;
    });
    // Handles are given in connect order from 1.
    const Case cases[] = {
        {"keyboard FD", keyboard, false, 0xFD, 0, {"In 1 0"}, 0x10},
        {"keyboard FE", keyboard, false, 0xFE, 0, {"In 1 1"}, 0x11},
        {"keyboard takes no output", keyboard, true, 0xFD, 0x41, {}, 0},
        {"console out", console, true, 0xFD, 0x41, {"Out 1 $41 1"}, 0},
        {"console zero", console, true, 0xFD, 0x00, {"Out 1 $00 0"}, 0},
        {"console FE in", console, false, 0xFE, 0, {"In 1 0"}, 0x10},
        {"console FD in", console, false, 0xFD, 0, {}, 0xFF},
        {"dip before drill on FD", drill_dip, false, 0xFD, 0, {"In 1 0"}, 0x10},
        {"drill on FE", drill_dip, false, 0xFE, 0, {"In 3 1"}, 0x31},
        {"drill takes FD out", drill_dip, true, 0xFD, 0x07, {"Out 3 $07 0"}, 0},
        {"FE out LED", drill_dip, true, 0xFE, 0x81, {"Out 2 $81 0"}, 0},
        {"FE dip before keyboard", dips_hex, false, 0xFE, 0, {"In 2 0"}, 0x20},
        {"FD dip before keyboard", dips_hex, false, 0xFD, 0, {"In 1 0"}, 0x10},
        {"FD out hex", dips_hex, true, 0xFD, 0x99, {"Out 3 $99 0"}, 0},
        {"FE no output", dips_hex, true, 0xFE, 0x99, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connect(c.choices);
        if (c.write) {
            EXPECT_EQ(bus.tuva_mem_write(c.port, static_cast<uint8_t>(c.value)), 0);
        } else {
            EXPECT_EQ(read(c.port), c.read_value);
        }
        EXPECT_EQ(lib.calls, c.calls);
    }
}

TEST_F(BusTest, ConnectOrderClosesFirstAndSkipsFailedOpens) {
    // Every device at once is a set the dialog would refuse, since drill, console and keyboard
    // exclude each other. The bus does not enforce those rules and opens all eleven.
    TuvaWboxChoices all = none();
    all.fd_in_dip = all.fe_in_dip = all.fd_led = all.fe_led = true;
    all.fd_hex = all.fe_hex = all.fd_7seg = all.fe_7seg = true;
    all.drill = all.keyboard = all.console = true;
    bus.tuva_devices_connect(all);
    const Calls want = {"Open 2 $FD 0",  "Open 2 $FE 0",  "Open 1 $FD 0", "Open 1 $FE 0",
                        "Open 12 $FD 0", "Open 12 $FE 0", "Open 3 $FE 0", "Open 3 $FD 0",
                        "Open 9 $FD 0",  "Open 10 $FD 0", "Open 6 $FD 0"};
    // Keyboard is attached before Console.
    Calls ordered = want;
    // The list above has the last two opens the other way round; the swap puts "Open 6" before
    // "Open 10".
    std::swap(ordered[9], ordered[10]);
    EXPECT_EQ(lib.calls, ordered);
    EXPECT_EQ(bus.device_slots().used_count(), 11);
    // The FD outputs were opened as handles 3, 5 and 8, and there is one field for them.
    EXPECT_EQ(bus.devices().fd_out, 8);  // the last FD output attached wins the handle

    lib.calls.clear();
    // With nothing chosen, this connect makes only the eleven closes, so the failure flag first
    // matters for the dip below.
    lib.open_fails = true;
    bus.tuva_devices_connect(none());
    ASSERT_EQ(lib.calls.size(), 11u);
    EXPECT_EQ(lib.calls.front(), "Close 1");
    EXPECT_EQ(bus.device_slots().used_count(), 0);

    lib.calls.clear();
    TuvaWboxChoices dip = none();
    dip.fd_in_dip = true;
    bus.tuva_devices_connect(dip);
    EXPECT_EQ(lib.calls, (Calls{"Open 2 $FD 0"}));
    // A failed open leaves the handle at -1 and takes no slot. The port then reads 0xFF without a
    // library call, as if the device had never been chosen.
    EXPECT_EQ(bus.devices().fd_in, -1);
    EXPECT_EQ(bus.device_slots().used_count(), 0);
    lib.calls.clear();
    EXPECT_EQ(read(0xFD), 0xFF);
    EXPECT_TRUE(lib.calls.empty());
}

TEST_F(BusTest, BreakOnIoHaltsARunAndSkipsTheAccess) {
    TuvaWboxChoices c = none();
    c.fd_in_dip = true;
    c.fe_led = true;
    connect(c);
    Cpu cpu(bus);
    bus.tuva_mem_poke(0x10, 0x0B);  // LDAA $FD
    bus.tuva_mem_poke(0x11, 0xFD);
    cpu.regs().r[kPC] = 0x10;
    // A starts at 0x55 so that the result tells the outcomes apart: 0 for a skipped read, 0x10 had
    // the dip been asked.
    cpu.regs().r[kA] = 0x55;
    bus.set_break_on_io(true);
    // Break-on-IO acts only while the bus is marked as running, so both flags are needed here.
    bus.set_running(true);
    int cycles = 0;
    int flow = 0;
    cpu.tuva_execute(0x10, true, false, &cycles, &flow);
    EXPECT_TRUE(bus.halt_requested());
    EXPECT_EQ(cpu.tuva_get_reg(kA), 0);
    // A write is skipped in the same way and still returns 0; the empty call list covers the read
    // and the write.
    EXPECT_EQ(bus.tuva_mem_write(0xFE, 1), 0);
    EXPECT_TRUE(lib.calls.empty());

    // Not running: the access reaches the device.
    bus.clear_halt_request();
    bus.set_running(false);
    EXPECT_EQ(read(0xFD), 0x10);
    // Break-on-IO is still set, and the earlier request was cleared, so this shows that the access
    // raised no new one.
    EXPECT_FALSE(bus.halt_requested());
    EXPECT_EQ(lib.calls, (Calls{"In 1 0"}));
}

// Check-box rules: after clicks from the initial choices, which boxes are checked / enabled.
TEST(WboxDialog, CheckBoxRules) {
    struct Case {
        const char* what;
        TuvaWboxChoices start;
        std::vector<int> clicks;
        std::vector<int> checked;   // exactly these are checked
        std::vector<int> disabled;  // exactly these are disabled
    };
    // Drill and console both use FD output and FE input, so either one disables the FD outputs and
    // the FE dip but leaves the FD dip free. The keyboard uses both inputs and no output, so it
    // disables both dips only. Drill, console and keyboard also disable one another. LED, hex and
    // 7-segment exclude each other per port: FE LED, FE hex, FE 7-segment leaves the last, and FD
    // LED is unaffected.
    const Case cases[] = {
        {"initial",
         TuvaWboxChoices{},
         {},
         {kBoxDrill, kBoxFdInDip},
         {kBoxConsole, kBoxKeyboard, kBoxFeInDip, kBoxFdLed, kBoxFdHex, kBoxFd7Seg}},
        {"7-segment before drill stays checked",
         none(),
         {kBoxFd7Seg, kBoxDrill},
         {kBoxFd7Seg, kBoxDrill},
         {kBoxConsole, kBoxKeyboard, kBoxFeInDip, kBoxFdLed, kBoxFdHex, kBoxFd7Seg}},
        {"drill unchecks FE dip and FD LED",
         none(),
         {kBoxFeInDip, kBoxFdLed, kBoxDrill},
         {kBoxDrill},
         {kBoxConsole, kBoxKeyboard, kBoxFeInDip, kBoxFdLed, kBoxFdHex, kBoxFd7Seg}},
        {"console",
         none(),
         {kBoxFdHex, kBoxConsole},
         {kBoxConsole},
         {kBoxDrill, kBoxKeyboard, kBoxFeInDip, kBoxFdLed, kBoxFdHex, kBoxFd7Seg}},
        {"keyboard unchecks both dips",
         none(),
         {kBoxFdInDip, kBoxFeInDip, kBoxKeyboard},
         {kBoxKeyboard},
         {kBoxDrill, kBoxConsole, kBoxFdInDip, kBoxFeInDip}},
        {"disabled box ignores clicks",
         TuvaWboxChoices{},
         {kBoxConsole},
         {kBoxDrill, kBoxFdInDip},
         {kBoxConsole, kBoxKeyboard, kBoxFeInDip, kBoxFdLed, kBoxFdHex, kBoxFd7Seg}},
        {"output group excludes",
         none(),
         {kBoxFeLed, kBoxFeHex, kBoxFe7Seg, kBoxFdLed},
         {kBoxFe7Seg, kBoxFdLed},
         {}},
        {"unchecking drill enables all", TuvaWboxChoices{}, {kBoxDrill}, {kBoxFdInDip}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TuvaWboxDialogModel d(c.start);
        // The order of clicks matters, because a click on a box disabled by an earlier one does
        // nothing.
        for (int id : c.clicks) d.click(id);
        std::vector<int> checked, disabled;
        // Going through all controls also catches a box that is checked or disabled without being
        // listed in the case.
        for (int id : TuvaWboxDialogModel::kControls) {
            if (d.checked(id)) checked.push_back(id);
            if (!d.enabled(id)) disabled.push_back(id);
        }
        // The cases list boxes in no fixed order, so both sides are sorted and compared as sets.
        auto sorted = [](std::vector<int> v) {
            std::sort(v.begin(), v.end());
            return v;
        };
        EXPECT_EQ(sorted(checked), sorted(c.checked));
        EXPECT_EQ(sorted(disabled), sorted(c.disabled));
    }
}

TEST_F(BusTest, SevenSegmentWithDrillConnectsBothAndDrillTakesFD) {
    TuvaWboxDialogModel d(none());
    // The 7-segment box must be clicked first; once the drill is checked it is disabled and would
    // ignore the click.
    d.click(kBoxFd7Seg);
    d.click(kBoxDrill);
    connect(d.choices());
    EXPECT_GE(bus.devices().fd_out, 0);
    EXPECT_GE(bus.devices().drill, 0);
    bus.tuva_mem_write(0xFD, 0x3C);
    // The 7-segment display opens first as handle 1 and the drill as 2, so the one call is "Out 2
    // $3C 0". The display stays open but gets nothing.
    EXPECT_EQ(lib.calls, (Calls{kit::format("Out %d $3C 0", bus.devices().drill)}));
}

}  // namespace
}  // namespace tuva
