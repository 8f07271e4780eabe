// S-record records and the listing line layout.
#include <gtest/gtest.h>

#include "asm_fixture.h"

namespace kasm_test {
namespace {

std::string fcb_run(int first, int count) {
    std::string s = "\tfcb ";
    for (int i = 0; i < count; ++i) s += (i ? "," : "") + std::to_string((first + i) & 0xFF);
    return s + "\n";
}

TEST(SRecordTest, Records) {
    struct Case {
        std::string source;
        const char* srec;
    } cases[] = {
        {"\torg $1000\n\tfcb $86,1\n\tend\n", "S1051000860163\nS9031000EC\n"},
        // 40 bytes: 30 in the first record, 10 in the second
        {"\torg $2000\n" + fcb_run(0, 20) + fcb_run(20, 20),
         "S1212000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D0B\n"
         "S10D201E1E1F20212223242526275B\n"
         "S9032000DC\n"},
        // cut where the address reaches $4000
        {"\torg $3FFE\n\tfcb 1,2,3,4\n", "S1053FFE0102BA\nS10540000304B3\nS9033FFEBF\n"},
        // above $FFFF: S2 records and an S8 end
        {"\torg $12000\n\tfcb 1\n", "S20501200001D8\nS804012000DA\n"},
        // no ORG: the end record takes the location counter; ENTRY wins over both
        {"\tfcb 1,2\n", "S10500000102F7\nS9030002FA\n"},
        {"\torg $100\ngo\tnop\n\tentry go\n\torg $200\n\tnop\n",
         "S1040100A753\nS1040200A752\nS9030100FB\n"},
        // another ORG starts a record; a jump of the location by RMB does not
        {"\torg $10\n\tfcb 1\n\trmb 2\n\tfcb 2\n\torg $20\n\tfcb 3\n",
         "S107001001000002E5\nS104002003D8\nS9030010EC\n"},
        // END names the start symbol
        {"\torg $10\n\tnop\ngo\tnop\n\tend go\n", "S1050010A7A79C\nS9030011EB\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        AsmRun run;
        EXPECT_EQ(run.assemble(c.source), 1) << run.messages();
        EXPECT_EQ(run.srec(), c.srec);
    }
}

// Code that runs past the last address of its ORG's records is an error, once per ORG, and
// leaves no load file; nothing is written with a cut address.
TEST(SRecordTest, CodePastTheAddressSpaceIsAnError) {
    std::string words;
    for (int i = 0; i < 40; ++i) words += "\tfdb $8601\n";
    struct Case {
        std::string source;
        const char* errors;  // "" for none
        const char* srec;    // nullptr: no file
    } cases[] = {
        {"\torg $FFF0\n" + words,
         "(10): error: Location counter past $FFFF: code beyond the 16-bit address space\n",
         nullptr},
        {"\torg $FFFE\n\tfdb $1234\n", "", "S105FFFE1234B7\nS903FFFEFF\n"},
        {"\torg $FFFF\n\tfdb 1\n\tfdb 2\n\torg $FFFF\n\tfcb 3\n\tfcb 4\n",
         "(2): error: Location counter past $FFFF: code beyond the 16-bit address space\n"
         "(6): error: Location counter past $FFFF: code beyond the 16-bit address space\n",
         nullptr},
        // Reserved storage is written as zeros: the same limit.
        {"\torg $FFF0\n\trmb $20\n\torg $C000\n\tfcb 1\n",
         "(2): error: Location counter past $FFFF: code beyond the 16-bit address space\n",
         nullptr},
        {"\torg $FFFFFF\n\tfdb 1\n",
         "(2): error: Location counter past $FFFFFF: code beyond the 24-bit address space\n",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        AsmRun run;
        run.assemble(c.source);
        std::string errors;
        std::istringstream in(run.messages());
        for (std::string line; std::getline(in, line);)
            if (line.find(": error: ") != std::string::npos)
                errors += line.substr(line.find(" (") + 1) + "\n";
        EXPECT_EQ(errors, c.errors) << run.messages();
        EXPECT_EQ(std::filesystem::exists("t.s19"), c.srec != nullptr);
        if (c.srec != nullptr) {
            EXPECT_EQ(run.srec(), c.srec);
        }
    }
}

TEST(SRecordTest, EndMessages) {
    AsmRun run;
    EXPECT_EQ(run.assemble("\torg $10\ngo\tnop\n\tentry $20\n\tend go\n"), 1);
    EXPECT_NE(run.messages().find("warning: Program entry defined, END <address> ignored"),
              std::string::npos);
    EXPECT_NE(run.srec().find("S9030020DC"), std::string::npos);
    EXPECT_EQ(run.assemble("\tnop\n\tend nowhere\n"), 1);
    EXPECT_NE(run.messages().find("warning: Start symbol 'nowhere' is not defined"),
              std::string::npos);
}

// A load file that would start in reserved storage gets a warning at its first ORG.
TEST(SRecordTest, StartInStorageWarns) {
    const char* const kWarn =
        "(2): warning: The program starts at $1000, the first ORG, which holds no code: name its "
        "start with END label";
    struct Case {
        const char* source;
        bool warns;
    } cases[] = {
        {"* vars\n\torg $1000\nv\trmb 1\n\torg $4000\ngo\tnop\n", true},
        {"* vars\n\torg $1000\nv\tds.w 2\n\torg $4000\ngo\tnop\n", true},
        {"* nothing\n\torg $1000\n\torg $4000\ngo\tnop\n", true},
        {"* END names the start\n\torg $1000\nv\trmb 1\n\torg $4000\ngo\tnop\n\tend go\n", false},
        {"* ENTRY names it\n\torg $1000\nv\trmb 1\n\torg $4000\ngo\tnop\n\tentry go\n", false},
        {"* code first\n\torg $1000\n\tnop\nv\trmb 1\n\torg $4000\n\tnop\n", false},
        {"* data first\n\torg $1000\n\tfcb 1\n", false},
        {"\trmb 4\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        AsmRun run;
        EXPECT_EQ(run.assemble(c.source), 1) << run.messages();
        EXPECT_EQ(run.messages().find(kWarn) != std::string::npos, c.warns) << run.messages();
    }
    // The warning counts, and the end record keeps the first ORG.
    AsmRun run;
    EXPECT_EQ(run.assemble(cases[0].source), 1);
    EXPECT_NE(run.messages().find("1 warning(s)."), std::string::npos) << run.messages();
    EXPECT_NE(run.srec().find("S9031000EC"), std::string::npos);
}

TEST(SRecordTest, CArrayCopy) {
    AsmRun run;
    write_file("t.s12", fcb_run(1, 17));
    kasm::DriverSwitches sw;
    sw.c_array_name = "code.c";
    EXPECT_EQ(run.as.asm_main_with(sw, "t.s12"), 1);
    EXPECT_EQ(read_file("code.c"),
              "const unsigned char algo[] = {\n"
              "0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0A,0x0B,0x0C,0x0D,0x0E,0x0F,0x10,\n"
              "0x11\n};\n");
}

TEST(ListingTest, LineLayout) {
    AsmRun run;
    const char* source =
        "\torg $1000\n"
        "\tbyt 1\n"           // bytes: six byte columns
        "\twrd $1234\n"       // words only: three word columns
        "\tfdb 1\n"           // FDB emits single bytes
        "\tfqb 1\n"           // FQB emits words
        "k\tequ $12345678\n"  // value as two words, no location
        "\tnop\n"
        "\toption nolist\n"
        "\tnop\n"
        "\toption list\n"
        "\tbad\n";  // failed instruction: no bytes listed
    EXPECT_EQ(run.assemble(source), 0);
    const std::string lst = run.listing();
    const std::string body = lst.substr(lst.find("File: t.lst\n") + 12);
    EXPECT_EQ(body,
              "001000                      1. \torg $1000\n"
              "001000 01 01                2. \tbyt 1\n"
              "001002 1234                 3. \twrd $1234\n"
              "001004 00 01                4. \tfdb 1\n"
              "001006 0000 0001            5. \tfqb 1\n"
              "       1234 5678            6. k\tequ $12345678\n"
              "00100A A7                   7. \tnop\n"
              "                            8. \toption nolist\n"
              "                           10. \toption list\n"
              "\"<dir>/t.s12\" line 11, ERROR: Bad operand syntax\n"
              "00100C                     11. \tbad\n"
              "\n\n****** Total Errors: 1\n");
}

}  // namespace
}  // namespace kasm_test
