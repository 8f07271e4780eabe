// Geometry of the circuit box: the grid, the symbol outlines (also the hit boxes), the places of
// the input fields and the output points that a double click copies.
#pragma once

#include <string>
#include <vector>

#include "logic/gates/circuit.h"

namespace logic {

inline constexpr int kGrid = 15;
inline constexpr int kWorkAreaLeft = 300;
inline constexpr int kFieldWidth = 45, kFieldHeight = 14;

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool contains(Point p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
};

// A pointer position snapped to the grid (integer division of the signed coordinates).
constexpr Point lt_snap(Point p) { return {p.x / kGrid * kGrid, p.y / kGrid * kGrid}; }

// The closed outline of a type around the anchor, in pixels.
std::vector<Point> lt_outline(int type, Point anchor);
// Its bounding box, borders included.
Box lt_hit_box(int type, Point anchor);
// Top-left corner of the input field of a pin, in pixels.
Point lt_field_place(int type, int pin, Point anchor);

// The first used component whose box holds the point, or -1.
int lt_hit_component(const CircuitBox& box, Point p);
// The name of the component whose output point lies within g/2 of the point, or empty.
std::string lt_hit_output(const CircuitBox& box, Point p);

}  // namespace logic
