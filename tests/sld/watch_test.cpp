// Watch values over a scripted target: formats, expansion, addresses and edits.
#include "sld/watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sld/sld.h"
#include "tests/sld/helpers.h"

namespace {

// Checks how the debugger's watch model turns target memory into text and writes edits back. The
// fixture writes a small debug-info file and has the debugger read it, so that tests can add
// watches by symbol name. A typical test then puts bytes into the fake target's memory, adds,
// expands or edits a watch, and compares its text, the memory and the messages the host recorded.
// The byte addresses in the tests repeat those in the debug records, so the two must change
// together. Multi-byte values lie in memory with the high byte first.
struct Watches : ::testing::Test {
    sldtest::FakeTarget t;
    sldtest::RecordingHost host;
    // Built from t and host, so it must stay declared after them: members are initialised in order
    // of declaration.
    sld::Debugger d{t, host};
    sld::WatchModel& w = d.watches();

    void SetUp() override {
        // The folder takes the running test's name, which gives each test here its own debug-info
        // file.
        const std::string dir =
            sldtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        sldtest::write_file(dir + "/m.c", sldtest::lines_text(10));
        std::string globals;
        // A hundred one-byte globals, v0 to v99, all at 0x2000. Only their number matters:
        // together they are more than the watch list has room for.
        for (int i = 0; i < 100; ++i)
            globals += "SX:C:S:G:m:v" + std::to_string(i) + ":_v:00002000:(typ3)\n";
        // A bit field is described twice with its numbers in opposite order: f is three bits wide
        // at shift 4, written 3:4 in its type record and 4:3 in the struct member. Array records
        // give their size in bytes, so typ24-m, 24 bytes of 8-byte rows of 2-byte items, is a grid
        // of 3 by 4.
        sldtest::write_file(
            dir + "/p.s19",
            "SX:C:s:_f\nSX:C:M:m$" + dir +
                "/m.c\nSX:C:F:m:_f:1000:1\nSX:C:E:m:_f:1010:2\nSX:C:X:m:1:1:1000\n"
                "SX:C:X:m:2:1:1002\n"
                "SX:C:T: typ3 C (1)\nSX:C:T: typ5 S (2)\nSX:C:T: typ12 i (2)\n"
                "SX:C:T: typ7 g (4)\nSX:C:T: typ15 P (2)\n"
                "SX:C:T:m:typ16-m B (2,3:4)\nSX:C:T:m:typ17-m B (2,5:0)\n"
                "SX:C:T:m:typ18-m a *(typ3)\nSX:C:T:m:typ19-m A (250)(typ3)\n"
                "SX:C:T:m:typ21-m a (3)*(typ5)\n"
                "SX:C:T:m:typ23-m A (8)(typ5)\nSX:C:T:m:typ24-m A (24)(typ23-m)\n"
                "SX:C:S:G:m:grid:_grid:00001A00:(typ24-m)\n"
                "SX:C:T:m:typ20-m Z (6)S s {\\\nn:(0):(typ5);\\\nf:(2,4:3):(typ16-m);\\\n"
                "g:(2,0:5):(typ17-m);\\\nc:(5):(typ3);\\\n}\n"
                "SX:C:S:G:m:c:_c:00001800:(typ3)\nSX:C:S:G:m:u:_u:00001802:(typ12)\n"
                "SX:C:S:G:m:fl:_fl:00001804:(typ7)\nSX:C:S:G:m:p:_p:00001808:(typ18-m)\n"
                "SX:C:S:G:m:arr:_arr:00001900:(typ19-m)\nSX:C:S:G:m:st:_st:00001810:(typ20-m)\n"
                "SX:C:S:G:m:fp:_fp:00001820:(typ21-m)\n"
                "SX:C:T: typ8 G (8)\n"
                "SX:C:T:m:typ22-m Z (2)U un {\\\ns:(0):(typ5);\\\nc:(0):(typ3);\\\n}\n"
                "SX:C:S:G:m:dd:_dd:00001840:(typ8)\nSX:C:S:G:m:un:_un:00001850:(typ22-m)\n"
                "SX:C:S:S:m:k:00001830:(typ5)\nSX:C:S:F:m:f:_f:(typ5)\nSX:C:S:L:m:f:loc:2:(typ5)"
                "\n" +
                globals);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its symbols; the debugger's output is printed to tell why.
        ASSERT_EQ(d.sld_read_debug_info(dir + "/p.s19"), 1) << host.output;
    }
};

TEST_F(Watches, ScalarFormats) {
    struct Case {
        const char* name;
        // The bytes at the variable's address and the one after it. For "u" they form a word, 0x80
        // and 0x00 giving 32768; "c" uses b0 alone.
        uint8_t b0, b1;
        int command;  // 0: default
        const char* text;
    } cases[] = {
        {"c", 0x41, 0, 0, "65 'A'"},
        {"c", 0x41, 0, sld::kViewHex, "0x41 'A'"},
        {"c", 0x41, 0, sld::kViewBinary, "01000001 'A'"},
        {"c", 0xFF, 0, 0, "-1"},
        {"c", 0xFF, 0, sld::kViewUnsigned, "255"},
        {"u", 0x80, 0x00, 0, "32768"},
        {"u", 0x80, 0x00, sld::kViewBinary, "00000000000000001000000000000000"},
        {"u", 0x12, 0x34, sld::kViewHex, "0x1234"},
    };
    for (const Case& c : cases) {
        // The same name comes up in several cases, and adding a name that is already watched
        // returns null, so the list is emptied first.
        w.sld_watch_free_all();
        const uint32_t a = c.name[0] == 'c' ? 0x1800 : 0x1802;
        t.mem[a] = c.b0;
        t.mem[a + 1] = c.b1;
        sld::SldWatch* e = w.sld_watch_add_global(c.name);
        ASSERT_NE(e, nullptr);
        // Command 0 leaves the new watch untouched, so that the format it picks by itself is what
        // gets tested.
        if (c.command != 0) w.sld_watch_set_format(*e, c.command);
        EXPECT_EQ(e->value_text, c.text) << c.name << " " << c.command;
        int checked = 0;
        // Stays 0 if no menu item is checked, which matches no expected command. Without an
        // explicit format, the signed item must be checked for "c" and the unsigned one for "u".
        for (const sld::SldFormatItem& i : w.sld_watch_format_menu(*e))
            if (i.checked) checked = i.command;
        EXPECT_EQ(checked, c.command != 0
                               ? c.command
                               : (c.name[0] == 'c' ? sld::kViewSigned : sld::kViewUnsigned));
    }
}

TEST_F(Watches, FloatsAndEdits) {
    t.mem[0x1804] = 0x3F;
    t.mem[0x1805] = 0xC0;  // 1.5f
    t.mem[0x1806] = t.mem[0x1807] = 0;
    sld::SldWatch* f = w.sld_watch_add_global("fl");
    EXPECT_EQ(f->value_text, "1.5");
    EXPECT_TRUE(w.sld_watch_edit_value(*f, "-2.25"));
    // -2.25 is 0xC0100000 as a single, so the first two bytes are 0xC0 and 0x10.
    EXPECT_EQ(t.mem[0x1804], 0xC0);
    EXPECT_EQ(t.mem[0x1805], 0x10);
    EXPECT_EQ(f->value_text, "-2.25");
    EXPECT_FALSE(w.sld_watch_edit_value(*f, "abc"));
    EXPECT_EQ(host.errors, "Illegal Value 'abc'\n");
    sld::SldWatch* u = w.sld_watch_add_global("u");
    // 513 is 0x0201, so both bytes of the word must be written, and in the right order.
    EXPECT_TRUE(w.sld_watch_edit_value(*u, "513"));
    EXPECT_EQ(t.word(0x1802), 513);
    w.sld_watch_set_format(*u, sld::kViewHex);
    // Typed text is read in the watch's current format: with hex set, "ff" needs no prefix and
    // stores 255.
    EXPECT_TRUE(w.sld_watch_edit_value(*u, "ff"));
    EXPECT_EQ(t.word(0x1802), 0xFF);
}

// A float shows as the shortest text that reads back as the same single; the other formats show
// its bits.
TEST_F(Watches, FloatsShowTheShortestTextThatReadsBack) {
    struct Case {
        float v;
        const char* text;
    } cases[] = {
        {-21.25f, "-21.25"},
        {0.1f, "0.1"},
        {1e20f, "1e+20"},
        {3.14159265f, "3.1415927"},
        {16777216.0f, "16777216"},
        {1.0f / 3, "0.33333334"},
        {-0.0f, "-0"},
        {1e-40f, "1e-40"},
        {0.0f, "0"},
    };
    sld::SldWatch* f = w.sld_watch_add_global("fl");
    for (const Case& c : cases) {
        uint32_t bits;
        std::memcpy(&bits, &c.v, sizeof bits);
        // Stores the bits high byte first whatever the byte order of the machine running the test:
        // 0.1f is 0x3DCCCCCD and goes in as 3D CC CC CD.
        for (int i = 0; i < 4; ++i) t.mem[0x1804 + i] = static_cast<uint8_t>(bits >> (24 - 8 * i));
        // The watch was added before these bytes were written; setting the format again is what
        // makes it read them.
        w.sld_watch_set_format(*f, sld::kViewFloat);
        EXPECT_EQ(f->value_text, c.text);
        // Negative zero compares equal to zero here, so its sign is checked only by the text
        // comparison above.
        EXPECT_EQ(std::strtof(f->value_text.c_str(), nullptr), c.v) << c.text;
    }
    w.sld_watch_set_format(*f, sld::kViewHex);  // the bits of the last value, 0.0f
    EXPECT_EQ(f->value_text, "0x0");
}

TEST_F(Watches, DoubleOfEightBytes) {
    const uint8_t pi[8] = {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18};
    for (int i = 0; i < 8; ++i) t.mem[0x1840 + i] = pi[i];
    sld::SldWatch* e = w.sld_watch_add_global("dd");
    EXPECT_EQ(e->value_text, "3.141592653589793");
    ASSERT_TRUE(w.sld_watch_edit_value(*e, "0.5"));
    EXPECT_EQ(t.mem[0x1840], 0x3F);
    EXPECT_EQ(t.mem[0x1841], 0xE0);
    // This byte was 0x18 before the edit, so a zero shows that the write reached the last of the
    // eight bytes; 0.5 is 0x3FE0 followed by zeros.
    EXPECT_EQ(t.mem[0x1847], 0x00);
}

TEST_F(Watches, UnionMembersShareTheAddressAndReadTogether) {
    t.mem[0x1850] = 0x41;
    t.mem[0x1851] = 0x42;
    sld::SldWatch* u = w.sld_watch_add_global("un");
    ASSERT_EQ(w.sld_watch_expand(*u), 'h');
    ASSERT_EQ(u->members.size(), 2u);
    EXPECT_EQ(u->members[0]->union_root, u);
    // The two-byte member reads 0x4142, which is 16706, while the char member sees only the first
    // byte, 0x41.
    EXPECT_EQ(u->members[0]->value_text, "16706");
    EXPECT_EQ(u->members[1]->value_text, "65 'A'");
    // An edit of one member shows in the other.
    ASSERT_TRUE(w.sld_watch_edit_value(*u->members[1], "66"));
    // 66 replaces the first byte with 0x42, so the word becomes 0x4242, which is 16962, without a
    // separate update call.
    EXPECT_EQ(u->members[0]->value_text, "16962");
    EXPECT_TRUE(w.sld_watch_edit_value(*u, "1"));  // a union itself takes no value
    // The edit of the union returned true, yet the byte keeps the 0x42 from the member edit.
    EXPECT_EQ(t.mem[0x1850], 0x42);
}

TEST_F(Watches, StructMembersAtWrittenOffsetsAndBitFieldEdit) {
    t.mem[0x1810] = 0x01;
    t.mem[0x1811] = 0x2C;  // n = 300
    t.mem[0x1812] = 0x00;
    t.mem[0x1813] = 0xFF;
    t.mem[0x1815] = 'z';
    sld::SldWatch* s = w.sld_watch_add_global("st");
    ASSERT_EQ(w.sld_watch_expand(*s), 'j');
    ASSERT_EQ(s->members.size(), 4u);
    EXPECT_EQ(w.sld_watch_label(*s), "st{..}");
    EXPECT_EQ(s->members[0]->value_text, "300");
    EXPECT_EQ(s->members[1]->value_text, "7");        // bits 4-6 of 0x00FF
    EXPECT_EQ(s->members[2]->value_text, "31");       // bits 0-4
    EXPECT_EQ(s->members[3]->value_text, "122 'z'");  // at offset 5, not after the bit fields
    // 5 into the 3-bit field at shift 4 of a word holding 0x00FF gives 0x00DF.
    ASSERT_TRUE(w.sld_watch_edit_value(*s->members[1], "5"));
    // Only bits 4 to 6 may change: 0xFF without 0x70 leaves 0x8F, and 5 shifted left by 4 adds
    // 0x50, giving 0xDF.
    EXPECT_EQ(t.word(0x1812), 0x00DF);
    EXPECT_EQ(s->members[1]->value_text, "5");
}

TEST_F(Watches, PointersAndArrays) {
    // Points p at 0x1900, the start of arr, so the pointer and the array watch show the same text.
    t.mem[0x1808] = 0x19;
    t.mem[0x1809] = 0x00;
    const char hello[] = "hello, world";
    for (size_t i = 0; i < sizeof hello; ++i) t.mem[0x1900 + i] = static_cast<uint8_t>(hello[i]);
    sld::SldWatch* p = w.sld_watch_add_global("p");
    EXPECT_EQ(p->value_text, "0x1900");
    EXPECT_EQ(w.sld_watch_label(*p), "p(*)");
    ASSERT_EQ(w.sld_watch_expand(*p), 'f');
    // A char reached through a pointer also shows the text that follows it, cut after eight
    // characters.
    EXPECT_EQ(p->pointer_child->value_text, "0x68 'hello, w'");
    EXPECT_EQ(w.sld_watch_label(*p->pointer_child), "char");

    sld::SldWatch* a = w.sld_watch_add_global("arr");
    ASSERT_EQ(w.sld_watch_expand(*a), 'g');
    EXPECT_EQ(host.errors, "Array is large, only 100 items displayed\n");
    // arr has 250 items, so the limit of 100 applies and [99] is the last one made.
    ASSERT_EQ(a->items.size(), 100u);
    EXPECT_EQ(w.sld_watch_label(*a->items[99]), "[99]");
    EXPECT_EQ(a->items[4]->value_text, "111 'o'");

    // A far pointer is three bytes; its target is the low sixteen bits.
    t.mem[0x1820] = 0x3C;
    t.mem[0x1821] = 0x18;
    t.mem[0x1822] = 0x10;
    // The word at the far pointer's target is 0x012C, which is 300.
    t.mem[0x1810] = 0x01;
    t.mem[0x1811] = 0x2C;
    sld::SldWatch* fp = w.sld_watch_add_global("fp");
    EXPECT_EQ(fp->value_text, "0x3C1810");
    ASSERT_EQ(w.sld_watch_expand(*fp), 'f');
    EXPECT_EQ(fp->pointer_child->value_text, "300");
}

// int16_t grid[3][4]: three rows of four, each row shows its items until it is expanded; an
// item of a pointer is read at the pointer's value.
TEST_F(Watches, RowsOfATwoDimensionalArrayAndPointerItems) {
    for (int i = 0; i < 12; ++i) {
        t.mem[0x1A00 + 2 * i] = 0;
        t.mem[0x1A01 + 2 * i] = static_cast<uint8_t>(i);
    }
    sld::SldWatch* g = w.sld_watch_add_global("grid");
    // The value text stops after two rows, while sld_watch_braces_text below gives all three.
    EXPECT_EQ(g->value_text, "0x1A00 {{0, 1, 2, 3}, {4, 5, 6, 7}, ...}");
    EXPECT_EQ(w.sld_watch_braces_text(*g), "{{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}}");
    ASSERT_EQ(w.sld_watch_expand(*g), 'g');
    ASSERT_EQ(g->items.size(), 3u);
    EXPECT_EQ(w.sld_watch_label(*g->items[2]), "[2]");
    // Row 2 starts after eight two-byte items, at 0x1A00 + 16 = 0x1A10.
    EXPECT_EQ(g->items[2]->value_text, "0x1A10 {8, 9, 10, 11}");
    ASSERT_EQ(w.sld_watch_expand(*g->items[2]), 'g');
    ASSERT_EQ(g->items[2]->items.size(), 4u);
    EXPECT_EQ(g->items[2]->items[3]->value_text, "11");
    // The low byte of grid[2][3]: item 11 starts at 0x1A16. The update must reach items nested two
    // expansions deep.
    t.mem[0x1A17] = 42;
    w.sld_watch_update_all();
    EXPECT_EQ(g->items[2]->items[3]->value_text, "42");
    EXPECT_EQ(host.errors, "");

    // p becomes 0x1A05. Its items are chars, so item 2 is the byte at 0x1A07, the low byte of grid
    // item 3. The result belongs to the caller and p need not be expanded.
    t.mem[0x1808] = 0x1A;
    t.mem[0x1809] = 0x05;
    sld::SldWatch* p = w.sld_watch_add_global("p");
    const std::unique_ptr<sld::SldWatch> item = w.sld_watch_pointer_item(*p, 2);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->value_text, "3");  // 0x1A07
    sld::SldWatch* u = w.sld_watch_add_global("u");
    EXPECT_EQ(w.sld_watch_pointer_item(*u, 0), nullptr);  // no pointer
}

