// The six click-only switches of the C IDE's simulator panel.
#pragma once

#include <array>
#include <functional>

namespace sld {

struct PanelSwitch {
    int x = 0, y = 0;
    bool pressed = false;
};

using PanelSwitches = std::array<PanelSwitch, 6>;

// The command a switch sends when pressed (782 and 783 are no simulator commands).
int sim_switch_command(int index);
void sim_switch_init(PanelSwitches& s);
bool sim_switch_hit(const PanelSwitch& s, int x, int y);
// Button down: the first switch hit (order 0, 1, 4, 2, 3, 5) is pressed and sends its command,
// unless it is pressed already; true when a switch was hit.
bool sim_switch_press(PanelSwitches& s, int x, int y, const std::function<void(int)>& send);
// Button up: the first pressed switch is released; true when there was one.
bool sim_switch_release(PanelSwitches& s);

}  // namespace sld
