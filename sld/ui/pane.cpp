/*
 * Works out a pane's client area and edge zones, and runs a drag as a small state machine. While
 * idle, hover stores the edge under the mouse; button_down then chooses a move or a resize from
 * the point and that stored edge. During the drag, move shifts the proposed rectangle by the step
 * since the last point, and button_up goes back to idle but leaves the rectangle readable. A
 * resize starts only if hover has found an edge first.
 */
#include "sld/ui/pane.h"

namespace sld {

PaneRect sld_pane_fit_client(PaneRect r, bool vertical) {
    if (vertical) return {r.left + 18, r.top + 3, r.right - 3, r.bottom - 3};
    return {r.left + 5, r.top + 23, r.right - 5, r.bottom - 3};
}

PaneEdge sld_pane_hover_edge(const PaneRect& c, int x, int y) {
    // the mouse message's coordinates as unsigned 16-bit values
    x &= 0xFFFF;
    y &= 0xFFFF;
    // Right and bottom are tested before left and top, so they win in shared corners: with right =
    // 100 and bottom = 50, the point 98, 48 gives the right edge.
    if (c.right - 5 <= x && x <= c.right) return kEdgeRight;
    if (c.bottom - 4 <= y && y <= c.bottom + 1) return kEdgeBottom;
    if (x <= 5) return kEdgeLeft;
    if (y <= 5) return kEdgeTop;
    return kEdgeNone;
}

int sld_pane_sizing_code(PaneEdge e) {
    switch (e) {
        case kEdgeLeft:
            return 1;
        case kEdgeRight:
            return 2;
        case kEdgeTop:
            return 3;
        case kEdgeBottom:
            return 6;
        default:
            return 0;
    }
}

PaneRect sld_pane_bars(bool vertical) {
    return vertical ? PaneRect{25, 5, 5, 5} : PaneRect{5, 25, 5, 5};
}

PaneEdge PaneDrag::hover(const PaneRect& client, int x, int y) {
    if (state_ == kIdle) edge_ = sld_pane_hover_edge(client, x, y);
    return edge_;
}

PaneDrag::State PaneDrag::button_down(int x, int y, bool vertical, const PaneRect& parent) {
    // A second press during a drag changes nothing, so the starting point and rectangle survive.
    if (state_ != kIdle) return state_;
    last_x_ = x & 0xFFFF;
    last_y_ = y & 0xFFFF;
    const bool move_zone = vertical ? last_x_ < 17 : last_y_ < 17;
    if (move_zone)
        state_ = kMoving;
    else if (edge_ != kEdgeNone)
        state_ = kSizing;
    else
        return kIdle;
    rect_ = parent;
    // The first move call after the press is swallowed, but last_x_ and last_y_ stay at the press
    // point, so the next step includes its distance. Resizing ignores this count.
    skip_ = 1;
    return state_;
}

PaneDrag::Report PaneDrag::move(int x, int y) {
    // Signed here, so that 65535 becomes -1 and a drag can go past the left or top.
    x = static_cast<short>(x);
    y = static_cast<short>(y);
    if (state_ == kMoving) {
        if (skip_ > 0) {
            --skip_;
            return kNothing;
        }
        const int dx = x - last_x_, dy = y - last_y_;
        rect_.left += dx;
        rect_.right += dx;
        rect_.top += dy;
        rect_.bottom += dy;
        last_x_ = x;
        last_y_ = y;
        return kMovingReport;
    }
    if (state_ == kSizing) {
        const int dx = x - last_x_, dy = y - last_y_;
        switch (edge_) {
            case kEdgeLeft:
                rect_.left += dx;
                break;
            case kEdgeRight:
                rect_.right += dx;
                break;
            case kEdgeTop:
                rect_.top += dy;
                break;
            case kEdgeBottom:
                rect_.bottom += dy;
                break;
            default:
                break;
        }
        last_x_ = x;
        last_y_ = y;
        return kSizingReport;
    }
    return kNothing;
}

bool PaneDrag::button_up() {
    if (state_ == kIdle) return false;
    state_ = kIdle;
    return true;
}

}  // namespace sld
