/*
 * Computes window rectangles from an area and a window count, keeping no state between calls; the
 * cascade and the tiling return an empty list for an empty area.
 */
#include "ide/arrange.h"

#include <algorithm>
#include <cmath>

namespace ide {

std::vector<WinRect> ide_cascade(WinRect area, int n, int step) {
    std::vector<WinRect> out;
    if (n <= 0 || area.w <= 0 || area.h <= 0) return out;
    step = std::max(1, step);
    // windows per run before the offsets eat more than two fifths of the area
    const int room = std::min(area.w, area.h) * 2 / 5;
    // The last offset, (run - 1) * step, stays within room. With 13 or more windows in a 1000 by
    // 600 area and step 20, room is 240 and run is 13, so each window is 760 by 360 and the
    // thirteenth ends at the area's corner.
    const int run = std::max(1, std::min(n, room / step + 1));
    const int w = std::max(area.w * 3 / 5, area.w - (run - 1) * step);
    const int h = std::max(area.h * 3 / 5, area.h - (run - 1) * step);
    for (int i = 0; i < n; ++i) {
        int k = i % run;
        out.push_back({area.x + k * step, area.y + k * step, w, h});
    }
    return out;
}

std::vector<WinRect> ide_tile_horizontal(WinRect area, int n) {
    std::vector<WinRect> out;
    if (n <= 0 || area.w <= 0 || area.h <= 0) return out;
    // For five windows the root rounds up to 3 and 5 / 3 to 2 columns, of 2 and 3 rows.
    const int cols =
        n <= 3 ? 1 : static_cast<int>(std::ceil(n / std::ceil(std::sqrt(static_cast<double>(n)))));
    const int base = n / cols, extra = n % cols;  // the last columns take one window more
    int x = area.x;
    for (int c = 0; c < cols; ++c) {
        const int rows = base + (c >= cols - extra ? 1 : 0);
        // Each edge is worked out from the full width, so rounding leaves no gap: 100 in 3 columns
        // splits at 33 and 66.
        const int x_end = area.x + area.w * (c + 1) / cols;
        for (int r = 0; r < rows; ++r) {
            int y = area.y + area.h * r / rows;
            int y_end = area.y + area.h * (r + 1) / rows;
            out.push_back({x, y, x_end - x, y_end - y});
        }
        x = x_end;
    }
    return out;
}

std::vector<WinRect> ide_arrange_icons(WinRect area, int n, int w, int h) {
    std::vector<WinRect> out;
    const int per_row = std::max(1, area.w / std::max(1, w));
    for (int i = 0; i < n; ++i) {
        const int row = i / per_row, col = i % per_row;
        // Rows that no longer fit are held at the top edge and overlap there.
        out.push_back({area.x + col * w, area.y + std::max(0, area.h - (row + 1) * h), w, h});
    }
    return out;
}

}  // namespace ide
