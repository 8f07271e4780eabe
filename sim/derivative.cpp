/*
 * Holds the constant tables of the modelled chips: memory sizes, reset values and the list of
 * on-chip peripherals for each. The lists are built from shared rows and macros, and each chip
 * record points at one list together with its length. A lookup by exact name returns a record
 * inside the table, or null. Nothing here changes at run time; the simulator copies a record and
 * its list before it attaches devices.
 */
#include "sim/derivative.h"

#include <cstring>

namespace sim {
namespace {

// The memory rows carry offset 0 because their address depends on the chip;
// Simulator::sim_periph_iterate fills it in its own copy. kLinkNA keeps devices from being
// attached to them.
constexpr PeripheralEntry kRwmRow{0, kLinkNA, "RWM", kRwm};
constexpr PeripheralEntry kEepromRow{0, kLinkNA, "EEPROM", kEeprom};
constexpr PeripheralEntry kFlashHighRow{0, kLinkNA, "FLASH HIGH", kFlashHigh};
constexpr PeripheralEntry kFlashLowRow{0, kLinkNA, "FLASH LOW", kFlashLow};
constexpr PeripheralEntry kBankedRow{0, kLinkNA, "FLASH (BANKED)", kBankedFlash};
// kLinkNo marks a free entry, the one state in which the setup file reader lets a device be
// attached. The ports and the serial interfaces start this way.
constexpr PeripheralEntry kPortARow{0x00, kLinkNo, "Port A", kPortA};
constexpr PeripheralEntry kPortBRow{0x01, kLinkNo, "Port B", kPortB};
constexpr PeripheralEntry kCrgRow{0x34, kLinkNA, "CRG", kCrg};

constexpr const char* kSci0Name = "SCI 0 Asynchronous Serial Interface";
constexpr const char* kSci1Name = "SCI 1 Asynchronous Serial Interface";

// A module that is listed by name but has no model to attach to: kLinkInfo makes the setup file
// reader refuse a device for it.
constexpr PeripheralEntry info(int offset, const char* name) {
    return PeripheralEntry{offset, kLinkInfo, name, kOtherModule};
}

// An entry's position is its peripheral index, which saved setups store in their iotarget lines.
// Reordering or inserting rows makes old files name another peripheral; here Port A is 2 and SCI 0
// is 4.
constexpr PeripheralEntry kA4[] = {
    kRwmRow,
    kEepromRow,
    kPortARow,
    kPortBRow,
    {0xC0, kLinkNo, kSci0Name, kSci0},
    {0xC8, kLinkNo, kSci1Name, kSci1},
    kCrgRow,
};
// SCI 0 lies at 0xC8 here and not at 0xC0 as in the list above, so the shared name does not imply
// a shared offset.
constexpr PeripheralEntry kB32[] = {
    kRwmRow,
    kEepromRow,
    kFlashHighRow,
    kBankedRow,
    kPortARow,
    kPortBRow,
    {0xC8, kLinkNo, kSci0Name, kSci0},
    kCrgRow,
    {0x60, kLinkNA, "Analog to Digital PAD0-7", kAtd},
};
// Low flash stands before the banked flash here, while the later lists that have both put the
// banked flash first; the order is part of the index.
constexpr PeripheralEntry kDT128A[] = {
    kRwmRow,
    kEepromRow,
    kFlashHighRow,
    kFlashLowRow,
    kBankedRow,
    kPortARow,
    kPortBRow,
    {0xC8, kLinkNo, kSci0Name, kSci0},
    {0xD0, kLinkNo, kSci1Name, kSci1},
};
// Ten entries shared by the next two lists, which add two and three of their own. SCI 0 has index
// 6 in both.
#define A_HEAD                                                                \
    kRwmRow, kEepromRow, kFlashHighRow, kBankedRow, kPortARow, kPortBRow,     \
        {0xC8, kLinkNo, kSci0Name, kSci0}, {0xD0, kLinkNo, kSci1Name, kSci1}, \
        info(0, "SPI 0 Serial Peripheral Interface"), info(0, "Analog to Digital PAD0-7")
constexpr PeripheralEntry kA32[] = {
    A_HEAD,
    info(0, "Capture Timer"),
    info(0, "Pulse Width Modulation PWM"),
};
constexpr PeripheralEntry kA64[] = {
    A_HEAD,
    info(0, "IIC 0 Inter C bus"),
    info(0, "Pulse Width Modulation PWM"),
    info(0, "Output Compare"),
};
#undef A_HEAD
// Written out in full because the low flash row stands among the memory rows, which moves SCI 0
// from index 6 to 7 compared with A_HEAD.
constexpr PeripheralEntry kA128[] = {
    kRwmRow,
    kEepromRow,
    kFlashHighRow,
    kBankedRow,
    kFlashLowRow,
    kPortARow,
    kPortBRow,
    {0xC8, kLinkNo, kSci0Name, kSci0},
    {0xD0, kLinkNo, kSci1Name, kSci1},
    info(0, "SPI 0 Serial Peripheral Interface"),
    info(0, "SPI 1 Serial Peripheral Interface"),
    info(0, "Analog to Digital PAD0-7"),
    info(0, "IIC 0 Inter C bus"),
    info(0, "Pulse Width Modulation PWM"),
    info(0, "Output Compare"),
};
// Seventeen entries that open the next three lists, so that an index up to 16 names the same
// peripheral in each; SCI 0 is 11.
#define S12_HEAD                                                                                 \
    kRwmRow, kEepromRow, kFlashHighRow, kBankedRow, kFlashLowRow, kPortARow, kPortBRow, kCrgRow, \
        info(0x40, "Capture Timer"), info(0x80, "ATD0 ports PAD0-07"),                           \
        info(0xA0, "Pulse Width Modulation PWM"), {0xC8, kLinkNo, kSci0Name, kSci0},             \
        {0xD0, kLinkNo, kSci1Name, kSci1}, info(0xD0, "SPI 0 Serial Peripheral Interface"),      \
        info(0xB0, "IIC 0 Inter C bus"), info(0xF8, "SPI 1 Serial Peripheral Interface"),        \
        info(0x120, "ATD1 ports PAD8-15")
constexpr PeripheralEntry kA256[] = {S12_HEAD, info(0x240, "PIM, Port Integration Module")};
constexpr PeripheralEntry kDG256[] = {S12_HEAD, info(0x140, "CAN 0 (MSCAN)"),
                                      info(0x240, "PIM, Port Integration Module"),
                                      info(0x280, "CAN 4 (MSCAN)")};
// CAN 1 stands in the middle, so the entries after it move up: the PIM is 18 in kDG256 and 19
// here.
constexpr PeripheralEntry kDT256[] = {
    S12_HEAD, info(0x140, "CAN 0 (MSCAN)"), info(0x180, "CAN 1 (MSCAN)"),
    info(0x240, "PIM, Port Integration Module"), info(0x280, "CAN 4 (MSCAN)")};
#undef S12_HEAD
// The complete list of 22 entries, with five serial interfaces at index 12 to 16. kXA512 appends
// its extra converter at the end, which leaves the other indexes equal to those of kX.
#define S12X_LIST                                                                                 \
    kRwmRow, kEepromRow, kFlashHighRow, kBankedRow, kFlashLowRow, kPortARow, kPortBRow, kCrgRow,  \
        info(0x40, "Capture Timer"), info(0x80, "ATD1 ports PAD8-15"),                            \
        info(0xB0, "IIC 1 Inter C bus"), info(0xE0, "IIC 0 Inter C bus"),                         \
        {0xC8, kLinkNo, kSci0Name, kSci0}, {0xD0, kLinkNo, kSci1Name, kSci1},                     \
        {0xB8, kLinkNo, "SCI 2 Asynchronous Serial Interface", kSci2},                            \
        {0xC0, kLinkNo, "SCI 3 Asynchronous Serial Interface", kSci3},                            \
        {0x130, kLinkNo, "SCI 4 Asynchronous Serial Interface", kSci4},                           \
        info(0x140, "CAN 0 (MSCAN)"), info(0x180, "CAN 1 (MSCAN)"), info(0x1C0, "CAN 2 (MSCAN)"), \
        info(0x200, "CAN 3 (MSCAN)"), info(0x280, "CAN 4 (MSCAN)")
constexpr PeripheralEntry kX[] = {S12X_LIST};
constexpr PeripheralEntry kXA512[] = {S12X_LIST, info(0x2C0, "ATD0 ports PAD0-07")};
#undef S12X_LIST
// One entry that no device can be attached to, so the default record still has a list to show.
constexpr PeripheralEntry kUnimplemented[] = {{0, kLinkNA, "Unimplemented", 4}};

// Takes the array by reference, so the length is known at compile time and passing a plain pointer
// does not compile.
template <int N>
constexpr int count(const PeripheralEntry (&)[N]) {
    return N;
}

// These checks catch a row lost or added by accident, which would shift the peripheral indexes. A
// deliberate change must update the number too.
static_assert(count(kA4) == 7 && count(kB32) == 9 && count(kDT128A) == 9 && count(kA32) == 12);
static_assert(count(kA64) == 13 && count(kA128) == 15 && count(kA256) == 18);
static_assert(count(kDG256) == 20 && count(kDT256) == 21 && count(kX) == 22);
// The longest list has to match kMaxPeripherals exactly; a chip with more entries needs the
// constant raised along with it.
static_assert(count(kXA512) == kMaxPeripherals);

}  // namespace

// The values are positional and must follow the field order of DerivativeRecord. The flash bases
// are derived: a high size other than 0 gives base 0xC000, a low size other than 0 gives 0x4000,
// and a size of 0 gives base 0.
#define ROW(m0, m1, ph, pl, ram, initrm, rambase, ee, initee, eebase, fh, fl, banked, list, name) \
    DerivativeRecord {                                                                            \
        m0, m1, ph, pl, 0, ram, initrm, rambase, ee, initee, eebase, fh, (fh) ? 0xC000u : 0u, fl, \
            (fl) ? 0x4000u : 0u, banked, list, count(list), name                                  \
    }

// The flash sizes are separate parts: for MC9S12DG256, 0x38000 banked plus 0x4000 high and 0x4000
// low makes 0x40000, or 256 kB. The row count must equal kDerivativeCount, since a missing row
// would leave a null name for the lookup to compare.
const DerivativeRecord kDerivatives[kDerivativeCount] = {
    ROW(0, 0, 0, 0, 0x400, 0x08, 0x800, 0x1000, 0xF1, 0x1000, 0, 0, 0, kA4, "MC68HC812A4"),
    ROW(0, 0, 0, 0, 0x400, 0x08, 0x800, 0x300, 0xF1, 0x1000, 0x4000, 0, 0x4000, kB32,
        "MC68HC912B32"),
    ROW(0, 0, 0, 0, 0x2000, 0x08, 0x800, 0x800, 0xF1, 0x1000, 0x4000, 0x4000, 0x18000, kDT128A,
        "MC912DT128A"),
    ROW(0, 0, 0, 0, 0x800, 0x08, 0x800, 0x400, 0xF1, 0x1000, 0x4000, 0, 0x4000, kA32, "MC9S12A32"),
    ROW(0, 0, 0, 0, 0x1000, 0x08, 0x800, 0x400, 0xF1, 0x1000, 0x4000, 0x4000, 0x8000, kA64,
        "MC9S12A64"),
    ROW(0, 0, 0, 0, 0x2000, 0x08, 0x800, 0x800, 0xF1, 0x1000, 0x4000, 0x4000, 0x18000, kA128,
        "MC9S12A128"),
    ROW(0, 0, 0, 0, 0x2000, 0x08, 0x800, 0x800, 0xF1, 0x1000, 0x4000, 0x4000, 0x38000, kA256,
        "MC9S12A256"),
    ROW(0x25, 0x81, 0, 0, 0x3000, 0x09, 0, 0x800, 0x01, 0x1000, 0x4000, 0x4000, 0x38000, kDG256,
        "MC9S12DG256"),
    ROW(0x25, 0x81, 0, 0x30, 0x3000, 0x09, 0, 0x800, 0x01, 0x1000, 0x4000, 0x4000, 0x38000, kDT256,
        "MC9S12DT256"),
    ROW(0, 0, 0xC0, 0, 0x8000, 0x00, 0, 0x800, 0xF1, 0x1000, 0x4000, 0x4000, 0x78000, kX,
        "MC9S12XDP512"),
    ROW(0, 0, 0, 0, 0x5000, 0x00, 0, 0x800, 0xF1, 0x1000, 0x4000, 0x4000, 0x78000, kX,
        "MC9S12XDT512"),
    ROW(0, 0, 0, 0, 0x2000, 0x08, 0x800, 0x800, 0xF1, 0x1000, 0x4000, 0x4000, 0x38000, kX,
        "MC9S12XDT256"),
    ROW(0, 0, 0, 0, 0x2000, 0x08, 0x800, 0x800, 0xF1, 0x1000, 0x4000, 0x4000, 0x38000, kX,
        "MC9S12XD256"),
    ROW(0, 0, 0, 0, 0x2000, 0x08, 0x800, 0x800, 0xF1, 0x1000, 0x4000, 0x4000, 0x38000, kX,
        "MC9S12XA256"),
    ROW(0, 0, 0, 0, 0x8000, 0x00, 0, 0x1000, 0xF1, 0, 0x4000, 0x4000, 0x38000, kXA512,
        "MC9S12XA512"),
};
#undef ROW

// Stands outside kDerivatives, so the lookup cannot return it; the simulator takes it when a name
// is not found. Its memory sizes are all 0.
const DerivativeRecord kDefaultDerivative = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kUnimplemented, 1, ""};

int sim_derivative_family(const DerivativeRecord& d) {
    // the table holds three HC12 records, then six HCS12 ones, then the HCS12X
    const auto at = &d - kDerivatives;
    return at < 3 ? 0 : at < 9 ? 1 : 2;
}

// The pointer refers to static data and stays valid for the whole run. Null input is tested first
// because strcmp needs two strings.
const DerivativeRecord* sim_find_derivative(const char* name) {
    if (name == nullptr) return nullptr;
    for (const DerivativeRecord& d : kDerivatives)
        if (std::strcmp(d.name, name) == 0) return &d;
    return nullptr;
}

}  // namespace sim
