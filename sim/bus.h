// The memory bus: every byte the CPU, the loader and the views reach passes through here.
//
// An address is routed to the on-chip register block, the external I/O window, the memory images
// of the current derivative or nowhere. The CPU reads through a page table of direct pointers that
// is rebuilt whenever the map changes, so a plain RAM or FLASH access costs one load.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

namespace sim {

// The simulator's family numbers (MemoryBus::family, Simulator::sim_get_family).
inline constexpr int kFamilyHc12 = 0, kFamilyHcs12 = 1, kFamilyHcs12x = 2;

// What the bus hands to the on-chip register model and to the attached devices. The register
// model and the device layer install one of these; without it the bus serves the mapping
// registers itself (`map_reg_read`, `map_reg_write`).
class BusHooks {
  public:
    virtual ~BusHooks() = default;
    // Break-on-IO: true when a register or window access is to be skipped (the run is halted).
    virtual bool io_access_halts() { return false; }
    virtual void reg_read(uint32_t address, uint8_t* value) = 0;
    virtual void reg_write(uint32_t address, uint8_t value) = 0;
    // A read without side effects, for views.
    virtual void reg_peek(uint32_t address, uint8_t* value) = 0;
    // External I/O window; *value arrives holding the address's bits 8-15.
    virtual void io_read(uint32_t, uint8_t*) {}
    virtual void io_write(uint32_t, uint8_t) {}
    virtual void io_peek(uint32_t, uint8_t*) {}
    // A window access at the address can raise no interrupt request, so a batch of instructions
    // need not stop after it (see hook_accesses).
    virtual bool io_quiet(uint32_t) { return false; }
    // Register reset of a derivative selection with reset values, before the map is reset.
    virtual void reg_reset() {}
};

class MemoryBus {
  public:
    static constexpr uint32_t kRamImageSize = 0x100000;
    static constexpr uint32_t kEepromImageSize = 0x8000;
    static constexpr uint32_t kFixedPageSize = 0x4000;
    static constexpr uint32_t kBankedPages = 62;

    MemoryBus();
    ~MemoryBus();
    MemoryBus(const MemoryBus&) = delete;
    MemoryBus& operator=(const MemoryBus&) = delete;

    void set_hooks(BusHooks* hooks);
    BusHooks* hooks() const { return hooks_; }

    // 0 delivered / handled, 1 unmapped (or not writable).
    int sim_mem_read(uint32_t address, uint8_t* value);
    int sim_mem_write(uint32_t address, uint8_t value);
    // Side-effect-free read for views, the stack display and the debugger.
    int sim_mem_peek(uint32_t address, uint8_t* value) const;

    uint8_t* sim_map_address(uint32_t address) const;
    bool sim_is_writable(uint32_t address);
    bool sim_is_ram(uint32_t address);
    bool sim_is_register_block(uint32_t address) const;
    bool sim_is_ext_io(uint32_t address) const {
        return emulate_ && address >= 0x400 && address <= 0xFFF;
    }
    bool sim_io_window_hit(uint32_t address) const { return sim_is_ext_io(address); }

    bool sim_get_emulate() const { return emulate_; }
    void sim_set_emulate(bool on);
    bool sim_get_preload_monitor() const { return preload_monitor_; }
    void sim_set_preload_monitor(bool on) { preload_monitor_ = on; }
    bool rom_write() const { return rom_write_; }
    void set_rom_write(bool on);
    // The first write that ROM write (off) dropped since the last take: its address + 1, or 0.
    uint32_t take_dropped_rom_write() { return std::exchange(dropped_rom_write_, 0); }
    // The IDE's selected target; while it is not the simulator, reads deliver nothing.
    void set_target_is_simulator(bool on);

    uint8_t sim_get_ppage() const { return ppage_; }
    void sim_set_ppage(uint8_t page);
    uint8_t sim_default_ppage() const;
    uint8_t sim_get_direct() const { return direct_; }
    uint8_t gpage() const { return gpage_; }
    uint8_t rpage() const { return rpage_; }
    uint8_t epage() const { return epage_; }
    uint8_t mmcctl1() const { return mmcctl1_; }
    void set_direct(uint8_t v) { direct_ = v; }
    void set_gpage(uint8_t v) { gpage_ = v; }
    void set_rpage(uint8_t v);
    void set_epage(uint8_t v);
    void set_mmcctl1(uint8_t v);

    void sim_erase_memories();
    uint16_t sim_global_access(uint16_t address, uint16_t value, bool write, bool word);
    int sim_target_memory_acquire() { return 1; }
    void sim_target_memory_release() {}

    // Live map values (set by the derivative selection and the mapping registers).
    int family() const { return family_; }
    void set_family(int family);
    uint32_t register_base() const { return reg_base_; }
    void set_register_block_size(uint32_t size) { reg_size_ = size; }
    uint32_t ram_base() const { return ram_base_; }
    uint32_t ram_size() const { return ram_size_; }
    uint32_t eeprom_base() const { return eeprom_base_; }
    uint32_t eeprom_size() const { return eeprom_size_; }
    void set_sizes(uint32_t ram, uint32_t eeprom, uint32_t flash_high, uint32_t flash_low,
                   uint32_t banked);
    void set_ram_base(uint32_t base);
    void set_eeprom_base(uint32_t base);
    void set_memsiz0(uint8_t v) { memsiz0_ = v; }

