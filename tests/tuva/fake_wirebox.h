// A device library that records every call; handles count up from 1.
#pragma once

#include <string>
#include <vector>

#include "platform/wirebox/wirebox.h"
#include "util/sink.h"

namespace tuva::testing {

// Stands in for the device library in tests: opening, closing, byte transfers and option changes
// are logged as text in call order, while the queries return fixed answers and leave no entry.
class FakeWirebox final : public wbox::Wirebox {
  public:
    std::vector<std::string> calls;
    // While set, OpenSim still logs the attempt but returns -1 and uses up no handle.
    bool open_fails = false;
    int next_handle = 1;

    int QueryIOListSize() override { return 0; }
    void GetIOList(char*, int) override {}
    int GetIOVersion() override { return 1; }
    int OpenSim(int type, const char* base, int reserved) override {
        calls.push_back(kit::format("Open %d %s %d", type, base, reserved));
        return open_fails ? -1 : next_handle++;
    }
    void CloseSim(int handle) override { calls.push_back(kit::format("Close %d", handle)); }
    int QuerySim(int) override { return 1; }
    // The byte identifies the handle and the offset.
    int InputSim(int handle, int offset) override {
        calls.push_back(kit::format("In %d %d", handle, offset));
        // Handle 2 at offset 3 reads 0x23; the pair stays recognisable as long as offsets are
        // below 16.
        return 0x10 * handle + offset;
    }
    void OutputSim(int handle, int value, int offset) override {
        calls.push_back(kit::format("Out %d $%02X %d", handle, value, offset));
    }
    int GetOptionSim(int) override { return 0; }
    void SetOptionSim(int handle, int option) override {
        calls.push_back(kit::format("Option %d %d", handle, option));
    }
    int IsWboxPendingIrq(int) override { return 0; }
};

}  // namespace tuva::testing
