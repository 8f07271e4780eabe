/*
 * Keeps the simulated processor's registers and the selected chip, and gives the instruction code
 * its arithmetic, stack and interrupt entry. Selecting a chip by name sets the family first, then
 * copies the chip's record and peripheral list into the simulator and brings the bus to that
 * chip's reset state. The peripheral methods work on that copied list, where each entry's link
 * says whether a device handle is attached. The arithmetic helpers share one routine that computes
 * result and flags, and the caller's mask decides which condition code bits change. Interrupt
 * entry stacks the registers with the same push helpers whose effect sim_pull_all undoes.
 */
#include <cstdio>
#include <cstring>

#include "sim/sim.h"

namespace sim {

// Before a chip is selected the simulator holds the default record, so iterating the peripherals
// gives its single placeholder entry instead of reading unset data.
Simulator::Simulator() {
    default_cpu_hooks_.poll = false;
    derivative_ = kDefaultDerivative;
    peripherals_[0] = kDefaultDerivative.peripherals[0];
}

void Simulator::set_cpu_hooks(CpuHooks* hooks) {
    // Null selects the built-in hooks, so cpu_hooks_ can be used without a null test after this
    // call.
    cpu_hooks_ = hooks != nullptr ? hooks : &default_cpu_hooks_;
    default_cpu_hooks_.poll = false;
}

void Simulator::sim_set_family(int family) {
    family_ = family;
    bus_.set_family(family);
}

const char* Simulator::sim_derivative_name() {
    // The name is filled on first use and then kept: a later sim_set_family does not change it,
    // while selecting a known derivative overwrites it.
    if (name_[0] == '\0') {
        const char* name = family_ == kFamilyHc12                       ? "MC68HC812A4"
                           : (family_ == kFamilyHcs12x || family_ == 3) ? "MC9S12XA512"
                                                                        : "MC9S12DG256";
        std::snprintf(name_, sizeof name_, "%s", name);
    }
    return name_;
}

void Simulator::sim_select_derivative(const char* name, bool reset) {
    links_changed();
    const DerivativeRecord* found = sim_find_derivative(name);
    // An unknown or null name falls back to the default record, leaving name_ and the bus as they
    // were, even when reset is true.
    if (found == nullptr) {
        derivative_ = kDefaultDerivative;
        peripherals_[0] = kDefaultDerivative.peripherals[0];
        selected_ = false;
        return;
    }
    derivative_ = *found;
    // The list is copied because links and offsets change while the simulator runs and the table's
    // entries are const. derivative_.peripherals is then pointed at the copy, so both views agree.
    for (int i = 0; i < found->peripheral_count; ++i) peripherals_[i] = found->peripherals[i];
    derivative_.peripherals = peripherals_;
    selected_ = true;
    std::snprintf(name_, sizeof name_, "%s", found->name);
    // Without reset the record, peripheral list and name are replaced, but the memory sizes and
    // the page registers on the bus stay.
    if (!reset) return;

    bus_.hooks()->reg_reset();
    bus_.set_memsiz0(found->memsiz0);
    bus_.set_sizes(found->ram_size, found->eeprom_size, found->flash_high_size,
                   found->flash_low_size, found->banked_flash_size);
    // The family decides the reset path, so it has to be set before this call, as sim_select_chip
    // does. The HCS12X path sets its page registers and returns without the INITRG, INITRM and
    // INITEE writes below.
    if (family_ == kFamilyHcs12x) {
        bus_.set_gpage(0);
        bus_.set_direct(0);
        bus_.set_rpage(0xFD);
        bus_.set_epage(0xFE);
        bus_.sim_set_ppage(0xFE);
        bus_.set_mmcctl1(0x05);
        bus_.rearm_mmcctl1();
        bus_.set_register_block_size(0x800);
        return;
    }
    bus_.sim_set_ppage(0);
    bus_.map_reg_write(0x11, found->initrg_reset);
    bus_.map_reg_write(0x10, static_cast<uint8_t>(found->initrm_reset));
    bus_.map_reg_write(0x12, static_cast<uint8_t>(found->initee_reset));
    bus_.set_register_block_size(0x400);
    bus_.map_reg_write(0x10, static_cast<uint8_t>(found->initrm_reset));
    bus_.map_reg_write(0x11, found->initrg_reset);
    bus_.map_reg_write(0x30, bus_.sim_default_ppage());
    // Read back last, because the INITRM writes above place the RAM; the result replaces the value
    // copied from the table.
    derivative_.ram_base = bus_.ram_base();
}

bool Simulator::sim_select_chip(const char* name) {
    const DerivativeRecord* d = sim_find_derivative(name);
    if (d == nullptr) return false;
    sim_set_family(d->family);
    sim_select_derivative(d->name, true);
    return true;
}

// Emulation is switched on even when the name is unknown. In that case MC9S12DG256 is selected and
// false returned, so the caller has a usable chip and can still report the bad name.
bool Simulator::sim_set_target_name(const char* value) {
    bus_.sim_set_emulate(true);
    if (sim_select_chip(value)) return true;
    sim_select_chip("MC9S12DG256");
    return false;
}

// Only entries holding a device handle (0 or more) go back to kLinkNo. Memory and information rows
// carry negative marks that must survive, since they say that no device can be attached.
void Simulator::sim_periph_unlink_all() {
    links_changed();
    for (int i = 0; i < derivative_.peripheral_count; ++i)
        if (peripherals_[i].link >= 0) peripherals_[i].link = kLinkNo;
    for (int& offset : sci_offset_) offset = 0;
}

// Each call hands out the entry at iter_ and moves on; false marks the end. Formatted text lives
// in the one buffer iter_text_, so a caller must copy *display before the next call.
bool Simulator::sim_periph_iterate(int* address, int* link, const char** display) {
    if (iter_ >= derivative_.peripheral_count) return false;
    PeripheralEntry& e = peripherals_[iter_++];
    const DerivativeRecord& d = derivative_;
    auto sized = [&](const char* what, uint32_t size, bool small_plain) {
        // A 0x300 byte EEPROM reads "size: 0x300 bytes", since its kB figure would round down to
        // 0; 0x1000 bytes reads "size: 0x1000 bytes (4 kB)".
        if (small_plain && size < 1024)
            std::snprintf(iter_text_, sizeof iter_text_, "%s size: 0x%X bytes", what, size);
        else
            std::snprintf(iter_text_, sizeof iter_text_, "%s size: 0x%X bytes (%d kB)", what, size,
                          static_cast<int>(size / 1024));
        *display = iter_text_;
    };
    switch (e.kind) {
        case kCrg:
            std::snprintf(iter_text_, sizeof iter_text_, "Clock Reset Generator (CRG)");
            *display = iter_text_;
            break;
        case kBankedFlash:
            sized("FLASH (BANKED)", d.banked_flash_size, false);
            // The memory cases store the address in the entry itself, so sim_periph_get_offset
            // returns the table's 0 for a memory row until the iteration has passed it.
            e.reg_offset = 0x8000;
            break;
        case kFlashHigh:
            sized("FLASH HIGH", d.flash_high_size, false);
            e.reg_offset = static_cast<int>(d.flash_high_base);
            break;
        case kFlashLow:
            sized("FLASH LOW", d.flash_low_size, false);
            e.reg_offset = static_cast<int>(d.flash_low_base);
            break;
        case kEeprom:
            sized("EEPROM", d.eeprom_size, true);
            e.reg_offset = static_cast<int>(d.eeprom_base);
            break;
        case kRwm:
            // The RAM base follows INITRM writes.
            sized("RWM", d.ram_size, true);
            e.reg_offset = static_cast<int>(selected_ ? bus_.ram_base() : d.ram_base);
            break;
        default:
            *display = e.name;
            break;
    }
    *address = e.reg_offset;
    *link = e.link;
    return true;
}

// An index out of range gives kLinkNo, the same as a free entry, so callers that must tell them
// apart check the index first.
int Simulator::sim_periph_get_link(int index) const {
    if (index < 0 || index >= derivative_.peripheral_count) return kLinkNo;
    return peripherals_[index].link;
}

int Simulator::sim_periph_get_offset(int index) const {
    if (index < 0 || index >= derivative_.peripheral_count) return 0;
    return peripherals_[index].reg_offset;
}

void Simulator::sim_periph_link(int index, int handle) {
    if (index < 0 || index >= derivative_.peripheral_count) return;
    PeripheralEntry& e = peripherals_[index];
    links_changed();
    e.link = handle;
    // The SCI kinds are consecutive, so the difference is the channel number: kSci2 is 5, kSci0 is
    // 3, and the offset goes into sci_offset_[2].
    if (e.kind >= kSci0 && e.kind <= kSci5) sci_offset_[e.kind - kSci0] = e.reg_offset;
}

// Returns the former link so that the caller can deal with the device. Negative marks are returned
// unchanged and stay in the entry.
int Simulator::sim_periph_unlink(int index) {
    if (index < 0 || index >= derivative_.peripheral_count) return -1;
    PeripheralEntry& e = peripherals_[index];
    const int old = e.link;
    links_changed();
    if (old >= 0) e.link = kLinkNo;
    return old;
}

int64_t Simulator::sim_get_register(int index) const {
    switch (index) {
        case kRegPC:
            return regs_.pc;
        case kRegSP:
            return regs_.sp;
        case kRegCCR:
            // On the HCS12X the condition codes are 16 bits wide: ccrh 0x03 and ccr 0xD0 give
            // 0x03D0.
            return family_ == kFamilyHcs12x ? (regs_.ccrh << 8 | regs_.ccr) : regs_.ccr;
        case kRegA:
            return regs_.a;
        case kRegB:
            return regs_.b;
        case kRegX:
            return regs_.x;
        case kRegY:
            return regs_.y;
        default:
            return 0;
    }
}

// Values are cut to the register's width without an error. The condition codes are stored directly
// and not through write_ccr, so this way X can be set as well as cleared; of the high byte three
// bits are kept.
void Simulator::sim_set_register(int index, int64_t value) {
    switch (index) {
        case kRegPC:
            regs_.pc = static_cast<uint16_t>(value);
            break;
        case kRegSP:
            regs_.sp = static_cast<uint16_t>(value);
            break;
        case kRegCCR:
            if (family_ == kFamilyHcs12x) regs_.ccrh = static_cast<uint8_t>((value >> 8) & 7);
            regs_.ccr = static_cast<uint8_t>(value);
            break;
        case kRegA:
            regs_.a = static_cast<uint8_t>(value);
            break;
        case kRegB:
            regs_.b = static_cast<uint8_t>(value);
            break;
        case kRegX:
            regs_.x = static_cast<uint16_t>(value);
            break;
        case kRegY:
            regs_.y = static_cast<uint16_t>(value);
            break;
        default:
            break;
    }
}

int Simulator::sim_reg_width(int index) const {
    switch (index) {
        case kRegPC:
        case kRegSP:
        case kRegX:
        case kRegY:
            return 16;
        case kRegA:
        case kRegB:
            return 8;
        case kRegCCR:
            return family_ == kFamilyHcs12x ? 16 : 8;
        default:
            return 100;
    }
}

int Simulator::sim_reg_display_base(int index) {
    if (index == kRegCCR) return 2;
    return index >= 0 && index <= 6 ? 16 : 0;
}

// Addresses in the page window 0x8000 to 0xBFFF carry PPAGE above bit 15: page 0x3E with pc 0x8123
// gives 0x3E8123. Pages below 0x30 give the plain 16-bit address.
uint32_t Simulator::sim_get_pc() const {
    if (regs_.pc < 0x8000 || regs_.pc > 0xBFFF) return regs_.pc;
    const uint8_t ppage = bus_.sim_get_ppage();
    const uint32_t joined = static_cast<uint32_t>(ppage) << 16 | regs_.pc;
    return ppage < 0x30 ? (joined & 0xFFFF) : joined;
}

// Inside the window bits 16 to 23 go to PPAGE, so 0x3E8123 selects page 0x3E. A plain 0x8123
// selects page 0; outside the window the page is left alone.
void Simulator::sim_set_pc(uint32_t address) {
    const uint16_t low = static_cast<uint16_t>(address);
    regs_.pc = low;
    if (low >= 0x8000 && low <= 0xBFFF) bus_.sim_set_ppage(static_cast<uint8_t>(address >> 16));
}

// The stack pointer moves before the write, so it points at the last byte pushed; sim_pull_byte
// reads first and then moves it.
void Simulator::sim_push_byte(uint8_t v) {
    --regs_.sp;
    bus_.cpu_write8(regs_.sp, v);
}

void Simulator::sim_push_word(uint16_t v) {
    // The low byte goes first so that the word lies in memory high byte first: pushing 0x1234 with
    // sp 0x2000 puts 0x34 at 0x1FFF and 0x12 at 0x1FFE.
    sim_push_byte(static_cast<uint8_t>(v));
    sim_push_byte(static_cast<uint8_t>(v >> 8));
}

uint8_t Simulator::sim_pull_byte() { return bus_.cpu_read8(regs_.sp++); }

uint16_t Simulator::sim_pull_word() {
    // The high byte is read in its own statement, because C++ does not fix the order of two reads
    // within one expression.
    const uint8_t hi = sim_pull_byte();
    return static_cast<uint16_t>(hi << 8 | sim_pull_byte());
}

// Builds the nine-byte interrupt frame with the condition codes at the lowest address.
// sim_pull_all must read in exactly the reverse order.
void Simulator::sim_push_all() {
    sim_push_word(regs_.pc);
    sim_push_word(regs_.y);
    sim_push_word(regs_.x);
    sim_push_byte(regs_.a);
    sim_push_byte(regs_.b);
    sim_push_byte(regs_.ccr);
}

void Simulator::sim_pull_all() {
    write_ccr(sim_pull_byte());
    regs_.b = sim_pull_byte();
    regs_.a = sim_pull_byte();
    regs_.x = sim_pull_word();
    regs_.y = sim_pull_word();
    regs_.pc = sim_pull_word();
}

// Software can clear X but never set it again.
void Simulator::write_ccr(uint8_t v) { regs_.ccr = static_cast<uint8_t>(v & (regs_.ccr | ~kCcrX)); }

namespace {

uint32_t alu(AluOp op, uint32_t a, uint32_t b, int carry_in, int bits, uint8_t* flags,
             uint8_t* mask) {
    // For 8 bits top is 0x80 and all is 0xFF. The operands are held in 32 bits, so a carry out of
    // the top stays visible in the sum.
    const uint32_t top = 1u << (bits - 1), all = (top << 1) - 1;
    uint32_t r = 0;
    uint8_t f = 0;
    switch (op) {
        case AluOp::kAdd: {
            const uint32_t sum = a + b + static_cast<uint32_t>(carry_in);
            r = sum & all;
            // Overflow means both operands have a sign that differs from the result's: 0x7F + 0x01
            // gives 0x80 with V, H and N set and C clear.
            if (((a ^ r) & (b ^ r) & top) != 0) f |= kCcrV;
            if (sum > all) f |= kCcrC;
            if (bits == 8 && ((a ^ b ^ r) & 0x10) != 0) f |= kCcrH;
            break;
        }
        case AluOp::kSub:
            r = (a - b - static_cast<uint32_t>(carry_in)) & all;
            if (((a ^ b) & (a ^ r) & top) != 0) f |= kCcrV;
            // The carry is added in 32 bits, so b 0xFF with a borrow counts as 0x100 and sets C
            // even for a 0xFF.
            if (a < b + static_cast<uint32_t>(carry_in)) f |= kCcrC;
            break;
        case AluOp::kAnd:
            r = a & b;
            break;
        case AluOp::kOr:
            r = a | b;
            break;
        case AluOp::kRotR:
            if ((a & 1) != 0) f |= kCcrC;
            // For the rotates b is not an operand but the bit shifted in; carry_in is not used.
            r = (a >> 1) | (b != 0 ? top : 0);
            break;
        case AluOp::kRotL: {
            r = ((a << 1) | (b != 0 ? 1 : 0)) & all;
            // The old top bit goes to C and V is N xor C, whatever the caller's mask says.
            const bool c = (a & top) != 0, n = (r & top) != 0;
            if (c) f |= kCcrC;
            if (c != n) f |= kCcrV;
            *mask |= kCcrV | kCcrC;
            break;
        }
    }
    if (r == 0) f |= kCcrZ;
    if ((r & top) != 0) f |= kCcrN;
    *flags = f;
    return r;
}

}  // namespace

uint8_t Simulator::sim_alu8(AluOp op, uint8_t a, uint8_t b, int carry_in, uint8_t mask) {
    uint8_t f = 0;
    const uint32_t r = alu(op, a, b, carry_in, 8, &f, &mask);
    // Only the bits in the mask are replaced. The mask is passed by address above because a left
    // rotate adds V and C to it.
    regs_.ccr = static_cast<uint8_t>((regs_.ccr & ~mask) | (f & mask));
    return static_cast<uint8_t>(r);
}

uint16_t Simulator::sim_alu16(AluOp op, uint16_t a, uint16_t b, int carry_in, uint8_t mask) {
    uint8_t f = 0;
    const uint32_t r = alu(op, a, b, carry_in, 16, &f, &mask);
    // A 16-bit operation has no half carry, so H is dropped from the mask and keeps its earlier
    // value.
    mask &= static_cast<uint8_t>(~kCcrH);
    regs_.ccr = static_cast<uint8_t>((regs_.ccr & ~mask) | (f & mask));
    return static_cast<uint16_t>(r);
}

// V is cleared whenever the mask names it. The value must already be cut to its width: 0x80 sets N
// as a byte but not as a word.
void Simulator::sim_set_nzv(uint32_t value, uint8_t mask, bool word) {
    uint8_t& c = regs_.ccr;
    if ((mask & kCcrV) != 0) c &= static_cast<uint8_t>(~kCcrV);
    if ((mask & kCcrZ) != 0) c = static_cast<uint8_t>(value == 0 ? c | kCcrZ : c & ~kCcrZ);
    if ((mask & kCcrN) != 0)
        c = static_cast<uint8_t>(value > (word ? 0x7FFFu : 0x7Fu) ? c | kCcrN : c & ~kCcrN);
}

// Returns 1 when the processor has been sent to a handler and 0 when a mask bit holds the request
// back; a masked request leaves the registers and stopped_ unchanged.
int Simulator::sim_interrupt_entry(int source) {
    if (cpu_hooks_->bkp_match()) {
        // The breakpoint module raises a software interrupt at the matched address.
        regs_.pc = static_cast<uint16_t>(regs_.pc + 1);
        sim_push_all();
        regs_.ccr |= kCcrI;
        regs_.pc = bus_.cpu_read16(0xFFF6);
        stopped_ = false;
        return 1;
    }
    if (source == 2 && (regs_.ccr & kCcrX) != 0) return 0;
    if ((source == 1 || source == 255) && (regs_.ccr & kCcrI) != 0) return 0;
    // A stopped processor is taken to have its registers on the stack already, so a second frame
    // is not pushed.
    if (stopped_)
        stopped_ = false;
    else
        sim_push_all();
    // The masks are set after the push, so the stacked condition codes hold the old ones and
    // pulling the frame restores them.
    regs_.ccr |= kCcrI;
    uint16_t vector = 0xFFF2;
    if (source == 2) {
        regs_.ccr |= kCcrX;
        vector = 0xFFF4;
    } else {
        uint16_t v = 0;
        // The vector stays 0xFFF2 unless the hook supplies another; source 2 does not ask the
        // hook.
        if (cpu_hooks_->irq_vector(source, &v)) vector = v;
    }
    regs_.pc = bus_.cpu_read16(vector);
    accepted_source_ = source;
    return 1;
}

}  // namespace sim
