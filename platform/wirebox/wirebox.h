// The simulated-I/O device library: the eleven calls the simulators make, as an interface.
//
// `wbox::Library` (library.h) is our implementation with its device models; tests may supply a
// fake that records the calls. All calls come from the GUI thread.
#pragma once

namespace wbox {

// Device type numbers that the simulators connect by number.
enum DeviceType : int {
    kLed = 1,
    kDipSwitch = 2,
    kSevenSegment = 3,
    kKeyboard = 6,
    kDrill = 9,
    kConsole = 10,
    kHexDisplay = 12,
};
inline constexpr int kMinType = 1;
inline constexpr int kMaxType = 14;

class Wirebox {
  public:
    virtual ~Wirebox() = default;

    // Bytes of the device-type list (lines ended by CR, the whole ended by NUL); <= 0: none.
    virtual int QueryIOListSize() = 0;
    // Copies the list into a zeroed buffer of QueryIOListSize() bytes.
    virtual void GetIOList(char* buffer, int size) = 0;
    virtual int GetIOVersion() = 0;
    // Opens a device of `type` (1-14) at `base` (text "$%X"); the last argument is 0.
    // Returns a handle, negative on failure.
    virtual int OpenSim(int type, const char* base, int reserved) = 0;
    virtual void CloseSim(int handle) = 0;
    // Nonzero while the handle is alive.
    virtual int QuerySim(int handle) = 0;
    // The byte the device presents at `offset` (an SCI device: 0 means no byte).
    virtual int InputSim(int handle, int offset) = 0;
    virtual void OutputSim(int handle, int value, int offset) = 0;
    virtual int GetOptionSim(int handle) = 0;
    virtual void SetOptionSim(int handle, int option) = 0;
    // Nonzero while the device requests an interrupt.
    virtual int IsWboxPendingIrq(int handle) = 0;
    // What InputSim would give now, with no effect on the device (for memory views); -1 when
    // the library cannot tell.
    virtual int PeekSim(int /*handle*/, int /*offset*/) { return -1; }
    // Nonzero while the device holds input at `offset` that InputSim has not given yet (keys
    // typed at a console), so a receiver must keep asking; 1 when the library cannot tell.
    virtual int PendingSim(int /*handle*/, int /*offset*/) { return 1; }
    // Nonzero when a write at `offset` only latches the byte the device shows, so writing the
    // byte it holds again changes nothing and may be left out; 0 when the library cannot tell.
    virtual int LatchSim(int /*handle*/, int /*offset*/) { return 0; }
    // Zero when the device cannot request an interrupt with its present option, so nobody
    // needs to ask IsWboxPendingIrq; 1 when the library cannot tell.
    virtual int MayRequestSim(int /*handle*/) { return 1; }
};

}  // namespace wbox
