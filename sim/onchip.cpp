/*
 * Emulates the on-chip registers of the simulated chip: ports A and B, the core registers, the
 * clock block with its real-time interrupt, the serial channels and the hardware breakpoints. Bus
 * accesses arrive as addresses, become offsets into the register block and are routed by range to
 * the block that owns them. Serial bytes move to and from linked devices only during polls, timed
 * by the simulator's cycle count, while interrupt state is worked out when asked for. The lists of
 * linked peripherals are a cache that is rebuilt when the simulator's link generation changes, and
 * `poll` says whether a serial channel needs service.
 */
#include "sim/onchip.h"

#include <type_traits>

#include "sim/pace.h"

namespace sim {

namespace {

using Sci = SciChannelState;

// Both ends are inclusive; the first is subtracted from an offset to index crg_.reg.
constexpr int kCrgFirst = 0x34, kCrgLast = 0x3F;
constexpr int kSciBytes = 8;

}  // namespace

OnChip::OnChip(Simulator& sim, DeviceSlots& slots) : sim_(sim), slots_(slots) {
    sim_.bus().set_hooks(this);
    sim_.set_cpu_hooks(this);
    slots_.set_peripheral_links(this);
    sim_crg_reset();
    for (int ch = 0; ch < kSciChannels; ++ch) sim_sci_reset(ch);
}

// Takes back the three pointers to this object that the constructor handed out. The simulator and
// the device slots must therefore outlive it.
OnChip::~OnChip() {
    sim_.bus().set_hooks(nullptr);
    sim_.set_cpu_hooks(nullptr);
    slots_.set_peripheral_links(nullptr);
}

// On the HCS12X the low 16 bits are the offset itself; on the other families the block can move,
// so its base is subtracted. An address below the base gives a negative offset, which the range
// checks of the callers reject.
int OnChip::offset_of(uint32_t address) const {
    const uint32_t low = address & 0xFFFF;
    if (sim_.sim_get_family() == kFamilyHcs12x) return static_cast<int>(low);
    return static_cast<int>(low - sim_.bus().register_base());
}

// A block offset of 0 means the chip has no such channel. Without that test a missing channel
// would claim offsets 0 to 7, which belong to the core registers.
int OnChip::sim_sci_find(int offset) const {
    for (int ch = 0; ch < kSciChannels; ++ch) {
        const int base = sim_.sci_block_offset(ch);
        if (base != 0 && offset >= base && offset < base + kSciBytes) return ch;
    }
    return -1;
}

// ---- core registers ----

bool OnChip::core_read(int offset, uint8_t* value) const {
    // Output pins read back the latch and input pins the outside level: with ddr 0xF0, latch 0xA3
    // and input 0x05 the result is 0xA5.
    auto port = [](const Port& p) {
        return static_cast<uint8_t>((p.latch & p.ddr) | (p.input & ~p.ddr));
    };
    switch (offset) {
        case 0x00:
            *value = port(port_[0]);
            return true;
        case 0x01:
            *value = port(port_[1]);
            return true;
        case 0x02:
            *value = port_[0].ddr;
            return true;
        case 0x03:
            *value = port_[1].ddr;
            return true;
        case 0x1A:
            *value = sim_.derivative().partidh;
            return true;
        case 0x1B:
            *value = sim_.derivative().partidl;
            return true;
        default:
            break;
    }
    // The families differ from here on: offset 0x1C, for one, is a writable register on the HCS12X
    // and a fixed value of the derivative on the others. Offsets not held in this class go to the
    // bus, whose false answer reg_get turns into a 0.
    if (sim_.sim_get_family() == kFamilyHcs12x) {
        if (offset >= 0x0A && offset <= 0x0F) {
            *value = x_regs_[offset - 0x0A];
            return true;
        }
        if (offset == 0x1C) {
            *value = eclkctl_;
            return true;
        }
        if (offset == 0x1E) {
            *value = irqcr_;
            return true;
        }
        return sim_.bus().map_reg_read(offset, value);
    }
    if (offset == 0x1C) {
        *value = sim_.derivative().memsiz0;
        return true;
    }
    if (offset >= 0x28 && offset <= 0x2F) {
        *value = bkp_[offset - 0x28];
        return true;
    }
    return sim_.bus().map_reg_read(offset, value);
}

void OnChip::sim_core_reg_write(int offset, uint8_t value) {
    if (sim_.sim_get_family() == kFamilyHcs12x)
        core_write_x(offset, value);
    else
        core_write(offset, value);
}

void OnChip::core_write(int offset, uint8_t value) {
    const bool emulate = sim_.bus().sim_get_emulate();
    switch (offset) {
        case 0x00:
        case 0x01:
            // Only bits that are outputs at the time of the write are latched: with ddr 0x0F a
            // write of 0xFF stores 0x0F. While the bus emulates, writes to the port registers are
            // dropped.
            if (!emulate) port_[offset].latch = value & port_[offset].ddr;
            return;
        case 0x02:
        case 0x03:
            if (!emulate) port_[offset - 2].ddr = value;
            return;
        default:
            break;
    }
    if (offset >= 0x28 && offset <= 0x2F) {
        bkp_[offset - 0x28] = value;
        return;
    }
    sim_.bus().map_reg_write(offset, value);
}

void OnChip::core_write_x(int offset, uint8_t value) {
    // The bits a write can set in each register from 0x0A to 0x0F, in offset order: writing 0xFF
    // to 0x0B stores 0xE0.
    static constexpr uint8_t kMasks[6] = {0x07, 0xE0, 0xDF, 0x9F, 0xBF, 0x87};
    if (offset <= 0x03) {
        core_write(offset, value);
        return;
    }
    if (offset >= 0x0A && offset <= 0x0F) {
        x_regs_[offset - 0x0A] = value & kMasks[offset - 0x0A];
        return;
    }
    if (offset == 0x1C) {
        eclkctl_ = value & 0xC3;
        return;
    }
    if (offset == 0x1E) {
        irqcr_ = value & 0xC0;
        return;
    }
    sim_.bus().map_reg_write(offset, value);
}

// ---- CRG and SCI registers ----

void OnChip::crg_write(int reg, uint8_t value) {
    if (reg == CrgState::kCrgflg) {
        crg_.reg[reg] = (value & 0x80) != 0 ? value & 0x7F : value;
        return;
    }
    uint8_t* r = crg_.reg;
    r[reg] = reg == CrgState::kRtictl ? value & 0x7F : value;
    if (reg != CrgState::kRtictl && reg != CrgState::kClksel && reg != CrgState::kSynr &&
        reg != CrgState::kRefdv)
        return;
    // the period follows the oscillator: a new bus clock changes it in bus cycles
    const uint64_t period = sim_rti_period_cycles(r[CrgState::kRtictl], r[CrgState::kSynr],
                                                  r[CrgState::kRefdv], r[CrgState::kClksel]);
    if (period == 0) return;  // the interrupt is off: period and next tick stay
    crg_.period = period;
    // Only a write to RTICTL restarts the running interval. A changed clock register sets a new
    // period, but the tick already scheduled keeps its time and the new length counts from there.
    if (reg == CrgState::kRtictl) crg_.next_tick = sim_.cycles() + crg_.period;
}

// The rate has to be set before the channel accepts anything else: a write of the high half moves
// baud_state to 1, and the low half is taken only in that state and moves it to 2 unless the whole
// rate is zero. Writing the high half again closes the channel until the low half follows.
void OnChip::sci_write(int channel, int reg, uint8_t value) {
    Sci& s = sci_[channel];
    if (reg == Sci::kBdh) {
        s.reg[Sci::kBdh] = value & 0x1F;
        s.baud_state = 1;
        return;
    }
    if (reg == Sci::kBdl) {
        if (s.baud_state == 1) {
            s.reg[Sci::kBdl] = value;
            if (s.reg[Sci::kBdh] != 0 || value != 0) {
                s.baud_state = 2;
                update_poll();
            }
        }
        return;
    }
    if (s.baud_state != 2) return;
    switch (reg) {
        case Sci::kCr1:
            s.reg[reg] = value;
            break;
        case Sci::kCr2:
            s.reg[reg] = value;
            update_poll();
            break;
        case Sci::kSr2:
            s.reg[reg] = value & 0x06;
            break;
        case Sci::kDrh:
            s.reg[reg] = value & 0x40;
            break;
        case Sci::kDrl:
            // A received byte waiting in SCIDRL stays; the transmitter becomes busy.
            s.tx_byte = value;
            s.reg[Sci::kSr1] &= static_cast<uint8_t>(~(Sci::kTdre | Sci::kTc));
            // The delay is a fixed 10 cycles, whatever the baud rate: a byte written at cycle 500
            // goes out at the first poll from cycle 510 on. Zero in tx_due means nothing is
            // waiting. A second write before that replaces the byte and starts the delay again.
            s.tx_due = sim_.cycles() + 10;
            update_poll();
            break;
        default:
            break;
    }
}

// Reading the data register is what acknowledges a received byte, so it clears the receive flags;
// a peek must leave them for the program to see.
uint8_t OnChip::sci_read(int channel, int reg, bool peek) {
    Sci& s = sci_[channel];
    const uint8_t v = s.reg[reg];
    if (reg == Sci::kDrl && !peek)
        s.reg[Sci::kSr1] &= static_cast<uint8_t>(~(Sci::kRdrf | Sci::kOr | Sci::kIdle));
    return v;
}

// One body serves both the read and the peek. A const Self marks the peek, and `if constexpr` then
// drops the statements that change state, which would not compile on a const object.
template <class Self>
void OnChip::reg_get(Self& self, uint32_t address, uint8_t* value) {
    constexpr bool kPeek = std::is_const_v<Self>;
    const int o = self.offset_of(address);
    if constexpr (!kPeek) {
        // Fetches the device's present level first, so that core_read just below sees fresh input
        // rather than that of the last poll.
        if (o == 0 || o == 1) self.port_in(o);
    }
    if (o >= 0 && o <= 0x33) {
        if (!self.core_read(o, value)) *value = 0;
    } else if (o >= kCrgFirst && o <= kCrgLast) {
        *value = self.crg_.reg[o - kCrgFirst];
    } else if (const int ch = self.sim_sci_find(o); ch >= 0) {
        const int reg = o - self.sim_.sci_block_offset(ch);
        if constexpr (kPeek)
            *value = self.sci_[ch].reg[reg];
        else
            *value = self.sci_read(ch, reg, false);
    } else if (o == 0x105) {
        *value = 0xC0;
    } else if ((o >= 0x140 && o <= 0x17F) || (o >= 0x280 && o <= 0x2BF)) {
        // Each read flips all bits, so a program that waits for a bit in these ranges sees it both
        // set and clear. A peek shows the last value without flipping it.
        if constexpr (!kPeek) self.toggle_ = static_cast<uint8_t>(~self.toggle_);
        *value = self.toggle_;
    } else {
        *value = 0;
    }
}

void OnChip::sim_reg_read(uint32_t address, uint8_t* value) { reg_get(*this, address, value); }

void OnChip::sim_reg_peek(uint32_t address, uint8_t* value) const {
    reg_get(*this, address, value);
}

void OnChip::sim_reg_write(uint32_t address, uint8_t value) {
    const int o = offset_of(address);
    if (o >= 0 && o <= 0x33) {
        sim_core_reg_write(o, value);
        // Data and direction writes both change what the pins drive, so both are passed on; the
        // lowest offset bit picks the port, 0 and 2 being the first, 1 and 3 the second.
        if (o <= 0x03) port_out(o & 1);
    } else if (o >= kCrgFirst && o <= kCrgLast) {
        crg_write(o - kCrgFirst, value);
    } else if (const int ch = sim_sci_find(o); ch >= 0) {
        sci_write(ch, o - sim_.sci_block_offset(ch), value);
    }
}

void OnChip::sim_reg_reset() {
    MemoryBus& bus = sim_.bus();
    port_[0] = Port{};
    port_[1] = Port{};
    if (sim_.sim_get_family() == kFamilyHcs12x) {
        bus.set_gpage(0);
        bus.set_direct(0);
        bus.set_rpage(0xFD);
        bus.sim_set_ppage(0xFE);
        bus.set_epage(0xFE);
        bus.set_mmcctl1(0x05);
        bus.rearm_mmcctl1();
        return;
    }
    bus.sim_set_ppage(0);
    for (int i = 0; i < 5; ++i) bkp_[i] = 0;
    if (sim_.derivative_selected()) {
        const DerivativeRecord& d = sim_.derivative();
        // These writes go by offset, so they work wherever the register block sits at the moment;
        // sim_reg_write would need an address relative to the current base.
        sim_core_reg_write(0x11, 0);
        sim_core_reg_write(0x10, static_cast<uint8_t>(d.initrm_reset));
        sim_core_reg_write(0x12, static_cast<uint8_t>(d.initee_reset));
    }
}

void OnChip::sim_crg_reset() {
    crg_ = CrgState{};
    crg_.reg[CrgState::kCrgflg] = 0x08;
    crg_.reg[CrgState::kPllctl] = 0xF1;
}

void OnChip::sim_sci_reset(int channel) {
    Sci& s = sci_[channel];
    s = Sci{};
    s.reg[Sci::kSr1] = Sci::kTdre | Sci::kTc;
    // The reset may have dropped a byte that was waiting to be sent, so the need for polling is
    // worked out again.
    update_poll();
}

// ---- peripherals ----

void OnChip::refresh_links() {
    // The generation must be copied before update_poll runs at the end. If it still differed
    // there, the two functions would call each other without end.
    link_gen_ = sim_.link_generation();
    linked_count_ = 0;
    sci_count_ = 0;
    port_index_[0] = port_index_[1] = -1;
    for (int i = 0; i < sim_.peripheral_count(); ++i) {
        const PeripheralEntry& e = sim_.peripheral(i);
        if (e.link < 0) continue;
        if (e.kind == kPortA || e.kind == kPortB) {
            // The lists hold peripheral indices, not device handles, so each user fetches the link
            // afresh and notices when it is gone.
            linked_[linked_count_++] = i;
            // The first linked entry of a port wins for direct register accesses; sim_io_poll
            // still serves every linked one.
            if (port_index_[e.kind - kPortA] < 0) port_index_[e.kind - kPortA] = i;
        } else if (e.kind == kSci0 || e.kind == kSci1) {
            linked_[linked_count_++] = i;
            sci_linked_[sci_count_++] = i;
        }
    }
    update_poll();
}

void OnChip::update_poll() {
    if (link_gen_ != sim_.link_generation()) {
        refresh_links();  // which comes back here
        return;
    }
    bool any = false;
    for (int n = 0; n < sci_count_ && !any; ++n) any = sci_busy(sim_.peripheral(sci_linked_[n]));
    poll = any;
}

bool OnChip::sci_busy(const PeripheralEntry& e) {
    // A linked channel with its rate set is served each instruction only while it has a byte
    // to send, an idle line to flag or input its device has not given yet.
    const Sci& s = sci_[e.kind - kSci0];
    if (s.baud_state != 2 || e.link < 0) return false;
    const uint8_t cr2 = s.reg[Sci::kCr2];
    return ((cr2 & Sci::kTe) != 0 && s.tx_due != 0) ||
           ((cr2 & Sci::kRe) != 0 &&
            (s.rx_since_idle || slots_.wirebox().PendingSim(e.link, 0) != 0));
}

// Returns the handle of the device on a port, or -1. A device that no longer answers is unlinked
// on the spot, so callers need no check of their own.
int OnChip::port_handle(int port) {
    if (link_gen_ != sim_.link_generation()) refresh_links();
    const int i = port_index_[port];
    if (i < 0) return -1;
    const int h = sim_.peripheral(i).link;
    if (h < 0) return -1;
    if (slots_.wirebox().QuerySim(h) == 0) {
        sim_.sim_periph_unlink(i);
        return -1;
    }
    return h;
}

void OnChip::port_in(int port) {
    const int h = port_handle(port);
    if (h < 0) return;
    Port& p = port_[port];
    // Output bits are masked away, since the latch alone decides what those pins read as.
    p.input = static_cast<uint8_t>(slots_.wirebox().InputSim(h, 0) & ~p.ddr);
}

void OnChip::port_out(int port) {
    const int h = port_handle(port);
    if (h >= 0) slots_.sim_device_output(h, port_[port].latch & port_[port].ddr);
}

// Serves all linked ports and serial channels, whereas sci_pass serves the serial channels only.
// An unlink inside the loop leaves the cached list as it is; update_poll at the end notices the
// new generation and rebuilds it.
void OnChip::sim_io_poll() {
    if (link_gen_ != sim_.link_generation()) refresh_links();
    wbox::Wirebox& box = slots_.wirebox();
    for (int n = 0; n < linked_count_; ++n) {
        const int i = linked_[n];
        const PeripheralEntry& e = sim_.peripheral(i);
        const int h = e.link;
        if (h < 0) continue;
        if (box.QuerySim(h) == 0) {
            sim_.sim_periph_unlink(i);
            continue;
        }
        if (e.kind == kPortA || e.kind == kPortB) {
            Port& p = port_[e.kind - kPortA];
            const int v = box.InputSim(h, 0);
            p.input = static_cast<uint8_t>(v & ~p.ddr);
            slots_.sim_device_output(h, p.latch & p.ddr);
        } else {
            sim_sci_poll(e.kind - kSci0, i);
        }
    }
    update_poll();
}

void OnChip::sci_pass() {
    if (link_gen_ != sim_.link_generation()) refresh_links();
    wbox::Wirebox& box = slots_.wirebox();
    bool any = false;
    for (int n = 0; n < sci_count_; ++n) {
        const int i = sci_linked_[n];
        const PeripheralEntry& e = sim_.peripheral(i);
        if (e.link < 0) continue;
        if (box.QuerySim(e.link) == 0) {
            sim_.sim_periph_unlink(i);
            continue;
        }
        sim_sci_poll(e.kind - kSci0, i);
        // Asked after the channel was polled, because the poll may just have sent its last byte or
        // flagged the idle line.
        any = any || sci_busy(e);
    }
    // an unlink above changed the links: update_poll looks at them all again
    if (link_gen_ != sim_.link_generation())
        update_poll();
    else
        poll = any;
}

// Moves at most one byte each way per call, and does nothing until the baud rate is set. An input
// of 0 counts as no byte waiting.
void OnChip::sim_sci_poll(int channel, int index) {
    Sci& s = sci_[channel];
    if (s.baud_state != 2) return;
    const int h = sim_.sim_periph_get_link(index);
    if (h < 0) return;
    wbox::Wirebox& box = slots_.wirebox();
    const uint8_t cr2 = s.reg[Sci::kCr2];
    if ((cr2 & Sci::kRe) != 0) {
        const int b = box.InputSim(h, 0) & 0xFF;
        if (b != 0) {
            // The program has not read the previous byte yet: the overrun is flagged and the new
            // byte replaces the old one.
            if ((s.reg[Sci::kSr1] & Sci::kRdrf) != 0) s.reg[Sci::kSr1] |= Sci::kOr;
            s.reg[Sci::kDrl] = static_cast<uint8_t>(b);
            s.reg[Sci::kSr1] |= Sci::kRdrf;
            s.reg[Sci::kSr1] &= static_cast<uint8_t>(~Sci::kIdle);
            s.rx_since_idle = true;
            box.OutputSim(h, 0, 0);
        } else if (s.rx_since_idle) {
            // The idle flag is raised once, on the first poll that finds no input after a byte,
            // and not again until another byte has come in.
            s.rx_since_idle = false;
            s.reg[Sci::kSr1] |= Sci::kIdle;
        }
    }
    if ((cr2 & Sci::kTe) != 0 && s.tx_due != 0 && sim_.cycles() >= s.tx_due) {
        s.tx_due = 0;
        box.OutputSim(h, s.tx_byte, 1);
        s.reg[Sci::kSr1] |= Sci::kTdre | Sci::kTc;
    }
}

// The flags count only while their own direction is switched on. As reset leaves the transmitter
// flagged empty, switching on TE and TIE makes an interrupt pending at once, before any byte is
// sent.
bool OnChip::sim_sci_irq_pending(int channel) const {
    const Sci& s = sci_[channel];
    const uint8_t cr2 = s.reg[Sci::kCr2], sr1 = s.reg[Sci::kSr1];
    if ((cr2 & Sci::kTe) != 0 && (((cr2 & Sci::kTie) != 0 && (sr1 & Sci::kTdre) != 0) ||
                                  ((cr2 & Sci::kTcie) != 0 && (sr1 & Sci::kTc) != 0)))
        return true;
    return (cr2 & Sci::kRe) != 0 && (((cr2 & Sci::kRie) != 0 && (sr1 & Sci::kRdrf) != 0) ||
                                     ((cr2 & Sci::kIlie) != 0 && (sr1 & Sci::kIdle) != 0));
}

// The real-time tick is advanced here, so the flag rises only when someone asks. It is set even if
// the interrupt is not enabled. `vector` is written only when the answer is true.
bool OnChip::sim_crg_irq_pending(uint16_t* vector) {
    uint8_t* r = crg_.reg;
    if ((r[CrgState::kRtictl] & 0x70) != 0) {
        const uint64_t now = sim_.cycles();
        if (now >= crg_.next_tick) {
            // Counts from now and not from the missed time: with a period of 1000 and a tick due
            // at 5000 but seen at 5020, the next comes at 6020. Several missed ticks merge into
            // one.
            crg_.next_tick = now + crg_.period;
            r[CrgState::kCrgflg] |= 0x80;
        }
    }
    if ((r[CrgState::kCrgint] & 0x80) != 0 && (r[CrgState::kCrgflg] & 0x80) != 0) {
        *vector = kVectorRti;
        return true;
    }
    if ((r[CrgState::kCrgint] & 0x40) != 0 && (r[CrgState::kCrgflg] & 0x40) != 0) {
        *vector = kVectorCrgOther;
        return true;
    }
    return false;
}

// Compares the PC with two breakpoints, each a page and a window address. The fixed areas are
// first rewritten as their page seen through the window: PC 0x4123 becomes page 0x3E, address
// 0x8123, and PC 0xC000 becomes page 0x3F, address 0x8000. Below 0x4000 only the addresses are
// compared.
bool OnChip::sim_bkp_match() {
    if ((bkp_[0] & 0xC0) != 0x80) return false;
    const uint32_t g = static_cast<uint32_t>(sim_.sim_get_register(kRegPC)) & 0xFFFF;
    const uint32_t a0 = static_cast<uint32_t>(bkp_[3] << 8 | bkp_[4]);
    const uint32_t a1 = static_cast<uint32_t>(bkp_[6] << 8 | bkp_[7]);
    if (g <= 0x3FFF) return g == a0 || g == a1;
    uint32_t page = 0, address = g;
    if (g <= 0x7FFF) {
        page = 0x3E;
        address = g + 0x4000;
    } else if (g >= 0xC000) {
        page = 0x3F;
        address = g - 0x4000;
    } else {
        page = sim_.bus().sim_get_ppage();
    }
    return (page == bkp_[2] && address == a0) || (page == bkp_[5] && address == a1);
}

// Not a pure query: the clock check runs first and may advance the real-time tick. Its vector is
// thrown away; sim_irq_vector finds it again because the flag stays set.
bool OnChip::onchip_irq_slow() {
    uint16_t v = 0;
    return sim_crg_irq_pending(&v) || sim_sci_irq_pending(0) || sim_sci_irq_pending(1) ||
           sim_bkp_match();
}

// The order of the checks is the priority: clock block, then serial channel 0, then channel 1.
// Levels 0 and 1 get the same answer, and `vector` is unchanged when nothing is pending.
bool OnChip::sim_irq_vector(int level, uint16_t* vector) {
    if (level != 0 && level != 1) return false;
    if (sim_crg_irq_pending(vector)) return true;
    if (sim_sci_irq_pending(0)) {
        *vector = kVectorSci0;
        return true;
    }
    if (sim_sci_irq_pending(1)) {
        *vector = kVectorSci1;
        return true;
    }
    return false;
}

void OnChip::sim_device_reset(bool load_pc) {
    sim_.sim_set_register(kRegCCR, 0xD0);
    for (int r : {kRegA, kRegB, kRegX, kRegY, kRegSP}) sim_.sim_set_register(r, 0);
    for (int ch = 0; ch < 5; ++ch) sim_sci_reset(ch);
    sim_crg_reset();
    sim_reg_reset();
    MemoryBus& bus = sim_.bus();
    if (bus.sim_get_emulate() && bus.sim_get_preload_monitor()) {
        sim_.sim_set_register(kRegSP, 0x3C80);
        sim_core_reg_write(0x12, 0);
        // Unlike the line above, these take addresses. On a serial channel the order matters:
        // sci_write ignores control writes until the high and then the low half of the rate have
        // been written.
        sim_reg_write(0xC8, 0x00);
        sim_reg_write(0xC9, 0x01);
        sim_reg_write(0xCB, 0x0C);
    }
    // Comes last because the vector has to be read through the memory map that the register reset
    // has just set up. The high byte is at the lower address: 0xC0 and 0x00 give PC 0xC000.
    if (load_pc) {
        uint8_t hi = 0, lo = 0;
        bus.sim_mem_read(0xFFFE, &hi);
        bus.sim_mem_read(0xFFFF, &lo);
        sim_.sim_set_register(kRegPC, hi << 8 | lo);
    }
}

}  // namespace sim
