// State files: .vx6 .vx12 .vx3, .hwt, .mmtuva and .mctuva written, read back, and bad files
// rejected without a change.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "logic/datapath/control.h"
#include "logic/datapath/micro.h"
#include "logic/datapath/view_files.h"
#include "tests/support/mutate.h"
#include "tests/support/temp_dir.h"
#include "util/path.h"

namespace logic::datapath {
namespace {

// Copies each line into a string of its own, so the result does not depend on the text passed in.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    for (auto l : lt_split_lines(text)) out.emplace_back(l);
    return out;
}

// The index counts from 0 and must exist, while the readers report lines from 1: a line damaged at
// index 3 is reported as 4. Each line, the last one too, gets a newline.
std::string replace_line(const std::string& text, int index, const std::string& line) {
    auto lines = lines_of(text);
    lines[index] = line;
    std::string out;
    for (auto& l : lines) out += l + "\n";
    return out;
}

TEST(ViewFileTest, SimpleLayoutAndRoundTrip) {
    ControlTableModel m(ControlTableModel::kSimple);
    m.set_box(1, ControlTableModel::kColOES, true);
    m.set_box(3, ControlTableModel::kColF0, true);
    m.set_field(2, ControlTableModel::kColSource, "3C");
    m.set_field(4, ControlTableModel::kColSource, "5");  // saved as "50", which reads the same
    const std::string text = lt_write_table_state(m);
    const auto lines = lines_of(text);
    // A title, 11 table rows and the end mark. Table row n therefore stands at index n, and the
    // reader calls it line n + 1.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "## VOLTRIX: Enkel Dataväg");
    // Sixteen box positions, with x where the variant has no box, then two hex digits for the
    // source. OES is the first position; F0, set in row 3, is position 13.
    EXPECT_EQ(lines[1], "1000000x000000xx00");
    EXPECT_EQ(lines[2], "0000000x000000xx3C");
    EXPECT_EQ(lines[3], "0000000x000001xx00");
    EXPECT_EQ(lines[4], "0000000x000000xx50");
    EXPECT_EQ(lines[12], "##<");

    ControlTableModel back(ControlTableModel::kSimple);
    ASSERT_EQ(lt_read_table_state(back, text), 0);
    // Comparing the written text covers all rows and fields at once, without a getter for each.
    EXPECT_EQ(lt_write_table_state(back), text);
    // A '1' at an unused position changes nothing; CR LF lines read the same.
    std::string crlf;
    // The row keeps its OES and gets a '1' at 7, 14 and 15, the three x positions. Writing it back
    // must give x there again.
    for (auto& l : lines_of(replace_line(text, 1,
                                         "1000000100000011"
                                         "00")))
        crlf += l + "\r\n";
    ControlTableModel again(ControlTableModel::kSimple);
    ASSERT_EQ(lt_read_table_state(again, crlf), 0);
    EXPECT_EQ(lt_write_table_state(again), text);
}

TEST(ViewFileTest, RwmRowsHaveTwentyCharacters) {
    ControlTableModel m(ControlTableModel::kWithMemory);
    m.set_box(1, ControlTableModel::kColMW, true);
    m.set_field(1, ControlTableModel::kColAddress, "10");
    const auto lines = lines_of(lt_write_table_state(m));
    EXPECT_EQ(lines[0], "## VOLTRIX: Enkel Dataväg med RWM");
    // This variant has no x positions: 16 boxes with MW last, then source "00" and address "10",
    // which makes 20 characters.
    EXPECT_EQ(lines[1], "00000000000000010010");
    ControlTableModel back(ControlTableModel::kWithMemory);
    ASSERT_EQ(lt_read_table_state(back, lt_write_table_state(m)), 0);
    // The module shows the address of row 1, so reading also brings the current row into the
    // modules.
    EXPECT_EQ(back.module(ControlTableModel::kModSource2).value, 0x10);
    EXPECT_TRUE(back.row(1).box[ControlTableModel::kColMW]);
}

TEST(ViewFileTest, ManualMemoryLineEndsTheFile) {
    ManualControlModel m;
    m.set_box(2, 5, true);
    m.datapath().mem.cells[255] = 0xAB;
    const std::string text = lt_write_manual_state(m);
    const auto lines = lines_of(text);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "## VOLTRIX: Dataväg med manuell styrenhet");
    // A manual row is 29 boxes and no value field; column 5 is the character at index 5.
    EXPECT_EQ(lines[2], "00000100000000000000000000000");
    // 256 cells of two digits and a blank make 768 characters, and "##<" makes 771. Cell 255
    // starts at 255 * 3 = 765.
    EXPECT_EQ(lines[12].size(), 771u);
    EXPECT_EQ(lines[12].substr(765), "AB ##<");
    ManualControlModel back;
    ASSERT_EQ(lt_read_manual_state(back, text), 0);
    EXPECT_EQ(lt_write_manual_state(back), text);
    // Reading fills boxes and cells but must not count as an edit by the user.
    EXPECT_FALSE(back.modified);
}

