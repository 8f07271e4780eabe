/*
 * Hit-tests six panel switches and remembers which are down, sending a command only when a switch
 * goes from up to down. sim_switch_init has to place them first, as a default switch sits at 0, 0.
 * Press and release walk the same order, and release takes no point, so it works wherever the
 * mouse has gone.
 */
#include "sld/ui/switches.h"

namespace sld {

namespace {

constexpr int kOrder[6] = {0, 1, 4, 2, 3, 5};
constexpr int kX[6] = {265, 238, 332, 127, 36, 81};
constexpr int kY[6] = {265, 265, 265, 265, 265, 90};
constexpr int kCommand[6] = {773, 783, 781, 774, 782, 787};

}  // namespace

int sim_switch_command(int index) { return index >= 0 && index < 6 ? kCommand[index] : 0; }

void sim_switch_init(PanelSwitches& s) {
    for (int i = 0; i < 6; ++i) s[static_cast<size_t>(i)] = {kX[i], kY[i], false};
}

bool sim_switch_hit(const PanelSwitch& s, int x, int y) {
    // Both ends count, so a switch at x = 265 is hit from 265 to 283.
    return x >= s.x && x <= s.x + 18 && y >= s.y && y <= s.y + 30;
}

bool sim_switch_press(PanelSwitches& s, int x, int y, const std::function<void(int)>& send) {
    for (int i : kOrder) {
        PanelSwitch& w = s[static_cast<size_t>(i)];
        if (!sim_switch_hit(w, x, y)) continue;
        if (!w.pressed) {
            w.pressed = true;
            if (send) send(kCommand[i]);
        }
        return true;
    }
    return false;
}

bool sim_switch_release(PanelSwitches& s) {
    for (int i : kOrder) {
        PanelSwitch& w = s[static_cast<size_t>(i)];
        if (w.pressed) {
            w.pressed = false;
            return true;
        }
    }
    return false;
}

}  // namespace sld
