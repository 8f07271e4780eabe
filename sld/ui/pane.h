// The docking pane's arithmetic: the hosted child's area, the mouse zones of the edges and the
// caption bar, and the drag that proposes a new rectangle for the pane's parent.
#pragma once

namespace sld {

struct PaneRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PaneRect&) const = default;
};

// PANE_FIT_CLIENT: the area left for the hosted child.
PaneRect sld_pane_fit_client(PaneRect r, bool vertical);

enum PaneEdge : int {
    kEdgeNone = 0,
    kEdgeLeft = 10,
    kEdgeRight = 11,
    kEdgeTop = 12,
    kEdgeBottom = 15
};
// The edge zone under a point of the client rectangle (kEdgeNone: none).
PaneEdge sld_pane_hover_edge(const PaneRect& client, int x, int y);
// The sizing code reported for an edge: 1 left, 2 right, 3 top, 6 bottom.
int sld_pane_sizing_code(PaneEdge e);
// Bar widths of the painted border: left, top, right, bottom.
PaneRect sld_pane_bars(bool vertical);

// One drag of a pane: a move by the caption bar or a resize by an edge.
class PaneDrag {
  public:
    enum State { kIdle, kMoving, kSizing };
    enum Report { kNothing, kMovingReport, kSizingReport };

    State state() const { return state_; }
    const PaneRect& rect() const { return rect_; }

    // Hover while idle: the edge under the point, remembered for a button-down.
    PaneEdge hover(const PaneRect& client, int x, int y);
    // Button down; `parent` is the parent's rectangle in the owner's coordinates. The state
    // after it: a move in the caption zone, a resize when a size cursor shows, else idle.
    State button_down(int x, int y, bool vertical, const PaneRect& parent);
    // A mouse move during a drag; what is reported to the parent.
    Report move(int x, int y);
    // Button up: true when a drag ended (its rectangle is rect()).
    bool button_up();
    PaneEdge edge() const { return edge_; }
    bool size_cursor() const { return edge_ != kEdgeNone; }

  private:
    State state_ = kIdle;
    PaneRect rect_;
    int last_x_ = 0, last_y_ = 0;
    int skip_ = 0;
    PaneEdge edge_ = kEdgeNone;
};

}  // namespace sld