TEST(ViewFileTest, BadFilesAreRejected) {
    ControlTableModel simple(ControlTableModel::kSimple);
    const std::string good_simple = lt_write_table_state(simple);
    ManualControlModel manual;
    // Makes the memory line begin with "00 11", a text found nowhere earlier in the file; the last
    // case searches for it to cut the memory off.
    manual.datapath().mem.cells[1] = 0x11;
    const std::string good_manual = lt_write_manual_state(manual);
    struct Case {
        const char* name;
        // Picks the model and reader for the case: manual table or simple table.
        bool manual_file;
        std::string text;
        int line;
    };
    // The expected number is the first line that is wrong or absent. Two lines of text fail at 3,
    // and an empty text at 2, the first table row, since the title is not what gets reported.
    // "manual 2" has the right 29 characters but a digit that is neither 0 nor 1.
    const Case cases[] = {
        {"short row", false, replace_line(good_simple, 3, "0000000x000000xx0"), 4},
        {"long row", false, replace_line(good_simple, 3, "0000000x000000xx000"), 4},
        {"blank in a box", false, replace_line(good_simple, 1, " 000000x000000xx00"), 2},
        {"x in a box", false, replace_line(good_simple, 1, "x000000x000000xx00"), 2},
        {"missing rows", false, "## VOLTRIX: Enkel Dataväg\n0000000x000000xx00\n", 3},
        {"empty", false, "", 2},
        {"vx3 row in vx12", false, replace_line(good_simple, 5, "00000000000000000000"), 6},
        {"manual row", true, replace_line(good_manual, 11, std::string(28, '0')), 12},
        {"manual 2", true, replace_line(good_manual, 1, std::string(28, '0') + "2"), 2},
        {"memory short", true, replace_line(good_manual, 12, "00 01 ##<"), 13},
        {"memory bad digit", true,
         replace_line(good_manual, 12, "G" + lines_of(good_manual)[12].substr(1)), 13},
        {"memory missing", true, good_manual.substr(0, good_manual.find("00 11")), 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.manual_file) {
            ManualControlModel m;
            // The model starts with contents of its own, so a reader that stored rows before
            // finding the bad line would show up in the comparison below.
            m.datapath().mem.cells[7] = 0x77;
            m.set_box(1, 0, true);
            const std::string before = lt_write_manual_state(m);
            EXPECT_EQ(lt_read_manual_state(m, c.text), c.line);
            EXPECT_EQ(lt_write_manual_state(m), before);
        } else {
            ControlTableModel m(ControlTableModel::kSimple);
            // Same precaution for the simple table: a box that the rejected text does not have
            // set.
            m.set_box(2, 0, true);
            const std::string before = lt_write_table_state(m);
            EXPECT_EQ(lt_read_table_state(m, c.text), c.line);
            EXPECT_EQ(lt_write_table_state(m), before);
        }
    }
}

