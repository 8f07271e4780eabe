// The on-chip register block and peripherals of the current derivative.
//
// `OnChip` is what the memory bus hands register-block and external I/O window accesses to, and
// what the CPU core asks about interrupts and the device exchange around every instruction:
//   registers    sim_reg_read / sim_reg_write / sim_reg_peek, sim_core_reg_write, sim_reg_reset,
//                the CRG (`CrgState`) and SCI (`SciChannelState`) register sets
//   peripherals  sim_io_poll (a full pass over ports and SCI0/SCI1 with their devices),
//                sim_sci_poll,
//                sim_sci_irq_pending, sim_crg_irq_pending (real-time interrupt), sim_bkp_match,
//                sim_onchip_irq_pending, sim_irq_vector, sim_device_reset
// It installs itself on the simulator's bus and CPU and as the slots' peripheral links.
#pragma once

#include <cstdint>

#include "sim/devices.h"
#include "sim/sim.h"

namespace sim {

struct CrgState {
    enum : int {
        kSynr,
        kRefdv,
        kCtflg,
        kCrgflg,
        kCrgint,
        kClksel,
        kPllctl,
        kRtictl,
        kCopctl,
        kForbyp,
        kCtctl,
        kArmcop,
        kCount
    };
    uint8_t reg[kCount] = {};
    uint64_t next_tick = 0;  // cycle count of the next real-time tick
    uint64_t period = 0;     // real-time interrupt period in cycles
};

struct SciChannelState {
    enum : int { kBdh, kBdl, kCr1, kCr2, kSr1, kSr2, kDrh, kDrl, kCount };
    enum Sr1 : uint8_t { kTdre = 0x80, kTc = 0x40, kRdrf = 0x20, kIdle = 0x10, kOr = 0x08 };
    enum Cr2 : uint8_t {
        kTie = 0x80,
        kTcie = 0x40,
        kRie = 0x20,
        kIlie = 0x10,
        kTe = 0x08,
        kRe = 0x04
    };
    uint8_t reg[kCount] = {};
    uint8_t tx_byte = 0;
    uint64_t tx_due = 0;  // 0: nothing to send
    int baud_state = 0;   // 0 nothing written, 1 SCIBDH written, 2 rate set
    bool rx_since_idle = false;
};

// What the run control hears from the on-chip peripherals.
class OnChipEvents {
  public:
    virtual ~OnChipEvents() = default;
    // Asked before a register or window access is performed; true: skip it (the run was halted).
    virtual bool sim_break_on_io() { return false; }
    // An RTI ended the service of the accepted source.
    virtual void sim_irq_service_end(int /*source*/) {}
    // An interrupt would be accepted before the next instruction.
    virtual bool sim_irq_waiting() { return false; }
};

// Interrupt sources of the CRG, SCI0, SCI1 and the breakpoint module, in request order.
inline constexpr uint16_t kVectorRti = 0xFFF0;
inline constexpr uint16_t kVectorCrgOther = 0xFFC6;
inline constexpr uint16_t kVectorSci0 = 0xFFD6;
inline constexpr uint16_t kVectorSci1 = 0xFFD4;

class OnChip final : public BusHooks, public CpuHooks, public PeripheralLinks {
  public:
    static constexpr int kSciChannels = 6;

    OnChip(Simulator& sim, DeviceSlots& slots);
    ~OnChip() override;
    OnChip(const OnChip&) = delete;
    OnChip& operator=(const OnChip&) = delete;

    Simulator& simulator() { return sim_; }
    // Null: none.
    void set_events(OnChipEvents* events) { events_ = events; }

    // Register block.
    void sim_reg_read(uint32_t address, uint8_t* value);
    void sim_reg_write(uint32_t address, uint8_t value);
    void sim_reg_peek(uint32_t address, uint8_t* value) const;
    void sim_core_reg_write(int offset, uint8_t value);
    void sim_reg_reset();
    void sim_crg_reset();
    void sim_sci_reset(int channel);
    // The channel whose block holds `offset`, or -1.
    int sim_sci_find(int offset) const;

    // Peripherals.
    void sim_io_poll();
    void sim_sci_poll(int channel, int index);
    bool sim_sci_irq_pending(int channel) const;
    bool sim_crg_irq_pending(uint16_t* vector);
    bool sim_bkp_match();
    bool sim_onchip_irq_pending() {
        const uint8_t* r = crg_.reg;
        if (((r[CrgState::kRtictl] & 0x70) != 0 && sim_.cycles() >= crg_.next_tick) ||
            (r[CrgState::kCrgint] & r[CrgState::kCrgflg] & 0xC0) != 0 ||
            sci_[0].reg[SciChannelState::kCr2] != 0 || sci_[1].reg[SciChannelState::kCr2] != 0 ||
            (bkp_[0] & 0x80) != 0) [[unlikely]]
            return onchip_irq_slow();
        return false;
    }
    bool sim_irq_vector(int level, uint16_t* vector);
    void sim_device_reset(bool load_pc);

