// The TUVA datapath at register-transfer level: ten registers on one 8-bit bus, the ALU with
// its flags, the carry-in selector (mux2), the CC-input selector (mux1) and 256 bytes of
// primary memory. Control units set the 29 signals, run lt_dp_combine and, on a clock pulse,
// lt_dp_clock.
#pragma once

#include <array>
#include <cstdint>

#include "logic/datapath/hex.h"

namespace logic::datapath {

inline constexpr const char* kSeveralDriversMessage = "Bussen drivs av flera enheter";

// One register, source or display of a datapath picture.
struct RegisterModule {
    enum Kind : uint8_t {
        kRegister = 1,
        kSource = 2,
        kDisplay = 3,
        kIncRegister = 4,
        kIncDecRegister = 5,
        kFlagRegister = 6
    };
    int x = 0, y = 0;  // origin in pixels, set by the view
    uint8_t busy = 0;
    uint8_t kind = kRegister;
    char oe_label[5] = {};
    char ld_label[5] = {};
    char name[10] = {};
    uint8_t value = 0;
    uint8_t ld = 0, oe = 0, inc = 0, dec = 0;

    void set_labels(uint8_t k, const char* oe_text, const char* ld_text, const char* name_text);
};

// Registers of the TUVA datapath, in the order of the record.
enum Reg : int { kA, kB, kT, kR, kCC, kI, kX, kS, kPC, kMA, kRegCount };

// The 29 control signals, in the order of the control equations.
enum Signal : int {
    kLDA,
    kLDB,
    kLDT,
    kLDR,
    kLDX,
    kLDCC,
    kLDS,
    kLDPC,
    kLDMA,
    kLDI,
    kOEA,
    kOEB,
    kOER,
    kOEX,
    kOECC,
    kOES,
    kOEPC,
    kMR,
    kMW,
    kG2,
    kG1,
    kG0,
    kSInc,
    kSDec,
    kPCInc,
    kF3,
    kF2,
    kF1,
    kF0,
    kSignalCount
};
const char* lt_signal_name(Signal s);

// Requests of the memory view's scroll bar.
enum ScrollRequest : int {
    kLineUp = 0,
    kLineDown = 1,
    kPageUp = 2,
    kPageDown = 3,
    kThumbPosition = 4,
    kThumbTrack = 5,
    kTop = 6,
    kBottom = 7,
};

struct DatapathState {
    DatapathState();

    uint8_t bus = 0;
    std::array<RegisterModule, kRegCount> reg;
    struct Alu {
        uint8_t operand_a = 0, operand_b = 0, result = 0;
        uint8_t f = 0;      // f3..f0 = 8 4 2 1
        uint8_t flags = 0;  // N 8, Z 4, V 2, C 1
        uint8_t cin = 0;
    } alu;
    struct Mux1 {
        uint8_t cc_input = 0;
        uint8_t g2 = 0;
    } mux1;
    struct Mux2 {
        uint8_t g1 = 0, g0 = 0;
    } mux2;
    struct Memory {
        uint8_t mw = 0, mr = 0;
        uint8_t view_address = 0;
        std::array<uint8_t, 256> cells{};
        int typed_over = -1;  // the byte the shown cell held before the typing in it began
    } mem;
    // Bus conflicts (the warning box).
    MessageFn warning;

    // A signal as the control units see it; a function bit reads 0 or 1.
    int signal(Signal s) const;
    void set_signal(Signal s, int value);
    void clear_signals();
};

// bus = the OR of the enabled drivers (OEA OEB OER OEX OES OEPC OECC MR), 0xFF when none;
// more than one driver warns.
void lt_dp_resolve_bus(DatapathState& d);
// Bus, operands, carry-in, ALU, flags and the CC input.
void lt_dp_combine(DatapathState& d);
// The clock edge with the values of the last combinational step. True when MW wrote the cell
// that the memory field shows.
bool lt_dp_clock(DatapathState& d);
// A B T R I X S PC MA CC = 0; everything else stays.
void lt_dp_reset_registers(DatapathState& d);
// The position a scroll request moves a memory view at `at` to (limited to 0..255), or -1
// for a request that is none of ScrollRequest.
int lt_scroll_target(int at, int request, int position);
// Moves view_address; true when the request was one of ScrollRequest.
bool lt_dp_scroll_memory(DatapathState& d, int request, int position);
// The text of the memory field after a keystroke. A hexadecimal text writes its byte into the
// cell shown (two digits end the typing); any other text, with lt_get_hex_byte's message, puts
// back the byte the cell held before the typing began and returns false.
bool lt_dp_type_memory(DatapathState& d, std::string_view text, const MessageFn* report);

}  // namespace logic::datapath
