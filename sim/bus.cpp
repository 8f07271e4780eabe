/*
 * Turns simulated CPU addresses into accesses to register hooks, external I/O hooks or bytes of
 * the RAM, EEPROM and flash images. Single accesses test for registers first, then external I/O,
 * and only then look up a memory byte through the map of the current family. Pages of 256 bytes
 * that are plain, contiguous memory are also entered in the read and write tables, which depend on
 * the sizes, bases and page registers. Code that changes one of these has to rebuild the affected
 * entries, which also advances map_gen_. Global accesses use a separate map with its own address
 * layout.
 */
#include "sim/bus.h"

#include <cstring>

namespace sim {

// Without a register model the bus serves the mapping registers and reads the rest as 0.
class MemoryBus::DefaultRegisters final : public BusHooks {
  public:
    // Runs while the bus is still being constructed, so it may only store the reference.
    explicit DefaultRegisters(MemoryBus& bus) : bus_(bus) {}
    void reg_read(uint32_t address, uint8_t* value) override { reg_peek(address, value); }
    void reg_write(uint32_t address, uint8_t value) override {
        bus_.map_reg_write(offset(address), value);
    }
    void reg_peek(uint32_t address, uint8_t* value) override {
        if (!bus_.map_reg_read(offset(address), value)) *value = 0;
    }

