// The S-record loader and the breakpoint table, usable by any target.
//
// The loader writes through `LoadTarget`, so the CPU12 bus (`BusLoadTarget`) and the TUVA
// memory both load with it; the breakpoint table reads the byte at a new breakpoint through
// `ByteSource`.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <string>

#include "util/cpu_family.h"
#include "util/sink.h"

namespace sim {

class MemoryBus;

class LoadTarget {
  public:
    virtual ~LoadTarget() = default;
    virtual void load_begin() {}
    virtual void load_end() {}
    // Stores one byte; false when the address cannot be written.
    virtual bool load_byte(uint32_t address, uint8_t value) = 0;
};

// Loads into the CPU12 memory bus with ROM write on for the duration; a byte at a plain window
// address (0x8000-0xBFFF) selects the default program page first.
class BusLoadTarget final : public LoadTarget {
  public:
    explicit BusLoadTarget(MemoryBus& bus) : bus_(bus) {}
    void load_begin() override;
    void load_end() override;
    bool load_byte(uint32_t address, uint8_t value) override;

  private:
    MemoryBus& bus_;
    bool rom_write_ = false;
};

enum LoadResult : int { kLoadOk = 0, kLoadNoFile = 1, kLoadBad = 2 };

class SRecordLoader {
  public:
    // `out` receives the Output-window lines, `messages` the message-box texts.
    SRecordLoader(kit::MessageSink& out, kit::MessageSink& messages)
        : out_(&out), messages_(&messages) {}

    int sim_load_srecords(const char* path, LoadTarget& target);
    // Loads; on failure shows the load-error message and sets the start address to 0.
    bool sim_reload_checked(const char* path, LoadTarget& target);
    // True once when the current load file was modified after the last remembered time.
    bool sim_loadfile_changed();

    uint32_t start_address() const { return start_; }
    void set_start_address(uint32_t a) { start_ = a; }
    // The load file the user picked (its name and time are recorded after each good load).
    void set_load_file(const std::string& path) { load_file_ = path; }
    const std::string& load_file() const { return load_file_; }
    const std::string& load_file_name() const { return load_name_; }
    // The last load stopped at a line that is no S-record (rather than at memory it could not
    // write).
    bool last_load_format_error() const { return format_error_; }
    void clear_load_file_name() { load_name_.clear(); }

    // A build made `path` with code for `family` (the IDEs tell after each build).
    void note_built_family(const std::string& path, kit::CpuFamily family);
    // When a build named the current load file's code another family than the simulated
    // chip's (`chip`, called `chip_name`), says so in the Output window and answers true.
    // HC12 and HCS12 code count as one family.
    bool sim_family_check(kit::CpuFamily chip, const char* chip_name);

  private:
    kit::MessageSink* out_;
    kit::MessageSink* messages_;
    uint32_t start_ = 0;
    std::string load_file_, load_name_;
    bool format_error_ = false;
    std::time_t load_time_ = 0;
    long load_time_ns_ = 0;
    std::map<std::string, kit::CpuFamily> built_;  // by canonical path
};

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // 0 when the byte was delivered.
    virtual int read_byte(uint32_t address, uint8_t* value) = 0;
};

struct BreakpointEntry {
    int address = -1;   // -1: free
    uint8_t state = 0;  // 0 disabled, 1 enabled, 2 temporary
};

class BreakpointTable {
  public:
    static constexpr int kCapacity = 4000;
    enum State : uint8_t { kDisabled = 0, kEnabled = 1, kTemporary = 2 };

    // `errors` (optional) hears about a breakpoint the full table refuses.
    explicit BreakpointTable(ByteSource* memory = nullptr, kit::MessageSink* errors = nullptr)
        : memory_(memory), errors_(errors) {}
    void set_memory(ByteSource* memory) { memory_ = memory; }
    void set_error_sink(kit::MessageSink* errors) { errors_ = errors; }

    // The address of a breakpoint matches a PC: the same address, or a 16-bit address in the
    // program window (0x8000-0xBFFF) matches that offset on whichever page is selected.
    static bool sim_bp_address_matches(uint32_t breakpoint, uint32_t pc) {
        return breakpoint == pc || (breakpoint >= 0x8000 && breakpoint <= 0xBFFF &&
                                    (pc & 0xFFFF) == breakpoint && (pc >> 16) <= 0xFF);
    }
    // Addresses a breakpoint can hold (all but the free marker).
    static bool sim_bp_valid_address(uint32_t address) { return address != 0xFFFFFFFF; }

    void sim_bp_clear_all();
    // The entry of exactly this address, or -1.
    int sim_bp_find(uint32_t address) const;
    // The entry that a PC meets (the exact address first, else its window offset), or -1.
    int sim_bp_match(uint32_t pc) const;
    bool sim_bp_exists(uint32_t address) const { return sim_bp_find(address) >= 0; }
    // The byte at the address (0 when the table is full or the address is the free marker).
    uint8_t sim_bp_set(uint32_t address, bool temporary);
    int sim_bp_remove(uint32_t address);
    void sim_bp_enable(uint32_t address);
    void sim_bp_disable(uint32_t address);
    // State of the breakpoint that the PC meets (sim_bp_match); consuming a temporary one removes
    // it and answers 1.
    int sim_bp_hit(uint32_t pc, bool consume);

    int count() const { return used_; }
    const BreakpointEntry& entry(int index) const { return entries_[index]; }
    // Entries below this index may be in use.
    int high() const { return high_; }
    // Counts every change of an address or a state (a run rebuilds its stop marks from it).
    uint32_t changes() const { return changes_; }

  private:
    ByteSource* memory_;
    kit::MessageSink* errors_;
    BreakpointEntry entries_[kCapacity];
    int used_ = 0;
    int high_ = 0;  // entries at and above this index are free
    uint32_t changes_ = 0;
};

}  // namespace sim