class DiskTest : public ::testing::Test {
  protected:
    kit::testing::TempDir tmp{"datapath_files_"};
    // Refers into tmp, so tmp has to be declared first: members are initialised in the order of
    // declaration.
    const std::filesystem::path& dir = tmp.path();
};

TEST_F(DiskTest, SaveAndLoadMessages) {
    const std::string path = (dir / "a.vx12").string();
    // An empty string means success; otherwise the result is the message to show, with the file
    // name but not its folder.
    EXPECT_EQ(lt_save_text_file(path, "abc\n"), "");
    std::string text;
    EXPECT_EQ(lt_load_text_file(path, &text), "");
    EXPECT_EQ(text, "abc\n");
    EXPECT_EQ(lt_load_text_file((dir / "none.vx12").string(), &text),
              "Kan inte öppna filen 'none.vx12'");
    // The folder "no" was never made, so the file cannot be created.
    EXPECT_EQ(lt_save_text_file((dir / "no" / "b.vx12").string(), "x"),
              "Kan inte skapa filen 'b.vx12'");
    // No temporary is left behind.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
    // Just a.vx12 may remain, after both the successful save and the failed one.
    EXPECT_EQ(files, 1);
}

// Files that are no regular files are refused with the usual message, at once.
TEST_F(DiskTest, NonRegularFilesAreRefused) {
    const std::string fifo = (dir / "f.vx12").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    // Opening a fifo for reading normally waits for a writer, and /dev/zero never ends, so a
    // loader that simply opened and read would hang on these. The third path is a directory.
    for (const std::string& path : {fifo, std::string("/dev/zero"), dir.string()}) {
        std::string text = "kept";
        EXPECT_EQ(lt_load_text_file(path, &text),
                  "Kan inte öppna filen '" + kit::path_file_name(path) + "'")
            << path;
    }
}

// Mutated state files from disk: each read takes the whole file or names a line and changes
// nothing.
TEST_F(DiskTest, MutatedFilesReadOrNameTheLine) {
    // Each starting file gets some contents, so that mutations also hit set boxes, values and
    // equations and not just zeros.
    ManualControlModel manual;
    manual.datapath().mem.cells[1] = 0x11;
    manual.set_box(2, 3, true);
    ControlTableModel simple(ControlTableModel::kSimple), memory(ControlTableModel::kWithMemory);
    simple.set_field(2, ControlTableModel::kColSource, "3C");
    memory.set_box(4, 1, true);
    HardwiredUnit hw;
    hw.set_equation(0, "Q3*I0B");
    hw.set_equation(7, "(Q1+N)*Z");
    struct Kind {
        const char* name;
        std::string golden;
        // The pair holds the reader's result and whether the model still writes the same text as
        // before the read.
        std::function<std::pair<int, bool>(const std::string&)> read;  // result, unchanged
    };
    auto table = [](ControlTableModel::Variant v) {
        // The variant is captured by value because the lambda lives on in the table after this
        // call returns. A new model for each read keeps one run from affecting the next.
        return [v](const std::string& text) {
            ControlTableModel m(v);
            const std::string before = lt_write_table_state(m);
            const int r = lt_read_table_state(m, text);
            return std::make_pair(r, lt_write_table_state(m) == before);
        };
    };
    const Kind kinds[] = {
        {"vx6", lt_write_manual_state(manual),
         [](const std::string& text) {
             ManualControlModel m;
             const std::string before = lt_write_manual_state(m);
             const int r = lt_read_manual_state(m, text);
             return std::make_pair(r, lt_write_manual_state(m) == before);
         }},
        {"vx12", lt_write_table_state(simple), table(ControlTableModel::kSimple)},
        {"vx3", lt_write_table_state(memory), table(ControlTableModel::kWithMemory)},
        {"hwt", lt_hw_write_state(hw),
         [](const std::string& text) {
             HardwiredUnit m;
             const std::string before = lt_hw_write_state(m);
             const int r = lt_hw_read_state(m, text);
             return std::make_pair(r, lt_hw_write_state(m) == before);
         }},
    };
    const std::string path = (dir / "m.state").string();
    for (const Kind& k : kinds) {
        // The alphabet is made of characters these formats use, digits, marks, equation signs and
        // line ends, so many mutants stay close to a valid file and get past the first checks.
        kit::testing::Mutator mutate(606, "01x ##<VOLTRIX:QIZN*+()0123456789ABCDEF\r\n");
        const int runs = kit::testing::mutation_runs();
        for (int i = 0; i < runs; ++i) {
            // Going through the disk also tests that saving and loading keep odd bytes and line
            // ends as they are.
            ASSERT_EQ(lt_save_text_file(path, mutate(k.golden)), "");
            std::string text;
            ASSERT_EQ(lt_load_text_file(path, &text), "");
            const auto [r, unchanged] = k.read(text);
            // Zero means the text was accepted, and then the model may differ. A positive line
            // number requires an unchanged model, and a negative result fails in either case.
            EXPECT_TRUE(r == 0 || (r > 0 && unchanged))
                << k.name << " seed " << mutate.seed() << " run " << i << " line " << r;
        }
    }
}

