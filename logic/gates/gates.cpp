/*
 * Computes the logic behind the exercises: gates, XOR networks, code conversion, flip-flops,
 * counters and 8-bit modules. The combinational functions depend on their arguments alone.
 * Flip-flops and counters keep their state in a struct, where a clock pulse waits as clock_pending
 * until the update function consumes it. The register exercise moves a byte from source to
 * register on clock and from register to display on refresh.
 */
#include "logic/gates/gates.h"

namespace logic {

// Inputs a gate does not have are ignored: Not looks only at t1, and t3 counts only for Nand3.
bool lt_gate_output(Gate g, bool t1, bool t2, bool t3) {
    switch (g) {
        case Gate::Not:
            return !t1;
        case Gate::And:
            return t1 && t2;
        case Gate::Nand:
            return !(t1 && t2);
        case Gate::Nand3:
            return !(t1 && t2 && t3);
        case Gate::Or:
            return t1 || t2;
        case Gate::Xor:
            return t1 != t2;
        case Gate::Nor:
            return !(t1 || t2);
    }
    return false;
}

XorUpperInputs lt_xor_upper_inputs(bool y, bool x) {
    XorUpperInputs in;
    if (!y && !x) in.and1 = {true, true}, in.nor[0] = true;
    if (y && x) in.and2 = {true, true}, in.nor[1] = true;
    return in;
}

XorLowerInputs lt_xor_lower_inputs(bool y, bool x) {
    XorLowerInputs in;
    // The values match an XOR built from four NAND gates. With m = !(y && x), upper is {y, m},
    // lower is {m, x} and out holds the outputs of those two. For y = 0, x = 1, lower is {1, 1},
    // so out becomes {1, 0} and the last gate gives 1.
    in.upper = in.lower = in.out = {true, true};
    if (!y && !x) in.lower[1] = false, in.upper[0] = false;
    if (!y && x) in.upper[0] = false, in.out[1] = false;
    if (y && !x) in.out[0] = false, in.lower[1] = false;
    if (y && x) in.lower[0] = false, in.upper[1] = false;
    return in;
}

CodeWord lt_code_convert(int n) {
    // input code of each digit 0..9
    static constexpr int kCode[10] = {2, 6, 7, 5, 4, 12, 13, 15, 14, 10};
    for (int d = 0; d < 10; ++d)
        if (kCode[d] == n) return {d, d};
    return {14, 10};
}

std::uint8_t lt_segments(int digit) {
    static constexpr std::uint8_t kMask[11] = {
        0b1110111,  // 0: all but the middle
        0b0100100,  // 1
        0b1011101,  // 2
        0b1101101,  // 3
        0b0101110,  // 4
        0b1101011,  // 5
        0b1111011,  // 6: all but upper right
        0b0100101,  // 7
        0b1111111,  // 8
        0b1101111,  // 9: all but lower left
        0b1011011,  // E
    };
    // Anything outside 0 to 9, negative values included, selects the last row and shows E.
    return kMask[digit >= 0 && digit < 10 ? digit : 10];
}

AddSub lt_addsub(int x, int y, bool sub) {
    // Subtraction inverts y and lets sub supply the added 1 of the two's complement. For 7 - 5, q
    // is 10 and 7 + 10 + 1 = 18, whose low four bits are 2.
    int q = (y ^ (sub ? 15 : 0)) & 15;
    return {q, lt_adder(x, q, sub)};
}

void lt_flipflop_update(FlipFlop& ff) {
    bool gated = ff.kind == FlipFlopKind::GatedD || ff.kind == FlipFlopKind::MuxD;
    if (!ff.s || !ff.r) {
        // s and r act when low and take priority over the clock. Both low gives the special state
        // 2, which remains after release until a set, a reset or an effective clock pulse replaces
        // it.
        ff.state = !ff.s && !ff.r ? 2 : !ff.s ? 1 : 0;
        // a pulse given while set or reset acts is lost, except on the load-enable flip-flops
        if (!gated) ff.clock_pending = false;
        return;
    }
    if (!ff.clock_pending) return;
    ff.clock_pending = false;
    auto toggle = [&] { ff.state = ff.state == 0 ? 1 : 0; };
    switch (ff.kind) {
        case FlipFlopKind::D:
            ff.state = ff.in1 ? 1 : 0;
            break;
        case FlipFlopKind::SR:
            if (!ff.in1 && ff.in2)
                ff.state = 0;
            else if (ff.in1 && !ff.in2)
                ff.state = 1;
            break;
        case FlipFlopKind::JK:
            if (ff.in1 && ff.in2)
                toggle();
            else if (ff.in1)
                ff.state = 1;
            else if (ff.in2)
                ff.state = 0;
            break;
        case FlipFlopKind::T:
            if (ff.in1) toggle();
            break;
        case FlipFlopKind::GatedD:
        case FlipFlopKind::MuxD:
            // in2 is the enable; when it is low the pulse is still used up, but the state holds.
            if (ff.in2) ff.state = ff.in1 ? 1 : 0;
            break;
    }
}

int lt_sequential_gates_step(int state) {
    bool q0 = state & 1, q1 = state & 2, q2 = state & 4;
    auto jk = [](bool q, bool j, bool k) { return j && k ? !q : j ? true : k ? false : q; };
    // All next values are computed from the old bits, as the flip-flops switch together. From 0
    // the states run 1, 2, 3, 4, 5, 6 and then 1 again; 7 leads to 0.
    bool n0 = jk(q0, true, true);
    bool n1 = jk(q1, q0, !(!q0 && !q2));
    bool n2 = jk(q2, q0 && q1, q1);
    return (n0 ? 1 : 0) | (n1 ? 2 : 0) | (n2 ? 4 : 0);
}

void lt_counter_update(Counter& c) {
    // Everything waits for a clock pulse, even reset. A low reset wins over loading, which happens
    // when mode is low, and loading wins over counting; 15 counts on to 0.
    if (c.clock_pending) {
        if (!c.reset)
            c.state = 0;
        else if (!c.mode)
            c.state = c.data & 15;
        else if (c.g3 && c.g4)
            c.state = (c.state + 1) & 15;
    }
    c.clock_pending = false;
}

std::uint8_t lt_module_read_bits(BinaryModule& m) {
    std::uint8_t v = 0;
    // Field 0 is the highest bit, and any text other than "1" counts as 0. The result is also
    // stored in value, which field_changed uses to restore the fields.
    for (int i = 0; i < 8; ++i)
        if (m.fields[i].substr(0, 31) == "1") v |= static_cast<std::uint8_t>(0x80u >> i);
    m.value = v;
    return v;
}

std::uint8_t lt_module_output(BinaryModule& m) { return m.oe ? lt_module_read_bits(m) : 0xFF; }

void lt_module_show_bits(BinaryModule& m, std::uint8_t v) {
    for (int i = 0; i < 8; ++i) m.fields[i] = (v & (0x80u >> i)) ? "1" : "0";
}

void lt_module_load_bits(BinaryModule& m, std::uint8_t v) {
    if (m.ld) lt_module_show_bits(m, v);
}

RegisterExercise::RegisterExercise() {
    source.has_oe = true;
    reg.has_ld = reg.has_oe = true;
}

bool RegisterExercise::field_changed() {
    for (BinaryModule* m : {&source, &reg, &display})
        for (const std::string& f : m->fields)
            if (f.empty() || (f[0] != '0' && f[0] != '1')) {
                // One bad field rolls back all three modules to their stored values, through
                // lt_module_load_bits and so only where ld is set.
                lt_module_load_bits(reg, reg.value);
                lt_module_load_bits(source, source.value);
                lt_module_load_bits(display, display.value);
                return false;
            }
    return true;
}

void RegisterExercise::clock() {
    // With the source's oe off, 0xFF is what reaches the register. The display does not change
    // until refresh is called.
    std::uint8_t v = lt_module_output(source);
    lt_module_load_bits(reg, v);
}

void RegisterExercise::refresh() {
    lt_module_show_bits(display, reg.oe ? lt_module_read_bits(reg) : 0xFF);
}

}  // namespace logic