    // Memory-map effects of the mapping registers, by offset from the register base (INITRM,
    // INITRG, INITEE, PPAGE; on HCS12X GPAGE, DIRECT, MMCCTL1, RPAGE, EPAGE, PPAGE). Return false
    // for an offset that is not a mapping register.
    bool map_reg_write(int offset, uint8_t value);
    bool map_reg_read(int offset, uint8_t* value) const;
    uint8_t initrm() const { return initrm_; }
    uint8_t initrg() const { return initrg_; }
    uint8_t initee() const { return initee_; }
    // Stores without memory-map effect (derivative selection).
    void store_init_registers(uint8_t initrm, uint8_t initrg, uint8_t initee);
    // MMCCTL1 may be written once after a reset.
    void rearm_mmcctl1() { mmcctl1_written_ = false; }

    // CPU side: 16-bit CPU addresses, the banked window taken through PPAGE.
    uint8_t cpu_read8(uint16_t a) {
        const uint8_t* p = read_page_[a >> 8];
        if (p != nullptr) [[likely]]
            return p[a & 0xFF];
        uint8_t v = 0;
        return sim_mem_read(cpu_address(a), &v) == 0 ? v : 0;
    }
    uint16_t cpu_read16(uint16_t a) {
        const uint8_t* p = read_page_[a >> 8];
        if (p != nullptr && (a & 0xFF) != 0xFF) [[likely]]
            return static_cast<uint16_t>(p[a & 0xFF] << 8 | p[(a & 0xFF) + 1]);
        return read16_slow(a);
    }
    void cpu_write8(uint16_t a, uint8_t v) {
        uint8_t* p = write_page_[a >> 8];
        if (p != nullptr) [[likely]] {
            if (watch_[a >> 8] != 0) [[unlikely]]
                note_write(p + (a & 0xFF));
            p[a & 0xFF] = v;
            return;
        }
        sim_mem_write(cpu_address(a), v);
    }
    void cpu_write16(uint16_t a, uint16_t v) {
        cpu_write8(a, static_cast<uint8_t>(v >> 8));
        if (a == 0xFFFF)
            sim_mem_write(0x10000, static_cast<uint8_t>(v));
        else
            cpu_write8(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(v));
    }
    // An instruction fetch: false when the byte cannot be read.
    bool cpu_fetch(uint16_t a, uint8_t* v) {
        const uint8_t* p = read_page_[a >> 8];
        if (p != nullptr) [[likely]] {
            *v = p[a & 0xFF];
            return true;
        }
        return sim_mem_read(cpu_address(a), v) == 0;
    }
    // The logical address a CPU address reaches.
    uint32_t cpu_address(uint16_t a) const;
    // Direct pointers of the CPU's 256-byte pages (null: through the slow path).
    const uint8_t* read_page(int page) const { return read_page_[page]; }
    uint8_t* write_page(int page) const { return write_page_[page]; }
    // Counts the accesses handed to the register block and the external I/O window, but for
    // window accesses the hooks call quiet (a batch stops when it changes).
    uint32_t hook_accesses() const { return hook_accesses_; }

    // For a cache of decoded instructions: writes through the CPU pages marked here, and every
    // write off the page table, are noted by the byte they changed (too many: all of memory).
    // The map generation changes with every rebuild of the page table.
    void set_watched(int page, bool on) { watch_[page] = on ? 1 : 0; }
    bool watched(int page) const { return watch_[page] != 0; }
    void note_write(const uint8_t* byte) {
        if (written_n_ < kWrittenNotes)
            written_[written_n_++] = byte;
        else
            written_all_ = true;
    }
    static constexpr int kWrittenNotes = 8;
    int written_count() const { return written_n_; }
    const uint8_t* written(int i) const { return written_[i]; }
    bool written_all() const { return written_all_; }
    void clear_written() {
        written_n_ = 0;
        written_all_ = false;
    }
    uint32_t map_generation() const { return map_gen_; }

  private:
    uint16_t read16_slow(uint16_t a);
    uint8_t* map_family01(uint32_t a) const;
    uint8_t* map_family2(uint32_t a) const;
    uint8_t* map_window(uint32_t page, uint32_t offset) const;
    uint8_t* global_byte(uint32_t g);
    void rebuild();
    void rebuild_window();
    void rebuild_page(int page);

    class DefaultRegisters;
    std::unique_ptr<uint8_t[]> ram_, eeprom_, flash_low_, flash_high_, banked_;
    std::unique_ptr<DefaultRegisters> default_hooks_;
    BusHooks* hooks_ = nullptr;
    uint32_t hook_accesses_ = 0;
    uint8_t* read_page_[256] = {};
    uint8_t* write_page_[256] = {};
    uint8_t watch_[256] = {};
    const uint8_t* written_[kWrittenNotes] = {};
    int written_n_ = 0;
    bool written_all_ = true;
    uint32_t map_gen_ = 0;

    int family_ = 1;
    uint32_t reg_base_ = 0, reg_size_ = 0x400;
    uint32_t ram_base_ = 0, ram_size_ = 0;
    uint32_t eeprom_base_ = 0, eeprom_size_ = 0;
    uint32_t flash_high_size_ = 0, flash_low_size_ = 0, banked_size_ = 0;
    uint8_t memsiz0_ = 0;
    uint8_t initrm_ = 0, initrg_ = 0, initee_ = 0;
    uint8_t ppage_ = 0, direct_ = 0, gpage_ = 0, rpage_ = 0xFD, epage_ = 0xFE, mmcctl1_ = 0x05;
    bool mmcctl1_written_ = false;
    bool emulate_ = true, preload_monitor_ = true, rom_write_ = false, target_is_sim_ = true;
    uint32_t dropped_rom_write_ = 0;
};

}  // namespace sim
