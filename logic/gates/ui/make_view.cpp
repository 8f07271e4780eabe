/*
 * Turns a menu command number into a new exercise widget and hands `parent` to its constructor, so
 * that Qt's parent and child ownership can delete it. A known command allocates a fresh widget on
 * each call; open windows are not remembered here.
 */
#include "logic/gates/commands.h"
#include "logic/gates/ui/circuit_window.h"
#include "logic/gates/ui/frame.h"
#include "logic/gates/ui/views.h"

namespace logic {

QWidget* lt_make_gate_view(int command, QWidget* parent) {
    switch (command) {
        case kCmdGates:
            return new GatesView(parent);
        case kCmdXor:
            return new XorView(parent);
        case kCmdCodeConverter:
            return new CodeConverterView(parent);
        case kCmdAdder:
            return new AdderView(parent);
        case kCmdMux:
            return new MuxView(parent);
        // Two commands share one class here, as with the flip-flops below; the flag alone selects
        // the variant.
        case kCmdSimpleAlu:
            return new AluView(parent, false);
        case kCmdAlu:
            return new AluView(parent, true);
        case kCmdFlipFlops:
            return new FlipFlopView(parent, false);
        case kCmdLoadEnable:
            return new FlipFlopView(parent, true);
        case kCmdRegister:
            return new RegisterView(parent);
        case kCmdSequential:
            return new SequentialView(parent);
        case kCmdCounter:
            return new CounterView(parent);
        case kCmdCircuitBox:
            return new CircuitWindow(parent);
        default:
            return nullptr;
    }
}

}  // namespace logic
