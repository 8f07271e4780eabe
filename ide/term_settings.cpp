/*
 * Holds the serial terminal's settings per port, converts them to and from the text of a settings
 * file, and finds the devices behind the port numbers. A target type first sets the defaults;
 * entries read afterwards overlay them, and a window then gets either its port's own settings or
 * the defaults. The `used` mark of a port decides which, and also whether the port is written out.
 * Port numbers are 1-based in the text and 0-based in the calls. The rest applies Xon/Xoff to an
 * open port and tells which settings or devices will not work.
 */
#include "ide/term_settings.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "util/sink.h"

namespace ide {

namespace {

// load_com keeps its escapes as written, a backslash and a letter, which is the form
// term_expand_load_command takes.
struct TypeRow {
    const char* ext;
    int baud, new_line, line_feed;
    const char* load_com;
};

constexpr TypeRow kTypes[] = {
    {".s11", 9600, 2, 2, "l\\r"},   {".s68", 9600, 2, 2, "l\\n\\r"}, {".s68", 9600, 1, 1, "l\\n"},
    {".s68", 9600, 1, 1, "l\\n"},   {".s68", 9600, 1, 1, "l\\n"},    {".s08", 9600, 2, 2, "l\\n"},
    {".s12", 9600, 2, 2, "l\\n"},   {".s09", 4800, 2, 1, "l\\r"},    {".s8085", 4800, 2, 1, "l\\r"},
    {".s6502", 4800, 2, 1, "l\\r"}, {".sz80", 4800, 2, 1, "l\\r"},
};
static_assert(std::size(kTypes) == 11, "one row per type 10-20");

// Type 10 is row 0 and type 20 row 10; any other type gives null, which the callers turn into
// their own "unknown" answer.
const TypeRow* row_of(int type) { return type >= 10 && type <= 20 ? &kTypes[type - 10] : nullptr; }

// The ten block keys in their written order.
enum BlockKey { kBaud, kDtr, kRts, kCts, kDsr, kByteS, kParity, kStopB, kEXonO, kEXonI };
// Indexed by BlockKey, so the two orders must stay the same. These names are also the keys in the
// settings text; renaming one makes older files lose that entry.
constexpr const char* kBlockKeys[] = {"Baud",  "Dtr",    "Rts",   "Cts",   "Dsr",
                                      "ByteS", "Parity", "StopB", "EXonO", "EXonI"};

int block_value(const CommSettings& c, int key) {
    switch (key) {
        case kBaud:
            return c.baud;
        case kDtr:
            return c.dtr_mode();
        case kRts:
            return c.rts_mode();
        case kCts:
            return c.handshake & kHandshakeCts ? 1 : 0;
        case kDsr:
            return c.handshake & kHandshakeDsr ? 1 : 0;
        case kByteS:
            return c.byte_size;
        case kParity:
            return c.parity;
        case kStopB:
            return c.stop_bits;
        case kEXonO:
            return c.handshake & kXonXoffOut ? 1 : 0;
        default:
            return c.handshake & kXonXoffIn ? 1 : 0;
    }
}

// Inverse of block_value for the same key. For the handshake flags any value but 0 sets the bit.
void set_block_value(CommSettings& c, int key, int v) {
    auto bit = [&](int mask) { c.handshake = v ? (c.handshake | mask) : (c.handshake & ~mask); };
    switch (key) {
        case kBaud:
            c.baud = v;
            break;
        case kDtr:
            c.line_modes = (c.line_modes & ~3) | (v & 3);
            break;
        case kRts:
            // The RTS mode sits in bits 2 and 3, above the DTR mode in bits 0 and 1: mode 2 is
            // stored as 8. The mask keeps a larger value from spilling into other bits.
            c.line_modes = (c.line_modes & ~0xC) | ((v & 3) << 2);
            break;
        case kCts:
            bit(kHandshakeCts);
            break;
        case kDsr:
            bit(kHandshakeDsr);
            break;
        case kByteS:
            c.byte_size = static_cast<uint8_t>(v);
            break;
        case kParity:
            c.parity = static_cast<uint8_t>(v);
            break;
        case kStopB:
            c.stop_bits = static_cast<uint8_t>(v);
            break;
        case kEXonO:
            bit(kXonXoffOut);
            break;
        default:
            bit(kXonXoffIn);
            break;
    }
}

// Each entry takes two lines, key and value, both starting with "#+". `n` is 0 for the defaults
// and otherwise the 1-based port.
void write_look(std::string& out, const TerminalLook& l, int n) {
    out += kit::format("#+[BackCol(%d)]=\n#+%d\n", n, l.back_col);
    out += kit::format("#+[TextCol(%d)]=\n#+%d\n", n, l.text_col);
    out += kit::format("#+[NewLine(%d)]=\n#+%d\n", n, l.new_line);
    out += kit::format("#+[LineFeed(%d)]=\n#+%d\n", n, l.line_feed);
    out += kit::format("#+[LoadCom(%d)]=\n#+%s\n", n, l.load_com.c_str());
}

// "[Name(" then a number, ")" and, for block keys, "(" a number ")", then "]".
bool match_key(const std::string& key, const char* name, bool block, int& n, int& m) {
    const size_t len = std::strlen(name);
    // The size test makes key[len + 1] valid; the pointer taken after it is at worst at the
    // terminating zero. Requiring '(' directly behind the name keeps a longer key with the same
    // beginning from matching.
    if (key.size() < len + 2 || key[0] != '[' || key.compare(1, len, name) != 0 ||
        key[len + 1] != '(')
        return false;
    const char* p = key.c_str() + len + 2;
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p || *end != ')') return false;
    // Clamped before the cast so that a huge number cannot wrap into a valid port: 4294967297
    // becomes 100, not 1, and the caller's range check rejects it.
    n = static_cast<int>(std::clamp<long>(v, -1, 100));
    // Text after the ']' is not looked at, so the '=' that the writer adds does no harm.
    if (!block) return end[1] == ']';
    p = end + 1;
    if (*p != '(') return false;
    v = std::strtol(p + 1, &end, 10);
    if (end == p + 1 || *end != ')' || end[1] != ']') return false;
    m = static_cast<int>(std::clamp<long>(v, -1, 100));
    return true;
}

// Takes the leading number, ignores text after it and limits it to the int range. Without a number
// it returns false and leaves `v` alone.
bool parse_int(const std::string& text, int& v) {
    const char* p = text.c_str();
    char* end = nullptr;
    long x = std::strtol(p, &end, 10);
    if (end == p) return false;
    v = static_cast<int>(std::clamp<long>(x, INT32_MIN, INT32_MAX));
    return true;
}

}  // namespace

