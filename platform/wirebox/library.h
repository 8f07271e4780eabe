// Our device library: headless models of the simulated devices behind the `wbox::Wirebox` calls.
//
// Device types and their byte spaces (offsets from the device's base):
//    1 LED          1 byte   write: eight lamps (bit set = lit); read: the lamps
//    2 DIPSWITCH    1 byte   read: eight switches (bit set = on); writes are ignored
//    3 7-SEGMENT    1 byte   write: segments a-g in bits 0-6, point in bit 7; read: the segments
//    6 Keyboard     2 bytes  0 read: key code (takes the key); 1 read: status, bit 0 key waiting
//    9 Drill        2 bytes  0 write: control bits (kDrill*); 1 read: status bits (kDrillAt*)
//   10 Console      2 bytes  SCI byte protocol: 0 read: received byte (0: none), write 0 there to
//                            take it; 1 write: a transmitted byte. Typed keys come one at a
//                            time with a gap of reads between them.
//   12 HEXDISPLAY   1 byte   write: two hexadecimal digits; read: the byte shown
// Options: bit 0 lets Keyboard and Console request an interrupt while a byte waits.
//
// A window observes a device through its accessors and `Observer`, and drives it through the
// input setters (set_switches, press_key, type_text ...). Handles count up from 1 and are never
// reused within one library object.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/wirebox/wirebox.h"

namespace wbox {

inline constexpr int kLibraryVersion = 100;
inline constexpr int kOptionIrq = 1;

// Drill control (written at offset 0) and status (read at offset 1).
enum DrillBits : uint8_t {
    kDrillMotor = 0x01,     // spindle on
    kDrillDown = 0x02,      // feed the head down
    kDrillUp = 0x04,        // lift the head
    kDrillAtTop = 0x01,     // status: head fully up
    kDrillAtBottom = 0x02,  // status: head fully down (hole drilled when the motor runs)
    kDrillRunning = 0x04,   // status: spindle turning
    kDrillPiece = 0x08,     // status: a work piece is in place
};

struct DeviceTypeInfo {
    int type;
    const char* name;
    int size;
    const char* description;
};

inline constexpr DeviceTypeInfo kDeviceTypes[] = {
    {kLed, "LED", 1, "Eight LED lamps"},
    {kDipSwitch, "DIPSWITCH", 1, "Eight DIP switches"},
    {kSevenSegment, "7-SEGMENT", 1, "Seven-segment digit with point"},
    {kKeyboard, "Keyboard", 2, "Key code at offset 0, status at offset 1"},
    {kDrill, "Drill", 2, "Drilling machine: control at offset 0, status at offset 1"},
    {kConsole, "Console", 2, "Terminal console for a serial channel"},
    {kHexDisplay, "HEXDISPLAY", 1, "Two hexadecimal digits"},
};

const DeviceTypeInfo* find_device_type(int type);

class Device {
  public:
    Device(int type, int base) : type_(type), base_(base) {}
    virtual ~Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    int type() const { return type_; }
    int base() const { return base_; }
    int option() const { return option_; }
    void set_option(int option) { option_ = option; }

    virtual uint8_t input(int offset) = 0;
    // What input() would give now, leaving the device as it is.
    virtual uint8_t peek(int offset) const = 0;
    virtual void output(int offset, uint8_t value) = 0;
    // Input at `offset` that input() has yet to give; a device that cannot tell says so always.
    virtual bool pending(int /*offset*/) const { return true; }
    // Asked before every instruction: only devices that can request pay a call.
    bool irq() const { return can_request_ && request(); }
    // The device may request an interrupt with its present option.
    bool may_request() const { return can_request_ && (option_ & kOptionIrq) != 0; }
    // A write at `offset` only sets what input() gives back there.
    virtual bool latch(int /*offset*/) const { return false; }

  protected:
    virtual bool request() const { return false; }
    bool can_request_ = false;

  private:
    int type_;
    int base_;
    int option_ = 0;
};

// One byte of lamps, segments or hex digits: what was written last.
class LatchDevice : public Device {
  public:
    using Device::Device;
    uint8_t value() const { return value_; }
    uint8_t input(int) override { return value_; }
    uint8_t peek(int) const override { return value_; }
    void output(int offset, uint8_t value) override {
        if (offset == 0) value_ = value;
    }
    bool latch(int offset) const override { return offset == 0; }

  private:
    uint8_t value_ = 0;
};

class DipSwitch : public Device {
  public:
    using Device::Device;
    uint8_t switches() const { return switches_; }
    void set_switches(uint8_t v) { switches_ = v; }
    uint8_t input(int offset) override { return peek(offset); }
    uint8_t peek(int offset) const override { return offset == 0 ? switches_ : 0; }
    void output(int, uint8_t) override {}

