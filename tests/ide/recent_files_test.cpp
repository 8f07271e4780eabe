/*
 * Checks the recent-file list in memory first, then against a settings store and as menu entries.
 * Adding a path puts it in front and folds another spelling of a listed file into one entry.
 * Loading fills numbered slots from the store, and both saving and the menu work from those slots,
 * so a gap keeps its place.
 */
#include "ide/recent_files.h"

#include <gtest/gtest.h>

namespace {

using ide::RecentFileList;

TEST(RecentFiles, OrderDuplicatesAndLimit) {
    RecentFileList l;
    l.ide_mru_add("/w/a.s12");
    l.ide_mru_add("/w/b.s12");
    l.ide_mru_add("/w/./a.s12");  // same file, other spelling
    ASSERT_NE(l.ide_mru_get(1), nullptr);
    EXPECT_EQ(*l.ide_mru_get(0), "/w/a.s12");
    EXPECT_EQ(*l.ide_mru_get(1), "/w/b.s12");
    EXPECT_EQ(l.ide_mru_get(2), nullptr);
    l.ide_mru_add("\\w\\b.s12");  // backslashes count as separators
    EXPECT_EQ(*l.ide_mru_get(0), "/w/b.s12");
    // Each add goes in front, so f6 ends at index 0 and f1, the first of the six, at index 5.
    for (int i = 1; i <= 6; ++i) l.ide_mru_add("/w/f" + std::to_string(i) + ".s12");
    EXPECT_EQ(*l.ide_mru_get(0), "/w/f6.s12");
    EXPECT_EQ(*l.ide_mru_get(5), "/w/f1.s12");  // a and b dropped
}

TEST(RecentFiles, SettingsRoundTripAndMenu) {
    plat::MemorySettings store;
    RecentFileList l;
    l.ide_mru_load(store);
    auto empty = l.menu_items();
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].text, "(Empty)");
    EXPECT_FALSE(empty[0].enabled);

    store.values["MRU0"] = "/w/x.s12";
    store.values["MRU2"] = "/w/z.s12";                       // a gap at 1
    store.values["MRU3"] = std::string(kit::kPathMax, 'p');  // too long: missing
    const std::string deep = "/" + std::string(600, 'q') + "/a.s12";
    store.values["MRU4"] = deep;  // as deep as the system allows
    l.ide_mru_load(store);
    ASSERT_NE(l.ide_mru_get(4), nullptr);
    EXPECT_EQ(*l.ide_mru_get(4), deep);
    store.values.erase("MRU4");
    l.ide_mru_load(store);
    // Slots 1 and 3 give no entry, yet the labels go on counting slots: slot 2 shows as "3:"
    // although it is the second item.
    auto items = l.menu_items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "1: /w/x.s12");
    EXPECT_EQ(items[1].command, 42191);
    EXPECT_EQ(items[1].text, "3: /w/z.s12");

    store.values.clear();
    store.values["MRU1"] = "kept";
    l.ide_mru_save(store);  // the gap leaves MRU1 alone
    EXPECT_EQ(store.values["MRU0"], "/w/x.s12");
    EXPECT_EQ(store.values["MRU1"], "kept");
    EXPECT_EQ(store.values["MRU2"], "/w/z.s12");
}

}  // namespace
