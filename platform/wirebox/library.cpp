/*
 * Models the simulated devices and the handle-based calls that reach them. OpenSim parses a base
 * address, creates the device and returns its index in devices_ plus one; the calls that take a
 * handle look the device up again and do nothing, or give 0, once it is closed. A read through
 * input() may consume a key or advance the drill, while peek() leaves the state alone. The
 * observer is told after the device has changed.
 */
#include "platform/wirebox/library.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace wbox {

const DeviceTypeInfo* find_device_type(int type) {
    for (const DeviceTypeInfo& info : kDeviceTypes)
        if (info.type == type) return &info;
    return nullptr;
}

uint8_t Keyboard::peek(int offset) const {
    if (offset == 1) return keys_.empty() ? 0 : 1;
    return offset == 0 && !keys_.empty() ? keys_.front() : 0;
}

uint8_t Keyboard::input(int offset) {
    if (offset == 1) return keys_.empty() ? 0 : 1;
    if (offset != 0 || keys_.empty()) return 0;
    uint8_t code = keys_.front();
    keys_.pop_front();
    return code;
}

uint8_t Drill::status() const {
    uint8_t s = 0;
    if (head_ == 0) s |= kDrillAtTop;
    if (head_ == kTravel) s |= kDrillAtBottom;
    if ((control_ & kDrillMotor) != 0) s |= kDrillRunning;
    if (piece_) s |= kDrillPiece;
    return s;
}

uint8_t Drill::input(int offset) {
    if (offset != 1) return 0;
    bool down = (control_ & kDrillDown) != 0, up = (control_ & kDrillUp) != 0;
    // With both direction bits set, or neither, the head stays put. A hole counts only on the step
    // that arrives at kTravel: from head 7, one read with motor and piece gives head 8 and one
    // more hole, and further reads there add none.
    if (down && !up && head_ < kTravel) {
        ++head_;
        if (head_ == kTravel && (control_ & kDrillMotor) != 0 && piece_) ++holes_;
    } else if (up && !down && head_ > 0) {
        --head_;
    }
    return status();
}

void Console::type_text(const std::string& text) {
    // Zero bytes are dropped because a received 0 means that no byte is waiting.
    for (char c : text)
        if (c != 0) keys_.push_back(static_cast<uint8_t>(c));
}

uint8_t Console::peek(int offset) const {
    return offset != 0 || keys_.empty() || wait_ > 0 ? 0 : keys_.front();
}

uint8_t Console::input(int offset) {
    if (offset != 0 || keys_.empty()) return 0;
    // The gap counts down only while a key waits, as an empty queue returns earlier. With key_gap_
    // at 100, the next key shows on the 101st such read.
    if (wait_ > 0) {
        --wait_;
        return 0;
    }
    return keys_.front();
}

void Console::output(int offset, uint8_t value) {
    if (offset == 0) {
        if (value == 0 && !keys_.empty()) {
            keys_.pop_front();
            wait_ = key_gap_;
        }
    } else if (offset == 1) {
        // a program that prints for ever keeps the newest half of what it printed
        if (screen_.size() >= kScreenMax) screen_.erase(0, kScreenMax / 2);
        screen_.push_back(static_cast<char>(value));
    }
}

Library::Library() {
    for (const DeviceTypeInfo& info : kDeviceTypes) {
        list_ += std::to_string(info.type) + "\t" + info.name + "\t" + std::to_string(info.size) +
                 "\t" + info.description + "\r";
    }
}

Library::~Library() = default;

// One more than the text, for the terminating zero that GetIOList writes.
int Library::QueryIOListSize() { return static_cast<int>(list_.size()) + 1; }

void Library::GetIOList(char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return;
    size_t n = std::min(list_.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, list_.data(), n);
    buffer[n] = 0;
}

int Library::OpenSim(int type, const char* base, int) {
    if (find_device_type(type) == nullptr || base == nullptr || base[0] != '$') return -1;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(base + 1, &end, 16);
    // Refuses an empty number, trailing characters, overflow and anything beyond 24 bits: "$1000"
    // gives 4096, while "$10G0" and "$1000000" give -1.
    if (end == base + 1 || *end != 0 || errno != 0 || value < 0 || value > 0xFFFFFF) return -1;
    int at = static_cast<int>(value);
    std::unique_ptr<Device> d;
    switch (type) {
        case kDipSwitch:
            d = std::make_unique<DipSwitch>(type, at);
            break;
        case kKeyboard:
            d = std::make_unique<Keyboard>(type, at);
            break;
        case kDrill:
            d = std::make_unique<Drill>(type, at);
            break;
        case kConsole:
            d = std::make_unique<Console>(type, at);
            break;
        default:
            d = std::make_unique<LatchDevice>(type, at);
            break;
    }
    devices_.push_back(std::move(d));
    int handle = static_cast<int>(devices_.size());
    if (observer_ != nullptr) observer_->device_opened(handle);
    return handle;
}

void Library::CloseSim(int handle) {
    if (device(handle) == nullptr) return;
    // The slot stays as a null pointer, so the other handles keep their positions and this one is
    // not given out again.
    devices_[static_cast<size_t>(handle) - 1].reset();
    if (observer_ != nullptr) observer_->device_closed(handle);
}

std::vector<int> Library::handles() const {
    std::vector<int> out;
    for (size_t i = 0; i < devices_.size(); ++i)
        if (devices_[i] != nullptr) out.push_back(static_cast<int>(i) + 1);
    return out;
}

int Library::InputSim(int handle, int offset) {
    Device* d = device(handle);
    if (d == nullptr) return 0;
    int v = d->input(offset);
    // A read can take a key or move the drill head, which their windows show.
    if (d->type() == kKeyboard || d->type() == kDrill) notify_changed(handle);
    return v;
}

void Library::OutputSim(int handle, int value, int offset) {
    Device* d = device(handle);
    if (d == nullptr) return;
    d->output(offset, static_cast<uint8_t>(value));
    notify_changed(handle);
}

int Library::GetOptionSim(int handle) {
    Device* d = device(handle);
    return d != nullptr ? d->option() : 0;
}

void Library::SetOptionSim(int handle, int option) {
    if (Device* d = device(handle)) d->set_option(option);
}

}  // namespace wbox
