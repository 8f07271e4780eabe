// The terminal's settings and their text form, the screen, and the download steps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ide/term_load.h"
#include "ide/term_screen.h"
#include "ide/term_settings.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "util/sink.h"

namespace fs = std::filesystem;
using namespace ide;

namespace {

struct Scratch {
    std::string file(const std::string& name, const std::string& text) {
        kit::testing::write_file(dir / name, text);
        return (dir / name).string();
    }
    // Must stay ahead of dir, which is a reference to this object's path and is bound right after
    // it.
    kit::testing::TempDir tmp{"kit_term_"};
    const fs::path& dir = tmp.path();
};

// Writes the settings text and reads it back into `into`, as a makefile reader does.
void round_trip(const TerminalSettings& from, TerminalSettings& into) {
    // The file position is at the end after writing, hence the rewind. Keys and values sit on
    // alternate lines, each behind "#+". The loop strips the prefix from the key line and passes
    // the file along too, so that the entry reader can fetch the value line itself.
    FILE* f = std::tmpfile();
    from.term_write_settings(f);
    std::rewind(f);
    std::string line;
    while (term_read_line(f, line))
        if (line.compare(0, 2, "#+") == 0) into.term_read_settings_entry(line.substr(2), f);
    std::fclose(f);
}

TEST(TermSettings, DefaultsByProcessorType) {
    TerminalSettings s;
    ASSERT_EQ(s.term_set_target_defaults(16), 0);
    const TerminalDefaults& d = s.defaults();
    EXPECT_EQ(d.comm.baud, 9600);
    EXPECT_EQ(d.comm.byte_size, 8);
    EXPECT_EQ(d.comm.parity, 0);
    EXPECT_EQ(d.comm.stop_bits, 0);
    EXPECT_EQ(d.new_line, 2);
    EXPECT_EQ(d.line_feed, 2);
    // The command is stored with its escape unexpanded, as a backslash and an n;
    // term_expand_load_command turns such pairs into control characters.
    EXPECT_EQ(d.load_com, "l\\n");
    EXPECT_EQ(d.back_col, 0xFFFF00);
    EXPECT_EQ(d.text_col, 0);
    for (int p = 0; p < kPortCount; ++p) EXPECT_EQ(s.port(p).used, 0);

    EXPECT_EQ(s.term_set_target_defaults(17), 0);
    EXPECT_EQ(s.defaults().comm.baud, 4800);
    EXPECT_EQ(s.defaults().line_feed, 1);
    EXPECT_EQ(s.defaults().load_com, "l\\r");
    // An unknown type is remembered although the call fails, while the defaults stay as type 17
    // left them, at 4800 baud.
    for (int bad : {9, 21}) {
        EXPECT_EQ(s.term_set_target_defaults(bad), -1);
        EXPECT_EQ(s.term_get_target_type(), bad);
        EXPECT_EQ(s.defaults().comm.baud, 4800);
        EXPECT_EQ(TerminalSettings::term_source_ext_for_target(bad), nullptr);
    }
    EXPECT_STREQ(TerminalSettings::term_source_ext_for_target(18), ".s8085");
    EXPECT_EQ(TerminalSettings::term_asm_filter_for_target(16), "Assembler (.s12,.asm)");
    EXPECT_EQ(TerminalSettings::term_source_filter_for_target(18), "Source(.s8085,.asm)");
    EXPECT_STREQ(TerminalSettings::term_load_format_for_target(20), "Motorola S-format");
}

TEST(TermSettings, TextRoundTripRestoresDefaultsAndUsedPortsOnly) {
    TerminalSettings a;
    // Ports are counted from 0 here but from 1 in the text, where 0 stands for the defaults. Port
    // 2 is therefore written under keys such as "[Baud(3)(0)]=".
    TerminalWindowSettings w = a.term_settings_to_window(2);
    w.blocks[kBlockTerminal].baud = 19200;
    w.blocks[kBlockBinary].parity = 2;
    w.blocks[kBlockApplication].handshake = kXonXoffOut | kXonXoffIn;
    // Two modes share this field: DTR in bits 0 and 1, RTS in bits 2 and 3. The value here is 2 +
    // 12 = 14.
    w.blocks[kBlockApplication].line_modes = 2 | (3 << 2);
    w.load_com = "load\\r";
    w.back_col = 0x123456;
    a.term_settings_from_window(2, w);
    a.term_parse_settings_key("[Baud(0)(0)]=", "4800");

    TerminalSettings b;
    round_trip(a, b);
    EXPECT_EQ(b.defaults().comm.baud, 4800);
    for (int p = 0; p < kPortCount; ++p) EXPECT_EQ(b.port(p).used, p == 2 ? 1 : 0) << p;
    const PortSettings& p3 = b.port(2);
    EXPECT_EQ(p3.blocks, a.port(2).blocks);
    EXPECT_EQ(p3.load_com, "load\\r");
    EXPECT_EQ(p3.back_col, 0x123456);
    const std::string text = a.settings_text();
    // Colours are written in decimal: 16776960 is the default background 0xFFFF00. The defaults
    // come first in the text, ahead of the ports.
    EXPECT_EQ(text.rfind("#+[BackCol(0)]=\n#+16776960\n#+[TextCol(0)]=\n", 0), 0u);
    EXPECT_NE(text.find("#+[Baud(3)(0)]=\n#+19200\n#+[Baud(3)(1)]=\n"), std::string::npos);
}

TEST(TermSettings, KeysChangeOnlyTheirBits) {
    struct Case {
        const char* key;
        const char* value;
        int port;  // 0: defaults
        int block;
        int line_modes, handshake, used;
    };
    // The second index picks the block: 0 terminal, 1 application, 2 binary. For the defaults it
    // does not matter, so 7 is accepted there, while block 3 of a real port is ignored. Of the
    // keys tried here, a baud rate marks its port as used; the mode and handshake keys leave that
    // mark at 0.
    const Case cases[] = {
        {"[Dtr(3)(1)]=", "2", 3, kBlockApplication, 2, 0, 0},
        {"[Rts(3)(2)]=", "3", 3, kBlockBinary, 3 << 2, 0, 0},
        {"[EXonI(1)(0)]=", "1", 1, kBlockTerminal, 0, kXonXoffIn, 0},
        {"[Cts(0)(7)]=", "1", 0, 0, 0, kHandshakeCts, 0},
        {"[Baud(8)(0)]=", "1200", 8, kBlockTerminal, 0, 0, 1},
        {"[Baud(9)(0)]=", "1200", 0, 0, 0, 0, 0},           // no COM9 settings
        {"[Dtr(2)(3)]=", "1", 2, kBlockTerminal, 0, 0, 0},  // no block 3
        {"[Nothing(1)]=", "1", 1, kBlockTerminal, 0, 0, 0},
        {"[Dsr(1)(0)]=", "x", 1, kBlockTerminal, 0, 0, 0},  // not a number
    };
    for (const Case& c : cases) {
        TerminalSettings s;
        s.term_parse_settings_key(c.key, c.value);
        // Port 0 in the table means the defaults, so a COM number has to be lowered by one to
        // index the ports.
        const CommSettings& b =
            c.port == 0 ? s.defaults().comm : s.port(c.port - 1).blocks[c.block];
        EXPECT_EQ(b.line_modes, c.line_modes) << c.key;
        EXPECT_EQ(b.handshake, c.handshake) << c.key;
        if (c.port > 0) {
            EXPECT_EQ(s.port(c.port - 1).used, c.used) << c.key;
        }
    }
}

TEST(TermSettings, LoadCommandValuesAreCutAndReplaced) {
    TerminalSettings s;
    s.term_parse_settings_key("[LoadCom(0)]=", "longcommand\\n");
    // The value ends at the first control character, so "tail" is lost. The shorter command also
    // replaces the longer one completely, with nothing of "longcommand" left behind it.
    s.term_parse_settings_key("[LoadCom(0)]=", "l\\r\x01tail");
    EXPECT_EQ(s.defaults().load_com, "l\\r");
    s.term_parse_settings_key("[LoadCom(1)]=", std::string(200, 'c'));
    EXPECT_EQ(s.port(0).load_com, std::string(kLoadComMax, 'c'));
    // a key line at the end of the file is skipped; an over-long line is read whole
    FILE* f = std::tmpfile();
    // The 300-character line comes back as 128 characters, and the other 172 are consumed with it.
    // Were they left in the file, the next read would return more '#' and not "#+9".
    std::fputs((std::string(300, '#') + "\n#+9\n").c_str(), f);
    std::rewind(f);
    std::string line;
    ASSERT_TRUE(term_read_line(f, line));
    EXPECT_EQ(line.size(), 128u);
    ASSERT_TRUE(term_read_line(f, line));
    EXPECT_EQ(line, "#+9");
    EXPECT_FALSE(term_read_line(f, line));
    std::fclose(f);
}

TEST(TermSettings, PortMapPrefersUsbThenAcmThenSerialAndKeepsChoices) {
    Scratch s;
    for (const char* n : {"ttyS1", "ttyS10", "ttyS2", "ttyACM0", "ttyUSB1", "ttyUSB0", "ttySX"})
        s.file(n, "");
    const std::string d = s.dir.string();
    // Within a group the order follows the number and not the text, so ttyS2 precedes ttyS10.
    // ttySX has no number and is left out.
    EXPECT_EQ(PortMap::present_devices(d),
              (std::vector<std::string>{d + "/ttyUSB0", d + "/ttyUSB1", d + "/ttyACM0",
                                        d + "/ttyS1", d + "/ttyS2", d + "/ttyS10"}));
    plat::MemorySettings store;
    PortMap map(&store);
    map.set_dev_dir(d);
    EXPECT_EQ(map.device(0), d + "/ttyUSB0");
    map.set_device(0, "/dev/ttyX");
    EXPECT_EQ(map.device(0), "/dev/ttyX");
    // Port 0 now has a device chosen by hand, which frees ttyUSB0 for the next port without a
    // choice. Index 10 lies beyond the six devices present and gets an empty name.
    EXPECT_EQ(map.device(1), d + "/ttyUSB0");
    EXPECT_EQ(map.device(10), "");
}

// The settings the Linux driver has no mode for are said, each once; the rest work as asked.
TEST(TermSettings, LinuxLimitsNameWhatIsNotDoneAsAsked) {
    auto with = [](int dtr, int rts, int handshake) {
        CommSettings b;
        // The shift binds tighter than the OR, so this packs RTS into bits 2 and 3 above DTR. With
        // dtr 1 and rts 2 the value is 9.
        b.line_modes = dtr | rts << 2;
        b.handshake = handshake;
        return ide::term_linux_limits(b);
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(with(1, 1, 0), V{});
    EXPECT_EQ(with(0, 0, kHandshakeCts), V{});
    EXPECT_EQ(with(2, 1, 0), V{"DTR handshake is not available: DTR stays on."});
    EXPECT_EQ(with(1, 2, 0),
              V{"RTS handshake works only with CTS (RTS/CTS together): RTS stays on."});
    EXPECT_EQ(with(1, 2, kHandshakeCts), V{});  // RTS/CTS is what the driver does
    EXPECT_EQ(with(1, 3, 0), V{"RTS toggle is not available: RTS stays on."});
    EXPECT_EQ(with(1, 1, kHandshakeDsr), V{"DSR flow control is not available: ignored."});
    // Xon/Xoff each way, with CTS too, is what termios does; only the fill levels are its own
    EXPECT_EQ(with(1, 1, kXonXoffOut), V{});
    EXPECT_EQ(with(1, 2, kXonXoffOut | kHandshakeCts), V{});
    EXPECT_EQ(with(1, 1, kXonXoffIn | kHandshakeCts),
              V{"Xon/Xoff on receive: the driver sends Xoff and Xon at fill levels of its own, "
                "not 10 bytes from full and empty."});
}

// Xon/Xoff on a terminal device: each switch on its own, the terminal's two characters, and
// the rest of the descriptor's settings kept.
TEST(TermSettings, XonXoffSwitchesAndCharactersOnTheDescriptor) {
    // A pseudo-terminal stands in for a serial port, since its slave side accepts termios calls.
    // The master has to stay open while the slave is in use.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int fd = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(fd, &before), 0);
    // Both flags are switched on beforehand so that the checks can tell clearing from never having
    // been set: IXANY must go, ICRNL must survive.
    before.c_iflag |= IXANY | ICRNL;
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &before), 0);
    struct Case {
        int handshake;
        bool ixon, ixoff;
    } cases[] = {
        {kXonXoffOut, true, false},
        {kXonXoffIn, false, true},
        {kXonXoffOut | kXonXoffIn | kHandshakeCts, true, true},
        {0, false, false},
    };
    // The descriptor is shared by all cases, so each one starts from the flags of the one before.
    // The last case, with no handshake, follows one with both switches on and so proves that they
    // are cleared again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handshake);
        CommSettings b;
        b.handshake = c.handshake;
        ASSERT_TRUE(ide::term_set_xon_xoff(fd, b));
        termios t{};
        ASSERT_EQ(::tcgetattr(fd, &t), 0);
        EXPECT_EQ((t.c_iflag & IXON) != 0, c.ixon);
        EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.ixoff);
        EXPECT_EQ(t.c_iflag & IXANY, 0u);  // only Xon restarts the output
        EXPECT_NE(t.c_iflag & ICRNL, 0u);  // untouched
        // These differ from the usual 0x11 and 0x13, so setting the flag bits is not enough: the
        // call has to write the control characters as well.
        EXPECT_EQ(t.c_cc[VSTART], 0x12);
        EXPECT_EQ(t.c_cc[VSTOP], 0x10);
    }
    ::close(fd);
    ::close(master);
    CommSettings b;
    EXPECT_FALSE(ide::term_set_xon_xoff(-1, b));
}

