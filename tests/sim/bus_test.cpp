// The memory map, the switches and the page tables of the CPU's fast path.
#include "tests/sim/sim_fixture.h"

namespace {

// Counts what reaches the register block and the I/O window.
class CountingHooks : public sim::BusHooks {
  public:
    bool io_access_halts() override { return halt; }
    void reg_read(uint32_t, uint8_t* v) override {
        ++reads;
        *v = 0x42;
    }
    void reg_write(uint32_t, uint8_t) override { ++writes; }
    void reg_peek(uint32_t, uint8_t* v) override { *v = 0x42; }
    void io_read(uint32_t, uint8_t*) override { ++reads; }
    void io_write(uint32_t, uint8_t) override { ++writes; }
    bool halt = false;
    int reads = 0, writes = 0;
};

class BusTest : public SimTest {
  protected:
    sim::MemoryBus& bus() { return s.bus(); }
    bool mapped(uint32_t a) {
        uint8_t v = 0;
        return bus().sim_mem_read(a, &v) == 0;
    }
    // Fills every image through the bus with a pattern derived from the address.
    void fill() {
        bus().set_rom_write(true);
        for (uint32_t page = 0; page < 0x40; ++page)
            for (uint32_t off = 0; off < 0x4000; off += 0x101)
                bus().sim_mem_write(page << 16 | (0x8000 + off), static_cast<uint8_t>(page ^ off));
        for (uint32_t a = 0x1000; a < 0x4000; ++a)
            bus().sim_mem_write(a, static_cast<uint8_t>(a * 7));
        bus().set_rom_write(false);
    }
    // The CPU's page-table reads agree with the bus for every CPU address.
    void expect_fast_path_agrees() {
        for (uint32_t a = 0; a < 0x10000; ++a) {
            uint8_t v = 0;
            const uint32_t logical = bus().cpu_address(static_cast<uint16_t>(a));
            if (bus().sim_is_register_block(logical) || bus().sim_is_ext_io(logical)) continue;
            const int r = bus().sim_mem_read(logical, &v);
            ASSERT_EQ(bus().cpu_read8(static_cast<uint16_t>(a)), r == 0 ? v : 0) << std::hex << a;
        }
    }
};

TEST_F(BusTest, Dg256MapAfterReset) {
    EXPECT_TRUE(bus().sim_is_register_block(0x0000));
    EXPECT_TRUE(bus().sim_is_register_block(0x03FF));
    EXPECT_FALSE(bus().sim_is_register_block(0x0400));
    EXPECT_TRUE(bus().sim_is_ext_io(0x0400));
    EXPECT_TRUE(bus().sim_is_ext_io(0x0FFF));
    uint8_t v = 0;
    EXPECT_EQ(bus().sim_mem_read(0x0512, &v), 0);
    EXPECT_EQ(v, 0x05);
    EXPECT_TRUE(bus().sim_is_ram(0x1000));
    EXPECT_TRUE(bus().sim_is_ram(0x3FFF));
    EXPECT_FALSE(bus().sim_is_ram(0x4000));
    EXPECT_EQ(bus().ram_base(), 0x1000u);
    EXPECT_EQ(bus().eeprom_base(), 0u);
    EXPECT_EQ(bus().sim_get_ppage(), 0x30);
    EXPECT_EQ(bus().sim_map_address(0x4000), bus().sim_map_address(0x3E8000));
    EXPECT_EQ(bus().sim_map_address(0xC000), bus().sim_map_address(0x3F8000));
    EXPECT_EQ(bus().sim_map_address(0x8000), bus().sim_map_address(0x308000));
    EXPECT_EQ(bus().sim_map_address(0x408000), nullptr);
    EXPECT_EQ(bus().sim_map_address(0x30C000), nullptr);
    bus().sim_set_ppage(0);
    EXPECT_EQ(bus().sim_map_address(0x8000), bus().sim_map_address(0x308000));
    bus().sim_set_ppage(0x31);
    EXPECT_EQ(bus().sim_map_address(0x8000), bus().sim_map_address(0x318000));
}

TEST_F(BusTest, EmulateOffShowsEeprom) {
    bus().sim_set_emulate(false);
    EXPECT_TRUE(mapped(0x0400));
    EXPECT_TRUE(mapped(0x07FF));
    EXPECT_FALSE(mapped(0x0800));
    EXPECT_FALSE(mapped(0x0FFF));
    EXPECT_FALSE(bus().sim_is_ext_io(0x0400));
}

TEST_F(BusTest, RomWriteSwitch) {
    EXPECT_EQ(bus().sim_mem_write(0xC000, 0x12), 1);
    EXPECT_EQ(peek(0xC000), 0xFF);
    // The CPU cannot write FLASH either.
    bus().cpu_write8(0xC000, 0x12);
    EXPECT_EQ(peek(0xC000), 0xFF);
    bus().set_rom_write(true);
    EXPECT_EQ(bus().sim_mem_write(0xC000, 0x12), 0);
    EXPECT_EQ(peek(0xC000), 0x12);
    EXPECT_EQ(bus().sim_mem_write(0x408000, 0x12), 1);
    EXPECT_FALSE(bus().sim_is_writable(0x0000));
    EXPECT_FALSE(bus().sim_is_writable(0x0500));
}

TEST_F(BusTest, DerivativeWithoutFlashLow) {
    s.sim_select_derivative("MC9S12A32", true);
    for (uint32_t a = 0x4000; a <= 0x7FFF; a += 0x3FF) EXPECT_FALSE(mapped(a)) << std::hex << a;
    EXPECT_TRUE(mapped(0xC000));
}

TEST_F(BusTest, RegisterBlockMoves) {
    bus().sim_set_emulate(false);
    bus().map_reg_write(0x11, 0x08);  // INITRG
    EXPECT_EQ(bus().register_base(), 0x800u);
    EXPECT_FALSE(bus().sim_is_register_block(0x0000));
    EXPECT_TRUE(bus().sim_is_register_block(0x0800));
    // 0x0000 now reaches the EEPROM at its base 0.
    EXPECT_EQ(bus().sim_map_address(0x0000), bus().sim_map_address(0x0400) - 0x400);
}

TEST_F(BusTest, BreakOnIoSkipsTheAccessAndPeekHasNoEffect) {
    CountingHooks hooks;
    bus().set_hooks(&hooks);
    uint8_t v = 7;
    hooks.halt = true;
    EXPECT_EQ(bus().sim_mem_read(0x0010, &v), 0);
    EXPECT_EQ(bus().sim_mem_write(0x0600, 1), 0);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(hooks.reads + hooks.writes, 0);
    hooks.halt = false;
    EXPECT_EQ(bus().sim_mem_peek(0x0010, &v), 0);
    EXPECT_EQ(v, 0x42);
    EXPECT_EQ(bus().sim_mem_peek(0x0600, &v), 0);
    EXPECT_EQ(v, 0x06);
    EXPECT_EQ(hooks.reads, 0);
    // The CPU goes through the side-effect path.
    EXPECT_EQ(bus().cpu_read8(0x0010), 0x42);
    EXPECT_EQ(hooks.reads, 1);
    bus().set_hooks(nullptr);
}

TEST_F(BusTest, TargetNotSimulatorReadsNothing) {
    bus().set_target_is_simulator(false);
    uint8_t v = 0x77;
    EXPECT_EQ(bus().sim_mem_read(0x1000, &v), 0);
    EXPECT_EQ(v, 0x77);
    bus().set_target_is_simulator(true);
}

TEST_F(BusTest, FastPathAgreesWithTheBus) {
    fill();
    expect_fast_path_agrees();
    bus().sim_set_ppage(0x21);
    expect_fast_path_agrees();
    bus().sim_set_emulate(false);
    bus().map_reg_write(0x10, 0x39);  // INITRM: RAM elsewhere
    expect_fast_path_agrees();
    bus().set_rom_write(true);
    bus().cpu_write8(0x9000, 0xAB);
    EXPECT_EQ(peek(0x219000), 0xAB);
}

TEST_F(BusTest, CpuSwitchesPagesThroughPpage) {
    load(0x308000, {0x11});
    load(0x318000, {0x22});
    exec({0xB6, 0x80, 0x00});  // LDAA $8000
    EXPECT_EQ(s.regs().a, 0x11);
    s.regs().a = 0x31;
    exec({0x5A, 0x30});  // STAA PPAGE
    EXPECT_EQ(bus().sim_get_ppage(), 0x31);
    exec({0xB6, 0x80, 0x00});
    EXPECT_EQ(s.regs().a, 0x22);
}

class BusTestX : public SimTest {
  protected:
    BusTestX() : SimTest(2, "MC9S12XDP512") {}
    bool mapped(uint32_t a) { return s.bus().sim_map_address(a) != nullptr; }
};

TEST_F(BusTestX, FamilyTwoWindows) {
    sim::MemoryBus& bus = s.bus();
    EXPECT_TRUE(bus.sim_is_register_block(0x07FF));
    EXPECT_EQ(bus.rpage(), 0xFD);
    EXPECT_EQ(bus.sim_map_address(0x2000) + 0x1000, bus.sim_map_address(0x3000));
    EXPECT_EQ(bus.sim_map_address(0x1000) + 0x1000, bus.sim_map_address(0x2000));
    bus.set_rpage(0xF7);  // below the 32 KB of RAM
    EXPECT_FALSE(mapped(0x1000));
    bus.set_rpage(0xF8);
    EXPECT_TRUE(mapped(0x1000));
    EXPECT_TRUE(mapped(0x0C00));
    EXPECT_TRUE(mapped(0x0800));  // EPAGE 0xFE
    bus.set_epage(0xF0);
    EXPECT_FALSE(mapped(0x0800));
    EXPECT_TRUE(mapped(0x4000));
    EXPECT_TRUE(mapped(0xC000));
    EXPECT_TRUE(mapped(0x8000));
    // MMCCTL1 may be written once after reset.
    EXPECT_TRUE(bus.map_reg_write(0x13, 0x00));
    EXPECT_FALSE(mapped(0xC000));
    EXPECT_FALSE(mapped(0x4000));
    EXPECT_FALSE(mapped(0x8000));
    bus.map_reg_write(0x13, 0x05);
    EXPECT_EQ(bus.mmcctl1(), 0);
    // A plain window address is banked page 0; the CPU reaches it through PPAGE.
    EXPECT_EQ(bus.cpu_address(0x8000), 0x3D8000u);  // PPAGE 0xFE
}

}  // namespace
