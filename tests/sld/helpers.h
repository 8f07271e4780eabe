// Test doubles for the debugger: a host that records what it is told and a scripted target, a
// tiny CPU over 64 KB that knows NOP, BRA, BSR, JSR, RTS, PSHA, PULA and LEAS.
#pragma once

#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "sld/target.h"
#include "tests/support/temp_dir.h"

namespace sldtest {

// Text meant to be compared whole is appended, so output, warnings, errors and boxes keep the
// order of the calls, while status and posted keep only the last value. Questions and message
// boxes share boxes. Nothing here clears them, so a test that reads twice sees both runs unless it
// clears a string itself.
struct RecordingHost : sld::Host {
    std::string output, status, warnings, errors, boxes;
    bool answer = false;
    std::string start_dir = "/start";
    int posted = 0;
    void ide_output_print(const std::string& t) override { output += t; }
    void ide_status_text(const std::string& t) override { status = t; }
    bool ide_ask_yes_no(const std::string& q) override {
        boxes += q + "\n";
        return answer;
    }
    void ide_warning_box(const std::string& t) override { warnings += t + "\n"; }
    void ide_error_box(const std::string& t) override { errors += t + "\n"; }
    void ide_message_box(const std::string& t, const std::string& c) override {
        boxes += c + ": " + t + "\n";
    }
    void ide_post_command(int c) override { posted = c; }
    std::string ide_start_dir() override { return start_dir; }
};

enum : uint8_t {
    kNop = 0xA7,
    kBra = 0x20,
    kBsr = 0x07,
    kJsr = 0x16,
    kRts = 0x3D,
    kPsha = 0x36,
    kPula = 0x32,
    kLeas = 0x1B,
};

// Code, data and stack share mem, so a push can overwrite bytes that are executed later. The stack
// grows down from sp.
struct FakeTarget : sld::Target {
    std::array<uint8_t, 0x10000> mem{};
    uint16_t pc = 0, sp = 0x3F00;
    uint8_t a = 0, b = 0;
    std::set<uint32_t> bps;
    int steps = 0;
    int resets = 0;

    // With NOPs everywhere, a run through memory that no test has filled moves on one byte at a
    // time.
    FakeTarget() { mem.fill(kNop); }

    int ide_target_get_register(int i) override {
        switch (i) {
            case sld::kTargetPC:
                return pc;
            case sld::kTargetSP:
                return sp;
            case sld::kTargetA:
                return a;
            case sld::kTargetB:
                return b;
            case sld::kTargetD:
                // A is the high byte: a = 0x12 and b = 0x34 give 0x1234.
                return a << 8 | b;
            default:
                return 0;
        }
    }
    // Only PC and SP can be set this way; other registers are ignored, so tests assign a and b
    // directly.
    void ide_target_set_register(int i, int v) override {
        if (i == sld::kTargetPC) pc = static_cast<uint16_t>(v);
        if (i == sld::kTargetSP) sp = static_cast<uint16_t>(v);
    }
    // High byte first. Each address is masked by itself, so a word at 0xFFFF takes its low byte
    // from address 0.
    uint16_t word(uint32_t at) const {
        return static_cast<uint16_t>(mem[at & 0xFFFF] << 8 | mem[(at + 1) & 0xFFFF]);
    }
    void ide_target_step() override {
        ++steps;
        const uint8_t op = mem[pc];
        switch (op) {
            case kBra:
                // The signed offset counts from the next instruction: 0xFE at 0x4000 gives 0x4000
                // + 2 - 2, a branch to itself.
                pc = static_cast<uint16_t>(pc + 2 + static_cast<int8_t>(mem[pc + 1u]));
                break;
            case kBsr:
            case kJsr: {
                // BSR takes two bytes and JSR three; BSR then adds its offset to this return
                // address, while JSR reads an absolute one.
                const uint16_t ret = static_cast<uint16_t>(pc + (op == kBsr ? 2 : 3));
                const uint16_t to =
                    op == kBsr ? static_cast<uint16_t>(ret + static_cast<int8_t>(mem[pc + 1u]))
                               : word(pc + 1u);
                // The high byte goes to the lower address, as word() reads it back for RTS. With
                // sp at 0x3F00, return address 0x4003 leaves 0x40 at 0x3EFE and 0x03 at 0x3EFF.
                sp = static_cast<uint16_t>(sp - 2);
                mem[sp] = static_cast<uint8_t>(ret >> 8);
                mem[sp + 1u] = static_cast<uint8_t>(ret);
                pc = to;
                break;
            }
            case kRts:
                pc = word(sp);
                sp = static_cast<uint16_t>(sp + 2);
                break;
            case kPsha:
                mem[--sp] = a;
                ++pc;
                break;
            case kPula:
                a = mem[sp++];
                ++pc;
                break;
            case kLeas: {
                // The low five bits are a signed number from -16 to 15: 0x1E is 30, less 32 gives
                // -2.
                int n = mem[pc + 1u] & 0x1F;
                if (n & 0x10) n -= 0x20;
                sp = static_cast<uint16_t>(sp + n);
                pc = static_cast<uint16_t>(pc + 2);
                break;
            }
            default:
                ++pc;
                break;
        }
    }
    // Runs until a breakpoint (not checked before the first instruction), at most 100000 steps.
    void ide_target_run() override {
        // The first step is unconditional so that a run resumed on a breakpoint can leave it. The
        // loop's limit brings back a program that branches to itself.
        ide_target_step();
        for (int i = 0; i < 100000 && bps.count(pc) == 0; ++i) ide_target_step();
    }
    void ide_target_halt() override {}
    void ide_target_reset() override { ++resets; }
    // ide_target_run returns only after its loop has ended, so no caller can find the target
    // running.
    int ide_target_is_running() const override { return 0; }
    int ide_target_load(const char*) override { return 1; }
    int ide_target_reload() override { return 1; }
    // The breakpoint lives in bps alone; mem is not patched, so reads still show the program's own
    // byte, which is also the return value.
    int ide_target_set_breakpoint(uint32_t address) override {
        bps.insert(address);
        return mem[address & 0xFFFF];
    }
    int ide_target_remove_breakpoint(uint32_t address, uint8_t) override {
        bps.erase(address);
        return 0;
    }
    void ide_target_clear_breakpoints() override { bps.clear(); }
    // Zero means success. Above 0xFFFF the result is 1 and *v stays untouched; a write there is
    // dropped.
    int ide_target_read_byte(uint32_t address, uint8_t* v) override {
        if (address > 0xFFFF) return 1;
        *v = mem[address];
        return 0;
    }
    void ide_target_write_byte(uint32_t address, uint8_t v) override {
        if (address <= 0xFFFF) mem[address] = v;
    }
    // Gives the address after the instruction without following branches or calls: a JSR at 0x4000
    // gives 0x4003. The lengths must agree with those in ide_target_step.
    uint32_t ide_target_next_insn(uint32_t address) override {
        switch (mem[address & 0xFFFF]) {
            case kBra:
            case kBsr:
            case kLeas:
                return address + 2;
            case kJsr:
                return address + 3;
            default:
                return address + 1;
        }
    }
};

using kit::testing::fresh_dir;

inline void write_file(const std::string& path, const std::string& text) {
    // Binary mode keeps "\r\n" and "\n" as the test wrote them. The temporary stream closes at the
    // end of the statement, so the file can be read right away.
    std::ofstream(path, std::ios::binary) << text;
}

// A source of n numbered lines.
inline std::string lines_text(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\n";
    return s;
}

}  // namespace sldtest
