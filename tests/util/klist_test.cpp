/*
 * Checks lists kept in a table under numeric ids, where a row pairs an id with the function that
 * frees its data. A caller appends a node and hangs its data on it; from then on the table owns
 * that data and frees it on remove, on free or when the table is destroyed. Reading goes through
 * one cursor per row, so a walk starts with klist_rewind and calls klist_next until it gives null.
 * The fixture tries this on counted objects and on strings, and the last test builds tables of its
 * own.
 */
#include "util/klist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace kit;

namespace {

// Counts destructions so tests see that the list frees its data.
struct Item {
    // Shared by all tests in the process, so the exact counts below hold only if earlier tests'
    // tables freed their items.
    static int alive;
    int v;
    explicit Item(int x) : v(x) { ++alive; }
    ~Item() { --alive; }
};
int Item::alive = 0;

class KeyedListTest : public ::testing::Test {
  protected:
    // Googletest builds a new fixture for each test, so both lists start empty.
    KeyedListTable table{{1001, klist_free_object<Item>}, {1002, klist_free_string}};

    // The new node carries no data until it is set here. The returned pointer is borrowed: it
    // dangles once the node is removed or the list freed.
    Item* add(int v) {
        KeyedListNode* n = klist_append(table, 1001);
        auto* it = new Item(v);
        n->data = it;
        return it;
    }
    // Moves the row's one cursor and leaves it past the end. A node with null data would also stop
    // the loop, as it looks like the end.
    std::vector<int> walk() {
        std::vector<int> out;
        klist_rewind(table, 1001);
        while (void* p = klist_next(table, 1001)) out.push_back(static_cast<Item*>(p)->v);
        return out;
    }
};

}  // namespace

TEST_F(KeyedListTest, WalksInAppendOrder) {
    klist_rewind(table, 1001);
    EXPECT_EQ(klist_next(table, 1001), nullptr);
    add(1);
    add(2);
    add(3);
    EXPECT_EQ(walk(), (std::vector<int>{1, 2, 3}));
    // The cursor stays at the end until the next rewind; it doesn't wrap round to the head.
    EXPECT_EQ(klist_next(table, 1001), nullptr);
    // Links run both ways.
    KeyedListNode* head = *klist_head_slot(table, 1001);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->prev, nullptr);
    EXPECT_EQ(head->next->prev, head);
    EXPECT_EQ(head->next->next->next, nullptr);
    EXPECT_EQ(klist_count(table, 1001), 3u);
}

TEST_F(KeyedListTest, FreeReleasesNodesAndData) {
    add(1);
    add(2);
    EXPECT_EQ(Item::alive, 2);
    klist_free(table, 1001);
    EXPECT_EQ(Item::alive, 0);
    EXPECT_EQ(*klist_head_slot(table, 1001), nullptr);
    // The cursor must be cleared with the head, or the next klist_next would read a freed node.
    EXPECT_EQ(*klist_cursor_slot(table, 1001), nullptr);
    // A node whose data was never set is freed too.
    klist_append(table, 1001);
    klist_free(table, 1001);
    add(5);  // the table's destructor frees what is left
}

TEST_F(KeyedListTest, UnknownIdDoesNothing) {
    EXPECT_EQ(klist_head_slot(table, 999), nullptr);
    EXPECT_EQ(klist_cursor_slot(table, 1003), nullptr);
    EXPECT_EQ(klist_append(table, 1003), nullptr);
    EXPECT_EQ(klist_next(table, 1003), nullptr);
    klist_rewind(table, 1003);
    klist_free(table, 1003);
    // Any non-null pointer would do here, as the id has no row to search.
    klist_remove(table, 1003, this);
    EXPECT_EQ(klist_add_unique(table, 1003, "x"), 0);
    EXPECT_EQ(klist_count(table, 1003), 0u);
}

TEST_F(KeyedListTest, RemoveUnlinksByIdentity) {
    Item* a = add(1);
    Item* b = add(2);
    Item* c = add(3);
    // Lives on the stack and is never appended, so removing it must neither match by content nor
    // delete it. It still adds one to Item::alive.
    Item other(9);
    klist_remove(table, 1001, &other);
    klist_remove(table, 1001, nullptr);
    EXPECT_EQ(walk(), (std::vector<int>{1, 2, 3}));
    // Takes out the head, so the next node becomes the head and its prev must turn null. The item
    // is deleted too.
    klist_remove(table, 1001, a);
    EXPECT_EQ(walk(), (std::vector<int>{2, 3}));
    EXPECT_EQ((*klist_head_slot(table, 1001))->prev, nullptr);
    klist_remove(table, 1001, c);
    EXPECT_EQ(walk(), (std::vector<int>{2}));
    // Removing the node under the cursor moves the cursor on instead of leaving it dangling.
    add(4);
    klist_rewind(table, 1001);
    // After the rewind the cursor stands on b, the head.
    klist_remove(table, 1001, b);
    EXPECT_EQ(static_cast<Item*>(klist_next(table, 1001))->v, 4);
    EXPECT_EQ(Item::alive, 2);  // 4 and `other`
}

TEST_F(KeyedListTest, AddUniqueStrings) {
    // Returns 1 when the string was added and 0 when it was a duplicate, empty or null. The
    // comparison is case-sensitive.
    EXPECT_EQ(klist_add_unique(table, 1002, "_DEBUG"), 1);
    EXPECT_EQ(klist_add_unique(table, 1002, "_DEBUG"), 0);
    EXPECT_EQ(klist_add_unique(table, 1002, "_debug"), 1);
    EXPECT_EQ(klist_add_unique(table, 1002, ""), 0);
    EXPECT_EQ(klist_add_unique(table, 1002, nullptr), 0);
    klist_rewind(table, 1002);
    EXPECT_STREQ(static_cast<char*>(klist_next(table, 1002)), "_DEBUG");
    EXPECT_STREQ(static_cast<char*>(klist_next(table, 1002)), "_debug");
    EXPECT_EQ(klist_next(table, 1002), nullptr);
}

TEST(KeyedListTable, TablesAreIndependentAndExtensible) {
    // Two programs' tables side by side: the C IDE's 27 rows and the linker's 6.
    KeyedListTable ide(1001, 27, klist_free_string);
    // Ids run upwards from the first: six rows cover 1001 to 1006, so 1007 is unknown until
    // add_row brings it in.
    KeyedListTable linker(1001, 6, klist_free_string);
    EXPECT_EQ(ide.rows(), 27u);
    EXPECT_NE(klist_head_slot(ide, 1027), nullptr);
    EXPECT_EQ(klist_head_slot(linker, 1007), nullptr);
    klist_add_unique(ide, 1006, "N=1");
    EXPECT_EQ(klist_count(ide, 1006), 1u);
    EXPECT_EQ(klist_count(linker, 1006), 0u);
    linker.add_row(1007, klist_free_string);
    klist_add_unique(linker, 1007, "extra");
    EXPECT_EQ(klist_count(linker, 1007), 1u);
    // The lists go along with the move, so only moved is used from here on.
    KeyedListTable moved = std::move(ide);
    EXPECT_EQ(klist_count(moved, 1006), 1u);
    klist_free_all(moved);
    EXPECT_EQ(klist_count(moved, 1006), 0u);
}
