/*
 * Checks the gate, adder, converter and multiplexer functions against results worked out in plain
 * C++, and the menu, view and help tables against fixed expectations. The inputs are so few that
 * the logic tests run through whole input ranges instead of samples. Circuits are not evaluated by
 * the functions that describe them: the test takes the wire values they return, feeds them to
 * lt_gate_output and compares the last gate with the formula. The tests share no state, so they
 * can run in any order.
 */
#include "logic/gates/gates.h"

#include <gtest/gtest.h>

#include "logic/gates/commands.h"
#include "logic/gates/shell.h"

namespace logic {
namespace {

// Bits 2, 1 and 0 of i become a, b and c, so i = 6 is a = 1, b = 1, c = 0, where Nand gives 0 and
// Nand3 gives 1. The trace adds i to the message of a failing line.
TEST(Gates, TruthOverAllInputs) {
    for (int i = 0; i < 8; ++i) {
        bool a = i & 4, b = i & 2, c = i & 1;
        SCOPED_TRACE(i);
        EXPECT_EQ(lt_gate_output(Gate::Not, a), !a);
        EXPECT_EQ(lt_gate_output(Gate::And, a, b), a && b);
        EXPECT_EQ(lt_gate_output(Gate::Nand, a, b), !(a && b));
        EXPECT_EQ(lt_gate_output(Gate::Or, a, b), a || b);
        EXPECT_EQ(lt_gate_output(Gate::Nor, a, b), !(a || b));
        EXPECT_EQ(lt_gate_output(Gate::Xor, a, b), a != b);
        EXPECT_EQ(lt_gate_output(Gate::Nand3, a, b, c), !(a && b && c));
    }
}

TEST(Gates, BothXorCircuitsEqualXor) {
    for (int i = 0; i < 4; ++i) {
        bool y = i & 2, x = i & 1;
        // Upper circuit: one AND sees both inputs inverted, the other sees them plain, and the NOR
        // of the two is 1 just when the inputs differ. For y = 1, x = 0 both ANDs give 0, so the
        // NOR gives 1.
        XorUpperInputs up = lt_xor_upper_inputs(y, x);
        bool a1 = lt_gate_output(Gate::And, up.and1[0], up.and1[1]);
        bool a2 = lt_gate_output(Gate::And, up.and2[0], up.and2[1]);
        EXPECT_EQ(a1, !y && !x);
        EXPECT_EQ(a2, y && x);
        EXPECT_EQ(up.nor, (std::array<bool, 2>{a1, a2}));
        EXPECT_EQ(lt_gate_output(Gate::Nor, up.nor[0], up.nor[1]), y != x);

        // Lower circuit, four NANDs: for y = 1, x = 0 the shared n1 is 1, up_out is NAND(1, 1) =
        // 0, lo_out is NAND(1, 0) = 1, and the last NAND gives 1.
        XorLowerInputs lo = lt_xor_lower_inputs(y, x);
        bool n1 = lt_gate_output(Gate::Nand, y, x);
        EXPECT_EQ(lo.upper, (std::array<bool, 2>{y, n1}));
        EXPECT_EQ(lo.lower, (std::array<bool, 2>{n1, x}));
        bool up_out = lt_gate_output(Gate::Nand, lo.upper[0], lo.upper[1]);
        bool lo_out = lt_gate_output(Gate::Nand, lo.lower[0], lo.lower[1]);
        EXPECT_EQ(lo.out, (std::array<bool, 2>{up_out, lo_out}));
        EXPECT_EQ(lt_gate_output(Gate::Nand, lo.out[0], lo.out[1]), y != x);
    }
}

TEST(Gates, CodeConverterIsExcessThreeGrayToBcd) {
    int valid = 0;
    for (int d = 0; d < 10; ++d) {
        // Excess three first, then Gray: d = 5 becomes 8, and 8 ^ 4 = 12 is the input word.
        int g = (d + 3) ^ ((d + 3) >> 1);
        CodeWord w = lt_code_convert(g);
        EXPECT_EQ(w.m, d) << g;
        EXPECT_EQ(w.digit, d);
    }
    // Goes over all 16 words, so a word wrongly taken as a digit shows up too. Digit 10 marks an
    // invalid word, and exactly ten words may stay below it.
    for (int n = 0; n < 16; ++n) {
        CodeWord w = lt_code_convert(n);
        if (w.digit < 10) {
            ++valid;
            continue;
        }
        EXPECT_EQ(w.m, 14) << n;  // a b c d = 1 1 1 0
        EXPECT_EQ(lt_segments(w.digit), lt_segments(10));
    }
    EXPECT_EQ(valid, 10);
    // the invalid words are exactly 0, 1, 3, 8, 9 and 11
    for (int n : {0, 1, 3, 8, 9, 11}) EXPECT_EQ(lt_code_convert(n).digit, 10) << n;
}

// One mask bit for each lit segment: 1 is 0x24, bits 2 and 5, the two on the right, and 7 adds bit
// 0, the top. Entry 10 is the picture shown for an invalid word.
TEST(Gates, SevenSegmentDigits) {
    struct Case {
        int digit;
        std::uint8_t mask;
    };
    // bit 0 top, 1 upper left, 2 upper right, 3 middle, 4 lower left, 5 lower right, 6 bottom
    const Case cases[] = {{0, 0x77}, {1, 0x24}, {2, 0x5D}, {3, 0x6D}, {4, 0x2E}, {5, 0x6B},
                          {6, 0x7B}, {7, 0x25}, {8, 0x7F}, {9, 0x6F}, {10, 0x5B}};
    for (const Case& c : cases) EXPECT_EQ(lt_segments(c.digit), c.mask) << c.digit;
}

TEST(Gates, AddersOverAllInputs) {
    for (int a = 0; a < 16; ++a)
        for (int b = 0; b < 16; ++b)
            for (int c = 0; c < 2; ++c) {
                EXPECT_EQ(lt_adder(a, b, c), a + b + c);
                AddSub r = lt_addsub(a, b, c);
                // With c set, q is the ones' complement of b and c adds the missing one. 5 - 3
                // gives 5 + 12 + 1 = 18: low bits 2, bit 4 set. 3 - 5 gives 3 + 10 + 1 = 14, which
                // is -2 in four bits, with bit 4 clear because a < b.
                EXPECT_EQ(r.q, c ? 15 - b : b);
                if (c) {
                    EXPECT_EQ(r.sum & 15, (a - b) & 15);
                    EXPECT_EQ((r.sum >> 4) & 1, a >= b ? 1 : 0);
                } else {
                    EXPECT_EQ(r.sum, a + b);
                }
            }
    EXPECT_EQ(lt_adder(15, 15, true), 31);
}

TEST(Gates, MultiplexersPassTheSelectedInput) {
    for (unsigned data = 0; data < 256; ++data)
        for (int s = 0; s < 8; ++s) EXPECT_EQ(lt_mux(data, s), ((data >> s) & 1) != 0);
}

TEST(Shell, BaseSizeFollowsScreenHeight) {
    struct Case {
        int height, base;
    };
    // The heights sit on both sides of each limit: 767 and 768, 599 and 600. Base 0 stands for a
    // screen that is too low.
    for (Case c : {Case{1080, 12}, Case{768, 12}, Case{767, 10}, Case{600, 10}, Case{599, 0}})
        EXPECT_EQ(lt_base_size_for_height(c.height), c.base) << c.height;
}

// All items of a menu bar, depth first.
void collect(const std::vector<MenuItem>& items, std::vector<const MenuItem*>& out) {
    for (const MenuItem& i : items) {
        // Stores addresses, not copies, so the menu passed in must outlive out and stay unchanged.
        // A parent comes before its children.
        out.push_back(&i);
        collect(i.items, out);
    }
}

TEST(Shell, MenusHoldTheirOwnItemsBeforeAvsluta) {
    struct Case {
        MenuId id;
        std::vector<std::string> arkiv_tail;  // items after "&Kopplingsboxen" (or Styrenheten)
    };
    const Case cases[] = {
        {MenuId::Main, {"A&vsluta"}},
        {MenuId::Toolbox,
         {"-", "Läs in koppling", "Spara koppling", "-", "Rensa Arbetsytan", "Stäng Kopplingsboxen",
          "-", "A&vsluta"}},
        {MenuId::View3, {"-", "Läs in tillstånd", "Spara tillstånd", "-", "A&vsluta"}},
        {MenuId::Marc,
         {"-", "Läs till primärminne", "Spara primärminnesinnehåll", "-", "Läs till mikrominne",
          "Spara mikrominnesinnehåll", "Exportera mikrominnesinnehåll", "-", "A&vsluta"}},
    };
    for (const Case& c : cases) {
        auto bar = lt_menu(c.id);
        // With a single entry, front and back would be the same menu and the checks below would
        // mean little.
        ASSERT_GE(bar.size(), 2u);
        EXPECT_EQ(bar.front().text, "&Arkiv");
        EXPECT_EQ(bar.back().text, "&Hjälp");
        ASSERT_EQ(bar.back().items.size(), 1u);
        EXPECT_EQ(bar.back().items[0].command, kCmdAbout);
        const auto& arkiv = bar.front().items;
        std::vector<std::string> tail;
        // Skips the entries at the head of Arkiv, three for the toolbox and four for the others,
        // so that only the window's own items and the exit item are compared.
        for (std::size_t i = c.id == MenuId::Toolbox ? 3 : 4; i < arkiv.size(); ++i)
            tail.push_back(arkiv[i].kind == MenuItem::Separator ? "-" : arkiv[i].text);
        EXPECT_EQ(tail, c.arkiv_tail) << static_cast<int>(c.id);
    }
    EXPECT_EQ(lt_menu(MenuId::Toolbox).size(), 3u);
    EXPECT_EQ(lt_menu(MenuId::Toolbox)[1].text, "&Ny Komponent");
    EXPECT_EQ(lt_menu(MenuId::Toolbox)[1].items.size(), 13u);
    // the hard-wired window's Styrenheten holds only the microprogrammed computer
    EXPECT_EQ(lt_menu(MenuId::HwTuva)[0].items[2].items.size(), 1u);
}

TEST(Shell, EveryViewCommandIsOnTheMainMenuOnce) {
    std::vector<const MenuItem*> all;
    auto bar = lt_menu(MenuId::Main);
    collect(bar, all);
    for (const ViewEntry& v : lt_view_table()) {
        int n = 0;
        // Adds one for each match, so both a missing item and a doubled one fail.
        for (const MenuItem* i : all) n += i->command == v.command;
        EXPECT_EQ(n, 1) << v.command;
        // Compares addresses: the lookup must return the entry of the table itself, not an equal
        // copy.
        EXPECT_EQ(lt_view_for_command(v.command), &v);
    }
    EXPECT_EQ(lt_view_table().size(), 20u);
    EXPECT_EQ(lt_view_for_command(kCmdAbout), nullptr);
}

TEST(Shell, HelpFilesByCommand) {
    EXPECT_EQ(lt_help_file(40012), "vxhv1.hlp");
    EXPECT_EQ(lt_help_file(40026), "vxhv10.hlp");
    EXPECT_EQ(lt_help_file(40078), "tuva.hlp");
    EXPECT_EQ(lt_help_file(40013), "");
    EXPECT_EQ(lt_help_file(40015), "");
}

}  // namespace
}  // namespace logic