TEST(HwtFileTest, LayoutRoundTripAndLongEquations) {
    HardwiredUnit hw;
    hw.set_equation(0, "Q3*I0B");
    hw.set_equation(29, "Q0+Q7");
    // The setter shortens silently: 600 characters become 511. Equation 6 has exactly 511 and must
    // survive whole.
    hw.set_equation(5, std::string(600, 'N'));  // cut at 511
    hw.set_equation(6, std::string(511, 'Z'));
    hw.datapath().mem.cells[0] = 0x0B;
    const std::string text = lt_hw_write_state(hw);
    const auto lines = lines_of(text);
    // Thirty equations, one to a line, and then the memory line.
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(lines[0], "Q3*I0B");
    // An equation that is not set still takes an empty line, since its number is given by its
    // position alone.
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[5].size(), 511u);
    EXPECT_EQ(lines[29], "Q0+Q7");
    // 256 cells of three characters each; unlike the manual table's file, no end mark follows.
    EXPECT_EQ(lines[30].size(), 768u);
    EXPECT_EQ(text.back(), ' ');  // no newline after the memory
    HardwiredUnit back;
    ASSERT_EQ(lt_hw_read_state(back, text), 0);
    EXPECT_EQ(lt_hw_write_state(back), text);
    EXPECT_EQ(back.equation(6).size(), 511u);
    // CR LF from other systems.
    std::string crlf;
    for (size_t i = 0; i < 30; ++i) crlf += lines[i] + "\r\n";
    // The writer puts no line end after the memory, but the reader has to accept one.
    crlf += lines[30] + "\r\n";
    HardwiredUnit again;
    ASSERT_EQ(lt_hw_read_state(again, crlf), 0);
    EXPECT_EQ(lt_hw_write_state(again), text);
}

