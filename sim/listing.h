// Disassembly text: one instruction into a caller's buffer (`sim_disassemble`) or the twelve
// lines of 31 characters of the program listing that follows the PC. Decoding for text reads
// memory through the peek only.
#pragma once

#include <cstdint>

#include "sim/sim.h"

namespace sim {

class Listing {
  public:
    static constexpr int kLines = 12;
    static constexpr int kColumns = 31;
    static constexpr int kBufferSize = 512;

    explicit Listing(const Simulator& sim);

    bool views_enabled() const { return views_; }
    void set_views_enabled(bool on) { views_ = on; }
    // Wide layout for the HCS12X (eight-digit addresses in buffers).
    bool wide() const { return sim_.sim_get_family() == kFamilyHcs12x; }

    void sim_text_append(const char* text);
    // Writes the address column and the instruction text into `buffer` (kBufferSize bytes);
    // returns the address after the instruction (the address itself when nothing is readable).
    uint32_t sim_disassemble(uint32_t address, char* buffer);
    void sim_listing_select_line(int line);
    void sim_listing_put_address(uint32_t address);
    void sim_listing_end_line();
    static uint32_t sim_fold_address(uint32_t address) {
        return (address & 0xFFFF) >= 0x8000 && (address & 0xFFFF) <= 0xBFFF ? address & 0x3FFFFF
                                                                            : address & 0xFFFF;
    }
    void sim_build_listing(bool repaint);
    // Moves the listing after the instruction at `pc` ran (flow: its flow changes; length 0
    // when it could not be fetched).
    void follow(uint32_t pc, int length, int flow);

    const char* line(int i) const { return lines_[i]; }
    uint32_t line_address(int i) const { return addresses_[i]; }
    uint32_t pc_mark() const { return pc_mark_; }
    int selected_row() const { return selected_; }
    void set_selected_row(int row) { selected_ = row; }
    // Times the listing asked to be repainted.
    int repaints() const { return repaints_; }

  private:
    int decode_into_line(uint32_t address);
    void rotate();

    const Simulator& sim_;
    bool views_ = true;
    bool buffer_mode_ = false;
    char* buffer_ = nullptr;
    int fill_ = 0;

    char store_[kLines][kColumns + 1] = {};
    char* lines_[kLines] = {};
    uint32_t addresses_[kLines] = {};
    char* current_ = nullptr;
    int column_ = 0;
    uint32_t pc_mark_ = 0;
    int selected_ = -1;
    int repaints_ = 0;
};

}  // namespace sim
