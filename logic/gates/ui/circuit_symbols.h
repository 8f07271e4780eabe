// Drawing of the circuit box's component symbols in their modes (1 normal, 2 selected, 0 and 3
// erased, 4 dotted) and of the dotted outline that follows the mouse.
#pragma once

#include "logic/gates/circuit.h"

class QPainter;

namespace logic {

void lt_circuit_draw_component(QPainter& p, const CircuitBox& box, int slot, int mode);
void lt_circuit_draw_outline(QPainter& p, int type, int x, int y);

}  // namespace logic