// Call this before reading settings: it replaces the defaults and marks all ports unused, so
// entries read earlier would lose their effect. An unknown type is remembered, but the call
// returns -1 and leaves defaults and ports as they were.
int TerminalSettings::term_set_target_defaults(int type) {
    type_ = type;
    const TypeRow* r = row_of(type);
    if (!r) return -1;
    defaults_ = TerminalDefaults{};
    defaults_.comm.baud = r->baud;
    defaults_.new_line = r->new_line;
    defaults_.line_feed = r->line_feed;
    defaults_.load_com = r->load_com;
    for (PortSettings& p : ports_) p.used = 0;
    return 0;
}

const char* TerminalSettings::term_source_ext_for_target(int type) {
    const TypeRow* r = row_of(type);
    return r ? r->ext : nullptr;
}
const char* TerminalSettings::term_load_ext_for_target(int type) {
    return row_of(type) ? ".s19" : nullptr;
}
const char* TerminalSettings::term_load_format_for_target(int type) {
    return row_of(type) ? "Motorola S-format" : nullptr;
}
// Type 16, for example, gives "Assembler (.s12,.asm)"; an unknown type gives an empty string.
std::string TerminalSettings::term_asm_filter_for_target(int type) {
    const TypeRow* r = row_of(type);
    return r ? kit::format("Assembler (%s,.asm)", r->ext) : std::string();
}
std::string TerminalSettings::term_source_filter_for_target(int type) {
    const TypeRow* r = row_of(type);
    return r ? kit::format("Source(%s,.asm)", r->ext) : std::string();
}

// The defaults go out as port 0 with a single block, each used port with its three blocks. Unused
// ports are left out, so after reading the text back they still follow the defaults.
std::string TerminalSettings::settings_text() const {
    std::string out;
    write_look(out, defaults_, 0);
    for (int k = 0; k < 10; ++k)
        out += kit::format("#+[%s(0)(0)]=\n#+%d\n", kBlockKeys[k], block_value(defaults_.comm, k));
    for (int n = 1; n <= kPortCount; ++n) {
        const PortSettings& p = ports_[n - 1];
        if (!p.used) continue;
        write_look(out, p, n);
        for (int k = 0; k < 10; ++k)
            for (int m = 0; m < 3; ++m)
                out += kit::format("#+[%s(%d)(%d)]=\n#+%d\n", kBlockKeys[k], n, m,
                                   block_value(p.blocks[m], k));
    }
    return out;
}

