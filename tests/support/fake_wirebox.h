// A device library that records calls; handles count up from 1 and every device type is 16
// bytes wide. A read gives 0x10 * handle + offset, so the byte names its device and place.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/wirebox/wirebox.h"
#include "util/sink.h"

namespace kit::testing {

class FakeWirebox final : public wbox::Wirebox {
  public:
    // How "Out" calls write the value.
    enum Values { kDecimal, kHex };
    explicit FakeWirebox(Values values = kDecimal) : values_(values) {}

    std::string list = "1\tLED\t16\tLamps\r2\tDIPSWITCH\t16\tSwitches\r";
    std::vector<std::string> calls;
    std::map<int, bool> alive;
    std::map<int, int> option;
    std::map<int, bool> irq;
    std::map<int, bool> latch;   // a latch at offset 0
    std::map<int, bool> silent;  // cannot request an interrupt
    int irq_asks = 0;            // IsWboxPendingIrq calls
    bool open_fails = false;
    int next_handle = 1;

    int QueryIOListSize() override { return static_cast<int>(list.size()) + 1; }
    void GetIOList(char* buf, int size) override { list.copy(buf, static_cast<size_t>(size) - 1); }
    int GetIOVersion() override { return 7; }
    int OpenSim(int type, const char* base, int reserved) override {
        calls.push_back(kit::format("Open %d %s %d", type, base, reserved));
        if (open_fails) return -1;
        alive[next_handle] = true;
        return next_handle++;
    }
    void CloseSim(int h) override {
        calls.push_back(kit::format("Close %d", h));
        alive[h] = false;
    }
    int QuerySim(int h) override { return alive.count(h) != 0 && alive[h] ? 1 : 0; }
    int InputSim(int h, int offset) override {
        calls.push_back(kit::format("In %d %d", h, offset));
        return 0x10 * h + offset;
    }
    void OutputSim(int h, int value, int offset) override {
        calls.push_back(values_ == kHex ? kit::format("Out %d $%02X %d", h, value, offset)
                                        : kit::format("Out %d %d %d", h, value, offset));
    }
    int GetOptionSim(int h) override { return option[h]; }
    void SetOptionSim(int h, int o) override {
        calls.push_back(kit::format("Option %d %d", h, o));
        option[h] = o;
    }
    int IsWboxPendingIrq(int h) override {
        ++irq_asks;
        return irq[h] ? 1 : 0;
    }
    int LatchSim(int h, int offset) override { return offset == 0 && latch[h] ? 1 : 0; }
    int MayRequestSim(int h) override { return silent[h] ? 0 : 1; }

    // The calls so far joined by ", "; forgets them.
    std::string take_calls() {
        std::string s;
        for (const std::string& c : calls) s += (s.empty() ? "" : ", ") + c;
        calls.clear();
        return s;
    }

  private:
    Values values_;
};

}  // namespace kit::testing
