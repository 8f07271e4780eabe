/*
 * Maps component types and anchor points to pixel positions, and pointer positions back to
 * components. Two static tables, selected by type number, hold the outlines in half grid steps and
 * the input field offsets in pixels. The hit box is derived from the outline, so changing an
 * outline also changes where a component can be clicked. The two hit searches walk the slots in
 * order and stop at the first match, so the lowest slot wins where components overlap.
 */
#include "logic/gates/circuit_geometry.h"

#include <algorithm>
#include <cstdlib>

namespace logic {

namespace {

// Outlines in half grid steps.
const std::vector<std::pair<int, int>>& halves(int type) {
    // Points run from the top left down the left side and back up the right, with y growing
    // downwards. The first point is not repeated at the end, so whoever draws the outline must
    // close it.
    static const std::vector<std::pair<int, int>> kRect1{{-2, -2}, {-2, 2}, {2, 2}, {2, -2}};
    static const std::vector<std::pair<int, int>> kGate{{-2, -3}, {-2, 3}, {2, 3}, {2, -3}};
    static const std::vector<std::pair<int, int>> kGate3{{-2, -4}, {-2, 4}, {2, 4}, {2, -4}};
    static const std::vector<std::pair<int, int>> kAdder{{-3, -12}, {-3, 12}, {3, 12}, {3, -12}};
    // The twelve points give a narrow waist between -11 and -10, where both sides move in by one
    // half step. The hit box ignores the waist and covers the full rectangle.
    static const std::vector<std::pair<int, int>> kMux4{{-3, -15}, {-3, -11}, {-2, -11}, {-2, -10},
                                                        {-3, -10}, {-3, 13},  {3, 13},   {3, -10},
                                                        {2, -10},  {2, -11},  {3, -11},  {3, -15}};
    static const std::vector<std::pair<int, int>> kMux8{{-4, -10}, {-4, 8}, {4, 4}, {4, -6}};
    static const std::vector<std::pair<int, int>> kFlip{{-2, -6}, {-2, 6}, {2, 6}, {2, -6}};
    static const std::vector<std::pair<int, int>> kCounter{{-4, -9}, {-4, 6},  {-3, 6}, {-3, 7},
                                                           {-4, 7},  {-4, 15}, {4, 15}, {4, 7},
                                                           {3, 7},   {3, 6},   {4, 6},  {4, -9}};
    static const std::vector<std::pair<int, int>> kSeven{{-4, -6}, {-4, 6}, {4, 6}, {4, -6}};
    static const std::vector<std::pair<int, int>> kNone{};
    switch (type) {
        case 1:
            return kRect1;
        case 2:
        case 3:
        case 4:
        case 6:
            return kGate;
        case 5:
            return kGate3;
        case 7:
            return kAdder;
        case 8:
            return kMux4;
        case 9:
            return kMux8;
        case 10:
        case 11:
            return kFlip;
        case 12:
            return kCounter;
        case 13:
            return kSeven;
        default:
            return kNone;
    }
}

struct FieldRow {
    int type;
    std::vector<Point> places;
};

const std::vector<Point>& fields(int type) {
    // The position in each list is the pin number, so entries must keep their order. Offsets are
    // relative to the anchor.
    static const std::vector<Point> k1{{-75, -7}};
    static const std::vector<Point> k2{{-75, -15}, {-75, 0}};
    static const std::vector<Point> k5{{-75, -22}, {-75, -7}, {-75, 7}};
    static const std::vector<Point> k7{{-90, -82}, {-90, -67}, {-90, -52}, {-90, -37}, {-90, -7},
                                       {-90, 7},   {-90, 22},  {-90, 37},  {-90, 67}};
    static const std::vector<Point> k8{{-90, -112}, {-90, -97}, {-90, -75}, {-90, -52},
                                       {-90, -37},  {-90, -22}, {-90, -7},  {-90, 15},
                                       {-90, 37},   {-90, 52},  {-90, 67},  {-90, 82}};
    static const std::vector<Point> k9{{-90, -70}, {-90, -55}, {-90, -40}, {-90, -25},
                                       {-90, -10}, {-90, 5},   {-90, 20},  {-90, 35},
                                       {-90, 75},  {-37, 75},  {15, 75}};
    static const std::vector<Point> k10{{-75, -37}, {-75, -22}, {-75, 7}, {-75, 22}};
    static const std::vector<Point> k11{{-75, -37}, {-75, -22}, {-75, 22}};
    static const std::vector<Point> k12{{-90, -67}, {-90, -52}, {-90, -22}, {-90, -7},
                                        {-90, 52},  {-90, 67},  {-90, 82},  {-90, 97}};
    static const std::vector<Point> k13{{-82, -37}, {-82, -22}, {-82, 7}, {-82, 22}};
    static const std::vector<Point> kNone{};
    switch (type) {
        case 1:
            return k1;
        case 2:
        case 3:
        case 4:
        case 6:
            return k2;
        case 5:
            return k5;
        case 7:
            return k7;
        case 8:
            return k8;
        case 9:
            return k9;
        case 10:
            return k10;
        case 11:
            return k11;
        case 12:
            return k12;
        case 13:
            return k13;
        default:
            return kNone;
    }
}

}  // namespace

std::vector<Point> lt_outline(int type, Point a) {
    std::vector<Point> out;
    // Multiplying before dividing keeps the precision: 3 half steps give 45 / 2 = 22 pixels, not 3
    // * 7 = 21. Division truncates toward zero, so -3 gives -22 and the shape stays symmetric. A
    // type 2 gate at (300, 150) spans x 285 to 315 and y 128 to 172.
    for (auto [hx, hy] : halves(type)) out.push_back({a.x + hx * kGrid / 2, a.y + hy * kGrid / 2});
    return out;
}

Box lt_hit_box(int type, Point a) {
    std::vector<Point> o = lt_outline(type, a);
    // An unknown type has no outline and o[0] would not exist. The result is a box of zero size at
    // the anchor.
    if (o.empty()) return {a.x, a.y, a.x, a.y};
    Box b{o[0].x, o[0].y, o[0].x, o[0].y};
    for (Point p : o) {
        b.left = std::min(b.left, p.x);
        b.right = std::max(b.right, p.x);
        b.top = std::min(b.top, p.y);
        b.bottom = std::max(b.bottom, p.y);
    }
    return b;
}

Point lt_field_place(int type, int pin, Point a) {
    const auto& f = fields(type);
    // A type without fields or a pin outside its list falls back to the anchor. For type 2 at
    // (300, 150), pin 0 lies at (225, 135) and pin 1 at (225, 150).
    if (pin < 0 || pin >= static_cast<int>(f.size())) return a;
    return {a.x + f[pin].x, a.y + f[pin].y};
}

int lt_hit_component(const CircuitBox& box, Point p) {
    for (int i = 0; i < kCircuitSlots; ++i) {
        const ComponentSlot& s = box.components[i];
        // The used test comes first, so whatever type and position an unused slot still holds
        // cannot produce a hit.
        if (s.used && lt_hit_box(s.type, {s.x, s.y}).contains(p)) return i;
    }
    return -1;
}

std::string lt_hit_output(const CircuitBox& box, Point p) {
    for (const ComponentSlot& s : box.components) {
        if (!s.used) continue;
        Point o;
        // the 3-input NAND has the single output of the other gates
        if (s.type <= 6 && s.type >= 1)
            o = {s.x + 2 * kGrid, s.y};
        else if (s.type == 9)
            o = {s.x + 3 * kGrid, s.y - kGrid / 2};
        else
            continue;
        // The comparison is strict and kGrid / 2 is 7, so the target reaches 6 pixels to each
        // side. For a gate at x 300 it covers x 324 to 336, clear of the body, which ends at 315.
        if (std::abs(p.x - o.x) < kGrid / 2 && std::abs(p.y - o.y) < kGrid / 2) return s.name;
    }
    return {};
}

}  // namespace logic
