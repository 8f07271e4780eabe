// Derivative selection, reset values and the peripheral list.
#include <string>

#include "tests/sim/sim_fixture.h"

namespace {

// Checks that the derivative table is consistent and that selecting a chip sets the family, memory
// bases, PPAGE and peripheral rows of a simulator. The tests work on the fixture's simulator s and
// select a chip before reading values that depend on it; new simulators show the defaults and that
// links are not shared.
class DerivativeTest : public SimTest {};

TEST_F(DerivativeTest, TableRows) {
    // The lookup is case-sensitive, so the lower-case spelling finds nothing.
    EXPECT_EQ(sim::sim_find_derivative("mc9s12dg256"), nullptr);
    int names = 0;
    for (const sim::DerivativeRecord& d : sim::kDerivatives) {
        // Comparing addresses also catches a duplicate name: the lookup returns one record per
        // name, so one of the two rows would fail.
        EXPECT_EQ(sim::sim_find_derivative(d.name), &d);
        EXPECT_LE(std::string(d.name).size(), 15u);
        EXPECT_LE(d.peripheral_count, sim::kMaxPeripherals);
        ++names;
    }
    EXPECT_EQ(names, sim::kDerivativeCount);
}

// A chip chosen by name brings its family: the HCS12X rows map the wider register block.
TEST_F(DerivativeTest, ChipSelectsItsFamily) {
    const struct {
        const char* name;
        int family;
    } cases[] = {{"MC68HC912B32", 0}, {"MC9S12A128", 1}, {"MC9S12XDT256", 2}, {"MC9S12XA512", 2}};
    for (const auto& c : cases) {
        ASSERT_TRUE(s.sim_select_chip(c.name));
        EXPECT_EQ(s.sim_get_family(), c.family) << c.name;
        // Address 0x500 tells the families apart: it belongs to the register block in family 2 and
        // lies outside it in families 0 and 1.
        EXPECT_EQ(s.bus().sim_is_register_block(0x500), c.family == 2) << c.name;
    }
    // The start of a real name is no match, and a refused selection leaves the chip of the last
    // case in place.
    EXPECT_FALSE(s.sim_select_chip("MC9S12X"));
    EXPECT_STREQ(s.sim_derivative_name(), "MC9S12XA512");
}

TEST_F(DerivativeTest, UnknownNameSelectsTheDefaultRecord) {
    const uint32_t ram = s.bus().ram_base();
    // Unlike sim_select_chip, which refuses an unknown name, this call falls back to a record with
    // one placeholder row and keeps the RAM base.
    s.sim_select_derivative("MC68HC11", true);
    EXPECT_EQ(s.peripheral_count(), 1);
    EXPECT_STREQ(s.peripheral(0).name, "Unimplemented");
    EXPECT_EQ(s.bus().ram_base(), ram);
    EXPECT_EQ(s.bus().sim_get_ppage(), 0x30);
}

TEST_F(DerivativeTest, ResetValues) {
    struct Case {
        const char* name;
        uint32_t ram_base, eeprom_base;
        uint8_t ppage;
    };
    // One simulator runs through all the rows, so each selection must replace what the last one
    // left, as PPAGE going from 0x30 to 0x3E to 0x3D.
    const Case cases[] = {{"MC9S12DG256", 0x1000, 0x0000, 0x30},
                          {"MC68HC812A4", 0x0800, 0xF000, 0x3E},
                          {"MC9S12A32", 0x0800, 0xF000, 0x3D}};
    for (const Case& c : cases) {
        s.sim_select_derivative(c.name, true);
        EXPECT_EQ(s.bus().ram_base(), c.ram_base) << c.name;
        EXPECT_EQ(s.bus().eeprom_base(), c.eeprom_base) << c.name;
        EXPECT_EQ(s.bus().sim_get_ppage(), c.ppage) << c.name;
        EXPECT_STREQ(s.sim_derivative_name(), c.name);
    }
}

TEST_F(DerivativeTest, DefaultNameByFamily) {
    // Nothing is selected on these two simulators, so the name follows from the family alone.
    sim::Simulator fresh;
    EXPECT_STREQ(fresh.sim_derivative_name(), "MC9S12DG256");
    sim::Simulator x;
    x.sim_set_family(2);
    EXPECT_STREQ(x.sim_derivative_name(), "MC9S12XA512");
}

TEST_F(DerivativeTest, PeripheralListTexts) {
    s.sim_periph_iter_reset();
    int rows = 0, address = 0, link = 0;
    const char* text = nullptr;
    std::string eeprom, rwm, crg;
    int rwm_address = -1;
    while (s.sim_periph_iterate(&address, &link, &text)) {
        ++rows;
        const std::string t = text;
        if (t.rfind("EEPROM", 0) == 0) eeprom = t;
        if (t.rfind("RWM", 0) == 0) {
            rwm = t;
            rwm_address = address;
        }
        if (t.rfind("Clock", 0) == 0) crg = t;
    }
    EXPECT_EQ(rows, 20);
    // The text gives the size twice: 0x800 is 2048 bytes, or 2 kB.
    EXPECT_EQ(eeprom, "EEPROM size: 0x800 bytes (2 kB)");
    EXPECT_EQ(rwm, "RWM size: 0x3000 bytes (12 kB)");
    EXPECT_EQ(rwm_address, 0x1000);
    EXPECT_EQ(crg, "Clock Reset Generator (CRG)");
    s.sim_select_derivative("MC68HC812A4", true);
    s.sim_periph_iter_reset();
    ASSERT_TRUE(s.sim_periph_iterate(&address, &link, &text));
    EXPECT_STREQ(text, "RWM size: 0x400 bytes (1 kB)");
}

TEST_F(DerivativeTest, LinksAndSciBlocks) {
    // An index outside the list gives -1, while row 0 exists but takes no link and answers
    // kLinkNA.
    EXPECT_EQ(s.sim_periph_unlink(99), -1);
    EXPECT_EQ(s.sim_periph_get_link(99), -1);
    EXPECT_EQ(s.sim_periph_unlink(0), sim::kLinkNA);
    EXPECT_EQ(s.sim_periph_get_link(0), sim::kLinkNA);
    int sci0 = -1;
    for (int i = 0; i < s.peripheral_count(); ++i)
        if (s.peripheral(i).kind == sim::kSci0) sci0 = i;
    ASSERT_GE(sci0, 0);
    s.sim_periph_link(sci0, 3);
    EXPECT_EQ(s.sim_periph_get_link(sci0), 3);
    EXPECT_EQ(s.sci_block_offset(0), 0xC8);
    // Unlinking returns the old link and keeps the SCI block offset; sim_periph_unlink_all below
    // also sets the offset back to 0.
    EXPECT_EQ(s.sim_periph_unlink(sci0), 3);
    EXPECT_EQ(s.sim_periph_get_link(sci0), sim::kLinkNo);
    EXPECT_EQ(s.sci_block_offset(0), 0xC8);
    s.sim_periph_link(sci0, 4);
    s.sim_periph_unlink_all();
    EXPECT_EQ(s.sim_periph_get_link(sci0), sim::kLinkNo);
    EXPECT_EQ(s.sci_block_offset(0), 0);
    // Links belong to one simulator.
    sim::Simulator other;
    other.sim_select_derivative("MC9S12DG256", true);
    s.sim_periph_link(sci0, 5);
    EXPECT_EQ(other.sim_periph_get_link(sci0), sim::kLinkNo);
}

}  // namespace
