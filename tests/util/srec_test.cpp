/*
 * Checks the S-record writer by exact text, by record layout and with the external srecord tools.
 * The helpers assemble and load drive it in the assembler and the loader style, and parse reduces
 * the output to type, address and data length. One byte pattern is used for both writing and
 * checking, so the tools can compare contents as well as layout. The fixture tests need srec_info,
 * srec_cat and srec_cmp on the search path.
 */
#include "util/srec.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

using namespace kit;
namespace fs = std::filesystem;

namespace {

struct Rec {
    int type;
    uint32_t address;
    int data;  // data bytes
    bool operator==(const Rec&) const = default;
};

// Used by the test library to print a mismatch, as in S1@2000+30. The stream keeps its number
// base, so it goes back to decimal before the length.
std::ostream& operator<<(std::ostream& os, const Rec& r) {
    return os << "S" << r.type << "@" << std::hex << r.address << std::dec << "+" << r.data;
}

// Every line must end in a newline, because the step past it is what moves the loop to the end.
// Checksums are not verified here; the exact texts and the tools do that.
std::vector<Rec> parse(const std::string& text) {
    std::vector<Rec> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        int type = line[1] - '0';
        int count = std::stoi(line.substr(2, 2), nullptr, 16);
        int ab = SRecordWriter::address_bytes(type);
        uint32_t addr = static_cast<uint32_t>(std::stoul(line.substr(4, 2 * ab), nullptr, 16));
        // The count byte covers address, data and checksum. For S1051000860163 it is 5, and 5 - 1
        // - 2 leaves two data bytes.
        out.push_back({type, addr, count - 1 - ab});
    }
    return out;
}

// Seven is odd, so 256 bytes in a row are all different (3, 10, 17 and so on) and a shifted or
// lost byte shows up in the comparison.
uint8_t pattern(size_t i) { return static_cast<uint8_t>(i * 7 + 3); }

// Assembler style: one ORG, bytes, flush, end record at the ORG address.
std::string assemble(uint32_t start, size_t count) {
    StringOut out;
    SRecordWriter w(out, kSRecAssembler);
    // The record type follows from the start address alone: 0x2000 gives S1, 0x12000 gives S2 and
    // 0x1000000 gives S3.
    w.begin(SRecordWriter::data_type_for(start), start);
    for (size_t i = 0; i < count; ++i) w.put_byte(start + static_cast<uint32_t>(i), pattern(i));
    // The last record is usually not full, so it is flushed before the end record goes out.
    w.flush();
    w.end(start);
    return out.text();
}

// Loader style: header, one segment, end with no entry.
std::string load(uint32_t start, size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = pattern(i);
    StringOut out;
    SRecordWriter w(out, kSRecLoader);
    w.header();
    w.data(bytes.data(), bytes.size(), start);
    // The explicit 9 fixes the end record as S9, even after S2 or S3 data.
    w.end(0, 9);
    return out.text();
}

struct RunResult {
    int rc;
    std::string output;
};

RunResult run(const std::string& cmd) {
    RunResult r{-1, {}};
    // Joining the error stream to the pipe puts the complaints of a tool into the failure message.
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    // Closing waits for the command. A tool that is not installed makes the shell return 127, so
    // the check fails; death by a signal counts as -1.
    int st = ::pclose(p);
    r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class SRecordTools : public ::testing::Test {
  protected:
    void SetUp() override {
        tmp.emplace("kit_srec_");
        dir = tmp->path();
    }
    void TearDown() override { tmp.reset(); }

    // The srecord tools must read the file without complaint and find exactly `count` bytes of
    // the pattern at `start`.
    void check_with_tools(const std::string& name, const std::string& text, uint32_t start,
                          size_t count) {
        fs::path s19 = dir / (name + ".s19");
        fs::path bin = dir / (name + ".bin");
        std::ofstream(s19, std::ios::binary) << text;
        std::ofstream b(bin, std::ios::binary);
        for (size_t i = 0; i < count; ++i) b.put(static_cast<char>(pattern(i)));
        // Unlike the unnamed stream above, this one lives to the end of the function, so it must
        // be closed before srec_cmp reads the file.
        b.close();
        RunResult info = run("srec_info " + s19.string());
        EXPECT_EQ(info.rc, 0) << name << ": " << info.output;
        EXPECT_EQ(info.output.find("checksum"), std::string::npos) << info.output;
        RunResult cat = run("srec_cat " + s19.string() + " -o " + (dir / (name + ".out")).string());
        EXPECT_EQ(cat.rc, 0) << name << ": " << cat.output;
        // The binary file has no addresses and starts at 0. The offset moves it to the start
        // address, where the records lie.
        RunResult cmp = run("srec_cmp " + s19.string() + " " + bin.string() + " -binary -offset " +
                            std::to_string(start));
        EXPECT_EQ(cmp.rc, 0) << name << ": " << cmp.output;
    }

    std::optional<kit::testing::TempDir> tmp;
    fs::path dir;
};

}  // namespace

