// Window arrangements of the Windows menu: Cascade and the horizontal Tile, as rectangles in the
// MDI area for the windows in stacking order (bottom first).
#pragma once

#include <vector>

namespace ide {

struct WinRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const WinRect&) const = default;
};

// Each window one title bar (step) lower and to the right of the one below it, all of one size:
// the area less the run of steps, never below three fifths of the area; a run that would leave
// the area starts again at the top-left corner.
std::vector<WinRect> ide_cascade(WinRect area, int n, int step);

// The windows one above the other, each the full width; more than three windows go in columns
// of about equal rows.
std::vector<WinRect> ide_tile_horizontal(WinRect area, int n);

// The icons of minimised windows (each w by h) in rows along the bottom of the area, left to
// right, the next row above when one is full.
std::vector<WinRect> ide_arrange_icons(WinRect area, int n, int w, int h);

}  // namespace ide
