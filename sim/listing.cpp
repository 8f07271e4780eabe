/*
 * Keeps a window of disassembled lines that follows the program counter, and also disassembles
 * single instructions into a caller's buffer. Both uses share decode_into_line and
 * sim_text_append; buffer_mode_ decides whether text goes to the buffer or to the current window
 * line. A window line is written by selecting it, putting the address, decoding and ending the
 * line, in that order. Without views_ the window functions do nothing, while the buffer path still
 * works.
 */
#include "sim/listing.h"

#include <cstdio>
#include <cstring>

namespace sim {

namespace {
// Width of the address column: two blanks and four digits, or six digits, each followed by a
// blank.
constexpr int kTextColumn = 7;
constexpr int kTabColumn = 17;
}  // namespace

// lines_ points into store_ so that scrolling can swap pointers instead of copying text.
Listing::Listing(const Simulator& sim) : sim_(sim) {
    for (int i = 0; i < kLines; ++i) {
        lines_[i] = store_[i];
        std::memset(store_[i], ' ', kColumns);
    }
    current_ = lines_[0];
}

void Listing::sim_text_append(const char* text) {
    if (buffer_mode_) {
        // The address prefix in a buffer is longer for wide addresses, so the operand column moves
        // right. A tab pads up to that column and adds nothing if the text is already past it.
        const int stop = wide() ? 20 : 17;
        for (const char* p = text; *p != 0 && fill_ < kBufferSize - 1; ++p) {
            if (*p == '\t') {
                while (fill_ < stop && fill_ < kBufferSize - 1) buffer_[fill_++] = ' ';
            } else {
                buffer_[fill_++] = *p;
            }
        }
        buffer_[fill_] = 0;
        return;
    }
    if (!views_) return;
    for (const char* p = text; *p != 0 && column_ < kColumns; ++p) {
        if (*p == '\t') {
            while (column_ < kTabColumn) current_[column_++] = ' ';
        } else {
            current_[column_++] = *p;
        }
    }
}

// The buffer must hold kBufferSize bytes. The result is the address after the instruction, not
// folded; if nothing could be decoded, it is the address passed in.
uint32_t Listing::sim_disassemble(uint32_t address, char* buffer) {
    if (wide())
        fill_ = std::snprintf(buffer, kBufferSize, "  %8.8X ", address);
    else if ((address & 0xFF0000) != 0)
        fill_ = std::snprintf(buffer, kBufferSize, "  %6.6X ", address);
    else
        fill_ = std::snprintf(buffer, kBufferSize, "  %4.4X ", address);
    buffer_ = buffer;
    buffer_mode_ = true;
    const int length = decode_into_line(address);
    buffer_[fill_] = 0;
    buffer_mode_ = false;
    buffer_ = nullptr;
    return address + static_cast<uint32_t>(length);
}

void Listing::sim_listing_select_line(int line) {
    // Refused in buffer mode, so a running disassembly can't move the window's current line.
    if (buffer_mode_ || !views_ || line < 0 || line >= kLines) return;
    current_ = lines_[line];
    column_ = 0;
}

void Listing::sim_listing_put_address(uint32_t address) {
    if (!views_) return;
    char col[16];
    if (wide() || address > 0xFFFF)
        std::snprintf(col, sizeof col, "%6.6X ", address & 0xFFFFFF);
    else
        std::snprintf(col, sizeof col, "  %4.4X ", address);
    std::memcpy(current_, col, kTextColumn);
    column_ = kTextColumn;
}

void Listing::sim_listing_end_line() {
    if (!views_) return;
    while (column_ < kColumns) current_[column_++] = ' ';
    // Written one past the text, so each row of store_ needs kColumns + 1 bytes.
    current_[kColumns] = 0;
}

int Listing::decode_into_line(uint32_t address) {
    char text[Simulator::kTextSize];
    int cycles = 0, flow = 0;
    const int length = sim_.sim_disassemble_insn(address, text, sizeof text, &cycles, &flow);
    if (length > 0) sim_text_append(text);
    return length;
}

void Listing::sim_build_listing(bool repaint) {
    if (!views_) return;
    for (int i = 0; i < kLines; ++i) lines_[i] = store_[i];
    const uint32_t pc = sim_.sim_get_pc();
    if (pc < addresses_[0] || pc > addresses_[kLines - 1]) addresses_[0] = pc;
    bool shown = false;
    // The last line is left out of the search, so a pc found there moves to the top and the lines
    // after it become visible.
    for (int i = 0; i < kLines - 1; ++i) shown = shown || addresses_[i] == pc;
    if (!shown) addresses_[0] = pc;
    pc_mark_ = pc;
    for (int j = 0; j < kLines; ++j) {
        sim_listing_select_line(j);
        sim_listing_put_address(addresses_[j]);
        const int length = decode_into_line(addresses_[j]);
        if (length > 0) {
            sim_listing_end_line();
            if (j < kLines - 1)
                addresses_[j + 1] = sim_fold_address(addresses_[j] + static_cast<uint32_t>(length));
            continue;
        }
        // Starts the line again at column 0, so the message replaces the address already written.
        sim_listing_select_line(j);
        sim_text_append("Invalid Memory");
        sim_listing_end_line();
        // The remaining lines are blanked and take the failing address, which keeps old addresses
        // from matching a later pc.
        for (int k = j + 1; k < kLines; ++k) {
            std::memset(lines_[k], ' ', kColumns);
            lines_[k][kColumns] = 0;
            addresses_[k] = addresses_[j];
        }
        break;
    }
    if (repaint) ++repaints_;
}

// Leaves the last address as it was; follow has to compute a new one or rebuild.
void Listing::rotate() {
    char* first = lines_[0];
    for (int i = 0; i < kLines - 1; ++i) {
        lines_[i] = lines_[i + 1];
        addresses_[i] = addresses_[i + 1];
    }
    lines_[kLines - 1] = first;
}

// Takes the address, length and flow of the instruction just executed. Straight-line code scrolls
// by one line once the next address reaches the second-last line; a jump rebuilds only if its
// target isn't shown.
void Listing::follow(uint32_t pc, int length, int flow) {
    if (!views_) return;
    if (length == 0) {
        sim_build_listing(false);
    } else if (flow != 0) {
        const uint32_t now = sim_.sim_get_pc();
        if (now < addresses_[0] || now > addresses_[kLines - 1]) sim_build_listing(false);
        bool shown = false;
        for (int i = 0; i < kLines - 1; ++i) shown = shown || addresses_[i] == now;
        if (!shown) sim_build_listing(true);
    } else if (pc + static_cast<uint32_t>(length) >= addresses_[kLines - 2]) {
        rotate();
        int cycles = 0, f = 0;
        // Only the length is needed, so no text buffer is passed.
        const int next = sim_.sim_disassemble_insn(addresses_[kLines - 2], nullptr, 0, &cycles, &f);
        if (next == 0) {
            sim_build_listing(false);
        } else {
            addresses_[kLines - 1] =
                sim_fold_address(addresses_[kLines - 2] + static_cast<uint32_t>(next));
            sim_listing_select_line(kLines - 1);
            sim_listing_put_address(addresses_[kLines - 1]);
            // Selecting the line again sets the column to 0, so sim_listing_end_line blanks it,
            // address included.
            if (decode_into_line(addresses_[kLines - 1]) == 0) sim_listing_select_line(kLines - 1);
            sim_listing_end_line();
        }
    }
    pc_mark_ = sim_.sim_get_pc();
    ++repaints_;
}

}  // namespace sim