  private:
    uint8_t switches_ = 0;
};

class Keyboard : public Device {
  public:
    Keyboard(int type, int base) : Device(type, base) { can_request_ = true; }
    void press_key(uint8_t code) { keys_.push_back(code); }
    size_t keys_waiting() const { return keys_.size(); }
    uint8_t input(int offset) override;
    uint8_t peek(int offset) const override;
    void output(int, uint8_t) override {}
    bool request() const override { return (option() & kOptionIrq) != 0 && !keys_.empty(); }

  private:
    std::deque<uint8_t> keys_;
};

class Drill : public Device {
  public:
    using Device::Device;
    static constexpr int kTravel = 8;  // status reads from top to bottom
    uint8_t control() const { return control_; }
    int head() const { return head_; }
    int holes() const { return holes_; }
    bool piece() const { return piece_; }
    void set_piece(bool on) { piece_ = on; }
    uint8_t status() const;
    // Each status read is one time step: the head moves one position as the control asks.
    uint8_t input(int offset) override;
    uint8_t peek(int offset) const override { return offset == 1 ? status() : 0; }
    void output(int offset, uint8_t value) override {
        if (offset == 0) control_ = value;
    }

  private:
    uint8_t control_ = 0;
    int head_ = 0;  // 0 top .. kTravel bottom
    int holes_ = 0;
    bool piece_ = true;
};

class Console : public Device {
  public:
    Console(int type, int base) : Device(type, base) { can_request_ = true; }
    // Keys typed at the console, delivered one byte at a time.
    void type_text(const std::string& text);
    size_t keys_waiting() const { return keys_.size(); }
    const std::string& screen() const { return screen_; }
    // Reads of offset 0 between two keys (a typist's pace, so a polling receiver keeps up).
    void set_key_gap(int reads) { key_gap_ = reads < 0 ? 0 : reads; }
    void clear_screen() { screen_.clear(); }
    uint8_t input(int offset) override;
    uint8_t peek(int offset) const override;
    void output(int offset, uint8_t value) override;
    bool pending(int offset) const override { return offset == 0 && !keys_.empty(); }
    bool request() const override { return (option() & kOptionIrq) != 0 && !keys_.empty(); }
    static constexpr size_t kScreenMax = 1 << 20;  // bytes of output kept

  private:
    std::deque<uint8_t> keys_;
    std::string screen_;
    int key_gap_ = 100;
    int wait_ = 0;
};

class Library final : public Wirebox {
  public:
    // Told after every call that may have changed what a device shows.
    class Observer {
      public:
        virtual ~Observer() = default;
        virtual void device_opened(int /*handle*/) {}
        virtual void device_changed(int /*handle*/) {}
        virtual void device_closed(int /*handle*/) {}
    };

    Library();
    ~Library() override;

    int QueryIOListSize() override;
    void GetIOList(char* buffer, int size) override;
    int GetIOVersion() override { return kLibraryVersion; }
    int OpenSim(int type, const char* base, int reserved) override;
    void CloseSim(int handle) override;
    int QuerySim(int handle) override { return device(handle) != nullptr ? 1 : 0; }
    int InputSim(int handle, int offset) override;
    void OutputSim(int handle, int value, int offset) override;
    int GetOptionSim(int handle) override;
    void SetOptionSim(int handle, int option) override;
    int IsWboxPendingIrq(int handle) override {
        const Device* d = device(handle);
        return d != nullptr && d->irq() ? 1 : 0;
    }
    int PeekSim(int handle, int offset) override {
        const Device* d = device(handle);
        return d != nullptr ? d->peek(offset) : 0;
    }
    int PendingSim(int handle, int offset) override {
        const Device* d = device(handle);
        return d != nullptr && d->pending(offset) ? 1 : 0;
    }
    int LatchSim(int handle, int offset) override {
        const Device* d = device(handle);
        return d != nullptr && d->latch(offset) ? 1 : 0;
    }
    int MayRequestSim(int handle) override {
        const Device* d = device(handle);
        return d != nullptr && d->may_request() ? 1 : 0;
    }

    void set_observer(Observer* observer) { observer_ = observer; }
    // The live device of a handle, or null.
    Device* device(int handle) const {
        if (handle < 1 || handle > static_cast<int>(devices_.size())) return nullptr;
        return devices_[static_cast<size_t>(handle) - 1].get();
    }
    template <class T>
    T* device_as(int handle) const {
        return dynamic_cast<T*>(device(handle));
    }
    // Handles of the live devices, in opening order.
    std::vector<int> handles() const;
    // Tell the observer that a window changed a device's inputs.
    void notify_changed(int handle) {
        if (observer_ != nullptr) observer_->device_changed(handle);
    }

  private:
    std::string list_;
    std::vector<std::unique_ptr<Device>> devices_;  // index = handle - 1
    Observer* observer_ = nullptr;
};

}  // namespace wbox
