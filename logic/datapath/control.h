// The hard-wired TUVA control unit: one Boolean equation per control signal over the CC flags,
// the CTR4 state counter and the op code in I; Refresh evaluates them, Clock steps the machine.
// Its .hwt state file holds the 30 equations and the primary memory.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "logic/datapath/exercises.h"
#include "logic/datapath/state.h"

namespace logic::datapath {

inline constexpr const char* kSyntaxMessage = "Felaktig syntax";
inline constexpr const char* kMissingOperandMessage = "Operand saknas";
inline constexpr int kEquationMax = 511;

// What an equation can test.
struct EquationInputs {
    uint8_t cc = 0;     // N 8, Z 4, V 2, C 1
    uint8_t state = 0;  // the state counter, 0..15
    uint8_t opcode = 0;
};

// The scanner and evaluator of one equation text:
//   "!" before an operand or group, then "*" and "X" from left to right, then "+";
//   operands 1 0 N Z V C Qh Ihh and "(" ... ")".
class EquationScanner {
  public:
    // 0 or 1; 2 when an error was reported (only the first, through `error`).
    int lt_eq_value(std::string_view text, const EquationInputs& in, const MessageFn& error);

  private:
    enum Kind { kEnd, kAnd, kXor, kOr, kNot, kOpen, kClose, kOperand, kBad };
    struct Token {
        Kind kind;
        int value;
    };
    void lt_eq_begin(std::string_view text);
    Token lt_eq_next_token();
    int lt_eq_evaluate(int v, bool operand_expected);
    void skip_rest_of_group();
    void fail(const char* message);

    char text_[kEquationMax + 1] = {};
    int length_ = 0;
    int pos_ = 0;
    int open_ = 0;
    int errors_ = 0;
    EquationInputs in_;
    const MessageFn* error_ = nullptr;
};

class HardwiredUnit {
  public:
    static constexpr int kEquations = 30;
    static constexpr int kNF = 29;  // index of the NF equation

    HardwiredUnit();

    // The 30 equations into the signals, then the combinational step. 0, or 1 when an
    // equation failed (`failed()` names it; the signals from it on keep their values).
    int lt_hw_evaluate_equations();
    void clock();
    void refresh();
    void toggle_reset();
    // Typing into an equation field (cut at 511 characters) or the memory field.
    void set_equation(int index, std::string_view text);
    void set_memory_text(std::string_view text);
    bool scroll_memory(int request, int position);
    // After "Läs in tillstånd" (read or not): state 0 and a new evaluation.
    void after_load();

    const std::string& equation(int i) const { return equations_[i]; }
    int failed() const { return failed_; }
    uint8_t state_counter() const { return state_counter_; }
    uint8_t reset() const { return reset_; }
    uint8_t nf() const { return nf_; }
    bool refresh_enabled() const { return refresh_enabled_; }
    bool clock_enabled() const { return clock_enabled_; }
    // The value an equation last gave to its signal.
    int signal_value(int index) const;
    const DatapathState& datapath() const { return dp_; }
    DatapathState& datapath() { return dp_; }
    // Replaces equations and memory (a state file); no edit.
    void load(const std::array<std::string, kEquations>& equations, const uint8_t* memory);

    bool modified = false;
    Prompts prompts;

  private:
    void buttons_after(bool ok);

    DatapathState dp_;
    uint8_t state_counter_ = 0;
    uint8_t reset_ = 0;
    uint8_t nf_ = 0;
    int failed_ = -1;
    bool refresh_enabled_ = true;
    bool clock_enabled_ = false;
    std::array<std::string, kEquations> equations_;
    EquationScanner scanner_;
};

// The signal of equation 0..28 (29 is NF).
inline Signal lt_equation_signal(int index) { return static_cast<Signal>(index); }
const char* lt_equation_name(int index);

// .hwt: 30 equation lines, then the memory line without a newline.
std::string lt_hw_write_state(const HardwiredUnit& hw);
// Checked reader: 0, or the number of the bad line (from 1); nothing changes then.
int lt_hw_read_state(HardwiredUnit& hw, std::string_view text);

}  // namespace logic::datapath
