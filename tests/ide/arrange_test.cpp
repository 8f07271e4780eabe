/*
 * Checks the window layout functions by the rectangles they return, with no real window involved.
 * The cascade and tile tests loop over window counts and check properties such as size, spacing
 * and total area, while the icon test compares exact positions. All inputs are plain values, so
 * the tests share no state and can run in any order.
 */
#include "ide/arrange.h"

#include <gtest/gtest.h>

namespace {

using ide::WinRect;

TEST(Arrange, CascadeKeepsUsefulSizesAndStaysInTheArea) {
    const WinRect area{0, 0, 1500, 800};
    struct Case {
        int n;
        // Forty windows at step 30 would need 39 * 30 = 1170 of offset, but a width of at least
        // 900 leaves 600, so this case forces the cascade to start over.
        int step;
    } cases[] = {{1, 25}, {3, 25}, {12, 25}, {40, 30}};
    for (const Case& c : cases) {
        auto r = ide::ide_cascade(area, c.n, c.step);
        ASSERT_EQ(static_cast<int>(r.size()), c.n);
        for (std::size_t i = 0; i < r.size(); ++i) {
            EXPECT_GE(r[i].w, area.w * 3 / 5) << c.n;
            EXPECT_GE(r[i].h, area.h * 3 / 5) << c.n;
            EXPECT_LE(r[i].x + r[i].w, area.w) << c.n << " " << i;
            EXPECT_LE(r[i].y + r[i].h, area.h) << c.n << " " << i;
            EXPECT_EQ(r[i].w, r[0].w);
            // A window at x 0 begins a new run, so its distance from the one before is not the
            // step.
            if (i > 0 && r[i].x != 0) {
                EXPECT_EQ(r[i].x - r[i - 1].x, c.step);
            }
        }
    }
    // one window fills the area
    EXPECT_EQ(ide::ide_cascade(area, 1, 25)[0], area);
    EXPECT_TRUE(ide::ide_cascade(area, 0, 25).empty());
    EXPECT_TRUE(ide::ide_cascade({0, 0, 0, 0}, 3, 25).empty());
}

TEST(Arrange, TileStacksFullWidthRowsThenColumnsWithoutGaps) {
    // Odd sizes don't divide evenly, so lost remainder pixels would show up in the covered sum.
    const WinRect area{0, 0, 1501, 801};
    struct Case {
        int n;
        int columns;
    } cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {7, 3}, {10, 3}};
    for (const Case& c : cases) {
        auto r = ide::ide_tile_horizontal(area, c.n);
        ASSERT_EQ(static_cast<int>(r.size()), c.n);
        long covered = 0;
        int columns = 0;
        for (const WinRect& w : r) {
            covered += static_cast<long>(w.w) * w.h;
            // Each column has one tile touching the top edge, so counting those counts the
            // columns.
            columns += w.y == 0;
            EXPECT_GT(w.h, 0);
        }
        EXPECT_EQ(covered, static_cast<long>(area.w) * area.h) << c.n;  // no gap, no overlap
        EXPECT_EQ(columns, c.columns) << c.n;
        if (c.n <= 3) {
            for (const WinRect& w : r) EXPECT_EQ(w.w, area.w);
        }
    }
}

}  // namespace

namespace {

TEST(Arrange, IconsFillRowsFromTheBottomLeft) {
    using ide::WinRect;
    const auto r = ide::ide_arrange_icons({0, 0, 250, 300}, 5, 100, 30);
    ASSERT_EQ(r.size(), 5u);
    // two per row of 250: bottom row, then the one above
    EXPECT_EQ(r[0], (WinRect{0, 270, 100, 30}));
    EXPECT_EQ(r[1], (WinRect{100, 270, 100, 30}));
    EXPECT_EQ(r[2], (WinRect{0, 240, 100, 30}));
    // Index 4 is the third row up: 300 - 3 * 30 = 210.
    EXPECT_EQ(r[4], (WinRect{0, 210, 100, 30}));
    // an area narrower than one icon still gives one per row
    EXPECT_EQ(ide::ide_arrange_icons({10, 20, 50, 100}, 2, 100, 30)[1], (WinRect{10, 60, 100, 30}));
}

}  // namespace