TEST(HwtFileTest, BadFilesAreRejected) {
    HardwiredUnit hw;
    hw.set_equation(0, "N");
    const std::string good = lt_hw_write_state(hw);
    const auto lines = lines_of(good);
    std::string few;
    for (int i = 0; i < 20; ++i) few += lines[i] + "\n";
    std::string too_long = good;
    // Together with the "N" already there the first line has 513 characters. The reader refuses
    // it, where set_equation would cut it.
    too_long.insert(0, std::string(512, 'C'));
    struct Case {
        const char* name;
        std::string text;
        int line;
    };
    // Twenty lines fail at 21, the first one absent. Cutting 768 characters removes the whole
    // memory line, cutting 6 removes two cells, and the last case spoils just the final cell.
    const Case cases[] = {
        {"20 lines", few, 21},
        {"equation over 511", too_long, 1},
        {"no memory", good.substr(0, good.size() - 768), 31},
        {"short memory", good.substr(0, good.size() - 6), 31},
        {"bad memory", good.substr(0, good.size() - 3) + "0G ", 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HardwiredUnit m;
        // An equation that none of the texts contains, so a partly applied read would be noticed.
        m.set_equation(3, "Z");
        const std::string before = lt_hw_write_state(m);
        EXPECT_EQ(lt_hw_read_state(m, c.text), c.line);
        EXPECT_EQ(lt_hw_write_state(m), before);
    }
}

TEST(MicroFileTest, AccessSelectors) {
    MicroMemory mm;
    mm.lt_mm_clear();
    // A bare column number writes a 1 and returns the new bit; kRead and kWriteZero are flags
    // added to the column.
    EXPECT_EQ(mm.lt_mm_access(3, 5, nullptr), 1);  // write 1
    EXPECT_EQ(mm.word(3).low, 1u << 5);
    // Writing a bit does not mark the word as used; that takes kMarkUsed.
    EXPECT_FALSE(mm.word(3).used);
    EXPECT_EQ(mm.lt_mm_access(3, MicroMemory::kRead | 5, nullptr), 1);
    EXPECT_EQ(mm.lt_mm_access(3, MicroMemory::kWriteZero | 5, nullptr), 1);
    EXPECT_EQ(mm.lt_mm_access(3, MicroMemory::kRead | 5, nullptr), 0);
    // The mark works together with a read too: bit 47 is 0 and returned as such, while the word
    // becomes used.
    EXPECT_EQ(mm.lt_mm_access(3, MicroMemory::kRead | MicroMemory::kMarkUsed | 47, nullptr), 0);
    EXPECT_TRUE(mm.word(3).used);
    mm.lt_mm_access(4, 40, nullptr);
    // Columns from 32 up lie in the high part: 40 - 32 = 8.
    EXPECT_EQ(mm.word(4).high, 1u << 8);
    std::string t = std::string(30, 'r');
    EXPECT_EQ(mm.lt_mm_access(4, MicroMemory::kRtn, &t), 1);
    // Texts are cut to 23 characters without an error; the call still returns 1.
    EXPECT_EQ(mm.word(4).rtn.size(), 23u);
    std::string out;
    EXPECT_EQ(mm.lt_mm_access(4, MicroMemory::kRead | MicroMemory::kRtn, &out), 1);
    EXPECT_EQ(out, std::string(23, 'r'));
    // A text selector needs a string to work on. Without one the call fails with -1, as it does
    // for an address or a column out of range.
    EXPECT_EQ(mm.lt_mm_access(4, MicroMemory::kRtn, nullptr), -1);
    EXPECT_EQ(mm.lt_mm_access(2048, 5, nullptr), -1);
    EXPECT_EQ(mm.lt_mm_access(-1, 5, nullptr), -1);
    EXPECT_EQ(mm.lt_mm_access(0, 51, &out), -1);
    // Word 4 has bit 40 as its one set bit, which is bit 8 of the high part, and the next address
    // comes out as 1 << 8.
    EXPECT_EQ(mm.lt_mm_next_address(4), 0x100);
}

TEST(MicroFileTest, MmtuvaLayoutAndRoundTrip) {
    MicroMemory mm;
    mm.lt_mm_clear();
    // The words need the mark to get into the file: the writer leaves out the unused ones, so one
    // used word gives 6 header lines and a group of 6.
    mm.lt_mm_access(0x100, MicroMemory::kMarkUsed | 13, nullptr);
    mm.lt_mm_access(0x100, MicroMemory::kMarkUsed | 44, nullptr);
    std::string rtn = "MA <- PC", dis = "FETCH", com = "first step";
    mm.lt_mm_access(0x100, MicroMemory::kRtn, &rtn);
    mm.lt_mm_access(0x100, MicroMemory::kMnemonic, &dis);
    mm.lt_mm_access(0x100, MicroMemory::kComment, &com);
    const std::string text = mm.lt_mm_write_file("prog.mmtuva");
    const auto lines = lines_of(text);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "# MicroArchitecture Voltrix Version: 7.6");
    EXPECT_EQ(lines[1], "[FILENAME]\"prog.mmtuva");
    EXPECT_EQ(lines[2], "[VERINFO]\"");
    // The address is decimal, 0x100 = 256.
    EXPECT_EQ(lines[6], "[MYADD]\"256\"");
    // The highest bit comes first. Column 44 is bit 12 of the high part, so three zeros precede
    // its 1; column 13 of the low part has 31 - 13 = 18 zeros before it.
    EXPECT_EQ(lines[7], "[MYWHI]\"0001000000000000\"");
    EXPECT_EQ(lines[8], "[MYWLO]\"00000000000000000010000000000000\"");
    // Text fields have an opening quote and no closing one, unlike the address and the bits.
    EXPECT_EQ(lines[9], "[RTN]\"MA <- PC");
    EXPECT_EQ(lines[10], "[DISA]\"FETCH");
    EXPECT_EQ(lines[11], "[COMMENT]\"first step");

    MicroMemory back;
    back.lt_mm_clear();
    EXPECT_EQ(back.lt_mm_read_file(text), 0);
    EXPECT_EQ(back.lt_mm_read_file(text), 0);  // twice: the OR of the same bits
    EXPECT_EQ(back.lt_mm_write_file("prog.mmtuva"), text);
}