// Why a port cannot be opened: no device, a missing path, a file that is no device, a terminal
// device this user may not open (a pseudo-terminal of root's, seen from an unprivileged child),
// one it may.
TEST(TermSettings, PortAccessSaysWhyAPortCannotOpen) {
    Scratch s;
    s.file("plain", "");
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string pty = ::ptsname(master);
    ::chmod(pty.c_str(), 0600);
    struct Case {
        std::string device;
        ide::PortState want;
        const char* text;
    } cases[] = {
        {(s.dir / "ttyNone").string(), ide::PortState::Missing, "missing"},
        {"", ide::PortState::NotMapped, "not mapped"},
        {(s.dir / "plain").string(), ide::PortState::NotSerial, "not a serial device"},
        {pty, ide::PortState::Opens, "can be opened"},  // its owner may open it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ide::term_port_access(c.device), c.want) << c.device;
        EXPECT_STREQ(ide::term_port_state_text(ide::term_port_access(c.device)), c.text);
    }
    // Root passes the permission check on the 0600 device, so the refusal can be seen only from a
    // process that has given up its rights. Without root the test cannot change user, and this
    // part is skipped.
    if (::geteuid() == 0) {
        // the same device for a user without rights on it
        const pid_t child = ::fork();
        if (child == 0) {
            // The group has to change first, because after setuid the process may no longer change
            // it. The child leaves through _exit so that it runs neither the test framework's
            // shutdown nor the destructors of the parent's objects. Exit code 2 means the rights
            // could not be dropped, 1 a wrong answer.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
            ::_exit(ide::term_port_access(pty) == ide::PortState::NoPermission ? 0 : 1);
        }
        int status = -1;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ::close(master);
}

std::vector<std::string> screen_rows(const TerminalScreen& s, int n) {
    std::vector<std::string> v;
    for (int r = 0; r < n; ++r) {
        std::string t = s.row_text(r);
        // For a blank row the search returns npos, and adding 1 wraps it to 0, so the whole text
        // is erased and the row compares equal to "".
        t.erase(t.find_last_not_of(' ') + 1);
        v.push_back(t);
    }
    return v;
}

void put(TerminalScreen& s, const std::string& bytes, int mode) {
    // Going through unsigned char keeps bytes above 0x7F positive: 0xC4 arrives as 196 and not as
    // a negative number where char is signed.
    for (unsigned char c : bytes) s.term_put_char(c, mode);
}

TEST(TermScreen, LineEndModes) {
    struct Case {
        const char* bytes;
        int mode;
        int col, line;
        std::vector<std::string> rows;
    };
    // Mode 0 treats CR and LF as separate movements, mode 1 ends a line at LF and mode 2 at CR. In
    // the second case the cursor is at column 2 after "ab", LF moves it down to the same column,
    // and "cd" takes it to 4. The last string is split after \x7F because the hex escape would
    // otherwise take in the b.
    const Case cases[] = {
        {"ab\n\r", 0, 0, 1, {"ab", ""}},      // LF keeps the column, CR returns
        {"ab\ncd", 0, 4, 1, {"ab", "  cd"}},  // LF alone keeps the column
        {"abc\r\n", 2, 0, 1, {"abc", ""}},    // CR ends the line, LF does nothing
        {"abc\rx", 1, 4, 0, {"abcx"}},        // CR ignored
        {"abc\nx", 1, 1, 1, {"abc", "x"}},
        {"abcd\rxy", 0, 2, 0, {"xycd"}},  // CR returns; text past the cursor stays
        {"ab\bc", 0, 2, 0, {"ac"}},       // backspace blanks the cell
        {"a\x01\xC4\x7F"
         "b",
         2,
         3,
         0,
         {"a\x7f"
          "b"}},  // controls and bytes above 0x7F dropped
    };
    for (const Case& c : cases) {
        TerminalScreen s;
        put(s, c.bytes, c.mode);
        EXPECT_EQ(s.cursor_col(), c.col) << c.bytes;
        EXPECT_EQ(s.cursor_line(), c.line) << c.bytes;
        EXPECT_EQ(screen_rows(s, static_cast<int>(c.rows.size())), c.rows) << c.bytes;
    }
}

TEST(TermScreen, TabsWrapAndScroll) {
    TerminalScreen s(80, 25);
    // After 77 characters the next tab stop would be column 80, which is the width, so the tab
    // blanks the rest of the row and the y starts the next one.
    put(s, std::string(77, 'x') + "\ty", 2);
    EXPECT_EQ(s.row_text(0).substr(77), "   ");
    EXPECT_EQ(s.row_text(1)[0], 'y');

    for (int mode = 0; mode < 3; ++mode) {
        TerminalScreen t(10, 3);
        // Thirty characters fill the 10 by 3 screen exactly. Together with the b that follows they
        // must cause a single scroll, in whichever line-end mode.
        put(t, std::string(30, 'a'), mode);  // past the last column of the last line
        EXPECT_EQ(t.cursor_line(), 2);
        put(t, "b", mode);
        EXPECT_EQ(t.take_scrolled(), 1) << mode;
        EXPECT_EQ(t.cursor_col(), 1);
        EXPECT_EQ(t.row_text(2), "b         ");
    }
}

TEST(TermScreen, ResizeKeepsTheRowsUpToTheCursor) {
    TerminalScreen s(20, 5);
    put(s, "one\rtwo\rthree\rfour", 2);
    ASSERT_TRUE(s.resize(3, 2));
    EXPECT_EQ(screen_rows(s, 2), (std::vector<std::string>{"thr", "fou"}));
    EXPECT_EQ(s.cursor_line(), 1);
    EXPECT_EQ(s.cursor_col(), 0);  // column 4 does not fit in 3
    // A refused size leaves the old one in force, so there are still 3 columns. Too many rows
    // alone are no reason to refuse: 500 is accepted and cut to the maximum.
    EXPECT_FALSE(s.resize(1000, 100));
    EXPECT_EQ(s.cols(), 3);
    ASSERT_TRUE(s.resize(10, 500));
    EXPECT_EQ(s.rows(), kTermMaxRows);
}

TEST(TermScreen, KeysAndTitle) {
    EXPECT_EQ(term_key_bytes('\r', 0), "\n\r");
    EXPECT_EQ(term_key_bytes('\r', 1), "\n");
    EXPECT_EQ(term_key_bytes('\r', 2), "\r");
    EXPECT_EQ(term_key_bytes('a', 0), "a");
    CommSettings c;
    // The port index counts from 0, so 1 is shown as COM2. Stop bits are a code and not a count: 0
    // is shown as 1, and 1 as 1.5.
    EXPECT_EQ(term_title(1, &c), "(COM2:9600,N,8,1)");
    c.parity = 2;
    c.stop_bits = 1;
    c.byte_size = 7;
    c.baud = 19200;
    EXPECT_EQ(term_title(0, &c, "/home/anna/lab/logfile.log"),
              "(COM1:19200,E,7,1.5)  Terminal log= /home/anna/lab/logfile.log");
    EXPECT_EQ(term_title(0, nullptr), "No device descriptor");
}

TEST(TermLoad, CommandEscapesAndLinesUpToSX) {
    kit::StringSink errors;
    // The unknown escape is reported and dropped, and expansion goes on, so the \r after it still
    // takes effect.
    EXPECT_EQ(term_expand_load_command("l\\x\\r", errors), "l\r");
    EXPECT_EQ(errors.text(), "Illegal escape character 'x' in load command, ignored");
    Scratch s;
    std::vector<std::string> lines;
    // Loading ends at the SX line, so the valid-looking record after it is not taken. Each line
    // comes out with a single \n, whether the file had \r\n or, as in the next case, no line end
    // at all. The second call also shows that the list is replaced, not added to.
    EXPECT_TRUE(term_load_lines(s.file("a.s19", "S0\r\nS1\nS9\nSX:1\nS1late\n"), lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"S0\n", "S1\n", "S9\n"}));
    EXPECT_TRUE(term_load_lines(s.file("b.s19", "S1\nS9030000FC"), lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"S1\n", "S9030000FC\n"}));
    EXPECT_FALSE(term_load_lines((s.dir / "none.s19").string(), lines));
    // Linux lets a directory be opened for reading, and the failure comes with the first read, so
    // a successful open does not prove that there is a file to load.
    EXPECT_FALSE(term_load_lines(s.dir.string(), lines));
}

