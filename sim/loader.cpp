/*
 * Reads S-record text line by line, checks each record in full before any of its bytes are stored,
 * and hands the data byte by byte to a LoadTarget between load_begin and load_end. The first bad
 * record or refused byte ends the load, but bytes stored before it stay in memory. A good load
 * also remembers the name and time of the picked load file, and the later change check compares
 * against that time. The rest is the breakpoint table: addresses in fixed slots, looked up exactly
 * or by program-window offset, with a change counter for users that cache its contents.
 */
#include "sim/loader.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "sim/bus.h"
#include "util/input_file.h"
#include "util/path.h"

namespace sim {

// Saves the bus's ROM-write setting so that load_end can put it back. The calls must pair up: a
// second load_begin before load_end would save true and lose the original setting.
void BusLoadTarget::load_begin() {
    rom_write_ = bus_.rom_write();
    bus_.set_rom_write(true);
}

void BusLoadTarget::load_end() { bus_.set_rom_write(rom_write_); }

// The page must be selected before the writability check and the write, because a window address
// alone does not say which page it means. The page stays selected after the load, as load_end
// restores only the ROM-write setting.
bool BusLoadTarget::load_byte(uint32_t address, uint8_t value) {
    if (address >= 0x8000 && address <= 0xBFFF) bus_.sim_set_ppage(bus_.sim_default_ppage());
    return bus_.sim_is_writable(address) && bus_.sim_mem_write(address, value) == 0;
}

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads one whole line of any length; false at the end of the file.
bool read_line(std::FILE* f, std::string* line) {
    line->clear();
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        line->push_back(static_cast<char>(c));
    }
    // A trailing carriage return or blank would otherwise fail the hex digit check. A line of
    // blanks becomes empty, which the loader skips.
    while (!line->empty() && (line->back() == '\r' || line->back() == ' ' || line->back() == '\t'))
        line->pop_back();
    // True for a blank line and for a last line without a newline too; only a read that gets no
    // character at all reports the end.
    return any;
}

bool file_time(const char* path, std::time_t* sec, long* nsec) {
    struct stat st {};
    if (path == nullptr || *path == 0 || ::stat(path, &st) != 0) return false;
    *sec = st.st_mtim.tv_sec;
    *nsec = st.st_mtim.tv_nsec;
    return true;
}

}  // namespace