    // State for views and tests.
    const CrgState& crg() const { return crg_; }
    const SciChannelState& sci(int channel) const { return sci_[channel]; }
    uint8_t porta_latch() const { return port_[0].latch; }
    uint8_t portb_latch() const { return port_[1].latch; }
    uint8_t porta_input() const { return port_[0].input; }
    uint8_t ddra() const { return port_[0].ddr; }
    uint8_t bkp(int i) const { return bkp_[i]; }

    // BusHooks.
    bool io_access_halts() override { return events_ != nullptr && events_->sim_break_on_io(); }
    void reg_read(uint32_t address, uint8_t* value) override { sim_reg_read(address, value); }
    void reg_write(uint32_t address, uint8_t value) override { sim_reg_write(address, value); }
    void reg_peek(uint32_t address, uint8_t* value) override { sim_reg_peek(address, value); }
    void io_read(uint32_t address, uint8_t* value) override {
        slots_.sim_slot_read(address, value);
    }
    void io_write(uint32_t address, uint8_t value) override {
        slots_.sim_slot_write(address, value);
    }
    void io_peek(uint32_t, uint8_t*) override {}
    bool io_quiet(uint32_t address) override { return slots_.sim_slot_quiet(address); }
    void reg_reset() override { sim_reg_reset(); }

    // CpuHooks.
    bool bkp_match() override { return sim_bkp_match(); }
    bool irq_vector(int level, uint16_t* vector) override { return sim_irq_vector(level, vector); }
    void irq_service_end(int source) override {
        if (events_ != nullptr) events_->sim_irq_service_end(source);
    }
    bool irq_waiting() override { return events_ != nullptr && events_->sim_irq_waiting(); }
    // Linked SCI channels are served once per instruction while they have something to
    // exchange (update_poll); ports exchange with their devices when the program reads or
    // writes them and at every full pass (sim_io_poll), which also finds newly typed input.
    void io_poll_before() override {
        if (sim_.link_generation() != link_gen_ || poll) [[unlikely]]
            sci_pass();
    }
    void io_poll_after() override {}

    // PeripheralLinks.
    int sim_periph_unlink(int index) override { return sim_.sim_periph_unlink(index); }
    void sim_periph_unlink_all() override { sim_.sim_periph_unlink_all(); }

  private:
    struct Port {
        uint8_t latch = 0, input = 0, ddr = 0;
    };
    int offset_of(uint32_t address) const;
    // A register read with its side effects (port sampled, receive flags cleared, filler
    // toggled), or for a const OnChip a peek without them.
    template <class Self>
    static void reg_get(Self& self, uint32_t address, uint8_t* value);
    bool core_read(int offset, uint8_t* value) const;
    void core_write(int offset, uint8_t value);
    void core_write_x(int offset, uint8_t value);
    void crg_write(int reg, uint8_t value);
    void sci_write(int channel, int reg, uint8_t value);
    uint8_t sci_read(int channel, int reg, bool peek);
    void refresh_links();
    // The per-instruction exchange is on while a linked SCI channel with its baud rate set
    // has a byte due, an idle line to flag or input waiting at its device.
    void update_poll();
    // The channel of a linked SCI entry has something to exchange now.
    bool sci_busy(const PeripheralEntry& e);
    void sci_pass();
    bool onchip_irq_slow();
    // The device of port 0 (A) or 1 (B), alive, or -1 (a dead one loses its link).
    int port_handle(int port);
    void port_in(int port);
    void port_out(int port);

    Simulator& sim_;
    DeviceSlots& slots_;
    OnChipEvents* events_ = nullptr;

    Port port_[2];
    uint8_t partid_[2] = {}, memsiz0_ = 0, memsiz1_ = 0;
    uint8_t bkp_[8] = {};  // BKPCT0, BKPCT1, BKP0X, BKP0H, BKP0L, BKP1X, BKP1H, BKP1L
    // HCS12X: MMCCTL0, MODE, PUCR, RDRIV, EBICTL0, EBICTL1 at 0x0A-0x0F, ECLKCTL, IRQCR.
    uint8_t x_regs_[6] = {}, eclkctl_ = 0, irqcr_ = 0;
    uint8_t toggle_ = 0;
    CrgState crg_;
    SciChannelState sci_[kSciChannels];

    // Linked peripheral entries, rebuilt when the simulator's links change.
    uint32_t link_gen_ = ~0u;
    int linked_count_ = 0;
    int linked_[kMaxPeripherals] = {};
    int sci_count_ = 0;
    int sci_linked_[kMaxPeripherals] = {};
    int port_index_[2] = {-1, -1};
};

}  // namespace sim
