#include "sim/onchip.h"

#include <gtest/gtest.h>

#include "platform/wirebox/library.h"

namespace {

using Sci = sim::SciChannelState;

struct OnChipTest : ::testing::Test {
    wbox::Library box;
    kit::StringSink errors;
    sim::Simulator s;
    sim::DeviceSlots slots{box, errors};
    sim::OnChip chip{s, slots};

    explicit OnChipTest(int family = 1, const char* name = "MC9S12DG256") {
        slots.sim_io_types_load();
        s.sim_set_family(family);
        s.sim_select_derivative(name, true);
    }
    uint8_t rd(uint32_t a) {
        uint8_t v = 0xEE;
        s.sim_mem_read(a, &v);
        return v;
    }
    void wr(uint32_t a, uint8_t v) { s.sim_mem_write(a, v); }
    int index_of(int kind) {
        for (int i = 0; i < s.peripheral_count(); ++i)
            if (s.peripheral(i).kind == kind) return i;
        return -1;
    }
    // Attaches a device of `type` serving the peripheral of `kind`; returns its handle.
    int connect(int type, int kind) {
        const int i = index_of(kind);
        const int slot = slots.sim_slot_attach(type, s.peripheral(i).reg_offset, 0);
        const int h = slots.slot(slot).handle;
        s.sim_periph_link(i, h);
        slots.slot(slot).peripheral_index = i;
        return h;
    }
    // SCI0 at 0xC8 with a console, baud rate set and TE/RE on.
    wbox::Console* sci0_console() {
        const int h = connect(wbox::kConsole, sim::kSci0);
        wr(0xC8, 0x00);
        wr(0xC9, 0x1A);
        wr(0xCB, Sci::kTe | Sci::kRe);
        return box.device_as<wbox::Console>(h);
    }
    void poll(int n = 1) {
        for (int i = 0; i < n; ++i) chip.sim_io_poll();
    }
};

TEST_F(OnChipTest, PortWritesFollowTheEmulationSwitch) {
    wr(0x02, 0xFF);
    wr(0x00, 0x0F);
    EXPECT_EQ(rd(0x00), 0x00);
    EXPECT_EQ(rd(0x02), 0x00);
    s.bus().sim_set_emulate(false);
    wr(0x02, 0xFF);
    wr(0x00, 0x0F);
    EXPECT_EQ(rd(0x00), 0x0F);
}

TEST_F(OnChipTest, PortReadsLatchInOutputBitsAndTheDeviceInTheOthers) {
    s.bus().sim_set_emulate(false);
    const int h = connect(wbox::kDipSwitch, sim::kPortA);
    box.device_as<wbox::DipSwitch>(h)->set_switches(0xF5);
    wr(0x02, 0xF0);
    wr(0x00, 0xA0);
    poll();
    EXPECT_EQ(rd(0x00), 0xA5);
    // The output bits go to the device, which for a LED shows them.
    const int led = connect(wbox::kLed, sim::kPortB);
    wr(0x03, 0x0F);
    wr(0x01, 0xFF);
    poll();
    EXPECT_EQ(box.device_as<wbox::LatchDevice>(led)->value(), 0x0F);
}

// A port's lamps hear each new byte once: the same byte written again, or sent at a pass,
// costs no library call.
TEST_F(OnChipTest, PortLampsHearEachNewByteOnce) {
    s.bus().sim_set_emulate(false);
    struct Changes final : wbox::Library::Observer {
        int handle = -1, n = 0;
        void device_changed(int h) override { n += h == handle ? 1 : 0; }
    } changes;
    changes.handle = connect(wbox::kLed, sim::kPortB);
    box.set_observer(&changes);
    wr(0x03, 0xFF);  // DDRB: the lamps get the latch, 0
    for (int i = 0; i < 3; ++i) wr(0x01, 0x55);
    poll(3);
    EXPECT_EQ(changes.n, 2);
    wr(0x01, 0xAA);
    poll();
    EXPECT_EQ(changes.n, 3);
    EXPECT_EQ(box.device_as<wbox::LatchDevice>(changes.handle)->value(), 0xAA);
    box.set_observer(nullptr);
}

TEST_F(OnChipTest, DeadDeviceLosesItsLinkAtTheNextPass) {
    const int h = connect(wbox::kLed, sim::kPortB);
    box.CloseSim(h);
    poll();
    EXPECT_EQ(s.sim_periph_get_link(index_of(sim::kPortB)), sim::kLinkNo);
}

TEST_F(OnChipTest, InitrgMovesTheRegisterBlock) {
    wr(0x11, 0x08);
    EXPECT_TRUE(s.bus().sim_is_register_block(0x0800));
    EXPECT_EQ(rd(0x0811), 0x08);
    EXPECT_FALSE(s.bus().sim_is_register_block(0x0000));
}

TEST_F(OnChipTest, PartIdAndUnmodelledRegistersAndStatusReads) {
    EXPECT_EQ(rd(0x1A), s.derivative().partidh);
    EXPECT_EQ(rd(0x1B), s.derivative().partidl);
    wr(0x1A, 0x55);
    EXPECT_EQ(rd(0x1A), s.derivative().partidh);
    EXPECT_EQ(rd(0x20), 0x00);
    EXPECT_EQ(rd(0x105), 0xC0);
    EXPECT_EQ(rd(0x140), 0xFF);
    EXPECT_EQ(rd(0x2A0), 0x00);
    uint8_t v = 0;
    s.sim_mem_peek(0x150, &v);
    EXPECT_EQ(v, 0x00);
    EXPECT_EQ(rd(0x17F), 0xFF);
}

// The period divides the oscillator clock by (nibble + 1) * 2^(9 + R); in cycles of the bus
// (half the oscillator, or the PLL's multiple of it) it is that many oscillator cycles.
TEST_F(OnChipTest, RtictlSetsThePeriodFromTheOscillatorClock) {
    struct Case {
        uint8_t rtictl;
        uint64_t period;  // bus cycles with the PLL off
    } cases[] = {{0x10, 512},       {0x11, 1024},       {0x1A, 11 * 512},
                 {0x49, 10 * 4096}, {0x79, 10 * 32768}, {0x7F, 16 * 32768}};
    for (const Case& c : cases) {
        wr(0x3B, c.rtictl);
        EXPECT_EQ(chip.crg().period, c.period) << std::hex << int(c.rtictl);
        EXPECT_EQ(rd(0x3B), c.rtictl & 0x7F);
    }
    // $7F: 2^20 oscillator cycles, 65.5 ms of a 16 MHz oscillator, on the board as here
    EXPECT_NEAR(double(chip.crg().period) / 8e6, 0.0655, 0.0001);
    wr(0x3B, 0x05);  // prescaler 0: the interrupt is off, the period stays
    EXPECT_EQ(chip.crg().period, 16u * 32768);
    // the PLL at three times the oscillator (SYNR 2, REFDV 0) runs the bus six times faster:
    // the same time is six times as many bus cycles
    wr(0x3B, 0x7F);
    wr(0x34, 0x02);
    wr(0x35, 0x00);
    wr(0x39, 0x80);  // PLLSEL
    EXPECT_EQ(chip.crg().period, 16u * 32768 * 6);
    wr(0x39, 0x00);
    EXPECT_EQ(chip.crg().period, 16u * 32768);
}

TEST_F(OnChipTest, CrgflgWriteClearsRtifOnlyWithBitSeven) {
    EXPECT_EQ(rd(0x37), 0x08);
    wr(0x37, 0x40);
    EXPECT_EQ(rd(0x37), 0x40);
    wr(0x37, 0xC0);
    EXPECT_EQ(rd(0x37), 0x40);
}

TEST_F(OnChipTest, RtiRequestsVectorOncePerPeriodAcrossThe32BitWrap) {
    s.set_cycles(0xFFFFF000ull);
    wr(0x38, 0x80);  // RTIE
    wr(0x3B, 0x17);  // 8 * 2^10 oscillator cycles: 4096 bus cycles
    uint16_t vector = 0;
    int fired = 0;
    for (uint64_t c = 0xFFFFF000ull; c < 0xFFFFF000ull + 10 * 4096; c += 16) {
        s.set_cycles(c);
        if (chip.sim_crg_irq_pending(&vector)) {
            EXPECT_EQ(vector, sim::kVectorRti);
            ++fired;
            wr(0x37, 0x80);
        }
    }
    EXPECT_EQ(fired, 9);
}

TEST_F(OnChipTest, SciRegistersNeedTheBaudRateFirst) {
    connect(wbox::kConsole, sim::kSci0);
    wr(0xC9, 0x1A);  // SCIBDL before SCIBDH
    wr(0xCB, 0x0C);
    EXPECT_EQ(rd(0xC9), 0x00);
    EXPECT_EQ(rd(0xCB), 0x00);
    wr(0xC8, 0x00);
    wr(0xC9, 0x00);  // a zero rate is no rate
    wr(0xCB, 0x0C);
    EXPECT_EQ(rd(0xCB), 0x00);
    wr(0xC8, 0x00);
    wr(0xC9, 0x1A);
    wr(0xCB, 0x0C);
    EXPECT_EQ(rd(0xCB), 0x0C);
    EXPECT_EQ(rd(0xC9), 0x1A);
    EXPECT_EQ(rd(0xC9), 0x1A);
    EXPECT_EQ(rd(0xCC), Sci::kTdre | Sci::kTc);
}

TEST_F(OnChipTest, SciReceivesKeysAndFlagsOverrun) {
    wbox::Console* con = sci0_console();
    con->set_key_gap(0);
    poll();
    EXPECT_EQ(rd(0xCC) & Sci::kRdrf, 0);  // nothing typed
    con->type_text("ab");
    poll(2);
    EXPECT_EQ(rd(0xCC) & (Sci::kRdrf | Sci::kOr), Sci::kRdrf | Sci::kOr);
    EXPECT_EQ(rd(0xCF), 'b');
    EXPECT_EQ(rd(0xCC) & (Sci::kRdrf | Sci::kOr), 0);
}

TEST_F(OnChipTest, SciTransmitsWhenTheTimeHasComeWithoutLosingAReceivedByte) {
    wbox::Console* con = sci0_console();
    con->set_key_gap(0);
    con->type_text("k");
    poll();
    wr(0xCF, 'T');
    EXPECT_EQ(rd(0xCC) & (Sci::kTdre | Sci::kTc | Sci::kRdrf), Sci::kRdrf);
    poll();
    EXPECT_EQ(con->screen(), "");  // not yet due
    s.set_cycles(s.cycles() + 10);
    poll();
    EXPECT_EQ(con->screen(), "T");
    EXPECT_EQ(rd(0xCC) & (Sci::kTdre | Sci::kTc), Sci::kTdre | Sci::kTc);
    EXPECT_EQ(rd(0xCF), 'k');
}

TEST_F(OnChipTest, SciWithTransmitterOffSendsNothingEvenLater) {
    wbox::Console* con = sci0_console();
    wr(0xCB, Sci::kRe);
    wr(0xCF, 'x');
    s.set_cycles(s.cycles() + 50);
    poll();
    EXPECT_EQ(con->screen(), "");
    wr(0xCB, Sci::kRe | Sci::kTe);
    poll();
    EXPECT_EQ(con->screen(), "x");  // sent once enabled, its time having come
}

TEST_F(OnChipTest, SciIsServedEachInstructionOnlyWhileItHasSomethingToExchange) {
    wbox::Console* con = sci0_console();
    con->set_key_gap(1);
    EXPECT_FALSE(chip.poll);  // rate set, TE and RE on, nothing to send or receive
    wr(0xCF, 'T');
    EXPECT_TRUE(chip.poll);  // a byte is due
    s.set_cycles(s.cycles() + 10);
    chip.io_poll_before();
    EXPECT_EQ(con->screen(), "T");
    EXPECT_FALSE(chip.poll);

    con->type_text("ab");
    poll();  // the next full pass finds the keys
    EXPECT_EQ(rd(0xCF), 'a');
    int passes = 0;
    for (; chip.poll && passes < 10; ++passes) chip.io_poll_before();
    // the key gap, 'b', then the idle line after it
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(rd(0xCC) & (Sci::kRdrf | Sci::kIdle), Sci::kRdrf | Sci::kIdle);
    EXPECT_EQ(rd(0xCF), 'b');

    // a switched-off half waits without the exchange and brings it back when switched on
    wr(0xCB, Sci::kTe);
    con->type_text("c");
    poll();
    EXPECT_FALSE(chip.poll);
    wr(0xCB, Sci::kTe | Sci::kRe);
    EXPECT_TRUE(chip.poll);
    wr(0xCB, Sci::kRe);
    poll();
    wr(0xCF, 'U');
    rd(0xCF);
    poll(3);
    EXPECT_FALSE(chip.poll);
    wr(0xCB, Sci::kRe | Sci::kTe);
    EXPECT_TRUE(chip.poll);
    s.set_cycles(s.cycles() + 10);
    chip.io_poll_before();
    EXPECT_EQ(con->screen(), "TU");
    EXPECT_FALSE(chip.poll);
}

TEST_F(OnChipTest, SciInterruptRequests) {
    wbox::Console* con = sci0_console();
    con->set_key_gap(0);
    uint16_t vector = 0;
    struct Case {
        uint8_t cr2;
        bool before_send, after_send;
    } cases[] = {
        {Sci::kTe | Sci::kRe | Sci::kTie, false, true},
        {Sci::kTe | Sci::kRe | Sci::kTcie, false, true},
        {Sci::kTe | Sci::kRe, false, false},
    };
    for (const Case& c : cases) {
        wr(0xCB, c.cr2);
        wr(0xCF, 'x');
        EXPECT_EQ(chip.sim_sci_irq_pending(0), c.before_send) << int(c.cr2);
        s.set_cycles(s.cycles() + 10);
        poll();
        EXPECT_EQ(chip.sim_sci_irq_pending(0), c.after_send) << int(c.cr2);
    }
    wr(0xCB, Sci::kRe | Sci::kRie);
    con->type_text("q");
    poll();
    EXPECT_TRUE(chip.sim_irq_vector(1, &vector));
    EXPECT_EQ(vector, sim::kVectorSci0);
    wr(0xCB, Sci::kRe | Sci::kIlie);
    rd(0xCF);
    con->type_text("r");
    poll();
    EXPECT_FALSE(chip.sim_sci_irq_pending(0));  // a byte arrived: not idle
    poll();
    EXPECT_TRUE(chip.sim_sci_irq_pending(0));  // line idle after it
    rd(0xCF);
    EXPECT_FALSE(chip.sim_sci_irq_pending(0));
}

TEST_F(OnChipTest, BreakpointModuleMatchesPagedAddresses) {
    struct Case {
        uint8_t x, h, l;
        uint16_t pc;
        uint8_t ppage;
        bool match;
    } cases[] = {
        {0x3E, 0x80, 0x00, 0x4000, 0x30, true},  {0x3F, 0x80, 0x00, 0xC000, 0x30, true},
        {0x00, 0x20, 0x00, 0x2000, 0x30, true},  {0x55, 0x20, 0x00, 0x2000, 0x30, true},
        {0x31, 0x90, 0x00, 0x9000, 0x31, true},  {0x30, 0x90, 0x00, 0x9000, 0x31, false},
        {0x3E, 0x80, 0x00, 0x4001, 0x30, false},
    };
    for (const Case& c : cases) {
        wr(0x28, 0x80);
        wr(0x2A, c.x);
        wr(0x2B, c.h);
        wr(0x2C, c.l);
        s.bus().sim_set_ppage(c.ppage);
        s.sim_set_register(sim::kRegPC, c.pc);
        EXPECT_EQ(chip.sim_bkp_match(), c.match) << std::hex << c.pc;
    }
    wr(0x28, 0xC0);  // bit 6 set: off
    s.sim_set_register(sim::kRegPC, 0x9000);
    EXPECT_FALSE(chip.sim_bkp_match());
}

TEST_F(OnChipTest, DeviceResetWithMonitorPreloadSetsTheMonitorState) {
    connect(wbox::kConsole, sim::kSci0);
    s.sim_set_register(sim::kRegA, 7);
    chip.sim_device_reset(false);
    EXPECT_EQ(s.regs().sp, 0x3C80);
    EXPECT_EQ(s.regs().a, 0);
    EXPECT_EQ(s.regs().ccr, 0xD0);
    EXPECT_EQ(s.bus().eeprom_base(), 0u);
    EXPECT_EQ(chip.sci(0).baud_state, 2);
    EXPECT_EQ(rd(0xCB), 0x0C);
    s.bus().sim_set_preload_monitor(false);
    chip.sim_device_reset(false);
    EXPECT_EQ(s.regs().sp, 0);
    EXPECT_EQ(chip.sci(0).baud_state, 0);
}

struct OnChipX : OnChipTest {
    OnChipX() : OnChipTest(2, "MC9S12XDP512") {}
};

TEST_F(OnChipX, Mmcctl1IsWrittenOnceAfterReset) {
    wr(0x13, 0x04);
    EXPECT_EQ(rd(0x13), 0x04);
    wr(0x13, 0x05);
    EXPECT_EQ(rd(0x13), 0x04);
    chip.sim_reg_reset();
    EXPECT_EQ(rd(0x13), 0x05);
    wr(0x13, 0x01);
    EXPECT_EQ(rd(0x13), 0x01);
}

TEST_F(OnChipX, MaskedControlRegistersReadBackWhatTheyStore) {
    struct Case {
        uint8_t offset, stored;
    } cases[] = {{0x0A, 0x07}, {0x0B, 0xE0}, {0x0C, 0xDF}, {0x0D, 0x9F},
                 {0x0E, 0xBF}, {0x0F, 0x87}, {0x1C, 0xC3}, {0x1E, 0xC0}};
    for (const Case& c : cases) {
        wr(c.offset, 0xFF);
        EXPECT_EQ(rd(c.offset), c.stored) << std::hex << int(c.offset);
    }
}

}  // namespace
