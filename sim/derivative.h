// The modelled members of the 68HC12 family: memory sizes, reset values and on-chip peripherals.
#pragma once

#include <cstdint>

namespace sim {

enum PeripheralKind : int {
    kPortA = 1,
    kPortB = 2,
    kSci0 = 3,
    kSci1 = 4,
    kSci2 = 5,
    kSci3 = 6,
    kSci4 = 7,
    kSci5 = 8,
    kAtd = 9,
    kCrg = 25,
    kBankedFlash = 26,
    kFlashHigh = 27,
    kFlashLow = 28,
    kEeprom = 29,
    kRwm = 30,
    kOtherModule = 31,
};

// Link values of a peripheral entry besides a device handle (0 or more).
enum PeripheralLink : int { kLinkNo = -1, kLinkNA = -2, kLinkInfo = -3 };

struct PeripheralEntry {
    int reg_offset;
    int link;
    const char* name;
    int kind;
};

struct DerivativeRecord {
    uint8_t memsiz0, memsiz1, partidh, partidl;
    uint8_t initrg_reset;
    uint32_t ram_size;
    uint32_t initrm_reset;
    uint32_t ram_base;
    uint32_t eeprom_size;
    uint32_t initee_reset;
    uint32_t eeprom_base;
    uint32_t flash_high_size, flash_high_base;
    uint32_t flash_low_size, flash_low_base;
    uint32_t banked_flash_size;
    const PeripheralEntry* peripherals;
    int peripheral_count;
    const char* name;
    int family;  // 0 HC12, 1 HCS12, 2 HCS12X
};

inline constexpr int kDerivativeCount = 15;
inline constexpr int kMaxPeripherals = 23;

// The records in table order, and the record selected for an unknown name.
extern const DerivativeRecord kDerivatives[kDerivativeCount];
extern const DerivativeRecord kDefaultDerivative;

// The record called `name` (exact, case-sensitive), or null.
const DerivativeRecord* sim_find_derivative(const char* name);

}  // namespace sim
