/*
 * Turns equation texts into control signals and steps a datapath with them. HardwiredUnit hands
 * each text to one shared EquationScanner together with the flags, state counter and op code,
 * stores the values as signals and lets lt_dp_combine() settle the datapath. A clock pulse first
 * applies the settled signals, then moves the counter and evaluates again for the new state. Edits
 * turn Clock off until a refresh succeeds. After load(), after_load() has to run before the
 * signals match the new equations.
 */
#include "logic/datapath/control.h"

#include <cstring>

namespace logic::datapath {

// ---- equations ----

void EquationScanner::lt_eq_begin(std::string_view text) {
    // Longer text is cut, which leaves room for the closing 0 in the buffer of kEquationMax + 1
    // bytes.
    length_ = static_cast<int>(text.size() < kEquationMax ? text.size() : kEquationMax);
    std::memcpy(text_, text.data(), static_cast<size_t>(length_));
    text_[length_] = 0;
    pos_ = 0;
    open_ = 0;
    errors_ = 0;
}

// The count matters beyond the message: a nonzero errors_ stops the evaluation loops and makes
// lt_eq_value() return 2.
void EquationScanner::fail(const char* message) {
    if (errors_++ == 0 && error_ && *error_) (*error_)(message);
}

EquationScanner::Token EquationScanner::lt_eq_next_token() {
    while (pos_ < length_ && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    if (pos_ >= length_) return {kEnd, 0};
    const char c = text_[pos_++];
    switch (c) {
        case '1':
            return {kOperand, 1};
        case '0':
            return {kOperand, 0};
        case 'N':
            return {kOperand, (in_.cc & 8) ? 1 : 0};
        case 'Z':
            return {kOperand, (in_.cc & 4) ? 1 : 0};
        case 'V':
            return {kOperand, (in_.cc & 2) ? 1 : 0};
        case 'C':
            return {kOperand, (in_.cc & 1) ? 1 : 0};
        case '*':
            return {kAnd, 0};
        case 'X':
            return {kXor, 0};
        case '+':
            return {kOr, 0};
        case '!':
            return {kNot, 0};
        case '(':
            return {kOpen, 0};
        case ')':
            return {kClose, 0};
        case 'Q': {
            const int d = pos_ < length_ ? lt_hex_digit(text_[pos_]) : -1;
            if (d < 0) return {kBad, 0};
            ++pos_;
            return {kOperand, in_.state == d ? 1 : 0};
        }
        case 'I': {
            // Both digits are checked before pos_ moves; "I3A" compares the op code with 3 << 4 |
            // 10 = 0x3A.
            const int hi = pos_ < length_ ? lt_hex_digit(text_[pos_]) : -1;
            const int lo = pos_ + 1 < length_ ? lt_hex_digit(text_[pos_ + 1]) : -1;
            if (hi < 0 || lo < 0) return {kBad, 0};
            pos_ += 2;
            return {kOperand, in_.opcode == (hi << 4 | lo) ? 1 : 0};
        }
        default:
            return {kBad, 0};
    }
}

// After a "+" whose left side is 1: on to the ")" of the current group, or to the end.
void EquationScanner::skip_rest_of_group() {
    if (open_ == 0) {
        pos_ = length_;
        return;
    }
    // Counts groups opened inside the skipped part, so in "(1+(0)*1)" the first ")" is passed
    // over. The scan stops on the last ")" without consuming it, because the kClose case must
    // still read it to lower open_.
    int depth = 0;
    for (int i = pos_; i < length_; ++i) {
        if (text_[i] == '(') {
            ++depth;
        } else if (text_[i] == ')') {
            if (depth == 0) {
                pos_ = i;
                return;
            }
            --depth;
        }
    }
    pos_ = length_;
}

// term: reads one token and applies it to the value so far, v.
int EquationScanner::lt_eq_evaluate(int v, bool operand_expected) {
    // One call handles one step, not the whole text; callers loop with the returned value as the
    // new left side. With operand_expected set, an operand is returned alone, so "*", "X" and "!"
    // bind just the next operand or group. Otherwise the operand becomes the left side and the
    // next token is applied to it.
    const Token t = lt_eq_next_token();
    switch (t.kind) {
        case kEnd:
            if (operand_expected) fail(kMissingOperandMessage);
            return v;
        case kAnd: {
            const int w = lt_eq_evaluate(v, true);
            return v && w ? 1 : 0;
        }
        case kXor: {
            const int w = lt_eq_evaluate(v, true);
            return (v != 0) != (w != 0) ? 1 : 0;
        }
        case kOr:
            // A left side of 1 settles the sum. With 0, the right side starts afresh: "0+1*0"
            // reads 1, then "*" gives 0.
            if (v == 1) {
                skip_rest_of_group();
                return 1;
            }
            return lt_eq_evaluate(0, false) ? 1 : 0;
        case kNot:
            return lt_eq_evaluate(0, true) == 0 ? 1 : 0;
        case kOpen: {
            // The ")" may be consumed by a nested call, as in "(0+1)", where the call for "+"
            // reads it. The loop therefore watches open_ fall below this group's depth instead of
            // looking for the token.
            const int depth = ++open_;
            int g = lt_eq_evaluate(0, true);
            while (!errors_ && pos_ < length_ && open_ >= depth) g = lt_eq_evaluate(g, false);
            return g;
        }
        case kClose:
            if (open_ == 0) {
                fail(kSyntaxMessage);
                return 0;
            }
            --open_;
            return v;
        case kOperand:
            return operand_expected ? t.value : lt_eq_evaluate(t.value, false);
        case kBad:
            break;
    }
    fail(kSyntaxMessage);
    return 0;
}

int EquationScanner::lt_eq_value(std::string_view text, const EquationInputs& in,
                                 const MessageFn& error) {
    in_ = in;
    error_ = &error;
    lt_eq_begin(text);
    // An empty text yields 0 without an error, since no operand is expected at the start.
    int v = lt_eq_evaluate(0, false);
    while (!errors_ && pos_ < length_) v = lt_eq_evaluate(v, false);
    // The callback belongs to the caller, so the pointer is kept just for the length of this call.
    error_ = nullptr;
    return errors_ ? 2 : v;
}

// ---- hard-wired unit ----

namespace {

constexpr const char* kEquationNames[HardwiredUnit::kEquations] = {
    "LDA", "LDB", "LDT", "LDR", "LDX",  "LDCC", "LDS",  "LDPC", "LDMA", "LDI",
    "OEA", "OEB", "OER", "OEX", "OECC", "OES",  "OEPC", "MR",   "MW",   "g2",
    "g1",  "g0",  "S+",  "S-",  "PC+",  "f3",   "f2",   "f1",   "f0",   "NF"};

}  // namespace

const char* lt_equation_name(int index) {
    return index >= 0 && index < HardwiredUnit::kEquations ? kEquationNames[index] : "";
}

HardwiredUnit::HardwiredUnit() {
    // The callback looks up prompts when it is called, so prompts may be filled in after
    // construction. It captures this, so the unit must stay at the same address.
    dp_.warning = [this](const std::string& text) {
        if (prompts.warning) prompts.warning(text);
    };
}

int HardwiredUnit::lt_hw_evaluate_equations() {
    // The inputs are copied once, so all equations of a pass see the same flags, state and op
    // code.
    const EquationInputs in{dp_.reg[kCC].value, state_counter_, dp_.reg[kI].value};
    failed_ = -1;
    for (int i = 0; i < kEquations; ++i) {
        const int value = scanner_.lt_eq_value(equations_[i], in, prompts.error);
        if (value == 2) {
            // The failing signal keeps its value: an error never reads as a set signal.
            failed_ = i;
            // Leaves before lt_dp_combine(): signals of earlier equations are already new, but the
            // datapath has not been settled with them.
            return 1;
        }
        // NF steers the state counter and is no datapath signal, so it must not reach
        // lt_equation_signal().
        if (i == kNF)
            nf_ = static_cast<uint8_t>(value);
        else
            dp_.set_signal(lt_equation_signal(i), value);
    }
    lt_dp_combine(dp_);
    return 0;
}

int HardwiredUnit::signal_value(int index) const {
    if (index == kNF) return nf_;
    return dp_.signal(lt_equation_signal(index));
}

void HardwiredUnit::buttons_after(bool ok) {
    // A failed evaluation keeps Clock off until Refresh succeeds.
    refresh_enabled_ = !ok;
    clock_enabled_ = ok;
}

// The datapath is clocked first because its signals belong to the state being left. Reset wins
// over NF; NF jumps to state 3; otherwise the counter wraps, (15 + 1) & 15 = 0.
void HardwiredUnit::clock() {
    if (!clock_enabled_) return;
    if (lt_dp_clock(dp_)) modified = true;  // the memory field shows the written cell
    if (reset_)
        state_counter_ = 0;
    else if (nf_)
        state_counter_ = 3;
    else
        state_counter_ = static_cast<uint8_t>((state_counter_ + 1) & 15);
    buttons_after(lt_hw_evaluate_equations() == 0);
}

// On failure the buttons stay as they are, so after an edit Clock remains off and Refresh can be
// tried again.
void HardwiredUnit::refresh() {
    if (lt_hw_evaluate_equations() == 0) buttons_after(true);
}

// Acts at the next clock pulse and stays in force until toggled back.
void HardwiredUnit::toggle_reset() { reset_ = !reset_; }

void HardwiredUnit::set_equation(int index, std::string_view text) {
    if (index < 0 || index >= kEquations) return;
    equations_[index] = std::string(text.substr(0, kEquationMax));
    refresh_enabled_ = true;
    // The signals still come from the old text, so clocking has to wait for a successful refresh.
    clock_enabled_ = false;
    modified = true;
}

void HardwiredUnit::set_memory_text(std::string_view text) {
    lt_dp_type_memory(dp_, text, &prompts.error);
    refresh_enabled_ = true;
    clock_enabled_ = false;
    modified = true;
}

bool HardwiredUnit::scroll_memory(int request, int position) {
    return lt_dp_scroll_memory(dp_, request, position);
}

void HardwiredUnit::after_load() {
    // Must precede the evaluation, because equations with Q test the counter.
    state_counter_ = 0;
    buttons_after(lt_hw_evaluate_equations() == 0);
    modified = false;
}

// Only stores the data; signals and buttons change in after_load(). The memory pointer must supply
// 256 bytes.
void HardwiredUnit::load(const std::array<std::string, kEquations>& equations,
                         const uint8_t* memory) {
    equations_ = equations;
    for (int i = 0; i < 256; ++i) dp_.mem.cells[i] = memory[i];
}

std::string lt_hw_write_state(const HardwiredUnit& hw) {
    std::string out;
    for (int i = 0; i < HardwiredUnit::kEquations; ++i) {
        out += hw.equation(i);
        out += '\n';
    }
    out += lt_memory_line(hw.datapath().mem.cells.data());
    return out;
}

// Everything is parsed into local buffers and handed over by one load() at the end, so a bad file
// leaves the unit untouched. If the third equation has no newline the result is 3; a bad memory
// line gives 31.
int lt_hw_read_state(HardwiredUnit& hw, std::string_view text) {
    std::array<std::string, HardwiredUnit::kEquations> eq;
    for (int i = 0; i < HardwiredUnit::kEquations; ++i) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) return i + 1;
        std::string_view line = text.substr(0, end);
        // Accepts files with CRLF line ends; the "\r" must go before the length check and must not
        // enter the equation.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > static_cast<size_t>(kEquationMax)) return i + 1;
        eq[i] = std::string(line);
        text.remove_prefix(end + 1);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    uint8_t memory[256];
    if (!lt_parse_memory_line(text, memory)) return HardwiredUnit::kEquations + 1;
    hw.load(eq, memory);
    return 0;
}

}  // namespace logic::datapath