TEST(MicroFileTest, MmtuvaReaderEdges) {
    // One text with the odd forms that must still read: mixed line ends, comments before and
    // inside a group, overlong fields and a blank last line.
    const std::string text =
        "# comment\n"
        "[FILENAME]\"x\n"
        "[VERINFO]\"two words\n"
        "[CREATED]\"" +
        std::string(40, 'c') +
        "\n"
        "[LMODIFIED]\"\"quoted\"\n"
        "[UINFO]\"\n"
        "[MYADD]\"7\"\r\n"
        "# a comment between the lines of a group\n"
        "[MYWHI]\"0000000000000001\"\r\n"
        "[MYWLO]\"10000000000000000000000000000000\"\r\n"
        "[RTN]\"" +
        std::string(30, 'r') + "\n[DISA]\"d\n[COMMENT]\"c\n\n";
    MicroMemory mm;
    mm.lt_mm_clear();
    // An empty field in the file has to replace this value, not leave it standing.
    mm.uinfo = "old";
    EXPECT_EQ(mm.lt_mm_read_file(text), 0);
    // VERINFO ends at the first blank, while CREATED is cut at 31 characters.
    EXPECT_EQ(mm.verinfo, "two");
    EXPECT_EQ(mm.created, std::string(31, 'c'));
    // The value starts right after the first quote, so further quotes belong to the text.
    EXPECT_EQ(mm.lmodified, "\"quoted\"");
    EXPECT_EQ(mm.uinfo, "");
    for (int a = 0; a < MicroMemory::kWords; ++a)
        if (a != 7) {
            ASSERT_FALSE(mm.word(a).used) << a;
        }
    EXPECT_TRUE(mm.word(7).used);
    // The last digit of MYWHI is bit 0, and the first digit of MYWLO is bit 31.
    EXPECT_EQ(mm.word(7).high, 1u);
    EXPECT_EQ(mm.word(7).low, 1u << 31);
    EXPECT_EQ(mm.word(7).rtn, std::string(23, 'r'));
}

