#include "ide/find_replace.h"

#include <gtest/gtest.h>

namespace {

TEST(FindHistory, NewestFirstOnceAtTheTopSixteenKept) {
    ide::FindHistory h;
    h.push("a");
    h.push("a");  // the same text twice: one entry
    h.push("b");
    EXPECT_EQ(h.entry(0), "b");
    EXPECT_EQ(h.entry(1), "a");
    EXPECT_EQ(h.entry(2), "");
    for (int i = 0; i < 20; ++i) h.push("t" + std::to_string(i));
    EXPECT_EQ(h.entry(0), "t19");
    EXPECT_EQ(h.entry(15), "t4");  // the oldest dropped
    // a long text fills one entry with its first 31 characters
    std::string longer(100, 'x');
    h.push(longer);
    EXPECT_EQ(h.entry(0), std::string(31, 'x'));
    h.push(longer);
    EXPECT_EQ(h.entry(1), "t19");
}

}  // namespace