// The bytes come from `path`, but the name and time recorded at the end belong to load_file_, so
// set_load_file has to be called before the load. A file that can't be opened returns before
// load_begin, which keeps the begin and end calls paired.
int SRecordLoader::sim_load_srecords(const char* path, LoadTarget& target) {
    format_error_ = false;
    std::FILE* f = path != nullptr && *path != 0 ? kit::open_input(path) : nullptr;
    if (f == nullptr) {
        out_->printf("Can't open load file '%s'\n", path != nullptr ? path : "");
        return kLoadNoFile;
    }
    target.load_begin();
    int result = kLoadOk;
    bool first = true;
    std::string line;
    std::vector<uint8_t> bytes;
    int number = 0;
    auto bad = [&](const char* why) {
        out_->printf("%s in line %d of '%s'\n", why, number, path);
        result = kLoadBad;
        format_error_ = true;
    };
    while (result == kLoadOk && read_line(f, &line)) {
        ++number;
        if (line.empty()) continue;
        if (line[0] != 'S' && line[0] != 's') {
            bad("Not an S-record");
            break;
        }
        const char type = line.size() > 1 ? line[1] : 0;
        int addr_bytes = 0;
        switch (type) {
            case '0':
            case '1':
            case '5':
            case '9':
                addr_bytes = 2;
                break;
            case '2':
            case '8':
                addr_bytes = 3;
                break;
            case '3':
            case '7':
                addr_bytes = 4;
                break;
            default:
                break;
        }
        if (addr_bytes == 0) {
            bad("Unknown S-record type");
            break;
        }
        // Count, address, data and checksum bytes.
        bytes.clear();
        // The subtraction can't wrap: a line of one character got type 0 and was rejected above.
        // An odd number of digits is an error.
        bool digits_ok = (line.size() - 2) % 2 == 0;
        for (size_t i = 2; digits_ok && i + 1 < line.size(); i += 2) {
            const int hi = hex_digit(line[i]), lo = hex_digit(line[i + 1]);
            if (hi < 0 || lo < 0)
                digits_ok = false;
            else
                bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
        }
        if (!digits_ok) {
            bad("Bad hex digits in S-record");
            break;
        }
        // The count byte covers address, data and checksum but not itself. In S10510001234A4 the
        // count 5 stands for two address bytes, two data bytes and the checksum, so six bytes must
        // be present.
        if (bytes.empty() || bytes[0] < addr_bytes + 1 ||
            bytes.size() < static_cast<size_t>(bytes[0]) + 1) {
            bad("Short S-record");
            break;
        }
        if (bytes.size() > static_cast<size_t>(bytes[0]) + 1) {
            bad("Bad S-record length");
            break;
        }
        // The checksum is the inverted low byte of the sum of all bytes before it: 05+10+00+12+34
        // is 5B, and inverted that is A4.
        unsigned sum = 0;
        for (size_t i = 0; i + 1 < bytes.size(); ++i) sum += bytes[i];
        if (static_cast<uint8_t>(~sum) != bytes.back()) {
            bad("Bad S-record checksum");
            break;
        }
        if (type == '0' || type == '5') continue;
        uint32_t address = 0;
        for (int i = 1; i <= addr_bytes; ++i)
            address = address << 8 | bytes[static_cast<size_t>(i)];
        // Types 7 to 9 close the file: their address replaces the start address taken from the
        // first data record, and later lines are not read.
        if (type >= '7') {
            start_ = address;
            break;
        }
        if (first) start_ = address;
        first = false;
        const size_t data_end = bytes.size() - 1;
        for (size_t i = static_cast<size_t>(addr_bytes) + 1; i < data_end; ++i, ++address) {
            if (!target.load_byte(address, bytes[i])) {
                out_->printf("VM: Can't write to simulator memory at 0x%08lX\n",
                             static_cast<unsigned long>(address));
                // format_error_ stays false here, which tells a refused write from a malformed
                // line. The break leaves only the byte loop; the line loop then stops on `result`.
                result = kLoadBad;
                break;
            }
        }
    }
    std::fclose(f);
    target.load_end();
    if (result != kLoadOk) return result;
    std::time_t sec = 0;
    long nsec = 0;
    if (file_time(load_file_.c_str(), &sec, &nsec)) {
        load_time_ = sec;
        load_time_ns_ = nsec;
    }
    load_name_ = kit::path_file_name(load_file_);
    return kLoadOk;
}

bool SRecordLoader::sim_reload_checked(const char* path, LoadTarget& target) {
    if (sim_load_srecords(path, target) == kLoadOk) return true;
    messages_->print("There were Load-errors, check simulator settings and/or loadfile");
    start_ = 0;
    return false;
}