TEST(SRecord, ExactText) {
    StringOut out;
    SRecordWriter w(out);
    w.begin(1, 0x1000);
    w.put_byte(0x1000, 0x86);
    w.put_byte(0x1001, 0x01);
    w.flush();
    w.end(0x1000);
    // The checksum is the complement of the low byte of the sum: 05+10+00+86+01 is 9C, giving 63.
    // For the end record, 03+10+00 is 13, giving EC.
    EXPECT_EQ(out.text(), "S1051000860163\nS9031000EC\n");

    StringOut l;
    SRecordWriter loader(l, kSRecLoader);
    loader.header();
    loader.end(0, 9);
    // An S9 record has room for two address bytes, so the caller masks the value to 0x2345.
    loader.end(0x12345 & 0xFFFF, 9);
    EXPECT_EQ(l.text(), "S0030000FC\nS9030000FC\nS903234594\n");

    // An empty data record is not written; end records always are.
    StringOut e;
    SRecordWriter empty(e);
    empty.begin(1, 0x2000);
    empty.flush();
    EXPECT_EQ(e.text(), "");
    // With no type given, the address decides: 0x123456 needs three bytes and gets S8, 0x1000000
    // needs four and gets S7. The output is not cleared, so the second text includes the first.
    empty.end(0x123456);
    EXPECT_EQ(e.text(), "S8041234565F\n");
    empty.end(0x1000000);
    EXPECT_EQ(e.text(), "S8041234565F\nS70501000000F9\n");
}

TEST_F(SRecordTools, RecordCutsAndTypes) {
    using V = std::vector<Rec>;
    // In assembler style address and data fill 32 bytes together: 30 data bytes for S1, 29 for S2,
    // 28 for S3. Loader style takes 32 for S1 and 30 for S2 and S3. S1 data is also cut at 0x4000
    // and, in assembler style, at 0xC000. The loader picks the type by the last byte: 0x21 bytes
    // from 0xFFE0 end at 0x10000, so even the first record is S2.
    const struct {
        const char* name;
        bool loader;
        uint32_t start;
        size_t count;
        V records;
    } cases[] = {
        {"asm_40_at_2000", false, 0x2000, 40, V{{1, 0x2000, 30}, {1, 0x201E, 10}, {9, 0x2000, 0}}},
        {"asm_cut_4000", false, 0x3FFE, 4, V{{1, 0x3FFE, 2}, {1, 0x4000, 2}, {9, 0x3FFE, 0}}},
        {"asm_cut_c000", false, 0xBFFF, 2, V{{1, 0xBFFF, 1}, {1, 0xC000, 1}, {9, 0xBFFF, 0}}},
        {"asm_s2", false, 0x12000, 40, V{{2, 0x12000, 29}, {2, 0x1201D, 11}, {8, 0x12000, 0}}},
        {"asm_s3", false, 0x1000000, 30,
         V{{3, 0x1000000, 28}, {3, 0x100001C, 2}, {7, 0x1000000, 0}}},
        {"ld_40_at_c000", true, 0xC000, 40,
         V{{0, 0, 0}, {1, 0xC000, 32}, {1, 0xC020, 8}, {9, 0, 0}}},
        {"ld_cut_4000", true, 0x3FF0, 32,
         V{{0, 0, 0}, {1, 0x3FF0, 16}, {1, 0x4000, 16}, {9, 0, 0}}},
        {"ld_s2_by_last_byte", true, 0xFFE0, 0x21,
         V{{0, 0, 0}, {2, 0xFFE0, 30}, {2, 0xFFFE, 3}, {9, 0, 0}}},
        {"ld_s3", true, 0x1000000, 40,
         V{{0, 0, 0}, {3, 0x1000000, 30}, {3, 0x100001E, 10}, {9, 0, 0}}},
    };
    for (const auto& c : cases) {
        std::string text = c.loader ? load(c.start, c.count) : assemble(c.start, c.count);
        EXPECT_EQ(parse(text), c.records) << c.name << "\n" << text;
        check_with_tools(c.name, text, c.start, c.count);
    }
}

TEST_F(SRecordTools, LoaderS2RecordsIgnoreBoundaries) {
    // From 0xBFF0 to 0x10000: S2 throughout, 30 bytes a record, one record across 0xC000.
    const uint32_t start = 0xBFF0;
    // The byte at 0x10000 is included; it is the one that needs a three-byte address. That makes
    // 16401 bytes: 546 full records and one of 21.
    const size_t count = 0x10001 - start;
    std::string text = load(start, count);
    std::vector<Rec> recs = parse(text);
    ASSERT_GE(recs.size(), 3u);
    size_t total = 0;
    bool crosses = false;
    // Skips the header and the end record, which hold no data.
    for (size_t i = 1; i + 1 < recs.size(); ++i) {
        EXPECT_EQ(recs[i].type, 2);
        // The last data record may be short, so only those before it must be full.
        if (i + 2 < recs.size()) {
            EXPECT_EQ(recs[i].data, 30);
        }
        // The first record already does this: 0xBFF0 plus 30 is 0xC00E.
        if (recs[i].address < 0xC000 &&
            recs[i].address + static_cast<uint32_t>(recs[i].data) > 0xC000)
            crosses = true;
        total += static_cast<size_t>(recs[i].data);
    }
    EXPECT_TRUE(crosses);
    EXPECT_EQ(total, count);
    check_with_tools("ld_s2_long", text, start, count);
}

TEST(SRecord, DataJumpDoesNotCutWithoutBegin) {
    // Only an ORG (begin) starts a record; a jump of the location inside a record does not.
    StringOut out;
    SRecordWriter w(out);
    w.begin(1, 0x1000);
    w.put_byte(0x1000, 1);
    w.put_byte(0x1100, 2);
    w.flush();
    // The record holds both bytes in a row under address 1000, so the second, put at 0x1100,
    // stands for 0x1001 in the text.
    EXPECT_EQ(out.text(), "S10510000102E7\n");
}
