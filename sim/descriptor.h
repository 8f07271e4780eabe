// Target descriptor files (.hc12sim): the attached devices, the peripheral each serves, the
// "Emulate VU12" and "Preload MONI12" switches, the derivative, the oscillator and the pace of
// Run Fast, as ":key:value:..." lines. A file without an oscillator line reads as 16 MHz; one
// without a pace line leaves the pace as it was.
#pragma once

#include <cstdio>
#include <string>

#include "sim/devices.h"
#include "sim/pace.h"
#include "sim/sim.h"
#include "util/sink.h"

namespace sim {

class TargetDescriptor {
  public:
    static constexpr int kFieldMax = 64;
    static constexpr int kLineMax = 127;

    // `errors` receives the error-box texts and the reports of skipped lines.
    TargetDescriptor(Simulator& sim, DeviceSlots& devices, kit::MessageSink& errors)
        : sim_(sim), slots_(devices), errors_(&errors) {}

    // The pace and oscillator that the files keep (null: the lines are neither written nor
    // read).
    void set_run_settings(RunSettings* settings) { run_ = settings; }

    int sim_descriptor_write(std::FILE* out);
    int sim_descriptor_read(std::FILE* in);
    // Copies one field (up to ':', a control byte, a byte of 0x80 or more, or 64 characters)
    // into `dst` (at least kFieldMax + 1 bytes); returns the position after it.
    static const char* sim_descriptor_field(char* dst, const char* src);
    // Closes all devices and applies the file; false when it cannot be opened.
    bool sim_descriptor_load(const char* path);
    // Writes the setup to `path` through a temporary file; false (with the message) on failure.
    bool sim_descriptor_save(const char* path);

    void sim_set_descriptor_path(const char* path);
    const char* sim_descriptor_display_name() const {
        return display_.empty() ? "<DEFAULT>" : display_.c_str();
    }
    const std::string& current_path() const { return path_; }
    void sim_remember_descriptor_path(const char* path) {
        remembered_ = path != nullptr ? path : "";
    }
    const char* sim_remembered_descriptor_path() const {
        return remembered_.empty() ? nullptr : remembered_.c_str();
    }

    // The live setup as the lines of a descriptor file.
    std::string sim_descriptor_text();
    // A setup kept for the next start: its lines and the descriptor (or "") it began from.
    void sim_keep_setup(std::string from_path, std::string text) {
        kept_path_ = std::move(from_path);
        kept_text_ = std::move(text);
    }
    // The setup of a new start: the kept one while the remembered descriptor is the one it
    // began from, else the remembered descriptor's file; false when neither applies.
    bool sim_descriptor_restore();

  private:
    bool apply_line(const char* line, int number);

    Simulator& sim_;
    DeviceSlots& slots_;
    kit::MessageSink* errors_;
    RunSettings* run_ = nullptr;
    std::string path_, display_, remembered_;
    std::string kept_path_, kept_text_;
    std::string reading_;  // name shown in reports of skipped lines
};

}  // namespace sim