namespace {

// Makes different spellings of one path equal as map keys. weakly_canonical accepts parts that do
// not exist; on an error the path as given is the key.
std::string canonical(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

bool wide(kit::CpuFamily f) { return f == kit::CpuFamily::kHcs12x || f == kit::CpuFamily::kXgate; }

}  // namespace

void SRecordLoader::note_built_family(const std::string& path, kit::CpuFamily family) {
    if (!path.empty()) built_[canonical(path)] = family;
}

bool SRecordLoader::sim_family_check(kit::CpuFamily chip, const char* chip_name) {
    const auto it = built_.find(canonical(load_file_));
    if (load_file_.empty() || it == built_.end() || wide(it->second) == wide(chip)) return false;
    const char* code = wide(it->second) ? "HCS12X" : "HCS12";
    out_->printf(
        "Warning: '%s' holds code for the %s, but the simulated %s is an %s: it may run wrong. "
        "Choose an %s chip in the simulator's setup (Family, Type), or a target descriptor "
        "that names one\n",
        kit::path_file_part(load_file_.c_str()), code, chip_name, wide(chip) ? "HCS12X" : "HCS12",
        code);
    return true;
}

bool SRecordLoader::sim_loadfile_changed() {
    std::time_t sec = 0;
    long nsec = 0;
    if (!file_time(load_file_.c_str(), &sec, &nsec)) return false;
    // Nanoseconds tell apart two saves within the same second. Storing the new time at once makes
    // the next call answer false until the file changes again.
    if (sec > load_time_ || (sec == load_time_ && nsec > load_time_ns_)) {
        load_time_ = sec;
        load_time_ns_ = nsec;
        return true;
    }
    return false;
}

void BreakpointTable::sim_bp_clear_all() {
    for (BreakpointEntry& e : entries_) e = BreakpointEntry{};
    used_ = 0;
    high_ = 0;
    ++changes_;
}

int BreakpointTable::sim_bp_find(uint32_t address) const {
    if (used_ == 0) return -1;
    const int a = static_cast<int>(address);
    // Removal leaves free slots between used ones, so the scan runs to high_ and can't stop after
    // used_ entries.
    for (int i = 0; i < high_; ++i)
        if (entries_[i].address == a) return i;
    return -1;
}

// For PC 0x3E8123 an entry at 0x3E8123 wins; failing that, an entry at 0x8123 matches, because the
// offset lies in the program window. A 16-bit PC gets the exact lookup only.
int BreakpointTable::sim_bp_match(uint32_t pc) const {
    const int exact = sim_bp_find(pc);
    if (exact >= 0 || pc <= 0xFFFF) return exact;
    return sim_bp_address_matches(pc & 0xFFFF, pc) ? sim_bp_find(pc & 0xFFFF) : -1;
}

// An address that already has a breakpoint keeps its state, even if `temporary` asks for another,
// and its byte is still returned. A missing memory source or a failed read gives 0.
uint8_t BreakpointTable::sim_bp_set(uint32_t address, bool temporary) {
    if (!sim_bp_valid_address(address)) return 0;
    if (sim_bp_find(address) < 0) {
        int free = -1;
        for (int i = 0; i < kCapacity && free < 0; ++i)
            if (entries_[i].address < 0) free = i;
        if (free < 0) {
            if (errors_ != nullptr)
                errors_->printf("Can't set a breakpoint at %X: all %d breakpoints are in use",
                                address, kCapacity);
            return 0;
        }
        entries_[free].address = static_cast<int>(address);
        entries_[free].state = temporary ? kTemporary : kEnabled;
        ++used_;
        if (free >= high_) high_ = free + 1;
        ++changes_;
    }
    uint8_t v = 0;
    if (memory_ != nullptr && memory_->read_byte(address, &v) != 0) v = 0;
    return v;
}

int BreakpointTable::sim_bp_remove(uint32_t address) {
    const int i = sim_bp_find(address);
    if (i < 0) return 0;
    entries_[i] = BreakpointEntry{};
    // The slots below the removed one may be free already, so high_ drops past all of them: with
    // slots 0 and 5 in use, removing slot 5 takes it from 6 to 1.
    --used_;
    while (high_ > 0 && entries_[high_ - 1].address < 0) --high_;
    ++changes_;
    return 1;
}

// A temporary breakpoint becomes a lasting one here, since every state but enabled is replaced.
void BreakpointTable::sim_bp_enable(uint32_t address) {
    const int i = sim_bp_find(address);
    if (i >= 0 && entries_[i].state != kEnabled) {
        entries_[i].state = kEnabled;
        ++changes_;
    }
}

// Disabling forgets that a breakpoint was temporary; enabling it again makes it a lasting one.
void BreakpointTable::sim_bp_disable(uint32_t address) {
    const int i = sim_bp_find(address);
    if (i >= 0 && entries_[i].state != kDisabled) {
        entries_[i].state = kDisabled;
        ++changes_;
    }
}

// The answer 0 stands for no breakpoint and for a disabled one alike. Without `consume` a
// temporary breakpoint answers 2 and stays in the table.
int BreakpointTable::sim_bp_hit(uint32_t pc, bool consume) {
    const int i = sim_bp_match(pc);
    if (i < 0) return 0;
    const int state = entries_[i].state;
    if (consume && state == kTemporary) {
        // Removal goes by the entry's own address, because the PC may have matched only through
        // its window offset and sim_bp_remove looks for exact addresses.
        sim_bp_remove(static_cast<uint32_t>(entries_[i].address));
        return 1;
    }
    return state;
}

}  // namespace sim
