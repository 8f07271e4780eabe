// The TUVA machine-state image: the undo snapshot of Previous, and the .tvstate file that
// holds the same 262 bytes (PC, SP, X, CC, A, B, then addresses 0x00-0xFF).
//
// Memory is read and written through the bus's peek and poke, so taking, restoring, saving or
// loading a state never reaches a device and never trips break-on-IO: the port addresses hold
// 0xFF in an image and are skipped on restore.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tuva/bus.h"
#include "tuva/cpu.h"
#include "util/sink.h"

namespace tuva {

inline constexpr int kStateSize = 262;

class TuvaStateImage {
  public:
    void tuva_snapshot_take(const Cpu& cpu, const Bus& bus);
    // Registers through tuva_set_reg (CC keeps its low four bits), then memory; not valid.
    void tuva_snapshot_restore(Cpu& cpu, Bus& bus);
    void tuva_snapshot_invalidate() { valid_ = false; }
    bool tuva_snapshot_valid() const { return valid_; }
    // The Previous button is enabled exactly when the image is valid.
    bool tuva_previous_button_update() const { return valid_; }
    // Run, Run Fast and Step: take the snapshot first. Previous: restore it, once.
    void tuva_snapshot_before_run(const Cpu& cpu, const Bus& bus) { tuva_snapshot_take(cpu, bus); }
    void tuva_snapshot_undo(Cpu& cpu, Bus& bus) {
        if (valid_) tuva_snapshot_restore(cpu, bus);
    }

    // Writes the 262 bytes; false on a write error.
    bool tuva_state_write(FILE* f) const;
    // Reads exactly 262 bytes; a shorter or longer stream leaves the image as it was and
    // returns false.
    bool tuva_state_read(FILE* f);

    // Save state: the machine into `path` (written whole or not at all); the undo step is
    // kept. "File '%s' cannot be created" on failure.
    bool tuva_state_save(const std::string& path, const Cpu& cpu, const Bus& bus,
                         kit::MessageSink& out);
    // Load state: "Cannot open file '%s'", or a message for a file that is not 262 bytes
    // (nothing is loaded then).
    bool tuva_state_load(const std::string& path, Cpu& cpu, Bus& bus, kit::MessageSink& out);

    const uint8_t* bytes() const { return image_; }

  private:
    uint8_t image_[kStateSize] = {};
    bool valid_ = false;
};

}  // namespace tuva