void TerminalSettings::term_write_settings(FILE* out) const {
    const std::string text = settings_text();
    std::fwrite(text.data(), 1, text.size(), out);
}

// An empty line returns true; false means the file had no character left. A CR is removed only as
// the last character kept.
bool term_read_line(FILE* in, std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(in)) != EOF) {
        any = true;
        if (c == '\n') break;
        // a longer line is read whole so the next line is still the next line; its rest is cut
        if (line.size() < 128) line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

// Reads the line after the key and drops its first two characters, the "#+" of the writer. The
// line is consumed even when the key turns out to be unknown, so the caller stays in step with the
// file.
void TerminalSettings::term_read_settings_entry(const std::string& key, FILE* in) {
    std::string value;
    if (!term_read_line(in, value)) return;
    term_parse_settings_key(key, value.size() >= 2 ? value.substr(2) : std::string());
}

// Unknown keys, bad numbers and ports out of range are ignored without a message, and the current
// value stays.
void TerminalSettings::term_parse_settings_key(const std::string& key_line,
                                               const std::string& value) {
    std::string key = key_line;
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
    int n = -1, m = -1;
    // The first four names must keep the order of `field` below; LoadCom, at index 4, is text and
    // handled apart.
    const char* looks[] = {"NewLine", "LineFeed", "BackCol", "TextCol", "LoadCom"};
    for (int k = 0; k < 5; ++k) {
        if (!match_key(key, looks[k], false, n, m)) continue;
        if (n < 0 || n > kPortCount) return;
        TerminalLook& l = n == 0 ? static_cast<TerminalLook&>(defaults_) : ports_[n - 1];
        if (k == 4) {
            std::string cmd;
            for (char ch : value) {
                // The command ends at the first control character or at kLoadComMax characters.
                if (static_cast<unsigned char>(ch) < 0x20 || cmd.size() == kLoadComMax) break;
                cmd += ch;
            }
            l.load_com = cmd;
            return;
        }
        int v;
        if (!parse_int(value, v)) return;
        int* field[] = {&l.new_line, &l.line_feed, &l.back_col, &l.text_col};
        *field[k] = v;
        return;
    }
    for (int k = 0; k < 10; ++k) {
        if (!match_key(key, kBlockKeys[k], true, n, m)) continue;
        int v;
        if (n < 0 || n > kPortCount || !parse_int(value, v)) return;
        // The defaults have one block, so the second number of the key does not matter here.
        if (n == 0) {
            set_block_value(defaults_.comm, k, v);
            return;
        }
        if (m < 0 || m > 2) return;
        set_block_value(ports_[n - 1].blocks[m], k, v);
        // Only the Baud entry makes a port count as used. Other entries alone are stored, but the
        // window would still get the defaults.
        if (k == kBaud) ports_[n - 1].used = 1;
        return;
    }
}

TerminalWindowSettings TerminalSettings::term_settings_to_window(int port) const {
    TerminalWindowSettings w;
    if (port >= 0 && port < kPortCount && ports_[port].used) {
        // The cast copies just the look part that both types share; the blocks have to be copied
        // separately.
        static_cast<TerminalLook&>(w) = ports_[port];
        w.blocks = ports_[port].blocks;
    } else {
        static_cast<TerminalLook&>(w) = defaults_;
        w.blocks.fill(defaults_.comm);
    }
    return w;
}

void TerminalSettings::term_settings_from_window(int port, const TerminalWindowSettings& w) {
    if (port < 0 || port >= kPortCount) return;
    PortSettings& p = ports_[port];
    static_cast<TerminalLook&>(p) = w;
    p.blocks = w.blocks;
    p.used = 1;
}

// Lists the settings that Linux cannot carry out as asked, one sentence each; empty when none of
// these cases applies. RTS handshake gives no message when CTS is on too, since the pair works
// together.
std::vector<std::string> term_linux_limits(const CommSettings& b) {
    std::vector<std::string> out;
    if (b.dtr_mode() == 2) out.push_back("DTR handshake is not available: DTR stays on.");
    if (b.rts_mode() == 2 && !(b.handshake & kHandshakeCts))
        out.push_back("RTS handshake works only with CTS (RTS/CTS together): RTS stays on.");
    if (b.rts_mode() == 3) out.push_back("RTS toggle is not available: RTS stays on.");
    if (b.handshake & kHandshakeDsr) out.push_back("DSR flow control is not available: ignored.");
    if (b.handshake & kXonXoffIn)
        out.push_back(
            "Xon/Xoff on receive: the driver sends Xoff and Xon at fill levels of its own, not "
            "10 bytes from full and empty.");
    return out;
}

bool term_set_xon_xoff(int fd, const CommSettings& b) {
    // Starts from the port's current attributes so that speed, parity and the rest survive. The
    // three flags are cleared first, otherwise a mode switched off in `b` would stay on.
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return false;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // IXON lets a received Xoff stop our output; IXOFF makes the driver send Xoff and Xon for our
    // input.
    if (b.handshake & kXonXoffOut) t.c_iflag |= IXON;
    if (b.handshake & kXonXoffIn) t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = kXonChar;
    t.c_cc[VSTOP] = kXoffChar;
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

// Judges the device without opening it, so Busy and OpenHere do not come from here. stat() follows
// symbolic links, so a link to a serial device is accepted. Any character device passes as serial.
PortState term_port_access(const std::string& device) {
    struct stat st {};
    if (device.empty()) return PortState::NotMapped;
    if (::stat(device.c_str(), &st) != 0) return PortState::Missing;
    if (!S_ISCHR(st.st_mode)) return PortState::NotSerial;
    if (::access(device.c_str(), R_OK | W_OK) != 0) return PortState::NoPermission;
    return PortState::Opens;
}

const char* term_port_state_text(PortState s) {
    switch (s) {
        case PortState::Opens:
            return "can be opened";
        case PortState::OpenHere:
            return "open in a terminal";
        case PortState::NotMapped:
            return "not mapped";
        case PortState::Missing:
            return "missing";
        case PortState::NoPermission:
            return "no permission";
        case PortState::NotSerial:
            return "not a serial device";
        case PortState::Busy:
            return "busy";
    }
    return "";
}

std::vector<std::string> PortMap::present_devices(const std::string& dev_dir) {
    std::vector<std::string> out;
    for (const char* prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
        std::vector<std::string> group;
        // With the error code a missing directory gives an empty list instead of an exception.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dev_dir, ec)) {
            const std::string n = e.path().filename().string();
            if (n.rfind(prefix, 0) != 0 || n.size() == std::strlen(prefix)) continue;
            if (n.find_first_not_of("0123456789", std::strlen(prefix)) != std::string::npos)
                continue;
            group.push_back(n);
        }
        // ttyS2 before ttyS10
        std::sort(group.begin(), group.end(), [](const std::string& a, const std::string& b) {
            // Names in a group share their prefix and end in digits, so shorter first, then
            // alphabetical, is numeric order.
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        for (auto& g : group) out.push_back(dev_dir + "/" + g);
    }
    return out;
}

// A stored, non-empty path wins. Otherwise the free devices are dealt out in order to the unset
// ports. With Port2 set to /dev/ttyS0 and ttyUSB0, ttyS0 and ttyS1 present, index 0 gets ttyUSB0
// and index 2 gets ttyS1. The directory is scanned on each call, so plugging in a device can shift
// the unset ports.
std::string PortMap::device(int index) const {
    if (index < 0 || index >= kDevicePorts) return {};
    if (store_) {
        if (auto v = store_->read("Port" + std::to_string(index + 1)); v && !v->empty()) return *v;
    }
    // Ports the user did not set take the present devices that no set port names.
    std::vector<std::string> taken;
    if (store_)
        for (int i = 0; i < kDevicePorts; ++i)
            if (auto v = store_->read("Port" + std::to_string(i + 1)); v && !v->empty())
                taken.push_back(*v);
    int k = 0;
    for (const std::string& d : present_devices(dev_dir_)) {
        if (std::find(taken.begin(), taken.end(), d) != taken.end()) continue;
        // a set port keeps its place in the numbering
        while (k < kDevicePorts && store_ && store_->read("Port" + std::to_string(k + 1)) &&
               !store_->read("Port" + std::to_string(k + 1))->empty())
            ++k;
        if (k == index) return d;
        ++k;
    }
    return {};
}

// Writing an empty path returns the port to automatic assignment, as device() treats an empty
// value as unset. Without a store the call does nothing.
void PortMap::set_device(int index, const std::string& path) {
    if (store_ && index >= 0 && index < kDevicePorts)
        store_->write("Port" + std::to_string(index + 1), path);
}

}  // namespace ide