TEST(TermLoad, BootstrapImageOffsetsAndSizes) {
    Scratch s;
    // 0x20 bytes at 0x0F70..0x0F8F; offset 0x0F80 omits the first 0x10
    std::string data;
    // The byte values equal their index, so a value in the image tells where it came from. The
    // record length 0x23 covers two address bytes, these 0x20 data bytes and the checksum.
    for (int i = 0; i < 0x20; ++i) data += kit::format("%2.2X", i);
    const std::string file =
        s.file("boot.s19", "S0030000FC\nS123" + std::string("0F70") + data + "00\nS9030000FC\n");
    BootstrapImage img;
    ASSERT_TRUE(term_bootstrap_image(file, 0x0F80, 192, img));
    EXPECT_EQ(img.data_bytes, 0x20);
    EXPECT_EQ(img.omitted_by_offset, 0x10);
    EXPECT_EQ(img.omitted_by_size, 0);
    // A byte lands at its address minus the offset: 0x0F80 goes to index 0 and carries 0x10,
    // 0x0F8F goes to index 0x0F and carries 0x1F.
    EXPECT_EQ(img.bytes[0], 0x10);
    EXPECT_EQ(img.bytes[0x0F], 0x1F);
    // A size given by the caller is sent in full, even past the data; size 0 means as many bytes
    // as the image holds, here 0x10.
    EXPECT_EQ(img.send_count(192), 192u);
    EXPECT_EQ(img.send_count(0), 0x10u);
    ASSERT_TRUE(term_bootstrap_image(file, 0x0F70, 8, img));
    // With nothing below the offset, the limit of 8 leaves out 0x20 - 8 = 0x18 bytes.
    EXPECT_EQ(img.omitted_by_size, 0x18);
    ASSERT_TRUE(term_bootstrap_image(s.file("bad.s19", "S5zz\n"), 0, 0, img));
    // A malformed record does not make the call fail, so a caller has to look at this flag as well
    // as the result.
    EXPECT_TRUE(img.corrupt);
    EXPECT_EQ(img.send_count(100000), kBootImageSize);
}