TEST(MicroFileTest, DamagedMmtuvaIsRefusedByItsLine) {
    const std::string head =
        "# MicroArchitecture Voltrix Version: 7.6\n[FILENAME]\"p\n[VERINFO]\"v\n"
        "[CREATED]\"\n[LMODIFIED]\"\n[UINFO]\"\n";
    const std::string group =
        "[MYADD]\"3\"\n[MYWHI]\"0000000000000011\"\n"
        "[MYWLO]\"00000000000000000000000000000101\"\n[RTN]\"r\n[DISA]\"d\n[COMMENT]\"c\n";
    // Gives the full text with one line exchanged, counted from 1 as the reader counts. The line
    // must exist, since the search does not check for the end.
    auto with = [&](int line, const std::string& replacement) {
        std::string out = head + group;
        size_t at = 0;
        for (int n = 1; n < line; ++n) at = out.find('\n', at) + 1;
        return out.replace(at, out.find('\n', at) - at, replacement);
    };
    const struct {
        std::string text;
        int line;
    } cases[] = {
        {"", 1},
        {head.substr(0, head.find("[CREATED]")), 4},  // ends in the header
        {with(3, "[OTHER]\"v"), 3},
        {with(7, "[MYADD]\"99999\""), 7},
        {with(7, "[MYADD]\"2048\""), 7},
        {with(7, "[MYADD]\"12"), 7},
        {with(8, "[MYWHI]\"11x1000000000000\""), 8},
        {with(8, "[MYWHI]\"11\""), 8},
        {with(9, "[MYWLO]\"0000000000"), 9},  // a cut line
        {with(11, "[RTN]\"x"), 11},
        {head + group.substr(0, group.find("[RTN]")), 10},  // ends inside the group
        {head + group + "\n" + group, 13},                  // a blank line between groups
    };
    for (const auto& c : cases) {
        MicroMemory mm;
        mm.lt_mm_clear();
        mm.verinfo = "kept";
        // The same address as in the group, with another bit set. Reading ORs bits in, so a
        // partial read would turn the high part from 0x100 into 0x103 and the low part from 0 into
        // 5.
        mm.lt_mm_access(3, MicroMemory::kMarkUsed | 40, nullptr);
        EXPECT_EQ(mm.lt_mm_read_file(c.text), c.line) << c.text;
        EXPECT_EQ(mm.verinfo, "kept") << c.text;
        EXPECT_EQ(mm.word(3).high, 1u << 8) << c.text;
        EXPECT_EQ(mm.word(3).low, 0u) << c.text;
        EXPECT_EQ(mm.word(3).rtn, "") << c.text;
    }
    MicroMemory mm;
    mm.lt_mm_clear();
    // The undamaged text reads, so the refusals above come from the single change in each case.
    EXPECT_EQ(mm.lt_mm_read_file(head + group), 0);
    EXPECT_EQ(mm.word(3).high, 3u);
}

TEST(MicroFileTest, PrimaryMemory) {
    uint8_t mem[256];
    // Each cell holds its own address, so a shifted or swapped cell would give a wrong number.
    for (int i = 0; i < 256; ++i) mem[i] = static_cast<uint8_t>(i);
    const std::string text = lt_write_primary_memory(mem);
    EXPECT_EQ(text.size(), 768u);
    uint8_t back[256] = {};
    ASSERT_TRUE(lt_read_primary_memory(text, back));
    EXPECT_EQ(back[200], 200);
    // A line end after the last cell is accepted, as state files from other systems have it.
    ASSERT_TRUE(lt_read_primary_memory(text + "\r\n", back));
    // The text starts with cell 0 = 00, so a reader that stored cells while still checking would
    // overwrite this 1. The 300 characters hold 100 good cells before they run out.
    uint8_t keep[256] = {1};
    EXPECT_FALSE(lt_read_primary_memory(text.substr(0, 300), keep));
    EXPECT_FALSE(lt_read_primary_memory("zz" + text.substr(2), keep));
    EXPECT_EQ(keep[0], 1);
}

}  // namespace
}  // namespace logic::datapath
