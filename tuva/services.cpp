/*
 * Holds a fixed-size breakpoint table and a loader that writes S-record files into machine memory.
 * The table marks a free slot with address -1, and its lookups go through sim_bp_find. The loader
 * reads line by line, has record_bytes decode and check each address-bearing record, and only then
 * writes its data through the bus. It stops at the first error, and bytes written before that stay
 * in memory.
 */
#include "tuva/services.h"

#include <cstdio>
#include <cstring>

namespace tuva {

int BreakpointTable::sim_bp_find(int address) const {
    for (int i = 0; i < kEntries; ++i)
        if (entries_[i].address == address) return i;
    return -1;
}

// Has a side effect: a temporary entry frees its slot on the first hit, so a second call for the
// same address returns false.
bool BreakpointTable::sim_bp_hit(int address) {
    const int i = sim_bp_find(address);
    if (i < 0 || entries_[i].state == 0) return false;
    if (entries_[i].state == 2) entries_[i] = BreakpointEntry{};
    return true;
}

void BreakpointTable::sim_bp_set(int address, int state) {
    // An address already present keeps its state, so use sim_bp_enable to switch it back on.
    // Negative values are refused because -1 marks a free slot.
    if (address < 0 || sim_bp_exists(address)) return;
    for (BreakpointEntry& e : entries_) {
        if (e.address == -1) {
            e.address = address;
            e.state = state;
            return;
        }
    }
}

void BreakpointTable::sim_bp_remove(int address) {
    const int i = sim_bp_find(address);
    if (i >= 0) entries_[i] = BreakpointEntry{};
}

void BreakpointTable::sim_bp_enable(int address) {
    const int i = sim_bp_find(address);
    // Also turns a temporary entry into a permanent one.
    if (i >= 0) entries_[i].state = 1;
}

void BreakpointTable::sim_bp_disable(int address) {
    const int i = sim_bp_find(address);
    if (i >= 0) entries_[i].state = 0;
}

void BreakpointTable::sim_bp_clear_all() {
    for (BreakpointEntry& e : entries_) e = BreakpointEntry{};
}

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The bytes of one record after "Sn"; false on a bad digit, count or checksum.
bool record_bytes(const char* p, size_t len, uint8_t* bytes, int* count) {
    if (len < 2) return false;
    int n = 0;
    for (size_t i = 0; i + 1 < len && n < 256; i += 2) {
        const int hi = hex_digit(p[i]);
        const int lo = hex_digit(p[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[n++] = static_cast<uint8_t>(hi << 4 | lo);
    }
    // The count byte covers all bytes after itself, checksum included. For S9030000FC n is 4 and
    // the count is 3.
    if (len % 2 != 0 || n < 2 || bytes[0] != n - 1) return false;
    unsigned sum = 0;
    for (int i = 0; i < n - 1; ++i) sum += bytes[i];
    // The checksum is the ones' complement of the low byte of the sum: 03 + 00 + 00 gives FC.
    if (static_cast<uint8_t>(~sum) != bytes[n - 1]) return false;
    *count = n;
    return true;
}

}  // namespace

int sim_load_srecords(const std::string& path, Bus& bus, kit::MessageSink& out, int* start) {
    FILE* f = std::fopen(path.c_str(), "rb");
    // Returns before *start is touched.
    if (f == nullptr) return 1;
    char line[1024];
    int result = 0;
    bool have_start = false;
    bool have_data = false;
    int first_data = 0;
    *start = 0;
    while (result == 0 && std::fgets(line, sizeof line, f) != nullptr) {
        size_t len = std::strlen(line);
        // A full buffer without a line end means the line was cut off.
        if (len == sizeof line - 1 && line[len - 1] != '\n') {
            result = 2;
            break;
        }
        while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) line[--len] = '\0';
        if (len == 0) continue;
        if (line[0] != 'S' || len < 4) {
            result = 2;
            break;
        }
        const int type = line[1] - '0';
        // Skipped without checking digits or checksum.
        if (type == 0 || type == 5) continue;
        int addr_bytes = 0;
        if (type == 1 || type == 9)
            addr_bytes = 2;
        else if (type == 2 || type == 8)
            addr_bytes = 3;
        else if (type == 3 || type == 7)
            addr_bytes = 4;
        else {
            result = 2;
            break;
        }
        uint8_t bytes[256];
        int n = 0;
        if (!record_bytes(line + 2, len - 2, bytes, &n) || n < 2 + addr_bytes) {
            result = 2;
            break;
        }
        uint32_t address = 0;
        for (int i = 0; i < addr_bytes; ++i) address = address << 8 | bytes[1 + i];
        // Reading goes on after an end record, so a later one replaces the start address.
        if (type >= 7) {
            *start = static_cast<int>(address);
            have_start = true;
            continue;
        }
        if (!have_data) {
            first_data = static_cast<int>(address);
            have_data = true;
        }
        // Skips count and address and stops before the checksum: with type 1 and n = 6, bytes 3
        // and 4 are data.
        for (int i = 1 + addr_bytes; i < n - 1; ++i, ++address) {
            const int a = static_cast<int>(address);
            if (address > 0xFF || !Bus::tuva_is_ram_address(a) ||
                bus.tuva_mem_write(a, bytes[i]) != 0) {
                out.printf("VM: Can't write to simulator memory at 0x%08lX\n",
                           static_cast<unsigned long>(address));
                result = 2;
                break;
            }
        }
    }
    std::fclose(f);
    // A file without data or end records loads with start 0.
    if (result == 0 && !have_start) *start = first_data;
    return result;
}

}  // namespace tuva
