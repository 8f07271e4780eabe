/*
 * Checks flip-flops, a 4-bit counter, a register exercise on a bus and a 3-bit sequential network.
 * For flip-flops and the counter a test sets the inputs and clock_pending, and the update
 * function, which stands for a drawing, applies the pulse. The register exercise has its own clock
 * and refresh instead. The last test runs the network and the counter in Verilog as well and
 * compares the states step by step.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "logic/gates/gates.h"
#include "tests/logic/gates/tools.h"
#include "tests/support/files.h"

namespace logic {
namespace {

// One step of a scripted run. s and r act when false; in1 and in2 are the data inputs of the kind
// under test, such as J and K. State 0 or 1 is Q, and 2 means both outputs are lit.
struct Step {
    bool s, r, in1, in2, clock;
    int state;  // after the drawing that follows
};

void run(FlipFlopKind kind, const std::vector<Step>& steps) {
    FlipFlop ff;
    ff.kind = kind;
    lt_flipflop_update(ff);  // the first drawing applies the pending clock of the creation
    int i = 0;
    for (const Step& st : steps) {
        ff.s = st.s, ff.r = st.r, ff.in1 = st.in1, ff.in2 = st.in2;
        // The flag is set here but not cleared, so the update has to use it up, or the next step
        // without a clock would pulse again.
        if (st.clock) ff.clock_pending = true;
        lt_flipflop_update(ff);
        EXPECT_EQ(ff.state, st.state) << "step " << i;
        ++i;
    }
}

// The pulse pending from the creation must not move Q away from 0, since the sequences below count
// on that start.
TEST(FlipFlops, StartWithQZero) {
    for (FlipFlopKind k : {FlipFlopKind::D, FlipFlopKind::SR, FlipFlopKind::JK, FlipFlopKind::T,
                           FlipFlopKind::GatedD, FlipFlopKind::MuxD}) {
        FlipFlop ff;
        ff.kind = k;
        lt_flipflop_update(ff);
        EXPECT_EQ(ff.state, 0);
        EXPECT_FALSE(ff.q());
        EXPECT_TRUE(ff.q_bar());
    }
}

TEST(FlipFlops, Sequences) {
    // D: set and reset together light both outputs until a clock
    run(FlipFlopKind::D, {{false, false, 1, 0, false, 2},
                          {true, true, 1, 0, false, 2},
                          {true, true, 1, 0, true, 1},
                          {true, true, 0, 0, true, 0},
                          {false, true, 0, 0, false, 1},
                          {true, false, 0, 0, false, 0}});
    // JK: J = K = 1 toggles, J = K = 0 holds; from both active a toggle gives 0
    run(FlipFlopKind::JK, {{true, true, 1, 1, true, 1},
                           {true, true, 1, 1, true, 0},
                           {true, true, 0, 0, true, 0},
                           {true, true, 1, 0, true, 1},
                           {true, true, 0, 1, true, 0},
                           {false, false, 0, 0, false, 2},
                           {true, true, 1, 1, true, 0}});
    // SR: 1S = 1R = 1 ignores the clock
    run(FlipFlopKind::SR, {{true, true, 1, 0, true, 1},
                           {true, true, 1, 1, true, 1},
                           {true, true, 0, 1, true, 0},
                           {true, true, 1, 1, true, 0}});
    // T toggles with in1 = 1 and holds with in1 = 0, so three pulses give 1, 1, 0.
    run(FlipFlopKind::T,
        {{true, true, 1, 0, true, 1}, {true, true, 0, 0, true, 1}, {true, true, 1, 0, true, 0}});
}

// S keeps the state at 1 while a pulse arrives with data 0. For D that pulse is gone and the
// release leaves 1; for GatedD and MuxD it takes effect at the release and loads the 0.
TEST(FlipFlops, PulseDuringSetIsLostOnlyWithoutLoadEnable) {
    // a clock while S = 0, then S released
    for (auto [kind, after] : {std::pair{FlipFlopKind::D, 1}, std::pair{FlipFlopKind::GatedD, 0},
                               std::pair{FlipFlopKind::MuxD, 0}}) {
        FlipFlop ff;
        ff.kind = kind;
        lt_flipflop_update(ff);
        ff.in1 = false;
        ff.in2 = true;  // G1 / LD
        ff.s = false;
        ff.clock_pending = true;
        lt_flipflop_update(ff);
        EXPECT_EQ(ff.state, 1);
        ff.s = true;
        lt_flipflop_update(ff);
        EXPECT_EQ(ff.state, after) << static_cast<int>(kind);
    }
    // G1 = 0 keeps the state
    FlipFlop g;
    g.kind = FlipFlopKind::GatedD;
    lt_flipflop_update(g);
    // The data differs from the state 0, so a load that ignored G1 would show.
    g.in1 = true;
    g.clock_pending = true;
    lt_flipflop_update(g);
    EXPECT_EQ(g.state, 0);
}

TEST(Counter, ClockRules) {
    Counter c;
    auto clock = [&] {
        c.clock_pending = true;
        lt_counter_update(c);
        return c.state;
    };
    EXPECT_EQ(clock(), 1);
    c.state = 14;
    EXPECT_EQ(clock(), 15);
    EXPECT_TRUE(c.carry());
    c.g3 = false;
    EXPECT_FALSE(c.carry());  // follows G3 without a clock
    c.g3 = true;
    // With G4 off the pulse leaves 15 alone; with G4 on again the next one wraps to 0.
    c.g4 = false;
    EXPECT_EQ(clock(), 15);
    c.g4 = true;
    EXPECT_EQ(clock(), 0);
    c.mode = false;
    c.data = 0b1010;
    EXPECT_EQ(clock(), 10);
    // mode is still off and data still 10, so the 0 shows that reset goes before loading.
    c.reset = false;
    EXPECT_EQ(clock(), 0);
    lt_counter_update(c);  // a drawing without a clock changes nothing
    EXPECT_EQ(c.state, 0);
}

// Data runs from source to reg to display: clock loads the register when ld is on, and refresh
// passes its output to the display. A module with oe off puts out 0xFF whatever it stores.
TEST(RegisterExercise, ModulesFollowLdAndOe) {
    RegisterExercise ex;
    ex.reg.ld = true;
    ex.clock();  // source OE clear: the undriven bus
    EXPECT_EQ(lt_module_read_bits(ex.reg), 0xFF);
    ex.refresh();
    EXPECT_EQ(lt_module_read_bits(ex.display), 0xFF);  // register OE clear
    lt_module_show_bits(ex.source, 0x5A);
    ex.source.oe = true;
    ex.clock();
    EXPECT_EQ(lt_module_read_bits(ex.reg), 0x5A);
    ex.reg.oe = true;
    ex.refresh();
    EXPECT_EQ(lt_module_read_bits(ex.display), 0x5A);
    // The source still drives the bus, now with 0x01, so only ld being off can keep 0x5A in the
    // register.
    ex.reg.ld = false;
    lt_module_show_bits(ex.source, 0x01);
    ex.clock();
    EXPECT_EQ(lt_module_read_bits(ex.reg), 0x5A);
}

TEST(RegisterExercise, BitFieldTexts) {
    BinaryModule m;
    // The first field is the highest bit, and just the exact text 1 counts as a one. Fields 0 and
    // 6 qualify, which gives 0x80 + 0x02 = 0x82.
    m.fields = {"1", "1 ", "11", "0", "", "x", "1", "0"};
    EXPECT_EQ(lt_module_read_bits(m), 0x82);
    m.oe = false;
    m.value = 0x33;
    EXPECT_EQ(lt_module_output(m), 0xFF);
    EXPECT_EQ(m.value, 0x33);  // the stored value stays
    RegisterExercise ex;
    // An emptied field does not count as a change until a digit is put in.
    ex.source.fields[3] = "";
    EXPECT_FALSE(ex.field_changed());
    ex.source.fields[3] = "0";
    EXPECT_TRUE(ex.field_changed());
}

TEST(Sequential, RuleMatchesTheDrawnGates) {
    for (int s = 0; s < 8; ++s) EXPECT_EQ(lt_sequential_step(s), lt_sequential_gates_step(s)) << s;
    // 7 and 0 are passed once; after 6 comes 1, so the network stays in a cycle of six states, and
    // nine steps are enough to see it close.
    std::vector<int> seq{7};
    for (int i = 0; i < 9; ++i) seq.push_back(lt_sequential_step(seq.back()));
    EXPECT_EQ(seq, (std::vector<int>{7, 0, 1, 2, 3, 4, 5, 6, 1, 2}));
}

// The same networks described in Verilog and simulated by iverilog.
constexpr const char* kNetworks = R"(
module jk(input clk, input s_n, input j, input k, output reg q);
  always @(posedge clk or negedge s_n)
    if (!s_n) q <= 1'b1;
    else case ({j, k})
      2'b10: q <= 1'b1;
      2'b01: q <= 1'b0;
      2'b11: q <= ~q;
      default: q <= q;
    endcase
endmodule

module seqnet(input clk, input set_n, output q0, output q1, output q2);
  wire k1 = ~(~q0 & ~q2);
  jk f0(clk, set_n, 1'b1, 1'b1, q0);
  jk f1(clk, set_n, q0, k1, q1);
  jk f2(clk, set_n, q0 & q1, q1, q2);
endmodule

module ctr4(input clk, input clr_n, input m, input g3, input g4, input [3:0] d,
            output reg [3:0] q, output carry);
  always @(posedge clk)
    if (!clr_n) q <= 4'd0;
    else if (!m) q <= d;
    else if (g3 & g4) q <= q + 4'd1;
  assign carry = g3 & (q == 4'd15);
endmodule

module top;
  reg clk = 0, set_n = 1;
  wire q0, q1, q2;
  seqnet n(clk, set_n, q0, q1, q2);
  reg clr_n = 1, m = 1, g3 = 1, g4 = 1;
  reg [3:0] d = 4'd0;
  wire [3:0] q;
  wire carry;
  ctr4 c(clk, clr_n, m, g3, g4, d, q, carry);
  integer i;
  task pulse; begin #1 clk = 1; #1 clk = 0; end endtask
  initial begin
    set_n = 0; clr_n = 0; pulse; set_n = 1; clr_n = 1;
    $display("S %0d", {q2, q1, q0});
    for (i = 0; i < 12; i = i + 1) begin pulse; $display("S %0d", {q2, q1, q0}); end
    // counter from a clear: count 18 steps, hold, load, clear
    clr_n = 0; pulse; clr_n = 1;
    for (i = 0; i < 18; i = i + 1) begin pulse; #1 $display("C %0d %0d", q, carry); end
    g4 = 0; pulse; #1 $display("C %0d %0d", q, carry);
    g4 = 1; m = 0; d = 4'd9; pulse; #1 $display("C %0d %0d", q, carry);
    m = 1; clr_n = 0; pulse; #1 $display("C %0d %0d", q, carry);
    clr_n = 1; d = 4'd15; m = 0; pulse; #1 $display("C %0d %0d", q, carry);
    g3 = 0; #1 $display("C %0d %0d", q, carry);
    $finish;
  end
endmodule
)";

// Worked step from 6 = 110 in the Verilog network: q0 toggles to 1, q1 has J = 0 and K = 1 and
// clears, q2 has J = 0 and K = 1 and clears, which gives 1.
TEST(Sequential, NetworkAndCounterAgreeWithIverilog) {
    LOGIC_REQUIRE_TOOL("iverilog");
    LOGIC_REQUIRE_TOOL("vvp");
    auto out = testing::simulate_verilog("networks", kNetworks);
    ASSERT_TRUE(out);

    std::vector<int> want_states;
    std::vector<std::pair<int, int>> want_counter;
    std::istringstream in(*out);
    std::string tag;
    // Lines with another tag are dropped whole, so that words in the simulator's own notices are
    // not read as results.
    while (in >> tag) {
        if (tag == "S") {
            int s;
            in >> s;
            want_states.push_back(s);
        } else if (tag == "C") {
            int q, c;
            in >> q >> c;
            want_counter.emplace_back(q, c);
        } else {
            std::string rest;
            std::getline(in, rest);
        }
    }
    // One state comes from the set pulse, which forces all three bits to 1 and so gives the 7
    // below, and twelve come from the loop.
    ASSERT_EQ(want_states.size(), 13u);
    std::vector<int> ours{7};
    for (int i = 0; i < 12; ++i) ours.push_back(lt_sequential_step(ours.back()));
    EXPECT_EQ(ours, want_states);

    // The Verilog counter is cleared before its first printed line; a new Counter already stands
    // at 0 and needs no such pulse.
    Counter c;
    std::vector<std::pair<int, int>> got;
    auto clock = [&] {
        c.clock_pending = true;
        lt_counter_update(c);
        got.emplace_back(c.state, c.carry() ? 1 : 0);
    };
    // Eighteen pulses run through 1 to 15 and then 0, 1, 2, so the hold after them is checked at
    // 2.
    for (int i = 0; i < 18; ++i) clock();
    c.g4 = false;
    clock();
    c.g4 = true, c.mode = false, c.data = 9;
    clock();
    c.mode = true, c.reset = false;
    clock();
    c.reset = true, c.data = 15, c.mode = false;
    clock();
    // The carry must drop without a pulse, so this pair is recorded directly: state 15 with carry
    // 0.
    c.g3 = false;
    got.emplace_back(c.state, c.carry() ? 1 : 0);
    EXPECT_EQ(got, want_counter);
}

}  // namespace
}  // namespace logic
