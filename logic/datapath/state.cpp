/*
 * Models a datapath of registers, one bus, an ALU and 256 bytes of memory in two phases. Control
 * signals are first written into the record; the combinational step then derives the bus, the ALU
 * result and the CC input, and the clock stores these in registers and memory. The clock does not
 * work out the bus again, so the combinational step must follow the last signal change before a
 * pulse. Scrolling and typing act on the single memory cell in view.
 */
#include "logic/datapath/state.h"

#include <cstring>

#include "logic/gates/alu.h"

namespace logic::datapath {

namespace {

// Cuts the text to size - 1 characters so that the ending zero fits; a null source gives an empty
// text. size must be at least 1, since size - 1 would wrap at 0.
void copy_cut(char* to, size_t size, const char* from) {
    size_t n = from ? std::strlen(from) : 0;
    if (n > size - 1) n = size - 1;
    if (n) std::memcpy(to, from, n);
    to[n] = 0;
}

constexpr const char* kSignalNames[kSignalCount] = {
    "LDA", "LDB", "LDT", "LDR", "LDX",  "LDCC", "LDS",  "LDPC", "LDMA", "LDI",
    "OEA", "OEB", "OER", "OEX", "OECC", "OES",  "OEPC", "MR",   "MW",   "g2",
    "g1",  "g0",  "S+",  "S-",  "PC+",  "f3",   "f2",   "f1",   "f0"};

struct RegisterLayout {
    uint8_t kind;
    const char* oe;
    const char* ld;
    const char* name;
};
constexpr RegisterLayout kLayout[kRegCount] = {
    {RegisterModule::kRegister, "OE", "LD", "A"},
    {RegisterModule::kRegister, "OE", "LD", "B"},
    {RegisterModule::kRegister, "", "LD", "T"},
    {RegisterModule::kRegister, "OE", "LD", "R"},
    {RegisterModule::kFlagRegister, "OECC", "LD", "cc"},
    {RegisterModule::kRegister, "", "LD", "I"},
    {RegisterModule::kRegister, "OE", "LD", "X"},
    {RegisterModule::kIncDecRegister, "OE", "LD", "S"},
    {RegisterModule::kIncRegister, "OE", "LD", "PC"},
    {RegisterModule::kRegister, "", "LD", "MA"},
};

// Where each signal lives in the record.
uint8_t* signal_flag(DatapathState& d, Signal s) {
    // The f signals are bits of alu.f and have no flag of their own, so they fall to the default
    // and get null, as does kSignalCount.
    switch (s) {
        case kLDA:
            return &d.reg[kA].ld;
        case kLDB:
            return &d.reg[kB].ld;
        case kLDT:
            return &d.reg[kT].ld;
        case kLDR:
            return &d.reg[kR].ld;
        case kLDX:
            return &d.reg[kX].ld;
        case kLDCC:
            return &d.reg[kCC].ld;
        case kLDS:
            return &d.reg[kS].ld;
        case kLDPC:
            return &d.reg[kPC].ld;
        case kLDMA:
            return &d.reg[kMA].ld;
        case kLDI:
            return &d.reg[kI].ld;
        case kOEA:
            return &d.reg[kA].oe;
        case kOEB:
            return &d.reg[kB].oe;
        case kOER:
            return &d.reg[kR].oe;
        case kOEX:
            return &d.reg[kX].oe;
        case kOECC:
            return &d.reg[kCC].oe;
        case kOES:
            return &d.reg[kS].oe;
        case kOEPC:
            return &d.reg[kPC].oe;
        case kMR:
            return &d.mem.mr;
        case kMW:
            return &d.mem.mw;
        case kG2:
            return &d.mux1.g2;
        case kG1:
            return &d.mux2.g1;
        case kG0:
            return &d.mux2.g0;
        case kSInc:
            return &d.reg[kS].inc;
        case kSDec:
            return &d.reg[kS].dec;
        case kPCInc:
            return &d.reg[kPC].inc;
        default:
            return nullptr;
    }
}

// kF3 gives 8 and each following signal half of that, down to 1 for kF0.
int function_bit(Signal s) { return 8 >> (s - kF3); }

}  // namespace

void RegisterModule::set_labels(uint8_t k, const char* oe_text, const char* ld_text,
                                const char* name_text) {
    kind = k;
    copy_cut(oe_label, sizeof oe_label, oe_text);
    copy_cut(ld_label, sizeof ld_label, ld_text);
    copy_cut(name, sizeof name, name_text);
}

const char* lt_signal_name(Signal s) { return s >= 0 && s < kSignalCount ? kSignalNames[s] : ""; }

DatapathState::DatapathState() {
    for (int i = 0; i < kRegCount; ++i)
        reg[i].set_labels(kLayout[i].kind, kLayout[i].oe, kLayout[i].ld, kLayout[i].name);
    // No signal reaches these two enables, so they are set once here and clear_signals() leaves
    // them on.
    reg[kT].oe = 1;
    reg[kMA].oe = 1;
}

int DatapathState::signal(Signal s) const {
    if (s >= kF3 && s <= kF0) return (alu.f & function_bit(s)) ? 1 : 0;
    // The const_cast lets reading and writing share one lookup; nothing is written through the
    // pointer here.
    const uint8_t* p = signal_flag(const_cast<DatapathState&>(*this), s);
    return p ? *p : 0;
}

void DatapathState::set_signal(Signal s, int value) {
    if (s >= kF3 && s <= kF0) {
        const int bit = function_bit(s);
        alu.f = static_cast<uint8_t>(value ? (alu.f | bit) : (alu.f & ~bit));
        return;
    }
    if (uint8_t* p = signal_flag(*this, s)) *p = static_cast<uint8_t>(value);
}

void DatapathState::clear_signals() {
    for (int s = 0; s < kSignalCount; ++s) set_signal(static_cast<Signal>(s), 0);
}

void lt_dp_resolve_bus(DatapathState& d) {
    const struct {
        uint8_t flag;
        uint8_t value;
    } drivers[] = {
        {d.reg[kA].oe, d.reg[kA].value},   {d.reg[kB].oe, d.reg[kB].value},
        {d.reg[kR].oe, d.reg[kR].value},   {d.reg[kX].oe, d.reg[kX].value},
        {d.reg[kS].oe, d.reg[kS].value},   {d.reg[kPC].oe, d.reg[kPC].value},
        {d.reg[kCC].oe, d.reg[kCC].value}, {d.mem.mr, d.mem.cells[d.reg[kMA].value]},
    };
    int count = 0;
    uint8_t value = 0;
    // Active drivers are ORed together: 0x12 and 0x41 leave 0x53 on the bus, with a warning. With
    // no driver the bus reads 0xFF.
    for (const auto& drv : drivers) {
        if (!drv.flag) continue;
        ++count;
        value |= drv.value;
    }
    if (count > 1 && d.warning) d.warning(kSeveralDriversMessage);
    d.bus = count ? value : 0xFF;
}

void lt_dp_combine(DatapathState& d) {
    // The bus comes first because it feeds ALU operand a and, when g2 is set, the CC input.
    lt_dp_resolve_bus(d);
    d.alu.operand_a = d.bus;
    d.alu.operand_b = d.reg[kT].value;
    // Carry-in: 0, 1, the C flag of CC, its inverse.
    const int carry = d.reg[kCC].value & kFlagC ? 1 : 0;
    // g1 counts 2 and g0 counts 1, so both set selects the inverse: with C at 1 the carry-in is 0.
    switch ((d.mux2.g1 ? 2 : 0) | (d.mux2.g0 ? 1 : 0)) {
        case 0:
            d.alu.cin = 0;
            break;
        case 1:
            d.alu.cin = 1;
            break;
        case 2:
            d.alu.cin = static_cast<uint8_t>(carry);
            break;
        default:
            d.alu.cin = static_cast<uint8_t>(!carry);
            break;
    }
    const AluResult r = lt_alu_compute(d.alu.f, d.alu.operand_a, d.alu.operand_b, d.alu.cin);
    d.alu.result = r.result;
    d.alu.flags = r.flags;
    d.mux1.cc_input = d.mux1.g2 ? d.bus : d.alu.flags;
}

bool lt_dp_clock(DatapathState& d) {
    d.mem.typed_over = -1;
    RegisterModule& s = d.reg[kS];
    RegisterModule& pc = d.reg[kPC];
    // Counting comes before loading, so a register with both inc and ld ends with the bus value.
    // The bytes wrap: 0xFF plus 1 gives 0.
    if (s.inc) ++s.value;
    if (s.dec) --s.value;
    if (pc.inc) ++pc.value;
    // Loads take the bus as it was before the pulse, so PC can step while its old value goes into
    // MA.
    for (Reg r : {kA, kB, kT, kX, kS, kPC, kMA, kI})
        if (d.reg[r].ld) d.reg[r].value = d.bus;
    if (d.reg[kR].ld) d.reg[kR].value = d.alu.result;
    if (d.reg[kCC].ld) d.reg[kCC].value = d.mux1.cc_input;
    // Follows a T just loaded; the ALU result stays as it was until the next combinational step.
    d.alu.operand_b = d.reg[kT].value;
    if (!d.mem.mw) return false;
    // Read after the loads, so LDMA and MW on one pulse write to the newly loaded address.
    const uint8_t ma = d.reg[kMA].value;
    d.mem.cells[ma] = d.bus;
    // True only when the cell written is the one in view, not for every memory write.
    return ma == d.mem.view_address;
}

// Only register values are cleared; memory, signals and the bus stay until something else changes
// them.
void lt_dp_reset_registers(DatapathState& d) {
    for (Reg r : {kA, kB, kT, kR, kI, kX, kS, kPC, kMA, kCC}) d.reg[r].value = 0;
}

int lt_scroll_target(int at, int request, int position) {
    switch (request) {
        case kLineUp:
            at -= 1;
            break;
        case kLineDown:
            at += 1;
            break;
        case kPageUp:
            at -= 16;
            break;
        case kPageDown:
            at += 16;
            break;
        case kThumbPosition:
        case kThumbTrack:
            at = position;
            break;
        case kTop:
            at = 0;
            break;
        case kBottom:
            at = 255;
            break;
        default:
            return -1;
    }
    // Clamping keeps every known request within 0 to 255, which leaves -1 free to mean an unknown
    // one. A page up from 5 gives -11 and ends at 0.
    return at < 0 ? 0 : (at > 255 ? 255 : at);
}

bool lt_dp_scroll_memory(DatapathState& d, int request, int position) {
    const int at = lt_scroll_target(d.mem.view_address, request, position);
    if (at < 0) return false;
    d.mem.view_address = static_cast<uint8_t>(at);
    // The saved byte belonged to the cell just left; kept, it could be restored into the wrong
    // cell.
    d.mem.typed_over = -1;
    return true;
}

bool lt_dp_type_memory(DatapathState& d, std::string_view text, const MessageFn* report) {
    uint8_t& cell = d.mem.cells[d.mem.view_address];
    // Saves the byte from before the first keystroke, with -1 meaning that no entry is pending.
    // With 3C in the cell, "A" saves 3C and stores A0; "AG" then puts 3C back, while "A5" stores
    // A5 and ends the entry.
    if (d.mem.typed_over < 0) d.mem.typed_over = cell;
    uint8_t byte = 0;
    if (lt_get_hex_byte(text, &byte, report) < 0) {
        cell = static_cast<uint8_t>(d.mem.typed_over);
        d.mem.typed_over = -1;
        return false;
    }
    cell = byte;
    if (text.size() >= 2) d.mem.typed_over = -1;
    return true;
}

}  // namespace logic::datapath
