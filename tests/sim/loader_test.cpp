/*
 * Builds S-record text, writes it to a file in the working directory and loads it through the
 * loader, then checks the result code, the bytes in memory, the start address and the message
 * text. Most tests share a fixture that owns a simulator and loads into its bus, while one loads
 * into a small array to show that the loader depends only on the target interface. Messages from a
 * load go to one sink and the notice of a failed checked reload to another. The last tests drive
 * the breakpoint table directly, with no load file.
 */
#include "sim/loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "sim/sim.h"

namespace {

// An S-record line with a correct count and checksum.
std::string rec(char type, uint32_t address, const std::vector<uint8_t>& data) {
    const int abytes = type == '2' || type == '8' ? 3 : type == '3' || type == '7' ? 4 : 2;
    std::vector<uint8_t> b;
    b.push_back(static_cast<uint8_t>(abytes + data.size() + 1));
    for (int i = abytes - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(address >> (8 * i)));
    b.insert(b.end(), data.begin(), data.end());
    unsigned sum = 0;
    std::string s = "S";
    s += type;
    for (uint8_t x : b) {
        sum += x;
        s += kit::format("%02X", x);
    }
    return s + kit::format("%02X", static_cast<uint8_t>(~sum));
}

struct Loader : ::testing::Test {
    // Members are built in the order declared: the sinks and the simulator must stay above the
    // target and loader that are built from them.
    kit::StringSink out, messages;
    sim::Simulator s;
    sim::BusLoadTarget target{s.bus()};
    sim::SRecordLoader loader{out, messages};
    std::string path = std::string("loader_") +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".s19";

    Loader() { s.sim_select_derivative("MC9S12DG256", true); }
    ~Loader() override { std::remove(path.c_str()); }