  private:
    // HCS12X registers start at address 0; on the other families the block can move, so its base
    // is subtracted. With the base at 0x0800, address 0x0811 gives offset 0x11.
    int offset(uint32_t address) const {
        return static_cast<int>((address & 0xFFFF) -
                                (bus_.family() == kFamilyHcs12x ? 0 : bus_.register_base()));
    }
    MemoryBus& bus_;
};

// The images start zeroed, then all but RAM are erased to 0xFF. The default hooks are in place
// before rebuild() classifies the pages.
MemoryBus::MemoryBus()
    : ram_(new uint8_t[kRamImageSize]()),
      eeprom_(new uint8_t[kEepromImageSize]()),
      flash_low_(new uint8_t[kFixedPageSize]()),
      flash_high_(new uint8_t[kFixedPageSize]()),
      banked_(new uint8_t[kBankedPages * kFixedPageSize]()),
      default_hooks_(std::make_unique<DefaultRegisters>(*this)) {
    hooks_ = default_hooks_.get();
    sim_erase_memories();
    rebuild();
}

MemoryBus::~MemoryBus() = default;

// The caller keeps ownership of its hooks and must keep them alive while they are set; null
// returns to the built-in ones.
void MemoryBus::set_hooks(BusHooks* hooks) {
    hooks_ = hooks != nullptr ? hooks : default_hooks_.get();
}

// Outside HCS12X only the low 16 bits count, so page bits in the address do not matter.
bool MemoryBus::sim_is_register_block(uint32_t address) const {
    if (family_ == kFamilyHcs12x) return address < 0x800;
    const uint32_t low = address & 0xFFFF;
    return low >= reg_base_ && low < reg_base_ + reg_size_;
}

namespace {

// The memory byte behind address; 1 when nothing is mapped there.
int read_mapped(const MemoryBus& bus, uint32_t address, uint8_t* value) {
    const uint8_t* p = bus.sim_map_address(address);
    if (p == nullptr) return 1;
    *value = *p;
    return 0;
}

}  // namespace

// Returns 0 when the access is handled and 1 when nothing is mapped. Handled does not mean that a
// value was stored: with the simulator target off, or when the hooks halt on I/O, *value stays as
// the caller set it.
int MemoryBus::sim_mem_read(uint32_t address, uint8_t* value) {
    if (!target_is_sim_) return 0;
    if (sim_is_register_block(address)) {
        ++hook_accesses_;
        if (!hooks_->io_access_halts()) hooks_->reg_read(address, value);
        return 0;
    }
    if (sim_is_ext_io(address)) {
        if (hooks_->io_access_halts()) {
            ++hook_accesses_;
            return 0;
        }
        // A halted access is counted above even at a quiet address; otherwise quiet addresses
        // leave the counter alone. The value is preset to address bits 8 to 15, so a hook that
        // stores nothing yields 0x12 for address 0x1234.
        if (!hooks_->io_quiet(address)) ++hook_accesses_;
        *value = static_cast<uint8_t>(address >> 8);
        hooks_->io_read(address, value);
        return 0;
    }
    return read_mapped(*this, address, value);
}

// Follows the same order as sim_mem_read but uses the peek hooks, neither counting the access nor
// asking whether it halts.
int MemoryBus::sim_mem_peek(uint32_t address, uint8_t* value) const {
    if (sim_is_register_block(address)) {
        hooks_->reg_peek(address, value);
        return 0;
    }
    if (sim_is_ext_io(address)) {
        *value = static_cast<uint8_t>(address >> 8);
        hooks_->io_peek(address, value);
        return 0;
    }
    return read_mapped(*this, address, value);
}

int MemoryBus::sim_mem_write(uint32_t address, uint8_t value) {
    if (sim_is_register_block(address)) {
        ++hook_accesses_;
        if (!hooks_->io_access_halts()) hooks_->reg_write(address, value);
        return 0;
    }
    if (sim_is_ext_io(address)) {
        if (hooks_->io_access_halts()) {
            ++hook_accesses_;
            return 0;
        }
        if (!hooks_->io_quiet(address)) ++hook_accesses_;
        hooks_->io_write(address, value);
        return 0;
    }
    uint8_t* p = sim_map_address(address);
    if (p == nullptr) return 1;
    if (!sim_is_writable(address)) {
        // Only the first dropped write is kept, stored as address plus one so that 0 can mean
        // none, even for address 0.
        if (dropped_rom_write_ == 0) dropped_rom_write_ = address + 1;
        return 1;
    }
    note_write(p);
    *p = value;
    return 0;
}

bool MemoryBus::sim_is_ram(uint32_t address) {
    if (family_ == kFamilyHcs12x)
        return address >= 0x1000 && address < 0x4000 && sim_map_address(address);
    return address >= ram_base_ && address < ram_base_ + ram_size_;
}

// EEPROM counts as ROM here: anything mapped outside RAM is writable only while rom_write_ is on.
bool MemoryBus::sim_is_writable(uint32_t address) {
    if (sim_is_register_block(address) || sim_is_ext_io(address)) return false;
    if (sim_is_ram(address)) return true;
    uint8_t v = 0;
    return rom_write_ && sim_map_address(address) != nullptr && sim_mem_peek(address, &v) == 0;
}

// The number of the first banked page, as the banked pages end just below 0x3E. With 0x38000 bytes
// there are 14 pages, giving 62 - 14 = 48, or 0x30.
uint8_t MemoryBus::sim_default_ppage() const {
    return static_cast<uint8_t>(62 - banked_size_ / 0x4000);
}

// Pages 0x3E and 0x3F share their bytes with the fixed windows at 0x4000 and 0xC000, so a change
// made through one view shows in the other.
uint8_t* MemoryBus::map_window(uint32_t page, uint32_t offset) const {
    if (page == 0x3F) return offset < flash_high_size_ ? &flash_high_[offset] : nullptr;
    if (page == 0x3E) return offset < flash_low_size_ ? &flash_low_[offset] : nullptr;
    return &banked_[page * kFixedPageSize + offset];
}

// The order of the tests sets the priority where blocks overlap: RAM hides EEPROM, and both hide
// flash.
uint8_t* MemoryBus::map_family01(uint32_t a) const {
    if (a >= ram_base_ && a < ram_base_ + ram_size_) return &ram_[a - ram_base_];
    if (a >= eeprom_base_ && a < eeprom_base_ + eeprom_size_) return &eeprom_[a - eeprom_base_];
    if (a >= 0x4000 && a <= 0x7FFF)
        return a - 0x4000 < flash_low_size_ ? &flash_low_[a - 0x4000] : nullptr;
    if (a >= 0xC000 && a <= 0xFFFF)
        return a - 0xC000 < flash_high_size_ ? &flash_high_[a - 0xC000] : nullptr;
    const uint32_t low = a & 0xFFFF;
    if (low < 0x8000 || low > 0xBFFF) return nullptr;
    uint32_t page = a >> 16;
    if (page > 0x3F) return nullptr;
    // Bits 16 and up carry an explicit page, as in 0x308000 for page 0x30. Page 0 stands for the
    // current PPAGE, or for the first banked page while PPAGE is 0.
    if (page == 0) page = ppage_ != 0 ? ppage_ : sim_default_ppage();
    if (page > 0x3F) return nullptr;
    return map_window(page, low - 0x8000);
}

// RAM and EEPROM fill their page ranges from the top down, so a smaller size removes the lowest
// pages. The windows at 0x2000, 0x3000 and 0x0C00 always show the last pages, whatever RPAGE and
// EPAGE hold.
uint8_t* MemoryBus::map_family2(uint32_t a) const {
    if (a >= 0x2000 && a <= 0x2FFF)
        return ram_size_ >= 0x2000 ? &ram_[0xFE * 0x1000 + (a - 0x2000)] : nullptr;
    if (a >= 0x3000 && a <= 0x3FFF)
        return ram_size_ >= 0x1000 ? &ram_[0xFF * 0x1000 + (a - 0x3000)] : nullptr;
    if (a >= 0x1000 && a <= 0x1FFF) {
        // With 0x8000 bytes of RAM there are 8 pages, so RPAGE values below 0xF8 map nothing.
        if (rpage_ < 256 - ram_size_ / 4096) return nullptr;
        return &ram_[rpage_ * 0x1000u + (a - 0x1000)];
    }
    if (a >= 0x0800 && a <= 0x0BFF) {
        // The EEPROM image begins at page 0xE0, so the second test keeps the index below from
        // going negative. Page 0xFC lands at 0x1C * 0x400 = 0x7000.
        if (epage_ < 256 - eeprom_size_ / 1024 || epage_ < 0xE0) return nullptr;
        return &eeprom_[(epage_ - 0xE0u) * 0x400 + (a - 0x800)];
    }
    if (a >= 0x0C00 && a <= 0x0FFF)
        return eeprom_size_ >= 1024 ? &eeprom_[0x1F * 0x400 + (a - 0xC00)] : nullptr;
    if (a >= 0x4000 && a <= 0x7FFF) {
        // Bit 0 enables all the flash in this map; bit 1 takes away only the window at 0x4000.
        if ((mmcctl1_ & 2) != 0 || (mmcctl1_ & 1) == 0) return nullptr;
        return a - 0x4000 < flash_low_size_ ? &flash_low_[a - 0x4000] : nullptr;
    }
    if ((mmcctl1_ & 1) == 0) return nullptr;
    if (a >= 0xC000 && a <= 0xFFFF)
        return a - 0xC000 < flash_high_size_ ? &flash_high_[a - 0xC000] : nullptr;
    const uint32_t low = a & 0xFFFF;
    if (low < 0x8000 || low > 0xBFFF) return nullptr;
    // Unlike map_family01, page 0 is not replaced by PPAGE here; cpu_address has to put the image
    // page into the upper bits first.
    const uint32_t page = a >> 16;
    if (page > 0x3F) return nullptr;
    return map_window(page, low - 0x8000);
}

uint8_t* MemoryBus::sim_map_address(uint32_t address) const {
    return family_ == kFamilyHcs12x ? map_family2(address) : map_family01(address);
}

// HCS12X program page as an image page: 0xFF is the fixed page at 0xC000, 0xFD the one at
// 0x4000, 0xFE (the reset page) the last banked page; the rest by their low six bits.
static uint32_t x_image_page(uint8_t ppage) {
    // 0xFD and 0xFE trade places against their low six bits, which would give 0x3D and 0x3E.
    switch (ppage) {
        case 0xFF:
            return 0x3F;
        case 0xFD:
            return 0x3E;
        case 0xFE:
            return 0x3D;
        default:
            return ppage & 0x3Fu;
    }
}

uint32_t MemoryBus::cpu_address(uint16_t a) const {
    if (family_ == kFamilyHcs12x && a >= 0x8000 && a <= 0xBFFF)
        return x_image_page(ppage_) << 16 | a;
    return a;
}

// Reads the high byte first and translates each address on its own: at 0xBFFF the high byte comes
// from the paged window and the low byte from 0xC000. Unmapped bytes read as 0.
uint16_t MemoryBus::read16_slow(uint16_t a) {
    uint8_t hi = 0, lo = 0;
    if (sim_mem_read(cpu_address(a), &hi) != 0) hi = 0;
    const uint32_t next = a == 0xFFFF ? 0x10000u : cpu_address(static_cast<uint16_t>(a + 1));
    if (sim_mem_read(next, &lo) != 0) lo = 0;
    return static_cast<uint16_t>(hi << 8 | lo);
}

// Entries are cleared first, so each early return leaves the page without a direct pointer.
void MemoryBus::rebuild_page(int page) {
    read_page_[page] = nullptr;
    write_page_[page] = nullptr;
    if (!target_is_sim_) return;
    const uint16_t first = static_cast<uint16_t>(page << 8);
    const uint16_t last = static_cast<uint16_t>(first | 0xFF);
    const uint32_t la = cpu_address(first), lb = cpu_address(last);
    if (sim_is_register_block(la) || sim_is_register_block(lb) || sim_is_ext_io(la) ||
        sim_is_ext_io(lb))
        return;
    // A register block of 0x400 bytes lies on 0x400 boundaries, so checking the ends suffices.
    uint8_t* pa = sim_map_address(la);
    uint8_t* pb = sim_map_address(lb);
    // The last byte must lie exactly 0xFF behind the first in the same image, otherwise one
    // pointer could not serve the whole page.
    if (pa == nullptr || pb != pa + 0xFF) return;
    read_page_[page] = pa;
    if (sim_is_writable(la) && sim_is_writable(lb)) write_page_[page] = pa;
}

void MemoryBus::rebuild() {
    for (int page = 0; page < 256; ++page) rebuild_page(page);
    ++map_gen_;
}

// PPAGE affects only 0x8000 to 0xBFFF, so 64 entries are redone instead of 256.
void MemoryBus::rebuild_window() {
    for (int page = 0x80; page < 0xC0; ++page) rebuild_page(page);
    ++map_gen_;
}

void MemoryBus::sim_set_emulate(bool on) {
    emulate_ = on;
    rebuild();
}

// The write table depends on this flag through sim_is_writable, hence the rebuild.
void MemoryBus::set_rom_write(bool on) {
    if (on == rom_write_) return;
    rom_write_ = on;
    rebuild();
}

void MemoryBus::set_target_is_simulator(bool on) {
    target_is_sim_ = on;
    rebuild();
}

void MemoryBus::sim_set_ppage(uint8_t page) {
    if (page == ppage_) return;
    ppage_ = page;
    rebuild_window();
}

void MemoryBus::set_rpage(uint8_t v) {
    rpage_ = v;
    rebuild();
}

void MemoryBus::set_epage(uint8_t v) {
    epage_ = v;
    rebuild();
}

void MemoryBus::set_mmcctl1(uint8_t v) {
    mmcctl1_ = v;
    rebuild();
}

void MemoryBus::set_family(int family) {
    family_ = family;
    rebuild();
}

// Sizes are cut to those of the images because the address maps use them as bounds for indexing.
void MemoryBus::set_sizes(uint32_t ram, uint32_t eeprom, uint32_t flash_high, uint32_t flash_low,
                          uint32_t banked) {
    ram_size_ = ram < kRamImageSize ? ram : kRamImageSize;
    eeprom_size_ = eeprom < kEepromImageSize ? eeprom : kEepromImageSize;
    flash_high_size_ = flash_high < kFixedPageSize ? flash_high : kFixedPageSize;
    flash_low_size_ = flash_low < kFixedPageSize ? flash_low : kFixedPageSize;
    banked_size_ = banked < kBankedPages * kFixedPageSize ? banked : kBankedPages * kFixedPageSize;
    rebuild();
}

void MemoryBus::set_ram_base(uint32_t base) {
    ram_base_ = base;
    rebuild();
}

void MemoryBus::set_eeprom_base(uint32_t base) {
    eeprom_base_ = base;
    rebuild();
}

// Sets only the values that map_reg_read gives back; the bases and the page tables stay as they
// are.
void MemoryBus::store_init_registers(uint8_t initrm, uint8_t initrg, uint8_t initee) {
    initrm_ = initrm;
    initrg_ = initrg;
    initee_ = initee;
}

// Returns true when the offset is a mapping register, even if the write has no effect, and false
// to leave it to the caller.
bool MemoryBus::map_reg_write(int offset, uint8_t value) {
    if (family_ == kFamilyHcs12x) {
        switch (offset) {
            case 0x10:
                gpage_ = value;
                return true;
            case 0x11:
                direct_ = value;
                return true;
            case 0x13:
                // Only the first write through the register takes effect; later ones are accepted
                // and ignored. A direct call of set_mmcctl1 does not use up that write.
                if (!mmcctl1_written_) {
                    mmcctl1_written_ = true;
                    set_mmcctl1(value & 0x07);
                }
                return true;
            case 0x16:
                set_rpage(value);
                return true;
            case 0x17:
                set_epage(value);
                return true;
            case 0x30:
                sim_set_ppage(value);
                return true;
            default:
                return false;
        }
    }
    switch (offset) {
        case 0x10: {
            // INITRM: the RAM placement depends on the derivative's MEMSIZ0 low nibble.
            initrm_ = value & 0xF9;
            uint32_t base = 0;
            const int n = memsiz0_ & 0x0F;
            // Bit 0 aligns RAM to the top of its block. With nibble 4, 0x3000 bytes of RAM and
            // value 0x39, the base is 0x4000 - 0x3000 = 0x1000, and the mask 0xC0 adds nothing.
            if ((value & 1) != 0 && n <= 7) {
                static constexpr uint32_t kTop[8] = {0x3800, 0x3000, 0x4000, 0x2000,
                                                     0x4000, 0x4000, 0x4000, 0x2000};
                base = kTop[n] - ram_size_;
            }
            if (n <= 7) {
                static constexpr uint8_t kMask[8] = {0xF8, 0xF0, 0xE0, 0xE0,
                                                     0xC0, 0xC0, 0xC0, 0xC0};
                base |= static_cast<uint32_t>(initrm_ & kMask[n]) << 8;
            }
            set_ram_base(base & 0xFFFF);
            return true;
        }
        case 0x11:
            // The mask limits the base to steps of 0x0800 from 0 to 0x7800.
            initrg_ = value & 0x78;
            reg_base_ = static_cast<uint32_t>(initrg_) << 8;
            rebuild();
            return true;
        case 0x12:
            // Bit 0 is kept for reading back, but only the high four bits place the EEPROM.
            initee_ = value & 0xF1;
            set_eeprom_base(static_cast<uint32_t>(initee_ & 0xF0) << 8);
            return true;
        case 0x30:
            sim_set_ppage(value);
            return true;
        default:
            return false;
    }
}

// On false *value is untouched, so the caller supplies its own default.
bool MemoryBus::map_reg_read(int offset, uint8_t* value) const {
    if (family_ == kFamilyHcs12x) {
        switch (offset) {
            case 0x10:
                *value = gpage_;
                return true;
            case 0x11:
                *value = direct_;
                return true;
            case 0x13:
                *value = mmcctl1_;
                return true;
            case 0x16:
                *value = rpage_;
                return true;
            case 0x17:
                *value = epage_;
                return true;
            case 0x30:
                *value = ppage_;
                return true;
            default:
                return false;
        }
    }
    switch (offset) {
        case 0x10:
            *value = initrm_;
            return true;
        case 0x11:
            *value = initrg_;
            return true;
        case 0x12:
            *value = initee_;
            return true;
        case 0x30:
            *value = ppage_;
            return true;
        default:
            return false;
    }
}

// RAM keeps its contents. The fills bypass note_write, so written_all_ marks everything as written
// instead.
void MemoryBus::sim_erase_memories() {
    written_all_ = true;
    std::memset(eeprom_.get(), 0xFF, kEepromImageSize);
    std::memset(flash_low_.get(), 0xFF, kFixedPageSize);
    std::memset(flash_high_.get(), 0xFF, kFixedPageSize);
    std::memset(banked_.get(), 0xFF, kBankedPages * kFixedPageSize);
}

// Global addresses: RAM 0x000800-0x0FFFFF, EEPROM pages 0xE0-0xFF at 0x138000-0x13FFFF, FLASH
// pages at 0x400000 + page * 0x4000 (the fixed page at 0x4000 also at 0x144000 while MMCCTL1
// bit 1 is set).
uint8_t* MemoryBus::global_byte(uint32_t g) {
    // The RAM image is indexed by the global address itself; the page test rejects pages below the
    // installed size.
    if (g >= 0x800 && g <= 0xFFFFF) return (g >> 12) >= 256 - ram_size_ / 4096 ? &ram_[g] : nullptr;
    if (g >= 0x138000 && g <= 0x13FFFF) {
        const uint32_t page = 0xE0 + ((g - 0x138000) >> 10);
        if (page < 256 - eeprom_size_ / 1024) return nullptr;
        return &eeprom_[g - 0x138000];
    }
    if (g >= 0x144000 && g <= 0x147FFF)
        return (mmcctl1_ & 2) != 0 && g - 0x144000 < flash_low_size_ ? &flash_low_[g - 0x144000]
                                                                     : nullptr;
    if (g >= 0x400000 && g <= 0x7FFFFF) {
        // Address 0x7FC000 gives page 0xFF, which x_image_page turns into the fixed page 0x3F.
        const uint8_t ppage = static_cast<uint8_t>((g - 0x400000) >> 14);
        if (ppage == 0xFD && (mmcctl1_ & 2) != 0) return nullptr;
        return map_window(x_image_page(ppage), g & 0x3FFF);
    }
    return nullptr;
}

// Words go high byte first: writing 0x1234 puts 0x12 at the address and 0x34 at the next one. The
// address wraps within 23 bits, and unmapped bytes read as 0xFF.
uint16_t MemoryBus::sim_global_access(uint16_t address, uint16_t value, bool write, bool word) {
    const uint32_t g0 = static_cast<uint32_t>(gpage_) << 16 | address;
    uint16_t result = 0;
    const int n = word ? 2 : 1;
    for (int i = 0; i < n; ++i) {
        const uint32_t g = (g0 + i) & 0x7FFFFF;
        const uint8_t byte = static_cast<uint8_t>(word && i == 0 ? value >> 8 : value);
        uint8_t got = 0xFF;
        if (uint8_t* p = global_byte(g)) {
            if (write) {
                // Everything above the RAM range needs rom_write_; without it the byte is dropped
                // silently.
                if (g <= 0xFFFFF || rom_write_) {
                    note_write(p);
                    *p = byte;
                }
            } else {
                got = *p;
            }
        } else if (g < 0x800) {
            if (write)
                hooks_->reg_write(g, byte);
            else
                hooks_->reg_read(g, &got);
        }
        result = static_cast<uint16_t>(result << 8 | got);
    }
    return write ? 0 : result;
}

}  // namespace sim