TEST_F(Watches, SlotsNamesAndRemembering) {
    EXPECT_EQ(w.sld_watch_add_global("nosuch"), nullptr);
    EXPECT_EQ(host.boxes, "Symbol Not Found: nosuch\n");
    ASSERT_NE(w.sld_watch_add_global("m:k"), nullptr);
    EXPECT_EQ(w.sld_watch_label(*w.find("m:k")), "m:k");
    EXPECT_EQ(w.sld_watch_add_global("m:k"), nullptr);  // once only
    // With m:k this makes 99 watches, which fills the list; the next one is refused.
    for (int i = 0; i < 98; ++i)
        ASSERT_NE(w.sld_watch_add_global("v" + std::to_string(i)), nullptr);
    host.boxes.clear();
    EXPECT_EQ(w.sld_watch_add_global("v98"), nullptr);
    EXPECT_EQ(host.boxes, "Symbol: No space for watch\n");
    w.sld_watch_remember();
    EXPECT_TRUE(w.global_watches().empty());
    EXPECT_EQ(w.remembered().size(), 99u);
    // The next session has "m:k" but none of the others.
    auto& g = d.sld_global_list();
    g.erase(std::remove_if(g.begin(), g.end(),
                           [](const sld::SldGlobal& x) { return x.name[0] == 'v'; }),
            g.end());
    w.sld_watch_restore_and_update();
    ASSERT_EQ(w.global_watches().size(), 1u);
    EXPECT_EQ(w.global_watches()[0]->name, "k");
}

TEST_F(Watches, LocalsFollowTheFunction) {
    t.pc = 0x0FFF;  // before the function
    w.sld_update_auto_pane();
    EXPECT_TRUE(w.local_watches().empty());
    t.pc = 0x1000;  // at its first instruction (the stop at its brace) the locals are there
    w.sld_update_auto_pane();
    // Only the count is checked, as the stack pointer is not set until the next step.
    EXPECT_EQ(w.local_watches().size(), 1u);
    t.pc = 0x1002;
    t.sp = 0x3E00;
    // loc lies at offset 2 from the stack pointer, so its word is at 0x3E02; 0xFFFE as a signed
    // 16-bit value is -2.
    t.mem[0x3E02] = 0xFF;
    t.mem[0x3E03] = 0xFE;
    w.sld_update_auto_pane();
    ASSERT_EQ(w.local_watches().size(), 1u);
    EXPECT_EQ(w.local_watches()[0]->value_text, "-2");
}

}  // namespace