// A port and user that record what the bootstrap does.
struct FakeLink final : BootstrapLink {
    bool apply(const CommSettings& b) override {
        // Recorded before the result is decided, so a refused setting still shows up in the list.
        applied.push_back(b.baud);
        return !fail_apply;
    }
    bool write(uint8_t byte) override {
        // The number of bytes let through before writes fail: with 1, one byte is recorded and the
        // second is refused. A negative value turns this off.
        if (fail_after >= 0 && static_cast<int>(sent.size()) >= fail_after) return false;
        sent.push_back(byte);
        return true;
    }
    bool ask(const std::string& text) override {
        questions.push_back(text);
        return answer;
    }
    void message(const std::string& text) override { messages.push_back(text); }
    void progress(const std::string&, int) override {}
    std::vector<int> applied;
    std::vector<uint8_t> sent;
    std::vector<std::string> questions, messages;
    bool answer = true, fail_apply = false;
    int fail_after = -1;
};

int run_all(BootstrapRun& run) {
    // A negative return from step() marks the end. The guard bounds the loop, so a run that never
    // ends shows up as a wrong result and not as a hanging test.
    for (int guard = 0; guard < 100000 && run.step() >= 0; ++guard) {
    }
    return run.result();
}

TEST(TermLoad, BootstrapSendsImageThenApplicationUpToSX) {
    Scratch s;
    BootstrapOptions o;
    o.boot_path = s.file("boot.s19", "S1060000AABBCC00\nS9030000FC\n");
    o.app_path = s.file("app.s19", "S1ab\nSX:debug\n");
    o.load_application = true;
    // The record holds three bytes, AA BB CC, so two zeros fill the image up to five. The 0xFF
    // goes out ahead of them and is not counted in the five.
    o.binary_size = 5;
    o.leading_ff = true;
    TerminalWindowSettings w;
    w.blocks[kBlockTerminal].baud = 9600;
    w.blocks[kBlockBinary].baud = 1200;
    w.blocks[kBlockApplication].baud = 4800;
    FakeLink link;
    BootstrapRun run(o, w, link);
    EXPECT_EQ(run_all(run), 5);
    const std::string app = "S1ab\n";
    std::vector<uint8_t> expected{0xFF, 0xAA, 0xBB, 0xCC, 0, 0};
    expected.insert(expected.end(), app.begin(), app.end());
    EXPECT_EQ(link.sent, expected);  // no 'S' of "SX"
    // One block is applied for each phase: binary for the image, application for the S-records,
    // and finally the terminal's own settings again.
    EXPECT_EQ(link.applied, (std::vector<int>{1200, 4800, 9600}));
    EXPECT_EQ(link.messages.size(), 1u);
}

