// The type table: ids, one-line and structure records, forward structures, display names.
#include "sld/types.h"

#include <gtest/gtest.h>

namespace {

// Feeds type records as text to a fresh table and checks the ids, sizes, names and members read
// back. Each test has its own fixture, so user ids start again at 16. `out` collects the table's
// warnings and stands before `t`, which is built on it. Tests whose records refer to typ3 or typ5
// define the built-in types first.
struct Types : ::testing::Test {
    kit::StringSink out;
    sld::TypeTable t{out};

    // Ids between these rows, such as 4, stay without a definition.
    void builtins() {
        const char* rows[] = {" typ3 C (1)\n",  " typ5 S (2)\n",  " typ11 I (2)\n",
                              " typ12 i (2)\n", " typ14 F (2)\n", " typ15 P (2)\n"};
        for (const char* r : rows) t.sld_parse_type_record(r);
    }
    // Structure records are read in multiline mode. The mode goes off again before returning, so a
    // one-line record can follow. The result is 0 for an accepted record and 1 for a malformed
    // one.
    int struct_record(const char* text) {
        t.set_multiline(true);
        const int r = t.sld_parse_type_record(text);
        t.set_multiline(false);
        return r;
    }
};

// sld_type_id only looks a token up, while sld_new_type_id also assigns an id. User ids are handed
// out in order from 16, so typ20-m gets 16, not 20.
TEST_F(Types, TokensGiveIds) {
    EXPECT_EQ(t.sld_type_id("typ7"), 7);
    EXPECT_EQ(t.sld_type_id("typ20"), sld::kNoType);
    EXPECT_EQ(t.sld_type_id("typ20-m"), sld::kNoType);
    EXPECT_EQ(t.sld_type_id("int"), sld::kNoType);
    EXPECT_EQ(t.sld_new_type_id("typ20-m"), 16);
    EXPECT_EQ(t.sld_type_id("typ20-m"), 16);
    // Long module names are kept whole: two tokens never collide.
    const std::string a = "typ16-" + std::string(40, 'x') + "a";
    const std::string b = "typ16-" + std::string(40, 'x') + "b";
    EXPECT_NE(t.sld_new_type_id(a), t.sld_new_type_id(b));
    EXPECT_NE(t.sld_type_id(a), t.sld_type_id(b));
}

// Ids 16 to 4998 go out one by one, so here each token's number equals its id. After that the
// table refuses with kNoType.
TEST_F(Types, UserIdsEndAt4998) {
    for (int i = 16; i <= 4998; ++i)
        ASSERT_EQ(t.sld_new_type_id("typ" + std::to_string(i) + "-m"), i);
    EXPECT_EQ(t.sld_new_type_id("typ1-n"), sld::kNoType);
}

TEST_F(Types, PointersArraysAndBitFields) {
    builtins();
    t.sld_parse_type_record("m:typ16-m a *(typ3)\n");
    t.sld_parse_type_record("m:typ17-m a **(typ3)\n");
    t.sld_parse_type_record("m:typ18-m A (6)(typ3)\n");
    // A bit-field record gives size, width, shift: 2 bytes, 3 bits wide, shifted by 4. Structure
    // members write the shift before the width.
    t.sld_parse_type_record("m:typ19-m B (2,3:4)\n");
    // The (3) before the star sets the pointer's size; without it a pointer takes 2 bytes.
    t.sld_parse_type_record("m:typ20-m a (3)*(typ3)\n");
    const int p = t.sld_type_id("typ16-m"), pp = t.sld_type_id("typ17-m");
    EXPECT_EQ(t.sld_type_name(p), "char *");
    EXPECT_EQ(t.sld_type_name(pp), "char **");
    EXPECT_EQ(t.sld_type_kind(pp), 'P');
    EXPECT_EQ(t.sld_type_kind(t.sld_pointee_type(pp)), 'P');
    EXPECT_EQ(t.sld_type_size(p), 2);
    const int arr = t.sld_type_id("typ18-m");
    EXPECT_EQ(t.sld_type_size(arr), 6);
    EXPECT_EQ(t.sld_pointee_type(arr), 3);
    // An array shows its element's name, so only the class tells it from a plain char.
    EXPECT_EQ(t.sld_type_name(arr), "char");
    EXPECT_EQ(t.sld_type_class(arr), sld::kClassArray);
    const int bf = t.sld_type_id("typ19-m");
    EXPECT_EQ(t.sld_type_size(bf), 2);
    EXPECT_EQ(t.sld_bitfield_width(bf), 3);
    EXPECT_EQ(t.sld_bitfield_shift(bf), 4);
    EXPECT_EQ(t.sld_type_size(t.sld_type_id("typ20-m")), 3);  // a far pointer
    // A pointer to a function, as the compiler writes it.
    t.sld_parse_type_record("m:typ21-m * (typ14) \n");
    const int fp = t.sld_type_id("typ21-m");
    EXPECT_EQ(t.sld_type_kind(fp), 'F');
    EXPECT_EQ(t.sld_type_size(fp), 2);
    EXPECT_EQ(t.sld_pointee_type(fp), 14);
}

TEST_F(Types, OneLineDefinitionsKeepTheFirst) {
    builtins();
    // typ3 is already a char, so this second definition changes nothing.
    t.sld_parse_type_record(" typ3 S (2)\n");
    EXPECT_EQ(t.sld_type_kind(3), 'C');
    EXPECT_EQ(t.sld_parse_type_record("m:typ30-m Q (2)\n"), 1);
    EXPECT_NE(out.text().find("Warning: Unrecognized type 'm:typ30-m Q (2)'"), std::string::npos);
}

TEST_F(Types, StructuresTakeMembersAtTheirOffsets) {
    builtins();
    // f1 and f2 share offset 2: bits 0 to 2 and bits 3 to 7. Their types typ16-m and typ17-m have
    // no record of their own yet.
    ASSERT_EQ(struct_record("m:typ20-m Z (5)S bits {a:(0):(typ5);f1:(2,0:3):(typ16-m);"
                            "f2:(2,3:5):(typ17-m);c:(4):(typ3);}\n"),
              0);
    const int s = t.sld_type_id("typ20-m");
    const sld::SldType* e = t.sld_type_entry(s);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(t.sld_type_name(s), "'bits'");
    ASSERT_EQ(e->members.size(), 4u);
    EXPECT_EQ(e->members[1].offset, 2);
    EXPECT_EQ(e->members[1].shift, 0);
    EXPECT_EQ(e->members[1].width, 3);
    EXPECT_EQ(e->members[2].shift, 3);
    EXPECT_EQ(e->members[2].width, 5);
    EXPECT_EQ(e->members[3].offset, 4);
    // The member type mentioned first gets its id at once.
    EXPECT_EQ(e->members[1].type, t.sld_type_id("typ16-m"));
    // The colon between (0) and (typ5) is missing, so the record is refused.
    EXPECT_EQ(struct_record("m:typ21-m Z (2)S broken {x:(0)(typ5);}\n"), 1);
}

TEST_F(Types, ForwardStructureBecomesAnAlias) {
    builtins();
    // Size -1 marks a structure known only by its tag. Resolving comes after both records and
    // finds the full `node` by that tag, which gives typ20-m the size 4.
    ASSERT_EQ(struct_record("m:typ20-m Z (-1)S node {}\n"), 0);
    ASSERT_EQ(struct_record("m:typ21-m Z (4)S node {a:(0):(typ5);b:(2):(typ5);}\n"), 0);
    t.sld_resolve_forward_types();
    EXPECT_EQ(t.sld_type_size(t.sld_type_id("typ20-m")), 4);
}

TEST_F(Types, TagSearchLooksPastEmptySlots) {
    builtins();
    // Slot 4 is empty; a structure named only by an unknown built-in token finds its tag beyond.
    ASSERT_EQ(struct_record("m:typ20-m Z (2)S tg {a:(0):(typ5);}\n"), 0);
    const int id = t.sld_type_id("typ20-m");
    // typ99 has no id of its own, so the record lands in the entry tagged `tg` and its member b
    // replaces a.
    ASSERT_EQ(struct_record("m:typ99 Z (2)S tg {b:(0):(typ5);}\n"), 0);
    EXPECT_EQ(t.sld_type_entry(id)->members[0].name, "b");
    EXPECT_EQ(t.sld_type_error_count(), 0);
}

// An inner block's structure with the tag of an outer one: each token keeps its members.
TEST_F(Types, TwoStructuresWithOneTagStayApart) {
    builtins();
    ASSERT_EQ(struct_record("m:typ20-m Z (2)S T {x:(0):(typ11);}\n"), 0);
    ASSERT_EQ(struct_record("m:typ21-m Z (3)S T {z:(0):(typ11);w:(2):(typ3);}\n"), 0);
    ASSERT_NE(t.sld_type_id("typ20-m"), t.sld_type_id("typ21-m"));
    EXPECT_EQ(t.sld_type_entry(t.sld_type_id("typ20-m"))->members[0].name, "x");
    EXPECT_EQ(t.sld_type_size(t.sld_type_id("typ20-m")), 2);
    EXPECT_EQ(t.sld_type_entry(t.sld_type_id("typ21-m"))->members[1].name, "w");
}

TEST_F(Types, NamesOfEmptyAndUnknown) {
    // No built-ins are loaded here: 3 is a valid id with an empty entry, which reads differently
    // from no id at all.
    EXPECT_EQ(t.sld_type_name(sld::kNoType), "<UNKNOWN>");
    EXPECT_EQ(t.sld_type_name(3), ".?.");
    EXPECT_EQ(t.sld_type_class(3), sld::kClassNoEntry);
}

}  // namespace
