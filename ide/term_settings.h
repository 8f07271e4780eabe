// Serial settings of the terminals: the defaults chosen by the target processor type, the eight
// per-port settings a terminal stores, their "#+[Key(n)(m)]=" text form in project makefiles,
// the file-name texts that depend on the processor type, and the COMn -> device path map of
// this system (ports are device files such as /dev/ttyUSB0).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/settings.h"

namespace ide {

struct CommSettings {
    int baud = 9600;
    int line_modes = 0;  // bits 0-1 DTR mode, bits 2-3 RTS mode
    uint8_t byte_size = 8;
    uint8_t parity = 0;     // 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint8_t stop_bits = 0;  // 0 one, 1 one and a half, 2 two
    int handshake = 0;      // bit 0 CTS, bit 1 DSR, bit 2 Xon/Xoff transmit, bit 3 receive

    int dtr_mode() const { return line_modes & 3; }
    int rts_mode() const { return (line_modes >> 2) & 3; }
    bool operator==(const CommSettings&) const = default;
};

inline constexpr int kHandshakeCts = 1, kHandshakeDsr = 2, kXonXoffOut = 4, kXonXoffIn = 8;
// The terminal's Xon and Xoff characters (not the usual ^Q and ^S).
inline constexpr unsigned char kXonChar = 0x12, kXoffChar = 0x10;

// Xon/Xoff of an open serial port's descriptor, each way on its own: on transmit a received
// Xoff stops what the terminal sends until Xon comes (IXON); on receive the driver sends Xoff
// when its input fills up and Xon when it has room again (IXOFF); with kXonChar and kXoffChar
// (VSTART, VSTOP). The other settings of the descriptor stay. False (errno set) on failure.
bool term_set_xon_xoff(int fd, const CommSettings& b);

// What the Linux serial driver does with the settings it has no mode for, one sentence each
// (empty when every setting works as asked).
std::vector<std::string> term_linux_limits(const CommSettings& b);
inline constexpr size_t kLoadComMax = 31;  // characters of a load command
inline constexpr int kPortCount = 8;       // COM1..COM8 with settings
inline constexpr int kDevicePorts = 10;    // COM1..COM10 that can be opened

// The three blocks of a terminal, in the order of the m index of the text form.
enum TermBlock : int { kBlockTerminal = 0, kBlockApplication = 1, kBlockBinary = 2 };

struct TerminalLook {
    int back_col = 0xFFFF00;  // COLORREF: 0x00BBGGRR
    int text_col = 0;
    int new_line = 2;   // Enter sends: 0 LF CR, 1 LF, 2 CR
    int line_feed = 2;  // received line ends: 0 NL/CR, 1 NL, 2 CR
    std::string load_com = "l\\n";
};

struct TerminalDefaults : TerminalLook {
    CommSettings comm;
};

struct PortSettings : TerminalLook {
    int used = 0;
    std::array<CommSettings, 3> blocks{};  // indexed by TermBlock
};

// What a terminal window holds of the settings.
struct TerminalWindowSettings : TerminalLook {
    std::array<CommSettings, 3> blocks{};
};

class TerminalSettings {
  public:
    TerminalSettings() { term_set_target_defaults(16); }

    int term_set_target_defaults(int type);
    int term_get_target_type() const { return type_; }
    static const char* term_source_ext_for_target(int type);
    static const char* term_load_ext_for_target(int type);
    static const char* term_load_format_for_target(int type);
    // Filter titles, e.g. "Assembler (.s12,.asm)" and "Source(.s12,.asm)"; empty outside 10-20.
    static std::string term_asm_filter_for_target(int type);
    static std::string term_source_filter_for_target(int type);

    void term_write_settings(FILE* out) const;
    std::string settings_text() const;
    // `key` is a key line after its "#+"; the value is the next line of `in`.
    void term_read_settings_entry(const std::string& key, FILE* in);
    // Applies one key to the value text (the value line after its first two characters).
    void term_parse_settings_key(const std::string& key, const std::string& value);

    TerminalWindowSettings term_settings_to_window(int port) const;
    void term_settings_from_window(int port, const TerminalWindowSettings& w);
    void term_mark_port_used(int port) {
        if (port >= 0 && port < kPortCount) ports_[port].used = 1;
    }

    const TerminalDefaults& defaults() const { return defaults_; }
    const PortSettings& port(int i) const { return ports_[i]; }

  private:
    int type_ = 16;
    TerminalDefaults defaults_;
    std::array<PortSettings, kPortCount> ports_{};
};

// Reads one line of at most 128 characters (the newline not kept); false at the end.
bool term_read_line(FILE* in, std::string& line);

// What a COM port's device allows now. The Terminal menu and the port map both say it with
// term_port_state_text.
enum class PortState { Opens, OpenHere, NotMapped, Missing, NoPermission, NotSerial, Busy };
// The device file's side: NotMapped for no device, Missing, NotSerial, NoPermission, else
// Opens (whether another program holds it only an open finds out: Busy).
PortState term_port_access(const std::string& device);
// "can be opened", "open in a terminal", "not mapped", "missing", "no permission",
// "not a serial device", "busy".
const char* term_port_state_text(PortState s);

// The application key of the store that holds the port map; every IDE with terminals shares it.
inline constexpr const char* kPortMapSettingsKey = "COM_PORTS";

// COM1..COM10 and the device each one opens. Unset ports take the serial devices present
// (/dev/ttyUSB*, then /dev/ttyACM*, then /dev/ttyS*) in order; the user's choices are kept in
// the store as "Port1".."Port10".
class PortMap {
  public:
    explicit PortMap(plat::SettingsStore* store = nullptr) : store_(store) {}
    // The device of port index 0-9; empty when none.
    std::string device(int index) const;
    void set_device(int index, const std::string& path);
    // The serial devices present, in the order of preference.
    static std::vector<std::string> present_devices(const std::string& dev_dir = "/dev");
    void set_dev_dir(std::string dir) { dev_dir_ = std::move(dir); }

  private:
    plat::SettingsStore* store_;
    std::string dev_dir_ = "/dev";
};

}  // namespace ide