TEST(TermLoad, BootstrapFailuresAndCancel) {
    Scratch s;
    const std::string boot = s.file("boot.s19", "S1060010AABBCC00\n");
    struct Case {
        const char* what;
        BootstrapOptions opt;
        bool answer, fail_apply;
        int fail_after;
        bool cancel;
        int result;
    };
    auto opt = [&](std::string b, bool app, std::string a = {}) {
        BootstrapOptions o;
        o.boot_path = std::move(b);
        o.load_application = app;
        o.app_path = std::move(a);
        // Equal to the address of the boot record, so no byte falls below the offset and the cases
        // run without the warning about omitted bytes.
        o.offset = 0x10;
        return o;
    };
    const Case cases[] = {
        {"no bootstrap file", opt("", false), true, false, -1, false, kBootNoBootFile},
        {"no application", opt(boot, true, "/nonexistent"), true, false, -1, false, kBootNoAppFile},
        {"corrupt", opt(s.file("c.s19", "S4\n"), false), true, false, -1, false, kBootCorruptBoot},
        {"settings", opt(boot, false), true, true, -1, false, kBootBadSettings},
        {"write fails", opt(boot, false), true, false, 1, false, kBootWriteFailed},
        {"cancelled", opt(boot, false), true, false, -1, true, kBootCancelled},
        {"no application phase", opt(boot, false), true, false, -1, false, kBootDeclined},
    };
    for (const Case& c : cases) {
        FakeLink link;
        link.answer = c.answer;
        link.fail_apply = c.fail_apply;
        link.fail_after = c.fail_after;
        BootstrapRun run(c.opt, TerminalWindowSettings{}, link);
        // One step is taken before cancelling, so the run has begun; run_all then steps it to its
        // end and collects the result.
        if (c.cancel) {
            run.step();
            run.cancel();
        }
        EXPECT_EQ(run_all(run), c.result) << c.what;
        // This holds even for runs that stop before sending a byte. In the "settings" case the
        // fake refuses each block but still records the attempt.
        EXPECT_FALSE(link.applied.empty()) << c.what << ": the terminal block is set again";
    }
    // a warning answered No ends with 256 and sends nothing
    FakeLink link;
    link.answer = false;
    BootstrapOptions o = opt(boot, false);
    // The data occupies 0x10 to 0x12, so this offset leaves out the bytes at 0x10 and 0x11, the
    // two named in the question.
    o.offset = 0x12;
    BootstrapRun run(o, TerminalWindowSettings{}, link);
    EXPECT_EQ(run_all(run), kBootDeclined);
    EXPECT_EQ(link.questions,
              (std::vector<std::string>{"WARNING: 2 bytes are omitted due to offset "
                                        "setting\rContinue?"}));
    EXPECT_TRUE(link.sent.empty());
}

}  // namespace