    int load(const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the loader opens the file. Binary mode keeps "\r\n" and "\n" as each case wrote them.
        std::ofstream(path, std::ios::binary) << text;
        out.clear();
        return loader.sim_load_srecords(path.c_str(), target);
    }
    uint8_t peek(uint32_t a) {
        // An address whose read stores nothing comes back as 0.
        uint8_t v = 0;
        s.sim_mem_peek(a, &v);
        return v;
    }
};

// An end record sets the start address even when it holds 0; with no end record, the first data
// record's address is used. The last case also mixes in a blank line, an S5 record and a final
// line without a line end, and still takes 0x4021 from its S7 record.
TEST_F(Loader, StartAddressComesFromTheEndRecordOrTheFirstRecord) {
    struct Case {
        std::string text;
        uint32_t start;
    } cases[] = {
        {rec('0', 0, {'h'}) + "\n" + rec('1', 0x4000, {1}) + "\n" + rec('9', 0x4000, {}) + "\n",
         0x4000},
        {rec('0', 0, {}) + "\n" + rec('1', 0x4000, {1}) + "\n" + rec('9', 0, {}) + "\n", 0},
        {rec('0', 0, {}) + "\n" + rec('9', 0x1234, {}) + "\n", 0x1234},
        {rec('1', 0x4010, {1, 2}) + "\n", 0x4010},
        {rec('3', 0x4020, {1}) + "\r\n\r\n" + rec('5', 1, {}) + "\r\n" + rec('7', 0x4021, {}),
         0x4021},
    };
    for (const Case& c : cases) {
        // No case expects 0xDEAD, so a start address left over from before the load is noticed.
        loader.set_start_address(0xDEAD);
        EXPECT_EQ(load(c.text), sim::kLoadOk) << c.text << out.text();
        EXPECT_EQ(loader.start_address(), c.start) << c.text;
    }
}

TEST_F(Loader, DataReachesFlashPagesAndRamAndRomWriteIsRestored) {
    EXPECT_EQ(load(rec('1', 0x8000, {0xAB}) + "\n" + rec('2', 0x3E8000, {0xCD}) + "\n" +
                   rec('1', 0x2000, {1, 2, 3}) + "\n" + rec('1', 0xC000, {0xEF})),
              sim::kLoadOk)
        << out.text();
    // The record for page 0x3E leaves PPAGE at 0x30. That is why the byte loaded at 0x8000 is
    // found in page 0x30, while the paged byte shows up in the fixed window at 0x4000.
    EXPECT_EQ(s.bus().sim_get_ppage(), 0x30);
    EXPECT_EQ(peek(0x308000), 0xAB);
    EXPECT_EQ(peek(0x4000), 0xCD);
    EXPECT_EQ(peek(0x2002), 3);
    EXPECT_EQ(peek(0xC000), 0xEF);  // last line without a line end
    EXPECT_FALSE(s.bus().rom_write());
}

// 200 data bytes give a count of 203 and a line of 410 characters: "S1", then 204 bytes as hex
// pairs.
TEST_F(Loader, LongLinesLoadWhole) {
    std::vector<uint8_t> data(200);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(load(rec('1', 0x2000, data) + "\n"), sim::kLoadOk) << out.text();
    EXPECT_EQ(peek(0x2000 + 199), 199);
}

TEST_F(Loader, MalformedFilesAreRejectedNamingTheLine) {
    std::string good = rec('1', 0x2000, {1, 2});
    std::string bad_sum = good;
    // The replacement always differs from the old digit, so the checksum is sure to be wrong.
    bad_sum.back() = bad_sum.back() == '0' ? '1' : '0';
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {good + "\n" + bad_sum + "\n", "Bad S-record checksum in line 2"},
        {good.substr(0, good.size() - 4) + "\n", "Short S-record in line 1"},
        {"S1\n", "Short S-record in line 1"},
        {good + "00\n", "Bad S-record length in line 1"},
        {"S4" + good.substr(2) + "\n", "Unknown S-record type in line 1"},
        {"S1" + std::string(6, 'G') + "\n", "Bad hex digits in S-record in line 1"},
        {"hello\n", "Not an S-record in line 1"},
        {"\n\nS", "Unknown S-record type in line 3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load(c.text), sim::kLoadBad) << c.text;
        EXPECT_NE(out.text().find(c.message), std::string::npos) << c.text << " -> " << out.text();
    }
    // ROM writing must be off again after a failed load as well as after a good one.
    EXPECT_FALSE(s.bus().rom_write());
}

TEST_F(Loader, UnwritableAddressStopsTheLoadKeepingEarlierBytes) {
    s.bus().sim_set_emulate(false);
    // The refused middle record ends the load: 7 stays in memory, and the 8 in the third record
    // never reaches 0x2001.
    EXPECT_EQ(load(rec('1', 0x2000, {7}) + "\n" + rec('1', 0x0F00, {1}) + "\n" +
                   rec('1', 0x2001, {8}) + "\n"),
              sim::kLoadBad);
    EXPECT_EQ(out.text(), "VM: Can't write to simulator memory at 0x00000F00\n");
    EXPECT_EQ(peek(0x2000), 7);
    EXPECT_EQ(peek(0x2001), 0);
}

TEST_F(Loader, MissingFileFailsWithAMessage) {
    out.clear();
    EXPECT_EQ(loader.sim_load_srecords("no/such/file.s19", target), sim::kLoadNoFile);
    EXPECT_NE(out.text().find("no/such/file.s19"), std::string::npos);
    // Starting from 5 shows that the failed reload sets the start address to 0 rather than leaving
    // it alone.
    loader.set_start_address(5);
    EXPECT_FALSE(loader.sim_reload_checked("no/such/file.s19", target));
    EXPECT_EQ(messages.text(), "There were Load-errors, check simulator settings and/or loadfile");
    EXPECT_EQ(loader.start_address(), 0u);
}

TEST_F(Loader, LoadFileNameAndChangeAreTracked) {
    loader.set_load_file(path);
    EXPECT_EQ(load(rec('1', 0x2000, {1}) + "\n"), sim::kLoadOk);
    EXPECT_EQ(loader.load_file_name(), path);
    EXPECT_FALSE(loader.sim_loadfile_changed());
}

// The loader needs no CPU12: a 256-byte memory with two port addresses takes the same files.
struct SmallMemory : sim::LoadTarget {
    uint8_t ram[256] = {};
    // Counted so a test can check that a load calls begin and end once each, even when a byte is
    // refused.
    int begun = 0, ended = 0;
    void load_begin() override { ++begun; }
    void load_end() override { ++ended; }
    bool load_byte(uint32_t a, uint8_t v) override {
        // The range test comes first and keeps the index below inside ram.
        if (a > 0xFF || a == 0xFD || a == 0xFE) return false;
        ram[a] = v;
        return true;
    }
};

// A load file that a build made for one family, on a chip of another, is said in the Output
// window; HC12 and HCS12 code run alike, and a file no build named says nothing.
TEST_F(Loader, CodeForAnotherFamilyIsSaid) {
    using F = kit::CpuFamily;
    struct Case {
        F built, chip;
        bool said;
    } cases[] = {
        {F::kHcs12x, F::kHcs12, true},  {F::kXgate, F::kHc12, true},
        {F::kHcs12, F::kHcs12x, true},  {F::kHcs12, F::kHc12, false},
        {F::kXgate, F::kHcs12x, false}, {F::kHcs12x, F::kHcs12x, false},
    };
    ASSERT_EQ(load(rec('1', 0x4000, {0xA7}) + "\n"), sim::kLoadOk);
    loader.set_load_file(path);
    // No family has been noted for this file yet, so the check stays silent.
    EXPECT_FALSE(loader.sim_family_check(F::kHcs12, "MC9S12DG256"));
    for (const Case& c : cases) {
        out.clear();
        // The "./" spelling must match the name given to set_load_file. Each new note replaces the
        // family noted before it for the same file.
        loader.note_built_family("./" + path, c.built);
        EXPECT_EQ(loader.sim_family_check(c.chip, "CHIP"), c.said);
        EXPECT_EQ(!out.text().empty(), c.said) << out.text();
    }
    loader.note_built_family(path, F::kHcs12x);
    out.clear();
    loader.sim_family_check(F::kHcs12, "MC9S12DG256");
    EXPECT_EQ(out.text(), "Warning: '" + path +
                              "' holds code for the HCS12X, but the simulated MC9S12DG256 is an "
                              "HCS12: it may run wrong. Choose an HCS12X chip in the simulator's "
                              "setup (Family, Type), or a target descriptor that names one\n");
}

TEST(LoaderTarget, AnyMemoryLoadsThroughTheTargetInterface) {
    kit::StringSink out, messages;
    sim::SRecordLoader loader(out, messages);
    SmallMemory mem;
    const std::string path = "loader_small_memory.s19";
    // The second record runs from 0xFB to 0xFE: 3 and 4 are stored, then 5 is refused at 0xFD,
    // which is the address in the message.
    std::ofstream(path) << rec('1', 0x10, {1, 2}) << "\n"
                        << rec('1', 0xFB, {3, 4, 5, 6}) << "\n"
                        << rec('9', 0x10, {}) << "\n";
    EXPECT_EQ(loader.sim_load_srecords(path.c_str(), mem), sim::kLoadBad);
    EXPECT_EQ(out.text(), "VM: Can't write to simulator memory at 0x000000FD\n");
    EXPECT_EQ(mem.ram[0x11], 2);
    EXPECT_EQ(mem.ram[0xFC], 4);
    EXPECT_EQ(mem.begun, 1);
    EXPECT_EQ(mem.ended, 1);
    std::remove(path.c_str());
}

// A memory stand-in: every address holds its low byte.
struct LowByte : sim::ByteSource {
    int read_byte(uint32_t a, uint8_t* v) override {
        *v = static_cast<uint8_t>(a);
        return 0;
    }
};

TEST(Breakpoints, FullTableRefusesTheNextWithAMessage) {
    LowByte mem;
    kit::StringSink errors;
    sim::BreakpointTable t(&mem, &errors);
    for (int i = 0; i < sim::BreakpointTable::kCapacity; ++i)
        ASSERT_EQ(t.sim_bp_set(0x1000 + i, false), static_cast<uint8_t>(0x1000 + i));
    // 0 means refusal here, but it is also the low byte of 0x9000, which the successful set
    // further down returns. The exists and find calls tell the two apart.
    EXPECT_EQ(t.sim_bp_set(0x9000, false), 0);
    EXPECT_FALSE(t.sim_bp_exists(0x9000));
    EXPECT_EQ(errors.text(), "Can't set a breakpoint at 9000: all 4000 breakpoints are in use");
    // An existing one is still found and keeps its state.
    t.sim_bp_disable(0x1005);
    // Setting a breakpoint that exists returns its byte but doesn't enable it again, so the hit
    // that follows gives 0.
    EXPECT_EQ(t.sim_bp_set(0x1005, true), 0x05);
    EXPECT_EQ(t.sim_bp_hit(0x1005, true), 0);
    EXPECT_EQ(t.sim_bp_remove(0x1005), 1);
    EXPECT_EQ(t.sim_bp_set(0x9000, false), 0x00);
    // Removing 0x1005, the sixth one set, freed index 5, and the new breakpoint takes that place.
    EXPECT_EQ(t.sim_bp_find(0x9000), 5);
}

TEST(Breakpoints, TemporaryIsConsumedOnceAndStatesReport) {
    sim::BreakpointTable t;
    t.sim_bp_set(0x4000, true);
    t.sim_bp_set(0x4010, false);
    // With false, a temporary breakpoint reports 2 and stays; with true it reports 1 and is used
    // up, so the third call gives 0. A permanent one keeps reporting 1 until it is disabled or
    // removed.
    EXPECT_EQ(t.sim_bp_hit(0x4000, false), 2);
    EXPECT_EQ(t.sim_bp_hit(0x4000, true), 1);
    EXPECT_EQ(t.sim_bp_hit(0x4000, true), 0);
    EXPECT_EQ(t.sim_bp_hit(0x4010, true), 1);
    t.sim_bp_disable(0x4010);
    EXPECT_EQ(t.sim_bp_hit(0x4010, true), 0);
    EXPECT_TRUE(t.sim_bp_exists(0x4010));
    t.sim_bp_enable(0x4010);
    EXPECT_EQ(t.sim_bp_hit(0x4010, true), 1);
    EXPECT_EQ(t.sim_bp_remove(0x4020), 0);
    t.sim_bp_clear_all();
    EXPECT_EQ(t.count(), 0);
    EXPECT_FALSE(t.sim_bp_exists(0x4010));
}

}  // namespace
