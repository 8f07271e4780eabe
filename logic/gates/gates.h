// Models of the gate-level exercises: gates, the exclusive-or circuits, the code converter,
// adders, multiplexers, flip-flops, the sequential network, the counter and the register modules.
// Plain data; the views read their controls into these and draw what they return.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace logic {

enum class Gate { Not, And, Nand, Nand3, Or, Xor, Nor };

// Output of a gate symbol from its toggles t1, t2, t3 (top to bottom).
bool lt_gate_output(Gate g, bool t1, bool t2 = false, bool t3 = false);

// Hidden toggles of the two exclusive-or circuits, [0] top input, [1] bottom input.
struct XorUpperInputs {
    std::array<bool, 2> and1{}, and2{}, nor{};
};
struct XorLowerInputs {
    std::array<bool, 2> upper{}, lower{}, out{};
};
// Upper circuit: NOR(AND(not y, not x), AND(y, x)).
XorUpperInputs lt_xor_upper_inputs(bool y, bool x);
// Lower circuit: four NANDs.
XorLowerInputs lt_xor_lower_inputs(bool y, bool x);

// Code converter: N = 8x + 4y + 2z + w in, M = 8a + 4b + 2c + d out and the digit shown (10: E).
struct CodeWord {
    int m;
    int digit;
};
CodeWord lt_code_convert(int n);

// Seven-segment masks, bit k = segment k: 0 top, 1 upper left, 2 upper right, 3 middle,
// 4 lower left, 5 lower right, 6 bottom. Digits 0..9; 10 and above give E.
std::uint8_t lt_segments(int digit);

// 4-bit adder: bits 0..3 the sum, bit 4 the carry out.
inline int lt_adder(int p, int q, bool ci) { return ((p & 15) + (q & 15) + (ci ? 1 : 0)) & 31; }

// Adder/subtractor: q = y xor SUB per bit, S = X + q + SUB.
struct AddSub {
    int q;    // the XOR outputs
    int sum;  // bits 0..3 the sum, bit 4 the carry out
};
AddSub lt_addsub(int x, int y, bool sub);

// Multiplexer: data bits (bit k = x_k), select value.
inline bool lt_mux(unsigned data, int select) { return (data >> select) & 1u; }

// Flip-flops of the "Vippor" and load-enable views. S and R are active low.
enum class FlipFlopKind { D, SR, JK, T, GatedD, MuxD };
struct FlipFlop {
    FlipFlopKind kind = FlipFlopKind::D;
    bool s = true, r = true;
    bool in1 = false;  // D, 1S, 1J, 1T, 2D
    bool in2 = false;  // 1R, 1K, G1 or LD
    bool clock_pending = true;
    int state = 0;  // 0: Q = 0, 1: Q = 1, 2: Q = Q' = 1
    bool q() const { return state != 0; }
    bool q_bar() const { return state != 1; }
};
// Applies set, reset and a pending clock; run at every drawing.
void lt_flipflop_update(FlipFlop& ff);

// Synchronous sequential network: the state after a clock pulse (7, 0, 1, ..., 6, 1, ...).
inline int lt_sequential_step(int state) { return state == 7 ? 0 : state == 6 ? 1 : state + 1; }
// The same from the gates of the drawn network (three JK flip-flops).
int lt_sequential_gates_step(int state);

// 4-bit counter CTR4. The toggles are the checked states (RESET and M active low as drawn).
struct Counter {
    int state = 0;
    bool reset = true, mode = true, g3 = true, g4 = true;
    int data = 0;  // d0 .. d3
    bool clock_pending = false;
    bool carry() const { return state == 15 && g3; }
};
// Applies a pending clock and clears it; run at every drawing.
void lt_counter_update(Counter& c);

// One module of the clocked-register exercise: eight bit fields, most significant first.
struct BinaryModule {
    std::array<std::string, 8> fields{"0", "0", "0", "0", "0", "0", "0", "0"};
    bool has_ld = false, has_oe = false;
    bool ld = false, oe = false;
    std::uint8_t value = 0;
};
// A field whose whole text is "1" is a 1 bit; stores and returns the byte.
std::uint8_t lt_module_read_bits(BinaryModule& m);
// The module's bits when its OE box is checked, else 0xFF (undriven).
std::uint8_t lt_module_output(BinaryModule& m);
// Writes the byte into the fields when the LD box is checked.
void lt_module_load_bits(BinaryModule& m, std::uint8_t v);
// Writes the byte into the fields.
void lt_module_show_bits(BinaryModule& m, std::uint8_t v);

// The clocked-register exercise: source, register and display.
struct RegisterExercise {
    BinaryModule source, reg, display;
    RegisterExercise();
    // A bit field changed: false when any field does not start with 0 or 1 (the modules are
    // then rewritten from their stored values).
    bool field_changed();
    // The register's Clk button.
    void clock();
    // Refreshes the display from the register (after every accepted command).
    void refresh();
};

}  // namespace logic
